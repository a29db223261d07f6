// The trusted unit over its components in a real world: construction from
// the description and the dynamic record, the revive wait, the tick, each
// way of dying (health, lifetime, termination) running the death once, the
// corpse or the destroy mark, revival raising the generation, polymorph,
// the arc test, the self-applied impacts, the unit's circle in the world's
// sorted set, and removal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/units/UnitImplInfoStr.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace unit_impl_tests {

using namespace TrustedTestNames;

RigOptions RealUnits() {
  RigOptions options;
  options.realUnits = true;
  return options;
}

struct Fixture {
  Fixture() : Rig(RealUnits()) {}
  UnitImpl* Spawn(int32_t id, int16_t descriptionId, ISpawnPoint* spawner = nullptr,
                  DeltaTime lifeTime = DeltaTime::Infinity(),
                  const Shared::Battle::Common::IInitRestrictions* restrictions = nullptr) {
    return dynamic_cast<UnitImpl*>(
        Rig.SpawnUnit(EntityId(id), PlayerRole(2, 0), descriptionId, Vector(float(id), 1.0f), spawner, lifeTime,
                      restrictions));
  }
  int32_t InSortedSet() { return Rig.World->GeometrySelectorCore().Count(); }
  template <class T>
  int32_t EventCount() {
    return Rig.World->EventManager().Events<T>().Count();
  }
  TestSpawnPoint Spawner{ISpawnPoint::Type::Creep, 1, "creeps"};
  TrustedWorldRig Rig;
};

TEST(UnitImplTests, ConstructionWiresTheUnitFromItsDescription) {
  Fixture f;
  UnitImpl* hero = f.Spawn(3, 7);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(f.Rig.World->FindUnitImpl(EntityId(3)), hero);
  EXPECT_EQ(hero->Name(), "Unit7");
  EXPECT_EQ(hero->Tag(), "tag");
  EXPECT_EQ(hero->SpawnerName(), "spawner");
  EXPECT_EQ(hero->SpawnGroupName(), "group");
  EXPECT_EQ(hero->MaxHealth(), 100);
  EXPECT_EQ(hero->Health(), 100);
  // No revive wait: active at once.
  EXPECT_TRUE(hero->IsActive());
  EXPECT_FALSE(hero->ReviveImpactId().IsValid());
  // Every component is there; the lifetime only for a limited life.
  EXPECT_NE(hero->TrustedUnitParams(), nullptr);
  EXPECT_NE(hero->LogicSet(), nullptr);
  EXPECT_NE(hero->TrustedUnitDefense(), nullptr);
  EXPECT_NE(hero->TrustedUnitSpeed(), nullptr);
  EXPECT_NE(hero->TrustedUnitAttack(), nullptr);
  EXPECT_NE(hero->TrustedUnitAbility(), nullptr);
  EXPECT_NE(hero->TrustedUnitTag(), nullptr);
  EXPECT_NE(hero->TrustedAbilitySet(), nullptr);
  EXPECT_NE(hero->TrustedStrategy(), nullptr);
  EXPECT_NE(hero->TrustedResources(), nullptr);
  EXPECT_NE(hero->TrustedProgress(), nullptr);
  EXPECT_NE(hero->TrustedPosition(), nullptr);
  EXPECT_NE(hero->TrustedUnitMetaEquipment(), nullptr);
  EXPECT_NE(hero->Synchronizer(), nullptr);
  EXPECT_EQ(hero->LifeTime(), nullptr);
  EXPECT_EQ(hero->TrustedSpawnerController(), nullptr);
  // A hero carries experience and gold wrappers.
  EXPECT_NE(hero->TrustedResourcesPart()->GetTrustedResource<TrustedExperienceResource>(), nullptr);
  EXPECT_NE(hero->TrustedResourcesPart()->GetTrustedResource<TrustedGoldResource>(), nullptr);
  // The creation event names the unit as its own affector.
  ASSERT_EQ(f.EventCount<Events::CreationEvent>(), 1);
  for (Events::CreationEvent* e : f.Rig.World->EventManager().Events<Events::CreationEvent>()) {
    EXPECT_EQ(e->TargetId(), EntityId(3));
    EXPECT_EQ(e->AffectorId(), EntityId(3));
  }
  EXPECT_EQ(UnitImplInfoStrHelper::UnitImplInfoStr(hero), "[Id = 3, DescId = 7, Tag = tag]");
  f.Rig.Tick();
  EXPECT_EQ(hero->Health(), 100);
}

