/*
 * Exercises control lookup, the traffic and delivery counters, and the life cycle of a periodic
 * logic. The counters read a clock set by hand, so moving it between calls decides which
 * increments still count and no counter test has to sleep. The periodic logic is first stopped
 * unstarted, then ticked through a manual runner, and last run in real time on its own thread,
 * where a promise signals the first tick.
 */
#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <chrono>
#include <future>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "log/Loggers.h"
#include "net/transport/Utils.h"
#include "testing/net/ManualRunner.h"

using namespace Transport::Utils;
using namespace Transport::Abstractions;

namespace {
class FakeClock final : public Shared::IDateTimeProvider {
 public:
  Shared::DateTime Now() const override { return Shared::DateTime(mTicks.load()); }
  // DateTime ticks are 100 ns, so a millisecond is 10000 of them: SetMs(400) stores the epoch plus
  // 4,000,000.
  void SetMs(int64_t ms) { mTicks.store(Shared::DateTime::UnixEpochTicks + ms * 10000); }
  std::atomic<int64_t> mTicks{Shared::DateTime::UnixEpochTicks};
};
}  // namespace

TEST(ControlProviderTests, FoundByTypeAndName) {
  auto clockHolder = std::make_unique<FakeClock>();
  [[maybe_unused]] auto& clock = *clockHolder;
  auto tcpHolder = std::make_unique<TrafficCollectorSlim>("tcp", clock);
  [[maybe_unused]] auto& tcp = *tcpHolder;
  auto olderHolder = std::make_unique<TrafficCollectorSlim>("tcp", clock);
  [[maybe_unused]] auto& older = *olderHolder;
  auto singleHolder = std::make_unique<SingleControlProvider>(&tcp);
  [[maybe_unused]] auto& single = *singleHolder;
  EXPECT_EQ(single.TryGetControl<ITrafficCollector>("tcp"), &tcp);
  EXPECT_EQ(single.TryGetControl<ITrafficCollector>(), &tcp);
  EXPECT_EQ(single.TryGetControl<ITrafficCollector>("monitor"), nullptr);
  EXPECT_EQ(single.TryGetControl<IPingCollector>(), nullptr);
  auto firstHolder = std::make_unique<SingleControlProvider>(&older);
  [[maybe_unused]] auto& first = *firstHolder;
  // Both collectors are named "tcp", so only provider order tells them apart: first comes ahead of
  // single, hence older ahead of tcp.
  auto combinedHolder = std::make_unique<CombinedControlProvider>(&first, &single);
  [[maybe_unused]] auto& combined = *combinedHolder;
  EXPECT_EQ(combined.TryGetControl<ITrafficCollector>(), &older);
  EXPECT_EQ(combined.GetControls<ITrafficCollector>(), (std::vector<ITrafficCollector*>{&older, &tcp}));
  EXPECT_EQ(VoidControlProvider::Instance().TryGetControl<ITrafficCollector>(), nullptr);
}

TEST(CounterTests, SumCounterWindow) {
  auto clockHolder = std::make_unique<FakeClock>();
  [[maybe_unused]] auto& clock = *clockHolder;
  clock.SetMs(0);
  auto counterHolder = std::make_unique<SumCounter>(clock, 1000.0);
  [[maybe_unused]] auto& counter = *counterHolder;
  clock.SetMs(400);
  counter.Inc(100);
  clock.SetMs(800);
  counter.Inc(200);
  clock.SetMs(1200);
  // UpdateSpeed adds its value before reporting. The increment from 400 ms is 800 ms old, still
  // inside the 1000 ms window: 100 + 200 + 300 = 600.
  const SumCounter::Info third = counter.UpdateSpeed(300);
  EXPECT_EQ(third.Value, 600);
  EXPECT_EQ(third.Count, 3);
  clock.SetMs(1900);
  // The entries from 400 and 800 ms are now 1500 and 1100 ms old and drop out. Adding zero still
  // makes an entry, so the count is 2.
  const SumCounter::Info read = counter.UpdateSpeed(0);
  EXPECT_EQ(read.Value, 300);
  EXPECT_EQ(read.Count, 2);
  // This is 100 + 200 from the Inc calls, not the 300 left in the window: Total leaves out what
  // UpdateSpeed adds.
  EXPECT_EQ(counter.Total(), 300);
}

// The window counts on its own clock from the start; a clock set back adds no
// time instead of shrinking the window below what it holds.
TEST(CounterTests, SumCounterWindowOnASetBackClock) {
  auto clockHolder = std::make_unique<FakeClock>();
  auto& clock = *clockHolder;
  clock.SetMs(10000);
  auto counterHolder = std::make_unique<SumCounter>(clock, 1000.0);
  auto& counter = *counterHolder;
  clock.SetMs(10400);
  counter.Inc(100);
  clock.SetMs(9000);
  counter.Inc(50);
  clock.SetMs(10500);
  // The window's own time ran 400 ms, stood still on the step back to 9000, then gained 1500. Both
  // increments sit at 400 of 1900, so they have expired and only the zero entry remains.
  const SumCounter::Info read = counter.UpdateSpeed(0);
  EXPECT_EQ(read.Value, 0);
  EXPECT_EQ(read.Count, 1);
  EXPECT_EQ(counter.Total(), 150);
}

