// Summons in two peer worlds: the summoning peer announces its spawner and
// records its spawn and its end; the other peer builds a decoy under the
// same cause that makes the same unit, under the same id, and ends with the
// original. One cause builds one decoy, and an announcement of an unknown
// description builds none. A spawn point's recording world control makes
// the same unit on the other peer from its recipes and refuses the
// construction over ready records.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/units/UnitAttributes.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/entities/UnitDataConstructors.h"
#include "battle/trusted/scripts/SpawnPointWrappers.h"
#include "battle/trusted/tests/SummonRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "core/Exceptions.h"
#include "testing/LogCapture.h"
#include "testing/trusted/PeerWorlds.h"
// Written by the build from replication/TrustedWrappers.wrappers.
#include "generated/wrappers/WrapperISummonSpawner.h"

namespace {

using namespace SummonTest;
using TrustedTest::Logged;

const PlayerRole kP1(2, 0);
const PlayerRole kP2(3, 0);

struct PeerSummons : ::testing::Test, Testing::Trusted::PeerWorlds {
  PeerSummons() : PeerWorlds(SummonOptions(), kP1, kP2) {}

  // What a peer's informer announces for a spawn point of that cause.
  static void Announce(TrustedWorldRig& rig, const CausePtr& cause, int32_t id, int16_t description) {
    ISummonSpawnPointBuildInformer* informer = rig.World->GetSummonSpawnPointBuildInformer();
    ASSERT_NE(informer, nullptr);
    Shared::Battle::Common::InitRestrictions restrictions;
    informer->Inform(cause, ID<IUnitSpawner>(id), "Imp", SpawnSide::Ally, kP1, EntityId(105),
                     std::vector<uint8_t>{1, 0, 1}, description, 5, 1.25f, restrictions, Geom2d::Vector(2, 3), true,
                     false);
  }
};

TEST_F(PeerSummons, TheOtherPeersDecoyMakesTheSameSummonAndEndsWithTheOriginal) {
  AlgorithmData data;
  SummonCast cast(data);
  SummonSData record = SummonRecord();
  const AlgorithmID row = data.Add(94, record);
  cast.Trajectory.Path.At = Geom2d::Vector(4, 2);
  cast.Begin(*A, {A.get(), B.get()}, kP1, kP2);
  Summon* node = cast.Build(row);
  ASSERT_NE(node, nullptr);

  ASSERT_TRUE(node->Apply(A->World->TickStart()));
  // Announcing changes nothing on the summoning peer: its own spawner only.
  ASSERT_EQ(SpawnersOf<ImpactSpawner>(*A).size(), 1u);
  EXPECT_TRUE(SpawnersOf<SummonerDecoySpawnPoint>(*A).empty());
  ImpactSpawner* spawner = SpawnersOf<ImpactSpawner>(*A)[0];
  const EntityId summon = spawner->SummonId();
  ASSERT_TRUE(summon.IsValid());
  ASSERT_NE(spawner->Cause(), nullptr);
  EXPECT_TRUE(SpawnersOf<SummonerDecoySpawnPoint>(*B).empty());

  Tick();
  ASSERT_EQ(SpawnersOf<SummonerDecoySpawnPoint>(*B).size(), 1u);
  EXPECT_TRUE(SpawnersOf<ImpactSpawner>(*B).empty());
  SummonerDecoySpawnPoint* decoy = SpawnersOf<SummonerDecoySpawnPoint>(*B)[0];
  EXPECT_EQ(decoy->Id(), spawner->Id());
  EXPECT_TRUE(decoy->Cause()->Equals(*spawner->Cause()));
  EXPECT_FALSE(decoy->IsWorldOwnerInitiated());
  EXPECT_EQ(decoy->Name(), "Imp");
  EXPECT_EQ(decoy->Role(), kP1);
  EXPECT_EQ(decoy->OwnerId(), EntityId(105));
  EXPECT_EQ(decoy->TTL(), Shared::DeltaTime::Infinity());
  EXPECT_EQ(decoy->TimeoutDeathAnim(), 3);
  // The replayed spawn: the same unit under the same id, made by the decoy.
  IUnitImpl* mirrored = B->World->FindUnitImpl(summon);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_EQ(mirrored->Spawner(), decoy);
  EXPECT_EQ(mirrored->DescriptionId(), SUMMON_DESCRIPTION);
  EXPECT_EQ(mirrored->Role(), kP1);
  EXPECT_EQ(mirrored->Position(), Geom2d::Vector(4, 2));
  EXPECT_EQ(decoy->SummonId(), summon);
  // The summon's sub-context on each side, under the same cause.
  auto contextName = [&](TrustedWorldRig& rig) {
    Shared::LogicSynchronizer::SyncContext<CausePtr, Shared::LogicSynchronizer::VoidKey>* context = nullptr;
    if (!rig.World->ContextForSummonSpawnPoints()->TryGetContext(spawner->Cause(), context) || context == nullptr) {
      return std::string("none");
    }
    return context->Name();
  };
  EXPECT_NE(contextName(*A).find("[SummonSP]"), std::string::npos) << contextName(*A);
  EXPECT_NE(contextName(*B).find("[SummonSP (decoy)]"), std::string::npos) << contextName(*B);
  // The decoy makes nothing by itself over the ticks.
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(UnitsOf(*B, decoy).size(), 1u);

  // The summon dies on the summoning peer: once its corpse has waited, the
  // spawner ends there and the decoy with it here, both summons gone.
  spawner->PushCorpse(summon);
  int32_t ticks = 0;
  while ((!SpawnersOf<ImpactSpawner>(*A).empty() || !SpawnersOf<SummonerDecoySpawnPoint>(*B).empty()) &&
         ticks < 200) {
    Tick();
    ++ticks;
  }
  EXPECT_LT(ticks, 200);
  Tick();
  EXPECT_EQ(A->World->FindUnitImpl(summon), nullptr);
  EXPECT_EQ(B->World->FindUnitImpl(summon), nullptr);
}

TEST_F(PeerSummons, OneCauseBuildsOneDecoyAndAnUnknownDescriptionNone) {
  const CausePtr cause = SpawnerIDCause::Construct(ID<IUnitSpawner>(700), *A->World);
  ASSERT_NE(cause, nullptr);
  Announce(*A, cause, 700, SUMMON_DESCRIPTION);
  Announce(*A, cause, 700, SUMMON_DESCRIPTION);
  Announce(*A, SpawnerIDCause::Construct(ID<IUnitSpawner>(701), *A->World), 701, 77);
  Tick();
  EXPECT_TRUE(SpawnersOf<SummonerSpawnPoint>(*A).empty());
  std::vector<SummonerDecoySpawnPoint*> decoys = SpawnersOf<SummonerDecoySpawnPoint>(*B);
  ASSERT_EQ(decoys.size(), 1u);
  SummonerDecoySpawnPoint* decoy = decoys[0];
  // Every announced value arrived.
  EXPECT_EQ(decoy->Id(), 700);
  EXPECT_EQ(decoy->Tag(), "Imp");
  EXPECT_EQ(decoy->Side(), SpawnSide::Ally);
  EXPECT_EQ(decoy->OwnerRole(), kP1);
  EXPECT_EQ(decoy->OwnerId(), EntityId(105));
  EXPECT_EQ(decoy->OwnerActiveRunesData(), (std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{1, 0, 1})));
  EXPECT_EQ(decoy->UnitDescription()->DescriptionId(), SUMMON_DESCRIPTION);
  EXPECT_EQ(decoy->SkinID(), 5);
  EXPECT_EQ(decoy->ViewAngle(), 1.25f);
  EXPECT_EQ(decoy->Position(), Geom2d::Vector(2, 3));
  EXPECT_TRUE(decoy->SkinDependent());
  EXPECT_FALSE(decoy->RpgDependent());
  // It spawns nothing of its own.
  Tick();
  EXPECT_TRUE(UnitsOf(*B, decoy).empty());
}