// The logic set lists a unit's parameters provider by provider, in a fixed
// order: impacts find them by position, so every peer must build the same.
TEST(UnitImplTests, ParameterProvidersAreListedInTheirOrder) {
  Fixture f;
  UnitImpl* hero = f.Spawn(3, 7);
  ASSERT_NE(hero, nullptr);
  const std::vector<ITrustedUnitParamsProvider*> providers = {
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedUnitParams()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedUnitDefense()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedUnitSpeed()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedUnitAttack()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedUnitAbility()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedAbilitySet()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedStrategy()),
      dynamic_cast<ITrustedUnitParamsProvider*>(hero->TrustedResources()),
  };
  UnitParameterList expected;
  for (size_t i = 0; i < providers.size(); ++i) {
    ASSERT_NE(providers[i], nullptr) << i;
    providers[i]->FillParameters(expected);
  }
  auto* set = dynamic_cast<LogicSet*>(hero->LogicSet());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->UnitParameters(), expected);
}

TEST(UnitImplTests, TheUnitsCircleFollowsItInTheSortedSetUntilItGoes) {
  Fixture f;
  const int32_t before = f.InSortedSet();
  UnitImpl* unit = f.Spawn(4, 8);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(f.InSortedSet(), before + 1);
  EXPECT_EQ(unit->GeometryPosition(), Vector(4.0f, 1.0f));
  // The description's shape (radius 0.5) replaces the first size of 1.
  EXPECT_FLOAT_EQ(unit->GeometrySize(), 0.5f);
  unit->Data()->PositionComponent()->SetPosition(Vector(6.0f, 1.0f), Geom2d::Rotation::Identity, 0.0f,
                                                 Shared::Battle::Common::MoveCollisionType::WithCollisions);
  EXPECT_EQ(unit->GeometryPosition(), Vector(6.0f, 1.0f));
  // An area over the unit finds it.
  auto* geometry =
      dynamic_cast<Shared::Battle::Common::GeometryManager<IUnitImpl, IDispatchImpl>*>(f.Rig.World->GeometryManager());
  ASSERT_NE(geometry, nullptr);
  auto* found = geometry->SelectUnitsInRegion(Geom2d::Circle(unit->Position(), 2.0f),
                                              Geom2d::Circle(unit->Position(), 2.0f), false);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ((*found)[0], unit);
  found->Release();
  // Killed for good: marked, removed by the destroy step, out of the set.
  unit->KillMe(false);
  EXPECT_TRUE(unit->IsReadyToDestroy());
  f.Rig.Tick();
  EXPECT_EQ(f.Rig.World->FindUnitImpl(EntityId(4)), nullptr);
  EXPECT_EQ(f.InSortedSet(), before);
}

