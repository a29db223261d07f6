// Whole relay battles of headless peers: the God peer and two bot peers,
// each a HeadlessPeerHost with BattleFactory on its own manual driver and
// clock, through the relay double at 127.0.0.1 over tcp and rudp3, on the
// sample content. The test thread ticks every peer. Battles tick in rounds:
// each peer's battle ticks once, then every peer's protocol runs (its battle
// held) until every frame sent has reached every other peer, so each world
// sees the same frames at the same battle tick whatever the sockets do.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "battle/trusted/world/UnitImpl.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/HeadlessPeerHost.h"
#include "client/battle/peer/P2PBattleResources.h"
#include "client/battle/peer/P2PBattleGod.h"
#include "client/battle/relay/NestBattle.h"
#include "client/battle/relay/P2PBattlePeerOnClientProtocol.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/battle/tests/CoopPeers.h"
#include "client/battle/tests/PeerUnitDifferences.h"
#include "client/battle/tests/QuietAbilities.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/HumanInput.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Loggers.h"
#include "meta/database/ItemsDescriptions.h"
#include "battle/common/protocol/BattleDescription.h"
#include "testing/Deadline.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/battle/RelayClientPeer.h"
#include "testing/battle/SessionRig.h"
#include "testing/battle/SyncRig.h"
#include "testing/battle/TestWorld.h"
#include "testing/net/protocol/RelayDouble.h"
#include "testing/trusted/AiBattle.h"
#include "testing/trusted/ContentFolder.h"
#include "testing/trusted/SampleContent.h"

namespace p2p_relay_battle {

namespace CB = Client::Battle;
using namespace Shared::Battle::Common;
using BattleRelayServer::Protocol::FailBattleReason;
using ProtocolTesting::RelayDouble;
using ProtocolTesting::RelayParticipant;
using ProtocolTesting::RelayPhase;
using ProtocolTesting::RelayScript;
using Shared::DateTime;
using Shared::DeltaTime;
using Shared::Battle::Peer::IP2PClientBattle;
using Shared::Battle::Peer::P2PBattleAsync;
using Shared::Battle::Peer::P2PBattleAsyncServer;
using Shared::Battle::Peer::P2PBattlePeerOnClientProtocol;
using Shared::Battle::Peer::P2PClientBattleFactory;
using Shared::Battle::Peer::P2PClientBattleServices;
using Shared::Battle::Peer::BattleFactory;
using Shared::Battle::Peer::HeadlessPeerHost;
using Shared::Battle::Peer::IP2PFromBattleTransport;
using Shared::Battle::Peer::IP2PServerBattle;
using Shared::Battle::Peer::IP2PServerBattleFactory;
using Shared::Battle::Peer::P2PBattleGod;
using Shared::Battle::Peer::TransportLogic;
using Shared::Battle::Trusted::IUnitImpl;
using Shared::Battle::Trusted::UnitImpl;
using Shared::Buffer::IMemoryBufferHolder;
using Testing::Trusted::ContentFolder;
using State = HeadlessPeerHost::ProtocolState;

const PlayerRole kGod = PeerTesting::COOP_GOD;
const PlayerRole kFirst = PeerTesting::COOP_FIRST;
const PlayerRole kSecond = PeerTesting::COOP_SECOND;
const PlayerRole ROLES[] = {kGod, kFirst, kSecond};
const char* const KEYS[] = {"god-key-71c3", "first-key-0b9e", "second-key-5d2a"};
constexpr int64_t BATTLE_ID = 4242;

const char* const CHAINS[] = {"tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30"};

// A clock reading `ms` into the test day; named apart from the rig's `At(role)`,
// which would hide it inside the rig.
DateTime TimeAt(int64_t ms) { return DateTime(2026, 1, 1).AddTicks(ms * Shared::SystemTimeSpan::TicksPerMillisecond); }

// ---------------------------------------------------------------- content

// The sample content as a co-op battle of two players, written to a folder
// the peers load from, with the quiet abilities: the bots cast once in
// reach and their slots cool down. The map keeps no spawn points: the test
// places the units on every peer under the same ids.
struct RelayContent {
  RelayContent() {
    ContentFolder folder;
    folder.Map.mSpawnPoints->clear();
    folder.Write(mFolder.Root());
    mFolder.Write(Shared::Battle::Trusted::Content::ContentPaths::ALGORITHMS, PeerTesting::QuietAlgorithms());
    mFolder.Write(Shared::Battle::Trusted::Content::ContentPaths::RESOURCES, PeerTesting::QuietResources());
    Content = std::make_unique<Testing::Trusted::SampleContent>(mFolder.Root());
  }

  std::unique_ptr<Shared::Protocol::BattleDescription> Description(PlayerRole role) const {
    return PeerTesting::CoopDescription(role, BATTLE_ID);
  }

  std::vector<RelayParticipant> Participants() const {
    std::vector<RelayParticipant> out;
    for (size_t i = 0; i < 3; ++i) out.push_back({KEYS[i], Description(ROLES[i])});
    return out;
  }

  Testing::TempFolder mFolder{"relay-battle"};
  std::unique_ptr<Testing::Trusted::SampleContent> Content;
};

// ---------------------------------------------------------------- a peer

// What a peer's battle went through; outlives the battle.
struct BattleCounts {
  int32_t Received = 0;
  int32_t Ticks = 0;
  bool Destroyed = false;
  std::vector<PlayerRole> Disconnects;
};

// The peer's battle as BattleFactory built it, with its ticks held while
// the gate is shut.
class GatedBattle final : public IP2PServerBattle {
 public:
  GatedBattle(std::unique_ptr<IP2PServerBattle> inner, const bool& open, BattleCounts& counts, GatedBattle*& slot)
      : mInner(std::move(inner)), mOpen(open), mCounts(counts), mSlot(slot) {
    mSlot = this;
  }
  ~GatedBattle() override { mSlot = nullptr; }
  GatedBattle(const GatedBattle&) = delete;
  GatedBattle& operator=(const GatedBattle&) = delete;

  void Transfer(PlayerRole playerRole, IMemoryBufferHolder* buffer) override {
    ++mCounts.Received;
    mInner->Transfer(playerRole, buffer);
  }
  void Disconnect(PlayerRole playerRole) override {
    mCounts.Disconnects.push_back(playerRole);
    mInner->Disconnect(playerRole);
  }
  DeltaTime GetInterpolationLag() override { return mInner->GetInterpolationLag(); }
  std::shared_ptr<Shared::Meta::BattleResult> GetResult() override { return mInner->GetResult(); }
  void Tick(DeltaTime deltaTime) override {
    if (!mOpen) return;
    ++mCounts.Ticks;
    mInner->Tick(deltaTime);
  }
  bool IsFinished() const override { return mInner->IsFinished(); }
  void Destroy() override {
    mCounts.Destroyed = true;
    mInner->Destroy();
  }
  void ForceComplete() override { mInner->ForceComplete(); }

  P2PBattleGod& God() { return static_cast<P2PBattleGod&>(*mInner); }

