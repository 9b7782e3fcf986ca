/* Inside the stand-in's own Windows build, its platform functions take names
   of their own: the C runtime and winpthreads, linked into the same DLL, call
   the kernel's functions of the same names, and must keep reaching them.
   win32standin.def exports each under its platform name, so that the bridges'
   test builds bind to the stand-in for every platform call. */
#ifndef STANDIN_OWN_NAMES_H
#define STANDIN_OWN_NAMES_H

#define LoadLibraryA standin_LoadLibraryA
#define GetProcAddress standin_GetProcAddress
#define FreeLibrary standin_FreeLibrary
#define GetACP standin_GetACP
#define GetCPInfo standin_GetCPInfo
#define MultiByteToWideChar standin_MultiByteToWideChar
#define WideCharToMultiByte standin_WideCharToMultiByte
#define FindWindowA standin_FindWindowA
#define GetWindowTextA standin_GetWindowTextA
#define SendMessageA standin_SendMessageA
#define PostMessageA standin_PostMessageA
#define OpenPrinterA standin_OpenPrinterA
#define ClosePrinter standin_ClosePrinter
#define GetPrinterA standin_GetPrinterA
#define EnumJobsA standin_EnumJobsA
#define GetJobA standin_GetJobA
#define SetJobA standin_SetJobA

#endif
