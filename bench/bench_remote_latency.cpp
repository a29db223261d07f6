// A player's input to the other player's screen in a PvP battle on
// loopback: the match-maker forms the battle on the product relay, God's
// peer plays in the servers' set, and two players' peers join it, each a
// headless peer with its battle ticked every 50 ms of real time on a thread
// of its own, as a client plays. Player A's hero is in a scripted hand: at
// a moment between two of A's ticks (a key press; the moments drift over a
// tick from trial to trial) the hand asks for one step, which A's battle
// takes as the hero's move command at its next tick, records and sends.
// Player B's battle replays A's hero behind its interpolation buffer; the
// latency is the time from the press to the first of B's ticks whose world
// shows the hero moved (what B draws after that tick). "latency_ticks" is
// that time in 50 ms logic ticks, the mean of the trials (the aim: under
// 3) and the worst; "taken_ticks" leaves out the wait for A's next tick.
//
// Before timing, the first trials check that B's copy follows A's hero:
// once the step has been replayed, B's copy stands where A's hero stands.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "bench/BenchSupport.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/IP2pStrategy.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "servers/game/GodPeers.h"
#include "servers/game/Matchmaking.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "servers/relay/RelayServer.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace {

namespace Peer = Shared::Battle::Peer;
namespace Trusted = Shared::Battle::Trusted;
using Clock = std::chrono::steady_clock;
using Shared::Battle::Common::PlayerRole;

constexpr auto TICK = std::chrono::milliseconds(50);
constexpr int32_t TRIALS = 24;
// Trials that check B's copy against A's hero and are not timed.
constexpr int32_t CHECKED = 4;
constexpr float MOVED = 1e-3f;

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// What the two peers' threads and the bench's share.
struct Trial {
  // A's hero, once its hand has it.
  std::atomic<int64_t> Hero{0};
  // The press asked for (the bench), taken by A's battle (A's hand).
  std::atomic<bool> Asked{false};
  std::atomic<int64_t> AskedNs{0};
  std::atomic<int64_t> TakenNs{0};
  std::atomic<float> FromX{0.0f};
  std::atomic<float> FromY{0.0f};
  // Where A's hero stands once the step is made (A's next tick).
  std::atomic<bool> Stood{false};
  std::atomic<float> AtX{0.0f};
  std::atomic<float> AtY{0.0f};
  std::atomic<int32_t> Direction{1};
  // B's first tick that showed the step.
  std::atomic<int64_t> SeenNs{0};
  // B's copy of the hero at its latest tick.
  std::atomic<float> CopyX{0.0f};
  std::atomic<float> CopyY{0.0f};
  std::atomic<int64_t> CopyTicks{0};
};

// A's hero in a player's hand: still until a press, then one step.
class Hand final : public Peer::IP2pStrategy {
 public:
  explicit Hand(Trial& trial) : mTrial(trial) {}
  Trusted::IUnitImpl* ControlledUnit() const override { return mUnit; }
  void SetControlledUnit(Trusted::IUnitImpl* unit) override { mUnit = unit; }
  int32_t GetUnitsCount() const override { return 0; }
  void ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter& commands) override {
    if (mUnit == nullptr || !mUnit->IsAlive()) return;
    mTrial.Hero.store(int64_t(mUnit->Id().mId));
    const Geom2d::Vector at = mUnit->Position();
    if (mStepping) {
      // The step of the last tick is made: where B's copy must end.
      mStepping = false;
      mTrial.AtX.store(at.x);
      mTrial.AtY.store(at.y);
      mTrial.Stood.store(true);
    }
    if (!mTrial.Asked.exchange(false)) return;
    mTrial.FromX.store(at.x);
    mTrial.FromY.store(at.y);
    mTrial.TakenNs.store(NowNs());
    const float step = mUnit->Speed() * float(world.TickSpan().Length().Seconds());
    commands.Push(Shared::Battle::Common::Commands::MoveToCommandData::Construct(
        mUnit->Id(), world.TickSpan(), Geom2d::Vector(step * float(mTrial.Direction.load()), 0.0f),
        Geom2d::Rotation::Identity, false, false));
    mStepping = true;
  }

 private:
  Trial& mTrial;
  Trusted::IUnitImpl* mUnit = nullptr;
  bool mStepping = false;
};

