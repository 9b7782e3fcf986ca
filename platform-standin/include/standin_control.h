/* Control API of the host stand-in, for tests and the example program.
   Plain C, so that the test kit's JNI face and C++ tests share it. Every function takes the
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
/* name NULL: no default printer. The name need not belong to a printer.
   GetDefaultPrinterA counts as a platform does that fetches the name in
   UTF-16: the call without a buffer names its UTF-16 units and one, which is
   less than the bytes needed under a multibyte code page; a call whose buffer
   is too small fails and names the bytes needed. */
STANDIN_CONTROL void standin_set_default_printer(const char* name);
/* Appends a job to the printer's queue; document NULL means no document name.
   Returns the new job's identifier, or 0 when there is no such printer. */
STANDIN_CONTROL uint32_t standin_add_job(const char* printer, const char* document, uint32_t status);
/* Same, with an identifier chosen by the caller. Returns 0 when it is taken. */
STANDIN_CONTROL int standin_add_job_with_id(const char* printer, uint32_t id, const char* document,
                                            uint32_t status);
STANDIN_CONTROL int standin_remove_job(const char* printer, uint32_t id);
STANDIN_CONTROL int standin_set_job_document(const char* printer, uint32_t id, const char* document);
/* Sets a job's status word; 0 when there is no such job. */
STANDIN_CONTROL int standin_set_job_status(const char* printer, uint32_t id, uint32_t status);
/* Document name of a job: copies at most size - 1 bytes and a zero, returns
   the full length, or -1 when the job has no document name or does not exist. */
STANDIN_CONTROL int standin_job_document(const char* printer, uint32_t id, char* buffer, int size);
/* Status word of a job, or 0xFFFFFFFF with *found 0 when there is none. */
STANDIN_CONTROL uint32_t standin_job_status(const char* printer, uint32_t id, int* found);
STANDIN_CONTROL int standin_job_count(const char* printer);
/* Identifier of the job at a queue position, 0 when there is none. */
STANDIN_CONTROL uint32_t standin_job_at(const char* printer, int position);
STANDIN_CONTROL int standin_set_printer_comment(const char* name, const char* comment);

/* --- code page --- */
/* The ANSI code page that GetACP answers and CP_ACP means: 1252 (after a
   reset), 65001 (UTF-8), or one held whole by table: 932 (Japanese), 936
   (Simplified Chinese), 949 (Korean), 950 (Traditional Chinese), 1250
   (Central European) or 1251 (Cyrillic).
   Every text of this API is bytes in it. Returns 1, or 0 for any other value,
   which changes nothing. */
STANDIN_CONTROL int standin_set_code_page(uint32_t code_page);
/* The ANSI code page, as GetACP answers it, without entering the call log. */
STANDIN_CONTROL uint32_t standin_code_page(void);
/* Same, and every text the stand-in holds (names, documents, comments, window
   classes and texts) is carried over as the platform holds text, in UTF-16:
   it reads in the new code page as that page shows it, with a look-alike or
   the default character for what the page lacks. */
STANDIN_CONTROL int standin_switch_code_page(uint32_t code_page);
/* UTF-16 text in the current code page, converted as the platform converts
   it (look-alikes, then the default character), without entering the call
   log. Copies at most size - 1 bytes and a zero; returns the full length. */
STANDIN_CONTROL int standin_to_ansi(const uint16_t* units, int count, char* buffer, int size);
/* Where UTF-16 text stops fitting the current code page exactly: the index of
   the first unit (of a surrogate pair, its first) that has no bytes of its
   own there, which only a look-alike or the default character could stand
   for; -1 when the code page holds the whole text. */
STANDIN_CONTROL int standin_first_unheld(const uint16_t* units, int count);
/* Text in the current code page as UTF-16 units, without entering the call
   log; copies at most size units (no zero) and returns the full count. */
STANDIN_CONTROL int standin_from_ansi(const char* text, uint16_t* units, int size);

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
   For MultiByteToWideChar, and for GetCPInfo, 0 makes every call fail.
   function is the platform name, e.g. "ClosePrinter" or "SetJobA". */
