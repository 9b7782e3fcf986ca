package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The bridges packaged as applications package them: behind a class loader of jar: URLs, nested in
 * an executable jar, unpacked into a class folder, shaded into the application's jar, linked into a
 * run-time image. The natives come from where the bridges' classes came from, and from nowhere
 * else; a stranger's files under the same names never load.
 */
class PackagingJvmTest {
  private static final Path JAR = Paths.get(System.getProperty("loading.jar"));
  private static final Path TESTKIT = Paths.get(System.getProperty("loading.testkit"));
  private static final Path PROBE = Paths.get(System.getProperty("loading.probe"));
  private static final String STANDIN = System.getProperty("loading.standin");
  private static final String PLATFORM = System.getProperty("loading.platform");
  private static final String VERSION = System.getProperty("loading.version");
  private static final Path JAVA_HOME = Paths.get(System.getProperty("java.home"));
  private static final List<String> LIBRARIES = List.of("libPallomet.so", "libKorrin.so");

  @TempDir Path temp;

  private record Run(int status, String out) {
    Set<Path> mapped() {
      return out.lines().filter(l -> l.startsWith("mapped ")).map(l -> Paths.get(l.substring(7)))
          .collect(Collectors.toCollection(TreeSet::new));
    }
  }

  private Run run(Path java, List<String> arguments) throws Exception {
    List<String> command = new ArrayList<>(List.of(java.toString(), "-Xcheck:jni", "-Dbridges.cache.dir=" + cache()));
    command.addAll(arguments);
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    for (String variable : List.of("JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "LD_LIBRARY_PATH")) {
      builder.environment().remove(variable);
    }
    builder.directory(Files.createDirectories(temp.resolve("work")).toFile());
    Process process = builder.start();
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the probe JVM did not end");
    return new Run(process.exitValue(), out);
  }

  private Run run(String... arguments) throws Exception {
    return run(JAVA_HOME.resolve("bin").resolve("java"), List.of(arguments));
  }

  private Path cache() {
    return temp.resolve("cache");
  }

  private static byte[] entry(Path jar, String name) throws IOException {
    try (JarFile file = new JarFile(jar.toFile()); InputStream in = file.getInputStream(file.getJarEntry(name))) {
      return in.readAllBytes();
    }
  }

  private static String sha256(byte[] content) throws Exception {
    return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(content));
  }

  /** The copies that a start from the bridges jar places, for this build's libraries. */
  private Set<Path> copies(String versionFolder) throws Exception {
    Set<Path> copies = new TreeSet<>();
    for (String library : LIBRARIES) {
      byte[] content = entry(JAR, "META-INF/native/" + PLATFORM + "/" + library);
      copies.add(cache().resolve(versionFolder).resolve(sha256(content).substring(0, 16)).resolve(library));
    }
    return copies;
  }

  /** The entries of jars as one map, the first jar's entry winning, as a shading plugin merges them. */
  private static Map<String, byte[]> entries(Path... jars) throws IOException {
    Map<String, byte[]> entries = new LinkedHashMap<>();
    for (Path jar : jars) {
      try (JarFile file = new JarFile(jar.toFile())) {
        for (JarEntry entry : Collections.list(file.entries())) {
          if (entry.isDirectory() || entries.containsKey(entry.getName())) continue;
          try (InputStream in = file.getInputStream(entry)) {
            entries.put(entry.getName(), in.readAllBytes());
          }
        }
      }
    }
    return entries;
  }

  private static Path write(Path jar, Map<String, byte[]> entries) throws IOException {
    try (OutputStream file = Files.newOutputStream(jar); JarOutputStream out = new JarOutputStream(file)) {
      for (Map.Entry<String, byte[]> entry : entries.entrySet()) {
        out.putNextEntry(new JarEntry(entry.getKey()));
        out.write(entry.getValue());
      }
    }
    return jar;
  }

  private static Path unpack(Path jar, Path folder) throws IOException {
    for (Map.Entry<String, byte[]> entry : entries(jar).entrySet()) {
      Path file = folder.resolve(entry.getKey());
      Files.createDirectories(file.getParent());
      Files.write(file, entry.getValue());
    }
    return folder;
  }

