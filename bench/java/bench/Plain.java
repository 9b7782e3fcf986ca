package bench;

/**
 * The five methods of both bridges that carry text, written as the plainest bridge that gets text
 * beyond ASCII right (plain.cpp): the floor for such text, where the literal bridge is wrong.
 */
final class Plain {
  static {
    System.loadLibrary("benchplain");
  }

  private Plain() {}

  static native String getDefaultPrinter();

  static native int openPrinter(String name);

  static native String getJobName(int printer, int job);

  static native int findWindow(String className);

  static native String getWindowText(int window);
}
