// The trusted ability parts of a unit: the cooldown reduction and its
// clamps, the weapon slot selection, the upgrade progression of a hero's
// three upgradable slots (by hand and automatic, with the in-row rule),
// running counts and the autostart of passives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/TrustedAbilitySetComponent.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// The base is 1 for each parameter and the buff is non-zero for the cooldown reduction alone. A
// component that read the base or the total instead of the buff would therefore show up at once:
// the first case below expects 0.1, not 1.1.
struct BuffProgress final : ITrustedUnitProgress {
  float GetRPGProgressParam(RpgParameter p) const override { return GetBaseValue(p) + GetBuffValue(p); }
  float GetBaseValue(RpgParameter) const override { return 1.0f; }
  float GetBuffValue(RpgParameter p) const override { return p == RpgParameter::CooldownReduction ? Buff : 0.0f; }
  float Buff = 0.0f;
};

TEST(AbilityComponentTests, CooldownReductionClampsAndNotifies) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* ability = TrustedUnitAbilityComponent::Construct(unit);
  UnitParameterList params;
  ability->FillParameters(params);
  // The single parameter is the one that holds the modifiers; the loop below removes them through
  // params[0].
  ASSERT_EQ(params.size(), 1u);
  int32_t notified = 0;
  ability->AddCooldownReductionNotifier([&] { ++notified; });

  struct Case {
    const char* name;
    float buff;
    std::vector<float> modifiers;
    float expected;
  };
  // The buff and the modifiers are summed first and the sum is then held between 0 and 0.5: 0.2 +
  // 0.5 gives 0.7 and ends at 0.5, 0.1 - 0.3 gives -0.2 and ends at 0. NaN has its own case
  // because it compares false with both bounds, so a plain clamp could let it through.
  const std::vector<Case> cases = {
      {"buff alone", 0.1f, {}, 0.1f},
      {"buff and modifiers add", 0.1f, {0.2f, 0.1f}, 0.4f},
      {"a sum of 0.7 is capped at 0.5", 0.2f, {0.5f}, 0.5f},
      {"a sum of -0.2 is no reduction", 0.1f, {-0.3f}, 0.0f},
      {"NaN is no reduction", 0.0f, {std::nanf("")}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuffProgress progress;
    progress.Buff = c.buff;
    const int32_t before = notified;
    ability->UpdateProgress(progress);
    // Each modifier gets its own id so that they add up rather than replace one another; id ends
    // one past the last one used.
    int32_t id = 1;
    for (float m : c.modifiers) ability->SetCooldownReductionModifier(ID<LogicImpact>(id++), m);
    EXPECT_FLOAT_EQ(ability->CooldownReduction(), c.expected);
    // Only an increase is asked for, not an exact count, since a case makes one update plus one
    // call per modifier.
    EXPECT_GT(notified, before);
    // The unit's component is shared by all cases, so each one takes its modifiers off again;
    // otherwise 0.2 and 0.1 of the second case would leak into the third.
    for (int32_t i = 1; i < id; ++i) params[0]->Remove(ID<LogicImpact>(i));
  }
  EXPECT_FALSE(ability->IsLocked());
  ability->Lock(true);
  EXPECT_TRUE(ability->IsLocked());
  ability->Release();
  // A component constructed after a release must start afresh: the lock set just above may not
  // carry over to it.
  auto* again = TrustedUnitAbilityComponent::Construct(unit);
  EXPECT_FALSE(again->IsLocked());
  EXPECT_EQ(again->CooldownReduction(), 0.0f);
  again->Release();
}

