import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * java CheckDocLinks.java ROOT: every link between the documents under ROOT resolves inside ROOT.
 * In a Markdown file, each [text](target) outside code must name a file or folder that exists, and
 * its #anchor a heading of the Markdown file it names. In a README.txt, each file name of the
 * documents it points to (docs/..., CHANGELOG.md, LICENSE, NOTICE, SHA256SUMS) must exist
 * beside it. Web addresses are not followed. The build's and the release's own folders are left out.
 * A file of the sources that ROOT lacks (a release folder lacks scripts/, README.md and the rest) is
 * named as the sources' one, earlier in the same paragraph, list item or table row.
 */
public final class CheckDocLinks {
  private static final Pattern LINK = Pattern.compile("\\[[^\\]]*\\]\\(([^)\\s]+)\\)");
  private static final Pattern TEXT_DOC = Pattern.compile("(?<![\\w./-])(docs/[\\w./-]*\\w|CHANGELOG\\.md|LICENSE|NOTICE|SHA256SUMS)(?![\\w/-])");
  private static final Set<String> SKIPPED = new HashSet<>(List.of("build", "dist", ".git"));
  private static final Pattern SOURCES_ONLY = Pattern.compile(
      "(?<![\\w./-])((?:scripts|tests|bench|examples|java|cmake|testkit|common|platform-standin|print-queue-bridge"
          + "|window-bridge)/[\\w./-]*\\w|(?:README|CONTRIBUTING)\\.md)(?![\\w/-])|\\b[Tt]he (README)(?![.\\w])");
  private static final Pattern UNIT_START = Pattern.compile("^\\s*(?:$|[-*] |\\d+\\. |\\||#)");

  private final Path root;
  private final Map<Path, Set<String>> anchors = new HashMap<>();
  private final List<String> failures = new ArrayList<>();
  private int links;

  private CheckDocLinks(Path root) {
    this.root = root;
  }

  public static void main(String[] args) throws IOException {
    if (args.length != 1) {
      System.err.println("usage: java CheckDocLinks.java ROOT");
      System.exit(2);
    }
    CheckDocLinks check = new CheckDocLinks(Paths.get(args[0]).toAbsolutePath().normalize());
    List<Path> docs = check.documents();
    for (Path doc : docs) check.check(doc);
    if (docs.isEmpty()) check.failures.add(check.root + " holds no document");
    for (String failure : check.failures) System.out.println("FAIL: " + failure);
    if (!check.failures.isEmpty()) System.exit(1);
    System.out.println(check.links + " links of " + docs.size() + " documents resolve inside " + check.root);
  }

  private List<Path> documents() throws IOException {
    try (Stream<Path> all = Files.walk(root)) {
      return all.filter(p -> !skipped(p))
          .filter(p -> p.toString().endsWith(".md") || p.getFileName().toString().equals("README.txt"))
          .filter(Files::isRegularFile)
          .sorted()
          .collect(Collectors.toList());
    }
  }

  private boolean skipped(Path p) {
    Path relative = root.relativize(p);
    return relative.getNameCount() > 0 && SKIPPED.contains(relative.getName(0).toString());
  }

  private void check(Path doc) throws IOException {
    List<String> lines = Files.readAllLines(doc, StandardCharsets.UTF_8);
    boolean markdown = doc.toString().endsWith(".md");
    boolean fenced = false;
    String unit = "";
    for (int i = 0; i < lines.size(); i++) {
      String line = lines.get(i);
      String where = root.relativize(doc) + ":" + (i + 1);
      boolean fence = markdown && line.trim().startsWith("```");
      if (fence || UNIT_START.matcher(line).find()) unit = "";
      if (!fenced && !fence) unit = sourcesNamed(doc, where, unit, line.replaceAll("<!--.*?-->", ""));
      if (!markdown) {
        Matcher m = TEXT_DOC.matcher(line);
        while (m.find()) {
          links++;
          if (!Files.exists(doc.resolveSibling(m.group(1)))) failures.add(where + ": names " + m.group(1) + ", which is not there");
        }
        continue;
      }
      if (line.trim().startsWith("```")) {
        fenced = !fenced;
        continue;
      }
      if (fenced) continue;
      Matcher m = LINK.matcher(line.replaceAll("`[^`]*`", "``"));
      while (m.find()) {
        links++;
        String problem = resolve(doc, m.group(1));
        if (problem != null) failures.add(where + ": " + m.group(1) + ": " + problem);
      }
    }
  }

  /**
   * Checks the files of the sources that LINE of DOC names (from the top of the sources, or from
   * DOC's folder), given the text of its paragraph before it; gives the paragraph's text with LINE.
   */
  private String sourcesNamed(Path doc, String where, String before, String line) {
    Matcher m = SOURCES_ONLY.matcher(line);
    while (m.find()) {
      String file = m.group(1) != null ? m.group(1) : "README.md";
      if (Files.exists(root.resolve(file)) || Files.exists(doc.resolveSibling(file))) continue;
      if (!(before + " " + line.substring(0, m.start())).contains("sources'")) {
        failures.add(where + ": names " + m.group() + ", which only the sources hold: name it as the sources'");
      }
    }
    return before + " " + line;
  }

  /** Why a link does not resolve, or null when it does. */
  private String resolve(Path doc, String target) throws IOException {
    if (target.matches("^[a-zA-Z][a-zA-Z0-9+.-]*:.*")) return null;
    int hash = target.indexOf('#');
    String path = hash < 0 ? target : target.substring(0, hash);
    String anchor = hash < 0 ? null : target.substring(hash + 1);
    Path file = path.isEmpty() ? doc : doc.getParent().resolve(path).normalize();
    if (!file.startsWith(root) || skipped(file)) return "leaves " + root;
    if (!Files.exists(file)) return "no such file";
    if (anchor == null) return null;
    if (!file.toString().endsWith(".md") || Files.isDirectory(file)) return "an anchor in a file that is not Markdown";
    return anchorsOf(file).contains(anchor) ? null : "no heading #" + anchor + " in " + root.relativize(file);
  }

  /** The anchors of a Markdown file's headings, as the usual renderers make them. */
  private Set<String> anchorsOf(Path file) throws IOException {
    Set<String> known = anchors.get(file);
    if (known != null) return known;
    known = new HashSet<>();
    Map<String, Integer> seen = new HashMap<>();
    boolean fenced = false;
    for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
      if (line.trim().startsWith("```")) fenced = !fenced;
      if (fenced || !line.matches("^#{1,6} .*")) continue;
      String slug = line.replaceFirst("^#+ ", "").trim().toLowerCase(Locale.ROOT)
          .replaceAll("[^\\p{L}\\p{N} _-]", "").replace(' ', '-');
      int n = seen.merge(slug, 1, Integer::sum);
      known.add(n == 1 ? slug : slug + "-" + (n - 1));
    }
    anchors.put(file, known);
    return known;
  }
}
