// Korrin.dll against Wine's user32, with a window class that this program registers.
#include <gtest/gtest.h>

#include <string>

#include "bound_methods.h"
#include "test_jni_env.h"

namespace {

const char* const kClass = "BridgeWineTestWindow";
const UINT kAnswerAllBits = WM_USER + 1;
const UINT kAnswerTopBit = WM_USER + 2;
const UINT kAnswerFive = WM_USER + 3;

// Gives replies whose top bit is set, so that a lost sign shows. With a 32-bit LRESULT, 0xFFFFFFFF
// is -1 and 0x80000000 is -2147483648; 5 is the plain case.
LRESULT CALLBACK answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kAnswerAllBits:
      return static_cast<LRESULT>(0xFFFFFFFFu);
    case kAnswerTopBit:
      return static_cast<LRESULT>(0x80000000u);
    case kAnswerFive:
      return 5;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

class KorrinOnWine : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    WNDCLASSA c{};
    c.lpfnWndProc = answer;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = kClass;
    ASSERT_NE(RegisterClassA(&c), 0);
  }

  void SetUp() override {
    window = CreateWindowA(kClass, "any title at all", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
  }

  // A test that destroys the window itself must set the member to null, or the handle is destroyed
  // a second time here.
  void TearDown() override {
    if (window != nullptr) DestroyWindow(window);
    EXPECT_EQ(jni.charsHeld(), 0);
  }

  jint handle() const { return static_cast<jint>(reinterpret_cast<uintptr_t>(window)); }
  std::string textOf(jint w) { return testsupport::TestJniEnv::text(dll.getWindowText(jni.env(), nullptr, w)); }

  const wine::KorrinMethods& dll = wine::korrin();
  testsupport::TestJniEnv jni;
  HWND window = nullptr;
};

TEST_F(KorrinOnWine, FindsTheWindowByClassWhateverItsTitle) {
  EXPECT_EQ(dll.findWindow(jni.env(), nullptr, jni.string(kClass)), handle());
  SetWindowTextA(window, "another title");
  EXPECT_EQ(dll.findWindow(jni.env(), nullptr, jni.string(kClass)), handle());
  EXPECT_EQ(dll.findWindow(jni.env(), nullptr, jni.string("NoSuchWindowClass")), 0);
}

// The lengths lie on both sides of the limit: 2047 bytes come back whole, 2048 lose their last
// one. The cycling letters make a shifted or skipped byte visible, which a run of one letter would
// hide.
TEST_F(KorrinOnWine, TextIsCutAt2047Bytes) {
  for (size_t length : {0u, 2047u, 2048u, 5000u}) {
    SCOPED_TRACE(length);
    std::string title(length, 'a');
    for (size_t i = 0; i < length; ++i) title[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(SetWindowTextA(window, title.c_str()));
    EXPECT_EQ(textOf(handle()), title.substr(0, 2047));
  }
}

TEST_F(KorrinOnWine, HandleThatNamesNoWindowGivesEmptyText) {
  const jint gone = handle();
  DestroyWindow(window);
  window = nullptr;
  EXPECT_EQ(textOf(gone), "");
  EXPECT_EQ(textOf(0x12345678), "");
}

TEST_F(KorrinOnWine, AnswersKeepTheirSign) {
  EXPECT_EQ(dll.sendMessage(jni.env(), nullptr, handle(), kAnswerAllBits, 0, 0), -1);
  EXPECT_EQ(dll.sendMessage(jni.env(), nullptr, handle(), kAnswerTopBit, 0, 0), -2147483648LL);
  EXPECT_EQ(dll.sendMessage(jni.env(), nullptr, handle(), kAnswerFive, 0, 0), 5);
}

// Both values have the top bit set and they differ, so a changed sign or swapped parameters would
// show. The message is taken from the queue without being dispatched, so the window procedure
// never sees it.
TEST_F(KorrinOnWine, PostedMessageArrivesUnchanged) {
  const UINT message = WM_USER + 77;
  ASSERT_EQ(dll.postMessage(jni.env(), nullptr, handle(), static_cast<jint>(message), static_cast<jint>(0xFFFFFFFEu),
                            static_cast<jint>(0x80000001u)),
            JNI_TRUE);
  MSG m{};
  ASSERT_TRUE(PeekMessageA(&m, window, message, message, PM_REMOVE));
  EXPECT_EQ(m.hwnd, window);
  EXPECT_EQ(m.message, message);
  EXPECT_EQ(m.wParam, 0xFFFFFFFEu);
  // LPARAM is signed, so it is compared as 32 unsigned bits.
  EXPECT_EQ(static_cast<uint32_t>(m.lParam), 0x80000001u);

  // The number is kept before the window goes, because handle() reads the member that is set to
  // null next.
  const jint gone = handle();
  DestroyWindow(window);
  window = nullptr;
  EXPECT_EQ(dll.postMessage(jni.env(), nullptr, gone, static_cast<jint>(message), 0, 0), JNI_FALSE);
}

}  // namespace