TEST(SelectedActiveSlotTests, WeaponSlotSelection) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* core = unit->Data()->SelectedActiveSlot();
  auto* selected = TrustedUnitSelectedActiveSlotComponent::Construct(unit->Data(), core);
  selected->SetMainWeaponId(100);
  selected->SetSecondWeaponId(200);
  EXPECT_EQ(core->SelectedWeaponId(), 100);  // the secondary id is only stored

  selected->SelectNextActiveSlot();  // the secondary slot is not available yet
  EXPECT_EQ(core->SlotTypeId(), AbilitySlotId(0));
  EXPECT_FALSE(selected->SelectSecondarySlot());

  selected->SetSecondarySlotAvalible(true);
  selected->SelectNextActiveSlot();
  EXPECT_EQ(core->SlotTypeId(), AbilitySlotId(1));
  // The stored slot is the one that was left, so it swaps with the current one at each change: 0
  // is stored while 1 is selected, and 1 after the return to 0.
  EXPECT_EQ(core->StoredSlotTypeId(), AbilitySlotId(0));
  EXPECT_EQ(core->SelectedWeaponId(), 200);
  EXPECT_TRUE(selected->SelectSecondarySlot());  // already there
  EXPECT_EQ(core->SlotTypeId(), AbilitySlotId(1));
  // A new main weapon id does not touch the selected weapon while the secondary slot is active;
  // 101 shows only once the selection returns to slot 0.
  selected->SetMainWeaponId(101);
  EXPECT_EQ(core->SelectedWeaponId(), 200);
  selected->SelectNextActiveSlot();
  EXPECT_EQ(core->SlotTypeId(), AbilitySlotId(0));
  EXPECT_EQ(core->StoredSlotTypeId(), AbilitySlotId(1));
  EXPECT_EQ(core->SelectedWeaponId(), 101);
  selected->SelectSecondarySlot();
  selected->SelectPrimarySlot();
  EXPECT_EQ(core->SlotTypeId(), AbilitySlotId(0));
  selected->Release();
}

// A unit of the rig with four active slots (0 to 3) and one passive.
struct SetFixture {
  explicit SetFixture(UnitClassType classType, int32_t maxLevel, std::vector<int32_t> limits,
                      std::vector<int32_t> ultimate) {
    // The map settings are written before the unit is spawned and the set constructed, so whatever
    // either reads at that point is already in place.
    rig.Map.mMissionConstants.mHeroProgress.mMaxLevel = maxLevel;
    rig.Map.mAbilitySlotsSettings.SlotsLevels = std::move(limits);
    rig.Map.mAbilitySlotsSettings.UltimateAvailabilityLevels = std::move(ultimate);
    unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), classType, Vector(1, 1));
    core = unit->Data()->AbilitiesComponent();
    for (int8_t id = 0; id <= 3; ++id) {
      // Slot id n holds ability 10 + n, so slots 0 to 3 carry abilities 10 to 13.
      EXPECT_TRUE(core->SetSlotAbility(10 + id, AbilitySlotType::Active, AbilitySlotId(id), false, 0, 0, DeltaTime(),
                                       DeltaTime(), false, false, false, 0, 0, false));
    }
    speed = TrustedUnitSpeedComponent::Construct(unit->Data()->SpeedComponent());
    ability = TrustedUnitAbilityComponent::Construct(unit);
    // The set is given the speed and ability components, so it is constructed after them and
    // released before them in the destructor.
    set = TrustedAbilitySetComponent::Construct(unit, core, speed, ability, rig.World.get(),
                                                PassThroughWrappersFactoryTrusted::Instance());
  }
  ~SetFixture() {
    set->Release();
    ability->Release();
    speed->Release();
  }
  void SetLevel(int32_t level) {
    // Writing the level alone is not enough: UpdateProgress is what makes the set work out the
    // available upgrades again, so the level has to be in place first.
    unit->Data()->ProgressData()->SetLevel(level);
    set->UpdateProgress(progress);
  }
  // Reads the level from the core component, not from the set, so the tests see what the set has
  // written through. The slot info is not checked for null: id must be one of the slots 0 to 3
  // made by the constructor.
  int32_t CoreLevel(int8_t id) const { return core->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(id))->SlotLevel(); }
  bool HasUpgrade(int8_t id) const {
    return core->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(id))->HasSlotUpgrade();
  }
  // True only when the upgrade was really made, so a refusal can be checked without looking at the
  // history.
  bool Up(int8_t id) { return set->TryUpgradeAbilitySlot(AbilitySlotType::Active, AbilitySlotId(id)); }
  std::vector<int32_t> History() const {
    std::vector<int32_t> ids;
    for (AbilitySlotId id : set->UpgradeHistory()) ids.push_back(id.mId);
    return ids;
  }

  // Members are destroyed in reverse order, so the rig, declared first, outlives the rest. The raw
  // pointers below own nothing by themselves; the destructor releases the three components that
  // the constructor made.
  TrustedWorldRig rig;
  BuffProgress progress;
  Testing::Trusted::TrustedTestUnit* unit = nullptr;
  Shared::Battle::Common::AbilitySetComponent* core = nullptr;
  TrustedUnitSpeedComponent* speed = nullptr;
  TrustedUnitAbilityComponent* ability = nullptr;
  TrustedAbilitySetComponent* set = nullptr;
};

