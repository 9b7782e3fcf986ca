package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileTime;
import java.security.MessageDigest;
import java.time.Instant;
import java.time.temporal.ChronoUnit;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HexFormat;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Which builds a JVM loads with a test kit jar (this build's libraries and natives.list under the
 * JVM's platform folder) on its class path: fresh JVMs run the steps of probe.TestKitProbe, with no
 * java.library.path that holds a bridge.
 */
class TestBuildsJvmTest {
  // The bridges' classes alone, as the release jar is on Linux; and the loading tests' jar, whose
  // own Linux libraries stand for the real builds.
  private static final String BRIDGES = System.getProperty("loading.bridges");
  private static final String REAL = System.getProperty("loading.jar");
  private static final String TESTKIT = System.getProperty("loading.testkit");
  private static final String PROBE = System.getProperty("loading.testkitProbe");
  private static final String STANDIN = System.getProperty("loading.standin");
  private static final String VERSION = System.getProperty("loading.version");
  private static final String PLATFORM = System.getProperty("loading.platform");
  // The bridges' classes alone carry no version: their copies go to a folder of that name.
  private static final String VERSION_OF_CLASSES = "unversioned";
  private static final String JAVA = Paths.get(System.getProperty("java.home"), "bin", "java").toString();

  @TempDir Path temp;

  private List<String> run(String classPath, String options, String steps) throws Exception {
    List<String> command = new ArrayList<>(List.of(JAVA, "-Xcheck:jni", "-Dbridges.cache.dir=" + temp.resolve("cache")));
    if (!options.isBlank()) command.addAll(List.of(options.trim().split(" ")));
    String path = classPath.replace("bridges", BRIDGES).replace("real", REAL).replace("testkit", TESTKIT);
    command.addAll(List.of("-cp", path + ":" + PROBE, "probe.TestKitProbe"));
    for (String step : steps.trim().split(" ")) command.add(step.equals("standin") ? "standin:" + STANDIN : step);
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    for (String variable : List.of("JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "LD_LIBRARY_PATH")) {
      builder.environment().remove(variable);
    }
    Process process = builder.start();
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the probe JVM did not end");
    assertEquals(0, process.exitValue(), out);
    return out.lines().collect(Collectors.toList());
  }

  /**
   * Each row: the class path (bridges: the classes alone; real: with their own builds; testkit),
   * the JVM's options, the probe's steps (standin: the platform's own libraries, which the real
   * builds find loaded), and what its lines say: "real" and "test" for where each
   * bridge library loaded from, as the loader reports it and as its file lies in the cache.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "left on the class path, bridges first   | bridges:testkit | | available loaded | available false, not loaded",
    "left on the class path, test kit first  | testkit:bridges | | available loaded | available false, not loaded",
    "left beside the real builds             | testkit:real    | | standin available loaded | available true, real",
    "the switch, bridges first               | bridges:testkit | -Dbridges.testkit=true | available loaded | available true, test",
    "the switch, test kit first              | testkit:bridges | -Dbridges.testkit=true | available loaded | available true, test",
    "the switch beside the real builds       | real:testkit    | -Dbridges.testkit=true | available loaded | available true, test",
    "opened first                            | real:testkit    | | open available loaded | opened, available true, test",
    "opened after a bridge loaded            | real:testkit    | | standin available open loaded | available true, refused, real",
    "opened after a bridge loaded, switch on | real:testkit    | -Dbridges.testkit=true | available open loaded | available true, opened, test",
    "opened after a bridge failed to load    | bridges:testkit | | error available open loaded | error names the test kit, available false, refused, not loaded",
    "a test plan starts                      | bridges:testkit | | plan available loaded | plan chosen, available true, test",
    "a test plan starts beside the real builds | real:testkit  | | plan available loaded | plan chosen, available true, test",
    "a test plan starts, a path property set | bridges:testkit | -Dkorrin.library.path=/nowhere | plan available loaded | plan not chosen, available false, not loaded",
    "a test plan starts on a 32-bit Windows JVM | bridges:testkit | -Dos.name=Windows -Dos.arch=x86 | plan loaded | plan not chosen, not loaded",
  })
  void theTestBuildsLoadOnlyWhereChosen(String name, String classPath, String options, String steps, String expected)
      throws Exception {
    List<String> lines = run(classPath, options == null ? "" : options, steps);
    List<String> outcome = new ArrayList<>();
    for (String line : lines) {
      if (line.startsWith("available ") || line.startsWith("plan ") || line.startsWith("error ") || line.equals("opened")) {
        outcome.add(line);
      }
      if (line.startsWith("refused ")) {
        outcome.add("refused");
        assertEquals(line.contains("failed to load")
            ? "refused The bridges' PALLOMET library failed to load before the test platform was opened, and its class"
                + " stays unusable in this JVM: open the platform before the code under test first uses a bridge class,"
                + " or set -Dbridges.testkit=true in the test JVM."
            : "refused The bridges' PALLOMET library loaded from the real builds before the test platform was"
                + " opened, so the platform would script nothing that they reach: open the platform before the code under"
                + " test first uses a bridge class, or set -Dbridges.testkit=true in the test JVM.", line);
      }
    }
    List<String> loaded = lines.stream().filter(l -> l.startsWith("loaded ")).collect(Collectors.toList());
    assertEquals(2, loaded.size(), String.join("\n", lines));
    String from = null;
    for (String line : loaded) {
      String[] fields = line.split(" ");
      String where;
      if (fields[2].equals("null")) {
        where = "not loaded";
        assertEquals("null", fields[3], line);
      } else {
        // Test builds and real builds never share a folder, even where their bytes are the same.
        Path file = Paths.get(fields[2]);
        Path version = temp.resolve("cache").relativize(file).getName(0);
        boolean test = fields[3].equals("true");
        where = test ? "test" : "real";
        String bridges = classPath.contains("real") ? VERSION : VERSION_OF_CLASSES;
        assertEquals(bridges + (test ? "-testkit" : ""), version.toString(), line);
      }
      assertTrue(from == null || from.equals(where), String.join("\n", lines));
      from = where;
    }
    outcome.add(from);
    assertEquals(expected, String.join(", ", outcome), String.join("\n", lines));
  }

  /** Only a class of the test kit's own jar chooses its builds. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "the test kit's platform     | io.bridges.testkit.TestPlatform | chosen",
    "a class of the bridges jar  | korrin.Korrin                   | refused korrin.Korrin is not a class of the test kit's jar ",
    "a class of the probe's jar  | probe.TestKitProbe              | refused probe.TestKitProbe is not a class of the test kit's jar ",
  })
  void choosesOnlyByAClassOfTheTestKitsJar(String name, String anchor, String expected) throws Exception {
    List<String> lines = run("bridges:testkit", "", "choose:" + anchor);
    assertEquals(1, lines.size(), String.join("\n", lines));
    assertTrue(lines.get(0).startsWith(expected), lines.get(0));
  }

  /** A test JVM whose bridges would load the test kit's builds hears of those builds, never of a Windows JVM. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "a cache that cannot be made | | is a file, not a folder; remove it, or set bridges.cache.dir",
    "a platform the test kit has no builds for | -Dos.arch=aarch64 | The test kit's builds of the bridges were chosen in this JVM, and none of them serves it: os.name=Linux, os.arch=aarch64.",
  })
  void namesTheTestBuildsInItsErrors(String name, String options, String expected) throws Exception {
    Files.writeString(temp.resolve("cache"), "a file where the cache would go");
    List<String> lines = run("bridges:testkit", "-Dbridges.testkit=true " + (options == null ? "" : options), "failure");
    assertEquals(1, lines.size(), String.join("\n", lines));
    assertTrue(lines.get(0).startsWith("failure Cannot load the native library Korrin")
        || lines.get(0).startsWith("failure The test kit's"), lines.get(0));
    assertTrue(lines.get(0).contains(expected), lines.get(0));
    assertFalse(lines.get(0).contains("Windows JVM"), lines.get(0));
  }

  /**
   * A per-library path property in a test JVM (from JAVA_TOOL_OPTIONS or an IDE's run
   * configuration, say) loads the file it names: that is no test build, and open() refuses, naming
   * the property, whether the platform is opened first or the switch chose the test builds.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "opened first         |                        | standin open loaded      | null null",
    "the switch, then open | -Dbridges.testkit=true | standin available loaded open | FILE false",
  })
  void aPathPropertyIsNeverTakenForTheTestBuilds(String name, String options, String steps, String pallomet) throws Exception {
    Path file = Paths.get(STANDIN).resolveSibling("libPallomet.so");
    String property = "-Dpallomet.library.path=" + file;
    List<String> lines = run("real:testkit", property + (options == null ? "" : " " + options), steps);
    String refused = "refused " + property + " is set, so the bridges load the file it names and never the test kit's"
        + " builds: the test platform would script nothing that they reach. Remove it from the test JVM (look at"
        + " JAVA_TOOL_OPTIONS and the IDE's run configuration too).";
    assertTrue(lines.contains(refused), String.join("\n", lines));
    assertTrue(lines.contains("loaded PALLOMET " + pallomet.replace("FILE", file.toString())), String.join("\n", lines));
  }

  /** The test kit's way in loads what its own natives.list names, and nothing else. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "its own library     | load:BridgesTestKit | loaded-library ",
    "one it does not list | load:Elsewhere     | refused Cannot load the native library Elsewhere (libElsewhere.so). Tried: |   1. the test kit's copy META-INF/native/",
    "not a plain name    | load:../BridgesTestKit | refused Cannot load the test kit's library \"../BridgesTestKit\": not a plain library name",
  })
  void loadsOnlyWhatTheTestKitLists(String name, String step, String expected) throws Exception {
    List<String> lines = run("bridges:testkit", "", step);
    assertEquals(1, lines.size(), String.join("\n", lines));
    String line = lines.get(0);
    assertTrue(line.startsWith(expected), line);
    if (line.startsWith("loaded-library ")) {
      assertEquals(temp.resolve("cache").resolve(VERSION_OF_CLASSES + "-testkit"),
          Paths.get(line.substring(15)).getParent().getParent());
    } else if (step.equals("load:Elsewhere")) {
      assertTrue(line.endsWith("does not list libElsewhere.so"), line);
    }
  }

  /** A library listed to load first that does not load: the one error carries what it threw. */
  @Test
  void keepsTheCauseOfALibraryThatLoadsFirst() throws Exception {
    String folder = "META-INF/native/" + PLATFORM + "/";
    byte[] noLibrary = "not a library".getBytes(StandardCharsets.UTF_8);
    // Named so that run() rewrites nothing of its path.
    Path kit = temp.resolve("broken-kit.jar");
    try (JarFile in = new JarFile(TESTKIT); JarOutputStream out = new JarOutputStream(Files.newOutputStream(kit))) {
      for (JarEntry entry : Collections.list(in.entries())) {
        byte[] bytes;
        try (InputStream read = in.getInputStream(entry)) {
          bytes = read.readAllBytes();
        }
        if (entry.getName().equals(folder + "libwin32standin.so")) bytes = noLibrary;
        if (entry.getName().equals(folder + "natives.list")) {
          String digest = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(noLibrary));
          bytes = new String(bytes, StandardCharsets.UTF_8)
              .replaceAll("(?m)^libwin32standin\\.so \\d+ [0-9a-f]{64}", "libwin32standin.so " + noLibrary.length + " " + digest)
              .getBytes(StandardCharsets.UTF_8);
        }
        out.putNextEntry(new JarEntry(entry.getName()));
        out.write(bytes);
      }
    }
    List<String> lines = run("bridges:" + kit, "", "load:BridgesTestKit");
    // The JVM may warn about the bytes it tried to load; the probe's own line is the one that counts.
    List<String> refused = lines.stream().filter(l -> l.startsWith("refused ")).collect(Collectors.toList());
    assertEquals(1, refused.size(), String.join("\n", lines));
    String line = refused.get(0);
    assertTrue(line.contains(": libwin32standin.so, which loads first, does not load from "), line);
    assertTrue(line.endsWith(" | suppressed: java.lang.UnsatisfiedLinkError"), line);
  }

  /**
   * An older version's folders of both kinds, unused for 31 days: a start of the test builds removes
   * the test kit's, a start of the real builds the bridges' own, and neither touches the other's.
   */
  @Test
  void eachKindOfStartSweepsOnlyItsOwnOlderFolders() throws Exception {
    Path cache = temp.resolve("cache");
    Path testKit = unusedFolder(cache.resolve("0.9.0-testkit"));
    Path real = unusedFolder(cache.resolve("0.9.0"));
    run("real:testkit", "-Dbridges.testkit=true", "available loaded");
    assertFalse(Files.exists(testKit), "the test kit's old folder stays");
    assertTrue(Files.exists(real), "a test kit start removed the real builds' copies");

    unusedFolder(testKit);
    run("real", "", "standin available loaded");
    assertFalse(Files.exists(real), "the real builds' old folder stays");
    assertTrue(Files.exists(testKit), "a real start removed the test kit's copies");
  }

  // A version folder as the loader leaves it, with one copy, every time 31 days old.
  private static Path unusedFolder(Path version) throws Exception {
    Path copies = Files.createDirectories(version.resolve("0123456789abcdef"));
    Files.writeString(version.resolve(".bridges-copies"), "# the loader's\nlibKorrin.so\n");
    Files.writeString(version.resolve(".lock"), "");
    Files.write(copies.resolve("libKorrin.so"), new byte[100]);
    Files.writeString(copies.resolve(".lock"), "");
    FileTime old = FileTime.from(Instant.now().minus(31, ChronoUnit.DAYS));
    try (Stream<Path> all = Files.walk(version)) {
      for (Path p : all.collect(Collectors.toList())) Files.setLastModifiedTime(p, old);
    }
    return version;
  }
}
