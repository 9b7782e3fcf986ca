// The window manager: top-level windows by class name and text, each with an
// answer to sent messages, and one queue of posted messages.
#include "state.h"

#include <standin_control.h>

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin {
namespace {

// A test's answer and what it captures: a running send holds it until it
// returns, so a reset or a new answer never frees it under that send.
struct AnswerBox {
  standin_window_answer answer;
  void* context;
  standin_release release;
  ~AnswerBox() {
    if (release != nullptr) release(context);
  }
};

struct Window {
  uint32_t handle;
  std::string className;
  std::string text;
  std::shared_ptr<AnswerBox> answer;
  bool otherProcess = false;
};

struct Posted {
  uint32_t handle;
  uint32_t message;
  uint32_t wParam;
  int32_t lParam;
};

// Handle numbers have their top bit set and are not small counts, so a handle
// that loses or gains bits on its way through a Java int, or one made up by
// counting, names no window.
const uint32_t kFirstWindow = 0x80C40010u;
const uint32_t kWindowStep = 0x10;
const uint32_t kBroadcast = 0xFFFF;

struct WindowManager {
  std::mutex lock;
  std::vector<Window> windows;  // creation order
  std::deque<Posted> posted;    // oldest first
  uint32_t nextHandle = kFirstWindow;
};

WindowManager& windowManager() {
  static WindowManager w;
  return w;
}

// Only a pointer value that fits 32 bits can name a window: a handle widened
// with its sign on the way in names none.
bool fits32(HWND hWnd) { return address(hWnd) <= 0xFFFFFFFFu; }

Window* windowOf(WindowManager& w, uint32_t handle) {
  for (Window& window : w.windows) {
    if (window.handle == handle) return &window;
  }
  return nullptr;
}

Window* windowOf(WindowManager& w, HWND hWnd) { return fits32(hWnd) ? windowOf(w, numberFromHandle(hWnd)) : nullptr; }

bool matches(const char* wanted, const std::string& actual) { return wanted == nullptr || actual == wanted; }
bool classMatches(const char* wanted, const std::string& actual) {
  return wanted == nullptr || sameName(wanted, actual);
}

const UINT kSetText = 0x000C;
const UINT kGetText = 0x000D;
const UINT kGetTextLength = 0x000E;
const UINT kClose = 0x0010;

struct Answer {
  uint32_t handle;
  std::shared_ptr<AnswerBox> answer;
};

// What a window without an answer of the test's does, as the platform's
// default window procedure: its lParam is never read, so WM_GETTEXT and
// WM_SETTEXT answer 0 and touch no memory.
LRESULT defaultAnswer(uint32_t handle, UINT msg) {
  WindowManager& w = windowManager();
  std::shared_ptr<AnswerBox> gone;  // released after the lock
  std::lock_guard<std::mutex> guard(w.lock);
  Window* window = windowOf(w, handle);
  if (window == nullptr) return 0;
  if (msg == kGetTextLength) return static_cast<LRESULT>(window->text.size());
  if (msg == kClose) {
    gone = std::move(window->answer);
    w.windows.erase(w.windows.begin() + (window - w.windows.data()));
  }
  return 0;
}

LRESULT dispatch(const std::vector<Answer>& answers, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  for (const Answer& a : answers) {
    result = a.answer != nullptr ? a.answer->answer(a.handle, msg, static_cast<uint32_t>(wParam),
                                                    static_cast<int32_t>(lParam), a.answer->context)
                                 : defaultAnswer(a.handle, msg);
  }
  return result;
}

uint64_t bits(int32_t value) { return static_cast<uint32_t>(value); }

}  // namespace

void resetWindowManager() {
  WindowManager& w = windowManager();
  std::vector<Window> gone;  // their answers are released after the lock
  std::lock_guard<std::mutex> guard(w.lock);
  gone.swap(w.windows);
  w.posted.clear();
  w.nextHandle = kFirstWindow;
}

void recodeWindowManager(UINT from, UINT to) {
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  for (Window& window : w.windows) {
    window.className = recode(window.className, from, to);
    window.text = recode(window.text, from, to);
  }
}

}  // namespace standin

using namespace standin;

