package io.bridges.loading;

import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Reads each DLL as the loader does, when it tells what kind of file failed to load and which
 * version a loaded file is: each must be a 32-bit Windows DLL of the release's version.
 * Run as: ReadDllHeaders VERSION DLL...
 */
public final class ReadDllHeaders {
  private ReadDllHeaders() {}

  public static void main(String[] args) {
    String version = args[0] + ".0";
    int faults = 0;
    for (int i = 1; i < args.length; i++) {
      Path dll = Paths.get(args[i]);
      String kind = LibraryFile.kind(dll);
      String read = LibraryFile.version(dll);
      System.out.println(dll + ": " + kind + ", version " + read);
      if (!LibraryFile.expectedKind("win32-x86").equals(kind) || !version.equals(read)) {
        System.out.println("FAULT " + dll + ": not a 32-bit Windows DLL of version " + version);
        faults++;
      }
    }
    System.exit(faults == 0 && args.length > 1 ? 0 : 1);
  }
}
