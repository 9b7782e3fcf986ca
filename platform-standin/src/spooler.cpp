// The print spooler: printers by name, each with a status word, a comment and
// a queue of jobs; a default printer or none; and the open printer handles.
#include "state.h"

#include <standin_control.h>
#include <winspool.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {
namespace {

struct Job {
  // Unique within one printer's queue, not across printers, and never 0, because standin_add_job
  // and standin_job_at return 0 to mean "no job".
  uint32_t id;
  // No value and an empty text are different states: the first becomes a null pDocument in an
  // answer block, the second a pointer to a lone terminator.
  std::optional<std::string> document;
  uint32_t status;
};

struct Printer {
  std::string name;  // as added; the map's key is its folded form
  uint32_t status = 0;
  std::string comment;
  // Must stay contiguous: a job's position is worked out by subtracting queue.data() from a
  // pointer to the job. The order here is also the order of positions that EnumJobsA reports.
  std::vector<Job> queue;
};

// Handle numbers have their top bit set, so that a handle that loses or gains
// bits on its way through a Java int cannot go unnoticed.
const uint32_t kFirstHandle = 0x80001000u;
const uint32_t kFirstJobId = 41;
// Written into the handle variable when OpenPrinterA fails: it must not be read.
const uint32_t kUnusedHandle = 0x0BADF00Du;

// A handle that OpenPrinterA handed out: the printer's name ("" is the local
// print server), and which thread's calls use it now.
struct HandleRecord {
  // The name as it was spelled when the handle was opened, kept for reports. Lookups go through
  // the key instead.
  std::string printer;
  std::u16string key;  // the printer's key, so that a call on the handle converts nothing
  // Has a meaning only while uses is above 0; it names the thread that entered last.
  pthread_t user{};
  int uses = 0;
};

// Closed handles whose printer the spooler still names in a report.
const size_t kClosedKept = 1024;

// The mutex covers every other field. It is not recursive, so a function that holds it must not
// call another one that locks, and the helpers below that take a Spooler& and return a pointer
// expect the caller to hold it already.
struct Spooler {
  std::mutex lock;
  std::map<std::u16string, Printer> printers;
  std::map<std::u16string, std::string> removed;  // printers removed since the reset
  std::optional<std::string> defaultPrinter;
  std::map<uint32_t, HandleRecord> openHandles;
  // ClosePrinter drops the front entry once kClosedKept entries are held, so a handle closed long
  // ago is still known as spent but no longer has a printer name.
  std::deque<std::pair<uint32_t, std::string>> closed;  // the latest, oldest first
  uint32_t nextHandle = kFirstHandle;
  uint32_t nextJobId = kFirstJobId;
};

// Built on first use, which C++ makes thread-safe for a local static, so no other file's static
// initialisation can reach it too early.
Spooler& spooler() {
  static Spooler s;
  return s;
}

// The pointer leads into the map and stays good only while the printer is in it, so use it under
// the same lock as the lookup. A null name gives null, as does an unknown one.
Printer* printerNamed(Spooler& s, const char* name) {
  if (name == nullptr) return nullptr;
  auto it = s.printers.find(foldedName(name));
  return it == s.printers.end() ? nullptr : &it->second;
}

// Only a pointer value that fits 32 bits can be a handle the spooler gave.
bool fits32(HANDLE handle) { return address(handle) <= 0xFFFFFFFFu; }

// Goes from handle to record to key to printer on each call and stores no pointer in the record. A
// handle therefore outlives the removal of its printer: it yields null from then on, and works
// again if a printer with the same key is added. A handle on the print server carries no printer
// name.
Printer* printerOf(Spooler& s, HANDLE handle) {
  // The width check has to come before the lookup: cut to 32 bits, 0x180001000 would become
  // 0x80001000 and match a handle that was really given out.
  if (handle == nullptr || !fits32(handle)) return nullptr;
  auto open = s.openHandles.find(numberFromHandle(handle));
  if (open == s.openHandles.end()) return nullptr;
  auto printer = s.printers.find(open->second.key);
  return printer == s.printers.end() ? nullptr : &printer->second;
}

// Tells a number that was given out at some time since the reset, open or closed, from one that
// never was. After two opens nextHandle is 0x80001020, so 0x80001010 passes, while 0x80001008 is
// off the step of 0x10 and 0x80001020 is still to come.
bool handedOut(const Spooler& s, uint32_t number) {
  return number >= kFirstHandle && number < s.nextHandle && (number - kFirstHandle) % 0x10 == 0;
}

// Marks a handle in use by this thread for the length of a call, and tells the
// test of a handle closed before, or in use by another thread's call meanwhile.
class HandleUse {
 public:
  HandleUse(Spooler& s, const char* function, HANDLE handle) : s_(s) {
    // With reporting off, number_ stays 0 and the destructor does nothing, so the use counts move
    // only while reporting is on.
    if (!reporting()) return;
    int kind = 0;
    std::string printer;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      const uint32_t number = numberFromHandle(handle);
      // Values that were never handed out are not reported here; the calling function refuses them
      // through its own lookup.
      if (handle == nullptr || !fits32(handle) || !handedOut(s, number)) return;
      auto open = s.openHandles.find(number);
      if (open == s.openHandles.end()) {
        kind = STANDIN_REPORT_SPENT;
        // Leaves the name empty if the handle has already been pushed out of the closed list; the
        // report is made all the same.
        for (const auto& c : s.closed) {
          if (c.first == number) printer = c.second;
        }
      } else {
        HandleRecord& r = open->second;
        // Calls nested on one thread are no overlap: only a count above 0 that belongs to a
        // different thread is one. The count is raised in either case, so each constructor that
        // gets this far is matched by one decrement.
        if (r.uses > 0 && !pthread_equal(r.user, pthread_self())) kind = STANDIN_REPORT_OVERLAP;
        r.user = pthread_self();
        ++r.uses;
        number_ = number;
        printer = r.printer;
      }
    }
    // Made after the block has released the lock, from copies taken inside it, so nothing here
    // refers to a record that another thread might erase.
    if (kind != 0) report(kind, function, numberFromHandle(handle), printer.c_str());
  }
  // Takes the lock itself, so an instance must be declared before the caller's lock_guard or
  // outside its block; destroyed in the other order, it would lock a mutex its own thread still
  // holds.
  ~HandleUse() {
    if (number_ == 0) return;
    std::lock_guard<std::mutex> guard(s_.lock);
    auto open = s_.openHandles.find(number_);
    // The record may be gone, as it is after a successful ClosePrinter. After a reset during the
    // call, the same number may even belong to a new record with a count of 0, which must not drop
    // below it.
    if (open != s_.openHandles.end() && open->second.uses > 0) --open->second.uses;
  }
  HandleUse(const HandleUse&) = delete;
  HandleUse& operator=(const HandleUse&) = delete;

