import java.io.IOException;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Writes the stand-in's code page tables as C++ from code page files in the platform's own table
 * format (README.md beside this file): {@code java CodePageTables.java OUT.cpp FILE...}.
 *
 * <p>Each table keeps what a conversion needs and no more: the unit of every single byte, the
 * units of the pairs whose trail byte lies in the code page's trail range (a row per lead byte),
 * and, for the way back, only the units whose bytes are not the first that decode to them: the
 * look-alikes and the preferred one of several byte forms. The stand-in inverts the rest itself.
 */
public final class CodePageTables {
  /** One code page as its file has it. */
  static final class Page {
    int id;
    int maxCharSize;
    int defaultByte;
    int unicodeDefault;
    int defaultCode;
    final int[] leadRanges = new int[12];
    final int[] single = new int[256];
    final int[][] rows = new int[256][];
    final int[] toBytes = new int[65536];

    boolean isLead(int b) {
      return rows[b] != null;
    }

    // The unit a code decodes to; -1 for one that forms no character.
    int unitOf(int code) {
      if (code < 0x100) return isLead(code) || (single[code] == unicodeDefault && code != defaultCode) ? -1 : single[code];
      int lead = code >> 8;
      if (lead > 0xFF || !isLead(lead)) return -1;
      int unit = rows[lead][code & 0xFF];
      return unit == unicodeDefault && code != defaultCode ? -1 : unit;
    }
  }

  public static void main(String[] args) throws IOException {
    if (args.length < 2) {
      System.err.println("usage: java CodePageTables.java OUT.cpp FILE...");
      System.exit(2);
    }
    List<Page> pages = new ArrayList<>();
    for (int i = 1; i < args.length; i++) pages.add(read(Paths.get(args[i])));
    StringWriter text = new StringWriter();
    write(pages, new PrintWriter(text));
    Path out = Paths.get(args[0]);
    byte[] bytes = text.toString().getBytes(StandardCharsets.UTF_8);
    // Rewritten only when it changes, so that nothing recompiles without cause.
    if (!Files.exists(out) || !java.util.Arrays.equals(Files.readAllBytes(out), bytes)) Files.write(out, bytes);
  }

  static Page read(Path file) throws IOException {
    ByteBuffer b = ByteBuffer.wrap(Files.readAllBytes(file)).order(ByteOrder.LITTLE_ENDIAN);
    Page p = new Page();
    int headerWords = b.getShort(0) & 0xFFFF;
    check(headerWords == 13, file, "a header of 13 words");
    p.id = word(b, 1);
    p.maxCharSize = word(b, 2);
    p.defaultByte = word(b, 3);
    p.unicodeDefault = word(b, 4);
    p.defaultCode = word(b, 6);
    for (int i = 0; i < 12; i++) p.leadRanges[i] = b.get(14 + i) & 0xFF;
    check(p.maxCharSize == 1 || p.maxCharSize == 2, file, "one or two bytes a character");

    int at = headerWords;
    int toBytesAt = at + word(b, at);
    at++;
    for (int i = 0; i < 256; i++) p.single[i] = word(b, at + i);
    at += 256;
    if (word(b, at) != 0) at += 256;  // glyph table, which conversions do not use
    at++;
    int ranges = word(b, at);
    at++;
    if (ranges != 0) {
      int offsets = at;
      for (int lead = 0; lead < 256; lead++) {
        int offset = word(b, offsets + lead);
        if (offset == 0) continue;
        p.rows[lead] = new int[256];
        for (int trail = 0; trail < 256; trail++) p.rows[lead][trail] = word(b, offsets + offset + trail);
      }
    }
    check((p.maxCharSize == 2) == (ranges != 0), file, "lead bytes exactly when two bytes a character");
    at = toBytesAt + 1;
    for (int u = 0; u < 65536; u++) {
      p.toBytes[u] = p.maxCharSize == 1 ? b.get(2 * at + u) & 0xFF : word(b, at + u);
    }
    return p;
  }

  private static int word(ByteBuffer b, int index) {
    return b.getShort(2 * index) & 0xFFFF;
  }

  private static void check(boolean ok, Path file, String what) {
    if (!ok) throw new IllegalArgumentException(file + " is not a code page table: expected " + what);
  }

  // The trail bytes that some lead byte uses; outside them every pair forms no character.
  static int[] trailRange(Page p) {
    int first = 256;
    int last = -1;
    for (int lead = 0; lead < 256; lead++) {
      if (!p.isLead(lead)) continue;
      for (int trail = 0; trail < 256; trail++) {
        if (p.unitOf(lead << 8 | trail) >= 0) {
          first = Math.min(first, trail);
          last = Math.max(last, trail);
        }
      }
    }
    return new int[] {first, last};
  }

