package io.bridges.loading;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * Reads a library file's headers: what kind of file it is, and a Windows DLL's version resource.
 * Only what is needed is read, and every offset is checked against the file, so that a damaged or
 * foreign file gives null rather than an error.
 */
final class LibraryFile {
  private static final int RT_VERSION = 16;
  private static final int VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD;

  private final FileChannel channel;
  private final long size;

  private LibraryFile(FileChannel channel) throws IOException {
    this.channel = channel;
    this.size = channel.size();
  }

  /** What a library for a platform's JVM is, in {@link #kind}'s words. */
  static String expectedKind(String platform) {
    if ("linux-x86".equals(platform)) return "a 32-bit ELF file (x86)";
    if ("linux-x86-64".equals(platform)) return "a 64-bit ELF file (x86-64)";
    if ("win32-x86-64".equals(platform)) return "a 64-bit Windows DLL (x86-64)";
    return "a 32-bit Windows DLL (x86)";
  }

  /** What kind of file this is, such as "a 32-bit ELF file (x86)"; null when it cannot be read. */
  static String kind(Path path) {
    return read(path, true);
  }

  /** The version in a Windows DLL's VS_FIXEDFILEINFO, as "1.0.0.0"; null when it has none. */
  static String version(Path path) {
    return read(path, false);
  }

