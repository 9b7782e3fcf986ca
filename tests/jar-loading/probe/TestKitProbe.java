package probe;

import io.bridges.loading.BridgeLibrary;
import io.bridges.loading.TestBuilds;
import io.bridges.testkit.TestPlatform;

/**
 * Runs the steps its arguments name, in order, as a test JVM with the test kit on its class path
 * would, and prints one line for each:
 *
 * <ul>
 *   <li>{@code standin:FILE}: loads the stand-in's library, as the platform's own libraries are
 *       there before a real build of a bridge loads; prints nothing;
 *   <li>{@code available}: "available true" or "available false";
 *   <li>{@code open}: "opened", or "refused " and the sentence that open() ended in;
 *   <li>{@code loaded}: "loaded NAME FILE FROM-TEST-BUILDS" for each bridge library;
 *   <li>{@code choose:CLASS}: "chosen", or "refused " and the message, for TestBuilds.choose(CLASS);
 *   <li>{@code failure}: "failure " and Korrin's error on one line, or "failure none" when it loads;
 *   <li>{@code plan}: what the test kit does when a JUnit test plan starts; prints "plan chosen" or
 *       "plan not chosen";
 *   <li>{@code error}: "error names the test kit" or "error names nothing of the test kit", for what
 *       loading the Pallomet library threw, or "error none" when it loaded;
 *   <li>{@code load:NAME}: "loaded-library FILE", or "refused " and the error on one line, its
 *       suppressed causes' classes after it, for the test kit's library of that name.
 * </ul>
 */
public final class TestKitProbe {
  private TestKitProbe() {}

  public static void main(String[] args) {
    for (String step : args) {
      if (step.startsWith("standin:")) {
        System.load(step.substring(8));
      } else if (step.equals("plan")) {
        System.out.println("plan " + (TestBuilds.chooseWhereTestsRun(TestPlatform.class) ? "chosen" : "not chosen"));
      } else if (step.equals("error")) {
        try {
          BridgeLibrary.PALLOMET.load();
          System.out.println("error none");
        } catch (UnsatisfiedLinkError e) {
          boolean named = e.getMessage().contains("TestPlatform.open()") && e.getMessage().contains("-Dbridges.testkit=true");
          System.out.println("error names " + (named ? "the test kit" : "nothing of the test kit"));
        }
      } else if (step.equals("available")) {
        System.out.println("available " + BridgeLibrary.available());
      } else if (step.equals("open")) {
        try (TestPlatform platform = TestPlatform.open()) {
          System.out.println("opened");
        } catch (IllegalStateException e) {
          System.out.println("refused " + e.getMessage());
        }
      } else if (step.equals("loaded")) {
        for (BridgeLibrary library : BridgeLibrary.values()) {
          System.out.println("loaded " + library + " " + library.file() + " " + TestBuilds.fromTestBuilds(library));
        }
      } else if (step.startsWith("choose:")) {
        try {
          TestBuilds.choose(Class.forName(step.substring(7), false, TestKitProbe.class.getClassLoader()));
          System.out.println("chosen");
        } catch (IllegalArgumentException | ClassNotFoundException e) {
          System.out.println("refused " + e.getMessage());
        }
      } else if (step.equals("failure")) {
        try {
          BridgeLibrary.KORRIN.load();
          System.out.println("failure none");
        } catch (UnsatisfiedLinkError e) {
          System.out.println("failure " + e.getMessage().replace("\n", " | "));
        }
      } else if (step.startsWith("load:")) {
        try {
          System.out.println("loaded-library " + TestBuilds.load(TestPlatform.class, step.substring(5)));
        } catch (UnsatisfiedLinkError e) {
          StringBuilder line = new StringBuilder("refused ").append(e.getMessage().replace("\n", " | "));
          for (Throwable cause : e.getSuppressed()) line.append(" | suppressed: ").append(cause.getClass().getName());
          System.out.println(line);
        }
      } else {
        throw new IllegalArgumentException("no step " + step);
      }
    }
  }
}
