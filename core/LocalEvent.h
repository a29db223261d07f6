#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Shared {

// The multicast event of objects that live on one thread (a battle world and
// its entities): the contract of Event (handlers run in subscription order,
// may add or remove handlers while the event is being raised, and a raise
// runs the handlers that were there when it began), without a lock or a
// shared list. Raising with no handlers is one size test; raising and adding
// allocate nothing once the handler storage has grown.
template <class... Args>
class LocalEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using Subscription = uint64_t;

  LocalEvent() = default;
  LocalEvent(const LocalEvent&) = delete;
  LocalEvent& operator=(const LocalEvent&) = delete;

  // During a raise the handler waits aside and joins when the outermost
  // raise ends: the raise does not call it.
  Subscription Add(Handler handler) {
    const Subscription id = ++mLastId;
    (mRaising > 0 ? mAdded : mEntries).push_back(Entry{id, std::move(handler)});
    ++mCount;
    return id;
  }

  // Removes the handler added under `id`; false when there is none. During a
  // raise the entry is only marked (the raise skips it, a running handler
  // stays intact) and dropped when the outermost raise ends.
  bool Remove(Subscription id) {
    if (id == 0) return false;
    for (std::vector<Entry>* list : {&mEntries, &mAdded}) {
      for (size_t i = 0; i < list->size(); ++i) {
        Entry& e = (*list)[i];
        if (e.mId != id) continue;
        --mCount;
        if (mRaising > 0) {
          e.mId = 0;
          mHoles = true;
        } else {
          list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
      }
    }
    return false;
  }

  void Clear() {
    if (mRaising > 0) {
      for (Entry& e : mEntries) e.mId = 0;
      mAdded.clear();
      mHoles = true;
    } else {
      mEntries.clear();
    }
    mCount = 0;
  }

  size_t Count() const { return mCount; }
  bool Empty() const { return mCount == 0; }

  template <class... CallArgs>
  void Invoke(CallArgs&&... args) {
    if (mCount == 0) return;
    ++mRaising;
    struct Leave {
      LocalEvent* self;
      ~Leave() {
        if (--self->mRaising == 0) self->Settle();
      }
    } leave{this};
    // The list does not move while raising: additions wait in mAdded and
    // removals only mark.
    const size_t n = mEntries.size();
    for (size_t i = 0; i < n; ++i) {
      if (mEntries[i].mId != 0) mEntries[i].mHandler(args...);
    }
  }

  template <class... CallArgs>
  void operator()(CallArgs&&... args) {
    Invoke(std::forward<CallArgs>(args)...);
  }

 private:
  struct Entry {
    Subscription mId;
    Handler mHandler;
  };

  void Settle() {
    if (mHoles) {
      size_t out = 0;
      for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mId == 0) continue;
        if (out != i) mEntries[out] = std::move(mEntries[i]);
        ++out;
      }
      mEntries.resize(out);
      mHoles = false;
    }
    if (!mAdded.empty()) {
      for (Entry& e : mAdded) {
        if (e.mId != 0) mEntries.push_back(std::move(e));
      }
      mAdded.clear();
    }
  }

  std::vector<Entry> mEntries;
  std::vector<Entry> mAdded;
  size_t mCount = 0;
  Subscription mLastId = 0;
  int32_t mRaising = 0;
  bool mHoles = false;
};

}  // namespace Shared