TEST(UnitImplTests, EveryWayOfDyingRunsTheDeathOnce) {
  struct Case {
    const char* name;
    void (*kill)(UnitImpl&);
    uint8_t anim;
    bool respawnable;
  };
  const std::vector<Case> cases = {
      {"health gone", [](UnitImpl& u) { u.KillMe(true); }, 3, true},
      {"terminated", [](UnitImpl& u) { u.Terminate(5); }, 5, true},
      {"killed for good", [](UnitImpl& u) { u.KillMe(false); }, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    UnitImpl* unit = f.Spawn(5, 8, &f.Spawner);
    ASSERT_NE(unit, nullptr);
    c.kill(*unit);
    EXPECT_FALSE(unit->IsAlive());
    EXPECT_FALSE(unit->IsActive());
    EXPECT_FALSE(unit->ClassType().IsAlive());
    EXPECT_TRUE(unit->DeathImpactId().IsValid());
    EXPECT_EQ(unit->Data()->AnimationStateComponent()->AnimationId(), c.anim);
    // Dying again changes nothing.
    unit->Terminate(9);
    unit->KillMe(c.respawnable);
    EXPECT_EQ(unit->Data()->AnimationStateComponent()->AnimationId(), c.anim);
    if (c.respawnable) {
      EXPECT_EQ(f.Spawner.Corpses, std::vector<EntityId>{EntityId(5)});
      EXPECT_FALSE(unit->IsReadyToDestroy());
    } else {
      EXPECT_TRUE(f.Spawner.Corpses.empty());
      EXPECT_TRUE(unit->IsReadyToDestroy());
    }
  }
}

TEST(UnitImplTests, ALimitedLifeEndsByTheTimerWithAKillingEvent) {
  Fixture f;
  UnitImpl* summon = f.Spawn(6, 8, &f.Spawner, DeltaTime(100));
  ASSERT_NE(summon, nullptr);
  ASSERT_NE(summon->LifeTime(), nullptr);
  int32_t killings = 0;
  // A tick's events are read between that tick and the next.
  for (int32_t i = 0; i < 6; ++i) {
    f.Rig.Tick();
    killings += f.EventCount<Events::KillingEvent>();
  }
  EXPECT_FALSE(summon->IsAlive());
  EXPECT_EQ(killings, 1);
  EXPECT_EQ(f.Spawner.Corpses.size(), 1u);
}

TEST(UnitImplTests, ARevivalRaisesTheGenerationAndLiftsTheDeath) {
  Fixture f;
  UnitImpl* unit = f.Spawn(7, 8, &f.Spawner);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->TrustedUnitParams()->UnitGeneration(), 0);
  unit->KillMe(true);
  ASSERT_FALSE(unit->IsAlive());
  f.Rig.Respawn(*unit, Vector(2.0f, 2.0f));
  EXPECT_TRUE(unit->IsAlive());
  EXPECT_TRUE(unit->IsActive());
  EXPECT_TRUE(unit->ClassType().IsAlive());
  EXPECT_FALSE(unit->DeathImpactId().IsValid());
  EXPECT_EQ(unit->TrustedUnitParams()->UnitGeneration(), 1);
  EXPECT_EQ(unit->Health(), 100);
  EXPECT_EQ(unit->Position(), Vector(2.0f, 2.0f));
  // A second life dies and comes back the same way.
  unit->Terminate(3);
  f.Rig.Respawn(*unit, Vector(2.0f, 2.0f));
  EXPECT_EQ(unit->TrustedUnitParams()->UnitGeneration(), 2);
  EXPECT_EQ(f.Spawner.Corpses.size(), 2u);
}

TEST(UnitImplTests, TheReviveWaitHoldsTheUnitUntilItsEnd) {
  Fixture f;
  UnitImpl* unit = f.Spawn(8, 9);
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->IsAlive());
  EXPECT_FALSE(unit->IsActive());
  ASSERT_TRUE(unit->ReviveImpactId().IsValid());
  const Shared::Time end = unit->ReviveTime();
  EXPECT_EQ(end, f.Rig.World->TickStart() + DeltaTime(TrustedWorldRig::REVIVE_MS));
  EXPECT_TRUE(unit->UnitParams()->Invulnerable());
  int32_t ticks = 0;
  while (!unit->IsActive() && ticks < 10) {
    f.Rig.Tick();
    ++ticks;
    // Active from the first tick whose start reaches the end of the wait.
    EXPECT_EQ(unit->IsActive(), f.Rig.World->TickStart() >= end);
  }
  EXPECT_TRUE(unit->IsActive());
  EXPECT_FALSE(unit->UnitParams()->Invulnerable());
}

TEST(UnitImplTests, InitialRestrictionsLastTheirLifeTime) {
  Fixture f;
  InitRestrictions restrictions;
  restrictions.SetNoCast(true);
  restrictions.Init(restrictions.Flags(), DeltaTime(100));
  UnitImpl* unit = f.Spawn(9, 8, nullptr, DeltaTime::Infinity(), &restrictions);
  ASSERT_NE(unit, nullptr);
  ASSERT_TRUE(unit->InitRestrictionsImpactId().IsValid());
  EXPECT_TRUE(unit->UnitParams()->NoCast());
  for (int32_t i = 0; i < 4; ++i) f.Rig.Tick();
  EXPECT_FALSE(unit->InitRestrictionsImpactId().IsValid());
  EXPECT_FALSE(unit->UnitParams()->NoCast());
  // None at all without a life time.
  InitRestrictions endless;
  endless.SetNoCast(true);
  UnitImpl* other = f.Spawn(10, 8, nullptr, DeltaTime::Infinity(), &endless);
  EXPECT_FALSE(other->InitRestrictionsImpactId().IsValid());
}

