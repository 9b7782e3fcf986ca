package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.UserPrincipal;
import java.nio.file.attribute.UserPrincipalLookupService;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Collections;
import java.util.EnumSet;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The cache folder, and whether the loader may trust it: every folder from it up to the root is the
 * user's or the system's and no one else's to write, save one above the cache where others may only
 * add entries of their own ({@code /tmp}, {@code C:\}); the folders kept inside are the user's alone.
 * The POSIX mode decides, or on Windows the owner and the access list.
 *
 * <p>Java 8 to 16 on Windows pass a library's path through the ANSI code page: where that cannot hold
 * the usual folder, the cache is a folder of the user's under {@code %ProgramData%}.
 */
final class CachePlace {
  static final String PROPERTY = "bridges.cache.dir";
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  // What lets a principal change what a folder holds, or who may.
  private static final Set<AclEntryPermission> WRITING = EnumSet.of(AclEntryPermission.WRITE_DATA,
      AclEntryPermission.APPEND_DATA, AclEntryPermission.DELETE, AclEntryPermission.DELETE_CHILD,
      AclEntryPermission.WRITE_ACL, AclEntryPermission.WRITE_OWNER);
  // Above the cache, others may add entries of their own, as in C:\: they cannot move ours.
  private static final Set<AclEntryPermission> ADDING = EnumSet.of(AclEntryPermission.WRITE_DATA,
      AclEntryPermission.APPEND_DATA);
  private static final int STICKY = 01000;
  // Well-known principals by their ids, which no language renames.
  private static final String[] TRUSTED_SIDS = {"S-1-5-18", "S-1-5-32-544",
      "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
  private static final String[] TRUSTED_NAMES = {"NT AUTHORITY\\SYSTEM", "BUILTIN\\Administrators",
      "NT SERVICE\\TrustedInstaller"};

  /** The cache folder, as its real path. */
  final Path folder;
  /** The owner of a file that this process made: the user, as the file system names it. */
  final UserPrincipal user;
  private final Set<UserPrincipal> trusted;
  // The folders that this start made, outermost first: a failed start removes those left empty.
  private final List<Path> made;

  private CachePlace(Path folder, UserPrincipal user, Set<UserPrincipal> trusted, List<Path> made) {
    this.folder = folder;
    this.user = user;
    this.trusted = trusted;
    this.made = made;
  }

  /** Chooses the cache folder, makes what is missing of it, and checks its whole path. */
  static CachePlace choose() throws IOException {
    String named = System.getProperty(PROPERTY);
    if (named != null) {
      if (named.trim().isEmpty()) {
        throw new IOException(PROPERTY + " is set but empty; name a folder of your own, or leave it unset");
      }
      return open(Paths.get(named).toAbsolutePath());
    }
    File usual = usual();
    if (encodable(usual.getPath())) return open(usual.toPath());
    String programData = System.getenv("ProgramData");
    String why;
    if (programData == null || !Paths.get(programData).isAbsolute()) {
      why = "there is no %ProgramData% to fall back on";
    } else {
      Path fallback = Paths.get(programData, "io.bridges-" + userFolderName(System.getProperty("user.name", "")));
      if (encodable(fallback.toString())) {
        try {
          return open(fallback);
        } catch (IOException | RuntimeException e) {
          why = "the fallback " + describe(e);
        }
      } else {
        why = "neither can it encode the fallback " + fallback;
      }
    }
    throw new IOException("This JVM cannot pass " + usual + " to the system in its encoding (sun.jnu.encoding="
        + System.getProperty("sun.jnu.encoding") + ") and " + why + ", so set " + PROPERTY
        + " to a folder of your own whose path that encoding holds.");
  }

  // A File, not a Path: a path that the encoding cannot hold is no Path, and then the fallback serves.
  private static File usual() throws IOException {
    File base;
    if (System.getProperty("os.name", "").startsWith("Windows")) {
      String local = System.getenv("LOCALAPPDATA");
      // An empty or relative value would put the cache at the root or in the working folder.
      base = absolute(local) ? new File(local) : new File(new File(home(), "AppData"), "Local");
    } else {
      String cache = System.getenv("XDG_CACHE_HOME");
      base = absolute(cache) ? new File(cache) : new File(home(), ".cache");
    }
    return new File(base, "io.bridges");
  }

  // user.home, or $HOME where that is not absolute (Java sets "?" for a user without an account
  // entry): never a folder of the working folder.
  private static String home() throws IOException {
    String home = System.getProperty("user.home");
    if (absolute(home)) return home;
    String variable = System.getenv(windows() ? "USERPROFILE" : "HOME");
    if (absolute(variable)) return variable;
    throw new IOException("This JVM knows no home folder for its user (user.home=" + home + ", $"
        + (windows() ? "USERPROFILE" : "HOME") + "=" + variable + "), so set " + PROPERTY + " to a folder of your own.");
  }

  private static boolean absolute(String path) {
    return path != null && !path.isEmpty() && new File(path).isAbsolute();
  }

  // A file system with '/' is one with POSIX permissions; asking NIO would cost a start more classes.
  static boolean windows() {
    return File.separatorChar == '\\';
  }

  // The last place that passed, by the path asked for: the second library of a start needs no new check.
  private static Path checkedFor;
  private static CachePlace checked;

  /** Makes the cache folder where it is missing, and refuses it unless its whole path is trusted. */
  private static synchronized CachePlace open(Path cache) throws IOException {
    if (cache.equals(checkedFor) && Files.isDirectory(checked.folder, NO_LINKS)) {
      return new CachePlace(checked.folder, checked.user, checked.trusted, new ArrayList<Path>());
    }
    CachePlace place = check(cache);
    checkedFor = cache;
    checked = place;
    return place;
  }

  private static CachePlace check(Path cache) throws IOException {
    Path existing = cache;
    while (existing != null && !Files.exists(existing, NO_LINKS)) existing = existing.getParent();
    if (existing == null) throw new IOException(cache + " has no folder above it that exists");
    Path real;
    if (existing.equals(cache) && cache.getParent() != null) {
      // The cache itself is never a link: one in a shared place could lead anywhere.
      BasicFileAttributes attributes = Files.readAttributes(cache, BasicFileAttributes.class, NO_LINKS);
      if (!plainFolder(attributes)) {
        throw new IOException(cache + " is " + kind(attributes) + ", not a folder; remove it, or set " + PROPERTY
            + " to a folder of your own");
      }
      real = real(cache.getParent()).resolve(cache.getFileName().toString());
    } else {
      // A link above the cache is the machine's or the user's setup: the folders it leads to are checked.
      real = real(existing);
      if (!Files.isDirectory(real)) throw new IOException(existing + " is not a folder, so it cannot hold " + cache);
    }
    List<Path> made = new ArrayList<Path>();
    // Before anything is written: the folders that exist are judged, by the user as known without a file.
    UserPrincipal known = knownUser();
    CachePlace place = new CachePlace(real, known, trusted(real, known), made);
    UserPrincipal owner = known == null ? null : place.checkPath(real, !existing.equals(cache));
    Path folder = real;
    try {
      if (!existing.equals(cache)) {
        for (Path name : existing.relativize(cache)) {
          folder = folder.resolve(name.toString());
          if (NewCopies.makeFolder(folder)) made.add(folder);
        }
      }
      UserPrincipal user = known;
      if (windows() && !made.isEmpty()) {
        // Made here now, it belongs to whom this process's files belong to: Administrators, for an elevated one.
        user = Files.getOwner(folder, NO_LINKS);
      } else if (known == null || windows() && !known.equals(
          // The path's check read it, unless other starts made the folders meanwhile.
          folder.equals(real) ? owner : Files.getOwner(folder, NO_LINKS))) {
        user = NewCopies.owner(folder, known);
      }
      place = new CachePlace(folder, user, user.equals(known) ? place.trusted : trusted(folder, user), made);
      // Judged again unless the check above read this very folder: another process may have made the
      // cache between this start's look and its own making of it.
      if (!folder.equals(real) || !user.equals(known)) place.checkPath(folder, false);
      return place;
    } catch (IOException | RuntimeException e) {
      place.removeMade();
      throw e;
    }
  }

  // On Windows, where the real path costs a look-up of every name, the path as it is unless a folder
  // on it is a link or a junction; the path's check reads them again and refuses one.
  private static Path real(Path folder) throws IOException {
    if (!windows()) return folder.toRealPath();
    Path path = folder.normalize();
    for (Path each = path; each.getParent() != null; each = each.getParent()) {
      if (!plainFolder(Files.readAttributes(each, BasicFileAttributes.class, NO_LINKS))) return folder.toRealPath();
    }
    return path;
  }

  // This process's user, learnt without making a file; null when neither way answers.
  private static UserPrincipal knownUser() {
    try {
      if (!windows()) return Files.getOwner(Paths.get("/proc/self"));
      return FileSystems.getDefault().getUserPrincipalLookupService().lookupPrincipalByName(System.getProperty("user.name"));
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  private static Set<UserPrincipal> trusted(Path folder, UserPrincipal user) throws IOException {
    Set<UserPrincipal> trusted = new HashSet<UserPrincipal>();
    trusted.add(user);
    if (!windows()) {
      // The owner of the root folder is the root.
      trusted.add(Files.getOwner(folder.getRoot(), NO_LINKS));
      return trusted;
    }
    // Whoever may change the system's own folder may change anything: found by id, in any language.
    String system = System.getenv("SystemRoot");
    if (absolute(system)) {
      try {
        AclFileAttributeView view = Files.getFileAttributeView(Paths.get(system), AclFileAttributeView.class, NO_LINKS);
        trusted.add(view.getOwner());
        for (AclEntry entry : view.getAcl()) {
          if (entry.type() == AclEntryType.ALLOW && !entry.flags().contains(AclEntryFlag.INHERIT_ONLY)
              && !Collections.disjoint(entry.permissions(), WRITING)) {
            trusted.add(entry.principal());
          }
        }
      } catch (IOException | RuntimeException e) {
        // The lookups below still name them.
      }
    }
    if (trusted.size() > 1) return trusted;
    UserPrincipalLookupService lookup = folder.getFileSystem().getUserPrincipalLookupService();
    for (int i = 0; i < TRUSTED_SIDS.length; i++) {
      for (String name : new String[] {TRUSTED_SIDS[i], TRUSTED_NAMES[i]}) {
        try {
          trusted.add(lookup.lookupPrincipalByName(name));
          break;
        } catch (IOException e) {
          // Not known by that form here: the other is tried.
        }
      }
    }
    return trusted;
  }

  /** Throws unless every folder from this one up to the root is trusted; returns its owner on Windows, else null. */
  private UserPrincipal checkPath(Path folder, boolean above) throws IOException {
    String fault = null;
    UserPrincipal owner = null;
    if (windows()) {
      List<String> folders = new ArrayList<String>();
      List<BasicFileAttributes> attributes = new ArrayList<BasicFileAttributes>();
      List<UserPrincipal> owners = new ArrayList<UserPrincipal>();
      List<List<AclEntry>> acls = new ArrayList<List<AclEntry>>();
      for (Path each = folder; each != null && fault == null; each = each.getParent()) {
        AclFileAttributeView view = Files.getFileAttributeView(each, AclFileAttributeView.class, NO_LINKS);
        if (view == null) {
          fault = each + " has neither POSIX permissions nor an access list to check";
        } else {
          folders.add(each.toString());
          attributes.add(Files.readAttributes(each, BasicFileAttributes.class, NO_LINKS));
          owners.add(view.getOwner());
          acls.add(view.getAcl());
          if (owner == null) owner = owners.get(0);
        }
      }
      if (fault == null) fault = windowsPathFault(folders, attributes, owners, acls, trusted, user, above);
    } else {
      fault = fault(folder, above, false);
      for (Path parent = folder.getParent(); fault == null && parent != null; parent = parent.getParent()) {
        fault = fault(parent, true, false);
      }
    }
    if (fault != null) {
      throw new IOException(fault + ", so the loader cannot trust " + folder + " with the libraries it runs: make"
          + " that folder writable by you alone, or set " + PROPERTY + " to a folder of your own");
    }
    return owner;
  }

  /** Makes a folder of the loader's in the cache where missing, and judges it; true when this start made it. */
  boolean own(Path folder) throws IOException {
    BasicFileAttributes attributes = CopyCache.attributes(folder);
    boolean madeHere = false;
    if (attributes == null) {
      // Made only where missing: a start that reuses writes nothing, and a read-only cache serves.
      madeHere = NewCopies.makeFolder(folder);
      if (madeHere) made.add(folder);
      attributes = Files.readAttributes(folder, BasicFileAttributes.class, NO_LINKS);
    }
    judge(folder, attributes);
    return madeHere;
  }

  /** Throws unless a folder in the cache, of these attributes, is one that the loader keeps. */
  void judge(Path folder, BasicFileAttributes attributes) throws IOException {
    if (!plainFolder(attributes)) {
      throw new IOException(folder + " is " + kind(attributes) + ", not a folder the loader made; remove it");
    }
    String fault = fault(folder, false, true);
    if (fault != null) throw new IOException(fault);
  }

  /** Whether a folder in the cache is one that the loader keeps, as {@link #judge} judges it: for the sweep. */
  boolean keeps(Path folder) {
    try {
      judge(folder, Files.readAttributes(folder, BasicFileAttributes.class, NO_LINKS));
      return true;
    } catch (IOException | RuntimeException e) {
      return false;
    }
  }

  void removeMade() {
    for (int i = made.size() - 1; i >= 0; i--) {
      try {
        Files.delete(made.get(i));
      } catch (IOException e) {
        // Something went in after all: it stays.
      }
    }
    made.clear();
  }

  /** Why a Windows path is not to be trusted, or null: its folders up to the drive's root, each as read. */
  static String windowsPathFault(List<String> folders, List<BasicFileAttributes> attributes, List<UserPrincipal> owners,
      List<List<AclEntry>> acls, Set<UserPrincipal> trusted, UserPrincipal user, boolean above) {
    for (int i = 0; i < folders.size(); i++) {
      // A drive's root is a folder however it is reached; below it a link or junction is refused.
      if (i < folders.size() - 1 && !plainFolder(attributes.get(i))) {
        return folders.get(i) + " is " + kind(attributes.get(i)) + ", not a folder";
      }
      String fault = aclFault(folders.get(i), owners.get(i), acls.get(i), trusted, user, above || i > 0);
      if (fault != null) return fault;
    }
    return null;
  }

  /**
   * Why a folder is not to be trusted, or null; {@code above} the cache others may add entries, and a
   * folder that the loader keeps must be the user's own. On Windows only for a kept folder.
   */
  private String fault(Path folder, boolean above, boolean kept) throws IOException {
    if (!windows()) {
      // Linux, the one POSIX system that the jars carry libraries for, has the mode with its sticky bit.
      Map<String, Object> unix = Files.readAttributes(folder, "unix:mode,owner,isDirectory", NO_LINKS);
      UserPrincipal owner = (UserPrincipal) unix.get("owner");
      if (kept && !user.equals(owner)) return belongs(folder.toString(), owner, user);
      return posixFault(folder, Boolean.TRUE.equals(unix.get("isDirectory")), owner, (Integer) unix.get("mode"), trusted,
          user, above);
    }
    AclFileAttributeView view = Files.getFileAttributeView(folder, AclFileAttributeView.class, NO_LINKS);
    if (view == null) return folder + " has neither POSIX permissions nor an access list to check";
    UserPrincipal owner = view.getOwner();
    if (kept && !user.equals(owner)) return belongs(folder.toString(), owner, user);
    return aclFault(folder.toString(), owner, view.getAcl(), trusted, user, above);
  }

  /** Why POSIX attributes make a folder untrusted, or null: only a sticky folder above the cache may be shared. */
  static String posixFault(Path folder, boolean directory, UserPrincipal owner, int mode, Set<UserPrincipal> trusted,
      UserPrincipal user, boolean above) {
    if (!directory) return folder + " is not a folder";
    if (!trusted.contains(owner)) return belongs(folder.toString(), owner, user);
    if ((mode & 022) != 0 && (mode & STICKY) == 0) return folder + " is writable by others than its owner";
    if ((mode & 022) != 0 && !above) return folder + " is a shared folder that others may add to; only a folder above the cache may be one";
    return null;
  }

  private static String belongs(String folder, UserPrincipal owner, UserPrincipal user) {
    return folder + " belongs to " + (owner == null ? "no one" : owner.getName()) + ", not to " + user.getName()
        + ", who runs this JVM";
  }

  // Entries that only pass on to what the folder will hold, and entries that deny, give no one access.
  static String aclFault(String folder, UserPrincipal owner, List<AclEntry> acl, Set<UserPrincipal> trusted,
      UserPrincipal user, boolean above) {
    if (owner == null || !trusted.contains(owner)) return belongs(folder, owner, user);
    for (AclEntry entry : acl) {
      if (entry.type() != AclEntryType.ALLOW || entry.flags().contains(AclEntryFlag.INHERIT_ONLY)) continue;
      if (trusted.contains(entry.principal())) continue;
      Set<AclEntryPermission> granted = EnumSet.noneOf(AclEntryPermission.class);
      granted.addAll(entry.permissions());
      granted.retainAll(WRITING);
      if (above) granted.removeAll(ADDING);
      if (!granted.isEmpty()) return folder + " is writable by " + entry.principal().getName();
    }
    return null;
  }

  /** A folder, not a link, a junction or another reparse point. */
  static boolean plainFolder(BasicFileAttributes attributes) {
    return attributes.isDirectory() && !attributes.isSymbolicLink() && !attributes.isOther();
  }

  static String kind(BasicFileAttributes attributes) {
    if (attributes.isSymbolicLink()) return "a link";
    if (attributes.isOther()) return attributes.isDirectory() ? "a junction or other reparse point" : "a special file";
    return attributes.isDirectory() ? "a folder" : "a file";
  }

  /** An exception in a few words, for a message: its class unless it is a plain IOException. */
  static String describe(Exception e) {
    return e.getClass() == IOException.class ? e.getMessage() : e.getClass().getSimpleName() + ": " + e.getMessage();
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
    } catch (Exception e) {
      // Every JVM from Java 8 on has it; a catch of its own would cost every start a class to load.
      throw new IllegalArgumentException("this JVM has no SHA-256", e);
    }
    StringBuilder hex = new StringBuilder("u");
    for (int i = 0; i < 8; i++) hex.append(Character.forDigit((digest[i] >> 4) & 0xf, 16)).append(Character.forDigit(digest[i] & 0xf, 16));
    return hex.toString();
  }
}
