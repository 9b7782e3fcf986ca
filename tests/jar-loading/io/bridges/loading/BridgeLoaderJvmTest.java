package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.LinkOption;
import java.nio.file.attribute.BasicFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryFlag;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.time.Instant;
import java.time.temporal.ChronoUnit;
import java.util.ArrayList;
import java.util.Collections;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Starts fresh JVMs with only the test variant of the jar (and the probe that loads both classes)
 * on the class path, and no java.library.path, and looks at what they loaded and left behind.
 */
class BridgeLoaderJvmTest {
  private static final Path JAR = Paths.get(System.getProperty("loading.jar"));
  private static final Path PROBE = Paths.get(System.getProperty("loading.probe"));
  private static final String STANDIN = System.getProperty("loading.standin");
  // Preloaded, it makes each file call under $SLOW_FS_DIR take $SLOW_FS_MS milliseconds.
  private static final String SLOW_FS = System.getProperty("loading.slowFs");
  private static final String PLATFORM = System.getProperty("loading.platform");
  private static final String VERSION = System.getProperty("loading.version");
  private static final String JAVA = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
  private static final List<String> LIBRARIES = List.of("libPallomet.so", "libKorrin.so");

  @TempDir Path temp;
  private Path home;
  // Whether the probe JVMs present themselves as 32-bit Windows JVMs, with a jar that has the host
  // libraries under win32-x86/ as well, so that the loader's Windows branch runs here.
  private boolean asWindows;
  // The probe JVMs' environment beyond the usual; a null value removes a variable.
  private final Map<String, String> environment = new HashMap<>();
  // The probe JVMs' working folder; the test's own when null.
  private Path workingFolder;

  /** What a probe JVM did. */
  record Run(int status, String out, String err) {
    List<Path> mapped() {
      return out.lines().filter(l -> l.startsWith("mapped ")).map(l -> Paths.get(l.substring(7))).collect(Collectors.toList());
    }

    /** The files that the loader says it loaded, and the versions it read from them. */
    Map<Path, String> reported() {
      return out.lines().filter(l -> l.startsWith("loaded ")).collect(Collectors.toMap(
          l -> Paths.get(l.substring(l.indexOf(' ', 7) + 1, l.lastIndexOf(' '))), l -> l.substring(l.lastIndexOf(' ') + 1)));
    }

    Run assertLoaded(Path... expected) {
      assertEquals(0, status, err);
      assertEquals(Set.of(expected), Set.copyOf(mapped()), out);
      // The host libraries are ELF files, which carry no version resource.
      assertEquals(Stream.of(expected).collect(Collectors.toMap(p -> p, p -> "null")), reported(), out);
      return this;
    }

    Run assertFailed(String... fragments) {
      assertNotEquals(0, status, out);
      for (String fragment : fragments) assertTrue(err.contains(fragment), "no \"" + fragment + "\" in:\n" + err);
      return this;
    }
  }

  @BeforeEach
  void keepTheUsersCacheOutOfIt() {
    // The probe JVMs' default cache folder, so that no case writes to the real one.
    home = temp.resolve("xdg-cache");
  }

  // What the probe JVM is started through, such as a shell that sets a limit; none when empty.
  private final List<String> prefix = new ArrayList<>();
  // The jar that the probe JVMs load the bridges from, where not the test jar.
  private Path jar;

  private Process launch(String... options) throws IOException {
    List<String> command = new ArrayList<>(prefix);
    command.addAll(List.of(JAVA, "-Xcheck:jni"));
    if (asWindows) command.addAll(List.of("-Dos.name=Windows 10", "-Dos.arch=x86"));
    command.addAll(List.of(options));
    Path bridges = jar != null ? jar : asWindows ? windowsJar() : JAR;
    command.addAll(List.of("-cp", bridges + ":" + PROBE, "probe.LoadingProbe", STANDIN));
    ProcessBuilder builder = new ProcessBuilder(command);
    if (workingFolder != null) builder.directory(workingFolder.toFile());
    for (String variable : List.of("JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "LD_LIBRARY_PATH")) {
      builder.environment().remove(variable);
    }
    builder.environment().put("XDG_CACHE_HOME", home.toString());
    builder.environment().put("LC_ALL", "C.UTF-8");
    environment.forEach((name, value) -> {
      if (value == null) {
        builder.environment().remove(name);
      } else {
        builder.environment().put(name, value);
      }
    });
    return builder.start();
  }

  /** A copy of the test jar with its host libraries also under win32-x86/, named as the DLLs. */
  private Path windowsJar() throws IOException {
    Path copy = temp.resolve("bridges-windows.jar");
    if (Files.exists(copy)) return copy;
    try (JarFile jar = new JarFile(JAR.toFile());
        JarOutputStream out = new JarOutputStream(Files.newOutputStream(copy))) {
      for (JarEntry entry : Collections.list(jar.entries())) {
        out.putNextEntry(new JarEntry(entry.getName()));
        try (InputStream in = jar.getInputStream(entry)) {
          in.transferTo(out);
        }
      }
      StringBuilder list = new StringBuilder("# as the build writes it\n");
      for (String dll : List.of("Pallomet.dll", "Korrin.dll")) {
        out.putNextEntry(new JarEntry("META-INF/native/win32-x86/" + dll));
        out.write(jarCopy(dll));
        list.append(dll).append(' ').append(jarCopy(dll).length).append(' ').append(sha256(jarCopy(dll))).append('\n');
      }
      out.putNextEntry(new JarEntry("META-INF/native/win32-x86/natives.list"));
      out.write(list.toString().getBytes(StandardCharsets.UTF_8));
    }
    return copy;
  }

  /** A copy of the test jar that says it is another version. */
  private Path jarOfVersion(String version) throws IOException {
    Path copy = temp.resolve("bridges-" + version + ".jar");
    try (JarFile jar = new JarFile(JAR.toFile());
        JarOutputStream out = new JarOutputStream(Files.newOutputStream(copy))) {
      for (JarEntry entry : Collections.list(jar.entries())) {
        out.putNextEntry(new JarEntry(entry.getName()));
        if (entry.getName().equals("io/bridges/loading/version")) {
          out.write((version + "\n").getBytes(StandardCharsets.UTF_8));
          continue;
        }
        try (InputStream in = jar.getInputStream(entry)) {
          in.transferTo(out);
        }
      }
    }
    return copy;
  }

  private List<String> libraries() {
    return asWindows ? List.of("Pallomet.dll", "Korrin.dll") : LIBRARIES;
  }

  private static Run finish(Process process) throws Exception {
    // Both streams are small; read them whole, then the status.
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    String err = new String(process.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the probe JVM did not end");
    return new Run(process.exitValue(), out, err);
  }

  private Run run(String... options) throws Exception {
    return finish(launch(options));
  }

  /** The jar's copy of a library; a DLL's name gives the host library it stands for. */
  private static byte[] jarCopy(String library) throws IOException {
    String host = library.endsWith(".dll") ? "lib" + library.replace(".dll", ".so") : library;
    try (JarFile jar = new JarFile(JAR.toFile());
        InputStream in = jar.getInputStream(jar.getEntry("META-INF/native/" + PLATFORM + "/" + host))) {
      return in.readAllBytes();
    }
  }

  static String sha256(byte[] content) {
    try {
      return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(content));
    } catch (java.security.NoSuchAlgorithmException e) {
      throw new AssertionError(e);
    }
  }

  /** Where the loader places a library's copy inside a cache folder. */
  private static Path copyIn(Path cache, String library) throws Exception {
    return copyIn(cache, library, 1);
  }

  /** The same in the folder that takes the copy when the ones before it cannot. */
  private static Path copyIn(Path cache, String library, int folder) throws Exception {
    return copyIn(cache, VERSION, library, folder);
  }

  private static Path copyIn(Path cache, String version, String library, int folder) throws Exception {
    String hash = sha256(jarCopy(library));
    String name = hash.substring(0, 16) + (folder == 1 ? "" : "-" + folder);
    return cache.resolve(version).resolve(name).resolve(library);
  }

  /** The files and folders under a folder, itself among them. */
  private static Set<Path> entries(Path top) throws IOException {
    try (Stream<Path> all = Files.walk(top)) {
      return all.collect(Collectors.toCollection(TreeSet::new));
    }
  }

  /** The folders under a folder, itself among them. */
  private static Set<Path> folders(Path top) throws IOException {
    if (!Files.exists(top)) return Set.of();
    try (Stream<Path> all = Files.walk(top)) {
      return all.filter(p -> Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)).collect(Collectors.toCollection(TreeSet::new));
    }
  }

  /** Sets the time of a folder and of everything in it. */
  private static void age(Path folder, int days) throws IOException {
    FileTime time = FileTime.from(Instant.now().minus(days, ChronoUnit.DAYS));
    try (Stream<Path> all = Files.walk(folder)) {
      for (Path p : all.sorted(Collections.reverseOrder()).collect(Collectors.toList())) {
        Files.getFileAttributeView(p, BasicFileAttributeView.class, LinkOption.NOFOLLOW_LINKS).setTimes(time, null, null);
      }
    }
  }

  private Path[] copiesIn(Path cache) throws Exception {
    return copiesIn(cache, 1);
  }

  private Path[] copiesIn(Path cache, int folder) throws Exception {
    return new Path[] {copyIn(cache, libraries().get(0), folder), copyIn(cache, libraries().get(1), folder)};
  }

  private static Set<String> names(Path folder) throws IOException {
    try (Stream<Path> files = Files.list(folder)) {
      return files.map(f -> f.getFileName().toString()).collect(Collectors.toCollection(TreeSet::new));
    }
  }

  /** Each copy is the jar's, alone in its folder but for the lock that placing it takes. */
  private void assertPlaced(Path cache) throws Exception {
    assertPlaced(cache, 1);
  }

  private void assertPlaced(Path cache, int folder) throws Exception {
    for (String library : libraries()) {
      Path copy = copyIn(cache, library, folder);
      assertArrayEquals(jarCopy(library), Files.readAllBytes(copy), library);
      assertEquals(Set.of(library, ".lock"), names(copy.getParent()));
    }
    Path version = cache.resolve(VERSION);
    String marker = Files.readString(version.resolve(".bridges-copies"));
    for (String library : libraries()) assertTrue(marker.lines().anyMatch(library::equals), marker);
  }

  private static Object identity(Path file) throws IOException {
    BasicFileAttributes attributes = Files.readAttributes(file, BasicFileAttributes.class);
    return List.of(attributes.fileKey(), attributes.lastModifiedTime());
  }

  @ParameterizedTest(name = "as a Windows JVM: {0}")
  @ValueSource(booleans = {false, true})
  void extractsIntoTheUsersCacheOnceThenReusesTheCopy(boolean windows) throws Exception {
    asWindows = windows;
    Path local = temp.resolve("AppData Local");
    environment.put("LOCALAPPDATA", local.toString());
    Path cache = (windows ? local : home).resolve("io.bridges");
    Path[] copies = copiesIn(cache);
    // Asked before either class is loaded, the loader loads both and says so.
    Run run = run("-Dprobe.available=true").assertLoaded(copies);
    assertTrue(run.out().startsWith("available true\n"), run.out());
    assertPlaced(cache);
    assertEquals(Set.of(VERSION), names(cache));
    Object first = identity(copies[0]);

    // A start marks the copies it uses, so that no newer version's start takes them for unused.
    Files.setLastModifiedTime(copies[0].getParent(), FileTime.from(Instant.now().minus(40, ChronoUnit.DAYS)));
    Instant second = Instant.now().minusSeconds(2);
    run().assertLoaded(copies);
    assertEquals(first, identity(copies[0]), "the second start rewrote the copy");
    assertTrue(Files.getLastModifiedTime(copies[0].getParent()).toInstant().isAfter(second), "the copy is not marked used");

    // Marked once a day: a start after one that day writes nothing.
    FileTime earlier = FileTime.from(Instant.now().minus(2, ChronoUnit.HOURS));
    Files.setLastModifiedTime(copies[0].getParent(), earlier);
    run().assertLoaded(copies);
    assertEquals(earlier, Files.getLastModifiedTime(copies[0].getParent()), "the copy was marked again the same day");
  }

