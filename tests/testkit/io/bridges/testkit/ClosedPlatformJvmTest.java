package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertThrows;

import org.junit.jupiter.api.Test;

/** A platform object once closed, as a thread left behind may still hold it. */
class ClosedPlatformJvmTest {
  @Test
  void aClosedPlatformRefusesEveryUse() {
    TestPlatform closed = TestPlatform.open();
    closed.close();
    try (TestPlatform next = TestPlatform.open()) {
      assertThrows(IllegalStateException.class, () -> closed.addPrinter("Office"));
      assertThrows(IllegalStateException.class, () -> closed.adopt(Thread.currentThread()));
      assertThrows(IllegalStateException.class, closed::journal);
      assertThrows(IllegalArgumentException.class, () -> next.jobs("Office"), "nothing reached the next platform");
    }
  }
}
