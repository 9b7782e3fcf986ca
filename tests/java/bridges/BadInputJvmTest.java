package bridges;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.bridges.testkit.PostedMessage;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.WindowAnswer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import java.util.function.IntFunction;
import java.util.stream.Stream;
import korrin.Korrin;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import pallomet.Pallomet;

/**
 * Every method given the awkward values of each of its arguments, one at a time, the others valid:
 * null, empty and 1 MiB strings; 0, 1, -1, the lowest and highest int and 0xFFFF. Each row gives its
 * failure value or what the platform answers; run-jvm-tests fails the suite on any JNI warning.
 */
class BadInputJvmTest {
  private static TestPlatform platform;

  private static final int[] EDGES = {0, 1, -1, Integer.MIN_VALUE, Integer.MAX_VALUE, 0xFFFF};
  private static final String MIB = "x".repeat(1 << 20);
  private static final String MIB_OTHER = "y".repeat(1 << 20);
  private static final int TEXT_LIMIT = 2047;

  // What the main window answers: the value under test, whichever argument carries it.
  private static final WindowAnswer ANSWER =
      (hwnd, msg, wParam, lParam) ->
          msg == Korrin.WM_USER ? wParam : msg == Korrin.WM_USER + 1 ? lParam : msg;

  private int printer;
  private int firstJob;
  private int secondJob;
  private int bigJob;
  private int mainWindow;
  private int emptyClassWindow;
  private int bigWindow;

