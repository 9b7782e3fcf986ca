package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import korrin.Korrin;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import pallomet.Pallomet;

/** The code pages as a test arranges texts in them, and every character of each through the bridges. */
class CodePageJvmTest {
  /** Each arranging method refuses a text that the code page cannot hold, and arranges nothing. */
  @ParameterizedTest
  @CsvSource({
    "1252, Drucker \u03a9, U+03A9",
    "932, C:\u00a5Drucker, U+00A5",
    "932, Drucker B\u00fcro, U+00FC",
    "936, B\u00e4r, U+00E4",
    "1251, B\u00fcro, U+00FC",
    "1250, \ud83d\udda8 Drucker, U+1F5A8",
  })
  void arrangedTextThatTheCodePageCannotHoldIsRefused(int codePage, String text, String character) {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.setCodePage(codePage);
      platform.addPrinter("Office");
      int job = platform.addJob("Office", "a.pdf", 0);
      int window = platform.addWindow("Class", "Title");
      List<Executable> arrangements = new ArrayList<Executable>();
      arrangements.add(() -> platform.addPrinter(text));
      arrangements.add(() -> platform.setPrinterComment("Office", text));
      arrangements.add(() -> platform.setDefaultPrinter(text));
      arrangements.add(() -> platform.addJob("Office", text, 0));
      arrangements.add(() -> platform.setJobDocument("Office", job, text));
      arrangements.add(() -> platform.addWindow(text, "Title"));
      arrangements.add(() -> platform.addWindow("Class", text));
      arrangements.add(() -> platform.setWindowTitle(window, text));
      for (Executable arrange : arrangements) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, arrange);
        assertTrue(e.getMessage().startsWith("Code page " + codePage + " cannot hold "), e.getMessage());
        assertTrue(e.getMessage().contains("(" + character + ")"), e.getMessage());
      }
      String shown = platform.asCodePageHolds(text);
      assertEquals(0, Pallomet.openPrinter(shown), "no printer was added");
      assertNull(Pallomet.getDefaultPrinter());
      assertEquals(1, platform.jobs("Office").size());
      assertEquals("a.pdf", platform.job("Office", job).document());
      assertEquals("Title", Korrin.getWindowText(window));
      assertEquals(0, Korrin.findWindow(shown));
    }
  }

  /** The platform's replacement, staged on purpose: the name it shows opens, the name itself does not. */
  @ParameterizedTest
  @CsvSource({"932, C:\u00a5Drucker B\u00fcro \u20ac, C:\\Drucker Buro ?", "1251, Caf\u00e9 \u03a9, Cafe ?",
      "1252, \u221e \u03a9, 8 O"})
  void replacementArrangedOnPurpose(int codePage, String text, String shown) {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.setCodePage(codePage);
      assertEquals(shown, platform.asCodePageHolds(text));
      assertEquals("Drucker", platform.asCodePageHolds("Drucker"));
      platform.addPrinter(platform.asCodePageHolds(text));
      int printer = Pallomet.openPrinter(shown);
      assertNotEquals(0, printer);
      assertTrue(Pallomet.closePrinter(printer));
      assertEquals(0, Pallomet.openPrinter(text), "the bridges send no look-alike");
      assertEquals(1, platform.calls("OpenPrinterA"), "the refused name never reached the platform");
    }
  }

  /**
   * Every character that the code page holds, forty at a time, through each way the bridges
   * convert: to the platform (a printer opened, a window found by its class) and back (the default
   * printer's name, a window's title).
   */
  @ParameterizedTest
  @ValueSource(ints = {932, 936, 949, 950, 1250, 1251})
  void everyCharacterCrossesBothWays(int codePage) {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.setCodePage(codePage);
      List<String> names = new ArrayList<String>();
      StringBuilder name = new StringBuilder();
      for (String c : heldCharacters(platform)) {
        name.append(c);
        if (name.length() >= 40) {
          names.add(name.toString());
          name.setLength(0);
        }
      }
      if (name.length() > 0) names.add(name.toString());
      assertTrue(names.size() > 5, "hardly a code page");
      List<Executable> checks = new ArrayList<Executable>();
      for (String n : names) {
        platform.addPrinter(n);
        platform.setDefaultPrinter(n);
        int window = platform.addWindow(n, n);
        String back = Pallomet.getDefaultPrinter();
        int printer = Pallomet.openPrinter(n);
        int found = Korrin.findWindow(n);
        String title = Korrin.getWindowText(window);
        if (printer != 0) Pallomet.closePrinter(printer);
        checks.add(() -> assertEquals(n, back));
        checks.add(() -> assertNotEquals(0, printer, n));
        checks.add(() -> assertEquals(window, found, n));
        checks.add(() -> assertEquals(n, title));
      }
      assertAll(checks);
    }
  }

  // The characters other than controls that the current code page holds exactly, found by asking
  // for all of them at once: each unit the code page lacks becomes one other character.
  private static List<String> heldCharacters(TestPlatform platform) {
    StringBuilder all = new StringBuilder();
    for (char c = 0x20; c < 0xFFFF; c++) {
      if (!Character.isSurrogate(c) && c != 0x7F) all.append(c);
    }
    String shown = platform.asCodePageHolds(all.toString());
    assertEquals(all.length(), shown.length());
    List<String> held = new ArrayList<String>();
    for (int i = 0; i < all.length(); i++) {
      if (shown.charAt(i) == all.charAt(i)) held.add(String.valueOf(all.charAt(i)));
    }
    return held;
  }
}