  private static String read(Path path, boolean kind) {
    try (FileChannel channel = FileChannel.open(path, StandardOpenOption.READ)) {
      LibraryFile file = new LibraryFile(channel);
      return kind ? file.kind() : file.version();
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  private String kind() throws IOException {
    if (size == 0) return "an empty file";
    ByteBuffer start = read(0, (int) Math.min(size, 64));
    if (starts(start, new byte[] {0x7f, 'E', 'L', 'F'}) && start.limit() >= 20) {
      String bits = start.get(4) == 1 ? "32-bit" : start.get(4) == 2 ? "64-bit" : "unknown-class";
      if (start.get(5) == 2) start.order(ByteOrder.BIG_ENDIAN);
      return "a " + bits + " ELF file (" + machine(start.getShort(18) & 0xffff, true) + ")";
    }
    if (!starts(start, new byte[] {'M', 'Z'})) {
      StringBuilder hex = new StringBuilder();
      for (int i = 0; i < Math.min(4, start.limit()); i++) hex.append(String.format(" %02x", start.get(i) & 0xff));
      return "no library: it starts with the bytes" + hex;
    }
    long pe = peHeader();
    ByteBuffer coff = pe < 0 ? null : read(pe + 4, 20);
    if (coff == null) return "an MZ file without a PE header";
    ByteBuffer magic = read(pe + 24, 2);
    int optional = magic == null ? 0 : magic.getShort(0) & 0xffff;
    String bits = optional == 0x10b ? "32-bit" : optional == 0x20b ? "64-bit" : "unknown-class";
    boolean dll = (coff.getShort(18) & 0x2000) != 0;
    return "a " + bits + " Windows " + (dll ? "DLL" : "program") + " (" + machine(coff.getShort(0) & 0xffff, false) + ")";
  }

  private static String machine(int machine, boolean elf) {
    int[] codes = elf ? new int[] {3, 62, 40, 183} : new int[] {0x14c, 0x8664, 0x1c4, 0xaa64};
    for (int i = 0; i < codes.length; i++) {
      if (codes[i] == machine) return new String[] {"x86", "x86-64", "ARM", elf ? "AArch64" : "ARM64"}[i];
    }
    return elf ? "machine " + machine : String.format("machine 0x%x", machine);
  }

  private String version() throws IOException {
    long pe = peHeader();
    ByteBuffer coff = pe < 0 ? null : read(pe + 4, 20);
    if (coff == null) return null;
    int sections = coff.getShort(2) & 0xffff;
    int optionalSize = coff.getShort(16) & 0xffff;
    long optional = pe + 24;
    ByteBuffer magic = read(optional, 2);
    if (magic == null) return null;
    // The data directories follow the fields that PE32 and PE32+ size differently.
    int directories = (magic.getShort(0) & 0xffff) == 0x20b ? 112 : 96;
    ByteBuffer counts = read(optional + directories - 4, 4);
    if (counts == null || counts.getInt(0) < 3 || directories + 24 > optionalSize) return null;
    ByteBuffer resources = read(optional + directories + 2 * 8, 8);
    if (resources == null) return null;
    long sectionTable = optional + optionalSize;
    long root = fileOffset(sectionTable, sections, resources.getInt(0) & 0xffffffffL);
    if (root < 0) return null;
    // Type, then name, then language: the first of each below RT_VERSION.
    long entry = find(root, root, RT_VERSION);
    for (int level = 0; level < 2 && entry >= 0; level++) entry = find(root, entry, -1);
    if (entry < 0) return null;
    ByteBuffer data = read(entry, 8);
    if (data == null) return null;
    long info = fileOffset(sectionTable, sections, data.getInt(0) & 0xffffffffL);
    // VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" with its terminator, padding to 4 bytes.
    ByteBuffer header = read(info, 40 + 16);
    if (header == null) return null;
    String key = "VS_VERSION_INFO\0";
    for (int i = 0; i < key.length(); i++) if (header.getChar(6 + 2 * i) != key.charAt(i)) return null;
    if (header.getInt(40) != VS_FIXEDFILEINFO_SIGNATURE) return null;
    int ms = header.getInt(48);
    int ls = header.getInt(52);
    return (ms >>> 16) + "." + (ms & 0xffff) + "." + (ls >>> 16) + "." + (ls & 0xffff);
  }

  /** The offset of the PE signature, or -1 when there is none. */
  private long peHeader() throws IOException {
    ByteBuffer mz = read(0, 64);
    if (mz == null || mz.get(0) != 'M' || mz.get(1) != 'Z') return -1;
    long pe = mz.getInt(0x3c) & 0xffffffffL;
    ByteBuffer signature = read(pe, 4);
    return signature != null && signature.getInt(0) == 0x00004550 ? pe : -1;
  }

  /** The file offset of what the entry with that id (any when -1) of a resource directory points to, or -1. */
  private long find(long root, long directory, int id) throws IOException {
    ByteBuffer counts = read(directory + 12, 4);
    if (counts == null) return -1;
    int entries = (counts.getShort(0) & 0xffff) + (counts.getShort(2) & 0xffff);
    for (int i = 0; i < entries; i++) {
      ByteBuffer entry = read(directory + 16 + 8L * i, 8);
      if (entry == null) return -1;
      int name = entry.getInt(0);
      if (id >= 0 && name != id) continue;
      long target = root + (entry.getInt(4) & 0x7fffffffL);
      return target < size ? target : -1;
    }
    return -1;
  }

  /** The file offset of a relative virtual address, through the section table; -1 when none holds it. */
  private long fileOffset(long table, int sections, long rva) throws IOException {
    for (int i = 0; i < sections; i++) {
      ByteBuffer section = read(table + 40L * i, 40);
      if (section == null) return -1;
      long virtualSize = section.getInt(8) & 0xffffffffL;
      long address = section.getInt(12) & 0xffffffffL;
      long rawSize = section.getInt(16) & 0xffffffffL;
      long raw = section.getInt(20) & 0xffffffffL;
      if (rva >= address && rva < address + Math.max(virtualSize, rawSize)) {
        long offset = raw + (rva - address);
        return offset < size ? offset : -1;
      }
    }
    return -1;
  }

  /** {@code length} bytes at {@code offset}, little-endian; null when the file is shorter. */
  private ByteBuffer read(long offset, int length) throws IOException {
    if (offset < 0 || offset + length > size) return null;
    ByteBuffer buffer = ByteBuffer.allocate(length).order(ByteOrder.LITTLE_ENDIAN);
    while (buffer.hasRemaining()) {
      if (channel.read(buffer, offset + buffer.position()) < 0) return null;
    }
    buffer.flip();
    return buffer;
  }

  private static boolean starts(ByteBuffer buffer, byte[] prefix) {
    if (buffer.limit() < prefix.length) return false;
    for (int i = 0; i < prefix.length; i++) if (buffer.get(i) != prefix[i]) return false;
    return true;
  }
}
