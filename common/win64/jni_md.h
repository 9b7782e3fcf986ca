/* Machine-dependent JNI declarations for 64-bit Windows, for the test kit's
   test doubles only (what ships is 32-bit): exported functions, the one
   calling convention of the platform, and the integer widths of Java's int
   and long. */
#ifndef BRIDGE_WIN64_JNI_MD_H
#define BRIDGE_WIN64_JNI_MD_H

#if !defined(_WIN64)
#error "this jni_md.h is for 64-bit Windows"
#endif

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
