// Empty native methods, one of each shape the bridges' methods have: what a JNI
// call costs when the native side does nothing at all.
#include <bench_Floor.h>

#include <cstdint>
#include <cstring>

extern "C" {

JNIEXPORT jstring JNICALL Java_bench_Floor_string(JNIEnv*, jclass) { return nullptr; }

JNIEXPORT jint JNICALL Java_bench_Floor_intOfString(JNIEnv*, jclass, jstring) { return 0; }

JNIEXPORT jboolean JNICALL Java_bench_Floor_booleanOfInt(JNIEnv*, jclass, jint) { return JNI_FALSE; }

JNIEXPORT jint JNICALL Java_bench_Floor_intOfInt(JNIEnv*, jclass, jint) { return 0; }

JNIEXPORT jint JNICALL Java_bench_Floor_intOfInts(JNIEnv*, jclass, jint, jint) { return 0; }

JNIEXPORT jstring JNICALL Java_bench_Floor_stringOfInt(JNIEnv*, jclass, jint) { return nullptr; }

JNIEXPORT jstring JNICALL Java_bench_Floor_stringOfInts(JNIEnv*, jclass, jint, jint) { return nullptr; }

JNIEXPORT jboolean JNICALL Java_bench_Floor_booleanOfThreeInts(JNIEnv*, jclass, jint, jint, jint) {
  return JNI_FALSE;
}

JNIEXPORT jlong JNICALL Java_bench_Floor_longOfFourInts(JNIEnv*, jclass, jint, jint, jint, jint) { return 0; }

JNIEXPORT jboolean JNICALL Java_bench_Floor_booleanOfFourInts(JNIEnv*, jclass, jint, jint, jint, jint) {
  return JNI_FALSE;
}

// Only the making of a Java string of `length` ASCII bytes: what any bridge pays
// to hand back a text of that length.
JNIEXPORT jstring JNICALL Java_bench_Floor_newString(JNIEnv* env, jclass, jint length) {
  static char text[65536 + 1];
  if (length < 0 || length > 65536) return nullptr;
  std::memset(text, 'p', static_cast<size_t>(length));
  text[length] = '\0';
  return env->NewStringUTF(text);
}

// Only the making of a Java string of the zero-terminated bytes at `address`: what
// the runtime itself takes for a given text, whatever a bridge did before.
JNIEXPORT jstring JNICALL Java_bench_Floor_newStringAt(JNIEnv* env, jclass, jlong address) {
  return env->NewStringUTF(reinterpret_cast<const char*>(static_cast<uintptr_t>(address)));
}

// The same from UTF-16 units: what the runtime takes for a text handed over as Java's own characters.
JNIEXPORT jstring JNICALL Java_bench_Floor_newStringOfUnits(JNIEnv* env, jclass, jlong address, jint count) {
  return env->NewString(reinterpret_cast<const jchar*>(static_cast<uintptr_t>(address)), count);
}

}  // extern "C"
