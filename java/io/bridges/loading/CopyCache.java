package io.bridges.loading;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The per-user cache of extracted library copies, as {@link BridgeLoader} describes it.
 *
 * <p>A copy lives at {@code <cache>/<version>/<copy folder>/<file>}, where the copy folder is the
 * start of the SHA-256 that the jar's natives.list gives for it, or that followed by {@code -2} up
 * to {@code -8} where an earlier folder holds other bytes under that name, or another process holds
 * its lock. Each copy folder has a {@code .lock} file; a JVM holds the file lock on it while it
 * places the copy in that folder, and waits for it only a few seconds. A copy is placed whole, by
 * one move that replaces nothing, and is never rewritten, replaced or removed while its version can
 * start: so a JVM that finds the jar's bytes in a copy loads those bytes, whatever other starts do,
 * and may load it without the lock.
 */
final class CopyCache {
  static final String LOCK = ".lock";
  static final String PART = ".part";
  static final String WAIT_PROPERTY = "bridges.lock.wait";
  static final int FOLDERS = 8;
  // Enough of the hash to tell two builds of one version apart.
  private static final int HASH_DIGITS = 16;
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  private static final long DEFAULT_WAIT_MS = 5000;
  // A part that a virus scanner scans is held only briefly.
  static final int MOVE_TRIES = 6;
  private static final long MOVE_PAUSE_MS = 20;

  private CopyCache() {}

  /** How a part is moved to the copy's name; a test holds the part through it. */
  interface Mover {
    void move(Path part, Path copy) throws IOException;
  }

  // Without REPLACE_EXISTING: a name that another start filled meanwhile stays as it is. Made when
  // a copy is placed, so that a start that reuses its copies loads neither class.
  private static Mover place() {
    return new Mover() {
      @Override
      public void move(Path part, Path copy) throws IOException {
        Files.move(part, copy);
      }
    };
  }

  /**
   * Places a copy of the content in the cache, unless a matching one is there; returns its file.
   *
   * @param versionFolder the name of the version's folder in the cache
   * @param sha256 the content's SHA-256 as the jar's list gives it; not checked here, since the copy
   *     is compared with the content byte for byte before it is used
   */
  static File extract(byte[] content, String versionFolder, String sha256, String file) throws IOException {
    CachePlace place = CachePlace.choose();
    boolean done = false;
    String hash = sha256.substring(0, HASH_DIGITS);
    Path version = place.folder.resolve(versionFolder);
    boolean madeVersion = !Files.exists(version, NO_LINKS);
    try {
      StaleCopies.holdVersion(place, version);
      File copy = find(place, version, hash, file, content);
      if (copy == null) {
        StaleCopies.list(version, file);
        copy = placeNew(place, version, hash, file, content);
      }
      done = true;
      return copy;
    } catch (IOException e) {
      if (place.folder.toFile().canWrite()) throw e;
      throw new IOException(place.folder + " is read-only, and it holds no copy of " + file + " with the jar's bytes: "
          + CachePlace.describe(e), e);
    } finally {
      if (!done) {
        StaleCopies.letGo(version, madeVersion);
        place.removeMade();
      }
    }
  }

  static String folderName(String hash, int i) {
    return i == 1 ? hash : hash + "-" + i;
  }

  /**
   * The copy that a folder already holds with the jar's bytes, taking no lock; null when the first
   * folder without a copy comes first.
   */
  private static File find(CachePlace place, Path version, String hash, String file, byte[] content) throws IOException {
    for (int i = 1; i <= FOLDERS; i++) {
      Path folder = version.resolve(folderName(hash, i));
      if (!Files.exists(folder, NO_LINKS)) return null;
      place.own(folder);
      Path copy = folder.resolve(file);
      if (attributes(copy) == null) return null;
      // Other bytes, a link or a folder under the copy's name stay as they are: the next folder serves.
      File good = good(copy, content);
      if (good != null) {
        // A start marks the copies it uses, so that no sweep takes them for unused.
        folder.toFile().setLastModified(System.currentTimeMillis());
        return good;
      }
    }
    return null;
  }

