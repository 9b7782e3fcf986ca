package example;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import io.bridges.testkit.TestPlatform;
import pallomet.Pallomet;

/**
 * A test JVM that a per-library path property reaches, as JAVA_TOOL_OPTIONS or an IDE's run
 * configuration sets one: the property's DLL loads, it is not taken for the test kit's build, and
 * TestPlatform.open() refuses, naming the property.
 */
public final class PathPropertyInTestJvm {
  private PathPropertyInTestJvm() {}

  public static void main(String[] args) {
    Pallomet.getPrinterStatus(0);
    Boolean fromTestBuilds = TestBuilds.fromTestBuilds(BridgeLibrary.PALLOMET);
    String refused = null;
    try {
      TestPlatform.open().close();
      System.out.println("FAIL: open() took the test platform while pallomet.library.path is set");
    } catch (IllegalStateException e) {
      refused = e.getMessage();
    }
    System.out.println("file " + BridgeLibrary.PALLOMET.file() + ", from the test builds: " + fromTestBuilds
        + ", open(): " + refused);
    boolean ok = Boolean.FALSE.equals(fromTestBuilds) && refused != null && refused.startsWith("-Dpallomet.library.path=");
    System.out.println(ok ? "property: open() refused, naming it" : "FAIL: the property's DLL counted as the test build");
    System.exit(ok ? 0 : 1);
  }
}
