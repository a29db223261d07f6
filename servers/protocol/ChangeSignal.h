#pragma once

// A change counter to wait on: whoever changes what others wait for
// notifies it; a wait checks its condition at every change until it holds
// or the deadline passes.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Servers::Protocol {

inline constexpr auto SERVER_WAIT = std::chrono::seconds(10);

class ChangeSignal {
 public:
  void Notify() {
    std::lock_guard<std::mutex> guard(mLock);
    ++mVersion;
    mChanged.notify_all();
  }
  // Checks `done` at every change until it holds or the deadline passes;
  // with `recheck`, also that often for a state nothing signals.
  template <class F>
  bool WaitFor(F&& done,
               std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(SERVER_WAIT),
               std::chrono::milliseconds recheck = std::chrono::milliseconds(0)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mLock);
    while (true) {
      // The version is taken before `done` looks: a change made while it
      // looks is then seen as one, not slept through until the deadline.
      const uint64_t seen = mVersion;
      lock.unlock();
      if (done()) return true;
      lock.lock();
      auto until = deadline;
      if (recheck.count() > 0) until = std::min(deadline, std::chrono::steady_clock::now() + recheck);
      mChanged.wait_until(lock, until, [&] { return mVersion != seen; });
      if (std::chrono::steady_clock::now() >= deadline) {
        lock.unlock();
        return done();
      }
    }
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  uint64_t mVersion = 0;
};

}  // namespace Servers::Protocol
