// Text beyond ASCII under the ANSI code page of the run (1252, 932 or 65001;
// fixture-start makes one fixture for each): the default printer, printer and
// window class names, and window titles cut at the text buffer's end, in a
// window of this program and in one of another process. Each code page has a
// table of the names it holds, the names it cannot hold beside the look-alike
// that exists, and the characters of each byte length it has.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bound_methods.h"
#include "bridge_conventions.h"
#include "dll_heap.h"
#include "test_jni_env.h"

namespace {

// UTF-16, as the platform's W calls take it and as a Java string holds it.
using Units = std::wstring;

struct Refused {
  Units name;       // a name the code page cannot hold
  Units lookAlike;  // what a best-fit conversion would make of it, which exists
};

// A name outside the code page that the platform itself hands back as another.
struct LookAlike {
  Units name;
  const char* comesBack;  // the text Java gets, as modified UTF-8
  const wchar_t* opens;   // the printer that text opens, or null for none
};

struct Character {
  Units units;
  int bytes;  // in the code page
};

struct CodePage {
  UINT id;
  std::vector<Units> printers;  // each comes back as the default, and opens
  std::vector<Refused> refusedPrinters;
  std::vector<Units> classes;
  std::vector<Refused> refusedClasses;
  std::vector<LookAlike> lookAlikes;
  std::vector<Character> characters;  // one of each byte length the code page has
};

const wchar_t* const kPrinterJapanese = L"\u5370\u5237\u30d7\u30ea\u30f3\u30bf";
const wchar_t* const kPrinterGerman = L"Drucker_B\u00fcro";

const std::vector<CodePage>& codePages() {
  static const std::vector<CodePage> pages = {
      {1252,
       {kPrinterGerman},
       {{L"Drucker_\u03a9", L"Drucker_O"}},
       {L"Fenster_\u00e4\u20ac"},
       {{L"Fenster_\u03a9", L"Fenster_O"}},
       {{kPrinterJapanese, "??????", nullptr}},
       {{L"\u00fc", 1}}},
      {932,
       {kPrinterJapanese},
       {{kPrinterGerman, L"Drucker_Buro"}},
       {L"Fenster_\u5370\uff71\u03a9"},
       {{L"Fenster_\u00e4", L"Fenster_a"}},
       {{kPrinterGerman, "Drucker_Buro", L"Drucker_Buro"}},
       {{L"\uff71", 1}, {L"\u5370", 2}}},
      {65001,
       {kPrinterGerman, kPrinterJapanese},
       {{L"Drucker_\xd800", L"Drucker_\ufffd"}},
       {L"Fenster_\u00e4\u5370\U0001F600"},
       {{L"Fenster_\xd800", L"Fenster_\ufffd"}},
       {},
       {{L"a", 1}, {L"\u00fc", 2}, {L"\u5370", 3}, {L"\U0001F600", 4}}},
  };
  return pages;
}

// The code page that the fixture set up, from its environment.
UINT fixtureCodePage() {
  const char* value = std::getenv("WINE_TEST_CODE_PAGE");
  return value != nullptr ? static_cast<UINT>(std::strtoul(value, nullptr, 10)) : 0;
}

Units fixtureDefaultPrinter() {
  wchar_t name[256] = L"";
  GetEnvironmentVariableW(L"WINE_TEST_DEFAULT_PRINTER", name, 256);
  return name;
}

// A Java string's modified UTF-8, each unit on its own.
std::string java(const Units& units) {
  std::string out(3 * units.size() + 1, '\0');
  const char* end = bridge::codec::encodeModifiedUtf8(units.data(), units.size(), &out[0]);
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

// A character or a name as code points, for messages.
std::string shown(const Units& units) {
  std::string out;
  char code[16];
  for (wchar_t unit : units) {
    if (unit >= 0x20 && unit < 0x7f) {
      out += static_cast<char>(unit);
    } else {
      std::snprintf(code, sizeof code, "<%04X>", static_cast<unsigned>(unit));
      out += code;
    }
  }
  return out;
}

// How a long text ends, for messages: its length and its last bytes.
std::string ending(const std::string& text) {
  std::string out = std::to_string(text.size()) + " bytes, ending";
  char byte[8];
  for (size_t i = text.size() > 8 ? text.size() - 8 : 0; i < text.size(); ++i) {
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(text[i]));
    out += byte;
  }
  return out;
}

Units repeated(const Units& units, int times) {
  Units out;
  for (int i = 0; i < times; ++i) out += units;
  return out;
}

// The name of the printer that a handle has open, as the platform spells it.
Units printerName(jint printer) {
  HANDLE h = bridge::handleFromJava<HANDLE>(printer);
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  if (needed == 0 || !GetPrinterW(h, 2, block.data(), needed, &needed)) return L"(no answer)";
  return reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pPrinterName;
}

LRESULT CALLBACK plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of this program, with a class of its own.
class OwnWindow {
 public:
  explicit OwnWindow(const Units& className) : className_(className) {
    WNDCLASSW c{};
    c.lpfnWndProc = plain;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = className_.c_str();
    if (RegisterClassW(&c) == 0) return;
    window_ = CreateWindowW(className_.c_str(), L"", 0, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
  }
  ~OwnWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
  }
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;

