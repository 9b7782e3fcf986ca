import java.io.DataInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Checks the jar that ships: every class file loads in a Java 8 JVM (major version 52), the
 * manifest names the module and the version, and the DLLs in it are those of the release folder.
 * Run as: java CheckReleaseJar.java JAR VERSION DLL...
 */
public class CheckReleaseJar {
  static final int JAVA_8 = 52;

  public static void main(String[] args) throws IOException {
    List<String> faults = new ArrayList<>();
    int classes = 0;
    try (JarFile jar = new JarFile(args[0])) {
      for (Enumeration<JarEntry> entries = jar.entries(); entries.hasMoreElements(); ) {
        JarEntry entry = entries.nextElement();
        if (!entry.getName().endsWith(".class")) continue;
        classes++;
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
      Attributes manifest = jar.getManifest().getMainAttributes();
      String[][] expected = {
        {"Automatic-Module-Name", "io.bridges"},
        {"Implementation-Title", "bridges"},
        {"Implementation-Version", args[1]},
      };
      for (String[] attribute : expected) {
        String value = manifest.getValue(attribute[0]);
        if (!attribute[1].equals(value)) faults.add("manifest " + attribute[0] + ": " + value + ", not " + attribute[1]);
      }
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
