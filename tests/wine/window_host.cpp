// A window in a process of its own, for the tests that read text across
// processes: the platform converts another process's window text on a path of
// its own. The window's class is the one argument; the tests set its title
// with SetWindowTextW and end the program with WM_CLOSE.
#include <windows.h>

namespace {

LRESULT CALLBACK hostWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 2) return 2;
  WNDCLASSW c{};
  c.lpfnWndProc = hostWindow;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = argv[1];
  if (RegisterClassW(&c) == 0) return 3;
  if (CreateWindowW(argv[1], L"", 0, 0, 0, 10, 10, nullptr, nullptr, c.hInstance, nullptr) == nullptr) return 4;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
