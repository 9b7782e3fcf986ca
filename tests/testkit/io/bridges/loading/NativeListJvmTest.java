package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.Collections;
import java.util.HexFormat;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A bridges jar whose natives.list is not as the build writes it: the load ends in the loader's
 * UnsatisfiedLinkError, naming the offending entry, and writes nothing that the list names
 * wrongly. Each case runs the loader afresh in a class loader of its own, over a copy of the
 * bridges' classes with a platform folder of this test's making, for a library that
 * java.library.path lacks.
 */
class NativeListJvmTest {
  private static final String FOLDER = "META-INF/native/" + BridgeLoader.platform(
      System.getProperty("os.name"), System.getProperty("os.arch")) + "/";
  private static final byte[] LIBRARY = "not a library".getBytes(StandardCharsets.US_ASCII);
  private static final byte[] FIRST = "not a library either".getBytes(StandardCharsets.US_ASCII);

  @TempDir Path dir;

  private static String sha256(byte[] content) throws Exception {
    return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(content));
  }

  /** A list's line for a file, as the build writes it. */
  private static String line(String name, byte[] content) throws Exception {
    return name + " " + content.length + " " + sha256(content);
  }

  private static void put(JarOutputStream jar, String name, byte[] content) throws IOException {
    jar.putNextEntry(new JarEntry(name));
    jar.write(content);
    jar.closeEntry();
  }

  /** The bridges' classes, with the list and the files in the platform folder. */
  private Path bridgesJar(String list, String... files) throws Exception {
    Path classes = Paths.get(BridgeLoader.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    Path copy = dir.resolve("bridges.jar");
    try (JarFile from = new JarFile(classes.toFile());
        OutputStream out = Files.newOutputStream(copy);
        JarOutputStream jar = new JarOutputStream(out)) {
      for (JarEntry entry : Collections.list(from.entries())) {
        if (entry.isDirectory() || entry.getName().startsWith("META-INF/native/")) continue;
        try (InputStream in = from.getInputStream(entry)) {
          put(jar, entry.getName(), in.readAllBytes());
        }
      }
      put(jar, FOLDER + "natives.list", list.getBytes(StandardCharsets.UTF_8));
      for (String file : files) put(jar, FOLDER + file, file.equals("libFirst.so") ? FIRST : LIBRARY);
    }
    return copy;
  }

  /** Runs the loader of that jar for libLib.so; returns the error's message. */
  private String loadFails(Path jar) throws Exception {
    String cache = System.getProperty("bridges.cache.dir");
    System.setProperty("bridges.cache.dir", dir.resolve("cache").toString());
    try (URLClassLoader loader = new URLClassLoader(new URL[] {jar.toUri().toURL()}, null)) {
      Method load = loader.loadClass(BridgeLoader.class.getName()).getDeclaredMethod("load", String.class, String.class, Class.class);
      load.setAccessible(true);
      InvocationTargetException e = assertThrows(InvocationTargetException.class, () -> load.invoke(null, "Lib", "lib.library.path", null));
      assertTrue(e.getCause() instanceof UnsatisfiedLinkError, String.valueOf(e.getCause()));
      return e.getCause().getMessage();
    } finally {
      if (cache == null) {
        System.clearProperty("bridges.cache.dir");
      } else {
        System.setProperty("bridges.cache.dir", cache);
      }
    }
  }

  /**
   * Each row: the list's lines ("|" between lines; LIB and FIRST stand for the lines that the build
   * writes for libLib.so and libFirst.so, SHA and CAPS for libLib.so's digest, CR for a carriage
   * return), the files in the folder, and what the error says of the jar's copy.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = ';', value = {
    "a path out of the cache  ; ../../../escape.so 13 SHA      ; libLib.so              ; \"../../../escape.so\" is not a plain file name",
    "a name of two dots       ; .. 13 SHA                      ; libLib.so              ; \"..\" is not a plain file name",
    "a name with a folder     ; sub/libLib.so 13 SHA           ; libLib.so              ; \"sub/libLib.so\" is not a plain file name",
    "a first out of the cache ; FIRST|libLib.so 13 SHA ../libFirst.so ; libLib.so,libFirst.so ; libLib.so loads \"../libFirst.so\" first, which is not a plain file name",
    "a first listed after     ; libLib.so 13 SHA libFirst.so|FIRST ; libLib.so,libFirst.so ; libLib.so loads libFirst.so first, which is not listed before it",
    "a name the jar lacks     ; LIB|FIRST                      ; libLib.so              ; lists libFirst.so, which is not a file of META-INF/native/",
    "a name listed twice      ; LIB|LIB                        ; libLib.so              ; libLib.so is listed twice",
    "a digest in capitals     ; libLib.so 13 CAPS              ; libLib.so              ; libLib.so has no SHA-256 but",
    "no size                  ; libLib.so -13 SHA              ; libLib.so              ; libLib.so has no size but \"-13\"",
    "a fifth field            ; LIB libFirst.so more|          ; libLib.so              ; is not \"file size sha256\" with an optional list",
    "two spaces               ; libLib.so  13 SHA              ; libLib.so              ; libLib.so has no size but \"\"",
    "a CR LF line end         ; LIB<CR>                        ; libLib.so              ; line 2: ends in a carriage return (\\r); the build ends each line with a line feed alone",
    "a byte order mark        ; \uFEFFLIB                      ; libLib.so              ; is not a plain file name",
    "the library unlisted     ; FIRST                          ; libLib.so,libFirst.so  ; does not list libLib.so",
    "a first that fails       ; FIRST|LIB libFirst.so          ; libLib.so,libFirst.so  ; libFirst.so, which loads first, does not load from",
  })
  void aListNotAsTheBuildWritesItIsRefusedByName(String name, String lines, String files, String cause) throws Exception {
    String list = "# written by hand\n" + String.join("\n", lines.trim().split("\\|", -1))
        .replace("LIB", line("libLib.so", LIBRARY)).replace("FIRST", line("libFirst.so", FIRST))
        .replace("SHA", sha256(LIBRARY)).replace("CAPS", sha256(LIBRARY).toUpperCase()).replace("<CR>", "\r") + "\n";
    String message = loadFails(bridgesJar(list, files.trim().split(",")));
    assertTrue(message.startsWith("Cannot load the native library Lib (libLib.so). Tried:")
        || message.contains("\nCannot load the native library Lib (libLib.so). Tried:"), message);
    assertTrue(message.contains("1. the jar's copy " + FOLDER + "libLib.so: "), message);
    assertTrue(message.contains(cause.trim()), "no \"" + cause.trim() + "\" in:\n" + message);
    // Nothing is written where a wrong name points.
    assertFalse(Files.exists(dir.resolve("escape.so")) || Files.exists(dir.getParent().resolve("escape.so")), message);
  }

  /**
   * A list whose digest is another build's names the folder where a copy of that build lies: that
   * copy is neither loaded nor replaced, and the jar's bytes go to the next folder. A list whose
   * size is another build's is refused before anything is placed.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = ';', value = {
    "another build of the same size   ; not a librarz ; , extracted to STALE-2: ",
    "another build of another size    ; another build, longer ; : cannot extract it: " + "META-INF/native/",
  })
  void aStaleListNeverLoadsNorReplacesACopy(String name, String otherText, String said) throws Exception {
    String file = "libLib.so";
    byte[] other = otherText.getBytes(StandardCharsets.US_ASCII);
    Path stale = dir.resolve("cache").resolve(NativeJar.version()).resolve(sha256(other).substring(0, 16)).resolve(file);
    Files.createDirectories(stale.getParent());
    Files.write(stale, other);
    String message = loadFails(bridgesJar(line(file, other) + "\n", file));
    String expected = "the jar's copy " + FOLDER + file + said.trim().replace("STALE-2", stale.getParent() + "-2/" + file);
    assertTrue(message.contains(expected), "no \"" + expected + "\" in:\n" + message);
    assertArrayEquals(other, Files.readAllBytes(stale));
    if (other.length != LIBRARY.length) {
      assertTrue(message.contains(file + " of " + dir.resolve("bridges.jar") + " has 13 bytes, but " + FOLDER
          + "natives.list gives " + other.length), message);
      assertFalse(Files.exists(stale.getParent().resolveSibling(stale.getParent().getFileName() + "-2")), message);
    } else {
      assertArrayEquals(LIBRARY, Files.readAllBytes(stale.getParent().resolveSibling(stale.getParent().getFileName() + "-2").resolve(file)));
    }
  }
}