TEST(AbilitySetUpgradeTests, FirstLevelOpensTheTwoFirstSlots) {
  // The limits belong to slots 1, 2 and 3 in that order, and slot 3 gets its upgrades at hero
  // levels 2 and 4.
  SetFixture f(UnitClassType::Hero, 10, {5, 5, 3}, {2, 4});
  EXPECT_TRUE(f.set->CanUpgradeSlots());
  // Before the first progress update the upgradable slots stand at -1, unlike the 0 they keep on a
  // unit that cannot upgrade at all.
  for (int8_t id = 1; id <= 3; ++id) EXPECT_EQ(f.CoreLevel(id), -1) << int32_t(id);
  f.SetLevel(1);
  EXPECT_TRUE(f.HasUpgrade(1));
  EXPECT_TRUE(f.HasUpgrade(2));
  EXPECT_FALSE(f.HasUpgrade(3));  // the ultimate opens at level 2
  EXPECT_TRUE(f.set->HasAvailableUpgrades());
  EXPECT_FALSE(f.Up(3));
  EXPECT_TRUE(f.Up(2));
  EXPECT_EQ(f.CoreLevel(2), 1);
  // The one upgrade of level 1 is spent.
  EXPECT_FALSE(f.set->HasAvailableUpgrades());
  EXPECT_FALSE(f.Up(1));
  // Each hero level grants one upgrade, so level 2 brings a second one, and slot 3 opens at the
  // same time to take it.
  f.SetLevel(2);
  EXPECT_TRUE(f.HasUpgrade(3));
  EXPECT_TRUE(f.Up(3));
  EXPECT_EQ(f.History(), (std::vector<int32_t>{2, 3}));
  // Only slots 1 to 3 (and their synonyms) are upgradable, and only active ones.
  EXPECT_FALSE(f.set->IsSlotUpgradable(AbilitySlotType::Active, AbilitySlotId(0)));
  EXPECT_FALSE(f.set->IsSlotUpgradable(AbilitySlotType::Passive, AbilitySlotId(1)));
  EXPECT_FALSE(f.set->IsSlotUpgradable(AbilitySlotType::Active, AbilitySlotId(7)));
}

TEST(AbilitySetUpgradeTests, ThreeInARowLockTheSlotWhileAnotherCanGrow) {
  // The ultimate level 20 lies above the maximum of 10, so slot 3 never opens and the in-row rule
  // plays out between slots 1 and 2 alone.
  SetFixture f(UnitClassType::Hero, 10, {5, 5, 3}, {20});
  f.SetLevel(5);
  EXPECT_TRUE(f.Up(1));
  EXPECT_TRUE(f.Up(1));
  EXPECT_TRUE(f.Up(1));
  // Slot 1 stands at 3 of 5 and two upgrades are left, so only the row of three closes it; slot 2
  // can still grow.
  EXPECT_FALSE(f.HasUpgrade(1));
  EXPECT_TRUE(f.HasUpgrade(2));
  EXPECT_FALSE(f.Up(1));
  EXPECT_EQ(f.CoreLevel(1), 3);
  EXPECT_TRUE(f.Up(2));
  EXPECT_TRUE(f.HasUpgrade(1));  // the row is broken
  EXPECT_TRUE(f.Up(1));
  EXPECT_EQ(f.History(), (std::vector<int32_t>{1, 1, 1, 2, 1}));
  EXPECT_FALSE(f.set->HasAvailableUpgrades());  // five levels, five upgrades
}

