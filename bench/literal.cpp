// The thirteen methods written the plainest way: the same platform calls and
// the same JNI string calls as the bridges, with no scan and no conversion.
// A name's characters go to the platform as the JVM gives them, and the
// platform's bytes go to NewStringUTF as they come. Right for ASCII only: this
// is what text handling costs when a bridge ignores everything beyond it, the
// floor that bench/run-bench measures the bridges against.
#include <bench_Literal.h>

#include "bridge_conventions.h"
#include "platform_calls.h"

extern "C" {

JNIEXPORT jstring JNICALL Java_bench_Literal_getDefaultPrinter(JNIEnv* env, jclass) {
  BYTE* block = nullptr;
  const char* name = benchcalls::defaultPrinter(block);
  // The name points into the block, so the Java string is made before the block is freed. With no
  // default printer both are null, and freeing null does nothing.
  jstring result = name != nullptr ? env->NewStringUTF(name) : nullptr;
  std::free(block);
  return result;
}

JNIEXPORT jint JNICALL Java_bench_Literal_openPrinter(JNIEnv* env, jclass, jstring name) {
  // The guard holds the characters until the method returns, so they outlive the platform call. A
  // null name gives a null pointer, which is passed on as it is.
  bridge::JavaChars chars(env, name);
  HANDLE printer = nullptr;
  BOOL opened = OpenPrinterA(const_cast<LPSTR>(chars.get()), &printer, nullptr);
  return opened ? bridge::handleToJava(printer) : 0;
}

JNIEXPORT jboolean JNICALL Java_bench_Literal_closePrinter(JNIEnv*, jclass, jint printer) {
  return bridge::toJavaBoolean(ClosePrinter(bridge::handleFromJava<HANDLE>(printer)));
}

JNIEXPORT jint JNICALL Java_bench_Literal_getPrinterStatus(JNIEnv*, jclass, jint printer) {
  BYTE* block = benchcalls::printerInfo(bridge::handleFromJava<HANDLE>(printer));
  // A failed query gives 0, the same answer as a status with no bits set.
  if (block == nullptr) return 0;
  DWORD status = reinterpret_cast<PRINTER_INFO_2A*>(block)->Status;
  std::free(block);
  return static_cast<jint>(status);
}

JNIEXPORT jint JNICALL Java_bench_Literal_getNumJobs(JNIEnv*, jclass, jint printer) {
  BYTE* block = benchcalls::printerInfo(bridge::handleFromJava<HANDLE>(printer));
  // -1 keeps a failed query apart from an empty queue, whose count is 0.
  if (block == nullptr) return -1;
  DWORD jobs = reinterpret_cast<PRINTER_INFO_2A*>(block)->cJobs;
  std::free(block);
  return static_cast<jint>(jobs);
}

JNIEXPORT jint JNICALL Java_bench_Literal_getJobID(JNIEnv*, jclass, jint printer, jint position) {
  // Positions count from 0. jobAt() frees its own block and gives 0 when the query fails or
  // returns no job.
  return static_cast<jint>(benchcalls::jobAt(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(position)));
}

JNIEXPORT jstring JNICALL Java_bench_Literal_getJobName(JNIEnv* env, jclass, jint printer, jint job) {
  BYTE* block = benchcalls::jobInfo(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job));
  if (block == nullptr) return nullptr;
  const char* document = reinterpret_cast<JOB_INFO_1A*>(block)->pDocument;
  // The document's name lies inside the block too, and may be null; the block has to stay until
  // NewStringUTF has read it.
  jstring name = document != nullptr ? env->NewStringUTF(document) : nullptr;
  std::free(block);
  return name;
}

JNIEXPORT jint JNICALL Java_bench_Literal_getJobStatus(JNIEnv*, jclass, jint printer, jint job) {
  BYTE* block = benchcalls::jobInfo(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job));
  if (block == nullptr) return 0;
  DWORD status = reinterpret_cast<JOB_INFO_1A*>(block)->Status;
  std::free(block);
  return static_cast<jint>(status);
}

JNIEXPORT jboolean JNICALL Java_bench_Literal_setJob(JNIEnv*, jclass, jint printer, jint job, jint command) {
  // Level 0 with no job data leaves the job's settings alone: only the command is carried out.
  return bridge::toJavaBoolean(SetJobA(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job), 0, nullptr,
                                       static_cast<DWORD>(command)));
}

JNIEXPORT jint JNICALL Java_bench_Literal_findWindow(JNIEnv* env, jclass, jstring className) {
  bridge::JavaChars chars(env, className);
  // The null title matches any title, so the class name alone decides.
  return bridge::handleToJava(FindWindowA(chars.get(), nullptr));
}

JNIEXPORT jstring JNICALL Java_bench_Literal_getWindowText(JNIEnv* env, jclass, jint window) {
  char text[2048];
  // A call that writes nothing still leaves a terminated, empty text. The size passed below
  // includes the terminator, so at most 2047 bytes of the title fit.
  text[0] = '\0';
  GetWindowTextA(bridge::handleFromJava<HWND>(window), text, sizeof text);
  return env->NewStringUTF(text);
}

JNIEXPORT jlong JNICALL Java_bench_Literal_sendMessage(JNIEnv*, jclass, jint window, jint message, jint wParam,
                                                       jint lParam) {
  LRESULT answer = SendMessageA(bridge::handleFromJava<HWND>(window), static_cast<UINT>(message),
                                static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  // Only the low 32 bits of the answer are kept, and their sign is spread over the jlong:
  // 0xFFFFFFFF comes back as -1, not as 4294967295.
  return static_cast<jlong>(static_cast<int32_t>(answer));
}

JNIEXPORT jboolean JNICALL Java_bench_Literal_postMessage(JNIEnv*, jclass, jint window, jint message, jint wParam,
                                                          jint lParam) {
  // True means that the message was queued, not that the window has handled it.
  return bridge::toJavaBoolean(PostMessageA(bridge::handleFromJava<HWND>(window), static_cast<UINT>(message),
                                            static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}

}  // extern "C"
