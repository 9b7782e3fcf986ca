// Prints what each DLL method costs per call next to the same Win32 calls made
// directly, as information from one run: nothing here passes or fails on time.
// Under ctest it runs a few short trials; bench/run-bench sets
// BRIDGE_CALL_COST=full for the figures it prints.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bound_methods.h"
#include "cheap_jni_env.h"
#include "platform_calls.h"

namespace {

using testsupport::CheapJniEnv;

// Nanoseconds per call of `calls` calls of `call(i)`.
double timed(int calls, const std::function<void(int)>& call) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < calls; ++i) call(i);
  QueryPerformanceCounter(&end);
  return 1e9 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) / calls;
}

// One trial of one way: the nanoseconds per call of a round of n calls, with
// whatever the round needs before or after it left out of the time.
using Trial = std::function<double(int n)>;

struct Row {
  const char* method;
  int mostCalls;  // in one round
  Trial viaDll;
  Trial direct;
};

// The number of calls of a round of about `roundNs`, found by doubling; the
// doubling rounds warm both ways up.
int callsPerRound(const Row& r, double roundNs) {
  int n = 1;
  while (n < r.mostCalls) {
    const double perCall = std::min(r.viaDll(n), r.direct(n));
    if (perCall * n >= roundNs / 2) break;
    n = std::min(2 * n, r.mostCalls);
  }
  return n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

LRESULT CALLBACK quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return message == WM_USER ? 1 : DefWindowProcA(window, message, wParam, lParam);
}

