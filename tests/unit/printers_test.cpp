#include <windows.h>

#include <functional>
#include <string>

#include "pallomet_fixture.h"

namespace {

struct DefaultPrinterPath {
  const char* path;
  std::function<void(testsupport::HeapScope&)> arrange;
  const char* result;       // null: the method answers null
  long blocksTaken;
  int modulesHeldAtFree;    // references to the spooler module when the block went back; -1: no free
};

void PrintTo(const DefaultPrinterPath& p, std::ostream* os) { *os << p.path; }

class DefaultPrinterPaths : public PallometTest, public ::testing::WithParamInterface<DefaultPrinterPath> {};

// At namespace scope because the hook is registered without a context. It keeps its value between
// rows, so the test sets it back to -1 before each run.
int modulesAtFree = -1;
// A later free would overwrite the sample of an earlier one; the table's rows take one block at
// most.
void noteModulesAtFree(void*) { modulesAtFree = standin_module_references(); }

TEST_P(DefaultPrinterPaths, ReleaseWhatWasTakenInOrder) {
  const DefaultPrinterPath& p = GetParam();
  standin_add_printer("Office", 0);
  standin_set_default_printer("Office");
  modulesAtFree = -1;

  jstring name;
  testsupport::HeapCounts heap;
  {
    testsupport::HeapScope scope;
    scope.onFree(noteModulesAtFree, nullptr);
    p.arrange(scope);
    name = Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
    // Copied while the scope is alive, because the checks below run after it has ended.
    heap = scope.counts();
  }

  if (p.result == nullptr) {
    EXPECT_EQ(name, nullptr);
  } else {
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text(name), p.result);
  }
  EXPECT_EQ(standin_module_references(), 0) << "the spooler module was not freed exactly once";
  EXPECT_EQ(heap.outstanding(), 0);
  EXPECT_EQ(heap.allocations, p.blocksTaken);
  EXPECT_EQ(modulesAtFree, p.modulesHeldAtFree);
  // The path is a C string, so one side is made a std::string to compare characters and not
  // pointers. Where the module could not be loaded there is nothing to free; the other rows expect
  // exactly one call.
  EXPECT_EQ(standin_call_count("FreeLibrary"), p.path == std::string("cannot load") ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    GetDefaultPrinter, DefaultPrinterPaths,
    ::testing::Values(
        DefaultPrinterPath{"cannot load", [](auto&) { standin_set_loader(STANDIN_LOADER_CANNOT_LOAD); }, nullptr, 0,
                           -1},
        DefaultPrinterPath{"no entry", [](auto&) { standin_set_loader(STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY); },
                           nullptr, 0, -1},
        DefaultPrinterPath{"no default", [](auto&) { standin_set_default_printer(nullptr); }, nullptr, 0, -1},
        DefaultPrinterPath{"no heap block", [](auto& scope) { scope.failAllocation(1); }, nullptr, 0, -1},
        // The block goes back before the module.
        DefaultPrinterPath{"second call fails", [](auto&) { standin_set_success_flag("GetDefaultPrinterA", 0); },
                           nullptr, 1, 1},
        // The module goes back before the block, once the string is made.
        DefaultPrinterPath{"success", [](auto&) {}, "Office", 1, 0}),
    [](const auto& row) { return testName(row.param.path); });

// The module's references are counted: one free too many answers FALSE and takes nothing.
TEST_F(PallometTest, ASecondFreeOfTheSpoolerModuleAnswersFalse) {
  HMODULE module = LoadLibraryA("winspool.drv");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(standin_module_references(), 1);
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(FreeLibrary(module), FALSE);
  EXPECT_EQ(standin_module_references(), 0);
}

TEST_F(PallometTest, DefaultPrinterStringIsMadeWhileBlockAndModuleAreHeld) {
  standin_set_default_printer("Office");
  struct Seen {
    // Both start at -1, so a hook that does not run fails the checks for 1.
    long blocks = -1;
    int modules = -1;
    testsupport::HeapScope* scope = nullptr;
  } seen;
  testsupport::HeapScope scope;
  seen.scope = &scope;
  // The lambda captures nothing; its state comes through onNewStringContext, which has to be set
  // before the method is called.
  jni.onNewString = [](void* c) {
    auto* s = static_cast<Seen*>(c);
    s->blocks = s->scope->counts().outstanding();
    s->modules = standin_module_references();
  };
  jni.onNewStringContext = &seen;
  Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
  EXPECT_EQ(seen.blocks, 1);
  EXPECT_EQ(seen.modules, 1);
}

TEST_F(PallometTest, DefaultPrinterNullStringStillReleasesEverything) {
  standin_set_default_printer("Office");
  // The runtime makes no string and leaves an error pending; the block and the module must still
  // go back on that path.
  jni.failNewString = true;
  testsupport::HeapScope scope;
  EXPECT_EQ(Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr), nullptr);
  EXPECT_TRUE(jni.errorPending);
  EXPECT_EQ(scope.counts().outstanding(), 0);
  EXPECT_EQ(standin_module_references(), 0);
}

