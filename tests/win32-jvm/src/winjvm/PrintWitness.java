package winjvm;

import java.nio.charset.Charset;
import javax.print.PrintService;
import javax.print.PrintServiceLookup;
import javax.print.attribute.standard.QueuedJobCount;
import pallomet.Pallomet;

/** javax.print in the same JVM as a witness that knows the spooler by its own calls. */
final class PrintWitness {
  private PrintWitness() {}

  /** Whether a name crosses the ANSI code page whole; one that cannot is refused by the bridge. */
  static boolean sendable(String name) {
    return Charset.forName(System.getProperty("sun.jnu.encoding")).newEncoder().canEncode(name);
  }

  static void run(Cases cases) {
    String fixtureDefault = System.getenv("WINE_TEST_DEFAULT_PRINTER");
    cases.run("getDefaultPrinter() is javax.print's default, the print server's " + fixtureDefault, () -> {
      PrintService witness = PrintServiceLookup.lookupDefaultPrintService();
      Cases.check(witness != null, "javax.print has no default printer");
      Cases.equal(fixtureDefault, witness.getName(), "javax.print's default");
      Cases.equal(Windows.throughCodePage(witness.getName()), Pallomet.getDefaultPrinter(), "getDefaultPrinter()");
    });
    PrintService[] services = PrintServiceLookup.lookupPrintServices(null, null);
    cases.run("javax.print lists the print server's printers", () ->
        Cases.check(services.length >= 7, services.length + " printers listed"));
    for (PrintService service : services) {
      String name = service.getName();
      boolean sendable = sendable(name);
      cases.run("openPrinter(" + name + ") " + (sendable ? "opens; getNumJobs is QueuedJobCount"
          : "is refused outside the code page"), () -> {
        int printer = Pallomet.openPrinter(name);
        if (!sendable) {
          Cases.equal(0, printer, "openPrinter");
          return;
        }
        Cases.check(printer != 0, "openPrinter failed");
        try {
          QueuedJobCount count = service.getAttribute(QueuedJobCount.class);
          Cases.equal(count == null ? null : count.getValue(), Pallomet.getNumJobs(printer), "getNumJobs");
        } finally {
          Cases.check(Pallomet.closePrinter(printer), "closePrinter failed");
        }
      });
    }
    cases.run("a job that javax.print holds open is found by its id through getJobName", () -> {
      String printerName = System.getenv("WINE_TEST_SECOND_PRINTER");
      String jobName = "held-" + Long.toHexString(System.nanoTime());
      try (HeldJob job = new HeldJob(printerName, jobName)) {
        Cases.equal(jobName, Pallomet.getJobName(job.printer, job.id), "getJobName");
        Cases.check(job.finish(), "javax.print did not finish the job");
      }
    });
  }
}
