#include <climits>
#include <functional>
#include <string>

#include <winspool.h>

#include "pallomet_fixture.h"

namespace {

// Three jobs in the queue of "Office", with identifiers that are not positions.
class JobsTest : public PallometTest {
 public:
  // The printer is added before its jobs, and opened last. The identifiers 7, 3 and 0x80000001 are
  // neither sorted nor equal to their positions 0, 1 and 2, so an answer that mixes up identifier
  // and position, or that follows another order, shows at once.
  void SetUp() override {
    PallometTest::SetUp();
    standin_add_printer("Office", 0);
    standin_add_job_with_id("Office", 7, "report.pdf", 0x00000010);
    // A job without a document: its name is expected as null, not as an empty string.
    standin_add_job_with_id("Office", 3, nullptr, 0);
    // Identifier and status both have the top bit set and so are negative as a jint. Read back as
    // unsigned they are 2147483649 and 2147483657.
    standin_add_job_with_id("Office", 0x80000001u, "letter.txt", 0x80000009u);
    printer = open("Office");
  }

  // A result as text, so that rows of one table can hold every method's answer.
  std::string show(jstring s) { return s == nullptr ? "null" : '"' + text(s) + '"'; }

  // Holds 0 until SetUp has opened the printer. Public, as the free helper functions below read
  // it.
  jint printer = 0;
};

// One row of the table. arrange runs inside the heap scope and before call, so it can make an
// allocation fail, set a flag or plant a hook that fires in the middle of the call.
struct ReleasePath {
  const char* path;
  std::function<void(testsupport::HeapScope&)> arrange;
  std::function<std::string(JobsTest&)> call;
  const char* result;
  // Allocations that succeeded within the scope: 1 when the method got as far as taking its
  // buffer, 0 when it gave up earlier. A refused allocation is not counted, as the rows with
  // noHeap show.
  long blocksTaken;
};

// GoogleTest finds this overload by argument type and prints the path on a failure, in place of
// the raw bytes of the struct.
void PrintTo(const ReleasePath& p, std::ostream* os) { *os << p.path; }

class JobReleasePaths : public JobsTest, public ::testing::WithParamInterface<ReleasePath> {};

// The two heap checks complement each other: nothing outstanding means that what was taken was
// given back, and the exact count tells how far the call got, which separates failures that share
// one answer.
TEST_P(JobReleasePaths, ReleaseEveryBlockTaken) {
  const ReleasePath& p = GetParam();
  testsupport::HeapScope scope;
  p.arrange(scope);
  // The left side is a std::string, so this compares characters and not pointers.
  EXPECT_EQ(p.call(*this), p.result);
  EXPECT_EQ(scope.counts().outstanding(), 0);
  EXPECT_EQ(scope.counts().allocations, p.blocksTaken);
}

// The cast to unsigned makes the third job print as 2147483649 instead of -2147483647. The failure
// value 0 prints as "0".
std::string jobId(JobsTest& t, jint position) {
  return std::to_string(static_cast<uint32_t>(Java_pallomet_Pallomet_getJobID(t.env(), nullptr, t.printer, position)));
}
// A null result gives null without quotes, while a real name is put in quotes, so a document that
// is itself called null could not pass for a failure.
std::string jobName(JobsTest& t, uint32_t id) {
  return t.show(Java_pallomet_Pallomet_getJobName(t.env(), nullptr, t.printer, static_cast<jint>(id)));
}
// 0 is the failure value and also the true status of job 3. The table therefore asks for the
// status of job 7 or of the third job, where "0" can only mean failure.
std::string jobStatus(JobsTest& t, uint32_t id) {
  return std::to_string(
      static_cast<uint32_t>(Java_pallomet_Pallomet_getJobStatus(t.env(), nullptr, t.printer, static_cast<jint>(id))));
}
std::string setJob(JobsTest& t, uint32_t id, jint command) {
  return Java_pallomet_Pallomet_setJob(t.env(), nullptr, t.printer, static_cast<jint>(id), command) ? "true"
                                                                                                      : "false";
}

void nothing(testsupport::HeapScope&) {}
// Refuses the first allocation made after this point in the scope.
void noHeap(testsupport::HeapScope& scope) { scope.failAllocation(1); }
// Only the filling call is affected: rows that use this expect one block, so the sizing call
// before it must still have reported a size.
void failSecondCall(const char* function) { standin_set_success_flag(function, 0); }

// A position or identifier that matches no job ends after the sizing call with 0 blocks, while a
// failure of the filling call ends with 1 block taken and released. setJob has no record to read,
// so its rows expect 0 blocks throughout.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobReleasePaths,
    ::testing::Values(
        ReleasePath{"getJobID first", nothing, [](JobsTest& j) { return jobId(j, 0); }, "7", 1},
        ReleasePath{"getJobID second", nothing, [](JobsTest& j) { return jobId(j, 1); }, "3", 1},
        ReleasePath{"getJobID third", nothing, [](JobsTest& j) { return jobId(j, 2); }, "2147483649", 1},
        ReleasePath{"getJobID past the end", nothing, [](JobsTest& j) { return jobId(j, 3); }, "0", 0},
        ReleasePath{"getJobID negative position", nothing, [](JobsTest& j) { return jobId(j, -1); }, "0", 0},
        ReleasePath{"getJobID lowest position", nothing, [](JobsTest& j) { return jobId(j, INT_MIN); }, "0", 0},
        ReleasePath{"getJobID no heap block", noHeap, [](JobsTest& j) { return jobId(j, 0); }, "0", 0},
        ReleasePath{"getJobID second call fails", [](auto&) { failSecondCall("EnumJobsA"); },
                    [](JobsTest& j) { return jobId(j, 0); }, "0", 1},
        // The job at the asked position leaves between the calls and none takes its place.
        ReleasePath{"getJobID job leaves between the calls",
                    [](auto&) {
                      // Runs after the sizing call, when the block for this job is already
                      // planned. Position 2 is the last one, so it is empty afterwards and the
                      // answer has to be 0.
                      standin_set_between_calls_hook([](void*) { standin_remove_job("Office", 0x80000001u); },
                                                     nullptr);
                    },
                    [](JobsTest& j) { return jobId(j, 2); }, "0", 1},
        ReleasePath{"getJobID answer grows between the calls",
                    [](auto&) {
                      // The name grows from 10 to 27 characters, so the block sized for the old
                      // one is too small. The method is expected to give up with 0, and the count
                      // of 1 shows that it does not try again with a larger block.
                      standin_set_between_calls_hook(
                          [](void*) { standin_set_job_document("Office", 7, "a much longer document name"); }, nullptr);
                    },
                    [](JobsTest& j) { return jobId(j, 0); }, "0", 1},
        ReleasePath{"getJobName", nothing, [](JobsTest& j) { return jobName(j, 7); }, "\"report.pdf\"", 1},
        ReleasePath{"getJobName no document", nothing, [](JobsTest& j) { return jobName(j, 3); }, "null", 1},
        ReleasePath{"getJobName unknown job", nothing, [](JobsTest& j) { return jobName(j, 8); }, "null", 0},
        ReleasePath{"getJobName no heap block", noHeap, [](JobsTest& j) { return jobName(j, 7); }, "null", 0},
        ReleasePath{"getJobName second call fails", [](auto&) { failSecondCall("GetJobA"); },
                    [](JobsTest& j) { return jobName(j, 7); }, "null", 1},
        ReleasePath{"getJobName answer grows between the calls",
                    [](auto&) {
                      // The same growth seen through GetJobA: the answer is null, not a name cut
                      // to the old size.
                      standin_set_between_calls_hook(
                          [](void*) { standin_set_job_document("Office", 7, "a much longer document name"); }, nullptr);
                    },
                    [](JobsTest& j) { return jobName(j, 7); }, "null", 1},
        ReleasePath{"getJobStatus", nothing, [](JobsTest& j) { return jobStatus(j, 7); }, "16", 1},
        ReleasePath{"getJobStatus top bit set", nothing, [](JobsTest& j) { return jobStatus(j, 0x80000001u); },
                    "2147483657", 1},
        ReleasePath{"getJobStatus unknown job", nothing, [](JobsTest& j) { return jobStatus(j, 8); }, "0", 0},
        ReleasePath{"getJobStatus no heap block", noHeap, [](JobsTest& j) { return jobStatus(j, 7); }, "0", 0},
        ReleasePath{"getJobStatus second call fails", [](auto&) { failSecondCall("GetJobA"); },
                    [](JobsTest& j) { return jobStatus(j, 7); }, "0", 1},
        ReleasePath{"setJob", nothing, [](JobsTest& j) { return setJob(j, 7, JOB_CONTROL_PAUSE); }, "true", 0},
        ReleasePath{"setJob unknown job", nothing, [](JobsTest& j) { return setJob(j, 8, JOB_CONTROL_PAUSE); },
                    "false", 0},
        ReleasePath{"setJob not allowed", [](auto&) { standin_set_success_flag("SetJobA", 0); },
                    [](JobsTest& j) { return setJob(j, 7, JOB_CONTROL_CANCEL); }, "false", 0}),
    [](const auto& row) { return testName(row.param.path); });