  // What the stand-in's own inversion gives: the first code, single bytes first, that decodes to each unit.
  static int[] firstCodes(Page p) {
    int[] first = new int[65536];
    java.util.Arrays.fill(first, -1);
    for (int code = 0; code < 0x10000; code++) {
      if (code >= 0x100 && !p.isLead(code >> 8)) continue;
      int unit = p.unitOf(code);
      if (unit >= 0 && first[unit] < 0) first[unit] = code;
    }
    return first;
  }

  static void write(List<Page> pages, PrintWriter out) {
    out.println("// Written by platform-standin/tools/CodePageTables.java from the code page files");
    out.println("// named in platform-standin/tools/README.md. Do not edit.");
    out.println("#include \"codepage_tables.h\"");
    out.println();
    out.println("namespace standin {");
    out.println("namespace tables {");
    out.println("namespace {");
    List<String> entries = new ArrayList<>();
    for (Page p : pages) {
      String n = "k" + p.id;
      array(out, "uint16_t", n + "Single", p.single, 0, 256);
      int[] range = {0, -1};
      int rowCount = 0;
      int[] rowOf = new int[256];
      if (p.maxCharSize == 2) {
        range = trailRange(p);
        int width = range[1] - range[0] + 1;
        List<Integer> units = new ArrayList<>();
        for (int lead = 0; lead < 256; lead++) {
          if (!p.isLead(lead)) continue;
          rowOf[lead] = ++rowCount;
          for (int trail = range[0]; trail <= range[1]; trail++) {
            int unit = p.unitOf(lead << 8 | trail);
            units.add(unit < 0 ? p.unicodeDefault : unit);
          }
        }
        array(out, "uint8_t", n + "RowOf", rowOf, 0, 256);
        array(out, "uint16_t", n + "Rows", units.stream().mapToInt(Integer::intValue).toArray(), 0, rowCount * width);
      }
      int[] first = firstCodes(p);
      List<Integer> exceptions = new ArrayList<>();
      int defaultUnit = p.unitOf(p.defaultByte);
      for (int u = 0; u < 65536; u++) {
        int code = p.toBytes[u];
        boolean none = code == p.defaultByte && u != defaultUnit;
        int wanted = none ? -1 : code;
        if (wanted != first[u]) exceptions.add(u << 16 | (none ? 0 : code));
      }
      int[] exceptionArray = exceptions.stream().mapToInt(Integer::intValue).toArray();
      array32(out, n + "Encodings", exceptionArray);
      int[] lead = p.leadRanges;
      StringBuilder leads = new StringBuilder();
      for (int i = 0; i < 12; i++) leads.append(i == 0 ? "" : ", ").append(hex(lead[i], 2));
      entries.add(String.format(
          "    {%d, %d, %s, %s, %s, {%s}, %sSingle, %s, %s, %s, %s, %sEncodings, %d},", p.id, p.maxCharSize,
          hex(p.defaultByte, 2), hex(p.unicodeDefault, 4), hex(p.defaultCode, 4), leads, n,
          p.maxCharSize == 2 ? n + "RowOf" : "nullptr", hex(Math.max(range[0], 0), 2), hex(Math.max(range[1], 0), 2),
          p.maxCharSize == 2 ? n + "Rows" : "nullptr", n, exceptionArray.length));
    }
    out.println("}  // namespace");
    out.println();
    out.println("const Table kTables[] = {");
    for (String e : entries) out.println(e);
    out.println("};");
    out.println("static_assert(sizeof kTables / sizeof kTables[0] == kTableCount, \"one entry for each code page\");");
    out.println();
    out.println("}  // namespace tables");
    out.println("}  // namespace standin");
    out.flush();
  }

  private static String hex(int value, int digits) {
    return String.format("0x%0" + digits + "X", value);
  }

  private static void array(PrintWriter out, String type, String name, int[] values, int from, int to) {
    out.printf("const %s %s[%d] = {%n", type, name, to - from);
    StringBuilder line = new StringBuilder();
    for (int i = from; i < to; i++) {
      line.append(values[i]).append(',');
      if (line.length() > 100) {
        out.println(line);
        line.setLength(0);
      }
    }
    if (line.length() > 0) out.println(line);
    out.println("};");
  }

  private static void array32(PrintWriter out, String name, int[] values) {
    out.printf("const uint32_t %s[%d] = {%n", name, Math.max(values.length, 1));
    StringBuilder line = new StringBuilder();
    for (int v : values) {
      line.append(Integer.toUnsignedString(v)).append("u,");
      if (line.length() > 100) {
        out.println(line);
        line.setLength(0);
      }
    }
    if (values.length == 0) line.append('0');
    if (line.length() > 0) out.println(line);
    out.println("};");
  }
}