TEST(AbilitySetUpgradeTests, TheOnlyGrowableSlotIsNeverLocked) {
  // Slot 2 is full after one upgrade and slot 3 has no availability levels, which leaves slot 1 as
  // the only one to grow.
  SetFixture f(UnitClassType::Hero, 10, {5, 1, 1}, {});
  f.SetLevel(5);
  EXPECT_TRUE(f.Up(2));
  EXPECT_FALSE(f.Up(2));  // at its limit
  EXPECT_FALSE(f.Up(3));  // never available
  // Four in a row pass the limit of three because no other slot could take the upgrade. With the
  // one spent on slot 2 they use up the five of level 5.
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(f.Up(1)) << i;
  EXPECT_EQ(f.CoreLevel(1), 4);
}

TEST(AbilitySetUpgradeTests, AutoUpgradeTriesTheUltimateFirstAndSpreads) {
  SetFixture f(UnitClassType::Hero, 10, {5, 5, 3}, {2});
  f.SetLevel(3);
  Testing::LogCapture log;
  // One call spends everything available: three upgrades at level 3, the ultimate first and then
  // slots 1 and 2.
  EXPECT_TRUE(f.set->AutoUpgrade());
  EXPECT_EQ(f.History(), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_FALSE(TrustedTest::Logged(log, "AutoUpgrade: Something wrong!!!"));
  EXPECT_FALSE(f.set->AutoUpgrade());  // nothing left
  // Two more levels bring two more upgrades, which go to slot 1 and then slot 2, so neither builds
  // up a row.
  f.SetLevel(5);
  EXPECT_TRUE(f.set->AutoUpgrade());
  // The ultimate has had its one upgrade; 1 and 2 take turns.
  EXPECT_EQ(f.History(), (std::vector<int32_t>{3, 1, 2, 1, 2}));
}

TEST(AbilitySetUpgradeTests, NoUpgradesWithoutAHeroOrSettings) {
  struct Case {
    const char* name;
    UnitClassType classType;
    std::vector<int32_t> limits;
  };
  // Either condition is enough to switch upgrades off: the minion has proper limits, and the hero
  // has none.
  for (const Case& c : std::vector<Case>{{"a minion", UnitClassType::Minion, {5, 5, 3}},
                                         {"settings without levels", UnitClassType::Hero, {}}}) {
    SCOPED_TRACE(c.name);
    SetFixture f(c.classType, 10, c.limits, {1});
    f.SetLevel(4);
    EXPECT_FALSE(f.set->CanUpgradeSlots());
    EXPECT_FALSE(f.set->HasAvailableUpgrades());
    for (int8_t id = 1; id <= 3; ++id) {
      // The slots stay at level 0 here, not at the -1 that marks an upgradable slot still waiting
      // for its first upgrade.
      EXPECT_EQ(f.CoreLevel(id), 0);
      EXPECT_FALSE(f.HasUpgrade(id));
    }
    EXPECT_FALSE(f.Up(1));
    EXPECT_FALSE(f.set->AutoUpgrade());
  }
}

// Takes ownership of each command pushed and releases it in Clear or on destruction. A pointer
// taken from Commands must not be used after Clear.
struct CollectingWriter final : CommandWriter {
  void Push(Shared::Battle::Common::Commands::CommandData* cmd) override { Commands.push_back(cmd); }
  ~CollectingWriter() override { Clear(); }
  void Clear() {
    for (auto* cmd : Commands) cmd->Release();
    Commands.clear();
  }
  std::vector<Shared::Battle::Common::Commands::CommandData*> Commands;
};

TEST(AbilitySetRunningTests, CountsAndPassiveAutostart) {
  SetFixture f(UnitClassType::Hero, 10, {5, 5, 3}, {2});
  // Not const, because SetSlotAbility writes the id it picked back into this variable; the lookups
  // below depend on the new value.
  AbilitySlotId passive = AbilitySlotId(9);
  ASSERT_TRUE(f.set->SetSlotAbility(77, AbilitySlotType::Passive, passive));
  EXPECT_NE(passive, AbilitySlotId(9));  // the set chose the id
  ASSERT_NE(f.core->GetSlotInfo(AbilitySlotType::Passive, passive), nullptr);
  EXPECT_EQ(f.core->GetSlotInfo(AbilitySlotType::Passive, passive)->AbilityId(), 77);

  CollectingWriter writer;
  f.set->AutostartPassiveByCooldown(writer);
  // Nothing of the passive is running yet, so exactly one cast command is written. The set only
  // asks for the cast; the working count changes through StartAbilityWork and CompleteAbility.
  ASSERT_EQ(writer.Commands.size(), 1u);
  auto* cast = dynamic_cast<Shared::Battle::Common::Commands::TryCastAbilityCommandData*>(writer.Commands[0]);
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->Caster(), EntityId(5));
  EXPECT_EQ(cast->SlotType(), AbilitySlotType::Passive);
  EXPECT_EQ(cast->SlotTypeId(), passive);
  writer.Clear();

  // Running: not started again; a completion too many keeps the count at 0.
  f.set->StartAbilityWork(AbilitySlotType::Passive, passive);
  f.set->StartAbilityWork(AbilitySlotType::Passive, passive);
  EXPECT_EQ(f.set->WorkingCount(AbilitySlotType::Passive, passive), 2);
  f.set->AutostartPassiveByCooldown(writer);
  EXPECT_TRUE(writer.Commands.empty());
  // Three completions against two starts: the count goes 2, 1, 0 and stays there. Were it to reach
  // -1, the next start would bring it only to 0 and a running passive would look idle.
  for (int32_t i = 0; i < 3; ++i) f.set->CompleteAbility(AbilitySlotType::Passive, passive);
  EXPECT_EQ(f.set->WorkingCount(AbilitySlotType::Passive, passive), 0);
  f.set->AutostartPassiveByCooldown(writer);
  EXPECT_EQ(writer.Commands.size(), 1u);
  writer.Clear();

  // A dead unit starts nothing.
  f.unit->Data()->HealthComponent()->Kill(0);
  // The count is 0 and the call just before did write a command, so the unit's death is the only
  // thing that holds the passive back now.
  f.set->AutostartPassiveByCooldown(writer);
  EXPECT_TRUE(writer.Commands.empty());

  // Slot types outside 1 to 5 have no list.
  Testing::LogCapture log;
  // 0 and 6 are the values just outside the range at either end; both calls are ignored with a
  // logged line that names the type and the unit.
  f.set->StartAbilityWork(AbilitySlotType::Invalid, AbilitySlotId(0));
  f.set->CompleteAbility(AbilitySlotType(6), AbilitySlotId(0));
  EXPECT_TRUE(TrustedTest::Logged(log, "Wrong ability slot type 0 from [id=5, descId=7]"));
  EXPECT_TRUE(TrustedTest::Logged(log, "Wrong ability slot type 6 from [id=5, descId=7]"));
}

TEST(AbilitySetRunningTests, CooldownFactorFollowsReductionAndToggle) {
  SetFixture f(UnitClassType::Hero, 10, {5, 5, 3}, {2});
  BuffProgress progress;
  progress.Buff = 0.25f;
  // The reduction is fed to the ability component directly, without going through the set; the
  // core still sees it when asked for the factor, 1 - 0.25 = 0.75.
  f.ability->UpdateProgress(progress);
  // The cooldown of a non-attack active slot shrinks by the reduction.
  auto* slot = f.core->GetAbilitySlot(AbilitySlotType::Active, AbilitySlotId(2), false);
  ASSERT_NE(slot, nullptr);
  EXPECT_FLOAT_EQ(f.core->CooldownModificator(*slot), 0.75f);
  EXPECT_FALSE(f.core->CooldownBlocked());
  // The block is a toggle, not a counter or a setter: the second call lifts what the first one
  // set.
  f.set->ToggleBlockCooldown();
  EXPECT_TRUE(f.core->CooldownBlocked());
  f.set->ToggleBlockCooldown();
  EXPECT_FALSE(f.core->CooldownBlocked());
}

}  // namespace
