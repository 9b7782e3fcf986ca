package io.bridges.loading;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.channels.SeekableByteChannel;
import java.nio.file.NoSuchFileException;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.Arrays;
import java.util.Collections;
import java.util.EnumSet;
import java.util.List;

/**
 * Placing a copy where the {@link CopyCache} holds no good one: under the copy folder's lock, by one
 * move that replaces nothing, once the version's marker names its file for the sweep; and making the
 * folders. A start that reuses its copies loads none of this.
 */
final class NewCopies {
  private static final String LOCK = CopyCache.LOCK;
  private static final String PART = CopyCache.PART;
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  private static final String MARKER_HEAD = "# Library files that the bridges' loader placed in the folders here;"
      + " it removes these and nothing else.\n";
  // A part that a virus scanner scans is held only briefly.
  static final int MOVE_TRIES = 6;
  private static final long MOVE_PAUSE_MS = 20;

  private NewCopies() {}

  /** How a part is moved to the copy's name; a test holds the part through it. */
  interface Mover {
    void move(Path part, Path copy) throws IOException;
  }

  // Without REPLACE_EXISTING: a name that another start filled meanwhile stays as it is.
  private static Mover byMove() {
    return new Mover() {
      @Override
      public void move(Path part, Path copy) throws IOException {
        Files.move(part, copy);
      }
    };
  }