TEST(CounterTests, OneSecondBuckets) {
  auto clockHolder = std::make_unique<FakeClock>();
  [[maybe_unused]] auto& clock = *clockHolder;
  clock.SetMs(10000);
  auto slimHolder = std::make_unique<TrafficCollectorSlim>("udp", clock);
  [[maybe_unused]] auto& slim = *slimHolder;
  slim.IncInTraffic(10, 1);  // the first increment closes an empty bucket
  EXPECT_EQ(slim.InSpeed(), 0);
  clock.SetMs(10500);
  slim.IncInTraffic(20, 2);
  EXPECT_EQ(slim.InSpeed(), 0);
  clock.SetMs(11001);
  // The bucket begun at 10000 is now 1001 ms old, and an outgoing increment closes it for the
  // incoming side too: 10 + 20 bytes, 1 + 2 packets. The 5 lands in the new bucket, so OutSpeed
  // stays 0.
  slim.IncOutTraffic(5, 1);
  EXPECT_EQ(slim.InSpeed(), 30);
  EXPECT_EQ(slim.InTraffic(), 30);
  EXPECT_EQ(slim.InPacketsSpeed(), 3);
  EXPECT_EQ(slim.OutSpeed(), 0);
  auto deliveryHolder = std::make_unique<DeliveryController>("reliable", clock);
  [[maybe_unused]] auto& delivery = *deliveryHolder;
  delivery.Refresh();
  for (bool first : {true, true, true, false, false}) delivery.AttemptToDeliver(first);
  clock.SetMs(12002);
  delivery.Refresh();
  EXPECT_EQ(delivery.DeliveredPS(), 3);
  EXPECT_EQ(delivery.AttemptsPS(), 5);
  auto monitorHolder = std::make_unique<TrafficCollector>(clock, "monitor");
  [[maybe_unused]] auto& monitor = *monitorHolder;
  monitor.IncOutTraffic(100, 1);
  monitor.IncOutTraffic(50, 1);
  // Unlike the slim collector, this one shows increments in its speed at once, with the clock
  // standing still.
  EXPECT_EQ(monitor.OutTraffic(), 150);
  EXPECT_EQ(monitor.OutSpeed(), 150);
}

namespace {
class CountingLogic final : public PeriodicLogic {
 public:
  CountingLogic() : PeriodicLogic(10, {}) {}
  // Has to happen here: by the time the base destructor runs, the counters, the promise and these
  // overrides are gone, while a tick may need them.
  ~CountingLogic() override { Shutdown(); }
  std::atomic<int> mTicks{0};
  std::atomic<int> mStarted{0};
  std::atomic<int> mStopped{0};
  std::promise<void> mFirstTick;

 protected:
  void OnLogicStarted() override { ++mStarted; }
  void OnLogicTick() override {
    // A promise throws when set twice, so only the tick that finds zero sets it.
    if (mTicks.fetch_add(1) == 0) mFirstTick.set_value();
  }
  void OnLogicStopped() override { ++mStopped; }
};

using Testing::Net::ManualRunner;
}  // namespace

TEST(PeriodicLogicTests, BeforeStartOnARunnerAndOnItsOwnThread) {
  {
    auto logicHolder = std::make_unique<CountingLogic>();
    [[maybe_unused]] auto& logic = *logicHolder;
    EXPECT_EQ(logic.Log(), &Shared::Log::StaticLogger());
    logic.Stop();
    EXPECT_FALSE(logic.IsStarted());
  }
  {
    auto logicHolder = std::make_unique<CountingLogic>();
    [[maybe_unused]] auto& logic = *logicHolder;
    auto runnerHolder = std::make_unique<ManualRunner>();
    [[maybe_unused]] auto& runner = *runnerHolder;
    ASSERT_TRUE(logic.Start(nullptr, &runner));
    EXPECT_TRUE(logic.IsStarted());
    EXPECT_EQ(logic.mStarted.load(), 1);
    runner.Tick();
    runner.Tick();
    EXPECT_EQ(logic.mTicks.load(), 2);
    logic.Stop();
    runner.Tick();
    EXPECT_EQ(logic.mStopped.load(), 1);
    EXPECT_FALSE(logic.IsStarted());
  }
  {
    auto logicHolder = std::make_unique<CountingLogic>();
    [[maybe_unused]] auto& logic = *logicHolder;
    ASSERT_TRUE(logic.Start(&Shared::Log::StaticLogger(), 0));
    logic.InvokeLogic();
    EXPECT_EQ(logic.mFirstTick.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    logic.Shutdown();
    // A repeated Shutdown must not call OnLogicStopped again; the destructor adds a third call.
    logic.Shutdown();
    EXPECT_EQ(logic.mStarted.load(), 1);
    EXPECT_EQ(logic.mStopped.load(), 1);
    EXPECT_GE(logic.mTicks.load(), 1);
  }
}
