// The kernel's module loader, as far as the bridges use it: it knows one
// module, "winspool.drv", and counts the references handed out for it.
#include "state.h"

#include <standin_control.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace standin {
namespace {

// Serves only as a value to compare; nothing reads through it.
const uint32_t kSpoolerModule = 0x7A510000u;

struct Kernel {
  std::mutex lock;
  int mode = STANDIN_LOADER_NORMAL;
  int references = 0;
};

Kernel& kernel() {
  static Kernel k;
  return k;
}

// Stops at the first end, and the last test then makes a mere beginning unequal: "winspool"
// against "winspool.drv" compares a zero with a dot. The casts keep bytes above 0x7F from reaching
// tolower as negative numbers.
bool sameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

HMODULE spoolerModule() { return handleFromNumber<HMODULE>(kSpoolerModule); }

}  // namespace

// With the count at 0, a module handle from before the reset is refused until the next load.
void resetKernel() {
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  k.mode = STANDIN_LOADER_NORMAL;
  k.references = 0;
}

}  // namespace standin

using namespace standin;

extern "C" {

// The call is entered before the lock is taken, so a hook may still change the loader's mode for
// this very call.
HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  const Entered call("LoadLibraryA", {address(name)}, name);
  if (call.forcedToFail()) return call.answer<HMODULE>(nullptr);
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  if (name == nullptr || !sameNameIgnoringCase(name, "winspool.drv")) return call.answer<HMODULE>(nullptr);
  if (k.mode == STANDIN_LOADER_CANNOT_LOAD) return call.answer<HMODULE>(nullptr);
  ++k.references;
  return call.answer(spoolerModule());
}

// Answers only while at least one reference is held, and knows a single entry, spelled exactly.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  const Entered call("GetProcAddress", {address(module), address(name)}, name);
  if (call.forcedToFail()) return call.answer<FARPROC>(nullptr);
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  if (module != spoolerModule() || k.references == 0 || name == nullptr) return call.answer<FARPROC>(nullptr);
  if (k.mode == STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY || std::strcmp(name, "GetDefaultPrinterA") != 0) {
    return call.answer<FARPROC>(nullptr);
  }
  return call.answer(reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&spoolerGetDefaultPrinterA)));
}

// Refuses at 0 references, so the count cannot go negative.
BOOL WINAPI FreeLibrary(HMODULE module) {
  const Entered call("FreeLibrary", {address(module)});
  if (call.forcedToFail()) return call.answer(FALSE);
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  if (module != spoolerModule() || k.references == 0) return call.answer(FALSE);
  --k.references;
  return call.answer(TRUE);
}

// Ignores a value outside the range, which relies on the normal mode being the lowest constant and
// the missing entry the highest. References stay as they are.
void standin_set_loader(int mode) {
  if (mode < STANDIN_LOADER_NORMAL || mode > STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY) return;
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  k.mode = mode;
}

// Above 0 after a test means a load without its matching free.
int standin_module_references(void) {
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  return k.references;
}

}  // extern "C"
