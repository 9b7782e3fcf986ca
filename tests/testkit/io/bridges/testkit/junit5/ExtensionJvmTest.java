package io.bridges.testkit.junit5;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.platform.engine.discovery.DiscoverySelectors.selectClass;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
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
    assertEquals("FAILED: The test left 1 printer handle open: every handle that openPrinter gives must reach"
        + " closePrinter (@AllowOpenPrinterHandles allows it): printer handle 0x80001000 on \"Office\"",
        outcomes.get("leavesOneOpen(TestPlatform)"));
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
}