  HWND get() const { return window_; }

 private:
  Units className_;
  HWND window_ = nullptr;
};

// A window of wine-window-host.exe, which is built beside this program.
class OtherProcessWindow {
 public:
  OtherProcessWindow() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    Units program(path, length);
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"wine-window-host.exe";
    Units command = L"\"" + program + L"\" " + kClass;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
      process_ = PROCESS_INFORMATION{};
      return;
    }
    for (int i = 0; i < 1000 && window_ == nullptr; ++i) {
      if (WaitForSingleObject(process_.hProcess, 0) != WAIT_TIMEOUT) break;
      window_ = FindWindowW(kClass, nullptr);
      if (window_ == nullptr) Sleep(10);
    }
  }
  ~OtherProcessWindow() {
    if (process_.hProcess == nullptr) return;
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  OtherProcessWindow(const OtherProcessWindow&) = delete;
  OtherProcessWindow& operator=(const OtherProcessWindow&) = delete;

  HWND get() const { return window_; }

 private:
  static constexpr const wchar_t* kClass = L"BridgeWineOtherProcess";
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

class CodePageText : public ::testing::Test {
 public:
  void SetUp() override {
    const UINT id = GetACP();
    auto found = std::find_if(codePages().begin(), codePages().end(), [id](const CodePage& p) { return p.id == id; });
    ASSERT_NE(found, codePages().end()) << "no cases for code page " << id;
    page = &*found;
  }
  void TearDown() override {
    // Every test leaves the fixture's default as it found it.
    SetDefaultPrinterW(fixtureDefaultPrinter().c_str());
    EXPECT_EQ(jni.charsHeld(), 0);
    EXPECT_EQ(jni.mismatchedReleases, 0);
  }

  static std::string text(jstring s) { return s == nullptr ? "(null)" : testsupport::TestJniEnv::text(s); }
  JNIEnv* env() { return jni.env(); }
  jint open(const Units& name) { return pallomet.openPrinter(env(), nullptr, jni.string(java(name))); }
  jint find(const Units& className) { return korrin.findWindow(env(), nullptr, jni.string(java(className))); }
  std::string titleOf(HWND window) {
    return text(korrin.getWindowText(env(), nullptr, bridge::handleToJava(window)));
  }

  const wine::PallometMethods& pallomet = wine::pallomet();
  const wine::KorrinMethods& korrin = wine::korrin();
  testsupport::TestJniEnv jni;
  const CodePage* page = nullptr;
};

TEST_F(CodePageText, RunsUnderTheFixturesCodePage) { EXPECT_EQ(GetACP(), fixtureCodePage()); }

TEST_F(CodePageText, DefaultPrinterComesBackWholeAndOpens) {
  // First the fixture's own default, as a program that changes nothing finds it.
  std::vector<Units> defaults{fixtureDefaultPrinter()};
  for (const Units& name : page->printers) {
    if (name != defaults.front()) defaults.push_back(name);
  }
  for (const Units& name : defaults) {
    SCOPED_TRACE(shown(name));
    ASSERT_TRUE(SetDefaultPrinterW(name.c_str()));
    testsupport::DllHeapScope heap;
    jstring result = pallomet.getDefaultPrinter(env(), nullptr);
    EXPECT_EQ(heap.counts().outstanding(), 0);
    ASSERT_EQ(text(result), java(name));
    const jint printer = pallomet.openPrinter(env(), nullptr, result);
    EXPECT_NE(printer, 0) << "the default printer opens by the very name that came back";
    EXPECT_EQ(printerName(printer), name);
    pallomet.closePrinter(env(), nullptr, printer);
  }
}

TEST_F(CodePageText, PrinterNamesOpenExactlyOrNotAtAll) {
  for (const Units& name : page->printers) {
    SCOPED_TRACE(shown(name));
    const jint printer = open(name);
    EXPECT_NE(printer, 0);
    EXPECT_EQ(printerName(printer), name);
    pallomet.closePrinter(env(), nullptr, printer);
  }
  for (const Refused& r : page->refusedPrinters) {
    SCOPED_TRACE(shown(r.name));
    HANDLE lookAlike = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(r.lookAlike.c_str()), &lookAlike, nullptr))
        << "the fixture has the look-alike " << shown(r.lookAlike);
    ClosePrinter(lookAlike);
    const jint printer = open(r.name);
    EXPECT_EQ(printer, 0) << "opened " << shown(printerName(printer));
  }
}