  /**
   * A stranger's jar whose platform folder lists libraries of the bridges' names, and holds the
   * other library's bytes under each name: loaded, each would map under a name it does not stand for.
   */
  private Path strangersJar() throws Exception {
    String folder = "META-INF/native/" + PLATFORM + "/";
    Map<String, byte[]> entries = new LinkedHashMap<>();
    StringBuilder list = new StringBuilder();
    for (int i = 0; i < LIBRARIES.size(); i++) {
      byte[] other = entry(JAR, folder + LIBRARIES.get(1 - i));
      entries.put(folder + LIBRARIES.get(i), other);
      list.append(LIBRARIES.get(i)).append(' ').append(other.length).append(' ').append(sha256(other)).append('\n');
    }
    entries.put(folder + "natives.list", list.toString().getBytes(StandardCharsets.UTF_8));
    return write(temp.resolve("stranger.jar"), entries);
  }

  /** An executable jar with the bridges jar and the probe's under BOOT-INF/lib/. */
  private Path executableJar() throws IOException {
    Map<String, byte[]> entries = new LinkedHashMap<>();
    entries.put("BOOT-INF/lib/bridges.jar", Files.readAllBytes(JAR));
    entries.put("BOOT-INF/lib/probe.jar", Files.readAllBytes(PROBE));
    return write(temp.resolve("app.jar"), entries);
  }

  private static String url(Path path) {
    return path.toUri().toString();
  }

