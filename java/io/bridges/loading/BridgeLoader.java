package io.bridges.loading;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.EnumSet;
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
  private static final String CACHE_PROPERTY = "bridges.cache.dir";
  private static final String WINDOWS_X86 = "win32-x86";
  // Enough of the hash to tell two builds of one version apart.
  private static final int HASH_DIGITS = 16;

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
      copy = extract(content, file);
    } catch (IOException | RuntimeException e) {
      return "cannot extract it: " + describe(e);
    }
    String cause = loadFile(copy);
    return cause == null ? null : "extracted to " + copy + ", it does not load: " + cause;
  }

  private static byte[] read(String platform, String file) throws IOException {
    InputStream in = BridgeLoader.class.getResourceAsStream("/" + resource(platform, file));
    if (in == null) return null;
    try {
      return readAll(in);
    } finally {
      in.close();
    }
  }

  /** Places a copy of the content in the cache, unless a matching one is there; returns its path. */
  private static Path extract(byte[] content, String file) throws IOException {
    String hash = sha256(content);
    Path folder = cacheFolder().resolve(version()).resolve(hash.substring(0, HASH_DIGITS));
    Path copy = folder.resolve(file);
    boolean posix = folder.getFileSystem().supportedFileAttributeViews().contains("posix");
    if (!Files.isDirectory(folder)) {
      if (posix) {
        Files.createDirectories(folder, PosixFilePermissions.asFileAttribute(
            EnumSet.of(PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE)));
      } else {
        Files.createDirectories(folder);
      }
    }
    if (posix) {
      checkOwnerOnly(folder.getParent());
      checkOwnerOnly(folder);
    }
    if (holds(copy, hash)) return copy;
    FileChannel lock = FileChannel.open(folder.resolve(".lock"), StandardOpenOption.CREATE, StandardOpenOption.WRITE);
    try {
      FileLock held = lock.lock();
      try {
        // Another JVM may have placed it while this one waited.
        if (holds(copy, hash)) return copy;
        Path part = folder.resolve(file + ".part");
        try {
          Files.write(part, content);
          if (!holds(part, hash)) throw new IOException(part + " reads back other than written");
          Files.move(part, copy, StandardCopyOption.ATOMIC_MOVE);
        } finally {
          Files.deleteIfExists(part);
        }
      } finally {
        held.release();
      }
    } finally {
      lock.close();
    }
    if (!holds(copy, hash)) throw new IOException(copy + " changed after it was placed");
    return copy;
  }

  /** Refuses a folder that is not the user's own, or that others can write to. */
  private static void checkOwnerOnly(Path folder) throws IOException {
    PosixFileAttributes attributes = Files.readAttributes(folder, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
    if (!attributes.isDirectory()) throw new IOException(folder + " is not a folder");
    UserPrincipal user = folder.getFileSystem().getUserPrincipalLookupService()
        .lookupPrincipalByName(System.getProperty("user.name"));
    if (!attributes.owner().equals(user)) {
      throw new IOException(folder + " belongs to " + attributes.owner().getName() + ", not to " + user.getName());
    }
    if (attributes.permissions().contains(PosixFilePermission.GROUP_WRITE)
        || attributes.permissions().contains(PosixFilePermission.OTHERS_WRITE)) {
      throw new IOException(folder + " is writable by others than its owner");
    }
  }

  private static boolean holds(Path file, String hash) {
    try {
      return Files.isRegularFile(file, LinkOption.NOFOLLOW_LINKS) && sha256(Files.readAllBytes(file)).equals(hash);
    } catch (IOException e) {
      return false;
    }
  }

  private static Path cacheFolder() {
    String named = System.getProperty(CACHE_PROPERTY);
    if (named != null) return Paths.get(named).toAbsolutePath();
    String home = System.getProperty("user.home");
    Path base;
    if (System.getProperty("os.name", "").startsWith("Windows")) {
      String local = System.getenv("LOCALAPPDATA");
      base = local != null && !local.isEmpty() ? Paths.get(local) : Paths.get(home, "AppData", "Local");
    } else {
      String cache = System.getenv("XDG_CACHE_HOME");
      base = cache != null && cache.startsWith("/") ? Paths.get(cache) : Paths.get(home, ".cache");
    }
    return base.resolve("io.bridges");
  }

  /** The release's version, which the build puts beside this class; a folder name either way. */
  private static String version() throws IOException {
    InputStream in = BridgeLoader.class.getResourceAsStream("version");
    if (in == null) return "unversioned";
    try {
      return new String(readAll(in), StandardCharsets.UTF_8).trim();
    } finally {
      in.close();
    }
  }

  private static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buffer = new byte[8192];
    for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
    return out.toByteArray();
  }

  private static String sha256(byte[] content) {
    byte[] digest;
    try {
      digest = MessageDigest.getInstance("SHA-256").digest(content);
    } catch (NoSuchAlgorithmException e) {
      // Every Java platform has SHA-256.
      throw new IllegalStateException(e);
    }
    StringBuilder hex = new StringBuilder();
    for (byte b : digest) hex.append(String.format("%02x", b & 0xff));
    return hex.toString();
  }

  private static String describe(Exception e) {
    return e.getClass() == IOException.class ? e.getMessage() : e.getClass().getSimpleName() + ": " + e.getMessage();
  }
}
