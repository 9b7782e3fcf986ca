package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.util.Collections;
import java.util.EnumSet;
import java.util.HashSet;
import java.util.Set;

/**
 * Makes cache folders that only their owner may write to, and refuses folders that belong to
 * someone else or that others may write to: by POSIX permissions where the file system has them,
 * else by the access list.
 */
final class FolderTrust {
  // What lets a principal change what a folder holds, or who may.
  private static final Set<AclEntryPermission> WRITING = EnumSet.of(AclEntryPermission.WRITE_DATA,
      AclEntryPermission.APPEND_DATA, AclEntryPermission.DELETE, AclEntryPermission.DELETE_CHILD,
      AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER);

  private FolderTrust() {}

  // The file systems with '/' are the ones with POSIX permissions; asking NIO would cost a
  // Windows JVM's start its file system classes.
  static boolean posix() {
    return File.separatorChar == '/';
  }

  /** Makes the folder and its missing parents, each the user's alone. */
  static void create(File folder) throws IOException {
    Path path = folder.toPath();
    if (posix()) {
      Files.createDirectories(path, PosixFilePermissions.asFileAttribute(EnumSet.of(
          PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE)));
      return;
    }
    Path parent = path.getParent();
    if (parent != null && !Files.isDirectory(parent)) create(parent.toFile());
    try {
      Files.createDirectory(path);
    } catch (FileAlreadyExistsException e) {
      return;
    }
    AclFileAttributeView view = Files.getFileAttributeView(path, AclFileAttributeView.class);
    if (view == null) return;
    // In place of what the parent passes on, which in a shared folder lets other users write.
    AclEntry own = AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPrincipal(user(path))
        .setPermissions(EnumSet.allOf(AclEntryPermission.class))
        .setFlags(AclEntryFlag.FILE_INHERIT, AclEntryFlag.DIRECTORY_INHERIT).build();
    view.setAcl(Collections.singletonList(own));
  }

  /**
   * Throws unless the folder is a folder, not a link, that belongs to the user and that nobody else
   * may write to.
   */
  static void check(File folder) throws IOException {
    Path path = folder.toPath();
    UserPrincipal user = user(path);
    if (posix()) {
      PosixFileAttributes attributes = Files.readAttributes(path, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
      if (!attributes.isDirectory()) throw new IOException(folder + " is not a folder");
      checkOwner(folder, attributes.owner(), user);
      Set<PosixFilePermission> permissions = attributes.permissions();
      if (permissions.contains(PosixFilePermission.GROUP_WRITE) || permissions.contains(PosixFilePermission.OTHERS_WRITE)) {
        throw new IOException(folder + " is writable by others than its owner");
      }
      return;
    }
    if (!Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) throw new IOException(folder + " is not a folder");
    AclFileAttributeView view = Files.getFileAttributeView(path, AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
    if (view == null) throw new IOException(folder + " has neither POSIX permissions nor an access list to check");
    checkOwner(folder, view.getOwner(), user);
    // Those who may write to the user's profile (the system, administrators) may write here too.
    Set<UserPrincipal> trusted = writers(Paths.get(System.getProperty("user.home")));
    trusted.add(user);
    for (UserPrincipal writer : writers(path)) {
      if (!trusted.contains(writer)) {
        throw new IOException(folder + " is writable by " + writer.getName() + ", not only by its owner");
      }
    }
  }

  /** The principals that the folder's access list lets change what it holds; none when it has no list. */
  private static Set<UserPrincipal> writers(Path folder) throws IOException {
    Set<UserPrincipal> writers = new HashSet<UserPrincipal>();
    AclFileAttributeView view = Files.getFileAttributeView(folder, AclFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
    if (view == null || !Files.isDirectory(folder)) return writers;
    for (AclEntry entry : view.getAcl()) {
      if (entry.type() == AclEntryType.ALLOW && !entry.flags().contains(AclEntryFlag.INHERIT_ONLY)
          && !Collections.disjoint(entry.permissions(), WRITING)) {
        writers.add(entry.principal());
      }
    }
    return writers;
  }

  private static void checkOwner(File folder, UserPrincipal owner, UserPrincipal user) throws IOException {
    if (!owner.equals(user)) throw new IOException(folder + " belongs to " + owner.getName() + ", not to " + user.getName());
  }

  private static UserPrincipal user(Path path) throws IOException {
    return path.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName(System.getProperty("user.name"));
  }
}
