// A JNI environment for calling the exported functions directly. Only the four
// runtime functions that the bridges may use are filled in (GetStringUTFChars,
// ReleaseStringUTFChars, NewStringUTF, NewString); any other call aborts the
// test program. It counts the characters handed out and given back.
#pragma once

#include <jni.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class TestJniEnv {
 public:
  TestJniEnv();
  TestJniEnv(const TestJniEnv&) = delete;
  TestJniEnv& operator=(const TestJniEnv&) = delete;

  JNIEnv* env() { return &holder_.env; }

  // A Java string holding the given modified UTF-8; it lives as long as this environment.
  jstring string(const std::string& modifiedUtf8);
  // The text of a string that NewStringUTF or NewString made (or that string() made), as modified UTF-8.
  static const std::string& text(jstring s);

  // GetStringUTFChars answers null (as when memory runs out), leaving an error pending.
  bool failGetChars = false;
  // NewStringUTF and NewString answer null, leaving an error pending: the
  // runtime makes no string either way.
  bool failNewString = false;
  // Runs inside NewStringUTF or NewString, before it answers: lets a test look at what is held meanwhile.
  void (*onNewString)(void* context) = nullptr;
  void* onNewStringContext = nullptr;

  int charsHandedOut = 0;
  int charsGivenBack = 0;
  int mismatchedReleases = 0;  // given back with the wrong string, or never handed out
  bool errorPending = false;
  // What NewStringUTF or NewString was asked to make, as modified UTF-8, in call order.
  std::vector<std::string> newStringTexts;
  int newStringFromUnits = 0;  // of those, how many came as UTF-16 (NewString)

  int charsHeld() const { return charsHandedOut - charsGivenBack; }

 private:
  struct JavaString {
    std::string text;
  };
  static TestJniEnv& of(JNIEnv* env);
  static const char* JNICALL getStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy);
  static void JNICALL releaseStringUTFChars(JNIEnv* env, jstring s, const char* chars);
  static jstring JNICALL newStringUTF(JNIEnv* env, const char* utf);
  static jstring JNICALL newString(JNIEnv* env, const jchar* units, jsize count);
  jstring made(std::string modifiedUtf8);

  // The env pointer points here; the functions find this object through it.
  struct Holder {
    JNIEnv env;
    TestJniEnv* owner;
  };
  Holder holder_;
  JNINativeInterface_ table_;
  std::deque<std::unique_ptr<JavaString>> strings_;
  std::set<std::pair<const void*, const char*>> handedOut_;
};

}  // namespace testsupport
