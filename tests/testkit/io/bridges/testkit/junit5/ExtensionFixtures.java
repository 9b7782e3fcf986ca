package io.bridges.testkit.junit5;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import io.bridges.testkit.TestPlatform;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;
import org.junit.jupiter.api.TestMethodOrder;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.parallel.Execution;
import org.junit.jupiter.api.parallel.ExecutionMode;
import org.junit.jupiter.api.RepeatedTest;
import pallomet.Pallomet;

/** Test classes that ExtensionJvmTest runs; named so that a class path scan passes them by. */
final class ExtensionFixtures {
  private ExtensionFixtures() {}

  @ExtendWith(TestPlatformExtension.class)
  @TestMethodOrder(MethodOrderer.MethodName.class)
  static class Handles {
    @Test
    void closesWhatItOpens(TestPlatform platform) {
      platform.addPrinter("Office");
      assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")));
    }

    @Test
    void findsNoHandleOfTheTestBefore(TestPlatform platform) {
      assertEquals(0, platform.openPrinterHandles());
    }

    @Test
    void leavesOneOpen(TestPlatform platform) {
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"));
    }

    @Test
    @AllowOpenPrinterHandles
    void mayLeaveOneOpen(TestPlatform platform) {
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"));
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  @AllowOpenPrinterHandles
  static class AllowedForTheClass {
    @Test
    void leavesOneOpen(TestPlatform platform) {
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"));
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  @Execution(ExecutionMode.CONCURRENT)
  static class Parallel {
    static final AtomicInteger overlaps = new AtomicInteger();
    private static final AtomicInteger holders = new AtomicInteger();

    @RepeatedTest(8)
    void ownsThePlatformWhileItRuns(TestPlatform platform) throws InterruptedException {
      if (holders.incrementAndGet() != 1) overlaps.incrementAndGet();
      try {
        assertEquals(0, platform.openPrinterHandles());
        platform.addPrinter("Office");
        int printer = Pallomet.openPrinter("Office");
        Thread.sleep(5);
        assertEquals(1, platform.openPrinterHandles());
        assertTrue(Pallomet.closePrinter(printer));
      } finally {
        holders.decrementAndGet();
      }
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  static class Misuse {
    @Test
    void closesTwice(TestPlatform platform) {
      platform.addPrinter("Office");
      int printer = Pallomet.openPrinter("Office");
      assertTrue(Pallomet.closePrinter(printer));
      Pallomet.closePrinter(printer);
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  @StrictPlatform
  static class Strict {
    @BeforeEach
    void refuseJobControl(TestPlatform platform) {
      platform.addPrinter("Office");
      platform.fail("SetJobA");
    }

    @Test
    void usesWhatItScripted(TestPlatform platform) {
      int job = platform.addJob("Office", "a.pdf", 0);
      int printer = Pallomet.openPrinter("Office");
      assertEquals(false, Pallomet.setJob(printer, job, Pallomet.JOB_CONTROL_PAUSE));
      assertTrue(Pallomet.closePrinter(printer));
    }

    @Test
    void leavesTheSetUpsFaultUnused(TestPlatform platform) {
      assertEquals(0, platform.openPrinterHandles());
    }
  }

  /** The first test calls a bridge while no test holds the platform; the second is innocent. */
  @TestMethodOrder(MethodOrderer.MethodName.class)
  static class CallsWithoutThePlatform {
    @Test
    void a_callsABridge() {
      Pallomet.openPrinter("Office");
    }

    @Test
    @ExtendWith(TestPlatformExtension.class)
    void b_isInnocent(TestPlatform platform) {
      assertEquals(0, platform.calls("OpenPrinterA"));
    }
  }

  // A thread made by the test that first asks it for a call, which then opens and closes a printer on it.
  static final class Leftover {
    private final ExecutorService thread;
    final AtomicReference<Thread> made = new AtomicReference<>();

    Leftover(String name) {
      thread = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, name);
        made.set(t);
        return t;
      });
    }

    // What the call threw, or null.
    Throwable call() throws InterruptedException {
      try {
        thread.submit(() -> assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")))).get();
        return null;
      } catch (ExecutionException e) {
        return e.getCause();
      }
    }

    void end() {
      thread.shutdown();
    }
  }

  /** The first test leaves two threads behind: one calls late in the second test, the third adopts the other. */
  @ExtendWith(TestPlatformExtension.class)
  @TestMethodOrder(MethodOrderer.MethodName.class)
  static class LeftBehind {
    static Leftover late;
    static Leftover pooled;
    static Throwable thrown;

    @Test
    void a_leavesThreads(TestPlatform platform) throws InterruptedException {
      platform.addPrinter("Office");
      late = new Leftover("left running");
      pooled = new Leftover("a pool's thread");
      assertNull(late.call());
      assertNull(pooled.call());
      assertEquals(2, platform.calls("OpenPrinterA"));
    }

    @Test
    void b_isInnocent(TestPlatform platform) throws InterruptedException {
      platform.addPrinter("Office");
      thrown = late.call();
      assertEquals(0, platform.calls("OpenPrinterA"));
      assertEquals(0, platform.openPrinterHandles());
      assertTrue(platform.journal().isEmpty(), platform.journal().toString());
    }

    @Test
    void c_adoptsAThread(TestPlatform platform) throws InterruptedException {
      platform.addPrinter("Office");
      assertTrue(pooled.call() instanceof IllegalStateException);
      platform.adopt(pooled.made.get());
      assertNull(pooled.call());
      assertEquals(1, platform.calls("OpenPrinterA"));
      late.end();
      pooled.end();
    }
  }

  /** Dynamic tests run as tests of their own on the thread that holds the factory's platform. */
  @ExtendWith(TestPlatformExtension.class)
  static class Dynamic {
    @TestFactory
    List<DynamicTest> callInDynamicTests(TestPlatform platform) {
      platform.addPrinter("Office");
      return Arrays.asList(
          dynamicTest("on the holder's thread", () -> assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")))),
          dynamicTest("on a thread that it starts", () -> {
            AtomicReference<Throwable> thrown = new AtomicReference<>();
            Thread own = new Thread(() -> {
              try {
                assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")));
              } catch (Throwable e) {
                thrown.set(e);
              }
            });
            own.start();
            own.join();
            assertNull(thrown.get());
          }),
          dynamicTest("each counted", () -> assertEquals(2, platform.calls("OpenPrinterA"))));
    }
  }

  /** A test that opens the platform that the extension holds for it. */
  @ExtendWith(TestPlatformExtension.class)
  static class OpensTwice {
    @Test
    void opensItAgain(TestPlatform platform) {
      TestPlatform.open();
    }
  }
}
