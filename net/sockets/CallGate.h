#pragma once

// Calls from I/O threads into an object that its owner may destroy at any
// time. Each call enters the gate first and is skipped once the gate is
// closed; closing waits for the calls under way to leave. The object closes
// its gate first thing in its destructor. A call holds no lock of the gate
// while it runs (only as it leaves), so the object may take its own locks
// inside.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/ScopeExit.h"

namespace Transport::Sockets {

class CallGate {
 public:
  static std::shared_ptr<CallGate> Make() { return std::make_shared<CallGate>(); }

  bool Enter() {
    mCount.fetch_add(1, std::memory_order_seq_cst);
    if (mClosed.load(std::memory_order_seq_cst)) {
      Leave();
      return false;
    }
    return true;
  }
  void Leave() {
    // The last call out must not touch the gate once Close can see the
    // count at 0 and return (its owner then frees the gate): Close looks at
    // the count only under the lock, so the count falls under it too.
    std::lock_guard<std::mutex> lock(mLock);
    if (mCount.fetch_sub(1, std::memory_order_seq_cst) == 1 && mClosed.load(std::memory_order_seq_cst)) {
      mIdle.notify_all();
    }
  }
  // Refuses further calls and waits until those under way have left.
  void Close() {
    mClosed.store(true, std::memory_order_seq_cst);
    std::unique_lock<std::mutex> lock(mLock);
    mIdle.wait(lock, [this] { return mCount.load(std::memory_order_seq_cst) == 0; });
  }
  bool IsClosed() const { return mClosed.load(std::memory_order_acquire); }

  // Runs `call` when the gate lets it in; false when it did not.
  template <class F>
  bool Run(F&& call) {
    if (!Enter()) return false;
    Shared::ScopeExit leave([this] { Leave(); });
    call();
    return true;
  }

 private:
  std::atomic<int32_t> mCount{0};
  std::atomic<bool> mClosed{false};
  std::mutex mLock;
  std::condition_variable mIdle;
};

}  // namespace Transport::Sockets