extern "C" {

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  const Entered call("FindWindowA", {address(lpClassName), address(lpWindowName)}, lpClassName);
  if (call.forcedToFail()) return call.answer<HWND>(nullptr);
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  for (const Window& window : w.windows) {
    if (classMatches(lpClassName, window.className) && matches(lpWindowName, window.text)) {
      return call.answer(handleFromNumber<HWND>(window.handle));
    }
  }
  return call.answer<HWND>(nullptr);
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  const Entered call("GetWindowTextA", {address(hWnd), address(lpString), bits(nMaxCount)});
  if (call.forcedToFail()) return call.answer(0);
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  const Window* window = windowOf(w, hWnd);
  // No window, no room: the buffer is left exactly as it was.
  if (window == nullptr || lpString == nullptr || nMaxCount <= 0) return call.answer(0);
  const size_t room = static_cast<size_t>(nMaxCount) - 1;
  if (window->otherProcess && window->text.size() > room) {
    // The text comes converted into all nMaxCount bytes, whole characters as
    // far as they fit; the platform then puts the zero on the last byte, and
    // counts up to the first zero, whatever the caller's buffer held there.
    std::memcpy(lpString, window->text.data(), wholeCharactersWithin(window->text, room + 1));
    lpString[room] = '\0';
    return call.answer(static_cast<int>(std::strlen(lpString)));
  }
  const size_t n = window->text.size() < room ? window->text.size() : room;
  std::memcpy(lpString, window->text.data(), n);
  lpString[n] = '\0';
  return call.answer(static_cast<int>(n));
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  const Entered call("SendMessageA", {address(hWnd), Msg, wParam, bits(lParam)});
  // A forced failure answers as a window gone before the call: 0, the message delivered nowhere.
  if (call.forcedToFail()) return call.answer<LRESULT>(0);
  std::vector<Answer> answers;
  {
    WindowManager& w = windowManager();
    std::lock_guard<std::mutex> guard(w.lock);
    if (address(hWnd) == kBroadcast) {
      for (const Window& window : w.windows) answers.push_back({window.handle, window.answer});
    } else if (const Window* window = windowOf(w, hWnd)) {
      answers.push_back({window->handle, window->answer});
    }
  }
  // Unlocked, so that an answer may use the control API.
  const LRESULT result = dispatch(answers, Msg, wParam, lParam);
  // A broadcast reaches every window, but its answer is 0.
  return call.answer(address(hWnd) == kBroadcast ? 0 : result);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  const Entered call("PostMessageA", {address(hWnd), Msg, wParam, bits(lParam)});
  if (call.forcedToFail()) return call.answer(FALSE);
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  std::vector<uint32_t> targets;
  if (hWnd == nullptr) {
    targets.push_back(0);  // the calling thread's own queue
  } else if (address(hWnd) == kBroadcast) {
    for (const Window& window : w.windows) targets.push_back(window.handle);
  } else if (const Window* window = windowOf(w, hWnd)) {
    targets.push_back(window->handle);
  } else {
    return call.answer(FALSE);
  }
  const BOOL answer = successFlag("PostMessageA");
  if (!answer) return call.answer(FALSE);
  for (uint32_t target : targets) w.posted.push_back({target, Msg, wParam, lParam});
  return call.answer(answer);
}

// --- control ---

uint32_t standin_add_window(const char* class_name, const char* text) {
  if (class_name == nullptr) return 0;
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  const uint32_t handle = w.nextHandle;
  w.nextHandle += kWindowStep;
  w.windows.push_back({handle, class_name, text ? text : "", nullptr, false});
  return handle;
}

int standin_set_window_in_other_process(uint32_t hwnd, int other) {
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  Window* window = windowOf(w, hwnd);
  if (window == nullptr) return 0;
  window->otherProcess = other != 0;
  return 1;
}

int standin_set_window_text(uint32_t hwnd, const char* text) {
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  Window* window = windowOf(w, hwnd);
  if (window == nullptr) return 0;
  window->text = text ? text : "";
  return 1;
}

int standin_destroy_window(uint32_t hwnd) {
  WindowManager& w = windowManager();
  std::shared_ptr<AnswerBox> gone;  // released after the lock
  std::lock_guard<std::mutex> guard(w.lock);
  Window* window = windowOf(w, hwnd);
  if (window == nullptr) return 0;
  gone = std::move(window->answer);
  w.windows.erase(w.windows.begin() + (window - w.windows.data()));
  return 1;
}

int standin_set_window_answer(uint32_t hwnd, standin_window_answer answer, void* context) {
  return standin_set_window_answer_owned(hwnd, answer, context, nullptr);
}

int standin_set_window_answer_owned(uint32_t hwnd, standin_window_answer answer, void* context,
                                    standin_release release) {
  WindowManager& w = windowManager();
  std::shared_ptr<AnswerBox> next;
  {
    std::lock_guard<std::mutex> guard(w.lock);
    Window* window = windowOf(w, hwnd);
    if (window == nullptr) return 0;
    if (answer != nullptr) next.reset(new AnswerBox{answer, context, release});
    next.swap(window->answer);
  }
  // The answer replaced goes with `next`, here, unless a running send still holds it.
  return 1;
}

int32_t standin_deliver(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam, int* found) {
  std::vector<Answer> answers;
  {
    WindowManager& w = windowManager();
    std::lock_guard<std::mutex> guard(w.lock);
    if (const Window* window = windowOf(w, hwnd)) answers.push_back({window->handle, window->answer});
  }
  if (found != nullptr) *found = !answers.empty();
  return static_cast<int32_t>(dispatch(answers, msg, wparam, lparam));
}

int standin_window_exists(uint32_t hwnd) {
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  return windowOf(w, hwnd) != nullptr;
}

int standin_take_posted(uint32_t* hwnd, uint32_t* msg, uint32_t* wparam, int32_t* lparam) {
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  if (w.posted.empty()) return 0;
  const Posted p = w.posted.front();
  w.posted.pop_front();
  if (hwnd != nullptr) *hwnd = p.handle;
  if (msg != nullptr) *msg = p.message;
  if (wparam != nullptr) *wparam = p.wParam;
  if (lparam != nullptr) *lparam = p.lParam;
  return 1;
}

int standin_posted_count(void) {
  WindowManager& w = windowManager();
  std::lock_guard<std::mutex> guard(w.lock);
  return static_cast<int>(w.posted.size());
}

}  // extern "C"