 private:
  Spooler& s_;
  uint32_t number_ = 0;
};


// The pointer leads into the queue's vector, so adding or erasing a job makes it invalid. Null
// when the printer has no job with this id.
Job* findJob(Printer& printer, uint32_t id) {
  for (Job& job : printer.queue) {
    if (job.id == id) return &job;
  }
  return nullptr;
}

// Lays out an answer block: the record at the head, the texts behind it.
class BlockWriter {
 public:
  // Texts start right after recordSize bytes. For several records that is the size of all of them
  // together, so that one writer can serve the whole array.
  BlockWriter(LPBYTE block, size_t recordSize) : block_(block), used_(recordSize) {}
  // Counts exactly what put writes: nothing for an absent text, 1 byte for an empty one, 6 bytes
  // for "a.txt".
  static size_t textSize(const std::optional<std::string>& text) { return text ? text->size() + 1 : 0; }
  // Checks no bounds. The caller must have compared the block's size with the matching size
  // function first, which is why each text put here has to be counted there too.
  LPSTR put(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    LPSTR at = reinterpret_cast<LPSTR>(block_ + used_);
    std::memcpy(at, text->c_str(), text->size() + 1);
    used_ += text->size() + 1;
    return at;
  }

 private:
  LPBYTE block_;
  size_t used_;
};

const std::string kServer = "STANDIN";
const std::string kPort = "FILE:";
const std::string kDriver = "Stand-in Text Driver";
const std::string kProcessor = "winprint";
const std::string kDatatype = "RAW";
const std::string kUser = "bridge";

// Has to list the same seven texts as writePrinterInfo; a text added to only one of them makes the
// needed size wrong. The five fixed texts take 8 + 6 + 21 + 9 + 4 = 48 bytes, so a printer "Lab"
// without a comment needs the record plus 48 + 4 + 1 = 53 bytes.
size_t printerInfoSize(const std::string& name, const Printer& p) {
  return sizeof(PRINTER_INFO_2A) + kServer.size() + 1 + name.size() + 1 + kPort.size() + 1 + kDriver.size() + 1 +
         p.comment.size() + 1 + kProcessor.size() + 1 + kDatatype.size() + 1;
}