  @ParameterizedTest
  @ValueSource(strings = {"not/there/yet", "Čačák ü 日本 €"})
  void extractsIntoANamedCacheFolder(String name) throws Exception {
    Path cache = temp.resolve(name);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    assertPlaced(cache);
    Path version = cache.resolve(VERSION);
    assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(version)));
    assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(copyIn(cache, "libKorrin.so").getParent())));
    assertFalse(Files.exists(home), "the default cache folder was used");
  }

  private static void damage(Path[] copies, String how) throws IOException {
    byte[][] contents = {Files.readAllBytes(copies[0]), Files.readAllBytes(copies[1])};
    for (int i = 0; i < copies.length; i++) {
      switch (how) {
        case "one byte changed":
          contents[i][contents[i].length / 2] ^= 1;
          Files.write(copies[i], contents[i]);
          break;
        case "emptied":
          Files.write(copies[i], new byte[0]);
          break;
        case "the other library in its place":
          Files.write(copies[i], contents[1 - i]);
          break;
        case "a folder in its place":
          Files.delete(copies[i]);
          Files.writeString(Files.createDirectories(copies[i]).resolve("in the way"), "");
          break;
        default:
          throw new AssertionError(how);
      }
    }
  }

  /**
   * A copy once placed is never rewritten or replaced: a start that finds other bytes under the
   * copy's name leaves them and places the jar's in the next copy folder (the number given), and
   * past the last folder the error names the folder to delete.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "one byte changed               | 2",
    "emptied                        | 2",
    "the other library in its place | 2",
    "a folder in its place          | 2",
    "a folder in its place and in the next six | 8",
    "a folder in its place and in the next seven | 0",
  })
  void leavesADamagedCopyAndPlacesTheJarsInTheNextFolder(String how, int folder) throws Exception {
    Path cache = temp.resolve("cache");
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    Path[] damaged = copiesIn(cache);
    damage(damaged, how.replaceAll(" and in the next .*", ""));
    Map<Path, String> before = new HashMap<>();
    for (Path copy : damaged) before.put(copy, contentOf(copy));
    int others = how.endsWith("six") ? 6 : how.endsWith("seven") ? 7 : 0;
    for (int next = 2; next < 2 + others; next++) {
      for (Path copy : copiesIn(cache, next)) Files.writeString(Files.createDirectories(copy).resolve("in the way"), "");
    }
    Run run = run("-Dbridges.cache.dir=" + cache);
    for (Path copy : damaged) assertEquals(before.get(copy), contentOf(copy), "the damaged copy was touched: " + copy);
    if (folder == 0) {
      run.assertFailed("could take a good copy of libKorrin.so; the last failed: " + copiesIn(cache, 8)[1]
          + " holds other bytes than the jar's. Copies are never replaced while a JVM may load them: once no JVM of"
          + " this version runs, delete " + cache.resolve(VERSION) + ", and start again");
      return;
    }
    run.assertLoaded(copiesIn(cache, folder));
    for (Path copy : copiesIn(cache, folder)) assertArrayEquals(jarCopy(copy.getFileName().toString()), Files.readAllBytes(copy));
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache, folder));
    String marker = Files.readString(cache.resolve(VERSION).resolve(".bridges-copies"));
    assertEquals(1, marker.lines().filter(l -> l.startsWith("#")).count(), marker);
    assertEquals(2, marker.lines().filter(l -> !l.startsWith("#")).count(), marker);
  }

  /** A file's bytes, or what stands in its place, for telling whether a start touched it. */
  private static String contentOf(Path path) throws IOException {
    if (Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) return "a folder holding " + names(path);
    return sha256(Files.readAllBytes(path)) + " " + identity(path);
  }

  @ParameterizedTest(name = "over a damaged copy: {0}")
  @ValueSource(booleans = {false, true})
  void jvmsStartingTogetherAllLoadOneCopy(boolean damaged) throws Exception {
    Path cache = temp.resolve("cache");
    Path[] copies = copiesIn(cache);
    if (damaged) {
      run("-Dbridges.cache.dir=" + cache).assertLoaded(copies);
      damage(copies, "one byte changed");
    }
    List<Process> processes = new ArrayList<>();
    for (int i = 0; i < 8; i++) processes.add(launch("-Dbridges.cache.dir=" + cache));
    // The damaged copies stay as they are, and all take the one next folder.
    int folder = damaged ? 2 : 1;
    for (Process process : processes) finish(process).assertLoaded(copiesIn(cache, folder));
    assertPlaced(cache, folder);
  }

  /**
   * Cache folders that the loader must not use; each is set up as the case says, from the root, or
   * after a first start placed the copies where it says "later". No folder that the refused start
   * made is left, and java.library.path is not searched after it.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "under a regular file            | is not a folder, so it cannot hold",
    "cache folder is a regular file  | is a file, not a folder; remove it, or set bridges.cache.dir to a folder of your own",
    "version folder others can write | is writable by others than its owner",
    "version folder its group can write | is writable by others than its owner",
    "version folder only others can write | is writable by others than its owner",
    "cache folder others can write   | is writable by others than its owner, so the loader cannot trust",
    "folder above the cache others can write | is writable by others than its owner, so the loader cannot trust",
    "folder above the cache of another user | belongs to nobody, not to root, who runs this JVM, so the loader cannot trust",
    "cache folder of another user, private | belongs to nobody, not to root, who runs this JVM, so the loader cannot trust",
    "cache folder of another user, readable | belongs to nobody, not to root, who runs this JVM, so the loader cannot trust",
    "cache folder is sticky and shared | is a shared folder that others may add to; only a folder above the cache may be one",
    "version folder is sticky and shared | is a shared folder that others may add to; only a folder above the cache may be one",
    "marker is a folder              | /.bridges-copies is a folder, not the loader's list of the files it placed; remove it",
    "later: version folder others can write | is writable by others than its owner",
    // A RuntimeException on the way, from a path that the JVM's encoding cannot hold.
    "named outside the locale's encoding | InvalidPathException: Malformed input or input contains unmappable characters",
    "version folder is a link        | is a link, not a folder the loader made",
    "hash folder of another user     | belongs to nobody, not to",
    "no copy folder can take a copy  | could take a good copy of libKorrin.so; the last failed: ",
    "every copy folder's lock held   | the last failed: the lock CACHE/VERSION/HASH-8/.lock is held by another process",
    "version folder's lock held      | the lock CACHE/VERSION/.lock is held by another process for longer than 0.3 s",
    "version folder's lock held, no wait | the lock CACHE/VERSION/.lock is held by another process for longer than 0.0 s",
    "a full disk                     | File too large",
    "a full disk, version folder made before | File too large",
  })
  void refusesACacheFolderItCannotTrust(String setUp, String cause) throws Exception {
    Path cache = temp.resolve("cache");
    Path korrin = copyIn(cache, "libKorrin.so");
    Path version = cache.resolve(VERSION);
    List<FileChannel> held = new ArrayList<>();
    if (setUp.startsWith("later: ")) run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    switch (setUp.replace("later: ", "")) {
      case "under a regular file":
        // Not a matter of permissions, which the root would pass: no folder can be made there.
        Files.writeString(temp.resolve("file"), "");
        cache = temp.resolve("file").resolve("cache");
        break;
      case "cache folder is a regular file":
        Files.writeString(cache, "");
        break;
      case "version folder others can write":
      case "version folder its group can write":
      case "version folder only others can write":
        Files.createDirectories(version, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        String permissions = setUp.contains("group") ? "rwxrwx---" : setUp.contains("only") ? "rwx---rwx" : "rwxrwxrwx";
        Files.setPosixFilePermissions(version, PosixFilePermissions.fromString(permissions));
        break;
      case "cache folder others can write":
        Files.createDirectories(cache);
        Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString("rwxrwxrwx"));
        break;
      case "folder above the cache others can write":
        cache = Files.createDirectories(temp.resolve("shared")).resolve("cache");
        Files.setPosixFilePermissions(cache.getParent(), PosixFilePermissions.fromString("rwxrwxrwx"));
        break;
      case "folder above the cache of another user":
        cache = Files.createDirectories(temp.resolve("theirs")).resolve("cache");
        giveToNobody(cache.getParent());
        break;
      case "cache folder of another user, private":
      case "cache folder of another user, readable":
        Files.createDirectories(cache);
        Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString(setUp.endsWith("private") ? "rwx------" : "rwxr-xr-x"));
        giveToNobody(cache);
        break;
      case "cache folder is sticky and shared":
        Files.createDirectories(cache);
        Files.setAttribute(cache, "unix:mode", 01777);
        break;
      case "version folder is sticky and shared":
        Files.createDirectories(version);
        Files.setAttribute(version, "unix:mode", 01777);
        break;
      case "marker is a folder":
        Files.createDirectories(version.resolve(".bridges-copies"), PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        Files.setPosixFilePermissions(version, PosixFilePermissions.fromString("rwx------"));
        Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString("rwx------"));
        break;
      case "no copy folder can take a copy":
        for (int folder = 1; folder <= 8; folder++) {
          Files.writeString(Files.createDirectories(copyIn(cache, "libKorrin.so", folder)).resolve("in the way"), "");
        }
        break;
      case "every copy folder's lock held":
      case "version folder's lock held":
      case "version folder's lock held, no wait":
        for (int folder = 1; folder <= 8; folder++) {
          Path lock = setUp.startsWith("version")
              ? Files.createDirectories(version).resolve(".lock")
              : Files.createDirectories(copyIn(cache, "libKorrin.so", folder).getParent()).resolve(".lock");
          FileChannel channel = FileChannel.open(lock, StandardOpenOption.CREATE, StandardOpenOption.WRITE);
          held.add(channel);
          channel.lock();
          if (setUp.startsWith("version")) break;
        }
        cause = cause.replace("CACHE", cache.toString()).replace("VERSION", VERSION)
            .replace("HASH", korrin.getParent().getFileName().toString());
        break;
      case "a full disk, version folder made before":
        // As another JVM of the version left it: its marker and lock are not this start's to remove.
        Files.createDirectories(version, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString("rwx------"));
        Files.writeString(version.resolve(".bridges-copies"), "# the loader's\n");
        Files.writeString(version.resolve(".lock"), "");
        // Then as a full disk.
      case "a full disk":
        // The copies are larger than the shell lets the JVM's files grow.
        prefix.addAll(List.of("bash", "-c", "ulimit -f 60 && exec \"$@\"", "bash"));
        break;
      case "named outside the locale's encoding":
        environment.put("LC_ALL", "C");
        cache = temp.resolve("Ωmega");
        break;
      case "version folder is a link":
        Files.createDirectories(cache);
        Files.createDirectories(temp.resolve("elsewhere"));
        Files.createSymbolicLink(version, temp.resolve("elsewhere"));
        break;
      case "hash folder of another user":
        Files.createDirectories(korrin.getParent());
        giveToNobody(korrin.getParent());
        break;
      default:
        throw new AssertionError(setUp);
    }
    Set<Path> before = folders(temp);
    Set<Path> entries = entries(temp);
    Run run;
    try {
      run = run("-Dbridges.cache.dir=" + cache, "-Dbridges.lock.wait=" + (setUp.endsWith("no wait") ? "0" : "0.3"));
    } finally {
      for (FileChannel channel : held) channel.close();
    }
    // Nothing that was there goes, and nothing is written into another user's folder.
    Set<Path> after = entries(temp);
    assertTrue(after.containsAll(entries), "removed: " + entries.stream().filter(e -> !after.contains(e)).collect(Collectors.toList()));
    if (setUp.matches("(cache folder|folder above the cache) of another user.*")) assertEquals(entries, after, "written into another user's folder");
    run.assertFailed(
        "UnsatisfiedLinkError: Cannot load the native library Korrin (libKorrin.so). Tried:",
        "1. the jar's copy META-INF/native/" + PLATFORM + "/libKorrin.so: cannot extract it: ",
        cause,
        "The bridges need a 32-bit Windows JVM; this JVM is os.name=Linux",
        "For tests, the test kit (io.bridges:bridges-testkit) serves this JVM.");
    assertFalse(run.err().contains("java.library.path"), run.err());
    if (!setUp.startsWith("later")) assertFalse(Files.isRegularFile(korrin, LinkOption.NOFOLLOW_LINKS), "a copy was placed in a folder that was refused");
    assertEquals(before, folders(temp), "the folders before and after the start");
  }

  /**
   * A start that made the version folder fails on a full disk, after another build's JVM of the
   * version placed a copy there and ended: the marker and the lock stay, for that copy is in the
   * folder, and only the marker lets a newer version's sweep remove it.
   */
  @Test
  void aFailedStartLeavesTheMarkerOfAVersionFolderThatGotAnotherCopy() throws Exception {
    Path cache = temp.resolve("cache");
    Path version = cache.resolve(VERSION);
    Path marker = version.resolve(".bridges-copies");
    // In a copy folder of its own, as the copy of other bytes under the same name.
    Path theirs = version.resolve("0123456789abcdef").resolve("libKorrin.so");
    Path log = temp.resolve("file system.log");
    // Placed once this start has made the version folder, and before it names its file in the marker.
    slowFileSystem("LOG", log.toString(), "PLACED", marker + ":" + theirs);
    prefix.addAll(List.of("bash", "-c", "ulimit -f 60 && exec \"$@\"", "bash"));
    run("-Dbridges.cache.dir=" + cache).assertFailed("File too large");
    assertTrue(Files.exists(log) && Files.readAllLines(log).contains("placed " + theirs), "the other copy was never placed");
    assertEquals(Set.of(".bridges-copies", ".lock", "0123456789abcdef"), names(version));
    assertTrue(Files.readAllLines(marker).contains("libKorrin.so"), marker + " no longer names libKorrin.so");
    assertTrue(Files.isRegularFile(version.resolve(".lock"), LinkOption.NOFOLLOW_LINKS), "the version's lock is no file");
    assertEquals(Set.of("libKorrin.so"), names(theirs.getParent()));
    assertEquals("a copy placed meanwhile\n", Files.readString(theirs));
  }

  /**
   * A cache folder that another process makes, writable by all, between this start's look and its
   * own making of it: the start judges the folder that it found made, and refuses it.
   */
  @Test
  void judgesACacheFolderThatAnotherMadeMeanwhile() throws Exception {
    Path cache = temp.resolve("cache");
    Path log = temp.resolve("file system.log");
    slowFileSystem("DIR", temp.toString(), "LOG", log.toString(), "SHARED", cache.toString());
    run("-Dbridges.cache.dir=" + cache).assertFailed(cache + " is writable by others than its owner");
    assertTrue(Files.readAllLines(log).contains("shared " + cache), "the folder was never made by another");
    assertEquals(Set.of(), names(cache));
  }

  /** The JVMs that this test starts run on the preloaded slow file system, with its settings given in pairs. */
  private void slowFileSystem(String... settings) {
    environment.put("LD_PRELOAD", SLOW_FS);
    for (int i = 0; i < settings.length; i += 2) environment.put("SLOW_FS_" + settings[i], settings[i + 1]);
  }

  private static void giveToNobody(Path folder) throws IOException {
    UserPrincipal nobody = folder.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody");
    try {
      Files.setOwner(folder, nobody);
    } catch (IOException e) {
      assumeTrue(false, "only the root can give a folder away: " + e);
    }
  }

  /** The jar's copy comes before java.library.path, which serves only when the copy is not loaded. */
  @Test
  void takesTheJarsCopyBeforeTheLibraryPath() throws Exception {
    Path libraries = Files.createDirectories(temp.resolve("libraries"));
    for (String library : LIBRARIES) Files.write(libraries.resolve(library), jarCopy(library));
    Path cache = temp.resolve("cache");
    run("-Dbridges.cache.dir=" + cache, "-Djava.library.path=" + libraries).assertLoaded(copiesIn(cache));
  }

  /**
   * A Windows JVM whose encoding cannot hold the profile's path would extract a copy there that it
   * cannot load; the cache moves to a folder of the user's own under %ProgramData% instead.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "profile the encoding holds          | C.UTF-8 | the profile",
    "profile outside the encoding        | C       | program data",
    "program data folder others can write | C      | is writable by others than its owner",
    "program data folder is a link        | C      | is a link, not a folder",
    "program data folder of another user  | C      | belongs to nobody, not to root, who runs this JVM",
    "no program data                     | C       | there is no %ProgramData% to fall back on",
    "a relative program data             | C       | there is no %ProgramData% to fall back on",
  })
  void movesTheCacheWhereTheEncodingHoldsItsPath(String setUp, String locale, String expected) throws Exception {
    asWindows = true;
    Path local = temp.resolve("Ωmega").resolve("AppData").resolve("Local");
    Path programData = Files.createDirectories(temp.resolve("ProgramData"));
    Path own = programData.resolve("io.bridges-" + CachePlace.userFolderName(System.getProperty("user.name")));
    environment.put("LC_ALL", locale);
    environment.put("LOCALAPPDATA", local.toString());
    environment.put("ProgramData", programData.toString());
    switch (setUp) {
      case "program data folder others can write":
        Files.createDirectories(own);
        Files.setPosixFilePermissions(own, PosixFilePermissions.fromString("rwxrwxrwx"));
        break;
      case "program data folder is a link":
        Files.createSymbolicLink(own, Files.createDirectories(temp.resolve("elsewhere")));
        break;
      case "program data folder of another user":
        // Made first by someone else, as anyone may make folders there: nothing goes into it.
        Files.createDirectories(own);
        Files.setPosixFilePermissions(own, PosixFilePermissions.fromString("rwxrwxr-x"));
        giveToNobody(own);
        break;
      case "no program data":
        environment.put("ProgramData", null);
        break;
      case "a relative program data":
        workingFolder = Files.createDirectories(temp.resolve("work"));
        environment.put("ProgramData", "ProgramData");
        break;
      default:
        break;
    }
    Run run = run();
    if (expected.equals("the profile")) {
      run.assertLoaded(copiesIn(local.resolve("io.bridges")));
      assertFalse(Files.exists(own), "the profile's folder was left for no reason");
    } else if (expected.equals("program data")) {
      run.assertLoaded(copiesIn(own));
      assertPlaced(own);
      assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(own)));
      assertFalse(Files.exists(local), "a copy was placed where it cannot load");
    } else {
      run.assertFailed(
          "1. the jar's copy META-INF/native/win32-x86/Korrin.dll: cannot extract it: This JVM cannot pass ",
          "(sun.jnu.encoding=ANSI_X3.4-1968) and ",
          expected,
          ", so set bridges.cache.dir to a folder of your own whose path that encoding holds.\n");
      assertFalse(Files.exists(own.resolve(VERSION)), "a copy was placed in a folder that was refused");
      if (Files.isDirectory(own, LinkOption.NOFOLLOW_LINKS)) assertEquals(Set.of(), names(own), "written into " + own);
    }
  }

  /** Extraction turned off: java.library.path serves, and the debug switch says why. */
  @ParameterizedTest(name = "{0}")
  @ValueSource(strings = {"false", "no"})
  void turnedOffExtractionLoadsFromTheLibraryPath(String value) throws Exception {
    Path libraries = Files.createDirectories(temp.resolve("libraries"));
    for (String library : LIBRARIES) Files.write(libraries.resolve(library), jarCopy(library));
    Path cache = temp.resolve("cache");
    Path korrin = libraries.resolve("libKorrin.so");
    Run run = run("-Dbridges.debug.load=true", "-Djava.library.path=" + temp.resolve("no such folder") + ":" + libraries,
        "-Dbridges.extract=" + value, "-Dbridges.cache.dir=" + cache)
        .assertLoaded(libraries.resolve("libPallomet.so"), korrin);
    assertFalse(Files.exists(cache), "the jar's copy was extracted");
    for (String line : List.of(
        "bridges: Korrin not loaded from the jar's copy: not extracted, since bridges.extract=" + value,
        "bridges: Korrin loaded from " + korrin + "\n")) {
      assertTrue(run.err().contains(line), "no \"" + line + "\" in:\n" + run.err());
    }
  }

  /**
   * A failed extraction ends the search: the libraries that java.library.path (on Windows it ends
   * in the working folder) or the working folder holds are not loaded, and the error says why.
   */
  @ParameterizedTest(name = "as a Windows JVM: {0}")
  @ValueSource(booleans = {false, true})
  void neverSearchesTheLibraryPathAfterAFailedExtraction(boolean windows) throws Exception {
    asWindows = windows;
    workingFolder = Files.createDirectories(temp.resolve("downloads"));
    for (String library : libraries()) Files.write(workingFolder.resolve(library), jarCopy(library));
    Path local = Files.createDirectories(temp.resolve("Local"));
    // A file where the cache folder would go.
    Files.writeString(local.resolve("io.bridges"), "");
    environment.put("LOCALAPPDATA", local.toString());
    environment.put("XDG_CACHE_HOME", local.toString());
    String korrin = windows ? "Korrin.dll" : "libKorrin.so";
    Run run = run("-Djava.library.path=.", "-Dbridges.debug.load=true").assertFailed(
        "Cannot load the native library Korrin (" + korrin + "). Tried:\n  1. the jar's copy META-INF/native/"
            + (windows ? "win32-x86" : PLATFORM) + "/" + korrin + ": cannot extract it: " + local.resolve("io.bridges")
            + " is a file, not a folder; remove it, or set bridges.cache.dir to a folder of your own");
    assertEquals(List.of(), run.mapped(), run.out());
    assertFalse(run.err().contains("  2. "), run.err());
  }

  @ParameterizedTest(name = "by folder: {0}")
  @ValueSource(booleans = {false, true})
  void loadsTheFilesThatThePropertiesName(boolean byFolder) throws Exception {
    Path libraries = Files.createDirectories(temp.resolve("vorgegeben ü 日本"));
    for (String library : LIBRARIES) Files.write(libraries.resolve(library), jarCopy(library));
    Path cache = temp.resolve("cache");
    Path pallomet = libraries.resolve("libPallomet.so");
    Path korrin = libraries.resolve("libKorrin.so");
    run("-Dbridges.cache.dir=" + cache, "-Dpallomet.library.path=" + (byFolder ? libraries : pallomet),
        "-Dkorrin.library.path=" + (byFolder ? libraries + "/" : korrin)).assertLoaded(pallomet, korrin);
    assertFalse(Files.exists(cache), "the jar's copy was extracted as well");
  }

  /** What a library for the probe JVM is, in the error's words. */
  private static final String THIS_KIND = PLATFORM.equals("linux-x86") ? "a 32-bit ELF file (x86)" : "a 64-bit ELF file (x86-64)";

  /** Values of korrin.library.path that load nothing, each with what the error says of it. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "no such file             | : there is no such file",
    "empty                    | : none, it is set but empty; give the library's file or its folder, or leave it unset",
    "blank                    | : none, it is set but empty",
    "folder without it        | , its libKorrin.so: there is no such file",
    "text file                | : it is no library: it starts with the bytes 23 21 2f 62, not ",
    "64-bit Windows DLL       | : it is a 64-bit Windows DLL (x86-64), not ",
    "32-bit Windows DLL       | : it is a 32-bit Windows DLL (x86), not ",
    "32-bit Windows program   | : it is a 32-bit Windows program (x86), not ",
    "ELF of the other size    | : it is OTHER, not ",
  })
  void triesNothingElseWhenThePropertyNamesNoLibrary(String setUp, String said) throws Exception {
    // A working folder that holds the libraries, which an empty value must not reach.
    workingFolder = Files.createDirectories(temp.resolve("working"));
    for (String library : LIBRARIES) Files.write(workingFolder.resolve(library), jarCopy(library));
    Path named = temp.resolve("named").resolve("libKorrin.so");
    Files.createDirectories(named.getParent());
    String value = named.toString();
    switch (setUp) {
      case "no such file" -> {}
      case "empty" -> value = "";
      case "blank" -> value = "  ";
      case "folder without it" -> value = named.getParent().toString();
      case "text file" -> Files.writeString(named, "#!/bin/sh\n");
      case "64-bit Windows DLL" -> Files.write(named, peHeaders(0x20b, 0x8664, true));
      case "32-bit Windows DLL" -> Files.write(named, peHeaders(0x10b, 0x14c, true));
      case "32-bit Windows program" -> Files.write(named, peHeaders(0x10b, 0x14c, false));
      case "ELF of the other size" -> {
        boolean x86 = PLATFORM.equals("linux-x86");
        Files.write(named, elfHeader(x86 ? 2 : 1, x86 ? 62 : 3));
        said = said.replace("OTHER", x86 ? "a 64-bit ELF file (x86-64)" : "a 32-bit ELF file (x86)");
      }
      default -> throw new AssertionError(setUp);
    }
    if (said.endsWith(", not ")) said += THIS_KIND + ".\n     ";
    Path cache = temp.resolve("cache");
    String place = value.isBlank() ? "" : (setUp.startsWith("folder") ? "folder" : "file") + " that korrin.library.path names, " + value;
    run("-Dbridges.cache.dir=" + cache, "-Dkorrin.library.path=" + value).assertFailed(
        "Cannot load the native library Korrin (libKorrin.so). Tried:\n"
            + "  1. the " + (place.isEmpty() ? "file that korrin.library.path names" : place) + said,
        "Nothing else is tried while korrin.library.path is set.");
    assertFalse(Files.exists(cache), "the jar's copy was extracted");
  }

  /**
   * A value that names no path, with a NUL that no Linux path holds: korrin.library.path's is named
   * as the place tried, and java.library.path goes on to its next folder.
   */
  @Test
  void takesAValueThatNamesNoPathForAPlaceThatFails() throws Exception {
    Path cache = temp.resolve("cache");
    run("-Dbridges.cache.dir=" + cache, "-Dkorrin.library.path=/no%00path", "-Dprobe.nul=korrin.library.path").assertFailed(
        "Cannot load the native library Korrin (libKorrin.so). Tried:\n"
            + "  1. the file that korrin.library.path names, /no\u0000path: InvalidPathException: ",
        "Nothing else is tried while korrin.library.path is set.");
    Path libraries = plantLibraries(temp.resolve("libraries"));
    run("-Dbridges.extract=false", "-Djava.library.path=/no%00path:" + libraries, "-Dprobe.nul=java.library.path")
        .assertLoaded(libraries.resolve("libPallomet.so"), libraries.resolve("libKorrin.so"));
    assertFalse(Files.exists(cache), "the jar's copy was extracted");
  }

  /** The first bytes of an ELF file of a class (1: 32-bit, 2: 64-bit) and machine. */
  private static byte[] elfHeader(int elfClass, int machine) {
    ByteBuffer header = ByteBuffer.allocate(64).order(ByteOrder.LITTLE_ENDIAN);
    header.put(new byte[] {0x7f, 'E', 'L', 'F', (byte) elfClass, 1, 1});
    header.putShort(16, (short) 3).putShort(18, (short) machine);
    return header.array();
  }

  /** The headers of a PE file with no sections: optional header magic, machine, DLL or program. */
  static byte[] peHeaders(int magic, int machine, boolean dll) {
    ByteBuffer headers = ByteBuffer.allocate(512).order(ByteOrder.LITTLE_ENDIAN);
    headers.put(0, (byte) 'M').put(1, (byte) 'Z').putInt(0x3c, 0x40).putInt(0x40, 0x4550);
    headers.putShort(0x44, (short) machine).putShort(0x54, (short) 0xe0);
    headers.putShort(0x56, (short) (dll ? 0x2102 : 0x0102)).putShort(0x58, (short) magic);
    return headers.array();
  }

  /**
   * A 32-bit DLL whose only section holds a version resource of 1.2.3.4, laid out as a linker lays
   * one out: file offset 0x200 is address 0x1000.
   */
  private static ByteBuffer dllWithVersion() {
    ByteBuffer dll = ByteBuffer.wrap(peHeaders(0x10b, 0x14c, true)).order(ByteOrder.LITTLE_ENDIAN);
    dll = ByteBuffer.allocate(0x2b4).order(ByteOrder.LITTLE_ENDIAN).put(dll.array(), 0, 0x200);
    dll.putShort(0x46, (short) 1).putInt(0xb4, 16).putInt(0xc8, 0x1000).putInt(0xcc, 0xb4);
    dll.put(0x138, (byte) '.').putInt(0x140, 0xb4).putInt(0x144, 0x1000).putInt(0x148, 0xb4).putInt(0x14c, 0x200);
    // Type 16 (RT_VERSION), name 1, language 0x409, then the data entry.
    dll.putShort(0x20e, (short) 1).putInt(0x210, 16).putInt(0x214, 0x80000018);
    dll.putShort(0x226, (short) 1).putInt(0x228, 1).putInt(0x22c, 0x80000030);
    dll.putShort(0x23e, (short) 1).putInt(0x240, 0x409).putInt(0x244, 0x48);
    dll.putInt(0x248, 0x1058).putInt(0x24c, 92);
    dll.putShort(0x258, (short) 92).putShort(0x25a, (short) 52);
    for (int i = 0; i < "VS_VERSION_INFO".length(); i++) dll.putChar(0x25e + 2 * i, "VS_VERSION_INFO".charAt(i));
    dll.putInt(0x280, 0xFEEF04BD).putInt(0x284, 0x10000).putInt(0x288, 0x00010002).putInt(0x28c, 0x00030004);
    return dll;
  }

  /** DLLs, whole or damaged as the row says, and the version that the loader reads from each. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', nullValues = "none", value = {
    "whole                              | 1.2.3.4",
    "numbers of 32768 and more          | 65535.32768.32769.65535",
    "no version resource, a manifest    | none",
    "resource address in no section     | none",
    "subfolder beyond the file          | none",
    "data entry beyond the file         | none",
    "other key                          | none",
    "no fixed file information          | none",
    "cut short of the fixed information | none",
  })
  void readsTheVersionResource(String damage, String version) throws Exception {
    ByteBuffer dll = dllWithVersion();
    switch (damage) {
      case "whole" -> {}
      case "numbers of 32768 and more" -> dll.putInt(0x288, 0xffff8000).putInt(0x28c, 0x8001ffff);
      case "no version resource, a manifest" -> dll.putInt(0x210, 24);
      case "resource address in no section" -> dll.putInt(0xc8, 0x3000);
      case "subfolder beyond the file" -> dll.putInt(0x214, 0x8000f000);
      case "data entry beyond the file" -> dll.putInt(0x248, 0x9000);
      case "other key" -> dll.putChar(0x25e, 'W');
      case "no fixed file information" -> dll.putInt(0x280, 0);
      case "cut short of the fixed information" -> dll = ByteBuffer.wrap(Arrays.copyOf(dll.array(), 0x28f));
      default -> throw new AssertionError(damage);
    }
    Path file = Files.write(temp.resolve("Some.dll"), dll.array());
    assertEquals(version, LibraryFile.version(file));
    assertEquals("a 32-bit Windows DLL (x86)", LibraryFile.kind(file));
  }

  /**
   * A JVM that no build serves: the error leads with the JVM and what would serve it, and nothing
   * that java.library.path or the working folder holds is loaded, even under the library's name;
   * asking first answers false and leaves the classes to fail with that error.
   */
  @ParameterizedTest(name = "{0} {1}")
  @CsvSource(delimiter = '|', value = {
    "Windows 11 | amd64   | the bridges jar JAR carries none for win32-x86-64 | true",
    "Mac OS X   | x86_64  | no jar can carry one for this JVM's platform      | false",
    "Linux      | aarch64 | no jar can carry one for this JVM's platform      | false",
    "Linux      | other   | the bridges jar JAR carries none for linux-       | true",
  })
  void leadsWithTheJvmWhenNoBuildLoadsInIt(String osName, String osArch, String jarsCopy, boolean testKitServes)
      throws Exception {
    if (osArch.equals("other")) osArch = PLATFORM.equals("linux-x86") ? "amd64" : "i386";
    String korrin = osName.startsWith("Windows") ? "Korrin.dll" : "libKorrin.so";
    workingFolder = plantLibraries(temp.resolve("downloads"), korrin);
    Path planted = plantLibraries(temp.resolve("planted"), korrin);
    Run run = run("-Dbridges.cache.dir=" + temp.resolve("cache"), "-Dos.name=" + osName, "-Dos.arch=" + osArch,
        "-Dprobe.available=true", "-Djava.library.path=" + planted + ":.");
    String note = "The bridges need a 32-bit Windows JVM; this JVM is os.name=" + osName + ", os.arch=" + osArch
        + ", java.home=" + System.getProperty("java.home") + "."
        + (testKitServes ? " For tests, the test kit (io.bridges:bridges-testkit) serves this JVM." : "");
    run.assertFailed(
        "Exception in thread \"main\" java.lang.UnsatisfiedLinkError: " + note + "\n"
            + "Cannot load the native library Korrin (" + korrin + "). Tried:\n"
            + "  1. the jar's copy: " + jarsCopy.replace("JAR", JAR.toString()));
    assertTrue(run.out().startsWith("available false\n"), run.out());
    assertEquals(List.of(), run.mapped(), "a planted library was loaded: " + run.out());
    for (String absent : List.of("META-INF", "library.path", "  2. ", "NoClassDefFoundError")) {
      assertFalse(run.err().contains(absent), absent + " in:\n" + run.err());
    }
  }

  /** A folder that holds files under the libraries' names, as a stranger would plant them. */
  private Path plantLibraries(Path folder, String... names) throws IOException {
    Files.createDirectories(folder);
    for (String name : names) {
      Files.write(folder.resolve(name), jarCopy(name.endsWith(".dll") ? name : "libKorrin.so"));
    }
    for (String library : LIBRARIES) Files.write(folder.resolve(library), jarCopy(library));
    return folder;
  }

  /**
   * Only extraction turned off searches java.library.path, and then only its absolute folders: a
   * jar without the libraries, or a failed extraction, loads nothing that it holds, nor what the
   * working folder holds.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "a jar without the libraries           | ",
    "a jar without the libraries, as a Windows JVM | ",
    "extraction off, a relative folder     | its relative folders are never searched",
    "extraction off, an absolute folder    | loads",
  })
  void searchesTheLibraryPathOnlyWhenAsked(String setUp, String outcome) throws Exception {
    asWindows = setUp.endsWith("as a Windows JVM");
    if (setUp.startsWith("a jar without")) jar = Paths.get(System.getProperty("loading.bridges"));
    Path planted = plantLibraries(temp.resolve("planted"), "Pallomet.dll", "Korrin.dll");
    workingFolder = planted;
    List<String> options = new ArrayList<>(List.of("-Dbridges.cache.dir=" + temp.resolve("cache")));
    if (setUp.startsWith("extraction off")) options.add("-Dbridges.extract=false");
    options.add("-Djava.library.path=" + (setUp.endsWith("an absolute folder") ? planted.toString() : ".:" + planted.getFileName()));
    if (setUp.startsWith("a jar without")) options.set(options.size() - 1, "-Djava.library.path=" + planted + ":.");
    Run run = run(options.toArray(new String[0]));
    if ("loads".equals(outcome)) {
      run.assertLoaded(planted.resolve("libPallomet.so"), planted.resolve("libKorrin.so"));
      return;
    }
    assertEquals(List.of(), run.mapped(), "a planted library was loaded: " + run.out());
    String library = asWindows ? "Korrin.dll" : "libKorrin.so";
    if (setUp.startsWith("a jar without")) {
      run.assertFailed("  1. the jar's copy: the bridges jar " + jar + " carries none for " + (asWindows ? "win32-x86" : PLATFORM));
      assertFalse(run.err().contains("library.path=") || run.err().contains("  2. "), run.err());
      if (asWindows) {
        run.assertFailed("\nWhere an installer placed the DLLs, set korrin.library.path to the library's file or its"
            + " folder, or set bridges.extract=false to search the absolute folders of java.library.path.");
      }
    } else {
      run.assertFailed("  1. the jar's copy: not extracted, since bridges.extract=false\n"
          + "  2. the absolute folders of java.library.path=.:planted: no " + library + " in them; " + outcome);
    }
  }

  @Test
  void tellsASecondClassLoaderToShareTheFirst() throws Exception {
    run("-Dbridges.cache.dir=" + temp.resolve("cache"), "-Dprobe.secondLoader=" + JAR).assertFailed(
        "UnsatisfiedLinkError: Cannot load the native library Korrin (libKorrin.so). Tried:\n"
            + "  1. the jar's copy META-INF/native/" + PLATFORM + "/libKorrin.so, extracted to ",
        ": another class loader of this JVM has loaded it, and a JVM lets only one class loader load a native"
            + " library: put the bridges jar on a class loader that the others share",
        "already loaded in another classloader");
  }

  /** What a security policy grants the bridges jar, and what loading under it ends in. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "what the loader needs | ",
    "only the cache folder | ",
    "nothing               | the security manager denies the bridges jar (\"java.util.PropertyPermission\" \"os.name\" \"read\")",
    "all but loading       | the security manager denies the bridges jar (\"java.lang.RuntimePermission\" \"loadLibrary.",
  })
  void loadsUnderASecurityManager(String grants, String denial) throws Exception {
    String needed = String.join("\n",
        "permission java.util.PropertyPermission \"*\", \"read\";",
        "permission java.lang.RuntimePermission \"getenv.*\";",
        "permission java.lang.RuntimePermission \"accessUserInformation\";",
        "permission java.lang.RuntimePermission \"lookupUserInformation\";",
        "permission java.io.FilePermission \"<<ALL FILES>>\", \"read,write,delete\";");
    Path cache = temp.resolve("cache");
    String jarGrants = switch (grants) {
      case "what the loader needs" -> needed + "\npermission java.lang.RuntimePermission \"loadLibrary.*\";";
      // As the javadoc lists it: the cache and what it holds, and a look at the folder that holds it.
      case "only the cache folder" -> needed.replace("\"<<ALL FILES>>\", \"read,write,delete\"",
          "\"" + cache + "\", \"read,write,delete\";\npermission java.io.FilePermission \"" + cache + "/-\", \"read,write,delete\";\n"
              + above(cache))
          + "\npermission java.lang.RuntimePermission \"loadLibrary.*\";";
      case "nothing" -> "";
      case "all but loading" -> needed;
      default -> throw new AssertionError(grants);
    };
    Path policy = temp.resolve("bridges.policy");
    Files.writeString(policy, "grant codeBase \"" + PROBE.toUri() + "\" { permission java.security.AllPermission; };\n"
        + "grant codeBase \"" + JAR.toUri() + "\" {\n" + jarGrants + "\n};\n");
    Run run = run("-Djava.security.manager", "-Djava.security.policy==" + policy, "-Dbridges.cache.dir=" + cache);
    if (denial == null) {
      run.assertLoaded(copiesIn(cache));
    } else {
      run.assertFailed("java.lang.UnsatisfiedLinkError: Cannot load the native library Korrin: " + denial);
      assertFalse(run.err().contains("ExceptionInInitializerError"), run.err());
    }
  }

  /** Grants to read each folder above one, as the loader checks them up to the root. */
  private static String above(Path folder) {
    List<String> grants = new ArrayList<>();
    for (Path p = folder.getParent(); p != null; p = p.getParent()) {
      grants.add("permission java.io.FilePermission \"" + p + "\", \"read\"");
    }
    return String.join(";\n", grants);
  }

  /**
   * Folders of another version, each set up as the row says, and whether a start removes them. A
   * copy folder of the loader's holds a copy and its .lock; "marked" folders carry the marker that
   * names the files the loader placed, the others are laid out as the first release left them.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "older, marked, unused for 31 days         | 0.9.0   | removed",
    "older, first release, unused for 31 days  | 0.9.0   | removed",
    "older, shorter, marked, unused            | 0.9     | removed",
    "older, marked, used 29 days ago           | 0.9.0   | kept",
    "older, marked, a file used today          | 0.9.0   | kept",
    "older, marked, its lock held by a start   | 0.9.0   | kept",
    "older, marked, of another user            | 0.9.0   | kept",
    "older, marked, a copy folder another user's | 0.9.0  | kept",
    "older, first release, a file of the user's | 0.9.0  | kept",
    "older, first release, with a version lock | 0.9.0  | kept",
    "older, marked, a part left over           | 0.9.0   | removed",
    "older, marked, a marker past 64 KiB       | 0.9.0   | kept",
    "same version, another build, unused       | VERSION | kept",
    "newer, marked, unused for 31 days         | 99.0.0  | kept",
    "no version, marked, unused for 31 days    | 0.9.0-x | kept",
    "older, first release, loaded by a running JVM | 0.9.0 | kept",
    "older, first release, being extracted     | 0.9.0   | kept",
    "older, first release, holding a link      | 0.9.0   | kept",
    "older, first release, copy folder is a link | 0.9.0 | kept",
    "older, first release, version folder is a link | 0.9.0 | kept",
  })
  void removesOnlyTheUnusedCopiesOfOlderVersions(String setUp, String version, String outcome) throws Exception {
    if (version.equals("VERSION")) version = VERSION;
    Path cache = temp.resolve("cache");
    Path folder = cache.resolve(version).resolve("0123456789abcdef");
    // A link's target, outside the cache, holds what the link would let a sweep reach.
    Path outside = temp.resolve("outside");
    Path made = setUp.endsWith("copy folder is a link") ? outside.resolve("0123456789abcdef")
        : setUp.endsWith("version folder is a link") ? outside.resolve(version).resolve("0123456789abcdef") : folder;
    Files.createDirectories(made);
    Files.write(made.resolve("libKorrin.so"), jarCopy("libKorrin.so"));
    Files.writeString(made.resolve(".lock"), "");
    if (setUp.contains("marked")) {
      Files.writeString(made.getParent().resolve(".bridges-copies"), "# the loader's\nlibKorrin.so\n");
      Files.writeString(made.getParent().resolve(".lock"), "");
    }
    if (setUp.endsWith("copy folder is a link")) {
      Files.createDirectories(folder.getParent());
      Files.createSymbolicLink(folder, made);
    } else if (setUp.endsWith("version folder is a link")) {
      Files.createDirectories(cache);
      Files.createSymbolicLink(folder.getParent(), made.getParent());
    }
    Path kept = Files.createDirectories(outside).resolve("kept");
    Files.writeString(kept, "");
    if (setUp.endsWith("holding a link")) Files.createSymbolicLink(made.resolve("libPallomet.so"), kept);
    if (setUp.endsWith("a file of the user's")) Files.writeString(made.getParent().resolve("notes.txt"), "mine");
    if (setUp.endsWith("past 64 KiB")) Files.writeString(made.getParent().resolve(".bridges-copies"), "x\n".repeat(40_000), StandardOpenOption.APPEND);
    // Unmarked with a version lock: no release left that, so it is not the loader's.
    if (setUp.endsWith("with a version lock")) Files.writeString(made.getParent().resolve(".lock"), "");
    Path part = made.resolve("libKorrin.so.part");
    if (setUp.endsWith("a part left over")) Files.write(part, new byte[10]);
    age(made.getParent(), setUp.contains("29 days") ? 29 : 31);
    if (setUp.endsWith("a file used today")) Files.setLastModifiedTime(made.resolve("libKorrin.so"), FileTime.from(Instant.now()));
    if (setUp.endsWith("of another user")) giveToNobody(made.getParent());
    if (setUp.endsWith("a copy folder another user's")) giveToNobody(made);
    Path locked = setUp.endsWith("loaded by a running JVM") ? made.resolve("libKorrin.so")
        : setUp.endsWith("being extracted") ? made.resolve(".lock")
        : setUp.endsWith("held by a start") ? made.getParent().resolve(".lock") : null;
    try (FileChannel channel = locked == null ? null
            : FileChannel.open(locked, StandardOpenOption.READ, StandardOpenOption.WRITE);
        FileLock lock = channel == null ? null : channel.lock(0, Long.MAX_VALUE, !locked.endsWith("being extracted"))) {
      run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    }
    assertEquals(outcome.equals("kept"), Files.exists(made.resolve("libKorrin.so")), outcome);
    if (outcome.equals("removed")) assertFalse(Files.exists(part), "the part left over stays");
    if (outcome.equals("removed")) assertFalse(Files.exists(cache.resolve(version)), "the emptied version folder is left");
    assertTrue(Files.exists(kept), "a link was followed");
    assertPlaced(cache);
  }

  /**
   * A start that only reuses copies marked used that day leaves an old unused version alone; the
   * first start of a later day, which marks its copies again, removes it.
   */
  @Test
  void sweepsOnTheFirstStartOfADay() throws Exception {
    Path cache = temp.resolve("cache");
    Path[] copies = copiesIn(cache);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copies);
    Path old = Files.createDirectories(cache.resolve("0.9.0").resolve("0123456789abcdef"));
    Files.write(old.resolve("libKorrin.so"), jarCopy("libKorrin.so"));
    Files.writeString(old.resolve(".lock"), "");
    Files.writeString(old.getParent().resolve(".bridges-copies"), "# the loader's\nlibKorrin.so\n");
    Files.writeString(old.getParent().resolve(".lock"), "");
    age(old.getParent(), 31);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copies);
    assertTrue(Files.exists(old.resolve("libKorrin.so")), "a start that only reused swept");
    for (Path copy : copies) Files.setLastModifiedTime(copy.getParent(), FileTime.from(Instant.now().minus(2, ChronoUnit.DAYS)));
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copies);
    assertFalse(Files.exists(old.getParent()), "the first start of the day left the old version");
  }

  /**
   * An old version folder that holds only its lock, as a sweep leaves it when another JVM still had
   * the lock file open: the next start removes it, unless a start of that version holds the lock.
   */
  @ParameterizedTest(name = "lock held: {0}")
  @ValueSource(booleans = {false, true})
  void removesTheLockThatARacedSweepLeft(boolean held) throws Exception {
    Path cache = temp.resolve("cache");
    Path lock = Files.createDirectories(cache.resolve("0.9.0")).resolve(".lock");
    Files.writeString(lock, "");
    age(lock.getParent(), 31);
    try (FileChannel channel = held ? FileChannel.open(lock, StandardOpenOption.READ, StandardOpenOption.WRITE) : null;
        FileLock shared = channel == null ? null : channel.lock(0, Long.MAX_VALUE, true)) {
      run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    }
    assertEquals(held, Files.exists(lock.getParent()), held ? "a held version was removed" : "the lock a sweep left stays");
    assertPlaced(cache);
  }

  /**
   * A folder named as the cache, holding the user's own files in folders whose names read as old
   * versions, all unchanged for 40 days but one changed today: a start removes none of them.
   */
  @Test
  void leavesTheUsersOwnFilesInANamedCacheFolder() throws Exception {
    Path cache = temp.resolve("Documents");
    List<Path> files = new ArrayList<>();
    for (String file : List.of("0.9.0/photos/a.jpg", "0/backup/db.sql", "0.8.0/0123456789abcdef/Korrin.dll",
        "0.8.0/0123456789abcdef/invoice.pdf", "0.7.0/0123456789abcdef/Korrin.dll", "0.7.0/notes.txt")) {
      files.add(Files.writeString(Files.createDirectories(cache.resolve(file).getParent()).resolve(cache.resolve(file).getFileName()), "x"));
    }
    Path empty = Files.createDirectories(cache.resolve("0.1").resolve("empty"));
    age(cache, 40);
    Files.setLastModifiedTime(files.get(0), FileTime.from(Instant.now()));
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    for (Path file : files) assertTrue(Files.exists(file), file + " was removed");
    assertTrue(Files.isDirectory(empty), empty + " was removed");
  }

  /**
   * JVMs of an older version that run while a newer one starts, having asked for their libraries'
   * versions (which reads each copy again): their copies stay, however old their files' times.
   */
  @ParameterizedTest(name = "debug: {0}")
  @ValueSource(booleans = {false, true})
  void keepsTheCopiesOfAnOlderVersionThatRuns(boolean debug) throws Exception {
    Path cache = temp.resolve("cache");
    jar = jarOfVersion("0.9.0");
    assertANewerStartKeepsTheCopiesOf(launch("-Dbridges.cache.dir=" + cache, "-Dprobe.hold=true",
        "-Dbridges.debug.load=" + debug), cache);
  }

  /**
   * Once the running 0.9.0 JVM holds its copies, aged past the sweep's days, a start of this version
   * leaves them; then the running JVM ends.
   *
   * @return what the running JVM printed before it held its copies
   */
  private List<String> assertANewerStartKeepsTheCopiesOf(Process running, Path cache) throws Exception {
    List<String> before = new ArrayList<>();
    try {
      java.io.BufferedReader out = new java.io.BufferedReader(new java.io.InputStreamReader(running.getInputStream()));
      for (String line = out.readLine(); !"holding".equals(line); line = out.readLine()) {
        assertNotNull(line, "the older JVM ended before it held its copies");
        before.add(line);
      }
      age(cache.resolve("0.9.0"), 40);
      jar = null;
      run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
      for (String library : LIBRARIES) {
        Path copy = copyIn(cache, "0.9.0", library, 1);
        assertTrue(Files.isRegularFile(copy), copy + " of the running version was removed");
      }
    } finally {
      running.getOutputStream().close();
      assertTrue(running.waitFor(60, TimeUnit.SECONDS), "the older JVM did not end");
    }
    return before;
  }

  /**
   * A second class loader's start, over another build of the same version, fails inside the cache
   * (every copy folder for its bytes holds something else): the first class loader's hold on the
   * version stays, so a newer version's sweep leaves the running copies. On Linux, closing any
   * channel of the lock file would drop the JVM's lock on it.
   */
  @Test
  void aSecondClassLoadersFailedStartKeepsTheFirstOnesHold() throws Exception {
    Path cache = temp.resolve("cache");
    Path older = jarOfVersion("0.9.0");
    String folder = "META-INF/native/" + PLATFORM + "/";
    Path otherBuild = temp.resolve("bridges-0.9.0-other.jar");
    byte[] korrin;
    try (JarFile in = new JarFile(older.toFile()); JarOutputStream out = new JarOutputStream(Files.newOutputStream(otherBuild))) {
      korrin = in.getInputStream(in.getEntry(folder + "libKorrin.so")).readAllBytes();
      String note = "GCC: (";
      int at = new String(korrin, StandardCharsets.ISO_8859_1).indexOf(note);
      assertTrue(at > 0, "no compiler's note in libKorrin.so");
      korrin[at + 4] = (byte) '[';
      for (JarEntry entry : Collections.list(in.entries())) {
        byte[] bytes = in.getInputStream(entry).readAllBytes();
        if (entry.getName().equals(folder + "libKorrin.so")) bytes = korrin;
        if (entry.getName().equals(folder + "natives.list")) {
          bytes = new String(bytes, StandardCharsets.UTF_8).replaceAll("(?m)^(libKorrin\\.so \\d+) [0-9a-f]{64}", "$1 " + sha256(korrin))
              .getBytes(StandardCharsets.UTF_8);
        }
        out.putNextEntry(new JarEntry(entry.getName()));
        out.write(bytes);
      }
    }
    for (int i = 1; i <= 8; i++) {
      String name = sha256(korrin).substring(0, 16) + (i == 1 ? "" : "-" + i);
      Files.writeString(Files.createDirectories(cache.resolve("0.9.0").resolve(name).resolve("libKorrin.so")).resolve("in the way"), "");
    }
    jar = older;
    List<String> before = assertANewerStartKeepsTheCopiesOf(launch("-Dbridges.cache.dir=" + cache, "-Dprobe.hold=true",
        "-Dprobe.secondLoader=" + otherBuild), cache);
    assertTrue(before.stream().anyMatch(l -> l.startsWith("second: ")), "the second class loader's start did not fail");
  }

  /**
   * What starts make in the cache, as the file system sees each file made, even one removed at
   * once: a first start makes only the loader's own files, none to learn the user by (a start
   * killed then would strand it), and a start that reuses its copies makes nothing and loads no
   * class that places or sweeps copies.
   */
  @Test
  void makesNoFileToLearnTheUserAndNoneToReuse() throws Exception {
    Path cache = temp.resolve("cache");
    Path log = temp.resolve("made.log");
    slowFileSystem("DIR", cache.toString(), "LOG", log.toString());
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    Set<Path> expected = new TreeSet<>(List.of(cache, cache.resolve(VERSION), cache.resolve(VERSION).resolve(".lock"),
        cache.resolve(VERSION).resolve(".bridges-copies")));
    for (Path copy : copiesIn(cache)) {
      expected.addAll(List.of(copy.getParent(), copy.getParent().resolve(".lock"), copy.resolveSibling(copy.getFileName() + ".part")));
    }
    List<String> first = Files.readAllLines(log);
    assertEquals(expected, first.stream().map(l -> Paths.get(l.substring(5))).collect(Collectors.toCollection(TreeSet::new)),
        String.join("\n", first));
    Run reused = run("-Dbridges.cache.dir=" + cache, "-verbose:class");
    reused.assertLoaded(copiesIn(cache));
    assertEquals(first, Files.readAllLines(log), "a start that reused its copies made a file");
    // Nor does it load what places copies or sweeps them.
    for (String placing : List.of("io.bridges.loading.NewCopies", "io.bridges.loading.StaleCopies")) {
      assertFalse(reused.out().contains(placing + " "), placing + " loaded on a start that reused its copies");
    }
  }

  /**
   * A version folder removed between its making and the opening of its lock, as a newer version's
   * sweep may remove it: the start makes it again and loads.
   */
  @Test
  void makesTheVersionFolderAgainWhenASweepRemovesItBeforeItsLock() throws Exception {
    Path cache = temp.resolve("cache");
    Path version = cache.resolve(VERSION);
    Path log = temp.resolve("file system.log");
    slowFileSystem("DIR", cache.toString(), "LOG", log.toString(), "GONE", version.resolve(".lock") + ":" + version);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    assertTrue(Files.exists(log) && Files.readAllLines(log).contains("removed " + version),
        "the version folder was never removed");
    assertPlaced(cache);
  }

  /**
   * A version's lock file replaced while a start waits for its lock, as a sweep may replace it: the
   * start holds the lock of the file that has the name now, which a sweep asks for, not the old one's.
   */
  @Test
  void holdsTheLockOfTheVersionsLockFileAsItIsNow() throws Exception {
    Path cache = temp.resolve("cache");
    Path lock = cache.resolve(VERSION).resolve(".lock");
    Path log = temp.resolve("file system.log");
    slowFileSystem("LOG", log.toString(), "REPLACED", lock.toString());
    Process start = launch("-Dbridges.cache.dir=" + cache, "-Dprobe.hold=true");
    try {
      java.io.BufferedReader out = new java.io.BufferedReader(new java.io.InputStreamReader(start.getInputStream()));
      for (String line = out.readLine(); !"holding".equals(line); line = out.readLine()) {
        assertNotNull(line, "the start ended before it held its copies");
      }
      assertTrue(Files.exists(log) && Files.readAllLines(log).contains("replaced " + lock),
          "the lock file was never replaced: the start looked at it only once");
      String inode = ":" + Files.getAttribute(lock, "unix:ino");
      List<String> held = Files.readAllLines(Paths.get("/proc/locks")).stream()
          .filter(l -> l.trim().split("\\s+").length > 5 && l.trim().split("\\s+")[4].equals(Long.toString(start.pid())))
          .collect(Collectors.toList());
      assertTrue(held.stream().anyMatch(l -> l.trim().split("\\s+")[5].endsWith(inode)),
          "no lock on " + lock + " (inode" + inode + ") among the start's: " + held);
    } finally {
      start.getOutputStream().close();
      assertTrue(start.waitFor(60, TimeUnit.SECONDS), "the start did not end");
    }
  }

  /** JVMs that start at once over many unused folders of older versions leave none of them, nor a lock. */
  @Test
  void jvmsSweepingAtOnceLeaveNothingOfTheOldVersions() throws Exception {
    Path cache = temp.resolve("cache");
    for (int v = 0; v < 12; v++) {
      Path version = Files.createDirectories(cache.resolve("0." + v + ".0"));
      Files.writeString(version.resolve(".bridges-copies"), "# the loader's\nlibKorrin.so\n");
      Files.writeString(version.resolve(".lock"), "");
      for (int h = 1; h <= 3; h++) {
        Path folder = Files.createDirectories(version.resolve("0123456789abcde" + h));
        Files.write(folder.resolve("libKorrin.so"), new byte[100]);
        Files.writeString(folder.resolve(".lock"), "");
      }
      age(version, 31);
    }
    List<Process> processes = new ArrayList<>();
    for (int i = 0; i < 8; i++) processes.add(launch("-Dbridges.cache.dir=" + cache));
    for (Process process : processes) finish(process).assertLoaded(copiesIn(cache));
    assertEquals(Set.of(VERSION), names(cache));
  }

  @ParameterizedTest(name = "{0} {1}")
  @CsvSource(nullValues = "none", value = {
    "Windows 10, x86, win32-x86",
    "Windows Server 2019, x86, win32-x86",
    "Windows 11, amd64, win32-x86-64",
    "Windows 11, aarch64, none",
    "Linux, amd64, linux-x86-64",
    "Linux, i386, linux-x86",
    "Linux, i486, linux-x86",
    "Linux, i586, linux-x86",
    "Windows 7, i686, win32-x86",
    "Linux, i786, none",
    "Linux, X86_64, linux-x86-64",
    "Linux, aarch64, none",
    "Mac OS X, x86_64, none",
    "FreeBSD, i386, none",
  })
  void decidesThePlatformFromOsNameAndArch(String osName, String osArch, String platform) {
    assertEquals(platform, BridgeLoader.platform(osName, osArch));
    String note = BridgeLoader.platformNote(osName, osArch, "/some/jvm");
    if ("win32-x86".equals(platform)) {
      assertNull(note);
    } else {
      assertEquals("The bridges need a 32-bit Windows JVM; this JVM is os.name=" + osName + ", os.arch=" + osArch
          + ", java.home=/some/jvm." + (platform == null ? ""
          : " For tests, the test kit (io.bridges:bridges-testkit) serves this JVM."), note);
    }
  }

  @ParameterizedTest(name = "{0} against {1}")
  @CsvSource({"1.0, 1.0.1, -1", "1.0.1, 1.0, 1", "1.0, 1.0.0, 0", "1.10.0, 1.9.0, 1", "0.9.9, 1.0.0, -1", "2, 1.99.99, 1"})
  void comparesVersionsOfAnyLength(String a, String b, int expected) {
    assertEquals(expected, Integer.signum(StaleCopies.compare(StaleCopies.version(a), StaleCopies.version(b))));
  }

  /** A principal of the tests' own, equal to another by its id alone, as the file systems' are. */
  private static final class Principal implements UserPrincipal {
    private final String id;

    Principal(String id) {
      this.id = id;
    }

    @Override
    public String getName() {
      return id;
    }

    @Override
    public boolean equals(Object other) {
      return other instanceof Principal p && p.id.equals(id);
    }

    @Override
    public int hashCode() {
      return id.hashCode();
    }
  }

  private static final Map<String, UserPrincipal> PRINCIPALS = Map.of("user", new Principal("user"),
      "system", new Principal("system"), "admins", new Principal("admins"), "installer", new Principal("installer"),
      "others", new Principal("others"), "users", new Principal("users"));

  private static UserPrincipal principal(String name) {
    UserPrincipal principal = PRINCIPALS.get(name);
    if (principal == null) throw new AssertionError("no principal " + name + " in the table");
    return principal;
  }

  /**
   * Windows access lists, built here because Wine keeps them as mode bits and a Linux JDK has no
   * view of them: entries "allow|deny PRINCIPAL PERMISSIONS [FLAGS]", split by ';'.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', nullValues = "none", value = {
    "the user's alone                                | user   | allow user WRITE_DATA,DELETE_CHILD,WRITE_ACL | false | none",
    "SYSTEM, Administrators, TrustedInstaller may write | system | allow admins WRITE_DATA; allow installer WRITE_OWNER | false | none",
    "others may read                                 | user   | allow others READ_DATA,EXECUTE,READ_ACL     | false | none",
    "others may write                                | user   | allow others WRITE_DATA                     | false | is writable by others",
    "others may add folders                          | user   | allow others APPEND_DATA                    | false | is writable by others",
    "others may only pass writing on                 | user   | allow others WRITE_DATA INHERIT_ONLY,DIRECTORY_INHERIT | false | none",
    "others may change the access list               | user   | allow others WRITE_ACL                      | false | is writable by others",
    "others may take the ownership                   | user   | allow others WRITE_OWNER                    | false | is writable by others",
    "others may remove entries                       | user   | allow others DELETE_CHILD                   | false | is writable by others",
    "others may remove or rename it                  | user   | allow others DELETE                         | false | is writable by others",
    "others denied writing                           | user   | deny others WRITE_DATA                      | false | none",
    "owned by another                                | others | allow user WRITE_DATA                       | false | belongs to others, not to user, who runs this JVM",
    "above the cache, others may add folders, as in C:\\ | system | allow others APPEND_DATA,WRITE_DATA | true  | none",
    "above the cache, others may remove entries      | system | allow others DELETE_CHILD                   | true  | is writable by others",
    "above the cache, owned by another               | others | allow system WRITE_DATA                     | true  | belongs to others, not to user, who runs this JVM",
    "what a folder made in %ProgramData% is passed on | user  | allow user WRITE_DATA; allow users WRITE_DATA,APPEND_DATA DIRECTORY_INHERIT | false | is writable by users",
    "the list the loader gives a folder it makes     | user   | own                                         | false | none",
  })
  void judgesWindowsAccessLists(String what, String owner, String entries, boolean above, String fault) {
    List<AclEntry> acl = new ArrayList<>();
    if (entries.equals("own")) {
      acl.addAll(NewCopies.ownAcl(principal("user")));
    } else {
      for (String entry : entries.split(";")) {
        String[] words = entry.trim().split(" ");
        AclEntry.Builder builder = AclEntry.newBuilder().setPrincipal(principal(words[1]))
            .setType(words[0].equals("allow") ? AclEntryType.ALLOW : AclEntryType.DENY);
        builder.setPermissions(Stream.of(words[2].split(",")).map(AclEntryPermission::valueOf).collect(Collectors.toSet()));
        if (words.length > 3) builder.setFlags(Stream.of(words[3].split(",")).map(AclEntryFlag::valueOf).collect(Collectors.toSet()));
        acl.add(builder.build());
      }
    }
    Set<UserPrincipal> trusted = Set.of(principal("user"), principal("system"), principal("admins"), principal("installer"));
    String found = CachePlace.aclFault("C:\\cache", principal(owner), acl, trusted, principal("user"), above);
    assertEquals(fault == null ? null : "C:\\cache " + fault, found);
  }

  /** Attributes as a JVM reports them, and nothing else: any other question fails the test. */
  private record Attributes(boolean isDirectory, boolean isOther, boolean isSymbolicLink) implements BasicFileAttributes {
    @Override public boolean isRegularFile() { return !isDirectory && !isOther && !isSymbolicLink; }
    @Override public FileTime lastModifiedTime() { throw new AssertionError("not asked"); }
    @Override public FileTime lastAccessTime() { throw new AssertionError("not asked"); }
    @Override public FileTime creationTime() { throw new AssertionError("not asked"); }
    @Override public long size() { throw new AssertionError("not asked"); }
    @Override public Object fileKey() { throw new AssertionError("not asked"); }
  }

  /**
   * What counts as a folder to enter or remove. A Windows JVM reports a junction as a folder that
   * is also "other", and a link to a folder as a link; Wine makes neither, so the rule is shown on
   * what the JVM reports.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "a folder                            | true  | false | false | true",
    "a junction, or another reparse point | true | true  | false | false",
    "a link to a folder                  | false | false | true  | false",
    "a file                              | false | false | false | false",
  })
  void entersOnlyPlainFolders(String what, boolean directory, boolean other, boolean link, boolean plain) {
    assertEquals(plain, CachePlace.plainFolder(new Attributes(directory, other, link)));
  }

  /**
   * A Windows path, judged whole on values built for it: C:\\Users\\u\\cache and the folders above it,
   * as a JVM reports them (Wine makes no junction and keeps access lists as mode bits). The drive's
   * root lets others add folders of their own, as C:\\ does; each row changes one folder.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', nullValues = "none", value = {
    "plain folders, the root open to new folders | folder   | folder   | folder   | own          | false | none",
    "a junction between the root and the cache   | folder   | junction | folder   | own          | false | C:\\Users\\u is a junction or other reparse point, not a folder",
    "the cache a link to a folder                | link     | folder   | folder   | own          | false | C:\\Users\\u\\cache is a link, not a folder",
    "the root reached through a junction         | folder   | folder   | junction | own          | false | none",
    "the cache open to others' new folders       | folder   | folder   | folder   | others add   | false | C:\\Users\\u\\cache is writable by users",
    "the first folder above the cache, so open   | folder   | folder   | folder   | others add   | true  | none",
    "the cache another user's                    | folder   | folder   | folder   | theirs       | false | C:\\Users\\u\\cache belongs to others, not to user, who runs this JVM",
  })
  void judgesAWindowsPathWhole(String what, String cache, String home, String root, String cacheAcl, boolean above, String fault) {
    List<String> folders = List.of("C:\\Users\\u\\cache", "C:\\Users\\u", "C:\\Users", "C:\\");
    List<BasicFileAttributes> attributes = Stream.of(cache, home, "folder", root).map(kind -> switch (kind) {
      case "folder" -> new Attributes(true, false, false);
      case "junction" -> new Attributes(true, true, false);
      case "link" -> new Attributes(false, false, true);
      default -> throw new AssertionError("no kind " + kind + " in the table");
    }).collect(Collectors.toList());
    AclEntry.Builder all = AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPermissions(EnumSet.allOf(AclEntryPermission.class));
    AclEntry adding = AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPrincipal(principal("users"))
        .setPermissions(AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA, AclEntryPermission.READ_DATA).build();
    List<AclEntry> cacheEntries = new ArrayList<>(List.of(all.setPrincipal(principal("user")).build()));
    if (cacheAcl.equals("others add")) cacheEntries.add(adding);
    List<List<AclEntry>> acls = List.of(cacheEntries, List.of(all.setPrincipal(principal("user")).build()),
        List.of(all.setPrincipal(principal("system")).build(), all.setPrincipal(principal("admins")).build()),
        List.of(all.setPrincipal(principal("system")).build(), adding));
    List<UserPrincipal> owners = List.of(principal(cacheAcl.equals("theirs") ? "others" : "user"), principal("user"),
        principal("system"), principal("system"));
    Set<UserPrincipal> trusted = Set.of(principal("user"), principal("system"), principal("admins"), principal("installer"));
    assertEquals(fault, CachePlace.windowsPathFault(folders, attributes, owners, acls, trusted, principal("user"), above));
  }

  /** A copy held open by another process for a few tries is still replaced where it lies. */
  @ParameterizedTest(name = "held for {0} tries")
  @CsvSource({"0, true", "5, true", "6, false"})
  void movesOverACopyThatIsHeldBriefly(int held, boolean moved) throws Exception {
    byte[] content = jarCopy("libKorrin.so");
    Path part = Files.write(temp.resolve("libKorrin.so.part"), content);
    Path copy = Files.write(temp.resolve("libKorrin.so"), new byte[3]);
    List<Path> moves = new ArrayList<>();
    NewCopies.Mover mover = (from, to) -> {
      if (!from.equals(part) || !to.equals(copy)) throw new AssertionError("asked to move " + from + " to " + to);
      moves.add(to);
      if (moves.size() <= held) throw new AccessDeniedException(to.toString());
      Files.move(from, to, StandardCopyOption.ATOMIC_MOVE);
    };
    if (moved) {
      NewCopies.move(mover, part, copy, content);
      assertArrayEquals(content, Files.readAllBytes(copy));
      assertEquals(held + 1, moves.size());
    } else {
      assertThrows(AccessDeniedException.class, () -> NewCopies.move(mover, part, copy, content));
      assertEquals(6, moves.size());
    }
  }

  /** A relative bridges.cache.dir is a folder of the working folder that the JVM started in. */
  @Test
  void takesARelativeCacheFolderFromTheWorkingFolder() throws Exception {
    workingFolder = Files.createDirectories(temp.resolve("work"));
    run("-Dbridges.cache.dir=relative/cache").assertLoaded(copiesIn(workingFolder.resolve("relative").resolve("cache")));
  }

  /** A Windows JVM whose %LOCALAPPDATA% is empty or relative takes the profile's own folder. */
  @ParameterizedTest(name = "LOCALAPPDATA=\"{0}\"")
  @ValueSource(strings = {"", "relative"})
  void takesTheProfilesFolderWithoutAUsableLocalAppData(String value) throws Exception {
    asWindows = true;
    environment.put("LOCALAPPDATA", value);
    workingFolder = Files.createDirectories(temp.resolve("work"));
    Path profile = temp.resolve("profile");
    run("-Duser.home=" + profile).assertLoaded(copiesIn(profile.resolve("AppData").resolve("Local").resolve("io.bridges")));
    assertEquals(Set.of(), names(workingFolder));
  }

  /** A failed load throws the one error again, with its causes, and tries nothing anew. */
  @Test
  void throwsTheSameErrorAgainWithoutTryingAnew() throws Exception {
    Files.writeString(temp.resolve("file"), "");
    Run run = run("-Dbridges.cache.dir=" + temp.resolve("file").resolve("cache"), "-Dbridges.debug.load=true",
        "-Dprobe.twice=true").assertFailed("cannot extract it: ");
    assertTrue(run.out().startsWith("error first 1\nerror same 1\n"), run.out());
    assertEquals(1, run.err().split("bridges: Korrin not loaded from", -1).length - 1, run.err());
  }

  /** A user without an account name, as in containers that run as a bare uid, still gets the copies. */
  @Test
  void loadsForAUserWithoutAnAccountName() throws Exception {
    assumeTrue(new com.sun.security.auth.module.UnixSystem().getUid() == 0, "only the root can start a JVM as another uid");
    int uid = 54321;
    Path cache = Files.createDirectories(temp.resolve("cache"));
    Files.setAttribute(cache, "unix:uid", uid);
    Files.setAttribute(cache, "unix:gid", uid);
    Files.setPosixFilePermissions(temp, PosixFilePermissions.fromString("rwx--x--x"));
    prefix.addAll(List.of("setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups"));
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
  }

  /**
   * Where the cache goes when the JVM knows no home folder as it should (Java sets user.home to "?"
   * for a uid without an account entry), or the environment names a relative one: never into the
   * working folder.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', nullValues = "none", value = {
    "user.home not absolute, $HOME absolute  | ?       | HOME     | none     | HOME/.cache",
    "user.home and $HOME not absolute        | ?       | relative | none     | This JVM knows no home folder for its user (user.home=?, $HOME=relative), so set bridges.cache.dir to a folder of your own.",
    "user.home relative, no $HOME            | relative | none    | none     | This JVM knows no home folder for its user (user.home=relative, $HOME=null), so set bridges.cache.dir to a folder of your own.",
    "XDG_CACHE_HOME relative                 | HOME    | HOME     | relative | HOME/.cache",
    "XDG_CACHE_HOME empty                    | HOME    | HOME     | ''       | HOME/.cache",
    "bridges.cache.dir of blanks             | HOME    | HOME     | none     | bridges.cache.dir is set but empty; name a folder of your own, or leave it unset",
  })
  void neverPutsTheCacheInTheWorkingFolder(String what, String userHome, String homeVariable, String xdg, String expected)
      throws Exception {
    workingFolder = Files.createDirectories(temp.resolve("work"));
    Path profile = Files.createDirectories(temp.resolve("profile"));
    environment.put("HOME", homeVariable == null ? null : homeVariable.replace("HOME", profile.toString()));
    environment.put("XDG_CACHE_HOME", xdg);
    List<String> options = new ArrayList<>(List.of("-Duser.home=" + userHome.replace("HOME", profile.toString())));
    if (what.startsWith("bridges.cache.dir")) options.add("-Dbridges.cache.dir=   ");
    Run run = run(options.toArray(new String[0]));
    if (expected.startsWith("HOME")) {
      run.assertLoaded(copiesIn(profile.resolve(".cache").resolve("io.bridges")));
    } else {
      run.assertFailed("1. the jar's copy META-INF/native/" + PLATFORM + "/libKorrin.so: cannot extract it: " + expected);
    }
    assertEquals(Set.of(), names(workingFolder), "the working folder was written to");
  }

  /** A uid without an account entry, started in the root folder with no cache named, gets its copies under $HOME. */
  @Test
  void loadsForAUserWithoutAnAccountNameFromTheRootFolder() throws Exception {
    assumeTrue(new com.sun.security.auth.module.UnixSystem().getUid() == 0, "only the root can start a JVM as another uid");
    int uid = 54322;
    Path profile = Files.createDirectories(temp.resolve("profile"));
    Files.setAttribute(profile, "unix:uid", uid);
    Files.setAttribute(profile, "unix:gid", uid);
    Files.setPosixFilePermissions(temp, PosixFilePermissions.fromString("rwx--x--x"));
    prefix.addAll(List.of("setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups"));
    workingFolder = Paths.get("/");
    environment.put("HOME", profile.toString());
    environment.put("XDG_CACHE_HOME", null);
    run().assertLoaded(copiesIn(profile.resolve(".cache").resolve("io.bridges")));
  }

  /**
   * A cache on a read-only volume (a read-only bind mount of it, in a namespace of the probe's
   * own): its good copies load and nothing is written; without them the error says it is read-only.
   */
  @ParameterizedTest(name = "holding the copies: {0}")
  @ValueSource(booleans = {true, false})
  void loadsFromAReadOnlyCache(boolean holding) throws Exception {
    Process check = new ProcessBuilder("unshare", "-rm", "true").redirectErrorStream(true).start();
    check.getInputStream().readAllBytes();
    assumeTrue(check.waitFor() == 0, "skipped: this machine lets no user namespace be made (unshare -rm)");
    Path cache = temp.resolve("cache");
    if (holding) {
      run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    } else {
      Files.createDirectories(cache);
      Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString("rwx------"));
    }
    Map<Path, FileTime> before = times(cache);
    prefix.addAll(List.of("unshare", "-rm", "sh", "-c",
        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"", cache.toString()));
    Run run = run("-Dbridges.cache.dir=" + cache);
    if (holding) {
      run.assertLoaded(copiesIn(cache));
    } else {
      run.assertFailed("cannot extract it: " + cache + " is read-only, and it holds no copy of libKorrin.so with the jar's bytes: ");
    }
    assertEquals(before, times(cache), "the read-only cache changed");
  }

  /** Every file and folder under a folder, with the time it last changed. */
  private static Map<Path, FileTime> times(Path top) throws IOException {
    Map<Path, FileTime> times = new HashMap<>();
    for (Path p : entries(top)) times.put(p, Files.getLastModifiedTime(p, LinkOption.NOFOLLOW_LINKS));
    return times;
  }

  /** A thread whose interrupt flag is set loads the bridges, and its flag is still set afterwards. */
  @ParameterizedTest(name = "copies in the cache already: {0}")
  @ValueSource(booleans = {false, true})
  void loadsOnAnInterruptedThreadAndLeavesItsFlagSet(boolean placed) throws Exception {
    Path cache = temp.resolve("cache");
    if (placed) run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    Run run = run("-Dbridges.cache.dir=" + cache, "-Dprobe.interrupted=true").assertLoaded(copiesIn(cache));
    assertTrue(run.out().contains("interrupted true\n"), run.out());
  }

  /** The comparison of a copy with the jar's bytes: one byte changed anywhere, or one more or fewer, differs. */
  @ParameterizedTest(name = "{0} bytes")
  @ValueSource(ints = {0, 1, 7, 8, 9, 23})
  void comparesEveryByte(int length) {
    byte[] content = new byte[length];
    for (int i = 0; i < length; i++) content[i] = (byte) (i * 37);
    assertTrue(CopyCache.same(content, content.clone()));
    for (int i = 0; i < length; i++) {
      byte[] changed = content.clone();
      changed[i] ^= (byte) 0x80;
      assertFalse(CopyCache.same(content, changed), "byte " + i + " changed");
    }
    assertFalse(CopyCache.same(content, Arrays.copyOf(content, length + 1)), "one more");
    if (length > 0) assertFalse(CopyCache.same(content, Arrays.copyOf(content, length - 1)), "one fewer");
  }

  /**
   * An interrupt that comes while a start waits for a lock neither ends the wait nor is lost. The
   * waiting thread is interrupted once it sleeps between its tries, and the lock is let go after that.
   */
  @Test
  void aLockWaitOutlastsAnInterruptAndKeepsIt() throws Exception {
    Path file = Files.writeString(temp.resolve(".lock"), "");
    try (FileChannel holder = FileChannel.open(file, StandardOpenOption.WRITE);
        FileChannel waiter = FileChannel.open(file, StandardOpenOption.READ, StandardOpenOption.WRITE)) {
      FileLock held = holder.lock();
      Object[] outcome = new Object[2];
      Thread thread = new Thread(() -> {
        try {
          outcome[0] = CopyCache.lock(waiter, false, 60_000);
        } catch (IOException e) {
          outcome[0] = e;
        }
        outcome[1] = Thread.currentThread().isInterrupted();
      });
      thread.start();
      while (thread.getState() != Thread.State.TIMED_WAITING) Thread.onSpinWait();
      thread.interrupt();
      held.release();
      thread.join(120_000);
      assertTrue(outcome[0] instanceof FileLock, "the wait ended with " + outcome[0]);
      assertEquals(Boolean.TRUE, outcome[1], "the interrupt was lost");
    }
  }

  /** A cache folder deleted after the first library loaded is made and checked again for the second. */
  @Test
  void checksTheCacheAgainWhenItWentBetweenTheLibraries() throws Exception {
    Path cache = temp.resolve("cache");
    Run run = run("-Dbridges.cache.dir=" + cache, "-Dprobe.deleteBetween=" + cache);
    assertEquals(0, run.status(), run.err());
    Path pallomet = copyIn(cache, "libPallomet.so");
    assertArrayEquals(jarCopy("libPallomet.so"), Files.readAllBytes(pallomet));
    assertTrue(run.mapped().contains(pallomet), run.out());
  }

  /**
   * Fifty JVMs that start at once on a slow file system, where each file call in the cache takes as
   * long as on a busy network home: every one loads, and the cache ends with one copy folder for each
   * library.
   */
  @ParameterizedTest(name = "{0} ms a call")
  @ValueSource(ints = {20, 60})
  void fiftyJvmsOnASlowDiskShareOneCopyFolderEach(int millis) throws Exception {
    Path cache = temp.resolve("cache");
    slowFileSystem("DIR", cache.toString(), "MS", Integer.toString(millis));
    List<Process> processes = new ArrayList<>();
    for (int i = 0; i < 50; i++) {
      processes.add(launch("-Dbridges.cache.dir=" + cache, "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-Xmx48m"));
    }
    List<String> failed = new ArrayList<>();
    for (Process process : processes) {
      Run run = finish(process);
      if (run.status() != 0 || !Set.copyOf(run.mapped()).equals(Set.of(copiesIn(cache)))) failed.add(run.out() + run.err());
    }
    assertEquals(List.of(), failed, failed.size() + " of 50 did not load the first copies");
    Set<String> expected = new TreeSet<>(List.of(".bridges-copies", ".lock"));
    for (Path copy : copiesIn(cache)) expected.add(copy.getParent().getFileName().toString());
    assertEquals(expected, names(cache.resolve(VERSION)));
  }

  /** A jar that lists a name whose entry is a folder: the error says so, and nothing loads. */
  @Test
  void refusesAListedNameThatIsAFolderOfTheJar() throws Exception {
    String expected = "lists libKorrin.so, which is not a file of META-INF/native/PLATFORM/ in that jar";
    String folder = "META-INF/native/" + PLATFORM + "/";
    jar = temp.resolve("edited.jar");
    try (JarFile original = new JarFile(JAR.toFile());
        JarOutputStream out = new JarOutputStream(Files.newOutputStream(jar))) {
      for (JarEntry entry : Collections.list(original.entries())) {
        byte[] content;
        try (InputStream in = original.getInputStream(entry)) {
          content = in.readAllBytes();
        }
        if (entry.getName().equals(folder + "libKorrin.so")) {
          out.putNextEntry(new JarEntry(folder + "libKorrin.so/"));
          continue;
        }
        out.putNextEntry(new JarEntry(entry.getName()));
        out.write(content);
      }
    }
    Path cache = temp.resolve("cache");
    run("-Dbridges.cache.dir=" + cache).assertFailed(expected.replace("PLATFORM", PLATFORM));
    assertFalse(Files.exists(copyIn(cache, "libKorrin.so")), "a copy was placed");
  }

  /** The fallback folder's name for a user, which must not move from one release to the next. */
  @ParameterizedTest(name = "{0}")
  @CsvSource({"jdoe, jdoe", "Jürgen Müller, u1403b975b886ea7a", ".hidden, u1692419006a88aab", "a b, uc8687a08aa5d6ed2"})
  void namesTheFallbackFolderAsBefore(String user, String folder) {
    assertEquals(folder, CachePlace.userFolderName(user));
  }
}
