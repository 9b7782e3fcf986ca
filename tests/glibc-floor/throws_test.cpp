/*
 * Checks that an exception thrown and caught inside the library yields its message, in turn on one
 * thread and then on eight threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

extern "C" const char *floorThrowAndCatch(const char *why);

TEST(GlibcFloor, ExceptionIsCaughtInsideTheLibrary) {
  EXPECT_STREQ(floorThrowAndCatch("first"), "first");
  EXPECT_STREQ(floorThrowAndCatch("second"), "second");
}

// The unwinder's one-time set-up, raced by threads that throw at once.
TEST(GlibcFloor, ExceptionsThrownOnManyThreadsAreCaught) {
  std::vector<std::thread> threads;
  std::vector<std::string> caught(8);
  for (size_t i = 0; i < caught.size(); ++i) {
    threads.emplace_back([&caught, i] {
      for (int round = 0; round < 100; ++round) {
        // Copied at once, as the returned pointer leads into the calling thread's own storage.
        // Each thread writes its own element, so no lock is needed.
        caught[i] = floorThrowAndCatch(std::to_string(i).c_str());
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }
  for (size_t i = 0; i < caught.size(); ++i) {
    EXPECT_EQ(caught[i], std::to_string(i));
  }
}
