#pragma once

// Which causes have already produced an effect here, and what that effect
// was, for a limited time: a peer that meets the same effect twice (its own
// and another peer's replayed call) recognises the second arrival. Causes
// compare by value; a null cause is never stored.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

#include "battle/common/sync/ICause.h"
#include "core/time/Time.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using CausePtr = std::shared_ptr<const ICause>;

template <class T>
class ICauseHistory {
 public:
  virtual ~ICauseHistory() = default;
  virtual bool TryAddCause(const CausePtr& cause, const T& data, Time time) = 0;
  virtual std::optional<T> AddIfAbsenceCause(const CausePtr& cause, const T& data, Time time) = 0;
  virtual bool CheckAddedCause(const CausePtr& cause, T& data) const = 0;
};

template <class T>
class CauseHistory : public ICauseHistory<T> {
 public:
  struct CauseEntry {
    CausePtr Cause;
    ::Shared::Time Time;
  };

  explicit CauseHistory(DeltaTime maxHistoryTime) : mMaxHistoryTime(maxHistoryTime) {}

  // True when the cause was new (and is now stored) or null; false, with
  // the warning "duplicate ICause: " and the cause, when it was known.
  bool TryAddCause(const CausePtr& cause, const T& data, Time time) final {
    return !AddIfAbsenceCause(cause, data, time).has_value();
  }

  // The value stored for a known cause (which stays as it was); none after
  // storing a new cause, and none for a null cause.
  std::optional<T> AddIfAbsenceCause(const CausePtr& cause, const T& data, Time time) override {
    if (!cause) return std::nullopt;
    // A cause equal to nothing (the unknown cause) is never a duplicate; it
    // only waits in the time line to expire.
    if (!cause->Equals(*cause)) {
      mCausesEntries.push_back(CauseEntry{cause, time});
      return std::nullopt;
    }
    const auto it = mLastCauses.find(cause.get());
    if (it != mLastCauses.end()) {
      Log::w("duplicate ICause: {0}", cause->ToString());
      return it->second.Data;
    }
    mLastCauses.emplace(cause.get(), Stored{cause, data});
    mCausesEntries.push_back(CauseEntry{cause, time});
    return std::nullopt;
  }

  bool CheckAddedCause(const CausePtr& cause, T& data) const final {
    data = T{};
    if (!cause || !cause->Equals(*cause)) return false;
    const auto it = mLastCauses.find(cause.get());
    if (it == mLastCauses.end()) return false;
    data = it->second.Data;
    return true;
  }

  // Replaces the value kept for a known cause; false for a null or an
  // unknown one.
  bool UpdateData(const CausePtr& cause, const T& data) {
    if (!cause) return false;
    const auto it = mLastCauses.find(cause.get());
    if (it == mLastCauses.end()) return false;
    it->second.Data = data;
    return true;
  }
  // Forgets the entries recorded strictly before time - window.
  void ClumpsOldCauses(Time time) {
    const Time limit = time - mMaxHistoryTime;
    while (!mCausesEntries.empty() && mCausesEntries.front().Time < limit) {
      const ICause* expired = mCausesEntries.front().Cause.get();
      if (expired->Equals(*expired)) mLastCauses.erase(expired);
      mCausesEntries.pop_front();
    }
  }

  void Clear() {
    mLastCauses.clear();
    mCausesEntries.clear();
  }

  // Causes that wait to expire, unknown ones included.
  size_t Count() const { return mCausesEntries.size(); }

 private:
  struct Stored {
    CausePtr Cause;  // keeps the key alive
    T Data;
  };

  std::unordered_map<const ICause*, Stored, CauseHash, CauseEqual> mLastCauses;
  std::deque<CauseEntry> mCausesEntries;
  DeltaTime mMaxHistoryTime;
};

}  // namespace Shared::Battle::Common
