package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.AccessControlException;
import java.security.AccessController;
import java.security.CodeSource;
import java.security.PrivilegedAction;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.regex.Pattern;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The search for a bridge's native library, in the order and with the errors that {@link
 * BridgeLibrary} gives; {@link BridgeLibrary#load} calls it.
 */
final class BridgeLoader {
  private static final String WINDOWS_X86 = "win32-x86";
  private static final String EXTRACT_PROPERTY = "bridges.extract";
  private static final String DEBUG_PROPERTY = "bridges.debug.load";
  // The words of every JVM from Java 8 on when another class loader holds the library.
  private static final String OTHER_CLASS_LOADER = "already loaded in another classloader";

  private BridgeLoader() {}

  /**
   * Loads a bridge's native library from the first place that has it.
   *
   * @param library the library's name without prefix or suffix, such as {@code "Pallomet"}
   * @param pathProperty the system property that may name the library's file or folder, such as
   *     {@code "pallomet.library.path"}
   * @return the file loaded, as an absolute path
   * @throws UnsatisfiedLinkError when no place loads the library; its message names every place
   *     tried, with the cause of each
   */
  static File load(final String library, final String pathProperty) {
    try {
      // Under a security manager the jar's own permissions decide, not the application's.
      return AccessController.doPrivileged(new PrivilegedAction<File>() {
        @Override
        public File run() {
          return search(library, pathProperty);
        }
      });
    } catch (AccessControlException e) {
      throw new UnsatisfiedLinkError("Cannot load the native library " + library
          + ": the security manager denies the bridges jar " + e.getPermission()
          + "; grant it in the policy for the jar's code base.");
    } catch (RuntimeException e) {
      // A class's static initializer must end in the documented error, never in another.
      throw new UnsatisfiedLinkError("Cannot load the native library " + library + ": " + describe(e));
    }
  }

  private static File search(String library, String pathProperty) {
    String osName = System.getProperty("os.name", "");
    String osArch = System.getProperty("os.arch", "");
    String platform = platform(osName, osArch);
    String file = platform == null ? System.mapLibraryName(library) : fileName(platform, library);
    Attempts tried = new Attempts(library, Boolean.parseBoolean(System.getProperty(DEBUG_PROPERTY)) ? System.err : null);
    String named = System.getProperty(pathProperty);
    File loaded;
    if (named != null) {
      loaded = loadNamed(named, pathProperty, file, platform, tried);
    } else {
      loaded = loadJarCopy(platform, file, tried);
      // Only where the jar has no copy to offer: after a failed extraction the error says why it failed.
      if (loaded == null && tried.libraryPath) loaded = loadFromLibraryPath(file, platform, tried);
    }
    if (loaded != null) {
      tried.loaded(loaded);
      return loaded;
    }
    boolean served = WINDOWS_X86.equals(platform)
        || platform != null && BridgeLoader.class.getResource("/" + resource(platform, file)) != null;
    String note = platformNote(osName, osArch, System.getProperty("java.home"));
    StringBuilder text = new StringBuilder();
    // Where no build of the library can load, that is the news; the places tried are detail.
    if (note != null && !served) text.append(note).append('\n');
    text.append("Cannot load the native library ").append(library).append(" (").append(file).append("). Tried:");
    tried.appendTo(text);
    if (named != null) {
      text.append("\nNothing else is tried while ").append(pathProperty).append(" is set.");
    } else if (served) {
      text.append("\nSetting ").append(pathProperty).append(" to the library's file loads that file instead.");
    }
    if (note != null && served) text.append('\n').append(note);
    UnsatisfiedLinkError error = new UnsatisfiedLinkError(text.toString());
    for (Throwable cause : tried.exceptions) error.addSuppressed(cause);
    throw error;
  }

  /** The places tried, each with why it failed; printed as they come when debugging is on. */
  private static final class Attempts {
    private final String library;
    private final PrintStream debug;
    private final List<String> causes = new ArrayList<String>();
    // What each place threw, kept for the one error.
    final List<Throwable> exceptions = new ArrayList<Throwable>();
    // Whether java.library.path may serve: the jar offers no copy, or extraction is off.
    boolean libraryPath;

    Attempts(String library, PrintStream debug) {
      this.library = library;
      this.debug = debug;
    }

    void add(String place, Throwable exception) {
      exceptions.add(exception);
      add(place);
    }

    void add(String place) {
      causes.add(place);
      if (debug != null) debug.println("bridges: " + library + " not loaded from " + place);
    }

    void loaded(File file) {
      if (debug == null) return;
      String version = LibraryFile.version(file.toPath());
      debug.println("bridges: " + library + " loaded from " + file + (version == null ? "" : ", version " + version));
    }

    void appendTo(StringBuilder text) {
      for (int i = 0; i < causes.size(); i++) text.append("\n  ").append(i + 1).append(". ").append(causes.get(i));
    }
  }

  /**
   * The jar's folder name for a JVM's platform. Besides 32-bit Windows, the test build's jar carries
   * Linux libraries.
   *
   * @param osName the JVM's {@code os.name}
   * @param osArch the JVM's {@code os.arch}
   * @return the folder under {@code META-INF/native/}, or null when the jar can carry no copy for it
   */
  static String platform(String osName, String osArch) {
    String arch = osArch.toLowerCase(Locale.ROOT);
    boolean x86 = arch.equals("x86") || arch.matches("i[3-6]86");
    boolean x86x64 = arch.equals("amd64") || arch.equals("x86_64");
    if (osName.startsWith("Windows")) return x86 ? WINDOWS_X86 : null;
    if (osName.equals("Linux")) return x86 ? "linux-x86" : x86x64 ? "linux-x86-64" : null;
    return null;
  }

  /**
   * What to tell the user when the JVM is not a 32-bit Windows JVM.
   *
   * @param osName the JVM's {@code os.name}
   * @param osArch the JVM's {@code os.arch}
   * @param javaHome the JVM's {@code java.home}
   * @return the sentence, or null when the JVM is a 32-bit Windows JVM
   */
  static String platformNote(String osName, String osArch, String javaHome) {
    if (WINDOWS_X86.equals(platform(osName, osArch))) return null;
    return "The bridges need a 32-bit Windows JVM; this JVM is os.name=" + osName + ", os.arch=" + osArch
        + ", java.home=" + javaHome + ".";
  }

  private static String fileName(String platform, String library) {
    return platform.startsWith("win32-") ? library + ".dll" : "lib" + library + ".so";
  }

  private static String resource(String platform, String file) {
    return "META-INF/native/" + platform + "/" + file;
  }

  /** Loads the file, or the library's file in the folder, that a property names. */
  private static File loadNamed(String named, String pathProperty, String file, String platform, Attempts tried) {
    String place = "the file that " + pathProperty + " names, " + named;
    if (named.trim().isEmpty()) {
      // An empty path would be the working folder: never a place to load from unasked.
      tried.add("the file that " + pathProperty + " names: none, it is set but empty;"
          + " give the library's file or its folder, or leave it unset");
      return null;
    }
    Path path;
    try {
      path = Paths.get(named).toAbsolutePath();
    } catch (InvalidPathException e) {
      tried.add(place + ": " + describe(e), e);
      return null;
    }
    // java.io.File: a start with the properties set loads no file-attribute classes.
    if (path.toFile().isDirectory()) {
      path = path.resolve(file);
      place = "the folder that " + pathProperty + " names, " + named + ", its " + file;
    }
    return load(path.toFile(), place, platform, tried);
  }

  /** Extracts and loads the jar's copy, unless extraction is off. */
  private static File loadJarCopy(String platform, String file, Attempts tried) {
    tried.libraryPath = true;
    if (platform == null) {
      tried.add("the jar's copy: no jar can carry one for this JVM's platform");
      return null;
    }
    String resource = resource(platform, file);
    String extract = System.getProperty(EXTRACT_PROPERTY);
    if (extract != null && !extract.equals("true")) {
      tried.add("the jar's copy " + resource + ": not extracted, since " + EXTRACT_PROPERTY + "=" + extract);
      return null;
    }
    byte[] content = readFromOwnJar(resource);
    // A library's companions lie beside it, in the jar it came from.
    final boolean ownJar = content != null;
    try {
      if (!ownJar) content = readResource(resource);
    } catch (IOException e) {
      tried.libraryPath = false;
      tried.add("the jar's copy " + resource + ": cannot read it: " + describe(e), e);
      return null;
    }
    if (content == null) {
      tried.add("the jar's copy: no jar on the class path carries one for " + platform);
      return null;
    }
    tried.libraryPath = false;
    File copy;
    try {
      copy = CopyCache.extract(content, Sha256.hex(content).substring(0, 16), file);
    } catch (IOException | RuntimeException e) {
      tried.add("the jar's copy " + resource + ": cannot extract it: " + describe(e), e);
      return null;
    }
    String companions = Companions.load("META-INF/native/" + platform + "/", file, ownJar);
    if (companions != null) {
      tried.add("the jar's copy " + resource + ": " + companions);
      return null;
    }
    File loaded = load(copy, "the jar's copy " + resource + ", extracted to " + copy, platform, tried);
    if (loaded == null) return null;
    try {
      StaleCopies.afterLoading(loaded);
    } catch (RuntimeException e) {
      // The library is loaded: housekeeping that a policy forbids, or that fails, must not undo that.
    }
    return loaded;
  }

  /** Loads the library's file from the first folder of java.library.path that has one that loads. */
  private static File loadFromLibraryPath(String file, String platform, Attempts tried) {
    String value = System.getProperty("java.library.path", "");
    boolean found = false;
    for (String folder : value.split(Pattern.quote(File.pathSeparator))) {
      if (folder.isEmpty()) continue;
      Path candidate;
      try {
        candidate = Paths.get(folder).resolve(file).toAbsolutePath();
      } catch (InvalidPathException e) {
        continue;
      }
      if (!candidate.toFile().isFile()) continue;
      found = true;
      File loaded = load(candidate.toFile(), "the file in java.library.path " + candidate, platform, tried);
      if (loaded != null) return loaded;
    }
    tried.add("the folders of java.library.path=" + value + ": " + (found ? "no other " : "no ") + file + " in them");
    return null;
  }

  /** Loads a file; returns it, or null after saying why it did not load. */
  private static File load(File file, String place, String platform, Attempts tried) {
    try {
      System.load(file.getPath());
      return file;
    } catch (UnsatisfiedLinkError e) {
      tried.add(place + ": " + why(file, platform, e.getMessage()), e);
      return null;
    }
  }

  /** Why a file did not load: what the JVM says, after what the file shows. */
  private static String why(File file, String platform, String message) {
    if (message != null && message.contains(OTHER_CLASS_LOADER)) {
      return "another class loader of this JVM has loaded it, and a JVM lets only one class loader load a"
          + " native library: put the bridges jar on a class loader that the others share, such as the"
          + " application's class path, rather than in each of them.\n     " + message;
    }
    if (!file.exists()) return "there is no such file";
    String kind = LibraryFile.kind(file.toPath());
    String expected = LibraryFile.expectedKind(platform);
    if (kind != null && !kind.equals(expected)) return "it is " + kind + ", not " + expected + ".\n     " + message;
    return message;
  }

  /**
   * A resource of the bridges jar, such as its copy of a library: from the jar that holds the loader
   * where it has it, else from the class path; null where neither has it.
   */
  static byte[] readResource(String resource) throws IOException {
    byte[] own = readFromOwnJar(resource);
    if (own != null) return own;
    InputStream in = BridgeLoader.class.getResourceAsStream("/" + resource);
    if (in == null) return null;
    try {
      return CopyCache.readAll(in);
    } finally {
      in.close();
    }
  }

  // Opening the jar as a zip file costs Java 8 under a millisecond; its first resource through a
  // jar: URL costs fifteen or more, most of what a start that reuses its copies would pay.
  static byte[] readFromOwnJar(String resource) {
    try {
      CodeSource source = BridgeLoader.class.getProtectionDomain().getCodeSource();
      URL location = source == null ? null : source.getLocation();
      if (location == null || !"file".equals(location.getProtocol())) return null;
      File jar = new File(location.toURI());
      if (!jar.isFile()) return null;
      ZipFile zip = new ZipFile(jar);
      try {
        ZipEntry entry = zip.getEntry(resource);
        if (entry == null) return null;
        InputStream in = zip.getInputStream(entry);
        try {
          return CopyCache.readAll(in);
        } finally {
          in.close();
        }
      } finally {
        zip.close();
      }
    } catch (IOException | URISyntaxException | RuntimeException e) {
      // The class path's own search still finds it, the slower way.
      return null;
    }
  }

  static String describe(Exception e) {
    return e.getClass() == IOException.class ? e.getMessage() : e.getClass().getSimpleName() + ": " + e.getMessage();
  }
}
