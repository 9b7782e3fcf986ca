// The methods that carry text, written as the plainest bridge that is right
// for any text: the same platform calls as the bridges, and the conversion
// done the obvious way, with no scan for ASCII and no runs. From the platform:
// MultiByteToWideChar, then the runtime's string of the UTF-16 (NewString). To
// the platform: GetStringUTFChars, modified UTF-8 decoded a unit at a time,
// then WideCharToMultiByte with the same refusals as the bridges (no best fit,
// no default character). The floor that text beyond ASCII is measured against.
#include <bench_Plain.h>

#include <cstdlib>
#include <cstring>

#include "bridge_conventions.h"
#include "platform_calls.h"

namespace {

jstring toJava(JNIEnv* env, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  if (length == 0) return env->NewStringUTF("");
  auto* units = static_cast<WCHAR*>(std::malloc(static_cast<size_t>(length) * sizeof(WCHAR)));
  if (units == nullptr) return nullptr;
  const int count = MultiByteToWideChar(CP_ACP, 0, text, length, units, length);
  jstring result = count > 0 ? env->NewString(bridge::javaChars(units), count) : nullptr;
  std::free(units);
  return result;
}

// A Java string as platform text in a heap block, or null when it has none.
char* toPlatform(JNIEnv* env, jstring text) {
  const char* chars = env->GetStringUTFChars(text, nullptr);
  if (chars == nullptr) return nullptr;
  const size_t bytes = std::strlen(chars);
  auto* units = static_cast<WCHAR*>(std::malloc((bytes + 1) * sizeof(WCHAR)));
  char* out = static_cast<char*>(std::malloc(bytes + 1));
  int size = -1;
  if (units != nullptr && out != nullptr) {
    const auto* p = reinterpret_cast<const unsigned char*>(chars);
    int count = 0;
    while (*p != 0) {
      unsigned u = *p++;
      if (u >= 0xE0) {
        u = (u & 0x0F) << 12 | (p[0] & 0x3Fu) << 6 | (p[1] & 0x3Fu);
        p += 2;
      } else if (u >= 0xC0) {
        u = (u & 0x1F) << 6 | (p[0] & 0x3Fu);
        p += 1;
      }
      units[count++] = static_cast<WCHAR>(u);
    }
    if (count == 0) {
      size = 0;
    } else if (GetACP() == CP_UTF8) {
      size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, out, static_cast<int>(bytes), nullptr,
                                 nullptr);
    } else {
      BOOL usedDefault = FALSE;
      size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, out, static_cast<int>(bytes), nullptr,
                                 &usedDefault);
      if (usedDefault) size = -1;
    }
  }
  env->ReleaseStringUTFChars(text, chars);
  std::free(units);
  if (size < 0 || (size == 0 && bytes != 0)) {
    std::free(out);
    return nullptr;
  }
  out[size] = '\0';
  return out;
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_bench_Plain_getDefaultPrinter(JNIEnv* env, jclass) {
  BYTE* block = nullptr;
  const char* name = benchcalls::defaultPrinter(block);
  jstring result = name != nullptr ? toJava(env, name) : nullptr;
  std::free(block);
  return result;
}

JNIEXPORT jint JNICALL Java_bench_Plain_openPrinter(JNIEnv* env, jclass, jstring name) {
  char* text = name != nullptr ? toPlatform(env, name) : nullptr;
  if (text == nullptr) return 0;
  HANDLE printer = nullptr;
  BOOL opened = OpenPrinterA(text, &printer, nullptr);
  std::free(text);
  return opened ? bridge::handleToJava(printer) : 0;
}

JNIEXPORT jstring JNICALL Java_bench_Plain_getJobName(JNIEnv* env, jclass, jint printer, jint job) {
  BYTE* block = benchcalls::jobInfo(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job));
  if (block == nullptr) return nullptr;
  const char* document = reinterpret_cast<JOB_INFO_1A*>(block)->pDocument;
  jstring name = document != nullptr ? toJava(env, document) : nullptr;
  std::free(block);
  return name;
}

JNIEXPORT jint JNICALL Java_bench_Plain_findWindow(JNIEnv* env, jclass, jstring className) {
  char* text = className != nullptr ? toPlatform(env, className) : nullptr;
  if (text == nullptr) return 0;
  HWND window = FindWindowA(text, nullptr);
  std::free(text);
  return bridge::handleToJava(window);
}

JNIEXPORT jstring JNICALL Java_bench_Plain_getWindowText(JNIEnv* env, jclass, jint window) {
  char text[2048];
  text[0] = '\0';
  GetWindowTextA(bridge::handleFromJava<HWND>(window), text, sizeof text);
  return toJava(env, text);
}

}  // extern "C"
