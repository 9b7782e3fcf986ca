package io.bridges.testkit;

import io.bridges.loading.TestBuilds;
import org.junit.platform.engine.TestExecutionResult;
import org.junit.platform.engine.TestSource;
import org.junit.platform.engine.support.descriptor.MethodSource;
import org.junit.platform.launcher.TestExecutionListener;
import org.junit.platform.launcher.TestIdentifier;
import org.junit.platform.launcher.TestPlan;

/**
 * The test kit in a JVM that runs the JUnit Platform, which finds this listener through the test
 * kit's jar: nothing names it. When the test plan starts, it chooses the test kit's builds of the
 * bridges on a JVM that the release's DLLs cannot serve (Linux, 64-bit Windows), so that a bridge
 * class loads them however early a test first touches it, and a test that calls a bridge before any
 * test opened the platform fails itself, as it would later; on a 32-bit Windows JVM, {@link
 * TestPlatform#open()} or the switch {@code -Dbridges.testkit=true} still chooses them. While each
 * test runs, it marks the test's thread, so that the threads the test starts are known as its own.
 */
public final class TestPlanListener implements TestExecutionListener {
  /** Made by the JUnit Platform. */
  public TestPlanListener() {}

  @Override
  public void testPlanExecutionStarted(TestPlan testPlan) {
    if (TestBuilds.chooseWhereTestsRun(TestPlatform.class)) TestPlatform.watchFromTheStart();
  }

  @Override
  public void executionStarted(TestIdentifier test) {
    if (test.isTest()) TestPlatform.testStarted(name(test));
  }

  @Override
  public void executionFinished(TestIdentifier test, TestExecutionResult result) {
    if (test.isTest()) TestPlatform.testEnded();
  }

  private static String name(TestIdentifier test) {
    TestSource source = test.getSource().orElse(null);
    if (source instanceof MethodSource) {
      MethodSource method = (MethodSource) source;
      return method.getClassName() + "." + method.getMethodName() + "(" + method.getMethodParameterTypes() + ")";
    }
    return test.getDisplayName();
  }
}
