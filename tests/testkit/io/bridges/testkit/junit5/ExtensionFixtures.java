package io.bridges.testkit.junit5;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.bridges.testkit.TestPlatform;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;
import org.junit.jupiter.api.extension.ExtendWith;
import org.junit.jupiter.api.parallel.Execution;
import org.junit.jupiter.api.parallel.ExecutionMode;
import org.junit.jupiter.api.RepeatedTest;
import pallomet.Pallomet;

/** Test classes that ExtensionJvmTest runs; named so that a class path scan passes them by. */
final class ExtensionFixtures {
  private ExtensionFixtures() {}

  @ExtendWith(TestPlatformExtension.class)
  @TestMethodOrder(MethodOrderer.MethodName.class)
  static class Handles {
    @Test
    void closesWhatItOpens(TestPlatform platform) {
      platform.addPrinter("Office");
      assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")));
    }

    @Test
    void findsNoHandleOfTheTestBefore(TestPlatform platform) {
      assertEquals(0, platform.openPrinterHandles());
    }

    @Test
    void leavesOneOpen(TestPlatform platform) {
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"));
    }

    @Test
    @AllowOpenPrinterHandles
    void mayLeaveOneOpen(TestPlatform platform) {
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"));
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  @AllowOpenPrinterHandles
  static class AllowedForTheClass {
    @Test
    void leavesOneOpen(TestPlatform platform) {
      platform.addPrinter("Office");
      assertNotEquals(0, Pallomet.openPrinter("Office"));
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  @Execution(ExecutionMode.CONCURRENT)
  static class Parallel {
    static final AtomicInteger overlaps = new AtomicInteger();
    private static final AtomicInteger holders = new AtomicInteger();

    @RepeatedTest(8)
    void ownsThePlatformWhileItRuns(TestPlatform platform) throws InterruptedException {
      if (holders.incrementAndGet() != 1) overlaps.incrementAndGet();
      try {
        assertEquals(0, platform.openPrinterHandles());
        platform.addPrinter("Office");
        int printer = Pallomet.openPrinter("Office");
        Thread.sleep(5);
        assertEquals(1, platform.openPrinterHandles());
        assertTrue(Pallomet.closePrinter(printer));
      } finally {
        holders.decrementAndGet();
      }
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  static class Misuse {
    @Test
    void closesTwice(TestPlatform platform) {
      platform.addPrinter("Office");
      int printer = Pallomet.openPrinter("Office");
      assertTrue(Pallomet.closePrinter(printer));
      Pallomet.closePrinter(printer);
    }
  }

  @ExtendWith(TestPlatformExtension.class)
  @StrictPlatform
  static class Strict {
    @BeforeEach
    void refuseJobControl(TestPlatform platform) {
      platform.addPrinter("Office");
      platform.fail("SetJobA");
    }

    @Test
    void usesWhatItScripted(TestPlatform platform) {
      int job = platform.addJob("Office", "a.pdf", 0);
      int printer = Pallomet.openPrinter("Office");
      assertEquals(false, Pallomet.setJob(printer, job, Pallomet.JOB_CONTROL_PAUSE));
      assertTrue(Pallomet.closePrinter(printer));
    }

    @Test
    void leavesTheSetUpsFaultUnused(TestPlatform platform) {
      assertEquals(0, platform.openPrinterHandles());
    }
  }
}
