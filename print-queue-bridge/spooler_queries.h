// The sized query, by which every variable-length spooler answer is fetched,
// and the two routines that hand an answer block to their caller.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdlib>

namespace pallomet {

// Asks once for the needed size, takes a block of exactly that size and asks
// again. `ask(block, size, &needed)` makes one platform call. The block, or
// null, belongs to the caller, who releases it with free.
template <class Ask>
BYTE* sizedQuery(Ask ask) {
  DWORD needed = 0;
  ask(nullptr, 0, &needed);  // names the needed size; its answer is not looked at
  if (needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(needed));
  if (block == nullptr) return nullptr;
  if (!ask(block, needed, &needed)) {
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
