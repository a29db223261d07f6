// Summons in a trusted world: the impact builds its spawner and the summon
// appears in the same call, one per spawner; the summon faces the way its
// data says, wears the skin it may, joins the side's role and walks the way
// points the data names; the spawner ends once its summon's corpse has
// waited, and nothing is summoned without a description.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/tests/SummonRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace SummonTest;
using TrustedTest::Logged;

// One world with the summoning cast; the caster is on team 2.
class SummonRig {
 public:
  SummonRig() : Rig(SummonOptions()), Cast(Data) {}

  void Begin() { Cast.Begin(Rig, {&Rig}, PlayerRole(2, 0), PlayerRole(3, 0)); }
  Summon* Build(AlgorithmID id) { return Cast.Build(id); }
  std::vector<ImpactSpawner*> Spawners() const { return SpawnersOf<ImpactSpawner>(Rig); }
  std::vector<IUnitImpl*> UnitsOf(const ISpawnPoint* spawner) const { return SummonTest::UnitsOf(Rig, spawner); }
  TrustedTestUnit* Caster() const { return Cast.Caster; }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  // Ends before the data and the world.
  SummonCast Cast;
};

TEST(Summons, TheSummonAppearsInTheApplyingCallOncePerSpawner) {
  SummonRig rig;
  SummonSData record = SummonRecord();
  const AlgorithmID row = rig.Data.Add(94, record);
  rig.Cast.Trajectory.Path.At = Geom2d::Vector(4, 2);
  rig.Begin();
  Summon* node = rig.Build(row);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->TimeToLife().MilliSeconds(), TTL_MS);

  const size_t unitsBefore = rig.Rig.World->UnitRepository().All().size();
  ASSERT_TRUE(node->Apply(rig.Rig.World->TickStart()));
  ASSERT_EQ(rig.Spawners().size(), 1u);
  ImpactSpawner* spawner = rig.Spawners()[0];
  EXPECT_EQ(rig.Rig.World->UnitRepository().All().size(), unitsBefore + 1);
  std::vector<IUnitImpl*> summons = rig.UnitsOf(spawner);
  ASSERT_EQ(summons.size(), 1u);
  IUnitImpl* summon = summons[0];
  EXPECT_EQ(summon->Id(), spawner->SummonId());
  EXPECT_EQ(summon->DescriptionId(), SUMMON_DESCRIPTION);
  EXPECT_EQ(summon->Role(), PlayerRole(2, 0));
  EXPECT_EQ(summon->Position(), Geom2d::Vector(4, 2));
  EXPECT_EQ(spawner->Name(), "Imp");
  EXPECT_EQ(spawner->OwnerId(), EntityId(105));
  EXPECT_EQ(spawner->TTL().MilliSeconds(), TTL_MS);
  EXPECT_EQ(spawner->TimeoutDeathAnim(), 2);
  EXPECT_EQ(spawner->Strategy(), StrategyType::NOP);
  EXPECT_EQ(spawner->Role(), PlayerRole(2, 0));

  // Its one spawn is spent: another id makes nothing, and the world's ticks
  // make nothing more.
  EXPECT_EQ(spawner->Spawn(EntityId(900)), nullptr);
  for (int i = 0; i < 3; ++i) rig.Rig.Tick();
  EXPECT_EQ(rig.UnitsOf(spawner).size(), 1u);

  // A second application builds a second spawner with a summon of its own.
  ASSERT_TRUE(node->Apply(rig.Rig.World->TickStart()));
  ASSERT_EQ(rig.Spawners().size(), 2u);
  EXPECT_NE(rig.Spawners()[1]->Id(), spawner->Id());
  EXPECT_EQ(rig.UnitsOf(rig.Spawners()[1]).size(), 1u);
}

