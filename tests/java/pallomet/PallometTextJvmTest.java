package pallomet;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** Text beyond ASCII between a real JVM and the stand-in, whose code page is Windows-1252. */
@ExtendWith(TestPlatformExtension.class)
class PallometTextJvmTest {
  private TestPlatform platform;

  @BeforeEach
  void freshPlatform(TestPlatform platform) {
    this.platform = platform;
  }

  @Test
  void defaultPrinterWithNonAsciiNameOpensByTheNameItCameBackAs() {
    String name = "Drucker B\u00fcro \u20ac";
    platform.addPrinter(name, 0);
    platform.setDefaultPrinter(name);

    String answered = Pallomet.getDefaultPrinter();
    assertEquals(name, answered);
    int printer = Pallomet.openPrinter(answered);
    assertNotEquals(0, printer);
    assertEquals(name, platform.lastText("OpenPrinterA"));
    assertTrue(Pallomet.closePrinter(printer));
    assertEquals(0, platform.moduleReferences());
  }

  @Test
  void jobNameBeyondAsciiComesBack() {
    platform.addPrinter("Office", 0);
    int job = platform.addJob("Office", "a\u2019b", 0);
    int printer = Pallomet.openPrinter("Office");
    assertEquals("a\u2019b", Pallomet.getJobName(printer, job));
    assertTrue(Pallomet.closePrinter(printer));
  }

  @ParameterizedTest
  @ValueSource(strings = {"\u03a9", "B\u00fcro \u03a9", "\u221e", "a\uff02b", "\ud83d\udda8", "a\ud800b", "ab\u0000cd"})
  void nameTheCodePageCannotHoldOpensNothing(String name) {
    // Every look-alike that a best fit, a default character or a cut at U+0000 would reach.
    for (String lookAlike : new String[] {"O", "B\u00fcro O", "B\u00fcro ?", "8", "a\"b", "?", "??", "a?b", "ab"}) {
      platform.addPrinter(lookAlike, 0);
    }
    assertEquals(0, Pallomet.openPrinter(name));
    assertEquals(0, platform.calls("OpenPrinterA"));
  }
}