// An announcement recorded by a peer that may not change the owner's units
// builds no decoy there, and says so.
TEST_F(PeerSummons, AnAnnouncementForAnotherPeersUnitsIsDropped) {
  const CausePtr cause = SpawnerIDCause::Construct(ID<IUnitSpawner>(702), *B->World);
  ASSERT_NE(cause, nullptr);
  // B announces a spawn point owned by A's role.
  Announce(*B, cause, 702, SUMMON_DESCRIPTION);
  Testing::LogCapture log;
  Tick();
  Tick();
  EXPECT_TRUE(SpawnersOf<SummonerDecoySpawnPoint>(*A).empty());
  EXPECT_TRUE(Logged(log, "Summon spawn point 702 of " + kP1.ToString() + " announced by " + kP2.ToString() +
                              " is dropped"));
}

TEST_F(PeerSummons, ASpawnPointsRecordingControlRefusesReadyRecordsAndKeepsItsStreams) {
  std::unique_ptr<IWorldControlForSpawnPointExt> control = MakeSpawnPointWorldControl(*A->World, "NonHeroSP");
  auto* wrapper = dynamic_cast<OwningWorldControlWrapper*>(control.get());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->Key().mKey, ID<IUnitSpawner>(control->Id()));
  try {
    control->Construct(EntityId(300), nullptr, nullptr, nullptr, nullptr, Shared::DeltaTime::Infinity(), 0);
    ADD_FAILURE() << "no throw";
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_EQ(std::string(e.what()), "Operation is not supported by this wrapper");
  }
  // Streams 2 to 7 are the wrapper's, none after them.
  auto* points = A->World->ContextForSpawnPoints();
  ASSERT_NE(points, nullptr);
  Shared::LogicSynchronizer::SyncContext<Shared::LogicSynchronizer::IDKey<IUnitSpawner>, Shared::LogicSynchronizer::VoidKey>* context = nullptr;
  ASSERT_TRUE(points->TryGetContext(Shared::LogicSynchronizer::IDKey<IUnitSpawner>(ID<IUnitSpawner>(control->Id())), context));
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->StreamCount(), 6);
  EXPECT_NE(context->Name().find("[NonHeroSP]"), std::string::npos);
}

