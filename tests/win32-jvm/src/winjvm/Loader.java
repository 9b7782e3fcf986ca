package winjvm;

import java.io.File;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.lang.reflect.Field;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.LinkOption;
import java.nio.file.attribute.BasicFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.function.Function;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import io.bridges.loading.BridgeLibrary;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * The jar's loader, as an application meets it: JVMs started with only the jar and the suite's
 * classes on the class path, each with a %LOCALAPPDATA% of its own.
 */
final class Loader {
  private static final String[] LIBRARIES = {"Pallomet", "Korrin"};
  private static final int CROWD = 10;
  private static final int ROUNDS = 8;

  private final Map<String, byte[]> shipped = new HashMap<String, byte[]>();
  private final String version;
  private final Path work;
  private final String jar;

  private Loader() throws IOException {
    String jarVersion = null;
    String jarPath = null;
    for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
      if (!entry.endsWith(".jar")) continue;
      try (JarFile file = new JarFile(entry)) {
        if (file.getEntry("io/bridges/loading/version") == null) continue;
        for (String library : LIBRARIES) {
          shipped.put(library, readAll(file.getInputStream(file.getEntry("META-INF/native/win32-x86/" + library + ".dll"))));
        }
        jarPath = entry;
        jarVersion = new String(readAll(file.getInputStream(file.getEntry("io/bridges/loading/version"))),
            StandardCharsets.UTF_8).trim();
      }
    }
    if (jarVersion == null) throw new IllegalStateException("no bridges jar on the class path");
    version = jarVersion;
    jar = jarPath;
    work = Files.createTempDirectory("bridges-loader");
  }

  /** Where the loader keeps a library's copy under a cache folder. */
  private Path copy(Path cache, String library) throws Exception {
    return cache.resolve(version).resolve(sha256(shipped.get(library)).substring(0, 16)).resolve(library + ".dll");
  }

  private static Path appData(Path local) {
    return local.resolve("io.bridges");
  }

  /** A probe JVM: its LOCALAPPDATA, its options; gives its output once it ended. */
  private static Jvm probe(Path local, String... options) throws IOException {
    return probe(local, null, options);
  }

  /** A probe JVM in a working folder of its own, where one is given. */
  private static Jvm probe(Path local, Path folder, String... options) throws IOException {
    Map<String, String> env = new HashMap<String, String>();
    env.put("LOCALAPPDATA", local.toString());
    return Jvm.start(env, folder, Arrays.asList(options), "winjvm.Main", "load-probe");
  }

  /** Starts a probe, waits for it, and fails unless both classes loaded; gives its output. */
  private static String started(Path local, String... options) throws Exception {
    Jvm jvm = probe(local, options);
    String out = jvm.finish(120);
    Cases.check(jvm.exitCode() == 0 && out.contains("loaded"), "the JVM did not load the bridges: " + verdict(out));
    return out;
  }

  /** Starts a probe, waits for it, and fails unless both classes loaded; gives the libraries it loaded. */
  private static List<String> loads(Path local, String... options) throws Exception {
    return libraries(started(local, options));
  }

  /** Starts a probe in a working folder, waits for it, and fails unless it was refused; gives its output. */
  private static String refused(Path local, Path folder, String... options) throws Exception {
    Jvm jvm = probe(local, folder, options);
    String out = jvm.finish(120);
    Cases.check(jvm.exitCode() != 0 && verdict(out).startsWith("refused: "), "the JVM was not refused: " + out.trim());
    return out;
  }

  /** The rest of the probe's first line that starts with the prefix, or null. */
  private static String said(String out, String prefix) {
    for (String line : out.split("\r?\n")) {
      if (line.startsWith(prefix)) return line.substring(prefix.length());
    }
    return null;
  }

  /** Writes the jar's DLLs into a folder. */
  private void placeDlls(Path folder) throws IOException {
    for (String library : LIBRARIES) Files.write(folder.resolve(library + ".dll"), shipped.get(library));
  }

  /** The files that a probe says it loaded libraries from, in lower case. */
  private static List<String> libraries(String out) {
    List<String> libraries = new ArrayList<String>();
    for (String line : out.split("\r?\n")) {
      if (line.startsWith("library ")) libraries.add(line.substring(8).toLowerCase());
    }
    return libraries;
  }

  /** The probe's own word on its start, without the JVM's messages around it. */
  private static String verdict(String out) {
    for (String line : out.split("\r?\n")) {
      if (line.startsWith("refused: ")) return line;
    }
    return out.trim();
  }

  /** Fails unless the JVM loaded this file, where the JVM can tell (Java 8 can). */
  private static void loadedFrom(List<String> libraries, Path file) throws IOException {
    if (libraries.contains("?")) return;
    String path = file.toFile().getCanonicalPath().toLowerCase();
    Cases.check(libraries.contains(path), "not loaded from " + path + " but from " + libraries);
  }

  private void holdsShipped(Path cache) throws Exception {
    for (String library : LIBRARIES) {
      Path copy = copy(cache, library);
      Cases.check(Files.isRegularFile(copy), "no copy at " + copy);
      Cases.check(Arrays.equals(shipped.get(library), Files.readAllBytes(copy)), copy + " differs from the jar's");
    }
  }

  private Path fresh(String name) throws IOException {
    return Files.createDirectories(work.resolve(name));
  }

  static void run(Cases cases) throws Exception {
    Loader l = new Loader();
    Path local = l.fresh("profile").resolve("AppData").resolve("Local");
    Files.createDirectories(local);
    Map<String, Object[]> first = new HashMap<String, Object[]>();
    cases.run("a first start extracts both copies under %LOCALAPPDATA%\\io.bridges", () -> {
      List<String> libraries = loads(local);
      l.holdsShipped(appData(local));
      for (String library : LIBRARIES) {
        Path copy = l.copy(appData(local), library);
        loadedFrom(libraries, copy);
        BasicFileAttributes a = Files.readAttributes(copy, BasicFileAttributes.class);
        first.put(library, new Object[] {a.creationTime(), a.lastModifiedTime(), a.fileKey()});
      }
    });
    cases.run("a second start reuses the copies untouched", () -> {
      Cases.check(first.size() == LIBRARIES.length, "no first start to compare with");
      Path folder = l.copy(appData(local), LIBRARIES[0]).getParent();
      TreeSet<String> before = names(folder);
      List<String> libraries = loads(local);
      for (String library : LIBRARIES) {
        Path copy = l.copy(appData(local), library);
        loadedFrom(libraries, copy);
        BasicFileAttributes a = Files.readAttributes(copy, BasicFileAttributes.class);
        Cases.equal(Arrays.asList(first.get(library)), Arrays.asList(a.creationTime(), a.lastModifiedTime(), a.fileKey()),
            copy + " (created, modified, file key)");
      }
      Cases.equal(before, names(folder), "the copies' folder");
    });
    for (boolean placed : new boolean[] {false, true}) {
      cases.run("a first use on an interrupted thread loads " + (placed ? "the copies in the cache" : "into an empty cache")
          + " and leaves the thread's flag set", () -> {
        Path own = l.fresh("interrupted-" + placed);
        if (placed) loads(own);
        String out = started(own, "-Dprobe.interrupted=true");
        Cases.equal("true", said(out, "interrupted "), "the interrupt flag after loading");
      });
    }
    for (String named : new String[] {"file", "folder"}) {
      cases.run("the library-path properties naming each DLL's " + named + " load it and extract nothing", () -> {
        Path dlls = l.fresh("named-" + named);
        Path unused = l.fresh("named-local-" + named);
        l.placeDlls(dlls);
        List<String> options = new ArrayList<String>();
        for (String library : LIBRARIES) {
          Path value = named.equals("file") ? dlls.resolve(library + ".dll") : dlls;
          options.add("-D" + library.toLowerCase() + ".library.path=" + value);
        }
        List<String> libraries = loads(unused, options.toArray(new String[0]));
        for (String library : LIBRARIES) loadedFrom(libraries, dlls.resolve(library + ".dll"));
        Cases.check(!Files.exists(appData(unused)), "something was extracted to " + appData(unused));
      });
    }
    for (String value : new String[] {"", "  "}) {
      cases.run("pallomet.library.path set to \"" + value + "\" is an error, and the working folder's DLLs stay unloaded", () -> {
        Path working = l.fresh("working-" + value.length());
        l.placeDlls(working);
        Path unused = l.fresh("empty-local-" + value.length());
        String out = refused(unused, working, "-Dpallomet.library.path=" + value);
        Cases.check(verdict(out).contains("pallomet.library.path names: none, it is set but empty;"
            + " give the library's file or its folder, or leave it unset"), "not said to be empty: " + verdict(out));
        String under = working.toFile().getCanonicalPath().toLowerCase();
        for (String library : libraries(out)) Cases.check(!library.startsWith(under), "loaded " + library);
        Cases.check(!Files.exists(appData(unused)), "something was extracted to " + appData(unused));
      });
    }
    for (NotADll file : NotADll.values()) {
      cases.run("pallomet.library.path naming " + file.what + " says so before the JVM's own message", () -> {
        Path named = l.fresh("not-a-dll-" + file.name()).resolve("Pallomet.dll");
        Files.write(named, file.bytes());
        Path unused = l.fresh("not-a-dll-local-" + file.name());
        String why = verdict(refused(unused, null, "-Dpallomet.library.path=" + named));
        String said = "the file that pallomet.library.path names, " + named + ": it is " + file.kind
            + ", not a 32-bit Windows DLL (x86). |      ";
        int at = why.indexOf(said);
        Cases.check(at > 0, "no \"" + said + "\" in: " + why);
        String jvms = why.substring(at + said.length());
        Cases.check(jvms.toLowerCase().contains(named.toString().toLowerCase()), "the JVM's own message does not follow: " + why);
        Cases.check(why.contains("Nothing else is tried while pallomet.library.path is set."), why);
        Cases.check(!Files.exists(appData(unused)), "something was extracted to " + appData(unused));
      });
    }
    cases.run("bridges.extract=false writes nothing under %LOCALAPPDATA% and loads from java.library.path", () -> {
      Path dlls = l.fresh("library-path");
      l.placeDlls(dlls);
      Path own = l.fresh("no-extract-own");
      List<String> libraries = loads(own, "-Dbridges.extract=false", "-Djava.library.path=" + dlls);
      for (String library : LIBRARIES) loadedFrom(libraries, dlls.resolve(library + ".dll"));
      Cases.equal(new TreeSet<String>(), names(own), "what %LOCALAPPDATA% holds");
    });
    cases.run("BridgeLibrary.file() and version() give each copy and its version resource", () -> {
      Path cache = l.work.resolve("asked");
      String out = started(l.fresh("asked-local"), "-Dbridges.cache.dir=" + cache);
      for (String library : LIBRARIES) {
        String name = library.toUpperCase();
        Cases.equal(l.copy(cache, library).toString(), said(out, "file " + name + " "), name + ".file()");
        // The DLLs' version resource is the release's version with a fourth number, 0.
        Cases.equal(l.version + ".0", said(out, "version " + name + " "), name + ".version()");
      }
    });
    cases.run("bridges.debug.load=true prints where each DLL was loaded from", () -> {
      Path cache = l.work.resolve("debug");
      String out = started(l.fresh("debug-local"), "-Dbridges.cache.dir=" + cache, "-Dbridges.debug.load=true");
      for (String library : LIBRARIES) {
        String line = "bridges: " + library + " loaded from " + l.copy(cache, library) + ", version " + l.version + ".0";
        Cases.check(Arrays.asList(out.split("\r?\n")).contains(line), "no \"" + line + "\" in: " + out.trim());
      }
      Cases.check(said(started(l.fresh("quiet-local"), "-Dbridges.cache.dir=" + cache), "bridges: ") == null,
          "debug lines without bridges.debug.load");
    });
    cases.run("BridgeLibrary.available() is true where both load", () -> {
      Cases.equal("true", said(started(l.fresh("available-local"), "-Dprobe.available=true"), "available "), "available()");
    });
    cases.run("BridgeLibrary.available() is false where nothing loads, and the class then throws UnsatisfiedLinkError", () -> {
      Path unused = l.fresh("unavailable-local");
      String out = refused(unused, null, "-Dprobe.available=true", "-Dbridges.extract=false",
          "-Djava.library.path=" + l.fresh("empty-library-path"));
      Cases.equal("false", said(out, "available "), "available()");
      Cases.check(verdict(out).startsWith("refused: java.lang.UnsatisfiedLinkError: Cannot load the native library Pallomet"),
          verdict(out));
      Cases.check(!out.contains("NoClassDefFoundError"), out.trim());
    });
    cases.run("a second class loader is told to share the first one's", () -> {
      String second = said(started(l.fresh("second-local"), "-Dprobe.secondLoader=" + l.jar), "second: ");
      Cases.check(second != null && second.startsWith("java.lang.UnsatisfiedLinkError: Cannot load the native library Korrin")
          && second.contains("another class loader of this JVM has loaded it, and a JVM lets only one class loader load a"
              + " native library: put the bridges jar on a class loader that the others share")
          && second.contains("already loaded in another classloader"), "the second class loader got: " + second);
    });
    for (boolean loadLibrary : new boolean[] {true, false}) {
      cases.run("under a security manager, the jar granted what BridgeLibrary lists" + (loadLibrary ? " loads"
          : " but loadLibrary gets the UnsatisfiedLinkError naming it"), () -> {
        Path own = l.fresh("secured-own-" + loadLibrary);
        Path policy = l.policy(appData(own), loadLibrary);
        String[] options = {"-Djava.security.manager", "-Djava.security.policy==" + policy};
        if (loadLibrary) {
          List<String> libraries = loads(own, options);
          for (String library : LIBRARIES) loadedFrom(libraries, l.copy(appData(own), library));
        } else {
          String out = refused(own, null, options);
          Cases.check(verdict(out).startsWith("refused: java.lang.UnsatisfiedLinkError: Cannot load the native library"
              + " Pallomet: the security manager denies the bridges jar (\"java.lang.RuntimePermission\" \"loadLibrary."),
              verdict(out));
          Cases.check(!out.contains("ExceptionInInitializerError"), out.trim());
        }
      });
    }
    l.staleCopies(cases);
    l.windowsCases(cases);
    cases.run("bridges.cache.dir takes the copies, and %LOCALAPPDATA% none", () -> {
      Path cache = l.work.resolve("named-cache");
      Path unused = l.fresh("cache-local");
      List<String> libraries = loads(unused, "-Dbridges.cache.dir=" + cache);
      l.holdsShipped(cache);
      for (String library : LIBRARIES) loadedFrom(libraries, l.copy(cache, library));
      Cases.check(!Files.exists(appData(unused)), "something was extracted to " + appData(unused));
    });
    for (Damage damage : l.damages()) {
      cases.run("a damaged copy stays as it is, and the jar's bytes take the next folder: " + damage.what, () -> {
        Path cache = l.fresh("damaged-" + damage.what.replace(' ', '-'));
        loads(cache, "-Dbridges.cache.dir=" + cache);
        Path copy = l.copy(cache, "Pallomet");
        byte[] damaged = damage.apply(l.shipped);
        Files.write(copy, damaged);
        List<String> libraries = loads(cache, "-Dbridges.cache.dir=" + cache);
        Path next = copy.getParent().resolveSibling(copy.getParent().getFileName() + "-2").resolve("Pallomet.dll");
        loadedFrom(libraries, next);
        Cases.check(Arrays.equals(l.shipped.get("Pallomet"), Files.readAllBytes(next)), next + " differs from the jar's");
        Cases.check(Arrays.equals(damaged, Files.readAllBytes(copy)), "the damaged copy was rewritten: " + copy);
      });
    }
    l.packagingCases(cases);
    Path omega = l.fresh("\u03a9mega").resolve("AppData").resolve("Local");
    Files.createDirectories(omega);
    List<Path> placed = new ArrayList<Path>();
    cases.run("%LOCALAPPDATA% under a profile named outside the ANSI code page loads", () -> {
      List<String> libraries = loads(omega);
      placed.addAll(l.placedOutside(omega, libraries));
    });
    cases.run("a fallback folder that others can write to is refused", () -> {
      if (placed.isEmpty()) throw new AssertionError("no copy was placed outside the profile to stage this on");
      // Hash folder, version folder, then the folder that the loader chose.
      Path chosen = placed.get(0).getParent().getParent().getParent();
      letEveryoneWrite(chosen);
      try {
        Jvm jvm = probe(omega);
        String out = jvm.finish(120);
        Cases.check(jvm.exitCode() != 0, "loaded from a folder that everyone can write to: " + chosen);
        Cases.check(out.contains("bridges.cache.dir") && out.toLowerCase().contains(chosen.toString().toLowerCase()),
            "the refusal names neither the folder nor bridges.cache.dir: " + verdict(out));
      } finally {
        // Wine keeps an access list in the mode bits, so the old one cannot be put back: the folder goes.
        deleteTree(chosen);
      }
    });
  }

  /**
   * A working folder with a stranger's DLL under each bridge's name, as a download folder may hold
   * them; the DLL writes the witness file when it runs.
   */
  private Path planted(String name) throws IOException {
    Path folder = fresh(name);
    byte[] dll = Files.readAllBytes(Paths.get(System.getProperty("win32jvm.planted")));
    for (String library : LIBRARIES) Files.write(folder.resolve(library + ".dll"), dll);
    return folder;
  }

  /** A probe JVM in a planted working folder, its main and arguments given; gives its output once it ended. */
  private static Jvm plantedProbe(Path local, Path working, List<String> options, String... main) throws IOException {
    Map<String, String> env = new HashMap<String, String>();
    env.put("LOCALAPPDATA", local.toString());
    env.put("BRIDGES_PLANTED_WITNESS", working.resolve("ran.txt").toString());
    return Jvm.start(env, working, options, main);
  }

  /**
   * The jar as applications package it, from a working folder that holds a stranger's DLLs under
   * the bridges' names: those never run, and the real DLLs load wherever the jar can serve.
   */
  private void packagingCases(Cases cases) throws Exception {
    cases.run("a JVM that the jar cannot serve runs no DLL planted in the working folder", () -> {
      Path working = planted("planted-unserved");
      Jvm jvm = plantedProbe(fresh("planted-unserved-local"), working, Arrays.asList("-Dos.arch=amd64"),
          "winjvm.Main", "load-probe");
      String out = jvm.finish(120);
      Cases.check(jvm.exitCode() != 0 && verdict(out).startsWith("refused: java.lang.UnsatisfiedLinkError: The bridges"
          + " need a 32-bit Windows JVM; this JVM is os.name="), "not refused for the JVM: " + verdict(out));
      Cases.check(!verdict(out).contains("java.library.path="), "java.library.path was searched: " + verdict(out));
      Cases.check(!Files.exists(working.resolve("ran.txt")), "the planted DLL ran");
    });
    Path unpacked = fresh("unpacked-jar");
    try (JarFile file = new JarFile(jar)) {
      for (JarEntry entry : Collections.list(file.entries())) {
        if (entry.isDirectory()) continue;
        Path to = unpacked.resolve(entry.getName());
        Files.createDirectories(to.getParent());
        Files.write(to, readAll(file.getInputStream(entry)));
      }
    }
    String[][] ways = {{"a jar: URL", "jar:" + new File(jar).toURI() + "!/"}, {"an unpacked class folder", unpacked.toUri().toString()}};
    for (String[] way : ways) {
      cases.run("the jar through " + way[0] + " loads the real DLLs, and no DLL planted in the working folder", () -> {
        Path working = planted("planted-" + way[0].replaceAll("[^a-z]", ""));
        Path local = fresh("planted-local-" + way[0].replaceAll("[^a-z]", ""));
        Jvm jvm = plantedProbe(local, working, Collections.<String>emptyList(), "winjvm.Main", "packaged-probe", way[1]);
        String out = jvm.finish(120);
        Cases.check(jvm.exitCode() == 0 && out.contains("loaded"), "the JVM did not load the bridges: " + verdict(out));
        for (String library : LIBRARIES) loadedFrom(libraries(out), copy(appData(local), library));
        holdsShipped(appData(local));
        Cases.check(!Files.exists(working.resolve("ran.txt")), "the planted DLL ran");
      });
    }
  }

  /**
   * The probe, inside a class loader of its own over the bridges' classes at a URL and the suite's,
   * as fat jars and application servers give one: nothing comes from the class path.
   */
  static void packagedProbe(String bridges) throws Exception {
    URL suite = Loader.class.getProtectionDomain().getCodeSource().getLocation();
    URLClassLoader loader = new URLClassLoader(new URL[] {new URL(bridges), suite}, null);
    java.lang.reflect.Method probe = Class.forName(Loader.class.getName(), true, loader).getDeclaredMethod("probe");
    probe.setAccessible(true);
    probe.invoke(null);
  }

  /** Files that the property may name and that no 32-bit Windows JVM loads, with what they are. */
  private enum NotADll {
    ELF("a Linux library", "a 32-bit ELF file (x86)"),
    PE64("a 64-bit DLL", "a 64-bit Windows DLL (x86-64)");

    final String what;
    final String kind;

    NotADll(String what, String kind) {
      this.what = what;
      this.kind = kind;
    }

    /** The headers alone, which is all that tells the kind. */
    byte[] bytes() {
      ByteBuffer b = ByteBuffer.allocate(512).order(ByteOrder.LITTLE_ENDIAN);
      if (this == ELF) {
        b.put(new byte[] {0x7f, 'E', 'L', 'F', 1, 1, 1}).putShort(16, (short) 3).putShort(18, (short) 3);
      } else {
        // MZ, the PE signature at 0x40, machine x86-64, a DLL, the 64-bit optional header's magic.
        b.put(0, (byte) 'M').put(1, (byte) 'Z').putInt(0x3c, 0x40).putInt(0x40, 0x4550);
        b.putShort(0x44, (short) 0x8664).putShort(0x54, (short) 0xf0).putShort(0x56, (short) 0x2022).putShort(0x58, (short) 0x20b);
      }
      return b.array();
    }
  }

  /**
   * A policy that grants the suite everything and the bridges jar what BridgeLibrary lists for a
   * cache under %LOCALAPPDATA%, with or without loadLibrary.
   */
  private Path policy(Path cache, boolean loadLibrary) throws IOException {
    String folder = cache.toString().replace("\\", "\\\\");
    String suite = null;
    for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
      if (!entry.equals(jar)) suite = entry;
    }
    String text = "grant codeBase \"" + new File(suite).toURI() + "\" { permission java.security.AllPermission; };\n"
        + "grant codeBase \"" + new File(jar).toURI() + "\" {\n"
        + "  permission java.util.PropertyPermission \"*\", \"read\";\n"
        + "  permission java.lang.RuntimePermission \"getenv.*\";\n"
        + "  permission java.lang.RuntimePermission \"accessUserInformation\";\n"
        + "  permission java.lang.RuntimePermission \"lookupUserInformation\";\n"
        + (loadLibrary ? "  permission java.lang.RuntimePermission \"loadLibrary.*\";\n" : "")
        + above(cache)
        + "  permission java.io.FilePermission \"" + folder + "\", \"read,write,delete\";\n"
        + "  permission java.io.FilePermission \"" + folder + "\\\\-\", \"read,write,delete\";\n"
        + "};\n";
    return Files.write(fresh("policy-" + loadLibrary).resolve("bridges.policy"), text.getBytes(StandardCharsets.UTF_8));
  }

  /** Grants to read each folder above one, which the loader checks up to the drive's root. */
  private static String above(Path folder) {
    StringBuilder grants = new StringBuilder();
    for (Path p = folder.getParent(); p != null; p = p.getParent()) {
      grants.append("  permission java.io.FilePermission \"").append(p.toString().replace("\\", "\\\\"))
          .append("\", \"read\";\n");
    }
    return grants.toString();
  }

  /** A copy folder of another version, set up as the row says, and whether a start keeps it. */
  private enum Stale {
    OLD_UNUSED("an older version's copy unused for 30 days", "0.8.0", 31, false),
    OLD_RECENT("an older version's copy used 29 days ago", "0.8.1", 29, true),
    OLD_LOADED("an older version's copy that another running JVM has loaded", "0.9.0", 31, true),
    OLD_LOCKED("an older version's folder whose .lock another JVM holds", "0.9.1", 31, true),
    OLD_OPEN("an older version's folder whose .lock a JVM of it has open", "0.9.2", 31, true),
    NEWER("a newer version's copy unused for 30 days", "99.0.0", 31, true);

    final String what;
    final String version;
    final int days;
    final boolean kept;

    Stale(String what, String version, int days, boolean kept) {
      this.what = what;
      this.version = version;
      this.days = days;
      this.kept = kept;
    }
  }

  /** One start over a cache that holds every row's folder; then each row's outcome. */
  private void staleCopies(Cases cases) throws Exception {
    Path cache = work.resolve("stale");
    Map<Stale, Path> folders = new HashMap<Stale, Path>();
    List<Jvm> holders = new ArrayList<Jvm>();
    String sweep = null;
    try {
      for (Stale row : Stale.values()) {
        Path folder = Files.createDirectories(cache.resolve(row.version).resolve("0123456789abcdef"));
        placeDlls(folder);
        Files.write(folder.resolve(".lock"), new byte[0]);
        folders.put(row, folder);
        if (row == Stale.OLD_LOADED) {
          List<String> options = new ArrayList<String>(Arrays.asList("-Dprobe.hold=true"));
          for (String library : LIBRARIES) options.add("-D" + library.toLowerCase() + ".library.path=" + folder);
          holders.add(probe(fresh("holder-local"), options.toArray(new String[0])));
        } else if (row == Stale.OLD_LOCKED || row == Stale.OLD_OPEN) {
          // A JVM of this loader holds its version's .lock open; one of the first releases, locked.
          Path lock = row == Stale.OLD_LOCKED ? folder.resolve(".lock") : folder.resolveSibling(".lock");
          if (row == Stale.OLD_OPEN) {
            Files.write(lock, new byte[0]);
            Files.write(folder.resolveSibling(".bridges-copies"), "# the loader's\nPallomet.dll\nKorrin.dll\n".getBytes(StandardCharsets.UTF_8));
          }
          holders.add(Jvm.start(null, Collections.<String>emptyList(), "winjvm.Main", "lock-holder", lock.toString(),
              row == Stale.OLD_LOCKED ? "lock" : "open"));
        }
      }
      for (Jvm holder : holders) holder.await("holding", 120);
      for (Stale row : Stale.values()) age(folders.get(row), row.days);
      try {
        loads(fresh("stale-local"), "-Dbridges.cache.dir=" + cache);
      } catch (AssertionError e) {
        sweep = e.getMessage();
      }
    } finally {
      for (Jvm holder : holders) holder.release();
      for (Jvm holder : holders) holder.finish(60);
    }
    for (Stale row : Stale.values()) {
      String failed = sweep;
      cases.run("stale copies: " + row.what + (row.kept ? " is kept" : " is removed"), () -> {
        Cases.check(failed == null, failed);
        Path folder = folders.get(row);
        for (String library : LIBRARIES) {
          Cases.equal(row.kept, Files.exists(folder.resolve(library + ".dll")), library + ".dll kept");
        }
        if (!row.kept) Cases.check(!Files.exists(folder.getParent()), "the emptied version folder is left");
      });
    }
  }

  /** Sets the time of a folder and of everything in it to that many days ago. */
  private static void age(Path folder, int days) throws IOException {
    FileTime time = FileTime.fromMillis(System.currentTimeMillis() - days * 86400000L);
    try (Stream<Path> files = Files.walk(folder)) {
      for (Path p : files.sorted(Collections.reverseOrder()).collect(Collectors.toList())) {
        Files.getFileAttributeView(p, BasicFileAttributeView.class, LinkOption.NOFOLLOW_LINKS).setTimes(time, null, null);
      }
    }
  }

  /** A copy of the release jar that says it is another version, and the class path that puts it first. */
  private String classPathOfVersion(String other) throws IOException {
    Path copy = fresh("jar-" + other).resolve("bridges-" + other + ".jar");
    try (JarFile in = new JarFile(jar); JarOutputStream out = new JarOutputStream(Files.newOutputStream(copy))) {
      for (JarEntry entry : Collections.list(in.entries())) {
        out.putNextEntry(new JarEntry(entry.getName()));
        if (entry.getName().equals("io/bridges/loading/version")) {
          out.write((other + "\n").getBytes(StandardCharsets.UTF_8));
        } else {
          out.write(readAll(in.getInputStream(entry)));
        }
      }
    }
    StringBuilder path = new StringBuilder(copy.toString());
    for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
      if (!entry.equals(jar)) path.append(File.pathSeparator).append(entry);
    }
    return path.toString();
  }

  /** The cases that Windows changes: links and junctions, the working folder, held locks, leftovers. */
  private void windowsCases(Cases cases) throws Exception {
    cases.run("a file where %LOCALAPPDATA%\\io.bridges goes is refused, and the working folder's DLLs stay unloaded", () -> {
      Path local = fresh("file-local");
      Files.write(local.resolve("io.bridges"), new byte[0]);
      Path downloads = fresh("downloads");
      placeDlls(downloads);
      String out = refused(local, downloads);
      Cases.check(verdict(out).contains("cannot extract it: " + local.resolve("io.bridges") + " is a file, not a folder;"
          + " remove it, or set bridges.cache.dir to a folder of your own"), verdict(out));
      Cases.check(!verdict(out).contains("java.library.path="), "java.library.path was searched: " + verdict(out));
      String under = downloads.toFile().getCanonicalPath().toLowerCase();
      for (String library : libraries(out)) Cases.check(!library.startsWith(under), "loaded " + library);
    });
    cases.run("a damaged copy whose folder's .lock another JVM holds stays, and the jar's bytes take the next folder within the wait", () -> {
      Path cache = fresh("held-lock");
      loads(cache, "-Dbridges.cache.dir=" + cache);
      Path copy = copy(cache, "Pallomet");
      Files.write(copy, flipped(shipped.get("Pallomet")));
      Jvm holder = Jvm.start(null, Collections.<String>emptyList(), "winjvm.Main", "lock-holder",
          copy.getParent().resolve(".lock").toString(), "lock");
      try {
        holder.await("holding", 120);
        List<String> libraries = loads(cache, "-Dbridges.cache.dir=" + cache, "-Dbridges.lock.wait=1");
        Path next = copy.getParent().resolveSibling(copy.getParent().getFileName() + "-2").resolve("Pallomet.dll");
        loadedFrom(libraries, next);
      } finally {
        holder.release();
        holder.finish(60);
      }
    });
    cases.run("a version folder whose .lock another JVM holds alone ends in the error that names it", () -> {
      Path cache = fresh("held-version-lock");
      Path lock = Files.createDirectories(cache.resolve(version)).resolve(".lock");
      Files.write(lock, new byte[0]);
      Jvm holder = Jvm.start(null, Collections.<String>emptyList(), "winjvm.Main", "lock-holder", lock.toString(), "alone");
      try {
        holder.await("holding", 120);
        String out = refused(cache, null, "-Dbridges.cache.dir=" + cache, "-Dbridges.lock.wait=0.5");
        Cases.check(verdict(out).contains("the lock " + lock + " is held by another process for longer than 0.5 s"), verdict(out));
      } finally {
        holder.release();
        holder.finish(60);
      }
    });
    cases.run("a cache below a link is used through the folders that the link leads to", () -> {
      Path target = fresh("linked-cache-target");
      Path link = fresh("linked-cache").resolve("link");
      try {
        Files.createSymbolicLink(link, target);
      } catch (IOException | UnsupportedOperationException e) {
        throw new Cases.Skip("Wine makes no link here: " + e);
      }
      if (!Files.isSymbolicLink(link)) throw new Cases.Skip("Wine shows the link as a plain folder");
      List<String> libraries = loads(fresh("linked-cache-local"), "-Dbridges.cache.dir=" + link.resolve("cache"));
      for (String library : LIBRARIES) loadedFrom(libraries, copy(target.resolve("cache"), library));
    });
    cases.run("a sweep follows no link in an old version's folder", () -> {
      Path cache = fresh("stale-link");
      Path folder = Files.createDirectories(cache.resolve("0.7.0").resolve("0123456789abcdef"));
      Files.write(folder.getParent().resolve(".bridges-copies"), "# the loader's\nPallomet.dll\nKorrin.dll\n".getBytes(StandardCharsets.UTF_8));
      Files.write(folder.getParent().resolve(".lock"), new byte[0]);
      Files.write(folder.resolve(".lock"), new byte[0]);
      Path target = Files.createDirectories(fresh("link-target").resolve("keep"));
      Files.write(target.resolve("Korrin.dll"), new byte[] {1});
      try {
        Files.createSymbolicLink(folder.resolve("Pallomet.dll"), target.resolve("Korrin.dll"));
        Files.createSymbolicLink(folder.getParent().resolve("0123456789abcdef-2"), target);
      } catch (IOException | UnsupportedOperationException e) {
        throw new Cases.Skip("Wine makes no link here: " + e);
      }
      age(folder.getParent(), 40);
      loads(fresh("stale-link-local"), "-Dbridges.cache.dir=" + cache);
      Cases.check(Files.exists(target.resolve("Korrin.dll")), "the link's target was removed");
    });
    cases.run("a sweep through a Unix link that Wine shows as a copy folder removes none of its target's own files", () -> {
      String links = System.getProperty("win32jvm.links");
      Path victim = links == null ? null : Paths.get(links, "victim");
      if (victim == null || !Files.isDirectory(victim)) throw new Cases.Skip("run-group made no links");
      loads(fresh("links-local"), "-Dbridges.cache.dir=" + Paths.get(links, "cache"));
      Cases.check(Files.exists(victim.resolve("invoice.pdf")), "the link's target lost its own file");
    });
    cases.run("JVMs of an older version that start while a newer one sweeps its copies all load", () -> {
      Path cache = fresh("sweep-race");
      String older = classPathOfVersion("0.9.0");
      Jvm first = Jvm.start(older, env(work), null, Arrays.asList("-Dbridges.cache.dir=" + cache), "winjvm.Main", "load-probe");
      Cases.check(first.finish(120).contains("loaded"), "the older version did not load");
      age(cache.resolve("0.9.0"), 40);
      List<Jvm> jvms = new ArrayList<Jvm>();
      jvms.add(probe(work, "-Dbridges.cache.dir=" + cache));
      for (int i = 0; i < 4; i++) {
        jvms.add(Jvm.start(older, env(work), null, Arrays.asList("-Dbridges.cache.dir=" + cache), "winjvm.Main", "load-probe"));
      }
      List<String> failures = new ArrayList<String>();
      for (Jvm jvm : jvms) {
        String out = jvm.finish(180);
        if (jvm.exitCode() != 0 || !out.contains("loaded")) failures.add(verdict(out));
      }
      Cases.check(failures.isEmpty(), failures.size() + " of " + jvms.size() + " did not load: " + failures);
    });
    cases.run("JVMs that sweep at once leave no folder and no .lock of the old versions", () -> {
      Path cache = fresh("sweep-crowd");
      for (int v = 0; v < 8; v++) {
        Path folder = Files.createDirectories(cache.resolve("0." + v + ".0"));
        Files.write(folder.resolve(".bridges-copies"), "# the loader's\nPallomet.dll\n".getBytes(StandardCharsets.UTF_8));
        Files.write(folder.resolve(".lock"), new byte[0]);
        for (int h = 1; h <= 3; h++) {
          Path copies = Files.createDirectories(folder.resolve("0123456789abcde" + h));
          Files.write(copies.resolve("Pallomet.dll"), new byte[100]);
          Files.write(copies.resolve(".lock"), new byte[0]);
        }
        age(folder, 31);
      }
      allLoad(cache);
      Cases.equal(new TreeSet<String>(Collections.singleton(version)), names(cache), "what the cache holds");
    });
  }

  private static Map<String, String> env(Path local) {
    Map<String, String> env = new HashMap<String, String>();
    env.put("LOCALAPPDATA", local.toString());
    return env;
  }

  /**
   * Holds a lock file until its input ends: with {@code lock}, its lock, as a JVM that is extracting
   * does; with {@code open}, open, as a JVM holds its version; with {@code alone}, opened so that no
   * one else may open it, as a sweep does.
   */
  static void holdLock(String file, String how) throws Exception {
    Set<OpenOption> options = new HashSet<OpenOption>(Arrays.asList(StandardOpenOption.READ, StandardOpenOption.WRITE));
    if (how.equals("alone")) {
      for (Object option : Class.forName("com.sun.nio.file.ExtendedOpenOption").getEnumConstants()) {
        if (((Enum<?>) option).name().startsWith("NOSHARE_")) options.add((OpenOption) option);
      }
    }
    try (FileInputStream open = how.equals("open") ? new FileInputStream(file) : null;
        FileChannel channel = open != null ? null : FileChannel.open(Paths.get(file), options)) {
      FileLock lock = how.equals("lock") ? channel.lock() : null;
      System.out.println("holding");
      System.out.flush();
      while (System.in.read() != -1) {
        // Until the case lets it go.
      }
      if (lock != null) lock.release();
    }
  }

  private static void deleteTree(Path folder) throws IOException {
    try (Stream<Path> files = Files.walk(folder)) {
      for (Path p : files.sorted(Collections.reverseOrder()).collect(Collectors.toList())) Files.deleteIfExists(p);
    }
  }

  static void crowd(Cases cases) throws Exception {
    Loader l = new Loader();
    for (int round = 1; round <= ROUNDS; round++) {
      int r = round;
      cases.run(CROWD + " JVMs at once on an empty cache, round " + r, () -> {
        Path cache = l.work.resolve("crowd-empty-" + r);
        l.allLoad(cache);
      });
      cases.run(CROWD + " JVMs at once on a damaged copy, round " + r, () -> {
        Path cache = l.fresh("crowd-damaged-" + r);
        loads(cache, "-Dbridges.cache.dir=" + cache);
        for (String library : LIBRARIES) {
          Path copy = l.copy(cache, library);
          Files.write(copy, grown(l.shipped.get(library)));
        }
        l.allLoad(cache);
      });
    }
  }

  private void allLoad(Path cache) throws Exception {
    List<Jvm> jvms = new ArrayList<Jvm>();
    for (int i = 0; i < CROWD; i++) jvms.add(probe(work, "-Dbridges.cache.dir=" + cache));
    List<String> failures = new ArrayList<String>();
    for (Jvm jvm : jvms) {
      String out = jvm.finish(180);
      if (jvm.exitCode() != 0 || !out.contains("loaded")) {
        failures.add(verdict(out));
        continue;
      }
      // Wherever a JVM found its copy, it must have loaded the jar's bytes.
      for (String library : libraries(out)) {
        for (String name : LIBRARIES) {
          if (library.endsWith("\\" + name.toLowerCase() + ".dll") && !sameContent(Paths.get(library), shipped.get(name))) {
            failures.add("loaded " + library + ", which is not the jar's " + name);
          }
        }
      }
    }
    Cases.check(failures.isEmpty(), failures.size() + " of " + CROWD + " did not load: " + failures);
  }

  /** A way to damage Pallomet's copy: the bytes that take its place. */
  private static final class Damage {
    final String what;
    final Function<Map<String, byte[]>, byte[]> bytes;

    Damage(String what, Function<Map<String, byte[]>, byte[]> bytes) {
      this.what = what;
      this.bytes = bytes;
    }

    byte[] apply(Map<String, byte[]> shipped) {
      return bytes.apply(shipped);
    }
  }

  private List<Damage> damages() {
    return Arrays.asList(
        new Damage("one byte changed", s -> flipped(s.get("Pallomet"))),
        new Damage("emptied", s -> new byte[0]),
        new Damage("the other DLL in its place", s -> shipped.get("Korrin")));
  }

  // The jar's bytes with 8 MiB of zeros after them: a damaged copy that takes a while to read.
  private static byte[] grown(byte[] content) {
    return Arrays.copyOf(content, content.length + (8 << 20));
  }

  private static byte[] flipped(byte[] content) {
    byte[] b = content.clone();
    b[b.length / 2] ^= 0x01;
    return b;
  }

  /**
   * Where the copies went when they did not go under the profile: the files that the JVM loaded,
   * where it tells, or else copies of the jar's Pallomet under %ProgramData%.
   */
  private List<Path> placedOutside(Path profile, List<String> libraries) throws IOException {
    List<Path> found = new ArrayList<Path>();
    if (!libraries.contains("?")) {
      for (String library : libraries) {
        if (library.endsWith("\\pallomet.dll")) found.add(Paths.get(library));
      }
    } else {
      try (Stream<Path> files = Files.walk(Paths.get(System.getenv("ProgramData")))) {
        found.addAll(files.filter(p -> sameContent(p, shipped.get("Pallomet"))).collect(Collectors.toList()));
      }
    }
    String under = profile.toFile().getCanonicalPath().toLowerCase();
    found.removeIf(p -> p.toString().toLowerCase().startsWith(under));
    return found;
  }

  private static boolean sameContent(Path file, byte[] content) {
    try {
      return Arrays.equals(content, Files.readAllBytes(file));
    } catch (IOException e) {
      return false;
    }
  }

  private static void letEveryoneWrite(Path folder) throws IOException {
    AclFileAttributeView view = Files.getFileAttributeView(folder, AclFileAttributeView.class);
    UserPrincipal everyone = folder.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("Everyone");
    List<AclEntry> acl = new ArrayList<AclEntry>(view.getAcl());
    acl.add(0, AclEntry.newBuilder().setType(AclEntryType.ALLOW).setPrincipal(everyone)
        .setPermissions(AclEntryPermission.WRITE_DATA, AclEntryPermission.APPEND_DATA, AclEntryPermission.ADD_FILE,
            AclEntryPermission.ADD_SUBDIRECTORY, AclEntryPermission.DELETE_CHILD)
        .build());
    view.setAcl(acl);
  }

  private static TreeSet<String> names(Path folder) throws IOException {
    try (Stream<Path> files = Files.list(folder)) {
      return files.map(p -> p.getFileName().toString()).collect(Collectors.toCollection(TreeSet::new));
    }
  }

  /** The probe JVM: loads both classes, calls each once, and names the libraries it loaded. */
  static void probe() throws IOException {
    // UTF-8, which the starting JVM reads: the console would take only the ANSI code page.
    PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, "UTF-8");
    if (Boolean.getBoolean("probe.available")) out.println("available " + BridgeLibrary.available());
    boolean interrupted = Boolean.getBoolean("probe.interrupted");
    if (interrupted) Thread.currentThread().interrupt();
    try {
      Pallomet.getPrinterStatus(0);
      Korrin.findWindow(null);
    } catch (UnsatisfiedLinkError | ExceptionInInitializerError e) {
      Throwable cause = e instanceof ExceptionInInitializerError ? e.getCause() : e;
      out.println("refused: " + oneLine(cause));
      for (String library : loadedLibraries()) out.println("library " + library);
      System.exit(3);
    }
    if (interrupted) out.println("interrupted " + Thread.interrupted());
    out.println("loaded");
    for (String library : loadedLibraries()) out.println("library " + library);
    for (BridgeLibrary library : BridgeLibrary.values()) {
      out.println("file " + library + " " + library.file());
      out.println("version " + library + " " + library.version());
    }
    String jar = System.getProperty("probe.secondLoader");
    if (jar != null) {
      // A class loader of its own for the same jar, as a plugin host gives each plugin.
      try (URLClassLoader other = new URLClassLoader(new URL[] {new File(jar).toURI().toURL()}, null)) {
        Class.forName("korrin.Korrin", true, other);
        out.println("second: loaded");
      } catch (LinkageError | ClassNotFoundException e) {
        out.println("second: " + oneLine(e));
      }
    }
    if (Boolean.getBoolean("probe.hold")) {
      out.println("holding");
      while (System.in.read() != -1) {
        // Keeps the DLLs loaded until the case lets it go.
      }
    }
  }

  private static String oneLine(Throwable t) {
    return String.valueOf(t).replace("\n", " | ");
  }

  /** The files that this JVM loaded libraries from; "?" where the JVM does not tell (after Java 8). */
  @SuppressWarnings("unchecked")
  private static List<String> loadedLibraries() {
    try {
      Field names = ClassLoader.class.getDeclaredField("loadedLibraryNames");
      names.setAccessible(true);
      synchronized (names.get(null)) {
        return new ArrayList<String>((java.util.Collection<String>) names.get(null));
      }
    } catch (ReflectiveOperationException | RuntimeException e) {
      return Collections.singletonList("?");
    }
  }

  private static byte[] readAll(InputStream in) throws IOException {
    try {
      java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
      byte[] buffer = new byte[8192];
      for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
      return out.toByteArray();
    } finally {
      in.close();
    }
  }

  private static String sha256(byte[] content) throws Exception {
    StringBuilder hex = new StringBuilder();
    for (byte b : MessageDigest.getInstance("SHA-256").digest(content)) hex.append(String.format("%02x", b & 0xff));
    return hex.toString();
  }
}
