package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static io.bridges.testkit.PlatformCall.POINTER;

import java.lang.ref.WeakReference;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import pallomet.Pallomet;

/** The kit's rules, each by what a user's test sees. */
class RulesJvmTest {
  private static final int WM_SETTEXT = 0x000C;
  private static final int WM_GETTEXT = 0x000D;

  private static void with(Consumer<TestPlatform> test) {
    try (TestPlatform platform = TestPlatform.open()) {
      test.accept(platform);
    }
  }

  // --- names ---

  /** A name the platform lacks is refused, naming the nearest; so is a fault on a function that cannot fail. */
  @ParameterizedTest
  @CsvSource({
    "fail, OpenPrinter, OpenPrinterA", "fail, openprinterA, OpenPrinterA", "calls, SetJob, SetJobA",
    "failNext, GetJob, GetJobA", "restore, ClosePrinterA, ClosePrinter", "lastText, FindWindow, FindWindowA",
    "fail, FindWindowA, FindWindowA", "failNextCalls, GetACP, GetACP cannot fail"
  })
  void unknownFunctionNamesAreRefusedNamingTheNearest(String method, String name, String nearest) {
    with(platform -> {
      Runnable call = method.equals("fail") ? () -> platform.fail(name)
          : method.equals("calls") ? () -> platform.calls(name)
          : method.equals("failNext") ? () -> platform.failNext(name, 1)
          : method.equals("restore") ? () -> platform.restore(name)
          : method.equals("failNextCalls") ? () -> platform.failNextCalls(name, 1)
          : () -> platform.lastText(name);
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, call::run);
      assertTrue(e.getMessage().contains(nearest), e.getMessage());
    });
  }

  @Test
  void neverArrangedIsRefusedAndRemovedKeepsItsAnswers() {
    with(platform -> {
      platform.addPrinter("Office");
      platform.addPrinter("Lab");
      int job = platform.addJob("Office", "a.pdf", 0);
      int window = platform.addWindow("Main", "");
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> platform.jobs("Ofice"));
      assertTrue(e.getMessage().contains("\"Office\""), e.getMessage());
      assertThrows(IllegalArgumentException.class, () -> platform.setPrinterStatus("Nowhere", 0));
      assertThrows(IllegalArgumentException.class, () -> platform.setJobStatus("Office", job + 1000, 0));
      assertThrows(IllegalArgumentException.class, () -> platform.job("Office", 7));
      assertThrows(IllegalArgumentException.class, () -> platform.setWindowTitle(window + 0x10, "x"));
      assertThrows(IllegalArgumentException.class, () -> platform.answerMessages(12345, (h, m, w, l) -> 0));

      // Removed by the code under test, then by the test: today's answers.
      int printer = Pallomet.openPrinter("Office");
      assertTrue(Pallomet.setJob(printer, job, Pallomet.JOB_CONTROL_DELETE));
      assertTrue(Pallomet.closePrinter(printer));
      assertNull(platform.job("Office", job));
      assertFalse(platform.setJobStatus("Office", job, 0));
      assertTrue(platform.removePrinter("Office"));
      assertFalse(platform.removePrinter("Office"));
      assertFalse(platform.setPrinterStatus("Office", 0));
      assertTrue(platform.jobs("Office").isEmpty());
      assertTrue(platform.destroyWindow(window));
      assertFalse(platform.setWindowTitle(window, "gone"));
    });
  }

  @Test
  void printerNamesAndWindowClassesCompareWithoutCase() {
    with(platform -> {
      platform.addPrinter("Office");
      platform.addPrinter("OFFICE", Pallomet.PRINTER_STATUS_PAUSED);  // the same printer
      int window = platform.addWindow("InvoiceViewerMain", "Invoices");
      int printer = Pallomet.openPrinter("office");
      assertNotEquals(0, printer);
      assertEquals(Pallomet.PRINTER_STATUS_PAUSED, Pallomet.getPrinterStatus(printer));
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(1, platform.jobs("oFFice").size() + 1);
      assertEquals(window, Korrin.findWindow("invoiceviewermain"));
    });
  }

  // --- misuse ---

  @Test
  void aHandleClosedTwiceOrUsedAfterItsCloseFailsCloseNamingThePrinterAndWhereItWasOpened() {
    TestPlatform platform = TestPlatform.open();
    AssertionError e;
    try {
      platform.addPrinter("Office");
      int printer = Pallomet.openPrinter("Office");
      assertTrue(Pallomet.closePrinter(printer));
      assertFalse(Pallomet.closePrinter(printer), "the platform still answers as Windows documents it");
      assertEquals(-1, Pallomet.getNumJobs(printer));
    } finally {
      e = assertThrows(AssertionError.class, platform::close);
    }
    assertTrue(e.getMessage().contains("ClosePrinter of a printer handle closed already"), e.getMessage());
    assertTrue(e.getMessage().contains("GetPrinterA with a printer handle closed already"), e.getMessage());
    assertTrue(e.getMessage().contains("on \"Office\""), e.getMessage());
    String opened = Arrays.toString(e.getCause().getStackTrace());
    assertTrue(opened.contains("aHandleClosedTwiceOrUsedAfterItsClose"), opened);
    TestPlatform.open().close();  // the next test gets the platform
  }

  @Test
  void oneHandleInTwoThreadsAtOnceIsReported() throws Exception {
    with(platform -> {
      platform.addPrinter("Office");
      platform.addJob("Office", "a.pdf", 0);
      int printer = Pallomet.openPrinter("Office");
      AtomicBoolean seen = new AtomicBoolean();
      Runnable caller = () -> {
        for (int i = 0; i < 200_000 && !seen.get(); i++) {
          Pallomet.getNumJobs(printer);
          if (i % 64 == 0) seen.set(platform.takeMisuse().size() > 0 || seen.get());
        }
      };
      CompletableFuture<Void> other = CompletableFuture.runAsync(caller);
      caller.run();
      other.join();
      assertTrue(seen.get(), "two threads' calls on one handle were never seen to overlap");
      assertTrue(Pallomet.closePrinter(printer));
      platform.takeMisuse();
    });
  }

  /** A call while no test holds the platform throws in its own thread, acts on nothing, and spares the next open. */
  @Test
  void aBridgeCallWhileNoTestHoldsThePlatformFailsInItsOwnThread() throws Exception {
    TestPlatform.open().close();
    AtomicReference<Throwable> thrown = new AtomicReference<>();
    Thread late = new Thread(() -> {
      try {
        Pallomet.getDefaultPrinter();
      } catch (Throwable e) {
        thrown.set(e);
      }
    }, "left behind");
    late.start();
    late.join();
    assertTrue(thrown.get() instanceof IllegalStateException, String.valueOf(thrown.get()));
    String message = thrown.get().getMessage();
    assertTrue(message.startsWith("The code called LoadLibraryA on thread \"left behind\" at "
        + getClass().getName() + ".lambda$"), message);
    try (TestPlatform platform = TestPlatform.open()) {
      assertEquals(0, platform.calls("LoadLibraryA"));
    }

    // Named in full after a test that stopped the reports, as on Windows, where only Java has the name.
    TestPlatform allowing = TestPlatform.open();
    allowing.allowHandleMisuse();
    allowing.close();
    IllegalStateException e = assertThrows(IllegalStateException.class, () -> Korrin.findWindow("Main"));
    assertTrue(e.getMessage().startsWith("The code called FindWindowA on thread \"main\""), e.getMessage());
    TestPlatform.open().close();
  }

  /** A thread that no test started, such as a pool's made before the tests, counts for the holder. */
  @Test
  void aThreadThatNoTestStartedIsTheHolders() throws Exception {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office");
      AtomicReference<Throwable> thrown = new AtomicReference<>();
      Runnable call = () -> {
        try {
          assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")));
        } catch (Throwable e) {
          thrown.set(e);
        }
      };
      // Without the thread-locals of its maker: as if no test had made it.
      Thread unmarked = new Thread(null, call, "made by no test", 0, false);
      unmarked.start();
      unmarked.join();
      assertEquals(null, thrown.get());
      assertEquals(1, platform.calls("OpenPrinterA"));
    }
  }

  @Test
  void theLeakReportNamesEachPrinterAndWhereItWasOpened() {
    with(platform -> {
      platform.addPrinter("Office");
      platform.addPrinter("Lab");
      int office = Pallomet.openPrinter("Office");
      int lab = Pallomet.openPrinter("lab");
      List<PrinterHandle> open = platform.openPrinters();
      assertEquals(Arrays.asList(PrinterHandle.of(office, "Office"), PrinterHandle.of(lab, "Lab")), open,
          "each by the name it was added under");
      assertTrue(Arrays.toString(open.get(0).openedAt()).contains("theLeakReportNamesEachPrinter"));
      assertTrue(Pallomet.closePrinter(office));
      assertTrue(Pallomet.closePrinter(lab));
      assertTrue(platform.openPrinters().isEmpty());
    });
  }

  // --- strict mode ---

  @Test
  void strictModeFailsWhatWasScriptedAndNeverCameIntoPlay() {
    TestPlatform platform = TestPlatform.open();
    AssertionError e;
    try {
      platform.beStrict();
      platform.addPrinter("Office");
      platform.fail("OpenPrinterA");
      platform.failNext("SetJobA", 1);
      platform.answerMessages(platform.addWindow("Main", ""), (h, m, w, l) -> 1);
      platform.setModuleLoading(ModuleLoading.CANNOT_LOAD);
      assertEquals(0, Pallomet.openPrinter("Office"));
    } finally {
      e = assertThrows(AssertionError.class, platform::close);
    }
    assertFalse(e.getMessage().contains("fail(\"OpenPrinterA\")"), e.getMessage());
    assertTrue(e.getMessage().contains("failNext(\"SetJobA\", 1)"), e.getMessage());
    assertTrue(e.getMessage().contains("answerMessages"), e.getMessage());
    assertTrue(e.getMessage().contains("setModuleLoading(CANNOT_LOAD)"), e.getMessage());
    // Off unless asked for.
    with(p -> p.fail("OpenPrinterA"));
  }

  // --- faults ---

  @Test
  void failNextCountsCallsThatWouldSucceedAndFailNextCallsCountsEveryCall() {
    with(platform -> {
      platform.addPrinter("Office");
      int printer = Pallomet.openPrinter("Office");
      platform.failNext("GetPrinterA", 1);
      assertEquals(-1, Pallomet.getNumJobs(printer));
      assertEquals(2, platform.calls("GetPrinterA"), "the sizing call is not counted");
      assertEquals(0, Pallomet.getNumJobs(printer));

      platform.failNextCalls("GetPrinterA", 1);
      assertEquals(-1, Pallomet.getNumJobs(printer));
      assertEquals(5, platform.calls("GetPrinterA"), "the first call failed, the bridge asked no more");
      assertEquals(0, Pallomet.getNumJobs(printer));
      assertTrue(Pallomet.closePrinter(printer));
    });
  }

  /** failNext with 0, 1 and restore, and a null name: each as documented. */
  @Test
  void failNextAndRestoreDoWhatTheySay() {
    with(platform -> {
      platform.addPrinter("Office");
      platform.failNext("OpenPrinterA", 1);
      assertEquals(0, Pallomet.openPrinter("Office"));
      int printer = Pallomet.openPrinter("Office");
      assertNotEquals(0, printer, "one failure only");
      assertTrue(Pallomet.closePrinter(printer));
      platform.failNext("OpenPrinterA", 3);
      platform.failNext("OpenPrinterA", 0);
      printer = Pallomet.openPrinter("Office");
      assertNotEquals(0, printer, "0 cancels");
      assertTrue(Pallomet.closePrinter(printer));
      platform.failNext("OpenPrinterA", 3);
      platform.failNextCalls("OpenPrinterA", 3);
      platform.restore("OpenPrinterA");
      printer = Pallomet.openPrinter("Office");
      assertNotEquals(0, printer, "restore leaves nothing due");
      assertTrue(Pallomet.closePrinter(printer));
      assertThrows(IllegalArgumentException.class, () -> platform.failNext(null, 1));
      assertThrows(IllegalArgumentException.class, () -> platform.setModuleLoading(null));
    });
  }

  /** The two module-loading faults differ in what the loader answers, not only in the bridge's answer. */
  @Test
  void moduleLoadingModesAreWhatTheyAreNamed() {
    with(platform -> {
      platform.addPrinter("Office");
      platform.setDefaultPrinter("Office");
      platform.setModuleLoading(ModuleLoading.CANNOT_LOAD);
      assertNull(Pallomet.getDefaultPrinter());
      assertEquals(0, platform.calls("GetProcAddress"), "nothing loaded, nothing looked up");
      platform.setModuleLoading(ModuleLoading.NO_DEFAULT_PRINTER_ENTRY);
      assertNull(Pallomet.getDefaultPrinter());
      assertEquals(1, platform.calls("GetProcAddress"));
      assertEquals(1, platform.calls("FreeLibrary"));
      assertEquals(0, platform.calls("GetDefaultPrinterA"));
    });
  }

  @Test
  void lastArgumentsKeepsEveryArgumentAndAnEmptyTextReadsBackEmpty() {
    with(platform -> {
      platform.addPrinter("Office");
      int job = platform.addJob("Office", "", 0);
      int window = platform.addWindow("Main", "");
      int printer = Pallomet.openPrinter("Office");
      Pallomet.getJobID(printer, 0);
      assertEquals(8, platform.lastArguments("EnumJobsA").length);
      Korrin.sendMessage(window, Korrin.WM_USER, 1, -1);
      assertEquals(4, platform.lastArguments("SendMessageA").length);
      assertEquals(0xFFFFFFFFL, platform.lastArguments("SendMessageA")[3]);
      assertEquals("", platform.job("Office", job).document());
      assertEquals("", Pallomet.getJobName(printer, job));
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(0, Pallomet.openPrinter(""));
      assertEquals("", platform.lastText("OpenPrinterA"));
      assertEquals(0, Korrin.findWindow(""));
      assertEquals("", platform.lastText("FindWindowA"));
    });
  }

  /** What a window answer or a hook captures is let go once no call can reach it, not at the reset. */
  @Test
  void answersAndHooksAreLetGoWhenNothingCanCallThem() throws Exception {
    TestPlatform platform = TestPlatform.open();
    try {
      int window = platform.addWindow("Main", "");
      WeakReference<Object> answerGone = answerCapturing(platform, window);
      WeakReference<Object> hookGone = hookCapturing(platform);
      Korrin.findWindow("Main");  // the hook runs once, and is done
      platform.answerMessages(window, null);
      for (int i = 0; i < 100 && (answerGone.get() != null || hookGone.get() != null); i++) {
        System.gc();
        Thread.sleep(10);
      }
      assertNull(answerGone.get(), "a replaced answer is kept");
      assertNull(hookGone.get(), "a hook that ran is kept");
    } finally {
      platform.close();
    }
  }

  private static WeakReference<Object> answerCapturing(TestPlatform platform, int window) {
    Object captured = new Object();
    platform.answerMessages(window, (h, m, w, l) -> captured.hashCode());
    return new WeakReference<>(captured);
  }

  private static WeakReference<Object> hookCapturing(TestPlatform platform) {
    Object captured = new Object();
    platform.onCall("FindWindowA", 1, captured::hashCode);
    return new WeakReference<>(captured);
  }

  // --- windows ---

  @Test
  void windowsAnswerAsTheDefaultWindowProcedureUnlessTheTestAnswers() {
    with(platform -> {
      int window = platform.addWindow("Main", "Invoices");
      assertEquals(8L, Korrin.sendMessage(window, Korrin.WM_GETTEXTLENGTH, 0, 0));
      platform.setCodePage(65001);
      assertTrue(platform.setWindowTitle(window, "B\u00fcro"));
      assertEquals(5L, Korrin.sendMessage(window, Korrin.WM_GETTEXTLENGTH, 0, 0), "bytes of the code page");
      assertEquals(0L, Korrin.sendMessage(window, WM_GETTEXT, 64, 0x1000));
      assertEquals(0L, Korrin.sendMessage(window, WM_SETTEXT, 0, 0x1000));
      assertEquals("B\u00fcro", Korrin.getWindowText(window));
      assertEquals(0L, Korrin.sendMessage(window, Korrin.WM_USER + 7, 1, 2));

      assertTrue(Korrin.postMessage(window, Korrin.WM_CLOSE, 0, 0));
      assertTrue(platform.windowExists(window), "a posted WM_CLOSE only waits in the queue");
      List<PostedMessage> posted = platform.takePostedMessages();
      assertEquals(Arrays.asList(PostedMessage.of(window, Korrin.WM_CLOSE, 0, 0)), posted);
      assertEquals(0, platform.deliver(posted.get(0)));
      assertFalse(platform.windowExists(window), "delivered, it closes the window");

      int other = platform.addWindow("Main", "Other");
      assertEquals(0L, Korrin.sendMessage(other, Korrin.WM_CLOSE, 0, 0));
      assertEquals(0, Korrin.findWindow("Main"), "a sent WM_CLOSE destroys the window");

      int answering = platform.addWindow("Main", "Answering");
      platform.answerMessages(answering, (h, m, w, l) -> m == Korrin.WM_GETTEXTLENGTH ? 99 : 0);
      assertEquals(99L, Korrin.sendMessage(answering, Korrin.WM_GETTEXTLENGTH, 0, 0), "the test's answer wins");
      assertEquals(0L, Korrin.sendMessage(answering, Korrin.WM_CLOSE, 0, 0));
      assertTrue(platform.windowExists(answering));
    });
  }

  // --- journal and hooks ---

  @Test
  void theJournalGivesEveryCallInOrderAsThePlatformSawIt() {
    with(platform -> {
      platform.addPrinter("Office");
      int first = platform.addJob("Office", "a.pdf", 0);
      int window = platform.addWindow("Main", "");
      int printer = Pallomet.openPrinter("Office");
      assertEquals(first, Pallomet.getJobID(printer, 0));
      assertEquals(0L, Korrin.sendMessage(window, Korrin.WM_USER, 3, -4));

      platform.takeCallSkippingOthers("OpenPrinterA");
      PlatformCall sizing = platform.takeCall("EnumJobsA");
      assertEquals(printer, sizing.argument(0), "a handle with its top bit set is a negative int, as the bridge gave it");
      assertTrue(sizing.isNull(4));
      assertEquals(0, sizing.answer());
      PlatformCall content = platform.takeCall("EnumJobsA");
      assertFalse(content.isNull(4));
      assertEquals(1, content.answer());
      assertTrue(platform.takeCall("SendMessageA").is("SendMessageA", window, Korrin.WM_USER, 3, -4));
      platform.assertNoCallsLeft();

      assertTrue(Pallomet.closePrinter(printer));
      AssertionError left = assertThrows(AssertionError.class, platform::assertNoCallsLeft);
      assertTrue(left.getMessage().contains("ClosePrinter(" + printer + ") = 1"), left.getMessage());
      assertEquals(1, platform.journal("ClosePrinter").size());
      assertEquals("Office", platform.journal("OpenPrinterA").get(0).text());
    });
  }

  /** Every call with its answer, code page calls among them, as a test builds the list it expects. */
  @Test
  void theJournalComparesWholeWithCallsATestBuilds() {
    with(platform -> {
      assertEquals(Arrays.asList(Control.functionNames()), PlatformCall.functionNames());
      platform.addPrinter("B\u00fcro");
      int window = platform.addWindow("Main", "Gr\u00fc\u00dfe");
      int printer = Pallomet.openPrinter("B\u00fcro");
      assertEquals("Gr\u00fc\u00dfe", Korrin.getWindowText(window));
      assertTrue(Korrin.postMessage(window, Korrin.WM_USER, 1, -1));
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(Arrays.asList(
          PlatformCall.of("GetACP", 1).answering(1252),
          PlatformCall.of("WideCharToMultiByte", 1, 0, 0x400, POINTER, 4, POINTER, 5, 0, POINTER).answering(4),
          PlatformCall.of("OpenPrinterA", 1, POINTER, POINTER, 0).withText("B\u00fcro").answering(1),
          PlatformCall.of("GetWindowTextA", 1, window, POINTER, 2048).answering(5),
          PlatformCall.of("MultiByteToWideChar", 1, 0, 0, POINTER, 5, POINTER, 2047).answering(5),
          PlatformCall.of("PostMessageA", 1, window, Korrin.WM_USER, 1, -1).answering(1),
          PlatformCall.of("ClosePrinter", 1, printer).answering(1)), platform.journal());
    });
  }

  @Test
  void aCallIsBuiltOnlyAsThePlatformCouldHaveMadeIt() {
    assertRefused("SetJobA", () -> PlatformCall.of("SetJob", 1));
    assertRefused("takes 1 argument", () -> PlatformCall.of("ClosePrinter", 1));
    assertRefused("pointer", () -> PlatformCall.of("GetCPInfo", 1, 0, 0x1000));
    assertRefused("OpenPrinterA", () -> PlatformCall.of("ClosePrinter", 1, 5).withText("x"));
    assertRefused("", () -> PlatformCall.of("LoadLibraryA", 1, POINTER).answering(0x1000));
    assertRefused("", () -> PlatformCall.of("GetACP", 0));
  }

  private static void assertRefused(String messagePart, Executable build) {
    IllegalArgumentException e = assertThrows(IllegalArgumentException.class, build);
    assertTrue(e.getMessage().contains(messagePart), e.getMessage());
  }

  /** failNextCalls takes every function that can fail: the bridges give their failure values, and the next call works. */
  @Test
  void failNextCallsTakesTheConversionsAndSendMessage() {
    with(platform -> {
      platform.addPrinter("B\u00fcro");
      platform.setDefaultPrinter("B\u00fcro");
      int job = platform.addJob("B\u00fcro", "Gr\u00fc\u00dfe.pdf", 0);
      int window = platform.addWindow("Main", "");
      platform.answerMessages(window, (h, m, w, l) -> 7);

      platform.failNextCalls("SendMessageA", 1);
      assertEquals(0L, Korrin.sendMessage(window, Korrin.WM_USER, 0, 0), "the window's answer never ran");
      assertEquals(7L, Korrin.sendMessage(window, Korrin.WM_USER, 0, 0));

      platform.failNextCalls("WideCharToMultiByte", 1);
      assertEquals(0, Pallomet.openPrinter("B\u00fcro"), "a name it could not convert opens nothing");
      int printer = Pallomet.openPrinter("B\u00fcro");
      assertNotEquals(0, printer);

      platform.failNextCalls("MultiByteToWideChar", 1);
      assertNull(Pallomet.getJobName(printer, job));
      assertEquals("Gr\u00fc\u00dfe.pdf", Pallomet.getJobName(printer, job));

      platform.failNextCalls("GetCPInfo", 1);
      assertEquals("B\u00fcro", Pallomet.getDefaultPrinter(), "without the widest character, room for the widest of all");
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(0, platform.journal("MultiByteToWideChar").get(0).answer());
    });
  }

  @Test
  void hooksChangeThePlatformAtTheChosenCall() {
    with(platform -> {
      platform.addPrinter("Office");
      int first = platform.addJob("Office", "a.pdf", 0);
      int second = platform.addJob("Office", "b.pdf", 0);
      int printer = Pallomet.openPrinter("Office");
      // The queue changes while the code looks up position 1: between its two calls.
      platform.onCall("EnumJobsA", 2, () -> platform.removeJob("Office", first));
      assertEquals(0, Pallomet.getJobID(printer, 1), "position 1 emptied between the size and the content");
      // A longer name before the size is asked: it fits.
      platform.onCall("GetJobA", call -> call.argument(1) == second && call.isNull(3),
          () -> platform.setJobDocument("Office", second, "renamed.pdf"));
      assertEquals("renamed.pdf", Pallomet.getJobName(printer, second));
      // A longer name after it: the content no longer fits, and the bridge gives its failure value.
      platform.onCall("GetJobA", call -> call.argument(1) == second && !call.isNull(3),
          () -> platform.setJobDocument("Office", second, "renamed again.pdf"));
      assertNull(Pallomet.getJobName(printer, second));
      assertEquals(Arrays.asList(QueuedJob.of(second, "renamed again.pdf", 0)), platform.jobs("Office"));
      assertTrue(Pallomet.closePrinter(printer));
    });
  }

  @ParameterizedTest
  @CsvSource({"Linux, i486", "Linux, i586", "Linux, i686"})
  void servesEveryX86Name(String osName, String osArch) {
    assertNull(TestPlatform.unsupportedJvm(osName, osArch));
  }
}
