package bench;

/**
 * The thirteen methods of both bridges, written the plainest way (literal.cpp): the same platform
 * and JNI string calls, no scan and no conversion. The floor of the per-call figures.
 */
final class Literal {
  static {
    System.loadLibrary("benchliteral");
  }

  private Literal() {}

  static native String getDefaultPrinter();

  static native int openPrinter(String name);

  static native boolean closePrinter(int printer);

  static native int getPrinterStatus(int printer);

  static native int getNumJobs(int printer);

  static native int getJobID(int printer, int position);

  static native String getJobName(int printer, int job);

  static native int getJobStatus(int printer, int job);

  static native boolean setJob(int printer, int job, int command);

  static native int findWindow(String className);

  static native String getWindowText(int window);

  static native long sendMessage(int window, int message, int wParam, int lParam);

  static native boolean postMessage(int window, int message, int wParam, int lParam);
}
