// Conventions that both bridges follow at the Java boundary: strings from and
// to Java, success flags, and handles carried in Java ints. Header-only, so
// the two libraries share no code at run time.
#pragma once

#include <jni.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "text_codec.h"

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

// A Java string as platform text, taking heap memory for the conversion. Text
// that is all 7-bit ASCII is the same in both and is passed on as it is; other
// text goes through UTF-16 into the ANSI code page. get() is null when there is
// nothing to hand the platform: no characters, no memory, or a string that the
// code page cannot hold exactly (then the caller gives its failure value).
// The characters go back to Java, and the conversion's block to the heap, when
// the guard leaves scope, after the platform call that used them.
class PlatformText {
 public:
  PlatformText(JNIEnv* env, jstring text) : chars_(env, text) {
    const char* chars = chars_.get();
    if (chars == nullptr) return;
    const codec::Scan s = codec::scan(chars);
    if (s.ascii) {
      text_ = chars;
      return;
    }
    if (s.length > codec::kLongestText) return;
    // Every unit takes at least one byte of modified UTF-8, and no character
    // takes more bytes in a code page than there: both blocks are sized from
    // the bytes, and one platform call converts.
    auto* units = static_cast<WCHAR*>(std::malloc(s.length * sizeof(WCHAR)));
    if (units == nullptr) return;
    const long count = codec::decodeModifiedUtf8(chars, s.length, units, s.length);
    if (count > 0) block_ = static_cast<char*>(std::malloc(s.length + 1));
    const int size = block_ != nullptr ? codec::utf16ToPlatform(units, static_cast<int>(count), block_,
                                                                static_cast<int>(s.length))
                                       : -1;
    if (size > 0) {
      block_[size] = '\0';
      text_ = block_;
    }
    std::free(units);
  }
  ~PlatformText() { std::free(block_); }
  PlatformText(const PlatformText&) = delete;
  PlatformText& operator=(const PlatformText&) = delete;

  const char* get() const { return text_; }

 private:
  JavaChars chars_;
  char* block_ = nullptr;
  const char* text_ = nullptr;
};

// The same without the heap, for names the platform bounds: a string of more
// than MaxUnits UTF-16 units names nothing there, so get() is null for it too.
// The converted text lives inside the guard.
template <size_t MaxUnits>
class BoundedPlatformText {
 public:
  BoundedPlatformText(JNIEnv* env, jstring text) : chars_(env, text) {
    const char* chars = chars_.get();
    if (chars == nullptr) return;
    // No unit takes more than three bytes: a longer text holds more units than the platform's bound.
    const codec::Scan s = codec::scan(chars, 3 * MaxUnits + 1);
    if (s.ascii) {
      if (s.length <= MaxUnits) text_ = chars;
      return;
    }
    if (s.length > 3 * MaxUnits) return;
    WCHAR units[MaxUnits];
    const long count = codec::decodeModifiedUtf8(chars, s.length, units, MaxUnits);
    const int size = count > 0 ? codec::utf16ToPlatform(units, static_cast<int>(count), room_, kRoom) : -1;
    if (size > 0) {
      room_[size] = '\0';
      text_ = room_;
    }
  }
  BoundedPlatformText(const BoundedPlatformText&) = delete;
  BoundedPlatformText& operator=(const BoundedPlatformText&) = delete;

  const char* get() const { return text_; }

 private:
  // Three bytes for each unit hold it in any code page the platform offers.
  static constexpr int kRoom = static_cast<int>(3 * MaxUnits);
  JavaChars chars_;
  char room_[kRoom + 1];
  const char* text_ = nullptr;
};

// UTF-16 units as the runtime's characters: both are 16-bit units of one encoding.
inline const jchar* javaChars(const WCHAR* units) {
  static_assert(sizeof(WCHAR) == sizeof(jchar), "a unit is a Java char");
  return reinterpret_cast<const jchar*>(units);
}

// Zero-terminated platform text as a new Java string; null if none was made
// (the runtime made none, or the conversion found no memory). Text that is all
// 7-bit ASCII goes to the runtime as it is; other text goes from the ANSI code
// page into UTF-16, which the runtime takes as it is (NewString), in one heap
// block that is given back as soon as the runtime has answered. A code page's
// text never takes more UTF-16 units than it has bytes, so the block is sized
// from the bytes and one platform call converts.
inline jstring toJavaString(JNIEnv* env, const char* text) {
  const codec::Scan s = codec::scan(text);
  if (s.ascii) return env->NewStringUTF(text);
  if (s.length > codec::kLongestText) return nullptr;
  const size_t length = s.length;
  auto* units = static_cast<WCHAR*>(std::malloc(length * sizeof(WCHAR)));
  if (units == nullptr) return nullptr;
  const int count = codec::platformToUtf16(text, static_cast<int>(length), units, static_cast<int>(length));
  jstring result = count > 0 ? env->NewString(javaChars(units), count) : nullptr;
  std::free(units);
  return result;
}

// The same without the heap, for platform text in a buffer of Room bytes whose
// last byte is made its terminator. Text that fills the buffer may have been
// cut where it ends; the first bytes of a character cut there are left out.
// Null only when the runtime made no string: text that the platform cannot
// convert gives the empty string.
template <size_t Room>
jstring toJavaStringWithin(JNIEnv* env, char (&text)[Room]) {
  static_assert(Room > 1 && Room <= 0x10000, "a bounded text fits the stack");
  text[Room - 1] = '\0';
  const codec::Scan s = codec::scan(text);
  if (s.ascii) return env->NewStringUTF(text);
  const int length = static_cast<int>(s.length);
  WCHAR units[Room - 1];
  const int count = s.length == Room - 1 ? codec::cutPlatformToUtf16(text, length, units, Room - 1)
                                         : codec::platformToUtf16(text, length, units, Room - 1);
  if (count <= 0) return env->NewStringUTF("");
  return env->NewString(javaChars(units), count);
}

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
