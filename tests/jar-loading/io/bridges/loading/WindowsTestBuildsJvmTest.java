package io.bridges.loading;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.jar.JarFile;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The host JVM presenting itself as a 64-bit Windows JVM, with the bridges jar (which carries nothing
 * for it) and a test kit jar whose win32-x86-64/ folder holds this build's host libraries under the
 * Windows names, listed in its natives.list: the loader's Windows branch for the test builds, run
 * here. The cache is the Windows default under %LOCALAPPDATA%.
 */
class WindowsTestBuildsJvmTest {
  private static final Path BRIDGES = Paths.get(System.getProperty("loading.bridges"));
  private static final Path TESTKIT = Paths.get(System.getProperty("loading.testkitWin64"));
  private static final Path PROBE = Paths.get(System.getProperty("loading.windowsProbe"));
  private static final String VERSION = System.getProperty("loading.version");
  private static final String JAVA = Paths.get(System.getProperty("java.home"), "bin", "java").toString();

  @TempDir Path temp;

  private List<String> run(boolean testKitFirst, String switchValue, String... steps) throws Exception {
    List<String> command = new ArrayList<>(List.of(JAVA, "-Xcheck:jni", "-Dos.name=Windows 10", "-Dos.arch=amd64"));
    if (switchValue != null) command.add("-Dbridges.testkit=" + switchValue);
    String jars = testKitFirst ? TESTKIT + ":" + BRIDGES : BRIDGES + ":" + TESTKIT;
    command.addAll(List.of("-cp", jars + ":" + PROBE, "probe.WindowsTestKitProbe"));
    command.addAll(List.of(steps));
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    builder.environment().remove("LD_LIBRARY_PATH");
    builder.environment().put("LOCALAPPDATA", temp.resolve("Local").toString());
    Process process = builder.start();
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, process.waitFor(), out);
    return out.lines().filter(l -> !l.startsWith("WARNING")).toList();
  }

  /** Where the loader keeps a test build's copy: its version's test folder, then its digest's head. */
  private Path copyOf(String dll) throws IOException {
    try (JarFile jar = new JarFile(TESTKIT.toFile());
        InputStream in = jar.getInputStream(jar.getEntry("META-INF/native/win32-x86-64/natives.list"))) {
      String list = new String(in.readAllBytes(), StandardCharsets.UTF_8);
      String digest = list.lines().filter(l -> l.startsWith(dll + " ")).findFirst().orElseThrow().split(" ")[2];
      return temp.resolve("Local").resolve("io.bridges").resolve(VERSION + "-testkit").resolve(digest.substring(0, 16))
          .resolve(dll);
    }
  }

  @ParameterizedTest(name = "test kit first: {0}, switch: {1}, steps: {2}")
  @CsvSource({
    "false, , open loaded",
    "true, , open loaded",
    "false, true, call loaded",
    "true, true, call loaded",
  })
  void chosenTestBuildsLoadFromTheTestKitsWindowsFolder(boolean testKitFirst, String switchValue, String steps)
      throws Exception {
    List<String> out = run(testKitFirst, switchValue, steps.split(" "));
    String expectedDefault = steps.startsWith("open") ? "default Office" : "default null";
    assertEquals(List.of(expectedDefault,
        "loaded PALLOMET " + copyOf("Pallomet.dll") + " true",
        "loaded KORRIN - null"), out);
  }

  @ParameterizedTest(name = "switch: {0}")
  @CsvSource({"''", "false"})
  void withoutTheTestKitsChoiceTheBridgesLoadAsWithoutIt(String switchValue) throws Exception {
    List<String> out = run(false, switchValue.isEmpty() ? null : switchValue, "call", "loaded");
    assertEquals(2 + 1, out.size(), String.join("\n", out));
    assertTrue(out.get(0).startsWith("error ") && out.get(0).contains("The bridges need a 32-bit Windows JVM"),
        out.get(0));
    assertEquals(List.of("loaded PALLOMET - null", "loaded KORRIN - null"), out.subList(1, 3));
  }
}
