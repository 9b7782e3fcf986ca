package bench;

import com.sun.jna.Pointer;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.stream.Collectors;
import korrin.Korrin;
import pallomet.Pallomet;
import standin.StandIn;

/**
 * Nanoseconds per call of each method of both bridges, beside the same calls made through JNA, an
 * empty native method of the same shape, and the same platform calls made from C++ (by
 * platform-bench, whose path is the only argument). Prints Markdown tables; asserts nothing.
 */
final class Bench {
  private static final StandIn platform = StandIn.INSTANCE;

  private static final long WARM_UP_NS = 200_000_000L;
  private static final long ROUND_NS = 10_000_000L;
  private static final int ROUNDS = 15;
  private static final int[] TEXT_LENGTHS = {16, 64, 256, 1024, 4096, 16384, 65536};
  private static final int QUEUE_LENGTH = 10_000;
  private static final int[] QUEUE_POSITIONS = {0, 100, 1000, 5000, 9999};

  // Answers folded together and published, so that no call can be left out as unused.
  static volatile long sink;

  /** n calls; returns something made of their answers. */
  interface Calls {
    long run(int n);
  }

  /** What a round needs done before and after its timed calls, untimed. */
  interface Chore {
    void run(int n);
  }

  private static final Chore NOTHING = n -> {};

  /** Something measured in rounds: the nanoseconds per call of one timed round at a time. */
  interface Measure {
    void warmUp();

    double round();
  }

  /** A method's calls, with what surrounds each round and the most calls one round may make. */
  static final class Op implements Measure {
    final Calls calls;
    final Chore before;
    final Chore after;
    final int maxCalls;
    private int n;

    Op(Calls calls) {
      this(calls, NOTHING, NOTHING, Integer.MAX_VALUE);
    }

    Op(Calls calls, Chore before, Chore after, int maxCalls) {
      this.calls = calls;
      this.before = before;
      this.after = after;
      this.maxCalls = maxCalls;
    }

    private long timed(int count) {
      before.run(count);
      long start = System.nanoTime();
      sink += calls.run(count);
      long elapsed = System.nanoTime() - start;
      after.run(count);
      return elapsed;
    }

    /** Runs until compiled and settled, and picks the number of calls of one round of about ROUND_NS. */
    @Override
    public void warmUp() {
      int count = 16;
      long warmedFor = 0;
      while (warmedFor < WARM_UP_NS) {
        long t = timed(count);
        warmedFor += t;
        if (t < ROUND_NS / 4 && count < maxCalls) count = (int) Math.min((long) count * 2, maxCalls);
      }
      double perCall = (double) timed(count) / count;
      n = (int) Math.max(1, Math.min(maxCalls, ROUND_NS / Math.max(perCall, 1)));
    }

    @Override
    public double round() {
      return (double) timed(n) / n;
    }
  }

  /**
   * The same platform calls made from C++: one run of a Google Benchmark of platform-bench, in a
   * process of its own with a stand-in of its own, for each round. Run in turn with the Java rounds,
   * so that its figures are taken at the same moments as theirs.
   */
  static final class NativeOp implements Measure {
    static String program;
    final String name;

    NativeOp(String name) {
      this.name = name;
    }

    @Override
    public void warmUp() {
      round();
    }

    @Override
    public double round() {
      try {
        Process p =
            new ProcessBuilder(
                    program,
                    "--benchmark_filter=^" + name + "(/manual_time)?$",
                    "--benchmark_min_time=" + ROUND_NS / 1e9,
                    "--benchmark_format=csv")
                .redirectError(ProcessBuilder.Redirect.DISCARD)
                .start();
        List<String> lines;
        try (BufferedReader out = new BufferedReader(new InputStreamReader(p.getInputStream()))) {
          lines = out.lines().collect(Collectors.toList());
        }
        if (p.waitFor() != 0) throw new IllegalStateException(program + " failed on " + name);
        return perCall(lines);
      } catch (IOException | InterruptedException e) {
        throw new IllegalStateException(e);
      }
    }

