/* Prints what this Wine actually answers for the spooler and window calls
 * the libraries rely on, so that tests are written against facts.
 * Build: i686-w64-mingw32-gcc -O0 -o probe.exe probe.c -lwinspool
 * Run under the fixture: wine-run probe.exe [MODE...]; no mode = print window.
 *   print            spooler calls, a document held open while jobs are asked
 *   print-risky      also SetJobA level 1 with no info (crashes this Wine)
 *   window           window lookup, text and message calls in one process
 *   serve / client   the same across two processes (start serve first)
 *   hold-job / peek-job=N   is a job visible from another process?
 *   broadcast-send   plain SendMessageA to HWND_BROADCAST
 *   exit=N, exitprocess=N, crash, stderr, args ...   exit code and I/O checks */
#include <windows.h>
#include <winspool.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>

/* Flushes after each line, so that everything printed so far survives if the next call crashes or
   hangs. The format must be a string literal, since the newline is joined to it, and at least one
   argument must follow it. */
#define SHOW(fmt, ...) do { printf(fmt "\n", __VA_ARGS__); fflush(stdout); } while (0)

/* Asks for the size first and then for the job itself, and prints both answers. The last argument
   only labels the output, so that the same job can be followed through its states. */
static void show_job(HANDLE h, DWORD id, const char *when)
{
    /* A marker that no real size is expected to equal: if it is printed unchanged, the call did
       not write the size at all, which is a different answer from writing 0. */
    DWORD needed = 0xDEADBEEF;
    /* A call that succeeds may leave the last error as it was. Clearing it first means that a
       value printed below comes from this call and not from an earlier one. */
    SetLastError(0);
    BOOL ok = GetJobA(h, id, 1, NULL, 0, &needed);
    DWORD err = GetLastError();
    SHOW("GetJobA(level1,size0) %s: ret=%d needed=%lu err=%lu", when, ok, needed, err);
    /* Without a usable size there is nothing more to ask. The upper bound keeps a senseless answer
       from turning into a huge allocation. */
    if (needed == 0 || needed == 0xDEADBEEF || needed > 65536) return;
    BYTE *buf = calloc(1, needed);
    DWORD needed2 = 0;
    SetLastError(0);
    ok = GetJobA(h, id, 1, buf, needed, &needed2);
    err = GetLastError();
    JOB_INFO_1A *ji = (JOB_INFO_1A *)buf;
    SHOW("GetJobA(level1,full) %s: ret=%d needed=%lu err=%lu", when, ok, needed2, err);
    if (ok) {
        SHOW("  JobId=%lu pPrinterName=%s pMachineName=%s pUserName=%s pDocument=%s pDatatype=%s pStatus=%s",
             ji->JobId, ji->pPrinterName ? ji->pPrinterName : "(null)",
             ji->pMachineName ? ji->pMachineName : "(null)",
             ji->pUserName ? ji->pUserName : "(null)",
             ji->pDocument ? ji->pDocument : "(null)",
             ji->pDatatype ? ji->pDatatype : "(null)",
             ji->pStatus ? ji->pStatus : "(null)");
        SHOW("  Status=0x%lx Priority=%lu Position=%lu TotalPages=%lu PagesPrinted=%lu",
             ji->Status, ji->Priority, ji->Position, ji->TotalPages, ji->PagesPrinted);
    }
    /* The strings of the job record lie inside this block, so it can be released only after they
       are printed. */
    free(buf);
}

/* Makes three calls: with no buffer, with exactly the size asked for, and with one byte less.
   Together they show how the size is reported and whether it is enforced. */
static void show_printer2(HANDLE h, const char *label)
{
    DWORD needed = 0xDEADBEEF;
    SetLastError(0);
    BOOL ok = GetPrinterA(h, 2, NULL, 0, &needed);
    DWORD err = GetLastError();
    SHOW("GetPrinterA(%s,level2,size0): ret=%d needed=%lu err=%lu", label, ok, needed, err);
    /* The shift binds tighter than the comparison, so the limit is 1048576 bytes. */
    if (needed == 0 || needed == 0xDEADBEEF || needed > 1 << 20) return;
    BYTE *buf = calloc(1, needed);
    DWORD needed2 = 0;
    SetLastError(0);
    ok = GetPrinterA(h, 2, buf, needed, &needed2);
    err = GetLastError();
    PRINTER_INFO_2A *pi = (PRINTER_INFO_2A *)buf;
    SHOW("GetPrinterA(%s,level2,full): ret=%d needed=%lu err=%lu", label, ok, needed2, err);
    if (ok)
        SHOW("  pPrinterName=%s pPortName=%s pDriverName=%s pShareName=%s pLocation=%s pComment=%s Attributes=0x%lx Status=0x%lx cJobs=%lu Priority=%lu",
             pi->pPrinterName ? pi->pPrinterName : "(null)",
             pi->pPortName ? pi->pPortName : "(null)",
             pi->pDriverName ? pi->pDriverName : "(null)",
             pi->pShareName ? pi->pShareName : "(null)",
             pi->pLocation ? pi->pLocation : "(null)",
             pi->pComment ? pi->pComment : "(null)",
             pi->Attributes, pi->Status, pi->cJobs, pi->Priority);
    /* One byte short: does it still refuse? */
    SetLastError(0);
    /* The block still has its full size; only the stated size is smaller. The second size variable
       shows whether the refusal names the full size again. */
    ok = GetPrinterA(h, 2, buf, needed - 1, &needed2);
    err = GetLastError();
    SHOW("GetPrinterA(%s,level2,size-1): ret=%d needed=%lu err=%lu", label, ok, needed2, err);
    free(buf);
}

