#include "state.h"

#include <standin_control.h>

#ifndef _WIN32
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {
namespace {

// Every platform function the stand-in has, as Windows spells it. canFail:
// it has a success path that a success flag or a count of failures can turn.
struct Function {
  const char* name;
  bool canFail;
  bool canBeForced;  // the next calls may fail whatever they would do
};
// The order matters: kGetACP and kGetCPInfo below are positions in this table, counted from 0, so
// a row inserted before them shifts both. Names are matched exactly, capitals included.
const Function kFunctions[] = {
    {"OpenPrinterA", true, true},         {"ClosePrinter", true, true},       {"GetPrinterA", true, true},
    {"EnumJobsA", true, true},            {"GetJobA", true, true},            {"SetJobA", true, true},
    {"GetDefaultPrinterA", true, true},   {"LoadLibraryA", false, true},      {"GetProcAddress", false, true},
    {"FreeLibrary", false, true},         {"FindWindowA", false, true},       {"GetWindowTextA", false, true},
    {"SendMessageA", false, true},        {"PostMessageA", true, true},       {"GetACP", false, false},
    {"GetCPInfo", true, true},            {"MultiByteToWideChar", true, true}, {"WideCharToMultiByte", false, true},
};
constexpr int kFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
constexpr int kGetACP = 14;
constexpr int kGetCPInfo = 15;

// The two questions must stay neighbours in the table, since their counter is chosen by f -
// kGetACP: 14 gives slot 0 and 15 gives slot 1.
bool isQuestion(int f) { return f == kGetACP || f == kGetCPInfo; }

// Gives -1 for null and for a name not in the table; callers must test for that before using the
// result as an index into the arrays of Common.
int indexOf(const char* function) {
  if (function == nullptr) return -1;
  for (int i = 0; i < kFunctionCount; ++i) {
    if (std::strcmp(kFunctions[i].name, function) == 0) return i;
  }
  return -1;
}

// What a test hands over with a callback: freed by its release once the last
// reference is gone, which a running call holds until it returns.
struct Owned {
  void* context;
  standin_release release;
  Owned(void* c, standin_release r) : context(c), release(r) {}
  ~Owned() {
    if (release != nullptr) release(context);
  }
  // A copy would run the release a second time on the same context, so sharing goes through the
  // shared_ptr around the hook instead.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

struct BetweenCallsHook {
  standin_hook hook;
  Owned owned;
};

// A hook on calls of one function. The list and a running call share it by shared_ptr, so taking
// it off the list does not free the context under a callback still at work.
struct CallHook {
  int function;
  int nth;  // 0: every call
  standin_call_hook hook;
  Owned owned;
};

// What the last call of a function left behind, plus how many there were. The two code page
// questions leave it untouched, because they are counted in Common::questions.
struct Call {
  int count = 0;
  int argumentCount = 0;
  uint64_t arguments[STANDIN_MAX_ARGUMENTS] = {};
  bool hasText = false;
  std::string text;
};

// One call in the journal. The sequence runs across all functions, while number counts the calls
// of this function alone; hasAnswer stays false until note() brings the answer.
struct Entry {
  uint64_t sequence;
  int function;
  int number;
  int argumentCount;
  uint64_t arguments[STANDIN_MAX_ARGUMENTS];
  bool hasText;
  std::string text;  // bytes in codePage, decoded when read: a call costs no conversion
  UINT codePage;
  bool hasAnswer;
  int64_t answer;
};

// When this many entries are held, the oldest goes for each new one and is counted in `lost`.
constexpr size_t kJournalCapacity = 65536;

// The mutex guards the plain members. The atomics let a call find out cheaply that nothing is
// scripted or watched; most of them are still written under the mutex, so that they agree with
// what they summarise.
struct Common {
  std::mutex lock;
  Call calls[kFunctionCount];
  // Slot 0 is GetACP and slot 1 is GetCPInfo. Atomic because countQuestion() adds without the
  // lock.
  std::atomic<int> questions[2] = {};
  BOOL successFlags[kFunctionCount] = {};
  bool flagSet[kFunctionCount] = {};
  int failuresDue[kFunctionCount] = {};
  int forcedDue[kFunctionCount] = {};
  int scriptedAnswers[kFunctionCount] = {};
  std::atomic<bool> anySwitch{false};  // no flag and no failures due: every call succeeds, no lock needed to know
  std::atomic<bool> anyForced{false};  // a forced failure was scripted since the reset
  std::shared_ptr<BetweenCallsHook> betweenCalls;
  std::vector<std::shared_ptr<CallHook>> hooks;
  std::atomic<bool> anyHook{false};
  std::atomic<bool> journalOn{false};
  std::deque<Entry> journal;
  uint64_t nextSequence = 1;
  uint64_t lost = 0;
  // -1: nobody watches (C tests, the demo); 0: no test holds the platform; 1: one does.
  std::atomic<int> held{-1};
  bool unheldPending = false;
  std::string unheldFunction;
  std::string unheldThread;
  std::atomic<bool> anyReporter{false};  // read without the lock on every call
  standin_report reporter = nullptr;
  void* reporterContext = nullptr;
  // Asked without the lock; a thread keeps its answer for the turn it was given in.
  std::atomic<standin_owner> owner{nullptr};
  std::atomic<void*> ownerContext{nullptr};
  std::atomic<uint64_t> turn{1};
};

// Built at first use, which the language makes safe between threads, so it does not depend on the
// order in which static objects are set up.
Common& common() {
  static Common c;
  return c;
}

// Converts in two passes: the first, without a buffer, only asks for the length, and the second
// fills a string of that length.
std::u16string wideNow(const char* text) {
  std::u16string wide(static_cast<size_t>(standin_from_ansi(text, nullptr, 0)), u'\0');
  standin_from_ansi(text, reinterpret_cast<uint16_t*>(wide.data()), static_cast<int>(wide.size()));
  return wide;
}

// Copies what fits and always ends it with a zero: "printer" into a buffer of 5 gives "prin".
// Without a buffer, or with a size of 0 or less, nothing is written.
void copyOut(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The capital of a letter, as the platform's case table has it for the
// letters of the code pages it serves; anything else is itself.
char16_t capital(char16_t u) {
  // U+00E9 becomes U+00C9. U+00F7 is left out because it is the division sign, and 0x20 below it
  // lies the multiplication sign, not a capital.
  if ((u >= u'a' && u <= u'z') || (u >= 0x00E0 && u <= 0x00FE && u != 0x00F7)) return static_cast<char16_t>(u - 0x20);
  // The capital of this letter lies outside Latin-1, so the distance of 0x20 does not hold for it.
  if (u == 0x00FF) return 0x0178;
  if (u >= 0x0100 && u <= 0x017F && u != 0x0131 && u != 0x0138 && u != 0x0149 && u != 0x017F) {
    // Pairs, capital first; from U+0139 to U+0148 and from U+0179 the capital is odd.
    const bool oddCapital = (u >= 0x0139 && u <= 0x0148) || u >= 0x0179;
    // A unit is a small letter when its parity is not that of the capitals in its stretch. U+0101
    // is odd where capitals are even, so it becomes U+0100; U+013A is even where capitals are odd,
    // so it becomes U+0139; U+0139 itself stays.
    return static_cast<char16_t>(((u & 1) != 0) != oddCapital ? u - 1 : u);
  }
  // U+03C2, the final sigma, stays as it is: 0x20 below it there is no letter.
  if (u >= 0x03B1 && u <= 0x03C9 && u != 0x03C2) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x0430 && u <= 0x044F) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x0450 && u <= 0x045F) return static_cast<char16_t>(u - 0x50);
  if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<char16_t>(u - 0x20);
  return u;
}

// Whether the calling thread's calls are not the holder's, as the owner
// answered it in this turn.
bool lateCaller(Common& c) {
  // Only while a test holds the platform can a call be late; in the other two states the owner is
  // not asked.
  if (c.held.load(std::memory_order_relaxed) != 1) return false;
  const standin_owner owner = c.owner.load(std::memory_order_acquire);
  if (owner == nullptr) return false;
  // Kept per thread, so the owner is asked once per thread and turn. Turns start at 1, so the 0
  // here makes a new thread ask at its first call.
  thread_local uint64_t askedIn = 0;
  thread_local bool late = false;
  const uint64_t turn = c.turn.load(std::memory_order_acquire);
  if (askedIn != turn) {
    late = owner(c.ownerContext.load(std::memory_order_acquire)) == 0;
    // Stores the turn read before asking. If a new turn begins while the owner answers, the
    // numbers differ at the next call and the owner is asked again.
    askedIn = turn;
  }
  return late;
}

}  // namespace

std::u16string foldedName(const std::string& name) {
  std::u16string wide = wideNow(name.c_str());
  for (char16_t& u : wide) u = capital(u);
  return wide;
}

// Folds by the code page given rather than the current one, for bytes that were written under
// another.
std::u16string foldedName(const std::string& name, UINT codePage) {
  std::u16string wide = wideOf(name, codePage);
  for (char16_t& u : wide) u = capital(u);
  return wide;
}

// Equal bytes settle it without a conversion; otherwise both names are folded under the current
// code page, so names that differ only in case match.
bool sameName(const std::string& a, const std::string& b) { return a == b || foldedName(a) == foldedName(b); }

// Books a call before the platform function does its work. The lock is taken twice: first to
// decide whether the call belongs to a test, then to record it. A refused call returns in between
// with forced_ set, so it takes no sequence number, no count and no hook.
Entered::Entered(const char* function, std::initializer_list<uint64_t> arguments, const char* text) {
  Common& c = common();
  const int f = indexOf(function);
  standin_call seen{};
  std::vector<std::shared_ptr<CallHook>> due;
  bool unheld = false;
  // Outside the lock: the owner may reach the test's runtime.
  const bool late = f >= 0 && lateCaller(c);
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (f < 0) return;
    // A call that belongs to no test fails, and counts in none.
    if (late || c.held.load(std::memory_order_relaxed) == 0) {
      forced_ = true;
      // Only the first unheld call is kept until standin_take_unheld_call() collects it; later
      // ones are still reported. A late call is not kept here, because a test does hold the
      // platform then.
      if (!late && !c.unheldPending) {
        c.unheldPending = true;
        c.unheldFunction = function;
        char name[17] = "";  // the kernel's name of the calling thread, as the JVM set it
#ifndef _WIN32
        prctl(PR_GET_NAME, name, 0, 0, 0);  // Windows keeps no name that a JVM sets
#endif
        c.unheldThread = name;
      }
      unheld = true;
    }
  }
  // Must wait until the guard above is gone: report() takes the same mutex, which a thread cannot
  // lock twice.
  if (unheld) {
    report(late ? STANDIN_REPORT_LATE : STANDIN_REPORT_NOT_HELD, function, 0, nullptr);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(c.lock);
    sequence_ = c.nextSequence++;  // no gaps: the journal is read by consecutive numbers
    int argumentCount = 0;
    uint64_t values[STANDIN_MAX_ARGUMENTS] = {};
    for (uint64_t a : arguments) {
      // Arguments beyond STANDIN_MAX_ARGUMENTS are dropped, and the count then says how many were
      // kept.
      if (argumentCount < STANDIN_MAX_ARGUMENTS) values[argumentCount++] = a;
    }
    // The code page questions keep their count where their quick way counts, and no arguments.
    Call& call = c.calls[f];
    // fetch_add gives the value before the addition, so the 1 makes both kinds number their calls
    // from 1.
    const int number = isQuestion(f) ? c.questions[f - kGetACP].fetch_add(1, std::memory_order_relaxed) + 1 : ++call.count;
    if (!isQuestion(f)) {
      call.argumentCount = argumentCount;
      std::memcpy(call.arguments, values, sizeof values);
      call.hasText = text != nullptr;
      call.text = text ? text : "";
    }
    if (c.journalOn.load(std::memory_order_relaxed)) {
      if (c.journal.size() == kJournalCapacity) {
        c.journal.pop_front();
        ++c.lost;
      }
      // The code page is noted with the bytes because a test may switch it before it reads the
      // journal.
      c.journal.push_back(Entry{sequence_, f, number, argumentCount, {}, text != nullptr, text ? text : "",
                                text != nullptr ? standin_code_page() : 0, false, 0});
      std::memcpy(c.journal.back().arguments, values, sizeof values);
    }
    // Used up before the hooks run, so a hook that forces a failure of this same function reaches
    // the next call, not this one.
    if (c.forcedDue[f] > 0) {
      --c.forcedDue[f];
      ++c.scriptedAnswers[f];
      forced_ = true;
    }
    if (c.anyHook.load(std::memory_order_relaxed)) {
      // Picks the hooks under the lock but does not run them yet. They are collected in the order
      // they were added, and `due` shares ownership, so they survive being erased here or reset by
      // one another.
      for (auto it = c.hooks.begin(); it != c.hooks.end();) {
        const CallHook& h = **it;
        if (h.function == f && (h.nth == 0 || h.nth == number)) {
          due.push_back(*it);
          // A hook on the n-th call has had its turn.
          if (h.nth != 0) {
            // Erasing moves the later hooks down, so the returned iterator already stands on the
            // next one; stepping on as well would skip it.
            it = c.hooks.erase(it);
            continue;
          }
        }
        ++it;
      }
      c.anyHook.store(!c.hooks.empty(), std::memory_order_relaxed);
    }
    if (!due.empty()) {
      // A local record with the caller's own text pointer: a hook may read it only until it
      // returns and must copy what it wants to keep.
      seen = standin_call{sequence_, kFunctions[f].name, number, argumentCount, {}, text};
      std::memcpy(seen.arguments, values, sizeof seen.arguments);
    }
  }
  // Unlocked, so that a hook may script the platform; what it uses stays alive until it returns.
  for (const auto& hook : due) {
    // A hook that returns 0 is taken off the list. It is looked up again by identity, since the
    // list may have changed while unlocked; a hook on the n-th call is already gone, and then
    // nothing is found.
    if (!hook->hook(hook->owned.context, &seen)) {
      std::lock_guard<std::mutex> guard(c.lock);
      for (auto it = c.hooks.begin(); it != c.hooks.end(); ++it) {
        if (*it == hook) {
          c.hooks.erase(it);
          break;
        }
      }
      c.anyHook.store(!c.hooks.empty(), std::memory_order_relaxed);
    }
  }
}

