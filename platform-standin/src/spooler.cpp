// The print spooler: printers by name, each with a status word, a comment and
// a queue of jobs; a default printer or none; and the open printer handles.
#include "state.h"

#include <standin_control.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {
namespace {

struct Job {
  uint32_t id;
  std::optional<std::string> document;
  uint32_t status;
};

struct Printer {
  uint32_t status = 0;
  std::string comment;
  std::vector<Job> queue;
};

// Handle numbers have their top bit set, so that a handle that loses or gains
// bits on its way through a Java int cannot go unnoticed.
const uint32_t kFirstHandle = 0x80001000u;
const uint32_t kFirstJobId = 41;
// Written into the handle variable when OpenPrinterA fails: it must not be read.
const uint32_t kUnusedHandle = 0x0BADF00Du;

struct Spooler {
  std::mutex lock;
  std::map<std::string, Printer> printers;
  std::optional<std::string> defaultPrinter;
  std::map<uint32_t, std::string> openHandles;  // "" is the local print server
  uint32_t nextHandle = kFirstHandle;
  uint32_t nextJobId = kFirstJobId;
};

Spooler& spooler() {
  static Spooler s;
  return s;
}

Printer* printerOf(Spooler& s, HANDLE handle) {
  auto open = s.openHandles.find(numberFromHandle(handle));
  if (handle == nullptr || open == s.openHandles.end()) return nullptr;
  auto printer = s.printers.find(open->second);
  return printer == s.printers.end() ? nullptr : &printer->second;
}

const std::string* nameOf(Spooler& s, HANDLE handle) {
  auto open = s.openHandles.find(numberFromHandle(handle));
  return open == s.openHandles.end() ? nullptr : &open->second;
}

Job* findJob(Printer& printer, uint32_t id) {
  for (Job& job : printer.queue) {
    if (job.id == id) return &job;
  }
  return nullptr;
}

// Lays out an answer block: the record at the head, the texts behind it.
class BlockWriter {
 public:
  BlockWriter(LPBYTE block, size_t recordSize) : block_(block), used_(recordSize) {}
  static size_t textSize(const std::optional<std::string>& text) { return text ? text->size() + 1 : 0; }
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

size_t printerInfoSize(const std::string& name, const Printer& p) {
  return sizeof(PRINTER_INFO_2A) + kServer.size() + 1 + name.size() + 1 + kPort.size() + 1 + kDriver.size() + 1 +
         p.comment.size() + 1 + kProcessor.size() + 1 + kDatatype.size() + 1;
}

void writePrinterInfo(LPBYTE block, const std::string& name, const Printer& p) {
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(block);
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

size_t jobInfoSize(const std::string& printer, const Job& job) {
  return sizeof(JOB_INFO_1A) + printer.size() + 1 + kServer.size() + 1 + kUser.size() + 1 +
         BlockWriter::textSize(job.document) + kDatatype.size() + 1;
}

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
  info->Position = position + 1;
}

// The answer of a sized query's call: a call without room names the needed
// size and fails; a call with room gets the record.
enum class Fit { NoRoom, Room };

Fit fit(DWORD needed, LPBYTE block, DWORD size, LPDWORD pcbNeeded) {
  *pcbNeeded = needed;
  return block != nullptr && size >= needed ? Fit::Room : Fit::NoRoom;
}

BOOL finishQuery(bool sizing, BOOL answer) {
  if (sizing) runBetweenCallsHook();
  return answer;
}

}  // namespace

BOOL WINAPI spoolerGetDefaultPrinterA(LPSTR buffer, LPDWORD count) {
  recordCall("GetDefaultPrinterA", {address(buffer), address(count), count ? *count : 0u});
  const bool sizing = buffer == nullptr;
  BOOL answer = FALSE;
  if (count != nullptr) {
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.defaultPrinter) {
      const DWORD needed = static_cast<DWORD>(s.defaultPrinter->size() + 1);
      if (buffer != nullptr && *count >= needed) {
        answer = successFlag("GetDefaultPrinterA");
        if (answer) std::memcpy(buffer, s.defaultPrinter->c_str(), needed);
      }
      // Asked without a buffer, the platform counts the name as it holds it, in UTF-16.
      *count = buffer == nullptr ? static_cast<DWORD>(utf16Length(*s.defaultPrinter) + 1) : needed;
    }
  }
  return finishQuery(sizing, answer);
}