/* Follows one print job from start to end on the default printer and repeats the same questions at
   each stage: idle, document open, after each job command, and after the end. The order matters,
   because each stage depends on the state that the calls before it left in the spooler. */
static void probe_print(int risky)
{
    SHOW("GetACP=%u GetOEMCP=%u", GetACP(), GetOEMCP());

    DWORD size = 0;
    SetLastError(0);
    BOOL ok = GetDefaultPrinterA(NULL, &size);
    DWORD err = GetLastError();
    SHOW("GetDefaultPrinterA(NULL,0): ret=%d size=%lu err=%lu", ok, size, err);
    char name[512];
    memset(name, 'X', sizeof name);
    /* The call writes to its size argument, so it gets a copy. The first answer is still needed
       for the call that is one byte short. */
    DWORD size2 = size;
    SetLastError(0);
    ok = GetDefaultPrinterA(name, &size2);
    err = GetLastError();
    /* The name is printed only on success; after a refusal the buffer may still be all X, with no
       terminator to stop at. */
    SHOW("GetDefaultPrinterA(buf,%lu): ret=%d size=%lu err=%lu name=%s strlen=%u", size, ok, size2, err,
         ok ? name : "-", ok ? (unsigned)strlen(name) : 0);
    if (size > 1) {
        char small[512];
        memset(small, 'X', sizeof small);
        /* One byte too few on purpose. In the output, buf0=0x58 is the X of the fill and means
           that the refused call left the start of the buffer alone. */
        DWORD s3 = size - 1;
        SetLastError(0);
        BOOL ok3 = GetDefaultPrinterA(small, &s3);
        err = GetLastError();
        SHOW("GetDefaultPrinterA(buf,%lu-1): ret=%d size=%lu err=%lu buf0=0x%02x", size, ok3, s3, err,
             (unsigned char)small[0]);
    }
    SetLastError(0);
    ok = GetDefaultPrinterA(NULL, NULL);
    err = GetLastError();
    SHOW("GetDefaultPrinterA(NULL,NULL): ret=%d err=%lu", ok, err);

    /* What printers does the prefix see at all? */
    DWORD enNeeded = 0, enCount = 0;
    /* The first call only asks for the size, and the second fills a block of that size. If no size
       is named, the count printed below is the one from this first call. */
    EnumPrintersA(PRINTER_ENUM_LOCAL, NULL, 4, NULL, 0, &enNeeded, &enCount);
    if (enNeeded) {
        BYTE *eb = calloc(1, enNeeded);
        if (EnumPrintersA(PRINTER_ENUM_LOCAL, NULL, 4, eb, enNeeded, &enNeeded, &enCount)) {
            PRINTER_INFO_4A *p4 = (PRINTER_INFO_4A *)eb;
            for (DWORD i = 0; i < enCount; i++) SHOW("EnumPrintersA[%lu]=%s", i, p4[i].pPrinterName);
        }
        free(eb);
    }
    SHOW("EnumPrintersA count=%lu", enCount);

    /* The marker shows whether a failing open overwrites the handle or leaves it as it was. The
       same is done for each of the opens below. */
    HANDLE h = (HANDLE)0xDEADBEEF;
    SetLastError(0);
    ok = OpenPrinterA(name, &h, NULL);
    err = GetLastError();
    SHOW("OpenPrinterA(default): ret=%d handle=%p err=%lu", ok, h, err);

    HANDLE hu = (HANDLE)0xDEADBEEF;
    SetLastError(0);
    BOOL oku = OpenPrinterA("No_Such_Printer_Here", &hu, NULL);
    err = GetLastError();
    SHOW("OpenPrinterA(unknown): ret=%d handle=%p err=%lu", oku, hu, err);

    HANDLE h2 = (HANDLE)0xDEADBEEF;
    SetLastError(0);
    BOOL ok2 = OpenPrinterA("Bridge_Second", &h2, NULL);
    err = GetLastError();
    SHOW("OpenPrinterA(Bridge_Second): ret=%d handle=%p err=%lu", ok2, h2, err);

    HANDLE hn = (HANDLE)0xDEADBEEF;
    SetLastError(0);
    BOOL okn = OpenPrinterA(NULL, &hn, NULL);
    err = GetLastError();
    SHOW("OpenPrinterA(NULL name): ret=%d handle=%p err=%lu", okn, hn, err);
    if (okn) ClosePrinter(hn);

    /* Zero and a number that was never opened are tried apart, since they may be refused with
       different error codes. */
    SetLastError(0);
    BOOL c0 = ClosePrinter(0);
    err = GetLastError();
    SHOW("ClosePrinter(0): ret=%d err=%lu", c0, err);
    SetLastError(0);
    c0 = ClosePrinter((HANDLE)0x12345678);
    err = GetLastError();
    SHOW("ClosePrinter(0x12345678): ret=%d err=%lu", c0, err);

    /* Still the result of opening the default printer. The calls in between store theirs in other
       variables for this reason, and a new call placed there must do the same. */
    if (!ok) return;
    show_printer2(h, "default");
    show_printer2(0, "handle0");
    if (ok2) show_printer2(h2, "second");

    /* Enumerate jobs with nothing printing. */
    DWORD needed = 0xDEADBEEF, returned = 0xDEADBEEF;
    SetLastError(0);
    /* Asks for one job from position 0 with no buffer. This is the idle answer, to be compared
       with the same call while a document is open and after it has ended. */
    BOOL ej = EnumJobsA(h, 0, 1, 1, NULL, 0, &needed, &returned);
    err = GetLastError();
    SHOW("EnumJobsA(idle,size0): ret=%d needed=%lu returned=%lu err=%lu", ej, needed, returned, err);

    DOC_INFO_1A di;
    di.pDocName = "Probe Document";
    di.pOutputFile = NULL;
    di.pDatatype = "RAW";
    SetLastError(0);
    /* The returned number identifies the job in all the calls below. The document stays open until
       EndDocPrinter, so the job is asked about while it is still being written. */
    DWORD job = StartDocPrinterA(h, 1, (LPBYTE)&di);
    err = GetLastError();
    SHOW("StartDocPrinterA: job=%lu err=%lu", job, err);
    SetLastError(0);
    ok = StartPagePrinter(h);
    SHOW("StartPagePrinter: ret=%d err=%lu", ok, GetLastError());
    DWORD written = 0;
    SetLastError(0);
    ok = WritePrinter(h, "hello\n", 6, &written);
    SHOW("WritePrinter: ret=%d written=%lu err=%lu", ok, written, GetLastError());

    needed = 0xDEADBEEF; returned = 0xDEADBEEF;
    SetLastError(0);
    ej = EnumJobsA(h, 0, 1, 1, NULL, 0, &needed, &returned);
    err = GetLastError();
    SHOW("EnumJobsA(busy,size0): ret=%d needed=%lu returned=%lu err=%lu", ej, needed, returned, err);
    {
        static BYTE big[8192];
        needed = 0xDEADBEEF; returned = 0xDEADBEEF;
        SetLastError(0);
        /* Offers a large fixed buffer instead of asking for the size, so a job would be seen here
           even if the size query above reported nothing. */
        ej = EnumJobsA(h, 0, 1, 1, big, sizeof big, &needed, &returned);
        err = GetLastError();
        SHOW("EnumJobsA(busy,8192): ret=%d needed=%lu returned=%lu err=%lu", ej, needed, returned, err);
        if (ej && returned) SHOW("  first JobId=%lu", ((JOB_INFO_1A *)big)->JobId);
    }
    show_printer2(h, "default,busy");

    show_job(h, job, "busy");
    /* An id far from the real one stands for a job that does not exist. The next call has a real
       id but no printer, so the two kinds of refusal can be told apart. */
    show_job(h, job + 1000, "unknown-id");
    show_job(0, job, "handle0");

    /* CANCEL comes last because it may end the job that the other commands need. The entries 99,
       -1 and 0 show what is answered to numbers that are not job commands; -1 is passed as
       0xFFFFFFFF. */
    static const struct { DWORD cmd; const char *name; } cmds[] = {
        { JOB_CONTROL_PAUSE, "PAUSE(1)" }, { JOB_CONTROL_RESUME, "RESUME(2)" },
        { 99, "99" }, { (DWORD)-1, "-1" }, { 0, "0" },
        { JOB_CONTROL_CANCEL, "CANCEL(3)" },
    };
    for (size_t i = 0; i < sizeof cmds / sizeof cmds[0]; i++) {
        SetLastError(0);
        BOOL sj = SetJobA(h, job, 0, NULL, cmds[i].cmd);
        err = GetLastError();
        SHOW("SetJobA(job,level0,%s): ret=%d err=%lu", cmds[i].name, sj, err);
        /* The job is read back after each command, because a success result alone does not prove
           that its status changed. */
        show_job(h, job, cmds[i].name);
    }
    SetLastError(0);
    BOOL sj = SetJobA(h, job + 1000, 0, NULL, JOB_CONTROL_PAUSE);
    SHOW("SetJobA(unknown-id,PAUSE): ret=%d err=%lu", sj, GetLastError());
    SetLastError(0);
    sj = SetJobA(0, job, 0, NULL, JOB_CONTROL_PAUSE);
    SHOW("SetJobA(handle0,PAUSE): ret=%d err=%lu", sj, GetLastError());
    if (risky) {
        /* Wine dereferences the missing info here instead of refusing it. */
        SetLastError(0);
        sj = SetJobA(h, job, 1, NULL, JOB_CONTROL_PAUSE);
        SHOW("SetJobA(job,level1,NULL info,PAUSE): ret=%d err=%lu", sj, GetLastError());
    }
    /* The job belongs to the default printer but is addressed through the handle of the second
       one. The answer shows whether the handle has to match or the job id alone decides. */
    if (ok2) {
        SetLastError(0);
        sj = SetJobA(h2, job, 0, NULL, JOB_CONTROL_PAUSE);
        SHOW("SetJobA(other printer's handle,PAUSE): ret=%d err=%lu", sj, GetLastError());
        show_job(h2, job, "via other printer's handle");
    }

    SetLastError(0);
    ok = EndPagePrinter(h);
    SHOW("EndPagePrinter: ret=%d err=%lu", ok, GetLastError());
    SetLastError(0);
    ok = EndDocPrinter(h);
    SHOW("EndDocPrinter: ret=%d err=%lu", ok, GetLastError());
    /* The same id as before, to see whether the job outlives its document. */
    show_job(h, job, "after EndDocPrinter");
    needed = 0xDEADBEEF; returned = 0xDEADBEEF;
    SetLastError(0);
    ej = EnumJobsA(h, 0, 1, 1, NULL, 0, &needed, &returned);
    SHOW("EnumJobsA(after end,size0): ret=%d needed=%lu returned=%lu err=%lu", ej, needed, returned,
         GetLastError());
    show_printer2(h, "default,after end");

    /* A second document: are job ids fresh and growing? */
    di.pDocName = "Probe Document 2";
    /* The record is reused with only the document name changed. Its number is to be compared with
       the first job's. */
    DWORD job2 = StartDocPrinterA(h, 1, (LPBYTE)&di);
    SHOW("StartDocPrinterA(second): job=%lu", job2);
    if (job2) {
        show_job(h, job2, "second busy");
        EndDocPrinter(h);
    }

    SetLastError(0);
    ok = ClosePrinter(h);
    SHOW("ClosePrinter(default): ret=%d err=%lu", ok, GetLastError());
    SetLastError(0);
    /* Closing the same handle twice is intended: it shows what a spent handle gets. */
    ok = ClosePrinter(h);
    SHOW("ClosePrinter(default again): ret=%d err=%lu", ok, GetLastError());
    if (ok2) ClosePrinter(h2);
}

