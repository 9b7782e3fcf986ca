// A stranger's DLL, planted under a bridge's name where a loader must never look: the working
// folder, a relative entry of java.library.path. Loaded, it says so in a file that the case names
// in BRIDGES_PLANTED_WITNESS, so that the case sees it ran even where the load then fails.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("BRIDGES_PLANTED_WITNESS", path, sizeof path);
  if (n == 0 || n >= sizeof path) return TRUE;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(file, "ran\n", 4, &written, NULL);
    CloseHandle(file);
  }
  return TRUE;
}
