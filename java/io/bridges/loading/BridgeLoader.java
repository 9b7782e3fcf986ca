package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.AccessControlException;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

/**
 * The search for a native library, in the order and with the errors that {@link BridgeLibrary}
 * gives. One instance is one search, and keeps the places it tried, each with why it failed.
 */
final class BridgeLoader implements PrivilegedAction<File> {
  private static final String WINDOWS_X86 = "win32-x86";
  private static final String EXTRACT_PROPERTY = "bridges.extract";
  private static final String DEBUG_PROPERTY = "bridges.debug.load";
  // The words of every JVM from Java 8 on when another class loader holds the library.
  private static final String OTHER_CLASS_LOADER = "already loaded in another classloader";
  private static final int INTERRUPTED_TRIES = 5;
  // Here rather than in TestBuilds, which a start without the test kit does not load: whether the test
  // kit chose its builds, and for each bridge library loaded, by its name in upper case, whether they served.
  static volatile boolean testBuildsChosen;
  private static final Map<String, Boolean> FROM_TEST_BUILDS = new HashMap<String, Boolean>();

  private final String library;
  private final String pathProperty;
  private final boolean bridge;
  // A class of the test kit's jar, whose builds load; null for the bridges jar's own.
  private Class<?> testKit;
  // This JVM's platform folder, null where no jar can carry one, and the library's file there.
  private String platform;
  private String file;
  private PrintStream debug;
  private final List<String> causes = new ArrayList<String>();
  private final List<Throwable> exceptions = new ArrayList<Throwable>();
  // Whether the jar lists this library for this JVM's platform.
  private boolean listed;
  // Whether the file loaded is a copy from the jar.
  private boolean fromJar;

  private BridgeLoader(String library, String pathProperty, Class<?> testKit) {
    this.library = library;
    this.pathProperty = pathProperty;
    this.testKit = testKit;
    bridge = testKit == null;
  }

  /**
   * Loads a native library, such as {@code "Pallomet"}, from the first place that has it: a bridge's
   * with its path property, or with {@code testKit}, a class of the test kit's jar, one of that jar's.
   *
   * @return the file loaded, as an absolute path
   * @throws UnsatisfiedLinkError when no place loads it, naming every place tried with its cause
   */
  static File load(String library, String pathProperty, Class<?> testKit) {
    // The file work runs with the flag clear, since an interrupt closes the channel that it meets;
    // the flag is the caller's again when the load returns.
    boolean interrupted = Thread.interrupted();
    try {
      for (int attempt = 1; ; attempt++) {
        try {
          // Under a security manager the jar's own permissions decide, not the application's.
          return AccessController.doPrivileged(new BridgeLoader(library, pathProperty, testKit));
        } catch (UnsatisfiedLinkError e) {
          // Interrupted on the way: the step that the interrupt closed is done again, a few times at most.
          if (!Thread.interrupted()) throw e;
          interrupted = true;
          if (attempt == INTERRUPTED_TRIES) throw e;
        }
      }
    } catch (RuntimeException e) {
      // A class's static initializer must end in the documented error, never in another. A denial is
      // told apart by instanceof: a catch clause of its own would load its class on every start.
      String why = e instanceof AccessControlException ? "the security manager denies the bridges jar "
          + ((AccessControlException) e).getPermission() + "; grant it in the policy for the jar's code base."
          : CachePlace.describe(e);
      throw new UnsatisfiedLinkError("Cannot load the native library " + library + ": " + why);
    } finally {
      if (interrupted) Thread.currentThread().interrupt();
    }
  }

