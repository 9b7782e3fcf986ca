package io.bridges.loading;

import java.io.Closeable;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.channels.SeekableByteChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.SecureDirectoryStream;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.UserPrincipal;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * What a start does beside loading a copy from the cache: it holds its version's folder as in use,
 * and removes the copies that older versions left behind.
 *
 * <p>A version folder is the loader's when it holds the marker {@value #MARKER}, which names every
 * library file that the loader placed in its copy folders. Every JVM of that version holds a shared
 * lock on the folder's {@code .lock} from before it looks for its copy until it ends, so a sweep,
 * which must take that lock alone, never removes a version that a JVM starts or runs. A sweep
 * removes only the files that the marker names, their {@code .part} files and the locks, and a
 * folder only once it is empty; it follows no link, and it leaves what belongs to someone else.
 * Folders that the first release left carry no marker: they are taken for the loader's only when
 * they hold nothing but copy folders with the libraries' own names in them.
 */
final class StaleCopies {
  static final long UNUSED_DAYS = 30;
  static final String MARKER = ".bridges-copies";
  private static final String LOCK = CopyCache.LOCK;
  private static final String PART = CopyCache.PART;
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  private static final String MARKER_HEAD = "# Library files that the bridges' loader placed in the folders here;"
      + " it removes these and nothing else.\n";
  // What the first release placed: the libraries, and those that the test kit adds.
  private static final Set<String> FIRST_RELEASE = new HashSet<String>(Arrays.asList("Pallomet.dll", "Korrin.dll",
      "libPallomet.so", "libKorrin.so", "libwin32standin.so", "libBridgesTestKit.so"));
  private static final int MARKER_LIMIT = 1 << 16;
  // The version folders whose lock this JVM holds shared, until it ends; and those it loaded from.
  private static final Map<Path, FileChannel> HELD = new HashMap<Path, FileChannel>();
  private static final Set<Path> LOADED = new HashSet<Path>();
  private static final List<FileChannel> BORROWED = new ArrayList<FileChannel>();
  private static boolean swept;
  private static UserPrincipal user;

  private StaleCopies() {}

  /**
   * Takes the version folder's shared lock, unless this JVM holds it; waits a few seconds at most
   * for a sweep that holds it alone.
   */
  static synchronized void holdVersion(CachePlace place, Path version) throws IOException {
    FileChannel was = HELD.get(version);
    if (was != null) {
      if (Files.isDirectory(version, NO_LINKS)) return;
      // Deleted since it was held: the lock is of no file now, and the folder is made and held anew.
      HELD.remove(version);
      if (!BORROWED.contains(was)) close(was);
    }
    Path lock = version.resolve(LOCK);
    for (int attempt = 1; ; attempt++) {
      FileChannel channel;
      try {
        place.own(version);
        channel = openLock(lock);
      } catch (NoSuchFileException e) {
        // A newer version's sweep removed the folder between its making and its lock: make it again.
        if (attempt == 3) throw e;
        continue;
      }
      boolean kept = false;
      try {
        Object before = key(lock);
        FileLock held;
        try {
          held = CopyCache.lock(channel, true, CopyCache.waitMillis());
        } catch (OverlappingFileLockException e) {
          // Another class loader of this JVM holds it: closing this channel would drop that lock too.
          BORROWED.add(channel);
          HELD.put(version, channel);
          kept = true;
          user = place.user;
          return;
        }
        if (held == null) {
          throw new IOException("the lock " + lock + " is held by another process for longer than "
              + CopyCache.waitMillis() / 1000.0 + " s (" + CopyCache.WAIT_PROPERTY + " sets the wait)");
        }
        // A sweep that held it may have removed the folder meanwhile: the lock is then of no file.
        if (before != null && before.equals(key(lock))) {
          HELD.put(version, channel);
          user = place.user;
          kept = true;
          return;
        }
        if (attempt == 3) throw new IOException(lock + " was removed while this start waited for it");
      } finally {
        if (!kept) channel.close();
      }
    }
  }

  private static Object key(Path file) {
    try {
      BasicFileAttributes attributes = Files.readAttributes(file, BasicFileAttributes.class, NO_LINKS);
      return attributes.fileKey() == null ? "" : attributes.fileKey();
    } catch (IOException e) {
      return null;
    }
  }

