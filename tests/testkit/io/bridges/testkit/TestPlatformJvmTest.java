package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import pallomet.Pallomet;

/** The test kit's platform as a user's test drives it, through the real bridge classes. */
class TestPlatformJvmTest {
  @Test
  void queueReadsBackWhatTheCodeDid() {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office");
      int first = platform.addJob("Office", "a.pdf", 0);
      int second = platform.addJob("Office", null, Pallomet.JOB_STATUS_SPOOLING);
      int printer = Pallomet.openPrinter("Office");
      assertTrue(Pallomet.setJob(printer, first, Pallomet.JOB_CONTROL_PAUSE));
      assertTrue(Pallomet.closePrinter(printer));

      List<QueuedJob> queue = platform.jobs("Office");
      assertEquals(Arrays.asList(first, second), Arrays.asList(queue.get(0).id(), queue.get(1).id()));
      assertEquals("a.pdf", queue.get(0).document());
      assertNull(queue.get(1).document());
      assertEquals(Pallomet.JOB_STATUS_PAUSED, queue.get(0).status() & Pallomet.JOB_STATUS_PAUSED);
      assertEquals(Pallomet.JOB_STATUS_SPOOLING, queue.get(1).status());

      assertTrue(platform.setJobStatus("Office", second, Pallomet.JOB_STATUS_ERROR));
      assertEquals(Pallomet.JOB_STATUS_ERROR, platform.job("Office", second).status());
      assertTrue(platform.removeJob("Office", first));
      assertEquals(1, platform.jobs("Office").size());
      assertFalse(platform.removeJob("Office", first));
      assertThrows(IllegalArgumentException.class, () -> platform.jobs("Nowhere"));
      assertThrows(IllegalArgumentException.class, () -> platform.addJob("Nowhere", "x", 0));
      assertEquals(0, platform.openPrinterHandles());
    }
  }

  @Test
  void printersComeAndGo() {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office", Pallomet.PRINTER_STATUS_OFFLINE);
      platform.setDefaultPrinter("Office");
      assertEquals("Office", Pallomet.getDefaultPrinter());
      int printer = Pallomet.openPrinter("Office");
      assertEquals(Pallomet.PRINTER_STATUS_OFFLINE, Pallomet.getPrinterStatus(printer));
      assertTrue(platform.setPrinterStatus("Office", 0));
      assertEquals(0, Pallomet.getPrinterStatus(printer));
      assertTrue(Pallomet.closePrinter(printer));
      assertTrue(platform.removePrinter("Office"));
      assertEquals(0, Pallomet.openPrinter("Office"));
      assertFalse(platform.setPrinterStatus("Office", 0));
      platform.setDefaultPrinter(null);
      assertNull(Pallomet.getDefaultPrinter());
    }
  }

  /** One name in every code page: held as the platform holds it, it answers in the page now current. */
  @ParameterizedTest
  @CsvSource({"1252, Drucker B\u00fcro \u20ac", "65001, Drucker B\u00fcro \u20ac", "932, Drucker Buro ?"})
  void namesAnswerInTheCurrentCodePage(int codePage, String answered) {
    try (TestPlatform platform = TestPlatform.open()) {
      String name = "Drucker B\u00fcro \u20ac";
      platform.addPrinter(name);
      platform.setDefaultPrinter(name);
      int window = platform.addWindow(name, name);
      platform.addJob(name, name, 0);
      platform.setCodePage(codePage);

      assertEquals(answered, Pallomet.getDefaultPrinter());
      assertEquals(answered, Korrin.getWindowText(window));
      assertEquals(window, Korrin.findWindow(answered));
      int printer = Pallomet.openPrinter(answered);
      assertNotEquals(0, printer);
      assertEquals(answered, Pallomet.getJobName(printer, Pallomet.getJobID(printer, 0)));
      assertEquals(answered, platform.lastText("OpenPrinterA"));
      assertEquals(answered, platform.jobs(answered).get(0).document());
      assertTrue(Pallomet.closePrinter(printer));
    }
  }

  @Test
  void unknownCodePageIsRefused() {
    try (TestPlatform platform = TestPlatform.open()) {
      assertThrows(IllegalArgumentException.class, () -> platform.setCodePage(437));
      assertThrows(IllegalArgumentException.class, () -> platform.setCodePage(0));
    }
  }

  @Test
  void failuresAlwaysOrForTheNextCalls() {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office");
      platform.failNext("OpenPrinterA", 2);
      assertEquals(0, Pallomet.openPrinter("Office"));
      assertEquals(0, Pallomet.openPrinter("Office"));
      int printer = Pallomet.openPrinter("Office");
      assertNotEquals(0, printer);
      assertEquals(3, platform.calls("OpenPrinterA"));

      platform.fail("ClosePrinter");
      assertFalse(Pallomet.closePrinter(printer));
      assertEquals(1, platform.openPrinterHandles(), "a failed close keeps the handle");
      platform.restore("ClosePrinter");
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(0, platform.openPrinterHandles());
      assertThrows(IllegalArgumentException.class, () -> platform.failNext("OpenPrinterA", -1));
      assertThrows(IllegalArgumentException.class, () -> platform.fail(null));
      assertThrows(IllegalArgumentException.class, () -> platform.calls(null));
    }
  }

  @Test
  void moduleLoadingCanFail() {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office");
      platform.setDefaultPrinter("Office");
      platform.setModuleLoading(ModuleLoading.CANNOT_LOAD);
      assertNull(Pallomet.getDefaultPrinter());
      platform.setModuleLoading(ModuleLoading.NO_DEFAULT_PRINTER_ENTRY);
      assertNull(Pallomet.getDefaultPrinter());
      assertEquals(0, platform.moduleReferences(), "the module is freed on the way out");
      platform.setModuleLoading(ModuleLoading.NORMAL);
      assertEquals("Office", Pallomet.getDefaultPrinter());
      assertEquals("winspool.drv", platform.lastText("LoadLibraryA"));
    }
  }

  @Test
  @SuppressWarnings("deprecation")  // the old form stays in 1.x
  void changeBetweenTheCallsOfASizedQueryRunsOnce() {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office");
      int job = platform.addJob("Office", "short", 0);
      AtomicInteger runs = new AtomicInteger();
      platform.betweenSizedQueryCalls(() -> {
        runs.incrementAndGet();
        platform.setJobDocument("Office", job, "a much longer document name than before");
      });
      int printer = Pallomet.openPrinter("Office");
      String name = Pallomet.getJobName(printer, job);
      assertEquals(1, runs.get());
      // Either the name before or after the change, never a torn one.
      assertTrue(name == null || name.equals("a much longer document name than before"), name);
      assertEquals("a much longer document name than before", Pallomet.getJobName(printer, job));
      assertEquals(1, runs.get());
      assertTrue(Pallomet.closePrinter(printer));
    }
  }

  @Test
  void windowsAnswerAndQueue() {
    try (TestPlatform platform = TestPlatform.open()) {
      int window = platform.addWindow("InvoiceViewerMain", "Invoices");
      AtomicReference<int[]> seen = new AtomicReference<>();
      assertTrue(platform.answerMessages(window, (hwnd, message, wParam, lParam) -> {
        seen.set(new int[] {hwnd, message, wParam, lParam});
        platform.setWindowTitle(hwnd, "Answered");
        return -7;
      }));
      assertEquals(-7L, Korrin.sendMessage(window, Korrin.WM_USER, 1, -1));
      assertArrayEquals(new int[] {window, Korrin.WM_USER, 1, -1}, seen.get());
      assertEquals("Answered", Korrin.getWindowText(window));

      assertTrue(Korrin.postMessage(window, Korrin.WM_USER + 2, 3, 4));
      List<PostedMessage> posted = platform.takePostedMessages();
      assertEquals(1, posted.size());
      assertEquals(Arrays.asList(window, Korrin.WM_USER + 2, 3, 4),
          Arrays.asList(posted.get(0).hwnd(), posted.get(0).message(), posted.get(0).wParam(), posted.get(0).lParam()));
      assertTrue(platform.takePostedMessages().isEmpty());

      assertTrue(platform.answerMessages(window, null));
      assertEquals(0L, Korrin.sendMessage(window, Korrin.WM_USER, 1, -1));
      assertTrue(platform.destroyWindow(window));
      assertEquals(0, Korrin.findWindow("InvoiceViewerMain"));
      assertFalse(platform.answerMessages(window, (h, m, w, l) -> 1));
      assertFalse(platform.setWindowTitle(window, "gone"));
    }
  }

  @Test
  void whatAWindowAnswerThrowsReachesClose() {
    TestPlatform platform = TestPlatform.open();
    try {
      int window = platform.addWindow("Main", "");
      IllegalStateException thrown = new IllegalStateException("from the answer");
      platform.answerMessages(window, (hwnd, message, wParam, lParam) -> {
        throw thrown;
      });
      assertEquals(0L, Korrin.sendMessage(window, 1, 0, 0));
      IllegalStateException e = assertThrows(IllegalStateException.class, platform::close);
      assertSame(thrown, e.getCause());
      // Closed all the same: the next holder gets the platform.
      TestPlatform.open().close();
    } finally {
      platform.close();
    }
  }

  @Test
  void resetAndCloseLeaveNothingBehind() {
    TestPlatform platform = TestPlatform.open();
    try {
      platform.addPrinter("Office");
      platform.fail("OpenPrinterA");
      platform.setCodePage(65001);
      platform.reset();
      assertEquals(0, Pallomet.openPrinter("Office"));
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"), "the fault is gone too");
    } finally {
      platform.close();
    }
    platform.close();
    assertThrows(IllegalStateException.class, () -> platform.addPrinter("Office"));
    try (TestPlatform next = TestPlatform.open()) {
      assertEquals(0, next.openPrinterHandles());
      assertEquals(0, next.calls("OpenPrinterA"));
    }
  }

  /** The second open in the holding thread comes while another thread waits: it throws, it never deadlocks. */
  @Test
  void oneHolderAtATime() {
    assertTimeoutPreemptively(Duration.ofSeconds(60), () -> {
      AtomicInteger printerSeen = new AtomicInteger(-1);
      Thread second = new Thread(() -> {
        try (TestPlatform platform = TestPlatform.open()) {
          printerSeen.set(Pallomet.openPrinter("Office"));
        }
      });
      TestPlatform first = TestPlatform.open();
      try {
        first.addPrinter("Office");
        second.start();
        // Waiting for its turn, which it asks for again and again while it looks for a holder that has ended.
        while (second.getState() != Thread.State.WAITING && second.getState() != Thread.State.TIMED_WAITING) {
          assertTrue(second.isAlive(), "the second holder went ahead");
          Thread.sleep(1);
        }
        assertThrows(IllegalStateException.class, TestPlatform::open, "the same thread cannot take it twice");
      } finally {
        first.close();
      }
      second.join();
      assertEquals(0, printerSeen.get(), "the second holder got a fresh platform");
    });
  }

  @ParameterizedTest
  @CsvSource({
    "Linux, amd64, true", "Linux, x86_64, true", "Linux, i386, true", "Linux, x86, true",
    "Windows 10, amd64, true", "Windows 11, x86, true", "Windows Server 2019, amd64, true",
    "Linux, aarch64, false", "Mac OS X, x86_64, false", "Windows 11, aarch64, false", "FreeBSD, amd64, false"
  })
  void servesLinuxAndWindowsOnX86Only(String osName, String osArch, boolean served) {
    String sentence = TestPlatform.unsupportedJvm(osName, osArch);
    assertEquals(served, sentence == null, sentence);
    if (!served) assertTrue(sentence.contains(osName + " on " + osArch), sentence);
  }
}
