// The speed component (bases from progress, clamps, the attack speed
// notifier, forces) and health regeneration once per server second.

#include <gtest/gtest.h>

#include <vector>

#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// Progress source whose figures a test sets straight into the two arrays, indexed by the
// parameter's enum value. Both arrays start at zero, so a parameter left alone reads as 0 through
// all three getters. The total is base plus buff: 8 and 1 under Speed make GetRPGProgressParam
// return 9.
struct TestProgress final : ITrustedUnitProgress {
  float GetRPGProgressParam(RpgParameter p) const override { return Base[size_t(p)] + Buff[size_t(p)]; }
  float GetBaseValue(RpgParameter p) const override { return Base[size_t(p)]; }
  float GetBuffValue(RpgParameter p) const override { return Buff[size_t(p)]; }
  float Base[size_t(RpgParameter::MAX)] = {};
  float Buff[size_t(RpgParameter::MAX)] = {};
};

// Gives the same step whatever the world, time or position, so a sum of forces can be checked
// exactly.
struct TestForce final : IForce {
  explicit TestForce(Geom2d::Vector step) : Step(step) {}
  Geom2d::Vector Delta(IServerWorld&, DeltaTime, Geom2d::Vector) override { return Step; }
  Geom2d::Vector Step;
};

TEST(SpeedComponentTests, BasesClampsNotifierAndForces) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
  TrustedUnitSpeedComponent* speed = TrustedUnitSpeedComponent::Construct(unit->Data()->SpeedComponent());
  UnitParameterList lists;
  speed->FillParameters(lists);
  EXPECT_EQ(lists.size(), 3u);
  int32_t notified = 0;
  speed->AddAttackSpeedNotifier([&] { ++notified; });

  TestProgress progress;
  progress.Base[size_t(RpgParameter::Speed)] = 8.0f;
  progress.Buff[size_t(RpgParameter::Speed)] = 1.0f;
  progress.Base[size_t(RpgParameter::AttackSpeed)] = 3.0f;
  // The speed total here is 9 and the attack speed 3, yet 12 and 2.5 are expected back: the
  // component does not pass progress through unchanged.
  speed->UpdateProgress(progress);
  EXPECT_EQ(speed->BaseSpeed(), 12.0f);
  EXPECT_EQ(speed->Speed(), 12.0f);
  EXPECT_EQ(speed->AttackSpeed(), 2.5f);
  EXPECT_EQ(notified, 1);
  speed->SetAttackSpeedModifier(ID<LogicImpact>(1), 10.0f);  // still 2.5, still raised
  EXPECT_EQ(speed->AttackSpeed(), 2.5f);
  // The value did not move between the two checks, so the notifier follows the setting of a
  // modifier and not a change in the result.
  EXPECT_EQ(notified, 2);

  speed->SetSpeedModifier(ID<LogicImpact>(2), -150.0f);
  EXPECT_EQ(speed->Speed(), TrustedUnitSpeedComponent::MIN_SPEED);
  // Impact 2 still outweighs this bonus, so the speed stays on the floor. Once impact 2 goes, the
  // 20 percent counts and gives 14.4.
  speed->SetSpeedModifier(ID<LogicImpact>(3), 20.0f);
  EXPECT_EQ(speed->Speed(), TrustedUnitSpeedComponent::MIN_SPEED);
  // The list lets an impact be taken off without knowing which parameter holds it.
  for (IUnitParameter* p : lists) p->Remove(ID<LogicImpact>(2));
  EXPECT_FLOAT_EQ(speed->Speed(), 12.0f * 1.2f);

  TestForce a(Geom2d::Vector(1, 0)), b(Geom2d::Vector(0, 2));
  EXPECT_FALSE(speed->HasActiveForces());
  // The forces are locals handed over by address, which is why both are removed before the test
  // ends.
  speed->SetForce(ID<LogicImpact>(4), &a);
  speed->SetForce(ID<LogicImpact>(5), &b);
  EXPECT_TRUE(speed->HasActiveForces());
  EXPECT_EQ(speed->GetForceDelta(*rig.World, DeltaTime::FromMiliseconds(50), Geom2d::Vector::Zero),
            Geom2d::Vector(1, 2));
  for (IUnitParameter* p : lists) p->Remove(ID<LogicImpact>(5));
  EXPECT_TRUE(speed->HasActiveForces());
  for (IUnitParameter* p : lists) p->Remove(ID<LogicImpact>(4));
  EXPECT_FALSE(speed->HasActiveForces());
  for (IUnitParameter* p : lists) {
    p->Remove(ID<LogicImpact>(1));
    p->Remove(ID<LogicImpact>(3));
  }
  speed->Release();
}

