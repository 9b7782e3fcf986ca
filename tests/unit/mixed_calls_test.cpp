// A million mixed calls of every method, with their failure paths among them,
// counted by one heap scope: whatever a call keeps adds up and shows.
#include <gtest/gtest.h>
#include <korrin_Korrin.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>

#include <memory>
#include <string>

#include "every_method.h"
#include "heap_accounting.h"
#include "test_jni_env.h"

namespace {

// A lower bound: the run ends with the first round that reaches it, so the total may be somewhat
// higher.
const long kCalls = 1000000;
const int kRoundsPerRenewal = 1000;

// The platform functions behind the methods that ask for a size first and then fill a block.
const char* const kSizedQueries[] = {"GetDefaultPrinterA", "GetPrinterA", "EnumJobsA", "GetJobA"};

// The paths on which a call gives up halfway: a sized query whose second call
// fails, a string the runtime cannot make or read, no heap block, no spooler
// module. Each gives its failure value. Returns how many calls it made.
int failureRound(testsupport::TestJniEnv& jni, testsupport::HeapScope& scope, int k, std::string& mismatch) {
  JNIEnv* env = jni.env();
  // Keeps only the first mismatch, with its round, so that one fault repeated over the run gives
  // one readable message.
  auto expect = [&mismatch, k](bool right, const char* what) {
    if (!right && mismatch.empty()) mismatch = "failure round " + std::to_string(k) + ": " + what;
  };
  // Opened while everything still works, so that the failures below come from what is set there
  // and not from a bad handle or job.
  const jint printer = Java_pallomet_Pallomet_openPrinter(env, nullptr, jni.string("Printer 0"));
  const jint job = Java_pallomet_Pallomet_getJobID(env, nullptr, printer, 0);
  int calls = 2;

  // The flags stay at 0 for all six calls and are put back afterwards; left at 0 they would break
  // the ordinary rounds that follow.
  for (const char* function : kSizedQueries) standin_set_success_flag(function, 0);
  expect(Java_pallomet_Pallomet_getDefaultPrinter(env, nullptr) == nullptr, "getDefaultPrinter, second call fails");
  expect(Java_pallomet_Pallomet_getPrinterStatus(env, nullptr, printer) == 0, "getPrinterStatus, second call fails");
  expect(Java_pallomet_Pallomet_getNumJobs(env, nullptr, printer) == -1, "getNumJobs, second call fails");
  expect(Java_pallomet_Pallomet_getJobID(env, nullptr, printer, 0) == 0, "getJobID, second call fails");
  expect(Java_pallomet_Pallomet_getJobName(env, nullptr, printer, job) == nullptr, "getJobName, second call fails");
  expect(Java_pallomet_Pallomet_getJobStatus(env, nullptr, printer, job) == 0, "getJobStatus, second call fails");
  // Counted by hand. The number has to follow the calls above, because the total decides when the
  // run ends.
  calls += 6;
  for (const char* function : kSizedQueries) standin_set_success_flag(function, 1);

  jni.failNewString = true;
  expect(Java_pallomet_Pallomet_getDefaultPrinter(env, nullptr) == nullptr, "getDefaultPrinter, no string");
  expect(Java_pallomet_Pallomet_getJobName(env, nullptr, printer, job) == nullptr, "getJobName, no string");
  // Window 0 would normally give an empty string, so null here can come only from the string that
  // could not be made.
  expect(Java_korrin_Korrin_getWindowText(env, nullptr, 0) == nullptr, "getWindowText, no string");
  jni.failNewString = false;
  jni.failGetChars = true;
  expect(Java_pallomet_Pallomet_openPrinter(env, nullptr, jni.string("Printer 0")) == 0, "openPrinter, no chars");
  expect(Java_korrin_Korrin_findWindow(env, nullptr, jni.string("CallerWindow0")) == 0, "findWindow, no chars");
  jni.failGetChars = false;
  // Nobody returns to Java here to take up the error, so it is cleared by hand before the next
  // calls.
  jni.errorPending = false;
  calls += 5;

  // The k-th allocation of the call fails, whichever it is.
  scope.failAllocation(1);
  expect(Java_pallomet_Pallomet_getJobName(env, nullptr, printer, job) == nullptr, "getJobName, no heap block");
  scope.failAllocation(1);
  expect(Java_pallomet_Pallomet_getNumJobs(env, nullptr, printer) == -1, "getNumJobs, no heap block");
  // 0 switches the failing off again for the rest of the run.
  scope.failAllocation(0);
  calls += 2;

  standin_set_loader(k % 2 == 0 ? STANDIN_LOADER_CANNOT_LOAD : STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY);
  expect(Java_pallomet_Pallomet_getDefaultPrinter(env, nullptr) == nullptr, "getDefaultPrinter, no spooler entry");
  standin_set_loader(STANDIN_LOADER_NORMAL);
  ++calls;

  // A refused command leaves the job in the queue, so later rounds still find it.
  expect(Java_pallomet_Pallomet_setJob(env, nullptr, printer, job, 0x7FFFFFFF) == JNI_FALSE, "setJob, no command");
  // Gives back the handle opened at the top; without it the handle count at the end of the run
  // would be too high.
  expect(Java_pallomet_Pallomet_closePrinter(env, nullptr, printer) == JNI_TRUE, "closePrinter");
  calls += 2;
  // Checked in each failure round, since these counters belong to the environment and are lost
  // when it is replaced.
  expect(jni.charsHeld() == 0 && jni.mismatchedReleases == 0, "characters of a Java string given back");
  return calls;
}

TEST(MixedCalls, MillionCallsGiveBackEveryHeapBlockHandleAndModule) {
  standin_reset();
  standin_set_default_printer("Printer 0");
  testsupport::Caller caller(0, "Printer 0");
  // Taken after the caller is made, so that whatever it holds for the whole run belongs to the
  // starting point.
  const int handlesBefore = standin_open_printer_handles();
  const int referencesBefore = standin_module_references();

  std::string mismatch;
  long calls = 0;
  int posted = 0;
  {
    testsupport::HeapScope scope;
    auto jni = std::make_unique<testsupport::TestJniEnv>();
    // k counts rounds, while the end depends on calls, which grows by what each round reports.
    for (int k = 0; calls < kCalls; ++k) {
      calls += caller.round(k);
      // An ordinary round is taken to leave one posted message. Every message removed lowers the
      // number again, so in the end more than 0 means lost and less than 0 means made up.
      ++posted;
      // One round in eight takes the failure paths.
      if (k % 8 == 7) calls += failureRound(*jni, scope, k, mismatch);
      // First true at k = 999, after that round's failure paths have run. A new environment drops
      // what the old one recorded, and emptying the queue keeps it from growing over the whole
      // run.
      if ((k + 1) % kRoundsPerRenewal == 0) {
        caller.renew();
        jni = std::make_unique<testsupport::TestJniEnv>();
        while (standin_take_posted(nullptr, nullptr, nullptr, nullptr) != 0) --posted;
      }
    }
    // Without this, a scope that counts nothing would pass the next check with 0 outstanding.
    EXPECT_GT(scope.counts().allocations, 0) << "the heap scope counted nothing";
    EXPECT_EQ(scope.counts().outstanding(), 0) << "heap blocks kept after " << calls << " calls";
  }
  while (standin_take_posted(nullptr, nullptr, nullptr, nullptr) != 0) --posted;

  EXPECT_EQ(caller.mismatch(), "");
  EXPECT_EQ(mismatch, "");
  EXPECT_EQ(posted, 0) << "posted messages lost or made up";
  // Both totals must return to their starting values, which covers handles and module references
  // that the heap count does not see.
  EXPECT_EQ(standin_open_printer_handles(), handlesBefore);
  EXPECT_EQ(standin_module_references(), referencesBefore);
}

}  // namespace
