// A JNI environment that costs next to nothing, so that what a method costs is
// the method's and not a test environment's: a string's characters are its
// text, given back by doing nothing, and NewStringUTF and NewString answer one
// string for any text. Header-only, for the Wine cost test and the instruction counts alike.
#pragma once

#include <jni.h>

namespace testsupport {

struct CheapJniEnv {
  JNINativeInterface_ table{};
  JNIEnv env{};

  CheapJniEnv() {
    table.GetStringUTFChars = &chars;
    table.ReleaseStringUTFChars = &release;
    table.NewStringUTF = &newString;
    table.NewString = &newStringOfUnits;
    env.functions = &table;
  }
  CheapJniEnv(const CheapJniEnv&) = delete;
  CheapJniEnv& operator=(const CheapJniEnv&) = delete;

  static const char* JNICALL chars(JNIEnv*, jstring s, jboolean*) { return reinterpret_cast<const char*>(s); }
  static void JNICALL release(JNIEnv*, jstring, const char*) {}
  static jstring JNICALL newString(JNIEnv*, const char*) { return answer(); }
  static jstring JNICALL newStringOfUnits(JNIEnv*, const jchar*, jsize) { return answer(); }
  static jstring answer() {
    static char one;
    return reinterpret_cast<jstring>(&one);
  }
  static jstring string(const char* text) { return reinterpret_cast<jstring>(const_cast<char*>(text)); }
};

}  // namespace testsupport