STANDIN_CONTROL void standin_set_success_flag(const char* function, int32_t flag);

/* The next count calls of the function that would succeed fail instead, as
   with a success flag of 0; then its flag holds again. 0 cancels. */
STANDIN_CONTROL void standin_fail_next_calls(const char* function, int count);

/* Runs once, unlocked, right after the next call without a buffer of a sized
   query (GetDefaultPrinterA, GetPrinterA, EnumJobsA, GetJobA), before that call
   returns; it may change the stand-in through this API. NULL removes it. */
typedef void (*standin_hook)(void* context);
STANDIN_CONTROL void standin_set_between_calls_hook(standin_hook hook, void* context);

/* --- call log --- */
/* How often a platform function was called since the last reset. */
STANDIN_CONTROL int standin_call_count(const char* function);
/* Arguments of its last call, each widened to 64 bits as received (pointers as
   their address); returns how many were stored, at most 8. The code page
   questions GetACP and GetCPInfo, which a platform answers from a table, are
   only counted: none of their arguments is kept. */
STANDIN_CONTROL int standin_last_arguments(const char* function, uint64_t* arguments);
/* Text argument of the last call (printer or class name), "" when it was NULL;
   copies at most size - 1 bytes and a zero, returns the full length or -1 for NULL. */
STANDIN_CONTROL int standin_last_text(const char* function, char* buffer, int size);

/* --- window manager --- */
/* Top-level windows in creation order. Handle numbers have their top bit set,
   are never 0 nor 0xFFFF, and are not reused until the next reset. The
   platform's functions take these meanings:
   - FindWindowA: the first window whose class (exact, case-sensitive) and text
     match; a NULL class or text matches any. The empty class name is a class
     like any other.
   - GetWindowTextA: copies at most nMaxCount - 1 bytes and a zero, and answers
     the count copied; for a handle that names no window, or no room, the
     buffer is left untouched and the answer is 0. A window of another process
     whose text does not fit comes as that platform hands it over: the whole
     characters that fit nMaxCount bytes, the bytes after them left as they
     were, a zero at the last byte even if it ends a character, and the answer
     counts up to the first zero.
   - SendMessageA: the window's answer function gives the answer, 0 without one
     or for a handle that names no window (0 among them). 0xFFFF reaches every
     window's answer function in creation order and answers 0.
   - PostMessageA: queues the message for the window and answers its success
     flag (standin_set_success_flag); 0xFFFF queues one copy for every window,
     handle 0 queues it for the calling thread, as handle 0. A handle that
     names no window queues nothing and answers FALSE.
   A handle whose pointer value does not fit 32 bits names no window. The call
   log holds each handle as its full pointer value and LPARAM and counts as
   their 32 bits. */

/* Makes a window; text NULL is the empty text. Returns its handle, 0 when
   class_name is NULL. */
STANDIN_CONTROL uint32_t standin_add_window(const char* class_name, const char* text);
/* The three below answer 1, or 0 when the handle names no window. */
STANDIN_CONTROL int standin_set_window_text(uint32_t hwnd, const char* text);
/* other nonzero: the window belongs to another process (see GetWindowTextA). */
STANDIN_CONTROL int standin_set_window_in_other_process(uint32_t hwnd, int other);
/* Messages already queued for the window stay queued. */
STANDIN_CONTROL int standin_destroy_window(uint32_t hwnd);

/* Answers a message sent to a window. It runs unlocked and may use this API. */
typedef int32_t (*standin_window_answer)(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam,
                                         void* context);
/* answer NULL restores the answer 0. */
STANDIN_CONTROL int standin_set_window_answer(uint32_t hwnd, standin_window_answer answer, void* context);

/* Takes the oldest posted message: 1 with its values, or 0 when none is queued.
   Any pointer may be NULL. */
STANDIN_CONTROL int standin_take_posted(uint32_t* hwnd, uint32_t* msg, uint32_t* wparam, int32_t* lparam);
STANDIN_CONTROL int standin_posted_count(void);

#ifdef __cplusplus
}
#endif

#endif