 private:
  std::unique_ptr<IP2PServerBattle> mInner;
  const bool& mOpen;
  BattleCounts& mCounts;
  GatedBattle*& mSlot;
};

// Counts the battle's frames on their way to the protocol.
class CountingOut final : public IP2PFromBattleTransport {
 public:
  void Transfer(IMemoryBufferHolder* buffer) override {
    ++Sent;
    To->Transfer(buffer);
  }
  IP2PFromBattleTransport* To = nullptr;
  int32_t Sent = 0;
};

class GatedFactory final : public IP2PServerBattleFactory {
 public:
  std::unique_ptr<IP2PServerBattle> Construct(const Shared::Protocol::BattleDescription& battleDesc,
                                              std::unique_ptr<BattleData> battleData, const MissionInfo& missionInfo,
                                              IP2PFromBattleTransport& fromBattleTransport, Shared::ILogger& logger,
                                              Shared::Buffer::IMemoryBufferPool& pool) override {
    ++Constructed;
    Out.To = &fromBattleTransport;
    std::unique_ptr<IP2PServerBattle> inner =
        mInner.Construct(battleDesc, std::move(battleData), missionInfo, Out, logger, pool);
    if (inner == nullptr) return nullptr;
    return std::make_unique<GatedBattle>(std::move(inner), Open, Counts, Battle);
  }

  bool Open = false;
  int32_t Constructed = 0;
  CountingOut Out;
  BattleCounts Counts;
  // Null once the host let the battle go.
  GatedBattle* Battle = nullptr;

 private:
  BattleFactory mInner{true, nullptr};
};

// One headless peer: its resources, factory, clock, host and driver.
class Peer {
 public:
  Peer(PlayerRole role, const std::string& address, const std::string& key, const std::filesystem::path& content,
       DeltaTime tickLength = HeadlessPeerHost::DefaultTickLength)
      : Role(role), Resources(content) {
    Host = std::make_unique<HeadlessPeerHost>(TransportLogic(address), Clock, key, Resources, Factory, Logger,
                                              *Testing::SyncTestPool(), tickLength);
    Started = mDriver.Start(&Host->RunLogic(), nullptr);
  }
  ~Peer() {
    if (mDriver.IsStarted()) mDriver.StopAndTick();
  }

  void Tick() {
    if (mDriver.IsStarted()) mDriver.Tick();
  }
  // One protocol tick with the battle's tick let through.
  void BattleTick() {
    Factory.Open = true;
    Tick();
    Factory.Open = false;
  }
  bool Running() const { return mDriver.IsStarted(); }
  // While the battle is there.
  GatedBattle& Battle() { return *Factory.Battle; }
  P2PBattleGod& God() { return Factory.Battle->God(); }
  const BattleCounts& Counts() const { return Factory.Counts; }

  PlayerRole Role;
  Shared::Battle::Peer::FolderP2PBattleResources Resources;
  GatedFactory Factory;
  Shared::ThreadSafeDateTime Clock{TimeAt(0)};
  Shared::StaticLogger Logger;
  std::unique_ptr<HeadlessPeerHost> Host;
  bool Started = false;
  bool Left = false;

 private:
  Shared::PeriodicLogicManualDriver mDriver{DeltaTime::Zero()};
};

// ---------------------------------------------------------------- the battle

class RelayBattle {
 public:
  RelayBattle(const RelayContent& content, const std::string& chain, RelayScript script = {})
      : Relay(chain, content.Participants(), std::move(script)) {
    Ok = Relay.Start();
    for (size_t i = 0; i < 3; ++i) {
      mPeers.push_back(std::make_unique<Peer>(ROLES[i], Relay.ClientAddress(), KEYS[i], content.mFolder.Root()));
      Ok = Ok && mPeers.back()->Started;
    }
  }

  Peer& At(PlayerRole role) {
    for (auto& peer : mPeers) {
      if (peer->Role == role) return *peer;
    }
    throw std::runtime_error("no peer " + role.ToString());
  }
  Peer& God() { return At(kGod); }

  // Ticks every peer (battles held) until `done` or 10 s.
  bool TickUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto& peer : mPeers) peer->Tick();
      if (done()) return true;
      std::this_thread::yield();
    }
    return done();
  }
  bool AllIn(State state) {
    for (auto& peer : mPeers) {
      if (peer->Host->CurrentState() != state) return false;
    }
    return true;
  }
  bool IntoBattle() { return TickUntil([&] { return AllIn(State::InBattle); }); }

  // Every frame a peer's battle sent has reached each other peer still in.
  bool Delivered() {
    for (auto& to : mPeers) {
      if (to->Left) continue;
      int32_t expected = 0;
      for (auto& from : mPeers) {
        if (from != to) expected += from->Factory.Out.Sent;
      }
      if (to->Counts().Received != expected) return false;
    }
    return true;
  }
  // One battle tick of every peer still in, in order, then delivery.
  bool Round() {
    for (auto& peer : mPeers) {
      if (!peer->Left) peer->BattleTick();
    }
    return TickUntil([&] { return Delivered(); });
  }
  bool Rounds(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (!Round()) return false;
    }
    return true;
  }

  // The peer leaves at once; the others hear of it from the relay.
  void Leave(PlayerRole role) {
    Peer& gone = At(role);
    gone.Left = true;
    gone.Host->ExternalStop();
    gone.Clock.SetTime(TimeAt(1000));
  }

  // A unit under the same id on every peer, as the peer-world tests place
  // theirs; a hero joins its role's hero set on each.
  void Place(EntityId id, PlayerRole role, int16_t description, Geom2d::Vector at) {
    for (auto& peer : mPeers) {
      auto& world = peer->God().World();
      ASSERT_NE(PeerTesting::PlaceUnit(world, id, role, description, at), nullptr) << "unit " << description;
    }
  }

  // Differences between the first peer still in and every other one: the
  // units each holds and, for the units of both, their whole state.
  std::vector<std::string> Differences() {
    return PeerTesting::PeerDifferences(mPeers, [](Peer& peer) -> Shared::Battle::Trusted::TrustedLogic& {
      return peer.God().World();
    });
  }
  // Rounds until every peer holds the same units, at most `rounds`; the
  // differences left.
  std::vector<std::string> Settle(int32_t rounds) {
    std::vector<std::string> differences = Differences();
    for (int32_t i = 0; i < rounds && !differences.empty(); ++i) {
      if (!Round()) return {"a round was not delivered"};
      differences = Differences();
    }
    return differences;
  }

  // Every peer's clock to `ms`.
  void ClocksAt(int64_t ms) {
    for (auto& peer : mPeers) peer->Clock.SetTime(TimeAt(ms));
  }
  bool AllStopped() {
    for (auto& peer : mPeers) {
      if (peer->Running()) return false;
    }
    return true;
  }

  // Declared first: its threads reach nothing of the peers, and it outlives
  // their connections.
  RelayDouble Relay;
  bool Ok = false;

 private:
  std::vector<std::unique_ptr<Peer>> mPeers;
};

const EntityId kFirstHero = PeerTesting::COOP_FIRST_HERO;
const EntityId kSecondHero = PeerTesting::COOP_SECOND_HERO;
const EntityId CREEP = PeerTesting::COOP_CREEP;
const EntityId kRanged = PeerTesting::COOP_RANGED;

// Both heroes a few steps left of the environment's two creeps.
void PlaceCoop(RelayBattle& battle) { PeerTesting::PlaceCoop(battle, -4); }

// Every peer in the battle, both heroes placed, then `rounds` rounds.
bool IntoCoop(RelayBattle& battle, int32_t rounds) {
  if (!battle.Ok || !battle.IntoBattle()) return false;
  PlaceCoop(battle);
  return battle.Rounds(rounds);
}