// Removing job 7 turns the queue 7, 3, 0x80000001 into 3, 0x80000001. Position 1 now names the
// last job and position 2 is past the end, so code that removes jobs while counting positions
// upwards skips some.
TEST_F(JobsTest, WalkReadsTheQueueAnewAtEveryCall) {
  EXPECT_EQ(jobId(*this, 0), "7");
  standin_remove_job("Office", 7);
  // Everything behind the job moved up by one: the walk misses job 3.
  EXPECT_EQ(jobId(*this, 1), "2147483649");
  // With two jobs left, the position that was the last one before is now past the end.
  EXPECT_EQ(jobId(*this, 2), "0");
}

// The arguments are recorded in 64 bits. Position -1 has to arrive as 4294967295; had its sign
// been widened, all 64 bits would be set and the comparison would fail.
TEST_F(JobsTest, PositionReachesThePlatformAsUnsigned) {
  for (jint position : {0, 2, -1, INT_MIN, INT_MAX}) {
    Java_pallomet_Pallomet_getJobID(env(), nullptr, printer, position);
    uint64_t arguments[8] = {};
    standin_last_arguments("EnumJobsA", arguments);
    EXPECT_EQ(arguments[1], static_cast<uint32_t>(position));
    EXPECT_EQ(arguments[2], 1u) << "one job";
    EXPECT_EQ(arguments[3], 1u) << "level 1";
  }
}

