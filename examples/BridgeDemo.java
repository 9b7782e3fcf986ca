import pallomet.Pallomet;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.WindowAnswer;
import korrin.Korrin;

/**
 * A small Java program using the bridges, run on the host build. Another program's printers and
 * window are set up in the test kit's platform first, as they would already exist on Windows.
 */
public final class BridgeDemo {
  private static final WindowAnswer answer = (hwnd, msg, wParam, lParam) -> msg == Korrin.WM_GETTEXTLENGTH ? 14 : -1;

  public static void main(String[] args) {
    try (TestPlatform platform = TestPlatform.open()) {
      setUpOtherPrograms(platform);
      printQueue();
      window();
    }
  }

  private static void setUpOtherPrograms(TestPlatform platform) {
    platform.addPrinter("Office Laser", Pallomet.PRINTER_STATUS_PRINTING);
    platform.addPrinter("Label Printer", 0);
    platform.setDefaultPrinter("Office Laser");
    platform.addJob("Office Laser", "Quarterly report.pdf", Pallomet.JOB_STATUS_PRINTING);
    platform.addJob("Office Laser", "Invoice 2041.docx", Pallomet.JOB_STATUS_SPOOLING);
    platform.addJob("Office Laser", null, 0);
    int window = platform.addWindow("LedgerMainWindow", "Ledger - March");
    platform.answerMessages(window, answer);
    System.out.println("platform: printers \"Office Laser\" (the default, three jobs queued) and"
        + " \"Label Printer\"; a window of class \"LedgerMainWindow\"");
    System.out.println();
  }

  private static void printQueue() {
    String name = Pallomet.getDefaultPrinter();
    step("getDefaultPrinter()", quoted(name));
    if (name == null) return;
    int printer = Pallomet.openPrinter(name);
    step("openPrinter(" + quoted(name) + ")", hex(printer));
    if (printer == 0) return;
    // The handle is ours until closePrinter, and is closed once, whatever happens in between.
    try {
      walkQueue(printer);
    } finally {
      step("closePrinter(printer)", Pallomet.closePrinter(printer) + " (the handle is spent)");
    }
  }

  private static void walkQueue(int printer) {
    step("getPrinterStatus(printer)", hex(Pallomet.getPrinterStatus(printer)) + " (printing)");
    int count = Pallomet.getNumJobs(printer);
    step("getNumJobs(printer)", count);
    int first = 0;
    for (int position = 0; position < count; position++) {
      int job = Pallomet.getJobID(printer, position);
      if (position == 0) first = job;
      step("getJobID(printer, " + position + ")", job);
      step("  getJobName(printer, " + job + ")", quoted(Pallomet.getJobName(printer, job)));
      step("  getJobStatus(printer, " + job + ")", hex(Pallomet.getJobStatus(printer, job)));
    }
    step("getJobID(printer, " + count + ")", Pallomet.getJobID(printer, count) + " (no job there)");
    step("setJob(printer, " + first + ", PAUSE)", Pallomet.setJob(printer, first, Pallomet.JOB_CONTROL_PAUSE));
    step("getJobStatus(printer, " + first + ")", hex(Pallomet.getJobStatus(printer, first)) + " (paused bit set)");
    step("setJob(printer, " + first + ", RESUME)", Pallomet.setJob(printer, first, Pallomet.JOB_CONTROL_RESUME));
    step("getJobStatus(printer, " + first + ")", hex(Pallomet.getJobStatus(printer, first)));
  }

  private static void window() {
    System.out.println();
    int window = Korrin.findWindow("LedgerMainWindow");
    step("findWindow(\"LedgerMainWindow\")", hex(window));
    step("getWindowText(window)", quoted(Korrin.getWindowText(window)));
    // Bytes of the ANSI code page, at least the title's length: the platform may answer more.
    step("sendMessage(window, WM_GETTEXTLENGTH, 0, 0)",
        Korrin.sendMessage(window, Korrin.WM_GETTEXTLENGTH, 0, 0) + " (bytes, at least the title's)");
    step("sendMessage(window, WM_USER, 0, 0)", Korrin.sendMessage(window, Korrin.WM_USER, 0, 0));
    step("postMessage(window, WM_USER + 1, 7, -7)", Korrin.postMessage(window, Korrin.WM_USER + 1, 7, -7));
    step("findWindow(\"NoSuchClass\")", Korrin.findWindow("NoSuchClass"));
  }

  private static void step(String call, Object result) {
    System.out.printf("%-46s -> %s%n", call, result);
  }

  private static String hex(int value) {
    return String.format("0x%08X", value);
  }

  private static String quoted(String s) {
    return s == null ? "null" : "\"" + s + "\"";
  }
}