  /**
   * Each row: how the application holds the bridges, and what the start ends in: the copies of the
   * bridges jar's own libraries loaded, or the error's words.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "a class loader of jar: URLs                 | loads",
    "an unpacked class folder                    | loads",
    "a shaded jar                                | loads",
    "a stranger's jar first, then jar: URLs      | loads",
    "a stranger's jar first, then a class folder | loads",
    "nested in an executable jar, jar:file:      | loads",
    "nested in an executable jar, jar:nested:    | loads",
    "a class loader of another scheme            | and the loader reads natives only from jar:, file: and jrt: URLs, not from bundle: URLs",
    "a class loader that shows the class file elsewhere | , so the loader cannot tell where the natives beside it are",
  })
  void loadsTheNativesBesideTheClasses(String packaging, String outcome) throws Exception {
    String launch = "probe.PackagedLaunch";
    Run run;
    switch (packaging) {
      case "a class loader of jar: URLs":
        run = run("-cp", PROBE.toString(), launch, "urls", STANDIN, "jar:" + url(JAR) + "!/", "jar:" + url(PROBE) + "!/");
        break;
      case "an unpacked class folder":
        run = run("-cp", unpack(JAR, temp.resolve("classes")) + ":" + PROBE, "probe.LoadingProbe", STANDIN);
        break;
      case "a shaded jar":
        run = run("-cp", write(temp.resolve("shaded.jar"), entries(PROBE, JAR)).toString(), "probe.LoadingProbe", STANDIN);
        break;
      case "a stranger's jar first, then jar: URLs":
        run = run("-cp", PROBE.toString(), launch, "urls", STANDIN, "jar:" + url(strangersJar()) + "!/",
            "jar:" + url(JAR) + "!/", "jar:" + url(PROBE) + "!/");
        break;
      case "a stranger's jar first, then a class folder":
        run = run("-cp", PROBE.toString(), launch, "urls", STANDIN, url(strangersJar()),
            url(unpack(JAR, temp.resolve("classes"))), url(PROBE));
        break;
      case "nested in an executable jar, jar:file:":
        run = run("-cp", PROBE.toString(), launch, "nested", "jar-file", STANDIN, executableJar().toString());
        break;
      case "nested in an executable jar, jar:nested:":
        run = run("-cp", PROBE.toString(), launch, "nested", "jar-nested", STANDIN, executableJar().toString());
        break;
      case "a class loader of another scheme":
        run = run("-cp", PROBE.toString(), launch, "nested", "bundle", STANDIN, executableJar().toString());
        break;
      case "a class loader that shows the class file elsewhere":
        // A stranger's jar, last, with the loader's class file and natives beside it, where this
        // class loader finds resources.
        Map<String, byte[]> stranger = entries(strangersJar());
        stranger.put("io/bridges/loading/NativeJar.class", entry(JAR, "io/bridges/loading/NativeJar.class"));
        Map<String, byte[]> app = entries(executableJar());
        app.put("BOOT-INF/lib/stranger.jar", Files.readAllBytes(write(temp.resolve("stranger-classes.jar"), stranger)));
        run = run("-cp", PROBE.toString(), launch, "nested", "jar-file-resources-last", STANDIN,
            write(temp.resolve("app-stranger.jar"), app).toString());
        break;
      default:
        throw new AssertionError(packaging);
    }
    if (outcome.equals("loads")) {
      assertEquals(0, run.status(), run.out());
      assertEquals(copies(VERSION), run.mapped(), run.out());
    } else {
      assertNotEquals(0, run.status(), run.out());
      assertTrue(run.out().contains(outcome), run.out());
      assertEquals(Set.of(), run.mapped(), run.out());
    }
  }

  /**
   * A modular application that requires both modules, linked into a run-time image without JUnit,
   * scripts a printer through the test kit's builds, which the loader reads from the image.
   */
  @Test
  void aRunTimeImageOfAModularApplicationLoadsTheTestBuilds() throws Exception {
    Path sources = Files.createDirectories(temp.resolve("app-src").resolve("app"));
    Files.writeString(sources.getParent().resolve("module-info.java"), "module app { requires io.bridges.testkit; }\n");
    Files.writeString(sources.resolve("Main.java"), String.join("\n",
        "package app;",
        "import io.bridges.testkit.TestPlatform;",
        "import pallomet.Pallomet;",
        "public final class Main {",
        "  public static void main(String[] args) {",
        "    try (TestPlatform platform = TestPlatform.open()) {",
        "      platform.addPrinter(\"Office\");",
        "      platform.setDefaultPrinter(\"Office\");",
        "      platform.addJob(\"Office\", \"Report\", 0);",
        "      int printer = Pallomet.openPrinter(Pallomet.getDefaultPrinter());",
        "      System.out.println(\"printer \" + Pallomet.getDefaultPrinter() + \" jobs \" + Pallomet.getNumJobs(printer));",
        "      Pallomet.closePrinter(printer);",
        "    }",
        "    System.out.println(\"modules \" + ModuleLayer.boot().findModule(\"org.junit.jupiter.api\").isPresent());",
        "  }",
        "}", ""));
    Path classes = temp.resolve("app-classes");
    String modules = JAR + ":" + TESTKIT;
    exec(JAVA_HOME.resolve("bin").resolve("javac").toString(), "-d", classes.toString(), "--module-path", modules,
        sources.getParent().resolve("module-info.java").toString(), sources.resolve("Main.java").toString());
    Path image = temp.resolve("image");
    exec(JAVA_HOME.resolve("bin").resolve("jlink").toString(), "--module-path",
        JAVA_HOME.resolve("jmods") + ":" + modules + ":" + classes, "--add-modules", "app", "--output", image.toString());
    Run run = run(image.resolve("bin").resolve("java"), List.of("-m", "app/app.Main"));
    assertEquals(0, run.status(), run.out());
    assertEquals(List.of("printer Office jobs 1", "modules false"), run.out().lines().collect(Collectors.toList()));
    assertTrue(Files.isRegularFile(cache().resolve(VERSION + "-testkit")
        .resolve(sha256(entry(TESTKIT, "META-INF/native/" + PLATFORM + "/libPallomet.so")).substring(0, 16))
        .resolve("libPallomet.so")), "the test build's copy is not in the cache");

    // A platform that the modules carry nothing for: the image says "not found" its own way.
    boolean x64 = PLATFORM.equals("linux-x86-64");
    Run other = run(image.resolve("bin").resolve("java"), List.of("-Dos.arch=" + (x64 ? "i386" : "amd64"), "-m", "app/app.Main"));
    assertNotEquals(0, other.status(), other.out());
    assertTrue(other.out().contains("1. the test kit's copy: the test kit's jar jrt:/io.bridges.testkit/ carries none for "
        + (x64 ? "linux-x86\n" : "linux-x86-64\n")), other.out());
  }

