package io.bridges.loading;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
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
import java.util.EnumSet;

/** The per-user cache of extracted library copies, as {@link BridgeLoader} describes it. */
final class CopyCache {
  private static final String CACHE_PROPERTY = "bridges.cache.dir";
  // Enough of the hash to tell two builds of one version apart.
  private static final int HASH_DIGITS = 16;

  private CopyCache() {}

  /** Places a copy of the content in the cache, unless a matching one is there; returns its path. */
  static Path extract(byte[] content, String file) throws IOException {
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

  static byte[] readAll(InputStream in) throws IOException {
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
}