  /**
   * The version's lock file, open for reading, which a shared lock needs: made only where it is
   * missing, so that a start that reuses its copies writes nothing.
   */
  private static FileChannel openLock(Path lock) throws IOException {
    try {
      return FileChannel.open(lock, StandardOpenOption.READ, NO_LINKS);
    } catch (NoSuchFileException e) {
      return FileChannel.open(lock, StandardOpenOption.CREATE, StandardOpenOption.READ, StandardOpenOption.WRITE, NO_LINKS);
    }
  }

  /** Names a library file in the version's marker, which it makes where missing, before the file is placed. */
  static synchronized void list(Path version, String file) throws IOException {
    Path marker = version.resolve(MARKER);
    BasicFileAttributes attributes = CopyCache.attributes(marker);
    if (attributes == null) {
      try {
        write(marker, MARKER_HEAD, StandardOpenOption.CREATE_NEW);
      } catch (FileAlreadyExistsException e) {
        // Another start made it meanwhile.
      }
      attributes = Files.readAttributes(marker, BasicFileAttributes.class, NO_LINKS);
    }
    if (!attributes.isRegularFile()) {
      throw new IOException(marker + " is " + CachePlace.kind(attributes) + ", not the loader's list of the files it"
          + " placed; remove it");
    }
    // A plain stream, which an interrupt does not close.
    InputStream in = new FileInputStream(marker.toFile());
    String text;
    try {
      text = new String(CopyCache.readAll(in), StandardCharsets.UTF_8);
    } finally {
      in.close();
    }
    if (!Arrays.asList(text.split("\n")).contains(file)) write(marker, file + "\n", StandardOpenOption.APPEND);
  }

  private static void write(Path marker, String text, StandardOpenOption how) throws IOException {
    // One short write that appends: JVMs that name files at once do not mix their lines.
    OutputStream out = Files.newOutputStream(marker, how, StandardOpenOption.WRITE, NO_LINKS);
    try {
      out.write(text.getBytes(StandardCharsets.UTF_8));
    } finally {
      out.close();
    }
  }

  /**
   * After a failed start: lets go of a version folder that this JVM loaded nothing from; when this
   * start made it and no other JVM uses it, removes the marker and the lock, so that it can go.
   */
  static synchronized void letGo(Path version, boolean made) {
    if (LOADED.contains(version)) return;
    FileChannel channel = HELD.get(version);
    if (channel == null || BORROWED.contains(channel)) return;
    HELD.remove(version);
    close(channel);
    if (!made) return;
    Dir folder = null;
    try {
      folder = Dir.of(version);
      channel = folder.channel(LOCK);
      FileLock lock = channel == null ? null : tryLock(channel);
      if (lock == null) return;
      try {
        for (String name : folder.names()) {
          if (name.equals(LOCK) || name.equals(MARKER)) continue;
          Dir copies = folder.open(name);
          try {
            if (copies == null || !copies.names().isEmpty()) return;
          } finally {
            close(copies);
          }
        }
        folder.deleteFile(MARKER);
      } finally {
        lock.release();
      }
      close(channel);
      channel = null;
      folder.deleteFile(LOCK);
    } catch (IOException | RuntimeException e) {
      // Left as it is.
    } finally {
      close(channel);
      close(folder);
    }
  }

  /** After {@code copy}, at {@code <cache>/<version>/<folder>/<file>}, has loaded. */
  static synchronized void afterLoading(File copy) {
    File versionFolder = copy.getParentFile().getParentFile();
    LOADED.add(versionFolder.toPath());
    if (swept) return;
    swept = true;
    String[] versions = versionFolder.getParentFile().list();
    if (versions == null || versions.length < 2) return;
    // The test builds' starts sweep the test kit's older folders, the real builds' the bridges' own.
    String name = versionFolder.getName();
    String kind = name.endsWith(TestBuilds.VERSION_SUFFIX) ? TestBuilds.VERSION_SUFFIX : "";
    int[] ours = version(name, kind);
    if (ours != null && user != null) {
      sweep(versionFolder.getParentFile().toPath(), ours, kind,
          System.currentTimeMillis() - UNUSED_DAYS * 24 * 60 * 60 * 1000, user);
    }
  }