TEST_F(PallometTest, DefaultPrinterThatGrowsBetweenTheCallsFailsWithoutRetry) {
  standin_set_default_printer("Office");
  // "Office" needs 7 bytes with its zero and the longer name 27, so the second call meets a name
  // that outgrew the measured size.
  standin_set_between_calls_hook([](void*) { standin_set_default_printer("Office on the second floor"); }, nullptr);
  testsupport::HeapScope scope;
  EXPECT_EQ(Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr), nullptr);
  EXPECT_EQ(standin_call_count("GetDefaultPrinterA"), 2);
  EXPECT_EQ(scope.counts().outstanding(), 0);
  EXPECT_EQ(standin_module_references(), 0);
}

TEST_F(PallometTest, LongDefaultNameComesBackWhole) {
  // 65536 characters, one more than a 16-bit length can express.
  const std::string name(64 * 1024, 'p');
  standin_set_default_printer(name.c_str());
  jstring result = Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(text(result), name);
}

TEST_F(PallometTest, DefaultPrinterOpensAndCloses) {
  standin_add_printer("Office", 0);
  standin_set_default_printer("Office");
  jstring name = Java_pallomet_Pallomet_getDefaultPrinter(env(), nullptr);
  ASSERT_NE(name, nullptr);

  jint printer = Java_pallomet_Pallomet_openPrinter(env(), nullptr, name);
  ASSERT_NE(printer, 0);
  EXPECT_EQ(standin_open_printer_handles(), 1);
  EXPECT_EQ(lastArgument("OpenPrinterA", 2), 0u) << "no PRINTER_DEFAULTS record is passed";
  EXPECT_EQ(jni.charsHandedOut, 1);

  EXPECT_EQ(Java_pallomet_Pallomet_closePrinter(env(), nullptr, printer), JNI_TRUE);
  EXPECT_EQ(standin_open_printer_handles(), 0);
  // The stand-in's handles have their top bit set: all 32 bits came back, none added.
  EXPECT_LT(printer, 0);
  EXPECT_EQ(lastArgument("ClosePrinter", 0), static_cast<uint32_t>(printer));
}

TEST_F(PallometTest, UnknownPrinterGivesZeroAndGivesTheNameBack) {
  standin_add_printer("Office", 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(open("Nowhere"), 0);
  EXPECT_EQ(jni.charsHandedOut, 100);
  EXPECT_EQ(standin_open_printer_handles(), 0);
}

TEST_F(PallometTest, OpenPrinterWithoutCharactersDoesNotAskTheSpooler) {
  standin_add_printer("Office", 0);
  // Without a string, or without its characters, there is no name to pass on, so the answer is 0
  // and OpenPrinterA stays uncalled.
  EXPECT_EQ(Java_pallomet_Pallomet_openPrinter(env(), nullptr, nullptr), 0);
  jni.failGetChars = true;
  EXPECT_EQ(open("Office"), 0);
  EXPECT_TRUE(jni.errorPending);
  EXPECT_EQ(standin_call_count("OpenPrinterA"), 0);
}

TEST_F(PallometTest, ClosePrinterPassesRefusedValuesOn) {
  // Zero is not filtered out before the spooler: ClosePrinter is still called once, and its
  // refusal becomes JNI_FALSE.
  EXPECT_EQ(Java_pallomet_Pallomet_closePrinter(env(), nullptr, 0), JNI_FALSE);
  EXPECT_EQ(standin_call_count("ClosePrinter"), 1);
  EXPECT_EQ(lastArgument("ClosePrinter", 0), 0u);

  standin_add_printer("Office", 0);
  jint printer = open("Office");
  EXPECT_EQ(Java_pallomet_Pallomet_closePrinter(env(), nullptr, printer), JNI_TRUE);
  EXPECT_EQ(Java_pallomet_Pallomet_closePrinter(env(), nullptr, printer), JNI_FALSE) << "a spent handle";
}

// A success flag is any nonzero BOOL; its low byte alone may be zero.
TEST_F(PallometTest, SuccessFlagWithZeroLowByteIsTrue) {
  standin_add_printer("Office", 0);
  // A jboolean has one byte. Narrowing 0x100 to it would give 0 and turn this success into
  // JNI_FALSE, so the flag has to be compared with zero first.
  standin_set_success_flag("OpenPrinterA", 0x100);
  standin_set_success_flag("ClosePrinter", 0x100);
  jint printer = open("Office");
  ASSERT_NE(printer, 0);
  EXPECT_EQ(Java_pallomet_Pallomet_closePrinter(env(), nullptr, printer), JNI_TRUE);
}

}  // namespace
