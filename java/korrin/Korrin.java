package korrin;

import io.bridges.loading.BridgeLibrary;

/**
 * Direct access to the Windows window manager.
 *
 * <p>Loading this class loads the native library {@code Korrin} ("Korrin.dll", a 32-bit Windows
 * DLL): from the file or folder that the system property {@code korrin.library.path} names when it
 * is set, else from the jar's own copy, or with extraction off from {@code java.library.path} (see {@link
 * BridgeLibrary}, which also tells whether the library loads here without this class failing).
 * Every method is one window-manager request: it throws nothing of its own and reports failure only
 * through its failure value, given with each method. A window handle is a Java int holding the
 * handle's 32 bits unchanged; it may be negative. Handles are never checked here: whatever value is
 * given reaches the window manager as it is, so a window that has gone away, or a handle that never
 * named one, is answered by the window manager itself.
 *
 * <p>Each method calls one function of the Windows window manager ({@code user32.dll}), named with
 * the method, so that its meaning can be looked up in the platform's own documentation.
 *
 * <h2>Threads and blocking</h2>
 *
 * <p>Every method may be called from any thread, and from many threads at once. {@link
 * #sendMessage} waits until the window's own thread has handled the message: a window whose thread
 * is hung, or a call from a thread that the window's thread is itself waiting for, blocks the caller
 * indefinitely, and nothing in Java can interrupt or time out the wait. {@link #getWindowText} of a
 * window of the calling process sends it a message too, and waits in the same way; for a window of
 * another process it does not wait. {@link #findWindow} and {@link #postMessage} never wait for a
 * window.
 *
 * <p>So call {@link #sendMessage} from a thread that may block, never from Swing's or JavaFX's event
 * thread: a hung target window would freeze the application's whole user interface, and a target
 * window that waits for that event thread would deadlock with it. Send from a worker thread (a
 * {@code SwingWorker} or an executor, say) and hand the answer to the event thread with {@code
 * SwingUtilities.invokeLater}; or use {@link #postMessage} when no answer is needed.
 *
 * <h2>Example</h2>
 *
 * <pre>{@code
 * int window = Korrin.findWindow("InvoiceViewerMain");  // 0: no such window
 * if (window != 0) {
 *   String title = Korrin.getWindowText(window);
 *   Korrin.postMessage(window, Korrin.WM_CLOSE, 0, 0); // asks it to close, without waiting
 * }
 * }</pre>
 *
 * @since 1.0.0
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
   * <p>Calls {@code FindWindowA} with the class name and no window name.
   *
   * @param className the window class's name; the empty string is a class name like any other;
   *     {@code null} gives 0
   * @return the handle of a window of that class; 0 when there is none or the name cannot be read,
   *     when it is longer than 256 characters, and when it holds a character that the platform's
   *     ANSI code page lacks (no window of a look-alike class is found)
   */
  public static native int findWindow(String className);

  /**
   * Sends a message to a window and waits for the window's answer, indefinitely: see the class
   * comment on threads. Sent to {@link #HWND_BROADCAST}, it waits for every top-level window.
   *
   * <p>Calls {@code SendMessageA}.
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
   * <p>Calls {@code PostMessageA}.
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
   * <p>Calls {@code GetWindowTextA} with a buffer of 2048 bytes. For a window of the calling process
   * that sends the window a message and waits for its answer, as {@link #sendMessage} does.
   *
   * @param window the window's handle
   * @return the window's text, at most its first 2047 bytes in the ANSI code page; the empty string
   *     when the window has no text, the handle names no window or the text cannot be converted;
   *     {@code null} only when the virtual machine could make no string (an error is then pending)
   */
  public static native String getWindowText(int window);
}
