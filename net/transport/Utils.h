#pragma once

// Utilities of the transports: the base of their periodic workers, the
// control providers that let an owner find a control anywhere in a chain of
// layers, and the counters behind the traffic and delivery controls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/collections/CycleQueue.h"
#include "core/logic/PeriodicLogic.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "net/transport/Abstractions.h"

namespace Transport::Utils {

using Abstractions::ControlType;
using Abstractions::IControl;
using Abstractions::IControlProvider;

// A transport's periodic worker: runs on a threaded driver of its own or on
// a runner given by the owner. A derived class whose destructor may run
// while the logic is started calls Shutdown() first.
class PeriodicLogic : public Shared::IPeriodicLogic {
 public:
  using OnTickDelay = std::function<void(int32_t delayMs)>;

  PeriodicLogic(int32_t logicQuantLengthMs, OnTickDelay onTickDelay);
  ~PeriodicLogic() override;
  PeriodicLogic(const PeriodicLogic&) = delete;
  PeriodicLogic& operator=(const PeriodicLogic&) = delete;

  // On a threaded driver of its own (stack size in KiB, 0: the default).
  bool Start(Shared::ILevelLogger* logger, int32_t maxStackSizeKb);
  // On the runner; the logger is not used on this path.
  bool Start(Shared::ILevelLogger* logger, Shared::IPeriodicLogicRunner* logicRunner);
  // Asks the driver to stop, once the logic has started.
  void Stop();
  // Wakes the own driver's thread for a tick now (nothing on a runner).
  void InvokeLogic();
  bool IsStarted() const;
  // The driver's logger, or the facade's static logger before the start.
  Shared::ILevelLogger* Log() const;
  Shared::DeltaTime Period() const { return mLogicQuantLeghtMs; }

  // Stops and, on an own driver, waits for its thread to end (LogicStopped
  // has then run).
  void Shutdown();

  bool LogicStarted(Shared::ILogicDriverCtl* driver) final;
  void LogicTick() final { OnLogicTick(); }
  void LogicStopped() final { OnLogicStopped(); }

 protected:
  virtual void OnLogicStarted() {}
  virtual void OnLogicTick() = 0;
  virtual void OnLogicStopped() {}
  // Brings the next tick forward on whatever driver runs the logic (its
  // own, a run's or a runner's); nothing before the start.
  void WakeDriver();

 private:
  OnTickDelay mOnTickDelay;
  Shared::DeltaTime mLogicQuantLeghtMs;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mDriver;
  std::shared_ptr<Shared::ILogicDriverCtl> mRunnerCtl;
  std::atomic<Shared::ILogicDriverCtl*> mDriverCtl{nullptr};
};

// ---------------------------------------------------------------- control providers

class SingleControlProvider : public IControlProvider {
 public:
  explicit SingleControlProvider(IControl* control) : mControl(control) {}

  IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) override;
  void GetControls(const ControlType& type, std::optional<std::string_view> name, std::vector<IControl*>& out) override;
  using IControlProvider::GetControls;
  using IControlProvider::TryGetControl;

 private:
  IControl* mControl;
};

class VoidControlProvider final : public SingleControlProvider {
 public:
  VoidControlProvider() : SingleControlProvider(nullptr) {}
  static VoidControlProvider& Instance();
};

// The first provider's controls before the second's; neither is owned.
class CombinedControlProvider final : public IControlProvider {
 public:
  CombinedControlProvider(IControlProvider* providerA, IControlProvider* providerB)
      : mProviderA(providerA), mProviderB(providerB) {}

  IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) override;
  void GetControls(const ControlType& type, std::optional<std::string_view> name, std::vector<IControl*>& out) override;
  using IControlProvider::GetControls;
  using IControlProvider::TryGetControl;

 private:
  IControlProvider* mProviderA;
  IControlProvider* mProviderB;
};

// ---------------------------------------------------------------- counters

// A sliding sum over about the last `sumRange` milliseconds.
class SumCounter {
 public:
  struct Data {
    int32_t Dv = 0;  // the value added
    int32_t Dt = 0;  // milliseconds since the previous sample
  };
  struct Info {
    int32_t Value = 0;
    int32_t Count = 0;
  };

  SumCounter(const Shared::IDateTimeProvider& timeProvider, double sumRangeMs);

  void Inc(int32_t delta);
  // Appends a sample of `delta` and drops the samples that fell out of the window.
  Info UpdateSpeed(int32_t delta);
  int64_t Total() const { return mTotal.load(std::memory_order_acquire); }
  int32_t SumInRange() { return UpdateSpeed(0).Value; }
  int32_t ValuesInRange() { return UpdateSpeed(0).Count; }

 private:
  std::atomic<int64_t> mTotal{0};
  int32_t mMaxRange;
  int32_t mCurrentRange = 0;
  Shared::DateTime mLastTick;
  int32_t mValue = 0;
  Shared::CycleQueue<Data> mQueue;
  const Shared::IDateTimeProvider* mTimeProvider;
  std::mutex mLock;
};