// Adds the answer to the entry this call made. If the entry has been pushed out or cleared since,
// or the journal was off, there is none to find and the answer is dropped.
void Entered::note(int64_t answer) const {
  Common& c = common();
  std::lock_guard<std::mutex> guard(c.lock);
  // Must come before the subtraction, which is unsigned and would wrap to a huge position for a
  // number below the first.
  if (c.journal.empty() || sequence_ < c.journal.front().sequence) return;
  const uint64_t at = sequence_ - c.journal.front().sequence;
  if (at >= c.journal.size()) return;
  Entry& entry = c.journal[at];
  entry.hasAnswer = true;
  entry.answer = answer;
}

// The quick count of a question, without lock, journal or hooks. The value of the Question is used
// as the slot, so it must agree with the slots standin_call_count() reads: 0 for GetACP, 1 for
// GetCPInfo.
void countQuestion(Question question) {
  Common& c = common();
  // A late thread's question counts in no test; it is told at its next call of another kind.
  if (lateCaller(c)) return;
  c.questions[static_cast<size_t>(question)].fetch_add(1, std::memory_order_relaxed);
}

// Whether a question needs more than countQuestion(): a journal entry, a look at the hooks, a
// forced failure or a refusal. It errs towards true, as a hook on another function is enough, and
// anyForced stays set until the reset even when no failure is left.
bool questionWatched() {
  const Common& c = common();
  return c.journalOn.load(std::memory_order_relaxed) || c.anyHook.load(std::memory_order_relaxed) ||
         c.anyForced.load(std::memory_order_relaxed) || c.held.load(std::memory_order_relaxed) == 0;
}

