#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace Shared::Concurrent {

// A gate that counts the threads inside it and can be closed once. The close
// action runs exactly once: after the close, when the last thread that entered
// before it has left. The gate keeps one hold of its own while it is open, so
// the count cannot reach zero before the close.
class ConcurrentManualLockGate {
 public:
  // `onClose` must be set; it runs on the thread of the last Exit (or inside
  // TryClose when nobody is inside).
  explicit ConcurrentManualLockGate(std::function<void()> onClose);
  ConcurrentManualLockGate(const ConcurrentManualLockGate&) = delete;
  ConcurrentManualLockGate& operator=(const ConcurrentManualLockGate&) = delete;

  static constexpr int32_t EncodeState(bool isOpen, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(count) << 1) | (isOpen ? 1 : 0);
  }
  static constexpr void DecodeState(int32_t state, bool& isOpen, int32_t& count) {
    isOpen = (state & 1) != 0;
    count = state >> 1;
  }

  // Joins the gate; false, with no change, once it is closed. Every true must
  // be paired with exactly one Exit (see Hold).
  bool Enter() {
    int32_t state = ReadState();
    for (;;) {
      if ((state & 1) == 0) return false;
      if (mState.compare_exchange_weak(state, state + 2, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        return true;
      }
    }
  }

  // Leaves the gate; the thread that brings the count to zero runs the close
  // action before returning.
  void Exit();

  // Closes the gate and gives up its own hold; later calls do nothing.
  void TryClose();

  int32_t State() const { return mState.load(std::memory_order_acquire); }
  bool IsOpen() const { return (State() & 1) != 0; }

  // Scoped pairing of Enter and Exit, so that a failure in between cannot
  // leave a holder behind that keeps the gate from draining.
  class Hold {
   public:
    explicit Hold(ConcurrentManualLockGate& gate) : mGate(gate), mEntered(gate.Enter()) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (mEntered) mGate.Exit();
    }
    explicit operator bool() const { return mEntered; }
    // Leaves early; the destructor then does nothing.
    void Exit() {
      if (mEntered) {
        mEntered = false;
        mGate.Exit();
      }
    }

   private:
    ConcurrentManualLockGate& mGate;
    bool mEntered;
  };

 private:
  int32_t ReadState() const {
    const int32_t state = mState.load(std::memory_order_acquire);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return state;
  }

  std::function<void()> mOnClose;
  std::atomic<int32_t> mState{0};
};

}  // namespace Shared::Concurrent