TEST(HealthRegenerationTests, OncePerServerSecond) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
  auto* full = rig.Spawn(EntityId(6), PlayerRole(3, 0), UnitClassType::Hero, Geom2d::Vector(2, 1));
  // The set is passed to the defense component, so it is made first and released last.
  LogicSet* set = LogicSet::Construct(unit, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  auto* defense = TrustedUnitDefenseComponent::Construct(unit, unit->Data()->HealthComponent(), set,
                                                        unit->Data()->UnitParams(), rig.World.get(),
                                                        PassThroughWrappersFactoryTrusted::Instance());
  TestProgress progress;
  progress.Base[size_t(RpgParameter::MaxHealth)] = 500.0f;
  progress.Base[size_t(RpgParameter::HealthRegeneration)] = 2.0f;
  defense->UpdateProgress(progress);
  defense->SetMaxHealth();
  // Leaves 400 of 500. The missing 100 points outlast the 50 ticks of the loop, so no gain is cut
  // short by the maximum.
  defense->ChangeHp(-100);
  unit->DefenseStandIn = defense;
  // The full unit answers the rig's fixed figures (0 of 0): never healed.

  HealthRegenerationSystem regen;
  std::vector<int32_t> healthByTick;
  std::vector<int32_t> passTicks;
  for (int32_t tick = 0; tick < 50; ++tick) {
    rig.Tick();
    // Read after the rig's tick, so healing done by the world itself stays out of the difference
    // and the passes of the local system are counted alone.
    const int32_t before = defense->Health();
    regen.Tick(*rig.World);
    if (defense->Health() != before) {
      EXPECT_EQ(defense->Health() - before, 10);
      passTicks.push_back(tick);
    }
  }
  ASSERT_GE(passTicks.size(), 2u);
  // Passes come with the first tick strictly later than a second after the
  // previous one: 21 ticks of 50 ms apart.
  EXPECT_EQ(passTicks[1] - passTicks[0], 21);
  (void)full;
  // The unit drops its pointer before the component behind it is released.
  unit->DefenseStandIn = nullptr;
  set->RemoveAllImpacts();
  defense->Release();
  set->Release();
}

TEST(HealthRegenerationTests, TheWorldHealsInItsScriptStep) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
  LogicSet* set = LogicSet::Construct(unit, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  auto* defense = TrustedUnitDefenseComponent::Construct(unit, unit->Data()->HealthComponent(), set,
                                                        unit->Data()->UnitParams(), rig.World.get(),
                                                        PassThroughWrappersFactoryTrusted::Instance());
  TestProgress progress;
  progress.Base[size_t(RpgParameter::MaxHealth)] = 500.0f;
  progress.Base[size_t(RpgParameter::HealthRegeneration)] = 2.0f;
  defense->UpdateProgress(progress);
  defense->SetMaxHealth();
  defense->ChangeHp(-30);
  unit->DefenseStandIn = defense;
  std::vector<int32_t> gains;
  // Three passes 21 ticks apart span 43 ticks, so 70 ticks leave room for the first one to arrive
  // late.
  for (int32_t tick = 0; tick < 70; ++tick) {
    // Taken before the rig's tick here, since the healing under test happens inside it.
    const int32_t before = defense->Health();
    rig.Tick();
    if (defense->Health() != before) gains.push_back(defense->Health() - before);
  }
  // 2 % of 500 a second, until full.
  EXPECT_EQ(gains, (std::vector<int32_t>{10, 10, 10}));
  EXPECT_EQ(defense->Health(), 500);
  unit->DefenseStandIn = nullptr;
  set->RemoveAllImpacts();
  defense->Release();
  set->Release();
}

}  // namespace
