import pallomet.Pallomet;
import standin.StandIn;

/**
 * A small Java program using the bridges, run on the host build. Another program's printers and
 * windows are set up in the stand-in platform first, as they would already exist on Windows.
 */
public final class BridgeDemo {
  public static void main(String[] args) {
    StandIn platform = StandIn.INSTANCE;
    setUpPrinters(platform);
    printQueue();
  }

  private static void setUpPrinters(StandIn platform) {
    platform.standin_add_printer("Office Laser", Pallomet.PRINTER_STATUS_PRINTING);
    platform.standin_add_printer("Label Printer", 0);
    platform.standin_set_default_printer("Office Laser");
    platform.standin_add_job("Office Laser", "Quarterly report.pdf", Pallomet.JOB_STATUS_PRINTING);
    platform.standin_add_job("Office Laser", "Invoice 2041.docx", Pallomet.JOB_STATUS_SPOOLING);
    platform.standin_add_job("Office Laser", null, 0);
    System.out.println("(stand-in: printers \"Office Laser\" (default) and \"Label Printer\", three jobs queued)");
  }

  private static void printQueue() {
    String name = Pallomet.getDefaultPrinter();
    System.out.println("getDefaultPrinter()            -> \"" + name + "\"");
    int printer = Pallomet.openPrinter(name);
    System.out.printf("openPrinter(\"%s\")     -> 0x%08X%n", name, printer);
    System.out.printf("getPrinterStatus(printer)      -> 0x%08X%n", Pallomet.getPrinterStatus(printer));
    int count = Pallomet.getNumJobs(printer);
    System.out.println("getNumJobs(printer)            -> " + count);
    int first = 0;
    for (int position = 0; position < count; position++) {
      int job = Pallomet.getJobID(printer, position);
      if (position == 0) first = job;
      System.out.printf(
          "  position %d: getJobID -> %d, getJobName -> %s, getJobStatus -> 0x%08X%n",
          position, job, quoted(Pallomet.getJobName(printer, job)), Pallomet.getJobStatus(printer, job));
    }
    System.out.println("getJobID(printer, " + count + ")          -> " + Pallomet.getJobID(printer, count));
    System.out.println(
        "setJob(" + first + ", PAUSE)               -> " + Pallomet.setJob(printer, first, Pallomet.JOB_CONTROL_PAUSE));
    System.out.printf("getJobStatus(printer, %d)      -> 0x%08X (paused bit set)%n", first, Pallomet.getJobStatus(printer, first));
    System.out.println(
        "setJob(" + first + ", RESUME)              -> " + Pallomet.setJob(printer, first, Pallomet.JOB_CONTROL_RESUME));
    System.out.printf("getJobStatus(printer, %d)      -> 0x%08X%n", first, Pallomet.getJobStatus(printer, first));
    System.out.println("closePrinter(printer)          -> " + Pallomet.closePrinter(printer));
    System.out.println("closePrinter(printer) again    -> " + Pallomet.closePrinter(printer) + " (spent handle)");
  }

  private static String quoted(String s) {
    return s == null ? "null" : "\"" + s + "\"";
  }
}
