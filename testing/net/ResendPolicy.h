#pragma once

// The reliable delivery's resend schedule for tests, fuzz bodies and
// benchmarks: a chunk goes again 100 ms times the attempts so far after its
// last attempt. It may give up once the chunk is older than a time-out or
// after a number of attempts; the chunks it gave up are kept in order.

#include <cstdint>
#include <optional>
#include <vector>

#include "net/transport/reliable/DeliveryManager.h"

namespace Testing::Net {

class ResendPolicy final : public Transport::Protocols::Reliable::Delivery::IDeliveryAttemptScheduler {
 public:
  using IDeliveryTask = Transport::Protocols::Reliable::Delivery::IDeliveryTask;

  ResendPolicy() = default;
  explicit ResendPolicy(Shared::SystemTimeSpan giveUpAfter) : mGiveUpAfter(giveUpAfter) {}
  // Never gives up (a benchmark's lossy path must deliver everything).
  static ResendPolicy Forever() { return ResendPolicy(std::nullopt, 0); }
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
    retryDeltaTime =
        Shared::SystemTimeSpan(int64_t(task.DeliveryAttempts()) * 100 * Shared::SystemTimeSpan::TicksPerMillisecond);
    return true;
  }

  std::vector<Transport::Protocols::Reliable::Delivery::DeliveryInfo> mGivenUp;

 private:
  ResendPolicy(std::optional<Shared::SystemTimeSpan> giveUpAfter, int32_t maxAttempts)
      : mGiveUpAfter(giveUpAfter), mMaxAttempts(maxAttempts) {}

  std::optional<Shared::SystemTimeSpan> mGiveUpAfter = Shared::SystemTimeSpan::FromSeconds(30);
  int32_t mMaxAttempts = 0;
};

}  // namespace Testing::Net
