package probe;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.LinkedHashSet;
import java.util.Set;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * Loads both bridge classes as an application does and calls one method of each; then prints every
 * bridge library file that the process has mapped, one "mapped PATH" line each.
 */
public final class LoadingProbe {
  private LoadingProbe() {}

  public static void main(String[] args) throws Exception {
    // The stand-in plays the platform's own libraries, which are loaded before a bridge is.
    System.load(args[0]);
    Korrin.findWindow("no window has this class");
    Pallomet.getDefaultPrinter();
    Set<String> mapped = new LinkedHashSet<>();
    for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
      int path = line.indexOf('/');
      if (path >= 0 && line.matches(".*/(libPallomet\\.so|libKorrin\\.so|Pallomet\\.dll|Korrin\\.dll)")) {
        mapped.add(line.substring(path));
      }
    }
    for (String path : mapped) System.out.println("mapped " + path);
  }
}
