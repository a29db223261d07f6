// Statuses end to end in the trusted world: ability data written to a
// temporary folder and read back as the algorithms file, cast by the
// world's own units. A damage over time stacking on one creep, a stun
// shortened by tenacity that ends a blink and is refused in stasis, a charm
// suppressed by a newer fear that resumes and ends with its charmer, a
// charm cast at a unit that a fixed-target dispatch carries to it, a
// summon whose spawner outlives it by the corpse wait, and a damage over
// time whose affector, target and caster leave the battle. Every pooled
// node goes back to its pool.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/trusted/impacts/StatusSchedule.h"
#include "battle/trusted/tests/StatusScenarioRig.h"
#include "fuzz/bodies/AlgorithmsFuzz.h"
#include "testing/LogCapture.h"

namespace statuses_end_to_end {

using namespace StatusScenario;

class StatusesEndToEnd : public ::testing::Test, public StatusWorld {
 protected:
  void TearDown() override {
    Drain();
    EXPECT_TRUE(Rig.World->ServerData().mStatuses.empty());
    EXPECT_EQ(PooledInUse(), mPooledBefore) << "a pooled node did not go back";
  }

 private:
  std::vector<int32_t> mPooledBefore = PooledInUse();
};

TEST_F(StatusesEndToEnd, ADamageOverTimeStacksByOneCasterAndEndsTwoSecondsAfterItsLastRefresh) {
  AddDamageOverTime(File, 301);
  File.Install();
  UnitImpl* caster = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* creep = Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  ASSERT_NE(caster, nullptr);
  ASSERT_NE(creep, nullptr);
  Rig.Tick();
  ASSERT_EQ(Health(*creep), 1000);

  const int32_t start = Now() + 50;
  struct Moment {
    int32_t At;
    bool CastThen;
    int32_t Health;
    uint8_t Stacks;
  };
  // Due at 0, 500, ...: -10 and -10 with one stack, -15 with two, then -20.
  const Moment moments[] = {{0, true, 990, 1},    {500, false, 980, 1},  {600, true, 980, 2},  {1000, false, 965, 2},
                            {1200, true, 965, 3}, {1500, false, 945, 3}, {2000, false, 925, 3}, {2500, false, 905, 3},
                            {3000, false, 885, 3}, {3150, false, 885, 3}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.At);
    while (Now() + 50 < start + m.At) Rig.Tick();
    if (m.CastThen) {
      ASSERT_TRUE(Cast(*caster, 301, *creep));
    }
    Rig.Tick();
    ASSERT_EQ(Now(), start + m.At);
    EXPECT_EQ(Health(*creep), m.Health);
    const std::vector<BaseStatus*> on = StatusesOn(*creep);
    ASSERT_EQ(on.size(), 1u) << "one caster prolongs its one status";
    EXPECT_EQ(on[0]->CurStackCount(), m.Stacks);
  }
  // The last refresh at 1200 ends it at 3200.
  Rig.Tick();
  EXPECT_EQ(Now(), start + 3200);
  EXPECT_TRUE(StatusesOn(*creep).empty());
  EXPECT_EQ(Health(*creep), 885);
  for (int32_t i = 0; i < 20; ++i) Rig.Tick();
  EXPECT_EQ(Health(*creep), 885);
}


