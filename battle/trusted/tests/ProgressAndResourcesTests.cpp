// A unit's values before modifiers: base values by class from the growth
// description, merged buffs, the level-up event and client refreshes, the
// mission's scaling of non-heroes; and the resources component with its
// notices and kill-reward modifiers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// Growth of health (integer) and armor and speed (floats); nothing else.
struct GrowthParams final : Shared::Battle::Common::IInitRPGParams {
  using Int = const IntGrowParameter*;
  using Float = const FloatGrowParameter*;
  // The getters return pointers into this object, so it has to outlive the component that was
  // initialised with it. A null means no growth is described for that parameter, and its base
  // value is then 0.
  Int Health() const override { return &HealthGrowth; }
  Float HealthRegenerationBase() const override { return nullptr; }
  Float Armor() const override { return &ArmorGrowth; }
  Float MagicResistance() const override { return nullptr; }
  Float AttackDamage() const override { return &AttackGrowth; }
  Float ArmorPenetration() const override { return nullptr; }
  Float CriticalStrikeChanceBase() const override { return nullptr; }
  Float CriticalStrikeDamageBase() const override { return nullptr; }
  Float AttackSpeedBase() const override { return nullptr; }
  Float LifeStealBase() const override { return nullptr; }
  Float AbilityPower() const override { return nullptr; }
  Float MagicPenetration() const override { return nullptr; }
  Float SpellVampBase() const override { return nullptr; }
  Float TenacityBase() const override { return nullptr; }
  Float SpeedBase() const override { return &SpeedGrowth; }
  const Shared::Battle::Common::InitRPGCustomParams* CustomBase() const override { return nullptr; }
  // The first number is the base and the second the growth per generation: 1000 + 3 * 50 = 1150
  // for generation 3. The third enters none of the values expected in these tests.
  IntGrowParameter HealthGrowth{1000, 50, 7};
  FloatGrowParameter ArmorGrowth{100.0f, 3.0f, 20.0f};
  // With no growth the base stays 40, which keeps the mission scaling easy to follow: 40 * 1.25 =
  // 50.
  FloatGrowParameter AttackGrowth{40.0f, 0.0f, 0.0f};
  FloatGrowParameter SpeedGrowth{4.0f, 0.0f, 0.0f};
};

// Appends and leaves what the list already holds, so one list can be passed through several
// sources. The same buffs are given again at each collection.
struct ListSource final : IBuffSource {
  void CollectBuffs(std::vector<BuffDataRaw>& list) override {
    for (const BuffDataRaw& b : Buffs) list.push_back(b);
  }
  std::vector<BuffDataRaw> Buffs;
};

// Clients share one log by reference, so its order shows the order of the calls across clients.
// The value is read back from the component during the callback, which proves that the new sums
// are in place before clients are told. The cast cuts the fraction: 107.5 is logged as 107.
struct RecordingClient final : IProgressClient {
  RecordingClient(std::vector<std::string>& log, std::string name) : Log(log), Name(std::move(name)) {}
  void UpdateProgress(const ITrustedUnitProgress& progress) override {
    Log.push_back(Name + " " + std::to_string(int32_t(progress.GetRPGProgressParam(RpgParameter::Armor))));
  }
  std::vector<std::string>& Log;
  std::string Name;
};

