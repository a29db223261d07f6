// Headless peers of one relay battle wired directly: a God peer and bots of
// one co-op team on sample content, each peer's frames handed to the other
// peers' Transfer in the order they were broadcast.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/scripts/BattleStatistics.h"
#include "battle/trusted/world/UnitImpl.h"
#include "core/buffer/MemoryBufferPools.h"
#include "client/battle/peer/BattleFactory.h"
#include "client/battle/peer/P2PBattleGod.h"
#include "client/battle/tests/CoopPeers.h"
#include "client/battle/tests/PeerUnitDifferences.h"
#include "client/battle/tests/QuietAbilities.h"
#include "client/battle/peer/P2pDuelStrategy.h"
#include "client/battle/peer/P2pWalkAndShootStrategy.h"
#include "log/Loggers.h"
#include "battle/common/protocol/BattleDescription.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/battle/SyncRig.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/AiBattle.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/ContentFolder.h"
#include "testing/trusted/SampleContent.h"

namespace p2p_battle_god {

using namespace Shared::Battle::Common;
using Shared::DeltaTime;
using Shared::Battle::Peer::BattleFactory;
using Shared::Battle::Peer::IP2PFromBattleTransport;
using Shared::Battle::Peer::IP2PServerBattle;
using Shared::Battle::Peer::P2PBattleGod;
using Shared::Battle::Trusted::IUnitImpl;
using Shared::Battle::Trusted::UnitImpl;
using Shared::Buffer::IMemoryBufferHolder;
using Testing::Trusted::ContentFolder;

const PlayerRole kGod = PeerTesting::COOP_GOD;
const PlayerRole kFirst = PeerTesting::COOP_FIRST;
const PlayerRole kSecond = PeerTesting::COOP_SECOND;

// The sample content as a co-op battle: both players' heroes at the hero
// point, the creeps and the boss the environment's.
struct CoopContent {
  // `spawnPoints`: the map keeps its points; otherwise it has none and the
  // test places every unit itself.
  // `quietCooldown`: the quiet abilities' cooldown.
  explicit CoopContent(bool spawnPoints = true, bool quiet = false,
                       const std::function<void(ContentFolder&)>& change = nullptr,
                       DeltaTime quietCooldown = DeltaTime(60000)) {
    ContentFolder folder;
    if (change) change(folder);
    if (!spawnPoints) folder.Map.mSpawnPoints->clear();
    for (auto& point : *folder.Map.mSpawnPoints) {
      if (point->SpawnPointType == SpawnPointType::Hero) {
        point->Mode = SpawnPointMode::Regular;
        for (int16_t hero : {ContentFolder::WARDEN, ContentFolder::ARCHER}) {
          auto preset = std::make_unique<UnitPreset>();
          preset->UnitDescriptionID = hero;
          preset->StrategyType = StrategyType::NOP;
          point->Presets.push_back(std::move(preset));
        }
      } else {
        point->Team = Team::Environment;
      }
    }
    folder.Write(mFolder.Root());
    // The abilities of the bot battles: each hit flies to its target and
    // takes health where it lands.
    mFolder.Write(Shared::Battle::Trusted::Content::ContentPaths::ALGORITHMS,
                  quiet ? PeerTesting::QuietAlgorithms(quietCooldown) : Testing::Trusted::AiBattle::WriteAlgorithms());
    mFolder.Write(Shared::Battle::Trusted::Content::ContentPaths::RESOURCES,
                  quiet ? PeerTesting::QuietResources(quietCooldown) : Testing::Trusted::AiBattle::WriteResources());
    Content = std::make_unique<Testing::Trusted::SampleContent>(mFolder.Root());
  }

  std::unique_ptr<BattleData> Data() const {
    const auto start = Content->Start();
    return std::make_unique<BattleData>(BattleScriptType::Basic_1x1, MatchMakerBasketType::Common,
                                        BattleMode::SyncPVP, *start.Mission, start.Map, start.Descriptions,
                                        start.AiTemplates, nullptr);
  }

  std::unique_ptr<Shared::Protocol::BattleDescription> Description(PlayerRole role) const {
    return PeerTesting::CoopDescription(role, 77);
  }

  Testing::TempFolder mFolder{"peer-battle"};
  std::unique_ptr<Testing::Trusted::SampleContent> Content;
};

// The walk-and-shoot bot, held still on request: the peers' units then
// come to rest and their copies catch up.
class PausableBot final : public Shared::Battle::Peer::IP2pStrategy {
 public:
  IUnitImpl* ControlledUnit() const override { return Inner.ControlledUnit(); }
  void SetControlledUnit(IUnitImpl* unit) override { Inner.SetControlledUnit(unit); }
  void ProcessStep(Shared::Battle::Trusted::IServerWorld& world, Shared::Battle::Trusted::CommandWriter& commands) override {
    if (!Paused) Inner.ProcessStep(world, commands);
  }
  int32_t GetUnitsCount() const override { return Inner.GetUnitsCount(); }

  Shared::Battle::Peer::P2pWalkAndShootStrategy Inner;
  bool Paused = false;
};

class Peers;

// One peer's side of the wire: each frame it broadcasts goes to every
// other peer still in the battle, in order.
class Wire final : public IP2PFromBattleTransport {
 public:
  Wire(Peers& peers, PlayerRole role) : mPeers(peers), mRole(role) {}
  void Transfer(IMemoryBufferHolder* buffer) override;
  int32_t Frames = 0;

 private:
  Peers& mPeers;
  PlayerRole mRole;
};

class Peers {
 public:
  struct Peer {
    PlayerRole Role;
    std::unique_ptr<Wire> Out;
    std::unique_ptr<IP2PServerBattle> Battle;
    std::vector<int32_t> Lags;
    bool Left = false;
    PausableBot* Pausable = nullptr;
  };

  // `pausable`: the player roles' peers are built directly with a bot that
  // can be held still, instead of through the factory.
  // `own`: a peer of that role plays from other content than the rest.
  Peers(const CoopContent& content, const std::vector<PlayerRole>& roles, bool withAi = true, bool pausable = false,
        std::vector<std::pair<PlayerRole, const CoopContent*>> own = {}) {
    for (const PlayerRole role : roles) {
      auto peer = std::make_unique<Peer>();
      peer->Role = role;
      peer->Out = std::make_unique<Wire>(*this, role);
      mPeers.push_back(std::move(peer));
    }
    for (auto& peer : mPeers) {
      Peer* self = peer.get();
      auto lags = [self](int32_t lag) { self->Lags.push_back(lag); };
      if (pausable && peer->Role != kGod) {
        std::unique_ptr<Shared::Protocol::BattleDescription> desc = BattleFactory::CopyOf(*content.Description(peer->Role));
        auto tracker = std::make_unique<Shared::Battle::Trusted::BattleStatisticsTracker>(*desc->Topology());
        auto bot = std::make_unique<PausableBot>();
        peer->Pausable = bot.get();
        peer->Battle = std::make_unique<P2PBattleGod>(std::move(desc), content.Data(), std::move(tracker), *peer->Out,
                                                      std::move(bot), mLogger, *Testing::SyncTestPool(), lags);
        continue;
      }
      BattleFactory factory(withAi, lags);
      const CoopContent* from = &content;
      for (const auto& [role, other] : own) {
        if (role == peer->Role) from = other;
      }
      peer->Battle = factory.Construct(*from->Description(peer->Role), from->Data(), *from->Content->Mission,
                                       *peer->Out, mLogger, *Testing::SyncTestPool());
    }
  }
  ~Peers() {
    for (auto& peer : mPeers) {
      if (peer->Battle != nullptr) peer->Battle->Destroy();
    }
  }

