// Text beyond ASCII between Java and Wine's ANSI code page (1252 here): the
// fixture's printer "Drucker_Büro" and windows of our own. Beside the refused
// "Drucker_Ω" the fixture has its look-alike "Drucker_O".
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>

#include "bound_methods.h"
#include "test_jni_env.h"

namespace {

// The same names as the platform spells them (1252) and as Java hands them over (modified UTF-8).
const char* const kPrinterAnsi = "Drucker_B\xfcro";
const char* const kPrinterJava = "Drucker_B\xc3\xbcro";
const char* const kTitleAnsi = "Gr\xfc\xdf" "e \x80";
const char* const kTitleJava = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac";
const char* const kClassAnsi = "Fenster_\xe4";
const char* const kClassJava = "Fenster_\xc3\xa4";
const char* const kOmegaJava = "Drucker_\xce\xa9";  // no such character in 1252

LRESULT CALLBACK plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class TextOnWine : public ::testing::Test {
 public:
  void TearDown() override { EXPECT_EQ(jni.charsHeld(), 0); }
  static std::string text(jstring s) { return s == nullptr ? "(null)" : testsupport::TestJniEnv::text(s); }

  const wine::PallometMethods& pallomet = wine::pallomet();
  const wine::KorrinMethods& korrin = wine::korrin();
  testsupport::TestJniEnv jni;
};

TEST_F(TextOnWine, NonAsciiPrinterNameOpens) {
  jint printer = pallomet.openPrinter(jni.env(), nullptr, jni.string(kPrinterJava));
  EXPECT_NE(printer, 0);
  EXPECT_EQ(pallomet.closePrinter(jni.env(), nullptr, printer), JNI_TRUE);
  EXPECT_EQ(pallomet.openPrinter(jni.env(), nullptr, jni.string(kOmegaJava)), 0);
}

TEST_F(TextOnWine, NonAsciiDefaultPrinterRoundTrips) {
  ASSERT_TRUE(SetDefaultPrinterA(kPrinterAnsi));
  jstring name = pallomet.getDefaultPrinter(jni.env(), nullptr);
  SetDefaultPrinterA("Bridge_Default");
  ASSERT_EQ(text(name), kPrinterJava);
  jint printer = pallomet.openPrinter(jni.env(), nullptr, name);
  EXPECT_NE(printer, 0) << "the default printer opens by the very name that came back";
  pallomet.closePrinter(jni.env(), nullptr, printer);
}

TEST_F(TextOnWine, NonAsciiWindowClassAndTitle) {
  WNDCLASSA c{};
  c.lpfnWndProc = plain;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = kClassAnsi;
  ASSERT_NE(RegisterClassA(&c), 0);
  HWND window = CreateWindowA(kClassAnsi, kTitleAnsi, 0, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  const jint handle = static_cast<jint>(reinterpret_cast<uintptr_t>(window));

  EXPECT_EQ(korrin.findWindow(jni.env(), nullptr, jni.string(kClassJava)), handle);
  EXPECT_EQ(text(korrin.getWindowText(jni.env(), nullptr, handle)), kTitleJava);

  // Omega's look-alike in 1252 is "O": that window must not be found for it.
  c.lpszClassName = "Fenster_O";
  ASSERT_NE(RegisterClassA(&c), 0);
  HWND lookAlike = CreateWindowA("Fenster_O", "", 0, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
  ASSERT_NE(lookAlike, nullptr);
  EXPECT_EQ(korrin.findWindow(jni.env(), nullptr, jni.string("Fenster_\xce\xa9")), 0);
  DestroyWindow(lookAlike);
  DestroyWindow(window);
}

}  // namespace
