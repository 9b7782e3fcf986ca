#include <gtest/gtest.h>
#include <korrin_Korrin.h>
#include <standin_control.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge_test.h"
#include "heap_accounting.h"

namespace {

// A fresh stand-in, a test JNI environment, and the four methods called as a
// Java caller would, each checked to take no heap memory.
class KorrinTest : public BridgeTest {
 protected:
  // Takes the reference as it is, so that a test can also pass null.
  jint findWindow(jstring className) {
    testsupport::HeapScope scope;
    jint window = Java_korrin_Korrin_findWindow(env(), nullptr, className);
    expectNoHeap(scope, "findWindow");
    return window;
  }
  // The Java string is made before the other overload opens its heap scope, so making it lies
  // outside the count.
  jint findWindow(const char* className) { return findWindow(jni.string(className)); }

  // The scope opens just before the entry point is called, so whatever the test prepared earlier
  // is not counted.
  jlong sendMessage(jint window, jint message, jint wParam, jint lParam) {
    testsupport::HeapScope scope;
    jlong answer = Java_korrin_Korrin_sendMessage(env(), nullptr, window, message, wParam, lParam);
    expectNoHeap(scope, "sendMessage");
    return answer;
  }

  jboolean postMessage(jint window, jint message, jint wParam, jint lParam) {
    testsupport::HeapScope scope;
    jboolean posted = Java_korrin_Korrin_postMessage(env(), nullptr, window, message, wParam, lParam);
    expectNoHeap(scope, "postMessage");
    return posted;
  }

  // May return null, when the string could not be made; callers check before they read the text.
  jstring getWindowText(jint window) {
    testsupport::HeapScope scope;
    jstring result = Java_korrin_Korrin_getWindowText(env(), nullptr, window);
    expectNoHeap(scope, "getWindowText");
    return result;
  }

  // Frees are checked too: with no allocation in the scope, a free would release something that
  // was taken before the call.
  static void expectNoHeap(const testsupport::HeapScope& scope, const char* method) {
    EXPECT_EQ(scope.counts().allocations, 0) << method << " took heap memory";
    EXPECT_EQ(scope.counts().frees, 0) << method;
  }