class TrafficCollector final : public virtual Abstractions::ITrafficCollector,
                               public virtual Abstractions::ITrafficCollectorSink {
 public:
  TrafficCollector(const Shared::IDateTimeProvider& timeProvider, std::string name);

  std::string Name() const override { return mName; }
  void IncInTraffic(int32_t bytes, int32_t packets) override;
  void IncOutTraffic(int32_t bytes, int32_t packets) override;
  int64_t InTraffic() const override { return mInTraffic.Total(); }
  int64_t OutTraffic() const override { return mOutTraffic.Total(); }
  int32_t InSpeed() const override { return mInTraffic.UpdateSpeed(0).Value; }
  int32_t OutSpeed() const override { return mOutTraffic.UpdateSpeed(0).Value; }
  int32_t InPacketsSpeed() const override { return mInTraffic.UpdateSpeed(0).Count; }
  int32_t OutPacketsSpeed() const override { return mOutTraffic.UpdateSpeed(0).Count; }

 private:
  std::string mName;
  // A read appends a zero sample: the counters change under const reads.
  mutable SumCounter mInTraffic;
  mutable SumCounter mOutTraffic;
};

// One-second buckets, published when a refresh comes after a bucket's end.
class OneSecondBuckets {
 public:
  explicit OneSecondBuckets(const Shared::IDateTimeProvider& timeProvider) : mTimeProvider(&timeProvider) {}

  // Runs `publish` under the lock when the current bucket has ended.
  template <class F>
  void Refresh(F&& publish) {
    const int64_t now = mTimeProvider->Now().Ticks();
    if (now <= mStatisticsDropTime.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mLocker);
    if (now <= mStatisticsDropTime.load(std::memory_order_relaxed)) return;
    mStatisticsDropTime.store(now + Shared::SystemTimeSpan::TicksPerSecond, std::memory_order_release);
    publish();
  }

 private:
  const Shared::IDateTimeProvider* mTimeProvider;
  std::atomic<int64_t> mStatisticsDropTime{Shared::DateTime::MinValue().Ticks()};
  std::mutex mLocker;
};

class TrafficCollectorSlim final : public virtual Abstractions::ITrafficCollector,
                                   public virtual Abstractions::ITrafficCollectorSink {
 public:
  TrafficCollectorSlim(std::string name, const Shared::IDateTimeProvider& timeProvider);

  std::string Name() const override { return mName; }
  void IncInTraffic(int32_t bytes, int32_t packets) override;
  void IncOutTraffic(int32_t bytes, int32_t packets) override;
  int64_t InTraffic() const override { return mIncomingT.load(std::memory_order_acquire); }
  int64_t OutTraffic() const override { return mOutgoingT.load(std::memory_order_acquire); }
  int32_t InSpeed() const override { return mIncomingTPS.load(std::memory_order_acquire); }
  int32_t OutSpeed() const override { return mOutgoingTPS.load(std::memory_order_acquire); }
  int32_t InPacketsSpeed() const override { return mIncomingPPS.load(std::memory_order_acquire); }
  int32_t OutPacketsSpeed() const override { return mOutgoingPPS.load(std::memory_order_acquire); }

 private:
  void Refresh();

  OneSecondBuckets mBuckets;
  std::atomic<int32_t> mIncomingPPS{0}, mOutgoingPPS{0}, mIncomingTPS{0}, mOutgoingTPS{0};
  std::atomic<int64_t> mIncomingT{0}, mOutgoingT{0};
  std::atomic<int32_t> mIncomingPPSAccumulator{0}, mOutgoingPPSAccumulator{0};
  std::atomic<int32_t> mIncomingTPSAccumulator{0}, mOutgoingTPSAccumulator{0};
  std::atomic<int32_t> mIncomingTAccumulator{0}, mOutgoingTAccumulator{0};
  std::string mName;
};

class DeliveryController final : public virtual Abstractions::IDeliveryController,
                                 public virtual Abstractions::IDeliveryControllerSink {
 public:
  DeliveryController(std::string name, const Shared::IDateTimeProvider& timeProvider);

  std::string Name() const override { return mName; }
  void AttemptToDeliver(bool first) override;
  // Closes the bucket when it has ended; the owner calls it from its tick.
  void Refresh();
  int32_t DeliveredPS() const override { return mDelivered.load(std::memory_order_acquire); }
  int32_t AttemptsPS() const override { return mDeliveryAttempts.load(std::memory_order_acquire); }

 private:
  OneSecondBuckets mBuckets;
  std::atomic<int32_t> mDelivered{0}, mDeliveredAccumulator{0};
  std::atomic<int32_t> mDeliveryAttempts{0}, mDeliveryAttemptsAccumulator{0};
  std::string mName;
};

}  // namespace Transport::Utils
