import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Comparator;
import java.util.Enumeration;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.UnaryOperator;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;

/**
 * ReleaseVersionsCases DIR VERSION WORK: the release folder check on copies of the release folder
 * DIR, each with one artifact made to say another version (or left as built, or with an empty
 * Unreleased section), so that no artifact's check can go missing unnoticed. Compiled with
 * CheckReleaseVersions.java.
 */
public final class ReleaseVersionsCases {
  interface Change {
    void apply(Path dir) throws Exception;
  }

  record Case(String name, boolean passes, Change change) {}

  static String version;
  static String other;

  public static void main(String[] args) throws Exception {
    Path release = Paths.get(args[0]);
    version = args[1];
    Path work = Paths.get(args[2]);
    char last = version.charAt(version.length() - 1);
    other = version.substring(0, version.length() - 1) + (last == '9' ? '8' : (char) (last + 1));
    String v = version;
    String jar = "bridges-" + v + ".jar";
    String kit = "bridges-testkit-" + v + ".jar";
    String dllInJar = "META-INF/native/win32-x86/Korrin.dll";
    List<Case> cases = List.of(
        new Case("the release as built", true, d -> {}),
        new Case("an artifact missing", false, d -> Files.delete(d.resolve("bridges-testkit-" + v + "-javadoc.jar"))),
        new Case("an artifact of another version beside", false,
            d -> Files.copy(d.resolve(jar), d.resolve("bridges-" + other + ".jar"))),
        new Case("the main pom's version", false, d -> replaceInFile(d.resolve("bridges-" + v + ".pom"), tag(v), tag(other), 1)),
        new Case("the test kit pom's version", false,
            d -> replaceInFile(d.resolve("bridges-testkit-" + v + ".pom"), tag(v), tag(other), 1)),
        new Case("the test kit pom's dependency", false,
            d -> replaceInFile(d.resolve("bridges-testkit-" + v + ".pom"), tag(v), tag(other), 2)),
        new Case("the main jar's manifest", false, d -> inJar(d.resolve(jar), "META-INF/MANIFEST.MF", manifest())),
        new Case("the test kit jar's manifest", false, d -> inJar(d.resolve(kit), "META-INF/MANIFEST.MF", manifest())),
        new Case("the main jar's module descriptor", false,
            d -> inJar(d.resolve(jar), "META-INF/versions/9/module-info.class", ReleaseVersionsCases::moduleVersion)),
        new Case("the test kit jar's module descriptor", false,
            d -> inJar(d.resolve(kit), "META-INF/versions/9/module-info.class", ReleaseVersionsCases::moduleVersion)),
        new Case("the main jar's version entry", false,
            d -> inJar(d.resolve(jar), "io/bridges/loading/version", b -> (other + "\n").getBytes(StandardCharsets.UTF_8))),
        new Case("the pom in the main jar", false,
            d -> inJar(d.resolve(jar), "META-INF/maven/io.bridges/bridges/pom.xml", b -> replace(b, tag(v), tag(other), 1))),
        new Case("the pom.properties in the main jar", false,
            d -> inJar(d.resolve(jar), "META-INF/maven/io.bridges/bridges/pom.properties",
                b -> replace(b, "version=" + v, "version=" + other, 1))),
        new Case("a DLL's FILEVERSION", false, d -> inFile(d.resolve("Pallomet.dll"), b -> fixed(b, 12))),
        new Case("a DLL's PRODUCTVERSION", false, d -> inFile(d.resolve("Pallomet.dll"), b -> fixed(b, 20))),
        new Case("a DLL's FileVersion", false, d -> inFile(d.resolve("Korrin.dll"), b -> afterKey(b, "FileVersion"))),
        new Case("a DLL's ProductVersion", false, d -> inFile(d.resolve("Korrin.dll"), b -> afterKey(b, "ProductVersion"))),
        new Case("the jar's DLL's FILEVERSION", false, d -> inJar(d.resolve(jar), dllInJar, b -> fixed(b, 12))),
        new Case("the jar's DLL's FileVersion", false, d -> inJar(d.resolve(jar), dllInJar, b -> afterKey(b, "FileVersion"))),
        new Case("the javadoc's title", false,
            d -> inJar(d.resolve("bridges-" + v + "-javadoc.jar"), "index.html", ReleaseVersionsCases::title)),
        new Case("README.txt's title", false, d -> replaceInFile(d.resolve("README.txt"), " " + v + "\n", " " + other + "\n", 1)),
        new Case("README.txt's release line", false,
            d -> replaceInFile(d.resolve("README.txt"), "release " + v + ".", "release " + other + ".", 1)),
        new Case("the changelog with an empty Unreleased", true, d -> changelog(d, "## Unreleased\n\n## " + v + " - 2027-01-03\n\n- a change\n")),
        new Case("the changelog with entries under Unreleased", false,
            d -> changelog(d, "## Unreleased\n\n- a change\n\n## " + v + " - 2027-01-03\n\n- a change\n")),
        new Case("the changelog's newest section of another version", false,
            d -> changelog(d, "## " + other + " - 2027-01-03\n\n- a change\n\n## " + v + " - 2027-01-02\n\n- a change\n")),
        new Case("the changelog's section without a date", false, d -> changelog(d, "## " + v + "\n\n- a change\n")),
        new Case("the changelog's section with only an older version", false,
            d -> changelog(d, "## Unreleased\n\n## " + other + " - 2027-01-03\n\n- a change\n")));

    int failures = 0;
    for (Case c : cases) {
      Path dir = work.resolve(c.name().replaceAll("[^A-Za-z0-9]+", "-"));
      delete(dir);
      copy(release, dir);
      c.change().apply(dir);
      CheckReleaseVersions check = new CheckReleaseVersions(dir, version);
      check.run();
      boolean passed = check.faults.isEmpty();
      if (passed != c.passes()) {
        failures++;
        System.out.println("FAIL: " + c.name() + ": the check " + (passed ? "passed" : "failed") + ", expected "
            + (c.passes() ? "pass" : "fail") + (passed ? "" : ": " + check.faults));
      }
      delete(dir);
    }
    if (failures > 0) System.exit(1);
    System.out.println("the release folder check passes the release as built and fails each of "
        + cases.stream().filter(c -> !c.passes()).count() + " artifacts of another version");
  }

