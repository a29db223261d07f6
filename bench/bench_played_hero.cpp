// The player's hero on the local battle server (the sample mission, the
// trusted world on its own logic thread, the heroes with the test hero's
// inertia so that the steered hero runs).
//
// Tick and frames: one 50 ms tick of the predicted hero steered by the
// stick (right for a second, then left) and its three frames on the main
// thread; the main thread's allocations per tick once warm (mean, median and
// most), which should be none. No peer: the figure that matters is the count.
//
// Frame p99: the main thread's frame at 60 frames a second over the same
// battle with 200 creeps in its first wave, timed while the client world
// holds at least 200 units; the 99th percentile of the frames' times is
// reported in microseconds ("p99_us", aim under 1000). No peer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/battle/server/AsyncServerBattle.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "client/battle/world/HumanInput.h"
#include "client/battle/world/MovementPrediction.h"
#include "testing/battle/ManualLocalClock.h"

namespace {

using Mixed::AsyncServerBattle;
using Shared::DeltaTime;
namespace Untrusted = Client::Battle::Untrusted;
using ClientBattleTests::SampleBattleOptions;
using ClientBattleTests::SampleBattleRig;

constexpr int32_t WARM_TICKS = 200;
constexpr int32_t CROWD = 200;
// The ticks a run may time: the sample mission lasts longer than
// warm-up and timed ticks together at a tick a 50 ms step.
constexpr int64_t TIMED_TICKS = 300;

// The played battle: human input and trusted prediction installed for its
// lifetime, the stick held by the script.
class PlayedBattle {
 public:
  explicit PlayedBattle(int32_t creeps = 0) : mRig(SampleBattleOptions{true, creeps}) {
    Untrusted::HumanInput::InstallAsHumanInput();
    Untrusted::PredictionComponentYal::InstallAsPrediction(Untrusted::PredictionKind::Trusted);
    if (!mRig.Loaded()) return;
    mClientData = std::make_unique<Untrusted::SyncClientConstructionDataYal>();
    mClientData->Setup(&mListener);
    mClientData->PlayerInput = &mInput;
    mBattle = AsyncServerBattle::Construct(
        nullptr,
        ClientBattleTests::Trusted::ConstructBattleScriptHeper::ConstructPVEBattleScript(*mRig.Topology, mRig.Channel),
        mRig.Role, *mRig.Data, *mClientData, mRig.Players.get(), nullptr, mRig.Tracker.get(), nullptr, 11, nullptr,
        nullptr, &mRig.Clock, mClock);
  }
  ~PlayedBattle() {
    if (mBattle != nullptr) mBattle->Destroy();
    mBattle.reset();
    Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr);
    Untrusted::UnitImplYal::SetPredictionFactory(nullptr);
  }

  bool Started() const { return mBattle != nullptr && mBattle->Failure() == Mixed::LogicFailure::None; }
  bool Running() const {
    return mBattle != nullptr && mBattle->Failure() == Mixed::LogicFailure::None && !mBattle->IsFinished() &&
           mBattle->Client().World().ControlledUnit() != nullptr;
  }

  // One frame of `ms` with the stick right for 20 ticks, then left for 20.
  void Frame(int32_t ms) {
    const int64_t tick = mElapsedMs / 50;
    mInput.Reset();
    mInput.Axis[BattleInput::MOVE] = Geom2d::Vector((tick / 20) % 2 == 0 ? 1.0f : -1.0f, 0.0f);
    mClock.Advance(double(ms));
    mBattle->VisualTick(DeltaTime(ms));
    mElapsedMs += ms;
  }

  // The three frames of one tick; the logic thread is let catch up first
  // (outside any timing) so that each tick finds its trusted chunk.
  void Tick() {
    Frame(16);
    Frame(17);
    Frame(17);
  }
  void CatchUp() {
    const int32_t aim = mBattle->Controller().LogicTimeAim().MilliSeconds();
    while (mBattle->Controller().LogicTime().MilliSeconds() + 450 < aim && !mBattle->IsFinished()) {
      std::this_thread::yield();
    }
  }