// A script that makes one spawn point's control at set-up, as the battle
// script does for each of its spawn points.
class ControlScript final : public BattleScript {
 public:
  explicit ControlScript(const Shared::Battle::Common::BattleTopology& topology) : mTopology(topology) {}
  void Init(IServerWorld& world, const Shared::Battle::Common::IMapData*,
            const Shared::Battle::Common::PlayerDataSet*) override {
    Control = MakeSpawnPointWorldControl(world, "NonHeroSP");
  }
  void Tick() override {}
  void PostTick() override {}
  const Shared::Battle::Common::BattleTopology& Topology() const override { return mTopology; }

  std::unique_ptr<IWorldControlForSpawnPointExt> Control;

 private:
  const Shared::Battle::Common::BattleTopology& mTopology;
};

RigOptions ControlOptions() {
  RigOptions options = SummonOptions();
  options.script = [](const Shared::Battle::Common::BattleTopology& topology) {
    return std::make_unique<ControlScript>(topology);
  };
  return options;
}

// The first peer plays the God role (team 1), which runs the spawn points.
const PlayerRole kGod(1, 0);

struct PeerSpawnPointControls : ::testing::Test, Testing::Trusted::PeerWorlds {
  PeerSpawnPointControls() : PeerWorlds(ControlOptions(), kGod, kP2) {}
  static IWorldControlForSpawnPointExt& ControlOf(TrustedWorldRig& rig) {
    return *dynamic_cast<ControlScript&>(*rig.World->ServerData().mBattleScript).Control;
  }
};

