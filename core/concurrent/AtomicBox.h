#pragma once

#include <mutex>
#include <shared_mutex>

namespace Shared::Concurrent {

// A value behind a reader-writer lock: many readers at once, one writer alone.
template <class TData>
class AtomicBox {
 public:
  AtomicBox() = default;
  AtomicBox(const AtomicBox&) = delete;
  AtomicBox& operator=(const AtomicBox&) = delete;

  TData Value() const {
    std::shared_lock<std::shared_mutex> lock(mLock);
    return mValue;
  }
  void SetValue(const TData& value) {
    std::unique_lock<std::shared_mutex> lock(mLock);
    mValue = value;
  }

 private:
  TData mValue{};
  mutable std::shared_mutex mLock;
};

}  // namespace Shared::Concurrent
