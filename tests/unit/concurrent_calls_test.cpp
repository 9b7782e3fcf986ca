// Sixteen threads calling every method of both bridges at once, each against
// its own printer, jobs and window, each checking its own answers and its own
// heap blocks. The bridges keep no state, so any answer that leaks from one
// thread into another, or a block freed twice, is theirs.
#include <gtest/gtest.h>
#include <standin_control.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "every_method.h"
#include "heap_accounting.h"

namespace {

const int kThreads = 16;
const int kRounds = 1000;

struct Outcome {
  std::string mismatch;
  testsupport::HeapCounts heap;
  long calls = 0;
};

TEST(ConcurrentCalls, SixteenThreadsEachGetTheirOwnAnswers) {
  standin_reset();
  standin_set_default_printer("Printer 0");
  std::vector<std::unique_ptr<testsupport::Caller>> callers;
  for (int i = 0; i < kThreads; ++i) callers.push_back(std::make_unique<testsupport::Caller>(i, "Printer 0"));

  std::vector<Outcome> outcomes(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      testsupport::Caller& caller = *callers[static_cast<size_t>(i)];
      Outcome& outcome = outcomes[static_cast<size_t>(i)];
      testsupport::HeapScope scope;  // counts this thread's allocations only
      // All start together, so that the calls overlap from the first one.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int k = 0; k < kRounds; ++k) outcome.calls += caller.round(k);
      outcome.mismatch = caller.mismatch();
      outcome.heap = scope.counts();
    });
  }
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kThreads; ++i) {
    const Outcome& o = outcomes[static_cast<size_t>(i)];
    SCOPED_TRACE("thread " + std::to_string(i));
    EXPECT_EQ(o.mismatch, "");
    EXPECT_GT(o.heap.allocations, 0);
    EXPECT_EQ(o.heap.outstanding(), 0);
    EXPECT_EQ(o.heap.failed, 0);
  }
  EXPECT_EQ(standin_open_printer_handles(), 0);
  EXPECT_EQ(standin_module_references(), 0);

  // Every thread's posts reached its own window, none lost, none doubled.
  std::map<uint32_t, int> postedTo;
  uint32_t hwnd = 0;
  while (standin_take_posted(&hwnd, nullptr, nullptr, nullptr) != 0) ++postedTo[hwnd];
  for (const auto& caller : callers) EXPECT_EQ(postedTo[caller->window()], kRounds);
  EXPECT_EQ(postedTo.size(), static_cast<size_t>(kThreads));
}

}  // namespace
