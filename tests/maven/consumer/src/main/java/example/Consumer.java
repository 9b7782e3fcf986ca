package example;

import korrin.Korrin;
import pallomet.Pallomet;

/** Counts the default printer's jobs and reads a window's title. */
public final class Consumer {
  private Consumer() {}

  public static void main(String[] args) {
    String name = Pallomet.getDefaultPrinter();
    int printer = name == null ? 0 : Pallomet.openPrinter(name);
    if (printer != 0) {
      System.out.println(name + ": " + Pallomet.getNumJobs(printer) + " jobs");
      Pallomet.closePrinter(printer);
    }
    int window = Korrin.findWindow(args.length > 0 ? args[0] : "Shell_TrayWnd");
    System.out.println("window " + window + ": " + Korrin.getWindowText(window));
  }
}
