/*
 * Stands in for a JVM's function table so that native code can be called from a test and its
 * string handling checked. The constructor builds the table, and each function finds its
 * TestJniEnv again from the env pointer it is given. Characters lent out are remembered as pairs
 * of string and pointer until released, while both ways of making a string meet in made(), which
 * records, notifies, then refuses or answers.
 */
#include "test_jni_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace testsupport {
namespace {

void JNICALL unexpectedCall() {
  std::fputs("test JNI environment: a runtime function other than GetStringUTFChars, "
             "ReleaseStringUTFChars, NewStringUTF or NewString was called\n",
             stderr);
  std::abort();
}

}  // namespace

TestJniEnv::TestJniEnv() {
  // Every slot first points at the fault, then the four allowed ones are filled.
  auto fault = reinterpret_cast<void*>(&unexpectedCall);
  void** slots = reinterpret_cast<void**>(&table_);
  for (size_t i = 0; i < sizeof table_ / sizeof(void*); ++i) slots[i] = fault;
  table_.GetStringUTFChars = &getStringUTFChars;
  table_.ReleaseStringUTFChars = &releaseStringUTFChars;
  table_.NewStringUTF = &newStringUTF;
  table_.NewString = &newString;
  holder_.env.functions = &table_;
  holder_.owner = this;
}

// The cast holds because env is Holder's first member, so both share one address; moving it would
// break every function here.
TestJniEnv& TestJniEnv::of(JNIEnv* env) { return *reinterpret_cast<Holder*>(env)->owner; }

jstring TestJniEnv::string(const std::string& modifiedUtf8) {
  strings_.push_back(std::make_unique<JavaString>(JavaString{modifiedUtf8}));
  return reinterpret_cast<jstring>(strings_.back().get());
}

const std::string& TestJniEnv::text(jstring s) { return reinterpret_cast<JavaString*>(s)->text; }

const char* JNICALL TestJniEnv::getStringUTFChars(JNIEnv* env, jstring s, jboolean* isCopy) {
  TestJniEnv& self = of(env);
  if (s == nullptr) {
    std::fputs("test JNI environment: GetStringUTFChars on a null reference crashes a real JVM\n", stderr);
    std::abort();
  }
  if (self.failGetChars) {
    self.errorPending = true;
    return nullptr;
  }
  const std::string& t = text(s);
  // A fresh array per call, with room for the ending zero, gives two loans of one string different
  // pairs in handedOut_.
  char* copy = new char[t.size() + 1];
  std::memcpy(copy, t.c_str(), t.size() + 1);
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  ++self.charsHandedOut;
  self.handedOut_.insert({s, copy});
  return copy;
}

void JNICALL TestJniEnv::releaseStringUTFChars(JNIEnv* env, jstring s, const char* chars) {
  TestJniEnv& self = of(env);
  // A second release, or one naming another string, finds no pair; it is only counted, and nothing
  // is deleted.
  if (self.handedOut_.erase({s, chars}) == 0) {
    ++self.mismatchedReleases;
    return;
  }
  ++self.charsGivenBack;
  delete[] chars;
}

jstring JNICALL TestJniEnv::newStringUTF(JNIEnv* env, const char* utf) {
  if (utf == nullptr) {
    std::fputs("test JNI environment: NewStringUTF(NULL)\n", stderr);
    std::abort();
  }
  return of(env).made(utf);
}

// The units as modified UTF-8, one by one, as the runtime would give them back.
jstring JNICALL TestJniEnv::newString(JNIEnv* env, const jchar* units, jsize count) {
  if (count < 0 || (units == nullptr && count > 0)) {
    std::fputs("test JNI environment: NewString without its units\n", stderr);
    std::abort();
  }
  std::string text;
  for (jsize i = 0; i < count; ++i) {
    const unsigned u = units[i];
    // Zero takes the two-byte branch as C0 80, so the text holds no zero byte; 0xE9 becomes C3 A9.
    if (u != 0 && u < 0x80) {
      text += static_cast<char>(u);
    } else if (u < 0x800) {
      text += static_cast<char>(0xC0 | (u >> 6));
      text += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Surrogates come here singly: 0xD83D becomes ED A0 BD.
      text += static_cast<char>(0xE0 | (u >> 12));
      text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  TestJniEnv& self = of(env);
  ++self.newStringFromUnits;
  return self.made(std::move(text));
}

jstring TestJniEnv::made(std::string modifiedUtf8) {
  // Recorded before the refusal below, so refused requests are listed too.
  newStringTexts.push_back(modifiedUtf8);
  if (onNewString != nullptr) onNewString(onNewStringContext);
  if (failNewString) {
    errorPending = true;
    return nullptr;
  }
  return string(modifiedUtf8);
}

}  // namespace testsupport