  Peer& At(PlayerRole role) {
    for (auto& peer : mPeers) {
      if (peer->Role == role) return *peer;
    }
    throw std::runtime_error("no peer " + role.ToString());
  }
  P2PBattleGod& God(PlayerRole role) { return static_cast<P2PBattleGod&>(*At(role).Battle); }

  // Frames reach the other peers `ticks` protocol ticks after they went
  // out (0: at once), as over a link of that latency.
  void SetLatency(int32_t ticks) { mLatency = ticks; }

  // The frame's bytes, as the relay carries them: each receiver reads a
  // buffer of its own from them (reading a frame consumes its buffer).
  void Send(PlayerRole from, IMemoryBufferHolder* buffer) {
    std::optional<std::vector<uint8_t>> bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer->ShowBufferUnsafe());
    buffer->Release();
    ASSERT_TRUE(bytes.has_value());
    if (mLatency > 0) {
      mInFlight.push_back({mTicks + mLatency, from, std::move(*bytes)});
      return;
    }
    Deliver(from, *bytes);
  }

  void Deliver(PlayerRole from, std::vector<uint8_t>& bytes) {
    for (auto& peer : mPeers) {
      if (peer->Role == from || peer->Left || peer->Battle == nullptr) continue;
      IMemoryBufferHolder* frame = nullptr;
      ASSERT_TRUE(Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
          Testing::SyncTestPool(), Shared::ByteArraySegment(&bytes, 0, int32_t(bytes.size())), frame));
      peer->Battle->Transfer(from, frame);
      frame->Release();
    }
  }

  // One protocol tick of every peer still in, in order, after the frames
  // due by now have reached them.
  void Tick(DeltaTime delta = DeltaTime(50)) {
    while (!mInFlight.empty() && mInFlight.front().Due <= mTicks) {
      InFlight frame = std::move(mInFlight.front());
      mInFlight.pop_front();
      Deliver(frame.From, frame.Bytes);
    }
    ++mTicks;
    for (auto& peer : mPeers) {
      if (!peer->Left) peer->Battle->Tick(delta);
    }
  }

  // The peer stops: the relay tells the others.
  void Leave(PlayerRole role) {
    Peer& gone = At(role);
    gone.Left = true;
    gone.Battle->Destroy();
    for (auto& peer : mPeers) {
      if (!peer->Left) peer->Battle->Disconnect(role);
    }
  }

  // Differences between the first peer still in and every other one: the
  // units each holds and, for the units of both, their whole state.
  std::vector<std::string> Differences() {
    return PeerTesting::PeerDifferences(mPeers, [](Peer& peer) -> Shared::Battle::Trusted::TrustedLogic& {
      return static_cast<P2PBattleGod&>(*peer.Battle).World();
    });
  }

  // A unit under the same id on every peer still in, as the peer-world
  // tests place theirs; a hero joins its role's hero set on each.
  void Place(EntityId id, PlayerRole role, int16_t description, Geom2d::Vector at) {
    for (auto& peer : mPeers) {
      if (peer->Left) continue;
      auto& world = static_cast<P2PBattleGod&>(*peer->Battle).World();
      ASSERT_NE(PeerTesting::PlaceUnit(world, id, role, description, at), nullptr) << "unit " << description;
    }
  }

  Shared::StaticLogger mLogger;

 private:
  struct InFlight {
    int32_t Due;
    PlayerRole From;
    std::vector<uint8_t> Bytes;
  };
  std::vector<std::unique_ptr<Peer>> mPeers;
  int32_t mLatency = 0;
  int32_t mTicks = 0;
  std::deque<InFlight> mInFlight;
};

void Wire::Transfer(IMemoryBufferHolder* buffer) {
  ++Frames;
  mPeers.Send(mRole, buffer);
}

IUnitImpl* HeroOf(P2PBattleGod& battle, PlayerRole role) {
  auto* heroes = battle.World().ClientDB().GetPlayerRoleControlledHeroSet(role);
  return heroes != nullptr ? heroes->CurrentHero() : nullptr;
}

const EntityId kFirstHero = PeerTesting::COOP_FIRST_HERO;
const EntityId kSecondHero = PeerTesting::COOP_SECOND_HERO;
const EntityId CREEP = PeerTesting::COOP_CREEP;
const EntityId kRanged = PeerTesting::COOP_RANGED;

// Both players' heroes at the left, two creeps of the environment at the
// right, on every peer.
void PlaceCoop(Peers& peers) { PeerTesting::PlaceCoop(peers, -10); }

// Drops every frame a battle broadcasts.
struct DroppingSink final : IP2PFromBattleTransport {
  void Transfer(IMemoryBufferHolder* buffer) override { buffer->Release(); }
};

TEST(P2PBattleGodTests, TheGodPeerSpawnsTheCoopBattleAndABotWithoutAHeroPushesNothing) {
  Testing::LogCapture log;
  CoopContent content;
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  Peers peers(content, {kGod, kFirst});
  for (int i = 0; i < 20; ++i) peers.Tick();
  P2PBattleGod& god = peers.God(kGod);
  ASSERT_NE(HeroOf(god, kFirst), nullptr) << "the God peer spawned the players' heroes";
  EXPECT_NE(HeroOf(god, kSecond), nullptr);
  EXPECT_GT(god.World().UnitRepository().Count(), 2) << "and the environment's creeps";
  P2PBattleGod& bot = peers.God(kFirst);
  ASSERT_NE(bot.Bot(), nullptr);
  if (HeroOf(bot, kFirst) == nullptr) {
    EXPECT_EQ(bot.Bot()->ControlledUnit(), nullptr) << "no hero of its role here yet";
  } else {
    EXPECT_EQ(bot.Bot()->ControlledUnit(), HeroOf(bot, kFirst));
  }
}