  Geom2d::Vector HeroPosition() const { return mBattle->Client().World().ControlledUnit()->Position(); }
  int32_t ClientUnits() const { return int32_t(mBattle->Client().World().UnitRepository().Count()); }
  bool Finished() const { return mBattle->IsFinished(); }
  int32_t BlocksMade() const { return mBattle->Transport().BlocksMade(); }

 private:
  SampleBattleRig mRig;
  Client::Battle::VoidBattleEventListener mListener;
  Testing::Battle::ManualLocalClock mClock;
  // The session's store the script's stick writes.
  BattleInput mInput;
  std::unique_ptr<Untrusted::SyncClientConstructionDataYal> mClientData;
  std::unique_ptr<AsyncServerBattle> mBattle;
  int64_t mElapsedMs = 0;
};

void HeroTickAndFrames(benchmark::State& state) {
  PlayedBattle battle;
  if (!BenchSupport::Check(state, battle.Started(), "the played battle did not start")) return;
  // The hero is spawned by the first ticks, then steered.
  for (int32_t i = 0; i < 10; ++i) {
    battle.CatchUp();
    battle.Tick();
  }
  if (!BenchSupport::Check(state, battle.Running(), "the played battle has no controlled hero")) return;
  const Geom2d::Vector start = battle.HeroPosition();
  float farthest = 0.0f;
  for (int32_t i = 0; i < WARM_TICKS && battle.Running(); ++i) {
    battle.CatchUp();
    battle.Tick();
    if (battle.Running()) farthest = std::max(farthest, Geom2d::Vector::Distance(start, battle.HeroPosition()));
  }
  if (!BenchSupport::Check(state, battle.Running() && farthest > 1.0f, "the steered hero did not run")) {
    return;
  }
  BenchSupport::Floor(state);
  // Each tick's count: the median is the steady tick, the mean also holds
  // the ticks on which something new first happens (a wave, a death).
  std::vector<uint64_t> perTick;
  perTick.reserve(size_t(TIMED_TICKS));
  const int32_t blocksBefore = battle.BlocksMade();
  for (auto _ : state) {
    state.PauseTiming();
    battle.CatchUp();
    state.ResumeTiming();
    const uint64_t before = BenchSupport::ThreadAllocations();
    battle.Tick();
    perTick.push_back(BenchSupport::ThreadAllocations() - before);
  }
  if (!perTick.empty()) {
    uint64_t total = 0;
    for (const uint64_t n : perTick) total += n;
    state.counters["main allocs/tick"] = double(total) / double(perTick.size());
    std::sort(perTick.begin(), perTick.end());
    state.counters["median"] = double(perTick[perTick.size() / 2]);
    state.counters["most"] = double(perTick.back());
  }
  // Command blocks the transport had to make while timed: the ones in
  // flight when warm come back and are sent again.
  state.counters["new blocks"] = double(battle.BlocksMade() - blocksBefore);
  BenchSupport::Check(state, battle.Running(), "the battle ended while timed");
}

void FrameP99(benchmark::State& state) {
  PlayedBattle battle(CROWD);
  if (!BenchSupport::Check(state, battle.Started(), "the played battle did not start")) return;
  // The crowd comes with the first wave.
  for (int32_t i = 0; i < WARM_TICKS && battle.ClientUnits() < CROWD; ++i) {
    battle.CatchUp();
    battle.Tick();
  }
  if (!BenchSupport::Check(state, battle.ClientUnits() >= CROWD && !battle.Finished(),
                           "the client world never held the crowd")) {
    return;
  }
  BenchSupport::Floor(state);
  std::vector<double> frames;
  frames.reserve(size_t(TIMED_TICKS) * 3);
  int32_t fewest = battle.ClientUnits();
  for (auto _ : state) {
    state.PauseTiming();
    battle.CatchUp();
    state.ResumeTiming();
    for (const int32_t ms : {16, 17, 17}) {
      const auto begin = std::chrono::steady_clock::now();
      battle.Frame(ms);
      frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    fewest = std::min(fewest, battle.ClientUnits());
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["p99_us"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["max_us"] = frames.back();
  }
  state.counters["fewest units"] = fewest;
}

BENCHMARK(HeroTickAndFrames)->Name("PlayedHero/tick+3frames")->Iterations(TIMED_TICKS)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameP99)->Name("LocalServer/frame200")->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The played hero on the local battle server", {});
}
