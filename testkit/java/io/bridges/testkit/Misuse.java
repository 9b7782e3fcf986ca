package io.bridges.testkit;

/**
 * A use of a printer handle that Windows leaves undefined, as the platform saw it: a handle used or
 * closed after its close, or one handle in calls of two threads at once.
 */
public final class Misuse {
  private final String what;
  private final String function;
  private final int handle;
  private final String printer;
  private final String thread;
  private final Throwable openedAt;

  Misuse(String what, String function, int handle, String printer, String thread, Throwable openedAt) {
    this.what = what;
    this.function = function;
    this.handle = handle;
    this.printer = printer;
    this.thread = thread;
    this.openedAt = openedAt;
  }

  /**
   * The platform function called.
   *
   * @return its name, such as {@code "ClosePrinter"}
   */
  public String function() {
    return function;
  }

  /**
   * The handle.
   *
   * @return its number
   */
  public int handle() {
    return handle;
  }

  /**
   * The printer it was opened on.
   *
   * @return its name, or null when the platform no longer knows it
   */
  public String printer() {
    return printer;
  }

  /**
   * The thread that made the call.
   *
   * @return its name
   */
  public String thread() {
    return thread;
  }

  /**
   * Where the handle was opened: its stack trace, the cause of the failure that {@link
   * TestPlatform#close()} throws.
   *
   * @return it, or null when the platform no longer keeps it
   */
  public Throwable openedAt() {
    return openedAt;
  }

  @Override
  public String toString() {
    return what + ": handle 0x" + Integer.toHexString(handle)
        + (printer == null || printer.isEmpty() ? "" : " on \"" + printer + "\"") + ", on thread \"" + thread + "\""
        + (openedAt == null ? "" : " (the cause shows where it was opened)");
  }
}
