package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.HexFormat;
import java.util.List;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarFile;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A copy in the cache that is a link to the jar's very bytes elsewhere: a start loads a copy of its
 * own in the cache, never the link's target.
 */
class LinkedCopyJvmTest {
  private static final Path JAR = Paths.get(System.getProperty("loading.jar"));
  private static final String PROBE = System.getProperty("loading.probe");
  private static final String STANDIN = System.getProperty("loading.standin");
  private static final String PLATFORM = System.getProperty("loading.platform");
  private static final String VERSION = System.getProperty("loading.version");
  private static final String JAVA = Paths.get(System.getProperty("java.home"), "bin", "java").toString();

  @TempDir Path temp;

  private static byte[] jarCopy(String library) throws Exception {
    try (JarFile jar = new JarFile(JAR.toFile());
        InputStream in = jar.getInputStream(jar.getEntry("META-INF/native/" + PLATFORM + "/" + library))) {
      return in.readAllBytes();
    }
  }

  @Test
  void aCopyThatIsALinkIsReplacedNotLoadedThrough() throws Exception {
    Path cache = temp.resolve("cache");
    Path elsewhere = Files.createDirectories(temp.resolve("elsewhere"));
    List<String> libraries = List.of("libPallomet.so", "libKorrin.so");
    for (String library : libraries) {
      byte[] bytes = jarCopy(library);
      String hash = HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes)).substring(0, 16);
      Path copy = cache.resolve(VERSION).resolve(hash).resolve(library);
      Files.createDirectories(copy.getParent());
      Files.createSymbolicLink(copy, Files.write(elsewhere.resolve(library), bytes));
    }
    ProcessBuilder builder = new ProcessBuilder(JAVA, "-Dbridges.cache.dir=" + cache, "-cp", JAR + ":" + PROBE,
        "probe.LoadingProbe", STANDIN).redirectErrorStream(true);
    builder.environment().remove("LD_LIBRARY_PATH");
    Process process = builder.start();
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the probe JVM did not end");
    assertEquals(0, process.exitValue(), out);
    Set<Path> mapped = out.lines().filter(l -> l.startsWith("mapped ")).map(l -> Paths.get(l.substring(7)))
        .collect(Collectors.toSet());
    assertEquals(2, mapped.size(), out);
    for (Path file : mapped) {
      assertTrue(file.startsWith(cache), "loaded from outside the cache: " + file + "\n" + out);
      assertFalse(Files.isSymbolicLink(file), file + " is still a link");
      assertArrayEquals(jarCopy(file.getFileName().toString()), Files.readAllBytes(file));
    }
    for (String library : libraries) assertArrayEquals(jarCopy(library), Files.readAllBytes(elsewhere.resolve(library)));
  }
}
