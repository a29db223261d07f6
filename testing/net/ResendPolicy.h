#pragma once

// The reliable delivery's resend schedule for tests, fuzz bodies and
// benchmarks: by default a chunk goes again 100 ms times the attempts so far
// after its last attempt; with round-trip settings it follows the measured
// round trip as a connection does. It may give up once the chunk is older
// than a time-out or after a number of attempts; the chunks it gave up are
// kept in order.

#include <cstdint>
#include <optional>
#include <vector>

#include "net/transport/reliable/DeliveryManager.h"
#include "net/transport/reliable/ResendPolicy.h"

namespace Testing::Net {

class ResendPolicy final : public Transport::Protocols::Reliable::Delivery::IDeliveryAttemptScheduler {
 public:
  using IDeliveryTask = Transport::Protocols::Reliable::Delivery::IDeliveryTask;

  ResendPolicy() = default;
  explicit ResendPolicy(Shared::SystemTimeSpan giveUpAfter) : mGiveUpAfter(giveUpAfter) {}
  // Never gives up (a benchmark's lossy path must deliver everything).
  static ResendPolicy Forever() { return ResendPolicy(std::nullopt, 0); }
  // Never gives up, resending on the given timing.
  static ResendPolicy Forever(const Transport::Protocols::Reliable::Delivery::ResendSettings& settings) {
    ResendPolicy policy(std::nullopt, 0);
    policy.mTimer.SetSettings(settings);
    return policy;
  }
  // Gives up a chunk once it has been tried `attempts` times.
  static ResendPolicy Attempts(int32_t attempts) { return ResendPolicy(std::nullopt, attempts); }

  bool Reschedule(const IDeliveryTask& task, Shared::DateTime now, Shared::SystemTimeSpan& retryDeltaTime) override {
    const bool tooOld = mGiveUpAfter && task.ScheduleTime().AddTicks(mGiveUpAfter->Ticks()) < now;
    const bool tooMany = mMaxAttempts > 0 && task.DeliveryAttempts() >= mMaxAttempts;
    if (tooOld || tooMany) {
      retryDeltaTime = Shared::SystemTimeSpan::Zero();
      mGivenUp.push_back(task.Id());
      return false;
    }
    retryDeltaTime = mTimer.RetryDelay(task.DeliveryAttempts());
    return true;
  }
  void RoundTripMeasured(Shared::SystemTimeSpan roundTrip) override { mTimer.RoundTripMeasured(roundTrip); }
  const Transport::Protocols::Reliable::Delivery::ResendTimer& Timer() const { return mTimer; }

  std::vector<Transport::Protocols::Reliable::Delivery::DeliveryInfo> mGivenUp;

 private:
  ResendPolicy(std::optional<Shared::SystemTimeSpan> giveUpAfter, int32_t maxAttempts)
      : mGiveUpAfter(giveUpAfter), mMaxAttempts(maxAttempts) {}

  std::optional<Shared::SystemTimeSpan> mGiveUpAfter = Shared::SystemTimeSpan::FromSeconds(30);
  int32_t mMaxAttempts = 0;
  Transport::Protocols::Reliable::Delivery::ResendTimer mTimer{
      Transport::Protocols::Reliable::Delivery::ResendSettings::Fixed()};
};

}  // namespace Testing::Net
