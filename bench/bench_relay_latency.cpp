// End-to-end input latency of a relay battle on loopback: the product's
// relay (servers/relay, behind the relay double's tap) over tcp, God's
// headless peer and two players' clients, each the client's own battle
// state machine over the relay nest with its in-process peer battle and
// client world, all at the pace of real time (60 frames a second, 50 ms
// logic ticks). Player A pushes its stick at some moment of its tick; the
// figure is the time until player B's client world, which shows A's hero
// behind its interpolation buffer, first draws that hero elsewhere, in
// milliseconds and in logic ticks. Before timing, A's hero runs for a
// second and stops: B must show it where A's own trusted world has it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "bench/BenchSupport.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/relay/P2PClientBattles.h"
#include "client/battle/tests/CoopPeers.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/HumanInput.h"
#include "client/battle/world/UntrustedLogic.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Loggers.h"
#include "testing/TempFolder.h"
#include "testing/battle/RelayClientPeer.h"
#include "testing/battle/SyncRig.h"
#include "testing/net/protocol/RelayDouble.h"
#include "testing/trusted/ContentFolder.h"
#include "testing/trusted/SampleContent.h"

namespace {

namespace CB = Client::Battle;
using namespace Shared::Battle::Common;
using ProtocolTesting::RelayDouble;
using ProtocolTesting::RelayParticipant;
using Shared::DateTime;
using Shared::DeltaTime;
using Shared::Battle::Peer::BattleFactory;
using Shared::Battle::Peer::HeadlessPeerHost;
using Shared::Battle::Peer::TransportLogic;
using Clock = std::chrono::steady_clock;

const PlayerRole kGod = PeerTesting::COOP_GOD;
const PlayerRole kA = PeerTesting::COOP_FIRST;
const PlayerRole kB = PeerTesting::COOP_SECOND;
const char* const KEYS[] = {"god-key-4e1a", "a-key-93f0", "b-key-27cd"};
constexpr int64_t BATTLE_ID = 5151;
constexpr double TICK_MS = 50.0;
constexpr auto FRAME = std::chrono::microseconds(16667);

DateTime At(Clock::duration since) {
  return DateTime(2026, 1, 1).AddTicks(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() *
                                       Shared::SystemTimeSpan::TicksPerMillisecond);
}

// The sample content with its hero point alone: the two heroes and nobody
// to fight them.
struct Content {
  Content() {
    Testing::Trusted::ContentFolder folder;
    auto& points = *folder.Map.mSpawnPoints;
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const auto& p) { return p->SpawnPointType != SpawnPointType::Hero; }),
                 points.end());
    // A preset place for each player's hero, a little apart.
    for (auto& point : points) {
      for (const float y : {0.0f, 2.0f}) {
        auto preset = std::make_unique<UnitPreset>();
        preset->UnitDescriptionID = Testing::Trusted::ContentFolder::WARDEN;
        preset->PositionOffset = Geom2d::Vector(0.0f, y);
        // A strategy the trusted world sets aside once the player is in:
        // the player's input steers the hero then.
        preset->StrategyType = StrategyType::NOP;
        point->Presets.push_back(std::move(preset));
      }
    }
    folder.Write(Folder.Root());
    Loaded = Testing::Trusted::SampleContent(Folder.Root()).Loaded();
  }
  std::vector<RelayParticipant> Participants() const {
    std::vector<RelayParticipant> out;
    const PlayerRole roles[] = {kGod, kA, kB};
    for (size_t i = 0; i < 3; ++i) out.push_back({KEYS[i], PeerTesting::CoopDescription(roles[i], BATTLE_ID)});
    return out;
  }
  Testing::TempFolder Folder{"relay-latency"};
  bool Loaded = false;
};

// God's headless peer, without bots.
struct GodPeer {
  GodPeer(const std::string& address, const std::filesystem::path& content, DateTime now)
      : Files(content), Time(now) {
    Host = std::make_unique<HeadlessPeerHost>(TransportLogic(address), Time, KEYS[0], Files, Battles, Logger,
                                              *Testing::SyncTestPool());
    Started = Driver.Start(&Host->RunLogic(), nullptr);
  }
  ~GodPeer() {
    if (Driver.IsStarted()) Driver.StopAndTick();
  }
  Shared::Battle::Peer::FolderP2PBattleResources Files;
  BattleFactory Battles{false, nullptr};
  Shared::ThreadSafeDateTime Time;
  Shared::StaticLogger Logger;
  std::unique_ptr<HeadlessPeerHost> Host;
  Shared::PeriodicLogicManualDriver Driver{DeltaTime::Zero()};
  bool Started = false;
};

