/**
 * One start of an application that uses both bridges: loads both classes, as their first use does,
 * and prints the microseconds that took.
 */
public final class StartupProbe {
  private StartupProbe() {}

  public static void main(String[] args) throws Exception {
    long start = System.nanoTime();
    Class.forName("pallomet.Pallomet");
    Class.forName("korrin.Korrin");
    System.out.println("loaded " + (System.nanoTime() - start) / 1000);
  }
}