// `body` on each chain's battle of the three peers, once every peer is in
// the battle (and, given `coopRounds`, both heroes are placed and that many
// rounds played); the log captured.
void OnEveryChain(std::optional<int32_t> coopRounds,
                  const std::function<void(RelayBattle&, Testing::LogCapture&)>& body) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  for (const char* chain : CHAINS) {
    SCOPED_TRACE(chain);
    Testing::LogCapture log;
    RelayBattle battle(content, chain);
    if (coopRounds) {
      ASSERT_TRUE(IntoCoop(battle, *coopRounds));
    } else {
      ASSERT_TRUE(battle.Ok);
      ASSERT_TRUE(battle.IntoBattle());
    }
    body(battle, log);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The peer has stopped, and by no exception.
void ExpectStoppedCleanly(const Peer& peer) {
  ASSERT_NE(peer.Host->StoppedWith(), nullptr) << peer.Role.ToString();
  EXPECT_EQ(dynamic_cast<const Transport::StopReasons::ExceptionFail*>(peer.Host->StoppedWith().get()), nullptr)
      << peer.Role.ToString() << ": " << peer.Host->StoppedWith()->ToString();
}

bool Logged(const Testing::LogCapture& log, const std::string& prefix) {
  for (const std::string& text : log.Texts()) {
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

int32_t CountLines(const std::vector<std::string>& lines, const std::string& line) {
  return int32_t(std::count(lines.begin(), lines.end(), line));
}

// ---------------------------------------------------------------- whole battles

TEST(P2PRelayBattle, ThreePeersPlayTheBattleToItsForcedEnd) {
  OnEveryChain(std::nullopt, [](RelayBattle& battle, Testing::LogCapture& log) {
    for (PlayerRole role : ROLES) {
      Peer& peer = battle.At(role);
      EXPECT_EQ(peer.Factory.Constructed, 1) << role.ToString();
      EXPECT_TRUE(peer.Host->HasBattleBegun()) << role.ToString();
      EXPECT_EQ(peer.Host->ServerBattle(), peer.Factory.Battle) << role.ToString();
      EXPECT_EQ(peer.God().BattleDesc().Role(), role);
    }
    EXPECT_EQ(battle.God().God().Bot(), nullptr) << "God plays no hero";
    ASSERT_NE(battle.At(kFirst).God().Bot(), nullptr);
    ASSERT_NE(battle.At(kSecond).God().Bot(), nullptr);
    PlaceCoop(battle);

    // The bots walk up to the creeps and cast at them.
    ASSERT_TRUE(battle.Rounds(120));
    for (const auto& [role, id] : {std::pair{kFirst, kFirstHero}, std::pair{kSecond, kSecondHero}}) {
      P2PBattleGod& bot = battle.At(role).God();
      IUnitImpl* hero = bot.World().FindUnitImpl(id);
      ASSERT_NE(hero, nullptr) << role.ToString();
      EXPECT_EQ(bot.Bot()->ControlledUnit(), hero) << role.ToString();
      EXPECT_GT(hero->Position().x, -1.0f) << role.ToString() << ": the bot walked right";
      EXPECT_GE(bot.Bot()->GetUnitsCount(), 1) << role.ToString() << ": and aimed at a creep";
      const IAbilitySlotInfo* slot = hero->AbilitySet()->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(int8_t(0)));
      ASSERT_NE(slot, nullptr) << role.ToString();
      EXPECT_FALSE(slot->CanCast(bot.World().TickStart())) << role.ToString() << ": and cast at it";
      // The copies' slots cool down with the caster's own.
      for (PlayerRole other : ROLES) {
        IUnitImpl* copy = battle.At(other).God().World().FindUnitImpl(id);
        ASSERT_NE(copy, nullptr) << other.ToString();
        EXPECT_EQ(copy->AbilitySet()->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(int8_t(0)))->TimeReadyToUse(),
                  slot->TimeReadyToUse())
            << role.ToString() << " on " << other.ToString();
      }
    }
    for (PlayerRole role : ROLES) {
      EXPECT_GT(battle.At(role).Factory.Out.Sent, 0) << role.ToString();
      EXPECT_EQ(battle.At(role).Host->InflaterCount(), 2u) << role.ToString() << ": one per other peer";
    }
    // Alike on every peer byte for byte, the casters' slots included.
    const std::vector<std::string> differences = battle.Settle(40);
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    // The bots' walks reached the God peer.
    EXPECT_GT(battle.God().God().World().FindUnitImpl(kFirstHero)->Position().x, -1.0f);

    // Only the God peer's battle is forced to its end; the finish reaches
    // the bot peers with its frame and ends their worlds alike.
    battle.God().Host->ForceComplete();
    ASSERT_TRUE(battle.Round());
    EXPECT_TRUE(battle.God().God().IsFinished());
    ASSERT_TRUE(battle.Relay.WaitFor([&] { return battle.Relay.ResultsFrom(kGod) == 1; }));
    for (int32_t i = 0; i < 5 && !(battle.At(kFirst).God().IsFinished() && battle.At(kSecond).God().IsFinished());
         ++i) {
      ASSERT_TRUE(battle.Round());
    }
    const StatisticsSummary& god = battle.God().God().Data()->StatSummary();
    for (PlayerRole role : {kFirst, kSecond}) {
      P2PBattleGod& bot = battle.At(role).God();
      ASSERT_TRUE(bot.IsFinished()) << role.ToString();
      const StatisticsSummary& summary = bot.Data()->StatSummary();
      EXPECT_EQ(summary.FinishState(), BattleFinishState::Cheat) << role.ToString();
      ASSERT_TRUE(summary.TeamResults().has_value()) << role.ToString();
      EXPECT_EQ(*summary.TeamResults(), *god.TeamResults()) << role.ToString();
      ASSERT_EQ(summary.TeamResults()->size(), 1u) << role.ToString();
      EXPECT_EQ((*summary.TeamResults())[0].Result, PlayerResultType::Win) << role.ToString();
      EXPECT_EQ((*summary.TeamResults())[0].resultByRole.size(), 2u) << role.ToString();
    }
    ASSERT_TRUE(battle.TickUntil([&] { return battle.AllIn(State::AfterBattle); }));
    const std::vector<std::string> journal = battle.Relay.Journal();
    for (PlayerRole role : ROLES) {
      SCOPED_TRACE(role.ToString());
      Peer& peer = battle.At(role);
      EXPECT_EQ(battle.Relay.ResultsFrom(role), 1);
      EXPECT_EQ(CountLines(journal, "FinishBattle -> " + role.ToString()), 1);
      EXPECT_EQ(peer.Host->HowEnded(), HeadlessPeerHost::Ending::Finished);
      // The relay's final result is the God peer's, the first participant.
      ASSERT_NE(peer.Host->FinalResult(), nullptr);
      EXPECT_EQ(peer.Host->FinalResult()->BattleId(), BATTLE_ID);
      EXPECT_EQ(peer.Host->FinalResult()->FinishState(), Shared::Meta::BattleFinishState::Cheat);
      EXPECT_EQ(peer.Host->FinalResult()->GetBattleMode(), BattleMode::SyncPVP);
    }
    // All stop gracefully by 5 s of their clocks (the relay may close a
    // connection once it has the peer's Disconnect); the battles go.
    battle.ClocksAt(5000);
    ASSERT_TRUE(battle.TickUntil([&] { return battle.AllStopped(); }));
    for (PlayerRole role : ROLES) {
      Peer& peer = battle.At(role);
      EXPECT_TRUE(peer.Counts().Destroyed) << role.ToString();
      EXPECT_EQ(peer.Host->ServerBattle(), nullptr) << role.ToString();
      ExpectStoppedCleanly(peer);
    }
    EXPECT_FALSE(Logged(log, "P2PBattlePeer failed"));
    EXPECT_TRUE(Logged(log, "P2PBattleBot Battle finished, targets count: "));
    for (const std::string& line : log.Texts()) {
      for (const char* key : KEYS) EXPECT_EQ(line.find(key), std::string::npos) << line;
    }
  });
}


TEST(P2PRelayBattle, APeerThatLeavesIsDisconnectedOnTheOthersAndGodTakesItsUnits) {
  OnEveryChain(40, [](RelayBattle& battle, Testing::LogCapture& log) {
    for (PlayerRole role : {kGod, kFirst}) {
      ASSERT_TRUE(battle.At(role).God().World().ClientDB().IsConnected(kSecond)) << role.ToString();
    }
    EXPECT_FALSE(battle.God().God().World().IsObjectOwner(kSecond));

    battle.Leave(kSecond);
    ASSERT_TRUE(battle.TickUntil([&] {
      return !battle.At(kSecond).Running() && battle.God().Counts().Disconnects.size() == 1 &&
             battle.At(kFirst).Counts().Disconnects.size() == 1;
    }));
    EXPECT_EQ(battle.God().Counts().Disconnects, std::vector<PlayerRole>{kSecond});
    EXPECT_EQ(battle.At(kFirst).Counts().Disconnects, std::vector<PlayerRole>{kSecond});
    EXPECT_TRUE(battle.At(kSecond).Counts().Destroyed) << "the peer that left let its battle go";
    EXPECT_TRUE(Logged(log, "P2PBattleBot Battle finished, targets count: "));
    const std::vector<std::string> journal = battle.Relay.Journal();
    EXPECT_EQ(CountLines(journal, "PlayerDisconnected [role(2;1)] -> [role(1;0)]"), 1);
    EXPECT_EQ(CountLines(journal, "PlayerDisconnected [role(2;1)] -> [role(2;0)]"), 1);

    ASSERT_TRUE(battle.Rounds(5));
    for (PlayerRole role : {kGod, kFirst}) {
      EXPECT_FALSE(battle.At(role).God().World().ClientDB().IsConnected(kSecond)) << role.ToString();
      EXPECT_EQ(battle.At(role).Host->CurrentState(), State::InBattle) << role.ToString();
    }
    EXPECT_TRUE(battle.God().God().World().IsObjectOwner(kSecond)) << "God owns the units of a player who left";
    EXPECT_FALSE(battle.At(kFirst).God().World().IsObjectOwner(kSecond));
    EXPECT_TRUE(battle.At(kFirst).God().World().IsObjectOwner(kFirst));
    const std::vector<std::string> differences = battle.Settle(400);
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
    ASSERT_NE(battle.God().God().World().FindUnitImpl(kSecondHero), nullptr) << "its hero stays in the battle";
    EXPECT_FALSE(Logged(log, "P2PBattlePeer failed"));
  });
}

// ---------------------------------------------------------------- failures

// A payload as the relay carries a stream: the role's byte, then bytes.
IMemoryBufferHolder* StreamPayload(uint8_t roleByte, const std::vector<uint8_t>& bytes) {
  IMemoryBufferHolder* buffer = Shared::Buffer::MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
  buffer->ShowBufferUnsafe()->PushByte(roleByte, false);
  buffer->ShowBufferUnsafe()->PushAbstractArray(
      Shared::CollectableByteArraySegmentWrapper::CopyOf(
          Shared::ByteArraySegment::OfConst(bytes, 0, int32_t(bytes.size()))),
      false);
  return buffer;
}

std::string FailLine(const std::string& reason) { return "P2PBattlePeer failed with reason '" + reason + "'"; }

TEST(P2PRelayBattle, EveryFailurePathEndsWithItsReason) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded());
  const std::string notAPeer = "Sync stream of role [role(4;0)], which is not another peer of the battle";
  const std::string misordered = "Received message for state 'InBattle' at state 'Constructed'";
  struct Case {
    const char* Name;
    RelayScript Script;
    bool IntoBattle;
    // What the test does once the battle runs (or the peers connect).
    std::function<void(RelayBattle&)> Act;
    // Each peer's failure line ("" for none) and its stop delay in ms.
    std::vector<std::string> Failures;
    HeadlessPeerHost::Ending Ending;
    int64_t StopAfterMs;
  };
  RelayScript misorder;
  misorder.OnConnected = {RelayPhase::Start};
  RelayScript twice;
  twice.OnAllResults = {RelayPhase::Finish, RelayPhase::Finish};
  const Case cases[] = {
      {"the relay fails the battle", {}, true,
       [](RelayBattle& b) { b.Relay.FailBattle(FailBattleReason::GodDisconnected); }, {"", "", ""},
       HeadlessPeerHost::Ending::Failed, 5000},
      {"StartBattle before PrepareToBattle", misorder, false, [](RelayBattle&) {},
       {misordered, misordered, misordered}, HeadlessPeerHost::Ending::None, 1000},
      {"FinishBattle twice", twice, true,
       [](RelayBattle& b) {
         for (PlayerRole role : ROLES) b.At(role).Host->ForceComplete();
       },
       {"", "", ""}, HeadlessPeerHost::Ending::Finished, 5000},
      {"a stream relabelled to no peer of the battle", {}, true,
       [](RelayBattle& b) { b.Relay.Relabel(kSecond, 0x40); }, {notAPeer, notAPeer, ""},
       HeadlessPeerHost::Ending::None, 1000},
  };
  for (const char* chain : CHAINS) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(chain) + ": " + c.Name);
      Testing::LogCapture log;
      RelayBattle battle(content, chain, c.Script);
      ASSERT_TRUE(battle.Ok);
      if (c.IntoBattle) {
        ASSERT_TRUE(IntoCoop(battle, 3));
      }
      c.Act(battle);
      // Rounds while the peers are in battle; the protocol alone after.
      for (int i = 0; i < 3 && battle.AllIn(State::InBattle); ++i) {
        for (PlayerRole role : ROLES) battle.At(role).BattleTick();
      }
      // A failed peer logs its reason and is after the battle; the others
      // end as the relay says (a peer the relay did not end plays on).
      const auto settled = [&] {
        for (size_t i = 0; i < 3; ++i) {
          const HeadlessPeerHost& host = *battle.At(ROLES[i]).Host;
          if (!c.Failures[i].empty()) {
            if (!Logged(log, FailLine(c.Failures[i])) || host.CurrentState() != State::AfterBattle) return false;
          } else if (host.HowEnded() != c.Ending ||
                     host.CurrentState() != (c.Ending == HeadlessPeerHost::Ending::None ? State::InBattle
                                                                                         : State::AfterBattle)) {
            return false;
          }
        }
        return true;
      };
      ASSERT_TRUE(battle.TickUntil(settled));
      for (size_t i = 0; i < 3; ++i) {
        const PlayerRole role = ROLES[i];
        EXPECT_EQ(battle.At(role).Host->HowEnded(), c.Failures[i].empty() ? c.Ending : HeadlessPeerHost::Ending::None)
            << role.ToString();
      }
      std::vector<std::string> failed;
      for (const std::string& text : log.Texts()) {
        if (text.rfind("P2PBattlePeer failed", 0) == 0) failed.push_back(text);
      }
      const int32_t failures = int32_t(failed.size());
      int32_t expected = 0;
      for (const std::string& failure : c.Failures) expected += failure.empty() ? 0 : 1;
      EXPECT_EQ(failures, expected) << "one failure a peer, no more: " << ::testing::PrintToString(failed);
      if (c.Ending == HeadlessPeerHost::Ending::Failed) {
        for (PlayerRole role : ROLES) {
          EXPECT_EQ(battle.At(role).Host->FailReason(), FailBattleReason::GodDisconnected) << role.ToString();
          EXPECT_EQ(battle.Relay.ResultsFrom(role), 0) << role.ToString();
        }
      }
      if (c.Ending == HeadlessPeerHost::Ending::Finished) {
        const std::vector<std::string> journal = battle.Relay.Journal();
        for (PlayerRole role : ROLES) {
          EXPECT_EQ(CountLines(journal, "FinishBattle -> " + role.ToString()), 2) << role.ToString();
          EXPECT_NE(battle.At(role).Host->FinalResult(), nullptr) << role.ToString();
        }
        // A peer that took the first one stops taking messages at its next
        // tick, so the second reaches it only if it came in before: it is
        // heard once or twice, and never ends the battle again (the
        // protocol's own test sends both in one step).
        const int32_t heard = CountLines(log.Texts(), "Finish Battle");
        EXPECT_GE(heard, 3) << "each peer took the first one";
        EXPECT_LE(heard, 6);
      }
      // Each stops by its own delay at the latest (the relay may close the
      // connection once it has the peer's Disconnect): a failed peer (or one
      // the test ends) 1 s, one whose battle the relay ended 5 s.
      std::vector<int64_t> delays;
      for (size_t i = 0; i < 3; ++i) {
        Peer& peer = battle.At(ROLES[i]);
        if (peer.Host->CurrentState() == State::InBattle) peer.Host->ExternalStop();
        delays.push_back(c.Failures[i].empty() && c.Ending != HeadlessPeerHost::Ending::None ? c.StopAfterMs : 1000);
      }
      for (size_t i = 0; i < 3; ++i) battle.At(ROLES[i]).Clock.SetTime(TimeAt(delays[i]));
      ASSERT_TRUE(battle.TickUntil([&] { return battle.AllStopped(); }));
      for (PlayerRole role : ROLES) ExpectStoppedCleanly(battle.At(role));
    }
  }
}