// Built on the plain fixture, since JobsTest would fill the queue.
TEST_F(PallometTest, EmptyQueueHasNoJobAtPositionZero) {
  standin_add_printer("Office", 0);
  // The scope starts before the printer is opened, so the count of 0 covers the opening as well as
  // the query.
  testsupport::HeapScope scope;
  EXPECT_EQ(Java_pallomet_Pallomet_getJobID(env(), nullptr, open("Office"), 0), 0);
  EXPECT_EQ(scope.counts().allocations, 0);
}

TEST_F(JobsTest, CountAndPositionsAgree) {
  const jint count = Java_pallomet_Pallomet_getNumJobs(env(), nullptr, printer);
  // Stops the test here on a wrong count, as the loop below runs up to it.
  ASSERT_EQ(count, 3);
  for (jint position = 0; position < count; ++position) {
    EXPECT_EQ(static_cast<uint32_t>(Java_pallomet_Pallomet_getJobID(env(), nullptr, printer, position)),
              standin_job_at("Office", position));
  }
}

TEST_F(JobsTest, LongDocumentNameComesBackWhole) {
  // 65536 characters, so the name comes back whole only if the block follows the size the platform
  // asks for.
  const std::string name(64 * 1024, 'd');
  standin_set_job_document("Office", 7, name.c_str());
  jstring result = Java_pallomet_Pallomet_getJobName(env(), nullptr, printer, 7);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(text(result), name);
}

// The release must not depend on the string being made: here making it fails with an error
// pending, and the one block taken still has to come back.
TEST_F(JobsTest, NullStringStillReleasesTheBlock) {
  jni.failNewString = true;
  testsupport::HeapScope scope;
  EXPECT_EQ(Java_pallomet_Pallomet_getJobName(env(), nullptr, printer, 7), nullptr);
  EXPECT_TRUE(jni.errorPending);
  EXPECT_EQ(scope.counts().allocations, 1);
  EXPECT_EQ(scope.counts().outstanding(), 0);
}

// The name lies inside the block the platform filled, so the block must outlive the making of the
// Java string. Releasing it first would copy from freed memory.
TEST_F(JobsTest, JobNameIsMadeWhileTheBlockIsHeld) {
  struct Seen {
    testsupport::HeapScope* scope;
    // Starts at a value no count can have, so the test also fails if the hook never runs.
    long blocks = -1;
  };
  testsupport::HeapScope scope;
  Seen seen{&scope};
  // A lambda without captures, so the scope and the result reach it through the context pointer.
  // seen has to live until the call below returns.
  jni.onNewString = [](void* c) {
    auto* s = static_cast<Seen*>(c);
    s->blocks = s->scope->counts().outstanding();
  };
  jni.onNewStringContext = &seen;
  Java_pallomet_Pallomet_getJobName(env(), nullptr, printer, 7);
  EXPECT_EQ(seen.blocks, 1);
}

struct Command {
  jint command;
  bool carriedOut;
};

