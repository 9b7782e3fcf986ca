package io.bridges.testkit;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.Semaphore;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.ReadWriteLock;
import java.util.concurrent.locks.ReentrantReadWriteLock;
import java.util.function.Predicate;

/**
 * The platform that {@code pallomet.Pallomet} and {@code korrin.Korrin} reach in a test, on Linux
 * JVMs (x86-64 and x86) and on Windows JVMs (32-bit and 64-bit), never the machine's own: a print
 * spooler, a window manager, a module loader and an ANSI code page, all scripted from here.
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
 * <p><b>Names are checked.</b> Platform functions are named as Windows spells them: {@code
 * OpenPrinterA}, {@code ClosePrinter}, {@code GetPrinterA}, {@code EnumJobsA}, {@code GetJobA}, {@code
 * SetJobA}, {@code GetDefaultPrinterA}, {@code LoadLibraryA}, {@code GetProcAddress}, {@code
 * FreeLibrary}, {@code FindWindowA}, {@code GetWindowTextA}, {@code SendMessageA}, {@code
 * PostMessageA}, {@code GetACP}, {@code GetCPInfo}, {@code MultiByteToWideChar} and {@code
 * WideCharToMultiByte}. Any other name, or a fault on a function that has no failure to script, is
 * refused with an {@link IllegalArgumentException} that names the nearest names. A printer, job or
 * window that the test never arranged is refused the same way; one that was arranged and is gone
 * since (removed by the test, or by the code under test) keeps the answers that say so: {@code false},
 * {@code null} or an empty list. Printer names and window class names compare as Windows compares
 * them, without regard to case.
 *
 * <p><b>Misuse is reported.</b> The platform answers as Windows documents it, and the test fails at
 * {@link #close()} (through the JUnit extension: the test itself) when the code under test used a
 * printer handle after closing it, closed it twice, or used one handle from two threads whose calls
 * overlapped in time (seen when it happens). The failure names what happened, the printer, the
 * thread and the line of the call, and where the handle was opened; like reports are folded into the
 * first and a count. {@link #takeMisuse()} takes what a test provokes on purpose, {@link
 * #allowHandleMisuse()} stops the reports.
 *
 * <p><b>Calls that belong to no test fail where they are made.</b> Once a platform was opened in the
 * JVM, a bridge call while no test holds it throws an {@link IllegalStateException} in the calling
 * thread, naming the call, its thread and its line, and the fix; so does a late call, from a thread
 * that an earlier test started while another test holds the platform. Neither acts on the platform
 * or counts in any test: the test kit's builds throw there, where the real DLLs never do. A test's
 * threads are those that the thread which opened the platform started while the test ran (and the
 * threads they start), those that no test started, and those that the test {@link #adopt(Thread...)
 * adopts}.
 *
 * <p><b>The sized-query model.</b> Counts, the journal and {@link #failNextCalls(String, int)} count
 * platform calls. Each bridge method makes these (a sized query asks for the size without a buffer,
 * then once for the content in a block of that size; when the first call names no size, or the
 * content outgrew it, the method gives its failure value):
 *
 * <ul>
 *   <li>{@code getDefaultPrinter}: {@code LoadLibraryA("winspool.drv")}, {@code GetProcAddress},
 *       {@code GetCPInfo} (the code page's widest character, for the block's room), {@code
 *       GetDefaultPrinterA} twice (size, content), {@code FreeLibrary}
 *   <li>{@code openPrinter}: {@code OpenPrinterA}; {@code closePrinter}: {@code ClosePrinter}
 *   <li>{@code getPrinterStatus}, {@code getNumJobs}: {@code GetPrinterA} level 2 twice
 *   <li>{@code getJobID}: {@code EnumJobsA} level 1 twice, for the one position
 *   <li>{@code getJobName}, {@code getJobStatus}: {@code GetJobA} level 1 twice
 *   <li>{@code setJob}: {@code SetJobA} once
 *   <li>{@code findWindow}: {@code FindWindowA}; {@code getWindowText}: {@code GetWindowTextA};
 *       {@code sendMessage}: {@code SendMessageA}; {@code postMessage}: {@code PostMessageA}
 * </ul>
 *
 * <p>Besides these, a text beyond ASCII also goes through the code page conversions, which the
 * journal shows in their place: {@code GetACP} and {@code WideCharToMultiByte} for a text that the
 * bridge hands the platform (a printer name, a window class), {@code MultiByteToWideChar} for one that
 * the platform gives, after {@code GetCPInfo} when the text filled its buffer and may have been cut.
 * An ASCII text crosses as it is, without a conversion call.
 *
 * <p>The journal ({@link #journal()}, {@link #takeCall()}) gives every call in order, as the platform
 * saw it; hooks ({@link #onCall(String, int, Runnable)}) change the platform at a chosen call:
 *
 * <pre>{@code
 * platform.onCall("EnumJobsA", 2, () -> platform.removeJob("Office", first));
 * assertEquals(0, Pallomet.getJobID(printer, 0));
 * assertEquals(printer, platform.takeCall("EnumJobsA").argument(0));
 * }</pre>
 *
 * <p><b>Windows</b> answer as the platform's default window procedure does unless the test gives them
 * an answer ({@link #answerMessages(int, WindowAnswer)}), which then answers every message: {@code
 * WM_GETTEXTLENGTH} gives the text's length in bytes of the current code page, a sent {@code WM_CLOSE}
 * destroys the window, and every other message ({@code WM_GETTEXT} and {@code WM_SETTEXT} among them,
 * whose {@code lParam} is an address no Java caller has) answers 0 and touches no memory. Posted
 * messages stay queued until the test takes them, and {@link #deliver(PostedMessage)} hands one to
 * its window.
 *
 * <p><b>Strict mode</b> ({@link #beStrict()}, or {@code @StrictPlatform} with the JUnit extension), off
 * unless asked for: a fault, answer, hook or module-loading mode that the test scripted and that never
 * came into play fails {@link #close()}. What counts as scripted: {@link #fail(String)}, {@link
 * #failNext(String, int)}, {@link #failNextCalls(String, int)} and {@link #setSuccessFlag(String,
 * int)} (in play once a call answered as scripted), {@link #answerMessages(int, WindowAnswer)} (once
 * the answer ran), {@link #onCall(String, int, Runnable)}, its matching form and {@link
 * #betweenSizedQueryCalls(Runnable)} (once the change ran), and {@link #setModuleLoading(ModuleLoading)}
 * other than {@code NORMAL} (once {@code LoadLibraryA} was called). What {@code @BeforeEach} scripts
 * counts as the test's own; {@link #reset()} forgets what was scripted before it.
 */