void resetSpooler() {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  s.printers.clear();
  s.defaultPrinter.reset();
  s.openHandles.clear();
  s.nextHandle = kFirstHandle;
  s.nextJobId = kFirstJobId;
}

void recodeSpooler(UINT from, UINT to) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  std::map<std::string, Printer> printers;
  for (auto& [name, printer] : s.printers) {
    printer.comment = recode(printer.comment, from, to);
    for (Job& job : printer.queue) {
      if (job.document) job.document = recode(*job.document, from, to);
    }
    // Two names that the new code page shows alike: the first one keeps it.
    printers.emplace(recode(name, from, to), std::move(printer));
  }
  s.printers = std::move(printers);
  if (s.defaultPrinter) s.defaultPrinter = recode(*s.defaultPrinter, from, to);
  for (auto& open : s.openHandles) open.second = recode(open.second, from, to);
}

}  // namespace standin

using namespace standin;

extern "C" {

BOOL WINAPI OpenPrinterA(LPSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSA defaults) {
  recordCall("OpenPrinterA", {address(name), address(handle), address(defaults)}, name);
  if (handle == nullptr) return FALSE;
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string printer = name ? name : "";
  const BOOL answer = (name == nullptr || s.printers.count(printer)) ? successFlag("OpenPrinterA") : FALSE;
  if (!answer) {
    *handle = handleFromNumber<HANDLE>(kUnusedHandle);
    return FALSE;
  }
  const uint32_t number = s.nextHandle;
  s.nextHandle += 0x10;
  s.openHandles[number] = printer;
  *handle = handleFromNumber<HANDLE>(number);
  return answer;
}

BOOL WINAPI ClosePrinter(HANDLE handle) {
  recordCall("ClosePrinter", {address(handle)});
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  if (handle == nullptr || s.openHandles.count(numberFromHandle(handle)) == 0) return FALSE;
  const BOOL answer = successFlag("ClosePrinter");
  if (answer) s.openHandles.erase(numberFromHandle(handle));
  return answer;
}

BOOL WINAPI GetPrinterA(HANDLE handle, DWORD level, LPBYTE block, DWORD size, LPDWORD needed) {
  recordCall("GetPrinterA", {address(handle), level, address(block), size, address(needed)});
  const bool sizing = block == nullptr;
  BOOL answer = FALSE;
  {
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    Printer* printer = printerOf(s, handle);
    if (printer != nullptr && level == 2 && needed != nullptr) {
      const std::string& name = *nameOf(s, handle);
      if (fit(static_cast<DWORD>(printerInfoSize(name, *printer)), block, size, needed) == Fit::Room) {
        answer = successFlag("GetPrinterA");
        if (answer) writePrinterInfo(block, name, *printer);
      }
    }
  }
  return finishQuery(sizing, answer);
}

BOOL WINAPI EnumJobsA(HANDLE handle, DWORD firstJob, DWORD count, DWORD level, LPBYTE block, DWORD size,
                      LPDWORD needed, LPDWORD returned) {
  recordCall("EnumJobsA",
             {address(handle), firstJob, count, level, address(block), size, address(needed), address(returned)});
  const bool sizing = block == nullptr;
  BOOL answer = FALSE;
  {
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    Printer* printer = printerOf(s, handle);
    if (printer != nullptr && level == 1 && needed != nullptr && returned != nullptr) {
      const std::string& name = *nameOf(s, handle);
      // Positions are unsigned: anything at or past the end holds no job.
      const size_t first = std::min<size_t>(firstJob, printer->queue.size());
      const size_t last = std::min<size_t>(first + count, printer->queue.size());
      size_t total = 0;
      for (size_t i = first; i < last; ++i) total += jobInfoSize(name, printer->queue[i]);
      *returned = 0;
      if (fit(static_cast<DWORD>(total), block, size, needed) == Fit::Room || total == 0) {
        answer = successFlag("EnumJobsA");
        if (answer && total > 0) {
          // All records first, then their texts, as the platform lays them out.
          const size_t n = last - first;
          auto* records = reinterpret_cast<JOB_INFO_1A*>(block);
          BlockWriter w(block, n * sizeof(JOB_INFO_1A));
          for (size_t i = 0; i < n; ++i) {
            writeJobInfo(&records[i], w, name, printer->queue[first + i], static_cast<DWORD>(first + i));
          }
          *returned = static_cast<DWORD>(n);
        }
      }
    }
  }
  return finishQuery(sizing, answer);
}

BOOL WINAPI GetJobA(HANDLE handle, DWORD jobId, DWORD level, LPBYTE block, DWORD size, LPDWORD needed) {
  recordCall("GetJobA", {address(handle), jobId, level, address(block), size, address(needed)});
  const bool sizing = block == nullptr;
  BOOL answer = FALSE;
  {
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    Printer* printer = printerOf(s, handle);
    Job* job = printer ? findJob(*printer, jobId) : nullptr;
    if (job != nullptr && level == 1 && needed != nullptr) {
      const std::string& name = *nameOf(s, handle);
      if (fit(static_cast<DWORD>(jobInfoSize(name, *job)), block, size, needed) == Fit::Room) {
        answer = successFlag("GetJobA");
        const auto position = static_cast<DWORD>(job - printer->queue.data());
        BlockWriter w(block, sizeof(JOB_INFO_1A));
        if (answer) writeJobInfo(reinterpret_cast<JOB_INFO_1A*>(block), w, name, *job, position);
      }
    }
  }
  return finishQuery(sizing, answer);
}

BOOL WINAPI SetJobA(HANDLE handle, DWORD jobId, DWORD level, LPBYTE record, DWORD command) {
  recordCall("SetJobA", {address(handle), jobId, level, address(record), command});
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  Printer* printer = printerOf(s, handle);
  Job* job = printer ? findJob(*printer, jobId) : nullptr;
  if (job == nullptr || level != 0 || record != nullptr) return FALSE;
  if (command < JOB_CONTROL_PAUSE || command > JOB_CONTROL_DELETE) return FALSE;
  const BOOL answer = successFlag("SetJobA");  // 0: the caller may not give this command
  if (!answer) return FALSE;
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
      printer->queue.erase(printer->queue.begin() + (job - printer->queue.data()));
      break;
  }
  return answer;
}

