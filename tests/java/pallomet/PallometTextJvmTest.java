package pallomet;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.sun.jna.Memory;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import standin.StandIn;

/** Text beyond ASCII between a real JVM and the stand-in, whose code page is Windows-1252. */
class PallometTextJvmTest {
  private static final StandIn platform = StandIn.INSTANCE;
  private static byte[] lastText(String function) {
    Memory buffer = new Memory(256);
    int length = platform.standin_last_text(function, buffer, 256);
    return buffer.getByteArray(0, Math.max(length, 0));
  }

  @BeforeEach
  void freshPlatform() {
    platform.standin_reset();
  }

  @Test
  void defaultPrinterWithNonAsciiNameOpensByTheNameItCameBackAs() {
    String name = "Drucker B\u00fcro \u20ac";
    platform.standin_add_printer(StandIn.ansi(name), 0);
    platform.standin_set_default_printer(StandIn.ansi(name));

    String answered = Pallomet.getDefaultPrinter();
    assertEquals(name, answered);
    int printer = Pallomet.openPrinter(answered);
    assertNotEquals(0, printer);
    assertArrayEquals(name.getBytes(StandIn.ANSI), lastText("OpenPrinterA"));
    assertTrue(Pallomet.closePrinter(printer));
    assertEquals(0, platform.standin_module_references());
  }

  @Test
  void jobNameBeyondAsciiComesBack() {
    platform.standin_add_printer("Office", 0);
    int job = platform.standin_add_job(StandIn.ansi("Office"), StandIn.ansi("a\u2019b"), 0);
    int printer = Pallomet.openPrinter("Office");
    assertEquals("a\u2019b", Pallomet.getJobName(printer, job));
    assertTrue(Pallomet.closePrinter(printer));
  }

  @ParameterizedTest
  @ValueSource(strings = {"\u03a9", "B\u00fcro \u03a9", "\u221e", "a\uff02b", "\ud83d\udda8", "a\ud800b", "ab\u0000cd"})
  void nameTheCodePageCannotHoldOpensNothing(String name) {
    // Every look-alike that a best fit, a default character or a cut at U+0000 would reach.
    for (String lookAlike : new String[] {"O", "B\u00fcro O", "B\u00fcro ?", "8", "a\"b", "?", "??", "a?b", "ab"}) {
      platform.standin_add_printer(StandIn.ansi(lookAlike), 0);
    }
    assertEquals(0, Pallomet.openPrinter(name));
    assertEquals(0, platform.standin_call_count("OpenPrinterA"));
  }
}