// Between its damages a status has nothing due and may skip its updates;
// a lifetime end moved by another node (through the life the status
// offers its context) still ends it on the tick it falls due, earlier or
// later than the record's.
TEST_F(StatusesEndToEnd, ARestingDamageOverTimeEndsWhenItsMovedLifetimeIsOver) {
  AddDamageOverTime(File, 301);
  File.Install();
  UnitImpl* caster = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* creep = Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  ASSERT_NE(caster, nullptr);
  ASSERT_NE(creep, nullptr);
  struct Case {
    int32_t lifeMs;
    // Damages of 10 due at 0, 500, ... up to the end (one due on the tick
    // of the end still lands).
    int32_t damages;
  };
  // 300: before the next damage is due, which the status rests until.
  for (const Case c : {Case{300, 1}, Case{700, 2}, Case{1000, 3}, Case{3100, 7}}) {
    SCOPED_TRACE(c.lifeMs);
    Rig.Tick();
    const int32_t health = Health(*creep);
    ASSERT_TRUE(Cast(*caster, 301, *creep));
    Rig.Tick();
    const int32_t start = Now();
    std::vector<BaseStatus*> on = StatusesOn(*creep);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(Health(*creep), health - 10);
    // Resting since its first damage; moved from outside.
    Rig.Tick();
    LifeTimeProvider* life = on[0]->GetLifeTimeProvider();
    ASSERT_EQ(life->Start().FromZero().MilliSeconds(), start);
    life->SetLifeTime(DeltaTime(c.lifeMs));
    while (Now() < start + c.lifeMs - 50) Rig.Tick();
    EXPECT_EQ(StatusesOn(*creep).size(), 1u) << "still on the tick before its end";
    Rig.Tick();
    EXPECT_EQ(Now(), start + c.lifeMs);
    EXPECT_TRUE(StatusesOn(*creep).empty()) << "over on the tick its end falls in";
    EXPECT_EQ(Health(*creep), health - 10 * c.damages);
  }
}

// Statuses whose damages fall due at different periods: the world's pass
// ticks only the ones due (all of them on the tick they start), those act
// in the order they were added, and one cancelled while it rests ends on
// the next tick, not on its next due one.
TEST_F(StatusesEndToEnd, RestingStatusesAreSkippedAndTheDueOnesActInTheirListOrder) {
  const int32_t periods[] = {100, 150, 200, 300};
  const int32_t count = int32_t(std::size(periods));
  for (int32_t k = 0; k < count; ++k) {
    ChangeHPSData damage = DotDamage();
    BaseStatusSData status = PlainStatus(60000);
    status.ImpactsHolders.emplace(std::vector<AlgorithmID>{File.Instant(87, damage, periods[k])});
    File.AddAbility(401 + k, File.Data().Add(141, status), File.PlainContext(), {"-1"});
  }
  File.Install();
  UnitImpl* caster = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  ASSERT_NE(caster, nullptr);
  std::vector<UnitImpl*> creeps;
  for (int32_t k = 0; k < count; ++k) {
    creeps.push_back(Spawn(11 + k, PlayerRole(3, 0), 8, Geom2d::Vector(1, float(k))));
    ASSERT_NE(creeps.back(), nullptr);
  }
  Rig.Tick();
  // The creeps (by index) whose health changed in each tick, in order.
  std::vector<int32_t> changed;
  Rig.Script->OnPostTick = [&] {
    changed.clear();
    for (const Events::ChangeHPEvent* e : Rig.World->EventManager().Events<Events::ChangeHPEvent>()) {
      changed.push_back(int32_t(e->TargetId().SerializeTo()) - 11);
    }
  };
  for (int32_t k = 0; k < count; ++k) {
    ASSERT_TRUE(Cast(*caster, 401 + k, *creeps[size_t(k)]));
  }
  const StatusSchedule& schedule = Rig.World->ServerData().mStatusSchedule;
  int32_t start = -1;
  for (int32_t i = 0; i < 4 && start < 0; ++i) {
    Rig.Tick();
    if (!changed.empty()) start = Now();
  }
  ASSERT_GE(start, 0);
  EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 2, 3})) << "each first damage due on the start tick";
  EXPECT_EQ(schedule.Visited(), count);
  ASSERT_EQ(Rig.World->ServerData().mStatuses.size(), size_t(count));

  bool cancelled = false;
  while (Now() < start + 1200) {
    Rig.Tick();
    const int32_t age = Now() - start;
    SCOPED_TRACE(age);
    std::vector<int32_t> due;
    for (int32_t k = 0; k < count; ++k) {
      if (age % periods[k] == 0 && !(cancelled && k == 3)) due.push_back(k);
    }
    EXPECT_EQ(changed, due);
    EXPECT_EQ(schedule.Visited(), int32_t(due.size()));
    EXPECT_EQ(schedule.RestingAt(Rig.World->TickStart()), cancelled ? count - 1 : count);
    if (age == 500) {
      // Resting until 600 (nothing is due at 550); ended from outside.
      std::vector<BaseStatus*> on = StatusesOn(*creeps[3]);
      ASSERT_EQ(on.size(), 1u);
      on[0]->Cancel();
      Rig.Tick();
      EXPECT_TRUE(changed.empty());
      EXPECT_EQ(schedule.Visited(), 1) << "the cancelled status, on the tick after";
      EXPECT_EQ(Rig.World->ServerData().mStatuses.size(), size_t(count - 1));
      cancelled = true;
    }
  }
  Rig.Script->OnPostTick = nullptr;
}

