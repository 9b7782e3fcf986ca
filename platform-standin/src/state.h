// Internals shared by the stand-in's parts. Each part keeps its own state
// behind its own lock; the call log and the switches are common.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace standin {

// A platform call from its start: it enters the call log and the journal, runs
// the hooks due on it (unlocked, before the call acts), and may be due to fail
// whatever it would do. Hold no lock while making one.
class Entered {
 public:
  Entered(const char* function, std::initializer_list<uint64_t> arguments, const char* text = nullptr);
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;
  bool forcedToFail() const { return forced_; }
  // The journal keeps the answer; returns it.
  template <class T>
  T answer(T value) const {
    note(wordOf(value));
    return value;
  }

 private:
  template <class T>
  static int64_t wordOf(T* p) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
  }
  template <class T>
  static int64_t wordOf(T value) {
    return static_cast<int64_t>(value);
  }
  void note(int64_t answer) const;
  uint64_t sequence_ = 0;
  bool forced_ = false;
};

// Tells the test's reporter, if one is set, what a call did (STANDIN_REPORT_*).
// Call without holding any lock.
void report(int kind, const char* function, uint32_t handle, const char* printer);
// Whether anyone is told: without a reporter, nothing watches for misuse.
bool reporting();

// The code page questions, which a platform answers from a table: unless
// something watches them (the journal, a hook, a forced failure, a watch for
// calls that no test holds), the log only counts them, without its lock, so
// that they cost about what they cost there; then they enter as other calls.
enum class Question { GetACP, GetCPInfo };
void countQuestion(Question question);
bool questionWatched();

// The flag a successful call of `function` answers; 0 means "fail instead".
BOOL successFlag(const char* function);

// Runs the one-shot between-calls hook, if one is set. Call without holding any lock.
void runBetweenCallsHook();

template <class Pointer>
uint64_t address(Pointer p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Handles are pointer-sized, never 0, and their numbers fit 32 bits.
template <class Handle>
Handle handleFromNumber(uint32_t number) {
  return reinterpret_cast<Handle>(static_cast<uintptr_t>(number));
}

template <class Handle>
uint32_t numberFromHandle(Handle h) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

// Platform text in the ANSI code page, for the parts that hand text out: the
// bytes of the whole characters at its head that fit `room` bytes, and its
// length in UTF-16 units (a byte that forms no character counts as one).
size_t wholeCharactersWithin(const std::string& text, size_t room);
size_t utf16Length(const std::string& text);

// Names as the platform compares printer names and window classes: without
// regard to case, in the current code page.
std::u16string foldedName(const std::string& name);
std::u16string foldedName(const std::string& name, UINT codePage);
bool sameName(const std::string& a, const std::string& b);

// Platform text between a code page and UTF-16, as the platform converts it
// (look-alikes and the default character), without the call log.
std::u16string wideOf(const std::string& text, UINT codePage);
std::string ansiOf(const std::u16string& wide, UINT codePage);
inline std::string recode(const std::string& text, UINT from, UINT to) { return ansiOf(wideOf(text, from), to); }
void recodeSpooler(UINT from, UINT to);
void recodeWindowManager(UINT from, UINT to);

void resetCommon();
void resetCodePage();
void resetKernel();
void resetSpooler();
void resetWindowManager();

}  // namespace standin

namespace standin {
// The spooler's default-printer entry, reachable only through GetProcAddress.
BOOL WINAPI spoolerGetDefaultPrinterA(LPSTR buffer, LPDWORD count);
}  // namespace standin
