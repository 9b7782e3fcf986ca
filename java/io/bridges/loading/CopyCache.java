package io.bridges.loading;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.RandomAccessFile;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.Arrays;

/**
 * The per-user cache of extracted library copies, as {@link BridgeLoader} describes it.
 *
 * <p>A copy lives at {@code <cache>/<version>/<copy folder>/<file>}, where the copy folder is the
 * start of the SHA-256 that the jar's natives.list gives for it, or that followed by {@code -2} up to {@code -8} for replacements of a
 * damaged copy that could not be moved aside. Each copy folder has a {@code .lock} file; a JVM holds
 * the file lock on it while it checks and places the copy in that folder. A copy is only ever placed
 * whole, by one move, so a JVM that finds the jar's bytes in a copy may load it without the lock.
 */
final class CopyCache {
  // Enough of the hash to tell two builds of one version apart.
  private static final int HASH_DIGITS = 16;
  // A damaged copy that another process has loaded or holds open cannot be replaced on Windows;
  // its replacement goes to the next folder.
  private static final int FOLDERS = 8;
  // A file that another JVM reads for its check, or a virus scanner scans, is held only briefly.
  private static final int MOVE_TRIES = 6;
  private static final long MOVE_PAUSE_MS = 20;

  private CopyCache() {}

  /**
   * Places a copy of the content in the cache, unless a matching one is there; returns its file.
   *
   * @param versionFolder the name of the version's folder in the cache
   * @param sha256 the content's SHA-256 as the jar's list gives it; not checked here, since the copy
   *     is compared with the content byte for byte before it is used
   */
  static File extract(byte[] content, String versionFolder, String sha256, String file) throws IOException {
    CachePlace place = CachePlace.choose();
    File version = new File(place.folder, versionFolder);
    String hash = sha256.substring(0, HASH_DIGITS);
    // The start that reuses a copy reads it and nothing else; it takes no lock.
    for (int i = 1; i <= FOLDERS; i++) {
      File copy = new File(new File(version, folderName(hash, i)), file);
      if (!copy.exists()) break;
      if (matches(copy, content)) {
        checkFolders(place, version, copy.getParentFile());
        return copy;
      }
    }
    IOException last = null;
    for (int i = 1; i <= FOLDERS; i++) {
      File folder = new File(version, folderName(hash, i));
      if (!folder.isDirectory()) FolderTrust.create(folder);
      checkFolders(place, version, folder);
      try {
        return placeLocked(folder, content, file);
      } catch (IOException e) {
        last = e;
      }
    }
    throw new IOException("no copy folder of " + new File(version, hash) + " could take a good copy of " + file
        + "; the last failed with " + BridgeLoader.describe(last));
  }

  private static String folderName(String hash, int i) {
    return i == 1 ? hash : hash + "-" + i;
  }

  private static void checkFolders(CachePlace place, File version, File folder) throws IOException {
    if (place.shared) {
      FolderTrust.check(place.folder);
    } else if (File.separatorChar != '/') {
      // Without POSIX permissions only a shared place is checked: the usual folder is in the
      // user's profile, and reading its access list would cost every start NIO's classes.
      return;
    }
    FolderTrust.check(version);
    FolderTrust.check(folder);
  }

  /** Under the folder's lock: the copy there if it matches, or else a new one. */
  private static File placeLocked(File folder, byte[] content, String file) throws IOException {
    File copy = new File(folder, file);
    RandomAccessFile lockFile = new RandomAccessFile(new File(folder, ".lock"), "rw");
    try {
      FileChannel channel = lockFile.getChannel();
      FileLock held = channel.lock();
      try {
        // Another JVM may have placed it while this one waited.
        if (matches(copy, content)) return copy;
        Path part = new File(folder, file + ".part").toPath();
        try {
          Files.write(part, content);
          if (!matches(part.toFile(), content)) throw new IOException(part + " reads back other than written");
          move(part, copy, content);
          return copy;
        } finally {
          try {
            Files.deleteIfExists(part);
          } catch (IOException e) {
            // Left for the next JVM that places a copy here, which writes over it.
          }
        }
      } finally {
        held.release();
      }
    } finally {
      lockFile.close();
    }
  }

  /** Moves the part over the copy, trying again a few times while the copy is held. */
  private static void move(Path part, File copy, byte[] content) throws IOException {
    for (int attempt = 1; ; attempt++) {
      try {
        Files.move(part, copy.toPath(), StandardCopyOption.ATOMIC_MOVE);
        if (matches(copy, content)) return;
        throw new IOException(copy + " changed after it was placed");
      } catch (IOException e) {
        if (attempt == MOVE_TRIES) throw e;
      }
      try {
        Thread.sleep(MOVE_PAUSE_MS * attempt);
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
        throw new IOException("interrupted while " + copy + " was held", e);
      }
    }
  }

  private static boolean matches(File file, byte[] content) {
    if (!file.isFile() || file.length() != content.length) return false;
    try {
      InputStream in = open(file);
      try {
        return Arrays.equals(readAll(in), content);
      } finally {
        in.close();
      }
    } catch (IOException e) {
      return false;
    }
  }

  // A link is never a copy: where the system can refuse one, the read does, so that a link in the
  // cache is replaced by a copy of the loader's own rather than loaded through.
  private static InputStream open(File file) throws IOException {
    if (File.separatorChar != '/') return new FileInputStream(file);
    return Channels.newInputStream(Files.newByteChannel(file.toPath(), StandardOpenOption.READ, LinkOption.NOFOLLOW_LINKS));
  }

  static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buffer = new byte[8192];
    for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
    return out.toByteArray();
  }
}