TEST(ProgressComponentTests, BaseValuesByClass) {
  struct Case {
    const char* name;
    UnitClassType classType;
    int16_t generation;
    float health;
    float armor;
  };
  // At progress 0 a hero keeps its base; minions and neutrals grow with
  // their generation; other classes keep the base.
  const std::vector<Case> cases = {
      {"hero", UnitClassType::Hero, 3, 1000.0f, 100.0f},
      {"minion of generation 3", UnitClassType::Minion, 3, 1150.0f, 109.0f},
      {"neutral of generation 2", UnitClassType::Neutral, 2, 1100.0f, 106.0f},
      {"tower", UnitClassType::Tower, 3, 1000.0f, 100.0f},
  };
  GrowthParams growth;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world, so the same entity id can be used again.
    TrustedWorldRig rig;
    auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), c.classType, Vector(1, 1));
    auto* progress = TrustedUnitProgressComponent::Construct(unit, unit->Data()->ProgressData(), rig.World.get());
    // The arguments after the growth are the generation, the level and whether buffs apply.
    progress->InitRpgParams(&growth, c.generation, 1, true);
    EXPECT_EQ(progress->Generation(), c.generation);
    EXPECT_EQ(progress->Level(), 1);
    // Minion: 1000 + 3 * 50 = 1150 health and 100 + 3 * 3 = 109 armor. Neutral: 1000 + 2 * 50 =
    // 1100 and 100 + 2 * 3 = 106. The hero and the tower are also given generation 3 but stay at
    // 1000 and 100.
    EXPECT_FLOAT_EQ(progress->GetBaseValue(RpgParameter::MaxHealth), c.health);
    EXPECT_FLOAT_EQ(progress->GetBaseValue(RpgParameter::Armor), c.armor);
    // No growth described: 0.
    EXPECT_EQ(progress->GetBaseValue(RpgParameter::Tenacity), 0.0f);
    // Released inside the loop, before the world and the unit it was constructed with go away at
    // the end of the iteration.
    progress->Release();
  }
}

TEST(ProgressComponentTests, UnknownParametersLogAndGiveZero) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* progress = TrustedUnitProgressComponent::Construct(unit, unit->Data()->ProgressData(), rig.World.get());
  GrowthParams growth;
  // The growth is set up first, so a zero below comes from the unknown number and not from a
  // component without growth.
  progress->InitRpgParams(&growth, 0, 1, true);
  for (int32_t p : {12, 16, -1}) {
    // A fresh capture per number, so each one has to produce its own line.
    Testing::LogCapture log;
    EXPECT_EQ(progress->GetBaseValue(RpgParameter(p)), 0.0f);
    EXPECT_TRUE(TrustedTest::Logged(log, "Unknown parameter \"" + std::to_string(p) + "\"")) << p;
  }
  progress->Release();
}

