package com.example;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;

/** Innocent: runs while the thread that the test before left behind calls. */
@ExtendWith(TestPlatformExtension.class)
class G_InnocentAfterALateThreadTest {
  @Test
  void countsNothingOfIt(TestPlatform platform) throws InterruptedException {
    platform.addPrinter("Office");
    F_LeavesAThreadTest.NEXT_TEST.countDown();
    F_LeavesAThreadTest.leftBehind.join();
    assertEquals(0, platform.calls("OpenPrinterA"));
  }
}
