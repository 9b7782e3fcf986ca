// Pallomet.dll against Wine's winspool, which lists the fixture's print server
// printers: "Bridge_Default" (the default) and "Bridge_Second".
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>

#include "bound_methods.h"
#include "dll_heap.h"
#include "test_jni_env.h"

namespace {

const char* const kDefault = "Bridge_Default";

class PallometOnWine : public ::testing::Test {
 public:
  void TearDown() override {
    EXPECT_EQ(jni.charsHeld(), 0);
    EXPECT_EQ(jni.mismatchedReleases, 0);
  }

  const wine::PallometMethods& dll = wine::pallomet();
  testsupport::TestJniEnv jni;
  JNIEnv* env() { return jni.env(); }
  static std::string text(jstring s) { return s == nullptr ? "(null)" : testsupport::TestJniEnv::text(s); }

  jint open(const char* name) { return dll.openPrinter(env(), nullptr, jni.string(name)); }

  // What the platform itself answers, for comparison with what the library hands on.
  static PRINTER_INFO_2A* printerInfo(HANDLE printer, std::string& storage) {
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    storage.assign(needed, '\0');
    if (needed == 0 ||
        !GetPrinterA(printer, 2, reinterpret_cast<LPBYTE>(&storage[0]), needed, &needed)) {
      return nullptr;
    }
    return reinterpret_cast<PRINTER_INFO_2A*>(&storage[0]);
  }
};

HANDLE asHandle(jint printer) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(printer))); }

TEST(WinePlatform, AnsiCodePageIsPinned) { EXPECT_EQ(GetACP(), 1252u); }

TEST_F(PallometOnWine, DefaultPrinterOpensAndCloses) {
  testsupport::DllHeapScope heap;
  jstring name = dll.getDefaultPrinter(env(), nullptr);
  EXPECT_EQ(text(name), kDefault);
  EXPECT_EQ(heap.counts().allocations, 1);
  EXPECT_EQ(heap.counts().outstanding(), 0);

  jint printer = dll.openPrinter(env(), nullptr, name);
  EXPECT_NE(printer, 0);
  EXPECT_EQ(dll.closePrinter(env(), nullptr, printer), JNI_TRUE);
  EXPECT_EQ(dll.closePrinter(env(), nullptr, printer), JNI_FALSE) << "a spent handle";
  EXPECT_EQ(heap.counts().outstanding(), 0);
}

TEST_F(PallometOnWine, UnknownPrinterAndHandleZeroFail) {
  testsupport::DllHeapScope heap;
  EXPECT_EQ(open("No Such Printer"), 0);
  EXPECT_EQ(dll.closePrinter(env(), nullptr, 0), JNI_FALSE);
  EXPECT_EQ(dll.getPrinterStatus(env(), nullptr, 0), 0);
  EXPECT_EQ(dll.getNumJobs(env(), nullptr, 0), -1);
  EXPECT_EQ(dll.getJobID(env(), nullptr, 0, 0), 0);
  EXPECT_EQ(text(dll.getJobName(env(), nullptr, 0, 1)), "(null)");
  EXPECT_EQ(dll.getJobStatus(env(), nullptr, 0, 1), 0);
  EXPECT_EQ(dll.setJob(env(), nullptr, 0, 1, JOB_CONTROL_PAUSE), JNI_FALSE);
  EXPECT_EQ(heap.counts().allocations, 0) << "a refused handle names no size";
}

TEST_F(PallometOnWine, PrinterInformationIsThePlatformsAnswer) {
  for (const char* name : {kDefault, "Bridge_Second"}) {
    SCOPED_TRACE(name);
    jint printer = open(name);
    ASSERT_NE(printer, 0);
    std::string storage;
    PRINTER_INFO_2A* info = printerInfo(asHandle(printer), storage);
    ASSERT_NE(info, nullptr);
    testsupport::DllHeapScope heap;
    // Wine leaves Status and cJobs at 0, also with a job in the queue.
    EXPECT_EQ(static_cast<DWORD>(dll.getPrinterStatus(env(), nullptr, printer)), info->Status);
    EXPECT_EQ(static_cast<DWORD>(dll.getNumJobs(env(), nullptr, printer)), info->cJobs);
    EXPECT_EQ(heap.counts().allocations, 2);
    EXPECT_EQ(heap.counts().outstanding(), 0);
    dll.closePrinter(env(), nullptr, printer);
  }
}

// A job lives in Wine's spooler from StartDocPrinterA until EndDocPrinter.
TEST_F(PallometOnWine, JobOfOurOwn) {
  jint printer = open(kDefault);
  ASSERT_NE(printer, 0);
  char document[] = "Wine test document";
  char datatype[] = "RAW";
  DOC_INFO_1A doc{document, nullptr, datatype};
  const DWORD job = StartDocPrinterA(asHandle(printer), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(StartPagePrinter(asHandle(printer)));
  const jint id = static_cast<jint>(job);

  testsupport::DllHeapScope heap;
  EXPECT_EQ(text(dll.getJobName(env(), nullptr, printer, id)), document);
  // Wine keeps no job status: the word is 0 and no command changes it.
  EXPECT_EQ(dll.getJobStatus(env(), nullptr, printer, id), 0);
  EXPECT_EQ(text(dll.getJobName(env(), nullptr, printer, id + 1000)), "(null)");
  EXPECT_EQ(dll.getJobStatus(env(), nullptr, printer, id + 1000), 0);

  // Wine's SetJobA ignores the command and answers TRUE for any known job.
  EXPECT_EQ(dll.setJob(env(), nullptr, printer, id, JOB_CONTROL_PAUSE), JNI_TRUE);
  EXPECT_EQ(dll.getJobStatus(env(), nullptr, printer, id), 0);
  EXPECT_EQ(dll.setJob(env(), nullptr, printer, id, JOB_CONTROL_RESUME), JNI_TRUE);
  EXPECT_EQ(dll.setJob(env(), nullptr, printer, id + 1000, JOB_CONTROL_PAUSE), JNI_FALSE);

  // Wine's EnumJobsA finds no job at any position: it names no size, so no block is taken.
  const long before = heap.counts().allocations;
  EXPECT_EQ(dll.getJobID(env(), nullptr, printer, 0), 0);
  EXPECT_EQ(heap.counts().allocations, before);
  EXPECT_EQ(heap.counts().outstanding(), 0);

  EndPagePrinter(asHandle(printer));
  EndDocPrinter(asHandle(printer));
  EXPECT_EQ(text(dll.getJobName(env(), nullptr, printer, id)), "(null)") << "the job ended with its document";
  EXPECT_EQ(heap.counts().outstanding(), 0);
  EXPECT_EQ(dll.closePrinter(env(), nullptr, printer), JNI_TRUE);
}

}  // namespace
