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

/* On Windows the stand-in's DLL exports these itself; users import them. */
#if defined(_WIN32) && defined(STANDIN_EXPORTS)
#define STANDIN_CONTROL __declspec(dllexport)
#elif defined(_WIN32)
#define STANDIN_CONTROL
#else
#define STANDIN_CONTROL __attribute__((visibility("default")))
#endif

/* Forget every printer, job, window, handle, switch, hook and counter. What a
   running call uses (a window's answer, a hook, and what their release frees)
   stays alive until that call returns; the reset does not wait for it. The
   reporter and whether a test holds the platform stay as they are. */
STANDIN_CONTROL void standin_reset(void);

/* Frees what a test handed over with a callback, once nothing can call it any
   more: after its replacement, the end of what it belongs to, or a reset, and
   never while a call runs it. It runs on whichever thread drops the last
   reference, with no stand-in lock held. */
typedef void (*standin_release)(void* context);

/* --- the platform's functions --- */
/* The functions the stand-in has, as Windows spells them, by index from 0. */
STANDIN_CONTROL int standin_function_count(void);
STANDIN_CONTROL const char* standin_function_name(int index);
/* Whether a success flag or a count of failures can turn the function's
   success path (standin_set_success_flag, standin_fail_next_calls). */
STANDIN_CONTROL int standin_function_can_fail(const char* function);
/* Whether standin_force_next_failures takes the function. */
STANDIN_CONTROL int standin_function_can_be_forced(const char* function);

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
/* Printer names compare as the platform compares them: without regard to case.
   2 when the printer exists, 1 when it existed and was removed since the
   reset, 0 when it never existed. */
STANDIN_CONTROL int standin_printer_known(const char* name);
/* The name the printer goes by (as added), for a printer that exists; the full
   length, or -1 for no such printer. */
STANDIN_CONTROL int standin_printer_name(const char* name, char* buffer, int size);
/* The names of the printers, existing and removed, one after another with a
   zero after each; returns the bytes needed. */
STANDIN_CONTROL int standin_printer_names(char* buffer, int size);
/* The printer that a handle was opened on (as added), for a handle that
   OpenPrinterA handed out since the reset: the full length, or -1. *open is
   1 while it is open. */
STANDIN_CONTROL int standin_handle_printer(uint32_t handle, char* buffer, int size, int* open);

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
/* The same in a code page that standin_set_code_page takes, whatever the
   current one is; -2 for any other code page. */
STANDIN_CONTROL int standin_first_unheld_in(uint32_t code_page, const uint16_t* units, int count);
/* Text in the current code page as UTF-16 units, without entering the call
   log; copies at most size units (no zero) and returns the full count. */
STANDIN_CONTROL int standin_from_ansi(const char* text, uint16_t* units, int size);

/* --- kernel loader --- */
#define STANDIN_LOADER_NORMAL 0
#define STANDIN_LOADER_CANNOT_LOAD 1
#define STANDIN_LOADER_NO_DEFAULT_PRINTER_ENTRY 2
/* A mode above: the others change nothing. */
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

/* The next count platform calls of the function fail, whatever they would
   have done, doing nothing: each answers its failure value (FALSE, NULL or 0)
   and leaves its output untouched, except OpenPrinterA, which writes its
   unusable handle value as on every failure, and SendMessageA, which answers
   0 and delivers the message nowhere. 0 cancels. Only the functions that
   standin_function_can_be_forced names take it: every one but GetACP, which
   has no failure. */
STANDIN_CONTROL void standin_force_next_failures(const char* function, int count);
/* Failures still due from standin_fail_next_calls and standin_force_next_failures. */
STANDIN_CONTROL int standin_failures_due(const char* function);
/* How many calls of the function answered as a switch of this part scripted
   them (a success flag, a failure due or a forced failure) since the reset. */
STANDIN_CONTROL int standin_scripted_answers(const char* function);

/* Runs once, unlocked, right after the next call without a buffer of a sized
   query (GetDefaultPrinterA, GetPrinterA, EnumJobsA, GetJobA), before that call
   returns and while its printer handle counts as in use by it; it may change
   the stand-in through this API. NULL removes it. The
   _owned form releases the context once the hook has run or is gone. */
typedef void (*standin_hook)(void* context);
STANDIN_CONTROL void standin_set_between_calls_hook(standin_hook hook, void* context);
STANDIN_CONTROL void standin_set_between_calls_hook_owned(standin_hook hook, void* context,
                                                          standin_release release);

#define STANDIN_MAX_ARGUMENTS 8
/* A platform call as a hook sees it, at its start. */
typedef struct standin_call {
  uint64_t sequence;   /* its place in the journal */
  const char* function;
  int number;          /* 1 for the function's first call since the reset */
  int argument_count;
  uint64_t arguments[STANDIN_MAX_ARGUMENTS]; /* as the call log holds them */
  const char* text;    /* its text argument, NULL for none */
} standin_call;
/* Runs unlocked at the start of a call of the function, before the call acts,
   on the caller's thread: on its nth call since the reset (then it is gone),
   or with nth 0 on every call while it answers nonzero. It may change the
   stand-in through this API. Returns 0 for an unknown function, a NULL hook or
   a negative nth, and then releases nothing. */
typedef int (*standin_call_hook)(void* context, const standin_call* call);
STANDIN_CONTROL int standin_add_call_hook(const char* function, int nth, standin_call_hook hook, void* context,
                                          standin_release release);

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

/* --- journal --- */
/* Whether to keep the journal (off until asked for; a reset keeps the choice):
   it costs every call a record. */
