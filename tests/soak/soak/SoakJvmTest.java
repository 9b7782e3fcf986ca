package soak;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/**
 * A million mixed calls of all thirteen methods in one JVM. Whatever a call keeps on the native side
 * (a block not freed, characters not given back, a printer handle or a module reference not
 * released) adds up over a million calls and shows in resident memory or in the stand-in's counters.
 */
@ExtendWith(TestPlatformExtension.class)
class SoakJvmTest {
  private TestPlatform platform;

  private static final int WARM_UP_CALLS = 200_000;
  private static final int MEASURED_CALLS = 1_000_000;
  private static final long MAX_GROWTH_KIB = 4 * 1024;
  private static final int CALLS_PER_ROUND = 16;
  private static final int ROUNDS_PER_DRAIN = 1000;

  private static final String TITLE = "Invoices - Main view";

  private int[] jobs;
  private int window;
  private boolean paused; // the third job, as the last setJob left it
  private String firstMismatch = "";
  private long mismatches;

  private void expect(boolean right, String what) {
    if (!right && mismatches++ == 0) firstMismatch = what;
  }

  /** Each call of every method once or more, its answer checked: CALLS_PER_ROUND calls. */
  private void round(int k) {
    expect("Office".equals(Pallomet.getDefaultPrinter()), "getDefaultPrinter");
    int printer = Pallomet.openPrinter("Office");
    expect(printer != 0, "openPrinter");
    expect(Pallomet.getPrinterStatus(printer) == Pallomet.PRINTER_STATUS_PRINTING, "getPrinterStatus");
    expect(Pallomet.getNumJobs(printer) == jobs.length, "getNumJobs");
    int position = k % (jobs.length + 1); // one past the end holds no job
    int expectedId = position < jobs.length ? jobs[position] : 0;
    expect(Pallomet.getJobID(printer, position) == expectedId, "getJobID at " + position);
    String name = Pallomet.getJobName(printer, jobs[k % 2]);
    expect(k % 2 == 0 ? "report.pdf".equals(name) : name == null, "getJobName");
    int status = Pallomet.JOB_STATUS_SPOOLING | (paused ? Pallomet.JOB_STATUS_PAUSED : 0);
    expect(Pallomet.getJobStatus(printer, jobs[2]) == status, "getJobStatus");
    int command = paused ? Pallomet.JOB_CONTROL_RESUME : Pallomet.JOB_CONTROL_PAUSE;
    expect(Pallomet.setJob(printer, jobs[2], command), "setJob");
    paused = !paused;
    expect(Pallomet.closePrinter(printer), "closePrinter");
    expect(!Pallomet.closePrinter(printer), "closePrinter of a spent handle");
    expect(Pallomet.openPrinter("Nowhere") == 0, "openPrinter of no printer");

    expect(Korrin.findWindow("SoakMain") == window, "findWindow");
    expect(TITLE.equals(Korrin.getWindowText(window)), "getWindowText");
    expect(Korrin.getWindowText(0).isEmpty(), "getWindowText of no window");
    expect(Korrin.sendMessage(window, Korrin.WM_NULL, k, -k) == 0, "sendMessage");
    expect(Korrin.postMessage(window, Korrin.WM_USER, k, -k), "postMessage");
  }

  private void run(int calls) {
    int rounds = calls / CALLS_PER_ROUND;
    for (int k = 0; k < rounds; k++) {
      round(k);
      if ((k + 1) % ROUNDS_PER_DRAIN == 0) drainPosted(ROUNDS_PER_DRAIN);
    }
    drainPosted(rounds % ROUNDS_PER_DRAIN);
  }

  // Posted messages stay queued in the stand-in until taken; they are not the bridge's to free.
  private void drainPosted(int expected) {
    int taken = platform.takePostedMessages().size();
    expect(taken == expected, "posted messages queued");
  }

  private static long residentKib() throws IOException {
    for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
      if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
    }
    throw new IOException("no VmRSS in /proc/self/status");
  }

  private static long settledResidentKib() throws Exception {
    System.gc();
    Thread.sleep(200);
    return residentKib();
  }

  @Test
  void millionMixedCallsKeepMemoryAndCountersLevel(TestPlatform platform) throws Exception {
    this.platform = platform;
    platform.allowHandleMisuse();  // every round closes a handle twice
    platform.addPrinter("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.setDefaultPrinter("Office");
    jobs =
        new int[] {
          platform.addJob("Office", "report.pdf", 0),
          platform.addJob("Office", null, 0),
          platform.addJob("Office", "letter.txt", Pallomet.JOB_STATUS_SPOOLING),
        };
    window = platform.addWindow("SoakMain", TITLE);
    int handlesBefore = platform.openPrinterHandles();
    int referencesBefore = platform.moduleReferences();

    run(WARM_UP_CALLS);
    long before = settledResidentKib();
    long started = System.nanoTime();
    run(MEASURED_CALLS);
    double seconds = (System.nanoTime() - started) / 1e9;
    long after = settledResidentKib();

    System.out.printf(
        "soak: %d calls in %.2f s; VmRSS %d KiB after warm-up, %d KiB at the end, growth %d KiB%n",
        MEASURED_CALLS, seconds, before, after, after - before);
    assertEquals("", firstMismatch, mismatches + " wrong answers; the first");
    assertEquals(handlesBefore, platform.openPrinterHandles(), "open printer handles");
    assertEquals(referencesBefore, platform.moduleReferences(), "spooler module references");
    assertTrue(
        after - before <= MAX_GROWTH_KIB,
        "resident memory grew by " + (after - before) + " KiB over " + MEASURED_CALLS + " calls");
  }
}
