package io.bridges.loading;

import java.io.ByteArrayOutputStream;
import java.io.Closeable;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.MalformedURLException;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The native libraries of one platform folder {@code META-INF/native/<platform>/} of one jar, as
 * the build lists them in that folder's {@code natives.list}: each library's file name, size,
 * SHA-256 and the libraries of the folder that load before it.
 *
 * <p>It reads the jar that holds a given class, and nothing else: never a resource found on the
 * class path, where any jar could offer one. Every name in the list is checked before any is used:
 * a plain file name, an entry of the same folder, with what loads before it listed earlier.
 */
final class NativeJar implements Closeable {
  static final String LIST = "natives.list";
  private static final String HEX = "0123456789abcdef";
  private static final String VERSION = "io/bridges/loading/version";
  private static String version;

  /** A library that the list names. */
  static final class Library {
    final String file;
    final long size;
    /** The SHA-256 of the file as the build wrote it, 64 lower-case hex digits. */
    final String sha256;
    /** The libraries to load before this one, each listed before it. */
    final List<String> first;

    Library(String file, long size, String sha256, List<String> first) {
      this.file = file;
      this.size = size;
      this.sha256 = sha256;
      this.first = first;
    }
  }

  private final File jar;
  private final ZipFile zip;
  private final String folder;
  private final Map<String, Library> libraries;

  private NativeJar(File jar, ZipFile zip, String folder, Map<String, Library> libraries) {
    this.jar = jar;
    this.zip = zip;
    this.folder = folder;
    this.libraries = libraries;
  }

  static String folder(String platform) {
    return "META-INF/native/" + platform + "/";
  }

  /**
   * The platform folder of the jar that holds a class.
   *
   * @return the folder's libraries, or null when the class is in no jar file or the jar lists no
   *     libraries for the platform
   * @throws IOException when the jar cannot be read or its list is not as the build writes it; the
   *     message names the offending entry
   */
  static NativeJar open(Class<?> holder, String platform) throws IOException {
    File jar = jarOf(holder);
    if (jar == null) return null;
    ZipFile zip = new ZipFile(jar);
    boolean kept = false;
    try {
      String folder = folder(platform);
      ZipEntry entry = zip.getEntry(folder + LIST);
      if (entry == null) return null;
      String where = folder + LIST + " of " + jar;
      Map<String, Library> libraries = parse(where, new String(read(zip, entry), StandardCharsets.UTF_8));
      for (String name : libraries.keySet()) {
        ZipEntry library = zip.getEntry(folder + name);
        if (library == null || library.isDirectory()) {
          throw new IOException(where + " lists " + name + ", which is not a file of " + folder + " in that jar");
        }
      }
      kept = true;
      return new NativeJar(jar, zip, folder, libraries);
    } finally {
      if (!kept) zip.close();
    }
  }

  /** The jar file that holds the class, or null when it comes from anything else. */
  static File jarOf(Class<?> holder) {
    try {
      URL location;
      try {
        CodeSource source = holder.getProtectionDomain().getCodeSource();
        location = source == null ? null : source.getLocation();
      } catch (SecurityException e) {
        // A security manager that grants the jar no look at its code source: the class file's own
        // URL, where the class loader found the class. Not first: that search costs Java 8 the
        // loading of its whole boot class path as jar files.
        location = jarOfClassFile(holder);
      }
      if (location == null || !"file".equals(location.getProtocol())) return null;
      File jar = new File(location.toURI());
      return jar.isFile() ? jar : null;
    } catch (MalformedURLException | URISyntaxException | IllegalArgumentException e) {
      return null;
    }
  }

  private static URL jarOfClassFile(Class<?> holder) throws MalformedURLException {
    String name = holder.getName();
    URL url = holder.getResource(name.substring(name.lastIndexOf('.') + 1) + ".class");
    if (url == null || !"jar".equals(url.getProtocol())) return null;
    String jarPath = url.getFile();
    String entry = "!/" + name.replace('.', '/') + ".class";
    return jarPath.endsWith(entry) ? new URL(jarPath.substring(0, jarPath.length() - entry.length())) : null;
  }

  /** Whether two classes come from one and the same jar file. */
  static boolean sameJar(Class<?> a, Class<?> b) {
    File one = jarOf(a);
    return one != null && one.equals(jarOf(b));
  }