void writePrinterInfo(LPBYTE block, const std::string& name, const Printer& p) {
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(block);
  // Fields that are not set below, such as the pointers to a share name or a location, read as
  // null or 0 instead of whatever the caller's buffer held.
  std::memset(info, 0, sizeof *info);
  BlockWriter w(block, sizeof *info);
  info->pServerName = w.put(kServer);
  info->pPrinterName = w.put(name);
  info->pPortName = w.put(kPort);
  info->pDriverName = w.put(kDriver);
  info->pComment = w.put(p.comment);
  info->pPrintProcessor = w.put(kProcessor);
  info->pDatatype = w.put(kDatatype);
  info->Priority = 1;
  info->DefaultPriority = 1;
  info->Status = p.status;
  info->cJobs = static_cast<DWORD>(p.queue.size());
}

// Has to match the texts that writeJobInfo puts. For printer "Lab" and document "a.txt" they take
// 4 + 8 + 7 + 6 + 4 = 29 bytes; without a document, 23.
size_t jobInfoSize(const std::string& printer, const Job& job) {
  return sizeof(JOB_INFO_1A) + printer.size() + 1 + kServer.size() + 1 + kUser.size() + 1 +
         BlockWriter::textSize(job.document) + kDatatype.size() + 1;
}

// The writer comes from the caller because EnumJobsA fills many records from one text area; a
// writer made here would start each job's texts at the same place.
void writeJobInfo(JOB_INFO_1A* info, BlockWriter& w, const std::string& printer, const Job& job, DWORD position) {
  std::memset(info, 0, sizeof *info);
  info->JobId = job.id;
  info->pPrinterName = w.put(printer);
  info->pMachineName = w.put(kServer);
  info->pUserName = w.put(kUser);
  info->pDocument = w.put(job.document);
  info->pDatatype = w.put(kDatatype);
  info->Status = job.status;
  info->Priority = 1;
  // Callers count positions from 0, the record from 1: the head of the queue is reported as 1.
  info->Position = position + 1;
}

// The answer of a sized query's call: a call without room names the needed
// size and fails; a call with room gets the record.
enum class Fit { NoRoom, Room };

// Writes the needed size even when there is room, and a null block counts as no room whatever size
// says. pcbNeeded must not be null; the callers check that first.
Fit fit(DWORD needed, LPBYTE block, DWORD size, LPDWORD pcbNeeded) {
  *pcbNeeded = needed;
  return block != nullptr && size >= needed ? Fit::Room : Fit::NoRoom;
}

// Call it only after the spooler's lock has been released: the hook may change printers or jobs
// through the control functions, which take that lock. It runs after any call without a buffer,
// also one that failed on its handle or level, but not after a forced failure, which returns
// earlier.
BOOL finishQuery(const Entered& call, bool sizing, BOOL answer) {
  if (sizing) runBetweenCallsHook();
  return call.answer(answer);
}

}  // namespace

BOOL WINAPI spoolerGetDefaultPrinterA(LPSTR buffer, LPDWORD count) {
  const Entered call("GetDefaultPrinterA", {address(buffer), address(count), count ? *count : 0u});
  if (call.forcedToFail()) return call.answer(FALSE);
  const bool sizing = buffer == nullptr;
  BOOL answer = FALSE;
  if (count != nullptr) {
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.defaultPrinter) {
      // The bytes a copy takes, terminator included. For a name of 5 bytes that is 4 characters in
      // a double-byte code page, a call without a buffer answers 5 but this is 6, so a buffer of 5
      // fails and the count then says 6.
      const DWORD needed = static_cast<DWORD>(s.defaultPrinter->size() + 1);
      if (buffer != nullptr && *count >= needed) {
        // Asked only once the name would fit, so a call without room fails by itself. A 0 here
        // leaves the buffer untouched.
        answer = successFlag("GetDefaultPrinterA");
        if (answer) std::memcpy(buffer, s.defaultPrinter->c_str(), needed);
      }
      // Asked without a buffer, the platform counts the name as it holds it, in UTF-16.
      *count = buffer == nullptr ? static_cast<DWORD>(utf16Length(*s.defaultPrinter) + 1) : needed;
    }
  }
  return finishQuery(call, sizing, answer);
}