// One status of two damages due at different periods (1 every 100 ms, 10
// every 150 ms): a tick the clock wakes it on runs only the due holders,
// in their order, the other one's due time kept; a prolongation while it
// rests (a wake) changes nothing of when each damage lands.
TEST_F(StatusesEndToEnd, AStatusWokenByItsClockRunsOnlyItsDueHoldersInTheirOrder) {
  ChangeHPSData small = DotDamage();
  ChangeHPSData large = DotDamage(ChangeHPMode::Pure, 1);
  BaseStatusSData status = PlainStatus(60000);
  status.ImpactsHolders.emplace(std::vector<AlgorithmID>{File.Instant(87, small, 100), File.Instant(87, large, 150)});
  File.AddAbility(411, File.Data().Add(141, status), File.PlainContext(), {"-1", "-10"});
  File.Install();
  UnitImpl* caster = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* creep = Spawn(11, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  ASSERT_NE(caster, nullptr);
  ASSERT_NE(creep, nullptr);
  Rig.Tick();
  // The damages of each tick, in the order they landed.
  std::vector<int32_t> damages;
  Rig.Script->OnPostTick = [&] {
    damages.clear();
    for (const Events::ChangeHPEvent* e : Rig.World->EventManager().Events<Events::ChangeHPEvent>()) {
      damages.push_back(-e->ChangeHP());
    }
  };
  ASSERT_TRUE(Cast(*caster, 411, *creep));
  int32_t start = -1;
  for (int32_t i = 0; i < 4 && start < 0; ++i) {
    Rig.Tick();
    if (!damages.empty()) start = Now();
  }
  ASSERT_GE(start, 0);
  EXPECT_EQ(damages, (std::vector<int32_t>{1, 10})) << "both first damages due on the start tick";
  const StatusSchedule& schedule = Rig.World->ServerData().mStatusSchedule;
  while (Now() < start + 1500) {
    Rig.Tick();
    const int32_t age = Now() - start;
    SCOPED_TRACE(age);
    std::vector<int32_t> due;
    if (age % 100 == 0) due.push_back(1);
    if (age % 150 == 0) due.push_back(10);
    EXPECT_EQ(damages, due);
    // Visited when due, and on the tick after the wake.
    EXPECT_EQ(schedule.Visited(), due.empty() && age != 250 ? 0 : 1);
    if (age == 200) {
      // Resting until 300: woken from outside, it is visited at 250 with
      // nothing due and rests again.
      std::vector<BaseStatus*> on = StatusesOn(*creep);
      ASSERT_EQ(on.size(), 1u);
      on[0]->Prolongate();
    }
  }
  Rig.Script->OnPostTick = nullptr;
}

TEST_F(StatusesEndToEnd, AnEnemysStunIsShortenedByTenacityEndsABlinkAndIsRefusedInStasis) {
  AddStun(File, 302);
  AddBlink(File, 303);
  AddStasis(File, 304);
  File.Install();
  UnitImpl* enemy = Spawn(5, PlayerRole(3, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* creep = Spawn(6, PlayerRole(2, 0), 9, Geom2d::Vector(2, 0));
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(creep, nullptr);
  RunTill(Now() + 500);
  IUnitLogicSet& set = *creep->LogicSet();

  // The blink starts; 200 ms in, the stun lands and ends it.
  ASSERT_TRUE(Cast(*creep, 303, Geom2d::Vector(6, 0)));
  Rig.Tick();
  const int32_t blinkStart = Now();
  ASSERT_EQ(StatusesOn(*creep).size(), 1u);
  EXPECT_NE(set.LastImpactOfType(ImpactType::TeleportBlink), nullptr);
  EXPECT_EQ(creep->Position(), Geom2d::Vector(6, 0));
  RunTill(blinkStart + 150);
  ASSERT_TRUE(Cast(*enemy, 302, *creep));
  Rig.Tick();
  const int32_t stunStart = Now();
  EXPECT_NE(set.LastImpactOfType(ImpactType::Stun), nullptr);
  EXPECT_EQ(set.LastImpactOfType(ImpactType::TeleportBlink), nullptr);
  EXPECT_TRUE(Params(*creep).NoCast());
  EXPECT_TRUE(Params(*creep).NoSelfMove());
  Rig.Tick();
  std::vector<BaseStatus*> on = StatusesOn(*creep);
  ASSERT_EQ(on.size(), 1u) << "the blink is gone 800 ms before its time";
  EXPECT_EQ(on[0]->Info()->LifeTime(), DeltaTime(1500)) << "2,000 ms at a tenacity of 0.25";
  // The stun lasts 1,500 ms.
  RunTill(stunStart + 1450);
  EXPECT_EQ(StatusesOn(*creep).size(), 1u);
  EXPECT_TRUE(Params(*creep).NoCast());
  RunTill(stunStart + 1500);
  EXPECT_TRUE(StatusesOn(*creep).empty());
  EXPECT_EQ(set.LastImpactOfType(ImpactType::Stun), nullptr);
  EXPECT_FALSE(Params(*creep).NoCast());

  // In stasis the stun takes no hold.
  ASSERT_TRUE(Cast(*creep, 304, Geom2d::Vector(2, 0)));
  Rig.Tick();
  ASSERT_NE(set.LastImpactOfType(ImpactType::Stasis), nullptr);
  ASSERT_TRUE(Cast(*enemy, 302, *creep));
  Rig.Tick();
  Rig.Tick();
  EXPECT_EQ(set.LastImpactOfType(ImpactType::Stun), nullptr);
  EXPECT_NE(set.LastImpactOfType(ImpactType::Stasis), nullptr);
}

TEST_F(StatusesEndToEnd, ACharmIsSuppressedByANewerFearResumesAndEndsWithItsCharmer) {
  AddControllerStrategy(File, 305, true);
  AddControllerStrategy(File, 306, false);
  File.Install();
  UnitImpl* creep = Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(0, 0));
  UnitImpl* charmer = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(6, 0));
  UnitImpl* fearer = Spawn(7, PlayerRole(2, 1), 7, Geom2d::Vector(3, 0));
  ASSERT_NE(creep, nullptr);
  ASSERT_NE(charmer, nullptr);
  ASSERT_NE(fearer, nullptr);
  Rig.World->SetStrategy(StrategyType::ReturnToOrigin, 0, nullptr, creep, creep);
  Rig.Tick();

  ASSERT_TRUE(Cast(*charmer, 305, *creep));
  for (int32_t i = 0; i < 6; ++i) Rig.Tick();
  const float charmed = creep->Position().x;
  EXPECT_GT(charmed, 0.2f) << "the charm walks it to the charmer";
  EXPECT_LT(charmed, 2.0f);

  // The fear, newer, runs instead: away from the fearer to 3 from it.
  ASSERT_TRUE(Cast(*fearer, 306, *creep));
  Rig.Tick();
  const int32_t fearStart = Now();
  const float feared = creep->Position().x;
  for (int32_t i = 0; i < 6; ++i) Rig.Tick();
  EXPECT_LT(creep->Position().x, feared) << "the fear steps away";
  RunTill(fearStart + 950);
  EXPECT_NEAR(creep->Position().x, 0.0f, 1e-3f) << "it rests 3 from the fearer";
  // The fear ends: the charm resumes up to 1 from the charmer.
  RunTill(fearStart + 6000);
  EXPECT_NEAR(creep->Position().x, 5.0f, 1e-3f);
  ASSERT_EQ(StatusesOn(*creep).size(), 1u);

  // The charmer dies: the charm ends, and the creep's own return to origin
  // takes where it stands as its origin.
  charmer->KillMe(false);
  Rig.Tick();
  Rig.Tick();
  EXPECT_TRUE(StatusesOn(*creep).empty());
  const Geom2d::Vector place = creep->Position();
  for (int32_t i = 0; i < 200; ++i) Rig.Tick();
  EXPECT_EQ(creep->Position(), place) << "ten seconds on it has not walked back";
}

// A charm cast at a unit as the data reaches it: the cast's target is a
// universal target, so a fixed-target dispatch finds the unit and its hit
// creates the status, copying the dispatch's current target and the caster.
TEST_F(StatusesEndToEnd, ACharmCastAtAUnitReachesItThroughADispatchWithoutHelp) {
  AlgorithmData& data = File.Data();
  PointTrajectoryDDataSourceSData point;
  point.ProviderId = 0;
  point.FixedPosition = true;
  point.LifeTime = Duration(100);
  ControllerSlaveStrategySData impact;
  // The status context: [0] the caster.
  impact.ControllerProviderId = 0;
  impact.Distance = 1.0f;
  impact.IgnoreUnitSize = true;
  BaseStatusSData charm;
  // The dispatch context: [0] primal target, [1] caster, the dispatch's own
  // [2] position, [3] current target, [4] its centre, then [5] the point.
  charm.TargetDData = 3;
  charm.AffectorDData = -1;
  charm.NameId = 5;
  charm.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(60000)});
  charm.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  charm.Flags = Bit(StatusFlags::Control) | Bit(StatusFlags::FearCharmTaunt);
  charm.ImpactsHolders.emplace(std::vector<AlgorithmID>{File.Continuous(44, impact)});
  CreateFatAlgorithmSData create;
  create.FatAlgorithm = data.Add(141, charm);
  create.FatAlgorithmContext = File.CopyingContext({1});
  TDispatchMacroactionSData hit;
  hit.Actions.emplace(std::vector<AlgorithmID>{data.Add(6, create)});
  InstantaneousFixedTargetTDispatchSData dispatch;
  dispatch.TrajectoryProviderId = 5;
  dispatch.TargetDDataId = 0;
  dispatch.ActionList = std::vector<AlgorithmID>{data.Add(16, hit)};
  const AlgorithmID dispatched = data.Add(145, dispatch);
  File.AddAbility(308, dispatched, File.SourcesContext({0, 1}, {data.Add(32, point)}), {}, {}, 100, 7);
  File.Install();
  UnitImpl* creep = Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(0, 0));
  UnitImpl* charmer = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(6, 0));
  ASSERT_NE(creep, nullptr);
  ASSERT_NE(charmer, nullptr);
  Rig.Tick();

  ASSERT_NE(CastAt(*charmer, 308, UniversalTarget::CreateEntity(creep->Id())), nullptr);
  for (int32_t i = 0; i < 4; ++i) Rig.Tick();
  const std::vector<BaseStatus*> on = StatusesOn(*creep);
  ASSERT_EQ(on.size(), 1u) << "the dispatch's hit made the charm on the cast's unit";
  EXPECT_EQ(on[0]->AffectorId(), charmer->Id());
  EXPECT_TRUE(StatusesOn(*charmer).empty());
  RunTill(Now() + 6000);
  EXPECT_NEAR(creep->Position().x, 5.0f, 1e-3f) << "it walks to 1 from its charmer";
}