  /**
   * Removes the copies of versions older than ours, of one kind (the bridges' own, or the test
   * kit's, whose folders end in {@code kind}), that no start has used since {@code before}.
   */
  static void sweep(Path cache, int[] ours, String kind, long before, UserPrincipal user) {
    Dir top = null;
    try {
      top = Dir.of(cache);
      for (String name : top.names()) {
        int[] version = version(name, kind);
        if (version == null || compare(version, ours) >= 0) continue;
        Dir folder = null;
        try {
          folder = top.open(name);
          if (folder != null && user.equals(folder.owner())) sweepVersion(top, name, folder, before, user);
        } catch (IOException | RuntimeException e) {
          // Whatever could not be read or removed stays.
        } finally {
          close(folder);
        }
      }
    } catch (IOException | RuntimeException e) {
      // An unreadable cache keeps what it holds.
    } finally {
      close(top);
    }
  }

  private static void sweepVersion(Dir top, String name, Dir version, long before, UserPrincipal user) throws IOException {
    FileChannel channel = version.channel(LOCK);
    FileLock lock = null;
    boolean empty = true;
    try {
      if (channel != null) {
        lock = tryLock(channel);
        // A JVM of that version starts or runs.
        if (lock == null) return;
      }
      List<String> entries = version.names();
      boolean marked = entries.contains(MARKER);
      // A sweep whose last step met the lock file still open in another JVM leaves it alone: the lock
      // now held, nobody is starting that version, and the folder is removed as the sweep meant to.
      boolean leftLock = !marked && channel != null && entries.size() == 1;
      // A marked folder always has its lock; a folder of the first release never had one.
      if (!leftLock && marked != (channel != null)) return;
      Set<String> files = marked ? listed(version) : FIRST_RELEASE;
      List<String> folders = new ArrayList<String>();
      long newest = Long.MIN_VALUE;
      for (String entry : entries) {
        if (entry.equals(MARKER) || entry.equals(LOCK)) continue;
        BasicFileAttributes attributes = version.attributes(entry);
        boolean copyFolder = attributes != null && CachePlace.plainFolder(attributes) && copyFolderName(entry);
        if (!copyFolder) {
          if (!marked) return;
          empty = false;
          continue;
        }
        newest = Math.max(newest, attributes.lastModifiedTime().toMillis());
        Dir copies = version.open(entry);
        try {
          if (copies == null || !user.equals(copies.owner())) {
            if (!marked) return;
            empty = false;
            continue;
          }
          for (String file : copies.names()) {
            BasicFileAttributes a = copies.attributes(file);
            if (a == null) continue;
            newest = Math.max(newest, a.lastModifiedTime().toMillis());
            if (!marked && !(a.isRegularFile() && ours(file, files))) return;
          }
        } finally {
          close(copies);
        }
        folders.add(entry);
      }
      // Age is that of the newest thing inside, read after the lock: a start may have used it since.
      if (newest >= before) return;
      for (String entry : folders) {
        if (!removeCopies(version, entry, files, user)) empty = false;
      }
      if (marked && empty) version.deleteFile(MARKER);
    } finally {
      if (lock != null) lock.release();
      if (channel != null) channel.close();
    }
    if (!empty) return;
    // Deleted once let go of: Windows removes an open file only when its last handle closes.
    if (channel != null) version.deleteFile(LOCK);
    top.deleteFolder(name);
  }

  private static FileLock tryLock(FileChannel channel) throws IOException {
    try {
      return channel.tryLock();
    } catch (OverlappingFileLockException e) {
      return null;
    }
  }

  /** A copy folder's name: sixteen hex digits, and -2 to -8 for the folders beside the first. */
  static boolean copyFolderName(String name) {
    return name.matches("[0-9a-f]{16}(-[2-8])?");
  }

  private static boolean ours(String file, Set<String> files) {
    if (file.equals(LOCK)) return true;
    String library = file.endsWith(PART) ? file.substring(0, file.length() - PART.length()) : file;
    return files.contains(library);
  }