TEST(P2PBattleGodTests, AGodPeerHasNoBotAndNoLagAndABotPeerMeasuresTowardGod) {
  Testing::LogCapture log;
  CoopContent content(false);
  Peers peers(content, {kGod, kFirst, kSecond});
  PlaceCoop(peers);
  EXPECT_EQ(peers.God(kGod).Bot(), nullptr) << "the factory was built with AI, but God plays no hero";
  ASSERT_NE(peers.God(kFirst).Bot(), nullptr);
  EXPECT_NE(dynamic_cast<Shared::Battle::Peer::P2pWalkAndShootStrategy*>(peers.God(kFirst).Bot()), nullptr);
  EXPECT_EQ(peers.God(kGod).GetInterpolationLag(), DeltaTime(0));
  EXPECT_EQ(peers.God(kFirst).GetInterpolationLag(), DeltaTime(0)) << "nothing heard from God yet";
  // God ticks alone first: the bot peers hear it and have sent nothing.
  for (int i = 0; i < 4; ++i) peers.God(kGod).Tick(DeltaTime(50));
  DeltaTime most(0);
  for (int i = 0; i < 40; ++i) {
    peers.Tick();
    most = std::max(most, peers.God(kFirst).GetInterpolationLag());
    int32_t frames = 0;
    ASSERT_TRUE(peers.God(kFirst).Synchronizer().TryGetInterpolationLag(kGod, frames));
    EXPECT_EQ(peers.God(kFirst).GetInterpolationLag(), DeltaTime(frames * 50)) << "tick " << i;
    EXPECT_EQ(peers.God(kGod).GetInterpolationLag(), DeltaTime(0)) << "tick " << i;
  }
  EXPECT_GT(most, DeltaTime(0)) << "God's frames report an older generation of the bot's than it has";
  // Readings of the player teams' roles only: the bot peers hear each
  // other, God hears both; God's own role is no player's.
  EXPECT_FALSE(peers.At(kFirst).Lags.empty());
  EXPECT_FALSE(peers.At(kSecond).Lags.empty());
  EXPECT_GE(peers.At(kGod).Lags.size(), 2 * peers.At(kFirst).Lags.size() - 2);
}

TEST(P2PBattleGodTests, ADescriptionWithoutATopologyOrNoBattleDataBuildsNothing) {
  Testing::LogCapture log;
  CoopContent content(false);
  DroppingSink sink;
  Shared::StaticLogger logger;
  BattleFactory factory(true, nullptr);
  const Shared::Protocol::BattleDescription empty;
  EXPECT_EQ(factory.Construct(empty, content.Data(), *content.Content->Mission, sink, logger, *Testing::SyncTestPool()),
            nullptr);
  EXPECT_EQ(factory.Construct(*content.Description(kFirst), nullptr, *content.Content->Mission, sink, logger,
                              *Testing::SyncTestPool()),
            nullptr);
  int32_t lines = 0;
  for (const std::string& text : log.Texts()) {
    if (text == "P2PBattleGod: the battle description has no topology or there is no battle data") ++lines;
  }
  EXPECT_EQ(lines, 2);
}

TEST(P2PBattleGodTests, AFactoryToldSoGivesPlayerPeersTheDuelBotAndGodNone) {
  Testing::LogCapture log;
  CoopContent content(false);
  DroppingSink sink;
  Shared::StaticLogger logger;
  BattleFactory factory(true, nullptr);
  factory.SetDuelBot(true);
  for (const PlayerRole role : {kFirst, kSecond, kGod}) {
    std::unique_ptr<IP2PServerBattle> battle =
        factory.Construct(*content.Description(role), content.Data(), *content.Content->Mission, sink, logger,
                          *Testing::SyncTestPool());
    auto* peer = dynamic_cast<P2PBattleGod*>(battle.get());
    ASSERT_NE(peer, nullptr);
    if (role == kGod) {
      EXPECT_EQ(peer->Bot(), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<Shared::Battle::Peer::P2pDuelStrategy*>(peer->Bot()), nullptr);
    }
    battle->Destroy();
  }
}

TEST(P2PBattleGodTests, WithoutAiNoPeerGetsABot) {
  Testing::LogCapture log;
  CoopContent content(false);
  Peers peers(content, {kGod, kFirst}, false);
  EXPECT_EQ(peers.God(kGod).Bot(), nullptr);
  EXPECT_EQ(peers.God(kFirst).Bot(), nullptr);
}

