package com.example;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/** The culprit: two threads use one printer handle at once, the second while the first is inside its call. */
@ExtendWith(TestPlatformExtension.class)
class H_SharesAHandleTest {
  @Test
  @SuppressWarnings("deprecation")
  void countsJobsFromTwoThreads(TestPlatform platform) {
    platform.addPrinter("Office");
    int printer = Pallomet.openPrinter("Office");
    Thread second = new Thread(() -> Pallomet.getNumJobs(printer), "second reader");
    // Between the two calls of the first thread's query, which holds the handle throughout.
    platform.betweenSizedQueryCalls(() -> {
      second.start();
      try {
        second.join();
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    });
    Pallomet.getNumJobs(printer);
    Pallomet.closePrinter(printer);
  }
}
