// Window lookup, text and messages.
#include <korrin_Korrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bridge_conventions.h"

namespace {

// Room for the longest text that getWindowText hands back, and its terminating zero.
const int kTextRoom = 2048;

// Bytes of the widest character of any code page.
const int kWidestCharacter = 4;

// The longest class name the platform holds, in characters; a longer one names no class.
const size_t kLongestClassName = 256;

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_korrin_Korrin_findWindow(JNIEnv* env, jclass, jstring className) {
  // Converted on the stack: this library takes no heap memory.
  bridge::BoundedPlatformText<kLongestClassName> name(env, className);
  // With no class and no title the platform answers whichever window comes first;
  // a name the code page cannot hold exactly must not find a look-alike's window.
  if (name.get() == nullptr) return 0;
  return bridge::handleToJava(FindWindowA(name.get(), nullptr));
}

extern "C" JNIEXPORT jlong JNICALL Java_korrin_Korrin_sendMessage(JNIEnv*, jclass, jint window, jint message,
                                                                  jint wParam, jint lParam) {
  LRESULT answer = SendMessageA(bridge::handleFromJava<HWND>(window), static_cast<UINT>(message),
                                static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  // The answer is a signed 32-bit value on the 32-bit platform, whatever type carries it.
  return static_cast<jlong>(static_cast<int32_t>(answer));
}

extern "C" JNIEXPORT jboolean JNICALL Java_korrin_Korrin_postMessage(JNIEnv*, jclass, jint window, jint message,
                                                                     jint wParam, jint lParam) {
  return bridge::toJavaBoolean(PostMessageA(bridge::handleFromJava<HWND>(window), static_cast<UINT>(message),
                                            static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}

extern "C" JNIEXPORT jstring JNICALL Java_korrin_Korrin_getWindowText(JNIEnv* env, jclass, jint window) {
  // Zeros where the platform may leave the caller's bytes, so that the text ends
  // where the platform's copy ends: for a handle that names no window it may
  // write nothing, and for another process's long text under UTF-8 it writes
  // whole characters and leaves the bytes after the last one, fewer than the
  // widest character's four, before its zero on the last byte. Clearing the
  // whole buffer would cost more than the rest of a short call.
  char text[kTextRoom];
  text[0] = '\0';
  std::memset(text + kTextRoom - kWidestCharacter, 0, kWidestCharacter);
  GetWindowTextA(bridge::handleFromJava<HWND>(window), text, kTextRoom);
  return bridge::toJavaStringWithin(env, text);
}
