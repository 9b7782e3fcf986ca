package com.example;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.junit5.TestPlatformExtension;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.print.PrintService;
import javax.print.PrintServiceLookup;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.ExtendWith;
import pallomet.Pallomet;

/** A Windows JVM's tests against the test kit: the bridges answer from the stand-in, never from Windows. */
@ExtendWith(TestPlatformExtension.class)
class WindowsTestBuildsTest {
  @Test
  void printersOfTheRealSpoolerAreNotFound(TestPlatform platform) {
    // The witness: this JVM's own printing sees the spooler's printers.
    List<String> spooler = new ArrayList<String>();
    for (PrintService service : PrintServiceLookup.lookupPrintServices(null, null)) spooler.add(service.getName());
    assertTrue(spooler.contains("Bridge_Default"), "the spooler lists " + spooler);

    assertEquals(0, Pallomet.openPrinter("Bridge_Default"));
    assertNull(Pallomet.getDefaultPrinter(), "the stand-in has no default printer yet");
    assertEquals(1, platform.calls("OpenPrinterA"));
    assertEquals(0, platform.moduleReferences());
  }

  @Test
  void bridgesAreTheTestBuildsOfThisJvm() throws IOException {
    for (BridgeLibrary library : BridgeLibrary.values()) {
      assertEquals(Boolean.TRUE, TestBuilds.fromTestBuilds(library), library.name());
      Path file = library.file();
      assertTrue(file.getParent().getParent().getFileName().toString().endsWith("-testkit"), file.toString());
      // A 32-bit DLL: the machine field after the PE signature is 0x014c.
      byte[] bytes = Files.readAllBytes(file);
      int pe = (bytes[0x3c] & 0xff) | (bytes[0x3d] & 0xff) << 8;
      assertEquals(0x014c, (bytes[pe + 4] & 0xff) | (bytes[pe + 5] & 0xff) << 8, file.toString());
    }
  }

  @Test
  void handlesAndAnswersCrossAsTheStandInIssuesThem(TestPlatform platform) {
    int window = platform.addWindow("Watchdog", "Queue");
    assertEquals(window, Korrin.findWindow("Watchdog"));
    assertTrue(window < 0, "the stand-in's handles have their top bit set: " + Integer.toHexString(window));
    assertEquals("Queue", Korrin.getWindowText(window));
    platform.answerMessages(window, (hwnd, message, wParam, lParam) -> hwnd == window ? Integer.MIN_VALUE : 0);
    assertEquals(Integer.MIN_VALUE, Korrin.sendMessage(window, 0x400, 0, 0));

    platform.addPrinter("Office");
    int printer = Pallomet.openPrinter("Office");
    assertTrue(printer < 0, "printer handle " + Integer.toHexString(printer));
    assertEquals(1, platform.openPrinterHandles());
    assertTrue(Pallomet.closePrinter(printer));
  }

  @Test
  void theCodePageIsTheStandIns(TestPlatform platform) {
    platform.setCodePage(932);
    platform.addPrinter("印刷プリンタ");
    platform.setDefaultPrinter("印刷プリンタ");
    assertEquals("印刷プリンタ", Pallomet.getDefaultPrinter());
  }
}
