/* Host stand-in for the print spooler's declarations that the bridges use.
   Records are laid out as the platform publishes them. */
#ifndef STANDIN_WINSPOOL_H
#define STANDIN_WINSPOOL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the spooler's records, job commands and status bits, and the calls that use them. A
   caller opens a printer to get a handle, passes it to the queries and job commands, and closes it
   last. The queries fill a plain byte buffer, which the caller reads as the record matching the
   level it asked for. */
typedef struct _SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME;

/* Left incomplete, so code can pass the pointer along but cannot read or size what it points to. */
typedef struct _devicemodeA* LPDEVMODEA;
typedef void* PSECURITY_DESCRIPTOR;

typedef struct _PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPDEVMODEA pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;

typedef struct _PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2A, *LPPRINTER_INFO_2A;

/* Pointer width changes the layout: 64 bytes with 4-byte pointers, but 96 with 8-byte ones,
   through padding after JobId and at the end. Use sizeof for strides. */
typedef struct _JOB_INFO_1A {
  DWORD JobId;
  LPSTR pPrinterName;
  LPSTR pMachineName;
  LPSTR pUserName;
  LPSTR pDocument;
  LPSTR pDatatype;
  LPSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1A, *LPJOB_INFO_1A;

#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5

/* Status values are bits to test with a mask, unlike the commands above: paused and deleting
   together give 5. */
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_RESTART 0x00000800

STANDIN_API BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
STANDIN_API BOOL WINAPI ClosePrinter(HANDLE hPrinter);
STANDIN_API BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
/* FirstJob is a zero-based queue position, whereas GetJobA and SetJobA take a job's identifier. */
STANDIN_API BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                                  DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
STANDIN_API BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                LPDWORD pcbNeeded);
STANDIN_API BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);

/* GetDefaultPrinterA is deliberately not declared: the stand-in hands it out only
   through GetProcAddress, so nothing can link it by accident. */

#ifdef __cplusplus
}
#endif

#endif
