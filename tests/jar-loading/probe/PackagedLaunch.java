package probe;

import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.net.URLConnection;
import java.net.URLStreamHandler;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.CodeSource;
import java.security.ProtectionDomain;
import java.security.cert.Certificate;
import java.util.HashMap;
import java.util.Map;
import java.util.jar.JarEntry;
import java.util.jar.JarInputStream;

/**
 * Runs probe.LoadingProbe inside a class loader as an application's packaging gives one, so that
 * the bridges' classes come from there and not from the class path:
 *
 * <ul>
 *   <li>{@code urls STANDIN URL...}: a URLClassLoader over the URLs, such as {@code jar:file:…!/};
 *   <li>{@code nested SCHEME STANDIN APP_JAR}: the jars under {@code BOOT-INF/lib/} of an executable
 *       jar, served from memory by a handler of its own, as {@code jar:file:APP!/BOOT-INF/lib/X!/}
 *       (SCHEME {@code jar-file}), {@code jar:nested:APP/!BOOT-INF/lib/X!/} ({@code jar-nested}) or
 *       {@code bundle:APP/X/} ({@code bundle}, a scheme that the loader does not read); with
 *       {@code jar-file-resources-last}, as {@code jar-file}, but a resource comes from the last jar
 *       that holds it, a class from the first.
 * </ul>
 *
 * <p>Its parent is the platform's class loader, so nothing comes from this probe's class path.
 */
public final class PackagedLaunch {
  private PackagedLaunch() {}

  public static void main(String[] args) throws Exception {
    ClassLoader loader;
    String standin;
    if (args[0].equals("urls")) {
      standin = args[1];
      URL[] urls = new URL[args.length - 2];
      for (int i = 2; i < args.length; i++) urls[i - 2] = new URL(args[i]);
      loader = new URLClassLoader(urls, ClassLoader.getPlatformClassLoader());
    } else {
      standin = args[2];
      loader = new NestedJars(args[1], args[3]);
    }
    Thread.currentThread().setContextClassLoader(loader);
    Class.forName("probe.LoadingProbe", true, loader).getMethod("main", String[].class).invoke(null, (Object) new String[] {standin});
  }

  /** The nested jars of an executable jar, each a code source of its own. */
  static final class NestedJars extends ClassLoader {
    private final Map<String, byte[]> entries = new HashMap<>();
    private final Map<String, URL> roots = new HashMap<>();
    // Where resources are found: as classes are, or (jar-file-resources-last) in the last jar that has them.
    private final Map<String, URL> resources = new HashMap<>();
    private final Handler handler = new Handler();

    NestedJars(String scheme, String app) throws IOException {
      super(ClassLoader.getPlatformClassLoader());
      boolean resourcesLast = scheme.equals("jar-file-resources-last");
      if (resourcesLast) scheme = "jar-file";
      try (JarInputStream outer = new JarInputStream(Files.newInputStream(Paths.get(app)))) {
        for (JarEntry lib; (lib = outer.getNextJarEntry()) != null; ) {
          if (!lib.getName().startsWith("BOOT-INF/lib/") || !lib.getName().endsWith(".jar")) continue;
          String name = lib.getName().substring("BOOT-INF/lib/".length());
          String root;
          switch (scheme) {
            case "jar-file": root = "jar:file:" + app + "!/BOOT-INF/lib/" + name + "!/"; break;
            case "jar-nested": root = "jar:nested:" + app + "/!BOOT-INF/lib/" + name + "!/"; break;
            default: root = "bundle:" + app + "/" + name + "/"; break;
          }
          JarInputStream inner = new JarInputStream(new ByteArrayInputStream(outer.readAllBytes()));
          for (JarEntry entry; (entry = inner.getNextJarEntry()) != null; ) {
            if (entry.isDirectory()) continue;
            // The first jar that holds a name serves it, as on a class path.
            entries.putIfAbsent(root + entry.getName(), inner.readAllBytes());
            URL url = new URL(null, root, handler);
            roots.putIfAbsent(entry.getName(), url);
            if (resourcesLast) {
              resources.put(entry.getName(), url);
            } else {
              resources.putIfAbsent(entry.getName(), url);
            }
          }
        }
      }
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
      String file = name.replace('.', '/') + ".class";
      URL root = roots.get(file);
      if (root == null) throw new ClassNotFoundException(name);
      byte[] bytes = entries.get(root + file);
      ProtectionDomain domain = new ProtectionDomain(new CodeSource(root, (Certificate[]) null), null, this, null);
      return defineClass(name, bytes, 0, bytes.length, domain);
    }

    @Override
    protected URL findResource(String name) {
      URL root = resources.get(name);
      try {
        return root == null ? null : new URL(root, name);
      } catch (IOException e) {
        return null;
      }
    }

    /** Serves the entries from memory; relative URLs resolve by the default rules of the path. */
    final class Handler extends URLStreamHandler {
      @Override
      protected URLConnection openConnection(URL url) throws IOException {
        byte[] bytes = entries.get(url.toExternalForm());
        if (bytes == null) throw new FileNotFoundException(url.toExternalForm());
        return new URLConnection(url) {
          @Override
          public void connect() {
            connected = true;
          }

          @Override
          public InputStream getInputStream() {
            return new ByteArrayInputStream(bytes);
          }

          @Override
          public long getContentLengthLong() {
            return bytes.length;
          }
        };
      }
    }
  }
}