  /** The files that the marker names. */
  private static Set<String> listed(Dir version) throws IOException {
    Set<String> files = new HashSet<String>();
    for (String line : new String(version.read(MARKER, MARKER_LIMIT), StandardCharsets.UTF_8).split("\n")) {
      if (line.matches("[A-Za-z0-9][A-Za-z0-9._-]*") && !line.equals(LOCK)) files.add(line);
    }
    return files;
  }

  /**
   * Removes a copy folder's own files under its lock while no JVM has a copy in it loaded, and then
   * the folder once it is empty.
   *
   * @return whether the folder is gone
   */
  private static boolean removeCopies(Dir version, String entry, Set<String> files, UserPrincipal user) throws IOException {
    Dir copies = version.open(entry);
    if (copies == null) return false;
    FileChannel channel = null;
    try {
      if (!user.equals(copies.owner())) return false;
      channel = copies.channel(LOCK);
      FileLock lock = channel == null ? null : tryLock(channel);
      if (channel != null && lock == null) return false;
      try {
        List<String> names = copies.names();
        for (String file : names) if (!file.equals(LOCK) && ours(file, files) && inUse(copies, file)) return false;
        for (String file : names) if (!file.equals(LOCK) && ours(file, files)) copies.deleteFile(file);
      } finally {
        if (lock != null) lock.release();
      }
      if (channel != null) {
        channel.close();
        channel = null;
        copies.deleteFile(LOCK);
      }
    } finally {
      if (channel != null) channel.close();
      close(copies);
    }
    return version.deleteFolder(entry);
  }

  /** Whether a JVM of the first release holds the copy's shared lock, or (on Windows) has it loaded. */
  private static boolean inUse(Dir copies, String file) {
    FileChannel channel = null;
    try {
      channel = copies.channel(file);
      if (channel == null) return false;
      FileLock lock = channel.tryLock();
      if (lock == null) return true;
      lock.release();
      return false;
    } catch (IOException | OverlappingFileLockException e) {
      return true;
    } finally {
      if (channel != null) {
        try {
          channel.close();
        } catch (IOException e) {
          // Closed either way.
        }
      }
    }
  }

  private static void close(Closeable closeable) {
    if (closeable == null) return;
    try {
      closeable.close();
    } catch (IOException e) {
      // Closed either way.
    }
  }

  /** The version of a folder of one kind, whose name is the version and then {@code kind}; null for none. */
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

  /**
   * A folder that the sweep reads and removes from, never through a link: relative to an open
   * folder where the JVM can (POSIX), else by path, each entry read again right before it goes.
   */
  abstract static class Dir implements Closeable {
    private List<String> names;

    static Dir of(Path folder) throws IOException {
      DirectoryStream<Path> stream = Files.newDirectoryStream(folder);
      if (stream instanceof SecureDirectoryStream) return new Held((SecureDirectoryStream<Path>) stream);
      stream.close();
      return new ByPath(folder);
    }

    /** The entries' names, read once. */
    final List<String> names() throws IOException {
      if (names == null) names = list();
      return names;
    }

    abstract List<String> list() throws IOException;

    /** An entry's own attributes, or null when it is gone. */
    abstract BasicFileAttributes attributes(String name);

    /** The owner of this folder. */
    abstract UserPrincipal owner() throws IOException;

    /** A folder in this one, or null unless it is a plain folder. */
    abstract Dir open(String name) throws IOException;

    /** A regular file in this one, open for reading and writing; null unless there is one. */
    abstract FileChannel channel(String name) throws IOException;

    /** Removes a regular file; true when it went. */
    abstract boolean deleteFile(String name);

    /** Removes an empty plain folder; true when it went. */
    abstract boolean deleteFolder(String name);

    byte[] read(String name, int limit) throws IOException {
      FileChannel channel = channel(name);
      if (channel == null) throw new IOException(name + " is not a file");
      try {
        ByteBuffer buffer = ByteBuffer.allocate((int) Math.min(limit, channel.size()));
        while (buffer.hasRemaining() && channel.read(buffer) >= 0) {
          // Until full or at the end.
        }
        return Arrays.copyOf(buffer.array(), buffer.position());
      } finally {
        channel.close();
      }
    }
  }

  /** POSIX: every step is relative to a folder that is held open. */
  private static final class Held extends Dir {
    private static final Set<OpenOption> READ_WRITE = new HashSet<OpenOption>(
        Arrays.<OpenOption>asList(StandardOpenOption.READ, StandardOpenOption.WRITE, NO_LINKS));
    private final SecureDirectoryStream<Path> stream;