TEST(ProgressComponentTests, BuffsMergeAndClientsRefreshInOrder) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* progress = TrustedUnitProgressComponent::Construct(unit, unit->Data()->ProgressData(), rig.World.get());
  GrowthParams growth;
  progress->InitRpgParams(&growth, 0, 1, true);
  ListSource first, second;
  first.Buffs = {BuffDataRaw(RpgParameter::Armor, 5.0f, false), BuffDataRaw(RpgParameter::Speed, 1.0f, false)};
  // The last argument marks a buff that depends on equip progress. Armor appears in both sources,
  // flat and flagged, to show that flat values add up while the flagged 10 adds nothing to the
  // 7.5.
  second.Buffs = {BuffDataRaw(RpgParameter::Armor, 2.5f, false), BuffDataRaw(RpgParameter::Armor, 10.0f, true)};
  progress->AddBuffSource(&first);
  progress->AddBuffSource(&second);
  std::vector<std::string> calls;
  RecordingClient a(calls, "a"), b(calls, "b");
  // The order of registration is the order expected in the log: a before b.
  progress->AddProgressClient(&a);
  progress->AddProgressClient(&b);

  // Registering sources alone is not relied on; this call gathers them, and the values below are
  // read after it.
  progress->UpdateBuffs();
  // 5 + 2.5 flat; the progress-flagged 10 counts at equip progress 0.
  EXPECT_FLOAT_EQ(progress->GetBuffValue(RpgParameter::Armor), 7.5f);
  EXPECT_FLOAT_EQ(progress->GetBuffValue(RpgParameter::Speed), 1.0f);
  // The base of 100 plus the merged 7.5.
  EXPECT_FLOAT_EQ(progress->GetRPGProgressParam(RpgParameter::Armor), 107.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a 107", "b 107"}));

  // Without buffs (a polymorphed unit) nothing is added, but clients refresh.
  progress->InitRpgParams(&growth, 0, 1, false);
  // Cleared after the second initialisation, so the log holds just the refreshes made by the next
  // update.
  calls.clear();
  progress->UpdateBuffs();
  // Both sources are still registered, so the zero comes from the flag passed to InitRpgParams and
  // not from missing buffs.
  EXPECT_EQ(progress->GetBuffValue(RpgParameter::Armor), 0.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a 100", "b 100"}));
  progress->Release();
}

TEST(ProgressComponentTests, LevelUpEventOnlyForTheLiving) {
  TrustedWorldRig rig;
  rig.Tick();
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* progress = TrustedUnitProgressComponent::Construct(unit, unit->Data()->ProgressData(), rig.World.get());
  std::vector<std::string> calls;
  RecordingClient a(calls, "a");
  progress->AddProgressClient(&a);
  auto& levelUps = rig.World->EventManager().GetEvents<Events::LevelUpEvent>();
  // Counted relative to this point, so level-up events raised earlier would not disturb the test.
  const int32_t before = levelUps.Count();
  // Raised directly on the core's progress data, to which the component has been listening since
  // Construct. No growth is initialised, so the test checks the number of client calls and not
  // their text.
  unit->Data()->ProgressData()->ProgressChanged.Invoke(2);
  EXPECT_EQ(levelUps.Count(), before + 1);
  EXPECT_EQ(progress->LevelReceiveTime(), rig.World->TickStart());
  EXPECT_EQ(calls.size(), 1u);

  // Death stops the event but not the refresh: below, the event count stays at one more than
  // before while the client calls go from 1 to 2.
  unit->Data()->HealthComponent()->Kill(0);
  ASSERT_FALSE(unit->IsAlive());
  unit->Data()->ProgressData()->ProgressChanged.Invoke(3);
  EXPECT_EQ(levelUps.Count(), before + 1);
  EXPECT_EQ(calls.size(), 2u);
  // The progress data belongs to the unit and lives on, so Release has to drop the subscription. A
  // handler left behind would run on a released component.
  progress->Release();
  // Released: the core's notification reaches nobody.
  unit->Data()->ProgressData()->ProgressChanged.Invoke(4);
  EXPECT_EQ(calls.size(), 2u);
}

TEST(MetaEquipmentTests, MissionScalingOfNonHeroes) {
  struct Case {
    const char* name;
    UnitClassType classType;
    float health;  // maximum health before modifiers
  };
  // A coefficient of 0.5 on base 1000 gives 1500; summons and heroes
  // (without player items) get nothing.
  const std::vector<Case> cases = {
      {"minion", UnitClassType::Minion, 1500.0f},
      {"tower", UnitClassType::Tower, 1500.0f},
      {"summoned minion", UnitClassType(int16_t(UnitClassType::Minion) | int16_t(UnitClassType::Summoned)), 1000.0f},
      {"hero", UnitClassType::Hero, 1000.0f},
  };
  GrowthParams growth;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrustedWorldRig rig;
    // The coefficients are in place before the unit is spawned and before Setup runs. Each is the
    // share added to the base: 1000 + 0.5 * 1000 = 1500 health and 40 + 0.25 * 40 = 50 attack.
    rig.Topology.SetMobHpCoef(0.5f);
    rig.Topology.SetMobAdCoef(0.25f);
    auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), c.classType, Vector(1, 1));
    auto* progress = TrustedUnitProgressComponent::Construct(unit, unit->Data()->ProgressData(), rig.World.get());
    progress->InitRpgParams(&growth, 0, 1, true);
    auto* meta = TrustedUnitMetaEquipmentComponent::Construct(unit->Data(), nullptr, nullptr, nullptr,
                                                              rig.World.get(), progress);
    // The component reaches the unit's values as one more buff source: Setup prepares its bonuses
    // and UpdateBuffs collects them, so a change needs both calls in that order.
    progress->AddBuffSource(meta);
    meta->Setup();
    progress->UpdateBuffs();
    EXPECT_FLOAT_EQ(progress->GetRPGProgressParam(RpgParameter::MaxHealth), c.health);
    // Health above the base stands for "this class is scaled"; the summon and the hero skip the
    // attack check.
    if (c.health > 1000.0f) {
      EXPECT_FLOAT_EQ(progress->GetRPGProgressParam(RpgParameter::AttackDamage), 50.0f);
    }
    // No player items were passed, so there is no list at all, as opposed to an empty one.
    EXPECT_EQ(meta->GetMetaRpgParams(), nullptr);
    // A second set-up does not stack.
    meta->Setup();
    // Bonuses kept from the first set-up would give 1000 + 500 + 500 = 2000 here instead of 1500.
    progress->UpdateBuffs();
    EXPECT_FLOAT_EQ(progress->GetRPGProgressParam(RpgParameter::MaxHealth), c.health);
    // Released in the reverse order of construction, so the progress component that meta was given
    // outlives it.
    meta->Release();
    progress->Release();
  }
}