/* Supplies known answers for the message calls. WM_USER + 5 returns the sum of both parameters, so
   40 and 2 must give 42, which proves that both arrive. WM_USER + 3 and + 4 are not handled here
   and go to the default procedure. */
static LRESULT CALLBACK probe_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 1) return (LRESULT)0xFFFFFFFFu;
    if (m == WM_USER + 2) return (LRESULT)0x80000000u;
    if (m == WM_USER + 5) return (LRESULT)(wp + lp);
    return DefWindowProcA(w, m, wp, lp);
}

/* Fills the buffer with X before the call, so that each byte the call writes can be told from one
   it left alone. The limit must be below 8192, because the byte just behind it is read as well. */
static void show_text(HWND w, const char *label, int max)
{
    char buf[8192];
    memset(buf, 'X', sizeof buf);
    SetLastError(0);
    int n = GetWindowTextA(w, buf, max);
    DWORD err = GetLastError();
    /* Stays 1 only if the first max bytes are all still X. With a limit of 0 the loop does not run
       and the answer is 1. */
    int untouched = 1;
    for (int i = 0; i < max; i++)
        if (buf[i] != 'X') { untouched = 0; break; }
    /* Searched with a bound, since a buffer that the call did not touch holds no terminator; the
       output then says nulAt=-1. */
    const char *nul = memchr(buf, 0, sizeof buf);
    char shown[48];
    int k = 0;
    /* Shows at most 40 characters, with a dot for each one that is not printable ASCII, so a long
       title does not flood the line. */
    for (int i = 0; i < max && buf[i] && k < 40; i++)
        shown[k++] = (buf[i] >= 0x20 && buf[i] < 0x7f) ? buf[i] : '.';
    shown[k] = 0;
    /* beyondMax is 0x58 as long as the call kept within its limit. */
    SHOW("GetWindowTextA(%s,max=%d): ret=%d err=%lu untouched=%d buf0=0x%02x nulAt=%d beyondMax=0x%02x text=\"%s\"",
         label, max, n, err, untouched, (unsigned char)buf[0], nul ? (int)(nul - buf) : -1,
         (unsigned char)buf[max], shown);
    /* Matches the exact label only, so the call made before any window exists does not print its
       bytes. Sixteen bytes at three characters each, plus the terminator, fill the 49 characters. */
    if (n > 0 && strcmp(label, "hwnd 0") == 0) {
        char hex[3 * 16 + 1];
        for (int i = 0; i < 16; i++) sprintf(hex + 3 * i, "%02x ", (unsigned char)buf[i]);
        SHOW("  bytes: %s", hex);
    }
}

