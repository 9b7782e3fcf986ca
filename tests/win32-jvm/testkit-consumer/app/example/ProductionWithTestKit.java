package example;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import pallomet.Pallomet;

/**
 * An application whose class path still holds the test kit, run without the switch and without a
 * test platform: the bridges load the release's own DLLs and reach the real spooler.
 */
public final class ProductionWithTestKit {
  private ProductionWithTestKit() {}

  public static void main(String[] args) {
    String expected = args[0];
    String printer = Pallomet.getDefaultPrinter();
    Boolean fromTestBuilds = TestBuilds.fromTestBuilds(BridgeLibrary.PALLOMET);
    System.out.println("default printer " + printer + ", from the test builds: " + fromTestBuilds + ", file "
        + BridgeLibrary.PALLOMET.file());
    boolean ok = expected.equals(printer) && Boolean.FALSE.equals(fromTestBuilds);
    System.out.println(ok ? "production: the release's own DLLs" : "FAIL: production reached the test builds");
    System.exit(ok ? 0 : 1);
  }
}
