package bench;

import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.PointerByReference;

/**
 * The thirteen methods as a Java programmer would write them with JNA's direct mapping, its
 * fastest way: static native methods bound once by {@code Native.register}, counts passed in
 * {@code int[1]}, each sized query as two calls into a JNA Memory block, the field read from the
 * block at its offset.
 */
final class JnaDirect {
  /** The platform functions, as the stand-in exports them. */
  static final class Platform {
    static {
      Native.register("win32standin");
    }

    static native boolean OpenPrinterA(String name, PointerByReference printer, Pointer defaults);

    static native boolean ClosePrinter(Pointer printer);

    static native boolean GetPrinterA(Pointer printer, int level, Pointer block, int size, int[] needed);

    static native boolean EnumJobsA(
        Pointer printer, int firstJob, int count, int level, Pointer block, int size, int[] needed, int[] returned);

    static native boolean GetJobA(Pointer printer, int job, int level, Pointer block, int size, int[] needed);

    static native boolean SetJobA(Pointer printer, int job, int level, Pointer record, int command);

    static native Pointer FindWindowA(String className, String windowName);

    static native int GetWindowTextA(Pointer window, byte[] text, int room);

    static native int SendMessageA(Pointer window, int message, int wParam, int lParam);

    static native boolean PostMessageA(Pointer window, int message, int wParam, int lParam);
  }

  /** GetDefaultPrinterA under its name, as the spooler exports it (spooler_export.cpp). */
  static final class Spooler {
    static {
      Native.register("benchwinspool");
    }

    static native boolean GetDefaultPrinterA(Pointer buffer, int[] count);
  }

  private JnaDirect() {}

  static String getDefaultPrinter() {
    int[] count = {0};
    Spooler.GetDefaultPrinterA(null, count);
    if (count[0] == 0) return null;
    Memory block = new Memory(count[0]);
    return Spooler.GetDefaultPrinterA(block, count) ? block.getString(0) : null;
  }

  static Pointer openPrinter(String name) {
    PointerByReference printer = new PointerByReference();
    return Platform.OpenPrinterA(name, printer, null) ? printer.getValue() : null;
  }

  static boolean closePrinter(Pointer printer) {
    return Platform.ClosePrinter(printer);
  }

  private static Memory printerInfo(Pointer printer) {
    int[] needed = {0};
    Platform.GetPrinterA(printer, 2, null, 0, needed);
    if (needed[0] == 0) return null;
    Memory block = new Memory(needed[0]);
    return Platform.GetPrinterA(printer, 2, block, needed[0], needed) ? block : null;
  }

  static int getPrinterStatus(Pointer printer) {
    Memory block = printerInfo(printer);
    return block == null ? 0 : block.getInt(JnaWay.PRINTER_STATUS);
  }

  static int getNumJobs(Pointer printer) {
    Memory block = printerInfo(printer);
    return block == null ? -1 : block.getInt(JnaWay.PRINTER_JOBS);
  }

  static int getJobID(Pointer printer, int position) {
    int[] needed = {0};
    int[] returned = {0};
    Platform.EnumJobsA(printer, position, 1, 1, null, 0, needed, returned);
    if (needed[0] == 0) return 0;
    Memory block = new Memory(needed[0]);
    if (!Platform.EnumJobsA(printer, position, 1, 1, block, needed[0], needed, returned)) return 0;
    return returned[0] == 0 ? 0 : block.getInt(JnaWay.JOB_ID);
  }

  private static Memory jobInfo(Pointer printer, int job) {
    int[] needed = {0};
    Platform.GetJobA(printer, job, 1, null, 0, needed);
    if (needed[0] == 0) return null;
    Memory block = new Memory(needed[0]);
    return Platform.GetJobA(printer, job, 1, block, needed[0], needed) ? block : null;
  }

  static String getJobName(Pointer printer, int job) {
    Memory block = jobInfo(printer, job);
    if (block == null) return null;
    Pointer document = block.getPointer(JnaWay.JOB_DOCUMENT);
    return document == null ? null : document.getString(0);
  }

  static int getJobStatus(Pointer printer, int job) {
    Memory block = jobInfo(printer, job);
    return block == null ? 0 : block.getInt(JnaWay.JOB_STATUS);
  }

  static boolean setJob(Pointer printer, int job, int command) {
    return Platform.SetJobA(printer, job, 0, null, command);
  }

  static Pointer findWindow(String className) {
    return className == null ? null : Platform.FindWindowA(className, null);
  }

  static String getWindowText(Pointer window) {
    byte[] text = new byte[2048];
    Platform.GetWindowTextA(window, text, text.length);
    return Native.toString(text);
  }

  static long sendMessage(Pointer window, int message, int wParam, int lParam) {
    return Platform.SendMessageA(window, message, wParam, lParam);
  }

  static boolean postMessage(Pointer window, int message, int wParam, int lParam) {
    return Platform.PostMessageA(window, message, wParam, lParam);
  }
}
