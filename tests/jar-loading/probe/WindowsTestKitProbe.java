package probe;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import io.bridges.testkit.TestPlatform;
import pallomet.Pallomet;

/**
 * A test JVM's first steps with the test kit, as its arguments name them, each printing one line:
 *
 * <ul>
 *   <li>{@code open}: opens a platform with the default printer "Office", then prints "default "
 *       and what {@code getDefaultPrinter} answers, and closes it;
 *   <li>{@code call}: calls {@code getDefaultPrinter} without a platform: "default " and its answer,
 *       or "error " and the error's message on one line;
 *   <li>{@code loaded}: "loaded NAME FILE FROM-TEST-BUILDS" for each bridge library.
 * </ul>
 */
public final class WindowsTestKitProbe {
  private WindowsTestKitProbe() {}

  public static void main(String[] args) {
    for (String step : args) {
      if (step.equals("open")) {
        try (TestPlatform platform = TestPlatform.open()) {
          platform.addPrinter("Office");
          platform.setDefaultPrinter("Office");
          System.out.println("default " + Pallomet.getDefaultPrinter());
        }
      } else if (step.equals("call")) {
        try {
          System.out.println("default " + Pallomet.getDefaultPrinter());
        } catch (UnsatisfiedLinkError e) {
          System.out.println("error " + e.getMessage().replace("\n", " | "));
        }
      } else if (step.equals("loaded")) {
        for (BridgeLibrary library : BridgeLibrary.values()) {
          Boolean fromTestBuilds = TestBuilds.fromTestBuilds(library);
          System.out.println("loaded " + library + " " + (fromTestBuilds == null ? "-" : library.file()) + " "
              + fromTestBuilds);
        }
      } else {
        throw new IllegalArgumentException("no step " + step);
      }
    }
  }
}
