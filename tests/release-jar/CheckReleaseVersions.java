import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.module.ModuleDescriptor;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.jar.Manifest;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;

/**
 * java CheckReleaseVersions.java DIR VERSION: every artifact of the release folder DIR says that it
 * is VERSION, so that a repository that holds one can tell which release it is. The artifacts'
 * names, with no other version beside them; both poms, and the test kit's dependency on the main
 * artifact; both jars' manifests and module descriptors, and the pom that the main jar carries; the main jar's version
 * entry; the version resources of the DLLs, in the folder and in the jar; the javadoc's titles;
 * README.txt; and the changelog, whose newest section that holds anything must be VERSION's, dated.
 */
public final class CheckReleaseVersions {
  static final String[] ARTIFACTS = {"bridges", "bridges-testkit"};
  static final String[] KINDS = {".jar", ".pom", "-sources.jar", "-javadoc.jar"};
  static final String[] DLLS = {"Pallomet.dll", "Korrin.dll"};

  private final Path dir;
  private final String version;
  final List<String> faults = new ArrayList<>();

  CheckReleaseVersions(Path dir, String version) {
    this.dir = dir;
    this.version = version;
  }

  public static void main(String[] args) throws Exception {
    if (args.length != 2) {
      System.err.println("usage: java CheckReleaseVersions.java DIR VERSION");
      System.exit(2);
    }
    CheckReleaseVersions check = new CheckReleaseVersions(Paths.get(args[0]), args[1]);
    check.run();
    for (String fault : check.faults) System.out.println("FAIL: " + fault);
    if (!check.faults.isEmpty()) System.exit(1);
    System.out.println("every artifact of " + args[0] + " is version " + args[1]);
  }

  void run() throws Exception {
    names();
    for (String artifact : ARTIFACTS) {
      Path pom = dir.resolve(artifact + "-" + version + ".pom");
      if (Files.isRegularFile(pom)) pom(pom.getFileName().toString(), Files.readAllBytes(pom));
      Path jar = dir.resolve(artifact + "-" + version + ".jar");
      if (Files.isRegularFile(jar)) jar(jar, artifact);
      Path javadoc = dir.resolve(artifact + "-" + version + "-javadoc.jar");
      if (Files.isRegularFile(javadoc)) javadoc(javadoc);
    }
    for (String dll : DLLS) {
      Path file = dir.resolve(dll);
      if (!Files.isRegularFile(file)) faults.add("no " + dll);
      else versionResource(dll, Files.readAllBytes(file));
    }
    readme();
    changelog();
  }

  /** Every artifact of this version is there, and no file of the bridges' names has another. */
  private void names() throws IOException {
    List<String> expected = new ArrayList<>();
    for (String artifact : ARTIFACTS) {
      for (String kind : KINDS) expected.add(artifact + "-" + version + kind);
    }
    for (String name : expected) {
      if (!Files.isRegularFile(dir.resolve(name))) faults.add("no " + name);
    }
    try (Stream<Path> all = Files.walk(dir)) {
      for (Path p : all.filter(Files::isRegularFile).collect(Collectors.toList())) {
        String name = p.getFileName().toString();
        if (name.startsWith("bridges") && !expected.contains(dir.relativize(p).toString())) {
          faults.add(dir.relativize(p) + ": not an artifact of " + version);
        }
      }
    }
  }

  private void pom(String what, byte[] bytes) throws Exception {
    DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
    factory.setNamespaceAware(false);
    Document pom = factory.newDocumentBuilder().parse(new ByteArrayInputStream(bytes));
    Element project = pom.getDocumentElement();
    expect(what + " <version>", child(project, "version"), version);
    Element dependencies = element(project, "dependencies");
    if (dependencies == null) return;
    NodeList list = dependencies.getElementsByTagName("dependency");
    for (int i = 0; i < list.getLength(); i++) {
      Element dependency = (Element) list.item(i);
      if ("io.bridges".equals(child(dependency, "groupId"))) {
        expect(what + "'s dependency on io.bridges:" + child(dependency, "artifactId"), child(dependency, "version"),
            version);
      }
    }
  }