  /**
   * Names the file in the version's marker, then places a copy in the first folder that holds nothing
   * under its name and whose lock comes within the wait; one with the jar's bytes meanwhile serves.
   */
  static File place(CachePlace place, Path version, String hash, String file, byte[] content) throws IOException {
    list(version, file);
    String failed = null;
    IOException last = null;
    for (int i = 1; i <= CopyCache.FOLDERS; i++) {
      Path folder = version.resolve(CopyCache.folderName(hash, i));
      if (i > 1 && !Files.exists(folder, NO_LINKS)) {
        // Before a new folder: the earlier ones may have been filled while this start waited.
        for (int j = 1; j < i; j++) {
          File copy = CopyCache.good(version.resolve(CopyCache.folderName(hash, j)).resolve(file), content);
          if (copy != null) return copy;
        }
      }
      boolean madeHere = place.own(folder);
      try {
        File copy = placeLocked(folder, content, file);
        if (copy != null) return copy;
      } catch (IOException e) {
        last = e;
        failed = CachePlace.describe(e);
        continue;
      } finally {
        if (madeHere) removeLock(folder, file);
      }
      failed = Files.exists(folder.resolve(file), NO_LINKS)
          ? folder.resolve(file) + " holds other bytes than the jar's"
          : "the lock " + folder.resolve(LOCK) + " is held by another process, which did nothing there for "
              + CopyCache.waitMillis() / 1000.0 + " s (" + CopyCache.WAIT_PROPERTY + " sets the wait)";
    }
    IOException failure = new IOException("no copy folder of " + version.resolve(hash) + " could take a good copy of "
        + file + "; the last failed: " + failed + ". Copies are never replaced while a"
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

  /** Under the folder's lock, the copy there if it matches, or else a new one; null when neither can be. */
  private static File placeLocked(Path folder, byte[] content, String file) throws IOException {
    Path copy = folder.resolve(file);
    Path part = folder.resolve(file + PART);
    FileChannel channel = FileChannel.open(folder.resolve(LOCK), StandardOpenOption.CREATE, StandardOpenOption.WRITE, NO_LINKS);
    boolean interrupted = false;
    try {
      // The wait starts again whenever the holder shows progress: a slow disk is no reason to move on.
      long millis = CopyCache.waitMillis();
      long end = System.nanoTime() + millis * 1000000L;
      Object seen = progress(part);
      // Held until the channel closes.
      for (long pause = 5; CopyCache.tryLock(channel, false) == null; pause = Math.min(pause * 2, 100)) {
        // A copy is placed whole: the holder's serves without the lock.
        if (CopyCache.attributes(copy) != null) return CopyCache.good(copy, content);
        Object now = progress(part);
        if (!now.equals(seen)) {
          seen = now;
          end = System.nanoTime() + millis * 1000000L;
        }
        long left = (end - System.nanoTime()) / 1000000L;
        if (left <= 0) return null;
        interrupted |= CopyCache.sleep(Math.min(pause, left));
      }
      // Another JVM may have placed it while this one waited.
      if (CopyCache.attributes(copy) != null) return CopyCache.good(copy, content);
      try {
        try (OutputStream out = Files.newOutputStream(part, StandardOpenOption.CREATE,
            StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE, NO_LINKS)) {
          out.write(content);
        }
        if (!CopyCache.matches(part, content)) throw new IOException(part + " reads back other than written");
        move(byMove(), part, copy, content);
        return copy.toFile();
      } finally {
        try {
          Files.deleteIfExists(part);
        } catch (IOException e) {
          // Left for the next JVM that places a copy here, which writes over it.
        }
      }
    } finally {
      channel.close();
      if (interrupted) Thread.currentThread().interrupt();
    }
  }

  /** What a holder's work on a part shows: its size and time, which change as it is written and moved. */
  private static Object progress(Path part) throws IOException {
    BasicFileAttributes attributes = CopyCache.attributes(part);
    return attributes == null ? "none" : attributes.size() + " " + attributes.lastModifiedTime();
  }

  /** Moves the part to the copy's name, trying again a few times while the part is held. */
  static void move(Mover mover, Path part, Path copy, byte[] content) throws IOException {
    for (int attempt = 1; ; attempt++) {
      try {
        mover.move(part, copy);
        if (CopyCache.matches(copy, content)) return;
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

  /** Names a library file in the version's marker, made where missing. */
  static synchronized void list(Path version, String file) throws IOException {
    Path marker = version.resolve(CopyCache.MARKER);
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
    String text;
    try (InputStream in = new FileInputStream(marker.toFile())) {
      text = new String(NativeJar.readAll(in, 0), StandardCharsets.UTF_8);
    }
    if (!Arrays.asList(text.split("\n")).contains(file)) write(marker, file + "\n", StandardOpenOption.APPEND);
  }

  private static void write(Path marker, String text, StandardOpenOption how) throws IOException {
    // One short write that appends: JVMs that name files at once do not mix their lines.
    try (OutputStream out = Files.newOutputStream(marker, how, StandardOpenOption.WRITE, NO_LINKS)) {
      out.write(text.getBytes(StandardCharsets.UTF_8));
    }
  }

  /** Makes a folder that only the user may write to, unless there is one; true when this call made it. */
  static boolean makeFolder(Path folder) throws IOException {
    try {
      if (!CachePlace.windows()) {
        Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(EnumSet.of(
            PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE)));
        return true;
      }
      Files.createDirectory(folder);
    } catch (FileAlreadyExistsException e) {
      return false;
    } catch (NoSuchFileException e) {
      throw new IOException(folder.getParent() + " is not a folder, so it cannot hold " + folder.getFileName(), e);
    }
    AclFileAttributeView view = Files.getFileAttributeView(folder, AclFileAttributeView.class, NO_LINKS);
    if (view != null) view.setAcl(ownAcl(Files.getOwner(folder, NO_LINKS)));
    return true;
  }

  /** A folder's own access list: the user's, in place of what the parent passes on. */
  static List<AclEntry> ownAcl(UserPrincipal user) {
    return Collections.singletonList(AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPrincipal(user)
        .setPermissions(EnumSet.allOf(AclEntryPermission.class))
        .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT).build());
  }

  /** The owner of a file made here now: whom this process's files belong to; {@code known} where none can be made. */
  static UserPrincipal owner(Path folder, UserPrincipal known) throws IOException {
    // Not Files.createTempFile, whose random name costs a Java 8 start under Wine a seeding of 100 ms or more.
    for (long n = System.nanoTime(); ; n++) {
      Path probe = folder.resolve(".owner-" + Long.toHexString(n));
      // Windows removes a file opened so when its last handle closes, however the process ends.
      SeekableByteChannel channel;
      try {
        channel = CachePlace.windows()
            ? Files.newByteChannel(probe, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE, StandardOpenOption.DELETE_ON_CLOSE)
            : Files.newByteChannel(probe, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
      } catch (FileAlreadyExistsException e) {
        // Another start's: the next name.
        continue;
      } catch (IOException e) {
        if (known != null) return known;
        throw e;
      }
      try {
        return Files.getOwner(probe, NO_LINKS);
      } finally {
        channel.close();
        if (!CachePlace.windows()) Files.delete(probe);
      }
    }
  }
}