TEST(Summons, TheSpawnerEndsAfterItsSummonsCorpseHasWaited) {
  struct Case {
    const char* name;
    bool destroyDeadImmidiately;
    int32_t waitMs;  // from the tick start the summon died in
  };
  const std::vector<Case> cases = {{"at once", true, 0}, {"after the corpse delay", false, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummonRig rig;
    SummonSData record = SummonRecord();
    record.DestroyDeadImmidiately = c.destroyDeadImmidiately;
    const AlgorithmID row = rig.Data.Add(94, record);
    rig.Begin();
    Summon* node = rig.Build(row);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Apply(rig.Rig.World->TickStart()));
    ASSERT_EQ(rig.Spawners().size(), 1u);
    ImpactSpawner* spawner = rig.Spawners()[0];
    const EntityId summon = spawner->SummonId();
    rig.Rig.Tick();
    EXPECT_EQ(spawner->TimeToSpawnerDie(), Shared::Time::Infinity());

    // The summon dies: its corpse goes to its spawner, as a dying unit's does.
    const Shared::Time died = rig.Rig.World->TickStart();
    spawner->PushCorpse(summon);
    EXPECT_EQ(spawner->TimeToSpawnerDie().FromZero().MilliSeconds(), died.FromZero().MilliSeconds() + c.waitMs);
    int32_t ticks = 0;
    while (!rig.Spawners().empty() && ticks < 200) {
      rig.Rig.Tick();
      ++ticks;
    }
    // The first tick whose start is at or after the death plus the wait
    // (the tick after the death at the soonest).
    EXPECT_EQ(ticks, c.waitMs == 0 ? 1 : c.waitMs / TrustedWorldRig::TICK_MS);
    EXPECT_EQ(rig.Rig.World->FindUnitImpl(summon), nullptr);
  }
}

TEST(Summons, TheSummonFacesTheWayItsDataSays) {
  struct Case {
    const char* name;
    SpawnViewDirection direction;
    float angle;
  };
  // The caster stands at (0, 0) facing along x; the summon comes in at
  // (0, 3) on a trajectory heading straight up.
  const std::vector<Case> cases = {
      {"ignore", SpawnViewDirection::Ignore, 0.0f},
      {"at the camera", SpawnViewDirection::ViewOnCamera, 4.712388f},
      {"to the caster", SpawnViewDirection::ToCaster, -1.5707964f},
      {"from the caster", SpawnViewDirection::FromCaster, 1.5707964f},
      {"by the trajectory", SpawnViewDirection::ByTrajectory, 1.5707964f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummonRig rig;
    SummonSData record = SummonRecord();
    record.ViewDirection = c.direction;
    const AlgorithmID row = rig.Data.Add(94, record);
    rig.Cast.Trajectory.Path.At = Geom2d::Vector(0, 3);
    rig.Cast.Trajectory.Path.Direction = Geom2d::Vector(0, 1);
    rig.Begin();
    Summon* node = rig.Build(row);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Apply(rig.Rig.World->TickStart()));
    ASSERT_EQ(rig.Spawners().size(), 1u);
    EXPECT_NEAR(rig.Spawners()[0]->ViewAngle(), c.angle, 1e-4f);
  }
}

TEST(Summons, TheSkinComesFromTheDataOrTheCasterWhenTheDescriptionHasIt) {
  struct Case {
    const char* name;
    int16_t dataSkin;
    int16_t worn;  // -2: the caster's when the description has it, else 0
    bool dependent;
    const char* logged;  // or null for no error
  };
  const std::vector<Case> cases = {
      {"the data's", 5, 5, false, nullptr},
      {"a data skin the description lacks", 7, 0, false, "Skin 7 from unit 8 not exists"},
      {"the caster's, quietly", -1, -2, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummonRig rig;
    SummonSData record = SummonRecord();
    record.SkinID = c.dataSkin;
    const AlgorithmID row = rig.Data.Add(94, record);
    rig.Begin();
    Summon* node = rig.Build(row);
    ASSERT_NE(node, nullptr);
    Testing::LogCapture log;
    ASSERT_TRUE(node->Apply(rig.Rig.World->TickStart()));
    ASSERT_EQ(rig.Spawners().size(), 1u);
    ImpactSpawner* spawner = rig.Spawners()[0];
    const int16_t caster = rig.Caster()->SkinId();
    const int16_t worn = c.worn != -2 ? c.worn : (caster == 0 || caster == 5 ? caster : int16_t(0));
    EXPECT_EQ(spawner->SkinID(), worn);
    EXPECT_EQ(spawner->SkinDependent(), c.dependent);
    ASSERT_EQ(rig.UnitsOf(spawner).size(), 1u);
    EXPECT_EQ(rig.UnitsOf(spawner)[0]->SkinId(), worn);
    EXPECT_EQ(Logged(log, "not exists"), c.logged != nullptr);
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(log, c.logged));
    }
  }
}

