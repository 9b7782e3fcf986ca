package com.example;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/** Innocent: uses the bridge that the class before touched first. */
@ExtendWith(TestPlatformExtension.class)
class B_UsesTheBridgeTest {
  @Test
  void readsTheDefaultPrinter(TestPlatform platform) {
    platform.addPrinter("Office");
    platform.setDefaultPrinter("Office");
    assertEquals("Office", Pallomet.getDefaultPrinter());
  }
}