static void probe_window(void)
{
    /* Asked before this process has created a window, and again with the same limit once it has
       one, in case the answer depends on that. */
    show_text(NULL, "hwnd 0 before any window", 16);
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = probe_proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "ProbeWindowClass";
    SetLastError(0);
    ATOM a = RegisterClassA(&wc);
    SHOW("RegisterClassA: atom=%u err=%lu", a, GetLastError());
    SetLastError(0);
    HWND w = CreateWindowA("ProbeWindowClass", "Probe Title", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                           NULL, NULL, wc.hInstance, NULL);
    SHOW("CreateWindowA: hwnd=%p err=%lu", (void *)w, GetLastError());
    if (!w) return;

    HWND f;
    SetLastError(0);
    /* A null title matches any title. The searches that follow vary one thing at a time: class
       with title, title alone, letter case, a wrong title, an unknown class, and empty strings in
       place of null. */
    f = FindWindowA("ProbeWindowClass", NULL);
    SHOW("FindWindowA(class,NULL): %p match=%d err=%lu", (void *)f, f == w, GetLastError());
    SetLastError(0);
    f = FindWindowA("ProbeWindowClass", "Probe Title");
    SHOW("FindWindowA(class,title): %p match=%d err=%lu", (void *)f, f == w, GetLastError());
    SetLastError(0);
    f = FindWindowA(NULL, "Probe Title");
    SHOW("FindWindowA(NULL,title): %p match=%d err=%lu", (void *)f, f == w, GetLastError());
    SetLastError(0);
    f = FindWindowA("probewindowclass", NULL);
    SHOW("FindWindowA(class lowercase,NULL): %p match=%d err=%lu", (void *)f, f == w, GetLastError());
    SetLastError(0);
    f = FindWindowA("ProbeWindowClass", "Wrong Title");
    SHOW("FindWindowA(class,wrong title): %p err=%lu", (void *)f, GetLastError());
    SetLastError(0);
    f = FindWindowA("No_Such_Class_Probe", NULL);
    SHOW("FindWindowA(unknown class,NULL): %p err=%lu", (void *)f, GetLastError());
    SetLastError(0);
    f = FindWindowA("", NULL);
    SHOW("FindWindowA(\"\",NULL): %p err=%lu", (void *)f, GetLastError());
    SetLastError(0);
    f = FindWindowA("", "Probe Title");
    SHOW("FindWindowA(\"\",title): %p match=%d err=%lu", (void *)f, f == w, GetLastError());
    SetLastError(0);
    f = FindWindowA(NULL, "");
    SHOW("FindWindowA(NULL,\"\"): %p err=%lu", (void *)f, GetLastError());
    SetLastError(0);
    /* With neither class nor title any top-level window fits, so another window than ours is a
       valid answer here. */
    f = FindWindowA(NULL, NULL);
    SHOW("FindWindowA(NULL,NULL): %p isOurs=%d err=%lu", (void *)f, f == w, GetLastError());

    show_text((HWND)0x12345678, "bogus 0x12345678", 16);
    show_text(NULL, "hwnd 0", 16);
    show_text(w, "own window", 64);
    /* The limit includes the terminator: of "Probe Title" a limit of 5 leaves "Prob". A limit of 1
       has room for the terminator alone, and 0 for nothing. */
    show_text(w, "own window", 5);
    show_text(w, "own window", 1);
    show_text(w, "own window", 0);

    char *title = malloc(5001);
    /* The letters repeat every 26 places, so a cut or shifted text can be recognised. Position
       2046, the last that fits into 2048 bytes with a terminator, holds 's', since 2046 % 26 is
       18. */
    for (int i = 0; i < 5000; i++) title[i] = 'a' + i % 26;
    title[5000] = 0;
    SetLastError(0);
    BOOL st = SetWindowTextA(w, title);
    SHOW("SetWindowTextA(5000 chars): ret=%d err=%lu GetWindowTextLengthA=%d", st, GetLastError(),
         GetWindowTextLengthA(w));
    show_text(w, "5000-char title", 2048);
    {
        char buf[2048];
        memset(buf, 'X', sizeof buf);
        int n = GetWindowTextA(w, buf, 2048);
        /* show_text prints only the start, so the whole 2047 bytes are compared here. The last
           byte of the buffer should be the terminator, 0x00. */
        SHOW("  5000-char: first2047Match=%d last=0x%02x", n == 2047 && memcmp(buf, title, 2047) == 0,
             (unsigned char)buf[2047]);
    }
    /* Searches with all 5000 characters, which shows whether the full title is kept and compared.
       The title must not be freed before this. */
    f = FindWindowA(NULL, title);
    SHOW("FindWindowA(NULL,5000-char title): match=%d", f == w);
    free(title);

    /* A title with a byte above 0x7F in the ANSI code page. */
    SetWindowTextA(w, "Caf\xe9");
    {
        char buf[16];
        memset(buf, 'X', sizeof buf);
        /* If the byte passes unchanged, the call returns 4 and the bytes are 43 61 66 e9 00. */
        int n = GetWindowTextA(w, buf, sizeof buf);
        SHOW("GetWindowTextA(\"Caf\\xe9\"): ret=%d bytes=%02x %02x %02x %02x %02x", n,
             (unsigned char)buf[0], (unsigned char)buf[1], (unsigned char)buf[2],
             (unsigned char)buf[3], (unsigned char)buf[4]);
        WCHAR wb[16];
        int nw = GetWindowTextW(w, wb, 16);
        /* The fourth character is read only if the call returned that many, as the array is not
           filled beforehand. In code page 1252 the byte 0xE9 is U+00E9. */
        SHOW("GetWindowTextW: ret=%d wchar3=U+%04X", nw, nw > 3 ? wb[3] : 0);
        f = FindWindowA(NULL, "Caf\xe9");
        SHOW("FindWindowA(NULL,\"Caf\\xe9\"): match=%d", f == w);
    }
    SetWindowTextA(w, "Probe Title");

    LRESULT r;
    SetLastError(0);
    /* A long has 32 bits on Windows, so this answer prints as -1 and the next one as -2147483648;
       the hex form shows the bits themselves. */
    r = SendMessageA(w, WM_USER + 1, 0, 0);
    SHOW("SendMessageA(->0xFFFFFFFF): r=%ld hex=0x%lx err=%lu", (long)r, (unsigned long)r, GetLastError());
    SetLastError(0);
    r = SendMessageA(w, WM_USER + 2, 0, 0);
    SHOW("SendMessageA(->0x80000000): r=%ld hex=0x%lx err=%lu", (long)r, (unsigned long)r, GetLastError());
    r = SendMessageA(w, WM_USER + 5, 40, 2);
    SHOW("SendMessageA(wp+lp 40+2): r=%ld", (long)r);
    r = SendMessageA(w, WM_GETTEXTLENGTH, 0, 0);
    SHOW("SendMessageA(WM_GETTEXTLENGTH): r=%ld", (long)r);

    SetLastError(0);
    /* A posted message waits in this thread's queue and is not handed to the window procedure. It
       is fetched with a filter for this one number, and the second fetch shows that it was removed
       and had no duplicate. */
    BOOL p = PostMessageA(w, WM_USER + 3, 7, 9);
    SHOW("PostMessageA(own,WM_USER+3,7,9): ret=%d err=%lu", p, GetLastError());
    MSG msg;
    memset(&msg, 0, sizeof msg);
    BOOL got = PeekMessageA(&msg, w, WM_USER + 3, WM_USER + 3, PM_REMOVE);
    SHOW("PeekMessageA: ret=%d hwndMatch=%d message=0x%x wParam=%lu lParam=%ld", got, msg.hwnd == w,
         msg.message, (unsigned long)msg.wParam, (long)msg.lParam);
    got = PeekMessageA(&msg, w, WM_USER + 3, WM_USER + 3, PM_REMOVE);
    SHOW("PeekMessageA(again): ret=%d", got);

    SetLastError(0);
    p = PostMessageA((HWND)0x12345678, WM_USER + 3, 0, 0);
    SHOW("PostMessageA(0x12345678): ret=%d err=%lu", p, GetLastError());
    SetLastError(0);
    r = SendMessageA((HWND)0x12345678, WM_USER + 3, 0, 0);
    SHOW("SendMessageA(0x12345678): r=%ld err=%lu", (long)r, GetLastError());

    SetLastError(0);
    /* Posting to a null window puts the message into the calling thread's own queue. It belongs to
       no window, so the fetch below passes -1, which selects such thread messages only. */
    p = PostMessageA(NULL, WM_USER + 4, 11, 12);
    SHOW("PostMessageA(HWND 0): ret=%d err=%lu", p, GetLastError());
    memset(&msg, 0, sizeof msg);
    got = PeekMessageA(&msg, (HWND)-1, 0, 0, PM_REMOVE);
    SHOW("PeekMessageA(thread msgs): ret=%d hwnd=%p message=0x%x wParam=%lu lParam=%ld", got,
         (void *)msg.hwnd, msg.message, (unsigned long)msg.wParam, (long)msg.lParam);
    SetLastError(0);
    r = SendMessageA(NULL, WM_USER + 4, 0, 0);
    SHOW("SendMessageA(HWND 0): r=%ld err=%lu", (long)r, GetLastError());

    /* A registered number is the same in all programs that register the string, while WM_USER
       numbers are private to a window class. Both are broadcast, and the fetches on our own window
       show which of them gets through. */
    UINT reg = RegisterWindowMessageA("ProbeBroadcastMessage");
    SetLastError(0);
    p = PostMessageA(HWND_BROADCAST, reg, 1, 2);
    SHOW("PostMessageA(HWND_BROADCAST,registered): ret=%d err=%lu", p, GetLastError());
    got = PeekMessageA(&msg, w, reg, reg, PM_REMOVE);
    SHOW("PeekMessageA(own window gets broadcast): ret=%d", got);
    SetLastError(0);
    p = PostMessageA(HWND_BROADCAST, WM_USER + 3, 1, 2);
    SHOW("PostMessageA(HWND_BROADCAST,WM_USER+3): ret=%d err=%lu", p, GetLastError());
    got = PeekMessageA(&msg, w, WM_USER + 3, WM_USER + 3, PM_REMOVE);
    SHOW("PeekMessageA(own window gets WM_USER broadcast): ret=%d", got);
    DWORD_PTR res = 0xDEADBEEF;
    SetLastError(0);
    /* A plain send to all windows waits for each of them, so one that does not answer would stop
       the probe. This form gives up on hung windows and after 2000 ms. */
    r = SendMessageTimeoutA(HWND_BROADCAST, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &res);
    SHOW("SendMessageTimeoutA(HWND_BROADCAST,WM_NULL): r=%ld res=0x%lx err=%lu", (long)r,
         (unsigned long)res, GetLastError());
    res = 0xDEADBEEF;
    SetLastError(0);
    r = SendMessageTimeoutA(HWND_BROADCAST, WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 2000, &res);
    SHOW("SendMessageTimeoutA(HWND_BROADCAST,WM_USER+1): r=%ld res=0x%lx err=%lu", (long)r,
         (unsigned long)res, GetLastError());

    SetLastError(0);
    BOOL d = DestroyWindow(w);
    SHOW("DestroyWindow: ret=%d err=%lu", d, GetLastError());
    SetLastError(0);
    f = FindWindowA("ProbeWindowClass", NULL);
    SHOW("FindWindowA(after destroy): %p err=%lu", (void *)f, GetLastError());
    /* From here on the handle is stale on purpose: text, post and send are each tried on a window
       that is gone. */
    show_text(w, "destroyed window", 16);
    SetLastError(0);
    p = PostMessageA(w, WM_USER + 3, 0, 0);
    SHOW("PostMessageA(destroyed): ret=%d err=%lu", p, GetLastError());
    SetLastError(0);
    r = SendMessageA(w, WM_USER + 1, 0, 0);
    SHOW("SendMessageA(destroyed): r=%ld err=%lu", (long)r, GetLastError());
}

