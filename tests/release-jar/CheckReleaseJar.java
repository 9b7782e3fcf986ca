import java.io.DataInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.module.ModuleDescriptor;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.HexFormat;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Checks the jar that ships: every class file loads in a Java 8 JVM (major version 52), but the
 * module descriptor io.bridges of the multi-release jar, which exports the three packages; the
 * manifest names the version, the DLLs in it are those of the release folder, and
 * its natives.list names exactly those, each with its own size and SHA-256.
 * Run as: java CheckReleaseJar.java JAR VERSION DLL...
 */
public class CheckReleaseJar {
  static final int JAVA_8 = 52;
  static final String MODULE_INFO = "META-INF/versions/9/module-info.class";

  static String sha256(byte[] bytes) {
    try {
      return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes));
    } catch (NoSuchAlgorithmException e) {
      throw new AssertionError(e);
    }
  }

  public static void main(String[] args) throws IOException {
    List<String> faults = new ArrayList<>();
    int classes = 0;
    try (JarFile jar = new JarFile(args[0])) {
      for (Enumeration<JarEntry> entries = jar.entries(); entries.hasMoreElements(); ) {
        JarEntry entry = entries.nextElement();
        if (!entry.getName().endsWith(".class")) continue;
        classes++;
        // The module descriptor alone is for Java 9 and later, where only they look for it.
        if (entry.getName().equals(MODULE_INFO)) continue;
        try (DataInputStream in = new DataInputStream(jar.getInputStream(entry))) {
          int magic = in.readInt();
          in.readUnsignedShort();
          int major = in.readUnsignedShort();
          if (magic != 0xCAFEBABE || major != JAVA_8) {
            faults.add(entry.getName() + ": class file major version " + major + ", not " + JAVA_8);
          }
        }
      }
      for (String name : List.of("pallomet/Pallomet.class", "korrin/Korrin.class", "io/bridges/loading/BridgeLoader.class")) {
        if (jar.getEntry(name) == null) faults.add("no " + name);
      }
      JarEntry descriptor = jar.getJarEntry(MODULE_INFO);
      if (descriptor == null) {
        faults.add("no " + MODULE_INFO);
      } else {
        try (InputStream in = jar.getInputStream(descriptor)) {
          ModuleDescriptor module = ModuleDescriptor.read(in);
          if (!module.name().equals("io.bridges")) faults.add("the module is " + module.name() + ", not io.bridges");
          Set<String> exported = new TreeSet<>();
          for (ModuleDescriptor.Exports exports : module.exports()) exported.add(exports.source());
          if (!exported.equals(Set.of("io.bridges.loading", "korrin", "pallomet"))) faults.add("the module exports " + exported);
        }
      }
      Attributes manifest = jar.getManifest().getMainAttributes();
      String[][] expected = {
        {"Multi-Release", "true"},
        {"Implementation-Title", "bridges"},
        {"Implementation-Version", args[1]},
      };
      for (String[] attribute : expected) {
        String value = manifest.getValue(attribute[0]);
        if (!attribute[1].equals(value)) faults.add("manifest " + attribute[0] + ": " + value + ", not " + attribute[1]);
      }
      List<String> listed = new ArrayList<>();
      JarEntry list = jar.getJarEntry("META-INF/native/win32-x86/natives.list");
      if (list == null) {
        faults.add("no META-INF/native/win32-x86/natives.list");
      } else {
        try (InputStream in = jar.getInputStream(list)) {
          for (String line : new String(in.readAllBytes(), StandardCharsets.UTF_8).split("\n")) {
            if (!line.startsWith("#") && !line.isEmpty()) listed.add(line);
          }
        }
      }
      List<String> expectedList = new ArrayList<>();
      for (int i = 2; i < args.length; i++) {
        byte[] dll = Files.readAllBytes(Paths.get(args[i]));
        expectedList.add(Paths.get(args[i]).getFileName() + " " + dll.length + " " + sha256(dll));
      }
      if (list != null && !listed.equals(expectedList)) faults.add("natives.list lists " + listed + ", not " + expectedList);
      for (int i = 2; i < args.length; i++) {
        String name = "META-INF/native/win32-x86/" + Paths.get(args[i]).getFileName();
        JarEntry entry = jar.getJarEntry(name);
        if (entry == null) {
          faults.add("no " + name);
          continue;
        }
        try (InputStream in = jar.getInputStream(entry)) {
          if (!Arrays.equals(in.readAllBytes(), Files.readAllBytes(Paths.get(args[i])))) {
            faults.add(name + " differs from " + args[i]);
          }
        }
      }
    }
    System.out.println(args[0] + ": " + classes + " class files");
    for (String fault : faults) System.out.println("FAULT " + fault);
    System.exit(faults.isEmpty() && classes > 0 ? 0 : 1);
  }
}
