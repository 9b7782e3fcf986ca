package com.example;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;
import pallomet.Pallomet;

/** The culprit, and the JVM's first test: calls a bridge before any test opened the platform. */
class AA_CallsBeforeAnyPlatformTest {
  @Test
  void opensAPrinterFirst() {
    assertEquals(0, Pallomet.openPrinter("Office"));
  }
}
