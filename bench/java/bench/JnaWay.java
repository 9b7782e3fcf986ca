package bench;

import com.sun.jna.Library;
import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import com.sun.jna.ptr.IntByReference;
import com.sun.jna.ptr.PointerByReference;

/**
 * The thirteen methods as a Java programmer would write them with JNA's interface mapping: the
 * same platform functions (here the stand-in's), each mapped once, each sized query as two calls
 * into a JNA Memory block, and the field read from the block at its offset.
 */
final class JnaWay {
  /** The platform functions, as the stand-in exports them. */
  interface Platform extends Library {
    Platform INSTANCE = Native.load("win32standin", Platform.class);

    boolean OpenPrinterA(String name, PointerByReference printer, Pointer defaults);

    boolean ClosePrinter(Pointer printer);

    boolean GetPrinterA(Pointer printer, int level, Pointer block, int size, IntByReference needed);

    boolean EnumJobsA(
        Pointer printer,
        int firstJob,
        int count,
        int level,
        Pointer block,
        int size,
        IntByReference needed,
        IntByReference returned);

    boolean GetJobA(Pointer printer, int job, int level, Pointer block, int size, IntByReference needed);

    boolean SetJobA(Pointer printer, int job, int level, Pointer record, int command);

    Pointer FindWindowA(String className, String windowName);

    int GetWindowTextA(Pointer window, byte[] text, int room);

    int SendMessageA(Pointer window, int message, int wParam, int lParam);

    boolean PostMessageA(Pointer window, int message, int wParam, int lParam);
  }

  /** The spooler's GetDefaultPrinterA, exported under its name as on the platform (spooler_export.cpp). */
  interface Spooler extends Library {
    Spooler INSTANCE = Native.load("benchwinspool", Spooler.class);

    boolean GetDefaultPrinterA(Pointer buffer, IntByReference count);
  }

  private static final Platform P = Platform.INSTANCE;
  private static final Spooler S = Spooler.INSTANCE;
  private static final int POINTER = Native.POINTER_SIZE;
  // Field offsets in the records, for either pointer width.
  static final int PRINTER_STATUS = 13 * POINTER + 20;
  static final int PRINTER_JOBS = 13 * POINTER + 24;
  static final int JOB_ID = 0;
  static final int JOB_DOCUMENT = 4 * POINTER;
  static final int JOB_STATUS = 7 * POINTER;

  private JnaWay() {}

  static String getDefaultPrinter() {
    IntByReference count = new IntByReference(0);
    S.GetDefaultPrinterA(null, count);
    if (count.getValue() == 0) return null;
    Memory block = new Memory(count.getValue());
    return S.GetDefaultPrinterA(block, count) ? block.getString(0) : null;
  }

  static Pointer openPrinter(String name) {
    PointerByReference printer = new PointerByReference();
    return P.OpenPrinterA(name, printer, null) ? printer.getValue() : null;
  }

  static boolean closePrinter(Pointer printer) {
    return P.ClosePrinter(printer);
  }

  private static Memory printerInfo(Pointer printer) {
    IntByReference needed = new IntByReference();
    P.GetPrinterA(printer, 2, null, 0, needed);
    if (needed.getValue() == 0) return null;
    Memory block = new Memory(needed.getValue());
    return P.GetPrinterA(printer, 2, block, needed.getValue(), needed) ? block : null;
  }

  static int getPrinterStatus(Pointer printer) {
    Memory block = printerInfo(printer);
    return block == null ? 0 : block.getInt(PRINTER_STATUS);
  }

  static int getNumJobs(Pointer printer) {
    Memory block = printerInfo(printer);
    return block == null ? -1 : block.getInt(PRINTER_JOBS);
  }

  static int getJobID(Pointer printer, int position) {
    IntByReference needed = new IntByReference();
    IntByReference returned = new IntByReference();
    P.EnumJobsA(printer, position, 1, 1, null, 0, needed, returned);
    if (needed.getValue() == 0) return 0;
    Memory block = new Memory(needed.getValue());
    if (!P.EnumJobsA(printer, position, 1, 1, block, needed.getValue(), needed, returned)) return 0;
    return returned.getValue() == 0 ? 0 : block.getInt(JOB_ID);
  }

  private static Memory jobInfo(Pointer printer, int job) {
    IntByReference needed = new IntByReference();
    P.GetJobA(printer, job, 1, null, 0, needed);
    if (needed.getValue() == 0) return null;
    Memory block = new Memory(needed.getValue());
    return P.GetJobA(printer, job, 1, block, needed.getValue(), needed) ? block : null;
  }

  static String getJobName(Pointer printer, int job) {
    Memory block = jobInfo(printer, job);
    if (block == null) return null;
    Pointer document = block.getPointer(JOB_DOCUMENT);
    return document == null ? null : document.getString(0);
  }

  static int getJobStatus(Pointer printer, int job) {
    Memory block = jobInfo(printer, job);
    return block == null ? 0 : block.getInt(JOB_STATUS);
  }

  static boolean setJob(Pointer printer, int job, int command) {
    return P.SetJobA(printer, job, 0, null, command);
  }

  static Pointer findWindow(String className) {
    return className == null ? null : P.FindWindowA(className, null);
  }

  static String getWindowText(Pointer window) {
    byte[] text = new byte[2048];
    P.GetWindowTextA(window, text, text.length);
    return Native.toString(text);
  }

  static long sendMessage(Pointer window, int message, int wParam, int lParam) {
    return P.SendMessageA(window, message, wParam, lParam);
  }

  static boolean postMessage(Pointer window, int message, int wParam, int lParam) {
    return P.PostMessageA(window, message, wParam, lParam);
  }
}
