package korrin;

/** Direct access to the Windows window manager. */
public final class Korrin {
  static {
    System.loadLibrary("Korrin");
  }

  private Korrin() {}
}
