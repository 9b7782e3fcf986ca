#include <functional>
#include <string>

#include "pallomet_fixture.h"

namespace {

struct PrinterInfoFailure {
  const char* path;
  std::function<jint(PallometTest&, testsupport::HeapScope&)> arrange;  // gives the handle to ask about
  // A refused allocation is not counted: the row that fails the first one expects 0.
  long blocksTaken;
};

// GoogleTest finds this by argument-dependent lookup and prints the path instead of the struct's
// raw bytes.
void PrintTo(const PrinterInfoFailure& f, std::ostream* os) { *os << f.path; }

class PrinterInfoFailures : public PallometTest, public ::testing::WithParamInterface<PrinterInfoFailure> {
 protected:
  void SetUp() override {
    PallometTest::SetUp();
    // A nonzero status and one queued job keep the true answers apart from the failure values 0
    // and -1.
    standin_add_printer("Office", 0x00000400);
    standin_add_job("Office", "report", 0);
  }
};

// Both methods fail the same way on every path, with their own failure value,
// and leave no block behind.
TEST_P(PrinterInfoFailures, GiveTheFailureValueAndLeaveNoBlock) {
  const PrinterInfoFailure& row = GetParam();
  for (bool status : {true, false}) {
    SCOPED_TRACE(status ? "getPrinterStatus" : "getNumJobs");
    // The growing row leaves the long comment behind. Without this the second pass would start
    // with it, and nothing would grow between its calls.
    standin_set_printer_comment("Office", "");
    testsupport::HeapScope scope;
    jint printer = row.arrange(*this, scope);
    // Taken after the arrangement, so the difference below covers the method under test alone.
    const int callsBefore = standin_call_count("GetPrinterA");
    if (status) {
      EXPECT_EQ(Java_pallomet_Pallomet_getPrinterStatus(env(), nullptr, printer), 0);
    } else {
      EXPECT_EQ(Java_pallomet_Pallomet_getNumJobs(env(), nullptr, printer), -1);
    }
    EXPECT_EQ(scope.counts().outstanding(), 0);
    EXPECT_EQ(scope.counts().allocations, row.blocksTaken);
    EXPECT_LE(standin_call_count("GetPrinterA") - callsBefore, 2) << "no second attempt";
    EXPECT_EQ(lastArgument("GetPrinterA", 0), static_cast<uint32_t>(printer)) << "the handle goes on unchanged";
    // Argument 1 of GetPrinterA is the level of the record asked for.
    EXPECT_EQ(lastArgument("GetPrinterA", 1), 2u);
    standin_set_success_flag("GetPrinterA", 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PrinterInfo, PrinterInfoFailures,
    ::testing::Values(
        PrinterInfoFailure{"handle 0", [](PallometTest&, auto&) { return 0; }, 0},
        PrinterInfoFailure{"spent handle",
                           [](PallometTest& f, auto&) {
                             jint p = f.open("Office");
                             Java_pallomet_Pallomet_closePrinter(f.env(), nullptr, p);
                             return p;
                           },
                           0},
        PrinterInfoFailure{"no heap block",
                           [](PallometTest& f, auto& scope) {
                             scope.failAllocation(1);
                             return f.open("Office");
                           },
                           0},
        PrinterInfoFailure{"second call fails",
                           [](PallometTest& f, auto&) {
                             standin_set_success_flag("GetPrinterA", 0);
                             return f.open("Office");
                           },
                           1},
        PrinterInfoFailure{"answer grows between the calls",
                           [](PallometTest& f, auto&) {
                             standin_set_between_calls_hook(
                                 [](void*) { standin_set_printer_comment("Office", "now with a longer comment"); },
                                 nullptr);
                             return f.open("Office");
                           },
                           1}),
    [](const auto& row) { return testName(row.param.path); });

TEST_F(PallometTest, PrinterStatusKeepsEveryBit) {
  // 0 is also the failure value, so the allocation count below shows that the answer was really
  // fetched. 0x80000000 and above come back as negative jints, hence the cast.
  for (uint32_t status : {0u, 0x00000001u, 0x00000482u, 0x80000000u, 0xFFFFFFFFu}) {
    standin_add_printer("Office", status);
    jint printer = open("Office");
    testsupport::HeapScope scope;
    EXPECT_EQ(static_cast<uint32_t>(Java_pallomet_Pallomet_getPrinterStatus(env(), nullptr, printer)), status);
    EXPECT_EQ(scope.counts().allocations, 1);
    EXPECT_EQ(scope.counts().outstanding(), 0);
    Java_pallomet_Pallomet_closePrinter(env(), nullptr, printer);
  }
}

TEST_F(PallometTest, JobCountFollowsTheQueue) {
  standin_add_printer("Office", 0);
  jint printer = open("Office");
  EXPECT_EQ(Java_pallomet_Pallomet_getNumJobs(env(), nullptr, printer), 0) << "an empty queue is not a failure";
  uint32_t first = standin_add_job("Office", "a", 0);
  standin_add_job("Office", "b", 0);
  EXPECT_EQ(Java_pallomet_Pallomet_getNumJobs(env(), nullptr, printer), 2);
  standin_remove_job("Office", first);
  EXPECT_EQ(Java_pallomet_Pallomet_getNumJobs(env(), nullptr, printer), 1);
}

}  // namespace