// Failures due come before the flag. With two failures due and a flag of 5, four calls get FALSE,
// FALSE, 5, 5, and all four count as scripted answers. The flag is handed back as it was set, not
// turned into TRUE or FALSE.
BOOL successFlag(const char* function) {
  Common& c = common();
  if (!c.anySwitch.load(std::memory_order_acquire)) return TRUE;
  const int f = indexOf(function);
  if (f < 0) return TRUE;
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.failuresDue[f] > 0) {
    --c.failuresDue[f];
    ++c.scriptedAnswers[f];
    return FALSE;
  }
  if (!c.flagSet[f]) return TRUE;
  ++c.scriptedAnswers[f];
  return c.successFlags[f];
}

void runBetweenCallsHook() {
  std::shared_ptr<BetweenCallsHook> hook;
  {
    Common& c = common();
    std::lock_guard<std::mutex> guard(c.lock);
    // Taken out under the lock, so it runs once even if two threads arrive together, and the hook
    // may install its successor while it runs.
    hook.swap(c.betweenCalls);
  }
  if (hook != nullptr) hook->hook(hook->owned.context);
}

bool reporting() { return common().anyReporter.load(std::memory_order_acquire); }

void report(int kind, const char* function, uint32_t handle, const char* printer) {
  if (!reporting()) return;
  standin_report reporter;
  void* context;
  {
    // Function and context are copied together, so that one is not paired with the other's
    // replacement. The null test below covers a reporter removed since the check above.
    Common& c = common();
    std::lock_guard<std::mutex> guard(c.lock);
    reporter = c.reporter;
    context = c.reporterContext;
  }
  if (reporter != nullptr) reporter(context, kind, function, handle, printer);
}