    /** Nanoseconds per call from the CSV: a benchmark that times a batch counts its calls as items. */
    private double perCall(List<String> lines) {
      List<String> columns = null;
      for (String line : lines) {
        if (line.startsWith("name,")) {
          columns = Arrays.asList(line.split(",", -1));
        } else if (columns != null) {
          String[] f = line.split(",", -1);
          String items = f[columns.indexOf("items_per_second")];
          if (!items.isEmpty()) return 1e9 / Double.parseDouble(items);
          String unit = f[columns.indexOf("time_unit")];
          double scale = unit.equals("ns") ? 1 : unit.equals("us") ? 1e3 : unit.equals("ms") ? 1e6 : 1e9;
          return Double.parseDouble(f[columns.indexOf("real_time")]) * scale;
        }
      }
      throw new IllegalStateException("no figure for " + name + " in the output of " + program);
    }
  }

  /**
   * Nanoseconds per call of each measure: the median of its timed rounds. The measures take their
   * rounds in turn, so that a machine that slows down for a while slows all of them alike.
   */
  static double[] nsPerCall(Measure... ms) {
    for (Measure m : ms) m.warmUp();
    double[][] rounds = new double[ms.length][ROUNDS];
    for (int r = 0; r < ROUNDS; r++) {
      for (int i = 0; i < ms.length; i++) rounds[i][r] = ms[i].round();
    }
    double[] medians = new double[ms.length];
    for (int i = 0; i < ms.length; i++) {
      Arrays.sort(rounds[i]);
      medians[i] = rounds[i][ROUNDS / 2];
    }
    return medians;
  }

  private static long bit(boolean b) {
    return b ? 1 : 0;
  }

  // Only the length: hashing a 64 KiB answer would cost as much as making it.
  private static long hash(String text) {
    return text == null ? 0 : text.length();
  }

  private static long hash(Pointer p) {
    return p == null ? 0 : Pointer.nativeValue(p);
  }

  // Posted messages stay in the stand-in until taken.
  private static void drainPosted() {
    while (platform.standin_take_posted(null, null, null, null) != 0) {}
  }

  /** One row of the main table: our method, the same through JNA, and its empty twin. */
  static final class Row {
    final String method;
    final Op ours;
    final Op jna;
    final Op floor;

    Row(String method, Op ours, Op jna, Op floor) {
      this.method = method;
      this.ours = ours;
      this.jna = jna;
      this.floor = floor;
    }
  }

  private static final int HANDLE_BATCH = 1000;
  private static final int POST_BATCH = 10_000;

