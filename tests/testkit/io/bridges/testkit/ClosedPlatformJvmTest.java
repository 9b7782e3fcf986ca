package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.concurrent.CountDownLatch;
import org.junit.jupiter.api.Test;

/** A platform object once closed, as a thread left behind may still hold it. */
class ClosedPlatformJvmTest {
  @Test
  void aClosedPlatformRefusesEveryUse() {
    TestPlatform closed = TestPlatform.open();
    closed.close();
    try (TestPlatform next = TestPlatform.open()) {
      assertThrows(IllegalStateException.class, () -> closed.addPrinter("Office"));
      assertThrows(IllegalStateException.class, () -> closed.adopt(Thread.currentThread()));
      assertThrows(IllegalStateException.class, closed::journal);
      assertThrows(IllegalArgumentException.class, () -> next.jobs("Office"), "nothing reached the next platform");
    }
  }

  /**
   * A late thread's use of the old object has begun when the test closes it and opens the next:
   * close() waits for that use to end, so that nothing of it reaches the next platform. The use is
   * held inside until the close has begun.
   */
  @Test
  void aUseThatHasBegunEndsBeforeTheNextPlatform() throws Exception {
    TestPlatform old = TestPlatform.open();
    CountDownLatch inside = new CountDownLatch(1);
    CountDownLatch goOn = new CountDownLatch(1);
    Thread late = new Thread(() -> old.addPrinter("Office"), "late");
    TestPlatform[] next = new TestPlatform[1];
    TestPlatform.useBegun = () -> {
      if (Thread.currentThread() != late) return;
      inside.countDown();
      try {
        goOn.await();
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    };
    try {
      late.start();
      inside.await();
      Thread closer = new Thread(() -> {
        old.close();
        next[0] = TestPlatform.open();
      }, "closer");
      closer.start();
      // Until the close waits for the use, or (were it not to) has opened the next platform.
      while (closer.isAlive() && !old.closeWaiting()) Thread.sleep(1);
      goOn.countDown();
      late.join();
      closer.join();
    } finally {
      TestPlatform.useBegun = null;
    }
    try (TestPlatform platform = next[0]) {
      assertThrows(IllegalArgumentException.class, () -> platform.jobs("Office"), "the late use reached the next platform");
      assertEquals(0, platform.openPrinters().size());
    }
  }

  /**
   * A thread that opened the platform and ended without closing it: the next open() on another
   * thread reports where it was opened, and closes it, so that the open after it takes the platform.
   */
  @Test
  void theNextOpenReportsAPlatformThatAThreadLeftOpen() throws Exception {
    Thread leaves = new Thread(() -> TestPlatform.open(), "leaves it open");
    leaves.start();
    leaves.join();
    IllegalStateException reported = assertTimeoutPreemptively(Duration.ofSeconds(60),
        () -> assertThrows(IllegalStateException.class, TestPlatform::open));
    assertTrue(reported.getMessage().startsWith("The test platform opened at io.bridges.testkit.ClosedPlatformJvmTest"
        + ".lambda$theNextOpenReportsAPlatformThatAThreadLeftOpen$"), reported.getMessage());
    assertTrue(reported.getMessage().contains(" on thread \"leaves it open\" was never closed, and that thread has"
        + " ended"), reported.getMessage());
    assertTimeoutPreemptively(Duration.ofSeconds(60), () -> TestPlatform.open().close());
  }
}
