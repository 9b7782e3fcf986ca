// Checks that a fully static program on the posix thread model runs here:
// threads, a mutex, a condition variable and a thread_local.
// Build: i686-w64-mingw32-g++-posix -static -o threads.exe threads.cpp
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

thread_local int tl_value = 0;

int main()
{
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    long sum = 0;
    std::vector<std::thread> ts;
    for (int i = 1; i <= 8; ++i)
        ts.emplace_back([&, i] {
            tl_value = i;
            std::lock_guard<std::mutex> g(m);
            sum += tl_value;
            ++done;
            cv.notify_one();
        });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return done == 8; });
    }
    for (auto &t : ts) t.join();
    std::string s = std::to_string(sum);
    std::printf("threads sum=%s main tl=%d hw=%u\n", s.c_str(), tl_value, std::thread::hardware_concurrency());
    return sum == 36 ? 0 : 1;
}
