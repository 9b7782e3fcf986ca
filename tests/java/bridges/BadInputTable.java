package bridges;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.function.Function;
import java.util.function.IntFunction;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * Every method given the awkward values of each of its arguments, one at a time, the others valid:
 * null, empty and 1 MiB strings, names that are unknown, outside the code page or hold U+0000; 0, 1,
 * -1, the lowest and highest int and 0xFFFF. Each row gives its failure value or what the platform
 * answers. The rows read the platform through a {@link Fixture}, so that the stand-in's JVM tests
 * and a real Windows JVM run the same rows; nothing here needs more than Java 8 and the bridges.
 */
public final class BadInputTable {
  public static final int[] EDGES = {0, 1, -1, Integer.MIN_VALUE, Integer.MAX_VALUE, 0xFFFF};
  public static final String MIB = repeat('x', 1 << 20);
  public static final String MIB_OTHER = repeat('y', 1 << 20);
  public static final int TEXT_LIMIT = 2047;

  private BadInputTable() {}

  /** What the rows need of the platform that they run on. */
  public interface Fixture {
    /** The name of a printer that exists, and an open handle of it. */
    String printerName();

    int printer();

    /** Whether a value is a printer handle that is open here, which a row of bad handles must not pass. */
    boolean printerIssued(int handle);

    /** Jobs of that printer: one named "report.pdf", one with no name, one named {@link #MIB}. */
    int firstJob();

    int secondJob();

    int bigJob();

    /** Whether a value is the id of a job of the printer. */
    boolean jobIssued(int id);

    /** The job that the printer's queue lists at a position, or 0. */
    int jobAt(int position);

    /** What {@code setJob(printer, firstJob, command)} must answer, then the job's status after it. */
    List<Object> jobControlled(int command);

    /** The name of a printer named {@link #MIB}. */
    String bigPrinter();

    /** Makes the name the default printer (null: none) and reads it back through the bridge. */
    String defaultPrinterNamed(String name);

    /** A window, its class and its text; what it answers to a message. */
    int mainWindow();

    String mainClass();

    String mainText();

    long answer(int message, int wParam, int lParam);

    /** The window whose class name is empty, or 0 where no class can be named so. */
    int emptyClassWindow();

    /** What getWindowText gives for a handle that names no window. */
    String noWindowText();

    /** A window whose text is {@link #MIB}. */
    int bigWindow();

    /** Whether the platform takes a window handle as every window, and what a message sent so answers. */
    boolean broadcast(int window);

    long broadcastAnswer();

    /** Posts a message through the bridge and gives its answer, then what the platform queued. */
    List<Object> postedAs(int window, int message, int wParam, int lParam);

    /** What {@link #postedAs} must give for a message that was posted. */
    List<Object> queued(int window, int message, int wParam, int lParam);
  }