  @Override
  public File run() {
    String osName = System.getProperty("os.name", "");
    String osArch = System.getProperty("os.arch", "");
    // Without either, nothing is looked up: a production start pays for no class path search.
    if (bridge && (testBuildsChosen || Boolean.parseBoolean(System.getProperty(TestBuilds.SWITCH)))) {
      testKit = TestBuilds.testPlatform();
    }
    platform = platform(osName, osArch);
    file = platform == null ? System.mapLibraryName(library)
        : platform.startsWith("win32-") ? library + ".dll" : "lib" + library + ".so";
    if (Boolean.parseBoolean(System.getProperty(DEBUG_PROPERTY))) debug = System.err;
    String named = pathProperty == null ? null : System.getProperty(pathProperty);
    String extract = System.getProperty(EXTRACT_PROPERTY);
    File loaded;
    if (named != null) {
      loaded = loadNamed(named);
    } else if (extract != null && !extract.equals("true")) {
      // The one way to java.library.path: the user turned extraction off, as an installer's setup does.
      add((testKit == null ? "the jar's copy" : "the test kit's copy") + ": not extracted, since "
          + EXTRACT_PROPERTY + "=" + extract);
      loaded = loadFromLibraryPath();
    } else {
      loaded = loadJarCopy();
    }
    if (loaded != null) {
      // Only a copy from the test kit's own jar is its build; a file that a property names is not.
      if (bridge) loaded(library, testKit != null && fromJar);
      if (debug != null) {
        String version = LibraryFile.version(loaded.toPath());
        debug.println("bridges: " + library + " loaded from " + loaded + (version == null ? "" : ", version " + version));
      }
      return loaded;
    }
    boolean served = WINDOWS_X86.equals(platform) || listed;
    // The test kit's own library needs no Windows JVM, and neither do the bridges where its builds serve.
    String note = !bridge ? null : testKit == null ? platformNote(osName, osArch, System.getProperty("java.home"))
        : served ? null : "The test kit's builds of the bridges were chosen in this JVM, and none of them serves it:"
            + " os.name=" + osName + ", os.arch=" + osArch + ".";
    StringBuilder text = new StringBuilder();
    // Where no build of the library can load, that is the news; the places tried are detail.
    if (note != null && !served) text.append(note).append('\n');
    text.append("Cannot load the native library ").append(library).append(" (").append(file).append("). Tried:");
    for (int i = 0; i < causes.size(); i++) text.append("\n  ").append(i + 1).append(". ").append(causes.get(i));
    if (named != null) {
      text.append("\nNothing else is tried while ").append(pathProperty).append(" is set.");
    } else if (pathProperty != null && WINDOWS_X86.equals(platform)) {
      text.append("\nWhere an installer placed the DLLs, set ").append(pathProperty)
          .append(" to the library's file or its folder, or set ").append(EXTRACT_PROPERTY)
          .append("=false to search the absolute folders of java.library.path.");
    }
    if (note != null && served) text.append('\n').append(note);
    String kitNote = bridge && testKit == null ? TestBuilds.notChosen() : null;
    if (kitNote != null) text.append('\n').append(kitNote);
    UnsatisfiedLinkError error = new UnsatisfiedLinkError(text.toString());
    for (Throwable cause : exceptions) error.addSuppressed(cause);
    throw error;
  }

  private void add(String place, Throwable exception) {
    exceptions.add(exception);
    add(place);
  }

  private void add(String place) {
    causes.add(place);
    if (debug != null) debug.println("bridges: " + library + " not loaded from " + place);
  }

  private static synchronized void loaded(String library, boolean testBuilds) {
    FROM_TEST_BUILDS.put(library.toUpperCase(Locale.ROOT), testBuilds);
  }

  /** Whether a bridge library, by its name in upper case, loaded from the test builds; null until it loaded. */
  static synchronized Boolean fromTestBuilds(String library) {
    return FROM_TEST_BUILDS.get(library);
  }

  /** The folder under {@code META-INF/native/} for a JVM's os.name and os.arch, or null when no jar can carry one. */
  static String platform(String osName, String osArch) {
    String arch = osArch.toLowerCase(Locale.ROOT);
    boolean x86 = Arrays.asList("x86", "i386", "i486", "i586", "i686").contains(arch);
    boolean x86x64 = arch.equals("amd64") || arch.equals("x86_64");
    // What ships is 32-bit; only the test kit carries builds for 64-bit Windows JVMs.
    if (osName.startsWith("Windows")) return x86 ? WINDOWS_X86 : x86x64 ? "win32-x86-64" : null;
    if (osName.equals("Linux")) return x86 ? "linux-x86" : x86x64 ? "linux-x86-64" : null;
    return null;
  }

  /** What to tell the user of a JVM that is no 32-bit Windows JVM, by its os.name, os.arch and java.home; else null. */
  static String platformNote(String osName, String osArch, String javaHome) {
    String platform = platform(osName, osArch);
    if (WINDOWS_X86.equals(platform)) return null;
    String note = "The bridges need a 32-bit Windows JVM; this JVM is os.name=" + osName + ", os.arch=" + osArch
        + ", java.home=" + javaHome + ".";
    // The test kit carries builds for the other platforms that a jar can name.
    return platform == null ? note : note + " For tests, the test kit (io.bridges:bridges-testkit) serves this JVM.";
  }

  /** Loads the file, or the library's file in the folder, that a property names. */
  private File loadNamed(String named) {
    String place = "the file that " + pathProperty + " names, " + named;
    if (named.trim().isEmpty()) {
      // An empty path would be the working folder: never a place to load from unasked.
      add("the file that " + pathProperty + " names: none, it is set but empty;"
          + " give the library's file or its folder, or leave it unset");
      return null;
    }
    Path path;
    try {
      path = Paths.get(named).toAbsolutePath();
    } catch (IllegalArgumentException e) {
      // An InvalidPathException, caught by its superclass: a start loads no class for a path it never meets.
      add(place + ": " + CachePlace.describe(e), e);
      return null;
    }
    // java.io.File: a start with the properties set loads no file-attribute classes.
    if (path.toFile().isDirectory()) {
      path = path.resolve(file);
      place = "the folder that " + pathProperty + " names, " + named + ", its " + file;
    }
    return loadFrom(path.toFile(), place);
  }

