#include "state.h"

#include <standin_control.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace standin {
namespace {

struct Call {
  int count = 0;
  std::vector<uint64_t> arguments;
  bool hasText = false;
  std::string text;
};

const char* const kQuestions[] = {"GetACP", "GetCPInfo"};
constexpr size_t kQuestionCount = sizeof kQuestions / sizeof kQuestions[0];

struct Common {
  std::mutex lock;
  std::map<std::string, Call> calls;
  std::atomic<int> questions[kQuestionCount] = {};
  std::map<std::string, BOOL> successFlags;
  std::atomic<bool> anySuccessFlag{false};  // no flag and no failures due: every call succeeds, no lock needed to know
  std::map<std::string, int> failuresDue;
  standin_hook hook = nullptr;
  void* hookContext = nullptr;
};

Common& common() {
  static Common c;
  return c;
}

}  // namespace

void recordCall(const char* function, std::initializer_list<uint64_t> arguments, const char* text) {
  Common& c = common();
  std::lock_guard<std::mutex> guard(c.lock);
  Call& call = c.calls[function];
  ++call.count;
  call.arguments.assign(arguments);
  call.hasText = text != nullptr;
  call.text = text ? text : "";
}

void countQuestion(Question question) {
  common().questions[static_cast<size_t>(question)].fetch_add(1, std::memory_order_relaxed);
}

// The index of a code page question among kQuestions, or kQuestionCount.
size_t questionIndex(const char* function) {
  size_t i = 0;
  while (i < kQuestionCount && std::strcmp(kQuestions[i], function) != 0) ++i;
  return i;
}

BOOL successFlag(const char* function) {
  Common& c = common();
  if (!c.anySuccessFlag.load(std::memory_order_acquire)) return TRUE;
  std::lock_guard<std::mutex> guard(c.lock);
  auto due = c.failuresDue.find(function);
  if (due != c.failuresDue.end() && due->second > 0) {
    --due->second;
    return FALSE;
  }
  auto it = c.successFlags.find(function);
  return it == c.successFlags.end() ? TRUE : it->second;
}

void runBetweenCallsHook() {
  standin_hook hook;
  void* context;
  {
    Common& c = common();
    std::lock_guard<std::mutex> guard(c.lock);
    hook = c.hook;
    context = c.hookContext;
    c.hook = nullptr;
    c.hookContext = nullptr;
  }
  if (hook != nullptr) hook(context);
}

void resetCommon() {
  Common& c = common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.calls.clear();
  for (auto& q : c.questions) q.store(0, std::memory_order_relaxed);
  c.successFlags.clear();
  c.anySuccessFlag.store(false, std::memory_order_release);
  c.failuresDue.clear();
  c.hook = nullptr;
  c.hookContext = nullptr;
}

}  // namespace standin

extern "C" {

void standin_reset(void) {
  standin::resetCommon();
  standin::resetCodePage();
  standin::resetKernel();
  standin::resetSpooler();
  standin::resetWindowManager();
}

void standin_set_success_flag(const char* function, int32_t flag) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.successFlags[function] = flag;
  c.anySuccessFlag.store(true, std::memory_order_release);
}

void standin_fail_next_calls(const char* function, int count) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.failuresDue[function] = count > 0 ? count : 0;
  c.anySuccessFlag.store(true, std::memory_order_release);
}

void standin_set_between_calls_hook(standin_hook hook, void* context) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.hook = hook;
  c.hookContext = context;
}

int standin_call_count(const char* function) {
  standin::Common& c = standin::common();
  const size_t question = standin::questionIndex(function);
  if (question < standin::kQuestionCount) return c.questions[question].load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.calls.find(function);
  return it == c.calls.end() ? 0 : it->second.count;
}

int standin_last_arguments(const char* function, uint64_t* arguments) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.calls.find(function);
  if (it == c.calls.end()) return 0;
  const auto& stored = it->second.arguments;
  int n = static_cast<int>(stored.size() < 8 ? stored.size() : 8);
  for (int i = 0; i < n; ++i) arguments[i] = stored[static_cast<size_t>(i)];
  return n;
}

int standin_last_text(const char* function, char* buffer, int size) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.calls.find(function);
  const bool has = it != c.calls.end() && it->second.hasText;
  const std::string text = has ? it->second.text : std::string();
  if (buffer != nullptr && size > 0) {
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return has ? static_cast<int>(text.size()) : -1;
}

}  // extern "C"
