package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import pallomet.Pallomet;

/** The platform scripted and reset while the code under test calls it from other threads. */
class ThreadsJvmTest {
  private static final int SENDERS = 4;
  private static final int FIRST_WINDOW = 0x80C40010;

  /**
   * Senders reach windows' answers and hooks while the test replaces them and resets: whatever a
   * running call uses stays alive until it returns.
   */
  @Test
  void sendsSurviveResets() throws Exception {
    AtomicBoolean stop = new AtomicBoolean();
    AtomicInteger answered = new AtomicInteger();
    List<Thread> senders = new ArrayList<>();
    try (TestPlatform platform = TestPlatform.open()) {
      platform.allowHandleMisuse();
      for (int s = 0; s < SENDERS; s++) {
        Thread sender = new Thread(() -> {
          while (!stop.get()) {
            for (int h = FIRST_WINDOW; h != FIRST_WINDOW + 0x10 * 64; h += 0x10) Korrin.sendMessage(h, 0x400, 0, 0);
            int printer = Pallomet.openPrinter("Office");
            Pallomet.getJobName(printer, 41);
            Pallomet.closePrinter(printer);
          }
        }, "sender " + s);
        sender.start();
        senders.add(sender);
      }
      try {
        for (int round = 0; round < 400; round++) {
          platform.addPrinter("Office");
          int job = platform.addJob("Office", "a.pdf", 0);
          for (int i = 0; i < 20; i++) {
            int window = platform.addWindow("Main", "");
            int[] captured = new int[64];
            platform.answerMessages(window, (hwnd, message, wParam, lParam) -> {
              answered.incrementAndGet();
              return captured.length;
            });
            platform.onCall("GetJobA", call -> call.argument(1) == job, () -> platform.setDefaultPrinter("Office"));
          }
          platform.reset();
        }
      } finally {
        stop.set(true);
        for (Thread sender : senders) sender.join();
      }
    }
    assertTrue(answered.get() > 0, "no send reached an answer");
  }

  /** A reset while an answer waits on the test itself returns at once, and the answer still completes. */
  @Test
  void resetNeverWaitsOnAnAnswer() throws Exception {
    try (TestPlatform platform = TestPlatform.open()) {
      int window = platform.addWindow("Main", "");
      CountDownLatch inside = new CountDownLatch(1);
      CountDownLatch release = new CountDownLatch(1);
      int[] captured = {42};
      platform.answerMessages(window, (hwnd, message, wParam, lParam) -> {
        inside.countDown();
        try {
          release.await(60, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
        }
        return captured[0];
      });
      AtomicLong answer = new AtomicLong();
      Thread sender = new Thread(() -> answer.set(Korrin.sendMessage(window, 0x400, 0, 0)));
      sender.start();
      assertTrue(inside.await(60, TimeUnit.SECONDS));
      platform.reset();
      platform.answerMessages(platform.addWindow("Other", ""), (h, m, w, l) -> 0);
      release.countDown();
      sender.join();
      assertEquals(42, answer.get());
    }
  }
}