// Numbering starts again as well, so a handle or job id kept from before the reset can equal one
// given out after it.
void resetSpooler() {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  s.printers.clear();
  s.removed.clear();
  s.defaultPrinter.reset();
  s.openHandles.clear();
  s.closed.clear();
  s.nextHandle = kFirstHandle;
  s.nextJobId = kFirstJobId;
}

// Converts every stored text and rebuilds the keys, since folding depends on the code page. Handle
// numbers, use counts, job ids and statuses stay as they are, so open handles go on working across
// the change.
void recodeSpooler(UINT from, UINT to) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  // Filled separately because a map's keys cannot be changed in place. emplace does not overwrite,
  // so of two printers whose new keys are equal, the one earlier in the old key order stays and
  // the other is dropped with its queue.
  std::map<std::u16string, Printer> printers;
  for (auto& entry : s.printers) {
    Printer& printer = entry.second;
    printer.name = recode(printer.name, from, to);
    printer.comment = recode(printer.comment, from, to);
    for (Job& job : printer.queue) {
      if (job.document) job.document = recode(*job.document, from, to);
    }
    // Two names that the new code page shows alike: the first one keeps it.
    printers.emplace(foldedName(printer.name, to), std::move(printer));
  }
  s.printers = std::move(printers);
  std::map<std::u16string, std::string> removed;
  for (auto& entry : s.removed) {
    const std::string name = recode(entry.second, from, to);
    removed.emplace(foldedName(name, to), name);
  }
  s.removed = std::move(removed);
  if (s.defaultPrinter) s.defaultPrinter = recode(*s.defaultPrinter, from, to);
  for (auto& open : s.openHandles) {
    open.second.printer = recode(open.second.printer, from, to);
    // Must use the same folding as the printer map above; with the old key, printerOf would no
    // longer find the printer.
    open.second.key = foldedName(open.second.printer, to);
  }
  for (auto& closed : s.closed) closed.second = recode(closed.second, from, to);
}

}  // namespace standin

using namespace standin;

extern "C" {

BOOL WINAPI OpenPrinterA(LPSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSA defaults) {
  const Entered call("OpenPrinterA", {address(name), address(handle), address(defaults)}, name);
  if (handle == nullptr) return call.answer(FALSE);
  if (call.forcedToFail()) {
    *handle = handleFromNumber<HANDLE>(kUnusedHandle);
    return call.answer(FALSE);
  }
  Spooler& s = spooler();
  std::string printer;
  uint32_t number = 0;
  BOOL answer = FALSE;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // A null name opens the print server and gives a null pointer here too, so the next line has
    // to look at both name and named to tell it from an unknown printer.
    const Printer* named = printerNamed(s, name);
    answer = (name == nullptr || named != nullptr) ? successFlag("OpenPrinterA") : FALSE;
    if (!answer) {
      *handle = handleFromNumber<HANDLE>(kUnusedHandle);
      return call.answer(FALSE);
    }
    printer = named != nullptr ? named->name : "";
    // Each open takes a fresh number and none is used again before a reset. That is what lets
    // HandleUse tell a closed handle from an open one.
    number = s.nextHandle;
    s.nextHandle += 0x10;
    HandleRecord& record = s.openHandles[number];
    record.printer = printer;
    // For the print server the key stays empty, and there is no printer name to fold.
    if (named != nullptr) record.key = foldedName(printer);
    *handle = handleFromNumber<HANDLE>(number);
  }
  report(STANDIN_REPORT_OPENED, "OpenPrinterA", number, printer.c_str());
  return call.answer(answer);
}

BOOL WINAPI ClosePrinter(HANDLE handle) {
  const Entered call("ClosePrinter", {address(handle)});
  if (call.forcedToFail()) return call.answer(FALSE);
  Spooler& s = spooler();
  // Outside the block below, so that its destructor locks only after the guard has let go, on the
  // early returns as well.
  const HandleUse use(s, "ClosePrinter", handle);
  const uint32_t number = numberFromHandle(handle);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto open = fits32(handle) ? s.openHandles.find(number) : s.openHandles.end();
    if (handle == nullptr || open == s.openHandles.end()) return call.answer(FALSE);
    // A 0 leaves the record in place: the handle stays open and can be closed again later.
    if (!successFlag("ClosePrinter")) return call.answer(FALSE);
    if (s.closed.size() == kClosedKept) s.closed.pop_front();
    // Has to come before the erase, which destroys the record the name is copied from.
    s.closed.emplace_back(number, open->second.printer);
    s.openHandles.erase(open);
  }
  report(STANDIN_REPORT_CLOSED, "ClosePrinter", number, nullptr);
  return call.answer(TRUE);
}

