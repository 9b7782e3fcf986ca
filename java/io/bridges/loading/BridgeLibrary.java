package io.bridges.loading;

import java.io.File;
import java.nio.file.Path;

/**
 * The two native libraries, and what an application may ask about them: whether they load in this
 * JVM, which file each was loaded from, and its version.
 *
 * <p>Loading {@code pallomet.Pallomet} or {@code korrin.Korrin} loads its library; nothing here
 * needs calling for that. A library is looked for in this order, and the first place that loads it
 * ends the search:
 *
 * <ol>
 *   <li>the file that the library's system property names ({@code pallomet.library.path} or {@code
 *       korrin.library.path}), or the library's file ({@code Pallomet.dll}, {@code Korrin.dll}) in
 *       the folder that it names; while the property is set, nothing else is tried, and an empty
 *       value is an error;
 *   <li>the jar's own copy, under {@code META-INF/native/win32-x86/}, extracted into a per-user cache
 *       folder and loaded from there, unless {@code bridges.extract} is {@code false};
 *   <li>with extraction turned off, the absolute folders of {@code java.library.path}, in order;
 *       never its relative ones, such as the working folder.
 * </ol>
 *
 * <p>Nothing else is tried: a JVM that the jar cannot serve, a jar without the libraries and a
 * failed extraction each end in the error. The jar's copies are read from where the bridges'
 * classes came from, and from nowhere else: the jar file, a {@code jar:} URL (nested ones too), a
 * class folder or a module of a run-time image, through the URL of the loader's own class file.
 *
 * <p>The cache folder is the one that {@code bridges.cache.dir} names (a relative name is taken from
 * the working folder the JVM started in), or else {@code %LOCALAPPDATA%\io.bridges}. A copy goes to
 * {@code <version>/<hash>/<file>} inside it, {@code <hash>} being the start of the SHA-256 that the
 * jar's {@code natives.list} gives: one copy per version and user, reused while its bytes are the
 * jar's, never rewritten or replaced while its version can start, so JVMs may start at once. The
 * loader loads only from a cache that nobody but the user can change, and refuses another user's
 * folder before it writes anything; a start that only reuses writes nothing, so a read-only cache
 * serves. A start that fails removes the folders it made. The first start of a day, and one that
 * places a copy, removes what the loader placed for older versions that no start has used for 30
 * days. The whole folder may be deleted whenever no application that uses the bridges runs. The
 * deployment guide that comes with the release ({@code docs/deployment.md}) gives the cache's
 * layout, who may write there, and the sweep in full.
 *
 * <p>System properties that the loader reads:
 *
 * <table>
 *   <caption>The loader's properties</caption>
 *   <tr><th>property</th><th>effect</th></tr>
 *   <tr><td>{@code pallomet.library.path}, {@code korrin.library.path}</td>
 *       <td>the library's file, or the folder that holds it; only that is tried</td></tr>
 *   <tr><td>{@code bridges.extract=false}</td>
 *       <td>never extracts the jar's copies: for machines where nothing may be run from the user's
 *       profile; any value but {@code true} counts as {@code false}</td></tr>
 *   <tr><td>{@code bridges.cache.dir}</td><td>the cache folder</td></tr>
 *   <tr><td>{@code bridges.lock.wait}</td>
 *       <td>the seconds that a start waits for a lock in the cache that another process holds,
 *       5 unless set</td></tr>
 *   <tr><td>{@code bridges.debug.load=true}</td>
 *       <td>prints each place tried, and the file that each library was loaded from, to {@code
 *       System.err}</td></tr>
 * </table>
 *
 * <p>When no place loads a library, one {@link UnsatisfiedLinkError} names every place tried and why
 * each failed, and carries what each place threw as a suppressed exception; on a JVM that is not a
 * 32-bit Windows JVM it starts by saying so. Loading the class again then throws {@link
 * NoClassDefFoundError}; {@link #available()} answers without either.
 *
 * <p>With the test kit on the class path, the test kit's guide says when its builds load
 * instead.
 *
 * <p>Under a security manager the loader's file work runs with the jar's own permissions, not the
 * caller's; the deployment guide lists what to grant. A denial ends in the same {@link
 * UnsatisfiedLinkError}, naming the permission.
 *
 * <p>A JVM lets one class loader at a time load a native library. Where several class loaders load
 * the bridges jar (plugins, application servers, hot reload), only the first loads the libraries;
 * put the jar on a class loader that they share, such as the application's class path.
 *
 * <p>Every method may be called from any thread.
 */
public enum BridgeLibrary {
  /** Pallomet, the native half of {@code pallomet.Pallomet}. */
  PALLOMET("Pallomet", "pallomet.library.path"),
  /** Korrin, the native half of {@code korrin.Korrin}. */
  KORRIN("Korrin", "korrin.library.path");

  private final String library;
  private final String pathProperty;
  // Not the constant itself, which any caller may lock.
  private final Object lock = new Object();
  // Guarded by lock: the file loaded, or why nothing loaded; both null until the first attempt.
  private File file;
  private UnsatisfiedLinkError failure;

  BridgeLibrary(String library, String pathProperty) {
    this.library = library;
    this.pathProperty = pathProperty;
  }

  /** The system property that may name the library's file or folder. */
  String pathProperty() {
    return pathProperty;
  }

  boolean failed() {
    synchronized (lock) {
      return failure != null;
    }
  }

  /**
   * Whether both libraries load in this JVM. Loads each that is not loaded yet, without
   * initializing the bridge classes, and throws nothing: an application that also runs where the
   * bridges cannot can ask this first and leave the feature out.
   *
   * @return true when both libraries are loaded
   */
  public static boolean available() {
    boolean all = true;
    for (BridgeLibrary each : values()) {
      try {
        each.load();
      } catch (UnsatisfiedLinkError e) {
        all = false;
      }
    }
    return all;
  }

  /**
   * Loads the library unless it is loaded already. Loading the bridge class does this; calling it
   * first gives the reason as an error rather than a failed class.
   *
   * @throws UnsatisfiedLinkError when no place loads it; its message names every place tried, with
   *     the cause of each. Each later call throws the same error object again without trying anew.
   */
  public void load() {
    synchronized (lock) {
      if (file != null) return;
      if (failure == null) {
        try {
          file = BridgeLoader.load(library, pathProperty, null);
          return;
        } catch (UnsatisfiedLinkError e) {
          // The same error each time, so that every caller sees the causes of the one attempt.
          failure = e;
        }
      }
      throw failure;
    }
  }

  /**
   * The file that the library was loaded from.
   *
   * @return its absolute path, or null while the library is not loaded
   */
  public Path file() {
    synchronized (lock) {
      // A Path only when asked: a start that only loads needs none of its classes.
      return file == null ? null : file.toPath();
    }
  }

  /**
   * The version that the loaded file's own version resource gives, as Windows' file properties show
   * it: four numbers, such as {@code 1.0.0.0}.
   *
   * @return the version, or null while the library is not loaded or when its file has no version
   *     resource
   */
  public String version() {
    Path loaded = file();
    return loaded == null ? null : LibraryFile.version(loaded);
  }
}