TEST(Summons, TheSideDecidesTheRoleTheSummonFightsFor) {
  // Team ids: environment 0, God 1, the first player team 2, the second 3.
  SummonRig rig;
  const auto& topology = rig.Rig.Topology;
  struct Case {
    SpawnSide side;
    PlayerRole role;
  };
  const std::vector<Case> cases = {
      {SpawnSide::Ally, PlayerRole(2, 1)},       {SpawnSide::Enemy, PlayerRole(3, 0)},
      {SpawnSide::Neutral, PlayerRole(0, 0)},    {SpawnSide::Left, PlayerRole(2, 0)},
      {SpawnSide::PvE_Player, PlayerRole(2, 0)}, {SpawnSide::Right, PlayerRole(3, 0)},
      {SpawnSide::PvE_Environment, PlayerRole(3, 0)}, {SpawnSide::Special, PlayerRole(1, 0)},
      {SpawnSide(9), topology.VoidTeam().FirstRole()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.side));
    EXPECT_EQ(SummonerSpawnPoint::GetBattleTeam(topology, c.side, PlayerRole(2, 1)), c.role);
  }
  // The enemy of the second team is the first.
  EXPECT_EQ(SummonerSpawnPoint::GetBattleTeam(topology, SpawnSide::Enemy, PlayerRole(3, 0)), PlayerRole(2, 0));
}

TEST(Summons, NothingIsSummonedWithoutADescriptionOrWithBadWayPoints) {
  {
    SCOPED_TRACE("no description");
    SummonRig rig;
    SummonSData record = SummonRecord();
    record.UnitDescriptionID = 77;
    const AlgorithmID row = rig.Data.Add(94, record);
    rig.Begin();
    Summon* node = rig.Build(row);
    ASSERT_NE(node, nullptr);
    Testing::LogCapture log;
    EXPECT_TRUE(node->Apply(rig.Rig.World->TickStart()));
    EXPECT_TRUE(rig.Spawners().empty());
    EXPECT_TRUE(Logged(log, "UnitData description not found, Id: 77"));
  }
  {
    SCOPED_TRACE("a spawn point of no such name");
    SummonRig rig;
    SummonSData record = SummonRecord();
    record.SpawnWayPoints = std::string("Gate.North");
    const AlgorithmID row = rig.Data.Add(94, record);
    rig.Begin();
    Summon* node = rig.Build(row);
    ASSERT_NE(node, nullptr);
    Testing::LogCapture log;
    EXPECT_TRUE(node->Apply(rig.Rig.World->TickStart()));
    ASSERT_EQ(rig.Spawners().size(), 1u);
    EXPECT_EQ(rig.Spawners()[0]->WayPoints(), nullptr);
    EXPECT_EQ(rig.UnitsOf(rig.Spawners()[0]).size(), 1u);
    EXPECT_TRUE(Logged(log, "Spawn point Gate not found"));
  }
  {
    SCOPED_TRACE("no trajectory");
    SummonRig rig;
    SummonSData record = SummonRecord();
    record.TrajectoryProviderId = 99;
    const AlgorithmID row = rig.Data.Add(94, record);
    rig.Begin();
    Summon* node = rig.Build(row);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->Apply(rig.Rig.World->TickStart()));
    EXPECT_TRUE(rig.Spawners().empty());
  }
}

}  // namespace