BOOL WINAPI GetPrinterA(HANDLE handle, DWORD level, LPBYTE block, DWORD size, LPDWORD needed) {
  const Entered call("GetPrinterA", {address(handle), level, address(block), size, address(needed)});
  if (call.forcedToFail()) return call.answer(FALSE);
  const bool sizing = block == nullptr;
  BOOL answer = FALSE;
  // In use until the call returns: a hook between the calls runs while this thread holds the handle.
  Spooler& s = spooler();
  // Built before the handle is looked up, so use of a spent handle is reported even though the
  // call then fails.
  const HandleUse use(s, "GetPrinterA", handle);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    Printer* printer = printerOf(s, handle);
    if (printer != nullptr && level == 2 && needed != nullptr) {
      const std::string& name = printer->name;
      // Sizing and writing happen under one lock, so the name and comment cannot grow between the
      // measurement and the copy. Between two calls they can, and the second call then names the
      // new size.
      if (fit(static_cast<DWORD>(printerInfoSize(name, *printer)), block, size, needed) == Fit::Room) {
        answer = successFlag("GetPrinterA");
        if (answer) writePrinterInfo(block, name, *printer);
      }
    }
  }
  return finishQuery(call, sizing, answer);
}

BOOL WINAPI EnumJobsA(HANDLE handle, DWORD firstJob, DWORD count, DWORD level, LPBYTE block, DWORD size,
                      LPDWORD needed, LPDWORD returned) {
  const Entered call("EnumJobsA", {address(handle), firstJob, count, level, address(block), size, address(needed),
                                   address(returned)});
  if (call.forcedToFail()) return call.answer(FALSE);
  const bool sizing = block == nullptr;
  BOOL answer = FALSE;
  // In use until the call returns: a hook between the calls runs while this thread holds the handle.
  Spooler& s = spooler();
  const HandleUse use(s, "EnumJobsA", handle);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    Printer* printer = printerOf(s, handle);
    if (printer != nullptr && level == 1 && needed != nullptr && returned != nullptr) {
      const std::string& name = printer->name;
      // Positions are unsigned: anything at or past the end holds no job.
      const size_t first = std::min<size_t>(firstJob, printer->queue.size());
      // With three jobs queued, firstJob 1 and count 10 give first 1 and last 3, so two records.
      // The sum is made in size_t: where that has 64 bits, a count of 0xFFFFFFFF does not wrap
      // round.
      const size_t last = std::min<size_t>(first + count, printer->queue.size());
      size_t total = 0;
      for (size_t i = first; i < last; ++i) total += jobInfoSize(name, printer->queue[i]);
      *returned = 0;
      // fit stands first because it also stores the needed size, which an empty range must get as
      // 0. No jobs in the range is a success even without a block, with returned left at 0.
      if (fit(static_cast<DWORD>(total), block, size, needed) == Fit::Room || total == 0) {
        answer = successFlag("EnumJobsA");
        if (answer && total > 0) {
          // All records first, then their texts, as the platform lays them out.
          const size_t n = last - first;
          auto* records = reinterpret_cast<JOB_INFO_1A*>(block);
          // Starts behind all n records, so the texts of the first job cannot run into the second
          // record.
          BlockWriter w(block, n * sizeof(JOB_INFO_1A));
          for (size_t i = 0; i < n; ++i) {
            writeJobInfo(&records[i], w, name, printer->queue[first + i], static_cast<DWORD>(first + i));
          }
          *returned = static_cast<DWORD>(n);
        }
      }
    }
  }
  return finishQuery(call, sizing, answer);
}

