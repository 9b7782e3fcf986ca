// The test kit's Windows builds in a Windows process, as a JVM meets them:
// the stand-in's DLL loaded first, then each library by LoadLibraryA and
// each method bound by its plain JNI name, called with a JNI environment of
// our own. The process has the fixture's real spooler, whose printers
// (Bridge_Default, the default, and Bridge_Second) the bridges must never see.
#include <gtest/gtest.h>
#include <io_bridges_testkit_Control.h>
#include <jni.h>
#include <korrin_Korrin.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../wine/bound_methods.h"
#include "test_jni_env.h"

namespace {

// By its full path in the folder that the jar carries ($TESTKIT_NATIVES, a
// Unix path, which Wine's drive Z: reaches), as a JVM loads its copy: the
// bridges then find the stand-in only as the module already loaded.
HMODULE load(const char* file) {
  const char* folder = std::getenv("TESTKIT_NATIVES");
  if (folder == nullptr) {
    std::fputs("TESTKIT_NATIVES names no folder\n", stderr);
    std::abort();
  }
  std::string path = std::string("Z:") + folder + "/" + file;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  HMODULE dll = LoadLibraryA(path.c_str());
  if (dll == nullptr) {
    std::fprintf(stderr, "LoadLibraryA(\"%s\") failed: %lu\n", path.c_str(), GetLastError());
    std::abort();
  }
  return dll;
}

using wine::bind;

#define BOUND(prefix, name) decltype(&prefix##name) name = bind<decltype(&prefix##name)>(dll, #prefix #name)

// In the order a JVM loads them from the test kit's list: the stand-in first.
struct StandIn {
  HMODULE dll = load("win32standin.dll");
  BOUND(standin_, reset);
  BOUND(standin_, add_printer);
  BOUND(standin_, set_default_printer);
  BOUND(standin_, set_code_page);
  BOUND(standin_, add_window);
  BOUND(standin_, set_window_answer);
  BOUND(standin_, take_posted);
  BOUND(standin_, module_references);
  BOUND(standin_, call_count);
};

struct Pallomet {
  HMODULE dll = load("Pallomet.dll");
  BOUND(Java_pallomet_Pallomet_, getDefaultPrinter);
  BOUND(Java_pallomet_Pallomet_, openPrinter);
  BOUND(Java_pallomet_Pallomet_, closePrinter);
  BOUND(Java_pallomet_Pallomet_, getNumJobs);
};

struct Korrin {
  HMODULE dll = load("Korrin.dll");
  BOUND(Java_korrin_Korrin_, findWindow);
  BOUND(Java_korrin_Korrin_, getWindowText);
  BOUND(Java_korrin_Korrin_, sendMessage);
  BOUND(Java_korrin_Korrin_, postMessage);
};

struct TestKit {
  HMODULE dll = load("BridgesTestKit.dll");
  BOUND(Java_io_bridges_testkit_Control_, reset);
  BOUND(Java_io_bridges_testkit_Control_, openPrinterHandles);
  BOUND(Java_io_bridges_testkit_Control_, moduleReferences);
  BOUND(Java_io_bridges_testkit_Control_, callCount);
};

#undef BOUND

const StandIn& standIn() {
  static const StandIn s;
  return s;
}
const Pallomet& pallomet() {
  standIn();
  static const Pallomet p;
  return p;
}
const Korrin& korrin() {
  standIn();
  static const Korrin k;
  return k;
}
const TestKit& testKit() {
  standIn();
  static const TestKit t;
  return t;
}

class TestBuilds : public ::testing::Test {
 public:
  void SetUp() override { standIn().reset(); }
  void TearDown() override {
    EXPECT_EQ(jni.charsHeld(), 0);
    EXPECT_EQ(jni.mismatchedReleases, 0);
  }
  testsupport::TestJniEnv jni;
  JNIEnv* env() { return jni.env(); }
  static std::string text(jstring s) { return s == nullptr ? "(null)" : testsupport::TestJniEnv::text(s); }
};

TEST_F(TestBuilds, DefaultPrinterComesFromTheStandInAndTheSpoolerIsNeverLoaded) {
  standIn().add_printer("Standin_Only", 0);
  standIn().set_default_printer("Standin_Only");
  EXPECT_EQ(text(pallomet().getDefaultPrinter(env(), nullptr)), "Standin_Only");
  EXPECT_EQ(standIn().call_count("LoadLibraryA"), 1);
  EXPECT_EQ(standIn().call_count("FreeLibrary"), 1);
  EXPECT_EQ(standIn().module_references(), 0);
  // The process's own loader never saw the spooler's module.
  EXPECT_EQ(GetModuleHandleA("winspool.drv"), nullptr);

  standIn().set_default_printer(nullptr);
  EXPECT_EQ(pallomet().getDefaultPrinter(env(), nullptr), nullptr) << "the real spooler has a default";
  EXPECT_EQ(GetModuleHandleA("winspool.drv"), nullptr);
}

TEST_F(TestBuilds, PrintersOfTheRealSpoolerAreNotFound) {
  for (const char* name : {"Bridge_Default", "Bridge_Second"}) {
    EXPECT_EQ(pallomet().openPrinter(env(), nullptr, jni.string(name)), 0) << name;
  }
  EXPECT_EQ(standIn().call_count("OpenPrinterA"), 2);
}

// The code page is the stand-in's: Wine's own is 1252 here, and under it these
// bytes are not this name.
TEST_F(TestBuilds, CodePageIsTheStandIns) {
  ASSERT_EQ(GetACP(), 1252u);
  ASSERT_EQ(standIn().set_code_page(932), 1);
  standIn().set_default_printer("\x83\x76\x83\x8a\x83\x93\x83\x5e");  // プリンタ in Shift-JIS
  jstring name = pallomet().getDefaultPrinter(env(), nullptr);
  EXPECT_EQ(text(name), "\xe3\x83\x97\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xbf");
  EXPECT_GE(standIn().call_count("MultiByteToWideChar"), 1);
}

// Handles and message results cross as 32-bit Java ints holding the stand-in's
// numbers, whose top bit is set: a build that widened them with their sign
// would name nothing of the stand-in's.
TEST_F(TestBuilds, HandlesAndAnswersCrossAsTheStandInIssuesThem) {
  standIn().add_printer("Standin_Only", 0);
  const jint printer = pallomet().openPrinter(env(), nullptr, jni.string("Standin_Only"));
  EXPECT_LT(printer, 0) << "the stand-in's printer handles have their top bit set";
  EXPECT_EQ(testKit().openPrinterHandles(env(), nullptr), 1) << "the test kit's library drives the same stand-in";
  EXPECT_EQ(pallomet().getNumJobs(env(), nullptr, printer), 0);
  EXPECT_EQ(pallomet().closePrinter(env(), nullptr, printer), JNI_TRUE);
  EXPECT_EQ(testKit().openPrinterHandles(env(), nullptr), 0);

  const uint32_t window = standIn().add_window("Standin_Class", "Title");
  const jint found = korrin().findWindow(env(), nullptr, jni.string("Standin_Class"));
  EXPECT_EQ(static_cast<uint32_t>(found), window);
  EXPECT_LT(found, 0);
  EXPECT_EQ(text(korrin().getWindowText(env(), nullptr, found)), "Title");

  struct Case {
    int32_t answer;
  };
  for (const Case c : {Case{0}, Case{-1}, Case{INT32_MIN}, Case{INT32_MAX}, Case{0x12345678}}) {
    int32_t answer = c.answer;
    standIn().set_window_answer(window, [](uint32_t, uint32_t, uint32_t, int32_t, void* context) {
      return *static_cast<int32_t*>(context);
    }, &answer);
    EXPECT_EQ(korrin().sendMessage(env(), nullptr, found, 0x400, 1, 2), static_cast<jlong>(c.answer)) << c.answer;
  }

  EXPECT_EQ(korrin().postMessage(env(), nullptr, found, 0x10, -1, INT32_MIN), JNI_TRUE);
  uint32_t hwnd = 0, msg = 0, wparam = 0;
  int32_t lparam = 0;
  ASSERT_EQ(standIn().take_posted(&hwnd, &msg, &wparam, &lparam), 1);
  EXPECT_EQ(hwnd, window);
  EXPECT_EQ(msg, 0x10u);
  EXPECT_EQ(wparam, 0xFFFFFFFFu);
  EXPECT_EQ(lparam, INT32_MIN);
}

TEST_F(TestBuilds, TestKitLibraryReadsTheStandInsLog) {
  pallomet().getDefaultPrinter(env(), nullptr);
  EXPECT_EQ(testKit().callCount(env(), nullptr, jni.string("LoadLibraryA")), 1);
  EXPECT_EQ(testKit().moduleReferences(env(), nullptr), 0);
  testKit().reset(env(), nullptr);
  EXPECT_EQ(standIn().call_count("LoadLibraryA"), 0);
}

}  // namespace

// The witness, in a process of its own: the fixture's spooler is there to be
// found by whatever reaches it, and names its own default.
TEST(RealSpooler, ListsThePrintersThatTheBridgesDoNotFind) {
  HMODULE spooler = LoadLibraryA("winspool.drv");
  ASSERT_NE(spooler, nullptr);
  using Open = BOOL(WINAPI*)(LPSTR, LPHANDLE, void*);
  using Close = BOOL(WINAPI*)(HANDLE);
  auto open = reinterpret_cast<Open>(reinterpret_cast<void (*)()>(GetProcAddress(spooler, "OpenPrinterA")));
  auto close = reinterpret_cast<Close>(reinterpret_cast<void (*)()>(GetProcAddress(spooler, "ClosePrinter")));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(close, nullptr);
  for (const char* name : {"Bridge_Default", "Bridge_Second"}) {
    HANDLE printer = nullptr;
    std::string writable(name);
    ASSERT_TRUE(open(&writable[0], &printer, nullptr)) << name;
    close(printer);
  }
  FreeLibrary(spooler);
}
