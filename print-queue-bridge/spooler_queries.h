// The sized query, by which every variable-length spooler answer is fetched,
// and the two routines that hand an answer block to their caller.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdlib>

namespace pallomet {

// Asks once for the needed size, takes a block of that size and asks again.
// `ask(block, size, &needed)` makes one platform call. The needed size counts
// units of at most `unitBytes` bytes each; the block holds that many bytes for
// every unit, and the second call is given its size in bytes. The block, or
// null, belongs to the caller, who releases it with free.
template <class Ask>
BYTE* sizedQuery(Ask ask, DWORD unitBytes = 1) {
  DWORD needed = 0;
  ask(nullptr, 0, &needed);  // names the needed size; its answer is not looked at
  if (needed == 0 || needed > 0xFFFFFFFFu / unitBytes) return nullptr;
  DWORD size = needed * unitBytes;
  auto* block = static_cast<BYTE*>(std::malloc(size));
  if (block == nullptr) return nullptr;
  if (!ask(block, size, &size)) {
    std::free(block);
    return nullptr;
  }
  return block;
}

// The printer's PRINTER_INFO_2A at the head of a block, or null.
BYTE* queryPrinterInfo(HANDLE printer);

// The job's JOB_INFO_1A at the head of a block, or null.
BYTE* queryJobInfo(HANDLE printer, DWORD job);

}  // namespace pallomet