BOOL WINAPI GetJobA(HANDLE handle, DWORD jobId, DWORD level, LPBYTE block, DWORD size, LPDWORD needed) {
  const Entered call("GetJobA", {address(handle), jobId, level, address(block), size, address(needed)});
  if (call.forcedToFail()) return call.answer(FALSE);
  const bool sizing = block == nullptr;
  BOOL answer = FALSE;
  // In use until the call returns: a hook between the calls runs while this thread holds the handle.
  Spooler& s = spooler();
  const HandleUse use(s, "GetJobA", handle);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    Printer* printer = printerOf(s, handle);
    Job* job = printer ? findJob(*printer, jobId) : nullptr;
    if (job != nullptr && level == 1 && needed != nullptr) {
      const std::string& name = printer->name;
      if (fit(static_cast<DWORD>(jobInfoSize(name, *job)), block, size, needed) == Fit::Room) {
        answer = successFlag("GetJobA");
        // Pointer distance from the start of the queue, so a job reports the same position here as
        // through EnumJobsA.
        const auto position = static_cast<DWORD>(job - printer->queue.data());
        BlockWriter w(block, sizeof(JOB_INFO_1A));
        if (answer) writeJobInfo(reinterpret_cast<JOB_INFO_1A*>(block), w, name, *job, position);
      }
    }
  }
  return finishQuery(call, sizing, answer);
}

BOOL WINAPI SetJobA(HANDLE handle, DWORD jobId, DWORD level, LPBYTE record, DWORD command) {
  const Entered call("SetJobA", {address(handle), jobId, level, address(record), command});
  if (call.forcedToFail()) return call.answer(FALSE);
  Spooler& s = spooler();
  const HandleUse use(s, "SetJobA", handle);
  // Declared after the HandleUse, so it is released first on every return.
  std::lock_guard<std::mutex> guard(s.lock);
  Printer* printer = printerOf(s, handle);
  Job* job = printer ? findJob(*printer, jobId) : nullptr;
  if (job == nullptr || level != 0 || record != nullptr) return call.answer(FALSE);
  // The range runs from 1 to 5: pause, resume, cancel, restart, delete. It leaves only cancel and
  // delete for the default branch below; widening it without a new case would make other commands
  // erase the job.
  if (command < JOB_CONTROL_PAUSE || command > JOB_CONTROL_DELETE) return call.answer(FALSE);
  const BOOL answer = successFlag("SetJobA");  // 0: the caller may not give this command
  if (!answer) return call.answer(FALSE);
  switch (command) {
    case JOB_CONTROL_PAUSE:
      job->status |= JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESUME:
      job->status &= ~static_cast<uint32_t>(JOB_STATUS_PAUSED);
      break;
    case JOB_CONTROL_RESTART:
      job->status |= JOB_STATUS_RESTART;
      break;
    default:  // cancel and delete
      // Leaves job dangling, so nothing after the switch may touch it.
      printer->queue.erase(printer->queue.begin() + (job - printer->queue.data()));
      break;
  }
  return call.answer(answer);
}

// --- control ---

void standin_add_printer(const char* name, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::u16string key = foldedName(name);
  // A printer that is already there keeps its first spelling, its comment and its queue; only the
  // status is replaced.
  auto [it, added] = s.printers.try_emplace(key);
  if (added) it->second.name = name;
  it->second.status = status;
  // A printer that is back must not also count as removed, or standin_printer_names would list it
  // twice.
  s.removed.erase(key);
}

// The queue and comment go with the printer. Handles on it stay open but find nothing, and the
// default printer is left as set, even if it was this one.
int standin_remove_printer(const char* name) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(name));
  if (it == s.printers.end()) return 0;
  s.removed[it->first] = it->second.name;
  s.printers.erase(it);
  return 1;
}

// Returns 2 for a printer that exists, 1 for one removed since the reset and 0 for a name not
// known at all.
int standin_printer_known(const char* name) {
  if (name == nullptr) return 0;
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::u16string key = foldedName(name);
  return s.printers.count(key) ? 2 : s.removed.count(key) ? 1 : 0;
}

namespace {
// Returns the full length, not the copied one, so a result of size or more means the text was cut.
// "Lab-1" into a buffer of 4 leaves "Lab" and its terminator and returns 5.
int copied(const std::string& text, char* buffer, int size) {
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}
}  // namespace

int standin_printer_name(const char* name, char* buffer, int size) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  const Printer* printer = printerNamed(s, name);
  return printer == nullptr ? -1 : copied(printer->name, buffer, size);
}

