package io.bridges.testkit;

/** A message that {@code PostMessageA} queued; two are equal when their values are. */
public final class PostedMessage {
  private final int hwnd;
  private final int message;
  private final int wParam;
  private final int lParam;

  PostedMessage(int hwnd, int message, int wParam, int lParam) {
    this.hwnd = hwnd;
    this.message = message;
    this.wParam = wParam;
    this.lParam = lParam;
  }

  /**
   * A message as a test expects it, to compare with what {@link TestPlatform#takePostedMessages()}
   * gives.
   *
   * @param hwnd the window's handle, 0 for the thread's own queue
   * @param message the message number
   * @param wParam the first parameter
   * @param lParam the second parameter
   * @return the message
   */
  public static PostedMessage of(int hwnd, int message, int wParam, int lParam) {
    return new PostedMessage(hwnd, message, wParam, lParam);
  }

  /**
   * The window it was queued for.
   *
   * @return the window's handle; 0 for a message posted to the calling thread
   */
  public int hwnd() {
    return hwnd;
  }

  /**
   * The message number.
   *
   * @return the message number
   */
  public int message() {
    return message;
  }

  /**
   * The first parameter.
   *
   * @return its 32 bits
   */
  public int wParam() {
    return wParam;
  }

  /**
   * The second parameter.
   *
   * @return its 32 bits
   */
  public int lParam() {
    return lParam;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof PostedMessage)) return false;
    PostedMessage m = (PostedMessage) other;
    return hwnd == m.hwnd && message == m.message && wParam == m.wParam && lParam == m.lParam;
  }

  @Override
  public int hashCode() {
    return ((hwnd * 31 + message) * 31 + wParam) * 31 + lParam;
  }

  @Override
  public String toString() {
    return "message 0x" + Integer.toHexString(message) + " to window 0x" + Integer.toHexString(hwnd) + " (wParam "
        + wParam + ", lParam " + lParam + ")";
  }
}
