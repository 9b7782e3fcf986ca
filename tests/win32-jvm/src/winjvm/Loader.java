package winjvm;

import java.io.File;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.lang.reflect.Field;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclEntryPermission;
import java.nio.file.attribute.AclEntryType;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.function.Function;
import java.util.jar.JarFile;
import java.util.stream.Collectors;
import java.util.stream.Stream;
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

  private Loader() throws IOException {
    String jarVersion = null;
    for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
      if (!entry.endsWith(".jar")) continue;
      try (JarFile file = new JarFile(entry)) {
        if (file.getEntry("io/bridges/loading/version") == null) continue;
        for (String library : LIBRARIES) {
          shipped.put(library, readAll(file.getInputStream(file.getEntry("META-INF/native/win32-x86/" + library + ".dll"))));
        }
        jarVersion = new String(readAll(file.getInputStream(file.getEntry("io/bridges/loading/version"))),
            StandardCharsets.UTF_8).trim();
      }
    }
    if (jarVersion == null) throw new IllegalStateException("no bridges jar on the class path");
    version = jarVersion;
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
    Map<String, String> env = new HashMap<String, String>();
    env.put("LOCALAPPDATA", local.toString());
    return Jvm.start(env, Arrays.asList(options), "winjvm.Main", "load-probe");
  }

  /** Starts a probe, waits for it, and fails unless both classes loaded; gives the libraries it loaded. */
  private static List<String> loads(Path local, String... options) throws Exception {
    Jvm jvm = probe(local, options);
    String out = jvm.finish(120);
    Cases.check(jvm.exitCode() == 0 && out.contains("loaded"), "the JVM did not load the bridges: " + verdict(out));
    return libraries(out);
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
    cases.run("the library-path properties load the named files and extract nothing", () -> {
      Path dlls = l.fresh("named");
      Path unused = l.fresh("named-local");
      List<String> options = new ArrayList<String>();
      for (String library : LIBRARIES) {
        Path file = Files.write(dlls.resolve(library + ".dll"), l.shipped.get(library));
        options.add("-D" + library.toLowerCase() + ".library.path=" + file);
      }
      List<String> libraries = loads(unused, options.toArray(new String[0]));
      for (String library : LIBRARIES) loadedFrom(libraries, dlls.resolve(library + ".dll"));
      Cases.check(!Files.exists(appData(unused)), "something was extracted to " + appData(unused));
    });
    cases.run("bridges.cache.dir takes the copies, and %LOCALAPPDATA% none", () -> {
      Path cache = l.work.resolve("named-cache");
      Path unused = l.fresh("cache-local");
      List<String> libraries = loads(unused, "-Dbridges.cache.dir=" + cache);
      l.holdsShipped(cache);
      for (String library : LIBRARIES) loadedFrom(libraries, l.copy(cache, library));
      Cases.check(!Files.exists(appData(unused)), "something was extracted to " + appData(unused));
    });
    for (Damage damage : l.damages()) {
      cases.run("a damaged copy is replaced: " + damage.what, () -> {
        Path cache = l.fresh("damaged-" + damage.what.replace(' ', '-'));
        loads(cache, "-Dbridges.cache.dir=" + cache);
        Path copy = l.copy(cache, "Pallomet");
        Files.write(copy, damage.apply(l.shipped));
        List<String> libraries = loads(cache, "-Dbridges.cache.dir=" + cache);
        l.holdsShipped(cache);
        loadedFrom(libraries, copy);
      });
    }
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
    try {
      Pallomet.getPrinterStatus(0);
      Korrin.findWindow(null);
    } catch (UnsatisfiedLinkError | ExceptionInInitializerError e) {
      Throwable cause = e instanceof ExceptionInInitializerError ? e.getCause() : e;
      out.println("refused: " + String.valueOf(cause).replace("\n", " | "));
      System.exit(3);
    }
    out.println("loaded");
    for (String library : loadedLibraries()) out.println("library " + library);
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
