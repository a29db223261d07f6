#pragma once

// The largest (or smallest) of the values pushed during the last period of
// time, e.g. the highest ping of the last seconds. Only samples that can
// still become the extreme are stored, and they are rescanned only when the
// current extreme leaves the window. The extreme is brought up to date by
// Push alone; reading it never looks at the clock. Not thread-safe.

#include <cstdint>

#include "core/collections/CycleQueue.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace UT {
class IUTest;
}

namespace Shared {

template <class TData>
class ExtremumHistory {
 public:
  using Samples = typename CycleQueue<TData>::EnumerableWithOrder;

  virtual ~ExtremumHistory() = default;
  ExtremumHistory(const ExtremumHistory&) = delete;
  ExtremumHistory& operator=(const ExtremumHistory&) = delete;

  // The extreme as the last Push left it; the default value before any push.
  const TData& Extremum() const { return mExtremum; }
  SystemTimeSpan Period() const { return mPeriod; }

  // Adds a sample taken now.
  void Push(TData value) {
    const DateTime now = Now();
    if (Compare(value, mExtremum) >= 0) {
      // Newer and at least as extreme: no stored sample can matter any more.
      mExtremum = value;
      mExtremumsNumber = 1;
      mHistoryTime.Clear();
      mHistoryData.Clear();
    }
    mHistoryTime.Put(now);
    mHistoryData.Put(std::move(value));

    TData removed{};
    DateTime removedTime;
    while (mHistoryTime.Count() > 0 && (now - mHistoryTime.Head()).Ticks() > mPeriod.Ticks()) {
      mHistoryTime.TryPop(removedTime);
      mHistoryData.TryPop(removed);
      if (Compare(removed, mExtremum) == 0) --mExtremumsNumber;
    }
    if (mExtremumsNumber > 0) return;

    GetExtremum(mHistoryData.Enumerate(QueueEnumerationOrder::HeadToTail), mExtremum, mExtremumsNumber);
    // Older than a more extreme sample: can never become the extreme again.
    while (mHistoryData.Count() > 0 && Compare(mHistoryData.Head(), mExtremum) < 0) {
      mHistoryTime.TryPop(removedTime);
      mHistoryData.TryPop(removed);
    }
  }

  // Stored samples, oldest first.
  int32_t StoredCount() const { return mHistoryData.Count(); }
  int32_t ExtremumsNumber() const { return mExtremumsNumber; }

 protected:
  // The clock is not owned and must outlive the history.
  ExtremumHistory(SystemTimeSpan period, const IDateTimeProvider& dateTimeProvider)
      : mPeriod(period), mDateTimeProvider(&dateTimeProvider) {}

  // Sets `value` to the least extreme value there is.
  virtual void SetToMinValue(TData& value) const = 0;
  // 1 when d1 is more extreme than d2, 0 when equal, -1 otherwise.
  virtual int32_t Compare(const TData& d1, const TData& d2) const = 0;
  virtual DateTime Now() const { return mDateTimeProvider->Now(); }

  // The extreme of the samples (oldest first) and how often it occurs.
  virtual void GetExtremum(Samples samples, TData& extremum, int32_t& count) const {
    count = 0;
    SetToMinValue(extremum);
    for (const TData& sample : samples) {
      const int32_t c = Compare(sample, extremum);
      if (c == 1) {
        extremum = sample;
        count = 1;
      } else if (c == 0) {
        ++count;
      }
    }
  }

 private:
  SystemTimeSpan mPeriod;
  const IDateTimeProvider* mDateTimeProvider;
  CycleQueue<DateTime> mHistoryTime;
  CycleQueue<TData> mHistoryData;
  TData mExtremum{};
  int32_t mExtremumsNumber = 0;
};

class IntMaxHistory : public ExtremumHistory<int32_t> {
 public:
  explicit IntMaxHistory(SystemTimeSpan period) : IntMaxHistory(period, UtcNowDateTimeProvider::Instance()) {}
  IntMaxHistory(SystemTimeSpan period, const IDateTimeProvider& clock) : ExtremumHistory<int32_t>(period, clock) {}

 protected:
  void SetToMinValue(int32_t& value) const override { value = INT32_MIN; }
  int32_t Compare(const int32_t& d1, const int32_t& d2) const override { return d1 < d2 ? -1 : (d1 > d2 ? 1 : 0); }
};

class IntMinHistory : public ExtremumHistory<int32_t> {
 public:
  explicit IntMinHistory(SystemTimeSpan period) : IntMinHistory(period, UtcNowDateTimeProvider::Instance()) {}
  IntMinHistory(SystemTimeSpan period, const IDateTimeProvider& clock) : ExtremumHistory<int32_t>(period, clock) {}

 protected:
  void SetToMinValue(int32_t& value) const override { value = INT32_MAX; }
  int32_t Compare(const int32_t& d1, const int32_t& d2) const override { return d2 < d1 ? -1 : (d2 > d1 ? 1 : 0); }
  // The same scan, comparing the integers directly.
  void GetExtremum(Samples samples, int32_t& extremum, int32_t& count) const override {
    count = 0;
    extremum = INT32_MAX;
    for (int32_t sample : samples) {
      if (sample < extremum) {
        extremum = sample;
        count = 1;
      } else if (sample == extremum) {
        ++count;
      }
    }
  }
};

// The self-test "Extremum List": a maximum history on a simulated clock
// checked against a plain window over 100000 random pushes.
class ExtremumUT : public ExtremumHistory<int32_t> {
 public:
  explicit ExtremumUT(SystemTimeSpan period);

  static void UT(::UT::IUTest& test);

  DateTime mNow;

 protected:
  void SetToMinValue(int32_t& value) const override { value = INT32_MIN; }
  int32_t Compare(const int32_t& d1, const int32_t& d2) const override { return d1 < d2 ? -1 : (d1 > d2 ? 1 : 0); }
  DateTime Now() const override { return mNow; }
};

}  // namespace Shared
