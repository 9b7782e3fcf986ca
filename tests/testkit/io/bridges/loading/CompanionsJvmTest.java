package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.OutputStream;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A library whose companion cannot be had: the load fails before the library is tried, and the error
 * says which companion and why. Each case runs the loader afresh in a class loader of its own, from
 * the bridges' jar and a jar of this test's making, for a library that java.library.path lacks.
 */
class CompanionsJvmTest {
  private static final String FOLDER = "META-INF/native/" + BridgeLoader.platform(
      System.getProperty("os.name"), System.getProperty("os.arch")) + "/";

  private static void put(JarOutputStream jar, String name, byte[] content) throws IOException {
    jar.putNextEntry(new JarEntry(name));
    jar.write(content);
    jar.closeEntry();
  }

  @ParameterizedTest
  @CsvSource({
    "libmissing.so, false, its companion libmissing.so is not in the jar",
    "libbroken.so, true, its companion libbroken.so does not load from",
  })
  void aCompanionThatCannotBeHadIsNamed(String companion, boolean present, String cause, @TempDir Path dir)
      throws Exception {
    Path natives = dir.resolve("natives.jar");
    try (OutputStream out = Files.newOutputStream(natives); JarOutputStream jar = new JarOutputStream(out)) {
      put(jar, FOLDER + "libCompanioned.so", "not a library".getBytes(StandardCharsets.US_ASCII));
      put(jar, FOLDER + "libCompanioned.so.companions", ("\n" + companion + "\n").getBytes(StandardCharsets.US_ASCII));
      if (present) put(jar, FOLDER + companion, "not a library either".getBytes(StandardCharsets.US_ASCII));
    }
    URL bridges = BridgeLoader.class.getProtectionDomain().getCodeSource().getLocation();
    String cache = System.getProperty("bridges.cache.dir");
    System.setProperty("bridges.cache.dir", dir.resolve("cache").toString());
    try (URLClassLoader loader = new URLClassLoader(new URL[] {bridges, natives.toUri().toURL()}, null)) {
      Method load = loader.loadClass(BridgeLoader.class.getName()).getDeclaredMethod("load", String.class, String.class);
      load.setAccessible(true);
      InvocationTargetException e = assertThrows(InvocationTargetException.class,
          () -> load.invoke(null, "Companioned", "companioned.library.path"));
      String message = e.getCause().getMessage();
      assertTrue(e.getCause() instanceof UnsatisfiedLinkError, message);
      assertTrue(message.contains("the jar's copy " + FOLDER + "libCompanioned.so: " + cause), message);
    } finally {
      if (cache == null) {
        System.clearProperty("bridges.cache.dir");
      } else {
        System.setProperty("bridges.cache.dir", cache);
      }
    }
  }
}
