package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.List;

/**
 * What a start does beside loading a copy from the cache: it marks the copy as used and in use, and
 * removes the copies that older versions left behind.
 *
 * <p>A copy folder's modification time is when a start last used it. A copy that a JVM has loaded
 * is in use for as long as that JVM runs: Windows refuses to open it for writing, and elsewhere the
 * JVM holds a shared lock on it. The extraction lock ({@code .lock}) tells that a JVM is writing
 * into a folder.
 */
final class StaleCopies {
  static final long UNUSED_DAYS = 30;
  private static final String LOCK = ".lock";
  private static final LinkOption[] NO_LINKS = {LinkOption.NOFOLLOW_LINKS};
  // The loaded copies' shared locks, held until the JVM ends.
  private static final List<FileChannel> IN_USE = new ArrayList<FileChannel>();
  private static boolean swept;

  private StaleCopies() {}

  /** After {@code copy}, at {@code <cache>/<version>/<folder>/<file>}, has loaded. */
  static synchronized void afterLoading(File copy) {
    // java.io.File where it will do: a start that reuses its copies loads no further classes.
    File folder = copy.getParentFile();
    long now = System.currentTimeMillis();
    // A copy that cannot be marked may be taken for unused in a month: it is extracted again then.
    folder.setLastModified(now);
    // Windows keeps a loaded DLL from being written or deleted; elsewhere a lock says it is in use.
    if (!File.separator.equals("\\")) holdShared(copy.toPath());
    if (swept) return;
    swept = true;
    File versionFolder = folder.getParentFile();
    String[] versions = versionFolder.getParentFile().list();
    if (versions == null || versions.length < 2) return;
    int[] ours = version(versionFolder.getName());
    if (ours != null) sweep(versionFolder.getParentFile().toPath(), ours, now - UNUSED_DAYS * 24 * 60 * 60 * 1000);
  }

  private static void holdShared(Path copy) {
    try {
      FileChannel channel = FileChannel.open(copy, StandardOpenOption.READ);
      try {
        if (channel.tryLock(0, Long.MAX_VALUE, true) != null) {
          IN_USE.add(channel);
          return;
        }
      } catch (IOException | OverlappingFileLockException e) {
        // Another class loader of this JVM holds it already, or the file system has no locks.
      }
      channel.close();
    } catch (IOException e) {
      // Without the lock the copy is still marked used by its folder's time.
    }
  }

  /** Removes the copies of versions older than ours that no start has used since {@code before}. */
  static void sweep(Path cache, int[] ours, long before) {
    for (Path versionFolder : folders(cache)) {
      int[] version = version(versionFolder.getFileName().toString());
      if (version == null || compare(version, ours) >= 0) continue;
      for (Path folder : folders(versionFolder)) {
        BasicFileAttributes attributes = attributes(folder);
        if (attributes != null && attributes.lastModifiedTime().toMillis() < before) remove(folder);
      }
      try {
        Files.delete(versionFolder);
      } catch (IOException e) {
        // Not empty: a copy in it is kept.
      }
    }
  }

  /** The real folders in a folder, links left out. */
  private static List<Path> folders(Path parent) {
    List<Path> folders = new ArrayList<Path>();
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(parent)) {
      for (Path entry : entries) {
        BasicFileAttributes attributes = attributes(entry);
        if (attributes != null && attributes.isDirectory()) folders.add(entry);
      }
    } catch (IOException e) {
      // An unreadable folder keeps what it holds.
    }
    return folders;
  }

  private static BasicFileAttributes attributes(Path path) {
    try {
      return Files.readAttributes(path, BasicFileAttributes.class, NO_LINKS);
    } catch (IOException e) {
      return null;
    }
  }

  /**
   * Removes a copy folder that holds only regular files, none of them in use, while no JVM extracts
   * into it; otherwise leaves it whole.
   */
  private static void remove(Path folder) {
    List<Path> files = new ArrayList<Path>();
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder)) {
      for (Path entry : entries) {
        BasicFileAttributes attributes = attributes(entry);
        if (attributes == null || !attributes.isRegularFile()) return;
        if (!entry.getFileName().toString().equals(LOCK)) files.add(entry);
      }
    } catch (IOException e) {
      return;
    }
    try (FileChannel lock = FileChannel.open(folder.resolve(LOCK),
        StandardOpenOption.CREATE, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
      FileLock held = lock.tryLock();
      if (held == null) return;
      try {
        for (Path file : files) if (inUse(file)) return;
        for (Path file : files) Files.delete(file);
      } finally {
        held.release();
      }
    } catch (IOException | OverlappingFileLockException e) {
      // Busy or locked: kept.
      return;
    }
    try {
      Files.delete(folder.resolve(LOCK));
      Files.delete(folder);
    } catch (IOException e) {
      // A JVM began extracting into it after all: it is theirs.
    }
  }

  /** Whether a JVM holds the copy's shared lock, or (on Windows) has it mapped. */
  private static boolean inUse(Path file) {
    try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
      FileLock lock = channel.tryLock();
      if (lock == null) return true;
      lock.release();
      return false;
    } catch (IOException | OverlappingFileLockException e) {
      return true;
    }
  }

  /** A version folder's name as numbers, or null when it is not a version such as 1.0.0. */
  static int[] version(String name) {
    String[] parts = name.split("\\.", -1);
    int[] numbers = new int[parts.length];
    for (int i = 0; i < parts.length; i++) {
      String part = parts[i];
      if (part.isEmpty() || part.length() > 9) return null;
      for (int j = 0; j < part.length(); j++) if (part.charAt(j) < '0' || part.charAt(j) > '9') return null;
      numbers[i] = Integer.parseInt(part);
    }
    return numbers;
  }

  static int compare(int[] a, int[] b) {
    for (int i = 0; i < Math.max(a.length, b.length); i++) {
      int x = i < a.length ? a[i] : 0;
      int y = i < b.length ? b[i] : 0;
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
}
