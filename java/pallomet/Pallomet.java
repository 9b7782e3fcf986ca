package pallomet;

import io.bridges.loading.BridgeLibrary;

/**
 * Direct access to the Windows print spooler.
 *
 * <p>Loading this class loads the native library {@code Pallomet} ("Pallomet.dll", a 32-bit Windows
 * DLL): from the file or folder that the system property {@code pallomet.library.path} names when it
 * is set, else from the jar's own copy, or with extraction off from {@code java.library.path} (see {@link
 * BridgeLibrary}, which also tells whether the library loads here without this class failing).
 * Every method is one spooler request: it throws nothing of its own and reports failure only
 * through its failure value, given with each method. A printer handle comes from {@link
 * #openPrinter} and is owned by the caller until it is passed to {@link #closePrinter}; after that
 * it must not be used again. Queue positions and job identifiers are read afresh at every call: the
 * queue may change between two calls.
 *
 * <p>Each method calls one function of the Windows spooler API ({@code winspool.drv}), named with
 * the method, so that its access rights and meaning can be looked up in the platform's own
 * documentation.
 *
 * <h2>Threads</h2>
 *
 * <p>Every method may be called from any thread, and from many threads at once. A printer handle
 * may be used from any thread, but by one thread at a time: the platform documents printer handles
 * as not safe for concurrent use, so callers that share one must synchronize their calls on it.
 * Once it is passed to {@link #closePrinter}, no thread may use it again: on Windows a closed handle
 * is freed memory, and a later {@link #openPrinter} may return the same value for another printer.
 * No method waits for anything but the spooler, which may itself take a while for a printer on
 * another machine.
 *
 * <h2>Example</h2>
 *
 * <pre>{@code
 * String name = Pallomet.getDefaultPrinter();        // null: no default printer
 * int printer = name == null ? 0 : Pallomet.openPrinter(name);
 * if (printer != 0) {
 *   try {
 *     int jobs = Pallomet.getNumJobs(printer);        // -1: cannot be read
 *     for (int position = 0; position < jobs; position++) {
 *       int job = Pallomet.getJobID(printer, position);
 *       if (job != 0) System.out.println(job + " " + Pallomet.getJobName(printer, job));
 *     }
 *   } finally {
 *     Pallomet.closePrinter(printer);
 *   }
 * }
 * }</pre>
 *
 * @since 1.0.0
 */
public final class Pallomet {
  static {
    BridgeLibrary.PALLOMET.load();
  }

  private Pallomet() {}

  // Job-control commands for setJob.

  /** Pauses the job. */
  public static final int JOB_CONTROL_PAUSE = 1;
  /** Resumes a paused job. */
  public static final int JOB_CONTROL_RESUME = 2;
  /** Cancels the job: it is removed from the queue. */
  public static final int JOB_CONTROL_CANCEL = 3;
  /** Restarts the job from its beginning. */
  public static final int JOB_CONTROL_RESTART = 4;
  /** Deletes the job from the queue. */
  public static final int JOB_CONTROL_DELETE = 5;
  /** Tells the spooler that the job has been sent to the printer. */
  public static final int JOB_CONTROL_SENT_TO_PRINTER = 6;
  /** Tells the spooler that the printer has ejected the job's last page. */
  public static final int JOB_CONTROL_LAST_PAGE_EJECTED = 7;
  /** Keeps the job in the queue after it has printed. */
  public static final int JOB_CONTROL_RETAIN = 8;
  /** Releases a retained job. */
  public static final int JOB_CONTROL_RELEASE = 9;

  // Printer status bits, as getPrinterStatus returns them.

