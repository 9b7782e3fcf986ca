// The stand-in's control API under threads: what a running call uses (a
// window's answer, a hook, their context) lives until that call returns,
// whatever resets and replacements other threads make meanwhile.
#include <gtest/gtest.h>
#include <standin_control.h>
#include <windows.h>
#include <winspool.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The senders sweep 32 handles from here in steps of 0x10, the last being 0x80C40200, while a
// round adds 16 windows.
const uint32_t kFirstWindow = 0x80C40010u;

// A context that knows when it is used after its release.
struct Captured {
  std::atomic<bool> released{false};
  std::vector<int> payload = std::vector<int>(64, 7);
};

// Counts of contexts handed out and given back; they must agree once the last reset is done.
std::atomic<int> made{0};
std::atomic<int> freed{0};

Captured* capture() {
  ++made;
  return new Captured;
}

void release(void* context) {
  auto* c = static_cast<Captured*>(context);
  c->released = true;
  ++freed;
  delete c;
}

// Gives 64, the payload's size, for a live context and -1 for a released one, so the sender can
// judge by the sign alone.
int32_t answer(uint32_t, uint32_t, uint32_t, int32_t, void* context) {
  const auto* c = static_cast<const Captured*>(context);
  return c->released ? -1 : static_cast<int32_t>(c->payload.size());
}

int hook(void* context, const standin_call*) { return static_cast<const Captured*>(context)->released ? 0 : 1; }

class StandinThreads : public ::testing::Test {
 protected:
  // Reset before and after, so that a test neither inherits windows, hooks and printers nor leaves
  // its own behind.
  void SetUp() override { standin_reset(); }
  void TearDown() override { standin_reset(); }
};

TEST_F(StandinThreads, SendsAndHooksSurviveResetsAndReplacements) {
  made = 0;
  freed = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < 4; ++s) {
    senders.emplace_back([&] {
      while (!stop) {
        for (uint32_t h = kFirstWindow; h < kFirstWindow + 0x10 * 32; h += 0x10) {
          if (SendMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(h)), 0x0400, 0, 0) < 0) ++wrong;
        }
        // Runs the hook that the main thread keeps adding and clearing for this function.
        FindWindowA("Main", nullptr);
      }
    });
  }
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t window = standin_add_window("Main", "");
      // One pass hands over four contexts, so the 300 rounds of 16 windows make 19200, and each
      // must be released whether it was replaced or reset.
      standin_set_window_answer_owned(window, answer, capture(), release);
      standin_set_window_answer_owned(window, answer, capture(), release);  // replaces the one before
      standin_add_call_hook("FindWindowA", 0, hook, capture(), release);
      standin_set_between_calls_hook_owned([](void*) {}, capture(), release);
    }
    standin_reset();
  }
  stop = true;
  // Joined before the last reset: from here no running call holds a context, so that reset can
  // release what is left and the two counts can be compared.
  for (std::thread& t : senders) t.join();
  standin_reset();
  EXPECT_EQ(wrong.load(), 0) << "an answer ran with a context already released";
  EXPECT_EQ(freed.load(), made.load()) << "every context is released once";
}

TEST_F(StandinThreads, AResetNeverWaitsOnARunningAnswerAndReleasesAfterIt) {
  // Lives on the test's stack, so its release function frees nothing and only records when it ran.
  struct Blocking {
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool go = false;
    bool released = false;
    bool releasedWhileRunning = false;
    bool running = false;
  } b;
  const uint32_t window = standin_add_window("Main", "");
  standin_set_window_answer_owned(
      window,
      [](uint32_t, uint32_t, uint32_t, int32_t, void* context) -> int32_t {
        auto* self = static_cast<Blocking*>(context);
        std::unique_lock<std::mutex> guard(self->lock);
        self->inside = self->running = true;
        self->changed.notify_all();
        // The wait gives up the mutex, so a release that came too early could get in and would
        // find running still true.
        self->changed.wait(guard, [self] { return self->go; });
        self->running = false;
        return 42;
      },
      &b,
      [](void* context) {
        auto* self = static_cast<Blocking*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->releasedWhileRunning = self->running;
        self->released = true;
      });
  int32_t answered = 0;
  std::thread sender([&] { answered = SendMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), 1, 0, 0); });
  {
    std::unique_lock<std::mutex> guard(b.lock);
    // The reset has to meet a running answer. Without this wait it could remove the answer before
    // the message arrived.
    b.changed.wait(guard, [&] { return b.inside; });
  }
  standin_reset();  // must return while the answer waits
  {
    std::lock_guard<std::mutex> guard(b.lock);
    EXPECT_FALSE(b.released) << "released under the running answer";
    b.go = true;
  }
  b.changed.notify_all();
  sender.join();
  // Read after the join, which orders the sender's write before it.
  EXPECT_EQ(answered, 42);
  EXPECT_TRUE(b.released);
  EXPECT_FALSE(b.releasedWhileRunning);
}

TEST_F(StandinThreads, OneHandleInTwoThreadsAtOnceIsReported) {
  // The first call is held between its two halves until the second call has begun.
  static struct Meeting {
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    int overlaps = 0;
  } m;
  m.inside = false;
  m.overlaps = 0;
  standin_set_reporter(
      [](void*, int kind, const char*, uint32_t, const char*) {
        if (kind != STANDIN_REPORT_OVERLAP) return;
        std::lock_guard<std::mutex> guard(m.lock);
        ++m.overlaps;
        m.changed.notify_all();
      },
      nullptr);
  standin_add_printer("Office", 0);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Office"), &printer, nullptr));
  standin_set_between_calls_hook(
      [](void*) {
        std::unique_lock<std::mutex> guard(m.lock);
        m.inside = true;
        m.changed.notify_all();
        // Bounded, so that a stand-in that reports nothing fails the test rather than hanging it.
        m.changed.wait_for(guard, std::chrono::seconds(20), [] { return m.overlaps > 0; });
      },
      nullptr);
  std::thread first([&] {
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
  });
  {
    std::unique_lock<std::mutex> guard(m.lock);
    EXPECT_TRUE(m.changed.wait_for(guard, std::chrono::seconds(20), [] { return m.inside; }));
  }
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  first.join();
  standin_set_reporter(nullptr, nullptr);
  EXPECT_EQ(m.overlaps, 1) << "the second call, made while the first held the handle, is reported once";
  EXPECT_TRUE(ClosePrinter(printer));
}

}  // namespace
