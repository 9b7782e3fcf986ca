package io.bridges.testkit.junit5;

import io.bridges.testkit.TestPlatform;
import java.lang.reflect.AnnotatedElement;
import org.junit.jupiter.api.extension.AfterEachCallback;
import org.junit.jupiter.api.extension.BeforeEachCallback;
import org.junit.jupiter.api.extension.ExtensionContext;
import org.junit.jupiter.api.extension.ParameterContext;
import org.junit.jupiter.api.extension.ParameterResolver;

/**
 * Gives each test a fresh {@link TestPlatform}, as a parameter of the test (or of its
 * {@code @BeforeEach} and {@code @AfterEach} methods), and fails a test that leaves printer handles
 * open, unless the test or its class is marked {@link AllowOpenPrinterHandles}.
 *
 * <pre>{@code
 * @ExtendWith(TestPlatformExtension.class)
 * class JobWatcherTest {
 *   @Test
 *   void pausesTheOldestJob(TestPlatform platform) { ... }
 * }
 * }</pre>
 *
 * <p>Tests that JUnit runs in parallel in one JVM take the one platform in turn: each waits, before
 * its {@code @BeforeEach} methods, until the test before it has ended.
 */
public final class TestPlatformExtension implements BeforeEachCallback, AfterEachCallback, ParameterResolver {
  private static final ExtensionContext.Namespace NAMESPACE = ExtensionContext.Namespace.create(TestPlatformExtension.class);

  /** Made by JUnit, through {@code @ExtendWith}. */
  public TestPlatformExtension() {}

  @Override
  public void beforeEach(ExtensionContext context) {
    context.getStore(NAMESPACE).put(TestPlatform.class, TestPlatform.open());
  }

  @Override
  public void afterEach(ExtensionContext context) {
    TestPlatform platform = context.getStore(NAMESPACE).remove(TestPlatform.class, TestPlatform.class);
    if (platform == null) return;
    try {
      int open = platform.openPrinterHandles();
      if (open != 0 && !allowed(context)) {
        throw new AssertionError("The test left " + open + " printer handle" + (open == 1 ? "" : "s")
            + " open: every handle that openPrinter gives must reach closePrinter"
            + " (@AllowOpenPrinterHandles allows it)");
      }
    } finally {
      platform.close();
    }
  }

  private static boolean allowed(ExtensionContext context) {
    for (ExtensionContext c = context; c != null; c = c.getParent().orElse(null)) {
      AnnotatedElement element = c.getElement().orElse(null);
      if (element != null && element.isAnnotationPresent(AllowOpenPrinterHandles.class)) return true;
    }
    return false;
  }

  @Override
  public boolean supportsParameter(ParameterContext parameter, ExtensionContext context) {
    return parameter.getParameter().getType() == TestPlatform.class;
  }

  @Override
  public Object resolveParameter(ParameterContext parameter, ExtensionContext context) {
    return context.getStore(NAMESPACE).get(TestPlatform.class, TestPlatform.class);
  }
}
