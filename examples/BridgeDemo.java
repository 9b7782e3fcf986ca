import korrin.Korrin;
import pallomet.Pallomet;
import standin.StandIn;

/**
 * A small Java program using the bridges, run on the host build. Another program's printers and
 * window are set up in the stand-in platform first, as they would already exist on Windows.
 */
public final class BridgeDemo {
  private static final StandIn platform = StandIn.INSTANCE;
  // Kept referenced while set: the stand-in calls it for every message sent to the window.
  private static final StandIn.WindowAnswer answer =
      (hwnd, msg, wParam, lParam, context) -> msg == Korrin.WM_GETTEXTLENGTH ? 14 : -1;

  public static void main(String[] args) {
    setUpOtherPrograms();
    printQueue();
    window();
  }

  private static void setUpOtherPrograms() {
    platform.standin_add_printer("Office Laser", Pallomet.PRINTER_STATUS_PRINTING);
    platform.standin_add_printer("Label Printer", 0);
    platform.standin_set_default_printer("Office Laser");
    platform.standin_add_job("Office Laser", "Quarterly report.pdf", Pallomet.JOB_STATUS_PRINTING);
    platform.standin_add_job("Office Laser", "Invoice 2041.docx", Pallomet.JOB_STATUS_SPOOLING);
    platform.standin_add_job("Office Laser", null, 0);
    int window = platform.standin_add_window("LedgerMainWindow", "Ledger - March");
    platform.standin_set_window_answer(window, answer, null);
    System.out.println("stand-in: printers \"Office Laser\" (the default, three jobs queued) and"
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
    step("sendMessage(window, WM_GETTEXTLENGTH, 0, 0)", Korrin.sendMessage(window, Korrin.WM_GETTEXTLENGTH, 0, 0));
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
