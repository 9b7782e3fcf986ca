package korrin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import java.nio.charset.Charset;
import java.util.stream.IntStream;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Window classes and titles beyond ASCII, against the stand-in's Windows-1252. */
@ExtendWith(TestPlatformExtension.class)
class KorrinTextJvmTest {
  private static final Charset ANSI = Charset.forName("windows-1252");
  private TestPlatform platform;

  /** A byte that Windows-1252 leaves undefined: the platform maps it to the code point of its value. */
  private static boolean undefinedInAnsi(int b) {
    return b == 0x81 || b == 0x8d || b == 0x8f || b == 0x90 || b == 0x9d;
  }

  /** Texts the code page holds: each crosses both ways unchanged. */
  static Stream<String> representable() {
    StringBuilder everyHighByte = new StringBuilder();
    IntStream.range(0x80, 0x100)
        .forEach(
            b -> everyHighByte.append(
                undefinedInAnsi(b)
                    ? String.valueOf((char) b)
                    : new String(new byte[] {(byte) b}, ANSI)));
    return Stream.of(
        "Plain ASCII", "Gr\u00fc\u00dfe \u20ac", "Drucker B\u00fcro", "\u20ac 5", "a\u2019b", "soft\u00adhyphen",
        everyHighByte.toString());
  }

  @BeforeEach
  void freshPlatform(TestPlatform platform) {
    this.platform = platform;
  }

  @ParameterizedTest
  @MethodSource("representable")
  void classAndTitleCrossUnchanged(String text) {
    int window = platform.addWindow(text, text);
    assertEquals(window, Korrin.findWindow(text));
    assertEquals(text, Korrin.getWindowText(window));
  }

  @ParameterizedTest
  @ValueSource(strings = {"\u03a9", "Fenster \u03a9", "\u221e", "a\uff02b", "\ud83d\ude00", "a\udc00b", "ab\u0000cd"})
  void classTheCodePageCannotHoldFindsNothing(String name) {
    for (String lookAlike : new String[] {"O", "Fenster O", "Fenster ?", "8", "a\"b", "?", "??", "a?b", "ab"}) {
      assertNotEquals(0, platform.addWindow(lookAlike, lookAlike));
    }
    assertEquals(0, Korrin.findWindow(name));
    assertEquals(0, platform.calls("FindWindowA"));
  }
}
