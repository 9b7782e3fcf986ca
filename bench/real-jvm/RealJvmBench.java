import java.awt.Frame;
import java.util.Arrays;
import java.util.Locale;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * Nanoseconds per call of each method inside a real 32-bit Windows JVM, from the jar that ships,
 * beside a native call of the JDK's own (StrictMath.sin) for scale. Each method takes its rounds
 * in turn with the others; a figure is the median of its rounds, with their quartiles. Prints a
 * Markdown table, then the same figures as "plot" lines; asserts nothing.
 * Arguments: [short] (three short rounds, to show that it still runs).
 */
public final class RealJvmBench {
  private RealJvmBench() {}

  interface Calls {
    long run(int n);
  }

  static volatile long sink;

  static final class Measure {
    final String method;
    final Calls calls;
    int n = 1;
    double[] rounds;

    Measure(String method, Calls calls) {
      this.method = method;
      this.calls = calls;
    }

    double round(int count) {
      long start = System.nanoTime();
      sink += calls.run(count);
      return (double) (System.nanoTime() - start) / count;
    }

    /** Warms up, and picks the calls of one round of about roundNs. */
    void warmUp(long warmNs, long roundNs) {
      long until = System.nanoTime() + warmNs;
      int count = 1;
      do {
        double perCall = round(count);
        if (perCall * count < roundNs / 4 && count < 1 << 24) count *= 2;
        n = (int) Math.max(1, Math.min(1 << 24, roundNs / Math.max(perCall, 1)));
      } while (System.nanoTime() < until);
    }
  }

  private static double quantile(double[] sorted, double q) {
    return sorted[(int) Math.round(q * (sorted.length - 1))];
  }

  private static String ns(double v) {
    return v < 100 ? String.format(Locale.ROOT, "%.1f", v) : String.format(Locale.ROOT, "%,.0f", v);
  }

  private static int bit(boolean b) {
    return b ? 1 : 0;
  }

  public static void main(String[] args) throws Exception {
    boolean brief = args.length > 0 && args[0].equals("short");
    int rounds = brief ? 3 : 21;
    long roundNs = brief ? 2_000_000L : 40_000_000L;
    long warmNs = brief ? 5_000_000L : 300_000_000L;

    // The fixture's printers: the default one, opened once for the queries.
    final String name = Pallomet.getDefaultPrinter();
    final int printer = name != null ? Pallomet.openPrinter(name) : 0;
    // A window of this JVM's own: a frame whose native window exists without being shown.
    Frame frame = new Frame("Invoices - Main view");
    frame.addNotify();
    final int window = Korrin.findWindow("SunAwtFrame");
    final int[] handles = new int[64];

    Measure[] ms = {
      new Measure("StrictMath.sin (a JDK native call)", n -> {
        double s = 0;
        // Small arguments: the sine of a large one takes a slow argument reduction.
        for (int i = 0; i < n; i++) s += StrictMath.sin((i & 1023) * 1e-3);
        return (long) s;
      }),
      new Measure("getDefaultPrinter", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Pallomet.getDefaultPrinter().length();
        return s;
      }),
      // Each opened handle is closed in the same round: a batch at a time, both timed.
      new Measure("openPrinter + closePrinter", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) {
          int h = Pallomet.openPrinter(name);
          s += bit(Pallomet.closePrinter(h));
        }
        return s;
      }),
      new Measure("closePrinter (no such handle)", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += bit(Pallomet.closePrinter(0));
        return s;
      }),
      new Measure("getPrinterStatus", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Pallomet.getPrinterStatus(printer);
        return s;
      }),
      new Measure("getNumJobs", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Pallomet.getNumJobs(printer);
        return s;
      }),
      new Measure("getJobID", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Pallomet.getJobID(printer, 0);
        return s;
      }),
      new Measure("getJobName (no such job)", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Pallomet.getJobName(printer, 1) == null ? 0 : 1;
        return s;
      }),
      new Measure("getJobStatus (no such job)", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Pallomet.getJobStatus(printer, 1);
        return s;
      }),
      new Measure("setJob (no such job)", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += bit(Pallomet.setJob(printer, 1, Pallomet.JOB_CONTROL_PAUSE));
        return s;
      }),
      new Measure("findWindow", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Korrin.findWindow("SunAwtFrame");
        return s;
      }),
      new Measure("getWindowText", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Korrin.getWindowText(window).length();
        return s;
      }),
      new Measure("sendMessage (to the frame's thread)", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += Korrin.sendMessage(window, Korrin.WM_NULL, i, 0);
        return s;
      }),
      new Measure("postMessage (to the frame's thread)", n -> {
        long s = 0;
        for (int i = 0; i < n; i++) s += bit(Korrin.postMessage(window, Korrin.WM_NULL, i, 0));
        return s;
      }),
    };
    for (Measure m : ms) {
      m.warmUp(warmNs, roundNs);
      m.rounds = new double[rounds];
    }
    // In turns, so that a slow spell of the machine falls on every method alike.
    for (int r = 0; r < rounds; r++) {
      for (Measure m : ms) m.rounds[r] = m.round(m.n);
    }
    frame.dispose();
    if (printer != 0) Pallomet.closePrinter(printer);

    System.out.printf(
        "%s %s (%s), %s; default printer %s; nanoseconds per call, median of %d rounds [quartiles]%n%n",
        System.getProperty("java.vm.name"), System.getProperty("java.version"), System.getProperty("os.arch"),
        System.getProperty("os.name"), name, rounds);
    System.out.println("| method | ns per call | quartiles | StrictMath.sin calls |");
    System.out.println("|---|---:|---:|---:|");
    double scale = Double.NaN;
    StringBuilder plot = new StringBuilder();
    for (Measure m : ms) {
      double[] sorted = m.rounds.clone();
      Arrays.sort(sorted);
      double median = quantile(sorted, 0.5), low = quantile(sorted, 0.25), high = quantile(sorted, 0.75);
      if (Double.isNaN(scale)) scale = median;
      System.out.printf(
          Locale.ROOT, "| %s | %s | %s to %s | %,.1f |%n", m.method, ns(median), ns(low), ns(high), median / scale);
      plot.append(String.format(Locale.ROOT, "plot \"%s\" %.1f %.1f %.1f%n", m.method, median, low, high));
    }
    System.out.print(plot);
  }
}