bool Logged(const Testing::LogCapture& log, const std::string& prefix) {
  for (const std::string& text : log.Texts()) {
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Runs until every peer holds the same units, at most `ticks` ticks; the
// differences left.
std::vector<std::string> Settle(Peers& peers, int32_t ticks) {
  std::vector<std::string> differences = peers.Differences();
  for (int32_t i = 0; i < ticks && !differences.empty(); ++i) {
    peers.Tick();
    differences = peers.Differences();
  }
  return differences;
}

// The sample abilities reach 5 at most: the bots stop within 9 of the
// creeps and aim out of reach, so nothing is cast and the scene comes to
// rest.
TEST(P2PBattleGodTests, BotsWalkUpToTheCreepsAndEveryPeerHoldsTheSameUnits) {
  Testing::LogCapture log;
  CoopContent content(false);
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  Peers peers(content, {kGod, kFirst, kSecond});
  PlaceCoop(peers);
  for (int i = 0; i < 300; ++i) peers.Tick();
  for (const auto& [role, id] : {std::pair{kFirst, kFirstHero}, std::pair{kSecond, kSecondHero}}) {
    P2PBattleGod& bot = peers.God(role);
    IUnitImpl* hero = bot.World().FindUnitImpl(id);
    ASSERT_NE(hero, nullptr) << role.ToString();
    EXPECT_EQ(bot.Bot()->ControlledUnit(), hero) << role.ToString() << ": the bot took its role's hero";
    EXPECT_GT(hero->Position().x, -2.0f) << role.ToString() << ": the bot walked right";
    EXPECT_LT(Geom2d::Vector::Distance2(hero->Position(), Geom2d::Vector(8, 0)), 81.0f)
        << role.ToString() << ": and stopped within 9 of the nearest creep";
    EXPECT_EQ(bot.Bot()->GetUnitsCount(), 1) << role.ToString() << ": the creep it faces";
  }
  EXPECT_GT(peers.At(kGod).Out->Frames, 0);
  const std::vector<std::string> differences = Settle(peers, 40);
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  // The bot peers' walks reached the God peer: its copies stand where the
  // bots put them.
  EXPECT_GT(peers.God(kGod).World().FindUnitImpl(kFirstHero)->Position().x, -2.0f);
}

// With a reach of 10 each bot casts from where it stops; the slot then
// cools down for a minute on every peer. A replayed cast starts when its
// caster's peer started it, whatever tick the frame reaches a peer at (here
// the next bot's at once, God's a tick later), so every copy's cooldown
// ends with the caster's own and the units are alike byte for byte.
TEST(P2PBattleGodTests, BotsCastOnceInReachAndEveryPeerSeesTheSlotCoolDown) {
  Testing::LogCapture log;
  CoopContent content(false, true);
  ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
  Peers peers(content, {kGod, kFirst, kSecond}, true, true);
  PlaceCoop(peers);
  for (int i = 0; i < 300; ++i) peers.Tick();
  for (const PlayerRole role : {kFirst, kSecond}) peers.At(role).Pausable->Paused = true;
  for (int i = 0; i < 40; ++i) peers.Tick();
  for (const auto& [owner, id] : {std::pair{kFirst, kFirstHero}, std::pair{kSecond, kSecondHero}}) {
    auto readyOn = [&peers, id = id](PlayerRole role) {
      IUnitImpl* hero = peers.God(role).World().FindUnitImpl(id);
      const IAbilitySlotInfo* slot = hero->AbilitySet()->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(int8_t(0)));
      EXPECT_FALSE(slot->CanCast(peers.God(role).World().TickStart())) << role.ToString() << " " << id.ToString();
      return slot->TimeReadyToUse();
    };
    const Shared::Time cast = readyOn(owner);
    // The bot walked about 9 units at a fifth of its speed of 4 first.
    EXPECT_GT(cast, Shared::Time(60000 + 5000)) << id.ToString();
    EXPECT_LT(cast, Shared::Time(60000 + 15000)) << id.ToString();
    for (const PlayerRole role : {kGod, kFirst, kSecond}) {
      EXPECT_EQ(readyOn(role), cast) << role.ToString() << " " << id.ToString();
    }
    EXPECT_EQ(peers.God(owner).Bot()->GetUnitsCount(), 1);
  }
  // The scene is at rest and alike on every peer, slots included.
  const std::vector<std::string> differences = peers.Differences();
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
}

TEST(P2PBattleGodTests, FramesAreChargedFiftyMillisecondsWhateverTheTickLength) {
  Testing::LogCapture log;
  CoopContent content(false);
  for (const int32_t tickMs : {20, 50, 80}) {
    Peers peers(content, {kGod, kFirst});
    PlaceCoop(peers);
    // Only the God peer ticks: its frames queue up on the bot peer.
    for (int i = 0; i < 3; ++i) peers.God(kGod).Tick(DeltaTime(tickMs));
    ASSERT_EQ(peers.At(kGod).Out->Frames, 3) << tickMs;
    const auto* pipe = peers.God(kFirst).Synchronizer().InterpolatedPipe(kGod);
    ASSERT_NE(pipe, nullptr) << tickMs;
    EXPECT_EQ(pipe->GetInterpolator().Buffer(), DeltaTime(150)) << "a tick of " << tickMs << " ms";
  }
}

TEST(P2PBattleGodTests, AFrameOfItsOwnRoleOrOfNoRoleOfTheBattleIsDropped) {
  Testing::LogCapture log;
  CoopContent content(false);
  Peers peers(content, {kGod, kFirst});
  P2PBattleGod& bot = peers.God(kFirst);
  for (const PlayerRole role : {kFirst, PlayerRole(7, 0), PlayerRole(2, 5)}) {
    IMemoryBufferHolder* frame = Shared::Buffer::MemoryBufferPoolExt::Allocate(Testing::SyncTestPool());
    frame->ShowBufferUnsafe()->PushInt32(1, false);
    bot.Transfer(role, frame);
    frame->Release();
    EXPECT_EQ(bot.Synchronizer().Pipe(role), nullptr) << role.ToString();
    EXPECT_TRUE(Logged(log, "P2PBattleGod: a frame of " + role.ToString() + " dropped: not another role of the battle"))
        << role.ToString();
  }
  for (int i = 0; i < 3; ++i) peers.Tick();
  EXPECT_NE(bot.Synchronizer().Pipe(kGod), nullptr) << "God's frames are taken";
}

TEST(P2PBattleGodTests, APeerThatLeavesIsDisconnectedOnTheOthersAndGodTakesItsUnits) {
  Testing::LogCapture log;
  CoopContent content(false);
  Peers peers(content, {kGod, kFirst, kSecond});
  PlaceCoop(peers);
  for (int i = 0; i < 60; ++i) peers.Tick();
  for (PlayerRole role : {kGod, kFirst}) {
    ASSERT_TRUE(peers.God(role).World().ClientDB().IsConnected(kSecond)) << role.ToString();
  }
  EXPECT_FALSE(peers.God(kGod).World().IsObjectOwner(kSecond)) << "its own peer owns a connected player's units";
  peers.Leave(kSecond);
  EXPECT_TRUE(Logged(log, "P2PBattleBot Battle finished, targets count: 0")) << "still walking, no creep aimed at";
  for (int i = 0; i < 5; ++i) peers.Tick();
  for (PlayerRole role : {kGod, kFirst}) {
    EXPECT_FALSE(peers.God(role).World().ClientDB().IsConnected(kSecond)) << role.ToString();
  }
  EXPECT_TRUE(peers.God(kGod).World().IsObjectOwner(kSecond)) << "God owns the units of a player who left";
  EXPECT_FALSE(peers.God(kFirst).World().IsObjectOwner(kSecond)) << "a bot peer owns its own role only";
  EXPECT_TRUE(peers.God(kFirst).World().IsObjectOwner(kFirst));
  const std::vector<std::string> differences = Settle(peers, 400);
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
}

TEST(P2PBattleGodTests, ForceCompleteWinsEveryPlayerTeamWithTheCheatState) {
  Testing::LogCapture log;
  CoopContent content(false);
  struct Row {
    const char* Name;
    std::vector<std::vector<ClientId>> Teams;
    std::vector<PlayerRole> Roles;
  };
  const Row rows[] = {
      {"one co-op team", {{ClientId(11), ClientId(12)}}, {PlayerRole(2, 0), PlayerRole(2, 1)}},
      {"two teams", {{ClientId(11)}, {ClientId(21), ClientId(22)}}, {PlayerRole(2, 0), PlayerRole(3, 0), PlayerRole(3, 1)}},
  };
  for (const Row& row : rows) {
    auto topology = std::make_unique<BattleTopology>(true, true, row.Teams);
    Shared::Protocol::BattleDescription desc(std::move(topology), kGod, ClientId::Invalid, ContentFolder::MISSION_UID,
                                             BattleScriptType::Basic_1x1, MatchMakerBasketType::Common,
                                             std::make_unique<PlayerDataSet>(), 5, nullptr, true);
    DroppingSink sink;
    Shared::StaticLogger logger;
    BattleFactory factory(true, nullptr);
    std::unique_ptr<IP2PServerBattle> battle = factory.Construct(desc, content.Data(), *content.Content->Mission, sink,
                                                                 logger, *Testing::SyncTestPool());
    ASSERT_NE(battle, nullptr) << row.Name;
    for (int i = 0; i < 3; ++i) battle->Tick(DeltaTime(50));
    EXPECT_FALSE(battle->IsFinished()) << row.Name;
    battle->ForceComplete();
    EXPECT_TRUE(battle->IsFinished()) << row.Name;
    auto& god = static_cast<P2PBattleGod&>(*battle);
    const StatisticsSummary& summary = god.Data()->StatSummary();
    EXPECT_EQ(summary.FinishState(), BattleFinishState::Cheat) << row.Name;
    ASSERT_TRUE(summary.TeamResults().has_value()) << row.Name;
    const std::vector<TeamResult>& results = *summary.TeamResults();
    ASSERT_EQ(results.size(), row.Teams.size()) << row.Name;
    std::vector<PlayerRole> roles;
    for (size_t t = 0; t < results.size(); ++t) {
      EXPECT_EQ(results[t].TeamID, Team(int32_t(t) + 1)) << row.Name << ", in topology order";
      EXPECT_EQ(results[t].Result, PlayerResultType::Win) << row.Name;
      for (const auto& pair : results[t].resultByRole) {
        EXPECT_EQ(pair.Result, PlayerResultType::Win) << row.Name;
        roles.push_back(pair.Role);
      }
    }
    EXPECT_EQ(roles, row.Roles) << row.Name;
    const std::shared_ptr<Shared::Meta::BattleResult> result = battle->GetResult();
    ASSERT_NE(result, nullptr) << row.Name;
    EXPECT_EQ(result->FinishState(), BattleFinishState::Cheat) << row.Name;
    EXPECT_EQ(result->GetBattleMode(), BattleMode::SyncPVP) << row.Name;
    EXPECT_EQ(result->BattleId(), 5) << row.Name;
    // A finished battle's clock stands still.
    const Shared::Time before = god.Time();
    battle->Tick(DeltaTime(50));
    EXPECT_EQ(god.Time(), before) << row.Name;
    battle->Destroy();
    battle->Destroy();
  }
  EXPECT_FALSE(Logged(log, "P2PBattleBot Battle finished")) << "God peers have no bot";
}

}  // namespace p2p_battle_god

