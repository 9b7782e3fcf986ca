package winjvm;

import java.io.PrintWriter;
import java.io.StringWriter;

/** Runs named cases one after another and reports each, then a summary line. */
final class Cases {
  interface Body {
    void run() throws Exception;
  }

  /** A case that cannot be staged here; it is reported, and counts as neither passed nor failed. */
  static final class Skip extends RuntimeException {
    private static final long serialVersionUID = 1L;

    Skip(String why) {
      super(why);
    }
  }

  private int passed;
  private int failed;
  private int skipped;

  /** Text for the report, whose console takes only ASCII whole. */
  static String ascii(String text) {
    if (text == null) return null;
    StringBuilder out = new StringBuilder();
    for (char c : text.toCharArray()) {
      out.append(c < 0x80 && (c >= 0x20 || c == '\n') ? String.valueOf(c) : String.format("\\u%04x", (int) c));
    }
    return out.toString();
  }

  void run(String name, Body body) {
    try {
      body.run();
      passed++;
      System.out.println("ok   " + ascii(name));
    } catch (Skip s) {
      skipped++;
      System.out.println(ascii("skip " + name + ": " + s.getMessage()));
    } catch (Throwable t) {
      failed++;
      System.out.println(ascii("FAIL " + name + ": " + (t instanceof AssertionError ? t.getMessage() : trace(t))));
    }
    System.out.flush();
  }

  /** Prints the summary; the exit status for it. */
  int finish() {
    System.out.println(passed + " passed, " + failed + " failed, " + skipped + " skipped");
    return failed == 0 ? 0 : 1;
  }

  static void check(boolean condition, String what) {
    if (!condition) throw new AssertionError(what);
  }

  static void equal(Object expected, Object actual, String what) {
    if (expected == null ? actual != null : !expected.equals(actual)) {
      throw new AssertionError(what + ": expected " + expected + ", got " + actual);
    }
  }

  private static String trace(Throwable t) {
    StringWriter out = new StringWriter();
    t.printStackTrace(new PrintWriter(out));
    return out.toString().trim();
  }
}