// Clears what a test scripted and recorded. The holder, the owner, the turn, the reporter, an
// unheld call not yet collected and the journal's on or off state remain. nextSequence runs on
// too, so a call from before the reset cannot put its answer into an entry made after it.
void resetCommon() {
  // Declared before the guard's block so that they are destroyed after it.
  std::shared_ptr<BetweenCallsHook> betweenCalls;
  std::vector<std::shared_ptr<CallHook>> hooks;
  {
    Common& c = common();
    std::lock_guard<std::mutex> guard(c.lock);
    for (Call& call : c.calls) call = Call();
    for (auto& q : c.questions) q.store(0, std::memory_order_relaxed);
    for (int f = 0; f < kFunctionCount; ++f) {
      c.successFlags[f] = TRUE;
      c.flagSet[f] = false;
      c.failuresDue[f] = 0;
      c.forcedDue[f] = 0;
      c.scriptedAnswers[f] = 0;
    }
    c.anySwitch.store(false, std::memory_order_release);
    c.anyForced.store(false, std::memory_order_relaxed);
    betweenCalls.swap(c.betweenCalls);
    hooks.swap(c.hooks);
    c.anyHook.store(false, std::memory_order_relaxed);
    c.journal.clear();
    c.lost = 0;
  }
  // Released outside the lock: a release may reach the test's own runtime.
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

int standin_function_count(void) { return standin::kFunctionCount; }

// Null outside the range, so a caller can walk the names from 0 up to the first null.
const char* standin_function_name(int index) {
  return index >= 0 && index < standin::kFunctionCount ? standin::kFunctions[index].name : nullptr;
}

int standin_function_can_fail(const char* function) {
  const int f = standin::indexOf(function);
  return f >= 0 && standin::kFunctions[f].canFail;
}

int standin_function_can_be_forced(const char* function) {
  const int f = standin::indexOf(function);
  return f >= 0 && standin::kFunctions[f].canBeForced;
}

void standin_set_success_flag(const char* function, int32_t flag) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f < 0) return;
  std::lock_guard<std::mutex> guard(c.lock);
  c.successFlags[f] = flag;
  // TRUE is the answer given without a flag, so setting it takes the flag away and such calls no
  // longer count as scripted. anySwitch stays on until the reset, which costs only the lock.
  c.flagSet[f] = flag != TRUE;
  c.anySwitch.store(true, std::memory_order_release);
}