  private static List<Row> rows(int printer, Pointer jnaPrinter, int job, int window, Pointer jnaWindow) {
    int[] handles = new int[HANDLE_BATCH];
    Pointer[] jnaHandles = new Pointer[HANDLE_BATCH];
    Chore openOurs = n -> { for (int i = 0; i < n; i++) handles[i] = Pallomet.openPrinter("Office"); };
    Chore closeOurs = n -> { for (int i = 0; i < n; i++) Pallomet.closePrinter(handles[i]); };
    Chore openJna = n -> { for (int i = 0; i < n; i++) jnaHandles[i] = JnaWay.openPrinter("Office"); };
    Chore closeJna = n -> { for (int i = 0; i < n; i++) JnaWay.closePrinter(jnaHandles[i]); };
    Chore drain = n -> drainPosted();
    String windowClass = "InvoiceViewerMain";
    int pause = Pallomet.JOB_CONTROL_PAUSE;

    return List.of(
        new Row(
            "getDefaultPrinter",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Pallomet.getDefaultPrinter()); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getDefaultPrinter()); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.string()); return s; })),
        new Row(
            "openPrinter",
            new Op(n -> { openOurs.run(n); return handles[0]; }, NOTHING, closeOurs, HANDLE_BATCH),
            new Op(n -> { openJna.run(n); return hash(jnaHandles[0]); }, NOTHING, closeJna, HANDLE_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfString("Office"); return s; })),
        new Row(
            "closePrinter",
            new Op(n -> { closeOurs.run(n); return 0; }, openOurs, NOTHING, HANDLE_BATCH),
            new Op(n -> { closeJna.run(n); return 0; }, openJna, NOTHING, HANDLE_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Floor.booleanOfInt(printer)); return s; })),
        new Row(
            "getPrinterStatus",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getPrinterStatus(printer); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getPrinterStatus(jnaPrinter); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInt(printer); return s; })),
        new Row(
            "getNumJobs",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getNumJobs(printer); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getNumJobs(jnaPrinter); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInt(printer); return s; })),
        new Row(
            "getJobID",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getJobID(printer, 1); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getJobID(jnaPrinter, 1); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInts(printer, 1); return s; })),
        new Row(
            "getJobName",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Pallomet.getJobName(printer, job)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getJobName(jnaPrinter, job)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.stringOfInts(printer, job)); return s; })),
        new Row(
            "getJobStatus",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getJobStatus(printer, job); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getJobStatus(jnaPrinter, job); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInts(printer, job); return s; })),
        new Row(
            "setJob",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Pallomet.setJob(printer, job, pause)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(JnaWay.setJob(jnaPrinter, job, pause)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Floor.booleanOfThreeInts(printer, job, pause)); return s; })),
        new Row(
            "findWindow",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Korrin.findWindow(windowClass); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.findWindow(windowClass)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfString(windowClass); return s; })),
        new Row(
            "getWindowText",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Korrin.getWindowText(window)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getWindowText(jnaWindow)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.stringOfInt(window)); return s; })),
        new Row(
            "sendMessage",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Korrin.sendMessage(window, Korrin.WM_NULL, i, 0); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.sendMessage(jnaWindow, Korrin.WM_NULL, i, 0); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.longOfFourInts(window, Korrin.WM_NULL, i, 0); return s; })),
        new Row(
            "postMessage",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Korrin.postMessage(window, Korrin.WM_USER, i, 0)); return s; },
                NOTHING, drain, POST_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(JnaWay.postMessage(jnaWindow, Korrin.WM_USER, i, 0)); return s; },
                NOTHING, drain, POST_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Floor.booleanOfFourInts(window, Korrin.WM_USER, i, 0)); return s; })));
  }

  private static String ns(double v) {
    if (Double.isNaN(v)) return "n/a";
    return v < 100 ? String.format(Locale.ROOT, "%.1f", v) : String.format(Locale.ROOT, "%,.0f", v);
  }

  private static String ratio(double a, double b) {
    return Double.isNaN(a) || Double.isNaN(b) ? "n/a" : String.format(Locale.ROOT, "%.2f", a / b);
  }

  private static String text(int length) {
    return "p".repeat(length);
  }

  private static String size(int bytes) {
    return bytes >= 1024 ? bytes / 1024 + " KiB" : bytes + " B";
  }

  private static String cpu() {
    try {
      for (String line : Files.readAllLines(Paths.get("/proc/cpuinfo"))) {
        if (line.startsWith("model name")) return line.substring(line.indexOf(':') + 1).trim();
      }
    } catch (IOException e) {
      // not Linux enough: leave it out
    }
    return "unknown CPU";
  }

  public static void main(String[] args) throws Exception {
    NativeOp.program = args[0];
    long started = System.nanoTime();

    platform.standin_reset();
    platform.standin_add_printer("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.standin_set_default_printer("Office");
    int job = platform.standin_add_job("Office", "Quarterly report.pdf", Pallomet.JOB_STATUS_SPOOLING);
    platform.standin_add_job("Office", "letter.txt", 0);
    int printer = Pallomet.openPrinter("Office");
    Pointer jnaPrinter = JnaWay.openPrinter("Office");
    int window = platform.standin_add_window("InvoiceViewerMain", "Invoices - Main view");
    Pointer jnaWindow = JnaWay.findWindow("InvoiceViewerMain");

    System.out.printf(
        "%s, run on %d core(s); %s %s (%s); nanoseconds per call, median of %d timed rounds after warm-up%n%n",
        cpu(),
        Runtime.getRuntime().availableProcessors(),
        System.getProperty("java.vm.name"),
        System.getProperty("java.version"),
        System.getProperty("os.arch"),
        ROUNDS);

    System.out.println(
        "| method | ours | empty native method | C++ platform calls | floor | ours/floor | JNA | JNA/ours |");
    System.out.println("|---|---:|---:|---:|---:|---:|---:|---:|");
    for (Row row : rows(printer, jnaPrinter, job, window, jnaWindow)) {
      double[] m = nsPerCall(row.ours, row.jna, row.floor, new NativeOp(row.method));
      double ours = m[0], jna = m[1], empty = m[2], direct = m[3];
      double floor = empty + direct;
      System.out.printf(
          "| %s | %s | %s | %s | %s | %s | %s | %s |%n",
          row.method, ns(ours), ns(empty), ns(direct), ns(floor), ratio(ours, floor), ns(jna), ratio(jna, ours));
    }
    Pallomet.closePrinter(printer);
    JnaWay.closePrinter(jnaPrinter);
    drainPosted();

    System.out.println();
    System.out.println("Text length: the default printer's name, a job's document name");
    System.out.println();
    System.out.println(
        "| bytes | getDefaultPrinter ours | JNA | C++ | getJobName ours | JNA | C++ | NewStringUTF alone |");
    System.out.println("|---:|---:|---:|---:|---:|---:|---:|---:|");
    for (int length : TEXT_LENGTHS) {
      platform.standin_reset();
      platform.standin_add_printer("Office", 0);
      platform.standin_set_default_printer(text(length));
      int longJob = platform.standin_add_job("Office", text(length), 0);
      int p = Pallomet.openPrinter("Office");
      Pointer jp = JnaWay.openPrinter("Office");
      double[] m =
          nsPerCall(
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Pallomet.getDefaultPrinter()); return s; }),
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getDefaultPrinter()); return s; }),
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Pallomet.getJobName(p, longJob)); return s; }),
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getJobName(jp, longJob)); return s; }),
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.newString(length)); return s; }),
              new NativeOp("getDefaultPrinter/" + length),
              new NativeOp("getJobName/" + length));
      double dOurs = m[0], dJna = m[1], jOurs = m[2], jJna = m[3], making = m[4], dCpp = m[5], jCpp = m[6];
      System.out.printf(
          "| %s | %s | %s | %s | %s | %s | %s | %s |%n",
          size(length),
          ns(dOurs),
          ns(dJna),
          ns(dCpp),
          ns(jOurs),
          ns(jJna),
          ns(jCpp),
          ns(making));
      Pallomet.closePrinter(p);
      JnaWay.closePrinter(jp);
    }

    System.out.println();
    System.out.printf("Queue position: getJobID in a queue of %,d jobs%n%n", QUEUE_LENGTH);
    System.out.println("| position | ours | JNA | C++ |");
    System.out.println("|---:|---:|---:|---:|");
    platform.standin_reset();
    platform.standin_add_printer("Office", 0);
    for (int i = 0; i < QUEUE_LENGTH; i++) platform.standin_add_job("Office", "document " + i + ".pdf", 0);
    int p = Pallomet.openPrinter("Office");
    Pointer jp = JnaWay.openPrinter("Office");
    for (int position : QUEUE_POSITIONS) {
      double[] m =
          nsPerCall(
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getJobID(p, position); return s; }),
              new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getJobID(jp, position); return s; }),
              new NativeOp("getJobID/" + position));
      double ours = m[0], jna = m[1], cpp = m[2];
      System.out.printf(
          "| %,d | %s | %s | %s |%n",
          position, ns(ours), ns(jna), ns(cpp));
    }
    Pallomet.closePrinter(p);
    JnaWay.closePrinter(jp);

    System.out.printf("%n(Java part took %.0f s)%n", (System.nanoTime() - started) / 1e9);
  }
}