    Held(SecureDirectoryStream<Path> stream) {
      this.stream = stream;
    }

    @Override
    List<String> list() {
      List<String> names = new ArrayList<String>();
      for (Path entry : stream) names.add(entry.getFileName().toString());
      return names;
    }

    @Override
    BasicFileAttributes attributes(String name) {
      try {
        return stream.getFileAttributeView(Paths.get(name), BasicFileAttributeView.class, NO_LINKS).readAttributes();
      } catch (IOException | RuntimeException e) {
        return null;
      }
    }

    @Override
    UserPrincipal owner() throws IOException {
      return stream.getFileAttributeView(PosixFileAttributeView.class).readAttributes().owner();
    }

    @Override
    Dir open(String name) {
      try {
        return new Held(stream.newDirectoryStream(Paths.get(name), NO_LINKS));
      } catch (IOException | RuntimeException e) {
        // A link, a file, or gone.
        return null;
      }
    }

    @Override
    FileChannel channel(String name) throws IOException {
      BasicFileAttributes attributes = attributes(name);
      if (attributes == null || !attributes.isRegularFile()) return null;
      SeekableByteChannel channel = stream.newByteChannel(Paths.get(name), READ_WRITE);
      if (channel instanceof FileChannel) return (FileChannel) channel;
      channel.close();
      return null;
    }

    @Override
    boolean deleteFile(String name) {
      BasicFileAttributes attributes = attributes(name);
      if (attributes == null || !attributes.isRegularFile()) return false;
      try {
        // Removes the entry itself: a link swapped in since is removed, never what it names.
        stream.deleteFile(Paths.get(name));
        return true;
      } catch (IOException e) {
        return false;
      }
    }

    @Override
    boolean deleteFolder(String name) {
      try {
        stream.deleteDirectory(Paths.get(name));
        return true;
      } catch (IOException e) {
        return false;
      }
    }

    @Override
    public void close() throws IOException {
      stream.close();
    }
  }

  /** Windows: no folder can be held open, so each entry is read again, links unfollowed, before it goes. */
  private static final class ByPath extends Dir {
    private final Path folder;

    ByPath(Path folder) {
      this.folder = folder;
    }

    @Override
    List<String> list() throws IOException {
      List<String> names = new ArrayList<String>();
      DirectoryStream<Path> entries = Files.newDirectoryStream(folder);
      try {
        for (Path entry : entries) names.add(entry.getFileName().toString());
      } finally {
        entries.close();
      }
      return names;
    }

    @Override
    BasicFileAttributes attributes(String name) {
      try {
        return Files.readAttributes(folder.resolve(name), BasicFileAttributes.class, NO_LINKS);
      } catch (IOException | RuntimeException e) {
        return null;
      }
    }

    @Override
    UserPrincipal owner() throws IOException {
      return Files.getOwner(folder, NO_LINKS);
    }

    @Override
    Dir open(String name) {
      BasicFileAttributes attributes = attributes(name);
      return attributes != null && CachePlace.plainFolder(attributes) ? new ByPath(folder.resolve(name)) : null;
    }

    @Override
    FileChannel channel(String name) throws IOException {
      BasicFileAttributes attributes = attributes(name);
      if (attributes == null || !attributes.isRegularFile()) return null;
      return FileChannel.open(folder.resolve(name), StandardOpenOption.READ, StandardOpenOption.WRITE, NO_LINKS);
    }

    @Override
    boolean deleteFile(String name) {
      BasicFileAttributes attributes = attributes(name);
      if (attributes == null || !attributes.isRegularFile()) return false;
      try {
        Files.delete(folder.resolve(name));
        return true;
      } catch (IOException e) {
        return false;
      }
    }

    @Override
    boolean deleteFolder(String name) {
      BasicFileAttributes attributes = attributes(name);
      if (attributes == null || !CachePlace.plainFolder(attributes)) return false;
      try {
        Files.delete(folder.resolve(name));
        return true;
      } catch (IOException e) {
        return false;
      }
    }

    @Override
    public void close() {
      // Nothing held.
    }
  }
}
