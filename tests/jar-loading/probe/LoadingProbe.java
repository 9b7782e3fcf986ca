package probe;

import io.bridges.loading.BridgeLibrary;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.LinkedHashSet;
import java.util.Set;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * Loads both bridge classes as an application does and calls one method of each; then prints every
 * bridge library file that the process has mapped, one "mapped PATH" line each, and what the loader
 * tells of each library, one "loaded NAME FILE VERSION" line each.
 *
 * <p>With -Dprobe.available=true it first prints "available true" or "available false", as the
 * loader answers before either class is loaded. With -Dprobe.secondLoader=JAR it then loads Korrin
 * again through a class loader of its own over that jar, before it holds (below). With -Dprobe.twice=true it first loads Korrin
 * twice, printing "error first|same|another N" for each error, N being its suppressed causes. With
 * -Dprobe.digests=true it prints "digest SHA-256 PATH" for each library, of the bytes that the first
 * mapping of its file holds, read through /proc/self/map_files. With
 * -Dprobe.hold=true it prints "holding" at the end and waits for its input to end. With
 * -Dprobe.interrupted=true it loads both on a thread whose interrupt flag is set, and prints
 * "interrupted true|false" for the flag afterwards. With -Dprobe.deleteBetween=FOLDER it deletes that
 * folder and all it holds after Korrin has loaded and before Pallomet loads. With -Dprobe.nul=NAME
 * each "%00" in that property's value becomes a NUL, which no command line carries.
 */
public final class LoadingProbe {
  private LoadingProbe() {}

  public static void main(String[] args) throws Exception {
    // The stand-in plays the platform's own libraries, which are loaded before a bridge is.
    System.load(args[0]);
    String nul = System.getProperty("probe.nul");
    if (nul != null) System.setProperty(nul, System.getProperty(nul).replace("%00", "\u0000"));
    if (Boolean.getBoolean("probe.available")) System.out.println("available " + BridgeLibrary.available());
    if (Boolean.getBoolean("probe.twice")) {
      UnsatisfiedLinkError first = null;
      for (int i = 0; i < 2; i++) {
        try {
          BridgeLibrary.KORRIN.load();
        } catch (UnsatisfiedLinkError e) {
          System.out.println("error " + (first == null ? "first" : first == e ? "same" : "another") + " " + e.getSuppressed().length);
          if (first == null) first = e;
        }
      }
    }
    boolean interrupted = Boolean.getBoolean("probe.interrupted");
    if (interrupted) Thread.currentThread().interrupt();
    Korrin.findWindow("no window has this class");
    String between = System.getProperty("probe.deleteBetween");
    if (between != null) {
      try (java.util.stream.Stream<java.nio.file.Path> all = Files.walk(Paths.get(between))) {
        for (java.nio.file.Path p : (Iterable<java.nio.file.Path>) all.sorted(java.util.Comparator.reverseOrder())::iterator) {
          Files.delete(p);
        }
      }
    }
    Pallomet.getDefaultPrinter();
    if (interrupted) System.out.println("interrupted " + Thread.interrupted());
    Set<String> mapped = new LinkedHashSet<>();
    for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
      int path = line.indexOf('/');
      if (path >= 0 && line.matches(".*/(libPallomet\\.so|libKorrin\\.so|Pallomet\\.dll|Korrin\\.dll)")) {
        mapped.add(line.substring(path));
      }
    }
    for (String path : mapped) System.out.println("mapped " + path);
    if (Boolean.getBoolean("probe.digests")) {
      // The bytes actually mapped, whatever has since become of the file's name.
      for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
        int path = line.indexOf('/');
        if (path < 0 || !mapped.contains(line.substring(path))) continue;
        byte[] bytes = Files.readAllBytes(Paths.get("/proc/self/map_files", line.substring(0, line.indexOf(' '))));
        mapped.remove(line.substring(path));
        StringBuilder hex = new StringBuilder();
        for (byte b : MessageDigest.getInstance("SHA-256").digest(bytes)) hex.append(String.format("%02x", b));
        System.out.println("digest " + hex + " " + line.substring(path));
      }
    }
    for (BridgeLibrary library : BridgeLibrary.values()) {
      System.out.println("loaded " + library + " " + library.file() + " " + library.version());
    }
    String jar = System.getProperty("probe.secondLoader");
    if (jar != null) {
      try (URLClassLoader second = new URLClassLoader(new URL[] {Paths.get(jar).toUri().toURL()}, null)) {
        Class.forName("korrin.Korrin", true, second);
      } catch (LinkageError e) {
        // Holding, it goes on as an application that caught the error would.
        if (!Boolean.getBoolean("probe.hold")) throw e;
        System.out.println("second: " + e.getClass().getName());
      }
    }
    if (Boolean.getBoolean("probe.hold")) {
      // Runs until its input ends, as an application with the libraries loaded.
      System.out.println("holding");
      System.out.flush();
      while (System.in.read() != -1) {
        // Until the test lets it go.
      }
    }
  }
}
