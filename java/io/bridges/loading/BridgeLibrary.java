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
 * <p>The cache folder is the one that the system property {@code bridges.cache.dir} names (a
 * relative name is taken from the working folder the JVM started in), or else {@code
 * %LOCALAPPDATA%\io.bridges} on Windows ({@code <user.home>\AppData\Local\io.bridges} where {@code
 * %LOCALAPPDATA%} is empty or relative). A copy goes to {@code <version>/<hash>/<file>} inside it,
 * where {@code <hash>} is the start of the SHA-256 that the jar's {@code natives.list} gives for
 * it: one copy per version and user, reused by every later start while its bytes are still the
 * jar's. A copy is written under a temporary name, read back and moved into place in one step under
 * the folder's lock, so that JVMs may start at once. A copy once placed is never rewritten,
 * replaced or removed while its version can start: a folder that holds other bytes under the copy's
 * name, or whose lock another process holds for more than a few seconds ({@code
 * bridges.lock.wait}), is left as it is, and the copy goes to a folder of its own beside it, {@code
 * <hash>-2} and on up to {@code <hash>-8}. Java 8 to 16 hand a library's path to Windows in the
 * ANSI code page: where the JVM's {@code sun.jnu.encoding} cannot encode the usual folder, the
 * cache is {@code %ProgramData%\io.bridges-<user>} instead; where that cannot serve either, the
 * error says so and names {@code bridges.cache.dir}.
 *
 * <p>The loader loads only from a cache that nobody but the user can change. Every folder from the
 * cache up to the root must belong to the user or to the system (root; on Windows also SYSTEM,
 * Administrators or TrustedInstaller) and be writable by no one else; a folder above the cache may
 * let others add entries of their own where they cannot move the user's (a sticky folder such as
 * {@code /tmp}, or a folder such as {@code C:\} on Windows), but the cache and the folders in it
 * may not. The user is whom this process's files belong to (on Linux the owner of {@code
 * /proc/self}), so an elevated administrator's cache may belong to Administrators; a folder of
 * another user is refused, naming its owner, before anything is written. A start that only reuses
 * its copies writes nothing, so a read-only cache serves. The folders that the loader makes in the
 * cache are the user's alone, and it refuses them when they belong to someone else or when others
 * may write to them; a link in a copy's place is never loaded through. A start that fails removes
 * the folders it made.
 *
 * <p>A start that loads a copy marks it used, once a day. The start that places a copy or marks one
 * also removes the copies of older versions that no start has used for 30 days: only in version
 * folders that carry the loader's marker, {@code .bridges-copies}, which names the files it placed
 * (or that hold nothing but the copy folders that release 1.0.0 left), only the files the marker
 * names, their temporary files and locks, and a folder only once it is empty. It follows no link,
 * junction or other reparse point, leaves folders that belong to someone else, and skips a version
 * while any JVM of it starts or runs. The whole folder may be deleted at any time when no
 * application that uses the bridges runs.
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
 * caller's. The jar needs {@code PropertyPermission "*" "read"}, {@code RuntimePermission
 * "getenv.*"}, {@code "loadLibrary.*"}, {@code "accessUserInformation"} and {@code
 * "lookupUserInformation"} (each folder that it makes is made the user's alone), and {@code
 * FilePermission} to read, write and delete the cache folder and everything in it and to read each
 * folder above it up to the root, such as {@code %LOCALAPPDATA%}; with extraction off, only to read
 * the library's file. A denial ends in the same {@link UnsatisfiedLinkError}, naming the
 * permission.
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
