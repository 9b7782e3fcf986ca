package com.example;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/** Innocent: comes after the culprit. */
@ExtendWith(TestPlatformExtension.class)
class D_InnocentTest {
  @Test
  void countsOnlyItsOwnCalls(TestPlatform platform) {
    platform.addPrinter("Office");
    int printer = Pallomet.openPrinter("Office");
    Pallomet.closePrinter(printer);
    assertEquals(1, platform.calls("OpenPrinterA"));
  }
}
