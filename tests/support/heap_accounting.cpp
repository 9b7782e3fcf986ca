/*
 * Counts malloc and free calls for one thread and can make a chosen allocation fail. A HeapScope
 * sets the thread's state, which both wrappers consult before they go on to the real functions.
 * Scopes do not nest: the end of an inner one clears the outer one's state too.
 */
#include "heap_accounting.h"

#include <cstddef>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

namespace testsupport {
namespace {

struct ThreadHeap {
  bool counting = false;
  HeapCounts counts;
  int failAt = 0;
  void (*observer)(void*) = nullptr;
  void* context = nullptr;
};

thread_local ThreadHeap heap;

}  // namespace

HeapScope::HeapScope() { heap = ThreadHeap{true, {}, 0, nullptr, nullptr}; }
HeapScope::~HeapScope() { heap = ThreadHeap{}; }

void HeapScope::failAllocation(int k) { heap.failAt = k; }

void HeapScope::onFree(void (*observer)(void*), void* context) {
  heap.observer = observer;
  heap.context = context;
}

HeapCounts HeapScope::counts() const { return heap.counts; }

}  // namespace testsupport

using testsupport::heap;

extern "C" void* __wrap_malloc(size_t size) {
  if (!heap.counting) return __real_malloc(size);
  // With failAt at 3, two calls succeed, the third fails, and later ones succeed again.
  if (heap.failAt > 0 && --heap.failAt == 0) {
    ++heap.counts.failed;
    return nullptr;
  }
  void* block = __real_malloc(size);
  if (block != nullptr) ++heap.counts.allocations;
  return block;
}

extern "C" void __wrap_free(void* block) {
  if (heap.counting && block != nullptr) {
    ++heap.counts.frees;
    // Runs before the release, while the block can still be read.
    if (heap.observer != nullptr) heap.observer(heap.context);
  }
  __real_free(block);
}
