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
  private final String at;
  private final Throwable openedAt;

  Misuse(String what, String function, int handle, String printer, String thread, String at, Throwable openedAt) {
    this.what = what;
    this.function = function;
    this.handle = handle;
    this.printer = printer;
    this.thread = thread;
    this.at = at;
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
   * Where the call was made: the first frame of the code under test or its test, outside the kit,
   * the bridges, JUnit and the JDK.
   *
   * @return it, as {@code Class.method(File.java:line)}, or null when the stack has none
   */
  public String at() {
    return at;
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

  // What makes two reports alike: the same misuse of the same handle, from the same line.
  String kind() {
    return what + "|" + handle + "|" + at;
  }

  @Override
  public String toString() {
    String opened = openedAt == null ? null : TestPlatform.culprit(openedAt.getStackTrace());
    return what + ": handle 0x" + Integer.toHexString(handle)
        + (printer == null || printer.isEmpty() ? "" : " on \"" + printer + "\"") + ", on thread \"" + thread + "\""
        + (at == null ? "" : " at " + at) + (opened == null ? "" : "; the handle was opened at " + opened);
  }
}
