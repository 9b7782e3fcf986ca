// The bridges' native methods as a 32-bit JVM reaches them: the DLL loaded with
// LoadLibraryA and each method bound with GetProcAddress by its plain JNI name.
#pragma once

#include <jni.h>
#include <korrin_Korrin.h>
#include <pallomet_Pallomet.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace wine {

template <class Method>
Method bind(HMODULE dll, const char* name) {
  FARPROC address = GetProcAddress(dll, name);
  if (address == nullptr) {
    std::fprintf(stderr, "%s is not exported under its plain name\n", name);
    std::abort();
  }
  return reinterpret_cast<Method>(reinterpret_cast<void (*)()>(address));
}

#define BRIDGE_METHOD(prefix, name) \
  decltype(&prefix##name) name = bind<decltype(&prefix##name)>(dll, #prefix #name)

struct PallometMethods {
  HMODULE dll;
  BRIDGE_METHOD(Java_pallomet_Pallomet_, getDefaultPrinter);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, openPrinter);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, closePrinter);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, getPrinterStatus);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, getNumJobs);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, getJobID);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, getJobName);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, getJobStatus);
  BRIDGE_METHOD(Java_pallomet_Pallomet_, setJob);
};

struct KorrinMethods {
  HMODULE dll;
  BRIDGE_METHOD(Java_korrin_Korrin_, findWindow);
  BRIDGE_METHOD(Java_korrin_Korrin_, getWindowText);
  BRIDGE_METHOD(Java_korrin_Korrin_, sendMessage);
  BRIDGE_METHOD(Java_korrin_Korrin_, postMessage);
};

#undef BRIDGE_METHOD

// Loaded once for the whole test program, as a JVM keeps a library loaded.
const PallometMethods& pallomet();
const KorrinMethods& korrin();

}  // namespace wine
