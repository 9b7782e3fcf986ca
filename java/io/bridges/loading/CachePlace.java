package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;

/**
 * The folder that holds the cache, and whether its own folders must be checked before use.
 *
 * <p>Java 8 to 16 on Windows pass a library's path to the system through the ANSI code page, so a
 * copy under a profile folder that the code page cannot hold never loads. Where the JVM's {@code
 * sun.jnu.encoding} cannot encode the usual folder, the cache moves to a folder of the user's own
 * under {@code %ProgramData%}, which is shared and so is checked before each use.
 */
final class CachePlace {
  static final String PROPERTY = "bridges.cache.dir";

  /** The cache folder. */
  final File folder;
  /** True when the folder sits in a place that others share, so that the folder itself is checked. */
  final boolean shared;

  private CachePlace(File folder, boolean shared) {
    this.folder = folder;
    this.shared = shared;
  }

  static CachePlace choose() throws IOException {
    String named = System.getProperty(PROPERTY);
    if (named != null) return new CachePlace(new File(named).getAbsoluteFile(), false);
    File usual = usual();
    if (encodable(usual.getPath())) return new CachePlace(usual, false);
    String programData = System.getenv("ProgramData");
    String why;
    if (programData == null || !new File(programData).isAbsolute()) {
      why = "there is no %ProgramData% to fall back on";
    } else {
      File fallback = new File(programData, "io.bridges-" + userFolderName(System.getProperty("user.name", "")));
      if (encodable(fallback.getPath())) {
        try {
          if (!fallback.isDirectory()) FolderTrust.create(fallback);
          FolderTrust.check(fallback);
          return new CachePlace(fallback, true);
        } catch (IOException | RuntimeException e) {
          why = "the fallback " + BridgeLoader.describe(e);
        }
      } else {
        why = "neither can it encode the fallback " + fallback;
      }
    }
    throw new IOException("This JVM cannot pass " + usual + " to the system in its encoding (sun.jnu.encoding="
        + System.getProperty("sun.jnu.encoding") + ") and " + why + ", so set " + PROPERTY
        + " to a folder of your own whose path that encoding holds.");
  }

  private static File usual() {
    String home = System.getProperty("user.home");
    File base;
    if (System.getProperty("os.name", "").startsWith("Windows")) {
      String local = System.getenv("LOCALAPPDATA");
      base = local != null && !local.isEmpty() ? new File(local) : new File(home, "AppData" + File.separator + "Local");
    } else {
      String cache = System.getenv("XDG_CACHE_HOME");
      base = cache != null && cache.startsWith("/") ? new File(cache) : new File(home, ".cache");
    }
    return new File(base, "io.bridges").getAbsoluteFile();
  }

  /** Whether the JVM can hand the path to the system unchanged. */
  static boolean encodable(String path) {
    String encoding = System.getProperty("sun.jnu.encoding");
    if (encoding == null) return true;
    try {
      return Charset.forName(encoding).newEncoder().canEncode(path);
    } catch (RuntimeException e) {
      // An encoding that this JVM cannot name or encode with is not one it passes paths through.
      return true;
    }
  }

  /** The user's name where it is plain, else a name drawn from it that any code page holds. */
  static String userFolderName(String user) {
    if (user.matches("[A-Za-z0-9._-]{1,64}") && !user.startsWith(".")) return user;
    byte[] digest;
    try {
      digest = MessageDigest.getInstance("SHA-256").digest(user.getBytes(StandardCharsets.UTF_8));
    } catch (NoSuchAlgorithmException e) {
      // Every JVM from Java 8 on has it.
      throw new IllegalStateException(e);
    }
    StringBuilder hex = new StringBuilder("u");
    for (int i = 0; i < 8; i++) hex.append(Character.forDigit((digest[i] >> 4) & 0xf, 16)).append(Character.forDigit(digest[i] & 0xf, 16));
    return hex.toString();
  }
}
