// Loading and unloading a bridge takes no heap block: the DLLs carry none of
// the C runtime's start-up code, and their own entry point does nothing. The
// busy blocks of the heap that malloc draws from are counted by a heap walk
// before LoadLibraryA, while the DLL is loaded, and after FreeLibrary; a DLL
// linked with the runtime's start-up files shows that the count sees what such
// code takes.
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include <string>

namespace {

// Busy blocks of the C runtime's heap, walked under the heap's lock.
long crtHeapBlocks() {
  HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  long blocks = 0;
  HeapLock(heap);
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(heap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) ++blocks;
  }
  HeapUnlock(heap);
  return blocks;
}

struct LoadFigures {
  long before;
  long loaded;
  long after;
};

// Loads and unloads the DLL, which must not be loaded already, so that its
// entry point really runs for the attach and the detach.
LoadFigures loadAndUnload(const std::string& file) {
  LoadFigures figures{};
  EXPECT_EQ(GetModuleHandleA(file.c_str()), nullptr) << file << " is loaded already";
  figures.before = crtHeapBlocks();
  HMODULE dll = LoadLibraryA(file.c_str());
  EXPECT_NE(dll, nullptr) << "LoadLibraryA(" << file << ") failed: " << GetLastError();
  figures.loaded = crtHeapBlocks();
  if (dll != nullptr) {
    EXPECT_TRUE(FreeLibrary(dll));
  }
  figures.after = crtHeapBlocks();
  EXPECT_EQ(GetModuleHandleA(file.c_str()), nullptr) << file << " is still loaded";
  return figures;
}

class LoadHeapTest : public testing::TestWithParam<const char*> {};

// The DLLs as they ship, from the release folder beside the test program's.
TEST_P(LoadHeapTest, LoadingAndUnloadingTakesNoHeapBlock) {
  const LoadFigures f = loadAndUnload(std::string("..\\release\\") + GetParam());
  EXPECT_EQ(f.loaded, f.before) << "blocks taken at load";
  EXPECT_EQ(f.after, f.before) << "blocks left after unload";
}

INSTANTIATE_TEST_SUITE_P(ShippedDlls, LoadHeapTest, testing::Values("Pallomet.dll", "Korrin.dll"),
                         [](const testing::TestParamInfo<const char*>& dll) {
                           const std::string file = dll.param;
                           return file.substr(0, file.find('.'));
                         });

TEST(LoadHeapControl, RuntimeStartUpCodeTakesBlocksThatTheCountSees) {
  const LoadFigures f = loadAndUnload("StartupControl.dll");
  EXPECT_GT(f.loaded, f.before);
  std::printf("with the runtime's start-up code: %ld blocks before load, %ld loaded, %ld after unload\n", f.before,
              f.loaded, f.after);
}

}  // namespace
