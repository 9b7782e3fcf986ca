package io.bridges.testkit;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.Semaphore;

/**
 * The platform that {@code pallomet.Pallomet} and {@code korrin.Korrin} reach in a test on Linux: a
 * print spooler, a window manager, a module loader and an ANSI code page, all scripted from here.
 *
 * <p>There is one platform per JVM. {@link #open()} resets it and holds it for the caller until
 * {@link #close()}, which resets it again; a second {@code open()} elsewhere waits until then, so
 * tests that run in parallel in one JVM take the platform in turn. The code under test may call the
 * bridges from any thread meanwhile.
 *
 * <pre>{@code
 * try (TestPlatform platform = TestPlatform.open()) {
 *   platform.addPrinter("Office");
 *   platform.setDefaultPrinter("Office");
 *   platform.addJob("Office", "invoice.pdf", 0);
 *   // ... run the code under test ...
 *   assertEquals(0, platform.openPrinterHandles());
 * }
 * }</pre>
 *
 * <p>Texts are Java strings. A text that the test arranges (a printer name, comment or default
 * printer, a document name, a window class or title) must be one that the current code page holds
 * exactly: one that it cannot hold is refused with an {@link IllegalArgumentException}, since the
 * platform would show another text. {@link #asCodePageHolds(String)} gives that other text, to
 * arrange it on purpose. The platform holds texts as Windows holds names, so that after {@link
 * #setCodePage(int)} they answer in the new code page: a character that it lacks answers as the
 * platform's look-alike of it, or as its default character ({@code ?}, or {@code U+30FB} where
 * 932 reads bytes that form no character).
 *
 * <p>Platform functions are named as Windows names them, such as {@code "OpenPrinterA"}, {@code
 * "ClosePrinter"}, {@code "EnumJobsA"}, {@code "GetJobA"}, {@code "SetJobA"}, {@code "GetPrinterA"},
 * {@code "GetDefaultPrinterA"}, {@code "FindWindowA"}, {@code "GetWindowTextA"}, {@code
 * "SendMessageA"}, {@code "PostMessageA"}, {@code "LoadLibraryA"} or {@code "MultiByteToWideChar"}.
 */
public final class TestPlatform implements AutoCloseable {
  private static final Semaphore TURN = new Semaphore(1, true);
  private static volatile Thread holder;

  private final List<Long> upcalls = new ArrayList<Long>();
  private final List<Throwable> upcallFailures = Collections.synchronizedList(new ArrayList<Throwable>());
  private volatile boolean open = true;

  private TestPlatform() {}