STANDIN_CONTROL void standin_keep_journal(int on);
/* Every platform call in order, the latest 65536 of them since the reset, each
   with its function, its number among that function's calls, its arguments as
   the call log holds them, its text argument in UTF-16 and, once it returned,
   its answer (as a signed 64-bit value; a pointer as its address). GetACP and
   GetCPInfo enter it as every call does, but keep no arguments for
   standin_last_arguments. */
typedef struct standin_journal_record {
  uint64_t sequence;
  const char* function;
  int number;
  int argument_count;
  uint64_t arguments[STANDIN_MAX_ARGUMENTS];
  int has_answer;
  int64_t answer;
} standin_journal_record;
/* The sequence number of the oldest call kept (the next one's when none is). */
STANDIN_CONTROL uint64_t standin_journal_first(void);
/* Calls dropped from the head of the journal since the reset, to keep its size. */
STANDIN_CONTROL uint64_t standin_journal_lost(void);
/* Fills the record of one call; copies at most size units of its text and
   returns their full count, -1 when it has no text, -2 when no such call is kept. */
STANDIN_CONTROL int standin_journal_entry(uint64_t sequence, standin_journal_record* record, uint16_t* text,
                                          int size);

/* --- misuse --- */
/* Whether a test holds the platform. Until the first call of this, nobody
   watches; afterwards a platform call while none holds it is kept (the first
   one since the last take) and reported, and it fails, doing nothing, as a
   forced failure does, without entering the call log or the journal. */
STANDIN_CONTROL void standin_set_held(int held);
/* Takes the first call made while no test held the platform: its function and
   its thread's name; 0 when there was none. */
STANDIN_CONTROL int standin_take_unheld_call(char* function, int function_size, char* thread, int thread_size);
#define STANDIN_REPORT_OPENED 1      /* OpenPrinterA handed out handle for printer */
#define STANDIN_REPORT_CLOSED 2      /* ClosePrinter took handle back */
#define STANDIN_REPORT_SPENT 3       /* function was called with a handle closed before */
#define STANDIN_REPORT_OVERLAP 4     /* function was called with a handle that another thread's call is using */
#define STANDIN_REPORT_NOT_HELD 5    /* function was called while no test held the platform */
#define STANDIN_REPORT_LATE 6        /* function was called, while a test held the platform, from a thread not its */
/* Told on the calling thread, with no stand-in lock held; printer may be NULL. */
typedef void (*standin_report)(void* context, int kind, const char* function, uint32_t handle, const char* printer);
/* NULL: nobody is told, and nothing watches printer handles for misuse. A reset keeps it. */
STANDIN_CONTROL void standin_set_reporter(standin_report reporter, void* context);
/* Whether the calling thread's calls are the holder's: nonzero when they
   are. Asked, with no stand-in lock held, at a thread's first call while a
   test holds the platform, and again after each standin_new_turn. A call that
   is not the holder's is reported (STANDIN_REPORT_LATE) and fails as a call
   while none holds the platform does. NULL: every call is the holder's. */
typedef int (*standin_owner)(void* context);
STANDIN_CONTROL void standin_set_owner(standin_owner owner, void* context);
/* Forgets every thread's answer of the owner: the holder or its threads changed. */
STANDIN_CONTROL void standin_new_turn(void);

/* --- window manager --- */
/* Top-level windows in creation order. Handle numbers have their top bit set,
   are never 0 nor 0xFFFF, and are not reused until the next reset. The
   platform's functions take these meanings:
   - FindWindowA: the first window whose class (without regard to case) and
     text (exact) match; a NULL class or text matches any. The empty class name
     is a class like any other.
   - GetWindowTextA: copies at most nMaxCount - 1 bytes and a zero, and answers
     the count copied; for a handle that names no window, or no room, the
     buffer is left untouched and the answer is 0. A window of another process
     whose text does not fit comes as that platform hands it over: the whole
     characters that fit nMaxCount bytes, the bytes after them left as they
     were, a zero at the last byte even if it ends a character, and the answer
     counts up to the first zero.
   - SendMessageA: the window's answer function gives the answer; without one
     the window answers as the platform's default window procedure does:
     WM_GETTEXTLENGTH its text's length in bytes of the current code page,
     WM_CLOSE destroys it, anything else (WM_GETTEXT and WM_SETTEXT among them,
     whose lParam is never read) 0. A handle that names no window (0 among them)
     answers 0. 0xFFFF reaches every window in creation order and answers 0.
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
/* answer NULL restores the default window procedure. The _owned form releases
   the context once nothing can call the answer any more; when it answers 0 (no
   such window) it releases nothing. */
STANDIN_CONTROL int standin_set_window_answer(uint32_t hwnd, standin_window_answer answer, void* context);
STANDIN_CONTROL int standin_set_window_answer_owned(uint32_t hwnd, standin_window_answer answer, void* context,
                                                    standin_release release);
/* Hands a message to a window as if it were sent, without entering the call
   log: its answer or the default window procedure. 0 with *found 0 when the
   handle names no window. */
STANDIN_CONTROL int32_t standin_deliver(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam, int* found);
/* 1 when the handle names a window now. */
STANDIN_CONTROL int standin_window_exists(uint32_t hwnd);

/* Takes the oldest posted message: 1 with its values, or 0 when none is queued.
   Any pointer may be NULL. */
STANDIN_CONTROL int standin_take_posted(uint32_t* hwnd, uint32_t* msg, uint32_t* wparam, int32_t* lparam);
STANDIN_CONTROL int standin_posted_count(void);

#ifdef __cplusplus
}
#endif

#endif