TEST_F(PeerSpawnPointControls, ARecordedConstructionMakesTheSameUnitOnTheOtherPeer) {
  IWorldControlForSpawnPointExt& recording = ControlOf(*A);
  ASSERT_EQ(recording.Id(), ControlOf(*B).Id());
  IUnitImpl* made = nullptr;
  {
    // The recipes end before the frame goes out.
    UnitStaticDataConstructor staticCtor;
    staticCtor.Init(kP1, Shared::Battle::Common::UnitClassValue(UnitClassType::Minion), SUMMON_DESCRIPTION, 5);
    staticCtor.ExtraInit(std::vector<uint8_t>{0, 1, 1}, std::nullopt, nullptr);
    UnitDynamicDataConstructor dynamicCtor(SUMMON_DESCRIPTION);
    dynamicCtor.Init(nullptr, Geom2d::Vector(6, 1), Geom2d::Rotation::Identity, "Gate", "North", "tag", 0, false);
    made = recording.Construct(EntityId(400), staticCtor, dynamicCtor,
                                ID<Shared::Battle::Common::SpawnPointData>::Invalid, Shared::DeltaTime::Infinity(), 0);
  }
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Id(), EntityId(400));
  Tick();
  IUnitImpl* mirrored = B->World->FindUnitImpl(EntityId(400));
  ASSERT_NE(mirrored, nullptr);
  EXPECT_EQ(mirrored->DescriptionId(), SUMMON_DESCRIPTION);
  EXPECT_EQ(mirrored->SkinId(), 5);
  EXPECT_EQ(mirrored->Role(), kP1);
  EXPECT_EQ(mirrored->Position(), Geom2d::Vector(6, 1));
  const auto* runes = dynamic_cast<const Shared::Battle::Common::IRuneSetComponent*>(mirrored->ActiveRunes());
  ASSERT_NE(runes, nullptr);
  EXPECT_EQ(runes->ActiveRunesData(), (std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0, 1, 1})));

  // The same call recorded by a peer without the God role changes nothing
  // on the God role's peer.
  {
    UnitStaticDataConstructor staticCtor;
    staticCtor.Init(kP2, Shared::Battle::Common::UnitClassValue(UnitClassType::Minion), SUMMON_DESCRIPTION, 0);
    UnitDynamicDataConstructor dynamicCtor(SUMMON_DESCRIPTION);
    dynamicCtor.Init(nullptr, Geom2d::Vector(7, 1), Geom2d::Rotation::Identity, "Gate", "North", "tag", 0, false);
    ASSERT_NE(ControlOf(*B).Construct(EntityId(401), staticCtor, dynamicCtor,
                                      ID<Shared::Battle::Common::SpawnPointData>::Invalid,
                                      Shared::DeltaTime::Infinity(), 0),
              nullptr);
  }
  Testing::LogCapture log;
  // The first peer reads the second's frame in its next tick.
  Tick();
  Tick();
  EXPECT_EQ(A->World->FindUnitImpl(EntityId(401)), nullptr);
  EXPECT_TRUE(Logged(log, "Construct of spawn point " + std::to_string(recording.Id()) + " replayed from"));
}

