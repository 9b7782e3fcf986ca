package io.bridges.loading;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.net.JarURLConnection;
import java.net.URL;
import java.net.URLConnection;
import java.nio.charset.StandardCharsets;
import java.nio.file.NoSuchFileException;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The libraries of {@code META-INF/native/<platform>/} where a class came from, as that folder's
 * {@code natives.list} gives them: file name, size, SHA-256, and what loads first. Read only from that
 * place, never from a resource of the class path, which any jar could offer: a jar file as a zip
 * file, anything else through the URL of the class's own class file, with that URL's own handler.
 */
final class NativeJar {
  static final String LIST = "natives.list";
  private static final String HEX = "0123456789abcdef";
  private static final String VERSION = "io/bridges/loading/version";
  private static String version;

  static final class Library {
    final String file;
    final long size;
    final String sha256;
    final List<String> first;

    Library(String file, long size, String sha256, List<String> first) {
      this.file = file;
      this.size = size;
      this.sha256 = sha256;
      this.first = first;
    }
  }

  // One of the two: the jar file read as a zip file, or the root of the class's origin as a URL.
  private final ZipFile zip;
  private final URL root;
  private final String origin;
  private final String folder;
  private Map<String, Library> libraries;

  private NativeJar(ZipFile zip, URL root, String origin, String folder) {
    this.zip = zip;
    this.root = root;
    this.origin = origin;
    this.folder = folder;
  }

  static String folder(String platform) {
    return "META-INF/native/" + platform + "/";
  }

  /** The platform folder where a class came from; null when that place lists no libraries for it. */
  static NativeJar open(Class<?> holder, String platform) throws IOException {
    NativeJar jar = of(holder, folder(platform));
    boolean kept = false;
    try {
      byte[] list = jar.entry(jar.folder + LIST);
      if (list == null) return null;
      String where = jar.folder + LIST + " of " + jar.origin;
      jar.libraries = parse(where, new String(list, StandardCharsets.UTF_8));
      if (jar.zip != null) {
        for (String name : jar.libraries.keySet()) {
          ZipEntry library = jar.zip.getEntry(jar.folder + name);
          if (library == null || library.isDirectory()) {
            throw new IOException(where + " lists " + name + ", which is not a file of " + jar.folder + " in that jar");
          }
        }
      }
      // The loader's own place holds the version too: read it now rather than open that place again.
      if (holder == NativeJar.class) version(jar);
      kept = true;
      return jar;
    } finally {
      if (!kept) jar.close();
    }
  }

  private static NativeJar of(Class<?> holder, String folder) throws IOException {
    URL location = codeSource(holder);
    if (location != null && "file".equals(location.getProtocol())) {
      File file = file(location);
      if (file != null && file.isFile()) return new NativeJar(new ZipFile(file), null, file.toString(), folder);
    }
    String name = holder.getName();
    URL classFile = holder.getResource(name.substring(name.lastIndexOf('.') + 1) + ".class");
    if (classFile == null) {
      throw new IOException("the class loader of " + name + " shows no URL for its class file, so the loader cannot"
          + " read the natives beside it");
    }
    String scheme = classFile.getProtocol();
    // The schemes whose handlers read what the class loader reads: jar files, jar: URLs (nested in
    // another jar too), class folders and run-time images.
    if (!scheme.equals("jar") && !scheme.equals("file") && !scheme.equals("jrt")) {
      throw new IOException(name + " came from " + classFile + ", and the loader reads natives only from jar:, file:"
          + " and jrt: URLs, not from " + scheme + ": URLs");
    }
    // Up from the class file to the root of its jar, folder or module, by the URL's own handler.
    StringBuilder up = new StringBuilder();
    for (int i = name.indexOf('.'); i >= 0; i = name.indexOf('.', i + 1)) up.append("../");
    URL root = new URL(classFile, up.length() == 0 ? "./" : up.toString());
    // Only where the class loader says the class came from: never another entry of the class path.
    if (location != null && !classFile.toExternalForm().startsWith(location.toExternalForm())) {
      throw new IOException(name + " came from " + location + ", but its class loader shows its class file at "
          + classFile + ", so the loader cannot tell where the natives beside it are");
    }
    return new NativeJar(null, root, root.toExternalForm(), folder);
  }

