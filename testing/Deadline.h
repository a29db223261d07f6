#pragma once

// A deadline of a test's own for work that could hang (a bound that fails
// to stop a loop, a wait that is never woken): when the scope is still open
// at the deadline, the program prints what overran and aborts, so the test
// fails at once with its name instead of at the runner's time-out.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Testing {

// Long enough for a loaded sanitizer run, far below the runner's time-out.
inline constexpr std::chrono::seconds TEST_DEADLINE{60};

class Deadline {
 public:
  explicit Deadline(std::string what, std::chrono::milliseconds limit = TEST_DEADLINE)
      : mWhat(std::move(what)), mWatch([this, limit] { Watch(limit); }) {}
  ~Deadline() {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mDone = true;
    }
    mChanged.notify_all();
    mWatch.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  void Watch(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mLock);
    if (mChanged.wait_for(lock, limit, [this] { return mDone; })) return;
    std::fprintf(stderr, "Deadline of %lld ms passed: %s\n", static_cast<long long>(limit.count()), mWhat.c_str());
    std::fflush(stderr);
    std::abort();
  }

  std::string mWhat;
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mDone = false;
  std::thread mWatch;  // Last: it starts once the rest is built.
};

}  // namespace Testing