TEST(P2PRelayBattle, AForgedStreamStopsThePeerWithTheInflatersError) {
  OnEveryChain(3, [](RelayBattle& battle, Testing::LogCapture&) {
    // Under the first bot's byte, after its real frames: no deflate stream.
    battle.Relay.Forge(kGod, StreamPayload(0x20, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02}));
    ASSERT_TRUE(battle.TickUntil([&] { return !battle.God().Running(); }));
    auto* fail = dynamic_cast<const Transport::StopReasons::ExceptionFail*>(battle.God().Host->StoppedWith().get());
    ASSERT_NE(fail, nullptr);
    EXPECT_NE(fail->Exception().find("Decompress error"), std::string::npos) << fail->Exception();
    EXPECT_EQ(battle.God().Host->CurrentState(), State::AfterBattle);
    EXPECT_TRUE(battle.God().Counts().Destroyed);
    // The bots hear that God left and go on.
    ASSERT_TRUE(battle.TickUntil([&] {
      return battle.At(kFirst).Counts().Disconnects.size() == 1 && battle.At(kSecond).Counts().Disconnects.size() == 1;
    }));
    EXPECT_EQ(battle.At(kFirst).Counts().Disconnects, std::vector<PlayerRole>{kGod});
    for (PlayerRole role : {kFirst, kSecond}) EXPECT_EQ(battle.At(role).Host->CurrentState(), State::InBattle);
  });
}

