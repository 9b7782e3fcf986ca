package io.bridges.loading;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.OpenOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * The removal of what the loader placed: older versions' copies, and what a failed start left in a
 * version folder that it made. Only under the version's lock held alone, only the files that the
 * marker {@value CopyCache#MARKER} names (with their parts and locks), a folder once it is empty,
 * and only in folders that the loader would keep, which no one else can swap for a link. The first
 * release left no marker: its folders go only when they hold nothing but its copies.
 */
final class StaleCopies {
  static final long UNUSED_DAYS = 30;
  private static final String MARKER = CopyCache.MARKER;
  private static final String LOCK = CopyCache.LOCK;
  private static final String PART = CopyCache.PART;
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  // What the first release placed: the libraries, and those that the test kit adds.
  private static final Set<String> FIRST_RELEASE = new HashSet<String>(Arrays.asList("Pallomet.dll", "Korrin.dll",
      "libPallomet.so", "libKorrin.so", "libwin32standin.so", "libBridgesTestKit.so"));
  private static final int MARKER_LIMIT = 1 << 16;

  private StaleCopies() {}

  /** After a failed start that made the version folder: its marker and lock go while no copy folder holds anything. */
  static void clear(Path version) {
    FileChannel channel = null;
    try {
      channel = versionLock(version);
      if (channel == null || CopyCache.tryLock(channel, false) == null) return;
      for (String name : names(version)) {
        if (name.equals(LOCK) || name.equals(MARKER)) continue;
        Path copies = version.resolve(name);
        if (!plainFolder(copies) || !names(copies).isEmpty()) return;
      }
      deleteFile(version.resolve(MARKER));
      // Closing lets go of the lock.
      CopyCache.close(channel);
      channel = null;
      deleteFile(version.resolve(LOCK));
    } catch (IOException | RuntimeException e) {
      // Left as it is.
    } finally {
      CopyCache.close(channel);
    }
  }

  /** Removes the copies of versions of {@code loaded}'s kind, older than it, that no start used for {@value #UNUSED_DAYS} days. */
  static void sweep(CachePlace place, String loaded) {
    String kind = loaded.endsWith(TestBuilds.VERSION_SUFFIX) ? TestBuilds.VERSION_SUFFIX : "";
    int[] ours = version(loaded, kind);
    if (ours == null) return;
    long before = System.currentTimeMillis() - UNUSED_DAYS * 24 * 60 * 60 * 1000;
    try {
      for (String name : names(place.folder)) {
        int[] version = version(name, kind);
        if (version == null || compare(version, ours) >= 0) continue;
        try {
          Path folder = place.folder.resolve(name);
          if (place.keeps(folder)) sweepVersion(place, folder, before);
        } catch (IOException | RuntimeException e) {
          // Whatever could not be read or removed stays.
        }
      }
    } catch (IOException | RuntimeException e) {
      // An unreadable cache keeps what it holds.
    }
  }

  private static void sweepVersion(CachePlace place, Path version, long before) throws IOException {
    FileChannel channel = versionLock(version);
    boolean empty = true;
    try {
      // A JVM of that version starts or runs.
      if (channel != null && CopyCache.tryLock(channel, false) == null) return;
      List<String> entries = names(version);
      boolean marked = entries.contains(MARKER);
      // A sweep whose last step met the lock file still open in another JVM leaves it alone: the lock
      // now held, nobody is starting that version, and the folder is removed as the sweep meant to.
      boolean leftLock = !marked && channel != null && entries.size() == 1;
      // A marked folder always has its lock; a folder of the first release never had one.
      if (!leftLock && marked != (channel != null)) return;
      Set<String> files = marked ? listed(version.resolve(MARKER)) : FIRST_RELEASE;
      List<Path> folders = new ArrayList<Path>();
      long newest = Long.MIN_VALUE;
      for (String entry : entries) {
        if (entry.equals(MARKER) || entry.equals(LOCK)) continue;
        Path copies = version.resolve(entry);
        BasicFileAttributes attributes = attributes(copies);
        if (attributes == null || !entry.matches("[0-9a-f]{16}(-[2-8])?") || !place.keeps(copies)) {
          if (!marked) return;
          empty = false;
          continue;
        }
        newest = Math.max(newest, attributes.lastModifiedTime().toMillis());
        for (String file : names(copies)) {
          BasicFileAttributes a = attributes(copies.resolve(file));
          if (a == null) continue;
          newest = Math.max(newest, a.lastModifiedTime().toMillis());
          if (!marked && !(a.isRegularFile() && ours(file, files))) return;
        }
        folders.add(copies);
      }
      // Age is that of the newest thing inside, read after the lock: a start may have used it since.
      if (newest >= before) return;
      for (Path copies : folders) {
        if (!removeCopies(copies, files)) empty = false;
      }
      if (marked && empty) deleteFile(version.resolve(MARKER));
    } finally {
      CopyCache.close(channel);
    }
    if (!empty) return;
    // Deleted once let go of: Windows removes an open file only when its last handle closes.
    if (channel != null) deleteFile(version.resolve(LOCK));
    deleteFolder(version);
  }

  private static boolean ours(String file, Set<String> files) {
    if (file.equals(LOCK)) return true;
    String library = file.endsWith(PART) ? file.substring(0, file.length() - PART.length()) : file;
    return files.contains(library);
  }

  private static Set<String> listed(Path marker) throws IOException {
    BasicFileAttributes attributes = attributes(marker);
    if (attributes == null || !attributes.isRegularFile() || attributes.size() > MARKER_LIMIT) {
      throw new IOException(marker + " is not the loader's list of its files");
    }
    Set<String> files = new HashSet<String>();
    for (String line : new String(Files.readAllBytes(marker), StandardCharsets.UTF_8).split("\n")) {
      if (line.matches("[A-Za-z0-9][A-Za-z0-9._-]*") && !line.equals(LOCK)) files.add(line);
    }
    return files;
  }

  /** Removes a copy folder's own files while no JVM has one loaded, then the folder; true when it went. */
  private static boolean removeCopies(Path copies, Set<String> files) throws IOException {
    FileChannel channel = channel(copies.resolve(LOCK));
    try {
      if (channel != null && CopyCache.tryLock(channel, false) == null) return false;
      List<String> names = names(copies);
      for (String file : names) if (!file.equals(LOCK) && ours(file, files) && inUse(copies.resolve(file))) return false;
      for (String file : names) if (!file.equals(LOCK) && ours(file, files)) deleteFile(copies.resolve(file));
      if (channel != null) {
        channel.close();
        channel = null;
        deleteFile(copies.resolve(LOCK));
      }
    } finally {
      CopyCache.close(channel);
    }
    return deleteFolder(copies);
  }

  /** Whether a JVM of the first release holds the copy's shared lock, or (on Windows) has it loaded. */
  private static boolean inUse(Path file) {
    try (FileChannel channel = channel(file)) {
      return channel != null && CopyCache.tryLock(channel, false) == null;
    } catch (IOException e) {
      return true;
    }
  }

  /** The version of a folder named the version and then {@code kind}; null for none. */
  private static int[] version(String name, String kind) {
    return name.endsWith(kind) ? version(name.substring(0, name.length() - kind.length())) : null;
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

  private static List<String> names(Path folder) throws IOException {
    List<String> names = new ArrayList<String>();
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(folder)) {
      for (Path entry : entries) names.add(entry.getFileName().toString());
    }
    return names;
  }

  private static BasicFileAttributes attributes(Path entry) {
    try {
      return Files.readAttributes(entry, BasicFileAttributes.class, NO_LINKS);
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  private static boolean plainFolder(Path entry) {
    BasicFileAttributes attributes = attributes(entry);
    return attributes != null && CachePlace.plainFolder(attributes);
  }

  /** A regular file, open for reading and writing; null unless there is one. */
  private static FileChannel channel(Path file) throws IOException {
    return channel(file, StandardOpenOption.READ, StandardOpenOption.WRITE, NO_LINKS);
  }

  private static FileChannel channel(Path file, OpenOption... options) throws IOException {
    BasicFileAttributes attributes = attributes(file);
    if (attributes == null || !attributes.isRegularFile()) return null;
    return FileChannel.open(file, options);
  }

  // A version's lock file, or null; on Windows, where a JVM holds its version by the open file, opened
  // so that no one else may open it, which fails while any JVM has it open.
  private static FileChannel versionLock(Path version) throws IOException {
    if (!CachePlace.windows()) return channel(version.resolve(LOCK));
    List<OpenOption> alone = new ArrayList<OpenOption>(Arrays.<OpenOption>asList(StandardOpenOption.READ,
        StandardOpenOption.WRITE, NO_LINKS));
    try {
      // The JDK's Windows options to share a file with no one; Java 9 and later keep them in jdk.unsupported.
      for (Object option : Class.forName("com.sun.nio.file.ExtendedOpenOption").getEnumConstants()) {
        if (((Enum<?>) option).name().startsWith("NOSHARE_")) alone.add((OpenOption) option);
      }
    } catch (ClassNotFoundException | RuntimeException e) {
      // None to be had: nothing is taken for unused.
    }
    if (alone.size() != 6) throw new IOException("this JVM cannot open " + version.resolve(LOCK) + " alone");
    return channel(version.resolve(LOCK), alone.toArray(new OpenOption[0]));
  }

  /** Removes a regular file, never a link's target; true when it went. */
  private static boolean deleteFile(Path file) {
    BasicFileAttributes attributes = attributes(file);
    if (attributes == null || !attributes.isRegularFile()) return false;
    return delete(file);
  }

  private static boolean deleteFolder(Path folder) {
    return plainFolder(folder) && delete(folder);
  }

  private static boolean delete(Path entry) {
    try {
      Files.delete(entry);
      return true;
    } catch (IOException e) {
      return false;
    }
  }
}