// Every call a spawn point's control records is the God role's to make: the
// same call recorded by another peer is dropped where it is replayed, with a
// line naming the call; the God role's own replays apply.
TEST_F(PeerSpawnPointControls, EveryRecordedCallOfAPeerWithoutTheGodRoleIsDropped) {
  auto construct = [](IWorldControlForSpawnPointExt& control, int32_t id) {
    UnitStaticDataConstructor staticCtor;
    staticCtor.Init(kP1, Shared::Battle::Common::UnitClassValue(UnitClassType::Minion), SUMMON_DESCRIPTION, 0);
    UnitDynamicDataConstructor dynamicCtor(SUMMON_DESCRIPTION);
    dynamicCtor.Init(nullptr, Geom2d::Vector(6, 1), Geom2d::Rotation::Identity, "Gate", "North", "tag", 0, false);
    control.Construct(EntityId(id), staticCtor, dynamicCtor, ID<Shared::Battle::Common::SpawnPointData>::Invalid,
                      Shared::DeltaTime::Infinity(), 0);
  };
  struct Case {
    const char* call;
    std::function<void(IWorldControlForSpawnPointExt&)> make;
  };
  const std::vector<Case> cases = {
      {"Construct", [&](IWorldControlForSpawnPointExt& c) { construct(c, 402); }},
      {"DynamicInit",
       [](IWorldControlForSpawnPointExt& c) {
         UnitDynamicDataConstructor dynamicCtor(SUMMON_DESCRIPTION);
         dynamicCtor.Init(nullptr, Geom2d::Vector(9, 9), Geom2d::Rotation::Identity, "Gate", "North", "tag", 0,
                          false);
         c.DynamicInit(EntityId(400), dynamicCtor);
       }},
      {"SetStrategy",
       [](IWorldControlForSpawnPointExt& c) { c.SetStrategy(EntityId(400), Shared::Battle::Common::StrategyType::NOP, 0); }},
      {"SetStrategy",
       [](IWorldControlForSpawnPointExt& c) {
         c.SetStrategy(EntityId(400), Shared::Battle::Common::StrategyType::NOP, 0, nullptr, kP1);
       }},
      {"Kill", [](IWorldControlForSpawnPointExt& c) { c.Kill(); }},
      {"InformAboutCreate", [](IWorldControlForSpawnPointExt& c) { c.InformAboutCreate(EntityId(400), true); }},
  };
  // A unit both peers have, made by the God role's peer.
  construct(ControlOf(*A), 400);
  Tick();
  ASSERT_NE(B->World->FindUnitImpl(EntityId(400)), nullptr);
  const std::string point = " of spawn point " + std::to_string(ControlOf(*A).Id()) + " replayed from ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    {
      Testing::LogCapture log;
      c.make(ControlOf(*B));
      Tick();
      Tick();
      EXPECT_EQ(TrustedTest::Count(log, std::string(c.call) + point + kP2.ToString() + " is dropped"), 1);
    }
    {
      Testing::LogCapture log;
      c.make(ControlOf(*A));
      Tick();
      Tick();
      EXPECT_EQ(TrustedTest::Count(log, " is dropped"), 0) << "the God role's call applies";
      EXPECT_EQ(TrustedTest::Count(log, "Entity 402 is in the repository already"),
                std::string(c.call) == "Construct" ? 1 : 0);
    }
  }
  // The other peer made 402 itself before the God role's peer did: the
  // replay finds it there and builds nothing over it.
  EXPECT_NE(A->World->FindUnitImpl(EntityId(402)), nullptr);
  EXPECT_NE(B->World->FindUnitImpl(EntityId(402)), nullptr);
  EXPECT_EQ(B->World->UnitRepository().Count(), A->World->UnitRepository().Count());
  // The other peer's own DynamicInit moved its unit only; the God role's
  // replay moved both.
  EXPECT_EQ(A->World->FindUnitImpl(EntityId(400))->Position(), B->World->FindUnitImpl(EntityId(400))->Position());
}

// --- replays from a peer that may not change the summoner's units --------------------------------

// A teammate of the summoner's owner: it may change none of the owner's units.
const PlayerRole kTeammate(2, 1);

// Stands for a spawn point on the peer that records calls for it.
struct SilentSpawner final : ISummonSpawner {
  IUnitImpl* Spawn(EntityId) override {
    ++Spawns;
    return nullptr;
  }
  void Kill() override { ++Kills; }
  int32_t Spawns = 0;
  int32_t Kills = 0;
};

// Records calls of a summon spawn point of `cause` on `rig`'s peer, as a
// peer whose own point it were would; the sub-context goes with it.
class SpawnerCalls {
 public:
  SpawnerCalls(TrustedWorldRig& rig, CausePtr cause) : mRig(rig), mCause(std::move(cause)) {
    auto* context = mRig.World->ContextForSummonSpawnPoints()->NewSubContext(mCause, "SummonSP");
    mWrapper = std::make_unique<WrapperISummonSpawner>(context, &Receiver);
  }
  ~SpawnerCalls() {
    mRig.World->ContextForSummonSpawnPoints()->RemoveSubContext(mCause);
    mWrapper.reset();
  }
  SpawnerCalls(const SpawnerCalls&) = delete;
  SpawnerCalls& operator=(const SpawnerCalls&) = delete;
  ISummonSpawner& Calls() { return *mWrapper; }
  SilentSpawner Receiver;

