package io.bridges.testkit.junit5;

import io.bridges.testkit.PrinterHandle;
import io.bridges.testkit.TestPlatform;
import java.lang.annotation.Annotation;
import java.lang.reflect.AnnotatedElement;
import java.util.List;
import org.junit.jupiter.api.extension.AfterEachCallback;
import org.junit.jupiter.api.extension.BeforeEachCallback;
import org.junit.jupiter.api.extension.ExtensionContext;
import org.junit.jupiter.api.extension.ParameterContext;
import org.junit.jupiter.api.extension.ParameterResolver;

/**
 * Gives each test a fresh {@link TestPlatform}, as a parameter of the test (or of its
 * {@code @BeforeEach} and {@code @AfterEach} methods), and fails a test that leaves printer handles
 * open, unless the test or its class is marked {@link AllowOpenPrinterHandles}: the failure names each
 * handle's printer, and its cause is where the first one was opened. What {@link TestPlatform#close()}
 * reports (misuse of a handle, a window answer or hook that threw, and in strict mode, {@link
 * StrictPlatform}, a script never in play) fails the test too.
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
  private static final int LISTED = 10;

  /** Made by JUnit, through {@code @ExtendWith}. */
  public TestPlatformExtension() {}

  @Override
  public void beforeEach(ExtensionContext context) {
    TestPlatform platform = TestPlatform.open();
    context.getStore(NAMESPACE).put(TestPlatform.class, platform);
    if (marked(context, StrictPlatform.class)) platform.beStrict();
  }

  @Override
  public void afterEach(ExtensionContext context) {
    TestPlatform platform = context.getStore(NAMESPACE).remove(TestPlatform.class, TestPlatform.class);
    if (platform == null) return;
    AssertionError leak = null;
    try {
      int open = platform.openPrinterHandles();
      if (open != 0 && !marked(context, AllowOpenPrinterHandles.class)) {
        List<PrinterHandle> handles = platform.openPrinters();
        StringBuilder which = new StringBuilder();
        for (int i = 0; i < handles.size() && i < LISTED; i++) which.append(i == 0 ? "" : ", ").append(handles.get(i));
        if (handles.size() > LISTED) which.append(" and ").append(handles.size() - LISTED).append(" more");
        leak = new AssertionError("The test left " + open + " printer handle" + (open == 1 ? "" : "s")
            + " open: every handle that openPrinter gives must reach closePrinter"
            + " (@AllowOpenPrinterHandles allows it)" + (which.length() == 0 ? "" : ": " + which));
        if (!handles.isEmpty()) leak.initCause(opened(handles.get(0)));
      }
    } finally {
      try {
        platform.close();
      } catch (RuntimeException | AssertionError e) {
        if (leak == null) throw e;
        leak.addSuppressed(e);
      }
    }
    if (leak != null) throw leak;
  }

  private static Throwable opened(PrinterHandle handle) {
    Throwable where = new Throwable(handle + " opened here");
    where.setStackTrace(handle.openedAt());
    return where;
  }

  private static boolean marked(ExtensionContext context, Class<? extends Annotation> annotation) {
    for (ExtensionContext c = context; c != null; c = c.getParent().orElse(null)) {
      AnnotatedElement element = c.getElement().orElse(null);
      if (element != null && element.isAnnotationPresent(annotation)) return true;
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
