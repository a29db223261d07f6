#pragma once

#include <atomic>
#include <cstdint>

#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace Shared {

// A monotonic count of 100-ns ticks (the ticks of SystemTimeSpan) from an
// arbitrary origin, for measuring durations. Components that measure take
// one, so tests can replace the machine's clock.
class ITickSource {
 public:
  virtual ~ITickSource() = default;
  virtual int64_t ElapsedTicks() const = 0;
};

// The machine's steady clock. Stateless; one shared instance.
class SteadyTickSource final : public ITickSource {
 public:
  static SteadyTickSource& Instance();
  int64_t ElapsedTicks() const override;
};

// A clock that moves only when told to: both a tick source and a UTC
// date-time provider, the date-time being `start` plus the ticks advanced.
// Any thread may read and advance it.
class ManualTickSource final : public ITickSource, public IDateTimeProvider {
 public:
  explicit ManualTickSource(DateTime start = DateTime(2020, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc))
      : mStart(start) {}

  void Advance(SystemTimeSpan span) { mTicks.fetch_add(span.Ticks(), std::memory_order_acq_rel); }
  void AdvanceMilliseconds(int64_t ms) { Advance(SystemTimeSpan(ms * SystemTimeSpan::TicksPerMillisecond)); }

  int64_t ElapsedTicks() const override { return mTicks.load(std::memory_order_acquire); }
  DateTime Now() const override { return mStart.AddTicks(ElapsedTicks()); }

 private:
  DateTime mStart;
  std::atomic<int64_t> mTicks{0};
};

// Measures elapsed time over a tick source; used by one thread at a time.
class Stopwatch {
 public:
  explicit Stopwatch(const ITickSource& source = SteadyTickSource::Instance()) : mSource(&source) {}

  static Stopwatch StartNew(const ITickSource& source = SteadyTickSource::Instance()) {
    Stopwatch watch(source);
    watch.Start();
    return watch;
  }

  void Start() {
    if (mRunning) return;
    mStartedAt = mSource->ElapsedTicks();
    mRunning = true;
  }
  void Stop() {
    if (!mRunning) return;
    mAccumulated += mSource->ElapsedTicks() - mStartedAt;
    mRunning = false;
  }
  void Reset() {
    mAccumulated = 0;
    mRunning = false;
  }
  // Reset and Start in one.
  void Restart() {
    mAccumulated = 0;
    mStartedAt = mSource->ElapsedTicks();
    mRunning = true;
  }

  bool IsRunning() const { return mRunning; }
  int64_t ElapsedTicks() const {
    return mRunning ? mAccumulated + (mSource->ElapsedTicks() - mStartedAt) : mAccumulated;
  }
  SystemTimeSpan Elapsed() const { return SystemTimeSpan(ElapsedTicks()); }
  // Whole milliseconds, truncated.
  int64_t ElapsedMilliseconds() const { return ElapsedTicks() / SystemTimeSpan::TicksPerMillisecond; }

 private:
  const ITickSource* mSource;
  int64_t mStartedAt = 0;
  int64_t mAccumulated = 0;
  bool mRunning = false;
};

}  // namespace Shared