TEST(UnitImplTests, InvulnerabilityComesAndGoesWithTheMark) {
  Fixture f;
  UnitImpl* unit = f.Spawn(11, 8);
  unit->MarkInvulnerable(true);
  ASSERT_TRUE(unit->InvulnerableImpactId().IsValid());
  EXPECT_TRUE(unit->UnitParams()->Invulnerable());
  unit->MarkInvulnerable(false);
  EXPECT_FALSE(unit->InvulnerableImpactId().IsValid());
  EXPECT_FALSE(unit->UnitParams()->Invulnerable());
}

TEST(UnitImplTests, APolymorphChangesTheUnitAndItsDeath) {
  Fixture f;
  UnitImpl* unit = f.Spawn(12, 8, &f.Spawner);
  ASSERT_NE(unit, nullptr);
  // No such description: nothing changes.
  unit->ApplyPolymorhp(99, 4, true, EntityId::Invalid);
  EXPECT_EQ(unit->Polymorph(), nullptr);
  EXPECT_EQ(unit->DescriptionId(), 8);
  unit->ApplyPolymorhp(9, 4, true, EntityId::Invalid);
  ASSERT_NE(unit->Polymorph(), nullptr);
  EXPECT_EQ(unit->Polymorph()->PrevDescriptionID, 8);
  EXPECT_EQ(unit->Polymorph()->DescriptionID, 9);
  // The unit keeps its description id; it takes the other's parameters.
  EXPECT_EQ(unit->DescriptionId(), 8);
  EXPECT_TRUE(unit->TrustedUnitAbility()->IsLocked());
  EXPECT_EQ(unit->MaxHealth(), 50);
  EXPECT_EQ(unit->Health(), 50);
  unit->DefenseComponent()->ChangeHp(-25);
  unit->ClearPolymorhp();
  EXPECT_EQ(unit->Polymorph(), nullptr);
  EXPECT_EQ(unit->MaxHealth(), 100);
  // Not filled up when the polymorph ends: the unit keeps its share.
  EXPECT_EQ(unit->Health(), 50);
  EXPECT_FALSE(unit->TrustedUnitAbility()->IsLocked());
  // Death by health while polymorphed plays the polymorph's animation.
  unit->ApplyPolymorhp(9, 4, false, EntityId::Invalid);
  unit->KillMe(true);
  EXPECT_EQ(unit->Data()->AnimationStateComponent()->AnimationId(), 4);
}

TEST(UnitImplTests, TheArcDependsOnTheFlipLockAndTheStartDirection) {
  Fixture f;
  UnitImpl* unit = f.Spawn(13, 8);
  ASSERT_NE(unit, nullptr);
  // Not flip-locked: every direction.
  EXPECT_TRUE(unit->IsInArc(Vector(-1.0f, 0.0f)));
  EXPECT_TRUE(unit->IsInArc(Vector(1.0f, 0.0f)));
  // Flip-locked: a start facing left (strictly between 90 and 270 degrees)
  // sees only x <= 0, any other start only x >= 0; straight up or down is
  // in both halves.
  struct Row {
    float start;
    bool left, right, up;
  };
  const Row rows[] = {
      {0.0f, false, true, true},    {90.0f, false, true, true}, {90.5f, true, false, true},
      {180.0f, true, false, true},  {269.5f, true, false, true}, {270.0f, false, true, true},
      {300.0f, false, true, true},
  };
  auto* inertial = unit->Data()->InertialState();
  ASSERT_NE(inertial, nullptr);
  inertial->SetIsFlipLocked(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    inertial->SetStartDirection(row.start);
    EXPECT_EQ(unit->IsInArc(Vector(-1.0f, 0.0f)), row.left);
    EXPECT_EQ(unit->IsInArc(Vector(1.0f, 0.0f)), row.right);
    EXPECT_EQ(unit->IsInArc(Vector(0.0f, 1.0f)), row.up);
  }
  inertial->SetIsFlipLocked(false);
  inertial->SetStartDirection(180.0f);
  EXPECT_TRUE(unit->IsInArc(Vector(1.0f, 0.0f)));
}

}  // namespace unit_impl_tests
