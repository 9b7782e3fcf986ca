// Printer handles and the default printer.
#include <pallomet_Pallomet.h>

#include "bridge_conventions.h"
#include "spooler_queries.h"

namespace {

// The published type of the spooler's GetDefaultPrinterA.
using GetDefaultPrinterEntry = BOOL(WINAPI*)(LPSTR buffer, LPDWORD count);

GetDefaultPrinterEntry findDefaultPrinterEntry(HMODULE spooler) {
  FARPROC entry = GetProcAddress(spooler, "GetDefaultPrinterA");
  // Through the generic function type, which function pointer casts are allowed to pass.
  return reinterpret_cast<GetDefaultPrinterEntry>(reinterpret_cast<void (*)()>(entry));
}

// One count serves as the block's size and the needed size, in characters.
// The first call may count the name in UTF-16 units rather than in bytes (the
// platform holds it in UTF-16), which under a multibyte code page is less than
// the bytes the name takes: so the block has room for the code page's widest
// character in every place the count names.
BYTE* queryDefaultPrinter(GetDefaultPrinterEntry entry) {
  return pallomet::sizedQuery([entry](BYTE* block, DWORD, LPDWORD count) {
    return entry(reinterpret_cast<LPSTR>(block), count);
  }, static_cast<DWORD>(bridge::codec::widestCharacter()));
}

}  // namespace

extern "C" JNIEXPORT jstring JNICALL Java_pallomet_Pallomet_getDefaultPrinter(JNIEnv* env, jclass) {
  HMODULE spooler = LoadLibraryA("winspool.drv");
  if (spooler == nullptr) return nullptr;
  GetDefaultPrinterEntry entry = findDefaultPrinterEntry(spooler);
  BYTE* block = entry != nullptr ? queryDefaultPrinter(entry) : nullptr;
  if (block == nullptr) {
    FreeLibrary(spooler);
    return nullptr;
  }
  jstring name = bridge::toJavaString(env, reinterpret_cast<const char*>(block));
  FreeLibrary(spooler);
  std::free(block);
  return name;
}

extern "C" JNIEXPORT jint JNICALL Java_pallomet_Pallomet_openPrinter(JNIEnv* env, jclass, jstring name) {
  // Null also for a name that the code page cannot hold: no printer is opened by a look-alike.
  bridge::PlatformText text(env, name);
  if (text.get() == nullptr) return 0;
  HANDLE printer = nullptr;
  BOOL opened = OpenPrinterA(const_cast<LPSTR>(text.get()), &printer, nullptr);
  return opened ? bridge::handleToJava(printer) : 0;
}

extern "C" JNIEXPORT jboolean JNICALL Java_pallomet_Pallomet_closePrinter(JNIEnv*, jclass, jint printer) {
  return bridge::toJavaBoolean(ClosePrinter(bridge::handleFromJava<HANDLE>(printer)));
}