  /** Where the class loader says that a class came from, or null when it does not say or may not be asked. */
  private static URL codeSource(Class<?> holder) {
    try {
      CodeSource source = holder.getProtectionDomain().getCodeSource();
      return source == null ? null : source.getLocation();
    } catch (RuntimeException e) {
      // A security manager that grants the jar no look at its code source: its class file's URL serves.
      return null;
    }
  }

  private static File file(URL location) {
    try {
      return new File(location.toURI());
    } catch (Exception e) {
      // No file of this file system: its class file's URL serves.
      return null;
    }
  }

  /** Where a class came from, for messages and to compare origins; null when it cannot be read. */
  static String originOf(Class<?> holder) {
    try {
      NativeJar jar = of(holder, "");
      jar.close();
      return jar.origin;
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  /** The bridges' version, which the build puts beside this class; {@code unversioned} where there is none. */
  static String version() {
    return version(null);
  }

  private static synchronized String version(NativeJar own) {
    if (version != null) return version;
    String found = null;
    NativeJar jar = own;
    try {
      if (jar == null) jar = of(NativeJar.class, "");
      byte[] entry = jar.entry(VERSION);
      if (entry != null) found = new String(entry, StandardCharsets.UTF_8).trim();
    } catch (IOException | RuntimeException e) {
      // Named as a jar without a version is: its copies still go to a folder of their own.
    } finally {
      if (own == null && jar != null) jar.close();
    }
    version = found == null || !plain(found) ? "unversioned" : found;
    return version;
  }

  String origin() {
    return origin;
  }

  Library library(String file) {
    return libraries.get(file);
  }

  /** The library's bytes: exactly as many as the list gives. */
  byte[] read(Library library) throws IOException {
    byte[] content = entry(folder + library.file);
    if (content == null) throw new IOException(folder + library.file + " is gone from " + origin);
    if (content.length != library.size) {
      throw new IOException(folder + library.file + " of " + origin + " has " + content.length + " bytes, but "
          + folder + LIST + " gives " + library.size);
    }
    return content;
  }

  void close() {
    try {
      if (zip != null) zip.close();
    } catch (IOException e) {
      // Read already; nothing of it is needed any more.
    }
  }

  private byte[] entry(String name) throws IOException {
    if (zip != null) {
      ZipEntry entry = zip.getEntry(name);
      if (entry == null || entry.isDirectory()) return null;
      try (InputStream in = zip.getInputStream(entry)) {
        return readAll(in, entry.getSize());
      }
    }
    URLConnection connection = new URL(root, name).openConnection();
    // A connection of its own, closed with its stream: nothing stays open in a shared cache.
    connection.setUseCaches(false);
    InputStream in;
    try {
      in = connection.getInputStream();
    } catch (FileNotFoundException | NoSuchFileException e) {
      return null;
    } catch (IOException e) {
      // A run-time image says "not found" in a plain IOException, and has no other failure to say.
      if ("jrt".equals(root.getProtocol())) return null;
      throw e;
    }
    try {
      if (connection instanceof JarURLConnection && ((JarURLConnection) connection).getJarEntry().isDirectory()) return null;
      return readAll(in, connection.getContentLengthLong());
    } finally {
      in.close();
    }
  }

  /** A stream's bytes to its end; {@code size} is what they should come to, or 0. */
  static byte[] readAll(InputStream in, long size) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream(size > 0 && size < Integer.MAX_VALUE ? (int) size : 8192);
    byte[] buffer = new byte[8192];
    for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
    return out.toByteArray();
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