// A player's client, its battle in process.
using PlayerClient = Testing::Session::RelayClientPeer;

// The whole battle on the wall clock: each frame moves every clock to now.
class LatencyBattle {
 public:
  explicit LatencyBattle(const Content& content)
      : mStart(Clock::now()), Relay("tcp|127.0.0.1:{port}", content.Participants()) {
    CB::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    CB::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    CB::Untrusted::HumanInput::InstallAsHumanInput();
    Ok = Relay.Start();
    God = std::make_unique<GodPeer>(Relay.ClientAddress(), content.Folder.Root(), At(Clock::duration::zero()));
    A = std::make_unique<PlayerClient>(Relay.ClientAddress(), KEYS[1], content.Folder.Root(), At({}), false);
    B = std::make_unique<PlayerClient>(Relay.ClientAddress(), KEYS[2], content.Folder.Root(), At({}), false);
    Ok = Ok && God->Started;
    mLast = Clock::now();
  }

  // One frame at the next frame boundary of the wall clock.
  void Frame() {
    mNext += FRAME;
    const auto now = Clock::now();
    if (mStart + mNext > now) {
      std::this_thread::sleep_until(mStart + mNext);
    } else {
      mNext = now - mStart;
    }
    const auto at = Clock::now();
    const float seconds = std::chrono::duration<float>(at - mLast).count();
    mLast = at;
    const DateTime time = At(at - mStart);
    God->Time.SetTime(time);
    A->Clock.SetTime(time);
    B->Clock.SetTime(time);
    God->Driver.Tick();
    A->Machine->Update(seconds);
    B->Machine->Update(seconds);
  }
  template <typename Done>
  bool FramesUntil(Done done, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      Frame();
      if (done()) return true;
    }
    return false;
  }

  // A's hero in A's trusted world and in B's client world.
  EntityId Hero() const {
    const auto* unit = A->InProcess() != nullptr ? A->InProcess()->ClientWorld().ControlledUnit() : nullptr;
    return unit != nullptr ? unit->Id() : EntityId::Invalid;
  }
  const Shared::Battle::Trusted::IUnitImpl* TrustedHeroOnA() const {
    return A->InProcess()->TrustedWorld().UnitRepository().Find(Hero());
  }
  const Client::Battle::Untrusted::IUnitImpl* ShownHeroOnB() const {
    return B->InProcess()->ClientWorld().FindUnitImpl(Hero());
  }

  bool InBattle() const {
    return A->InProcess() != nullptr && B->InProcess() != nullptr && Hero().IsValid() && ShownHeroOnB() != nullptr;
  }

 private:
  const Clock::time_point mStart;
  Clock::duration mNext{};
  Clock::time_point mLast;

 public:
  RelayDouble Relay;
  bool Ok = false;
  std::unique_ptr<GodPeer> God;
  std::unique_ptr<PlayerClient> A;
  std::unique_ptr<PlayerClient> B;
};

// B shows A's hero at rest: the same place for a few frames.
bool Settle(LatencyBattle& battle) {
  Geom2d::Vector last = battle.ShownHeroOnB()->Position();
  int32_t still = 0;
  return battle.FramesUntil(
      [&] {
        const Geom2d::Vector now = battle.ShownHeroOnB()->Position();
        still = Geom2d::Vector::Distance(now, last) < 1e-4f ? still + 1 : 0;
        last = now;
        return still >= 12;
      },
      std::chrono::seconds(10));
}