  static String tag(String version) {
    return "<version>" + version + "</version>";
  }

  static UnaryOperator<byte[]> manifest() {
    return b -> replace(b, "Implementation-Version: " + version, "Implementation-Version: " + other, 1);
  }

  static void changelog(Path dir, String sections) throws IOException {
    Files.writeString(dir.resolve("CHANGELOG.md"), "# Changelog\n\nIntroduction.\n\n" + sections + "\n## 1.0.0\n\n- first\n");
  }

  /** The patch number of the fixed version information's word at OFFSET from its signature. */
  static byte[] fixed(byte[] dll, int offset) {
    byte[] copy = dll.clone();
    for (int i = 0; i + 4 <= copy.length; i++) {
      if ((copy[i] & 0xFF) == 0xBD && copy[i + 1] == 0x04 && (copy[i + 2] & 0xFF) == 0xEF && (copy[i + 3] & 0xFF) == 0xFE) {
        ByteBuffer words = ByteBuffer.wrap(copy).order(ByteOrder.LITTLE_ENDIAN);
        words.putInt(i + offset, words.getInt(i + offset) + 0x10000);
        return copy;
      }
    }
    throw new AssertionError("no fixed version information");
  }

  /** The UTF-16 version text that follows KEY, as another version. */
  static byte[] afterKey(byte[] dll, String key) {
    byte[] name = key.getBytes(StandardCharsets.UTF_16LE);
    byte[] from = version.getBytes(StandardCharsets.UTF_16LE);
    byte[] to = other.getBytes(StandardCharsets.UTF_16LE);
    int at = CheckReleaseVersions.indexOf(dll, name, 0);
    int value = at < 0 ? -1 : CheckReleaseVersions.indexOf(dll, from, at + name.length);
    if (value < 0) throw new AssertionError("no " + key + " of " + version);
    byte[] copy = dll.clone();
    System.arraycopy(to, 0, copy, value, to.length);
    return copy;
  }