  private void jar(Path jar, String artifact) throws Exception {
    String what = jar.getFileName().toString();
    try (ZipFile zip = new ZipFile(jar.toFile())) {
      ZipEntry entry = zip.getEntry("META-INF/MANIFEST.MF");
      if (entry == null) {
        faults.add(what + " has no manifest");
      } else {
        try (InputStream in = zip.getInputStream(entry)) {
          expect(what + "'s Implementation-Version", new Manifest(in).getMainAttributes().getValue("Implementation-Version"),
              version);
        }
      }
      byte[] module = read(zip, "META-INF/versions/9/module-info.class");
      if (module == null) {
        faults.add(what + " has no module descriptor");
      } else {
        ModuleDescriptor descriptor = ModuleDescriptor.read(ByteBuffer.wrap(module));
        expect(what + "'s module " + descriptor.name() + " version", descriptor.rawVersion().orElse(null), version);
      }
      if (!artifact.equals("bridges")) return;
      byte[] entryVersion = read(zip, "io/bridges/loading/version");
      expect(what + "'s io/bridges/loading/version", entryVersion == null ? null : text(entryVersion).trim(), version);
      String maven = "META-INF/maven/io.bridges/bridges/";
      byte[] pom = read(zip, maven + "pom.xml");
      if (pom == null) faults.add(what + " has no " + maven + "pom.xml");
      else pom(what + "'s " + maven + "pom.xml", pom);
      byte[] properties = read(zip, maven + "pom.properties");
      if (properties == null || !text(properties).contains("\nversion=" + version + "\n")) {
        faults.add(what + "'s " + maven + "pom.properties does not name version=" + version);
      }
      for (String dll : DLLS) {
        byte[] bytes = read(zip, "META-INF/native/win32-x86/" + dll);
        if (bytes == null) faults.add(what + " has no " + dll);
        else versionResource(what + "'s " + dll, bytes);
      }
    }
  }

  /** The javadoc's overview page carries the version in its title. */
  private void javadoc(Path jar) throws IOException {
    String what = jar.getFileName().toString();
    try (ZipFile zip = new ZipFile(jar.toFile())) {
      byte[] index = read(zip, "index.html");
      Matcher title = Pattern.compile("<title>([^<]*)</title>").matcher(index == null ? "" : text(index));
      String got = title.find() ? title.group(1) : null;
      if (got == null || !Pattern.compile("(?<![\\w.])" + Pattern.quote(version) + "(?![\\w.])").matcher(got).find()) {
        faults.add(what + ": the overview's title is " + got + ", naming no " + version);
      }
    }
  }

  /** The numbers that installers compare, and the texts that Explorer shows. */
  void versionResource(String what, byte[] dll) {
    int fixed = indexOf(dll, new byte[] {(byte) 0xBD, 0x04, (byte) 0xEF, (byte) 0xFE}, 0);
    if (fixed < 0) {
      faults.add(what + " has no version resource");
      return;
    }
    ByteBuffer info = ByteBuffer.wrap(dll, fixed + 8, 16).order(ByteOrder.LITTLE_ENDIAN);
    String[] parts = version.split("\\.");
    String expected = parts[0] + "." + parts[1] + "." + parts[2] + ".0";
    expect(what + "'s FILEVERSION", numbers(info.getInt(), info.getInt()), expected);
    expect(what + "'s PRODUCTVERSION", numbers(info.getInt(), info.getInt()), expected);
    expect(what + "'s FileVersion", resourceText(dll, "FileVersion"), version);
    expect(what + "'s ProductVersion", resourceText(dll, "ProductVersion"), version);
  }

