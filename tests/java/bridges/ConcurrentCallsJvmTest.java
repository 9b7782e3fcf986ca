package bridges;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.bridges.testkit.PostedMessage;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.WindowAnswer;
import io.bridges.testkit.junit5.TestPlatformExtension;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/**
 * Sixteen Java threads calling all thirteen methods at once, each against its own printer, jobs and
 * window, each asserting its own answers.
 */
@ExtendWith(TestPlatformExtension.class)
class ConcurrentCallsJvmTest {
  private static TestPlatform platform;
  private static final int THREADS = 16;
  private static final int ROUNDS = 500;

  // Each window answers with its own handle mixed with what it was sent, so that an answer meant for
  // another thread's window does not pass.
  private static final WindowAnswer ANSWER = (hwnd, msg, wParam, lParam) -> hwnd ^ wParam ^ lParam;

  /** One thread's own part of the platform. */
  private static final class Caller {
    final int index;
    final String printerName;
    final String document;
    final String windowClass;
    final String title;
    final int printerStatus;
    final int namedJob;
    final int unnamedJob;
    final int window;

    Caller(int index) {
      this.index = index;
      printerName = "Printer " + index;
      document = "document " + index + ".pdf";
      windowClass = "CallerWindow" + index;
      title = "Caller " + index + " main view";
      printerStatus = Pallomet.PRINTER_STATUS_PRINTING | index << 16;
      platform.addPrinter(printerName, printerStatus);
      namedJob = platform.addJob(printerName, document, Pallomet.JOB_STATUS_SPOOLING);
      unnamedJob = platform.addJob(printerName, null, 0);
      window = platform.addWindow(windowClass, title);
      platform.answerMessages(window, ANSWER);
    }

    void round(int k) {
      assertEquals("Printer 0", Pallomet.getDefaultPrinter());
      int printer = Pallomet.openPrinter(printerName);
      assertNotEquals(0, printer);
      assertEquals(printerStatus, Pallomet.getPrinterStatus(printer));
      assertEquals(2, Pallomet.getNumJobs(printer));
      int position = k % 3;
      assertEquals(position == 0 ? namedJob : position == 1 ? unnamedJob : 0, Pallomet.getJobID(printer, position));
      assertEquals(document, Pallomet.getJobName(printer, namedJob));
      assertNull(Pallomet.getJobName(printer, unnamedJob));
      assertTrue(Pallomet.setJob(printer, namedJob, Pallomet.JOB_CONTROL_PAUSE));
      assertEquals(
          Pallomet.JOB_STATUS_SPOOLING | Pallomet.JOB_STATUS_PAUSED, Pallomet.getJobStatus(printer, namedJob));
      assertTrue(Pallomet.setJob(printer, namedJob, Pallomet.JOB_CONTROL_RESUME));
      assertEquals(Pallomet.JOB_STATUS_SPOOLING, Pallomet.getJobStatus(printer, namedJob));
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(false, Pallomet.closePrinter(printer), "a spent handle");

      assertEquals(window, Korrin.findWindow(windowClass));
      assertEquals(title, Korrin.getWindowText(window));
      int lParam = -k;
      assertEquals((long) (window ^ index ^ lParam), Korrin.sendMessage(window, Korrin.WM_USER, index, lParam));
      assertTrue(Korrin.postMessage(window, Korrin.WM_USER, index, lParam));
    }
  }

  @Test
  void sixteenThreadsEachGetTheirOwnAnswers(TestPlatform opened) throws Exception {
    platform = opened;
    platform.allowHandleMisuse();  // each caller closes its handle twice
    platform.setDefaultPrinter("Printer 0");
    List<Caller> callers = new ArrayList<>();
    for (int i = 0; i < THREADS; i++) callers.add(new Caller(i));

    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    CyclicBarrier start = new CyclicBarrier(THREADS);
    List<Future<?>> done = new ArrayList<>();
    try {
      for (Caller caller : callers) {
        done.add(
            pool.submit(
                () -> {
                  start.await(); // all begin together, so that the calls overlap from the first
                  for (int k = 0; k < ROUNDS; k++) caller.round(k);
                  return null;
                }));
      }
      for (Future<?> f : done) f.get(); // rethrows the first failed assertion of that thread
    } finally {
      pool.shutdownNow();
      assertTrue(pool.awaitTermination(30, TimeUnit.SECONDS));
    }

    assertEquals(0, platform.openPrinterHandles());
    assertEquals(0, platform.moduleReferences());
    Map<Integer, Integer> postedTo = new HashMap<>();
    for (PostedMessage m : platform.takePostedMessages()) postedTo.merge(m.hwnd(), 1, Integer::sum);
    for (Caller caller : callers) assertEquals(ROUNDS, postedTo.get(caller.window), "posts to " + caller.windowClass);
    assertEquals(THREADS, postedTo.size());
  }
}