 private:
  TrustedWorldRig& mRig;
  CausePtr mCause;
  std::unique_ptr<WrapperISummonSpawner> mWrapper;
};

TEST_F(PeerSummons, ADecoyDropsASpawnAndAKillReplayedByAPeerThatMayNotChangeTheSummonersUnits) {
  const CausePtr cause = SpawnerIDCause::Construct(ID<IUnitSpawner>(710), *A->World);
  ASSERT_NE(cause, nullptr);
  Announce(*A, cause, 710, SUMMON_DESCRIPTION);
  Tick();
  ASSERT_EQ(SpawnersOf<SummonerDecoySpawnPoint>(*B).size(), 1u);
  SummonerDecoySpawnPoint* decoy = SpawnersOf<SummonerDecoySpawnPoint>(*B)[0];
  SpawnerCalls calls(*A, cause);

  struct Step {
    const char* Name;
    bool Kill;
    std::optional<PlayerRole> Sender;
    bool Dropped;
  };
  const Step steps[] = {
      {"a spawn from a teammate", false, kTeammate, true},
      {"a spawn from the owner", false, std::nullopt, false},
      {"a kill from the other team", true, kP2, true},
      {"a kill from a teammate", true, kTeammate, true},
      {"a kill from the owner", true, std::nullopt, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    if (step.Kill) {
      calls.Calls().Kill();
    } else {
      calls.Calls().Spawn(EntityId(910));
    }
    ASeenByBAs = step.Sender;
    Testing::LogCapture log;
    Tick();
    const std::string call = step.Kill ? "Kill" : "Spawn";
    EXPECT_EQ(Logged(log, call + " of summon spawn point 710 replayed from"), step.Dropped);
    if (!step.Kill) {
      EXPECT_EQ(B->World->FindUnitImpl(EntityId(910)) != nullptr, !step.Dropped);
    } else {
      EXPECT_EQ(decoy->IsDead(), !step.Dropped);
    }
  }
  ASeenByBAs.reset();
  EXPECT_EQ(calls.Receiver.Spawns, 2);
  EXPECT_EQ(calls.Receiver.Kills, 3);
}

TEST_F(PeerSummons, TheSummoningPeerDropsAKillReplayedByAPeerThatMayNotChangeTheSummonersUnits) {
  AlgorithmData data;
  SummonCast cast(data);
  SummonSData record = SummonRecord();
  const AlgorithmID row = data.Add(94, record);
  cast.Begin(*A, {A.get(), B.get()}, kP1, kP2);
  Summon* node = cast.Build(row);
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->Apply(A->World->TickStart()));
  Tick();
  ASSERT_EQ(SpawnersOf<ImpactSpawner>(*A).size(), 1u);
  ASSERT_EQ(SpawnersOf<SummonerDecoySpawnPoint>(*B).size(), 1u);
  ImpactSpawner* spawner = SpawnersOf<ImpactSpawner>(*A)[0];
  const EntityId summon = spawner->SummonId();
  SummonerDecoySpawnPoint* decoy = SpawnersOf<SummonerDecoySpawnPoint>(*B)[0];

  // The other peer ends its decoy as if it had summoned: the summoning peer
  // keeps its spawner and its summon.
  decoy->Replicated().Kill();
  Testing::LogCapture log;
  Tick();
  Tick();
  EXPECT_TRUE(Logged(log, "Kill of summon spawn point " + std::to_string(spawner->Id()) + " replayed from " +
                              kP2.ToString() + " is dropped"));
  ASSERT_EQ(SpawnersOf<ImpactSpawner>(*A).size(), 1u);
  EXPECT_FALSE(spawner->IsDead());
  EXPECT_NE(A->World->FindUnitImpl(summon), nullptr);
}

}  // namespace