TEST_F(CodePageText, WindowClassesFindExactlyOrNotAtAll) {
  for (const Units& name : page->classes) {
    SCOPED_TRACE(shown(name));
    OwnWindow window(name);
    ASSERT_NE(window.get(), nullptr);
    EXPECT_EQ(find(name), bridge::handleToJava(window.get()));
  }
  for (const Refused& r : page->refusedClasses) {
    SCOPED_TRACE(shown(r.name));
    OwnWindow lookAlike(r.lookAlike);
    ASSERT_NE(lookAlike.get(), nullptr);
    ASSERT_EQ(find(r.lookAlike), bridge::handleToJava(lookAlike.get()));
    EXPECT_EQ(find(r.name), 0) << "found the look-alike's window";
  }
}

// What the 8-bit calls cannot do: the platform itself hands back a name that
// the code page cannot hold as its look-alike, and that names another printer
// or none. Asserted as it is, so that a change of the platform is noticed.
TEST_F(CodePageText, PlatformHandsBackLookAlikes) {
  if (page->lookAlikes.empty()) GTEST_SKIP() << "code page " << page->id << " holds every name";
  OwnWindow window(L"BridgeWineLookAlikeTitle");
  ASSERT_NE(window.get(), nullptr);
  for (const LookAlike& l : page->lookAlikes) {
    SCOPED_TRACE(shown(l.name));
    ASSERT_TRUE(SetDefaultPrinterW(l.name.c_str()));
    jstring name = pallomet.getDefaultPrinter(env(), nullptr);
    EXPECT_EQ(text(name), l.comesBack);
    const jint printer = pallomet.openPrinter(env(), nullptr, name);
    if (l.opens != nullptr) {
      EXPECT_NE(printer, 0);
      EXPECT_EQ(printerName(printer), l.opens) << "the look-alike opens the other printer";
    } else {
      EXPECT_EQ(printer, 0);
    }
    if (printer != 0) pallomet.closePrinter(env(), nullptr, printer);

    ASSERT_TRUE(SetWindowTextW(window.get(), l.name.c_str()));
    EXPECT_EQ(titleOf(window.get()), l.comesBack);
  }
}

// Titles around the buffer's 2047 bytes of text: `pad` ASCII bytes, then
// characters of one byte length up to the last that fits whole, and one more.
// Whatever the platform leaves in the buffer, Java gets the whole characters
// that fit and nothing after them.
TEST_F(CodePageText, WindowTextIsCutAtAWholeCharacter) {
  OwnWindow own(L"BridgeWineCutTitle");
  OtherProcessWindow other;
  ASSERT_NE(own.get(), nullptr);
  ASSERT_NE(other.get(), nullptr) << "wine-window-host.exe made no window";
  const int kText = 2047;
  for (const Character& c : page->characters) {
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, c.units.data(), static_cast<int>(c.units.size()), nullptr, 0, nullptr,
                                  nullptr),
              c.bytes)
        << shown(c.units);
    for (int pad = 0; pad < c.bytes; ++pad) {
      const int fit = (kText - pad) / c.bytes;
      const Units expected = Units(static_cast<size_t>(pad), L'b') + repeated(c.units, fit);
      for (int count : {fit, fit + 1}) {
        const Units title = Units(static_cast<size_t>(pad), L'b') + repeated(c.units, count);
        for (HWND window : {own.get(), other.get()}) {
          SCOPED_TRACE(::testing::Message() << shown(c.units) << " after " << pad << " bytes, "
                                            << pad + count * c.bytes << " bytes in all, "
                                            << (window == own.get() ? "own" : "other") << " process");
          ASSERT_TRUE(SetWindowTextW(window, title.c_str()));
          const std::string text = titleOf(window);
          const std::string want = java(expected);
          EXPECT_TRUE(text == want) << "Java got " << ending(text) << "\n instead of " << ending(want);
        }
      }
    }
  }
}

}  // namespace
