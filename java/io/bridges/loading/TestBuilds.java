package io.bridges.loading;

import java.io.File;
import java.security.AccessController;
import java.security.PrivilegedAction;

/**
 * Internal: the test kit's way into the loader; not for applications. A bridge library loads the
 * test kit's build, from the test kit's own jar and cached apart in {@code <version>-testkit}, when
 * the bridges' class loader sees {@code io.bridges.testkit.TestPlatform} and {@link #choose} was
 * called or {@value #SWITCH} is {@code true}; never while its path property is set. Otherwise a
 * test kit on the class path changes nothing.
 *
 * @hidden
 */
public final class TestBuilds {
  /** The switch for test JVMs: -Dbridges.testkit=true (Surefire/Gradle test configuration). */
  public static final String SWITCH = "bridges.testkit";
  private static final String TEST_PLATFORM = "io.bridges.testkit.TestPlatform";
  static final String VERSION_SUFFIX = "-testkit";

  private TestBuilds() {}

  /**
   * Chooses the test kit's builds for every bridge library not loaded yet.
   *
   * @param anchor a class of the test kit's jar, such as {@code TestPlatform.class}
   * @throws IllegalArgumentException when the anchor is not in the jar of the test kit that the bridges see
   */
  public static void choose(Class<?> anchor) {
    String wrong = wrong(anchor);
    if (wrong != null) throw new IllegalArgumentException(wrong);
    BridgeLoader.testBuildsChosen = true;
  }

  /**
   * Chooses the test kit's builds where the release's DLLs cannot serve the JVM, while no path property is set.
   *
   * @param anchor a class of the test kit's jar
   * @return whether they were chosen
   */
  public static boolean chooseWhereTestsRun(Class<?> anchor) {
    String platform = BridgeLoader.platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
    if (platform == null || platform.equals("win32-x86")) return false;
    if (namedByProperty() != null || wrong(anchor) != null) return false;
    BridgeLoader.testBuildsChosen = true;
    return true;
  }

  /**
   * Loads a library that the anchor's jar lists, such as the test kit's own, after what loads first.
   *
   * @param anchor a class of the test kit's jar
   * @param library the name that {@link System#loadLibrary} takes, such as {@code "BridgesTestKit"}
   * @return the file loaded, as an absolute path
   * @throws UnsatisfiedLinkError naming what is wrong when it does not load
   */
  public static File load(Class<?> anchor, String library) {
    if (library == null || !NativeJar.plain(library)) {
      throw new UnsatisfiedLinkError("Cannot load the test kit's library \"" + library + "\": not a plain library name");
    }
    String wrong = wrong(anchor);
    if (wrong != null) throw new UnsatisfiedLinkError("Cannot load the test kit's library " + library + ": " + wrong);
    return BridgeLoader.load(library, null, anchor);
  }

  /**
   * Whether a bridge library was loaded from the test kit's builds.
   *
   * @param library the bridge library
   * @return whether they served when it loaded, or null while it is not loaded
   */
  public static Boolean fromTestBuilds(BridgeLibrary library) {
    return BridgeLoader.fromTestBuilds(library.name());
  }

  /**
   * Whether a bridge library failed to load, which leaves its class unusable in the JVM.
   *
   * @param library the bridge library
   * @return true once it failed
   */
  public static boolean failedToLoad(BridgeLibrary library) {
    return library.failed();
  }

  /** What a bridge's load error adds where the test kit is on the class path but its builds were not chosen. */
  static String notChosen() {
    if (testPlatform() == null) return null;
    return "The test kit is on the class path, but its builds were not chosen: open the test platform"
        + " (TestPlatform.open(), or its JUnit extension) before the code first uses a bridge class, or set -D"
        + SWITCH + "=true in the test JVM.";
  }

  /**
   * The sentence for a path property set in this JVM, which loads its file and never the test kit's builds.
   *
   * @return the sentence, or null when none is set
   */
  public static String namedByProperty() {
    return AccessController.doPrivileged(new Ask(null));
  }

  /** The test kit's class that the bridges see, or null when they see none. */
  static Class<?> testPlatform() {
    try {
      // Not initialized: the test kit's own start is its business, and may be what asks.
      return Class.forName(TEST_PLATFORM, false, TestBuilds.class.getClassLoader());
    } catch (ClassNotFoundException | LinkageError e) {
      return null;
    }
  }

  /** Why a class is no anchor of the test kit that the bridges see, or null when it is one. */
  private static String wrong(Class<?> anchor) {
    if (anchor == null) throw new NullPointerException("anchor");
    return AccessController.doPrivileged(new Ask(anchor));
  }

  // With the jar's own permissions, not the caller's: why an anchor is wrong, or without one, which
  // path property is set.
  private static final class Ask implements PrivilegedAction<String> {
    private final Class<?> anchor;

    Ask(Class<?> anchor) {
      this.anchor = anchor;
    }

    @Override
    public String run() {
      if (anchor == null) {
        for (BridgeLibrary library : BridgeLibrary.values()) {
          String value = System.getProperty(library.pathProperty());
          if (value != null) {
            return "-D" + library.pathProperty() + "=" + value + " is set, so the bridges load the file it names and"
                + " never the test kit's builds: the test platform would script nothing that they reach. Remove it"
                + " from the test JVM (look at JAVA_TOOL_OPTIONS and the IDE's run configuration too).";
          }
        }
        return null;
      }
      Class<?> platform = testPlatform();
      if (platform == null) {
        return "the test kit (" + TEST_PLATFORM + ") is not visible to the class loader of the bridges;"
            + " put both jars on one class path";
      }
      if (anchor == platform) return null;
      String jar = NativeJar.originOf(platform);
      return jar != null && jar.equals(NativeJar.originOf(anchor)) ? null
          : anchor.getName() + " is not a class of the test kit's jar " + jar;
    }
  }
}
