package io.bridges.loading;

import java.io.Closeable;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The cache of copies, {@code <cache>/<version>/<hash>[-2 to -8]/<file>}, as a start that reuses them
 * sees it. A copy is placed whole and never changed while its version can start, so one with the
 * jar's bytes loads without a lock. Every JVM of a version holds the version folder's {@code .lock}
 * until it ends, and a sweep must have it alone. Placing is {@link NewCopies}' work, sweeping {@link
 * StaleCopies}'.
 */
final class CopyCache {
  static final String LOCK = ".lock";
  static final String PART = ".part";
  static final String MARKER = ".bridges-copies";
  static final String WAIT_PROPERTY = "bridges.lock.wait";
  static final int FOLDERS = 8;
  // Enough of the hash to tell two builds of one version apart.
  private static final int HASH_DIGITS = 16;
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  private static final long DEFAULT_WAIT_MS = 5000;
  private static final long MARK_EVERY_MS = 24 * 60 * 60 * 1000;
  // The version folders whose lock file this JVM holds, until it ends; those it loaded from; and the
  // holds that another class loader of this JVM took, which closing a file here would drop.
  private static final Map<Path, Closeable> HELD = new HashMap<Path, Closeable>();
  private static final Set<Path> LOADED = new HashSet<Path>();
  private static final List<Closeable> BORROWED = new ArrayList<Closeable>();
  // The cache of the last hold, which the sweep judges the folders by.
  private static CachePlace held;
  private static boolean swept;
  // Whether this start placed a copy or marked one used: the first such start of a day sweeps.
  private static volatile boolean due;

  private CopyCache() {}

  /** The copy of the content in the cache, placed unless one is there; the list's SHA-256 only names its folder. */
  static File extract(byte[] content, String versionFolder, String sha256, String file) throws IOException {
    CachePlace place = CachePlace.choose();
    boolean done = false;
    String hash = sha256.substring(0, HASH_DIGITS);
    Path version = place.folder.resolve(versionFolder);
    boolean madeVersion = false;
    try {
      madeVersion = holdVersion(place, version);
      File copy = find(place, version, hash, file, content);
      if (copy == null) {
        copy = NewCopies.place(place, version, hash, file, content);
        due = true;
      }
      done = true;
      return copy;
    } catch (IOException e) {
      if (place.folder.toFile().canWrite()) throw e;
      throw new IOException(place.folder + " is read-only, and it holds no copy of " + file + " with the jar's bytes: "
          + CachePlace.describe(e), e);
    } finally {
      if (!done) {
        letGo(version, madeVersion);
        place.removeMade();
      }
    }
  }

  /**
   * Holds the version folder's lock file unless this JVM does, and returns whether this start made the
   * folder. On Windows the open file is the hold, which a sweep must open alone and no one can remove;
   * elsewhere a shared lock on it, which a sweep must take alone.
   */
  private static synchronized boolean holdVersion(CachePlace place, Path version) throws IOException {
    Closeable was = HELD.get(version);
    if (was != null) {
      if (Files.isDirectory(version, NO_LINKS)) return false;
      // Deleted since it was held: the lock is of no file now, and the folder is made and held anew.
      HELD.remove(version);
      if (!BORROWED.contains(was)) close(was);
    }
    Path lock = version.resolve(LOCK);
    boolean made = false;
    for (int attempt = 1; ; attempt++) {
      FileInputStream file;
      try {
        made |= place.own(version);
        file = openLock(lock.toFile());
      } catch (FileNotFoundException | NoSuchFileException e) {
        // A newer version's sweep removed the folder between its making and its lock: make it again.
        if (attempt == 3 || Files.isDirectory(version, NO_LINKS)) throw e;
        continue;
      }
      boolean kept = false;
      try {
        kept = CachePlace.windows() || lockShared(lock, file);
        if (kept) {
          HELD.put(version, file);
          held = place;
          return made;
        }
        if (attempt == 3) throw new IOException(lock + " was removed while this start waited for it");
      } finally {
        if (!kept) file.close();
      }
    }
  }

