#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Shared {

// Multicast event: handlers run in subscription order. Adding and removing
// handlers is thread-safe and may happen while the event is being raised; a
// raise works on the handler list as it was when the raise began.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Subscription = uint64_t;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Subscription Add(Handler handler) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto next = std::make_shared<List>(mList ? *mList : List{});
    const Subscription id = ++mLastId;
    next->push_back(Entry{id, std::move(handler)});
    mList = std::move(next);
    mCount.store(mList->size(), std::memory_order_release);
    return id;
  }

  // Removes the handler added under `id`; false when there is none.
  bool Remove(Subscription id) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mList) return false;
    auto next = std::make_shared<List>();
    next->reserve(mList->size());
    bool removed = false;
    for (const Entry& e : *mList) {
      if (!removed && e.mId == id) {
        removed = true;
        continue;
      }
      next->push_back(e);
    }
    if (!removed) return false;
    mList = next->empty() ? nullptr : std::move(next);
    mCount.store(mList ? mList->size() : 0, std::memory_order_release);
    return true;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mList.reset();
    mCount.store(0, std::memory_order_release);
  }

  size_t Count() const { return mCount.load(std::memory_order_acquire); }
  bool Empty() const { return Count() == 0; }

  template <class... CallArgs>
  void Invoke(CallArgs&&... args) const {
    if (mCount.load(std::memory_order_acquire) == 0) return;
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      snapshot = mList;
    }
    if (!snapshot) return;
    for (const Entry& e : *snapshot) e.mHandler(args...);
  }

  template <class... CallArgs>
  void operator()(CallArgs&&... args) const {
    Invoke(std::forward<CallArgs>(args)...);
  }

 private:
  struct Entry {
    Subscription mId;
    Handler mHandler;
  };
  using List = std::vector<Entry>;

  mutable std::mutex mMutex;
  std::shared_ptr<const List> mList;
  std::atomic<size_t> mCount{0};
  Subscription mLastId = 0;
};

}  // namespace Shared
