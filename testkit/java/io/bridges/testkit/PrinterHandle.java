package io.bridges.testkit;

/**
 * A printer handle that {@code OpenPrinterA} handed out: its number, its printer, where it was
 * opened. Two are equal when their number and printer are.
 */
public final class PrinterHandle {
  private final int handle;
  private final String printer;
  private final Throwable opened;
  private final boolean seen;  // handed out by the platform, rather than made by a test

  PrinterHandle(int handle, String printer, Throwable opened) {
    this(handle, printer, opened, true);
  }

  private PrinterHandle(int handle, String printer, Throwable opened, boolean seen) {
    this.handle = handle;
    this.printer = printer;
    this.opened = opened;
    this.seen = seen;
  }

  /**
   * A handle as a test expects it, to compare with what {@link TestPlatform#openPrinters()} gives;
   * where it was opened does not take part in the comparison.
   *
   * @param handle its number
   * @param printer its printer's name, as added
   * @return the handle
   */
  public static PrinterHandle of(int handle, String printer) {
    if (printer == null) throw new IllegalArgumentException("A printer handle has a printer");
    return new PrinterHandle(handle, printer, new Throwable("made by the test"), false);
  }

  /**
   * The handle.
   *
   * @return its number, as {@code openPrinter} gave it
   */
  public int handle() {
    return handle;
  }

  /**
   * The printer it was opened on.
   *
   * @return the printer's name as it was added; {@code ""} for the local print server
   */
  public String printer() {
    return printer;
  }

  /**
   * Where it was opened.
   *
   * @return the stack of the thread that opened it, at {@code OpenPrinterA}
   */
  public StackTraceElement[] openedAt() {
    return opened.getStackTrace();
  }

  Throwable opened() {
    return opened;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof PrinterHandle)) return false;
    PrinterHandle h = (PrinterHandle) other;
    return handle == h.handle && printer.equals(h.printer);
  }

  @Override
  public int hashCode() {
    return handle * 31 + printer.hashCode();
  }

  @Override
  public String toString() {
    String at = seen ? TestPlatform.culprit(opened.getStackTrace()) : null;
    return "printer handle 0x" + Integer.toHexString(handle) + " on \"" + printer + "\"" + (at == null ? "" : ", opened at " + at);
  }
}