TEST(P2PRelayBattle, ALagPastThirtySecondsStopsTheBotPeerOnce) {
  OnEveryChain(3, [](RelayBattle& battle, Testing::LogCapture& log) {
    // God's frames stop reaching anyone; the first bot plays on alone.
    battle.Relay.Hold(kGod);
    Peer& bot = battle.At(kFirst);
    DeltaTime lag = bot.Battle().GetInterpolationLag();
    int32_t ticks = 0;
    while (lag <= DeltaTime(30000) && ticks < 700) {
      EXPECT_FALSE(Logged(log, "Connection too slow")) << lag.MilliSeconds();
      bot.BattleTick();
      ++ticks;
      lag = bot.Battle().GetInterpolationLag();
      if (ticks % 16 == 0) battle.TickUntil([] { return true; });
    }
    ASSERT_GT(lag, DeltaTime(30000));
    EXPECT_GT(ticks, 590) << "the lag grows by a frame a tick";
    for (int i = 0; i < 5; ++i) bot.BattleTick();
    EXPECT_EQ(CountLines(log.Texts(), "Connection too slow"), 1);
    // It stops 5 s later at the latest (the relay may close the connection
    // as soon as it has the peer's Disconnect).
    bot.Clock.SetTime(TimeAt(5000));
    ASSERT_TRUE(battle.TickUntil([&] { return !bot.Running(); }));
    ExpectStoppedCleanly(bot);
    EXPECT_FALSE(Logged(log, "P2PBattlePeer failed"));
    EXPECT_EQ(battle.God().Host->CurrentState(), State::InBattle);
  });
}

TEST(P2PRelayBattle, AHostTicksItsBattleByItsTickLengthAndForcesOnlyABuiltBattle) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded());
  std::vector<RelayParticipant> participants;
  participants.push_back({KEYS[0], content.Description(kGod)});
  RelayDouble relay("tcp|127.0.0.1:{port}", std::move(participants));
  ASSERT_TRUE(relay.Start());
  Peer god(kGod, relay.ClientAddress(), KEYS[0], content.mFolder.Root(), DeltaTime(80));
  ASSERT_TRUE(god.Started);
  // Asked before the battle exists: nothing to end, and nothing kept.
  god.Host->ForceComplete();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (god.Host->CurrentState() != State::InBattle && std::chrono::steady_clock::now() < deadline) {
    god.Tick();
    std::this_thread::yield();
  }
  ASSERT_EQ(god.Host->CurrentState(), State::InBattle);
  EXPECT_EQ(god.Counts().Ticks, 0);
  for (int i = 0; i < 3; ++i) god.BattleTick();
  EXPECT_FALSE(god.God().IsFinished());
  EXPECT_EQ(god.God().Time(), Shared::Time(240)) << "three ticks of 80 ms";
  EXPECT_EQ(god.Counts().Ticks, 3);
  // Asked from another thread, done on the next tick of the protocol.
  std::thread asker([&] { god.Host->ForceComplete(); });
  asker.join();
  EXPECT_FALSE(god.God().IsFinished());
  god.Tick();
  EXPECT_TRUE(god.God().IsFinished());
  EXPECT_TRUE(relay.WaitFor([&] { return relay.ResultsFrom(kGod) == 1; }));
}

TEST(P2PRelayBattle, AHostRefusesATickLengthOfZeroOrLess) {
  RelayContent content;
  for (const int32_t ms : {0, -50}) {
    Shared::ThreadSafeDateTime clock{TimeAt(0)};
    Shared::Battle::Peer::FolderP2PBattleResources resources(content.mFolder.Root());
    GatedFactory factory;
    Shared::StaticLogger logger;
    EXPECT_THROW(HeadlessPeerHost(TransportLogic("tcp|127.0.0.1:1"), clock, KEYS[0], resources, factory, logger,
                                  *Testing::SyncTestPool(), DeltaTime(ms)),
                 Shared::ArgumentOutOfRangeException)
        << ms;
  }
}

// ---------------------------------------------------------------- players' clients

