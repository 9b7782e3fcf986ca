package io.bridges.loading;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;

/**
 * The libraries that a jar's library needs loaded before it. A library {@code FILE} in a jar's
 * folder {@code META-INF/native/PLATFORM/} may have a list beside it, {@code FILE.companions}: one
 * file name a line, each a library in the same folder. Each one is extracted into the cache as the
 * library itself is and loaded, in the list's order, before the library is; loading one that is
 * loaded already does nothing, so libraries that share a companion share one copy of it. A library
 * without a list, as in the release, loads alone.
 */
final class Companions {
  private Companions() {}

  /**
   * Loads the companions of a library in a jar folder.
   *
   * @param ownJar whether the library came from the loader's own jar, which then holds its list too
   * @return null when all loaded (or there are none), or why one did not
   */
  static String load(String folder, String file, boolean ownJar) {
    String list;
    try {
      String name = folder + file + ".companions";
      byte[] content = ownJar ? BridgeLoader.readFromOwnJar(name) : BridgeLoader.readResource(name);
      if (content == null) return null;
      list = new String(content, StandardCharsets.UTF_8);
    } catch (IOException e) {
      return "cannot read its list of companions: " + BridgeLoader.describe(e);
    }
    for (String line : list.split("\n")) {
      String companion = line.trim();
      if (companion.isEmpty()) continue;
      String cause = loadOne(folder, companion);
      if (cause != null) return "its companion " + companion + " " + cause;
    }
    return null;
  }

  private static String loadOne(String folder, String companion) {
    File copy;
    try {
      byte[] content = BridgeLoader.readResource(folder + companion);
      if (content == null) return "is not in the jar";
      copy = CopyCache.extract(content, Sha256.hex(content).substring(0, 16), companion);
    } catch (IOException | RuntimeException e) {
      return "cannot be extracted: " + BridgeLoader.describe(e);
    }
    try {
      System.load(copy.getPath());
      return null;
    } catch (UnsatisfiedLinkError e) {
      return "does not load from " + copy + ": " + e.getMessage();
    }
  }
}
