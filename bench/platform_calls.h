// The platform calls of the methods that run a sized query, made the libraries'
// way: shared by the C++ figures and the literal bridge, so that both make
// exactly the calls that the bridges make.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdlib>

#include "spooler_queries.h"

namespace benchcalls {

using GetDefaultPrinterEntry = BOOL(WINAPI*)(LPSTR buffer, LPDWORD count);

// The default printer's name in a block that the caller frees (null: none), the
// spooler loaded and freed around it.
inline const char* defaultPrinter(BYTE*& block) {
  block = nullptr;
  HMODULE spooler = LoadLibraryA("winspool.drv");
  if (spooler == nullptr) return nullptr;
  FARPROC found = GetProcAddress(spooler, "GetDefaultPrinterA");
  auto entry = reinterpret_cast<GetDefaultPrinterEntry>(reinterpret_cast<void (*)()>(found));
  block = entry == nullptr ? nullptr : pallomet::sizedQuery([entry](BYTE* b, DWORD, LPDWORD count) {
    return entry(reinterpret_cast<LPSTR>(b), count);
  });
  FreeLibrary(spooler);
  return reinterpret_cast<const char*>(block);
}

inline BYTE* printerInfo(HANDLE printer) {
  return pallomet::sizedQuery([printer](BYTE* b, DWORD size, LPDWORD needed) {
    return GetPrinterA(printer, 2, b, size, needed);
  });
}

inline BYTE* jobInfo(HANDLE printer, DWORD job) {
  return pallomet::sizedQuery([printer, job](BYTE* b, DWORD size, LPDWORD needed) {
    return GetJobA(printer, job, 1, b, size, needed);
  });
}

inline DWORD jobAt(HANDLE printer, DWORD position) {
  DWORD returned = 0;
  BYTE* block = pallomet::sizedQuery([&](BYTE* b, DWORD size, LPDWORD needed) {
    return EnumJobsA(printer, position, 1, 1, b, size, needed, &returned);
  });
  DWORD id = block != nullptr && returned != 0 ? reinterpret_cast<JOB_INFO_1A*>(block)->JobId : 0;
  std::free(block);
  return id;
}

}  // namespace benchcalls