void standin_fail_next_calls(const char* function, int count) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f < 0) return;
  std::lock_guard<std::mutex> guard(c.lock);
  // Replaces what was due instead of adding to it: 3 and then 2 leaves 2. Zero or less cancels.
  // These failures are used up by successFlag(), the forced ones by the Entered constructor.
  c.failuresDue[f] = count > 0 ? count : 0;
  c.anySwitch.store(true, std::memory_order_release);
}

// Ignored for functions whose table row does not allow it, unlike the two setters above, which
// take each known name.
void standin_force_next_failures(const char* function, int count) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f < 0 || !standin::kFunctions[f].canBeForced) return;
  std::lock_guard<std::mutex> guard(c.lock);
  c.forcedDue[f] = count > 0 ? count : 0;
  if (count > 0) c.anyForced.store(true, std::memory_order_relaxed);
}

// The sum of both kinds, so 0 means that the scripted failures have all been met.
int standin_failures_due(const char* function) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f < 0) return 0;
  std::lock_guard<std::mutex> guard(c.lock);
  return c.failuresDue[f] + c.forcedDue[f];
}

// Counts calls that got a forced failure, a failure due or a flag other than TRUE since the reset,
// which shows whether a script was reached at all.
int standin_scripted_answers(const char* function) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f < 0) return 0;
  std::lock_guard<std::mutex> guard(c.lock);
  return c.scriptedAnswers[f];
}

