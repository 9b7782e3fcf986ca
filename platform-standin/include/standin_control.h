/* Control API of the host stand-in, for tests and the example program.
   Plain C so that Java reaches it through JNA. Every function takes the
   stand-in's lock; none may be called from inside a stand-in callback
   other than the between-calls hook, which runs unlocked. */
#ifndef STANDIN_CONTROL_H
#define STANDIN_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STANDIN_CONTROL __attribute__((visibility("default")))

/* Forget every printer, job, window, handle, switch, hook and counter. */
STANDIN_CONTROL void standin_reset(void);

/* --- spooler --- */
STANDIN_CONTROL void standin_add_printer(const char* name, uint32_t status);
STANDIN_CONTROL int standin_remove_printer(const char* name);
STANDIN_CONTROL int standin_set_printer_status(const char* name, uint32_t status);
/* name NULL: no default printer. The name need not belong to a printer. */
STANDIN_CONTROL void standin_set_default_printer(const char* name);
/* Appends a job to the printer's queue; document NULL means no document name.
   Returns the new job's identifier, or 0 when there is no such printer. */
STANDIN_CONTROL uint32_t standin_add_job(const char* printer, const char* document, uint32_t status);
/* Same, with an identifier chosen by the caller. Returns 0 when it is taken. */
STANDIN_CONTROL int standin_add_job_with_id(const char* printer, uint32_t id, const char* document,
                                            uint32_t status);
STANDIN_CONTROL int standin_remove_job(const char* printer, uint32_t id);
STANDIN_CONTROL int standin_set_job_document(const char* printer, uint32_t id, const char* document);
/* Status word of a job, or 0xFFFFFFFF with *found 0 when there is none. */
STANDIN_CONTROL uint32_t standin_job_status(const char* printer, uint32_t id, int* found);
STANDIN_CONTROL int standin_job_count(const char* printer);
/* Identifier of the job at a queue position, 0 when there is none. */
STANDIN_CONTROL uint32_t standin_job_at(const char* printer, int position);
STANDIN_CONTROL int standin_set_printer_comment(const char* name, const char* comment);

/* --- kernel loader --- */
#define STANDIN_LOADER_NORMAL 0
#define STANDIN_LOADER_CANNOT_LOAD 1
#define STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY 2
STANDIN_CONTROL void standin_set_loader(int mode);

/* --- counters --- */
/* References to "winspool.drv" that LoadLibraryA handed out and FreeLibrary has not taken back. */
STANDIN_CONTROL int standin_module_references(void);
STANDIN_CONTROL int standin_open_printer_handles(void);

/* --- switches --- */
/* The flag that a platform function answers when it succeeds (1 unless set).
   0 makes every call of it that would succeed fail instead, doing nothing;
   a sized query's call without a buffer still names the needed size.
   function is the platform name, e.g. "ClosePrinter" or "SetJobA". */
STANDIN_CONTROL void standin_set_success_flag(const char* function, int32_t flag);

/* Runs once, unlocked, right after the next call without a buffer of a sized
   query (GetDefaultPrinterA, GetPrinterA, EnumJobsA, GetJobA), before that call
   returns; it may change the stand-in through this API. NULL removes it. */
typedef void (*standin_hook)(void* context);
STANDIN_CONTROL void standin_set_between_calls_hook(standin_hook hook, void* context);

/* --- call log --- */
/* How often a platform function was called since the last reset. */
STANDIN_CONTROL int standin_call_count(const char* function);
/* Arguments of its last call, each widened to 64 bits as received (pointers as
   their address); returns how many were stored, at most 8. */
STANDIN_CONTROL int standin_last_arguments(const char* function, uint64_t* arguments);
/* Text argument of the last call (printer or class name), "" when it was NULL;
   copies at most size - 1 bytes and a zero, returns the full length or -1 for NULL. */
STANDIN_CONTROL int standin_last_text(const char* function, char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
