/*
 * Keeps the open flag and the holder count in one atomic word, so entering, leaving and closing
 * compete on a single value and only one thread can bring the count to zero.
 */
#include "core/concurrent/ConcurrentManualLockGate.h"

#include "core/diag/Diagnostics.h"

namespace Shared::Concurrent {

ConcurrentManualLockGate::ConcurrentManualLockGate(std::function<void()> onClose)
    : mOnClose(std::move(onClose)) {
  DBG::Diagnostics::Assert(static_cast<bool>(mOnClose), "ConcurrentManualLockGate needs a close action");
  std::atomic_thread_fence(std::memory_order_seq_cst);
  mState.store(EncodeState(true, 0), std::memory_order_release);
  // Takes the gate's own hold, moving the state from 1 to 3.
  Enter();
}

void ConcurrentManualLockGate::Exit() {
  int32_t state = ReadState();
  int32_t next;
  for (;;) {
    bool isOpen;
    int32_t count;
    DecodeState(state, isOpen, count);
    if (count <= 0) {
      // An Exit without its Enter: refusing it keeps the count from going
      // negative and the close action from running twice.
      DBG::Diagnostics::Assert(false, "ConcurrentManualLockGate.Exit without a matching Enter");
      return;
    }
    next = EncodeState(isOpen, count - 1);
    if (mState.compare_exchange_weak(state, next, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      break;
    }
  }
  // With one thread inside, TryClose takes the state from 5 to 4 to 2, and that thread's Exit
  // reaches 0 here.
  if ((next >> 1) == 0 && mOnClose) mOnClose();
}

void ConcurrentManualLockGate::TryClose() {
  int32_t state = ReadState();
  for (;;) {
    if ((state & 1) == 0) return;
    // Only the caller that clears the bit reaches Exit, so the gate's own hold is dropped once.
    if (mState.compare_exchange_weak(state, state & ~1, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      break;
    }
  }
  Exit();
}

}  // namespace Shared::Concurrent