TEST_F(StatusesEndToEnd, ASummonAppearsInItsTickAndItsSpawnerGoesFourSecondsAfterItDies) {
  AddSummon(File, 307);
  File.Install();
  // An id the world's own entity source does not reach.
  UnitImpl* caster = Spawn(105, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  ASSERT_NE(caster, nullptr);
  Rig.Tick();

  const auto summons = [&] {
    std::vector<IUnitImpl*> found;
    for (IUnitImpl* unit : Rig.World->UnitRepository().All()) {
      if (unit->Id() != caster->Id() && unit->UnitUntrusted()->IsAlive()) found.push_back(unit);
    }
    return found;
  };
  const auto spawners = [&] { return ImpactSpawners(Rig); };
  ASSERT_TRUE(Cast(*caster, 307, Geom2d::Vector(3, 1)));
  Rig.Tick();
  ASSERT_EQ(summons().size(), 1u) << "the summon is there in the tick of its cast";
  IUnitImpl* imp = summons()[0];
  EXPECT_EQ(imp->Position(), Geom2d::Vector(3, 1));
  EXPECT_EQ(imp->Role(), caster->Role());
  ASSERT_EQ(spawners().size(), 1u);
  EXPECT_EQ(imp->Spawner(), spawners()[0]);
  for (int32_t i = 0; i < 4; ++i) Rig.Tick();
  EXPECT_EQ(summons().size(), 1u) << "one summon for one cast";

  // It dies in a tick of the battle script.
  int32_t died = -1;
  Rig.Script->OnTick = [&] {
    if (died >= 0) return;
    died = Now();
    imp->KillMe(true);
  };
  Rig.Tick();
  Rig.Script->OnTick = nullptr;
  ASSERT_GE(died, 0);
  RunTill(died + 3950);
  EXPECT_EQ(spawners().size(), 1u) << "the spawner waits out the corpse";
  RunTill(died + 4000);
  EXPECT_TRUE(spawners().empty()) << "4,000 ms after the summon died";
}


TEST_F(StatusesEndToEnd, ADamageOverTimeOutlivesItsAffectorAndGoesWithItsCasterOrItsTarget) {
  // A physical -10 every 500 ms on the cast's unit, counted as the source's
  // (the cast context's provider 4), with a lifesteal the source would take.
  ChangeHPSData damage = DotDamage(ChangeHPMode::Physical);
  BaseStatusSData status = PlainStatus(10000, TARGET_PROVIDER + 1);
  status.ImpactsHolders.emplace(std::vector<AlgorithmID>{File.Instant(87, damage, 500)});
  File.AddAbility(308, File.Data().Add(141, status), File.PlainContext(), {"-10"});
  File.Install();
  UnitImpl* caster = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* source = Spawn(7, PlayerRole(2, 0), 7, Geom2d::Vector(0, 1));
  UnitImpl* creep = Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  UnitImpl* other = Spawn(8, PlayerRole(3, 0), 8, Geom2d::Vector(1, 1));
  ASSERT_NE(caster, nullptr);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(creep, nullptr);
  ASSERT_NE(other, nullptr);
  RunTill(Now() + 500);
  ASSERT_TRUE(Cast(*caster, 308, *creep, {source}));
  ASSERT_TRUE(Cast(*caster, 308, *other, {source}));
  Rig.Tick();
  const int32_t start = Now();
  ASSERT_EQ(StatusesOn(*creep).size(), 1u);
  ASSERT_EQ(StatusesOn(*other).size(), 1u);
  EXPECT_EQ(StatusesOn(*creep)[0]->AffectorId(), source->Id());
  const int32_t hit = 1000 - Health(*creep);
  EXPECT_GT(hit, 0);

  // The source leaves the battle: the damage goes on without it.
  source->MarkForDestroy();
  RunTill(start + 200);
  ASSERT_EQ(Rig.World->FindUnitImpl(EntityId(7)), nullptr);
  RunTill(start + 1000);
  EXPECT_EQ(Health(*creep), 1000 - 3 * hit) << "two more applications";
  ASSERT_EQ(StatusesOn(*creep).size(), 1u);

  // The first target leaves: its status goes with it.
  creep->MarkForDestroy();
  RunTill(start + 1200);
  ASSERT_EQ(Rig.World->FindUnitImpl(EntityId(6)), nullptr);
  ASSERT_EQ(Rig.World->ServerData().mStatuses.size(), 1u);
  // The caster leaves: what it cast ends with it.
  caster->MarkForDestroy();
  RunTill(start + 1400);
  ASSERT_EQ(Rig.World->FindUnitImpl(EntityId(5)), nullptr);
  EXPECT_TRUE(Rig.World->ServerData().mStatuses.empty());
  EXPECT_EQ(Health(*other), 1000 - 3 * hit);
  RunTill(start + 3000);
  EXPECT_EQ(Health(*other), 1000 - 3 * hit);
}

TEST_F(StatusesEndToEnd, AHealthChangeRaisesItsEventAndTheLethalOrTheKillingOne) {
  // A blow of pure -5,000 at once on the cast's unit; the caster's own
  // catch of lethal damage for 2,000 ms.
  ChangeHPSData blow;
  blow.FormulaId = CompiledFunctionId(0);
  blow.ChangeMode = ChangeHPMode::Pure;
  blow.ChangeType = ChangeHPType::Direct;
  BaseStatusSData strike;
  strike.TargetDData = TARGET_PROVIDER;
  strike.AffectorDData = -1;
  strike.NameId = 8;
  strike.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
  strike.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  strike.ImpactsHolders.emplace(std::vector<AlgorithmID>{File.Instant(87, blow, 0)});
  File.AddAbility(309, File.Data().Add(141, strike), File.PlainContext(), {"-5000"});
  ImpactSData plain;
  BaseStatusSData catcher;
  catcher.TargetDData = 1;
  catcher.AffectorDData = -1;
  catcher.NameId = 9;
  catcher.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(2000)});
  catcher.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  catcher.ImpactsHolders.emplace(std::vector<AlgorithmID>{File.Continuous(48, plain)});
  File.AddAbility(310, File.Data().Add(141, catcher), File.PlainContext());
  File.Install();
  UnitImpl* enemy = Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* creep = Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(creep, nullptr);
  RunTill(Now() + 500);
  // The health-change, lethal and killing events of each tick.
  std::vector<std::string> raised;
  Rig.Script->OnPostTick = [&] {
    auto& events = Rig.World->EventManager();
    for (int32_t i = 0; i < events.Events<Events::ChangeHPEvent>().Count(); ++i) raised.push_back("change");
    for (int32_t i = 0; i < events.Events<Events::LethalDamageEvent>().Count(); ++i) raised.push_back("lethal");
    for (int32_t i = 0; i < events.Events<Events::KillingEvent>().Count(); ++i) raised.push_back("killing");
  };
  const auto strikeOnce = [&] {
    raised.clear();
    EXPECT_TRUE(Cast(*enemy, 309, *creep));
    for (int32_t i = 0; i < 4 && raised.empty(); ++i) Rig.Tick();
    return raised;
  };

  ASSERT_TRUE(Cast(*creep, 310, Geom2d::Vector(1, 0)));
  RunTill(Now() + 200);
  ASSERT_NE(creep->LogicSet()->LastImpactOfType(ImpactType::CatchLethalDamage), nullptr);
  EXPECT_EQ(strikeOnce(), (std::vector<std::string>{"change", "lethal"}));
  EXPECT_TRUE(creep->UnitUntrusted()->IsAlive());
  EXPECT_GT(Health(*creep), 0);

  RunTill(Now() + 2000);
  ASSERT_EQ(creep->LogicSet()->LastImpactOfType(ImpactType::CatchLethalDamage), nullptr);
  EXPECT_EQ(strikeOnce(), (std::vector<std::string>{"change", "killing"}));
  EXPECT_FALSE(creep->UnitUntrusted()->IsAlive());
  Rig.Script->OnPostTick = nullptr;
}

