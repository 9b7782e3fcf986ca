package io.bridges.testkit;

import io.bridges.loading.TestBuilds;

/** The stand-in's control API, one native method per function; {@link TestPlatform} is its face. */
final class Control {
  static {
    // Through the bridges' own loader, from this jar's list alone, as the bridges' own libraries.
    TestBuilds.load(TestPlatform.class, "BridgesTestKit");
  }

  private Control() {}

  static native void reset();

  static native boolean switchCodePage(int codePage);

  static native int codePage();

  static native int firstUnheld(String text);

  static native int firstUnheldIn(String text, int codePage);

  static native String asCodePageHolds(String text);

  static native void addPrinter(String name, int status);

  static native boolean removePrinter(String name);

  static native boolean setPrinterStatus(String name, int status);

  static native boolean setPrinterComment(String name, String comment);

  static native void setDefaultPrinter(String name);

  static native int addJob(String printer, String document, int status);

  static native boolean removeJob(String printer, int id);

  static native boolean setJobStatus(String printer, int id, int status);

  static native boolean setJobDocument(String printer, int id, String document);

  static native long jobStatus(String printer, int id);

  static native String jobDocument(String printer, int id);

  static native int jobCount(String printer);

  static native int jobAt(String printer, int position);

  static native void setModuleLoading(int mode);

  static native int moduleReferences();

  static native int openPrinterHandles();

  static native void setSuccessFlag(String function, int flag);

  static native void failNextCalls(String function, int count);

  static native int callCount(String function);

  static native long[] lastArguments(String function);

  static native String lastText(String function);

  static native int addWindow(String className, String text);

  static native boolean setWindowText(int hwnd, String text);

  static native boolean setWindowInOtherProcess(int hwnd, boolean other);

  static native boolean destroyWindow(int hwnd);

  static native boolean setWindowAnswer(int hwnd, Object answer);

  static native void setBetweenCallsHook(Object change);

  static native boolean addCallHook(String function, int nth, Object hook);

  static native boolean takePosted(int[] into);

  static native void installReporter();

  static native void removeReporter();

  static native void installOwner();

  static native void newTurn();

  static native void setHeld(boolean held);

  static native void keepJournal(boolean on);

  static native String[] functionNames();

  static native boolean canFail(String function);

  static native boolean canBeForced(String function);

  static native void forceNextFailures(String function, int count);

  static native int failuresDue(String function);

  static native int scriptedAnswers(String function);

  static native int printerKnown(String name);

  static native String[] printerNames();

  static native String handlePrinter(int handle);

  static native long deliver(int hwnd, int message, int wParam, int lParam);

  static native boolean windowExists(int hwnd);

  static native long journalFirst();

  static native long journalLost();

  static native Object[] journalEntry(long sequence);

  // Called from native code, on the thread that made the platform call.
  @SuppressWarnings("unused")
  private static int answer(Object answer, int hwnd, int message, int wParam, int lParam) {
    return ((TestPlatform.Upcall) answer).answer(hwnd, message, wParam, lParam);
  }

  @SuppressWarnings("unused")
  private static void run(Object change) {
    ((TestPlatform.Upcall) change).run();
  }

  @SuppressWarnings("unused")
  private static boolean onCall(Object hook, long sequence, int number, long[] arguments, String text) {
    return ((TestPlatform.Upcall) hook).onCall(sequence, number, arguments, text);
  }

  @SuppressWarnings("unused")
  private static boolean owns() {
    return TestPlatform.owns();
  }

  @SuppressWarnings("unused")
  private static void report(int kind, String function, int handle, String printer) {
    TestPlatform.report(kind, function, handle, printer);
  }
}