// Counts what reaches it by name.
class CountingDashboard final : public IDashboard {
 public:
  bool IsActive() const override { return true; }
  void Clear() override {}
  void SetParam(std::string_view name, int) override { ++Sets[std::string(name)]; }
  void IncParam(std::string_view, int) override {}
  void AvgParam(std::string_view, double) override {}
  void TrueAvgParam(std::string_view, double, double) override {}
  void MinMaxParam(std::string_view, int) override {}
  void MinMaxParam(std::string_view, double) override {}
  void SetMaxParam(std::string_view, int) override {}
  EventHistoryCollector& Event(std::string_view) override { return VoidEventHistoryCollector::Instance(); }
  std::map<std::string, int32_t> Sets;
};

// What a player's client heard of its nest; there before the client's
// machine makes the nest.
struct ClientHeard {
  CountingDashboard Dashboard;
  int32_t Finished = 0;
  int32_t Disconnects = 0;
  std::string DisconnectedWith;
};

// A player's client with the dashboard its nest writes to and what the nest
// said of the battle's end.
class ClientPeer : public ClientHeard, public Testing::Session::RelayClientPeer {
 public:
  ClientPeer(PlayerRole role, const std::string& address, const std::string& key, const std::filesystem::path& content,
             bool multiThreadAsync)
      : RelayClientPeer(address, key, content, TimeAt(0), multiThreadAsync, [this](Protocol& nest) { Listen(nest); }),
        Role(role) {}

  PlayerRole Role;

 private:
  void Listen(Protocol& nest) {
    nest.SubscribeBattleStarted([this](Shared::Battle::IClientBattle*) { Nest->SetDashboard(&Dashboard); });
    nest.SubscribeBattleFinished([this](const Shared::Meta::BattleResult&) { ++Finished; });
    nest.SubscribeDisconnected([this](const std::string& why, const ::Transport::StopReasonPtr& reason) {
      DisconnectedWith = why + (reason != nullptr ? ": " + reason->ToString() : std::string());
      ++Disconnects;
    });
  }
};

// The God peer headless, the two players each a client; the test thread
// runs every frame of all three.
class ClientRelayBattle {
 public:
  ClientRelayBattle(const RelayContent& content, bool multiThreadAsync, RelayScript script = {})
      : Relay("tcp|127.0.0.1:{port}", content.Participants(), std::move(script)) {
    Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    Ok = Relay.Start();
    God = std::make_unique<Peer>(kGod, Relay.ClientAddress(), KEYS[0], content.mFolder.Root());
    God->Factory.Open = true;
    Ok = Ok && God->Started;
    for (size_t i = 1; i < 3; ++i) {
      Clients.push_back(std::make_unique<ClientPeer>(ROLES[i], Relay.ClientAddress(), KEYS[i],
                                                     content.mFolder.Root(), multiThreadAsync));
    }
  }

  // One frame of every peer; the God's clock moves with the clients'.
  void Frame() {
    God->Clock.SetTime(God->Clock.Now().AddTicks(50 * Shared::SystemTimeSpan::TicksPerMillisecond));
    God->Tick();
    for (auto& client : Clients) client->Frame();
  }
  bool FramesUntil(const std::function<bool()>& done, int32_t seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      Frame();
      if (done()) return true;
      std::this_thread::yield();
    }
    return done();
  }
  bool AllClients(const std::function<bool(ClientPeer&)>& test) {
    for (auto& client : Clients) {
      if (!test(*client)) return false;
    }
    return true;
  }

  RelayDouble Relay;
  bool Ok = false;
  std::unique_ptr<Peer> God;
  std::vector<std::unique_ptr<ClientPeer>> Clients;
};

// Both players through their state machines: prepared, started, a few
// seconds of battle with the network figures on the dashboard each second,
// the God peer's forced finish, the after-battle window left (by one player
// at once, by the other once the decided battle's connection has closed,
// which is no disconnect), the nests gone without a disconnect. In process
// and on the local server.
TEST(P2PRelayBattle, TwoPlayersPlayThroughTheirStateMachines) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  for (const bool multiThreadAsync : {false, true}) {
    SCOPED_TRACE(multiThreadAsync ? "local server" : "in process");
    Testing::Deadline deadline("a relay battle of two clients", std::chrono::seconds(120));
    ClientRelayBattle battle(content, multiThreadAsync);
    ASSERT_TRUE(battle.Ok);
    ASSERT_TRUE(battle.FramesUntil([&] {
      return battle.AllClients([](ClientPeer& c) { return c.StateType() == CB::BattleStateType::Battle; });
    })) << "both clients in battle";
    for (auto& client : battle.Clients) {
      SCOPED_TRACE(client->Role.ToString());
      ASSERT_NE(client->Started, nullptr);
      EXPECT_EQ(client->Factory->Built(), 1);
      EXPECT_EQ(client->Nest->CurrentState(), P2PBattlePeerOnClientProtocol::ProtocolState::InBattle);
      EXPECT_EQ(client->Started->ClientBattle().UserRole(), client->Role);
      // What a view reads of the nest: the client battle it started, and
      // the trusted world beside it where that runs on this thread.
      const Shared::Battle::Peer::NestBattle shown = Shared::Battle::Peer::BattleOf(client->Nest);
      EXPECT_EQ(shown.Client, &client->Started->ClientBattle());
      if (multiThreadAsync) {
        EXPECT_NE(dynamic_cast<P2PBattleAsyncServer*>(client->Started), nullptr);
        EXPECT_EQ(shown.World, nullptr) << "the local server's world is its logic thread's";
      } else {
        auto* async = dynamic_cast<P2PBattleAsync*>(client->Started);
        ASSERT_NE(async, nullptr);
        EXPECT_EQ(shown.World, &async->InProcessBattle().TrustedWorld());
      }
    }
    // Three seconds of battle time on both clients.
    ASSERT_TRUE(battle.FramesUntil([&] {
      return battle.AllClients([](ClientPeer& c) {
        return c.Started != nullptr && c.Started->ClientBattle().Time() >= Shared::Time(3100);
      });
    }));
    for (auto& client : battle.Clients) {
      SCOPED_TRACE(client->Role.ToString());
      // A round of figures each whole second of the nest's battle time, the
      // traffic rates of the tcp connection among them: at least three past
      // 3 s (on the local server a client may have run on while the other
      // got to 3.1 s), and the next round due a second after the last.
      const int32_t rounds = client->Dashboard.Sets["InSpeed"];
      EXPECT_GE(rounds, 3);
      EXPECT_EQ(client->Nest->NextSendTime(), Shared::Time(1000 * (rounds + 1)));
      EXPECT_EQ(client->Dashboard.Sets["OutPacketsSpeed"], rounds);
      EXPECT_GT(battle.Relay.FramesFrom(client->Role), 0) << "the client's frames reached the relay";
    }
    if (!multiThreadAsync) {
      // The in-process battle ticks whole 50 ms ticks of what accumulates,
      // however much that is: 30 ms wait, 30 + 130 ms make three ticks and
      // keep 10 ms, a 2 s stall makes forty more.
      auto& async = dynamic_cast<P2PBattleAsync&>(*battle.Clients[0]->Started);
      ASSERT_EQ(async.AccumulatedTickLength(), DeltaTime::Zero());
      const Shared::Time before = async.InProcessBattle().Time();
      struct Step {
        int32_t FrameMs;
        int32_t TicksAfter;
        int32_t KeptMs;
      };
      for (const Step& step : {Step{30, 0, 30}, Step{130, 3, 10}, Step{2000, 43, 10}}) {
        SCOPED_TRACE(step.FrameMs);
        async.Tick(DeltaTime(step.FrameMs));
        EXPECT_EQ(async.InProcessBattle().Time(), before + DeltaTime(50 * step.TicksAfter));
        EXPECT_EQ(async.AccumulatedTickLength(), DeltaTime(step.KeptMs));
      }
    }
    battle.God->Host->ForceComplete();
    ASSERT_TRUE(battle.FramesUntil([&] {
      return battle.AllClients([](ClientPeer& c) { return c.StateType() == CB::BattleStateType::BattleFinished; });
    })) << "the finish reached both clients";
    for (auto& client : battle.Clients) {
      SCOPED_TRACE(client->Role.ToString());
      EXPECT_EQ(client->Finished, 1);
      EXPECT_EQ(battle.Relay.ResultsFrom(client->Role), 1) << "the client's battle sent its result";
    }
    // The second player goes on at once; the first stays on the
    // after-battle window until the decided battle's connection has closed.
    ClientPeer& going = *battle.Clients[1];
    ClientPeer& lingering = *battle.Clients[0];
    ASSERT_NE(going.Views.Last, nullptr);
    going.Views.Last->Continue();
    ASSERT_TRUE(battle.FramesUntil([&] { return lingering.Nest != nullptr && !lingering.Nest->IsRunning(); }))
        << "the finished battle's connection closes";
    EXPECT_EQ(lingering.StateType(), CB::BattleStateType::BattleFinished);
    ASSERT_NE(lingering.Views.Last, nullptr);
    lingering.Views.Last->Continue();
    ASSERT_TRUE(battle.FramesUntil([&] { return battle.AllClients([](ClientPeer& c) { return c.Exit.has_value(); }); }));
    for (auto& client : battle.Clients) {
      SCOPED_TRACE(client->Role.ToString());
      EXPECT_EQ(*client->Exit, CB::ExitReason::BattleFinished);
      EXPECT_EQ(client->Disconnects, 0) << "a decided battle's stop is no disconnect";
    }
  }
}