// B's eyes on A's hero: its own hero stays still.
class Eyes final : public Peer::IP2pStrategy {
 public:
  explicit Eyes(Trial& trial) : mTrial(trial) {}
  Trusted::IUnitImpl* ControlledUnit() const override { return mUnit; }
  void SetControlledUnit(Trusted::IUnitImpl* unit) override { mUnit = unit; }
  int32_t GetUnitsCount() const override { return 0; }
  void ProcessStep(Trusted::IServerWorld& world, Trusted::CommandWriter&) override {
    const int64_t hero = mTrial.Hero.load();
    if (hero == 0) return;
    for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
      if (unit == nullptr || int64_t(unit->Id().mId) != hero) continue;
      const Geom2d::Vector at = unit->Position();
      mTrial.CopyX.store(at.x);
      mTrial.CopyY.store(at.y);
      mTrial.CopyTicks.fetch_add(1);
      if (mTrial.TakenNs.load() != 0 && mTrial.SeenNs.load() == 0 &&
          std::fabs(at.x - mTrial.FromX.load()) + std::fabs(at.y - mTrial.FromY.load()) > MOVED) {
        mTrial.SeenNs.store(NowNs());
      }
      return;
    }
  }

 private:
  Trial& mTrial;
  Trusted::IUnitImpl* mUnit = nullptr;
};

// A player's side: a headless peer ticked every 50 ms on its own thread.
struct Player {
  Player(const std::string& address, const std::string& key, Peer::BattleFactory::BotMaker bot)
      : Files(CLIENT_CONTENT_DIR),
        Host(Peer::TransportLogic(address), Shared::UtcNowDateTimeProvider::Instance(), key, Files, Battles,
             Shared::Log::StaticLogger(), *Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()),
        Driver(Peer::HeadlessPeerHost::DefaultTickLength) {
    Battles.SetBotMaker(std::move(bot));
  }
  ~Player() { Driver.Stop(); }
  Peer::FolderP2PBattleResources Files;
  Peer::BattleFactory Battles{true, nullptr};
  Peer::HeadlessPeerHost Host;
  Shared::PeriodicLogicThreadedDriver Driver;
};

// The PvP battle as the offline servers form it, on the given chain.
class Match {
 public:
  explicit Match(const std::string& transport)
      : mRelay(*Servers::Relay::RelayChainTemplate(transport, "127.0.0.1"),
               Transport::Transports::Tls::TlsServerIdentity::Loopback()),
        mGods(CLIENT_CONTENT_DIR) {}
  ~Match() {
    Players.clear();
    mGods.ForceComplete();
  }

  bool Start(Trial& trial) {
    if (!mRelay.Start()) return false;
    Servers::Game::MatchmakingOptions options;
    // The sample content's Warden and Ranger.
    options.Heroes = {{101, 0, 10}, {102, 0, 10}};
    bool joined = false;
    mMatchmaker = std::make_unique<Servers::Game::Matchmaker>(
        mRelay, options, [&](const Servers::Game::FormedBattle& b) { joined = mGods.Join(b); });
    std::vector<std::string> keys;
    std::string address;
    mMatchmaker->SetPusher([&](Servers::Meta::MetaSession&, Shared::Meta::Common::Pvp::BattleFoundRequest& found) {
      keys.push_back(found.BattleSecretKey);
      address = found.Address;
    });
    mFirst = std::make_shared<Servers::Meta::MetaSession>(mService, 1, 501);
    mSecond = std::make_shared<Servers::Meta::MetaSession>(mService, 2, 502);
    Shared::Meta::Common::Pvp::FindBattleRequest request;
    mMatchmaker->Enqueue(*mFirst, request);
    mMatchmaker->Enqueue(*mSecond, request);
    if (keys.size() != 2 || !joined) return false;
    Players.push_back(std::make_unique<Player>(address, keys[0], [&trial](PlayerRole) {
      return std::make_unique<Hand>(trial);
    }));
    Players.push_back(std::make_unique<Player>(address, keys[1], [&trial](PlayerRole) {
      return std::make_unique<Eyes>(trial);
    }));
    for (auto& player : Players) {
      if (!player->Driver.Start(&player->Host.RunLogic(), nullptr)) return false;
    }
    return true;
  }

