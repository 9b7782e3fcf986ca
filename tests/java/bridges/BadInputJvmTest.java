package bridges;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.sun.jna.ptr.IntByReference;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import korrin.Korrin;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import pallomet.Pallomet;
import standin.StandIn;

/**
 * The rows of {@link BadInputTable} against the stand-in, with one of everything staged; run-jvm-tests
 * fails the suite on any JNI warning.
 */
class BadInputJvmTest implements BadInputTable.Fixture {
  private static final StandIn platform = StandIn.INSTANCE;

  private static final String MIB = BadInputTable.MIB;

  // What the main window answers: the value under test, whichever argument carries it.
  private static final StandIn.WindowAnswer ANSWER =
      (hwnd, msg, wParam, lParam, context) ->
          msg == Korrin.WM_USER ? wParam : msg == Korrin.WM_USER + 1 ? lParam : msg;

  private int printer;
  private int firstJob;
  private int secondJob;
  private int bigJob;
  private int mainWindow;
  private int emptyClassWindow;
  private int bigWindow;

  @BeforeEach
  void platformWithOneOfEverything() {
    platform.standin_reset();
    platform.standin_add_printer("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.standin_add_printer(MIB, 0);
    firstJob = platform.standin_add_job("Office", "report.pdf", Pallomet.JOB_STATUS_SPOOLING);
    secondJob = platform.standin_add_job("Office", null, 0);
    bigJob = platform.standin_add_job("Office", MIB, 0);
    printer = Pallomet.openPrinter("Office");
    mainWindow = platform.standin_add_window("Main", "Main view");
    platform.standin_set_window_answer(mainWindow, ANSWER, null);
    emptyClassWindow = platform.standin_add_window("", "no class name");
    bigWindow = platform.standin_add_window(MIB, MIB);
  }

  @AfterEach
  void nothingLeftOpen() {
    assertEquals(true, Pallomet.closePrinter(printer));
    assertEquals(0, platform.standin_open_printer_handles(), "printer handles left open");
    assertEquals(0, platform.standin_module_references(), "spooler module references left");
    platform.standin_set_window_answer(mainWindow, null, null);
  }

  static Stream<Arguments> rows() {
    return BadInputTable.rows().stream().map(row -> Arguments.of(row.call, row));
  }

  @Override
  public String printerName() {
    return "Office";
  }

  @Override
  public int printer() {
    return printer;
  }

  @Override
  public boolean printerIssued(int handle) {
    return handle == printer;
  }

  @Override
  public int firstJob() {
    return firstJob;
  }

  @Override
  public int secondJob() {
    return secondJob;
  }

  @Override
  public int bigJob() {
    return bigJob;
  }

  @Override
  public boolean jobIssued(int id) {
    return id == firstJob || id == secondJob || id == bigJob;
  }

  @Override
  public int jobAt(int position) {
    return position == 0 ? firstJob : position == 1 ? secondJob : position == 2 ? bigJob : 0;
  }

  @Override
  public List<Object> jobControlled(int command) {
    return command == Pallomet.JOB_CONTROL_PAUSE
        ? Arrays.asList(true, Pallomet.JOB_STATUS_SPOOLING | Pallomet.JOB_STATUS_PAUSED)
        : Arrays.asList(false, Pallomet.JOB_STATUS_SPOOLING);
  }

  @Override
  public String bigPrinter() {
    return MIB;
  }

  @Override
  public String defaultPrinterNamed(String name) {
    platform.standin_set_default_printer(name);
    return Pallomet.getDefaultPrinter();
  }

  @Override
  public int mainWindow() {
    return mainWindow;
  }

  @Override
  public String mainClass() {
    return "Main";
  }

  @Override
  public String mainText() {
    return "Main view";
  }

  @Override
  public long answer(int message, int wParam, int lParam) {
    return ANSWER.invoke(mainWindow, message, wParam, lParam, null);
  }

  @Override
  public int emptyClassWindow() {
    return emptyClassWindow;
  }

  @Override
  public String noWindowText() {
    return "";
  }

  @Override
  public int bigWindow() {
    return bigWindow;
  }

  @Override
  public boolean broadcast(int window) {
    return window == Korrin.HWND_BROADCAST;
  }

  @Override
  public long broadcastAnswer() {
    return 0;
  }

  /** Posts a message and reads back what was queued: its answer, then the queued values. */
  @Override
  public List<Object> postedAs(int window, int message, int wParam, int lParam) {
    boolean posted = Korrin.postMessage(window, message, wParam, lParam);
    IntByReference h = new IntByReference(), m = new IntByReference();
    IntByReference w = new IntByReference(), l = new IntByReference();
    if (platform.standin_take_posted(h, m, w, l) == 0) return Arrays.asList(posted, "nothing queued");
    return Arrays.asList(posted, h.getValue(), m.getValue(), w.getValue(), l.getValue());
  }

  @Override
  public List<Object> queued(int window, int message, int wParam, int lParam) {
    return Arrays.asList(true, window, message, wParam, lParam);
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("rows")
  void givesItsFailureValueOrThePlatformsAnswer(String call, BadInputTable.Row row) {
    Object want = row.expected(this);
    Object got = row.actual(this);
    // Compared as text too, so that a 1 MiB string that differs does not flood the report.
    if (want instanceof String && got instanceof String) {
      String w = (String) want, g = (String) got;
      assertEquals(w.length(), g.length(), call + ": length");
      assertEquals(true, w.equals(g), call + ": text differs");
    } else {
      assertEquals(want, got, call);
    }
  }
}