namespace p2p_battle_god {

// A forced finish travels with the peer's frame: the other peers end their
// worlds alike when a God peer sent it, and refuse it, with a line, when a
// player's peer did.
TEST(P2PBattleGodTests, AForcedFinishEndsEveryPeerFromTheGodPeerOnly) {
  Testing::LogCapture log;
  CoopContent content(false);
  Peers peers(content, {kGod, kFirst, kSecond});
  PlaceCoop(peers);
  for (int i = 0; i < 10; ++i) peers.Tick();

  peers.God(kFirst).ForceComplete();
  EXPECT_TRUE(peers.God(kFirst).IsFinished()) << "its own world ends at once";
  for (int i = 0; i < 5; ++i) peers.Tick();
  for (const PlayerRole role : {kGod, kSecond}) EXPECT_FALSE(peers.God(role).IsFinished()) << role.ToString();
  int32_t refused = 0;
  for (const std::string& text : log.Texts()) {
    if (text == "Battle finish from [role(2;0)] refused: only a peer of the God team ends the battle for every peer") {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 2) << "once on each other peer";

  peers.God(kGod).ForceComplete();
  EXPECT_TRUE(peers.God(kGod).IsFinished());
  for (int i = 0; i < 5 && !peers.God(kSecond).IsFinished(); ++i) peers.Tick();
  ASSERT_TRUE(peers.God(kSecond).IsFinished()) << "God's finish came with its frame";
  const StatisticsSummary& god = peers.God(kGod).Data()->StatSummary();
  const StatisticsSummary& second = peers.God(kSecond).Data()->StatSummary();
  EXPECT_EQ(second.FinishState(), BattleFinishState::Cheat);
  ASSERT_TRUE(second.TeamResults().has_value());
  EXPECT_EQ(*second.TeamResults(), *god.TeamResults());
  ASSERT_EQ(second.TeamResults()->size(), 1u);
  EXPECT_EQ((*second.TeamResults())[0].Result, PlayerResultType::Win);
  EXPECT_EQ((*second.TeamResults())[0].resultByRole.size(), 2u);
  // The first bot's world kept its own end.
  EXPECT_EQ(peers.God(kFirst).Data()->StatSummary().FinishState(), BattleFinishState::Cheat);
  EXPECT_EQ(peers.God(kSecond).GetResult()->FinishState(), BattleFinishState::Cheat);
}

// The states the sync check's observers saw: (owner, unit, 0) -> the
// owner's recorded ones; (owner, unit, replaying peer) -> the replayed ones.
struct ObservedStates {
  using Key = std::tuple<int32_t, int32_t, int32_t>;
  using States = std::vector<std::pair<int32_t, Shared::Battle::Trusted::SyncObjectState>>;
  std::map<Key, States> Recorded;
  std::map<Key, States> Replayed;

  void Observe(Peers& peers, const std::vector<PlayerRole>& roles) {
    for (const PlayerRole role : roles) {
      P2PBattleGod& battle = peers.God(role);
      battle.SetSyncCheck(true);
      battle.World().Peer()->Check().SetStateObserver(
          [this, role](bool own, PlayerRole owner, int32_t tick, EntityId unit,
                       const Shared::Battle::Trusted::SyncObjectState& state) {
            if (own) {
              Recorded[Key(owner.GetHashCode(), unit.mId, 0)].emplace_back(tick, state);
            } else {
              Replayed[Key(owner.GetHashCode(), unit.mId, role.GetHashCode())].emplace_back(tick, state);
            }
          });
    }
  }
};

// The bytes of one component's part of a state (empty without it).
std::vector<uint8_t> ComponentBytes(const Shared::Battle::Trusted::SyncObjectState& state, const std::string& name) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < state.Spans.size(); ++i) {
    if (state.Spans[i].Component != name) continue;
    const auto [from, to] = state.SpanRange(i);
    bytes.insert(bytes.end(), state.Bytes.begin() + from, state.Bytes.begin() + to);
  }
  return bytes;
}