/* Another process owns the window in the real use, so the text and message
 * calls are also tried across processes: "serve" owns, "client" asks. */
static LRESULT CALLBACK serve_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 1) return (LRESULT)0xFFFFFFFFu;
    if (m == WM_USER + 2) return (LRESULT)0x80000000u;
    if (m == WM_USER + 3) {
        printf("serve: got posted WM_USER+3 wParam=%lu lParam=%ld\n", (unsigned long)wp, (long)lp);
        fflush(stdout);
        return 0;
    }
    /* The exit code tells the two endings apart: 3 when the timer ran out, 0 when the window was
       closed. WM_CLOSE is left to the default procedure, which destroys the window and so leads to
       the next line. */
    if (m == WM_TIMER) { PostQuitMessage(3); return 0; }
    if (m == WM_DESTROY) { PostQuitMessage(0); return 0; }
    return DefWindowProcA(w, m, wp, lp);
}

static int probe_serve(void)
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = serve_proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "ProbeServeClass";
    RegisterClassA(&wc);
    char *title = malloc(5001);
    /* Capital letters, so that this text cannot be confused with the title of the single-process
       probe. */
    for (int i = 0; i < 5000; i++) title[i] = 'A' + i % 26;
    title[5000] = 0;
    HWND w = CreateWindowA("ProbeServeClass", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                           wc.hInstance, NULL);
    /* The window keeps its own copy of the title. */
    free(title);
    printf("serve: hwnd=%p\n", (void *)w);
    fflush(stdout);
    if (!w) return 1;
    SetTimer(w, 1, 20000, NULL); /* gives up by itself if no client comes */
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
    printf("serve: done %d\n", (int)msg.wParam);
    return (int)msg.wParam;
}

