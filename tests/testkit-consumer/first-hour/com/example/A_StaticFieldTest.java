package com.example;

import static org.junit.jupiter.api.Assertions.assertNull;

import org.junit.jupiter.api.Test;
import pallomet.Pallomet;

/** A static field calls a bridge before any test holds the platform. */
class A_StaticFieldTest {
  private static final String DEFAULT_PRINTER = Pallomet.getDefaultPrinter();

  @Test
  void readsTheFieldLikeAnyOther() {
    assertNull(DEFAULT_PRINTER);
  }
}