TEST(MetaEquipmentTests, HeroBonusesFromPlayerItems) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* progress = TrustedUnitProgressComponent::Construct(unit, unit->Data()->ProgressData(), rig.World.get());
  GrowthParams growth;
  progress->InitRpgParams(&growth, 0, 1, true);
  auto items = std::make_shared<Shared::Battle::Common::PlayerItems>();
  // Both entries name the same parameter. They sum to 12 + 3 = 15 armor as a buff, while the list
  // of parameters keeps them apart with a size of 2.
  items->RpgParams.push_back(std::make_unique<Shared::Battle::Common::MetaRpgParam>(int16_t(1), 12.0f));
  items->RpgParams.push_back(std::make_unique<Shared::Battle::Common::MetaRpgParam>(int16_t(1), 3.0f));
  // A weapon the battle's item descriptions do not know is skipped.
  items->WeaponFirst = std::make_unique<Shared::Battle::Common::PlayerItem>(int16_t(999));
  auto* meta = TrustedUnitMetaEquipmentComponent::Construct(unit->Data(), items, nullptr, nullptr, rig.World.get(),
                                                            progress);
  progress->AddBuffSource(meta);
  // The unknown weapon must not stop the set-up: the bonuses from the parameters are still
  // expected.
  meta->Setup();
  progress->UpdateBuffs();
  EXPECT_FLOAT_EQ(progress->GetBuffValue(RpgParameter::Armor), 15.0f);
  ASSERT_NE(meta->GetMetaRpgParams(), nullptr);
  EXPECT_EQ(meta->GetMetaRpgParams()->size(), 2u);
  meta->AddItem(999, true, true);  // unknown: nothing
  meta->Release();
  progress->Release();
}

// A plain struct that each test creates as a local, so the destructor releases the component even
// when a failed assertion leaves the test early. The rig is declared first, so it exists when the
// constructor body runs and is destroyed after the component is released.
struct ResourceFixture {
  ResourceFixture() {
    unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
    resources = TrustedResourcesComponent::Construct(unit->Data()->ResourcesData(), rig.World.get());
  }
  ~ResourceFixture() { resources->Release(); }
  size_t Notices() const {
    size_t n = 0;
    // Each match adds 1, since a true comparison converts to 1. Sent holds names, so messages can
    // be counted here but their contents cannot be checked. The count runs from the start of the
    // test and is never reset.
    for (const std::string& name : rig.SharedPipe.Sent) n += name == typeid(Shared::Battle::Common::ChangeResource).name();
    return n;
  }
  // The shared transport names every message it is given.
  TrustedWorldRig rig{true};
  Testing::Trusted::TrustedTestUnit* unit = nullptr;
  TrustedResourcesComponent* resources = nullptr;
};

TEST(ResourcesComponentTests, SetValuesAndNotices) {
  ResourceFixture f;
  ASSERT_NE(f.resources->GetResource<Shared::Battle::Common::IGoldResource>(), nullptr);
  std::vector<std::pair<UnitResourcesType, int32_t>> relayed;
  f.resources->ResourcesChanged.Add([&](UnitResourcesType t, int32_t v) { relayed.emplace_back(t, v); });
  // The first flag chooses between setting and adding, the second asks for a notice. The call
  // returns the resulting value: set 100, add 50 for 150, then set 50 for 50.
  EXPECT_EQ(f.resources->SetResourceValue(EntityId::Invalid, UnitResourcesType::Gold, 100, false, false), 100);
  EXPECT_EQ(f.resources->SetResourceValue(EntityId::Invalid, UnitResourcesType::Gold, 50, true, false), 150);
  EXPECT_EQ(f.resources->SetResourceValue(EntityId::Invalid, UnitResourcesType::Gold, 50, false, false), 50);
  EXPECT_EQ(f.resources->GetResourceValue(UnitResourcesType::Gold), 50);
  ASSERT_FALSE(relayed.empty());
  // Looks at the last relayed pair, so the test does not depend on how many changes were relayed
  // before it.
  EXPECT_EQ(relayed.back(), std::make_pair(UnitResourcesType::Gold, 50));
  // No resource of that type: 0 and nothing changes.
  EXPECT_EQ(f.resources->SetResourceValue(EntityId::Invalid, UnitResourcesType::Unknown, 7, true, false), 0);
  // Both counts are taken after a tick, so a notice held back until then would be seen as well.
  f.rig.Tick();
  EXPECT_EQ(f.Notices(), 0u);
  // A notice asked for is sent, also for a type the unit lacks.
  f.resources->SetResourceValue(EntityId(6), UnitResourcesType::Gold, 5, true, true);
  f.resources->SetResourceValue(EntityId::Invalid, UnitResourcesType::Unknown, 5, true, true);
  f.rig.Tick();
  // One notice for the gold and one for the type the unit lacks; the earlier calls asked for none.
  EXPECT_EQ(f.Notices(), 2u);
  // 50 from the last set plus the 5 added with the notice.
  EXPECT_EQ(f.resources->GetResourceValue(UnitResourcesType::Gold), 55);
}