  private void readme() throws IOException {
    Path readme = dir.resolve("README.txt");
    if (!Files.isRegularFile(readme)) {
      faults.add("no README.txt");
      return;
    }
    String text = text(Files.readAllBytes(readme));
    String first = text.split("\n", 2)[0];
    expect("README.txt's title", first, "Pallomet and Korrin " + version);
    if (!text.contains("This folder is release " + version + ".")) {
      faults.add("README.txt does not say \"This folder is release " + version + ".\"");
    }
  }

  /**
   * The newest section that holds anything is this version's, with its date: entries under
   * "Unreleased" are changes that this folder's version does not name.
   */
  private void changelog() throws IOException {
    Path changelog = dir.resolve("CHANGELOG.md");
    if (!Files.isRegularFile(changelog)) {
      faults.add("no CHANGELOG.md");
      return;
    }
    String heading = null;
    boolean holds = false;
    for (String line : Files.readAllLines(changelog, StandardCharsets.UTF_8)) {
      if (line.startsWith("## ")) {
        if (heading != null && holds) break;
        heading = line;
        holds = false;
      } else if (heading != null && !line.trim().isEmpty()) {
        holds = true;
      }
    }
    if (heading == null || !holds) {
      faults.add("CHANGELOG.md has no section that holds anything");
    } else if (heading.equals("## Unreleased")) {
      faults.add("CHANGELOG.md has entries under \"## Unreleased\", newer than " + version
          + ": move them into the section of the version that VERSION names, bumped by the policy");
    } else if (!heading.matches("## " + Pattern.quote(version) + " - \\d{4}-\\d{2}-\\d{2}")) {
      faults.add("CHANGELOG.md's newest section is \"" + heading + "\", not \"## " + version + " - YYYY-MM-DD\"");
    }
  }

  private void expect(String what, String got, String expected) {
    if (!expected.equals(got)) faults.add(what + " is " + (got == null ? "missing" : "\"" + got + "\"") + ", not \"" + expected + "\"");
  }

  private static String numbers(int high, int low) {
    return (high >>> 16) + "." + (high & 0xFFFF) + "." + (low >>> 16) + "." + (low & 0xFFFF);
  }

  /** The UTF-16 value that follows KEY, its terminating zero and its padding in a version resource. */
  private static String resourceText(byte[] dll, String key) {
    byte[] name = (key + "\0").getBytes(StandardCharsets.UTF_16LE);
    int at = indexOf(dll, name, 0);
    if (at < 0) return null;
    int start = at + name.length;
    while (start + 1 < dll.length && dll[start] == 0 && dll[start + 1] == 0) start += 2;
    int end = start;
    while (end + 1 < dll.length && (dll[end] != 0 || dll[end + 1] != 0)) end += 2;
    return new String(dll, start, end - start, StandardCharsets.UTF_16LE);
  }

  static int indexOf(byte[] haystack, byte[] needle, int from) {
    outer:
    for (int i = from; i + needle.length <= haystack.length; i++) {
      for (int j = 0; j < needle.length; j++) {
        if (haystack[i + j] != needle[j]) continue outer;
      }
      return i;
    }
    return -1;
  }

  private static byte[] read(ZipFile zip, String name) throws IOException {
    ZipEntry entry = zip.getEntry(name);
    if (entry == null) return null;
    try (InputStream in = zip.getInputStream(entry)) {
      return in.readAllBytes();
    }
  }

  private static String text(byte[] bytes) {
    return new String(bytes, StandardCharsets.UTF_8);
  }

  private static Element element(Element parent, String name) {
    for (Node n = parent.getFirstChild(); n != null; n = n.getNextSibling()) {
      if (n instanceof Element && n.getNodeName().equals(name)) return (Element) n;
    }
    return null;
  }

  private static String child(Element parent, String name) {
    Element e = element(parent, name);
    return e == null ? null : e.getTextContent().trim();
  }
}
