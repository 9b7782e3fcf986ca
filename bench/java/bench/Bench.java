package bench;

import com.sun.jna.Memory;
import com.sun.jna.Pointer;
import io.bridges.testkit.TestPlatform;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.ByteOrder;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.Random;
import java.util.function.IntPredicate;
import java.util.function.IntSupplier;
import java.util.function.Supplier;
import java.util.function.ToIntFunction;
import java.util.stream.Collectors;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * Nanoseconds per call of each method of both bridges, beside the literal and the plain bridge, the
 * same calls made through JNA's interface and direct mappings, an empty native method of the same
 * shape, and the same platform calls made from C++ (by platform-bench, the first argument; the
 * second names the file for the picture's data). Prints Markdown tables; asserts nothing.
 */
final class Bench {
  private static TestPlatform platform;

  // -Dbench.short=true: a few brief rounds, only to show that every measure still runs.
  private static final boolean SHORT = Boolean.getBoolean("bench.short");
  private static final long WARM_UP_NS = SHORT ? 2_000_000L : 200_000_000L;
  private static final long ROUND_NS = SHORT ? 200_000L : 10_000_000L;
  private static final int ROUNDS = SHORT ? 3 : 21;
  private static final int[] TEXT_LENGTHS = {16, 64, 256, 1024, 2048, 4096, 16384, 65536};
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

  /** The timed rounds of some measures, taken in turn: nanoseconds per call, by measure and round. */
  static final class Figures {
    final double[][] rounds;

    Figures(double[][] rounds) {
      this.rounds = rounds;
    }

    private static double quantile(double[] values, double q) {
      double[] sorted = values.clone();
      Arrays.sort(sorted);
      return sorted[(int) Math.round(q * (sorted.length - 1))];
    }

    /** Nanoseconds per call of measure i: the median of its rounds. */
    double ns(int i) {
      return quantile(rounds[i], 0.5);
    }

    /** The ratios of measure i's rounds to measure j's of the same turn, taken moments apart. */
    private double[] ratios(int i, int j) {
      double[] r = new double[ROUNDS];
      for (int k = 0; k < ROUNDS; k++) r[k] = rounds[i][k] / rounds[j][k];
      return r;
    }

    /**
     * Measure i against measure j: the median of the ratios of their rounds of the same turn, so
     * that a spell of a slower machine that spans a few rounds cancels out.
     */
    double ratio(int i, int j) {
      return quantile(ratios(i, j), 0.5);
    }

    /** That ratio with the quartiles of the turns' ratios: "1.02 (1.00–1.04)". */
    String spread(int i, int j) {
      double[] r = ratios(i, j);
      return String.format(
          Locale.ROOT, "%.2f (%.2f–%.2f)", quantile(r, 0.5), quantile(r, 0.25), quantile(r, 0.75));
    }

    /** The q-quantile of measure i's rounds. */
    double quartile(int i, double q) {
      return quantile(rounds[i], q);
    }

    /** Of measures i and j, the one with the lower median: JNA's faster way. */
    int faster(int i, int j) {
      return ns(i) <= ns(j) ? i : j;
    }
  }

  // The order of the measures within each turn; the same from run to run.
  private static final Random order = new Random(11);

  /**
   * The timed rounds of each measure. The measures take their rounds in turns, so that a machine
   * that slows down for a while slows all of them alike, and in a new order each turn, so that no
   * measure always comes right after the same one (the C++ rounds run in a process of their own,
   * which leaves the caches to whatever follows). The measures of each group (ours and the ways
   * it is held against) take their rounds of a turn back to back, in a new order each turn, so that
   * their ratios are taken over moments alike: a spell of a slower machine lasts long enough to
   * spoil a whole round.
   */
  static Figures nsPerCall(int[][] groups, Measure... ms) {
    for (Measure m : ms) m.warmUp();
    double[][] rounds = new double[ms.length][ROUNDS];
    List<List<Integer>> turn = new ArrayList<>();
    boolean[] grouped = new boolean[ms.length];
    for (int[] group : groups) {
      List<Integer> g = new ArrayList<>();
      for (int i : group) {
        g.add(i);
        grouped[i] = true;
      }
      turn.add(g);
    }
    for (int i = 0; i < ms.length; i++) {
      if (!grouped[i]) turn.add(new ArrayList<>(List.of(i)));
    }
    for (int r = 0; r < ROUNDS; r++) {
      Collections.shuffle(turn, order);
      for (List<Integer> group : turn) {
        Collections.shuffle(group, order);
        for (int i : group) rounds[i][r] = ms[i].round();
      }
    }
    return new Figures(rounds);
  }

  static Figures nsPerCall(Measure... ms) {
    return nsPerCall(new int[0][], ms);
  }

  private static int[] group(int... indexes) {
    return indexes;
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
    platform.takePostedMessages();
  }

  /**
   * One row of the main table: our method, the literal one, the same through JNA's interface
   * mapping and its direct mapping, and its empty twin.
   */
  static final class Row {
    final String method;
    final Op ours;
    final Op literal;
    final Op jna;
    final Op jnaDirect;
    final Op floor;

    Row(String method, Op ours, Op literal, Op jna, Op jnaDirect, Op floor) {
      this.method = method;
      this.ours = ours;
      this.literal = literal;
      this.jna = jna;
      this.jnaDirect = jnaDirect;
      this.floor = floor;
    }
  }

  private static final int HANDLE_BATCH = 1000;
  private static final int POST_BATCH = 10_000;

  private static List<Row> rows(int printer, Pointer jnaPrinter, int job, int window, Pointer jnaWindow) {
    int[] handles = new int[HANDLE_BATCH];
    Pointer[] jnaHandles = new Pointer[HANDLE_BATCH];
    Pointer[] directHandles = new Pointer[HANDLE_BATCH];
    Chore openOurs = n -> { for (int i = 0; i < n; i++) handles[i] = Pallomet.openPrinter("Office"); };
    Chore closeOurs = n -> { for (int i = 0; i < n; i++) Pallomet.closePrinter(handles[i]); };
    Chore openLiteral = n -> { for (int i = 0; i < n; i++) handles[i] = Literal.openPrinter("Office"); };
    Chore closeLiteral = n -> { for (int i = 0; i < n; i++) Literal.closePrinter(handles[i]); };
    Chore openJna = n -> { for (int i = 0; i < n; i++) jnaHandles[i] = JnaWay.openPrinter("Office"); };
    Chore openDirect = n -> { for (int i = 0; i < n; i++) directHandles[i] = JnaDirect.openPrinter("Office"); };
    Chore closeJna = n -> { for (int i = 0; i < n; i++) JnaWay.closePrinter(jnaHandles[i]); };
    Chore closeDirect = n -> { for (int i = 0; i < n; i++) JnaDirect.closePrinter(directHandles[i]); };
    // Each timed batch of opens comes right after a batch opened and closed untimed, so that the
    // heap is in the same state for every way, whatever ran before it.
    Chore primeOurs = n -> { openOurs.run(n); closeOurs.run(n); };
    Chore primeLiteral = n -> { openLiteral.run(n); closeLiteral.run(n); };
    Chore primeJna = n -> { openJna.run(n); closeJna.run(n); };
    Chore primeDirect = n -> { openDirect.run(n); closeDirect.run(n); };
    Chore drain = n -> drainPosted();
    String windowClass = "InvoiceViewerMain";
    int pause = Pallomet.JOB_CONTROL_PAUSE;

    return List.of(
        new Row(
            "getDefaultPrinter",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Pallomet.getDefaultPrinter()); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Literal.getDefaultPrinter()); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getDefaultPrinter()); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaDirect.getDefaultPrinter()); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.string()); return s; })),
        new Row(
            "openPrinter",
            new Op(n -> { openOurs.run(n); return handles[0]; }, primeOurs, closeOurs, HANDLE_BATCH),
            new Op(n -> { openLiteral.run(n); return handles[0]; }, primeLiteral, closeLiteral, HANDLE_BATCH),
            new Op(n -> { openJna.run(n); return hash(jnaHandles[0]); }, primeJna, closeJna, HANDLE_BATCH),
            new Op(n -> { openDirect.run(n); return hash(directHandles[0]); }, primeDirect, closeDirect, HANDLE_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfString("Office"); return s; })),
        new Row(
            "closePrinter",
            new Op(n -> { closeOurs.run(n); return 0; }, openOurs, NOTHING, HANDLE_BATCH),
            new Op(n -> { closeLiteral.run(n); return 0; }, openLiteral, NOTHING, HANDLE_BATCH),
            new Op(n -> { closeJna.run(n); return 0; }, openJna, NOTHING, HANDLE_BATCH),
            new Op(n -> { closeDirect.run(n); return 0; }, openDirect, NOTHING, HANDLE_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Floor.booleanOfInt(printer)); return s; })),
        new Row(
            "getPrinterStatus",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getPrinterStatus(printer); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Literal.getPrinterStatus(printer); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getPrinterStatus(jnaPrinter); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaDirect.getPrinterStatus(jnaPrinter); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInt(printer); return s; })),
        new Row(
            "getNumJobs",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getNumJobs(printer); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Literal.getNumJobs(printer); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getNumJobs(jnaPrinter); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaDirect.getNumJobs(jnaPrinter); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInt(printer); return s; })),
        new Row(
            "getJobID",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getJobID(printer, 1); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Literal.getJobID(printer, 1); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getJobID(jnaPrinter, 1); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaDirect.getJobID(jnaPrinter, 1); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInts(printer, 1); return s; })),
        new Row(
            "getJobName",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Pallomet.getJobName(printer, job)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Literal.getJobName(printer, job)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getJobName(jnaPrinter, job)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaDirect.getJobName(jnaPrinter, job)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.stringOfInts(printer, job)); return s; })),
        new Row(
            "getJobStatus",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Pallomet.getJobStatus(printer, job); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Literal.getJobStatus(printer, job); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.getJobStatus(jnaPrinter, job); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaDirect.getJobStatus(jnaPrinter, job); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfInts(printer, job); return s; })),
        new Row(
            "setJob",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Pallomet.setJob(printer, job, pause)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Literal.setJob(printer, job, pause)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(JnaWay.setJob(jnaPrinter, job, pause)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(JnaDirect.setJob(jnaPrinter, job, pause)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Floor.booleanOfThreeInts(printer, job, pause)); return s; })),
        new Row(
            "findWindow",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Korrin.findWindow(windowClass); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Literal.findWindow(windowClass); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.findWindow(windowClass)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaDirect.findWindow(windowClass)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.intOfString(windowClass); return s; })),
        new Row(
            "getWindowText",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Korrin.getWindowText(window)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Literal.getWindowText(window)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaWay.getWindowText(jnaWindow)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(JnaDirect.getWindowText(jnaWindow)); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(Floor.stringOfInt(window)); return s; })),
        new Row(
            "sendMessage",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Korrin.sendMessage(window, Korrin.WM_NULL, i, 0); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Literal.sendMessage(window, Korrin.WM_NULL, i, 0); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaWay.sendMessage(jnaWindow, Korrin.WM_NULL, i, 0); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += JnaDirect.sendMessage(jnaWindow, Korrin.WM_NULL, i, 0); return s; }),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += Floor.longOfFourInts(window, Korrin.WM_NULL, i, 0); return s; })),
        new Row(
            "postMessage",
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Korrin.postMessage(window, Korrin.WM_USER, i, 0)); return s; },
                NOTHING, drain, POST_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Literal.postMessage(window, Korrin.WM_USER, i, 0)); return s; },
                NOTHING, drain, POST_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(JnaWay.postMessage(jnaWindow, Korrin.WM_USER, i, 0)); return s; },
                NOTHING, drain, POST_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(JnaDirect.postMessage(jnaWindow, Korrin.WM_USER, i, 0)); return s; },
                NOTHING, drain, POST_BATCH),
            new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += bit(Floor.booleanOfFourInts(window, Korrin.WM_USER, i, 0)); return s; })));
  }

  private static String ns(double v) {
    if (Double.isNaN(v)) return "n/a";
    return v < 100 ? String.format(Locale.ROOT, "%.1f", v) : String.format(Locale.ROOT, "%,.0f", v);
  }

  private static String text(int length) {
    return "p".repeat(length);
  }

  private static String size(int bytes) {
    return bytes >= 1024 && bytes % 1024 == 0 ? bytes / 1024 + " KiB" : String.format(Locale.ROOT, "%,d B", bytes);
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

  /** A target that a ratio of this run is held against; what missed it is printed at the end. */
  static final class Targets {
    private final List<String> missed = new ArrayList<>();
    private int checked;

    void atMost(String what, double ratio, double mark) {
      checked++;
      if (!(ratio <= mark)) missed.add(String.format(Locale.ROOT, "%s: %.2f (mark %.2f)", what, ratio, mark));
    }

    void atLeast(String what, double ratio, double mark) {
      checked++;
      if (!(ratio >= mark)) missed.add(String.format(Locale.ROOT, "%s: %.2f (mark %.2f)", what, ratio, mark));
    }

    void print() {
      System.out.printf("%nTargets: %d of %d met in this run%n", checked - missed.size(), checked);
      for (String m : missed) System.out.println("- missed: " + m);
    }
  }

  /** n calls of one method that answers a string or an int, for the tables by text. */
  private static Op strings(Supplier<String> call) {
    return new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += hash(call.get()); return s; });
  }

  private static Op ints(IntSupplier call) {
    return new Op(n -> { long s = 0; for (int i = 0; i < n; i++) s += call.getAsInt(); return s; });
  }

  /** openPrinter a batch at a time, the handles closed after the round; primed as in rows(). */
  private static Op opens(ToIntFunction<String> open, IntPredicate close, String name) {
    int[] handles = new int[HANDLE_BATCH];
    Chore openAll = n -> { for (int i = 0; i < n; i++) handles[i] = open.applyAsInt(name); };
    Chore closeAll = n -> { for (int i = 0; i < n; i++) close.test(handles[i]); };
    return new Op(
        n -> { openAll.run(n); return handles[0]; }, n -> { openAll.run(n); closeAll.run(n); }, closeAll, HANDLE_BATCH);
  }

  /** A text as the literal bridge hands it to the platform: its UTF-8 bytes and a zero, in native memory. */
  private static Pointer utf8(String text) {
    byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
    Memory memory = new Memory(bytes.length + 1);
    memory.write(0, bytes, 0, bytes.length);
    memory.setByte(bytes.length, (byte) 0);
    return memory;
  }

  /** The text whose code page bytes are the UTF-8 of this one: the name the literal bridge asks for. */
  private static String utf8InAnsi(String text) {
    return new String(text.getBytes(StandardCharsets.UTF_8), WINDOWS_1252);
  }

  /** A text as the platform holds it: its code page bytes and a zero, in native memory. */
  private static Pointer ansi(String text) {
    byte[] bytes = text.getBytes(WINDOWS_1252);
    Memory memory = new Memory(bytes.length + 1);
    memory.write(0, bytes, 0, bytes.length);
    memory.setByte(bytes.length, (byte) 0);
    return memory;
  }

  private static final Charset WINDOWS_1252 = Charset.forName("windows-1252");
  private static final int[] NAME_LENGTHS = {16, 64, 256, 1024, 2047};
  private static final int LONGEST_CLASS_NAME = 256;
  private static final int LONGEST_WINDOW_TEXT = 2047;
  private static final String UMLAUTS = "Grüße aus Köln, Büro Süd, Übergröße; ";

  private static String umlauts(int length) {
    return UMLAUTS.repeat(length / UMLAUTS.length() + 1).substring(0, length);
  }

  // The marks that every run checks, the same set each time.
  private static final double OURS_TO_LITERAL = 1.05;
  private static final double OURS_TO_LITERAL_64K = 1.10;
  private static final double OURS_TO_PLAIN = 1.20;
  private static final double JNA_TO_OURS = 2.0;

  /** Two measures' medians and their ratio with its spread, as table cells. */
  private static String cells(Figures f, int i, int j) {
    return ns(f.ns(i)) + " | " + ns(f.ns(j)) + " | " + f.spread(i, j);
  }

  /** Native memory holding the UTF-16 units of a text, as ours hands them to NewString. */
  private static Pointer utf16(String text) {
    Memory memory = new Memory(2L * text.length() + 2);
    memory.getByteBuffer(0, memory.size()).order(ByteOrder.nativeOrder()).asCharBuffer().put(text).put('\0');
    return memory;
  }

  public static void main(String[] args) throws Exception {
    NativeOp.program = args[0];
    String plotData = args.length > 1 ? args[1] : null;
    long started = System.nanoTime();
    Targets targets = new Targets();

    platform = TestPlatform.open();
    // The figures are the calls' own: without the reports of each open and close, or the journal.
    platform.allowHandleMisuse();
    platform.stopJournal();
    platform.addPrinter("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.setDefaultPrinter("Office");
    int job = platform.addJob("Office", "Quarterly report.pdf", Pallomet.JOB_STATUS_SPOOLING);
    platform.addJob("Office", "letter.txt", 0);
    int printer = Pallomet.openPrinter("Office");
    Pointer jnaPrinter = JnaWay.openPrinter("Office");
    int window = platform.addWindow("InvoiceViewerMain", "Invoices - Main view");
    Pointer jnaWindow = JnaWay.findWindow("InvoiceViewerMain");

    System.out.printf(
        "%s, run on %d core(s); %s %s (%s); JNA %s; nanoseconds per call, median of %d timed rounds after"
            + " warm-up; each ratio the median of the ratios of rounds taken back to back, (quartiles)%n%n",
        cpu(),
        Runtime.getRuntime().availableProcessors(),
        System.getProperty("java.vm.name"),
        System.getProperty("java.version"),
        System.getProperty("os.arch"),
        com.sun.jna.Native.VERSION,
        ROUNDS);

    System.out.println(
        "| method | ours | literal | ours/literal | JNA interface | interface/ours | JNA direct | direct/ours"
            + " | faster JNA/ours | empty native method | C++ platform calls |");
    System.out.println("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
    for (Row row : rows(printer, jnaPrinter, job, window, jnaWindow)) {
      Figures f =
          nsPerCall(new int[][] {group(0, 1, 2, 3)}, row.ours, row.literal, row.jna, row.jnaDirect, row.floor,
              new NativeOp(row.method));
      int faster = f.faster(2, 3);
      System.out.printf(
          "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |%n",
          row.method, ns(f.ns(0)), ns(f.ns(1)), f.spread(0, 1), ns(f.ns(2)), f.spread(2, 0), ns(f.ns(3)),
          f.spread(3, 0), f.spread(faster, 0), ns(f.ns(4)), ns(f.ns(5)));
      targets.atMost(row.method + " ours/literal", f.ratio(0, 1), OURS_TO_LITERAL);
      targets.atLeast(row.method + " faster JNA/ours", f.ratio(faster, 0), JNA_TO_OURS);
    }
    Pallomet.closePrinter(printer);
    JnaWay.closePrinter(jnaPrinter);
    drainPosted();

    System.out.println();
    System.out.println("Text length: the default printer's name and a job's document name, in ASCII bytes");
    System.out.println();
    System.out.println(
        "| bytes | method | ours | literal | ours/literal | JNA interface | interface/ours | JNA direct"
            + " | direct/ours |");
    System.out.println("|---:|---|---:|---:|---:|---:|---:|---:|---:|");
    StringBuilder making = new StringBuilder();
    StringBuilder plot =
        new StringBuilder(
            "# bytes, then for getJobName and getDefaultPrinter each: ours, JNA interface, JNA direct,"
                + " each as median q1 q3 (ns)\n");
    for (int length : TEXT_LENGTHS) {
      platform.reset();
      platform.addPrinter("Office", 0);
      platform.setDefaultPrinter(text(length));
      int longJob = platform.addJob("Office", text(length), 0);
      int p = Pallomet.openPrinter("Office");
      Pointer jp = JnaWay.openPrinter("Office");
      Pointer bytes = utf8(text(length));
      byte[] javaBytes = text(length).getBytes(StandardCharsets.US_ASCII);
      Figures m =
          nsPerCall(
              new int[][] {group(0, 1, 2, 3), group(4, 5, 6, 7), group(8, 9, 10)},
              strings(() -> Pallomet.getJobName(p, longJob)),
              strings(() -> Literal.getJobName(p, longJob)),
              strings(() -> JnaWay.getJobName(jp, longJob)),
              strings(() -> JnaDirect.getJobName(jp, longJob)),
              strings(Pallomet::getDefaultPrinter),
              strings(Literal::getDefaultPrinter),
              strings(JnaWay::getDefaultPrinter),
              strings(JnaDirect::getDefaultPrinter),
              strings(() -> Floor.newStringAt(Pointer.nativeValue(bytes))),
              strings(() -> bytes.getString(0)),
              strings(() -> new String(javaBytes, StandardCharsets.UTF_8)));
      plot.append(length);
      String[] methods = {"getJobName", "getDefaultPrinter"};
      for (int k = 0; k < 2; k++) {
        int o = 4 * k;
        System.out.printf(
            "| %s | %s | %s | %s | %s | %s | %s |%n",
            size(length), methods[k], cells(m, o, o + 1), ns(m.ns(o + 2)), m.spread(o + 2, o), ns(m.ns(o + 3)),
            m.spread(o + 3, o));
        for (int i : new int[] {o, o + 2, o + 3}) {
          plot.append(String.format(Locale.ROOT, " %.1f %.1f %.1f", m.ns(i), m.quartile(i, 0.25), m.quartile(i, 0.75)));
        }
        double mark = length <= 2048 ? OURS_TO_LITERAL : length >= 65536 ? OURS_TO_LITERAL_64K : Double.NaN;
        if (!Double.isNaN(mark)) targets.atMost(methods[k] + " " + size(length) + " ours/literal", m.ratio(o, o + 1), mark);
      }
      plot.append('\n');
      making.append(String.format("| %s | %s | %s | %s |%n", size(length), ns(m.ns(8)), ns(m.ns(9)), ns(m.ns(10))));
      Pallomet.closePrinter(p);
      JnaWay.closePrinter(jp);
    }
    if (plotData != null) Files.write(Paths.get(plotData), plot.toString().getBytes(StandardCharsets.US_ASCII));

    System.out.println();
    System.out.println(
        "Making the Java string alone, from the same ASCII bytes: the JVM's NewStringUTF (what ours and literal"
            + " call), JNA's Pointer.getString (what both JNA ways call), and Java's own decoding of a byte[]"
            + " (what getString does after copying the bytes)");
    System.out.println();
    System.out.println("| bytes | NewStringUTF | JNA getString | new String(byte[], UTF-8) |");
    System.out.println("|---:|---:|---:|---:|");
    System.out.print(making);

    System.out.println();
    System.out.println("Names and window text by length, in ASCII bytes (a class name holds at most 256)");
    System.out.println();
    System.out.println(
        "| bytes | openPrinter ours | literal | ours/literal | findWindow ours | literal | ours/literal"
            + " | getWindowText ours | literal | ours/literal |");
    System.out.println("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
    for (int length : NAME_LENGTHS) {
      platform.reset();
      platform.addPrinter(text(length), 0);
      String className = text(Math.min(length, LONGEST_CLASS_NAME));
      int w = platform.addWindow(className, text(length));
      boolean classFits = length <= LONGEST_CLASS_NAME;
      Figures m =
          nsPerCall(
              new int[][] {group(0, 1), group(2, 3), group(4, 5)},
              opens(Pallomet::openPrinter, Pallomet::closePrinter, text(length)),
              opens(Literal::openPrinter, Literal::closePrinter, text(length)),
              ints(() -> Korrin.findWindow(className)),
              ints(() -> Literal.findWindow(className)),
              strings(() -> Korrin.getWindowText(w)),
              strings(() -> Literal.getWindowText(w)));
      System.out.printf(
          "| %s | %s | %s | %s |%n",
          size(length), cells(m, 0, 1), classFits ? cells(m, 2, 3) : "n/a | n/a | n/a", cells(m, 4, 5));
      targets.atMost("openPrinter " + size(length) + " ours/literal", m.ratio(0, 1), OURS_TO_LITERAL);
      // The longest class name is 256: the rows beyond it have no findWindow, in every run.
      if (classFits) targets.atMost("findWindow " + size(length) + " ours/literal", m.ratio(2, 3), OURS_TO_LITERAL);
      targets.atMost("getWindowText " + size(length) + " ours/literal", m.ratio(4, 5), OURS_TO_LITERAL);
    }

    System.out.println();
    System.out.println(
        "Beyond ASCII: Windows-1252 text with umlauts. plain: the plainest bridge that gets it right (plain.cpp),"
            + " the floor for such text. The literal bridge gets it wrong (it hands the platform's bytes to"
            + " NewStringUTF and Java's bytes to the platform); ours/literal is the price of getting it right");
    System.out.println();
    System.out.println("| method | characters | ours | plain | ours/plain | literal | ours/literal |");
    System.out.println("|---|---:|---:|---:|---:|---:|---:|");
    StringBuilder strings = new StringBuilder();
    for (int length : new int[] {UMLAUTS.length(), LONGEST_WINDOW_TEXT}) {
      String t = umlauts(length);
      String className = umlauts(Math.min(length, LONGEST_CLASS_NAME));
      platform.reset();
      // Each bridge finds what it asks for: ours and plain by the code page's bytes, the literal one by Java's.
      platform.addPrinter(t, 0);
      platform.addPrinter(utf8InAnsi(t), 0);
      platform.setDefaultPrinter(t);
      platform.addPrinter("Office", 0);
      int textJob = platform.addJob("Office", t, 0);
      int w = platform.addWindow(className, t);
      platform.addWindow(utf8InAnsi(className), t);
      int p = Pallomet.openPrinter("Office");
      boolean classFits = length <= LONGEST_CLASS_NAME;
      // What each bridge hands the JVM: ours and plain the UTF-16 units, the literal one the code page's bytes.
      Pointer units = utf16(t);
      Pointer literalHandsOver = ansi(t);
      Pointer modified = utf8(t);
      Figures m =
          nsPerCall(
              new int[][] {group(0, 1, 2), group(3, 4, 5), group(6, 7, 8), group(9, 10, 11), group(12, 13, 14)},
              strings(Pallomet::getDefaultPrinter),
              strings(Plain::getDefaultPrinter),
              strings(Literal::getDefaultPrinter),
              opens(Pallomet::openPrinter, Pallomet::closePrinter, t),
              opens(Plain::openPrinter, Pallomet::closePrinter, t),
              opens(Literal::openPrinter, Literal::closePrinter, t),
              strings(() -> Pallomet.getJobName(p, textJob)),
              strings(() -> Plain.getJobName(p, textJob)),
              strings(() -> Literal.getJobName(p, textJob)),
              ints(() -> Korrin.findWindow(className)),
              ints(() -> Plain.findWindow(className)),
              ints(() -> Literal.findWindow(className)),
              strings(() -> Korrin.getWindowText(w)),
              strings(() -> Plain.getWindowText(w)),
              strings(() -> Literal.getWindowText(w)),
              strings(() -> Floor.newStringOfUnits(Pointer.nativeValue(units), t.length())),
              strings(() -> Floor.newStringAt(Pointer.nativeValue(modified))),
              strings(() -> Floor.newStringAt(Pointer.nativeValue(literalHandsOver))));
      String[] methods = {"getDefaultPrinter", "openPrinter", "getJobName", "findWindow", "getWindowText"};
      for (int i = 0; i < methods.length; i++) {
        // The longest class name is 256: findWindow has no row at 2,047, in every run.
        if (methods[i].equals("findWindow") && !classFits) continue;
        int o = 3 * i;
        System.out.printf(
            "| %s | %,d | %s | %s | %s |%n", methods[i], length, cells(m, o, o + 1), ns(m.ns(o + 2)), m.spread(o, o + 2));
        targets.atMost(methods[i] + " " + length + " characters beyond ASCII ours/plain", m.ratio(o, o + 1), OURS_TO_PLAIN);
      }
      strings.append(String.format("| %,d | %s | %s | %s |%n", length, ns(m.ns(15)), ns(m.ns(16)), ns(m.ns(17))));
      Pallomet.closePrinter(p);
    }
    System.out.println();
    System.out.println(
        "Making the Java string alone of that text: from its UTF-16 units (NewString, what ours and plain call),"
            + " from its modified UTF-8 (NewStringUTF of the right bytes), and from the code page's bytes"
            + " (NewStringUTF of the literal bridge's wrong bytes)");
    System.out.println();
    System.out.println("| characters | NewString of the units | NewStringUTF of modified UTF-8 | NewStringUTF of the code page's bytes |");
    System.out.println("|---:|---:|---:|---:|");
    System.out.print(strings);

    System.out.println();
    System.out.printf("Queue position: getJobID in a queue of %,d jobs%n%n", QUEUE_LENGTH);
    System.out.println("| position | ours | JNA interface | interface/ours | JNA direct | direct/ours | C++ |");
    System.out.println("|---:|---:|---:|---:|---:|---:|---:|");
    platform.reset();
    platform.addPrinter("Office", 0);
    for (int i = 0; i < QUEUE_LENGTH; i++) platform.addJob("Office", "document " + i + ".pdf", 0);
    int p = Pallomet.openPrinter("Office");
    Pointer jp = JnaWay.openPrinter("Office");
    for (int position : QUEUE_POSITIONS) {
      Figures m =
          nsPerCall(
              new int[][] {group(0, 1, 2)},
              ints(() -> Pallomet.getJobID(p, position)),
              ints(() -> JnaWay.getJobID(jp, position)),
              ints(() -> JnaDirect.getJobID(jp, position)),
              new NativeOp("getJobID/" + position));
      System.out.printf(
          "| %,d | %s | %s | %s | %s | %s | %s |%n", position, ns(m.ns(0)), ns(m.ns(1)), m.spread(1, 0), ns(m.ns(2)),
          m.spread(2, 0), ns(m.ns(3)));
    }
    Pallomet.closePrinter(p);
    JnaWay.closePrinter(jp);

    targets.print();
    System.out.printf("%n(Java part took %.0f s)%n", (System.nanoTime() - started) / 1e9);
  }
}