// A hero whose description gives it active slot 2, which the casts use.
RigOptions WithActiveSlot(int32_t ability) {
  RigOptions options = Options();
  auto describe = options.describe;
  options.describe = [describe, ability](std::vector<std::unique_ptr<UnitDescriptionData>>& units) {
    describe(units);
    for (auto& unit : units) {
      if (unit->DescriptionId != 7) continue;
      auto slot = std::make_unique<AbilitySlotData>();
      slot->SlotType = AbilitySlotType::Active;
      slot->SlotTypeId = 2;
      slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(ability, "", DeltaTime(), ""));
      unit->Abilities = std::make_unique<AbilitySetData>();
      unit->Abilities->Slots.push_back(std::move(slot));
    }
  };
  return options;
}

TEST(StatusesEndToEndProtection, SpawnProtectionSignalsCasterDeactivateToTheSlotsOfTheProtectedUnit) {
  StatusWorld world(WithActiveSlot(311));
  // The ability of slot 2 runs for 5 s and, on "CasterDeactivate", marks
  // the unit it was cast at.
  BaseStatusSData mark;
  mark.TargetDData = TARGET_PROVIDER;
  mark.AffectorDData = -1;
  mark.NameId = 10;
  mark.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  mark.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  const AlgorithmID marking =
      world.File.CreateStatusOnSignal(world.File.Data().Add(141, mark), world.File.PlainContext());
  BaseStatusSData idle;
  idle.TargetDData = 1;
  idle.AffectorDData = -1;
  idle.NameId = 11;
  idle.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
  idle.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
  world.File.AddAbility(311, world.File.Data().Add(141, idle), world.File.PlainContext(), {},
                        {{"CasterDeactivate", marking}}, 5000);
  world.File.Install();
  UnitImpl* hero = world.Spawn(5, PlayerRole(2, 0), 7, Geom2d::Vector(0, 0));
  UnitImpl* creep = world.Spawn(6, PlayerRole(3, 0), 8, Geom2d::Vector(1, 0));
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(creep, nullptr);
  world.RunTill(world.Now() + 500);
  ASSERT_TRUE(world.Cast(*hero, 311, *creep));
  world.RunTill(world.Now() + 300);
  ASSERT_TRUE(world.StatusesOn(*creep).empty());

  IUnitLogicSet& set = *hero->LogicSet();
  const ID<LogicImpact> protection = set.TryApplyImpact(
      SpawnProtectionImpact::Construct(hero->Id(), hero, world.Rig.World->TickStart(), DeltaTime::Infinity(), nullptr));
  ASSERT_TRUE(protection.IsValid());
  world.Rig.Tick();
  const std::vector<BaseStatus*> marked = world.StatusesOn(*creep);
  ASSERT_EQ(marked.size(), 1u) << "the running ability of the slot heard the signal";
  EXPECT_EQ(marked[0]->NameId(), 10);
  EXPECT_TRUE(set.RemoveImpact(protection));
  world.Drain();
}

