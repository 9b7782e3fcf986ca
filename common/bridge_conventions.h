// Conventions that both bridges follow at the Java boundary: strings from and
// to Java, success flags, and handles carried in Java ints. Header-only, so
// the two libraries share no code at run time.
#pragma once

#include <jni.h>
#include <windows.h>

#include <cstdint>

namespace bridge {

// The characters of a Java string, held from construction and given back when
// the guard leaves scope, on every path. A null reference holds no characters.
class JavaChars {
 public:
  JavaChars(JNIEnv* env, jstring text)
      : env_(env), text_(text), chars_(text != nullptr ? env->GetStringUTFChars(text, nullptr) : nullptr) {}
  ~JavaChars() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(text_, chars_);
  }
  JavaChars(const JavaChars&) = delete;
  JavaChars& operator=(const JavaChars&) = delete;

  // Null when there are no characters: a null reference, or the runtime could not copy them.
  const char* get() const { return chars_; }

 private:
  JNIEnv* env_;
  jstring text_;
  const char* chars_;
};

// Zero-terminated platform text as a new Java string; null if the runtime made none.
inline jstring toJavaString(JNIEnv* env, const char* text) { return env->NewStringUTF(text); }

// Any nonzero flag is success: keeping only the low byte would turn 0x100 into false.
inline jboolean toJavaBoolean(BOOL flag) { return flag != 0 ? JNI_TRUE : JNI_FALSE; }

// Handles travel as Java ints holding their 32-bit value unchanged.
template <class Handle>
inline jint handleToJava(Handle handle) {
  return static_cast<jint>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
}

template <class Handle>
inline Handle handleFromJava(jint value) {
  return reinterpret_cast<Handle>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
}

}  // namespace bridge
