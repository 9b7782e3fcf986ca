package korrin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridges.NativeBinding;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import java.util.Arrays;
import io.bridges.testkit.PostedMessage;
import io.bridges.testkit.WindowAnswer;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.Test;

@ExtendWith(TestPlatformExtension.class)
class KorrinJvmTest {
  private TestPlatform platform;

  @BeforeEach
  void freshPlatform(TestPlatform platform) {
    this.platform = platform;
  }

  @Test
  void everyNativeMethodIsBoundByItsName() throws Exception {
    List<String> called = NativeBinding.callEach(Korrin.class);
    assertEquals(Arrays.asList("findWindow", "getWindowText", "postMessage", "sendMessage"), called);
  }

  @Test
  void foundWindowGivesItsTitleAndAnswers() {
    platform.addWindow("OtherProgramMain", "Ledger - March");
    int window = Korrin.findWindow("OtherProgramMain");
    assertNotEquals(0, window);
    assertEquals("Ledger - March", Korrin.getWindowText(window));
    assertEquals(0, Korrin.findWindow("NoSuchClass"));
    assertEquals(0, Korrin.findWindow(null));
    assertEquals("", Korrin.getWindowText(0));
  }

  @Test
  void answersKeepTheirSign() {
    int window = platform.addWindow("OtherProgramMain", "");
    WindowAnswer answer = (hwnd, msg, wParam, lParam) -> msg == 1 ? 0xFFFFFFFF : 0x80000000;
    platform.answerMessages(window, answer);
    assertEquals(-1L, Korrin.sendMessage(window, 1, 0, 0));
    assertEquals(-2147483648L, Korrin.sendMessage(window, 2, 0, 0));
    platform.answerMessages(window, null);
  }

  @Test
  void postedMessageArrivesUnchanged() {
    int window = platform.addWindow("OtherProgramMain", "");
    assertTrue(Korrin.postMessage(window, 0x8001, 0xFFFFFFFF, Integer.MIN_VALUE));
    List<PostedMessage> posted = platform.takePostedMessages();
    assertEquals(1, posted.size());
    assertEquals(window, posted.get(0).hwnd());
    assertEquals(0x8001, posted.get(0).message());
    assertEquals(0xFFFFFFFF, posted.get(0).wParam());
    assertEquals(Integer.MIN_VALUE, posted.get(0).lParam());
    platform.destroyWindow(window);
    assertFalse(Korrin.postMessage(window, 0x8001, 0, 0), "the window is gone");
  }
}
