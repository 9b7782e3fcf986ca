package pallomet;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import bridges.NativeBinding;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;

@ExtendWith(TestPlatformExtension.class)
class PallometJvmTest {
  private TestPlatform platform;

  @BeforeEach
  void freshPlatform(TestPlatform platform) {
    this.platform = platform;
  }

  @Test
  void everyNativeMethodIsBoundByItsName() throws Exception {
    List<String> called = NativeBinding.callEach(Pallomet.class);
    assertEquals(
        Arrays.asList(
            "closePrinter", "getDefaultPrinter", "getJobID", "getJobName", "getJobStatus",
            "getNumJobs", "getPrinterStatus", "openPrinter", "setJob"),
        called);
  }

  @Test
  void failuresArriveAsTheirFailureValues() {
    assertNull(Pallomet.getDefaultPrinter());
    assertEquals(0, Pallomet.openPrinter("Nowhere"));
    assertEquals(0, Pallomet.openPrinter(null));
    assertFalse(Pallomet.closePrinter(0));
    assertEquals(0, Pallomet.getPrinterStatus(0));
    assertEquals(-1, Pallomet.getNumJobs(0));
    assertEquals(0, Pallomet.getJobID(0, 0));
    assertNull(Pallomet.getJobName(0, 41));
    assertEquals(0, Pallomet.getJobStatus(0, 41));
    assertFalse(Pallomet.setJob(0, 41, Pallomet.JOB_CONTROL_PAUSE));
    assertEquals(0, platform.moduleReferences());
  }

  @Test
  void defaultPrinterOpensAndCloses() {
    platform.addPrinter("Office", 0);
    platform.setDefaultPrinter("Office");
    String name = Pallomet.getDefaultPrinter();
    assertEquals("Office", name);
    int printer = Pallomet.openPrinter(name);
    assertNotEquals(0, printer);
    assertEquals(1, platform.openPrinterHandles());
    assertTrue(Pallomet.closePrinter(printer));
    assertFalse(Pallomet.closePrinter(printer), "a spent handle is refused");
    assertEquals("ClosePrinter", platform.takeMisuse().get(0).function(), "and reported");
    assertEquals(0, platform.openPrinterHandles());
    assertEquals(0, platform.moduleReferences());
  }

  @Test
  void successFlagWithZeroLowByteIsTrue() {
    platform.addPrinter("Office", 0);
    platform.setSuccessFlag("ClosePrinter", 0x100);
    assertTrue(Pallomet.closePrinter(Pallomet.openPrinter("Office")));
  }

  @Test
  void typicalRequestEndToEnd() {
    platform.addPrinter("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.setDefaultPrinter("Office");
    int[] queued = {
      platform.addJob("Office", "report.pdf", Pallomet.JOB_STATUS_PRINTING),
      platform.addJob("Office", null, 0),
      platform.addJob("Office", "letter.txt", Pallomet.JOB_STATUS_SPOOLING),
    };

    int printer = Pallomet.openPrinter(Pallomet.getDefaultPrinter());
    assertEquals(Pallomet.PRINTER_STATUS_PRINTING, Pallomet.getPrinterStatus(printer));
    int count = Pallomet.getNumJobs(printer);
    assertEquals(3, count);

    int[] walked = new int[count];
    for (int position = 0; position < count; position++) {
      walked[position] = Pallomet.getJobID(printer, position);
    }
    assertArrayEquals(queued, walked);
    assertEquals(0, Pallomet.getJobID(printer, count));
    assertEquals("report.pdf", Pallomet.getJobName(printer, walked[0]));
    assertNull(Pallomet.getJobName(printer, walked[1]));
    assertEquals(Pallomet.JOB_STATUS_SPOOLING, Pallomet.getJobStatus(printer, walked[2]));

    assertTrue(Pallomet.setJob(printer, walked[2], Pallomet.JOB_CONTROL_PAUSE));
    assertEquals(
        Pallomet.JOB_STATUS_SPOOLING | Pallomet.JOB_STATUS_PAUSED,
        Pallomet.getJobStatus(printer, walked[2]));
    assertTrue(Pallomet.setJob(printer, walked[2], Pallomet.JOB_CONTROL_RESUME));
    assertEquals(Pallomet.JOB_STATUS_SPOOLING, Pallomet.getJobStatus(printer, walked[2]));
    assertTrue(Pallomet.setJob(printer, walked[0], Pallomet.JOB_CONTROL_CANCEL));
    assertEquals(2, Pallomet.getNumJobs(printer));
    assertNull(Pallomet.getJobName(printer, walked[0]), "a cancelled job is gone");

    assertTrue(Pallomet.closePrinter(printer));
    assertEquals(0, platform.openPrinterHandles());
  }

  @Test
  void statusWordsKeepAllTheirBits() {
    platform.addPrinter("Office", 0x80000005);
    int job = platform.addJob("Office", "a", 0xC0000001);
    int printer = Pallomet.openPrinter("Office");
    assertEquals(0x80000005, Pallomet.getPrinterStatus(printer));
    assertTrue(Pallomet.getJobStatus(printer, job) < 0);
    assertEquals(0xC0000001, Pallomet.getJobStatus(printer, job));
    Pallomet.closePrinter(printer);
  }
}
