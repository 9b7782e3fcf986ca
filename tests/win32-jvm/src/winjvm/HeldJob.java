package winjvm;

import java.io.IOException;
import java.io.InputStream;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import javax.print.Doc;
import javax.print.DocFlavor;
import javax.print.DocPrintJob;
import javax.print.PrintException;
import javax.print.PrintService;
import javax.print.PrintServiceLookup;
import javax.print.SimpleDoc;
import javax.print.attribute.HashPrintRequestAttributeSet;
import javax.print.attribute.PrintRequestAttributeSet;
import javax.print.attribute.standard.JobName;
import pallomet.Pallomet;

/**
 * A job that javax.print holds open: its document stream gives a few bytes and then waits, so the job
 * stays between its start and its end until it is closed. Wine lists no jobs (its EnumJobs finds
 * none), so its id is found by asking the spooler for each id in turn.
 */
final class HeldJob implements AutoCloseable {
  private static final int HIGHEST_ID = 2000;

  final int printer;
  final int id;
  private final CountDownLatch release = new CountDownLatch(1);
  private final Thread printing;
  private volatile Exception failure;

  HeldJob(String printerName, String jobName) throws Exception {
    PrintService service = service(printerName);
    CountDownLatch started = new CountDownLatch(1);
    InputStream document = new InputStream() {
      private int given;

      @Override
      public int read() throws IOException {
        byte[] one = new byte[1];
        return read(one, 0, 1) < 0 ? -1 : one[0];
      }

      @Override
      public int read(byte[] buffer, int offset, int length) throws IOException {
        if (given == 0) {
          given = 1;
          buffer[offset] = '.';
          started.countDown();
          return 1;
        }
        try {
          release.await();
        } catch (InterruptedException e) {
          throw new IOException(e);
        }
        return -1;
      }
    };
    DocPrintJob job = service.createPrintJob();
    Doc doc = new SimpleDoc(document, DocFlavor.INPUT_STREAM.AUTOSENSE, null);
    PrintRequestAttributeSet attributes = new HashPrintRequestAttributeSet();
    attributes.add(new JobName(jobName, null));
    printing = new Thread(() -> {
      try {
        job.print(doc, attributes);
      } catch (PrintException e) {
        failure = e;
      }
    }, "held job");
    printing.start();
    if (!started.await(20, TimeUnit.SECONDS)) {
      release.countDown();
      throw new AssertionError("javax.print did not start the job: " + failure);
    }
    printer = Pallomet.openPrinter(printerName);
    Cases.check(printer != 0, "openPrinter(" + printerName + ") failed");
    id = find(jobName);
    if (id == 0) {
      close();
      throw new AssertionError("no job id up to " + HIGHEST_ID + " names " + jobName);
    }
  }

  static PrintService service(String name) {
    for (PrintService s : PrintServiceLookup.lookupPrintServices(null, null)) {
      if (s.getName().equals(name)) return s;
    }
    throw new AssertionError("javax.print lists no printer " + name);
  }

  private int find(String jobName) throws InterruptedException {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(20);
    do {
      for (int candidate = 1; candidate <= HIGHEST_ID; candidate++) {
        if (jobName.equals(Pallomet.getJobName(printer, candidate))) return candidate;
      }
      Thread.sleep(200);
    } while (System.nanoTime() < deadline);
    return 0;
  }

  /** Lets the job end, and closes the bridge's handle, without waiting for javax.print. */
  void release() {
    release.countDown();
    if (printer != 0) Pallomet.closePrinter(printer);
  }

  /** Lets the job end; true when javax.print finished it without an error. */
  boolean finish() throws InterruptedException {
    release.countDown();
    printing.join(30000);
    return !printing.isAlive() && failure == null;
  }

  @Override
  public void close() {
    try {
      finish();
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    } finally {
      if (printer != 0) Pallomet.closePrinter(printer);
    }
  }
}
