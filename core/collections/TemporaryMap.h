#pragma once

// A map whose entries are dropped by an expiry pass unless they keep being
// looked up. Each entry is checked once its check time has passed: if it was
// looked up since its last check it gets a new check time one expiration
// time later, otherwise it is dropped. The passes run inside TryGetValue and
// Remove. Datagram servers keep one end point per remote address in it, so
// an entry must not outlive its sender's silence by more than about two
// expiration times. Not thread-safe.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "core/Exceptions.h"
#include "core/collections/CapacityTrim.h"
#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"
#include "core/diag/Diagnostics.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "core/diag/LogFront.h"

namespace Shared {

template <class TKey, class TData, class THash = std::hash<TKey>, class TEqual = std::equal_to<TKey>>
class TemporaryMap : public virtual IMap<TKey, TData> {
 public:
  // The clock is not owned and must outlive the map.
  TemporaryMap(const IDateTimeProvider& timeProvider, SystemTimeSpan expirationTime)
      : mTimeProvider(&timeProvider), mExpirationTime(expirationTime) {
    DBG::Diagnostics::Assert(expirationTime.Ticks() >= 0, "TemporaryMap expiration time must not be negative");
    if (expirationTime.Ticks() < 0) mExpirationTime = SystemTimeSpan::Zero();
  }
  TemporaryMap(const TemporaryMap&) = delete;
  TemporaryMap& operator=(const TemporaryMap&) = delete;

  // Adds the entry unflagged, queued with the current time. A present key is
  // reported and leaves the map unchanged. Runs no expiry pass.
  bool Add(TKey key, TData element) final {
    bool inserted = false;
    try {
      if (mTable.find(key) != mTable.end()) throw ArgumentException("An item with the same key has already been added.");
      const uint32_t stamp = ++mLastStamp;
      mTable.emplace(key, std::move(element));
      inserted = true;
      mFlags[key] = Flag{false, stamp};
      mChecks.Put(Check{mTimeProvider->Now(), key, stamp});
      return true;
    } catch (const std::exception& e) {
      if (inserted) {
        mTable.erase(key);
        mFlags.erase(key);
      }
      LogFront::wtf(e);
      return false;
    }
  }

  // Removes the entry (its queue entries are skipped later), then expires.
  bool Remove(TKey key) final {
    const bool present = mTable.erase(key) > 0;
    mFlags.erase(key);
    Refresh();
    return present;
  }

  // Gives the element and flags the entry as used, then expires; the entry
  // just looked up survives the pass.
  bool TryGetValue(TKey key, TData& element) final {
    bool present = false;
    const auto it = mTable.find(key);
    if (it != mTable.end()) {
      element = it->second;
      mFlags[key].Used = true;
      present = true;
    } else {
      element = TData{};
    }
    Refresh();
    return present;
  }

  // An expiry pass without a lookup, for an owner whose lookups may stop
  // (a datagram server whose senders went silent); the tables then give
  // back what they grew to.
  void Expire() {
    Refresh();
    CapacityTrim::TrimBuckets(mTable);
    CapacityTrim::TrimBuckets(mFlags);
    mChecks.TrimIfEmpty();
  }

  int32_t Count() const { return static_cast<int32_t>(mTable.size()); }
  // Queued checks, stale ones of removed keys included.
  int32_t PendingChecks() const { return mChecks.Count(); }
  // Slots of the check queue's storage.
  int32_t QueueCapacity() const { return mChecks.Capacity(); }
  SystemTimeSpan ExpirationTime() const { return mExpirationTime; }

 private:
  // Per entry: looked up since its last check, and the stamp of the queue
  // entry that checks it (queue entries left by a removed key carry an
  // older stamp and are skipped).
  struct Flag {
    bool Used = false;
    uint32_t Stamp = 0;
  };

  // One queued check of a key: when it is due, and the stamp of the entry
  // it checks.
  struct Check {
    DateTime Time;
    TKey Key{};
    uint32_t Stamp = 0;
  };

  // Checks the keys whose time has come, from the head of the queue, and
  // stops at the first one that is not due yet.
  void Refresh() {
    const DateTime now = mTimeProvider->Now();
    Check check;
    while (mChecks.Count() > 0 && mChecks.Head().Time < now) {
      mChecks.TryPop(check);
      const auto flag = mFlags.find(check.Key);
      if (flag == mFlags.end() || flag->second.Stamp != check.Stamp) continue;  // removed since queued
      if (flag->second.Used) {
        // Used since the last check: keep it one more period, and require
        // another lookup before the next check.
        flag->second.Used = false;
        check.Time = now + mExpirationTime;
        mChecks.Put(std::move(check));
      } else {
        mFlags.erase(flag);
        mTable.erase(check.Key);
      }
    }
  }

  std::unordered_map<TKey, TData, THash, TEqual> mTable;
  std::unordered_map<TKey, Flag, THash, TEqual> mFlags;
  CycleQueue<Check> mChecks;  // in the order they were queued; not sorted
  uint32_t mLastStamp = 0;
  const IDateTimeProvider* mTimeProvider;
  SystemTimeSpan mExpirationTime;
};

}  // namespace Shared