// Without a release the context stays the caller's, and must outlive the hook.
void standin_set_between_calls_hook(standin_hook hook, void* context) {
  standin_set_between_calls_hook_owned(hook, context, nullptr);
}

// A null hook removes the present one. No Owned is made then, so the release passed along with it
// is not run.
void standin_set_between_calls_hook_owned(standin_hook hook, void* context, standin_release release) {
  auto next = hook != nullptr ? std::shared_ptr<standin::BetweenCallsHook>(
                                    new standin::BetweenCallsHook{hook, {context, release}})
                              : nullptr;
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  next.swap(c.betweenCalls);
  // The one replaced goes with `next`, after the lock.
}

// A hook for one numbered call is matched against the count since the reset, not since it was
// added: after five calls, an nth of 2 does not fire before a reset. On a return of 0 nothing was
// taken over and the context is still the caller's.
int standin_add_call_hook(const char* function, int nth, standin_call_hook hook, void* context,
                          standin_release release) {
  const int f = standin::indexOf(function);
  if (f < 0 || hook == nullptr || nth < 0) return 0;
  auto added =
      std::shared_ptr<standin::CallHook>(new standin::CallHook{f, nth, hook, {context, release}});
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.hooks.push_back(std::move(added));
  c.anyHook.store(true, std::memory_order_relaxed);
  return 1;
}

int standin_call_count(const char* function) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f == standin::kGetACP) return c.questions[0].load(std::memory_order_relaxed);
  if (f == standin::kGetCPInfo) return c.questions[1].load(std::memory_order_relaxed);
  if (f < 0) return 0;
  std::lock_guard<std::mutex> guard(c.lock);
  return c.calls[f].count;
}

