package korrin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import standin.StandIn;

/** Window classes and titles beyond ASCII, against the stand-in's Windows-1252. */
class KorrinTextJvmTest {
  private static final StandIn platform = StandIn.INSTANCE;
  /** Texts the code page holds: each crosses both ways unchanged. */
  static Stream<String> representable() {
    StringBuilder everyHighByte = new StringBuilder();
    IntStream.range(0x80, 0x100)
        .forEach(
            b -> everyHighByte.append(
                StandIn.undefinedInAnsi(b)
                    ? String.valueOf((char) b)
                    : new String(new byte[] {(byte) b}, StandIn.ANSI)));
    return Stream.of(
        "Plain ASCII", "Gr\u00fc\u00dfe \u20ac", "Drucker B\u00fcro", "\u20ac 5", "a\u2019b", "soft\u00adhyphen",
        everyHighByte.toString());
  }

  @BeforeEach
  void freshPlatform() {
    platform.standin_reset();
  }

  @ParameterizedTest
  @MethodSource("representable")
  void classAndTitleCrossUnchanged(String text) {
    int window = platform.standin_add_window(StandIn.ansi(text), StandIn.ansi(text));
    assertEquals(window, Korrin.findWindow(text));
    assertEquals(text, Korrin.getWindowText(window));
  }

  @ParameterizedTest
  @ValueSource(strings = {"\u03a9", "Fenster \u03a9", "\u221e", "a\uff02b", "\ud83d\ude00", "a\udc00b", "ab\u0000cd"})
  void classTheCodePageCannotHoldFindsNothing(String name) {
    for (String lookAlike : new String[] {"O", "Fenster O", "Fenster ?", "8", "a\"b", "?", "??", "a?b", "ab"}) {
      assertNotEquals(0, platform.standin_add_window(StandIn.ansi(lookAlike), StandIn.ansi(lookAlike)));
    }
    assertEquals(0, Korrin.findWindow(name));
    assertEquals(0, platform.standin_call_count("FindWindowA"));
  }
}
