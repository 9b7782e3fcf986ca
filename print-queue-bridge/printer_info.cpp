// Printer information: the status word and the job count of an open printer.
#include <pallomet_Pallomet.h>

#include <cstddef>

#include "bridge_conventions.h"
#include "spooler_queries.h"

#if !defined(_WIN64) && UINTPTR_MAX == 0xFFFFFFFFu
// Holds where pointers take four bytes: eighteen four-byte members come before Status, so 18 * 4 =
// 72, and cJobs follows at 76. With eight-byte pointers the offsets differ, hence the condition.
static_assert(offsetof(PRINTER_INFO_2A, Status) == 72, "PRINTER_INFO_2A.Status must sit at byte 72");
static_assert(offsetof(PRINTER_INFO_2A, cJobs) == 76, "PRINTER_INFO_2A.cJobs must sit at byte 76");
#endif

BYTE* pallomet::queryPrinterInfo(HANDLE printer) {
  return sizedQuery([printer](BYTE* block, DWORD size, LPDWORD needed) {
    return GetPrinterA(printer, 2, block, size, needed);
  });
}

extern "C" JNIEXPORT jint JNICALL Java_pallomet_Pallomet_getPrinterStatus(JNIEnv*, jclass, jint printer) {
  BYTE* block = pallomet::queryPrinterInfo(bridge::handleFromJava<HANDLE>(printer));
  if (block == nullptr) return 0;
  DWORD status = reinterpret_cast<PRINTER_INFO_2A*>(block)->Status;
  // The status was copied out first, because the structure lies inside the block that goes here.
  // The strings it points to lie there too, so one free releases them all.
  std::free(block);
  return static_cast<jint>(status);
}

extern "C" JNIEXPORT jint JNICALL Java_pallomet_Pallomet_getNumJobs(JNIEnv*, jclass, jint printer) {
  BYTE* block = pallomet::queryPrinterInfo(bridge::handleFromJava<HANDLE>(printer));
  // -1 and not 0, since an empty queue truly has 0 jobs.
  if (block == nullptr) return -1;
  DWORD jobs = reinterpret_cast<PRINTER_INFO_2A*>(block)->cJobs;
  std::free(block);
  return static_cast<jint>(jobs);
}