static int probe_client(void)
{
    HWND w = NULL;
    /* Tries for about ten seconds, 100 times with 100 ms between, so the client may be started
       slightly before the window exists. */
    for (int i = 0; i < 100 && !w; i++) {
        w = FindWindowA("ProbeServeClass", NULL);
        if (!w) Sleep(100);
    }
    SHOW("client: FindWindowA(other process class): %p", (void *)w);
    if (!w) return 1;
    DWORD pid = 0;
    /* Two different process ids in the output prove that the calls below really cross a process
       boundary. */
    GetWindowThreadProcessId(w, &pid);
    SHOW("client: other pid=%lu own pid=%lu", pid, GetCurrentProcessId());
    SHOW("client: GetWindowTextLengthA=%d", GetWindowTextLengthA(w));
    char buf[4096];
    memset(buf, 'X', sizeof buf);
    SetLastError(0);
    int n = GetWindowTextA(w, buf, 2048);
    const char *nul = memchr(buf, 0, sizeof buf);
    /* A cut at 2047 characters gives nulAt=2047, buf0=A, buf2046=S and beyond=0x58, the untouched
       fill. */
    SHOW("client: GetWindowTextA(max=2048): ret=%d err=%lu nulAt=%d buf0=%c buf2046=%c beyond=0x%02x", n,
         GetLastError(), nul ? (int)(nul - buf) : -1, buf[0], buf[2046], (unsigned char)buf[2048]);
    memset(buf, 'X', sizeof buf);
    /* Asks the owner's window procedure for the text by message, to compare with what
       GetWindowTextA returns for a window of another process. */
    n = (int)SendMessageA(w, WM_GETTEXT, 2048, (LPARAM)buf);
    nul = memchr(buf, 0, sizeof buf);
    SHOW("client: SendMessageA(WM_GETTEXT,2048): ret=%d nulAt=%d", n, nul ? (int)(nul - buf) : -1);
    LRESULT r = SendMessageA(w, WM_USER + 1, 0, 0);
    SHOW("client: SendMessageA(->0xFFFFFFFF): r=%ld hex=0x%lx", (long)r, (unsigned long)r);
    r = SendMessageA(w, WM_USER + 2, 0, 0);
    SHOW("client: SendMessageA(->0x80000000): r=%ld hex=0x%lx", (long)r, (unsigned long)r);
    DWORD_PTR res = 0;
    /* Here the return value only says whether the call succeeded; the window's answer is in res. */
    r = SendMessageTimeoutA(w, WM_USER + 1, 0, 0, SMTO_ABORTIFHUNG, 2000, &res);
    SHOW("client: SendMessageTimeoutA(->0xFFFFFFFF): r=%ld res=0x%lx", (long)r, (unsigned long)res);
    SetLastError(0);
    BOOL p = PostMessageA(w, WM_USER + 3, 5, 6);
    SHOW("client: PostMessageA(other,WM_USER+3,5,6): ret=%d err=%lu", p, GetLastError());
    /* Gives the other process time to print the posted message before it is told to close. */
    Sleep(200);
    SetLastError(0);
    p = PostMessageA(w, WM_CLOSE, 0, 0);
    SHOW("client: PostMessageA(other,WM_CLOSE): ret=%d err=%lu", p, GetLastError());
    /* A post returns before it is handled, so the window is watched for up to five seconds until
       it is gone. */
    for (int i = 0; i < 50 && IsWindow(w); i++) Sleep(100);
    SHOW("client: IsWindow after close=%d", IsWindow(w));
    memset(buf, 'X', sizeof buf);
    SetLastError(0);
    n = GetWindowTextA(w, buf, 16);
    SHOW("client: GetWindowTextA(gone window): ret=%d err=%lu buf0=0x%02x", n, GetLastError(),
         (unsigned char)buf[0]);
    return 0;
}

