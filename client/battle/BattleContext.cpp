/*
 * Gives each battle its own singleton and log contexts and makes them current on a thread between
 * Push and Pop. The constructor takes a singleton context from a process-wide stock or makes a new
 * one, and Free empties it and offers it back. The expected order is construct, any number of Push
 * and Pop pairs, Free, then destruction; the destructor reports and cleans up when that order was
 * not kept.
 */
#include "client/battle/BattleContext.h"

#include <atomic>

#include "core/concurrent/SynchronizedConcurrentQueue.h"
#include "core/diag/Diagnostics.h"
#include "core/threading/ThreadSingleton.h"
#include "log/LogContext.h"

namespace Shared::Battle {

namespace {

// The process-wide stock and its size (the stack itself does not count).
struct BattleContextStock {
  SynchronizedConcurrentStack<std::unique_ptr<ThreadSingletonContext>> mContexts{BattleContext::MaxBattles};
  std::atomic<int32_t> mCount{0};

  std::unique_ptr<ThreadSingletonContext> Take() {
    std::unique_ptr<ThreadSingletonContext> context;
    // The count is updated apart from the stack, so StockCount can briefly disagree with it while
    // other threads take or give.
    if (mContexts.TryPop(context)) mCount.fetch_sub(1, std::memory_order_relaxed);
    return context;
  }
  void Give(std::unique_ptr<ThreadSingletonContext> context) {
    // A full stock drops the context with the argument.
    if (mContexts.Put(std::move(context))) mCount.fetch_add(1, std::memory_order_relaxed);
  }
};

BattleContextStock& Stock() {
  static BattleContextStock stock;
  return stock;
}

}  // namespace

BattleContext::BattleContext(Log::ILogConsumer* logConsumer) {
  mSingletonContext = Stock().Take();
  if (!mSingletonContext) {
    mSingletonContext = std::make_unique<ThreadSingletonContext>();
    Log::i("New SingletonsContext created");
  }
  mLogContext = std::make_unique<Log::Context>();
  mLogContext->AddConsumer(logConsumer, false);
}

BattleContext::~BattleContext() {
  if (mFreed) return;
  // Remembered before Unwind clears both fields, so that the assertions below still see the state
  // the destructor was entered with.
  const bool wasActive = mIsActive;
  const bool prevHeld = mPrevSingletonContext != nullptr;
  if (mIsActive) {
    if (std::this_thread::get_id() != mPushedOn) {
      // Another thread still runs with these as current: leaving them
      // allocated is the lesser harm than that thread reaching freed memory.
      (void)mLogContext.release();
      (void)mSingletonContext.release();
    } else {
      // Undone first, so that the reports reach the thread's own log.
      Unwind();
    }
  }
  DBG::Diagnostics::Assert(!wasActive, "mIsActive == true");
  // wasActive is tested as well because the pointer is also null after the release above, which
  // must not pass for a proper Free.
  DBG::Diagnostics::Assert(mLogContext == nullptr && !wasActive, "mLogContext is not destroyed");
  DBG::Diagnostics::Assert(mSingletonContext == nullptr && !wasActive, "mSingletonsContext is not destroyed");
  DBG::Diagnostics::Assert(!prevHeld, "mPrevSingletonsContext is not restored");
  if (mLogContext) mLogContext->Destroy();
}

int32_t BattleContext::StockCount() { return Stock().mCount.load(std::memory_order_relaxed); }

void BattleContext::Push() {
  DBG::Diagnostics::Assert(!mIsActive, "BattleContext.Push() of an active context");
  if (mIsActive) return;
  mIsActive = true;
  mPushedOn = std::this_thread::get_id();
  // Activate hands back the context that was current on this thread, null if there was none. It is
  // not owned and has to stay alive until Pop makes it current again.
  if (mSingletonContext) mPrevSingletonContext = mSingletonContext->Activate();
  if (mLogContext) Log::PushContext(mLogContext.get());
}

void BattleContext::Pop() {
  DBG::Diagnostics::Assert(mIsActive, "BattleContext.Pop() of an inactive context");
  if (!mIsActive) return;
  mIsActive = false;
  if (mLogContext) Log::PopContext();
  if (mPrevSingletonContext == nullptr) {
    if (mSingletonContext) mSingletonContext->Deactivate();
  } else {
    // Nested contexts must be popped in reverse order. If A is pushed, then B, popping B finds
    // itself current and restores A; finding another context there means the order was broken. The
    // log context is already popped, so this line goes to the outer log.
    ThreadSingletonContext* replaced = mPrevSingletonContext->Activate();
    if (replaced != mSingletonContext.get()) Log::e("BattleContext Pop()/Push() mismatch! (2)");
  }
  mPrevSingletonContext = nullptr;
}

// Does the work of Pop without its assertion and mismatch check, for the destructor; a change to
// the restore order belongs in both.
void BattleContext::Unwind() {
  mIsActive = false;
  if (mLogContext) Log::PopContext();
  if (mPrevSingletonContext == nullptr) {
    if (mSingletonContext) mSingletonContext->Deactivate();
  } else {
    mPrevSingletonContext->Activate();
  }
  mPrevSingletonContext = nullptr;
}

void BattleContext::Free(bool normalDestroy) {
  DBG::Diagnostics::Assert(!mIsActive, "Trying to destroy active battle context. Ignoring.");
  if (mIsActive) return;
  if (mLogContext) {
    mLogContext->Destroy();
    mLogContext.reset();
  }
  if (mSingletonContext) {
    if (normalDestroy) {
      // The next battle starts without this one's singletons.
      mSingletonContext->Free();
      // The move leaves the pointer null, so the reset below only destroys a context when
      // normalDestroy is false, and such a context is not reused.
      Stock().Give(std::move(mSingletonContext));
    }
    mSingletonContext.reset();
  }
  DBG::Diagnostics::Assert(mPrevSingletonContext == nullptr, "BattleContext.Free() with a remembered context");
  mPrevSingletonContext = nullptr;
  // Not reached when an active context is refused, so the destructor's checks still run for it.
  mFreed = true;
}

}  // namespace Shared::Battle