  private static void exec(String... command) throws Exception {
    Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(300, TimeUnit.SECONDS), "did not end: " + command[0]);
    assertEquals(0, process.exitValue(), String.join(" ", command) + "\n" + out);
  }

  /**
   * Two jars of one version whose lists claim one digest for different bytes (a stale or
   * hand-edited build): the second start leaves the first one's copy as it is and places its own in
   * the next folder, so that no start loads the other jar's bytes, however the starts interleave.
   * Many JVMs of both at once each map their own jar's bytes, read through /proc/self/map_files.
   */
  @Test
  void twoJarsThatClaimOneDigestNeverLoadEachOthersBytes() throws Exception {
    // The same size, one byte apart where no loader looks: the compiler's note in .comment.
    String folder = "META-INF/native/" + PLATFORM + "/";
    Map<String, byte[]> entries = entries(JAR);
    byte[] korrin = entries.get(folder + "libKorrin.so").clone();
    int note = indexOf(korrin, "GCC: (".getBytes(StandardCharsets.US_ASCII));
    assertTrue(note > 0, "no compiler's note in libKorrin.so");
    korrin[note + 4] = (byte) '[';
    entries.put(folder + "libKorrin.so", korrin);
    Path other = write(temp.resolve("bridges-other.jar"), entries);
    Path copy = copies(VERSION).stream().filter(p -> p.endsWith("libKorrin.so")).findFirst().orElseThrow();
    Path next = copy.getParent().resolveSibling(copy.getParent().getFileName() + "-2").resolve("libKorrin.so");

    Run first = run("-cp", JAR + ":" + PROBE, "probe.LoadingProbe", STANDIN);
    assertEquals(0, first.status(), first.out());
    Object placed = Files.readAttributes(copy, "unix:ino");
    Run second = run("-cp", other + ":" + PROBE, "probe.LoadingProbe", STANDIN);
    assertEquals(0, second.status(), second.out());
    assertTrue(second.mapped().contains(next), second.out());
    assertEquals(placed, Files.readAttributes(copy, "unix:ino"), "the first jar's copy was replaced");
    assertArrayEquals(entry(JAR, folder + "libKorrin.so"), Files.readAllBytes(copy));
    assertArrayEquals(korrin, Files.readAllBytes(next));

    String own = sha256(entry(JAR, folder + "libKorrin.so"));
    String others = sha256(korrin);
    for (int round = 0; round < 5; round++) {
      deleteTree(cache());
      List<Process> processes = new ArrayList<>();
      List<String> expected = new ArrayList<>();
      for (int i = 0; i < 12; i++) {
        Path jar = i % 2 == 0 ? JAR : other;
        processes.add(new ProcessBuilder(JAVA_HOME.resolve("bin").resolve("java").toString(),
            "-Dbridges.cache.dir=" + cache(), "-Dprobe.digests=true", "-cp", jar + ":" + PROBE, "probe.LoadingProbe", STANDIN)
            .redirectErrorStream(true).start());
        expected.add(i % 2 == 0 ? own : others);
      }
      for (int i = 0; i < processes.size(); i++) {
        String out = new String(processes.get(i).getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(processes.get(i).waitFor(120, TimeUnit.SECONDS), "a probe JVM did not end");
        assertEquals(0, processes.get(i).exitValue(), out);
        String digest = out.lines().filter(l -> l.startsWith("digest ") && l.endsWith("/libKorrin.so"))
            .map(l -> l.split(" ")[1]).findFirst().orElseThrow(() -> new AssertionError(out));
        assertEquals(expected.get(i), digest, "round " + round + ", JVM " + i + " mapped the other jar's bytes:\n" + out);
      }
    }
  }

  private static int indexOf(byte[] content, byte[] part) {
    outer:
    for (int i = 0; i + part.length <= content.length; i++) {
      for (int j = 0; j < part.length; j++) if (content[i + j] != part[j]) continue outer;
      return i;
    }
    return -1;
  }

  private static void deleteTree(Path top) throws IOException {
    if (!Files.exists(top)) return;
    try (var all = Files.walk(top)) {
      for (Path p : all.sorted(Collections.reverseOrder()).collect(Collectors.toList())) Files.delete(p);
    }
  }
}
