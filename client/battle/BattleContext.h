#pragma once

// A battle's own thread singletons and log context, switched in on the
// thread that is about to run the battle and switched out again, so that one
// process can host many battles one after another or side by side. The
// thread-singleton contexts come from a process-wide stock and go back to it
// when a battle ends normally.

#include <cstdint>
#include <memory>
#include <thread>

#include "log/Log.h"

namespace Shared {
class ThreadSingletonContext;
}

namespace Shared::Battle {

class BattleContext {
 public:
  static constexpr int32_t MaxBattles = 3000;

  // Takes a context from the stock (or makes one) and a fresh log context
  // with `logConsumer`, which it takes over the caller's reference of.
  explicit BattleContext(Log::ILogConsumer* logConsumer);
  // Without Free first, reports what was left undone and then undoes it.
  ~BattleContext();
  BattleContext(const BattleContext&) = delete;
  BattleContext& operator=(const BattleContext&) = delete;

  // Makes the battle current on the calling thread.
  void Push();
  // Restores what Push replaced.
  void Pop();
  // Releases the contexts; with `normalDestroy` the thread-singleton context
  // goes back to the stock, emptied, else it is dropped.
  void Free(bool normalDestroy);

  bool IsActive() const { return mIsActive; }
  ThreadSingletonContext* SingletonContext() const { return mSingletonContext.get(); }
  Log::Context* LogContext() const { return mLogContext.get(); }
  // How many contexts wait in the stock now.
  static int32_t StockCount();

 private:
  // Push's changes taken back without any report.
  void Unwind();

  std::unique_ptr<ThreadSingletonContext> mSingletonContext;
  ThreadSingletonContext* mPrevSingletonContext = nullptr;
  std::unique_ptr<Log::Context> mLogContext;
  bool mIsActive = false;
  bool mFreed = false;
  std::thread::id mPushedOn;
};

}  // namespace Shared::Battle