  @BeforeEach
  void platformWithOneOfEverything() {
    platform = TestPlatform.open();
    platform.addPrinter("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.addPrinter(MIB, 0);
    firstJob = platform.addJob("Office", "report.pdf", Pallomet.JOB_STATUS_SPOOLING);
    secondJob = platform.addJob("Office", null, 0);
    bigJob = platform.addJob("Office", MIB, 0);
    printer = Pallomet.openPrinter("Office");
    mainWindow = platform.addWindow("Main", "Main view");
    platform.answerMessages(mainWindow, ANSWER);
    emptyClassWindow = platform.addWindow("", "no class name");
    bigWindow = platform.addWindow(MIB, MIB);
  }

  @AfterEach
  void nothingLeftOpen() {
    try {
      assertEquals(true, Pallomet.closePrinter(printer));
      assertEquals(0, platform.openPrinterHandles(), "printer handles left open");
      assertEquals(0, platform.moduleReferences(), "spooler module references left");
    } finally {
      platform.close();
    }
  }

  /** One call and what it must give, both read off the fixture. */
  private static Arguments row(
      String call, Function<BadInputJvmTest, Object> actual, Function<BadInputJvmTest, Object> expected) {
    return Arguments.of(call, actual, expected);
  }

  private static Arguments row(String call, Function<BadInputJvmTest, Object> actual, Object expected) {
    return row(call, actual, t -> expected);
  }

  private static String show(int value) {
    switch (value) {
      case Integer.MIN_VALUE:
        return "MIN";
      case Integer.MAX_VALUE:
        return "MAX";
      case 0xFFFF:
        return "0xFFFF";
      default:
        return Integer.toString(value);
    }
  }

  /** A row for each edge value, the call and its answer made from the value. */
  private static void edges(
      List<Arguments> rows,
      IntFunction<String> call,
      IntFunction<Function<BadInputJvmTest, Object>> actual,
      IntFunction<Function<BadInputJvmTest, Object>> expected) {
    for (int v : EDGES) rows.add(row(call.apply(v), actual.apply(v), expected.apply(v)));
  }

  private static IntFunction<Function<BadInputJvmTest, Object>> always(Object value) {
    return v -> t -> value;
  }

  static Stream<Arguments> rows() {
    List<Arguments> rows = new ArrayList<>();

    rows.add(row("getDefaultPrinter() with none", t -> Pallomet.getDefaultPrinter(), (Object) null));
    rows.add(row("getDefaultPrinter() named \"\"", t -> defaultPrinterNamed(""), ""));
    rows.add(row("getDefaultPrinter() named 1 MiB", t -> defaultPrinterNamed(MIB), MIB));

    rows.add(row("openPrinter(null)", t -> Pallomet.openPrinter(null), 0));
    rows.add(row("openPrinter(\"\")", t -> Pallomet.openPrinter(""), 0));
    rows.add(row("openPrinter(1 MiB, no such printer)", t -> Pallomet.openPrinter(MIB_OTHER), 0));
    rows.add(row("openPrinter(1 MiB, a printer)", t -> opensAndCloses(MIB), true));

    edges(rows, v -> "closePrinter(" + show(v) + ")", v -> t -> Pallomet.closePrinter(v), always(false));
    edges(rows, v -> "getPrinterStatus(" + show(v) + ")", v -> t -> Pallomet.getPrinterStatus(v), always(0));
    edges(rows, v -> "getNumJobs(" + show(v) + ")", v -> t -> Pallomet.getNumJobs(v), always(-1));

    edges(rows, v -> "getJobID(" + show(v) + ", 0)", v -> t -> Pallomet.getJobID(v, 0), always(0));
    edges(
        rows,
        v -> "getJobID(printer, " + show(v) + ")",
        v -> t -> Pallomet.getJobID(t.printer, v),
        v -> t -> v == 0 ? t.firstJob : v == 1 ? t.secondJob : 0);

    edges(
        rows,
        v -> "getJobName(" + show(v) + ", job)",
        v -> t -> Pallomet.getJobName(v, t.firstJob),
        always(null));
    edges(
        rows,
        v -> "getJobName(printer, " + show(v) + ")",
        v -> t -> Pallomet.getJobName(t.printer, v),
        always(null));
    rows.add(row("getJobName(printer, job of 1 MiB)", t -> Pallomet.getJobName(t.printer, t.bigJob), MIB));

    edges(
        rows,
        v -> "getJobStatus(" + show(v) + ", job)",
        v -> t -> Pallomet.getJobStatus(v, t.firstJob),
        always(0));
    edges(
        rows,
        v -> "getJobStatus(printer, " + show(v) + ")",
        v -> t -> Pallomet.getJobStatus(t.printer, v),
        always(0));

    edges(
        rows,
        v -> "setJob(" + show(v) + ", job, PAUSE)",
        v -> t -> Pallomet.setJob(v, t.firstJob, Pallomet.JOB_CONTROL_PAUSE),
        always(false));
    edges(
        rows,
        v -> "setJob(printer, " + show(v) + ", PAUSE)",
        v -> t -> Pallomet.setJob(t.printer, v, Pallomet.JOB_CONTROL_PAUSE),
        always(false));
    // 1 is a command the spooler knows: pause. The job's status shows whether it was carried out.
    edges(
        rows,
        v -> "setJob(printer, job, " + show(v) + ")",
        v ->
            t ->
                Arrays.asList(
                    Pallomet.setJob(t.printer, t.firstJob, v), Pallomet.getJobStatus(t.printer, t.firstJob)),
        v ->
            t ->
                v == Pallomet.JOB_CONTROL_PAUSE
                    ? Arrays.asList(true, Pallomet.JOB_STATUS_SPOOLING | Pallomet.JOB_STATUS_PAUSED)
                    : Arrays.asList(false, Pallomet.JOB_STATUS_SPOOLING));

    rows.add(row("findWindow(null)", t -> Korrin.findWindow(null), 0));
    rows.add(row("findWindow(\"\")", t -> Korrin.findWindow(""), t -> t.emptyClassWindow));
    // The platform bounds class names: even with a window of that class, 1 MiB names none.
    rows.add(row("findWindow(1 MiB, a window of that class)", t -> Korrin.findWindow(MIB), 0));
    rows.add(row("findWindow(1 MiB, no such class)", t -> Korrin.findWindow(MIB_OTHER), 0));

    edges(rows, v -> "getWindowText(" + show(v) + ")", v -> t -> Korrin.getWindowText(v), always(""));
    rows.add(
        row(
            "getWindowText(window of 1 MiB text)",
            t -> Korrin.getWindowText(t.bigWindow),
            MIB.substring(0, TEXT_LIMIT)));

    // No window answers for a handle that names none, nor for a broadcast.
    edges(
        rows,
        v -> "sendMessage(" + show(v) + ", WM_USER, 7, 7)",
        v -> t -> Korrin.sendMessage(v, Korrin.WM_USER, 7, 7),
        always(0L));
    edges(
        rows,
        v -> "sendMessage(window, " + show(v) + ", 0, 0)",
        v -> t -> Korrin.sendMessage(t.mainWindow, v, 0, 0),
        v -> t -> (long) v);
    edges(
        rows,
        v -> "sendMessage(window, WM_USER, " + show(v) + ", 0)",
        v -> t -> Korrin.sendMessage(t.mainWindow, Korrin.WM_USER, v, 0),
        v -> t -> (long) v);
    edges(
        rows,
        v -> "sendMessage(window, WM_USER + 1, 0, " + show(v) + ")",
        v -> t -> Korrin.sendMessage(t.mainWindow, Korrin.WM_USER + 1, 0, v),
        v -> t -> (long) v);

    // 0 is the calling thread's own queue and 0xFFFF every window; any other value names none here.
    edges(
        rows,
        v -> "postMessage(" + show(v) + ", WM_USER, 7, 7)",
        v -> t -> Korrin.postMessage(v, Korrin.WM_USER, 7, 7),
        v -> t -> v == 0 || v == Korrin.HWND_BROADCAST);
    edges(
        rows,
        v -> "postMessage(window, " + show(v) + ", 0, 0)",
        v -> t -> postedAs(t.mainWindow, v, 0, 0),
        v -> t -> Arrays.asList(true, t.mainWindow, v, 0, 0));
    edges(
        rows,
        v -> "postMessage(window, WM_USER, " + show(v) + ", 0)",
        v -> t -> postedAs(t.mainWindow, Korrin.WM_USER, v, 0),
        v -> t -> Arrays.asList(true, t.mainWindow, Korrin.WM_USER, v, 0));
    edges(
        rows,
        v -> "postMessage(window, WM_USER, 0, " + show(v) + ")",
        v -> t -> postedAs(t.mainWindow, Korrin.WM_USER, 0, v),
        v -> t -> Arrays.asList(true, t.mainWindow, Korrin.WM_USER, 0, v));

    return rows.stream();
  }

  private static String defaultPrinterNamed(String name) {
    platform.setDefaultPrinter(name);
    return Pallomet.getDefaultPrinter();
  }

  private static boolean opensAndCloses(String name) {
    int handle = Pallomet.openPrinter(name);
    return handle != 0 && Pallomet.closePrinter(handle);
  }

  /** Posts a message and reads back what was queued: its answer, then the queued values. */
  private static List<Object> postedAs(int window, int message, int wParam, int lParam) {
    boolean posted = Korrin.postMessage(window, message, wParam, lParam);
    List<PostedMessage> queued = platform.takePostedMessages();
    if (queued.isEmpty()) return Arrays.asList(posted, "nothing queued");
    PostedMessage q = queued.get(0);
    return Arrays.asList(posted, q.hwnd(), q.message(), q.wParam(), q.lParam());
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("rows")
  void givesItsFailureValueOrThePlatformsAnswer(
      String call, Function<BadInputJvmTest, Object> actual, Function<BadInputJvmTest, Object> expected) {
    Object want = expected.apply(this);
    Object got = actual.apply(this);
    // Compared as text too, so that a 1 MiB string that differs does not flood the report.
    if (want instanceof String && got instanceof String) {
      String w = (String) want, g = (String) got;
      assertEquals(w.length(), g.length(), call + ": length");
      assertEquals(true, w.equals(g), call + ": text differs");
    } else {
      assertEquals(want, got, call);
    }
  }
}