  /**
   * Places a copy in the first folder that holds nothing under its name and whose lock comes within
   * the wait; a folder that holds the jar's bytes meanwhile serves as it is.
   */
  private static File placeNew(CachePlace place, Path version, String hash, String file, byte[] content) throws IOException {
    List<String> failures = new ArrayList<String>();
    IOException last = null;
    for (int i = 1; i <= FOLDERS; i++) {
      Path folder = version.resolve(folderName(hash, i));
      if (i > 1 && !Files.exists(folder, NO_LINKS)) {
        // Before a new folder: the earlier ones may have been filled while this start waited.
        for (int j = 1; j < i; j++) {
          File copy = good(version.resolve(folderName(hash, j)).resolve(file), content);
          if (copy != null) return copy;
        }
      }
      boolean madeHere = place.own(folder);
      try {
        File copy = placeLocked(folder, content, file);
        if (copy != null) return copy;
      } catch (IOException e) {
        last = e;
        failures.add(CachePlace.describe(e));
        continue;
      } finally {
        if (madeHere) removeLock(folder, file);
      }
      failures.add(Files.exists(folder.resolve(file), NO_LINKS)
          ? folder.resolve(file) + " holds other bytes than the jar's"
          : "the lock " + folder.resolve(LOCK) + " is held by another process, which did nothing there for "
              + waitMillis() / 1000.0 + " s (" + WAIT_PROPERTY + " sets the wait)");
    }
    IOException failure = new IOException("no copy folder of " + version.resolve(hash) + " could take a good copy of "
        + file + "; the last failed: " + failures.get(failures.size() - 1) + ". Copies are never replaced while a"
        + " JVM may load them: once no JVM of this version runs, delete " + version + ", and start again");
    if (last != null) failure.initCause(last);
    throw failure;
  }

  /** After a failed try: the lock of a folder that this start made goes, so that the folder can go too. */
  private static void removeLock(Path folder, String file) {
    if (Files.exists(folder.resolve(file), NO_LINKS)) return;
    try {
      Files.deleteIfExists(folder.resolve(LOCK));
    } catch (IOException e) {
      // Another JVM has it open: the folder stays theirs.
    }
  }

