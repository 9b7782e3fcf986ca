package io.bridges.testkit;

/** A job as the platform holds it in a printer's queue; two are equal when their values are. */
public final class QueuedJob {
  private final int id;
  private final String document;
  private final int status;

  QueuedJob(int id, String document, int status) {
    this.id = id;
    this.document = document;
    this.status = status;
  }

  /**
   * A job as a test expects it, to compare with what {@link TestPlatform#jobs(String)} gives.
   *
   * @param id its identifier
   * @param document its document name, or null for none
   * @param status its status word
   * @return the job
   */
  public static QueuedJob of(int id, String document, int status) {
    return new QueuedJob(id, document, status);
  }

  /**
   * The job's identifier.
   *
   * @return the identifier that {@code getJobID} finds for it
   */
  public int id() {
    return id;
  }

  /**
   * The job's document name.
   *
   * @return the name, or null when the job has none
   */
  public String document() {
    return document;
  }

  /**
   * The job's status word.
   *
   * @return the {@code JOB_STATUS_*} bits, such as {@code 0x1} (paused) after a pause
   */
  public int status() {
    return status;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof QueuedJob)) return false;
    QueuedJob job = (QueuedJob) other;
    return id == job.id && status == job.status && (document == null ? job.document == null : document.equals(job.document));
  }

  @Override
  public int hashCode() {
    return (id * 31 + status) * 31 + (document == null ? 0 : document.hashCode());
  }

  @Override
  public String toString() {
    return "job " + id + " (" + (document == null ? "no document name" : "\"" + document + "\"") + ", status 0x"
        + Integer.toHexString(status) + ")";
  }
}
