package winjvm;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/** Another JVM of this runtime, with this one's class path, under -Xcheck:jni as this one runs. */
final class Jvm {
  final Process process;
  private final Path output;

  private Jvm(Process process, Path output) {
    this.process = process;
    this.output = output;
  }

  /** Starts a JVM with the options, then the class and its arguments; env entries are added. */
  static Jvm start(Map<String, String> env, List<String> options, String... main) throws IOException {
    return start(env, null, options, main);
  }

  /** As {@link #start(Map, List, String...)}, in a working folder of its own where one is given. */
  static Jvm start(Map<String, String> env, Path folder, List<String> options, String... main) throws IOException {
    return start(System.getProperty("java.class.path"), env, folder, options, main);
  }

  /** As {@link #start(Map, Path, List, String...)}, with a class path of its own. */
  static Jvm start(String classPath, Map<String, String> env, Path folder, List<String> options, String... main)
      throws IOException {
    List<String> command = new ArrayList<String>();
    command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java.exe");
    command.add("-Xcheck:jni");
    command.addAll(options);
    command.add("-cp");
    command.add(classPath);
    command.addAll(Arrays.asList(main));
    Path output = Files.createTempFile("jvm", ".out");
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(output.toFile());
    if (env != null) builder.environment().putAll(env);
    if (folder != null) builder.directory(folder.toFile());
    return new Jvm(builder.start(), output);
  }

  /** Waits for the JVM's end; its output, which must name no JNI fault of a bridge. */
  String finish(int seconds) throws Exception {
    if (!process.waitFor(seconds, TimeUnit.SECONDS)) {
      process.destroyForcibly();
      throw new AssertionError("the JVM did not end within " + seconds + " s: " + output());
    }
    String out = output();
    // Windows may still hold the file for the process that wrote it.
    output.toFile().deleteOnExit();
    checkNoBridgeReport(out);
    return out;
  }

  /** Waits until the JVM has printed the line, and fails if it ends or takes too long first. */
  void await(String line, int seconds) throws Exception {
    long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
    while (!Arrays.asList(output().split("\r?\n")).contains(line)) {
      if (!process.isAlive() || System.nanoTime() > end) {
        process.destroyForcibly();
        throw new AssertionError("the JVM did not print \"" + line + "\": " + output());
      }
      Thread.sleep(100);
    }
  }

  /** Ends a JVM that waits for the end of its input. */
  void release() throws IOException {
    process.getOutputStream().close();
  }

  int exitCode() {
    return process.exitValue();
  }

  private String output() throws IOException {
    return new String(Files.readAllBytes(output), StandardCharsets.UTF_8);
  }

  /**
   * -Xcheck:jni reports a fault as a warning or a fatal error followed by the stack: one whose first
   * frame is a method of the bridges fails, as does every fatal error.
   */
  static void checkNoBridgeReport(String out) {
    String[] lines = out.split("\r?\n");
    for (int i = 0; i < lines.length; i++) {
      if (lines[i].contains("FATAL ERROR in native method")) throw new AssertionError("JNI: " + lines[i]);
      if (!lines[i].contains("WARNING in native method")) continue;
      for (int j = i + 1; j < lines.length; j++) {
        String frame = lines[j].trim();
        if (!frame.startsWith("at ")) continue;
        if (frame.contains("pallomet.Pallomet.") || frame.contains("korrin.Korrin.")) {
          throw new AssertionError("JNI: " + lines[i] + " " + frame);
        }
        break;
      }
    }
  }
}