/* Is a job seen from another process while it is being written? */
static int probe_hold_job(void)
{
    char name[256];
    DWORD size = sizeof name;
    HANDLE h;
    if (!GetDefaultPrinterA(name, &size) || !OpenPrinterA(name, &h, NULL)) return 1;
    DOC_INFO_1A di = { "Held Document", NULL, "RAW" };
    DWORD job = StartDocPrinterA(h, 1, (LPBYTE)&di);
    DWORD written;
    WritePrinter(h, "held\n", 5, &written);
    SHOW("hold: job=%lu", job);
    /* Keeps the document open for three seconds. The peek mode has to run within that time, with
       the job number printed above. */
    Sleep(3000);
    EndDocPrinter(h);
    ClosePrinter(h);
    return 0;
}

static int probe_peek_job(DWORD id)
{
    char name[256];
    DWORD size = sizeof name;
    HANDLE h;
    if (!GetDefaultPrinterA(name, &size) || !OpenPrinterA(name, &h, NULL)) return 1;
    /* The job is looked up through a handle that this process opened itself; only the number comes
       from the holder. */
    show_job(h, id, "from another process");
    DWORD needed = 0, returned = 0;
    BOOL ej = EnumJobsA(h, 0, 1, 1, NULL, 0, &needed, &returned);
    SHOW("peek: EnumJobsA ret=%d needed=%lu returned=%lu", ej, needed, returned);
    SetLastError(0);
    /* Tries to change the job as well, since being able to read it does not mean that it can be
       controlled from here. */
    BOOL sj = SetJobA(h, id, 0, NULL, JOB_CONTROL_PAUSE);
    SHOW("peek: SetJobA(PAUSE) ret=%d err=%lu", sj, GetLastError());
    ClosePrinter(h);
    return 0;
}

