#pragma once

#include <atomic>
#include <cstdint>

#include "core/time/DateTime.h"

namespace Shared {

// The injectable wall clock: components are given one instead of reading the
// platform clock, so tests and replays can substitute their own.
class IDateTimeProvider {
 public:
  virtual ~IDateTimeProvider() = default;
  // The current calendar time; reading it has no side effect.
  virtual DateTime Now() const = 0;
};

// The system's current UTC time. Stateless; one shared instance.
class UtcNowDateTimeProvider final : public IDateTimeProvider {
 public:
  static UtcNowDateTimeProvider& Instance();
  DateTime Now() const override { return DateTime::UtcNow(); }
};

// The system's current local time. Stateless; one shared instance.
class NowDateTimeProvider final : public IDateTimeProvider {
 public:
  static NowDateTimeProvider& Instance();
  DateTime Now() const override { return DateTime::Now(); }
};

// One date-time that any thread may read and write; it keeps the kind, so a
// local time reads back as local. Also a clock that someone sets by hand.
class ThreadSafeDateTime final : public IDateTimeProvider {
 public:
  ThreadSafeDateTime() : mTime(DateTime::MinValue().ToBinary()) {}
  explicit ThreadSafeDateTime(DateTime time) : mTime(time.ToBinary()) {}

  DateTime Time() const { return DateTime::FromBinary(mTime.load(std::memory_order_acquire)); }
  void SetTime(DateTime time) { mTime.exchange(time.ToBinary(), std::memory_order_acq_rel); }

  DateTime Now() const override { return Time(); }

 private:
  std::atomic<int64_t> mTime;
};

// The most precise UTC clock the platform has, for measurements. Here the
// precise source is clock_gettime(CLOCK_REALTIME) at nanosecond resolution
// (kept to the 100-ns ticks of a date-time); it is available when a trial
// call succeeds at static initialisation. Without it UtcNow is the ordinary
// UTC clock, and "HighResoulutionDateTime is not supported!" is logged once
// at first use (the log facade may not be set up during static initialisation).
class HighResDateTime {
 public:
  static bool IsAvailable();
  static DateTime UtcNow();
};

// HighResDateTime::UtcNow as a provider: the default clock of components that
// measure and schedule by the precise UTC time. Stateless; one shared instance.
class HighResDateTimeProvider final : public IDateTimeProvider {
 public:
  static HighResDateTimeProvider& Instance();
  DateTime Now() const override { return HighResDateTime::UtcNow(); }
};

}  // namespace Shared