  /** The module descriptor with another version: its UTF-8 constant, of the same length. */
  static byte[] moduleVersion(byte[] descriptor) {
    return replaceBytes(descriptor, version.getBytes(StandardCharsets.UTF_8), other.getBytes(StandardCharsets.UTF_8));
  }

  static byte[] replaceBytes(byte[] bytes, byte[] from, byte[] to) {
    int at = CheckReleaseVersions.indexOf(bytes, from, 0);
    if (at < 0) throw new AssertionError("no " + new String(from, StandardCharsets.UTF_8));
    byte[] copy = bytes.clone();
    System.arraycopy(to, 0, copy, at, to.length);
    return copy;
  }

  /** The page with the version in its title as another one. */
  static byte[] title(byte[] page) {
    String text = new String(page, StandardCharsets.UTF_8);
    int start = text.indexOf("<title>");
    int end = text.indexOf("</title>", start);
    if (start < 0 || end < 0 || !text.substring(start, end).contains(version)) throw new AssertionError("no title of " + version);
    String title = text.substring(start, end).replace(version, other);
    return (text.substring(0, start) + title + text.substring(end)).getBytes(StandardCharsets.UTF_8);
  }

  /** TEXT with its N-th FROM replaced. */
  static byte[] replace(byte[] bytes, String from, String to, int n) {
    String text = new String(bytes, StandardCharsets.UTF_8);
    int at = -1;
    for (int i = 0; i < n; i++) {
      at = text.indexOf(from, at + 1);
      if (at < 0) throw new AssertionError("no " + n + "th " + from);
    }
    return (text.substring(0, at) + to + text.substring(at + from.length())).getBytes(StandardCharsets.UTF_8);
  }

  static void replaceInFile(Path file, String from, String to, int n) throws IOException {
    inFile(file, b -> replace(b, from, to, n));
  }

  static void inFile(Path file, UnaryOperator<byte[]> change) throws IOException {
    Files.write(file, change.apply(Files.readAllBytes(file)));
  }

  /** The jar with one entry changed, every other entry as it was. */
  static void inJar(Path jar, String name, UnaryOperator<byte[]> change) throws IOException {
    Map<String, byte[]> entries = new LinkedHashMap<>();
    try (ZipFile zip = new ZipFile(jar.toFile())) {
      for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements(); ) {
        ZipEntry entry = e.nextElement();
        try (InputStream in = zip.getInputStream(entry)) {
          entries.put(entry.getName(), in.readAllBytes());
        }
      }
    }
    if (!entries.containsKey(name)) throw new AssertionError(jar + " has no " + name);
    entries.put(name, change.apply(entries.get(name)));
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    try (ZipOutputStream out = new ZipOutputStream(bytes)) {
      for (Map.Entry<String, byte[]> entry : entries.entrySet()) {
        out.putNextEntry(new ZipEntry(entry.getKey()));
        out.write(entry.getValue());
        out.closeEntry();
      }
    }
    try (OutputStream out = Files.newOutputStream(jar)) {
      bytes.writeTo(out);
    }
  }

  static void copy(Path from, Path to) throws IOException {
    try (Stream<Path> all = Files.walk(from)) {
      for (Path p : all.collect(Collectors.toList())) {
        Path target = to.resolve(from.relativize(p).toString());
        if (Files.isDirectory(p)) Files.createDirectories(target);
        else Files.copy(p, target);
      }
    }
  }

  static void delete(Path dir) throws IOException {
    if (!Files.exists(dir)) return;
    try (Stream<Path> all = Files.walk(dir)) {
      List<Path> paths = all.sorted(Comparator.reverseOrder()).collect(Collectors.toList());
      for (Path p : paths) Files.delete(p);
    }
  }
}