// The array needs room for STANDIN_MAX_ARGUMENTS values. Gives 0 for an unknown name, before the
// first call and for the two code page questions.
int standin_last_arguments(const char* function, uint64_t* arguments) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  if (f < 0) return 0;
  std::lock_guard<std::mutex> guard(c.lock);
  const standin::Call& call = c.calls[f];
  for (int i = 0; i < call.argumentCount; ++i) arguments[i] = call.arguments[i];
  return call.argumentCount;
}

// Returns the full length in bytes, without the final zero, even when less was copied: 10 bytes of
// text and a size of 5 copy 4 and return 10. A return of -1 tells a call without text from one
// with empty text.
int standin_last_text(const char* function, char* buffer, int size) {
  standin::Common& c = standin::common();
  const int f = standin::indexOf(function);
  std::lock_guard<std::mutex> guard(c.lock);
  const bool has = f >= 0 && c.calls[f].hasText;
  standin::copyOut(has ? c.calls[f].text : std::string(), buffer, size);
  return has ? static_cast<int>(c.calls[f].text.size()) : -1;
}

uint64_t standin_journal_first(void) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  // With an empty journal this is the number the next recorded call will take, so a reader can
  // start from it either way.
  return c.journal.empty() ? c.nextSequence : c.journal.front().sequence;
}

uint64_t standin_journal_lost(void) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.lost;
}

// Returns -2 when the entry is not held, -1 when the call had no text, and otherwise the length in
// UTF-16 units, which may exceed what was copied. The record is filled in the last two cases. No
// final zero is written, and a null text only measures.
int standin_journal_entry(uint64_t sequence, standin_journal_record* record, uint16_t* text, int size) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.journal.empty() || sequence < c.journal.front().sequence) return -2;
  const uint64_t at = sequence - c.journal.front().sequence;
  if (at >= c.journal.size()) return -2;
  const standin::Entry& e = c.journal[at];
  record->sequence = e.sequence;
  record->function = standin::kFunctions[e.function].name;
  record->number = e.number;
  record->argument_count = e.argumentCount;
  std::memcpy(record->arguments, e.arguments, sizeof record->arguments);
  record->has_answer = e.hasAnswer;
  record->answer = e.answer;
  if (!e.hasText) return -1;
  const std::u16string wide = standin::wideOf(e.text, e.codePage);
  const size_t n = wide.size() < static_cast<size_t>(size) ? wide.size() : static_cast<size_t>(size);
  if (text != nullptr) std::memcpy(text, wide.data(), n * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

// Turning it off stops new entries but leaves those already kept.
void standin_keep_journal(int on) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.journalOn.store(on != 0, std::memory_order_relaxed);
}

void standin_set_held(int held) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  // After the first call the state is 0 or 1 and does not go back to -1, so from then on calls are
  // refused while no test holds the platform.
  c.held.store(held ? 1 : 0, std::memory_order_relaxed);
}

int standin_take_unheld_call(char* function, int function_size, char* thread, int thread_size) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.unheldPending) return 0;
  // Makes room for the next unheld call to be noted.
  c.unheldPending = false;
  standin::copyOut(c.unheldFunction, function, function_size);
  standin::copyOut(c.unheldThread, thread, thread_size);
  return 1;
}

void standin_set_owner(standin_owner owner, void* context) {
  standin::Common& c = standin::common();
  // The context goes first: a thread that sees the new owner is then sure to see its context as
  // well. The new turn comes last and makes threads drop the answer of the previous owner.
  c.ownerContext.store(context, std::memory_order_release);
  c.owner.store(owner, std::memory_order_release);
  standin_new_turn();
}

void standin_new_turn(void) { standin::common().turn.fetch_add(1, std::memory_order_acq_rel); }

void standin_set_reporter(standin_report reporter, void* context) {
  standin::Common& c = standin::common();
  std::lock_guard<std::mutex> guard(c.lock);
  c.reporter = reporter;
  c.reporterContext = context;
  // Set under the lock together with the pair it stands for; report() looks at it first, so
  // without a reporter a call pays only for one atomic read.
  c.anyReporter.store(reporter != nullptr, std::memory_order_release);
}

}  // extern "C"