// The sync check over a battle of bots: every unit's state as its owner
// recorded it, tick by tick, is the state each other peer replayed behind
// its interpolation buffer, in the same order, none missed or repeated.
// Walking: the bots walk up to creeps out of their reach and cast nothing.
// Casting: the creeps stand within the quiet abilities' reach, each bot
// casts at once and again each time its slot is ready (a second's
// cooldown), and frames take 200 ms to the other peers, so the heroes'
// ability sets change while their frames are on the way and wait in the
// other peers' interpolation buffers (whose clocks run ahead of them).
// Striking: a creep stands within both heroes' reach, both bots strike it
// with the hits of the bot battles, and frames take 200 ms: the creep's
// health is changed by its owner alone, each striker's hit reaching it as
// a request in the striker's frame, so that a peer replaying God's record
// holds the same health whatever it has applied of the strikers' frames.
// Shielded: as striking, the creep under a shield of its owner's: the
// strikers' hits reach the owner before shields, and the shield breaks on
// the owner alone. Killing: as striking, the creep weak enough to die: the
// owner kills it with the striker's credit, and every peer's kill
// statistics name the hero whose hit killed it. Rooted: as striking, the
// first hero's peer roots the creep for a while: the root is asked of the
// creep's owner, who puts it on (and later takes it off) for every peer,
// the asker's copy only following the owner's frames.
TEST(P2PBattleGodTests, EveryUnitsRecordedStatesAreTheStatesEachOtherPeerReplayed) {
  struct Row {
    const char* Name;
    bool Quiet;
    float CreepX;
    int32_t Ticks;
    // Ticks a frame takes to the other peers.
    int32_t Latency;
    // Changes of a creep's health its owner recorded, at least.
    int32_t CreepHealthChanges;
    // The first creep's shield from its owner at the start (0: none).
    float CreepShield;
    // The first creep's health (0: the content's); the heroes kill it.
    int32_t CreepHealth;
    // Ticks the first hero's root holds the first creep (0: none).
    int32_t RootTicks;
  };
  const Row rows[] = {{"walking", false, 8.0f, 300, 0, 0, 0.0f, 0, 0},
                      {"casting", true, -4.0f, 80, 4, 0, 0.0f, 0, 0},
                      {"striking", false, -9.0f, 45, 4, 3, 0.0f, 0, 0},
                      {"shielded", false, -9.0f, 60, 4, 3, 12.0f, 0, 0},
                      {"killing", false, -9.0f, 80, 4, 1, 0.0f, 30, 0},
                      {"rooted", false, -9.0f, 60, 4, 3, 0.0f, 0, 20}};
  for (const Row& row : rows) {
    Testing::LogCapture log;
    CoopContent content(false, row.Quiet, [&row](ContentFolder& folder) {
      if (row.CreepHealth > 0) {
        folder.Unit(ContentFolder::CREEP)->Health = std::make_unique<IntGrowParameter>(row.CreepHealth, 0, 0);
      }
    }, DeltaTime(1000));
    ASSERT_TRUE(content.Content->Loaded()) << ::testing::PrintToString(content.Content->Errors);
    const std::vector<PlayerRole> roles = {kGod, kFirst, kSecond};
    Peers peers(content, roles);
    peers.SetLatency(row.Latency);
    ObservedStates observed;
    observed.Observe(peers, roles);
    peers.Place(kFirstHero, kFirst, ContentFolder::WARDEN, Geom2d::Vector(-10, 0));
    peers.Place(kSecondHero, kSecond, ContentFolder::ARCHER, Geom2d::Vector(-11, 0));
    peers.Place(CREEP, PlayerRole(0, 0), ContentFolder::CREEP, Geom2d::Vector(row.CreepX, 0));
    peers.Place(kRanged, PlayerRole(0, 0), ContentFolder::RANGED_CREEP, Geom2d::Vector(row.CreepX + 1, 0));
    if (row.CreepShield > 0.0f) {
      IUnitImpl* creep = peers.God(kGod).World().FindUnitImpl(CREEP);
      ASSERT_NE(creep, nullptr) << row.Name;
      ASSERT_TRUE(creep->LogicSet()
                      ->TryApplyImpact(Shared::Battle::Trusted::ShieldImpact::Construct(CREEP, creep, row.CreepShield,
                                                                                       nullptr))
                      .IsValid())
          << row.Name;
    }
    // The root the first hero's peer puts on God's creep, and its end, as
    // a status's impact would: asked of God, made by God for every peer.
    const auto rooted = [&](PlayerRole role) {
      IUnitImpl* creep = peers.God(role).World().FindUnitImpl(CREEP);
      return creep != nullptr && creep->LogicSet()->LastImpactOfType(Shared::Battle::Common::ImpactType::Root) != nullptr;
    };
    Shared::ID<Shared::Battle::Trusted::LogicImpact> root;
    for (int i = 0; i < row.Ticks; ++i) {
      if (row.RootTicks > 0 && i == 5) {
        IUnitImpl* creep = peers.God(kFirst).World().FindUnitImpl(CREEP);
        ASSERT_NE(creep, nullptr) << row.Name;
        root = creep->LogicSet()->TryApplyImpact(Shared::Battle::Trusted::RootImpact::Construct(
            kFirstHero, creep, peers.God(kFirst).World().TickStart(), DeltaTime::Infinity(), nullptr));
        ASSERT_TRUE(root.IsValid()) << row.Name;
        EXPECT_FALSE(rooted(kFirst)) << row.Name << ": the first peer only asks";
      }
      if (row.RootTicks > 0 && i == 5 + row.RootTicks) {
        for (const PlayerRole role : roles) {
          EXPECT_TRUE(rooted(role)) << row.Name << " " << role.ToString();
        }
        IUnitImpl* creep = peers.God(kFirst).World().FindUnitImpl(CREEP);
        ASSERT_NE(creep, nullptr) << row.Name;
        EXPECT_TRUE(creep->LogicSet()->RemoveImpact(root)) << row.Name;
        EXPECT_TRUE(rooted(kFirst)) << row.Name << ": until God's frame";
      }
      peers.Tick();
    }
    for (const PlayerRole role : roles) {
      EXPECT_EQ(peers.God(role).SyncDivergence(), std::nullopt) << row.Name << " " << role.ToString();
      if (row.RootTicks > 0) {
        EXPECT_FALSE(rooted(role)) << row.Name << " " << role.ToString() << ": the root ended";
      }
    }
    ASSERT_EQ(observed.Recorded.size(), 4u) << row.Name << ": two heroes of their players, two creeps of God";
    size_t compared = 0;
    int32_t creepHealthChanges = 0;
    for (const auto& [key, states] : observed.Recorded) {
      const int32_t owner = std::get<0>(key);
      const int32_t unit = std::get<1>(key);
      // A killed creep's states end with it.
      if (row.CreepHealth == 0 || unit != CREEP.mId) {
        ASSERT_GE(states.size(), size_t(row.Ticks - 10)) << row.Name << ": one state a tick";
      }
      bool moved = false;
      int32_t setChanges = 0;
      int32_t healthChanges = 0;
      for (size_t i = 1; i < states.size(); ++i) {
        moved = moved || states[i].second.Bytes != states[0].second.Bytes;
        if (ComponentBytes(states[i].second, "AbilitySetComponent") !=
            ComponentBytes(states[i - 1].second, "AbilitySetComponent")) {
          ++setChanges;
        }
        if (ComponentBytes(states[i].second, "UnitHealthComponent") !=
            ComponentBytes(states[i - 1].second, "UnitHealthComponent")) {
          ++healthChanges;
        }
      }
      if (unit == CREEP.mId || unit == kRanged.mId) creepHealthChanges = std::max(creepHealthChanges, healthChanges);
      if (unit == kFirstHero.mId || unit == kSecondHero.mId) {
        EXPECT_TRUE(moved) << row.Name << " " << unit << ": the bot steered it";
        if (row.Quiet) {
          // Each cast sets the slot's readiness and its end clears it.
          EXPECT_GE(setChanges, 3) << row.Name << " " << unit << ": the bot cast again and again";
        }
      }
      for (const PlayerRole peer : roles) {
        if (peer.GetHashCode() == owner) continue;
        const auto found = observed.Replayed.find(ObservedStates::Key(owner, unit, peer.GetHashCode()));
        ASSERT_NE(found, observed.Replayed.end()) << row.Name << " " << unit << " on " << peer.ToString();
        const auto& seen = found->second;
        // Behind the buffer by a few frames at most; in order, each once.
        EXPECT_GE(seen.size(), states.size() - 30) << row.Name << " " << unit << " on " << peer.ToString();
        ASSERT_LE(seen.size(), states.size());
        for (size_t i = 0; i < seen.size(); ++i) {
          ASSERT_EQ(seen[i].first, states[i].first) << row.Name << " " << unit << " on " << peer.ToString();
          ASSERT_EQ(seen[i].second.Bytes, states[i].second.Bytes)
              << row.Name << " " << unit << " on " << peer.ToString() << " at the owner's tick " << states[i].first;
          ++compared;
        }
      }
    }
    EXPECT_GT(compared, size_t(row.Ticks) * 6) << row.Name;
    EXPECT_GE(creepHealthChanges, row.CreepHealthChanges) << row.Name << ": the heroes struck a creep";
    if (row.CreepShield > 0.0f) {
      for (const PlayerRole role : roles) {
        IUnitImpl* creep = peers.God(role).World().FindUnitImpl(CREEP);
        ASSERT_NE(creep, nullptr) << row.Name << " " << role.ToString();
        EXPECT_EQ(creep->Shield(), 0) << row.Name << " " << role.ToString() << ": the strikers broke the shield";
        EXPECT_LT(creep->Health(), creep->MaxHealth()) << row.Name << " " << role.ToString() << ": and struck past it";
      }
    }
    if (row.CreepHealth > 0) {
      for (const PlayerRole role : roles) {
        auto* tracker =
            dynamic_cast<Shared::Battle::Trusted::BattleStatisticsTracker*>(peers.God(role).World().StatisticsTracker());
        ASSERT_NE(tracker, nullptr) << row.Name << " " << role.ToString();
        const auto* killed = tracker->UnitTallies().TryGet(CREEP);
        ASSERT_NE(killed, nullptr) << row.Name << " " << role.ToString();
        EXPECT_TRUE(killed->KilledBy == kFirstHero || killed->KilledBy == kSecondHero)
            << row.Name << " " << role.ToString() << ": killed by " << killed->KilledBy.mId;
        const auto* killer = tracker->UnitTallies().TryGet(killed->KilledBy);
        ASSERT_NE(killer, nullptr) << row.Name << " " << role.ToString();
        // The other creep may fall to it too.
        EXPECT_GE(killer->Kills, 1) << row.Name << " " << role.ToString();
      }
    }
  }
}

