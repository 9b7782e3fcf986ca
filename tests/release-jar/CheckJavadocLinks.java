import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;

/**
 * java CheckJavadocLinks.java JAR...: every link between the pages of each javadoc jar leads to a
 * page of that jar, and its #anchor to an id of that page, as written: an anchor that matches only
 * once percent-decoded leads nowhere for many a tool. Web addresses are not followed.
 * java CheckJavadocLinks.java --cases WORK: the check on small jars, each a row that must pass or fail.
 */
public final class CheckJavadocLinks {
  private static final Pattern HREF = Pattern.compile("\\bhref=\"([^\"]*)\"");
  private static final Pattern ID = Pattern.compile("\\b(?:id|name)=\"([^\"]*)\"");

  public static void main(String[] args) throws IOException {
    if (args.length == 2 && args[0].equals("--cases")) {
      System.exit(cases(Paths.get(args[1])));
    }
    int failures = 0;
    for (String jar : args) {
      List<String> faults = faults(Paths.get(jar));
      for (String fault : faults) System.out.println("FAIL: " + Paths.get(jar).getFileName() + ": " + fault);
      failures += faults.size();
      if (faults.isEmpty()) System.out.println(Paths.get(jar).getFileName() + ": every link between its pages resolves");
    }
    System.exit(failures == 0 && args.length > 0 ? 0 : 1);
  }

  static List<String> faults(Path jar) throws IOException {
    Map<String, String> pages = new HashMap<>();
    Set<String> entries = new HashSet<>();
    try (ZipFile zip = new ZipFile(jar.toFile())) {
      for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements(); ) {
        ZipEntry entry = e.nextElement();
        entries.add(entry.getName());
        if (!entry.getName().endsWith(".html")) continue;
        try (InputStream in = zip.getInputStream(entry)) {
          pages.put(entry.getName(), new String(in.readAllBytes(), StandardCharsets.UTF_8));
        }
      }
    }
    Map<String, Set<String>> ids = new HashMap<>();
    pages.forEach((name, text) -> {
      Set<String> found = new HashSet<>();
      for (Matcher m = ID.matcher(text); m.find(); ) found.add(unescape(m.group(1)));
      ids.put(name, found);
    });
    List<String> faults = new ArrayList<>();
    if (pages.isEmpty()) faults.add("no page");
    for (Map.Entry<String, String> page : pages.entrySet()) {
      for (Matcher m = HREF.matcher(page.getValue()); m.find(); ) {
        String href = unescape(m.group(1));
        if (href.matches("^[a-zA-Z][a-zA-Z0-9+.-]*:.*")) continue;
        int hash = href.indexOf('#');
        String path = hash < 0 ? href : href.substring(0, hash);
        String target = path.isEmpty() ? page.getKey() : resolve(page.getKey(), path);
        if (target == null || !entries.contains(target)) {
          faults.add(page.getKey() + ": " + href + ": no such page");
        } else if (hash >= 0 && target.endsWith(".html") && !ids.get(target).contains(href.substring(hash + 1))) {
          faults.add(page.getKey() + ": " + href + ": no id \"" + href.substring(hash + 1) + "\" in " + target);
        }
      }
    }
    return faults;
  }

  /** PATH relative to the page FROM, as an entry name; null when it leaves the jar. */
  private static String resolve(String from, String path) {
    List<String> parts = new ArrayList<>(List.of(from.split("/")));
    parts.remove(parts.size() - 1);
    for (String part : path.split("/")) {
      if (part.equals("..")) {
        if (parts.isEmpty()) return null;
        parts.remove(parts.size() - 1);
      } else if (!part.equals(".") && !part.isEmpty()) {
        parts.add(part);
      }
    }
    return String.join("/", parts);
  }

  private static String unescape(String attribute) {
    return attribute.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'")
        .replace("&amp;", "&");
  }

  private static int cases(Path work) throws IOException {
    Files.createDirectories(work);
    String page = "<html><body><section id=\"top\">";
    Object[][] rows = {
      {"links resolve", true, new String[] {"a/A.html", page + "<a href=\"#top\"></a><a href=\"../b/B.html#new()\"></a>"
          + "<a href=\"https://example.com/x#y\"></a>", "b/B.html", "<p id=\"new()\">"}},
      {"an id as an escaped attribute", true, new String[] {"A.html", "<a href=\"#&lt;x&gt;\"></a><p id=\"&lt;x&gt;\">"}},
      {"a missing page", false, new String[] {"A.html", "<a href=\"B.html\"></a>"}},
      {"a missing anchor", false, new String[] {"A.html", page + "<a href=\"#nowhere\"></a>"}},
      {"an anchor of another page", false, new String[] {"A.html", page, "B.html", "<a href=\"A.html#bottom\"></a>"}},
      {"an anchor that matches only decoded", false,
          new String[] {"A.html", "<a href=\"#%3Cinit%3E()\"></a><p id=\"&lt;init&gt;()\">"}},
      {"a link that leaves the jar", false, new String[] {"A.html", "<a href=\"../A.html\"></a>"}},
    };
    int failures = 0;
    for (Object[] row : rows) {
      Path jar = work.resolve(((String) row[0]).replace(' ', '-') + ".jar");
      String[] files = (String[]) row[2];
      ByteArrayOutputStream bytes = new ByteArrayOutputStream();
      try (ZipOutputStream out = new ZipOutputStream(bytes)) {
        for (int i = 0; i < files.length; i += 2) {
          out.putNextEntry(new ZipEntry(files[i]));
          out.write(files[i + 1].getBytes(StandardCharsets.UTF_8));
          out.closeEntry();
        }
      }
      Files.write(jar, bytes.toByteArray());
      List<String> faults = faults(jar);
      if (faults.isEmpty() != (Boolean) row[1]) {
        failures++;
        System.out.println("FAIL: " + row[0] + ": the check " + (faults.isEmpty() ? "passed" : "failed " + faults)
            + ", expected " + ((Boolean) row[1] ? "pass" : "fail"));
      }
      Files.delete(jar);
    }
    if (failures == 0) System.out.println("the javadoc link check passes good links and fails each broken one");
    return failures == 0 ? 0 : 1;
  }
}
