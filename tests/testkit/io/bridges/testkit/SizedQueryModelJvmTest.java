package io.bridges.testkit;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.IntSupplier;
import korrin.Korrin;
import org.junit.jupiter.api.Test;
import pallomet.Pallomet;

/** The platform calls that TestPlatform's javadoc says each bridge method makes, from the journal. */
class SizedQueryModelJvmTest {
  @Test
  void eachBridgeMethodMakesTheCallsItsJavadocNames() {
    try (TestPlatform platform = TestPlatform.open()) {
      platform.addPrinter("Office");
      platform.setDefaultPrinter("Office");
      int job = platform.addJob("Office", "a.pdf", 0);
      int window = platform.addWindow("Main", "Invoices");
      int printer = Pallomet.openPrinter("Office");
      Map<String, IntSupplier> methods = new LinkedHashMap<>();
      methods.put("getDefaultPrinter", () -> Pallomet.getDefaultPrinter().length());
      methods.put("openPrinter", () -> Pallomet.closePrinter(Pallomet.openPrinter("Office")) ? 1 : 0);
      methods.put("getPrinterStatus", () -> Pallomet.getPrinterStatus(printer));
      methods.put("getNumJobs", () -> Pallomet.getNumJobs(printer));
      methods.put("getJobID", () -> Pallomet.getJobID(printer, 0));
      methods.put("getJobName", () -> Pallomet.getJobName(printer, job).length());
      methods.put("getJobStatus", () -> Pallomet.getJobStatus(printer, job));
      methods.put("setJob", () -> Pallomet.setJob(printer, job, Pallomet.JOB_CONTROL_RESUME) ? 1 : 0);
      methods.put("findWindow", () -> Korrin.findWindow("Main"));
      methods.put("getWindowText", () -> Korrin.getWindowText(window).length());
      methods.put("sendMessage", () -> (int) Korrin.sendMessage(window, Korrin.WM_USER, 0, 0));
      methods.put("postMessage", () -> Korrin.postMessage(window, Korrin.WM_USER, 0, 0) ? 1 : 0);
      Map<String, List<String>> made = new LinkedHashMap<>();
      for (Map.Entry<String, IntSupplier> m : methods.entrySet()) {
        int before = platform.journal().size();
        m.getValue().getAsInt();
        List<String> names = new ArrayList<>();
        for (PlatformCall call : platform.journal().subList(before, platform.journal().size())) names.add(call.function());
        made.put(m.getKey(), names);
      }
      Map<String, List<String>> documented = new LinkedHashMap<>();
      // ASCII texts throughout: they cross without a code page conversion.
      documented.put("getDefaultPrinter", Arrays.asList("LoadLibraryA", "GetProcAddress", "GetCPInfo",
          "GetDefaultPrinterA", "GetDefaultPrinterA", "FreeLibrary"));
      documented.put("openPrinter", Arrays.asList("OpenPrinterA", "ClosePrinter"));
      documented.put("getPrinterStatus", Arrays.asList("GetPrinterA", "GetPrinterA"));
      documented.put("getNumJobs", Arrays.asList("GetPrinterA", "GetPrinterA"));
      documented.put("getJobID", Arrays.asList("EnumJobsA", "EnumJobsA"));
      documented.put("getJobName", Arrays.asList("GetJobA", "GetJobA"));
      documented.put("getJobStatus", Arrays.asList("GetJobA", "GetJobA"));
      documented.put("setJob", Arrays.asList("SetJobA"));
      documented.put("findWindow", Arrays.asList("FindWindowA"));
      documented.put("getWindowText", Arrays.asList("GetWindowTextA"));
      documented.put("sendMessage", Arrays.asList("SendMessageA"));
      documented.put("postMessage", Arrays.asList("PostMessageA"));
      assertEquals(documented, made);
      assertEquals(true, Pallomet.closePrinter(printer));
    }
  }
}
