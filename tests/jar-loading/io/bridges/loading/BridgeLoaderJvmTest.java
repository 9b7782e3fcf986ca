package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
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

  /** What a probe JVM did. */
  record Run(int status, String out, String err) {
    List<Path> mapped() {
      return out.lines().filter(l -> l.startsWith("mapped ")).map(l -> Paths.get(l.substring(7))).collect(Collectors.toList());
    }

    Run assertLoaded(Path... expected) {
      assertEquals(0, status, err);
      assertEquals(Set.of(expected), Set.copyOf(mapped()), out);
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

  private Process launch(String... options) throws IOException {
    List<String> command = new ArrayList<>(List.of(JAVA, "-Xcheck:jni"));
    if (asWindows) command.addAll(List.of("-Dos.name=Windows 10", "-Dos.arch=x86"));
    command.addAll(List.of(options));
    command.addAll(List.of("-cp", (asWindows ? windowsJar() : JAR) + ":" + PROBE, "probe.LoadingProbe", STANDIN));
    ProcessBuilder builder = new ProcessBuilder(command);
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
      for (String dll : List.of("Pallomet.dll", "Korrin.dll")) {
        out.putNextEntry(new JarEntry("META-INF/native/win32-x86/" + dll));
        out.write(jarCopy(dll));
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

  /** Where the loader places a library's copy inside a cache folder. */
  private static Path copyIn(Path cache, String library) throws Exception {
    return copyIn(cache, library, 1);
  }

  /** The same in the folder that takes the copy when the ones before it cannot. */
  private static Path copyIn(Path cache, String library, int folder) throws Exception {
    String hash = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(jarCopy(library)));
    String name = hash.substring(0, 16) + (folder == 1 ? "" : "-" + folder);
    return cache.resolve(VERSION).resolve(name).resolve(library);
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
    run().assertLoaded(copies);
    assertPlaced(cache);
    assertEquals(Set.of(VERSION), names(cache));
    Object first = identity(copies[0]);

    run().assertLoaded(copies);
    assertEquals(first, identity(copies[0]), "the second start rewrote the copy");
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

  /** A damaged copy is replaced where it lies, or else in the next copy folder (the number given). */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "one byte changed               | 1",
    "emptied                        | 1",
    "the other library in its place | 1",
    // A copy that nothing can be moved over, as on Windows while another process has it loaded.
    "a folder in its place          | 2",
  })
  void replacesADamagedCopy(String how, int folder) throws Exception {
    Path cache = temp.resolve("cache");
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache));
    damage(copiesIn(cache), how);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache, folder));
    assertPlaced(cache, folder);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copiesIn(cache, folder));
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
    for (Process process : processes) finish(process).assertLoaded(copies);
    assertPlaced(cache);
  }

  /** Cache folders that the loader must not use; each is set up as the case says, from the root. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "under a regular file            | Not a directory",
    "version folder others can write | is writable by others than its owner",
    "version folder its group can write | is writable by others than its owner",
    "version folder only others can write | is writable by others than its owner",
    // A RuntimeException on the way, from a path that the JVM's encoding cannot hold.
    "named outside the locale's encoding | InvalidPathException: Malformed input or input contains unmappable characters",
    "version folder is a link        | is not a folder",
    "hash folder of another user     | belongs to nobody, not to",
    "no copy folder can take a copy  | could take a good copy of libKorrin.so; the last failed with",
  })
  void refusesACacheFolderItCannotTrust(String setUp, String cause) throws Exception {
    Path cache = temp.resolve("cache");
    Path korrin = copyIn(cache, "libKorrin.so");
    Path version = cache.resolve(VERSION);
    switch (setUp) {
      case "under a regular file":
        // Not a matter of permissions, which the root would pass: no folder can be made there.
        Files.writeString(temp.resolve("file"), "");
        cache = temp.resolve("file").resolve("cache");
        break;
      case "version folder others can write":
      case "version folder its group can write":
      case "version folder only others can write":
        Files.createDirectories(version, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        String permissions = setUp.contains("group") ? "rwxrwx---" : setUp.contains("only") ? "rwx---rwx" : "rwxrwxrwx";
        Files.setPosixFilePermissions(version, PosixFilePermissions.fromString(permissions));
        break;
      case "no copy folder can take a copy":
        for (int folder = 1; folder <= 8; folder++) {
          Files.writeString(Files.createDirectories(copyIn(cache, "libKorrin.so", folder)).resolve("in the way"), "");
        }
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
        UserPrincipal nobody = cache.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody");
        try {
          Files.setOwner(korrin.getParent(), nobody);
        } catch (IOException e) {
          assumeTrue(false, "only the root can give a folder away: " + e);
        }
        break;
      default:
        throw new AssertionError(setUp);
    }
    run("-Dbridges.cache.dir=" + cache).assertFailed(
        "UnsatisfiedLinkError: Cannot load the native library Korrin (libKorrin.so). Tried:",
        "1. the jar's copy META-INF/native/" + PLATFORM + "/libKorrin.so: cannot extract it: ",
        cause,
        "2. System.loadLibrary(\"Korrin\") on java.library.path=",
        "Setting korrin.library.path to the library's file loads that file instead.",
        "The bridges need a 32-bit Windows JVM; this JVM is os.name=Linux");
    assertFalse(Files.isRegularFile(korrin), "a copy was placed in a folder that was refused");
  }

  /** The jar's copy comes before java.library.path, which serves only when the cache cannot be used. */
  @ParameterizedTest(name = "cache usable: {0}")
  @ValueSource(booleans = {true, false})
  void fallsBackToTheLibraryPathWhenTheCacheCannotBeUsed(boolean usable) throws Exception {
    Path libraries = Files.createDirectories(temp.resolve("libraries"));
    for (String library : LIBRARIES) Files.write(libraries.resolve(library), jarCopy(library));
    Files.writeString(temp.resolve("file"), "");
    Path cache = usable ? temp.resolve("cache") : temp.resolve("file").resolve("cache");
    run("-Dbridges.cache.dir=" + cache, "-Djava.library.path=" + libraries).assertLoaded(usable
        ? copiesIn(cache)
        : new Path[] {libraries.resolve(LIBRARIES.get(0)), libraries.resolve(LIBRARIES.get(1))});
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
    "program data folder is a link        | C      | is not a folder",
    "no program data                     | C       | there is no %ProgramData% to fall back on",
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
      case "no program data":
        environment.put("ProgramData", null);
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
    }
  }

  @Test
  void loadsTheFilesThatThePropertiesName() throws Exception {
    Path libraries = Files.createDirectories(temp.resolve("vorgegeben ü 日本"));
    for (String library : LIBRARIES) Files.write(libraries.resolve(library), jarCopy(library));
    Path cache = temp.resolve("cache");
    Path pallomet = libraries.resolve("libPallomet.so");
    Path korrin = libraries.resolve("libKorrin.so");
    run("-Dbridges.cache.dir=" + cache, "-Dpallomet.library.path=" + pallomet, "-Dkorrin.library.path=" + korrin)
        .assertLoaded(pallomet, korrin);
    assertFalse(Files.exists(cache), "the jar's copy was extracted as well");
  }

  @Test
  void triesNothingElseWhenThePropertyNamesNoLibrary() throws Exception {
    Path cache = temp.resolve("cache");
    Path missing = temp.resolve("nowhere").resolve("libKorrin.so");
    run("-Dbridges.cache.dir=" + cache, "-Dkorrin.library.path=" + missing).assertFailed(
        "Cannot load the native library Korrin (libKorrin.so). Tried:\n"
            + "  1. the file that korrin.library.path names, " + missing + ": ",
        "Nothing else is tried while korrin.library.path is set.");
    assertFalse(Files.exists(cache), "the jar's copy was extracted");
  }

  @Test
  void namesTheJvmWhenItIsNotA32BitWindowsOne() throws Exception {
    String javaHome = System.getProperty("java.home");
    Run run = run("-Dbridges.cache.dir=" + temp.resolve("cache"), "-Dos.name=Windows 11", "-Dos.arch=amd64");
    run.assertFailed(
        "Cannot load the native library Korrin (libKorrin.so). Tried:\n"
            + "  1. the jar's copy: the jar carries no library for this platform\n"
            + "  2. System.loadLibrary(\"Korrin\") on java.library.path=",
        "\nThe bridges need a 32-bit Windows JVM; this JVM is os.name=Windows 11, os.arch=amd64, java.home="
            + javaHome + ".");
  }

  @ParameterizedTest(name = "{0} {1}")
  @CsvSource(nullValues = "none", value = {
    "Windows 10, x86, win32-x86",
    "Windows Server 2019, x86, win32-x86",
    "Windows 11, amd64, none",
    "Windows 11, aarch64, none",
    "Linux, amd64, linux-x86-64",
    "Linux, i386, linux-x86",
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
          + ", java.home=/some/jvm.", note);
    }
  }

  @Test
  void hashesAsTheJdkDoesAcrossBlockBoundaries() throws Exception {
    // Lengths around the 64-byte block and the 56-byte mark where the length spills into a block of its own.
    byte[] data = new byte[300];
    new java.util.Random(7).nextBytes(data);
    MessageDigest jdk = MessageDigest.getInstance("SHA-256");
    for (int length = 0; length <= data.length; length++) {
      byte[] message = java.util.Arrays.copyOf(data, length);
      assertEquals(HexFormat.of().formatHex(jdk.digest(message)), Sha256.hex(message), "length " + length);
    }
  }
}