// The engine's data target casts every status record of this file (its
// seed "statuses.bytes") with nothing left over.
TEST(StatusesEndToEndFuzz, TheEngineDataTargetCastsEveryStatusCleanly) {
  AbilityFile file;
  AddEveryStatus(file);
  const std::vector<uint8_t> bytes = file.Bytes();
  Testing::LogCapture quiet;
  EXPECT_TRUE(Shared::Battle::Trusted::Fuzz::RunAlgorithms(bytes.data(), bytes.size()));
  const std::vector<uint8_t> seed = Testing::TempFolder::Read(
      (std::filesystem::path(CLIENT_FUZZ_DIR) / "corpus" / "algorithms" / "statuses.bytes").string());
  EXPECT_EQ(seed, bytes) << "write the seed anew: --gtest_also_run_disabled_tests --gtest_filter='*WriteStatusesSeed'";
}

TEST(StatusesEndToEndFuzz, DISABLED_WriteStatusesSeed) {
  AbilityFile file;
  AddEveryStatus(file);
  const std::vector<uint8_t> bytes = file.Bytes();
  std::ofstream out(std::filesystem::path(CLIENT_FUZZ_DIR) / "corpus" / "algorithms" / "statuses.bytes",
                    std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_TRUE(out.good());
}

}  // namespace statuses_end_to_end