  /** The printer is paused. */
  public static final int PRINTER_STATUS_PAUSED = 0x00000001;
  /** The printer is in an error state. */
  public static final int PRINTER_STATUS_ERROR = 0x00000002;
  /** The printer is being deleted. */
  public static final int PRINTER_STATUS_PENDING_DELETION = 0x00000004;
  /** Paper is jammed in the printer. */
  public static final int PRINTER_STATUS_PAPER_JAM = 0x00000008;
  /** The printer is out of paper. */
  public static final int PRINTER_STATUS_PAPER_OUT = 0x00000010;
  /** The printer is in manual feed state. */
  public static final int PRINTER_STATUS_MANUAL_FEED = 0x00000020;
  /** The printer has a paper problem. */
  public static final int PRINTER_STATUS_PAPER_PROBLEM = 0x00000040;
  /** The printer is offline. */
  public static final int PRINTER_STATUS_OFFLINE = 0x00000080;
  /** The printer is in an active input or output state. */
  public static final int PRINTER_STATUS_IO_ACTIVE = 0x00000100;
  /** The printer is busy. */
  public static final int PRINTER_STATUS_BUSY = 0x00000200;
  /** The printer is printing. */
  public static final int PRINTER_STATUS_PRINTING = 0x00000400;
  /** The printer's output bin is full. */
  public static final int PRINTER_STATUS_OUTPUT_BIN_FULL = 0x00000800;
  /** The printer is not available for printing. */
  public static final int PRINTER_STATUS_NOT_AVAILABLE = 0x00001000;
  /** The printer is waiting. */
  public static final int PRINTER_STATUS_WAITING = 0x00002000;
  /** The printer is processing a job. */
  public static final int PRINTER_STATUS_PROCESSING = 0x00004000;
  /** The printer is initializing. */
  public static final int PRINTER_STATUS_INITIALIZING = 0x00008000;
  /** The printer is warming up. */
  public static final int PRINTER_STATUS_WARMING_UP = 0x00010000;
  /** The printer is low on toner. */
  public static final int PRINTER_STATUS_TONER_LOW = 0x00020000;
  /** The printer is out of toner. */
  public static final int PRINTER_STATUS_NO_TONER = 0x00040000;
  /** The printer cannot print the current page. */
  public static final int PRINTER_STATUS_PAGE_PUNT = 0x00080000;
  /** The printer has an error that requires the user to do something. */
  public static final int PRINTER_STATUS_USER_INTERVENTION = 0x00100000;
  /** The printer has run out of memory. */
  public static final int PRINTER_STATUS_OUT_OF_MEMORY = 0x00200000;
  /** The printer's door is open. */
  public static final int PRINTER_STATUS_DOOR_OPEN = 0x00400000;
  /** The printer's state is unknown. */
  public static final int PRINTER_STATUS_SERVER_UNKNOWN = 0x00800000;
  /** The printer is in power save mode. */
  public static final int PRINTER_STATUS_POWER_SAVE = 0x01000000;

  // Job status bits, as getJobStatus returns them.

  /** The job is paused. */
  public static final int JOB_STATUS_PAUSED = 0x00000001;
  /** The job is in an error state. */
  public static final int JOB_STATUS_ERROR = 0x00000002;
  /** The job is being deleted. */
  public static final int JOB_STATUS_DELETING = 0x00000004;
  /** The job is spooling. */
  public static final int JOB_STATUS_SPOOLING = 0x00000008;
  /** The job is printing. */
  public static final int JOB_STATUS_PRINTING = 0x00000010;
  /** The printer is offline. */
  public static final int JOB_STATUS_OFFLINE = 0x00000020;
  /** The printer is out of paper. */
  public static final int JOB_STATUS_PAPEROUT = 0x00000040;
  /** The job has printed. */
  public static final int JOB_STATUS_PRINTED = 0x00000080;
  /** The job has been deleted. */
  public static final int JOB_STATUS_DELETED = 0x00000100;
  /** The driver cannot print the job. */
  public static final int JOB_STATUS_BLOCKED_DEVQ = 0x00000200;
  /** The printer has an error that requires the user to do something. */
  public static final int JOB_STATUS_USER_INTERVENTION = 0x00000400;
  /** The job has been restarted. */
  public static final int JOB_STATUS_RESTART = 0x00000800;
  /** The job has been sent to the printer, though it may not have printed yet. */
  public static final int JOB_STATUS_COMPLETE = 0x00001000;
  /** The job is kept in the queue after printing. */
  public static final int JOB_STATUS_RETAINED = 0x00002000;
  /** The job is rendering on the client. */
  public static final int JOB_STATUS_RENDERING_LOCALLY = 0x00004000;

