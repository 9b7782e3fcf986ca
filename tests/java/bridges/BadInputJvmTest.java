package bridges;

import static org.junit.jupiter.api.Assertions.assertEquals;

import io.bridges.testkit.PostedMessage;
import io.bridges.testkit.TestPlatform;
import io.bridges.testkit.WindowAnswer;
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

/**
 * The rows of {@link BadInputTable} against the stand-in, with one of everything staged; run-jvm-tests
 * fails the suite on any JNI warning.
 */
class BadInputJvmTest implements BadInputTable.Fixture {
  private static TestPlatform platform;

  private static final String MIB = BadInputTable.MIB;

  // What the main window answers: the value under test, whichever argument carries it.
  private static final WindowAnswer ANSWER =
      (hwnd, msg, wParam, lParam) ->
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
    platform = TestPlatform.open();
    platform.addPrinter("Office", Pallomet.PRINTER_STATUS_PRINTING);
    platform.addPrinter(MIB, 0);
    firstJob = platform.addJob("Office", "report.pdf", Pallomet.JOB_STATUS_SPOOLING);
    secondJob = platform.addJob("Office", null, 0);
    bigJob = platform.addJob("Office", MIB, 0);
    printer = Pallomet.openPrinter("Office");
    mainWindow = platform.addWindow("Main", "Main view");
    platform.answerMessages(mainWindow, ANSWER);
    emptyClassWindow = platform.addWindow("", "no class name");
    bigWindow = platform.addWindow(MIB, MIB);
  }

  @AfterEach
  void nothingLeftOpen() {
    try {
      assertEquals(true, Pallomet.closePrinter(printer));
      assertEquals(0, platform.openPrinterHandles(), "printer handles left open");
      assertEquals(0, platform.moduleReferences(), "spooler module references left");
    } finally {
      platform.close();
    }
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
    platform.setDefaultPrinter(name);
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
    return ANSWER.answer(mainWindow, message, wParam, lParam);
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
    List<PostedMessage> queued = platform.takePostedMessages();
    if (queued.isEmpty()) return Arrays.asList(posted, "nothing queued");
    PostedMessage q = queued.get(0);
    return Arrays.asList(posted, q.hwnd(), q.message(), q.wParam(), q.lParam());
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