  /**
   * The bridges' version, which the build puts beside this class in its jar; {@code unversioned}
   * where the classes come from no jar or the jar has none. Read once, from this class's own jar.
   */
  static synchronized String version() {
    if (version != null) return version;
    String found = null;
    File jar = jarOf(NativeJar.class);
    if (jar != null) {
      try (ZipFile zip = new ZipFile(jar)) {
        ZipEntry entry = zip.getEntry(VERSION);
        if (entry != null) found = new String(read(zip, entry), StandardCharsets.UTF_8).trim();
      } catch (IOException e) {
        // Named as a jar without a version is: its copies still go to a folder of their own.
      }
    }
    version = found == null || !plain(found) ? "unversioned" : found;
    return version;
  }

  /** The jar, for messages. */
  File jar() {
    return jar;
  }

  /** The library of that file name, or null when the list names none. */
  Library library(String file) {
    return libraries.get(file);
  }

  /** The library's bytes, as the jar holds them. */
  byte[] read(Library library) throws IOException {
    ZipEntry entry = zip.getEntry(folder + library.file);
    if (entry == null) throw new IOException(folder + library.file + " is gone from " + jar);
    return read(zip, entry);
  }

  @Override
  public void close() throws IOException {
    zip.close();
  }

  private static byte[] read(ZipFile zip, ZipEntry entry) throws IOException {
    try (InputStream in = zip.getInputStream(entry)) {
      ByteArrayOutputStream out = new ByteArrayOutputStream(entry.getSize() > 0 ? (int) entry.getSize() : 8192);
      byte[] buffer = new byte[8192];
      for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
      return out.toByteArray();
    }
  }

  /** The list's libraries in its order; refuses any line that the build would not write. */
  static Map<String, Library> parse(String where, String text) throws IOException {
    Map<String, Library> libraries = new LinkedHashMap<String, Library>();
    String[] lines = text.split("\n", -1);
    for (int i = 0; i < lines.length; i++) {
      String line = lines[i];
      if (line.isEmpty() || line.startsWith("#")) continue;
      String at = where + ", line " + (i + 1) + ": ";
      // Edited on Windows: the CR would otherwise hide in the last field of the message.
      if (line.endsWith("\r")) throw new IOException(at + "ends in a carriage return (\\r); the build ends each line with a line feed alone");
      String[] fields = line.split(" ", -1);
      if (fields.length < 3 || fields.length > 4) {
        throw new IOException(at + "\"" + line + "\" is not \"file size sha256\" with an optional list of libraries to load first");
      }
      String file = fields[0];
      if (!plain(file)) throw new IOException(at + "\"" + file + "\" is not a plain file name");
      if (libraries.containsKey(file)) throw new IOException(at + file + " is listed twice");
      long size = size(fields[1]);
      if (size < 0) throw new IOException(at + file + " has no size but \"" + fields[1] + "\"");
      if (!sha256(fields[2])) throw new IOException(at + file + " has no SHA-256 but \"" + fields[2] + "\"");
      List<String> first = Collections.emptyList();
      if (fields.length == 4) {
        first = new ArrayList<String>();
        for (String name : fields[3].split(",", -1)) {
          if (!plain(name)) throw new IOException(at + file + " loads \"" + name + "\" first, which is not a plain file name");
          if (!libraries.containsKey(name)) {
            throw new IOException(at + file + " loads " + name + " first, which is not listed before it");
          }
          first.add(name);
        }
      }
      libraries.put(file, new Library(file, size, fields[2], first));
    }
    return libraries;
  }

  /** A file name of one folder: letters, digits, '.', '_' and '-', starting with a letter or digit. */
  static boolean plain(String name) {
    if (name.isEmpty() || name.length() > 255) return false;
    for (int i = 0; i < name.length(); i++) {
      char c = name.charAt(i);
      boolean alphanumeric = c >= 'A' && c <= 'Z' || c >= 'a' && c <= 'z' || c >= '0' && c <= '9';
      if (!alphanumeric && (i == 0 || c != '.' && c != '_' && c != '-')) return false;
    }
    return true;
  }

  private static long size(String digits) {
    if (digits.isEmpty() || digits.length() > 18) return -1;
    for (int i = 0; i < digits.length(); i++) if (digits.charAt(i) < '0' || digits.charAt(i) > '9') return -1;
    return Long.parseLong(digits);
  }

  private static boolean sha256(String hex) {
    if (hex.length() != 64) return false;
    for (int i = 0; i < hex.length(); i++) if (HEX.indexOf(hex.charAt(i)) < 0) return false;
    return true;
  }
}