TEST(CallCost, PrintDllAgainstDirectCalls) {
  const char* mode = std::getenv("BRIDGE_CALL_COST");
  const bool full = mode != nullptr && std::strcmp(mode, "full") == 0;
  const int trials = full ? 31 : 3;
  const double roundNs = full ? 20e6 : 1e6;

  const auto& p = wine::pallomet();
  const auto& k = wine::korrin();
  CheapJniEnv jni;
  JNIEnv* env = &jni.env;

  WNDCLASSA c{};
  c.lpfnWndProc = quiet;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = "BridgeCallCostWindow";
  RegisterClassA(&c);
  HWND window = CreateWindowA(c.lpszClassName, "Cost", 0, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  const jint w = static_cast<jint>(reinterpret_cast<uintptr_t>(window));

  char defaultName[] = "Bridge_Default";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(defaultName, &printer, nullptr));
  const jint h = static_cast<jint>(reinterpret_cast<uintptr_t>(printer));
  // A job lives under Wine only while its document is open in this process.
  char document[] = "Call cost document";
  char datatype[] = "RAW";
  DOC_INFO_1A doc{document, nullptr, datatype};
  const DWORD job = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  const jint j = static_cast<jint>(job);

  std::vector<jint> handles(1000);
  std::vector<HANDLE> directHandles(handles.size());
  auto openDll = [&](int i) { handles[i] = p.openPrinter(env, nullptr, CheapJniEnv::string(defaultName)); };
  auto openDirect = [&](int i) { OpenPrinterA(defaultName, &directHandles[i], nullptr); };
  auto closeDll = [&](int i) { p.closePrinter(env, nullptr, handles[i]); };
  auto closeDirect = [&](int i) { ClosePrinter(directHandles[i]); };
  auto untimed = [](int n, const std::function<void(int)>& call) {
    for (int i = 0; i < n; ++i) call(i);
  };
  auto each = [](const std::function<void(int)>& call) {
    return [call](int n) { return timed(n, call); };
  };
  auto infoField = [](BYTE* block, DWORD (*field)(BYTE*)) {
    const DWORD value = block != nullptr ? field(block) : 0;
    std::free(block);
    return value;
  };
  DWORD (*status)(BYTE*) = [](BYTE* b) { return reinterpret_cast<PRINTER_INFO_2A*>(b)->Status; };
  DWORD (*jobs)(BYTE*) = [](BYTE* b) { return reinterpret_cast<PRINTER_INFO_2A*>(b)->cJobs; };
  DWORD (*jobStatus)(BYTE*) = [](BYTE* b) { return reinterpret_cast<JOB_INFO_1A*>(b)->Status; };
  DWORD (*jobName)(BYTE*) = [](BYTE* b) {
    const char* name = reinterpret_cast<JOB_INFO_1A*>(b)->pDocument;
    return static_cast<DWORD>(name != nullptr ? name[0] : 0);
  };
  volatile DWORD sink = 0;
  char text[2048];
  MSG m;

  const Row rows[] = {
      {"getDefaultPrinter", 100000, each([&](int) { p.getDefaultPrinter(env, nullptr); }),
       each([&](int) {
         BYTE* block = nullptr;
         benchcalls::defaultPrinter(block);
         std::free(block);
       })},
      {"openPrinter", 1000,
       [&](int n) {
         const double t = timed(n, openDll);
         untimed(n, closeDll);
         return t;
       },
       [&](int n) {
         const double t = timed(n, openDirect);
         untimed(n, closeDirect);
         return t;
       }},
      {"closePrinter", 1000,
       [&](int n) {
         untimed(n, openDll);
         return timed(n, closeDll);
       },
       [&](int n) {
         untimed(n, openDirect);
         return timed(n, closeDirect);
       }},
      {"getPrinterStatus", 100000, each([&](int) { p.getPrinterStatus(env, nullptr, h); }),
       each([&](int) { sink = infoField(benchcalls::printerInfo(printer), status); })},
      {"getNumJobs", 100000, each([&](int) { p.getNumJobs(env, nullptr, h); }),
       each([&](int) { sink = infoField(benchcalls::printerInfo(printer), jobs); })},
      {"getJobID", 100000, each([&](int) { p.getJobID(env, nullptr, h, 0); }),
       each([&](int) { sink = benchcalls::jobAt(printer, 0); })},
      {"getJobName", 100000, each([&](int) { p.getJobName(env, nullptr, h, j); }),
       each([&](int) { sink = infoField(benchcalls::jobInfo(printer, job), jobName); })},
      {"getJobStatus", 100000, each([&](int) { p.getJobStatus(env, nullptr, h, j); }),
       each([&](int) { sink = infoField(benchcalls::jobInfo(printer, job), jobStatus); })},
      {"setJob", 100000, each([&](int) { p.setJob(env, nullptr, h, j, JOB_CONTROL_PAUSE); }),
       each([&](int) { sink = SetJobA(printer, job, 0, nullptr, JOB_CONTROL_PAUSE); })},
      {"findWindow", 100000, each([&](int) { k.findWindow(env, nullptr, CheapJniEnv::string(c.lpszClassName)); }),
       each([&](int) { FindWindowA(c.lpszClassName, nullptr); })},
      {"getWindowText", 100000, each([&](int) { k.getWindowText(env, nullptr, w); }),
       each([&](int) {
         text[0] = '\0';
         GetWindowTextA(window, text, sizeof text);
       })},
      {"sendMessage", 100000, each([&](int i) { k.sendMessage(env, nullptr, w, WM_USER, i, 2); }),
       each([&](int i) { SendMessageA(window, WM_USER, static_cast<WPARAM>(i), 2); })},
      {"postMessage (+PeekMessage)", 100000,
       each([&](int i) {
         k.postMessage(env, nullptr, w, WM_USER, i, 2);
         PeekMessageA(&m, window, WM_USER, WM_USER, PM_REMOVE);
       }),
       each([&](int i) {
         PostMessageA(window, WM_USER, static_cast<WPARAM>(i), 2);
         PeekMessageA(&m, window, WM_USER, WM_USER, PM_REMOVE);
       })},
  };
  const size_t count = sizeof rows / sizeof rows[0];

  // Warm-up and round sizes, then the trials: every row in turn in every trial,
  // the DLL first in one trial and the direct calls first in the next, so that
  // a slow spell of the machine falls on both alike.
  std::vector<int> calls;
  for (const Row& r : rows) calls.push_back(callsPerRound(r, roundNs));
  std::vector<std::vector<double>> dll(count), direct(count);
  for (int t = 0; t < trials; ++t) {
    for (size_t i = 0; i < count; ++i) {
      const int n = calls[i];
      if (t % 2 == 0) {
        dll[i].push_back(rows[i].viaDll(n));
        direct[i].push_back(rows[i].direct(n));
      } else {
        direct[i].push_back(rows[i].direct(n));
        dll[i].push_back(rows[i].viaDll(n));
      }
    }
  }

  // DLL/direct is the median of the ratios of one trial's two rounds, taken
  // moments apart: a spooler that slows down for a few trials cancels out.
  std::printf("\nper-call cost under Wine, median of %d trials (%s run; information only)\n\n", trials,
              full ? "full" : "short");
  std::printf("| method | DLL ns | direct ns | DLL/direct |\n|---|---:|---:|---:|\n");
  for (size_t i = 0; i < count; ++i) {
    std::vector<double> ratios;
    for (int t = 0; t < trials; ++t) ratios.push_back(dll[i][t] / direct[i][t]);
    std::printf("| %s | %.0f | %.0f | %.3f |\n", rows[i].method, median(dll[i]), median(direct[i]), median(ratios));
  }
  EndDocPrinter(printer);
  ClosePrinter(printer);
  DestroyWindow(window);
}

}  // namespace
