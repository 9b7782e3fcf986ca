// Counts the malloc and free that a loaded DLL imports from msvcrt, by pointing
// the DLL's import slots at counting functions. Only calls made while a
// DllHeapScope is alive are counted.
#pragma once

#include <windows.h>

namespace testsupport {

struct DllHeapCounts {
  long allocations = 0;
  long frees = 0;
  long outstanding() const { return allocations - frees; }
};

// Redirects the DLL's msvcrt malloc and free; false when it imports neither.
bool countDllHeap(HMODULE dll);

class DllHeapScope {
 public:
  DllHeapScope();
  ~DllHeapScope();
  DllHeapScope(const DllHeapScope&) = delete;
  DllHeapScope& operator=(const DllHeapScope&) = delete;
  DllHeapCounts counts() const;
};

}  // namespace testsupport
