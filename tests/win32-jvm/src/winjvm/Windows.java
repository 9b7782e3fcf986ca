package winjvm;

import java.awt.Frame;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.nio.charset.Charset;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.function.IntSupplier;
import korrin.Korrin;

/** Korrin against AWT frames: one of this JVM, one of a second JVM. */
final class Windows {
  private static final String FRAME_CLASS = "SunAwtFrame";

  private Windows() {}

  /** Polls until the supplier gives a handle other than 0. */
  static int await(IntSupplier handle, String what) throws InterruptedException {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
    do {
      int h = handle.getAsInt();
      if (h != 0) return h;
      Thread.sleep(50);
    } while (System.nanoTime() < deadline);
    throw new AssertionError("no window: " + what);
  }

  /** The frame whose class is AWT's and whose text is the title, once it is shown. */
  static int frameTitled(String title) throws InterruptedException {
    return await(() -> {
      int w = Korrin.findWindow(FRAME_CLASS);
      return w != 0 && Korrin.getWindowText(w).equals(title) ? w : 0;
    }, "a frame titled " + title);
  }

  /** The title as the platform hands it back through the ANSI code page. */
  static String throughCodePage(String title) {
    Charset ansi = Charset.forName(System.getProperty("sun.jnu.encoding"));
    return new String(title.getBytes(ansi), ansi);
  }

  static void run(Cases cases) {
    // Under 932 a Japanese title crosses whole; under 1252 the platform gives its look-alike.
    String japanese = "\u5370\u5237\u30a6\u30a3\u30f3\u30c9\u30a6";
    String[][] titles = {{"ASCII", "Bridges frame"}, {"Japanese", japanese}};
    for (String[] t : titles) {
      String title = t[0] + (throughCodePage(t[1]).equals(t[1]) ? " title" : " title, as its look-alike");
      cases.run("a frame of this JVM, " + title + ": text, length, WM_CLOSE", () -> ownFrame(t[1]));
      cases.run("a frame of a second JVM, " + title + ": text, WM_CLOSE", () -> otherFrame(t[1]));
    }
  }

  private static void ownFrame(String title) throws Exception {
    Frame frame = new Frame(title);
    CountDownLatch closing = new CountDownLatch(1);
    frame.addWindowListener(new WindowAdapter() {
      @Override
      public void windowClosing(WindowEvent e) {
        closing.countDown();
      }
    });
    frame.setSize(300, 120);
    frame.setVisible(true);
    try {
      String seen = throughCodePage(title);
      int window = frameTitled(seen);
      Charset ansi = Charset.forName(System.getProperty("sun.jnu.encoding"));
      Cases.equal((long) seen.getBytes(ansi).length, Korrin.sendMessage(window, Korrin.WM_GETTEXTLENGTH, 0, 0),
          "WM_GETTEXTLENGTH");
      Cases.check(Korrin.postMessage(window, Korrin.WM_CLOSE, 0, 0), "postMessage(WM_CLOSE) failed");
      Cases.check(closing.await(20, TimeUnit.SECONDS), "no windowClosing after WM_CLOSE");
    } finally {
      frame.dispose();
    }
  }

  private static void otherFrame(String title) throws Exception {
    // The title travels as hex: the launcher passes arguments through the ANSI code page.
    StringBuilder hex = new StringBuilder();
    for (char c : title.toCharArray()) hex.append(String.format("%04x", (int) c));
    Jvm other = Jvm.start(null, java.util.Collections.<String>emptyList(), "winjvm.Main", "frame-host", hex.toString());
    try {
      int window = frameTitled(throughCodePage(title));
      Cases.check(Korrin.postMessage(window, Korrin.WM_CLOSE, 0, 0), "postMessage(WM_CLOSE) failed");
      String out = other.finish(30);
      Cases.check(out.contains("windowClosing"), "the second JVM saw no windowClosing: " + out);
    } finally {
      other.process.destroy();
    }
  }

  /** The second JVM: shows a frame and ends at its windowClosing. */
  static void host(String hexTitle) {
    StringBuilder title = new StringBuilder();
    for (int i = 0; i < hexTitle.length(); i += 4) title.append((char) Integer.parseInt(hexTitle.substring(i, i + 4), 16));
    Frame frame = new Frame(title.toString());
    frame.addWindowListener(new WindowAdapter() {
      @Override
      public void windowClosing(WindowEvent e) {
        System.out.println("windowClosing");
        System.out.flush();
        System.exit(0);
      }
    });
    frame.setSize(300, 120);
    frame.setVisible(true);
  }
}