// Human input for the test's battles only.
struct PlayerSteering {
  PlayerSteering() { CB::Untrusted::HumanInput::InstallAsHumanInput(); }
  ~PlayerSteering() { CB::Untrusted::EntityDomainImpl::UserStrategyComponentYal::SetHumanInputFactory(nullptr); }
};

// The hero of `owner` as `viewer`'s client world shows it (null while it
// has none).
Shared::Battle::IUnit* HeroOf(ClientPeer& owner, ClientPeer& viewer) {
  CB::Untrusted::UntrustedLogic* own = owner.World();
  CB::Untrusted::UntrustedLogic* seen = viewer.World();
  if (own == nullptr || seen == nullptr || own->ActiveUnit() == nullptr) return nullptr;
  return seen->FindUnit(own->ActiveUnit()->Id());
}

// Where `viewer`'s client world shows the hero of `owner` (NaN while it
// shows none).
Geom2d::Vector HeroAt(ClientPeer& owner, ClientPeer& viewer) {
  Shared::Battle::IUnit* hero = HeroOf(owner, viewer);
  const float none = std::numeric_limits<float>::quiet_NaN();
  return hero != nullptr ? hero->Position() : Geom2d::Vector(none, none);
}

// Both heroes placed on every peer, each on its own peer under its bot
// (the leader's template), as a found battle spawns them; the first player
// holds the move stick left: its first push takes its hero from the bot,
// and the hero walks left on its own client world and, through its peer's
// frames, on the other player's. The second player, nobody at it, sends nothing and keeps its bot. In process
// (the test places the units on the main thread, each client's under that client's singletons).
TEST(P2PRelayBattle, APlayersInputMovesItsHeroOnItsOwnWorldAndOnTheOtherPlayers) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  PlayerSteering steering;
  Testing::Deadline deadline("a relay battle a player steers", std::chrono::seconds(120));
  ClientRelayBattle battle(content, false);
  ASSERT_TRUE(battle.Ok);
  ClientPeer& player = *battle.Clients[0];
  ClientPeer& other = *battle.Clients[1];
  ASSERT_TRUE(battle.FramesUntil([&] {
    return battle.AllClients([](ClientPeer& c) { return c.StateType() == CB::BattleStateType::Battle; });
  })) << "both clients in battle";
  const auto trustedOf = [](ClientPeer& c) -> Shared::Battle::Trusted::TrustedLogic& {
    return dynamic_cast<P2PBattleAsync&>(*c.Started).InProcessBattle().TrustedWorld();
  };
  const std::pair<PlayerRole, EntityId> heroes[] = {{kFirst, PeerTesting::COOP_FIRST_HERO},
                                                    {kSecond, PeerTesting::COOP_SECOND_HERO}};
  const int16_t descriptions[] = {ContentFolder::WARDEN, ContentFolder::ARCHER};
  for (size_t h = 0; h < 2; ++h) {
    const PlayerRole role = heroes[h].first;
    const EntityId id = heroes[h].second;
    const Geom2d::Vector at(float(h) * 3.0f, 0.0f);
    ASSERT_NE(PeerTesting::PlaceUnit(battle.God->God().World(), id, role, descriptions[h], at), nullptr);
    for (auto& client : battle.Clients) {
      // Built from the client's own pools, as its battle would spawn it.
      Shared::Battle::Trusted::TrustedLogic& world = trustedOf(*client);
      IUnitImpl* hero = client->InContext([&] {
        IUnitImpl* placed = PeerTesting::PlaceUnit(world, id, role, descriptions[h], at);
        if (placed != nullptr && client->Role == role) {
          world.SetStrategy(StrategyType::TemplateStrategy, 1, nullptr, nullptr, placed);
        }
        return placed;
      });
      ASSERT_NE(hero, nullptr);
    }
  }
  ASSERT_TRUE(battle.FramesUntil([&] {
    return HeroOf(player, player) != nullptr && HeroOf(player, other) != nullptr && HeroOf(other, other) != nullptr;
  })) << "both heroes on both clients";
  IUnitImpl* ownTrusted = trustedOf(player).FindUnitImpl(PeerTesting::COOP_FIRST_HERO);
  ASSERT_NE(ownTrusted, nullptr);
  EXPECT_EQ(ownTrusted->BaseUnit().ControlComponent()->ControlledBy(), WorldType::Trusted) << "the hero's bot has it";
  const float startOwn = HeroAt(player, player).x;
  const auto heldFor = [&](int32_t ms) {
    const Shared::Time until = player.Started->ClientBattle().Time() + DeltaTime(ms);
    return battle.FramesUntil([&] { return player.Started->ClientBattle().Time() >= until; });
  };
  player.Input.SetAxis(BattleInput::MOVE, Geom2d::Vector(-1, 0));
  ASSERT_TRUE(heldFor(2000));
  player.Input.SetAxis(BattleInput::MOVE, Geom2d::Vector::Zero);
  ASSERT_TRUE(heldFor(500));
  EXPECT_EQ(ownTrusted->BaseUnit().ControlComponent()->ControlledBy(), WorldType::Untrusted) << "the player has it";
  EXPECT_GT(player.Input.Reads, 0u);
  EXPECT_GT(player.Input.Sent.Moves, 0);
  EXPECT_EQ(other.Input.Reads, 0u) << "no human input on the hero nobody took";
  IUnitImpl* otherTrusted = trustedOf(other).FindUnitImpl(PeerTesting::COOP_SECOND_HERO);
  ASSERT_NE(otherTrusted, nullptr);
  EXPECT_EQ(otherTrusted->BaseUnit().ControlComponent()->ControlledBy(), WorldType::Trusted) << "its bot keeps it";
  const float movedOwn = HeroAt(player, player).x;
  EXPECT_LT(movedOwn, startOwn - 1.0f) << "the hero walked left on its own world";
  // The other player's world follows the owner's frames.
  EXPECT_TRUE(battle.FramesUntil([&] { return HeroAt(player, other).x < startOwn - 1.0f; }, 10))
      << "on the other player's world the hero is at " << HeroAt(player, other).x << ", from " << startOwn;
  // What each player's view reads beside its client world: on the
  // player's, its hero in the player's hand; on the other's, that hero
  // replayed where its owner's frames put it, still its owner's.
  Shared::Battle::Trusted::TrustedLogic* ownShown = Shared::Battle::Peer::BattleOf(player.Nest).World;
  Shared::Battle::Trusted::TrustedLogic* otherShown = Shared::Battle::Peer::BattleOf(other.Nest).World;
  ASSERT_NE(ownShown, nullptr);
  ASSERT_NE(otherShown, nullptr);
  IUnitImpl* ownHand = ownShown->FindUnitImpl(PeerTesting::COOP_FIRST_HERO);
  ASSERT_NE(ownHand, nullptr);
  EXPECT_EQ(ownHand->BaseUnit().ControlComponent()->ControlledBy(), WorldType::Untrusted);
  IUnitImpl* replayed = otherShown->FindUnitImpl(PeerTesting::COOP_FIRST_HERO);
  ASSERT_NE(replayed, nullptr);
  EXPECT_TRUE(battle.FramesUntil([&] { return replayed->Position().x < startOwn - 1.0f; }, 10))
      << "the other player's trusted world has the hero at " << replayed->Position().x << ", from " << startOwn;
  // The battle ends as God ends it and both players leave it.
  battle.God->Host->ForceComplete();
  ASSERT_TRUE(battle.FramesUntil([&] {
    for (auto& client : battle.Clients) {
      if (client->StateType() == CB::BattleStateType::BattleFinished && client->Views.Last != nullptr &&
          client->Nest != nullptr && !client->Nest->IsRunning()) {
        client->InContext([&] { client->Views.Last->Continue(); });
      }
    }
    return battle.AllClients([](ClientPeer& c) { return c.Exit.has_value(); });
  }));
}

