// The kernel's module loader, as far as the bridges use it: it knows one
// module, "winspool.drv", and counts the references handed out for it.
#include "state.h"

#include <standin_control.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace standin {
namespace {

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

bool sameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

HMODULE spoolerModule() { return handleFromNumber<HMODULE>(kSpoolerModule); }

}  // namespace

void resetKernel() {
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  k.mode = STANDIN_LOADER_NORMAL;
  k.references = 0;
}

}  // namespace standin

using namespace standin;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
  recordCall("LoadLibraryA", {address(name)}, name);
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  if (name == nullptr || !sameNameIgnoringCase(name, "winspool.drv")) return nullptr;
  if (k.mode == STANDIN_LOADER_CANNOT_LOAD) return nullptr;
  ++k.references;
  return spoolerModule();
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  recordCall("GetProcAddress", {address(module), address(name)}, name);
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  if (module != spoolerModule() || k.references == 0 || name == nullptr) return nullptr;
  if (k.mode == STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY || std::strcmp(name, "GetDefaultPrinterA") != 0) {
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&spoolerGetDefaultPrinterA));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  recordCall("FreeLibrary", {address(module)});
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  if (module != spoolerModule() || k.references == 0) return FALSE;
  --k.references;
  return TRUE;
}

void standin_set_loader(int mode) {
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  k.mode = mode;
}

int standin_module_references(void) {
  Kernel& k = kernel();
  std::lock_guard<std::mutex> guard(k.lock);
  return k.references;
}

}  // extern "C"