// One bot peer plays from content whose archer has other health: the first
// state it sends of its archer is not what the others replay, and they name
// the tick, the peer, the unit, the component and the field. God ends the
// battle for every peer with no winner; the other bot's peer reports it
// (its host leaves with it as its reason).
TEST(P2PBattleGodTests, APeerWithOtherContentIsFoundByTheSyncCheckAndTheBattleEnds) {
  Testing::LogCapture log;
  CoopContent content(false);
  CoopContent other(false, false, [](ContentFolder& folder) {
    folder.Unit(ContentFolder::ARCHER)->Health = std::make_unique<IntGrowParameter>(4321, 0, 0);
  });
  ASSERT_TRUE(other.Content->Loaded()) << ::testing::PrintToString(other.Content->Errors);
  Peers peers(content, {kGod, kFirst, kSecond}, true, false, {{kSecond, &other}});
  for (const PlayerRole role : {kGod, kFirst, kSecond}) peers.God(role).SetSyncCheck(true);
  PlaceCoop(peers);
  for (int i = 0; i < 20 && !peers.God(kGod).IsFinished(); ++i) peers.Tick();
  for (const PlayerRole role : {kGod, kFirst}) {
    const auto& first = peers.God(role).FirstDivergence();
    ASSERT_TRUE(first.has_value()) << role.ToString();
    EXPECT_EQ(first->Owner, kSecond) << role.ToString();
    EXPECT_EQ(first->Object.rfind("unit " + std::to_string(kSecondHero.mId), 0), 0u) << first->ToString();
    EXPECT_FALSE(first->Component.empty()) << first->ToString();
    EXPECT_FALSE(first->Field.empty()) << first->ToString();
    EXPECT_GE(first->OwnerTick, 0) << first->ToString();
    EXPECT_LE(first->OwnerTick, 2) << "the first state it sent: " << first->ToString();
    EXPECT_EQ(first->Component, "UnitHealthComponent");
    EXPECT_EQ(first->Field, "MaxHp");
    EXPECT_GE(first->ReplayTick, first->OwnerTick);
    const std::string line = "tick " + std::to_string(first->OwnerTick) + " of peer " + kSecond.ToString() + ", " +
                             first->Object + ", " + first->Component + ", field " + first->Field + ": ";
    EXPECT_EQ(peers.God(role).SyncDivergence()->rfind(line, 0), 0u) << *peers.God(role).SyncDivergence();
    EXPECT_TRUE(Logged(log, "Sync check: " + line)) << role.ToString();
  }
  ASSERT_TRUE(peers.God(kGod).IsFinished()) << "God ended the battle";
  for (int i = 0; i < 5 && !peers.God(kFirst).IsFinished(); ++i) peers.Tick();
  EXPECT_TRUE(peers.God(kFirst).IsFinished()) << "with its frame";
  const StatisticsSummary& summary = peers.God(kFirst).Data()->StatSummary();
  ASSERT_TRUE(summary.TeamResults().has_value());
  for (const TeamResult& team : *summary.TeamResults()) EXPECT_EQ(team.Result, PlayerResultType::DefeatTimeout);
}

