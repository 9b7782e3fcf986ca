package io.bridges.loading;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * Loads the native library of a bridge class. The static initializers of {@code pallomet.Pallomet}
 * and {@code korrin.Korrin} call it; an application has no need to.
 *
 * <p>A library is looked for in this order, and the first place that loads it ends the search:
 *
 * <ol>
 *   <li>the file that the library's system property names ({@code pallomet.library.path} or {@code
 *       korrin.library.path}); while it is set, nothing else is tried;
 *   <li>the jar's own copy, under {@code META-INF/native/win32-x86/}, extracted into a per-user cache
 *       folder and loaded from there;
 *   <li>{@link System#loadLibrary}, which searches {@code java.library.path}.
 * </ol>
 *
 * <p>The cache folder is the one that the system property {@code bridges.cache.dir} names, or else
 * {@code %LOCALAPPDATA%\io.bridges} on Windows ({@code $XDG_CACHE_HOME/io.bridges} or {@code
 * ~/.cache/io.bridges} elsewhere). A copy goes to {@code <version>/<hash>/<file>} inside it, where
 * {@code <hash>} is the start of the copy's SHA-256: one copy per version and user, reused by every
 * later start while its content still matches. A copy is written under a temporary name beside its
 * place, read back, and then moved into place in one step, under a file lock, so that several JVMs
 * may start at once and a loaded copy is never written over. Where the file system has POSIX
 * permissions, the version and hash folders are made readable and writable by their owner only, and
 * they are used only while they belong to the user and nobody else can write to them.
 *
 * <p>When no place loads the library, one {@link UnsatisfiedLinkError} names every place tried and
 * why each failed. On a JVM that is not a 32-bit Windows JVM it also says so, with the JVM's {@code
 * os.name}, {@code os.arch} and {@code java.home}.
 */
public final class BridgeLoader {
  private static final String WINDOWS_X86 = "win32-x86";

  private BridgeLoader() {}

  /**
   * Loads a bridge's native library from the first place that has it, as the class comment gives.
   *
   * @param library the library's name without prefix or suffix, such as {@code "Pallomet"}
   * @param pathProperty the system property that may name the library's file, such as {@code
   *     "pallomet.library.path"}
   * @throws UnsatisfiedLinkError when no place loads the library; its message names every place
   *     tried, with the cause of each
   */
  public static void load(String library, String pathProperty) {
    String osName = System.getProperty("os.name", "");
    String osArch = System.getProperty("os.arch", "");
    String platform = platform(osName, osArch);
    String file = platform == null ? System.mapLibraryName(library) : fileName(platform, library);
    List<String> tried = new ArrayList<String>();
    String named = System.getProperty(pathProperty);
    if (named != null) {
      String cause = loadNamed(named);
      if (cause == null) return;
      tried.add("the file that " + pathProperty + " names, " + named + ": " + cause);
    } else {
      String cause = loadJarCopy(platform, file);
      if (cause == null) return;
      tried.add("the jar's copy" + (platform == null ? "" : " " + resource(platform, file)) + ": " + cause);
      try {
        System.loadLibrary(library);
        return;
      } catch (UnsatisfiedLinkError e) {
        tried.add("System.loadLibrary(\"" + library + "\") on java.library.path="
            + System.getProperty("java.library.path") + ": " + e.getMessage());
      }
    }
    StringBuilder text = new StringBuilder();
    text.append("Cannot load the native library ").append(library).append(" (").append(file).append("). Tried:");
    for (int i = 0; i < tried.size(); i++) {
      text.append("\n  ").append(i + 1).append(". ").append(tried.get(i));
    }
    text.append('\n').append(named != null
        ? "Nothing else is tried while " + pathProperty + " is set."
        : "Setting " + pathProperty + " to the library's file loads that file instead.");
    String note = platformNote(osName, osArch, System.getProperty("java.home"));
    if (note != null) text.append('\n').append(note);
    throw new UnsatisfiedLinkError(text.toString());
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

  /** Loads the file that a property names; returns null, or why it did not load. */
  private static String loadNamed(String named) {
    try {
      return loadFile(Paths.get(named).toAbsolutePath());
    } catch (InvalidPathException e) {
      return describe(e);
    }
  }

  private static String loadFile(Path file) {
    try {
      System.load(file.toString());
      return null;
    } catch (UnsatisfiedLinkError e) {
      return e.getMessage();
    }
  }

  /** Extracts and loads the jar's copy; returns null, or why it did not load. */
  private static String loadJarCopy(String platform, String file) {
    if (platform == null) return "the jar carries no library for this platform";
    byte[] content;
    try {
      content = read(platform, file);
    } catch (IOException e) {
      return "cannot read it: " + describe(e);
    }
    if (content == null) return "not in the jar";
    Path copy;
    try {
      copy = CopyCache.extract(content, file);
    } catch (IOException | RuntimeException e) {
      return "cannot extract it: " + describe(e);
    }
    String companions = Companions.load("META-INF/native/" + platform + "/", file);
    if (companions != null) return companions;
    String cause = loadFile(copy);
    return cause == null ? null : "extracted to " + copy + ", it does not load: " + cause;
  }

  private static byte[] read(String platform, String file) throws IOException {
    InputStream in = BridgeLoader.class.getResourceAsStream("/" + resource(platform, file));
    if (in == null) return null;
    try {
      return CopyCache.readAll(in);
    } finally {
      in.close();
    }
  }

  static String describe(Exception e) {
    return e.getClass() == IOException.class ? e.getMessage() : e.getClass().getSimpleName() + ": " + e.getMessage();
  }
}
