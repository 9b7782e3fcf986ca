package korrin;

import io.bridges.loading.BridgeLibrary;

/**
 * Direct access to the Windows window manager.
 *
 * <p>Loading this class loads the native library {@code Korrin} ("Korrin.dll", a 32-bit Windows
 * DLL): from the file or folder that the system property {@code korrin.library.path} names when it
 * is set, else from the jar's own copy, else from {@code java.library.path} (see {@link
 * BridgeLibrary}, which also tells whether the library loads here without this class failing).
 * Every method is one window-manager request: it throws nothing of its own and reports failure only
 * through its failure value, given with each method. A window handle is a Java int holding the
 * handle's 32 bits unchanged; it may be negative. Handles are never checked here: whatever value is
 * given reaches the window manager as it is, so a window that has gone away, or a handle that never
 * named one, is answered by the window manager itself.
 */
public final class Korrin {
  static {
    BridgeLibrary.KORRIN.load();
  }

  private Korrin() {}

  // Message numbers that any window understands.

  /** Does nothing; a window answers 0. Useful to learn whether a window still answers at all. */
  public static final int WM_NULL = 0x0000;
  /** Asks for the length of the window's text, in characters, not counting the terminating zero. */
  public static final int WM_GETTEXTLENGTH = 0x000E;
  /** Asks the window to close, as its close button would. */
  public static final int WM_CLOSE = 0x0010;
  /** The first message number that a window class may give a meaning of its own. */
  public static final int WM_USER = 0x0400;

  /** The handle that addresses every top-level window at once. */
  public static final int HWND_BROADCAST = 0xFFFF;

  /**
   * Finds a top-level window by its class name, whatever its text.
   *
   * @param className the window class's name; the empty string is a class name like any other;
   *     {@code null} gives 0
   * @return the handle of a window of that class; 0 when there is none or the name cannot be read,
   *     when it is longer than 256 characters, and when it holds a character that the platform's
   *     ANSI code page lacks (no window of a look-alike class is found)
   */
  public static native int findWindow(String className);

  /**
   * Sends a message to a window and waits for the window's answer.
   *
   * @param window the window's handle; every value, {@link #HWND_BROADCAST} and 0 included, is
   *     passed on unchanged
   * @param message the message number, all 32 bits passed on unchanged
   * @param wParam the message's first parameter, all 32 bits passed on unchanged
   * @param lParam the message's second parameter, all 32 bits passed on unchanged
   * @return the window's answer, a signed 32-bit value widened with its sign (an answer of
   *     0xFFFFFFFF is -1); there is no failure value: a message that reaches no window is answered
   *     as the window manager answers it, usually with 0
   */
  public static native long sendMessage(int window, int message, int wParam, int lParam);

  /**
   * Queues a message for a window and returns without waiting for it to be handled.
   *
   * @param window the window's handle; every value, {@link #HWND_BROADCAST} and 0 included, is
   *     passed on unchanged
   * @param message the message number, all 32 bits passed on unchanged
   * @param wParam the message's first parameter, all 32 bits passed on unchanged
   * @param lParam the message's second parameter, all 32 bits passed on unchanged
   * @return {@code true} when the message was queued; {@code false} when the window manager refused
   *     it (the handle names no window, say)
   */
  public static native boolean postMessage(int window, int message, int wParam, int lParam);

  /**
   * Reads a window's text: its title, or for a control its content.
   *
   * <p>The text comes through the platform's ANSI code page, in at most 2047 bytes of it; a character
   * cut at that bound is left out whole. A text with a character outside the code page may come back
   * with the platform's look-alike of it ("B&uuml;ro" as "Buro" under the Japanese code page, say);
   * this method cannot tell, since the platform makes the look-alike before it answers.
   *
   * @param window the window's handle
   * @return the window's text, at most its first 2047 bytes in the ANSI code page; the empty string
   *     when the window has no text, the handle names no window or the text cannot be converted;
   *     {@code null} only when the virtual machine could make no string (an error is then pending)
   */
  public static native String getWindowText(int window);
}
