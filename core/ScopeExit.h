#pragma once

// Runs an action when the scope ends, however it ends: a release, a return to
// a pool, a restore of what the scope changed. The action must not throw (it
// runs in a destructor). Dismiss keeps it from running, for a scope that
// hands what it guards on.
//
//   IMemoryBufferAccessor* accessor = holder->ExposeAccessorOnce();
//   ScopeExit dispose([accessor] { accessor->Dispose(); });

#include <utility>

namespace Shared {

template <class F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F action) : mAction(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ScopeExit(ScopeExit&&) = delete;
  ScopeExit& operator=(ScopeExit&&) = delete;
  ~ScopeExit() {
    if (mActive) mAction();
  }

  void Dismiss() noexcept { mActive = false; }

 private:
  F mAction;
  bool mActive = true;
};

template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace Shared
