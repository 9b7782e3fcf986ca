package io.bridges.testkit.junit5;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.platform.engine.discovery.DiscoverySelectors.selectClass;

import io.bridges.testkit.TestPlatform;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.platform.engine.TestExecutionResult;
import org.junit.platform.launcher.Launcher;
import org.junit.platform.launcher.LauncherDiscoveryRequest;
import org.junit.platform.launcher.TestExecutionListener;
import org.junit.platform.launcher.TestIdentifier;
import org.junit.platform.launcher.core.LauncherDiscoveryRequestBuilder;
import org.junit.platform.launcher.core.LauncherFactory;

/** The extension as JUnit runs it: the fixtures' outcomes, test by test. */
class ExtensionJvmTest {
  // What each test of a fixture threw, by its display name.
  private static Map<String, Throwable> failures(Class<?> fixture) {
    Map<String, Throwable> failures = Collections.synchronizedMap(new TreeMap<String, Throwable>());
    LauncherFactory.create().execute(LauncherDiscoveryRequestBuilder.request().selectors(selectClass(fixture)).build(),
        new TestExecutionListener() {
          @Override
          public void executionFinished(TestIdentifier test, TestExecutionResult result) {
            if (test.isTest()) result.getThrowable().ifPresent(t -> failures.put(test.getDisplayName(), t));
          }
        });
    return failures;
  }

  private static Map<String, String> outcomes(Class<?> fixture, boolean parallel) {
    LauncherDiscoveryRequestBuilder request = LauncherDiscoveryRequestBuilder.request().selectors(selectClass(fixture));
    if (parallel) {
      request.configurationParameter("junit.jupiter.execution.parallel.enabled", "true")
          .configurationParameter("junit.jupiter.execution.parallel.mode.default", "concurrent")
          .configurationParameter("junit.jupiter.execution.parallel.config.strategy", "fixed")
          .configurationParameter("junit.jupiter.execution.parallel.config.fixed.parallelism", "4");
    }
    LauncherDiscoveryRequest built = request.build();
    Map<String, String> outcomes = Collections.synchronizedMap(new TreeMap<String, String>());
    Launcher launcher = LauncherFactory.create();
    launcher.execute(built, new TestExecutionListener() {
      @Override
      public void executionFinished(TestIdentifier test, TestExecutionResult result) {
        if (!test.isTest()) return;
        String message = result.getThrowable().map(Throwable::getMessage).orElse("");
        outcomes.put(test.getDisplayName(), result.getStatus() + (message.isEmpty() ? "" : ": " + message));
      }
    });
    return outcomes;
  }

  @Test
  void aHandleLeftOpenFailsTheTestUnlessAllowed() {
    Map<String, String> outcomes = outcomes(ExtensionFixtures.Handles.class, false);
    assertEquals("SUCCESSFUL", outcomes.get("closesWhatItOpens(TestPlatform)"));
    String leak = outcomes.get("leavesOneOpen(TestPlatform)");
    assertTrue(leak.matches("FAILED: The test left 1 printer handle open: every handle that openPrinter gives must reach"
        + " closePrinter \\(@AllowOpenPrinterHandles allows it\\): printer handle 0x80001000 on \"Office\", opened at "
        + Pattern.quote(ExtensionFixtures.Handles.class.getName() + ".leavesOneOpen(ExtensionFixtures.java:") + "\\d+\\)"),
        leak);
    assertEquals("SUCCESSFUL", outcomes.get("mayLeaveOneOpen(TestPlatform)"));
    assertEquals("SUCCESSFUL", outcomes.get("findsNoHandleOfTheTestBefore(TestPlatform)"));
    assertEquals(Collections.singletonMap("leavesOneOpen(TestPlatform)", "SUCCESSFUL"),
        outcomes(ExtensionFixtures.AllowedForTheClass.class, false));
  }

  @Test
  void misuseAndStrictModeFailTheTest() {
    String closedTwice = outcomes(ExtensionFixtures.Misuse.class, false).get("closesTwice(TestPlatform)");
    assertTrue(closedTwice.startsWith("FAILED: ClosePrinter of a printer handle closed already: handle 0x80001000 on"
        + " \"Office\", on thread \"main\""), closedTwice);
    Map<String, String> strict = outcomes(ExtensionFixtures.Strict.class, false);
    assertEquals("SUCCESSFUL", strict.get("usesWhatItScripted(TestPlatform)"));
    assertEquals("FAILED: Scripted but never came into play (strict mode): fail(\"SetJobA\")",
        strict.get("leavesTheSetUpsFaultUnused(TestPlatform)"));
  }