// --- control ---

void standin_add_printer(const char* name, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  s.printers[name].status = status;
}

int standin_remove_printer(const char* name) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.printers.erase(name) ? 1 : 0;
}

int standin_set_printer_status(const char* name, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(name);
  if (it == s.printers.end()) return 0;
  it->second.status = status;
  return 1;
}

int standin_set_printer_comment(const char* name, const char* comment) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(name);
  if (it == s.printers.end()) return 0;
  it->second.comment = comment ? comment : "";
  return 1;
}

void standin_set_default_printer(const char* name) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  if (name == nullptr) {
    s.defaultPrinter.reset();
  } else {
    s.defaultPrinter = std::string(name);
  }
}

int standin_add_job_with_id(const char* printer, uint32_t id, const char* document, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  if (it == s.printers.end() || id == 0 || findJob(it->second, id) != nullptr) return 0;
  Job job{id, std::nullopt, status};
  if (document != nullptr) job.document = std::string(document);
  it->second.queue.push_back(job);
  return 1;
}

uint32_t standin_add_job(const char* printer, const char* document, uint32_t status) {
  uint32_t id;
  {
    Spooler& s = spooler();
    std::lock_guard<std::mutex> guard(s.lock);
    id = s.nextJobId++;
  }
  return standin_add_job_with_id(printer, id, document, status) ? id : 0;
}

int standin_remove_job(const char* printer, uint32_t id) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr) return 0;
  it->second.queue.erase(it->second.queue.begin() + (job - it->second.queue.data()));
  return 1;
}

int standin_set_job_document(const char* printer, uint32_t id, const char* document) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr) return 0;
  job->document = document ? std::optional<std::string>(document) : std::nullopt;
  return 1;
}

int standin_set_job_status(const char* printer, uint32_t id, uint32_t status) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (job == nullptr) return 0;
  job->status = status;
  return 1;
}

int standin_job_document(const char* printer, uint32_t id, char* buffer, int size) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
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

uint32_t standin_job_status(const char* printer, uint32_t id, int* found) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  Job* job = it == s.printers.end() ? nullptr : findJob(it->second, id);
  if (found != nullptr) *found = job != nullptr;
  return job ? job->status : 0xFFFFFFFFu;
}

int standin_job_count(const char* printer) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  return it == s.printers.end() ? -1 : static_cast<int>(it->second.queue.size());
}

uint32_t standin_job_at(const char* printer, int position) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.printers.find(printer);
  if (it == s.printers.end() || position < 0 || static_cast<size_t>(position) >= it->second.queue.size()) return 0;
  return it->second.queue[static_cast<size_t>(position)].id;
}

int standin_open_printer_handles(void) {
  Spooler& s = spooler();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.openHandles.size());
}

}  // extern "C"
