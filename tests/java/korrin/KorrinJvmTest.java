package korrin;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.sun.jna.ptr.IntByReference;
import bridges.NativeBinding;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import standin.StandIn;

class KorrinJvmTest {
  private static final StandIn platform = StandIn.INSTANCE;

  @BeforeEach
  void freshPlatform() {
    platform.standin_reset();
  }

  @Test
  void everyNativeMethodIsBoundByItsName() throws Exception {
    List<String> called = NativeBinding.callEach(Korrin.class);
    assertEquals(Arrays.asList("findWindow", "getWindowText", "postMessage", "sendMessage"), called);
  }

  @Test
  void foundWindowGivesItsTitleAndAnswers() {
    platform.standin_add_window("OtherProgramMain", "Ledger - March");
    int window = Korrin.findWindow("OtherProgramMain");
    assertNotEquals(0, window);
    assertEquals("Ledger - March", Korrin.getWindowText(window));
    assertEquals(0, Korrin.findWindow("NoSuchClass"));
    assertEquals(0, Korrin.findWindow(null));
    assertEquals("", Korrin.getWindowText(0));
  }

  @Test
  void answersKeepTheirSign() {
    int window = platform.standin_add_window("OtherProgramMain", "");
    StandIn.WindowAnswer answer = (hwnd, msg, wParam, lParam, context) -> msg == 1 ? 0xFFFFFFFF : 0x80000000;
    platform.standin_set_window_answer(window, answer, null);
    assertEquals(-1L, Korrin.sendMessage(window, 1, 0, 0));
    assertEquals(-2147483648L, Korrin.sendMessage(window, 2, 0, 0));
    platform.standin_set_window_answer(window, null, null);
  }

  @Test
  void postedMessageArrivesUnchanged() {
    int window = platform.standin_add_window("OtherProgramMain", "");
    assertTrue(Korrin.postMessage(window, 0x8001, 0xFFFFFFFF, Integer.MIN_VALUE));
    IntByReference hwnd = new IntByReference(), msg = new IntByReference();
    IntByReference wParam = new IntByReference(), lParam = new IntByReference();
    assertEquals(1, platform.standin_take_posted(hwnd, msg, wParam, lParam));
    assertEquals(window, hwnd.getValue());
    assertEquals(0x8001, msg.getValue());
    assertEquals(0xFFFFFFFF, wParam.getValue());
    assertEquals(Integer.MIN_VALUE, lParam.getValue());
    platform.standin_destroy_window(window);
    assertFalse(Korrin.postMessage(window, 0x8001, 0, 0), "the window is gone");
  }
}