  /**
   * Names the default printer.
   *
   * <p>The name comes through the platform's ANSI code page. A name with a character outside it may
   * come back as the platform's look-alike of it: under the Japanese code page a printer named
   * "Drucker_B&uuml;ro" comes back as "Drucker_Buro". If a printer of that name exists as well,
   * {@link #openPrinter} with it opens that other printer; this method cannot tell, since the
   * platform makes the look-alike before it answers.
   *
   * <p>Calls {@code GetDefaultPrinterA}, looked up in {@code winspool.drv} at each call.
   *
   * @return the default printer's name, whatever its length; {@code null} when no default printer is
   *     set or the spooler cannot be asked
   */
  public static native String getDefaultPrinter();

  /**
   * Opens a printer by name.
   *
   * <p>Calls {@code OpenPrinterA} with no defaults, which asks for the access that using the printer
   * needs ({@code PRINTER_ACCESS_USE}).
   *
   * @param name the printer's name; {@code null} gives 0
   * @return a nonzero printer handle, to be passed to {@link #closePrinter} when done; 0 when the
   *     printer cannot be opened, and when the name holds a character that the platform's ANSI code
   *     page lacks (no printer of a look-alike name is opened)
   */
  public static native int openPrinter(String name);

  /**
   * Ends a printer handle. The handle may be used by no thread afterwards, whatever this returns;
   * closing one handle twice is a use of freed memory on Windows.
   *
   * <p>Calls {@code ClosePrinter}.
   *
   * @param printer a handle from {@link #openPrinter}
   * @return {@code true} when the spooler closed it; {@code false} when it refused the handle
   */
  public static native boolean closePrinter(int printer);

  /**
   * Reads an open printer's status word.
   *
   * <p>Calls {@code GetPrinterA} at level 2 and gives its {@code Status}.
   *
   * @param printer a handle from {@link #openPrinter}
   * @return the {@code PRINTER_STATUS_} bits, all 32 unchanged (negative when the top bit is set);
   *     0 when no bit is set and also when the printer cannot be read
   */
  public static native int getPrinterStatus(int printer);

  /**
   * Counts the jobs queued at an open printer, at the moment of the call.
   *
   * <p>Calls {@code GetPrinterA} at level 2 and gives its {@code cJobs}.
   *
   * @param printer a handle from {@link #openPrinter}
   * @return the job count; -1 when the printer cannot be read
   */
  public static native int getNumJobs(int printer);

  /**
   * Finds the job at a position in a printer's queue, as the queue stands at the moment of the call.
   *
   * <p>Calls {@code EnumJobsA} at level 1 for the one job at that position and gives its {@code
   * JobId}.
   *
   * @param printer a handle from {@link #openPrinter}
   * @param position the position, counted from 0 at the head of the queue
   * @return the job's identifier; 0 when no job stands there (a negative position included) or the
   *     queue cannot be read
   */
  public static native int getJobID(int printer, int position);

  /**
   * Reads a job's document name.
   *
   * <p>The name comes through the platform's ANSI code page. A name with a character outside it may
   * come back as the platform's look-alike of it ("B&uuml;ro" as "Buro" under the Japanese code
   * page, say); this method cannot tell, since the platform makes the look-alike before it answers.
   *
   * <p>Calls {@code GetJobA} at level 1 and gives its {@code pDocument}.
   *
   * @param printer a handle from {@link #openPrinter}
   * @param job a job identifier from {@link #getJobID}
   * @return the document name, whatever its length; {@code null} when the job has none or cannot be
   *     read (it has finished or been deleted, say)
   */
  public static native String getJobName(int printer, int job);

  /**
   * Reads a job's status word.
   *
   * <p>Calls {@code GetJobA} at level 1 and gives its {@code Status}.
   *
   * @param printer a handle from {@link #openPrinter}
   * @param job a job identifier from {@link #getJobID}
   * @return the {@code JOB_STATUS_} bits, all 32 unchanged; 0 when no bit is set and also when the
   *     job cannot be read
   */
  public static native int getJobStatus(int printer, int job);

  /**
   * Gives a job a job-control command.
   *
   * <p>Calls {@code SetJobA} at level 0 with the command. Controlling another user's job needs the
   * right to manage the printer's documents; without it the spooler refuses the command.
   *
   * @param printer a handle from {@link #openPrinter}
   * @param job a job identifier from {@link #getJobID}
   * @param command one of the {@code JOB_CONTROL_} codes; any value is passed on unchanged
   * @return {@code true} when the spooler carried it out; {@code false} when it refused the handle,
   *     the job, the command, or the caller's right to give it
   */
  public static native boolean setJob(int printer, int job, int command);
}
