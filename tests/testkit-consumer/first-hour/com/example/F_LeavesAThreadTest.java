package com.example;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import java.util.concurrent.CountDownLatch;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/** The culprit: leaves a thread behind that calls a bridge once the next test runs. */
@ExtendWith(TestPlatformExtension.class)
class F_LeavesAThreadTest {
  static final CountDownLatch NEXT_TEST = new CountDownLatch(1);
  static Thread leftBehind;

  @Test
  void startsAThreadAndEnds(TestPlatform platform) {
    leftBehind = new Thread(() -> {
      try {
        NEXT_TEST.await();
      } catch (InterruptedException e) {
        return;
      }
      Pallomet.openPrinter("Office");
    }, "left behind");
    leftBehind.start();
  }
}
