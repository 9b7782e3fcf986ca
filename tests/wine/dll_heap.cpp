/*
 * Finds the import slots through which a loaded module calls msvcrt's malloc and free, and
 * overwrites them with wrappers that count a call and forward it to the saved original. The slots
 * stay redirected from then on; a scope object clears the tallies and switches the counting on and
 * off. Slots, tallies and switch are file-level state without a lock, so one scope should be alive
 * at a time: a second would clear the first one's numbers.
 */
#include "dll_heap.h"

#include <cstdlib>
#include <cstring>

namespace testsupport {
namespace {

using MallocFn = void*(__cdecl*)(size_t);
using FreeFn = void(__cdecl*)(void*);

MallocFn realMalloc = nullptr;
FreeFn realFree = nullptr;
bool counting = false;
DllHeapCounts heap;

void* __cdecl countedMalloc(size_t size) {
  void* block = realMalloc(size);
  if (counting && block != nullptr) ++heap.allocations;
  return block;
}

void __cdecl countedFree(void* block) {
  if (counting && block != nullptr) ++heap.frees;
  realFree(block);
}

// The import slot through which `module` calls `function` of `dll`, or null.
void** importSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
    // The two arrays run in parallel: this one keeps the names after loading, while the loader has
    // filled the other with addresses. The position of a name therefore gives its slot.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

void redirect(void** slot, void* to) {
  DWORD old;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = to;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

bool countDllHeap(HMODULE dll) {
  void** mallocSlot = importSlot(dll, "msvcrt.dll", "malloc");
  void** freeSlot = importSlot(dll, "msvcrt.dll", "free");
  if (mallocSlot == nullptr || freeSlot == nullptr) return false;
  // Saved once only. On a second call for the same DLL the slot already holds the wrapper, which
  // would then call itself without end.
  if (realMalloc == nullptr) {
    realMalloc = reinterpret_cast<MallocFn>(*mallocSlot);
    realFree = reinterpret_cast<FreeFn>(*freeSlot);
  }
  redirect(mallocSlot, reinterpret_cast<void*>(&countedMalloc));
  redirect(freeSlot, reinterpret_cast<void*>(&countedFree));
  return true;
}

DllHeapScope::DllHeapScope() {
  heap = DllHeapCounts{};
  counting = true;
}

DllHeapScope::~DllHeapScope() { counting = false; }

DllHeapCounts DllHeapScope::counts() const { return heap; }

}  // namespace testsupport
