#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/threading/ThreadSingleton.h"

namespace PoolTests {

inline std::mutex& KeptLock() {
  static std::mutex lock;
  return lock;
}
inline std::vector<std::unique_ptr<Shared::ThreadSingletonContext>>& Kept() {
  static std::vector<std::unique_ptr<Shared::ThreadSingletonContext>> kept;
  return kept;
}
// Frees the contexts that tests kept beyond their thread.
inline void FreeKeptContexts() {
  std::vector<std::unique_ptr<Shared::ThreadSingletonContext>> kept;
  {
    std::lock_guard<std::mutex> guard(KeptLock());
    kept.swap(Kept());
  }
  for (auto& ctx : kept) ctx->Free();
}

// A fresh singleton context (fresh pools) for the length of a scope, like a
// battle's; the previous context is active again afterwards.
class ScopedContext {
 public:
  ScopedContext() : mContext(std::make_unique<Shared::ThreadSingletonContext>()), mRaw(mContext.get()) {
    mPrevious = mContext->Activate();
  }
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
  ~ScopedContext() {
    if (mPrevious != nullptr) {
      mPrevious->Activate();
    } else {
      mRaw->Deactivate();  // only clears the thread's active pointer
    }
    if (mContext) {
      mContext->Free();
    }
  }
  Shared::ThreadSingletonContext* Get() const { return mContext.get(); }
  // Hands the context to the test process instead of freeing it at the end
  // of the scope (FreeKeptContexts frees it).
  void KeepAlive() {
    std::lock_guard<std::mutex> guard(KeptLock());
    Kept().push_back(std::move(mContext));
  }

 private:
  std::unique_ptr<Shared::ThreadSingletonContext> mContext;
  Shared::ThreadSingletonContext* mRaw;
  Shared::ThreadSingletonContext* mPrevious = nullptr;
};

}  // namespace PoolTests
