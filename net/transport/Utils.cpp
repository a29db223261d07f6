/*
 * Runs the periodic workers of transports, finds controls across layered providers and keeps the
 * traffic and delivery figures. A worker starts on a thread of its own or on a given runner; the
 * driver then reports through LogicStarted, and Stop, WakeDriver, IsStarted and Log work through
 * the control stored there. The counters follow two schemes: SumCounter keeps a sliding window of
 * timed samples under a lock, while the slim collector and the delivery controller add to atomics
 * that are published and zeroed once a one-second bucket has ended.
 */
#include "net/transport/Utils.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"
#include "log/Loggers.h"

namespace Transport::Utils {

// ---------------------------------------------------------------- PeriodicLogic

PeriodicLogic::PeriodicLogic(int32_t logicQuantLengthMs, OnTickDelay onTickDelay)
    : mOnTickDelay(std::move(onTickDelay)), mLogicQuantLeghtMs(logicQuantLengthMs) {}

// Does not stop the logic: by now the derived part, with the hooks a running driver would call, is
// already destroyed.
PeriodicLogic::~PeriodicLogic() = default;

bool PeriodicLogic::Start(Shared::ILevelLogger* logger, int32_t maxStackSizeKb) {
  // The tick length and the delay callback go to the driver here; on the runner path only the
  // length is passed on.
  mDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(mLogicQuantLeghtMs, maxStackSizeKb, mOnTickDelay);
  return mDriver->Start(this, logger);
}

bool PeriodicLogic::Start(Shared::ILevelLogger* logger, Shared::IPeriodicLogicRunner* logicRunner) {
  (void)logger;
  if (logicRunner == nullptr) return false;
  // The returned control is kept for as long as this object lives or until the next start; null
  // from the runner means the start failed.
  mRunnerCtl = logicRunner->Run(this, mLogicQuantLeghtMs);
  return mRunnerCtl != nullptr;
}

bool PeriodicLogic::LogicStarted(Shared::ILogicDriverCtl* driver) {
  // Stored before the hook runs, so OnLogicStarted can already use Log(), Stop() and WakeDriver().
  // The release store pairs with the acquire loads of the other methods, which may run on other
  // threads.
  mDriverCtl.store(driver, std::memory_order_release);
  OnLogicStarted();
  return true;
}

void PeriodicLogic::Stop() {
  // Before LogicStarted has stored a control this does nothing, and the request is not remembered
  // for later.
  if (Shared::ILogicDriverCtl* ctl = mDriverCtl.load(std::memory_order_acquire)) ctl->Stop();
}

void PeriodicLogic::InvokeLogic() {
  if (mDriver) mDriver->InvokeLogic();
}

void PeriodicLogic::WakeDriver() {
  Shared::ILogicDriverCtl* ctl = mDriverCtl.load(std::memory_order_acquire);
  if (ctl != nullptr && ctl->IsStarted()) ctl->InvokeLogic();
}

bool PeriodicLogic::IsStarted() const {
  Shared::ILogicDriverCtl* ctl = mDriverCtl.load(std::memory_order_acquire);
  return ctl != nullptr && ctl->IsStarted();
}

Shared::ILevelLogger* PeriodicLogic::Log() const {
  if (Shared::ILogicDriverCtl* ctl = mDriverCtl.load(std::memory_order_acquire)) return ctl->Log();
  return &Shared::Log::StaticLogger();
}

void PeriodicLogic::Shutdown() {
  Stop();
  if (mDriver) {
    // The control is the driver itself: forget it before it goes.
    mDriverCtl.store(nullptr, std::memory_order_release);
    // From the store above on, Log() answers with the static logger, also for a hook still running
    // on the thread that is waited for here.
    mDriver.reset();  // joins the thread
  }
}

// ---------------------------------------------------------------- control providers

namespace {
// The null check comes first, so the type test never sees a null control. No name matches every
// control of the type, while an empty name is still a name and matches only a control whose name
// is empty.
bool Matches(IControl* control, const ControlType& type, std::optional<std::string_view> name) {
  if (control == nullptr || !type.Test(control)) return false;
  return !name || control->Name() == *name;
}
}  // namespace

IControl* SingleControlProvider::TryGetControl(const ControlType& type, std::optional<std::string_view> name) {
  return Matches(mControl, type, name) ? mControl : nullptr;
}

void SingleControlProvider::GetControls(const ControlType& type, std::optional<std::string_view> name,
                                        std::vector<IControl*>& out) {
  if (Matches(mControl, type, name)) out.push_back(mControl);
}

VoidControlProvider& VoidControlProvider::Instance() {
  // Built on first use and shared by all callers; its control is null, so every lookup finds
  // nothing.
  static VoidControlProvider instance;
  return instance;
}

IControl* CombinedControlProvider::TryGetControl(const ControlType& type, std::optional<std::string_view> name) {
  if (mProviderA != nullptr) {
    // The second provider is asked only when the first has no match, so of two matching controls
    // the first provider's wins.
    if (IControl* found = mProviderA->TryGetControl(type, name)) return found;
  }
  return mProviderB != nullptr ? mProviderB->TryGetControl(type, name) : nullptr;
}

void CombinedControlProvider::GetControls(const ControlType& type, std::optional<std::string_view> name,
                                          std::vector<IControl*>& out) {
  // Both append to `out` without clearing it, so results of earlier calls stay in front.
  if (mProviderA != nullptr) mProviderA->GetControls(type, name, out);
  if (mProviderB != nullptr) mProviderB->GetControls(type, name, out);
}

// ---------------------------------------------------------------- SumCounter

SumCounter::SumCounter(const Shared::IDateTimeProvider& timeProvider, double sumRangeMs)
    : mMaxRange(static_cast<int32_t>(std::nearbyint(sumRangeMs))),
      mLastTick(timeProvider.Now()),
      mQueue(16, true),
      mTimeProvider(&timeProvider) {}

void SumCounter::Inc(int32_t delta) {
  // The total is atomic and changed outside the window's lock, so Total() never waits for a
  // sample; total and window may differ for a moment.
  mTotal.fetch_add(delta, std::memory_order_acq_rel);
  UpdateSpeed(delta);
}

SumCounter::Info SumCounter::UpdateSpeed(int32_t delta) {
  std::lock_guard<std::mutex> lock(mLock);
  const Shared::DateTime now = mTimeProvider->Now();
  const double elapsedMs =
      static_cast<double>((now - mLastTick).Ticks()) / static_cast<double>(Shared::SystemTimeSpan::TicksPerMillisecond);
  // A clock set back counts as no time; a gap longer than the window as the
  // whole window, which already empties it of everything older.
  const double clampedMs = std::clamp(elapsedMs, 0.0, static_cast<double>(std::max(mMaxRange, 0)));
  // Adding a half and truncating rounds to the nearest millisecond, as the clamped value is never
  // negative: 2.4 gives 2 and 2.5 gives 3.
  const auto dt = static_cast<int32_t>(clampedMs + 0.5);
  mLastTick = now;
  mQueue.Put(Data{delta, dt});
  mCurrentRange += dt;
  mValue += delta;
  // The oldest sample goes only when the others still span the window. With a range of 1000 and
  // gaps of 0, 600 and 600 the sum is 1200: the first goes (1200 - 0 >= 1000), the second stays
  // (1200 - 600 = 600).
  while (mQueue.Count() > 0 && mCurrentRange - mQueue.Head().Dt >= mMaxRange) {
    Data oldest;
    mQueue.TryPop(oldest);
    mCurrentRange -= oldest.Dt;
    mValue -= oldest.Dv;
  }
  return Info{mValue, mQueue.Count()};
}

// ---------------------------------------------------------------- TrafficCollector

TrafficCollector::TrafficCollector(const Shared::IDateTimeProvider& timeProvider, std::string name)
    : mName(std::move(name)), mInTraffic(timeProvider, 1000.0), mOutTraffic(timeProvider, 1000.0) {}

void TrafficCollector::IncInTraffic(int32_t bytes, int32_t packets) {
  (void)packets;
  mInTraffic.Inc(bytes);
}

void TrafficCollector::IncOutTraffic(int32_t bytes, int32_t packets) {
  (void)packets;
  mOutTraffic.Inc(bytes);
}

// ---------------------------------------------------------------- TrafficCollectorSlim

TrafficCollectorSlim::TrafficCollectorSlim(std::string name, const Shared::IDateTimeProvider& timeProvider)
    : mBuckets(timeProvider), mName(std::move(name)) {}

void TrafficCollectorSlim::Refresh() {
  // Each exchange takes the sum and zeroes it in one step, so an add running at the same time
  // lands in this bucket or the next and is not lost.
  mBuckets.Refresh([this] {
    mIncomingPPS.store(mIncomingPPSAccumulator.exchange(0), std::memory_order_release);
    mOutgoingPPS.store(mOutgoingPPSAccumulator.exchange(0), std::memory_order_release);
    mIncomingTPS.store(mIncomingTPSAccumulator.exchange(0), std::memory_order_release);
    mOutgoingTPS.store(mOutgoingTPSAccumulator.exchange(0), std::memory_order_release);
    mIncomingT.store(mIncomingTAccumulator.exchange(0), std::memory_order_release);
    mOutgoingT.store(mOutgoingTAccumulator.exchange(0), std::memory_order_release);
  });
}

void TrafficCollectorSlim::IncInTraffic(int32_t bytes, int32_t packets) {
  // An ended bucket is closed before the add, so this traffic counts towards the new one.
  Refresh();
  mIncomingTAccumulator.fetch_add(bytes, std::memory_order_acq_rel);
  mIncomingTPSAccumulator.fetch_add(bytes, std::memory_order_acq_rel);
  mIncomingPPSAccumulator.fetch_add(packets, std::memory_order_acq_rel);
}

void TrafficCollectorSlim::IncOutTraffic(int32_t bytes, int32_t packets) {
  Refresh();
  mOutgoingTAccumulator.fetch_add(bytes, std::memory_order_acq_rel);
  mOutgoingTPSAccumulator.fetch_add(bytes, std::memory_order_acq_rel);
  mOutgoingPPSAccumulator.fetch_add(packets, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------- DeliveryController

DeliveryController::DeliveryController(std::string name, const Shared::IDateTimeProvider& timeProvider)
    : mBuckets(timeProvider), mName(std::move(name)) {}

void DeliveryController::AttemptToDeliver(bool first) {
  // A message sent once and repeated twice adds 1 to the delivered count and 3 to the attempts.
  // Nothing is published here; the figures change only in Refresh.
  if (first) mDeliveredAccumulator.fetch_add(1, std::memory_order_acq_rel);
  mDeliveryAttemptsAccumulator.fetch_add(1, std::memory_order_acq_rel);
}

void DeliveryController::Refresh() {
  mBuckets.Refresh([this] {
    mDelivered.store(mDeliveredAccumulator.exchange(0), std::memory_order_release);
    mDeliveryAttempts.store(mDeliveryAttemptsAccumulator.exchange(0), std::memory_order_release);
  });
}

}  // namespace Transport::Utils
