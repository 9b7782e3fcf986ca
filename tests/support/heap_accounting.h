// Counts the library's malloc and free. The library's objects are linked into
// the test program with malloc and free wrapped; only calls made on a thread
// inside a HeapScope are counted, so that the test's own allocations are not.
#pragma once

namespace testsupport {

struct HeapCounts {
  long allocations = 0;  // blocks handed out
  long frees = 0;        // blocks given back (free of null not counted)
  long failed = 0;       // allocations refused on purpose
  long outstanding() const { return allocations - frees; }
};

class HeapScope {
 public:
  HeapScope();
  ~HeapScope();
  HeapScope(const HeapScope&) = delete;
  HeapScope& operator=(const HeapScope&) = delete;

  // The k-th allocation from now (1 is the next) answers null; 0 refuses none.
  void failAllocation(int k);
  // Runs at every counted free, before the block goes back.
  void onFree(void (*observer)(void* context), void* context);
  HeapCounts counts() const;
};

}  // namespace testsupport