  /** Thrown by a fixture that cannot stage on its platform what a row needs. */
  public static final class NotStaged extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public NotStaged(String what) {
      super(what);
    }
  }

  /** One call and what it must give, both read off the fixture. */
  public static final class Row {
    public final String call;
    private final Function<Fixture, Object> actual;
    private final Function<Fixture, Object> expected;

    Row(String call, Function<Fixture, Object> actual, Function<Fixture, Object> expected) {
      this.call = call;
      this.actual = actual;
      this.expected = expected;
    }

    public Object actual(Fixture fixture) {
      return actual.apply(fixture);
    }

    public Object expected(Fixture fixture) {
      return expected.apply(fixture);
    }

    @Override
    public String toString() {
      return call;
    }
  }

  private static Row row(String call, Function<Fixture, Object> actual, Function<Fixture, Object> expected) {
    return new Row(call, actual, expected);
  }

  private static Row row(String call, Function<Fixture, Object> actual, Object expected) {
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
      List<Row> rows,
      IntFunction<String> call,
      IntFunction<Function<Fixture, Object>> actual,
      IntFunction<Function<Fixture, Object>> expected) {
    for (int v : EDGES) rows.add(row(call.apply(v), actual.apply(v), expected.apply(v)));
  }

  private static IntFunction<Function<Fixture, Object>> always(Object value) {
    return v -> t -> value;
  }

  // A row is checked by its answer first, so that these keep a value that names something from the call.
  private static IntFunction<Function<Fixture, Object>> noPrinter(Object value) {
    return v -> t -> {
      if (t.printerIssued(v)) throw new NotStaged(show(v) + " is an open printer handle here");
      return value;
    };
  }

  private static IntFunction<Function<Fixture, Object>> noJob(Object value) {
    return v -> t -> {
      if (t.jobIssued(v)) throw new NotStaged(show(v) + " is a job's id here");
      return value;
    };
  }

  // Names that no code page but UTF-8 holds whole, and names that are no text at all.
  private static final String[][] UNSENDABLE = {
    {"outside the code page", "\u03a9"}, {"embedded U+0000", "\u0000x"}, {"unpaired surrogate", "\ud800"},
  };

  public static List<Row> rows() {
    List<Row> rows = new ArrayList<Row>();

    rows.add(row("getDefaultPrinter() with none", t -> t.defaultPrinterNamed(null), (Object) null));
    rows.add(row("getDefaultPrinter() named \"\"", t -> t.defaultPrinterNamed(""), ""));
    rows.add(row("getDefaultPrinter() named 1 MiB", t -> t.defaultPrinterNamed(MIB), MIB));

    rows.add(row("openPrinter(null)", t -> Pallomet.openPrinter(null), 0));
    rows.add(row("openPrinter(\"\")", t -> Pallomet.openPrinter(""), 0));
    rows.add(row("openPrinter(a printer)", t -> opensAndCloses(t.printerName()), true));
    rows.add(row("openPrinter(unknown)", t -> Pallomet.openPrinter(t.printerName() + "_unknown"), 0));
    rows.add(row("openPrinter(1 MiB, no such printer)", t -> Pallomet.openPrinter(MIB_OTHER), 0));
    rows.add(row("openPrinter(1 MiB, a printer)", t -> opensAndCloses(t.bigPrinter()), true));
    for (String[] name : UNSENDABLE) {
      rows.add(row("openPrinter(a printer's name and " + name[0] + ")",
          t -> Pallomet.openPrinter(t.printerName() + name[1]), 0));
    }

    edges(rows, v -> "closePrinter(" + show(v) + ")", v -> t -> Pallomet.closePrinter(v), noPrinter(false));
    edges(rows, v -> "getPrinterStatus(" + show(v) + ")", v -> t -> Pallomet.getPrinterStatus(v), noPrinter(0));
    edges(rows, v -> "getNumJobs(" + show(v) + ")", v -> t -> Pallomet.getNumJobs(v), noPrinter(-1));

    edges(rows, v -> "getJobID(" + show(v) + ", 0)", v -> t -> Pallomet.getJobID(v, 0), noPrinter(0));
    edges(
        rows,
        v -> "getJobID(printer, " + show(v) + ")",
        v -> t -> Pallomet.getJobID(t.printer(), v),
        v -> t -> t.jobAt(v));

    edges(
        rows,
        v -> "getJobName(" + show(v) + ", job)",
        v -> t -> Pallomet.getJobName(v, t.firstJob()),
        noPrinter(null));
    edges(
        rows,
        v -> "getJobName(printer, " + show(v) + ")",
        v -> t -> Pallomet.getJobName(t.printer(), v),
        noJob(null));
    rows.add(row("getJobName(printer, job)", t -> Pallomet.getJobName(t.printer(), t.firstJob()), "report.pdf"));
    rows.add(row("getJobName(printer, job of no name)", t -> Pallomet.getJobName(t.printer(), t.secondJob()), (Object) null));
    rows.add(row("getJobName(printer, job of 1 MiB)", t -> Pallomet.getJobName(t.printer(), t.bigJob()), MIB));

    edges(
        rows,
        v -> "getJobStatus(" + show(v) + ", job)",
        v -> t -> Pallomet.getJobStatus(v, t.firstJob()),
        noPrinter(0));
    edges(
        rows,
        v -> "getJobStatus(printer, " + show(v) + ")",
        v -> t -> Pallomet.getJobStatus(t.printer(), v),
        noJob(0));

    edges(
        rows,
        v -> "setJob(" + show(v) + ", job, PAUSE)",
        v -> t -> Pallomet.setJob(v, t.firstJob(), Pallomet.JOB_CONTROL_PAUSE),
        noPrinter(false));
    edges(
        rows,
        v -> "setJob(printer, " + show(v) + ", PAUSE)",
        v -> t -> Pallomet.setJob(t.printer(), v, Pallomet.JOB_CONTROL_PAUSE),
        noJob(false));
    // 1 is a command the spooler knows: pause. The job's status shows whether it was carried out.
    edges(
        rows,
        v -> "setJob(printer, job, " + show(v) + ")",
        v ->
            t ->
                Arrays.asList(
                    Pallomet.setJob(t.printer(), t.firstJob(), v), Pallomet.getJobStatus(t.printer(), t.firstJob())),
        v -> t -> t.jobControlled(v));

    rows.add(row("findWindow(null)", t -> Korrin.findWindow(null), 0));
    rows.add(row("findWindow(\"\")", t -> Korrin.findWindow(""), t -> t.emptyClassWindow()));
    rows.add(row("findWindow(a class)", t -> Korrin.findWindow(t.mainClass()), t -> t.mainWindow()));
    rows.add(row("findWindow(unknown)", t -> Korrin.findWindow(t.mainClass() + "_unknown"), 0));
    for (String[] name : UNSENDABLE) {
      rows.add(row("findWindow(a class's name and " + name[0] + ")",
          t -> Korrin.findWindow(t.mainClass() + name[1]), 0));
    }
    // The platform bounds class names: even with a window of that class, 1 MiB names none.
    rows.add(row("findWindow(1 MiB, a window of that class)", t -> Korrin.findWindow(MIB), 0));
    rows.add(row("findWindow(1 MiB, no such class)", t -> Korrin.findWindow(MIB_OTHER), 0));

    edges(rows, v -> "getWindowText(" + show(v) + ")", v -> t -> Korrin.getWindowText(v), v -> t -> t.noWindowText());
    rows.add(row("getWindowText(window)", t -> Korrin.getWindowText(t.mainWindow()), t -> t.mainText()));
    rows.add(
        row(
            "getWindowText(window of 1 MiB text)",
            t -> Korrin.getWindowText(t.bigWindow()),
            MIB.substring(0, TEXT_LIMIT)));

    // No window answers for a handle that names none; a broadcast gives the platform's answer. It
    // reaches every window of the session, so these send WM_NULL, which every window ignores.
    edges(
        rows,
        v -> "sendMessage(" + show(v) + ", WM_NULL, 7, 7)",
        v -> t -> Korrin.sendMessage(v, Korrin.WM_NULL, 7, 7),
        v -> t -> t.broadcast(v) ? t.broadcastAnswer() : 0L);
    edges(
        rows,
        v -> "sendMessage(window, " + show(v) + ", 0, 0)",
        v -> t -> Korrin.sendMessage(t.mainWindow(), v, 0, 0),
        v -> t -> t.answer(v, 0, 0));
    edges(
        rows,
        v -> "sendMessage(window, WM_USER, " + show(v) + ", 0)",
        v -> t -> Korrin.sendMessage(t.mainWindow(), Korrin.WM_USER, v, 0),
        v -> t -> t.answer(Korrin.WM_USER, v, 0));
    edges(
        rows,
        v -> "sendMessage(window, WM_USER + 1, 0, " + show(v) + ")",
        v -> t -> Korrin.sendMessage(t.mainWindow(), Korrin.WM_USER + 1, 0, v),
        v -> t -> t.answer(Korrin.WM_USER + 1, 0, v));

    // 0 is the calling thread's own queue and a broadcast every window; any other value names none here.
    edges(
        rows,
        v -> "postMessage(" + show(v) + ", WM_NULL, 7, 7)",
        v -> t -> Korrin.postMessage(v, Korrin.WM_NULL, 7, 7),
        v -> t -> v == 0 || t.broadcast(v));
    edges(
        rows,
        v -> "postMessage(window, " + show(v) + ", 0, 0)",
        v -> t -> t.postedAs(t.mainWindow(), v, 0, 0),
        v -> t -> t.queued(t.mainWindow(), v, 0, 0));
    edges(
        rows,
        v -> "postMessage(window, WM_USER, " + show(v) + ", 0)",
        v -> t -> t.postedAs(t.mainWindow(), Korrin.WM_USER, v, 0),
        v -> t -> t.queued(t.mainWindow(), Korrin.WM_USER, v, 0));
    edges(
        rows,
        v -> "postMessage(window, WM_USER, 0, " + show(v) + ")",
        v -> t -> t.postedAs(t.mainWindow(), Korrin.WM_USER, 0, v),
        v -> t -> t.queued(t.mainWindow(), Korrin.WM_USER, 0, v));

    return Collections.unmodifiableList(rows);
  }

  private static boolean opensAndCloses(String name) {
    int handle = Pallomet.openPrinter(name);
    return handle != 0 && Pallomet.closePrinter(handle);
  }

  /**
   * Checks a row: null when it gives what it must, else what differs. A long string that differs is
   * told by its length or as "text differs", so that 1 MiB does not flood the report.
   */
  public static String mismatch(Row row, Fixture fixture) {
    Object want = row.expected(fixture);
    Object got = row.actual(fixture);
    if (want instanceof String && got instanceof String) {
      String w = (String) want, g = (String) got;
      if (w.equals(g)) return null;
      if (w.length() < 80 && g.length() < 80) return "expected \"" + w + "\", got \"" + g + "\"";
      return w.length() != g.length() ? "length: expected " + w.length() + ", got " + g.length() : "text differs";
    }
    return want == null ? (got == null ? null : "expected null, got " + got)
        : want.equals(got) ? null : "expected " + want + ", got " + got;
  }

  private static String repeat(char c, int count) {
    char[] text = new char[count];
    Arrays.fill(text, c);
    return new String(text);
  }
}