  @Test
  void testsInParallelTakeThePlatformInTurn() {
    ExtensionFixtures.Parallel.overlaps.set(0);
    Map<String, String> outcomes = outcomes(ExtensionFixtures.Parallel.class, true);
    List<String> failed = new ArrayList<>();
    for (Map.Entry<String, String> e : outcomes.entrySet()) {
      if (!e.getValue().equals("SUCCESSFUL")) failed.add(e.getKey() + " " + e.getValue());
    }
    assertEquals(8, outcomes.size());
    assertTrue(failed.isEmpty(), failed.toString());
    assertEquals(0, ExtensionFixtures.Parallel.overlaps.get());
  }

  @Test
  void aTestThatCallsABridgeWithoutThePlatformFailsItselfAndNoOther() {
    TestPlatform.open().close();
    Map<String, String> outcomes = outcomes(ExtensionFixtures.CallsWithoutThePlatform.class, false);
    String culprit = outcomes.get("a_callsABridge()");
    assertTrue(culprit.startsWith("FAILED: The code called OpenPrinterA on thread \"main\" at "
        + ExtensionFixtures.CallsWithoutThePlatform.class.getName() + ".a_callsABridge(ExtensionFixtures.java:"), culprit);
    assertTrue(culprit.endsWith(" while no test held the test platform: give the test the platform with"
        + " @ExtendWith(TestPlatformExtension.class), or call the code inside TestPlatform.open() and its close()"), culprit);
    assertEquals("SUCCESSFUL", outcomes.get("b_isInnocent(TestPlatform)"));
  }

  @Test
  void aThreadOfAnEarlierTestIsReportedAsLateAndCountedNowhereUnlessAdopted() {
    Map<String, String> outcomes = outcomes(ExtensionFixtures.LeftBehind.class, false);
    assertEquals("SUCCESSFUL", outcomes.get("a_leavesThreads(TestPlatform)"));
    assertEquals("SUCCESSFUL", outcomes.get("b_isInnocent(TestPlatform)"));
    assertEquals("SUCCESSFUL", outcomes.get("c_adoptsAThread(TestPlatform)"));
    Throwable thrown = ExtensionFixtures.LeftBehind.thrown;
    assertTrue(thrown instanceof IllegalStateException, String.valueOf(thrown));
    String fixture = ExtensionFixtures.LeftBehind.class.getName();
    String message = thrown.getMessage();
    assertTrue(message.startsWith("A late call: OpenPrinterA on thread \"left running\" at "
        + ExtensionFixtures.Leftover.class.getName() + ".lambda$call$"), message);
    assertTrue(message.contains(", a thread of the test " + fixture + ".a_leavesThreads(io.bridges.testkit.TestPlatform),"
        + " while the test " + fixture + ".b_isInnocent(io.bridges.testkit.TestPlatform) holds the test platform."
        + " It answered as a failure and counted in no test"), message);
  }

  @Test
  void theLeakFailuresCauseIsWhereTheHandleWasOpened() {
    Throwable leak = failures(ExtensionFixtures.Handles.class).get("leavesOneOpen(TestPlatform)");
    StackTraceElement opened = null;
    for (StackTraceElement e : leak.getCause().getStackTrace()) {
      if (opened == null && e.getClassName().equals(ExtensionFixtures.Handles.class.getName())) opened = e;
    }
    assertTrue(opened != null && opened.getMethodName().equals("leavesOneOpen"), Arrays.toString(leak.getCause().getStackTrace()));
  }

  @Test
  void aDynamicTestAndTheThreadsItStartsAreTheHoldersTest() {
    Map<String, String> outcomes = outcomes(ExtensionFixtures.Dynamic.class, false);
    assertEquals(3, outcomes.size(), outcomes.toString());
    for (Map.Entry<String, String> e : outcomes.entrySet()) assertEquals("SUCCESSFUL", e.getValue(), e.getKey());
  }

  @Test
  void aSecondOpenSaysThatTheExtensionOpenedTheFirst() {
    assertEquals(Collections.singletonMap("opensItAgain(TestPlatform)", "FAILED: This thread holds the test platform"
        + " already, opened for this test by its JUnit extension: close it before opening it again."),
        outcomes(ExtensionFixtures.OpensTwice.class, false));
  }
}
