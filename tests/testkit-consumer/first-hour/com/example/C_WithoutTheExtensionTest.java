package com.example;

import org.junit.jupiter.api.Test;
import pallomet.Pallomet;

/** The culprit: calls a bridge while no test holds the platform. */
class C_WithoutTheExtensionTest {
  @Test
  void opensAPrinter() {
    Pallomet.openPrinter("Office");
  }
}