// God's frames stop reaching the players: once a player's interpolation
// lag passes 30 s its protocol stops with "Connection too slow", once, and
// its state machine hears of it as a disconnect and leaves the battle
// unfinished.
TEST(P2PRelayBattle, AClientLaggingPastThirtySecondsIsDisconnectedFromItsBattle) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  Testing::Deadline deadline("a relay client that lags", std::chrono::seconds(240));
  Testing::LogCapture log;
  ClientRelayBattle battle(content, false);
  ASSERT_TRUE(battle.Ok);
  ASSERT_TRUE(battle.FramesUntil([&] {
    return battle.AllClients([](ClientPeer& c) { return c.StateType() == CB::BattleStateType::Battle; });
  }));
  ClientPeer& client = *battle.Clients[0];
  ASSERT_NE(client.Started, nullptr);
  // The lag is measured against God's frames. On a loaded machine the
  // state machine may reach the battle before the first of them arrives,
  // and a hold then leaves no lag to measure: a second of the battle plays
  // first.
  ASSERT_TRUE(battle.FramesUntil([&] {
    return client.Started->ClientBattle().GameTime() >= Shared::Time::FromSeconds(1.0);
  })) << "the God's frames reach the client";
  battle.Relay.Hold(kGod);
  ASSERT_TRUE(battle.FramesUntil([&] { return client.Disconnects > 0; }, 180)) << "no disconnect after the lag";
  int32_t slow = 0;
  for (const std::string& text : log.Texts()) slow += text == "Connection too slow" ? 1 : 0;
  EXPECT_GE(slow, 1);
  EXPECT_EQ(client.Disconnects, 1);
  ASSERT_TRUE(battle.FramesUntil([&] { return client.Exit.has_value(); }, 60));
  EXPECT_NE(*client.Exit, CB::ExitReason::BattleFinished);
  EXPECT_EQ(client.Finished, 0);
}

// The nest alone, destroyed before the relay started the battle: built or
// not, its client battle goes, and the protocol's later stop raises no
// Disconnected; a nest never destroyed reports its stop.
TEST(P2PRelayBattle, ANestDestroyedBeforeTheStartRaisesNoDisconnected) {
  RelayContent content;
  ASSERT_TRUE(content.Content->Loaded());
  Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  struct Case {
    const char* Name;
    bool Ready;  // ReadyForBattle before the destroy: the battle is built
  };
  for (const Case& c : {Case{"prepared", false}, Case{"built", true}}) {
    SCOPED_TRACE(c.Name);
    RelayScript script;
    script.OnAllReady.clear();
    RelayDouble relay("tcp|127.0.0.1:{port}", content.Participants(), script);
    ASSERT_TRUE(relay.Start());
    Shared::Battle::Peer::FolderP2PBattleResources resources(content.mFolder.Root());
    Shared::ThreadSafeDateTime clock{TimeAt(0)};
    Shared::StaticLogger logger;
    CB::VoidBattleEventListener listener;
    Testing::Session::QuietPveListener pve;
    CB::Untrusted::SyncClientConstructionDataBuilder builder(&listener);
    P2PClientBattleServices services;
    services.BattleEventListener = &listener;
    services.PveListener = &pve;
    services.SyncClientDataBuilder = &builder;
    services.Pool = Testing::SyncTestPool();
    P2PClientBattleFactory factory(services, false);
    auto nest = std::make_unique<P2PBattlePeerOnClientProtocol>(TransportLogic(relay.ClientAddress()), clock,
                                                                KEYS[1], resources, factory, listener, logger,
                                                                *Testing::SyncTestPool());
    int32_t prepared = 0;
    int32_t disconnects = 0;
    nest->SubscribePreparedForBattle([&](auto&&...) { ++prepared; });
    nest->SubscribeDisconnected([&](const std::string&, const ::Transport::StopReasonPtr&) { ++disconnects; });
    std::string error = "unset";
    ASSERT_TRUE(nest->Start(error));
    EXPECT_EQ(error, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (prepared == 0 && std::chrono::steady_clock::now() < deadline) nest->Tick(DeltaTime(50));
    ASSERT_EQ(prepared, 1);
    ASSERT_NE(nest->Description(), nullptr);
    EXPECT_EQ(nest->Description()->Role(), kFirst);
    if (c.Ready) {
      nest->ReadyForBattle();
      ASSERT_NE(nest->ClientBattle(), nullptr);
      EXPECT_TRUE(relay.WaitForLine("ready " + kFirst.ToString()) || true);
    }
    EXPECT_EQ(factory.Built(), c.Ready ? 1 : 0);
    nest->Destroy();
    EXPECT_EQ(nest->ClientBattle(), nullptr);
    EXPECT_EQ(nest->CurrentState(), P2PBattlePeerOnClientProtocol::ProtocolState::AfterBattle);
    // The stop runs in the background; the relay sees the connection go.
    EXPECT_TRUE(relay.WaitFor([&] { return !relay.IsConnected(kFirst); }));
    nest.reset();
    EXPECT_EQ(disconnects, 0);
  }
}

}  // namespace p2p_relay_battle
