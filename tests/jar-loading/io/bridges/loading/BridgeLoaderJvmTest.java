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
import java.util.HexFormat;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarFile;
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
    command.addAll(List.of(options));
    command.addAll(List.of("-cp", JAR + ":" + PROBE, "probe.LoadingProbe", STANDIN));
    ProcessBuilder builder = new ProcessBuilder(command);
    for (String variable : List.of("JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "LD_LIBRARY_PATH")) {
      builder.environment().remove(variable);
    }
    builder.environment().put("XDG_CACHE_HOME", home.toString());
    builder.environment().put("LC_ALL", "C.UTF-8");
    return builder.start();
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

  private static byte[] jarCopy(String library) throws IOException {
    try (JarFile jar = new JarFile(JAR.toFile());
        InputStream in = jar.getInputStream(jar.getEntry("META-INF/native/" + PLATFORM + "/" + library))) {
      return in.readAllBytes();
    }
  }

  /** Where the loader places a library's copy inside a cache folder. */
  private static Path copyIn(Path cache, String library) throws Exception {
    String hash = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(jarCopy(library)));
    return cache.resolve(VERSION).resolve(hash.substring(0, 16)).resolve(library);
  }

  private static Path[] copiesIn(Path cache) throws Exception {
    return new Path[] {copyIn(cache, LIBRARIES.get(0)), copyIn(cache, LIBRARIES.get(1))};
  }

  private static Set<String> names(Path folder) throws IOException {
    try (Stream<Path> files = Files.list(folder)) {
      return files.map(f -> f.getFileName().toString()).collect(Collectors.toCollection(TreeSet::new));
    }
  }

  /** Each copy is the jar's, alone in its folder but for the lock that placing it takes. */
  private static void assertPlaced(Path cache) throws Exception {
    for (String library : LIBRARIES) {
      Path copy = copyIn(cache, library);
      assertArrayEquals(jarCopy(library), Files.readAllBytes(copy), library);
      assertEquals(Set.of(library, ".lock"), names(copy.getParent()));
    }
  }

  private static Object identity(Path file) throws IOException {
    BasicFileAttributes attributes = Files.readAttributes(file, BasicFileAttributes.class);
    return List.of(attributes.fileKey(), attributes.lastModifiedTime());
  }

  @Test
  void extractsIntoTheUsersCacheOnceThenReusesTheCopy() throws Exception {
    Path cache = home.resolve("io.bridges");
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

  @Test
  void replacesACorruptedCopy() throws Exception {
    Path cache = temp.resolve("cache");
    Path[] copies = copiesIn(cache);
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copies);
    for (Path copy : copies) {
      byte[] bytes = Files.readAllBytes(copy);
      bytes[bytes.length / 2] ^= 1;
      Files.write(copy, bytes);
    }
    run("-Dbridges.cache.dir=" + cache).assertLoaded(copies);
    assertPlaced(cache);
  }

  @Test
  void jvmsStartingTogetherAllLoadOneCopy() throws Exception {
    Path cache = temp.resolve("cache");
    List<Process> processes = new ArrayList<>();
    for (int i = 0; i < 8; i++) processes.add(launch("-Dbridges.cache.dir=" + cache));
    Path[] copies = copiesIn(cache);
    for (Process process : processes) finish(process).assertLoaded(copies);
    assertPlaced(cache);
  }

  /** Cache folders that the loader must not use; each is set up as the case says, from the root. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "under a regular file            | Not a directory",
    "version folder others can write | is writable by others than its owner",
    "version folder is a link        | is not a folder",
    "hash folder of another user     | belongs to nobody, not to",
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
        Files.createDirectories(version, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        Files.setPosixFilePermissions(version, PosixFilePermissions.fromString("rwxrwxrwx"));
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
    assertFalse(Files.exists(korrin), "a copy was placed in a folder that was refused");
  }

  @Test
  void fallsBackToTheLibraryPathWhenTheCacheCannotBeUsed() throws Exception {
    Path libraries = Files.createDirectories(temp.resolve("libraries"));
    for (String library : LIBRARIES) Files.write(libraries.resolve(library), jarCopy(library));
    Files.writeString(temp.resolve("file"), "");
    run("-Dbridges.cache.dir=" + temp.resolve("file").resolve("cache"), "-Djava.library.path=" + libraries)
        .assertLoaded(libraries.resolve(LIBRARIES.get(0)), libraries.resolve(LIBRARIES.get(1)));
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
}
