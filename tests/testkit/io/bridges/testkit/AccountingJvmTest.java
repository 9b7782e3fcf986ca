package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Consumer;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import pallomet.Pallomet;

/** The kit's own bookkeeping, each rule by what a test sees of it. */
class AccountingJvmTest {
  private static void with(Consumer<TestPlatform> test) {
    try (TestPlatform platform = TestPlatform.open()) {
      test.accept(platform);
    }
  }

  // What close() threw, or null.
  private static Throwable closing(TestPlatform platform) {
    try {
      platform.close();
      return null;
    } catch (RuntimeException | AssertionError e) {
      return e;
    }
  }

  // --- strict mode ---

  @Test
  void strictModeCountsNeitherACancelNorTheFlagThatIsAlreadyThere() {
    TestPlatform platform = TestPlatform.open();
    platform.beStrict();
    platform.failNextCalls("OpenPrinterA", 0);
    platform.failNext("SetJobA", 0);
    platform.setSuccessFlag("ClosePrinter", 1);
    assertNull(closing(platform));
  }

  @Test
  void strictModePassesAFailNextCallsThatWasUsedAndFailsOneCancelled() {
    TestPlatform platform = TestPlatform.open();
    platform.beStrict();
    platform.addPrinter("Office");
    platform.failNextCalls("OpenPrinterA", 1);
    assertEquals(0, Pallomet.openPrinter("Office"));
    assertNull(closing(platform));

    platform = TestPlatform.open();
    platform.beStrict();
    platform.failNextCalls("ClosePrinter", 2);
    platform.failNextCalls("ClosePrinter", 0);
    Throwable e = closing(platform);
    assertTrue(e instanceof AssertionError, String.valueOf(e));
    assertEquals("Scripted but never came into play (strict mode): failNextCalls(\"ClosePrinter\", 2)", e.getMessage());
  }

  // --- the journal ---

  @Test
  void pastTheJournalsCapacityTheDroppedCallsAreNamed() {
    with(platform -> {
      for (int i = 0; i < 65536 + 10; i++) Korrin.findWindow("Main");
      assertEquals(65536, platform.journal().size());
      assertEquals(65536 + 10, platform.calls("FindWindowA"));
      AssertionError e = assertThrows(AssertionError.class, platform::takeCall);
      assertEquals("10 platform calls were dropped from the journal before they were taken: it keeps the latest 65536",
          e.getMessage());
      assertThrows(AssertionError.class, platform::assertNoCallsLeft);
      assertEquals(PlatformCall.of("FindWindowA", 11, PlatformCall.POINTER, 0).withText("Main").answering(0),
          platform.journal().get(0));
    });
  }

  @Test
  void callsDifferingInTheirAnswerAreNotEqual() {
    PlatformCall call = PlatformCall.of("OpenPrinterA", 1, PlatformCall.POINTER, PlatformCall.POINTER, 0);
    assertNotEquals(call.answering(1), call.answering(0));
    assertNotEquals(call, call.answering(1));
    assertNotEquals(call.answering(1), call);
    assertEquals(call.answering(1), PlatformCall.of("OpenPrinterA", 1, PlatformCall.POINTER, PlatformCall.POINTER, 0).answering(1));
    assertNotEquals(call.withText("a"), call);
  }

  @Test
  void aRunningCallShowsNoAnswerYet() {
    with(platform -> {
      List<PlatformCall> seen = new ArrayList<>();
      platform.onCall("FindWindowA", 1, () -> seen.addAll(platform.journal()));
      Korrin.findWindow("Main");
      assertEquals(1, seen.size());
      assertFalse(seen.get(0).answered());
      assertThrows(IllegalStateException.class, seen.get(0)::answer);
      assertTrue(platform.journal().get(0).answered());
    });
  }

  @Test
  void afterAResetTakeCallGivesTheFirstNewCall() {
    with(platform -> {
      Korrin.findWindow("Before");
      platform.reset();
      Korrin.findWindow("After");
      assertEquals(PlatformCall.of("FindWindowA", 1, PlatformCall.POINTER, 0).withText("After").answering(0),
          platform.takeCall());
      platform.assertNoCallsLeft();
    });
  }

  // --- names ---

  /** The whole list of nearest names: the least edits (a substitution is one), case aside, at most three. */
  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "XetJobA     | GetJobA, SetJobA",
    "SENDMESSAGE | SendMessageA",
    "getjob      | GetJobA",
    "GetWindowA  | FindWindowA, GetWindowTextA",
    "GetJ        | GetJobA, GetACP",
  })
  void theNearestNamesAreTheWholeList(String name, String nearest) {
    with(platform -> assertEquals("The platform has no function \"" + name + "\"; the nearest: " + nearest,
        assertThrows(IllegalArgumentException.class, () -> platform.calls(name)).getMessage()));
  }

  // --- hooks ---

  @Test
  void aHookNeedsACallFromOne() {
    with(platform -> assertThrows(IllegalArgumentException.class, () -> platform.onCall("FindWindowA", 0, () -> {})));
  }

  @Test
  void aHookRunsOnceAtItsCallAndNeverLater() {
    with(platform -> {
      AtomicInteger late = new AtomicInteger();
      AtomicInteger matching = new AtomicInteger();
      Korrin.findWindow("Main");
      platform.onCall("FindWindowA", 1, late::incrementAndGet);
      platform.onCall("FindWindowA", call -> "Main".equals(call.text()), matching::incrementAndGet);
      for (int i = 0; i < 3; i++) Korrin.findWindow("Main");
      assertEquals(0, late.get(), "a hook on a call already made ran");
      assertEquals(1, matching.get());
    });
  }

  @Test
  void anAnswerOfADestroyedWindowIsLetGo() throws Exception {
    with(platform -> {
      int window = platform.addWindow("Main", "");
      WeakReference<Object> gone = answerCapturing(platform, window);
      assertTrue(platform.destroyWindow(window));
      for (int i = 0; i < 100 && gone.get() != null; i++) {
        System.gc();
        pause();
      }
      assertNull(gone.get(), "the answer of a destroyed window is kept");
    });
  }

  private static void pause() {
    try {
      Thread.sleep(10);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  private static WeakReference<Object> answerCapturing(TestPlatform platform, int window) {
    Object captured = new Object();
    platform.answerMessages(window, (h, m, w, l) -> captured.hashCode());
    return new WeakReference<>(captured);
  }

  // --- windows and handles ---

  @Test
  void aThreadsOwnMessageIsDeliveredToNobody() {
    with(platform -> {
      assertTrue(Korrin.postMessage(0, Korrin.WM_USER, 1, 2));
      List<PostedMessage> posted = platform.takePostedMessages();
      assertEquals(1, posted.size());
      assertEquals(0, platform.deliver(posted.get(0)));
    });
  }

  @Test
  void aHandlesUseEndsWithItsCall() throws Exception {
    with(platform -> {
      platform.addPrinter("Office");
      int[] printer = new int[1];
      Thread opener = new Thread(() -> {
        printer[0] = Pallomet.openPrinter("Office");
        Pallomet.getNumJobs(printer[0]);
      });
      opener.start();
      try {
        opener.join();
      } catch (InterruptedException e) {
        throw new AssertionError(e);
      }
      assertEquals(0, Pallomet.getNumJobs(printer[0]));
      assertTrue(Pallomet.closePrinter(printer[0]));
      assertTrue(platform.takeMisuse().isEmpty());
    });
  }
}