  /**
   * Under the folder's lock: the copy there if it matches, or else a new one where there is none.
   *
   * @return the copy, or null when the folder holds something else under the copy's name, or when
   *     another process held the lock for the whole wait
   */
  private static File placeLocked(Path folder, byte[] content, String file) throws IOException {
    Path copy = folder.resolve(file);
    Path part = folder.resolve(file + PART);
    FileChannel channel = FileChannel.open(folder.resolve(LOCK), StandardOpenOption.CREATE, StandardOpenOption.WRITE, NO_LINKS);
    boolean interrupted = false;
    try {
      // The wait starts again whenever the holder shows progress: a slow disk is no reason to move on.
      long millis = waitMillis();
      long end = System.nanoTime() + millis * 1000000L;
      Object seen = progress(part);
      FileLock held;
      for (long pause = 5; (held = tryLock(channel, false)) == null; pause = Math.min(pause * 2, 100)) {
        // A copy is placed whole: the holder's serves without the lock.
        if (attributes(copy) != null) return good(copy, content);
        Object now = progress(part);
        if (!now.equals(seen)) {
          seen = now;
          end = System.nanoTime() + millis * 1000000L;
        }
        long left = (end - System.nanoTime()) / 1000000L;
        if (left <= 0) return null;
        interrupted |= sleep(Math.min(pause, left));
      }
      try {
        // Another JVM may have placed it while this one waited.
        if (attributes(copy) != null) return good(copy, content);
        try {
          OutputStream out = Files.newOutputStream(part, StandardOpenOption.CREATE, StandardOpenOption.TRUNCATE_EXISTING,
              StandardOpenOption.WRITE, NO_LINKS);
          try {
            out.write(content);
          } finally {
            out.close();
          }
          if (!matches(part, content)) throw new IOException(part + " reads back other than written");
          move(place(), part, copy, content);
          return copy.toFile();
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
      channel.close();
      if (interrupted) Thread.currentThread().interrupt();
    }
  }

  /** What a holder's work on a part shows: its size and time, which change as it is written and moved. */
  private static Object progress(Path part) throws IOException {
    BasicFileAttributes attributes = attributes(part);
    return attributes == null ? "none" : attributes.size() + " " + attributes.lastModifiedTime();
  }

  /** The copy when it is a file with the jar's bytes, else null. */
  private static File good(Path copy, byte[] content) {
    return matches(copy, content) ? copy.toFile() : null;
  }

  /** Sleeps; true when the sleep was interrupted, which the caller passes back when it returns. */
  private static boolean sleep(long millis) {
    try {
      Thread.sleep(millis);
      return false;
    } catch (InterruptedException e) {
      return true;
    }
  }

  /**
   * The lock, waiting for it at most {@code millis}; null when another process held it throughout.
   * A shared lock that another class loader of this JVM holds throws {@link
   * OverlappingFileLockException}: that hold serves the caller too.
   */
  static FileLock lock(FileChannel channel, boolean shared, long millis) throws IOException {
    long end = System.nanoTime() + millis * 1000000L;
    boolean interrupted = false;
    try {
      for (long pause = 5; ; pause = Math.min(pause * 2, 100)) {
        FileLock lock = tryLock(channel, shared);
        if (lock != null) return lock;
        long left = (end - System.nanoTime()) / 1000000L;
        if (left <= 0) return null;
        // The wait goes on to its end, and the caller gets the interrupt back.
        interrupted |= sleep(Math.min(pause, left));
      }
    } finally {
      if (interrupted) Thread.currentThread().interrupt();
    }
  }

  private static FileLock tryLock(FileChannel channel, boolean shared) throws IOException {
    if (shared) return channel.tryLock(0, Long.MAX_VALUE, true);
    try {
      return channel.tryLock();
    } catch (OverlappingFileLockException e) {
      // This JVM holds it, through another class loader: as good as another process.
      return null;
    }
  }

  /** How long a start waits for a lock that another process holds: {@code bridges.lock.wait} seconds. */
  static long waitMillis() {
    String value = System.getProperty(WAIT_PROPERTY);
    if (value == null) return DEFAULT_WAIT_MS;
    try {
      double seconds = Double.parseDouble(value.trim());
      if (seconds >= 0 && seconds <= 3600) return (long) (seconds * 1000);
    } catch (NumberFormatException e) {
      // Not a number: the usual wait.
    }
    return DEFAULT_WAIT_MS;
  }

  /** Moves the part to the copy's name, trying again a few times while the part is held. */
  static void move(Mover mover, Path part, Path copy, byte[] content) throws IOException {
    for (int attempt = 1; ; attempt++) {
      try {
        mover.move(part, copy);
        if (matches(copy, content)) return;
        throw new IOException(copy + " changed after it was placed");
      } catch (FileAlreadyExistsException e) {
        // Filled by someone who took no lock: theirs stays, and the next folder serves.
        throw e;
      } catch (AccessDeniedException e) {
        // Held open by another process, on Windows: it may let go in a moment.
        if (attempt == MOVE_TRIES) throw e;
      } catch (IOException e) {
        if (attempt == MOVE_TRIES || !Files.exists(part, NO_LINKS)) throw e;
      }
      try {
        Thread.sleep(MOVE_PAUSE_MS * attempt);
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
        throw new IOException("interrupted while " + copy + " was held", e);
      }
    }
  }

  /** A file's own attributes, never a link's target's; null when there is no such file. */
  static BasicFileAttributes attributes(Path path) throws IOException {
    try {
      return Files.readAttributes(path, BasicFileAttributes.class, NO_LINKS);
    } catch (NoSuchFileException e) {
      return null;
    }
  }

  private static boolean matches(Path file, byte[] content) {
    try {
      BasicFileAttributes attributes = Files.readAttributes(file, BasicFileAttributes.class, NO_LINKS);
      if (!attributes.isRegularFile() || attributes.size() != content.length) return false;
      // A plain stream once the entry is known to be a file: a start reads its copies with fewer classes.
      InputStream in = new FileInputStream(file.toFile());
      try {
        return Arrays.equals(readAll(in), content);
      } finally {
        in.close();
      }
    } catch (IOException e) {
      return false;
    }
  }

  static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buffer = new byte[8192];
    for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
    return out.toByteArray();
  }
}