// The bridge does not filter commands: 0, 6 or -1 must reach the platform too, and the false comes
// from there.
TEST_F(JobsTest, EveryCommandReachesThePlatformUnchanged) {
  const Command commands[] = {{JOB_CONTROL_PAUSE, true},  {JOB_CONTROL_RESUME, true}, {JOB_CONTROL_RESTART, true},
                              {JOB_CONTROL_CANCEL, true}, {JOB_CONTROL_DELETE, true}, {0, false},
                              {6, false},                 {99, false},                {-1, false},
                              {INT_MIN, false},           {INT_MAX, false}};
  for (const Command& c : commands) {
    SCOPED_TRACE(c.command);
    // A new job for every command, because a cancelled job leaves the queue and would answer false
    // to whatever command came next.
    const uint32_t job = standin_add_job("Office", "x", 0);
    EXPECT_EQ(setJob(*this, job, c.command), c.carriedOut ? "true" : "false");
    uint64_t arguments[8] = {};
    // The return value is the number of arguments recorded. A mismatch stops the test before the
    // array is read.
    ASSERT_EQ(standin_last_arguments("SetJobA", arguments), 5);
    EXPECT_EQ(arguments[0], static_cast<uint32_t>(printer));
    EXPECT_EQ(arguments[1], job);
    EXPECT_EQ(arguments[2], 0u) << "level 0";
    EXPECT_EQ(arguments[3], 0u) << "no record";
    // Command -1 is expected as 4294967295, the same 32 bits without a widened sign.
    EXPECT_EQ(arguments[4], static_cast<uint32_t>(c.command));
  }
}

TEST_F(JobsTest, CommandsChangeTheJob) {
  int found = 0;
  EXPECT_EQ(setJob(*this, 7, JOB_CONTROL_PAUSE), "true");
  // Pausing adds its bit to the status the job already had, 0x10, and resuming takes only that bit
  // away again, back to 16.
  EXPECT_EQ(jobStatus(*this, 7), std::to_string(0x10 | JOB_STATUS_PAUSED));
  EXPECT_EQ(setJob(*this, 7, JOB_CONTROL_RESUME), "true");
  EXPECT_EQ(jobStatus(*this, 7), "16");
  EXPECT_EQ(setJob(*this, 7, JOB_CONTROL_CANCEL), "true");
  standin_job_status("Office", 7, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(jobName(*this, 7), "null") << "a cancelled job cannot be read";
  EXPECT_EQ(jobStatus(*this, 7), "0");
  EXPECT_EQ(setJob(*this, 7, JOB_CONTROL_RESUME), "false");
}

// The printer has a nonzero status and holds job 7, so a method that fell back on the open printer
// would not give these values. getNumJobs fails with -1, as 0 is a valid count.
TEST_F(PallometTest, HandleZeroGivesEveryFailureValue) {
  standin_add_printer("Office", 0x400);
  standin_add_job_with_id("Office", 7, "report.pdf", 1);
  open("Office");
  testsupport::HeapScope scope;
  EXPECT_EQ(Java_pallomet_Pallomet_getPrinterStatus(env(), nullptr, 0), 0);
  EXPECT_EQ(Java_pallomet_Pallomet_getNumJobs(env(), nullptr, 0), -1);
  EXPECT_EQ(Java_pallomet_Pallomet_getJobID(env(), nullptr, 0, 0), 0);
  EXPECT_EQ(Java_pallomet_Pallomet_getJobName(env(), nullptr, 0, 7), nullptr);
  EXPECT_EQ(Java_pallomet_Pallomet_getJobStatus(env(), nullptr, 0, 7), 0);
  EXPECT_EQ(Java_pallomet_Pallomet_setJob(env(), nullptr, 0, 7, JOB_CONTROL_PAUSE), JNI_FALSE);
  // The handle 0 is still passed on: the refusal comes from the platform and not from a check in
  // the bridge.
  for (const char* f : {"GetPrinterA", "EnumJobsA", "GetJobA", "SetJobA"}) {
    EXPECT_EQ(lastArgument(f, 0), 0u) << f << " is given the handle 0";
  }
  EXPECT_EQ(scope.counts().allocations, 0);
}

// 0x100 cut down to the eight bits of a jboolean is 0, so the flag has to be compared with zero
// before it is narrowed.
TEST_F(JobsTest, SuccessFlagWithZeroLowByteIsTrue) {
  standin_set_success_flag("SetJobA", 0x100);
  EXPECT_EQ(setJob(*this, 7, JOB_CONTROL_PAUSE), "true");
}

}  // namespace