  /**
   * Takes the platform, fresh: no printers, jobs or windows, no default printer, code page 1252, the
   * module loader working, no faults, an empty call log.
   *
   * @return the platform, to be closed when the test ends
   * @throws UnsupportedOperationException on a JVM that the test kit has no libraries for
   * @throws IllegalStateException when this thread holds the platform already, or when a bridge
   *     library loaded from the real builds before the test kit's builds were chosen (see {@link
   *     TestBuilds})
   */
  public static TestPlatform open() {
    String unsupported = unsupportedJvm(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
    if (unsupported != null) throw new UnsupportedOperationException(unsupported);
    // Before anything here can load a bridge class.
    TestBuilds.choose(TestPlatform.class);
    String realBuild = loadedFromRealBuilds();
    if (realBuild != null) throw new IllegalStateException(realBuild);
    if (holder == Thread.currentThread()) {
      throw new IllegalStateException("This thread holds the test platform already: close it before opening it again.");
    }
    TURN.acquireUninterruptibly();
    holder = Thread.currentThread();
    try {
      Control.reset();
    } catch (Throwable e) {
      holder = null;
      TURN.release();
      throw e;
    }
    return new TestPlatform();
  }

  /** The sentence for a bridge library that loaded before the test builds were chosen, or null. */
  private static String loadedFromRealBuilds() {
    for (BridgeLibrary library : BridgeLibrary.values()) {
      if (Boolean.FALSE.equals(TestBuilds.fromTestBuilds(library))) {
        return "The bridges' " + library + " library loaded from the real builds before the test platform was opened,"
            + " so the platform would script nothing that they reach: open the platform before the code under test"
            + " first uses a bridge class, or set -D" + TestBuilds.SWITCH + "=true in the test JVM.";
      }
    }
    return null;
  }

  /**
   * Why the test kit cannot serve a JVM, in one sentence.
   *
   * @param osName the JVM's {@code os.name}
   * @param osArch the JVM's {@code os.arch}
   * @return the sentence, or null for a JVM that it serves (Linux on x86-64 or x86)
   */
  static String unsupportedJvm(String osName, String osArch) {
    String arch = osArch.toLowerCase(Locale.ROOT);
    boolean served = osName.equals("Linux")
        && (arch.equals("amd64") || arch.equals("x86_64") || arch.equals("x86") || arch.matches("i[3-6]86"));
    return served ? null : "The test kit runs on Linux JVMs for x86-64 and x86 only, and this JVM is " + osName + " on "
        + osArch + ".";
  }

  /**
   * Resets the platform and hands it on to the next test that waits for it. Closing twice does
   * nothing.
   *
   * @throws IllegalStateException when a window answer or a change between calls threw; the first
   *     one is the cause
   */
  @Override
  public void close() {
    if (!open) return;
    open = false;
    try {
      forgetScript();
    } finally {
      holder = null;
      TURN.release();
    }
    synchronized (upcallFailures) {
      if (!upcallFailures.isEmpty()) {
        IllegalStateException e = new IllegalStateException(
            "A window answer or a change between calls threw while the test ran", upcallFailures.get(0));
        for (int i = 1; i < upcallFailures.size(); i++) e.addSuppressed(upcallFailures.get(i));
        throw e;
      }
    }
  }

  /** Makes the platform fresh again, as {@link #open()} leaves it, while keeping it. */
  public void reset() {
    check();
    forgetScript();
  }

  private void forgetScript() {
    Control.reset();
    // Nothing can call a window answer or a change any more.
    synchronized (upcalls) {
      for (long context : upcalls) Control.freeUpcall(context);
      upcalls.clear();
    }
  }

  private void check() {
    if (!open) throw new IllegalStateException("The test platform is closed");
  }

  private static void checkArgument(boolean ok, String message) {
    if (!ok) throw new IllegalArgumentException(message);
  }

  private static String function(String name) {
    checkArgument(name != null, "A platform function needs a name");
    return name;
  }

  // --- code page ---

  /**
   * Sets the ANSI code page that {@code GetACP} answers and the platform's texts are in. Every text
   * the platform holds answers in it from now on, as Windows would show it there: a character that
   * the new code page lacks as its look-alike, or as the default character.
   *
   * <p>Each code page is whole, as Windows has it: every character both ways, the look-alikes that a
   * conversion without {@code WC_NO_BEST_FIT_CHARS} gives, the default characters and the lead
   * bytes.
   *
   * @param codePage 1252 (Western European, after a reset), 65001 (UTF-8), 932 (Japanese), 936
   *     (Simplified Chinese), 949 (Korean), 950 (Traditional Chinese), 1250 (Central European) or
   *     1251 (Cyrillic)
   * @throws IllegalArgumentException for any other code page
   */
  public void setCodePage(int codePage) {
    check();
    checkArgument(Control.switchCodePage(codePage),
        "The platform knows code pages 1252, 65001, 932, 936, 949, 950, 1250 and 1251, not " + codePage);
  }

  /**
   * A text as the current code page holds it: what the platform's own conversion makes of it, each
   * character that the code page lacks as its look-alike or as the default character. The arranging
   * methods refuse a text that the code page cannot hold; arrange this one instead to stage, on
   * purpose, a name that reached the platform through such a replacement.
   *
   * @param text the text
   * @return the text as the platform would hold it; the text itself when the code page holds it
   */
  public String asCodePageHolds(String text) {
    check();
    checkArgument(text != null, "A text to convert is needed");
    return Control.asCodePageHolds(text);
  }

  // A text that the test arranges: refused when the current code page cannot hold it exactly.
  private static String held(String what, String text) {
    if (text == null) return null;
    int at = Control.firstUnheld(text);
    if (at < 0) return text;
    int c = text.codePointAt(at);
    throw new IllegalArgumentException(String.format("Code page %d cannot hold the %s \"%s\": %s (U+%04X) at index %d has"
        + " no bytes there, and the platform would show a look-alike or a default character instead. To stage"
        + " that on purpose, arrange asCodePageHolds(text).", Control.codePage(), what, text,
        new String(Character.toChars(c)), c, at));
  }

  // --- printers ---

  /**
   * Adds a printer with status 0 (ready), or sets the status of the printer of that name.
   *
   * @param name the printer's name
   */
  public void addPrinter(String name) {
    addPrinter(name, 0);
  }

  /**
   * Adds a printer, or sets the status of the printer of that name.
   *
   * @param name the printer's name
   * @param status its status word, {@code PRINTER_STATUS_*} bits as {@code pallomet.Pallomet} names them
   */
  public void addPrinter(String name, int status) {
    check();
    checkArgument(name != null, "A printer needs a name");
    Control.addPrinter(held("printer name", name), status);
  }

  /**
   * Removes a printer and its jobs. Handles opened on it stay open, and name no printer any more.
   *
   * @param name the printer's name
   * @return false when there is no such printer
   */
  public boolean removePrinter(String name) {
    check();
    return name != null && Control.removePrinter(name);
  }

  /**
   * Sets a printer's status word, which {@code getPrinterStatus} reads.
   *
   * @param name the printer's name
   * @param status the status word, such as {@code PRINTER_STATUS_OFFLINE} ({@code 0x80})
   * @return false when there is no such printer
   */
  public boolean setPrinterStatus(String name, int status) {
    check();
    return name != null && Control.setPrinterStatus(name, status);
  }

  /**
   * Sets a printer's comment, which the platform hands out with the printer's information.
   *
   * @param name the printer's name
   * @param comment the comment
   * @return false when there is no such printer
   */
  public boolean setPrinterComment(String name, String comment) {
    check();
    return name != null && Control.setPrinterComment(name, comment == null ? "" : held("comment", comment));
  }

  /**
   * Sets the default printer. The name need not belong to a printer, as on a platform whose default
   * printer was removed.
   *
   * @param name the default printer's name, or null for none
   */
  public void setDefaultPrinter(String name) {
    check();
    Control.setDefaultPrinter(held("default printer's name", name));
  }

  // --- jobs ---

  /**
   * Appends a job to a printer's queue.
   *
   * @param printer the printer's name
   * @param document the job's document name, or null for none
   * @param status the job's status word, {@code JOB_STATUS_*} bits (0: waiting)
   * @return the new job's identifier, never 0
   * @throws IllegalArgumentException when there is no such printer
   */
  public int addJob(String printer, String document, int status) {
    check();
    checkArgument(printer != null, "A job needs a printer");
    int id = Control.addJob(printer, held("document name", document), status);
    checkArgument(id != 0, "There is no printer named \"" + printer + "\"");
    return id;
  }

  /**
   * Removes a job from a printer's queue, as when it has printed.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @return false when there is no such job
   */
  public boolean removeJob(String printer, int id) {
    check();
    return printer != null && Control.removeJob(printer, id);
  }

  /**
   * Sets a job's status word.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @param status the status word
   * @return false when there is no such job
   */
  public boolean setJobStatus(String printer, int id, int status) {
    check();
    return printer != null && Control.setJobStatus(printer, id, status);
  }

  /**
   * Sets a job's document name.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @param document the document name, or null for none
   * @return false when there is no such job
   */
  public boolean setJobDocument(String printer, int id, String document) {
    check();
    return printer != null && Control.setJobDocument(printer, id, held("document name", document));
  }

  /**
   * One job as the platform holds it.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @return the job, or null when the printer has no such job
   */
  public QueuedJob job(String printer, int id) {
    check();
    if (printer == null) return null;
    long status = Control.jobStatus(printer, id);
    return status < 0 ? null : new QueuedJob(id, Control.jobDocument(printer, id), (int) status);
  }

  /**
   * A printer's queue as the platform holds it, first job first: to check what the code under test
   * did to it, such as the status that a pause set.
   *
   * @param printer the printer's name
   * @return the jobs, empty when there is no such printer
   */
  public List<QueuedJob> jobs(String printer) {
    check();
    List<QueuedJob> queue = new ArrayList<QueuedJob>();
    if (printer == null) return queue;
    int count = Control.jobCount(printer);
    for (int position = 0; position < count; position++) {
      QueuedJob job = job(printer, Control.jobAt(printer, position));
      if (job != null) queue.add(job);
    }
    return queue;
  }

  // --- windows ---

  /**
   * Makes a top-level window.
   *
   * @param className its window class, which {@code findWindow} looks for
   * @param title its text, which {@code getWindowText} reads; null is the empty text
   * @return its handle, never 0
   */
  public int addWindow(String className, String title) {
    check();
    checkArgument(className != null, "A window needs a class name");
    return Control.addWindow(held("window class", className), held("window title", title));
  }

  /**
   * Sets a window's text.
   *
   * @param hwnd the window's handle
   * @param title the new text; null is the empty text
   * @return false when the handle names no window
   */
  public boolean setWindowTitle(int hwnd, String title) {
    check();
    return Control.setWindowText(hwnd, title == null ? "" : held("window title", title));
  }

  /**
   * Makes a window belong to another process, or to this one again. The platform copies the text of
   * another process's window as it does across processes, which shows when it does not fit the
   * caller's buffer.
   *
   * @param hwnd the window's handle
   * @param other true: another process's window
   * @return false when the handle names no window
   */
  public boolean setWindowInOtherProcess(int hwnd, boolean other) {
    check();
    return Control.setWindowInOtherProcess(hwnd, other);
  }

  /**
   * Destroys a window. Messages already posted to it stay queued.
   *
   * @param hwnd the window's handle
   * @return false when the handle names no window
   */
  public boolean destroyWindow(int hwnd) {
    check();
    return Control.destroyWindow(hwnd);
  }

  /**
   * Answers the messages sent to a window with a function of the test's own. If it throws, the
   * sender gets 0 and {@link #close()} throws.
   *
   * @param hwnd the window's handle
   * @param answer the function, or null for the answer 0, as after a reset
   * @return false when the handle names no window
   */
  public boolean answerMessages(int hwnd, WindowAnswer answer) {
    check();
    long context = Control.setWindowAnswer(hwnd, answer == null ? null : new Upcall(answer, null));
    if (context == -1) return false;
    if (context != 0) keep(context);
    return true;
  }

  /**
   * Takes every message posted so far, oldest first; the queue is empty afterwards.
   *
   * @return the messages
   */
  public List<PostedMessage> takePostedMessages() {
    check();
    List<PostedMessage> messages = new ArrayList<PostedMessage>();
    int[] m = new int[4];
    while (Control.takePosted(m)) messages.add(new PostedMessage(m[0], m[1], m[2], m[3]));
    return messages;
  }

  // --- faults ---

  /**
   * Makes every call of a platform function that would succeed fail instead, doing nothing, until
   * {@link #restore(String)} or a reset. A sized query's call without a buffer still names the size
   * it needs.
   *
   * @param function the platform function's name, such as {@code "OpenPrinterA"}
   */
  public void fail(String function) {
    check();
    Control.setSuccessFlag(function(function), 0);
  }

  /**
   * Makes the next calls of a platform function that would succeed fail instead; later ones succeed.
   *
   * @param function the platform function's name
   * @param times how many calls fail; 0 cancels what is left
   */
  public void failNext(String function, int times) {
    check();
    checkArgument(times >= 0, "A count of calls cannot be negative");
    Control.failNextCalls(function(function), times);
  }

  /**
   * Lets a platform function succeed again after {@link #fail(String)} or {@link #failNext(String,
   * int)}.
   *
   * @param function the platform function's name
   */
  public void restore(String function) {
    check();
    Control.setSuccessFlag(function(function), 1);
    Control.failNextCalls(function(function), 0);
  }

  /**
   * Sets the flag that a platform function answers when it succeeds (1 unless set): a test of code
   * that must treat every nonzero answer as success. 0 is {@link #fail(String)}.
   *
   * @param function the platform function's name
   * @param flag the answer
   */
  public void setSuccessFlag(String function, int flag) {
    check();
    Control.setSuccessFlag(function(function), flag);
  }

  /**
   * Sets how the module loader answers for the spooler's module, through which the default printer
   * is read.
   *
   * @param loading how it answers
   */
  public void setModuleLoading(ModuleLoading loading) {
    check();
    Control.setModuleLoading(loading.ordinal());
  }

  /**
   * Runs a change once, right after the next call without a buffer of a sized query ({@code
   * GetDefaultPrinterA}, {@code GetPrinterA}, {@code EnumJobsA}, {@code GetJobA}), before that call
   * returns: the queue or the printer changes between the query for the size and the query for the
   * content, as it may on a real spooler. The change may script this platform.
   *
   * @param change the change, or null to remove one not yet run
   */
  public void betweenSizedQueryCalls(Runnable change) {
    check();
    long context = Control.setBetweenCallsHook(change == null ? null : new Upcall(null, change));
    if (context != 0) keep(context);
  }

  private void keep(long context) {
    synchronized (upcalls) {
      upcalls.add(context);
    }
  }

  // --- what the code did ---

  /**
   * How often a platform function was called since the platform was opened or reset.
   *
   * @param function the platform function's name
   * @return the count
   */
  public int calls(String function) {
    check();
    return Control.callCount(function(function));
  }

  /**
   * The arguments of a platform function's last call, each widened to 64 bits as the function
   * received it (pointers as their address, handles as their number).
   *
   * @param function the platform function's name
   * @return the arguments, empty when it was not called
   */
  public long[] lastArguments(String function) {
    check();
    return Control.lastArguments(function(function));
  }

  /**
   * The text argument of a platform function's last call (the printer name of {@code OpenPrinterA},
   * the class name of {@code FindWindowA}, the module name of {@code LoadLibraryA}), read in the
   * current code page.
   *
   * @param function the platform function's name
   * @return the text, or null when it was not called or was called with no text
   */
  public String lastText(String function) {
    check();
    return Control.lastText(function(function));
  }

  /**
   * The printer handles that {@code OpenPrinterA} handed out and {@code ClosePrinter} has not taken
   * back: 0 when the code under test closed every printer it opened.
   *
   * @return the count
   */
  public int openPrinterHandles() {
    check();
    return Control.openPrinterHandles();
  }

  /**
   * The references to the spooler's module that {@code LoadLibraryA} handed out and {@code
   * FreeLibrary} has not taken back.
   *
   * @return the count
   */
  public int moduleReferences() {
    check();
    return Control.moduleReferences();
  }

  /** A test's function, reached from native code, which keeps what it throws for {@link #close()}. */
  final class Upcall {
    private final WindowAnswer answer;
    private final Runnable change;

    Upcall(WindowAnswer answer, Runnable change) {
      this.answer = answer;
      this.change = change;
    }

    int answer(int hwnd, int message, int wParam, int lParam) {
      try {
        return answer.answer(hwnd, message, wParam, lParam);
      } catch (Throwable e) {
        upcallFailures.add(e);
        return 0;
      }
    }

    void run() {
      try {
        change.run();
      } catch (Throwable e) {
        upcallFailures.add(e);
      }
    }
  }
}
