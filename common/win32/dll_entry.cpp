// Each DLL's own entry point, in place of the C runtime's start-up code: the
// libraries hold no state, so loading, unloading and thread attach have
// nothing to do, and nothing of ours runs then.
#include <windows.h>

extern "C" BOOL WINAPI bridgeDllEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }
