// The platform calls that each method makes, made straight from C++ with the
// libraries' own sized query: the part of a call's cost that no bridge can
// avoid. bench/run-bench sets these figures beside the Java ones by name.
#include <benchmark/benchmark.h>
#include <standin_control.h>
#include <windows.h>
#include <winspool.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform_calls.h"

namespace {

const char* const kPrinter = "Office";
const char* const kWindowClass = "InvoiceViewerMain";
const int kHandleBatch = 1000;  // as the Java side, so that the spooler holds as many handles
// Posted messages pile up until someone takes them, so postMessage() empties the queue each time
// this many have gone in.
const int kPostBatch = 10000;

// What the timed calls work on, made before the loop starts so that the setup is not timed. A
// benchmark that needs no handle or job calls standard() only for the platform's state.
struct Fixture {
  HANDLE printer = nullptr;
  DWORD job = 0;
  HWND window = nullptr;
};

// The same platform as the Java side's main table.
Fixture standard() {
  // The benchmark library may call a function several times while it settles the number of
  // iterations. Each such call comes through here again, so the old state has to go before the
  // same printer, jobs and window are added.
  standin_reset();
  standin_add_printer(kPrinter, 0x00000400);
  standin_set_default_printer(kPrinter);
  Fixture f;
  // The first job's id is kept for the benchmarks that name a job; the second job is there to be
  // found by position.
  f.job = standin_add_job(kPrinter, "Quarterly report.pdf", 0x00000008);
  standin_add_job(kPrinter, "letter.txt", 0);
  OpenPrinterA(const_cast<LPSTR>(kPrinter), &f.printer, nullptr);
  standin_add_window(kWindowClass, "Invoices - Main view");
  f.window = FindWindowA(kWindowClass, nullptr);
  return f;
}

void drainPosted() {
  // Each call takes one message, and 0 ends the loop. The null pointers say that the message's
  // contents are not wanted.
  while (standin_take_posted(nullptr, nullptr, nullptr, nullptr) != 0) {
  }
}

using benchcalls::defaultPrinter;
using benchcalls::jobAt;
using benchcalls::jobInfo;
using benchcalls::printerInfo;

void getDefaultPrinter(benchmark::State& state) {
  standard();
  for (auto _ : state) {
    BYTE* block = nullptr;
    // The spooler library is loaded, searched and freed again inside this call, so the figure
    // includes that work in every iteration. The result points into the block, which is freed
    // afterwards.
    benchmark::DoNotOptimize(defaultPrinter(block));
    std::free(block);
  }
}

// Opening and closing are timed apart, a batch at a time; the figure per call
// is the items' rate.
void openPrinter(benchmark::State& state) {
  standard();
  std::vector<HANDLE> handles(kHandleBatch);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // One clock reading spans the whole batch, so that the cost of reading the clock is spread
    // over 1000 calls.
    for (HANDLE& h : handles) OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, nullptr);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Closing falls after the elapsed time was taken, so it is not counted; it also keeps the open
    // handles to one batch, however many iterations run.
    for (HANDLE h : handles) ClosePrinter(h);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  // An iteration of 50 microseconds, for example, is 1000 calls of 50 ns each, shown as 20 million
  // items a second.
  state.SetItemsProcessed(state.iterations() * kHandleBatch);
}

void closePrinter(benchmark::State& state) {
  standard();
  std::vector<HANDLE> handles(kHandleBatch);
  for (auto _ : state) {
    // A closed handle cannot be closed again, so each iteration opens a fresh batch before the
    // clock starts.
    for (HANDLE& h : handles) OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, nullptr);
    auto start = std::chrono::steady_clock::now();
    for (HANDLE h : handles) benchmark::DoNotOptimize(ClosePrinter(h));
    auto elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  state.SetItemsProcessed(state.iterations() * kHandleBatch);
}

void getPrinterStatus(benchmark::State& state) {
  Fixture f = standard();
  for (auto _ : state) {
    BYTE* block = printerInfo(f.printer);
    // The field is read while the block still exists, and DoNotOptimize keeps the compiler from
    // dropping a read whose value nobody uses. A failed query puts in 0 instead of following a
    // null pointer.
    benchmark::DoNotOptimize(block != nullptr ? reinterpret_cast<PRINTER_INFO_2A*>(block)->Status : 0);
    std::free(block);
  }
}

void getNumJobs(benchmark::State& state) {
  Fixture f = standard();
  for (auto _ : state) {
    BYTE* block = printerInfo(f.printer);
    benchmark::DoNotOptimize(block != nullptr ? reinterpret_cast<PRINTER_INFO_2A*>(block)->cJobs : 0);
    std::free(block);
  }
}

void getJobID(benchmark::State& state) {
  Fixture f = standard();
  // Position 1 is the second of the two jobs that standard() queues.
  for (auto _ : state) benchmark::DoNotOptimize(jobAt(f.printer, 1));
}

void getJobName(benchmark::State& state) {
  Fixture f = standard();
  for (auto _ : state) {
    BYTE* block = jobInfo(f.printer, f.job);
    // Only the pointer is taken: the name is not copied or converted, since that would be a
    // bridge's work.
    benchmark::DoNotOptimize(block != nullptr ? reinterpret_cast<JOB_INFO_1A*>(block)->pDocument : nullptr);
    std::free(block);
  }
}

void getJobStatus(benchmark::State& state) {
  Fixture f = standard();
  for (auto _ : state) {
    BYTE* block = jobInfo(f.printer, f.job);
    benchmark::DoNotOptimize(block != nullptr ? reinterpret_cast<JOB_INFO_1A*>(block)->Status : 0);
    std::free(block);
  }
}

