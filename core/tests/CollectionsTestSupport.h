#pragma once

// Test helpers of the collections: a hand-set clock.

#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace CollectionsTest {

// A clock the test moves by hand, in milliseconds from the zero time point.
class ManualClock final : public Shared::IDateTimeProvider {
 public:
  Shared::DateTime Now() const override { return mNow; }
  void SetMs(int64_t ms) { mNow = Shared::DateTime(ms * Shared::SystemTimeSpan::TicksPerMillisecond); }
  void SetSeconds(double s) { SetMs(static_cast<int64_t>(s * 1000.0)); }

 private:
  Shared::DateTime mNow;
};

inline Shared::SystemTimeSpan Seconds(int64_t s) {
  return Shared::SystemTimeSpan::FromTicks(s * Shared::SystemTimeSpan::TicksPerSecond);
}

}  // namespace CollectionsTest
