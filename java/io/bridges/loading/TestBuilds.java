package io.bridges.loading;

import java.io.File;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.util.HashSet;
import java.util.Set;

/**
 * Internal: the test kit's way into the loader, which the test kit's jar calls; not for
 * applications. Which builds of the bridge libraries a JVM loads, the real ones or the test kit's.
 *
 * <p>When a bridge library loads, the test kit's builds are used if the test kit is on the class
 * path (its class {@code io.bridges.testkit.TestPlatform} is visible to the class loader of the
 * bridges) and either {@link #choose} was called in this JVM or the system property {@value
 * #SWITCH} is {@code true}; the order of the jars on the class path does not matter. They come from
 * the test kit's own jar, under {@code META-INF/native/<platform>/}, and only the libraries that its
 * {@code natives.list} names are loaded; their copies are cached apart from the real builds', in
 * {@code <cache>/<version>-testkit/}. Otherwise the bridges load as they would without the test
 * kit, from the bridges jar alone, so a test kit left on an application's class path changes
 * nothing. A library that loaded before the test builds were chosen stays as it loaded.
 *
 * <p>The test kit's libraries are read from where its classes came from (its jar, a {@code jar:}
 * URL, a class folder or a module), never from elsewhere; {@code java.library.path} serves them
 * only with extraction turned off, as it serves the bridges. A bridge library that a per-library
 * path property names is never the test kit's build. Under a security manager the bridges jar also
 * needs {@code FilePermission} to read the test kit's jar.
 *
 * @hidden
 */
public final class TestBuilds {
  /** The switch for test JVMs: -Dbridges.testkit=true (Surefire/Gradle test configuration). */
  public static final String SWITCH = "bridges.testkit";
  private static final String TEST_PLATFORM = "io.bridges.testkit.TestPlatform";
  static final String VERSION_SUFFIX = "-testkit";

  // Each bridge library that failed to load, by its name in upper case.
  private static final Set<String> FAILED = new HashSet<String>();

  private TestBuilds() {}

  /**
   * Chooses the test kit's builds for every bridge library not loaded yet; only the libraries that
   * the anchor's jar's own natives.list names are ever loaded.
   *
   * @param anchor a class of the test kit's jar, such as {@code TestPlatform.class}
   * @throws IllegalArgumentException when the anchor is not in the jar of the test kit that the
   *     bridges see
   */
  public static void choose(Class<?> anchor) {
    String wrong = privileged(new Check(anchor));
    if (wrong != null) throw new IllegalArgumentException(wrong);
    BridgeLoader.testBuildsChosen = true;
  }

  /**
   * Chooses the test kit's builds as a JVM that runs tests needs them: where the release's DLLs
   * cannot serve the JVM (any JVM but a 32-bit Windows one), and only while no per-library path
   * property ({@code pallomet.library.path}, {@code korrin.library.path}) is set, which always wins.
   *
   * @param anchor a class of the test kit's jar, such as {@code TestPlatform.class}
   * @return whether they were chosen
   */
  public static boolean chooseWhereTestsRun(Class<?> anchor) {
    String platform = BridgeLoader.platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
    if (platform == null || platform.equals("win32-x86")) return false;
    if (namedByProperty() != null || privileged(new Check(anchor)) != null) return false;
    BridgeLoader.testBuildsChosen = true;
    return true;
  }

  /**
   * Loads one library that the anchor jar's natives.list names, after what it lists to load first,
   * such as the test kit's own JNI library.
   *
   * @param anchor a class of the test kit's jar, such as {@code TestPlatform.class}
   * @param library the library's name without prefix or suffix, as {@link System#loadLibrary}
   *     takes it, such as {@code "BridgesTestKit"}
   * @return the file loaded, as an absolute path
   * @throws UnsatisfiedLinkError when the anchor is not in the test kit's jar, that jar's list does
   *     not name the library, or it does not load; the message says which, and why
   */
  public static File load(Class<?> anchor, String library) {
    if (library == null || !NativeJar.plain(library)) {
      throw new UnsatisfiedLinkError("Cannot load the test kit's library \"" + library + "\": not a plain library name");
    }
    String wrong = privileged(new Check(anchor));
    if (wrong != null) throw new UnsatisfiedLinkError("Cannot load the test kit's library " + library + ": " + wrong);
    return BridgeLoader.load(library, null, anchor);
  }

  /**
   * Whether a bridge library was loaded from the test kit's builds: TRUE/FALSE, or null while it is
   * not loaded. TestPlatform.open() uses it to fail with one sentence when a bridge class loaded
   * before the test builds were chosen.
   *
   * @param library the bridge library
   * @return whether the test builds were chosen when it loaded, or null while it is not loaded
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
  public static synchronized boolean failedToLoad(BridgeLibrary library) {
    return FAILED.contains(library.name());
  }

  static synchronized void failed(BridgeLibrary library) {
    FAILED.add(library.name());
  }

  /**
   * The sentence that a bridge's load error adds where the test kit is on the class path and its
   * builds were not chosen, or null.
   */
  static String notChosen() {
    if (testPlatform() == null) return null;
    return "The test kit is on the class path, but its builds were not chosen: open the test platform"
        + " (TestPlatform.open(), or its JUnit extension) before the code first uses a bridge class, or set -D"
        + SWITCH + "=true in the test JVM.";
  }

  /**
   * The sentence for a per-library path property that is set in this JVM, or null when none is.
   * Such a property loads the file it names, never the test kit's builds, so a test platform could
   * script nothing that the bridges reach. TestPlatform.open() refuses with it.
   *
   * @return the sentence, naming the property, or null
   */
  public static String namedByProperty() {
    for (BridgeLibrary library : BridgeLibrary.values()) {
      String property = library.pathProperty();
      String value = privileged(new Property(property));
      if (value != null) {
        return "-D" + property + "=" + value + " is set, so the bridges load the file it names and never the test"
            + " kit's builds: the test platform would script nothing that they reach. Remove it from the test JVM"
            + " (look at JAVA_TOOL_OPTIONS and the IDE's run configuration too).";
      }
    }
    return null;
  }

  /** A system property, read with the jar's own permissions. */
  private static final class Property implements PrivilegedAction<String> {
    private final String name;

    Property(String name) {
      this.name = name;
    }

    @Override
    public String run() {
      return System.getProperty(name);
    }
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

  private static String privileged(PrivilegedAction<String> action) {
    // The jar's own permissions read the code sources, not the caller's.
    return AccessController.doPrivileged(action);
  }

  /** Why a class is no anchor of the test kit that the bridges see, or null when it is one. */
  private static final class Check implements PrivilegedAction<String> {
    private final Class<?> anchor;

    Check(Class<?> anchor) {
      if (anchor == null) throw new NullPointerException("anchor");
      this.anchor = anchor;
    }

    @Override
    public String run() {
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
