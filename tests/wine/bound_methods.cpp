#include "bound_methods.h"

#include "dll_heap.h"

namespace wine {
namespace {

HMODULE load(const char* file) {
  HMODULE dll = LoadLibraryA(file);
  if (dll == nullptr) {
    std::fprintf(stderr, "LoadLibraryA(\"%s\") failed: %lu\n", file, GetLastError());
    std::abort();
  }
  // A DLL that imports no malloc and free cannot take heap blocks at all.
  testsupport::countDllHeap(dll);
  return dll;
}

}  // namespace

const PallometMethods& pallomet() {
  static const PallometMethods methods{load("Pallomet.dll")};
  return methods;
}

const KorrinMethods& korrin() {
  static const KorrinMethods methods{load("Korrin.dll")};
  return methods;
}

}  // namespace wine
