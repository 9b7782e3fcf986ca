package winjvm;

import bridges.BadInputTable;
import java.awt.Dialog;
import java.awt.Frame;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import korrin.Korrin;
import pallomet.Pallomet;

/**
 * The bad-input rows against Wine's spooler and window manager: two held jobs on a printer, a
 * window of the project's window host in a process of its own, and a dialog of this JVM whose title
 * is 1 MiB long.
 */
final class BadInput implements BadInputTable.Fixture {
  private static final String MAIN_CLASS = "BridgesBadInputMain";

  // The print group holds its job on the second printer: under Wine, a second process that starts
  // a job on a printer while another holds one open there fails to start it.
  private final String printerName = System.getenv("WINE_TEST_DEFAULT_PRINTER");
  private HeldJob job;
  private HeldJob bigJob;
  private int heldStatus;
  private int mainWindow;
  private Process host;
  private Dialog bigDialog;
  private int bigWindow;

  private BadInput() {}

  static void run(Cases cases) throws Exception {
    BadInput fixture = new BadInput();
    try {
      fixture.stage();
      for (BadInputTable.Row row : BadInputTable.rows()) {
        cases.run(row.call, () -> {
          String mismatch;
          try {
            mismatch = BadInputTable.mismatch(row, fixture);
          } catch (BadInputTable.NotStaged e) {
            throw new Cases.Skip(e.getMessage());
          }
          if (mismatch != null) throw new AssertionError(mismatch);
        });
      }
    } finally {
      fixture.tearDown();
    }
  }

  private void stage() throws Exception {
    job = new HeldJob(printerName, "report.pdf");
    heldStatus = Pallomet.getJobStatus(job.printer, job.id);
    bigJob = new HeldJob(printerName, BadInputTable.MIB);
    host = new ProcessBuilder(System.getProperty("win32jvm.windowHost"), MAIN_CLASS).inheritIO().start();
    mainWindow = Windows.await(() -> Korrin.findWindow(MAIN_CLASS), "the window host's window");
    bigDialog = new Dialog((Frame) null, BadInputTable.MIB);
    bigDialog.setSize(200, 100);
    bigDialog.setVisible(true);
    bigWindow = Windows.await(() -> Korrin.findWindow("SunAwtDialog"), "the dialog of 1 MiB title");
  }

  private void tearDown() throws Exception {
    if (bigDialog != null) bigDialog.dispose();
    if (host != null) {
      if (mainWindow != 0) Korrin.postMessage(mainWindow, Korrin.WM_CLOSE, 0, 0);
      if (!host.waitFor(10, TimeUnit.SECONDS)) host.destroy();
    }
    if (job != null) job.close();
    // A job of that name takes javax.print more than half a minute to end: it is let go, not waited for.
    if (bigJob != null) bigJob.release();
  }

  @Override
  public String printerName() {
    return printerName;
  }

  @Override
  public int printer() {
    return job.printer;
  }

  // Wine numbers printer handles from 1 up, the first free one first.
  @Override
  public boolean printerIssued(int handle) {
    return handle > 0 && handle < 0x100;
  }

  @Override
  public int firstJob() {
    return job.id;
  }

  @Override
  public int secondJob() {
    throw new BadInputTable.NotStaged("javax.print gives every job a name");
  }

  @Override
  public int bigJob() {
    return bigJob.id;
  }

  @Override
  public boolean jobIssued(int id) {
    return id == job.id || id == bigJob.id;
  }

  // Wine's EnumJobs is a stub: no position names a job.
  @Override
  public int jobAt(int position) {
    return 0;
  }

  // Wine's SetJob answers TRUE for every command, and carries out none.
  @Override
  public List<Object> jobControlled(int command) {
    return Arrays.asList(true, heldStatus);
  }

  @Override
  public String bigPrinter() {
    throw new BadInputTable.NotStaged("the print server takes printer names of at most 127 bytes");
  }

  @Override
  public String defaultPrinterNamed(String name) {
    throw new BadInputTable.NotStaged("Wine takes the default printer from the print server when a process starts");
  }

  @Override
  public int mainWindow() {
    return mainWindow;
  }

  @Override
  public String mainClass() {
    return MAIN_CLASS;
  }

  @Override
  public String mainText() {
    return "";
  }

  // The host's window answers every message with DefWindowProc, which gives 0 to these.
  @Override
  public long answer(int message, int wParam, int lParam) {
    if (message == 1) throw new BadInputTable.NotStaged("WM_CREATE without its CREATESTRUCT faults in the window's process");
    return winesOwn(message);
  }

  // Wine's own messages between its processes start at 0x80000000; the first destroys the window.
  private static int winesOwn(int message) {
    if (message >= Integer.MIN_VALUE && message < Integer.MIN_VALUE + 0x2000) {
      throw new BadInputTable.NotStaged("Wine takes this message as one of its own");
    }
    return 0;
  }

  // No window class can be registered with an empty name.
  @Override
  public int emptyClassWindow() {
    return 0;
  }

  // For a handle of no window, Wine's GetWindowTextA converts a heap block that it never filled.
  @Override
  public String noWindowText() {
    throw new BadInputTable.NotStaged("Wine hands back stale heap bytes as the text of no window");
  }

  @Override
  public int bigWindow() {
    return bigWindow;
  }

  // Wine takes -1 as well as 0xFFFF as every top-level window.
  @Override
  public boolean broadcast(int window) {
    return window == -1 || window == Korrin.HWND_BROADCAST;
  }

  @Override
  public long broadcastAnswer() {
    return 1;
  }

  // Another process's queue cannot be read from here: the answer alone is checked.
  @Override
  public List<Object> postedAs(int window, int message, int wParam, int lParam) {
    return Arrays.<Object>asList(Korrin.postMessage(window, message, wParam, lParam));
  }

  @Override
  public List<Object> queued(int window, int message, int wParam, int lParam) {
    winesOwn(message);
    // WM_CREATE carries a pointer, and such a system message is never posted.
    return Arrays.<Object>asList(message != 1);
  }
}