  /** Takes the shared lock on the open lock file; false when a sweep replaced the file meanwhile. */
  private static boolean lockShared(Path lock, FileInputStream file) throws IOException {
    Object before = key(lock);
    try {
      if (lock(file.getChannel(), true, waitMillis()) == null) throw held(lock);
    } catch (OverlappingFileLockException e) {
      // Another class loader of this JVM holds it: closing this file would drop that lock too.
      BORROWED.add(file);
      return true;
    }
    // A sweep that held it may have removed the folder meanwhile: the lock is then of no file.
    return before != null && before.equals(key(lock));
  }

  private static IOException held(Path lock) {
    return new IOException("the lock " + lock + " is held by another process for longer than "
        + waitMillis() / 1000.0 + " s (" + WAIT_PROPERTY + " sets the wait)");
  }

  private static Object key(Path file) {
    try {
      BasicFileAttributes attributes = Files.readAttributes(file, BasicFileAttributes.class, NO_LINKS);
      return attributes.fileKey() == null ? "" : attributes.fileKey();
    } catch (IOException e) {
      return null;
    }
  }

  // Through java.io, in a folder judged the user's own: fewer classes for a start.
  private static FileInputStream openLock(File lock) throws IOException {
    FileInputStream file = open(lock);
    if (file == null) file = (FileInputStream) waitFor(waitMillis(), null, false, lock);
    if (file == null) throw held(lock.toPath());
    return file;
  }

  /** The lock file open for reading, made only where missing; null, on Windows, while a sweep holds it alone. */
  private static FileInputStream open(File lock) throws IOException {
    try {
      try {
        return new FileInputStream(lock);
      } catch (FileNotFoundException e) {
        // Made where missing, which writes nothing into a lock file that another start made meanwhile.
        new FileOutputStream(lock, true).close();
        return new FileInputStream(lock);
      }
    } catch (FileNotFoundException e) {
      if (CachePlace.windows() && lock.exists()) return null;
      throw e;
    }
  }

  /** After a failed start: lets go of a version folder that this JVM loaded nothing from, and clears one it made. */
  private static synchronized void letGo(Path version, boolean made) {
    if (LOADED.contains(version)) return;
    Closeable file = HELD.get(version);
    if (file == null || BORROWED.contains(file)) return;
    HELD.remove(version);
    close(file);
    if (made) StaleCopies.clear(version);
  }

  /**
   * After a copy has loaded: only a start that placed or marked a copy sweeps, so that one that only
   * reuses does nothing for the sweep, and an old version still goes within a day of its last 30.
   */
  static synchronized void afterLoading(File copy) {
    File versionFolder = copy.getParentFile().getParentFile();
    LOADED.add(versionFolder.toPath());
    if (swept || held == null || !due) return;
    swept = true;
    try {
      String[] versions = versionFolder.getParentFile().list();
      if (versions != null && versions.length > 1) StaleCopies.sweep(held, versionFolder.getName());
    } catch (RuntimeException e) {
      // The library is loaded: housekeeping that a policy forbids, or that fails, must not undo that.
    }
  }

  static String folderName(String hash, int i) {
    return i == 1 ? hash : hash + "-" + i;
  }

  /** The copy that a folder already holds with the jar's bytes, taking no lock; null when none does. */
  private static File find(CachePlace place, Path version, String hash, String file, byte[] content) throws IOException {
    for (int i = 1; i <= FOLDERS; i++) {
      Path folder = version.resolve(folderName(hash, i));
      BasicFileAttributes attributes = attributes(folder);
      if (attributes == null) return null;
      place.judge(folder, attributes);
      Path copy = folder.resolve(file);
      BasicFileAttributes copied = attributes(copy);
      if (copied == null) return null;
      // Other bytes, a link or a folder under the copy's name stay as they are: the next folder serves.
      File good = copy.toFile();
      if (matches(good, copied, content)) {
        // A start marks the copies it uses, so that no sweep takes them for unused; once a day will do.
        File marked = good.getParentFile();
        long now = System.currentTimeMillis();
        if (now - marked.lastModified() > MARK_EVERY_MS && marked.setLastModified(now)) due = true;
        return good;
      }
    }
    return null;
  }

  static File good(Path copy, byte[] content) {
    return matches(copy, content) ? copy.toFile() : null;
  }

