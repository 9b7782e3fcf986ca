import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.AclEntry;
import java.nio.file.attribute.AclFileAttributeView;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.Arrays;
import java.util.zip.ZipFile;

/**
 * The JDK calls that a start which reuses its copies makes on Windows, and nothing of the loader's:
 * the jar's list and bytes, the cache's path judged up to the root (its real path not worked out,
 * as no folder on it is a link), the version's lock file held, each copy's folder judged and its
 * bytes compared, and both DLLs loaded. Prints the microseconds, as StartupProbe does. Arguments:
 * the cache folder, as a start left it, and the bridges jar.
 */
public final class JdkCallsProbe {
  private static final LinkOption NO_LINKS = LinkOption.NOFOLLOW_LINKS;
  private static int seen;

  private JdkCallsProbe() {}

  public static void main(String[] args) throws Exception {
    long start = System.nanoTime();
    Path cache = Paths.get(args[0]);
    ZipFile jar = new ZipFile(args[1]);
    seen += readAll(jar.getInputStream(jar.getEntry("META-INF/native/win32-x86/natives.list"))).length;
    Files.readAttributes(cache, BasicFileAttributes.class, NO_LINKS);
    seen += FileSystems.getDefault().getUserPrincipalLookupService()
        .lookupPrincipalByName(System.getProperty("user.name")).hashCode();
    judge(Paths.get(System.getenv("SystemRoot")));
    for (Path folder = cache; folder != null; folder = folder.getParent()) judge(folder);
    Path version;
    try (DirectoryStream<Path> versions = Files.newDirectoryStream(cache)) {
      version = versions.iterator().next();
    }
    judge(version);
    // On Windows a JVM holds its version by the lock file open.
    FileInputStream lock = new FileInputStream(version.resolve(".lock").toFile());
    for (String library : new String[] {"Pallomet.dll", "Korrin.dll"}) {
      byte[] content = readAll(jar.getInputStream(jar.getEntry("META-INF/native/win32-x86/" + library)));
      try (DirectoryStream<Path> folders = Files.newDirectoryStream(version)) {
        for (Path folder : folders) {
          Path copy = folder.resolve(library);
          if (!Files.exists(copy, NO_LINKS)) continue;
          judge(folder);
          BasicFileAttributes attributes = Files.readAttributes(copy, BasicFileAttributes.class, NO_LINKS);
          if (attributes.size() != content.length || !Arrays.equals(readAll(new FileInputStream(copy.toFile())), content)) {
            throw new IllegalStateException(copy + " is not the jar's");
          }
          System.load(copy.toString());
        }
      }
    }
    System.out.println("loaded " + (System.nanoTime() - start) / 1000 + " " + seen);
    lock.close();
  }

  /** What the loader reads of a folder to trust it: its attributes, owner and access list. */
  private static void judge(Path folder) throws IOException {
    AclFileAttributeView view = Files.getFileAttributeView(folder, AclFileAttributeView.class, NO_LINKS);
    seen += Files.readAttributes(folder, BasicFileAttributes.class, NO_LINKS).isDirectory() ? 1 : 0;
    seen += view.getOwner().hashCode();
    for (AclEntry entry : view.getAcl()) seen += entry.permissions().size() + entry.principal().hashCode();
  }

  private static byte[] readAll(InputStream in) throws IOException {
    try {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] buffer = new byte[8192];
      for (int n; (n = in.read(buffer)) != -1; ) out.write(buffer, 0, n);
      return out.toByteArray();
    } finally {
      in.close();
    }
  }
}