/* Has a mode of its own, outside the default run, because these sends return only after every
   receiving window has answered and can therefore hang. */
static void probe_broadcast_send(void)
{
    SetLastError(0);
    LRESULT r = SendMessageA(HWND_BROADCAST, WM_NULL, 0, 0);
    SHOW("SendMessageA(HWND_BROADCAST,WM_NULL): r=%ld err=%lu", (long)r, GetLastError());
    UINT reg = RegisterWindowMessageA("ProbeBroadcastMessage");
    SetLastError(0);
    r = SendMessageA(HWND_BROADCAST, reg, 0, 0);
    SHOW("SendMessageA(HWND_BROADCAST,registered): r=%ld err=%lu", (long)r, GetLastError());
}

int main(int argc, char **argv)
{
    /* With no arguments this lets the loop run once, and it is cleared at the end of that pass. It
       is tested before each string comparison because there is no argument to compare then. */
    int all = argc < 2;
    for (int i = 1; i < argc || all; i++) {
        const char *what = all ? NULL : argv[i];
        if (all || strcmp(what, "print") == 0) probe_print(0);
        if (!all && strcmp(what, "print-risky") == 0) probe_print(1);
        if (all || strcmp(what, "window") == 0) probe_window();
        if (!all && strcmp(what, "broadcast-send") == 0) probe_broadcast_send();
        if (!all && strcmp(what, "serve") == 0) return probe_serve();
        if (!all && strcmp(what, "hold-job") == 0) return probe_hold_job();
        /* The 9 is the length of the prefix. Base 0 accepts decimal as well as 0x numbers. */
        if (!all && strncmp(what, "peek-job=", 9) == 0) return probe_peek_job(strtoul(what + 9, NULL, 0));
        if (!all && strcmp(what, "client") == 0) return probe_client();
        if (!all && strncmp(what, "exit=", 5) == 0) return (int)strtol(what + 5, NULL, 0);
        /* Ends the process from within instead of returning from main, so both ways of passing on
           an exit code can be checked. */
        if (!all && strncmp(what, "exitprocess=", 12) == 0) ExitProcess((UINT)strtoul(what + 12, NULL, 0));
        /* volatile keeps the compiler from dropping the write, so the fault really happens. */
        if (!all && strcmp(what, "crash") == 0) { volatile int *p = NULL; *p = 1; }
        if (!all && strcmp(what, "stderr") == 0) { fprintf(stderr, "to-stderr\n"); printf("to-stdout\n"); }
        if (!all && strcmp(what, "args") == 0) {
            /* Numbers the arguments from 1 after the mode word, and the brackets make blanks and
               empty arguments visible. The mode then returns, so these words are not taken for
               modes themselves. */
            for (int j = i + 1; j < argc; j++) printf("arg[%d]=<%s>\n", j - i, argv[j]);
            return 0;
        }
        all = 0;
    }
    return 0;
}