void setJob(benchmark::State& state) {
  Fixture f = standard();
  for (auto _ : state) benchmark::DoNotOptimize(SetJobA(f.printer, f.job, 0, nullptr, JOB_CONTROL_PAUSE));
}

void findWindow(benchmark::State& state) {
  standard();
  for (auto _ : state) benchmark::DoNotOptimize(FindWindowA(kWindowClass, nullptr));
}

void getWindowText(benchmark::State& state) {
  Fixture f = standard();
  char text[2048];
  for (auto _ : state) {
    text[0] = '\0';
    benchmark::DoNotOptimize(GetWindowTextA(f.window, text, sizeof text));
    // DoNotOptimize above sees only the returned length; this makes the compiler treat the
    // buffer's bytes as used too.
    benchmark::ClobberMemory();
  }
}

void sendMessage(benchmark::State& state) {
  Fixture f = standard();
  WPARAM i = 0;
  // A sent message is answered before the call returns, so nothing is left in a queue and no
  // draining is needed, unlike in postMessage(). The counter gives each call a different wParam.
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(f.window, 0, i++, 0));
}

void postMessage(benchmark::State& state) {
  Fixture f = standard();
  int queued = 0;
  WPARAM i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PostMessageA(f.window, 0x0400, i++, 0));
    // The clock is stopped while the queue is emptied. With 25,000 iterations this happens after
    // 10,000 and after 20,000 messages, and the call behind the loop takes the last 5,000.
    if (++queued == kPostBatch) {
      state.PauseTiming();
      drainPosted();
      queued = 0;
      state.ResumeTiming();
    }
  }
  drainPosted();
}

// The default printer's name and a job's document, `length` bytes long.
void getDefaultPrinterOfLength(benchmark::State& state, int length) {
  standard();
  const std::string name(static_cast<size_t>(length), 'p');
  // This replaces only the default name that standard() set; no printer is added under the long
  // name.
  standin_set_default_printer(name.c_str());
  for (auto _ : state) {
    BYTE* block = nullptr;
    benchmark::DoNotOptimize(defaultPrinter(block));
    std::free(block);
  }
}

void getJobNameOfLength(benchmark::State& state, int length) {
  Fixture f = standard();
  const std::string document(static_cast<size_t>(length), 'p');
  // The new job's own id is used below, not f.job, which still means the short document.
  const DWORD job = standin_add_job(kPrinter, document.c_str(), 0);
  for (auto _ : state) {
    BYTE* block = jobInfo(f.printer, job);
    benchmark::DoNotOptimize(block != nullptr ? reinterpret_cast<JOB_INFO_1A*>(block)->pDocument : nullptr);
    std::free(block);
  }
}

// The job at a position in a queue of 10,000.
void getJobIDAtPosition(benchmark::State& state, int at) {
  standin_reset();
  standin_add_printer(kPrinter, 0);
  // The queue is filled before the loop, so its making is not timed, though it is repeated each
  // time the library calls this function. Positions run from 0 to 9999.
  for (int i = 0; i < 10000; ++i) standin_add_job(kPrinter, ("document " + std::to_string(i) + ".pdf").c_str(), 0);
  HANDLE printer = nullptr;
  OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer, nullptr);
  const auto position = static_cast<DWORD>(at);
  for (auto _ : state) benchmark::DoNotOptimize(jobAt(printer, position));
  ClosePrinter(printer);
}

void registerAll() {
  using Fn = void (*)(benchmark::State&);
  // These run on the library's own clock. The names are what the figures are matched by, so a
  // changed name loses its Java counterpart.
  const std::pair<const char*, Fn> methods[] = {
      {"getDefaultPrinter", getDefaultPrinter}, {"getPrinterStatus", getPrinterStatus},
      {"getNumJobs", getNumJobs},               {"getJobID", getJobID},
      {"getJobName", getJobName},               {"getJobStatus", getJobStatus},
      {"setJob", setJob},                       {"findWindow", findWindow},
      {"getWindowText", getWindowText},         {"sendMessage", sendMessage},
      {"postMessage", postMessage},
  };
  for (const auto& m : methods) benchmark::RegisterBenchmark(m.first, m.second)->Unit(benchmark::kNanosecond);
  // Opening and closing stay out of the table because they report their own time: without
  // UseManualTime the library would not use what SetIterationTime gives it.
  benchmark::RegisterBenchmark("openPrinter", openPrinter)->UseManualTime()->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("closePrinter", closePrinter)->UseManualTime()->Unit(benchmark::kNanosecond);
  for (int length : {16, 64, 256, 1024, 2048, 4096, 16384, 65536}) {
    const std::string n = std::to_string(length);
    // The length is handed through to the function as its second argument and is also part of the
    // name, as in getDefaultPrinter/256.
    benchmark::RegisterBenchmark(("getDefaultPrinter/" + n).c_str(), getDefaultPrinterOfLength, length)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("getJobName/" + n).c_str(), getJobNameOfLength, length)
        ->Unit(benchmark::kNanosecond);
  }
  for (int position : {0, 100, 1000, 5000, 9999}) {
    benchmark::RegisterBenchmark(("getJobID/" + std::to_string(position)).c_str(), getJobIDAtPosition, position)
        ->Unit(benchmark::kNanosecond);
  }
}

}  // namespace

// Registration has to come before the run, which picks from what is registered. Initialize takes
// the library's own options out of argv, so whatever is left is unknown and ends the program with
// 1.
int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