  std::vector<std::unique_ptr<Player>> Players;

 private:
  Servers::Relay::RelayServer mRelay;
  Servers::Game::GodPeers mGods;
  std::unique_ptr<Servers::Game::Matchmaker> mMatchmaker;
  Servers::Meta::MetaService mService;
  std::shared_ptr<Servers::Meta::MetaSession> mFirst;
  std::shared_ptr<Servers::Meta::MetaSession> mSecond;
};

// Waits for `done`, checking every millisecond, at most `bound`.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds bound) {
  const auto end = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void InputToRemoteScreen(benchmark::State& state, const std::string& transport) {
  ProtocolTesting::EnsureProtocolModels();
  ProtocolTesting::TrustLoopbackIdentity();
  Trial trial;
  Match match(transport);
  if (!match.Start(trial)) {
    state.SkipWithError("the battle did not form");
    return;
  }
  // Both in battle and B replaying A's hero.
  if (!WaitFor([&] { return trial.CopyTicks.load() > 20; }, std::chrono::seconds(30))) {
    state.SkipWithError("B never showed A's hero");
    return;
  }
  std::vector<double> latencies;
  std::vector<double> taken;
  for (auto _ : state) {
    for (int32_t i = 0; i < TRIALS; ++i) {
      // A moment that drifts over a tick from trial to trial.
      std::this_thread::sleep_for(TICK * 4 + std::chrono::microseconds(50'000 * ((i * 7) % 11) / 11));
      trial.Direction.store(i % 2 == 0 ? 1 : -1);
      // Taken first: B's eyes look for a step only once one is taken.
      trial.TakenNs.store(0);
      trial.SeenNs.store(0);
      trial.Stood.store(false);
      trial.AskedNs.store(NowNs());
      trial.Asked.store(true);
      if (!WaitFor([&] { return trial.SeenNs.load() != 0 && trial.Stood.load(); }, std::chrono::seconds(5))) {
        state.SkipWithError("a step never reached B");
        return;
      }
      if (i < CHECKED) {
        // B's copy ends where A's hero stands.
        const float x = trial.AtX.load(), y = trial.AtY.load();
        const bool followed = WaitFor(
            [&] { return std::fabs(trial.CopyX.load() - x) + std::fabs(trial.CopyY.load() - y) < MOVED; },
            std::chrono::seconds(2));
        if (!BenchSupport::Check(state, followed, "B's copy of A's hero does not stand where A's hero stands")) return;
        continue;
      }
      const double seen = double(trial.SeenNs.load());
      latencies.push_back((seen - double(trial.AskedNs.load())) * 1e-6);
      taken.push_back((seen - double(trial.TakenNs.load())) * 1e-6);
    }
  }
  if (latencies.empty()) return;
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / double(v.size());
  };
  const double tick = double(TICK.count());
  state.counters["latency_ms"] = mean(latencies);
  state.counters["latency_max_ms"] = *std::max_element(latencies.begin(), latencies.end());
  state.counters["latency_ticks"] = mean(latencies) / tick;
  state.counters["latency_max_ticks"] = *std::max_element(latencies.begin(), latencies.end()) / tick;
  state.counters["taken_ticks"] = mean(taken) / tick;
  BenchSupport::Floor(state);
}

void InputToRemoteScreen_Tls(benchmark::State& state) { InputToRemoteScreen(state, "tls"); }
void InputToRemoteScreen_Udp(benchmark::State& state) { InputToRemoteScreen(state, "udp"); }

BENCHMARK(InputToRemoteScreen_Tls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InputToRemoteScreen_Udp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Shared::Log::PushContext(nullptr);
  return BenchSupport::RunWithRatios(argc, argv, "Input to the remote screen", {},
                                     {{"InputToRemoteScreen", "latency_ticks", 3, false}});
}
