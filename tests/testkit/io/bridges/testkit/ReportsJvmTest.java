package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.function.Consumer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import pallomet.Pallomet;

/** What the kit's reports say: the culprit in their own text, short, and pointing at the fix. */
class ReportsJvmTest {
  private static void with(Consumer<TestPlatform> test) {
    try (TestPlatform platform = TestPlatform.open()) {
      test.accept(platform);
    }
  }

  // The frame of the line that calls this, as the reports write it.
  private static String here() {
    StackTraceElement e = new Throwable().getStackTrace()[1];
    return e.getClassName() + "." + e.getMethodName() + "(" + e.getFileName() + ":" + e.getLineNumber() + ")";
  }

  @Test
  void useAfterCloseAndDoubleCloseNameWhereTheyHappenedAndWhereTheHandleWasOpened() {
    TestPlatform platform = TestPlatform.open();
    String opened;
    String closedAgain;
    String used;
    AssertionError e;
    try {
      platform.addPrinter("Office");
      int printer = Pallomet.openPrinter("Office"); opened = here();
      assertTrue(Pallomet.closePrinter(printer));
      Pallomet.closePrinter(printer); closedAgain = here();
      Pallomet.getNumJobs(printer); used = here();
    } finally {
      e = assertThrows(AssertionError.class, platform::close);
    }
    String[] lines = e.getMessage().split("\n");
    assertEquals(2, lines.length, e.getMessage());
    assertEquals("ClosePrinter of a printer handle closed already: handle 0x80001000 on \"Office\", on thread \"main\" at "
        + closedAgain + "; the handle was opened at " + opened, lines[0]);
    assertEquals("GetPrinterA with a printer handle closed already: handle 0x80001000 on \"Office\", on thread \"main\" at "
        + used + "; the handle was opened at " + opened, lines[1]);
  }

  /** The culprit is the test's own line, past the JDK's and JUnit's frames that called the bridge for it. */
  @ParameterizedTest
  @CsvSource({"a method reference that the JDK calls", "a method reference that JUnit calls", "reflection"})
  void theCulpritIsTheFirstFrameOutsideTheJdkAndJUnit(String how) throws Exception {
    TestPlatform.open().close();
    Throwable thrown;
    String line;
    if (how.equals("reflection")) {
      Exception e = assertThrows(Exception.class, () -> Pallomet.class.getMethod("getDefaultPrinter").invoke(null)); line = here();
      thrown = e.getCause();
    } else if (how.startsWith("a method reference that JUnit")) {
      thrown = assertThrows(IllegalStateException.class, Pallomet::getDefaultPrinter); line = here();
    } else {
      thrown = assertThrows(IllegalStateException.class, () -> Arrays.asList(1).forEach(Pallomet::closePrinter)); line = here();
    }
    assertTrue(thrown instanceof IllegalStateException, String.valueOf(thrown));
    String at = " on thread \"main\" at ";
    String named = thrown.getMessage().substring(thrown.getMessage().indexOf(at) + at.length());
    assertTrue(named.startsWith(ReportsJvmTest.class.getName() + "."), named);
    assertTrue(named.contains("(ReportsJvmTest.java:" + line.substring(line.lastIndexOf(':') + 1)), named + " / " + line);
  }

  @Test
  void likeReportsAreFoldedIntoTheFirstAndACount() {
    TestPlatform platform = TestPlatform.open();
    AssertionError e;
    try {
      platform.addPrinter("Office");
      int printer = Pallomet.openPrinter("Office");
      assertTrue(Pallomet.closePrinter(printer));
      for (int i = 0; i < 50; i++) Pallomet.getNumJobs(printer);
      Pallomet.closePrinter(printer);
    } finally {
      e = assertThrows(AssertionError.class, platform::close);
    }
    String[] lines = e.getMessage().split("\n");
    assertEquals(3, lines.length, e.getMessage());
    assertTrue(lines[0].startsWith("GetPrinterA with a printer handle closed already"), lines[0]);
    assertEquals("  and 49 more like it", lines[1]);
    assertTrue(lines[2].startsWith("ClosePrinter of a printer handle closed already"), lines[2]);
  }

  @Test
  void whatAHookThrewIsInTheReportsOwnText() {
    TestPlatform platform = TestPlatform.open();
    IllegalStateException e;
    try {
      platform.addPrinter("Office");
      platform.onCall("OpenPrinterA", 1, () -> {
        throw new IllegalArgumentException("no such tray");
      });
      assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")));
    } finally {
      e = assertThrows(IllegalStateException.class, platform::close);
    }
    assertEquals("A window answer or a hook threw while the test ran: java.lang.IllegalArgumentException: no such tray",
        e.getMessage());
  }