  // The stand-in's handles are 32-bit numbers; Java carries them in ints.
  static jint javaHandle(uint32_t window) { return static_cast<jint>(window); }
  // Drops the sign but keeps the 32 bits, for comparison with arguments logged in 64 bits: -1
  // becomes 4294967295.
  static uint32_t bits(jint value) { return static_cast<uint32_t>(value); }
};

// --- sendMessage: the answer ---

struct Widening {
  uint32_t answer;  // the 32 bits the window answers
  jlong expected;
};

void PrintTo(const Widening& w, std::ostream* os) { *os << "answer 0x" << std::hex << w.answer; }

class SendMessageAnswers : public KorrinTest, public ::testing::WithParamInterface<Widening> {};

// The context points to the 32 bits to answer, which the cast turns into a signed number of the
// same pattern.
int32_t answerFromContext(uint32_t, uint32_t, uint32_t, int32_t, void* context) {
  return static_cast<int32_t>(*static_cast<const uint32_t*>(context));
}

// The 32-bit answer is signed and has to stay so as a jlong: 0x80000000 must give -2147483648,
// where filling up with zeros would give 2147483648.
TEST_P(SendMessageAnswers, AreWidenedWithTheirSign) {
  uint32_t answer = GetParam().answer;
  const uint32_t window = standin_add_window("Answering", "");
  // The window keeps the address of a local variable, which is valid because the only send happens
  // before this test returns.
  ASSERT_EQ(standin_set_window_answer(window, answerFromContext, &answer), 1);
  EXPECT_EQ(sendMessage(javaHandle(window), 0x0400, 0, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Widening, SendMessageAnswers,
                         ::testing::Values(Widening{0, 0}, Widening{1, 1}, Widening{0x7FFFFFFFu, 2147483647LL},
                                           Widening{0x80000000u, -2147483648LL}, Widening{0xFFFFFFFFu, -1}));

// --- sendMessage and postMessage: the values handed on ---

enum class Target {
  Window,     // the second of the two windows
  Thread,     // handle 0: the calling thread's queue
  Broadcast,  // 0xFFFF: every window
  None,       // a handle that names no window
};

// One message to hand on. The same rows serve sending and posting, so the two methods are held to
// the same values.
struct Delivery {
  const char* name;
  Target target;
  jint window;  // for Target::Window, replaced by the window's own handle
  jint message;
  jint wParam;
  jint lParam;
};

void PrintTo(const Delivery& d, std::ostream* os) { *os << d.name; }

// Holds what an answer function received. The types are those of its parameters, so only lParam is
// signed.
struct Seen {
  uint32_t window, message, wParam;
  int32_t lParam;
};

// Global because the answer function has no access to the fixture. It outlives a test, so whoever
// relies on its size clears it first.
std::vector<Seen> seenByAnswers;

// Answers 7, which is not 0, so a test can tell a window's own answer from the result of a message
// that reached nobody.
int32_t recordingAnswer(uint32_t window, uint32_t message, uint32_t wParam, int32_t lParam, void*) {
  seenByAnswers.push_back({window, message, wParam, lParam});
  return 7;
}

// Two windows of the same class, both recording, so that a message reaching the wrong one or both
// shows in the handles seen.
class Deliveries : public KorrinTest, public ::testing::WithParamInterface<Delivery> {
 protected:
  void SetUp() override {
    KorrinTest::SetUp();
    seenByAnswers.clear();
    for (uint32_t& w : windows) {
      // Writes through the reference into the array. The order of creation is also the order in
      // which a broadcast is expected to arrive.
      w = standin_add_window("Receiver", "");
      standin_set_window_answer(w, recordingAnswer, nullptr);
    }
  }

  // The handles the message should reach, in the order it reaches them.
  std::vector<uint32_t> reached(const Delivery& d) const {
    switch (d.target) {
      case Target::Window:
        return {windows[1]};
      // A message posted to the calling thread is queued with window handle 0.
      case Target::Thread:
        return {0};
      case Target::Broadcast:
        return {windows[0], windows[1]};
      default:
        return {};
    }
  }

  // The window handles exist only at run time, so a row cannot hold one. For the other targets the
  // row's own value is used.
  jint handle(const Delivery& d) const { return d.target == Target::Window ? javaHandle(windows[1]) : d.window; }

  // The assertion leaves only this helper, not the test that calls it, so the checks after the
  // call still run.
  void expectLogged(const char* function, const Delivery& d) const {
    uint64_t arguments[8] = {};
    ASSERT_EQ(standin_last_arguments(function, arguments), 4) << function;
    EXPECT_EQ(arguments[0], bits(handle(d))) << function << ": the handle gained or lost bits";
    EXPECT_EQ(arguments[1], bits(d.message)) << function;
    EXPECT_EQ(arguments[2], bits(d.wParam)) << function;
    EXPECT_EQ(arguments[3], bits(d.lParam)) << function;
  }

  uint32_t windows[2] = {};
};

// Checks the values twice: as the arguments the platform call received, and as what the windows
// saw.
TEST_P(Deliveries, SendMessageHandsEveryValueOnUnchanged) {
  const Delivery& d = GetParam();
  const jlong answer = sendMessage(handle(d), d.message, d.wParam, d.lParam);
  expectLogged("SendMessageA", d);

  std::vector<uint32_t> expected = reached(d);
  if (d.target == Target::Thread) expected.clear();  // a sent message needs a window
  // Stops on a different number of deliveries, before the loop uses the index on the recorded
  // list. For a target that reaches nobody both sizes are 0.
  ASSERT_EQ(seenByAnswers.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seenByAnswers[i].window, expected[i]);
    EXPECT_EQ(seenByAnswers[i].message, bits(d.message));
    EXPECT_EQ(seenByAnswers[i].wParam, bits(d.wParam));
    EXPECT_EQ(seenByAnswers[i].lParam, d.lParam);
  }
  // Only a message to a single window passes its answer of 7 back. A broadcast gives 0 although
  // both windows answered.
  EXPECT_EQ(answer, d.target == Target::Window ? 7 : 0);
}

TEST_P(Deliveries, PostMessageHandsEveryValueOnUnchanged) {
  const Delivery& d = GetParam();
  const jboolean posted = postMessage(handle(d), d.message, d.wParam, d.lParam);
  expectLogged("PostMessageA", d);
  EXPECT_EQ(posted, d.target == Target::None ? JNI_FALSE : JNI_TRUE);

  for (uint32_t expected : reached(d)) {
    // Starts at 1 because 0 is a correct result for the thread queue, and an untouched variable
    // must not pass for it.
    uint32_t window = 1, message = 0, wParam = 0;
    int32_t lParam = 0;
    ASSERT_EQ(standin_take_posted(&window, &message, &wParam, &lParam), 1);
    EXPECT_EQ(window, expected);
    EXPECT_EQ(message, bits(d.message));
    EXPECT_EQ(wParam, bits(d.wParam));
    EXPECT_EQ(lParam, d.lParam);
  }
  // Nothing may be left over, such as a second copy. For a handle that names no window the loop
  // above does not run, and this is the check that nothing was queued.
  EXPECT_EQ(standin_posted_count(), 0);
  EXPECT_TRUE(seenByAnswers.empty()) << "a posted message is not sent";
}

// The pattern 0x80000000: the sign bit alone, which is the first thing to go wrong when an int is
// widened or narrowed.
const jint kTopBit = INT32_MIN;

// The additions to kTopBit stay within an int: plus 1 is 0x80000001 and plus 0xFF is 0x800000FF.
// 0x10000 has 0 in its low 16 bits, so a handle cut to 16 bits would turn into the thread queue.
INSTANTIATE_TEST_SUITE_P(
    Values, Deliveries,
    ::testing::Values(Delivery{"window all top bits set", Target::Window, 0, kTopBit, kTopBit, kTopBit},
                      Delivery{"window all ones", Target::Window, 0, -1, -1, -1},
                      Delivery{"window close", Target::Window, 0, 0x0010, 0x7FFFFFFF, 0x00000001},
                      Delivery{"window parameters past the low byte", Target::Window, 0, 0x0400 + 0x1234,
                               0x00012345, -0x00012345},
                      Delivery{"thread queue", Target::Thread, 0, kTopBit + 1, -2, kTopBit},
                      Delivery{"broadcast", Target::Broadcast, 0xFFFF, 0x0400, -1, kTopBit + 0xFF},
                      Delivery{"all ones handle", Target::None, -1, 0x0010, 0, 0},
                      Delivery{"top bit handle", Target::None, kTopBit, -1, kTopBit, -1},
                      // 0xFFFF with its sign widened into a Java int is not the broadcast handle.
                      Delivery{"negative broadcast", Target::None, -0xFFFF, 0x0400, 1, 1},
                      Delivery{"one past broadcast", Target::None, 0x10000, 0x0400, 1, 1}),
    [](const auto& row) { return testName(row.param.name); });

TEST_F(KorrinTest, FoundWindowAnswersThroughItsHandle) {
  const uint32_t window = standin_add_window("Answering", "");
  // This fixture does not clear the list, so entries of earlier tests have to go before the size
  // is checked below.
  seenByAnswers.clear();
  standin_set_window_answer(window, recordingAnswer, nullptr);
  const jint found = findWindow("Answering");
  EXPECT_LT(found, 0) << "the stand-in's handles have their top bit set";
  EXPECT_EQ(sendMessage(found, 0, 0, 0), 7);
  ASSERT_EQ(seenByAnswers.size(), 1u);
  EXPECT_EQ(seenByAnswers[0].window, window);
  EXPECT_EQ(postMessage(found, 0, 0, 0), JNI_TRUE);
  uint32_t posted = 0;
  // Only the window is of interest; null is passed for the values that are not wanted.
  EXPECT_EQ(standin_take_posted(&posted, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(posted, window);
}

// --- postMessage: the success flag ---

struct PostFlag {
  const char* name;
  int32_t flag;
  bool toWindow;  // false: to a handle that names no window
  jboolean expected;
};

void PrintTo(const PostFlag& p, std::ostream* os) { *os << p.name; }

class PostMessageFlags : public KorrinTest, public ::testing::WithParamInterface<PostFlag> {};

// The flag is a 32-bit number in which anything but 0 means success. Narrowed to eight bits, 0x100
// and INT32_MIN would both become 0 and read as failure.
TEST_P(PostMessageFlags, AnyNonzeroFlagIsTrue) {
  const PostFlag& p = GetParam();
  const uint32_t window = standin_add_window("Receiver", "");
  const uint32_t gone = standin_add_window("Gone", "");
  // The handle was valid once and now names no window, so posting to it fails even with the flag
  // at 1.
  standin_destroy_window(gone);
  standin_set_success_flag("PostMessageA", p.flag);
  EXPECT_EQ(postMessage(javaHandle(p.toWindow ? window : gone), 0x0010, 0, 0), p.expected);
  // The answer must agree with the queue: one message if it was true, none if it was false.
  EXPECT_EQ(standin_posted_count(), p.expected ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PostMessageFlags,
    ::testing::Values(PostFlag{"one", 1, true, JNI_TRUE}, PostFlag{"low byte zero", 0x100, true, JNI_TRUE},
                      PostFlag{"top bit only", INT32_MIN, true, JNI_TRUE}, PostFlag{"zero", 0, true, JNI_FALSE},
                      PostFlag{"no such window", 1, false, JNI_FALSE}),
    [](const auto& row) { return testName(row.param.name); });

// --- getWindowText ---

class WindowTextLengths : public KorrinTest, public ::testing::WithParamInterface<size_t> {};

// 2047 bytes and a terminating zero make 2048. Longer texts are cut to their first 2047 bytes, not
// refused.
TEST_P(WindowTextLengths, AtMost2047BytesComeBack) {
  // Every position differs from its neighbours, so a shifted or cut copy shows.
  std::string whole;
  // Runs through the alphabet again and again, so position 26 holds 'a' like position 0.
  for (size_t i = 0; i < GetParam(); ++i) whole.push_back(static_cast<char>('a' + i % 26));
  const uint32_t window = standin_add_window("Editor", whole.c_str());
  jstring result = getWindowText(javaHandle(window));
  ASSERT_NE(result, nullptr);
  // substr takes what is there, so 0, 1 and 2047 bytes are expected whole, while 2048 loses one
  // byte and 5000 loses 2953.
  EXPECT_EQ(text(result), whole.substr(0, 2047));
}

INSTANTIATE_TEST_SUITE_P(Lengths, WindowTextLengths, ::testing::Values(0, 1, 2047, 2048, 5000),
                         [](const auto& row) { return "bytes_" + std::to_string(row.param); });

// Leaves a large stretch of stack below the caller's frame full of 'X', where
// the library's next call puts its buffer.
__attribute__((noinline)) void dirtyTheStack() {
  // volatile keeps the writes although nothing reads the array. As the function is not inlined,
  // its frame is given up on return and the next call reuses that memory.
  volatile char junk[64 * 1024];
  for (size_t i = 0; i < sizeof junk; ++i) junk[i] = 'X';
}

struct Nameless {
  const char* name;
  jint window;
};

void PrintTo(const Nameless& n, std::ostream* os) { *os << n.name; }

// Handles that name no window; for them the platform writes no text, so the method has to give an
// empty string by itself.
class TextOfNoWindow : public KorrinTest, public ::testing::WithParamInterface<Nameless> {};

TEST_P(TextOfNoWindow, IsEmptyAndNeverStale) {
  // A window with a text exists, so a handle wrongly taken for a real window would bring "some
  // text" back.
  standin_add_window("Editor", "some text");
  // Opened before the stack is filled, and the entry point is called without the wrapper, so no
  // further set-up runs between the filling and the call and overwrites the pattern.
  testsupport::HeapScope scope;
  dirtyTheStack();
  jstring result = Java_korrin_Korrin_getWindowText(env(), nullptr, GetParam().window);
  expectNoHeap(scope, "getWindowText");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(text(result), "") << "the buffer was read though the window manager wrote nothing into it";
  // The platform is asked even for handle 0, and exactly once.
  EXPECT_EQ(standin_call_count("GetWindowTextA"), 1);
}

INSTANTIATE_TEST_SUITE_P(Handles, TextOfNoWindow,
                         ::testing::Values(Nameless{"zero", 0}, Nameless{"broadcast", 0xFFFF},
                                           Nameless{"all ones", -1}, Nameless{"top bit", INT32_MIN}),
                         [](const auto& row) { return testName(row.param.name); });

// The same rule for a handle that was valid before: neither the old title nor the pattern on the
// stack may come back.
TEST_F(KorrinTest, TextOfDestroyedWindowIsEmpty) {
  const uint32_t window = standin_add_window("Editor", "closing soon");
  ASSERT_EQ(standin_destroy_window(window), 1);
  dirtyTheStack();
  jstring result = Java_korrin_Korrin_getWindowText(env(), nullptr, javaHandle(window));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(text(result), "");
}

// The text was read correctly and only the Java string failed. The recorded attempt proves that
// the null comes from there, and the error stays pending for the Java caller.
TEST_F(KorrinTest, WindowTextWithoutJavaStringIsNull) {
  const uint32_t window = standin_add_window("Editor", "title");
  jni.failNewString = true;
  EXPECT_EQ(getWindowText(javaHandle(window)), nullptr);
  EXPECT_TRUE(jni.errorPending);
  ASSERT_EQ(jni.newStringTexts.size(), 1u);
  EXPECT_EQ(jni.newStringTexts[0], "title");
}

// --- findWindow ---

struct Lookup {
  const char* className;
  // Counts in order of creation, which is also the order in which the search meets the windows.
  int found;  // index of the window made, -1 for none
};

// The quotes make an empty name and the trailing space of "Main " visible.
void PrintTo(const Lookup& l, std::ostream* os) { *os << '"' << l.className << '"'; }

class FindWindowByClass : public KorrinTest, public ::testing::WithParamInterface<Lookup> {
 protected:
  // Classes and texts chosen so that a search by text, or by class and text, finds another window or none;
  // classes compare without regard to case, so "main" finds the first window of "Main".
  void SetUp() override {
    KorrinTest::SetUp();
    const char* const made[][2] = {{"Main", "Some title"}, {"", "nameless class"}, {"Tool", ""},
                                   {"main", "lowercase"},  {"Tool", "second tool"},  {"Title", "Main"}};
    // Filled in the order of the list above, so that the indexes in the rows hold.
    for (const auto& w : made) windows.push_back(standin_add_window(w[0], w[1]));
  }
  std::vector<uint32_t> windows;
};

// Besides the handle this checks the question put to the platform: one search, by class alone,
// with the name exactly as given.
TEST_P(FindWindowByClass, FindsTheFirstWindowOfTheClassWhateverItsText) {
  const char* className = GetParam().className;
  const int index = GetParam().found;
  EXPECT_EQ(findWindow(className), index < 0 ? 0 : javaHandle(windows[static_cast<size_t>(index)]));
  EXPECT_EQ(standin_call_count("FindWindowA"), 1);
  // The title has to be null, not an empty string, since an empty title would match only windows
  // without a text.
  EXPECT_EQ(lastArgument("FindWindowA", 1), 0u) << "no title is given";
  // Roomy enough for the longest name in the rows, "Some title" with 10 characters.
  char asked[64];
  EXPECT_EQ(standin_last_text("FindWindowA", asked, sizeof asked), static_cast<int>(std::string(className).size()))
      << "the class name was not passed";
  EXPECT_EQ(std::string(asked), className);
  EXPECT_EQ(jni.charsHandedOut, 1);
}

// "main" gives 0 and not 3, because the window made first wins when case is ignored. "Title" gives
// 5 by its class, while "Some title" is only a text and gives none. "Mai" and "Main " show that
// neither a part nor a padded name matches.
INSTANTIATE_TEST_SUITE_P(Classes, FindWindowByClass,
                         ::testing::Values(Lookup{"Main", 0}, Lookup{"", 1}, Lookup{"Tool", 2}, Lookup{"main", 0},
                                           Lookup{"TOOL", 2},
                                           Lookup{"Title", 5}, Lookup{"Some title", -1}, Lookup{"Mai", -1},
                                           Lookup{"Main ", -1}, Lookup{"Unknown", -1}),
                         [](const auto& row) {
                           const std::string n = row.param.className;
                           return n.empty() ? std::string("empty") : testName(n);
                         });

// If the characters cannot be had, the search must not run: a missing class name would match any
// window.
TEST_F(KorrinTest, FindWindowWithoutCharactersDoesNotAskTheWindowManager) {
  // Has an empty class, so a missing name treated as an empty one would find it and give a handle
  // other than 0.
  standin_add_window("", "the first window");
  // The cast picks the overload; a bare nullptr would fit both the Java string and the character
  // pointer.
  EXPECT_EQ(findWindow(static_cast<jstring>(nullptr)), 0);
  jni.failGetChars = true;
  EXPECT_EQ(findWindow(""), 0);
  EXPECT_TRUE(jni.errorPending);
  EXPECT_EQ(standin_call_count("FindWindowA"), 0);
}

// Repeats hits and misses in turn, so that both ways out of the method are taken many times.
TEST_F(KorrinTest, FindWindowGivesTheNameBackEveryTime) {
  standin_add_window("Main", "");
  for (int i = 0; i < 50; ++i) {
    EXPECT_NE(findWindow("Main"), 0);
    EXPECT_EQ(findWindow("Nowhere"), 0);
  }
  // Counts every hand-out and not those still held: 50 rounds with two searches each.
  EXPECT_EQ(jni.charsHandedOut, 100);
}

}  // namespace