TEST(ResourcesComponentTests, KillModifiersByTargetClass) {
  ResourceFixture f;
  auto* core = f.resources->GetResource<Shared::Battle::Common::IGoldResource>();
  ASSERT_NE(core, nullptr);
  // The wrapper is built around the core's resource and does not replace it. AppendResource
  // returns the typed pointer when it accepts the wrapper and null when that type is already held.
  auto* gold = f.resources->AppendResource(TrustedGoldResource::Construct(f.rig.World.get(), core));
  ASSERT_NE(gold, nullptr);
  // One wrapper per type.
  EXPECT_EQ(f.resources->AppendResource(TrustedGoldResource::Construct(f.rig.World.get(), core)), nullptr);
  EXPECT_EQ(f.resources->GetTrustedResource<TrustedGoldResource>(), gold);
  EXPECT_EQ(f.resources->GetTrustedResource<TrustedExperienceResource>(), nullptr);
  EXPECT_EQ(gold->GetKillModifier(UnitClassValue(UnitClassType::Hero)), 0.0f);

  ModifyValueByUnitClassData heroOnly, any;
  // Values are given in percent and read back as fractions: 25 becomes 0.25. An entry for Unknown
  // applies whatever the target's class.
  heroOnly.InitConstruct(25.0f, UnitClassValue(UnitClassType::Hero));
  any.InitConstruct(10.0f, UnitClassValue::Unknown);
  gold->SetKillModifier(ID<LogicImpact>(1), &heroOnly);
  EXPECT_FLOAT_EQ(gold->GetKillModifier(UnitClassValue(UnitClassType::Hero)), 0.25f);
  EXPECT_EQ(gold->GetKillModifier(UnitClassValue(UnitClassType::Minion)), 0.0f);
  gold->SetKillModifier(ID<LogicImpact>(2), &any);
  // Entries of different impacts add up: 25% for heroes plus 10% for any class gives 0.35. The
  // minion matches just the second entry and gets 0.1.
  EXPECT_FLOAT_EQ(gold->GetKillModifier(UnitClassValue(UnitClassType::Hero)), 0.35f);
  EXPECT_FLOAT_EQ(gold->GetKillModifier(UnitClassValue(UnitClassType::Minion)), 0.1f);

  // The logic set removes an impact's entries through the listed parameters.
  UnitParameterList params;
  f.resources->FillParameters(params);
  // One wrapper was appended, so one parameter is listed. The assertion also guards the indexing
  // below.
  ASSERT_EQ(params.size(), 1u);
  params[0]->Remove(ID<LogicImpact>(1));
  params[0]->Remove(ID<LogicImpact>(2));
  // Compared exactly, so removing both entries has to give 0 itself and not a rounding remainder.
  EXPECT_EQ(gold->GetKillModifier(UnitClassValue(UnitClassType::Hero)), 0.0f);

  // The wrapper relays the core's value changes.
  int32_t seen = -1;
  gold->ValueChanged.Add([&](int32_t v) { seen = v; });
  // The value is set through the component and not the wrapper, so 33 can reach the callback only
  // by way of the core's change. The start value of -1 shows whether the callback ran.
  f.resources->SetResourceValue(EntityId::Invalid, UnitResourcesType::Gold, 33, false, false);
  EXPECT_EQ(seen, 33);
}

}  // namespace