  @Test
  void aPlatformNeverClosedIsReportedWithWhereItWasOpened() {
    TestPlatform forgotten = TestPlatform.open(); String opened = here();
    IllegalStateException e;
    try {
      e = assertThrows(IllegalStateException.class, TestPlatform::open);
    } finally {
      forgotten.close();
    }
    assertEquals("This thread holds the test platform already, opened at " + opened
        + " and not closed: close it before opening it again.", e.getMessage());
  }

  @Test
  void aRemovedPrinterOrJobSaysItWasRemoved() {
    with(platform -> {
      platform.addPrinter("Office");
      int job = platform.addJob("Office", "a.pdf", 0);
      assertTrue(platform.removePrinter("Office"));
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> platform.addJob("Office", "b.pdf", 0));
      assertEquals("The printer \"Office\" was removed: a job needs a printer that is there", e.getMessage());
      e = assertThrows(IllegalArgumentException.class, () -> platform.addJob("office", "b.pdf", 0));
      assertEquals("The printer \"office\" was removed: a job needs a printer that is there", e.getMessage());
      assertFalse(platform.removeJob("Office", job), "gone with its printer");
    });
  }

  @Test
  void theListsInMessagesAreBounded() {
    with(platform -> {
      platform.addPrinter("Office");
      int first = platform.addJob("Office", "0.pdf", 0);
      for (int i = 1; i < 40; i++) platform.addJob("Office", i + ".pdf", 0);
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> platform.removeJob("Office", 7777));
      StringBuilder ten = new StringBuilder();
      for (int i = 0; i < 10; i++) ten.append(i == 0 ? "" : ", ").append(first + i);
      assertEquals("No job 7777 was arranged; the jobs arranged: " + ten + " and 30 more", e.getMessage());

      for (int i = 0; i < 40; i++) Pallomet.openPrinter("Nowhere");
      AssertionError left = assertThrows(AssertionError.class, platform::assertNoCallsLeft);
      String[] lines = left.getMessage().split("\n");
      assertEquals("40 platform calls left that the test did not take:", lines[0]);
      assertEquals(12, lines.length, left.getMessage());
      assertEquals("  and 30 more", lines[11]);
    });
  }

  /** The nearest names come from the function's own family: window functions for a window function. */
  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "FindWindowA    | FindWindowA has no success that a fault could turn into a failure; the nearest that have: PostMessageA;"
        + " failNextCalls fails any call of it",
    "GetWindowTextA | GetWindowTextA has no success that a fault could turn into a failure; the nearest that have:"
        + " PostMessageA; failNextCalls fails any call of it",
    "LoadLibraryA   | LoadLibraryA has no success that a fault could turn into a failure; failNextCalls fails any call of it",
    "GetACP         | GetACP has no success that a fault could turn into a failure; the nearest that have: GetCPInfo",
  })
  void nearestNamesComeFromTheSameFamily(String function, String message) {
    with(platform -> assertEquals(message, assertThrows(IllegalArgumentException.class, () -> platform.fail(function))
        .getMessage()));
  }

  @Test
  void aTextOutsideTheCodePageNamesTheCodePagesThatHoldIt() {
    with(platform -> {
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> platform.addPrinter("経理"));
      assertTrue(e.getMessage().contains("Code pages 65001, 932 and 936 hold it: setCodePage(932) before arranging it,"),
          e.getMessage());
      assertTrue(e.getMessage().contains("asCodePageHolds(text)"), e.getMessage());
      e = assertThrows(IllegalArgumentException.class, () -> platform.addWindow("Main", "Zaměstnanci Ω"));
      assertTrue(e.getMessage().contains("Code pages 65001 and 936 hold it: setCodePage(936) before arranging it,"), e.getMessage());
    });
  }

  /** U+0000 ends a platform text: a name holding it would be another name there. */
  @ParameterizedTest
  @CsvSource({"addPrinter", "setDefaultPrinter", "setPrinterComment", "addJob", "addWindow", "setWindowTitle", "removePrinter"})
  void anArrangedTextWithU0000IsRefused(String method) {
    with(platform -> {
      platform.addPrinter("Office");
      int window = platform.addWindow("Main", "");
      String text = "Office\u0000Annex";
      Runnable arrange = method.equals("addPrinter") ? () -> platform.addPrinter(text)
          : method.equals("setDefaultPrinter") ? () -> platform.setDefaultPrinter(text)
          : method.equals("setPrinterComment") ? () -> platform.setPrinterComment("Office", text)
          : method.equals("addJob") ? () -> platform.addJob("Office", text, 0)
          : method.equals("addWindow") ? () -> platform.addWindow(text, "")
          : method.equals("setWindowTitle") ? () -> platform.setWindowTitle(window, text)
          : () -> platform.removePrinter(text);
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class, arrange::run);
      assertTrue(e.getMessage().endsWith("\"Office\\u0000Annex\" holds U+0000 at index 6: a platform text ends there"),
          e.getMessage());
    });
  }
}