// A use of the platform is a try-with-resources whose resource only ends the use.
@SuppressWarnings("try")
public final class TestPlatform implements AutoCloseable {
  private static final Semaphore TURN = new Semaphore(1, true);
  private static volatile Thread holder;
  private static volatile TestPlatform current;
  // Which test started a thread, or runs on it: a thread takes its maker's.
  private static final InheritableThreadLocal<Mark> MARK = new InheritableThreadLocal<Mark>();
  private static final int CLOSED_KEPT = 1024;
  private static final int LISTED = 10;
  private static final int KIND_OPENED = 1;
  private static final int KIND_CLOSED = 2;
  private static final int KIND_SPENT = 3;
  private static final int KIND_OVERLAP = 4;
  private static final int KIND_NOT_HELD = 5;
  private static final int KIND_LATE = 6;
  private static final String EXTENSION = "io.bridges.testkit.junit5.TestPlatformExtension";
  // Frames of the kit and the bridges, and those of the JDK and JUnit, which a report passes by to
  // name the culprit.
  private static final String[] OURS = {"io.bridges.testkit.TestPlatform", "io.bridges.testkit.Control",
      "io.bridges.testkit.TestPlanListener", EXTENSION, "pallomet.Pallomet", "korrin.Korrin"};
  private static final String[] RUNNERS = {"java.", "jdk.", "sun.", "org.junit."};
  // The functions by family, for the nearest names of a function the platform has.
  private static final List<List<String>> FAMILIES = Arrays.asList(
      Arrays.asList("OpenPrinterA", "ClosePrinter", "GetPrinterA", "EnumJobsA", "GetJobA", "SetJobA", "GetDefaultPrinterA"),
      Arrays.asList("LoadLibraryA", "GetProcAddress", "FreeLibrary"),
      Arrays.asList("FindWindowA", "GetWindowTextA", "SendMessageA", "PostMessageA"),
      Arrays.asList("GetACP", "GetCPInfo", "MultiByteToWideChar", "WideCharToMultiByte"));
  private static final int[] CODE_PAGES = {65001, 932, 936, 949, 950, 1250, 1251, 1252};

  private final List<Throwable> upcallFailures = Collections.synchronizedList(new ArrayList<Throwable>());
  private final List<Misuse> misuse = new ArrayList<Misuse>();
  private final Map<Integer, PrinterHandle> openHandles = new LinkedHashMap<Integer, PrinterHandle>();
  private final LinkedHashMap<Integer, PrinterHandle> closedHandles = new LinkedHashMap<Integer, PrinterHandle>() {
    private static final long serialVersionUID = 1L;

    @Override
    protected boolean removeEldestEntry(Map.Entry<Integer, PrinterHandle> eldest) {
      return size() > CLOSED_KEPT;
    }
  };
  private final Set<Integer> windows = new HashSet<Integer>();
  private final Map<Integer, String> jobs = new LinkedHashMap<Integer, String>();
  private final List<Scripted> scripted = new ArrayList<Scripted>();
  private final Set<Thread> adopted = Collections.synchronizedSet(new HashSet<Thread>());
  // A use holds it shared, and close() alone: no use of a closed platform reaches the next one.
  private final ReadWriteLock lock = new ReentrantReadWriteLock();
  private final Use inUse = () -> lock.readLock().unlock();
  private final Mark mark;
  private final boolean ownMark;  // made by open(), so close() takes it back
  private final String openedAt;
  private volatile boolean open = true;
  private volatile boolean misuseAllowed;
  private volatile boolean strict;
  private long taken;  // the journal's sequence number of the next call to take

  private TestPlatform(Mark mark, boolean ownMark, String openedAt) {
    this.mark = mark;
    this.ownMark = ownMark;
    this.openedAt = openedAt;
    taken = Control.journalFirst();
  }

