/* Machine-dependent JNI declarations for 32-bit Windows: exported functions,
   the stdcall calling convention of native methods, and the integer widths
   of Java's int and long. */
#ifndef BRIDGE_WIN32_JNI_MD_H
#define BRIDGE_WIN32_JNI_MD_H

#if !defined(_WIN32) || defined(_WIN64)
#error "this jni_md.h is for 32-bit Windows"
#endif

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
