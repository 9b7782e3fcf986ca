// Prints what each DLL method costs per call next to the same Win32 calls made
// directly, as information from one run: nothing here passes or fails on time.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bound_methods.h"
#include "test_jni_env.h"

namespace {

double nanosecondsPerCall(int calls, const std::function<void()>& call) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0; i < calls / 10; ++i) call();  // warm-up
  QueryPerformanceCounter(&start);
  for (int i = 0; i < calls; ++i) call();
  QueryPerformanceCounter(&end);
  return 1e9 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) / calls;
}

struct Row {
  const char* method;
  int calls;
  std::function<void()> viaDll;
  std::function<void()> direct;
};

LRESULT CALLBACK quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return message == WM_USER ? 1 : DefWindowProcA(window, message, wParam, lParam);
}

TEST(CallCost, PrintDllAgainstDirectCalls) {
  const auto& p = wine::pallomet();
  const auto& k = wine::korrin();
  testsupport::TestJniEnv jni;
  JNIEnv* env = jni.env();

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
  jstring javaName = jni.string(defaultName);
  jstring javaClass = jni.string(c.lpszClassName);

  std::vector<BYTE> block;
  auto sizedGetPrinter = [&] {
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    block.resize(needed);
    GetPrinterA(printer, 2, block.data(), needed, &needed);
  };
  auto defaultPrinter = [&] {
    HMODULE spooler = LoadLibraryA("winspool.drv");
    auto entry = reinterpret_cast<BOOL(WINAPI*)(LPSTR, LPDWORD)>(
        reinterpret_cast<void (*)()>(GetProcAddress(spooler, "GetDefaultPrinterA")));
    DWORD count = 0;
    entry(nullptr, &count);
    std::string name(count, '\0');
    entry(&name[0], &count);
    FreeLibrary(spooler);
  };
  char text[2048];
  MSG m;

  const Row rows[] = {
      {"getDefaultPrinter", 300, [&] { p.getDefaultPrinter(env, nullptr); }, defaultPrinter},
      {"openPrinter+closePrinter", 300,
       [&] { p.closePrinter(env, nullptr, p.openPrinter(env, nullptr, javaName)); },
       [&] {
         HANDLE other = nullptr;
         OpenPrinterA(defaultName, &other, nullptr);
         ClosePrinter(other);
       }},
      {"getPrinterStatus", 300, [&] { p.getPrinterStatus(env, nullptr, h); }, sizedGetPrinter},
      {"getNumJobs", 300, [&] { p.getNumJobs(env, nullptr, h); }, sizedGetPrinter},
      {"findWindow", 5000, [&] { k.findWindow(env, nullptr, javaClass); },
       [&] { FindWindowA(c.lpszClassName, nullptr); }},
      {"getWindowText", 5000, [&] { k.getWindowText(env, nullptr, w); },
       [&] { GetWindowTextA(window, text, sizeof text); }},
      {"sendMessage", 5000, [&] { k.sendMessage(env, nullptr, w, WM_USER, 1, 2); },
       [&] { SendMessageA(window, WM_USER, 1, 2); }},
      {"postMessage (+PeekMessage)", 5000,
       [&] {
         k.postMessage(env, nullptr, w, WM_USER, 1, 2);
         PeekMessageA(&m, window, WM_USER, WM_USER, PM_REMOVE);
       },
       [&] {
         PostMessageA(window, WM_USER, 1, 2);
         PeekMessageA(&m, window, WM_USER, WM_USER, PM_REMOVE);
       }},
  };

  std::printf("\nper-call cost under Wine, one run (information only)\n");
  std::printf("%-28s %12s %12s %8s\n", "method", "DLL ns", "direct ns", "ratio");
  for (const Row& r : rows) {
    const double viaDll = nanosecondsPerCall(r.calls, r.viaDll);
    const double direct = nanosecondsPerCall(r.calls, r.direct);
    std::printf("%-28s %12.0f %12.0f %8.2f\n", r.method, viaDll, direct, viaDll / direct);
  }
  ClosePrinter(printer);
  DestroyWindow(window);
}

}  // namespace