  /** Sleeps; true when the sleep was interrupted, which the caller passes back when it returns. */
  static boolean sleep(long millis) {
    try {
      Thread.sleep(millis);
      return false;
    } catch (InterruptedException e) {
      return true;
    }
  }

  /**
   * Tries, with growing pauses, to take the channel's lock, or else to open the lock file; null once
   * {@code millis} have passed. An interrupt neither ends the wait nor is lost.
   */
  private static Object waitFor(long millis, FileChannel channel, boolean shared, File lock) throws IOException {
    long end = System.nanoTime() + millis * 1000000L;
    boolean interrupted = false;
    try {
      for (long pause = 5; ; pause = Math.min(pause * 2, 100)) {
        Object result = channel != null ? tryLock(channel, shared) : open(lock);
        if (result != null) return result;
        long left = (end - System.nanoTime()) / 1000000L;
        if (left <= 0) return null;
        interrupted |= sleep(Math.min(pause, left));
      }
    } finally {
      if (interrupted) Thread.currentThread().interrupt();
    }
  }

  /** The lock, or null; a shared one that another class loader of this JVM holds throws, and serves too. */
  static FileLock lock(FileChannel channel, boolean shared, long millis) throws IOException {
    return (FileLock) waitFor(millis, channel, shared, null);
  }

  static FileLock tryLock(FileChannel channel, boolean shared) throws IOException {
    if (shared) return channel.tryLock(0, Long.MAX_VALUE, true);
    try {
      return channel.tryLock();
    } catch (OverlappingFileLockException e) {
      // This JVM holds it, through another class loader: as good as another process.
      return null;
    }
  }

  static long waitMillis() {
    String value = System.getProperty(WAIT_PROPERTY);
    if (value == null) return DEFAULT_WAIT_MS;
    try {
      double seconds = Double.parseDouble(value.trim());
      if (seconds >= 0 && seconds <= 3600) return (long) (seconds * 1000);
    } catch (RuntimeException e) {
      // Not a number: the usual wait. No catch of its own, which would cost every start a class to load.
    }
    return DEFAULT_WAIT_MS;
  }

  /** A file's own attributes, never a link's target's; null when there is none. */
  static BasicFileAttributes attributes(Path path) throws IOException {
    try {
      return Files.readAttributes(path, BasicFileAttributes.class, NO_LINKS);
    } catch (NoSuchFileException e) {
      return null;
    }
  }

  static boolean matches(Path file, byte[] content) {
    try {
      return matches(file.toFile(), Files.readAttributes(file, BasicFileAttributes.class, NO_LINKS), content);
    } catch (IOException e) {
      return false;
    }
  }

  /** Whether a file of these attributes, its own and not a link's target's, holds exactly the content. */
  private static boolean matches(File file, BasicFileAttributes attributes, byte[] content) {
    try {
      if (!attributes.isRegularFile() || attributes.size() != content.length) return false;
      // A plain stream once the entry is known to be a file: a start reads its copies with fewer classes.
      try (InputStream in = new FileInputStream(file)) {
        return same(NativeJar.readAll(in, content.length), content);
      }
    } catch (IOException e) {
      return false;
    }
  }

  // Eight bytes a turn: the turns of a loop of one byte each get Java 8 to compile it on the way.
  static boolean same(byte[] a, byte[] b) {
    if (a.length != b.length) return false;
    int i = 0;
    for (int end = a.length - 7; i < end; i += 8) {
      if (((a[i] ^ b[i]) | (a[i + 1] ^ b[i + 1]) | (a[i + 2] ^ b[i + 2]) | (a[i + 3] ^ b[i + 3]) | (a[i + 4] ^ b[i + 4])
          | (a[i + 5] ^ b[i + 5]) | (a[i + 6] ^ b[i + 6]) | (a[i + 7] ^ b[i + 7])) != 0) {
        return false;
      }
    }
    for (; i < a.length; i++) if (a[i] != b[i]) return false;
    return true;
  }

  static void close(Closeable closeable) {
    if (closeable == null) return;
    try {
      closeable.close();
    } catch (IOException e) {
      // Closed either way.
    }
  }
}
