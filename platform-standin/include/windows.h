/* Host stand-in for the part of the Windows API that the bridges use.
   Widths follow the 32-bit platform wherever the bridges depend on them;
   handles stay pointer-sized but their numbers always fit 32 bits. */
#ifndef STANDIN_WINDOWS_H
#define STANDIN_WINDOWS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
/* On Windows the stand-in's DLL exports these under a module definition. */
#ifdef _WIN32
#define STANDIN_API
#else
#define STANDIN_API __attribute__((visibility("default")))
#endif

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uint32_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef uint16_t WCHAR;
typedef char CHAR;

typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;

typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
typedef struct HINSTANCE__* HMODULE;
typedef struct HWND__* HWND;
typedef intptr_t (*FARPROC)(void);

#define TRUE 1
#define FALSE 0

/* kernel: module loading */
STANDIN_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
STANDIN_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
STANDIN_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);

/* kernel: code page conversion */
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define MAX_DEFAULTCHAR 2
#define MAX_LEADBYTES 12
typedef struct {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;
STANDIN_API UINT WINAPI GetACP(void);
STANDIN_API BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
STANDIN_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                           int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
STANDIN_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                           int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                           LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

/* window manager */
#define HWND_BROADCAST ((HWND)(uintptr_t)0xFFFF)
STANDIN_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
STANDIN_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
STANDIN_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
STANDIN_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif

#endif