  /** Extracts and loads the copy that the jar's natives.list names, after what it lists to load first. */
  private File loadJarCopy() {
    String copyOf = testKit == null ? "the jar's copy" : "the test kit's copy";
    if (platform == null) {
      add(copyOf + ": no jar can carry one for this JVM's platform");
      return null;
    }
    String place = copyOf + " " + NativeJar.folder(platform) + file;
    Class<?> holder = testKit == null ? NativeJar.class : testKit;
    NativeJar jar;
    try {
      jar = NativeJar.open(holder, platform);
    } catch (IOException | RuntimeException e) {
      add(place + ": " + CachePlace.describe(e), e);
      return null;
    }
    if (jar == null) {
      add(copyOf + ": " + (testKit == null ? "the bridges jar " : "the test kit's jar ")
          + NativeJar.originOf(holder) + " carries none for " + platform);
      return null;
    }
    File copy;
    try {
      NativeJar.Library entry = jar.library(file);
      if (entry == null) {
        add(place + ": there is none, since " + NativeJar.folder(platform) + NativeJar.LIST + " of "
            + jar.origin() + " does not list " + file);
        return null;
      }
      listed = true;
      String version = NativeJar.version() + (testKit == null ? "" : TestBuilds.VERSION_SUFFIX);
      String first = loadFirst(jar, entry, version, new HashSet<String>());
      if (first != null) {
        add(place + ": " + first);
        return null;
      }
      copy = CopyCache.extract(jar.read(entry), version, entry.sha256, file);
    } catch (IOException | RuntimeException e) {
      add(place + ": cannot extract it: " + CachePlace.describe(e), e);
      return null;
    } finally {
      jar.close();
    }
    File loaded = loadFrom(copy, place + ", extracted to " + copy);
    if (loaded != null) {
      fromJar = true;
      CopyCache.afterLoading(loaded);
    }
    return loaded;
  }

  /** Loads, in order, what the list says loads before a library; null, or why one did not. */
  private String loadFirst(NativeJar jar, NativeJar.Library dependent, String version, Set<String> done) {
    for (String name : dependent.first) {
      if (!done.add(name)) continue;
      NativeJar.Library first = jar.library(name);
      String cause = loadFirst(jar, first, version, done);
      if (cause != null) return cause;
      File copy;
      try {
        copy = CopyCache.extract(jar.read(first), version, first.sha256, name);
      } catch (IOException | RuntimeException e) {
        exceptions.add(e);
        return name + ", which loads first, cannot be extracted: " + CachePlace.describe(e);
      }
      try {
        System.load(copy.getPath());
      } catch (UnsatisfiedLinkError e) {
        exceptions.add(e);
        return name + ", which loads first, does not load from " + copy + ": " + e.getMessage();
      }
      CopyCache.afterLoading(copy);
    }
    return null;
  }

  /**
   * Loads the library's file from the first absolute folder of java.library.path that has one that
   * loads; a relative one, such as the "." of Windows JVMs, is whatever folder the application started in.
   */
  private File loadFromLibraryPath() {
    String value = System.getProperty("java.library.path", "");
    boolean found = false;
    boolean skipped = false;
    for (String folder : value.split(File.pathSeparator)) {
      if (folder.isEmpty()) continue;
      Path candidate;
      try {
        Path path = Paths.get(folder);
        skipped |= !path.isAbsolute();
        if (!path.isAbsolute()) continue;
        candidate = path.resolve(file);
      } catch (IllegalArgumentException e) {
        // An InvalidPathException, as above.
        continue;
      }
      if (!candidate.toFile().isFile()) continue;
      found = true;
      File loaded = loadFrom(candidate.toFile(), "the file in java.library.path " + candidate);
      if (loaded != null) return loaded;
    }
    add("the absolute folders of java.library.path=" + value + ": " + (found ? "no other " : "no ") + file
        + " in them" + (skipped ? "; its relative folders are never searched" : ""));
    return null;
  }

  /** Loads a file; returns it, or null after saying why not. */
  private File loadFrom(File candidate, String place) {
    try {
      System.load(candidate.getPath());
      return candidate;
    } catch (UnsatisfiedLinkError e) {
      add(place + ": " + why(candidate, e.getMessage()), e);
      return null;
    }
  }

  /** Why a file did not load: what the JVM says, after what the file shows. */
  private String why(File candidate, String message) {
    if (message != null && message.contains(OTHER_CLASS_LOADER)) {
      return "another class loader of this JVM has loaded it, and a JVM lets only one class loader load a"
          + " native library: put the bridges jar on a class loader that the others share, such as the"
          + " application's class path, rather than in each of them.\n     " + message;
    }
    if (!candidate.exists()) return "there is no such file";
    String kind = LibraryFile.kind(candidate.toPath());
    String expected = LibraryFile.expectedKind(platform);
    if (kind != null && !kind.equals(expected)) return "it is " + kind + ", not " + expected + ".\n     " + message;
    return message;
  }
}