// Each name is followed by a zero byte, with no extra one at the end: "Lab" and "A" make 6 bytes.
// The result is the full length even if the buffer is smaller, and a copy cut short may end inside
// a name with no terminator.
int standin_printer_names(char* buffer, int size) {
  Spooler& s = spooler();
  std::string all;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto& p : s.printers) all.append(p.second.name).push_back('\0');
    for (const auto& r : s.removed) all.append(r.second).push_back('\0');
  }
  if (buffer != nullptr && size > 0) std::memcpy(buffer, all.data(), std::min(all.size(), static_cast<size_t>(size)));
  return static_cast<int>(all.size());
}

// Answers for closed handles too, as long as the closed list holds them, and open tells the two
// apart. Returns -1 for a number in neither place; the print server gives an empty name and so 0.
int standin_handle_printer(uint32_t handle, char* buffer, int size, int* open) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  if (open != nullptr) *open = 0;
  auto it = s.openHandles.find(handle);
  if (it != s.openHandles.end()) {
    if (open != nullptr) *open = 1;
    return copied(it->second.printer, buffer, size);
  }
  for (const auto& c : s.closed) {
    if (c.first == handle) return copied(c.second, buffer, size);
  }
  return -1;
}

int standin_set_printer_status(const char* name, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(name));
  if (it == s.printers.end()) return 0;
  it->second.status = status;
  return 1;
}

int standin_set_printer_comment(const char* name, const char* comment) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(name));
  if (it == s.printers.end()) return 0;
  it->second.comment = comment ? comment : "";
  return 1;
}

// The name is not looked up, so the default may be a printer that does not exist or was removed.
// That lets a test set up such a state.
void standin_set_default_printer(const char* name) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  if (name == nullptr) {
    s.defaultPrinter.reset();
  } else {
    s.defaultPrinter = std::string(name);
  }
}

// Refuses an unknown printer, id 0 and an id already in this printer's queue. It does not move
// nextJobId on.
int standin_add_job_with_id(const char* printer, uint32_t id, const char* document, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  if (it == s.printers.end() || id == 0 || findJob(it->second, id) != nullptr) return 0;
  Job job{id, std::nullopt, status};
  if (document != nullptr) job.document = std::string(document);
  it->second.queue.push_back(job);
  return 1;
}

uint32_t standin_add_job(const char* printer, const char* document, uint32_t status) {
  uint32_t id;
  {
    // The lock covers only the taking of the number and is released before
    // standin_add_job_with_id, which locks the same mutex again.
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    // Used up even if the add then fails: after a try on an unknown printer takes 41, the next job
    // gets 42.
    id = s.nextJobId++;
  }
  return standin_add_job_with_id(printer, id, document, status) ? id : 0;
}

int standin_remove_job(const char* printer, uint32_t id) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr) return 0;
  it->second.queue.erase(it->second.queue.begin() + (job - it->second.queue.data()));
  return 1;
}

int standin_set_job_document(const char* printer, uint32_t id, const char* document) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr) return 0;
  // A null document removes the text, while an empty one keeps a text of length 0.
  job->document = document ? std::optional<std::string>(document) : std::nullopt;
  return 1;
}

int standin_set_job_status(const char* printer, uint32_t id, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr) return 0;
  job->status = status;
  return 1;
}

// Returns -1 both for a missing job and for a job without a document; an empty document gives 0.
// Otherwise it cuts and counts as copied does.
int standin_job_document(const char* printer, uint32_t id, char* buffer, int size) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr || !job->document) return -1;
  const std::string& text = *job->document;
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

// All bits set stands for a missing job, but a test could also set that as a status, so found is
// the sure way to tell.
uint32_t standin_job_status(const char* printer, uint32_t id, int* found) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (found != nullptr) *found = job != nullptr;
  return job ? job->status : 0xFFFFFFFFu;
}

// An unknown or removed printer gives -1, an empty queue 0.
int standin_job_count(const char* printer) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  return it == s.printers.end() ? -1 : static_cast<int>(it->second.queue.size());
}

// Positions count from 0 here, unlike the Position field of a job record. The sign is tested
// before the cast, which would turn -1 into a huge number.
uint32_t standin_job_at(const char* printer, int position) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(foldedName(printer));
  if (it == s.printers.end() || position < 0 || static_cast<size_t>(position) >= it->second.queue.size()) return 0;
  return it->second.queue[static_cast<size_t>(position)].id;
}

// Includes handles whose printer has been removed, since only ClosePrinter and a reset take a
// record out.
int standin_open_printer_handles(void) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.openHandles.size());
}

}  // extern "C"
