// GetDefaultPrinterA under its own name, as the platform's spooler exports it,
// for JNA to map like any other function. The stand-in hands the entry out only
// through GetProcAddress; it is found once and each call goes straight on.
#include <windows.h>

namespace {

using Entry = BOOL(WINAPI*)(LPSTR buffer, LPDWORD count);

Entry entry() {
  static const Entry found = [] {
    FARPROC f = GetProcAddress(LoadLibraryA("winspool.drv"), "GetDefaultPrinterA");
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(f));
  }();
  return found;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL WINAPI GetDefaultPrinterA(LPSTR buffer, LPDWORD count) {
  const Entry e = entry();
  return e != nullptr ? e(buffer, count) : FALSE;
}