// Only a peer with the check on records it, and the other peer checks what
// comes either way: with it off no check record is made or replayed.
TEST(P2PBattleGodTests, OnlyAPeerWithTheSyncCheckOnSendsItsRecords) {
  Testing::LogCapture log;
  CoopContent content(false);
  for (const bool on : {false, true}) {
    Peers peers(content, {kGod, kFirst});
    int32_t recorded = 0;
    int32_t replayed = 0;
    for (const PlayerRole role : {kGod, kFirst}) {
      peers.God(role).World().Peer()->Check().SetStateObserver(
          [&](bool own, PlayerRole, int32_t, EntityId, const Shared::Battle::Trusted::SyncObjectState&) {
            ++(own ? recorded : replayed);
          });
    }
    peers.God(kGod).SetSyncCheck(on);
    PlaceCoop(peers);
    for (int i = 0; i < 10; ++i) peers.Tick();
    EXPECT_EQ(recorded, on ? 20 : 0) << "God's two creeps a tick";
    if (on) {
      EXPECT_GE(replayed, 14) << "the bot replays them a few frames behind";
    } else {
      EXPECT_EQ(replayed, 0);
    }
  }
}

// God's peer leaves: the first player's peer speaks for God from then on
// (it owns the creeps, changes them, and ends the battle at the time limit
// God told every peer with its first frame); the second player's peer
// takes the end from its frame and replays the creeps as the first one
// has them (the sync check finds nothing).
TEST(P2PBattleGodTests, WhenGodsPeerLeavesTheFirstPlayerTakesItsPartAndEndsTheBattleOnTime) {
  Testing::LogCapture log;
  CoopContent content(false);
  Peers peers(content, {kGod, kFirst, kSecond});
  peers.God(kGod).SetTimeLimit(DeltaTime(4000));
  int32_t creepStates = 0;
  for (const PlayerRole role : {kGod, kFirst, kSecond}) peers.God(role).SetSyncCheck(true);
  peers.God(kFirst).World().Peer()->Check().SetStateObserver(
      [&creepStates](bool own, PlayerRole, int32_t, EntityId unit, const Shared::Battle::Trusted::SyncObjectState&) {
        if (own && (unit == CREEP || unit == kRanged)) ++creepStates;
      });
  PlaceCoop(peers);
  for (int i = 0; i < 20; ++i) peers.Tick();
  for (const PlayerRole role : {kFirst, kSecond}) {
    ASSERT_EQ(peers.God(role).World().Peer()->TimeLimit().Limit(), DeltaTime(4000)) << role.ToString();
    EXPECT_FALSE(peers.God(role).World().IsObjectOwner(PlayerRole(0, 0))) << role.ToString();
  }
  peers.Leave(kGod);
  EXPECT_TRUE(Logged(log, "P2PBattleGod: God's peer left; [role(2;0)] takes the environment's and God's part (this peer)"));
  EXPECT_TRUE(peers.God(kFirst).World().IsObjectOwner(PlayerRole(0, 0))) << "the creeps are the first player's now";
  EXPECT_TRUE(peers.God(kFirst).World().IsObjectOwner(kFirst)) << "and its own hero still";
  EXPECT_FALSE(peers.God(kFirst).World().IsObjectOwner(kSecond));
  EXPECT_FALSE(peers.God(kSecond).World().IsObjectOwner(PlayerRole(0, 0)));
  for (int i = 0; i < 100 && !peers.God(kSecond).IsFinished(); ++i) peers.Tick();
  ASSERT_TRUE(peers.God(kFirst).IsFinished());
  ASSERT_TRUE(peers.God(kSecond).IsFinished()) << "the first player's finish came with its frame";
  EXPECT_TRUE(Logged(log, "P2PBattleGod: the battle's time limit of 4000 ms is reached"));
  // Toward the first player's peer now: the silent God's would be 3 s.
  EXPECT_LT(peers.God(kSecond).GetInterpolationLag(), DeltaTime(1000));
  EXPECT_FALSE(Logged(log, "Battle finish from")) << "nobody refused it";
  const StatisticsSummary& first = peers.God(kFirst).Data()->StatSummary();
  const StatisticsSummary& second = peers.God(kSecond).Data()->StatSummary();
  ASSERT_TRUE(second.TeamResults().has_value());
  EXPECT_EQ(*second.TeamResults(), *first.TeamResults());
  EXPECT_EQ((*second.TeamResults())[0].Result, PlayerResultType::DefeatTimeout) << "a co-op not won in time";
  // The creeps' states as the first player recorded them from then on are
  // what the second replayed.
  EXPECT_GT(creepStates, 40);
  for (const PlayerRole role : {kFirst, kSecond}) {
    EXPECT_EQ(peers.God(role).SyncDivergence(), std::nullopt) << role.ToString();
  }
}

}  // namespace p2p_battle_god

namespace p2p_battle_god {

// God's peer is cut off long enough that the relay tells the players it
// left (the first player takes its part), and comes back: the relay tells
// it its own departure, and it owns the environment no more. From then
// on one peer alone owns the creeps, and every peer replays them as the
// first player has them (the sync check finds nothing).
TEST(P2PBattleGodTests, GodsPeerToldOfItsOwnDepartureLeavesTheEnvironmentToThePlayerWhoTookIt) {
  Testing::LogCapture log;
  CoopContent content(false);
  const std::vector<PlayerRole> roles = {kGod, kFirst, kSecond};
  Peers peers(content, roles);
  for (const PlayerRole role : roles) peers.God(role).SetSyncCheck(true);
  PlaceCoop(peers);
  for (int i = 0; i < 20; ++i) peers.Tick();
  const PlayerRole environment(0, 0);
  ASSERT_TRUE(peers.God(kGod).World().IsObjectOwner(environment));
  for (const PlayerRole role : {kFirst, kSecond}) peers.God(role).Disconnect(kGod);
  EXPECT_TRUE(peers.God(kFirst).World().IsObjectOwner(environment));
  EXPECT_TRUE(peers.God(kGod).World().IsObjectOwner(environment)) << "it has heard nothing yet";
  peers.God(kGod).Disconnect(kGod);
  EXPECT_TRUE(Logged(log, "P2PBattleGod: the other peers heard this God's peer leave; [role(2;0)] has taken the "
                          "environment's and God's part, this peer owns them no more"));
  EXPECT_FALSE(peers.God(kGod).World().IsObjectOwner(environment));
  EXPECT_FALSE(peers.God(kGod).World().IsObjectOwner(kFirst));
  EXPECT_TRUE(peers.God(kFirst).World().IsObjectOwner(environment));
  EXPECT_FALSE(peers.God(kSecond).World().IsObjectOwner(environment));
  peers.God(kGod).Disconnect(kGod);
  for (int i = 0; i < 60; ++i) peers.Tick();
  for (const PlayerRole role : roles) {
    EXPECT_EQ(peers.God(role).SyncDivergence(), std::nullopt) << role.ToString();
    EXPECT_FALSE(peers.God(role).IsFinished()) << role.ToString();
  }
}

}  // namespace p2p_battle_god