  /**
   * Takes the platform, fresh: no printers, jobs or windows, no default printer, code page 1252, the
   * module loader working, no faults, hooks or answers, an empty call log and journal. Waits while
   * another thread holds it. A failed {@code open()} leaves the platform to the next one.
   *
   * @return the platform, to be closed when the test ends
   * @throws UnsupportedOperationException on a JVM that the test kit has no libraries for
   * @throws IllegalStateException when this thread holds the platform already (the message names
   *     where it was opened), when a bridge library loaded from the real builds, or failed to load,
   *     before the test kit's builds were chosen, or when {@code pallomet.library.path} or {@code
   *     korrin.library.path} is set, which would load the file it names instead of the test kit's
   *     builds
   */
  public static TestPlatform open() {
    String unsupported = unsupportedJvm(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
    if (unsupported != null) throw new UnsupportedOperationException(unsupported);
    String named = TestBuilds.namedByProperty();
    if (named != null) throw new IllegalStateException(named);
    // Before anything here can load a bridge class.
    TestBuilds.choose(TestPlatform.class);
    String realBuild = loadedFromRealBuilds();
    if (realBuild != null) throw new IllegalStateException(realBuild);
    TestPlatform held = current;
    if (holder == Thread.currentThread() && held != null) {
      throw new IllegalStateException("This thread holds the test platform already"
          + (held.openedAt == null ? ", opened for this test by its JUnit extension" : ", opened at " + held.openedAt
              + " and not closed")
          + ": close it before opening it again.");
    }
    StackTraceElement[] stack = new Throwable().getStackTrace();
    // The extension opens it for the test, which no frame of the stack shows.
    String openedAt = stack.length > 1 && stack[1].getClassName().equals(EXTENSION) ? null : culprit(stack);
    takeTurn();
    try {
      Control.installReporter();
      // A new turn: every thread asks again whose its calls are.
      Control.installOwner();
      Control.keepJournal(true);
      Control.reset();
      Thread thread = Thread.currentThread();
      Mark mark = MARK.get();
      // JUnit's mark of the test that runs on this thread, or a new one.
      boolean ownMark = mark == null || mark.thread != thread || !mark.junit;
      if (ownMark) {
        mark = new Mark("the test " + (openedAt != null ? openedAt : "that opened the platform on thread \""
            + thread.getName() + "\""), thread, mark, false);
        MARK.set(mark);
      }
      TestPlatform platform = new TestPlatform(mark, ownMark, openedAt);
      current = platform;
      holder = thread;
      Control.setHeld(true);
      return platform;
    } catch (Throwable e) {
      TURN.release();
      throw e;
    }
  }

  /**
   * Waits for the platform. One that a thread which has ended still holds was never closed: it is
   * closed here, and this open() reports where it was opened.
   */
  private static void takeTurn() {
    boolean interrupted = false;
    try {
      while (true) {
        try {
          if (TURN.tryAcquire(100, TimeUnit.MILLISECONDS)) return;
        } catch (InterruptedException e) {
          interrupted = true;
          continue;
        }
        TestPlatform leaked = current;
        Thread thread = holder;
        if (leaked == null || thread == null || thread.isAlive()) continue;
        try {
          leaked.close();
        } catch (RuntimeException | AssertionError e) {
          // Its own reports belong to its test, which has ended; this open() reports the leak.
        }
        throw new IllegalStateException("The test platform opened " + (leaked.openedAt == null
            ? "by the JUnit extension" : "at " + leaked.openedAt) + " on thread \"" + thread.getName() + "\" was never"
            + " closed, and that thread has ended: close every platform that a test opens (try-with-resources),"
            + " or let the extension open it. It is closed now, so the next open() takes it.");
      }
    } finally {
      if (interrupted) Thread.currentThread().interrupt();
    }
  }

  /** The sentence for a bridge library that loaded before the test builds were chosen, or null. */
  private static String loadedFromRealBuilds() {
    for (BridgeLibrary library : BridgeLibrary.values()) {
      if (TestBuilds.failedToLoad(library)) {
        return "The bridges' " + library + " library failed to load before the test platform was opened, and its"
            + " class stays unusable in this JVM: open the platform before the code under test first uses a bridge"
            + " class, or set -D" + TestBuilds.SWITCH + "=true in the test JVM.";
      }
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
   * @return the sentence, or null for a JVM that it serves (Linux or Windows, on x86-64 or x86)
   */
  static String unsupportedJvm(String osName, String osArch) {
    String arch = osArch.toLowerCase(Locale.ROOT);
    boolean served = (osName.equals("Linux") || osName.startsWith("Windows"))
        && (arch.equals("amd64") || arch.equals("x86_64") || arch.equals("x86") || arch.matches("i[3-6]86"));
    return served ? null : "The test kit runs on Linux and Windows JVMs for x86-64 and x86 only, and this JVM is "
        + osName + " on " + osArch + ".";
  }

  /**
   * Resets the platform and hands it on to the next test that waits for it; it never waits for a
   * window answer or a hook that still runs. Closing twice does nothing.
   *
   * @throws AssertionError when the code under test misused a printer handle, or (in strict mode) a
   *     scripted fault, answer or hook never came into play: the message says what, on which thread
   *     and line, and where the handle was opened, which the cause shows too
   * @throws IllegalStateException when a window answer or a hook threw: the message carries the
   *     first one's, which is the cause
   */
  @Override
  public void close() {
    List<String> unused;
    lock.writeLock().lock();
    try {
      if (!open) return;
      unused = strict ? unusedScript() : Collections.<String>emptyList();
      open = false;
      try {
        Control.reset();
      } finally {
        // Told on the calling thread, a late call gets the thread's Java name, which Windows keeps nowhere.
        if (misuseAllowed) Control.installReporter();
        Control.setHeld(false);
        if (ownMark && MARK.get() == mark) MARK.set(mark.outer);
        current = null;
        holder = null;
        TURN.release();
      }
    } finally {
      lock.writeLock().unlock();
    }
    AssertionError failed = misuseFailure(unused);
    IllegalStateException threw = null;
    synchronized (upcallFailures) {
      if (!upcallFailures.isEmpty()) {
        Throwable first = upcallFailures.get(0);
        threw = new IllegalStateException("A window answer or a hook threw while the test ran: " + first, first);
        for (int i = 1; i < upcallFailures.size(); i++) threw.addSuppressed(upcallFailures.get(i));
      }
    }
    if (failed != null) {
      if (threw != null) failed.addSuppressed(threw);
      throw failed;
    }
    if (threw != null) throw threw;
  }

  private AssertionError misuseFailure(List<String> unused) {
    List<Misuse> reported;
    synchronized (misuse) {
      reported = new ArrayList<Misuse>(misuse);
    }
    if (reported.isEmpty() && unused.isEmpty()) return null;
    StringBuilder message = new StringBuilder();
    // Like reports fold into the first, with a count.
    Map<String, int[]> like = new LinkedHashMap<String, int[]>();
    Map<String, Misuse> first = new HashMap<String, Misuse>();
    for (Misuse m : reported) {
      String key = m.kind();
      int[] count = like.get(key);
      if (count == null) {
        like.put(key, new int[] {1});
        first.put(key, m);
      } else {
        count[0]++;
      }
    }
    int shown = 0;
    for (Map.Entry<String, int[]> e : like.entrySet()) {
      if (shown++ == LISTED) {
        message.append("\n  and ").append(like.size() - LISTED).append(" more kinds of misuse");
        break;
      }
      message.append(message.length() == 0 ? "" : "\n").append(first.get(e.getKey()));
      if (e.getValue()[0] > 1) message.append("\n  and ").append(e.getValue()[0] - 1).append(" more like it");
    }
    if (!unused.isEmpty()) {
      message.append(message.length() == 0 ? "" : "\n").append("Scripted but never came into play (strict mode): ")
          .append(String.join(", ", unused));
    }
    AssertionError e = new AssertionError(message.toString());
    for (Misuse m : reported) {
      if (m.openedAt() != null) {
        if (e.getCause() == null) e.initCause(m.openedAt());
        else e.addSuppressed(m.openedAt());
      }
    }
    return e;
  }

  /**
   * Makes the platform fresh again, as {@link #open()} leaves it, while keeping it. What the script
   * had set up is forgotten; misuse reported so far stays reported.
   */
  public void reset() {
    try (Use use = use()) {
      Control.reset();
      synchronized (this) {
        windows.clear();
        jobs.clear();
        scripted.clear();
        taken = Control.journalFirst();
      }
      synchronized (misuse) {
        openHandles.clear();
        closedHandles.clear();
      }
    }
  }

  private void check() {
    if (!open) throw new IllegalStateException("The test platform is closed");
  }

  // Holds the platform open for one use: a close() waits until the use ends.
  private Use use() {
    lock.readLock().lock();
    if (!open) {
      lock.readLock().unlock();
      throw new IllegalStateException("The test platform is closed");
    }
    Runnable begun = useBegun;
    if (begun != null) begun.run();
    return inUse;
  }

  // A test's hook, run as each use has begun: it holds a use there while another thread closes.
  static volatile Runnable useBegun;

  // Whether a close() waits for the uses that have begun.
  boolean closeWaiting() {
    return ((ReentrantReadWriteLock) lock).hasQueuedThreads();
  }

  /** A use of the platform, ended by try-with-resources. */
  private interface Use extends AutoCloseable {
    @Override
    void close();
  }

  private static void checkArgument(boolean ok, String message) {
    if (!ok) throw new IllegalArgumentException(message);
  }

  private static String function(String name) {
    return PlatformCall.function(name);
  }

  private static String failing(String name) {
    function(name);
    if (Control.canFail(name)) return name;
    List<String> can = new ArrayList<String>();
    for (String f : family(name)) {
      if (Control.canFail(f)) can.add(f);
    }
    throw new IllegalArgumentException(name + " has no success that a fault could turn into a failure"
        + (can.isEmpty() ? "" : "; the nearest that have: " + String.join(", ", nearest(name, can)))
        + (Control.canBeForced(name) ? "; failNextCalls fails any call of it" : ""));
  }

  // The functions of the platform's part that has this one.
  private static List<String> family(String function) {
    for (List<String> f : FAMILIES) {
      if (f.contains(function)) return f;
    }
    return PlatformCall.functionNames();
  }

  /** The names nearest to a name: least edits, case aside; at most three. */
  static List<String> nearest(String name, List<String> names) {
    List<String> best = new ArrayList<String>();
    int bestDistance = Integer.MAX_VALUE;
    for (String candidate : names) {
      int d = distance(name.toLowerCase(Locale.ROOT), candidate.toLowerCase(Locale.ROOT));
      if (d < bestDistance) {
        best.clear();
        bestDistance = d;
      }
      if (d == bestDistance && best.size() < 3) best.add(candidate);
    }
    if (best.isEmpty()) best.add("(none)");
    return best;
  }

  private static int distance(String a, String b) {
    int[] row = new int[b.length() + 1];
    for (int j = 0; j <= b.length(); j++) row[j] = j;
    for (int i = 1; i <= a.length(); i++) {
      int diagonal = row[0];
      row[0] = i;
      for (int j = 1; j <= b.length(); j++) {
        int above = row[j];
        row[j] = Math.min(Math.min(row[j] + 1, row[j - 1] + 1), diagonal + (a.charAt(i - 1) == b.charAt(j - 1) ? 0 : 1));
        diagonal = above;
      }
    }
    return row[b.length()];
  }

  // A printer the test arranged: it exists, or existed since the reset.
  private static String printer(String name) {
    checkArgument(name != null, "A printer needs a name");
    whole("printer name", name);
    if (Control.printerKnown(name) == 0) {
      throw new IllegalArgumentException("No printer named \"" + name + "\" was arranged; the nearest: "
          + String.join(", ", quoted(nearest(name, Arrays.asList(Control.printerNames())))));
    }
    return name;
  }

  private static List<String> quoted(List<String> names) {
    List<String> q = new ArrayList<String>();
    for (String n : names) q.add(n.equals("(none)") ? n : "\"" + n + "\"");
    return q;
  }

  private synchronized void job(int id) {
    if (!jobs.containsKey(id)) {
      throw new IllegalArgumentException("No job " + id + " was arranged; the jobs arranged: "
          + (jobs.isEmpty() ? "none" : listed(jobs.keySet(), ", ")));
    }
  }

  // The first few of a list, and how many more.
  private static String listed(Iterable<?> items, String between) {
    StringBuilder b = new StringBuilder();
    int count = 0;
    for (Object item : items) {
      if (count < LISTED) b.append(count == 0 ? "" : between).append(item);
      count++;
    }
    if (count > LISTED) b.append(between.startsWith("\n") ? "\n  " : " ").append("and ").append(count - LISTED).append(" more");
    return b.toString();
  }

  private synchronized void window(int hwnd) {
    if (!windows.contains(hwnd)) {
      throw new IllegalArgumentException("No window 0x" + Integer.toHexString(hwnd)
          + " was arranged: a window's handle is what addWindow gave");
    }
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
    try (Use use = use()) {
      checkArgument(Control.switchCodePage(codePage),
          "The platform knows code pages 1252, 65001, 932, 936, 949, 950, 1250 and 1251, not " + codePage);
    }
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
    try (Use use = use()) {
      checkArgument(text != null, "A text to convert is needed");
      return Control.asCodePageHolds(text);
    }
  }

  // A text that the test arranges: refused when the current code page cannot hold it exactly.
  private static String held(String what, String text) {
    if (text == null) return null;
    whole(what, text);
    int at = Control.firstUnheld(text);
    if (at < 0) return text;
    int c = text.codePointAt(at);
    List<Integer> holding = new ArrayList<Integer>();
    for (int page : CODE_PAGES) {
      if (Control.firstUnheldIn(text, page) == -1) holding.add(page);
    }
    String instead;
    if (holding.isEmpty()) {
      instead = "To stage that on purpose";
    } else {
      // A legacy code page, where one holds it, is what a test of such a name usually means.
      int suggested = holding.size() > 1 && holding.get(0) == 65001 ? holding.get(1) : holding.get(0);
      instead = (holding.size() == 1 ? "Code page " + holding.get(0) + " holds" : "Code pages " + andList(holding) + " hold")
          + " it: setCodePage(" + suggested + ") before arranging it, or, to stage that on purpose";
    }
    throw new IllegalArgumentException(String.format("Code page %d cannot hold the %s \"%s\": %s (U+%04X) at index %d has"
        + " no bytes there, and the platform would show a look-alike or a default character instead. %s, arrange"
        + " asCodePageHolds(text).", Control.codePage(), what, text, new String(Character.toChars(c)), c, at, instead));
  }

  private static String andList(List<?> items) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < items.size(); i++) {
      b.append(i == 0 ? "" : i == items.size() - 1 ? " and " : ", ").append(items.get(i));
    }
    return b.toString();
  }

  // A platform text ends at U+0000: a name that holds one would be another name there.
  private static void whole(String what, String text) {
    int nul = text.indexOf('\u0000');
    if (nul >= 0) {
      throw new IllegalArgumentException("The " + what + " \"" + text.replace("\u0000", "\\u0000") + "\" holds U+0000 at"
          + " index " + nul + ": a platform text ends there");
    }
  }

  // --- printers ---

  /**
   * Adds a printer with status 0 (ready), or sets the status of the printer of that name (case
   * aside).
   *
   * @param name the printer's name
   */
  public void addPrinter(String name) {
    addPrinter(name, 0);
  }

  /**
   * Adds a printer, or sets the status of the printer of that name (case aside, as Windows compares
   * printer names; the printer keeps the name it was added under).
   *
   * @param name the printer's name
   * @param status its status word, {@code PRINTER_STATUS_*} bits as {@code pallomet.Pallomet} names them
   */
  public void addPrinter(String name, int status) {
    try (Use use = use()) {
      checkArgument(name != null, "A printer needs a name");
      Control.addPrinter(held("printer name", name), status);
    }
  }

  /**
   * Removes a printer and its jobs. Handles opened on it stay open, and name no printer any more.
   *
   * @param name the printer's name
   * @return false when it was removed already
   * @throws IllegalArgumentException for a printer never arranged
   */
  public boolean removePrinter(String name) {
    try (Use use = use()) {
      return Control.removePrinter(printer(name));
    }
  }

  /**
   * Sets a printer's status word, which {@code getPrinterStatus} reads.
   *
   * @param name the printer's name
   * @param status the status word, such as {@code PRINTER_STATUS_OFFLINE} ({@code 0x80})
   * @return false when the printer was removed
   * @throws IllegalArgumentException for a printer never arranged
   */
  public boolean setPrinterStatus(String name, int status) {
    try (Use use = use()) {
      return Control.setPrinterStatus(printer(name), status);
    }
  }

  /**
   * Sets a printer's comment, which the platform hands out with the printer's information.
   *
   * @param name the printer's name
   * @param comment the comment
   * @return false when the printer was removed
   * @throws IllegalArgumentException for a printer never arranged
   */
  public boolean setPrinterComment(String name, String comment) {
    try (Use use = use()) {
      return Control.setPrinterComment(printer(name), comment == null ? "" : held("comment", comment));
    }
  }

  /**
   * Sets the default printer. The name need not belong to a printer, as on a platform whose default
   * printer was removed, so it is not checked.
   *
   * @param name the default printer's name, or null for none
   */
  public void setDefaultPrinter(String name) {
    try (Use use = use()) {
      Control.setDefaultPrinter(held("default printer's name", name));
    }
  }

  // --- jobs ---

  /**
   * Appends a job to a printer's queue.
   *
   * @param printer the printer's name
   * @param document the job's document name, or null for none
   * @param status the job's status word, {@code JOB_STATUS_*} bits (0: waiting)
   * @return the new job's identifier, never 0
   * @throws IllegalArgumentException when there is no such printer now
   */
  public int addJob(String printer, String document, int status) {
    try (Use use = use()) {
      checkArgument(printer != null, "A job needs a printer");
      whole("printer name", printer);
      int id = Control.addJob(printer, held("document name", document), status);
      if (id == 0 && Control.printerKnown(printer) == 1) {
        throw new IllegalArgumentException("The printer \"" + printer + "\" was removed: a job needs a printer that is there");
      }
      if (id == 0) {
        throw new IllegalArgumentException("There is no printer named \"" + printer + "\"; the nearest: "
            + String.join(", ", quoted(nearest(printer, Arrays.asList(Control.printerNames())))));
      }
      synchronized (this) {
        jobs.put(id, printer);
      }
      return id;
    }
  }

  /**
   * Removes a job from a printer's queue, as when it has printed.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @return false when the job is gone already (or is not this printer's)
   * @throws IllegalArgumentException for a printer or job never arranged
   */
  public boolean removeJob(String printer, int id) {
    try (Use use = use()) {
      job(id);
      return Control.removeJob(printer(printer), id);
    }
  }

  /**
   * Sets a job's status word.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @param status the status word
   * @return false when the job is gone (or is not this printer's)
   * @throws IllegalArgumentException for a printer or job never arranged
   */
  public boolean setJobStatus(String printer, int id, int status) {
    try (Use use = use()) {
      job(id);
      return Control.setJobStatus(printer(printer), id, status);
    }
  }

  /**
   * Sets a job's document name.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @param document the document name, or null for none
   * @return false when the job is gone (or is not this printer's)
   * @throws IllegalArgumentException for a printer or job never arranged
   */
  public boolean setJobDocument(String printer, int id, String document) {
    try (Use use = use()) {
      job(id);
      return Control.setJobDocument(printer(printer), id, held("document name", document));
    }
  }

  /**
   * One job as the platform holds it.
   *
   * @param printer the printer's name
   * @param id the job's identifier
   * @return the job, or null when it is gone (or is not this printer's)
   * @throws IllegalArgumentException for a printer or job never arranged
   */
  public QueuedJob job(String printer, int id) {
    try (Use use = use()) {
      job(id);
      printer(printer);
      long status = Control.jobStatus(printer, id);
      return status < 0 ? null : new QueuedJob(id, Control.jobDocument(printer, id), (int) status);
    }
  }

  /**
   * A printer's queue as the platform holds it, first job first: to check what the code under test
   * did to it, such as the status that a pause set.
   *
   * @param printer the printer's name
   * @return the jobs, empty when the printer was removed
   * @throws IllegalArgumentException for a printer never arranged
   */
  public List<QueuedJob> jobs(String printer) {
    try (Use use = use()) {
      printer(printer);
      List<QueuedJob> queue = new ArrayList<QueuedJob>();
      int count = Control.jobCount(printer);
      for (int position = 0; position < count; position++) {
        int id = Control.jobAt(printer, position);
        long status = Control.jobStatus(printer, id);
        if (status >= 0) queue.add(new QueuedJob(id, Control.jobDocument(printer, id), (int) status));
      }
      return queue;
    }
  }

  // --- windows ---

  /**
   * Makes a top-level window, which answers as the default window procedure until the test gives it
   * an answer.
   *
   * @param className its window class, which {@code findWindow} looks for (case aside)
   * @param title its text, which {@code getWindowText} reads; null is the empty text
   * @return its handle, never 0
   */
  public int addWindow(String className, String title) {
    try (Use use = use()) {
      checkArgument(className != null, "A window needs a class name");
      int hwnd = Control.addWindow(held("window class", className), held("window title", title));
      synchronized (this) {
        windows.add(hwnd);
      }
      return hwnd;
    }
  }

  /**
   * Sets a window's text.
   *
   * @param hwnd the window's handle
   * @param title the new text; null is the empty text
   * @return false when the window is gone
   * @throws IllegalArgumentException for a window never arranged
   */
  public boolean setWindowTitle(int hwnd, String title) {
    try (Use use = use()) {
      window(hwnd);
      return Control.setWindowText(hwnd, title == null ? "" : held("window title", title));
    }
  }

  /**
   * Makes a window belong to another process, or to this one again. The platform copies the text of
   * another process's window as it does across processes, which shows when it does not fit the
   * caller's buffer.
   *
   * @param hwnd the window's handle
   * @param other true: another process's window
   * @return false when the window is gone
   * @throws IllegalArgumentException for a window never arranged
   */
  public boolean setWindowInOtherProcess(int hwnd, boolean other) {
    try (Use use = use()) {
      window(hwnd);
      return Control.setWindowInOtherProcess(hwnd, other);
    }
  }

  /**
   * Destroys a window. Messages already posted to it stay queued.
   *
   * @param hwnd the window's handle
   * @return false when the window is gone already
   * @throws IllegalArgumentException for a window never arranged
   */
  public boolean destroyWindow(int hwnd) {
    try (Use use = use()) {
      window(hwnd);
      return Control.destroyWindow(hwnd);
    }
  }

  /**
   * Whether a window is there: false once it was destroyed, by the test or by a {@code WM_CLOSE} sent
   * to it.
   *
   * @param hwnd the window's handle
   * @return true while it exists
   * @throws IllegalArgumentException for a window never arranged
   */
  public boolean windowExists(int hwnd) {
    try (Use use = use()) {
      window(hwnd);
      return Control.windowExists(hwnd);
    }
  }

  /**
   * Answers every message sent to a window with a function of the test's own, in place of the
   * default window procedure. If it throws, the sender gets 0 and {@link #close()} throws. What it
   * captures is let go once no call can reach it any more: when it is replaced, when the window goes,
   * or at a reset, and never while a send runs it.
   *
   * @param hwnd the window's handle
   * @param answer the function, or null for the default window procedure, as after a reset
   * @return false when the window is gone
   * @throws IllegalArgumentException for a window never arranged
   */
  public boolean answerMessages(int hwnd, WindowAnswer answer) {
    try (Use use = use()) {
      window(hwnd);
      Upcall upcall = answer == null ? null : new Upcall(answer, null, null, null);
      boolean set = Control.setWindowAnswer(hwnd, upcall);
      if (set && upcall != null) script("answerMessages(0x" + Integer.toHexString(hwnd) + ")", upcall.inPlay());
      return set;
    }
  }

  /**
   * Takes every message posted so far, oldest first; the queue is empty afterwards.
   *
   * @return the messages
   */
  public List<PostedMessage> takePostedMessages() {
    try (Use use = use()) {
      List<PostedMessage> messages = new ArrayList<PostedMessage>();
      int[] m = new int[4];
      while (Control.takePosted(m)) messages.add(new PostedMessage(m[0], m[1], m[2], m[3]));
      return messages;
    }
  }

  /**
   * Hands a posted message to its window as if it were sent now: the window's answer, or the default
   * window procedure (a {@code WM_CLOSE} destroys it). It does not enter the call log or the journal.
   *
   * @param message the message, as {@link #takePostedMessages()} gave it
   * @return the window's answer; 0 when the window is gone or the message was the thread's own
   * @throws IllegalArgumentException for a window never arranged
   */
  public int deliver(PostedMessage message) {
    try (Use use = use()) {
      checkArgument(message != null, "A message to deliver is needed");
      if (message.hwnd() == 0) return 0;
      window(message.hwnd());
    }
    // Outside the use: the window's answer may close the platform.
    long answer = Control.deliver(message.hwnd(), message.message(), message.wParam(), message.lParam());
    return answer == Long.MIN_VALUE ? 0 : (int) answer;
  }

  // --- faults ---

  /**
   * Makes every call of a platform function that would succeed fail instead, doing nothing, until
   * {@link #restore(String)} or a reset. A sized query's call without a buffer still names the size
   * it needs.
   *
   * @param function the platform function's name, such as {@code "OpenPrinterA"}
   * @throws IllegalArgumentException for a name the platform lacks, or a function without a success
   *     to turn, such as {@code FindWindowA}
   */
  public void fail(String function) {
    try (Use use = use()) {
      Control.setSuccessFlag(failing(function), 0);
      scriptFault("fail(\"" + function + "\")", function);
    }
  }

  /**
   * Makes the next calls of a platform function that <em>would succeed</em> fail instead; later ones
   * succeed. Calls that fail anyway, such as a sized query's call without a buffer, are not counted:
   * {@code failNext("GetPrinterA", 1)} makes one {@code getPrinterStatus} fail. To count every call,
   * use {@link #failNextCalls(String, int)}.
   *
   * @param function the platform function's name
   * @param times how many calls fail; 0 cancels what is left
   * @throws IllegalArgumentException for a negative count, a name the platform lacks, or a function
   *     without a success to turn
   */
  public void failNext(String function, int times) {
    try (Use use = use()) {
      checkArgument(times >= 0, "A count of calls cannot be negative");
      Control.failNextCalls(failing(function), times);
      if (times > 0) scriptFault("failNext(\"" + function + "\", " + times + ")", function);
    }
  }

  /**
   * Makes the next {@code times} calls of a platform function fail, whatever they would have done, in
   * the unit that {@link #calls(String)} counts: each answers its failure value ({@code FALSE}, null
   * or 0) and does nothing, a sized query's call without a buffer names no size, a code page
   * conversion writes nothing, and {@code SendMessageA} answers 0 as for a window gone before the
   * call, delivering the message nowhere. {@code failNextCalls("GetPrinterA", 1)} fails the first of
   * {@code getPrinterStatus}'s two calls.
   *
   * @param function the platform function's name; every function but {@code GetACP}, which cannot
   *     fail on Windows
   * @param times how many calls fail; 0 cancels what is left
   * @throws IllegalArgumentException for a negative count or a function that it does not take
   */
  public void failNextCalls(String function, int times) {
    try (Use use = use()) {
      checkArgument(times >= 0, "A count of calls cannot be negative");
      function(function);
      if (!Control.canBeForced(function)) {
        if (function.equals("GetACP")) {
          throw new IllegalArgumentException("GetACP cannot fail: Windows always answers a code page. To stage another"
              + " code page, use setCodePage");
        }
        List<String> can = new ArrayList<String>();
        for (String f : PlatformCall.functionNames()) {
          if (Control.canBeForced(f)) can.add(f);
        }
        throw new IllegalArgumentException("failNextCalls does not take " + function + "; the nearest that it takes: "
            + String.join(", ", nearest(function, can)));
      }
      Control.forceNextFailures(function, times);
      if (times > 0) scriptFault("failNextCalls(\"" + function + "\", " + times + ")", function);
    }
  }

  /**
   * Lets a platform function succeed again after {@link #fail(String)}, {@link #failNext(String,
   * int)}, {@link #failNextCalls(String, int)} or {@link #setSuccessFlag(String, int)}: no failure
   * stays due.
   *
   * @param function the platform function's name
   * @throws IllegalArgumentException for a name the platform lacks, or a function without a success
   *     to turn
   */
  public void restore(String function) {
    try (Use use = use()) {
      Control.setSuccessFlag(failing(function), 1);
      Control.failNextCalls(function, 0);
      if (Control.canBeForced(function)) Control.forceNextFailures(function, 0);
    }
  }

  /**
   * Sets the flag that a platform function answers when it succeeds (1 unless set): a test of code
   * that must treat every nonzero answer as success. 0 is {@link #fail(String)}.
   *
   * @param function the platform function's name
   * @param flag the answer
   * @throws IllegalArgumentException for a name the platform lacks, or a function without a success
   *     to turn
   */
  public void setSuccessFlag(String function, int flag) {
    try (Use use = use()) {
      Control.setSuccessFlag(failing(function), flag);
      if (flag != 1) scriptFault("setSuccessFlag(\"" + function + "\", " + flag + ")", function);
    }
  }

  /**
   * Sets how the module loader answers for the spooler's module, through which the default printer
   * is read.
   *
   * @param loading how it answers
   * @throws IllegalArgumentException for null
   */
  public void setModuleLoading(ModuleLoading loading) {
    try (Use use = use()) {
      checkArgument(loading != null, "A module loading mode is needed");
      Control.setModuleLoading(loading.code());
      if (loading != ModuleLoading.NORMAL) {
        final int before = Control.callCount("LoadLibraryA");
        script("setModuleLoading(" + loading + ")", () -> Control.callCount("LoadLibraryA") > before);
      }
    }
  }

  /**
   * Runs a change once, right after the next call without a buffer of a sized query ({@code
   * GetDefaultPrinterA}, {@code GetPrinterA}, {@code EnumJobsA}, {@code GetJobA}), before that call
   * returns. The change may script this platform.
   *
   * @param change the change, or null to remove one not yet run
   * @deprecated a change at a chosen call is {@link #onCall(String, int, Runnable)}: the change
   *     between the two calls of {@code getJobName} is {@code onCall("GetJobA", 2, change)}; this
   *     form stays in 1.x
   */
  @Deprecated
  public void betweenSizedQueryCalls(Runnable change) {
    try (Use use = use()) {
      Upcall upcall = change == null ? null : new Upcall(null, change, null, null);
      Control.setBetweenCallsHook(upcall);
      if (upcall != null) script("betweenSizedQueryCalls", upcall.inPlay());
    }
  }

  /**
   * Runs a change at the n-th call of a platform function since the open or reset, on the calling
   * thread, before the call acts: the call sees the platform as the change leaves it. The change may
   * script this platform. It runs once.
   *
   * @param function the platform function's name
   * @param nth which call, from 1
   * @param change the change
   * @throws IllegalArgumentException for a name the platform lacks, an n below 1 or no change
   */
  public void onCall(String function, int nth, Runnable change) {
    try (Use use = use()) {
      checkArgument(nth >= 1, "Calls are counted from 1");
      checkArgument(change != null, "A change is needed");
      hook(function, nth, null, change, function + " call " + nth);
    }
  }

  /**
   * Runs a change at the first call of a platform function whose arguments match, on the calling
   * thread, before the call acts. It runs once.
   *
   * @param function the platform function's name
   * @param when which call: it sees the call as the journal gives it, without its answer
   * @param change the change
   * @throws IllegalArgumentException for a name the platform lacks, or no condition or change
   */
  public void onCall(String function, Predicate<PlatformCall> when, Runnable change) {
    try (Use use = use()) {
      checkArgument(when != null && change != null, "A condition and a change are needed");
      hook(function, 0, when, change, function + " call that matches");
    }
  }

  private void hook(String function, int nth, Predicate<PlatformCall> when, Runnable change, String what) {
    Upcall upcall = new Upcall(null, change, function(function), when);
    Control.addCallHook(function, nth, upcall);
    script("onCall(" + what + ")", upcall.inPlay());
  }

  private void scriptFault(String what, String function) {
    final int before = Control.scriptedAnswers(function);
    script(what, () -> Control.scriptedAnswers(function) > before);
  }

  private synchronized void script(String what, Scripted.InPlay inPlay) {
    scripted.add(new Scripted(what, inPlay));
  }

  private synchronized List<String> unusedScript() {
    List<String> unused = new ArrayList<String>();
    for (Scripted s : scripted) {
      if (!s.inPlay.get()) unused.add(s.what);
    }
    return unused;
  }

  /**
   * Turns strict mode on for the rest of this platform's time: at {@link #close()}, every fault,
   * answer, hook or module-loading mode scripted since the open or the last reset that never came
   * into play fails. The class javadoc lists what counts. Off unless turned on.
   */
  public void beStrict() {
    try (Use use = use()) {
      strict = true;
    }
  }

  // --- misuse ---

  /**
   * Stops reporting the misuse of printer handles for the rest of this platform's time, and stops
   * keeping where each handle was opened: for tests of the bridges' answers to a spent handle, and
   * for long runs.
   */
  public void allowHandleMisuse() {
    try (Use use = use()) {
      misuseAllowed = true;
      // Nothing is told then, so the calls cost what they cost without the reports.
      Control.removeReporter();
    }
  }

  /**
   * Takes the misuse reported so far, oldest first, so that a test that provokes it on purpose can
   * check it; what is taken no longer fails {@link #close()}.
   *
   * @return the misuse
   */
  public List<Misuse> takeMisuse() {
    try (Use use = use()) {
      synchronized (misuse) {
        List<Misuse> taken = new ArrayList<Misuse>(misuse);
        misuse.clear();
        return taken;
      }
    }
  }

  /**
   * The printer handles open now, each with its printer and where it was opened, in the order they
   * were opened.
   *
   * @return the handles
   */
  public List<PrinterHandle> openPrinters() {
    try (Use use = use()) {
      synchronized (misuse) {
        return new ArrayList<PrinterHandle>(openHandles.values());
      }
    }
  }

  /**
   * Makes threads that an earlier test started this test's own while it holds the platform: their
   * calls count here, and are not reported as late. For the threads of a pool that tests share,
   * made during another test: a pool made outside any test needs none.
   *
   * @param threads the threads
   */
  public void adopt(Thread... threads) {
    try (Use use = use()) {
      for (Thread t : threads) {
        checkArgument(t != null, "A thread to adopt is needed");
        adopted.add(t);
      }
      Control.newTurn();
    }
  }

  // Asked once for each thread and turn while a test holds the platform: whether its calls are the holder's.
  static boolean owns() {
    TestPlatform platform = current;
    Thread thread = Thread.currentThread();
    if (platform == null || platform.adopted.contains(thread)) return true;
    // The holder's thread carries the platform's mark, under those of the tests that JUnit runs inside it.
    Mark made = MARK.get();
    for (Mark m = made; m != null; m = m.outer) {
      if (m == platform.mark) return true;
    }
    // A thread that no test started belongs to whoever holds the platform.
    return made == null;
  }

  // Called on the thread whose platform call it is about. A call that belongs to no test throws there.
  static void report(int kind, String function, int handle, String printer) {
    TestPlatform platform = current;
    if (kind == KIND_OPENED || kind == KIND_CLOSED) {
      if (platform != null) platform.handleEvent(kind, function, handle, printer, null);
      return;
    }
    Thread thread = Thread.currentThread();
    String at = culprit(new Throwable().getStackTrace());
    String call = function + " on thread \"" + thread.getName() + "\"" + (at == null ? "" : " at " + at);
    if (kind == KIND_NOT_HELD) {
      // A class initializer's call answers as a failure, whenever it runs: thrown there, it would leave
      // the class unusable for every later test.
      if (inClassInitializer(new Throwable().getStackTrace())) return;
      throw new IllegalStateException("The code called " + call + " while no test held the test platform: give the"
          + " test the platform with @ExtendWith(TestPlatformExtension.class), or call the code inside"
          + " TestPlatform.open() and its close()");
    }
    if (kind == KIND_LATE) {
      Mark made = MARK.get();
      throw new IllegalStateException("A late call: " + call + ", a thread of "
          + (made == null ? "no test" : made.test) + ", while " + (platform == null ? "another test" : platform.mark.test)
          + " holds the test platform. It answered as a failure and counted in no test: a test must end the threads"
          + " it starts before it ends, or the test that uses them adopt them (TestPlatform.adopt).");
    }
    if (platform != null) platform.handleEvent(kind, function, handle, printer, at);
  }

  private static boolean inClassInitializer(StackTraceElement[] stack) {
    for (StackTraceElement e : stack) {
      if (e.getMethodName().equals("<clinit>") && !ours(e.getClassName())) return true;
    }
    return false;
  }

  // The first frame of the code under test or its test: outside the kit, the bridges, JUnit and the JDK
  // (its reflection included, sun. on Java 8).
  static String culprit(StackTraceElement[] stack) {
    for (StackTraceElement e : stack) {
      if (!ours(e.getClassName())) {
        return e.getClassName() + "." + e.getMethodName() + "(" + e.getFileName() + ":" + e.getLineNumber() + ")";
      }
    }
    return null;
  }

  private static boolean ours(String className) {
    for (String c : OURS) {
      if (className.equals(c) || className.startsWith(c + "$")) return true;
    }
    for (String prefix : RUNNERS) {
      if (className.startsWith(prefix)) return true;
    }
    return false;
  }

  private void handleEvent(int kind, String function, int handle, String printer, String at) {
    if (misuseAllowed) return;
    synchronized (misuse) {
      if (kind == KIND_OPENED) {
        openHandles.put(handle, new PrinterHandle(handle, printer, new Throwable(
            "printer handle 0x" + Integer.toHexString(handle) + " on \"" + printer + "\" opened here")));
      } else if (kind == KIND_CLOSED) {
        PrinterHandle closed = openHandles.remove(handle);
        if (closed != null) closedHandles.put(handle, closed);
      } else {
        PrinterHandle known = kind == KIND_SPENT ? closedHandles.get(handle) : openHandles.get(handle);
        String what = kind == KIND_SPENT
            ? (function.equals("ClosePrinter") ? "ClosePrinter of a printer handle closed already"
                : function + " with a printer handle closed already")
            : function + " with a printer handle that another thread's call was using: a handle is for one thread"
                + " at a time";
        misuse.add(new Misuse(what, function, handle, printer, Thread.currentThread().getName(), at,
            known == null ? null : known.opened()));
      }
    }
  }

  // --- what the code did ---

  /**
   * How often a platform function was called since the platform was opened or reset: platform
   * calls, which the class javadoc lists for each bridge method.
   *
   * @param function the platform function's name
   * @return the count
   * @throws IllegalArgumentException for a name the platform lacks
   */
  public int calls(String function) {
    try (Use use = use()) {
      return Control.callCount(function(function));
    }
  }

  /**
   * The arguments of a platform function's last call, each widened to 64 bits as the function
   * received it: without sign (pointers as their address, handles as their number). The journal
   * gives every call, with handles and messages as signed {@code int}s.
   *
   * @param function the platform function's name
   * @return the arguments, all of them, empty when it was not called
   * @throws IllegalArgumentException for a name the platform lacks
   */
  public long[] lastArguments(String function) {
    try (Use use = use()) {
      return Control.lastArguments(function(function));
    }
  }

  /**
   * The text argument of a platform function's last call (the printer name of {@code OpenPrinterA},
   * the class name of {@code FindWindowA}, the module name of {@code LoadLibraryA}), read in the
   * current code page.
   *
   * @param function the platform function's name
   * @return the text ({@code ""} for an empty one), or null when it was not called or was called with
   *     no text
   * @throws IllegalArgumentException for a name the platform lacks
   */
  public String lastText(String function) {
    try (Use use = use()) {
      return Control.lastText(function(function));
    }
  }

  /**
   * Every platform call kept since the open or reset, oldest first, taken or not. The platform keeps
   * the latest 65536 calls.
   *
   * @return the calls
   */
  public List<PlatformCall> journal() {
    try (Use use = use()) {
      return calls(Control.journalFirst(), null);
    }
  }

  /**
   * Stops keeping the journal for the rest of this platform's time: for long runs and for figures,
   * since it costs every platform call a record. Counts and last arguments stay.
   */
  public void stopJournal() {
    try (Use use = use()) {
      Control.keepJournal(false);
    }
  }

  /**
   * The calls of one function in the journal, oldest first.
   *
   * @param function the platform function's name
   * @return the calls
   * @throws IllegalArgumentException for a name the platform lacks
   */
  public List<PlatformCall> journal(String function) {
    try (Use use = use()) {
      return calls(Control.journalFirst(), function(function));
    }
  }

  private List<PlatformCall> calls(long from, String function) {
    List<PlatformCall> calls = new ArrayList<PlatformCall>();
    for (long sequence = from;; sequence++) {
      Object[] entry = Control.journalEntry(sequence);
      if (entry == null) break;
      PlatformCall call = PlatformCall.fromJournal(sequence, entry);
      if (function == null || call.function().equals(function)) calls.add(call);
    }
    return calls;
  }

  /**
   * Takes the next call from the journal that the test has not taken yet.
   *
   * @return the call
   * @throws AssertionError when every call is taken, or calls were dropped unseen
   */
  public synchronized PlatformCall takeCall() {
    try (Use use = use()) {
      long first = Control.journalFirst();
      if (taken < first) {
        throw new AssertionError((first - taken) + " platform calls were dropped from the journal before they were"
            + " taken: it keeps the latest 65536");
      }
      Object[] entry = Control.journalEntry(taken);
      if (entry == null) throw new AssertionError("No platform call is left to take");
      return PlatformCall.fromJournal(taken++, entry);
    }
  }

  /**
   * Takes the next call from the journal, which must be a call of this function.
   *
   * @param function the platform function's name
   * @return the call
   * @throws AssertionError when the next call is another function's, or none is left
   * @throws IllegalArgumentException for a name the platform lacks
   */
  public PlatformCall takeCall(String function) {
    function(function);
    PlatformCall call = takeCall();
    if (!call.function().equals(function)) throw new AssertionError("Expected a call of " + function + ", got " + call);
    return call;
  }

  /**
   * Takes the journal's calls up to and including the next call of this function, skipping the
   * others.
   *
   * @param function the platform function's name
   * @return that call
   * @throws AssertionError when no call of it is left
   * @throws IllegalArgumentException for a name the platform lacks
   */
  public synchronized PlatformCall takeCallSkippingOthers(String function) {
    function(function);
    for (;;) {
      PlatformCall call;
      try {
        call = takeCall();
      } catch (AssertionError e) {
        throw new AssertionError("No call of " + function + " is left to take", e);
      }
      if (call.function().equals(function)) return call;
    }
  }

  /**
   * Checks that the test took every call from the journal.
   *
   * @throws AssertionError naming the calls left
   */
  public synchronized void assertNoCallsLeft() {
    try (Use use = use()) {
      List<PlatformCall> left = calls(Math.max(taken, Control.journalFirst()), null);
      if (!left.isEmpty()) {
        throw new AssertionError(left.size() + " platform call" + (left.size() == 1 ? "" : "s")
            + " left that the test did not take:\n  " + listed(left, "\n  "));
      }
    }
  }

  /**
   * The printer handles that {@code OpenPrinterA} handed out and {@code ClosePrinter} has not taken
   * back: 0 when the code under test closed every printer it opened.
   *
   * @return the count
   */
  public int openPrinterHandles() {
    try (Use use = use()) {
      return Control.openPrinterHandles();
    }
  }

  /**
   * The references to the spooler's module that {@code LoadLibraryA} handed out and {@code
   * FreeLibrary} has not taken back.
   *
   * @return the count
   */
  public int moduleReferences() {
    try (Use use = use()) {
      return Control.moduleReferences();
    }
  }

  /** A test, as the threads that it started carry it. */
  static final class Mark {
    final String test;
    final Thread thread;  // the thread that it was set on, which runs the test
    final Mark outer;
    final boolean junit;  // set by JUnit's start of a test, rather than by an open()

    Mark(String test, Thread thread, Mark outer, boolean junit) {
      this.test = test;
      this.thread = thread;
      this.outer = outer;
      this.junit = junit;
    }
  }

  // A test that JUnit starts on this thread, and its end.
  /**
   * Watches from the test plan's start, where the plan chose the test kit's builds: a bridge call
   * before the first open() belongs to no test either, and fails as it would after a close().
   */
  static void watchFromTheStart() {
    try {
      Control.installReporter();
      Control.setHeld(false);
    } catch (LinkageError e) {
      // The kit's own library does not load here: the first open() says why.
    }
  }

  static void testStarted(String test) {
    MARK.set(new Mark("the test " + test, Thread.currentThread(), MARK.get(), true));
  }

  static void testEnded() {
    Mark m = MARK.get();
    if (m != null && m.thread == Thread.currentThread()) MARK.set(m.outer);
  }

  /** Something the test scripted, and whether it came into play. */
  private static final class Scripted {
    interface InPlay {
      boolean get();
    }

    final String what;
    final InPlay inPlay;

    Scripted(String what, InPlay inPlay) {
      this.what = what;
      this.inPlay = inPlay;
    }
  }

  /** A test's function, reached from native code, which keeps what it throws for {@link #close()}. */
  final class Upcall {
    private final WindowAnswer answer;
    private final Runnable change;
    private final String function;
    private final Predicate<PlatformCall> when;
    // Apart from the upcall, so that what records its use never keeps what it captures.
    private final java.util.concurrent.atomic.AtomicBoolean used = new java.util.concurrent.atomic.AtomicBoolean();

    Upcall(WindowAnswer answer, Runnable change, String function, Predicate<PlatformCall> when) {
      this.answer = answer;
      this.change = change;
      this.function = function;
      this.when = when;
    }

    Scripted.InPlay inPlay() {
      final java.util.concurrent.atomic.AtomicBoolean flag = used;
      return flag::get;
    }

    int answer(int hwnd, int message, int wParam, int lParam) {
      used.set(true);
      try {
        return answer.answer(hwnd, message, wParam, lParam);
      } catch (Throwable e) {
        upcallFailures.add(e);
        return 0;
      }
    }

    void run() {
      used.set(true);
      try {
        change.run();
      } catch (Throwable e) {
        upcallFailures.add(e);
      }
    }

    // Whether the hook stays for later calls.
    boolean onCall(long sequence, int number, long[] arguments, String text) {
      if (when != null) {
        try {
          if (!when.test(PlatformCall.seen(sequence, function, number, arguments, text, null))) return true;
        } catch (Throwable e) {
          upcallFailures.add(e);
          return false;
        }
      }
      run();
      return false;
    }
  }
}
