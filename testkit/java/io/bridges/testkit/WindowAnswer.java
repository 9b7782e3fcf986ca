package io.bridges.testkit;

/** A window's answer to a message sent to it with {@code SendMessageA}. */
public interface WindowAnswer {
  /**
   * Answers one message. It runs on the thread that sent the message, while the platform holds no
   * lock, so it may script the platform itself.
   *
   * @param hwnd the window's handle
   * @param message the message number
   * @param wParam the message's first parameter, its 32 bits
   * @param lParam the message's second parameter, its 32 bits
   * @return the answer that {@code SendMessageA} gives the sender
   */
  int answer(int hwnd, int message, int wParam, int lParam);
}