void RelayInputToRemoteScreen(benchmark::State& state) {
  Content content;
  if (!content.Loaded) return state.SkipWithError("the sample content does not load");
  LatencyBattle battle(content);
  if (!battle.Ok) return state.SkipWithError("the relay or God's peer does not start");
  if (!battle.FramesUntil([&] { return battle.InBattle(); }, std::chrono::seconds(30))) {
    const auto nest = [](const PlayerClient& c) {
      return c.Nest != nullptr ? std::to_string(int32_t(c.Nest->CurrentState())) : std::string("none");
    };
    return state.SkipWithError(("the players' battle does not start (God's protocol in state " +
                                std::to_string(int32_t(battle.God->Host->CurrentState())) + ", the players' nests in " +
                                nest(*battle.A) + " and " + nest(*battle.B) + ", their machines in " +
                                std::to_string(int32_t(battle.A->Machine->CurrentStateType())) + " and " +
                                std::to_string(int32_t(battle.B->Machine->CurrentStateType())) +
                                (battle.Hero().IsValid() ? ", A's hero " + battle.Hero().ToString() : ", no hero on A") + ")")
                                   .c_str());
  }
  // A's hero to its player's input, as a peer world does for the hero of a
  // player that connected to it: its trusted strategy set aside.
  if (auto* strategy = battle.A->InProcess()->TrustedWorld().UnitRepository().Find(battle.Hero())->TrustedStrategy()) {
    strategy->SetEnabled(false);
  }
  if (!Settle(battle)) return state.SkipWithError("A's hero does not come to rest on B's screen");

  // B follows A: a second's run to the right, then rest; B shows the hero
  // where A's trusted world put it.
  const Geom2d::Vector from = battle.TrustedHeroOnA()->Position();
  battle.A->Input.SetAxis(BattleInput::MOVE, Geom2d::Vector(1.0f, 0.0f));
  battle.FramesUntil([] { return false; }, std::chrono::seconds(1));
  battle.A->Input.SetAxis(BattleInput::MOVE, Geom2d::Vector::Zero);
  if (!Settle(battle)) return state.SkipWithError("A's hero does not stop on B's screen");
  const Geom2d::Vector ranTo = battle.TrustedHeroOnA()->Position();
  const float run = Geom2d::Vector::Distance(from, ranTo);
  const float apart = Geom2d::Vector::Distance(ranTo, battle.ShownHeroOnB()->Position());
  if (run < 1.0f || apart > 0.05f) {
    return state.SkipWithError(("B does not follow A: the hero ran " + std::to_string(run) + " m, B shows it " +
                                std::to_string(apart) + " m away (A's input read " +
                                std::to_string(battle.A->Input.Reads) + " times)")
                                   .c_str());
  }

  double totalMs = 0.0, worstMs = 0.0;
  int64_t pushes = 0;
  for (auto _ : state) {
    const Geom2d::Vector rest = battle.ShownHeroOnB()->Position();
    // Left and right in turn: the hero stays near where it started.
    const float direction = pushes % 2 == 0 ? -1.0f : 1.0f;
    // Somewhere within A's tick, as a player's push comes.
    const int32_t offsetFrames = int32_t(pushes % 3);
    for (int32_t i = 0; i < offsetFrames; ++i) battle.Frame();
    const auto pushed = Clock::now();
    battle.A->Input.SetAxis(BattleInput::MOVE, Geom2d::Vector(direction, 0.0f));
    const bool shown = battle.FramesUntil(
        [&] { return Geom2d::Vector::Distance(battle.ShownHeroOnB()->Position(), rest) > 0.01f; },
        std::chrono::seconds(5));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pushed).count();
    if (!shown) return state.SkipWithError("B never showed A's push");
    state.SetIterationTime(ms / 1000.0);
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
    ++pushes;
    battle.A->Input.SetAxis(BattleInput::MOVE, Geom2d::Vector::Zero);
    if (!Settle(battle)) return state.SkipWithError("A's hero does not stop on B's screen");
  }
  const double meanMs = pushes > 0 ? totalMs / double(pushes) : 0.0;
  state.counters["ms"] = meanMs;
  state.counters["ticks"] = meanMs / TICK_MS;
  state.counters["worst_ticks"] = worstMs / TICK_MS;
}

}  // namespace

BENCHMARK(RelayInputToRemoteScreen)
    ->Name("RelayLatency/input_to_remote_screen")
    ->UseManualTime()
    ->Iterations(24)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  Shared::Log::PushContext(nullptr);
  // A push shows on the other player's screen within 3 logic ticks.
  return BenchSupport::RunWithRatios(argc, argv, "Input to the remote screen in a relay battle", {},
                                     {{"RelayLatency/input_to_remote_screen", "ticks", 3, false}});
}
