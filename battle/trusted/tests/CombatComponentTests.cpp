// The defense (damage pipeline, heals, lethal damage, revival, the
// cause-reconciled change) and the attack (critical hits, outgoing
// modifiers) on a unit of the trusted world.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

const PlayerRole kA(2, 0);
const PlayerRole kB(3, 0);

// Answers from one table, zero wherever a test sets nothing. Tests write the table first and then
// call UpdateProgress, which hands it to a component.
struct TestProgress final : ITrustedUnitProgress {
  float GetRPGProgressParam(RpgParameter p) const override { return Values[size_t(p)]; }
  float GetBaseValue(RpgParameter p) const override { return Values[size_t(p)]; }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
  float Values[size_t(RpgParameter::MAX)] = {};
};

// A cause equal to another of the same text.
class TestCause final : public ICause {
 public:
  explicit TestCause(int32_t key) : mKey(key) {}
  void WriteTo(JsonFactory::IJsonObject&) const override {}
  // Separate objects with the same key are the same cause, which the reconciliation test needs. A
  // cause of another type is unequal because the cast gives null.
  bool Equals(const ICause& other) const override {
    const auto* o = dynamic_cast<const TestCause*>(&other);
    return o != nullptr && o->mKey == mKey;
  }
  int32_t GetHashCode() const override { return mKey; }
  std::string ToString() const override { return "cause " + std::to_string(mKey); }
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }

 private:
  int32_t mKey;
};

// Plain pointers, copied freely. The fixture releases the set and both components; the unit comes
// from the rig and is not released with them.
struct Fighter {
  TrustedTestUnit* Unit;
  LogicSet* Set;
  TrustedUnitDefenseComponent* Defense;
  TrustedUnitAttackComponent* Attack;
};

// Two heroes on different teams with 100 health each: Target is the first added, Attacker the
// second. The rig is the first member, so it is destroyed last, after everything built on its
// world.
struct CombatFixture {
  TrustedWorldRig Rig;
  TestProgress Progress;
  std::vector<Fighter> Fighters;

  CombatFixture() {
    // Must be set before Add, which takes the maximum health from Progress.
    Progress.Values[size_t(RpgParameter::MaxHealth)] = 100.0f;
    Add(EntityId(5), kA);
    Add(EntityId(6), kB);
  }
  ~CombatFixture() {
    for (Fighter& f : Fighters) {
      // The set was given the parameters of both components, so its impacts are removed while the
      // components still exist.
      f.Set->RemoveAllImpacts();
      f.Defense->Release();
      f.Attack->Release();
      f.Set->Release();
    }
  }
  // The returned reference points into the vector, so a further Add can leave it dangling.
  Fighter& Add(EntityId id, PlayerRole role) {
    Fighter f;
    f.Unit = Rig.Spawn(id, role, UnitClassType::Hero, Geom2d::Vector(1, 1));
    f.Set = LogicSet::Construct(f.Unit, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    f.Defense = TrustedUnitDefenseComponent::Construct(f.Unit, f.Unit->Data()->HealthComponent(), f.Set,
                                                       f.Unit->Data()->UnitParams(), Rig.World.get(),
                                                       PassThroughWrappersFactoryTrusted::Instance());
    f.Attack = TrustedUnitAttackComponent::Construct(f.Unit, Rig.World.get());
    // Puts the parameters of both components into the set, which is how tests later reach them
    // through UnitParameters to take modifiers off.
    f.Set->AddUnitParamsFromProvider(*f.Defense);
    f.Set->AddUnitParamsFromProvider(*f.Attack);
    f.Defense->UpdateProgress(Progress);
    f.Attack->UpdateProgress(Progress);
    // Comes after UpdateProgress, which brings in the maximum; the unit then starts at full
    // health.
    f.Defense->SetMaxHealth();
    Fighters.push_back(f);
    return Fighters.back();
  }
  Fighter& Target() { return Fighters[0]; }
  Fighter& Attacker() { return Fighters[1]; }
  Shared::Battle::Common::UnitParamSetComponent& Flags(Fighter& f) {
    return *f.Unit->Data()->UnitParametersComponent();
  }
};

// Result is the signed change of the whole hit, Delta the part that got through the shield: a hit
// of 30 on a shield of 20 gives -30 and 10.
struct HitResult {
  int32_t Result;
  bool Catched, Absorbed;
  float Delta;
};

// The hit lands on Target whoever the caster is, and the caster may be null.
HitResult Hit(CombatFixture& fx, IUnitImpl* caster, float damage, ChangeHPMode mode,
              std::shared_ptr<const ICause> cause = nullptr) {
  HitResult r{};
  r.Result = fx.Target().Defense->ApplyDamage(cause, caster, true, false, ChangeHPType::Direct, mode, damage, r.Catched,
                                              r.Absorbed, r.Delta);
  return r;
}

constexpr float PEN = 9.0f;

TEST(DefenseTests, ResistancesByMode) {
  struct Case {
    const char* Name;
    float Armor, Resistance, Penetration;
    ChangeHPMode Mode;
    float Damage;
    float Expected;
  };
  // Magical damage depends on resistance minus penetration. At 100 above, 100 / (100 + 100) halves
  // it; at 9 below, the factor is 2 - 100 / 109, about 1.08, so damage grows. Armor is a fraction
  // taken off, capped at 0.99: uncapped, an armor of 5 would turn the damage negative.
  const Case cases[] = {
      // The rig's units answer a magic penetration of 9 (PEN).
      {"magical, resistance above penetration", 0.0f, 100.0f + PEN, 0.0f, ChangeHPMode::Magical, 100.0f, 50.0f},
      {"magical, penetration above resistance", 0.0f, 0.0f, 0.0f, ChangeHPMode::Magical, 100.0f,
       (2.0f - 100.0f / (PEN + 100.0f)) * 100.0f},
      {"magical, equal", 0.0f, PEN, 0.0f, ChangeHPMode::Magical, 100.0f, 100.0f},
      {"physical, armor 0.99", 0.99f, 0.0f, 0.0f, ChangeHPMode::Physical, 100.0f, (1.0f - 0.99f) * 100.0f},
      {"physical, armor capped", 5.0f, 0.0f, 0.0f, ChangeHPMode::Physical, 100.0f, (1.0f - 0.99f) * 100.0f},
      {"pure ignores all", 0.5f, 100.0f, 0.0f, ChangeHPMode::Pure, 100.0f, 100.0f},
      {"NaN damage gives 0", 0.0f, 0.0f, 0.0f, ChangeHPMode::Physical, std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const Case& c : cases) {
    CombatFixture fx;
    fx.Progress.Values[size_t(RpgParameter::Armor)] = c.Armor;
    fx.Progress.Values[size_t(RpgParameter::MagicResistance)] = c.Resistance;
    fx.Progress.Values[size_t(RpgParameter::MagicPenetration)] = c.Penetration;
    // The fixture already fed its components once, so the row's values have to be fed again to
    // count.
    fx.Target().Defense->UpdateProgress(fx.Progress);
    fx.Attacker().Attack->UpdateProgress(fx.Progress);
    const float got = fx.Target().Defense->IncomingDamage(fx.Attacker().Unit, true, false, ChangeHPType::Direct,
                                                          c.Mode, c.Damage);
    // A value differs from itself only when it is NaN. That row goes through a real hit, which
    // must change nothing.
    if (c.Mode == ChangeHPMode::Physical && c.Damage != c.Damage) {
      EXPECT_EQ(Hit(fx, fx.Attacker().Unit, c.Damage, c.Mode).Result, 0) << c.Name;
      EXPECT_EQ(fx.Target().Defense->Health(), 100) << c.Name;
    } else {
      EXPECT_FLOAT_EQ(got, c.Expected) << c.Name;
    }
  }
}

// The steps build on each other: health runs 100, 90, 60, 1 and then dead, so changing one step
// shifts the numbers of those after it.
TEST(DefenseTests, DamagePipeline) {
  CombatFixture fx;
  Fighter& t = fx.Target();
  // A shield of 20 takes the first 20 of a 30 hit.
  t.Defense->AddShield(ID<LogicImpact>(900), 20.0f);
  HitResult r = Hit(fx, fx.Attacker().Unit, 30.0f, ChangeHPMode::Pure);
  EXPECT_EQ(r.Result, -30);
  EXPECT_EQ(t.Defense->Health(), 90);
  EXPECT_FLOAT_EQ(r.Delta, 10.0f);
  EXPECT_TRUE(r.Absorbed);
  // Counts lost health, not the 20 that the shield took.
  EXPECT_EQ(t.Defense->TotalDamage(), -10);

  // Invulnerable: nothing from others, full damage from itself.
  fx.Flags(t).SetInvulnerable(true);
  EXPECT_EQ(Hit(fx, fx.Attacker().Unit, 30.0f, ChangeHPMode::Pure).Result, 0);
  EXPECT_EQ(Hit(fx, t.Unit, 30.0f, ChangeHPMode::Pure).Result, -30);
  EXPECT_EQ(t.Defense->Health(), 60);
  fx.Flags(t).SetInvulnerable(false);

  // Lethal damage is caught at 1 with the flag, kills without it.
  fx.Flags(t).SetCatchLetalDamage(true);
  r = Hit(fx, fx.Attacker().Unit, 500.0f, ChangeHPMode::Pure);
  EXPECT_TRUE(r.Catched);
  EXPECT_EQ(t.Defense->Health(), 1);
  EXPECT_TRUE(t.Unit->IsAlive());
  fx.Flags(t).SetCatchLetalDamage(false);
  // 1e30 doesn't fit in an int32, so this also checks that a huge hit still kills.
  r = Hit(fx, fx.Attacker().Unit, 1e30f, ChangeHPMode::Pure);
  EXPECT_FALSE(r.Catched);
  EXPECT_FALSE(t.Unit->Data()->HealthComponent()->IsAlive());
  // Dead: heals do nothing.
  EXPECT_EQ(t.Defense->Heal(nullptr, 50.0f, true), 0);
}

TEST(DefenseTests, HealsStealingAndModifiers) {
  CombatFixture fx;
  Fighter& t = fx.Target();
  Hit(fx, nullptr, 10.0f, ChangeHPMode::Pure);
  // Ten points are missing, so a heal of 50 gives 10, and the total below counts those 10.
  EXPECT_EQ(t.Defense->Heal(nullptr, 50.0f, true), 10);
  EXPECT_EQ(t.Defense->Health(), 100);
  EXPECT_EQ(t.Defense->TotalHeal(), 10);

  Testing::LogCapture log;
  EXPECT_EQ(t.Defense->Heal(nullptr, -5.0f, true), 0);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Heal delta should be positive value. Current value: -5"}));

  // Leaves 20, low enough that the maximum cuts none of the heals that follow: 31, 10, 10 and 5
  // end at 76.
  Hit(fx, nullptr, 80.0f, ChangeHPMode::Pure);
  t.Defense->SetHealAmplifier(ID<LogicImpact>(1), 20.0f, true);
  // The two reductions multiply. Added together they would make 100 percent and leave no heal at
  // all.
  t.Defense->SetHealReduction(ID<LogicImpact>(2), 50.0f, true);
  t.Defense->SetHealReduction(ID<LogicImpact>(3), 50.0f, true);
  // 100 x 1.2 x 0.5 x 0.5 is 30.000001 in floats, and heals round up.
  EXPECT_EQ(t.Defense->Heal(nullptr, 100.0f, true), 31);
  // With false the modifiers are left out, though all three are still set.
  EXPECT_EQ(t.Defense->Heal(nullptr, 10.0f, false), 10);

  // Life steal heals the attacker on physical attacks, never on a Dot.
  t.Defense->SetLifeStealModifier(ID<LogicImpact>(4), 0.5f, EntityId::Invalid);
  t.Defense->SetSpellVampModifier(ID<LogicImpact>(5), 0.25f, EntityId::Invalid);
  EXPECT_EQ(t.Defense->LifeSteal(), 0.5f);
  // 20 x 0.5 is 10, and 20 x 0.25 is 5 for the magical hit below: the heal modifiers still in
  // place don't scale stolen health. Physical stealing needs the last argument to be true, magical
  // does not, and pure damage gives nothing.
  EXPECT_EQ(t.Defense->HealByStealingHP(nullptr, 20.0f, ChangeHPMode::Physical, ChangeHPType::Direct, true), 10);
  EXPECT_EQ(t.Defense->HealByStealingHP(nullptr, 20.0f, ChangeHPMode::Physical, ChangeHPType::Dot, true), 0);
  EXPECT_EQ(t.Defense->HealByStealingHP(nullptr, 20.0f, ChangeHPMode::Physical, ChangeHPType::Direct, false), 0);
  EXPECT_EQ(t.Defense->HealByStealingHP(nullptr, 20.0f, ChangeHPMode::Magical, ChangeHPType::Direct, false), 5);
  EXPECT_EQ(t.Defense->HealByStealingHP(nullptr, 20.0f, ChangeHPMode::Pure, ChangeHPType::Direct, true), 0);
  for (IUnitParameter* p : t.Set->UnitParameters()) {
    for (int32_t i = 1; i <= 5; ++i) p->Remove(ID<LogicImpact>(i));
  }
}

TEST(DefenseTests, TheSameCauseCountsOnce) {
  struct Case {
    std::vector<int32_t> Deltas;
    std::vector<int32_t> HealthAfter;
    int32_t Collisions;
  };
  // One cause is used throughout a row. In the first, 40 is already taken when 60 arrives, so 20
  // more come off and 60 becomes 40. In the third, a heal arrives under the cause of a damage: it
  // is dropped and logged as a collision.
  const Case cases[] = {
      {{-40, -60}, {60, 40}, 0},
      {{-40, -40}, {60, 60}, 0},
      {{-40, 10}, {60, 60}, 1},
      // A third, larger delivery adds only its excess over the largest so far.
      {{-20, -40, -60}, {80, 60, 40}, 0},
      {{-20, -40, -30}, {80, 60, 60}, 0},
  };
  for (const Case& c : cases) {
    CombatFixture fx;
    Fighter& t = fx.Target();
    Testing::LogCapture log;
    for (size_t i = 0; i < c.Deltas.size(); ++i) {
      // A new object for each delivery, so the match rests on Equals and not on the pointer.
      t.Defense->ChangeHp(std::make_shared<TestCause>(77), c.Deltas[i],
                          t.Unit->Data()->HealthComponent()->GetGeneration());
      t.Defense->ProcessPostCorrect();
      EXPECT_EQ(t.Defense->Health(), c.HealthAfter[i]) << i;
    }
    int32_t collisions = 0;
    for (const std::string& line : log.Texts()) collisions += line == "Heal-Dmg p2p sync collision!" ? 1 : 0;
    EXPECT_EQ(collisions, c.Collisions);
  }
}

TEST(DefenseTests, MaximumReviveAndProgress) {
  CombatFixture fx;
  Fighter& t = fx.Target();
  // A higher maximum through the holder alone leaves health as it was.
  t.Defense->SetMaxHealthModifier(ID<LogicImpact>(1), 100.0f, false);
  EXPECT_EQ(t.Defense->MaxHealth(), 200);
  EXPECT_EQ(t.Defense->Health(), 100);
  for (IUnitParameter* p : t.Set->UnitParameters()) p->Remove(ID<LogicImpact>(1));
  EXPECT_EQ(t.Defense->MaxHealth(), 100);
  // Through progress the unit keeps its share.
  fx.Progress.Values[size_t(RpgParameter::MaxHealth)] = 200.0f;
  t.Defense->UpdateProgress(fx.Progress);
  EXPECT_EQ(t.Defense->Health(), 200);
  // A lower maximum clumps health down.
  t.Defense->SetMaxHealthModifier(ID<LogicImpact>(2), -50.0f, true);
  // With true the amount is a percentage: 200 less 50 percent is 100, while a flat 50 would leave
  // 150.
  EXPECT_EQ(t.Defense->MaxHealth(), 100);
  EXPECT_EQ(t.Defense->Health(), 100);
  for (IUnitParameter* p : t.Set->UnitParameters()) p->Remove(ID<LogicImpact>(2));

  // An odd maximum brings out the rounding: half of 101 is 50.5, and the revived unit starts at
  // 50.
  fx.Progress.Values[size_t(RpgParameter::MaxHealth)] = 101.0f;
  t.Defense->UpdateProgress(fx.Progress);
  struct Case {
    float Coeff;
    int32_t Start;
  };
  // A share of 0 or NaN still starts the unit at 1, and a share of 2.0 is held to the maximum.
  for (const Case c : {Case{0.5f, 50}, Case{0.0f, 1}, Case{2.0f, 101},
                       Case{std::numeric_limits<float>::quiet_NaN(), 1}}) {
    t.Defense->Kill();
    EXPECT_FALSE(t.Unit->Data()->HealthComponent()->IsAlive());
    t.Defense->Revive(c.Coeff);
    EXPECT_EQ(t.Defense->Health(), c.Start) << c.Coeff;
    EXPECT_EQ(t.Defense->TotalDamage(), 0);
  }
  // A living unit is set to the share, up or down.
  t.Defense->Revive(0.25f);
  // The NaN row left the unit alive at 1, so this raises it: 101 x 0.25 = 25.25, rounded down.
  EXPECT_EQ(t.Defense->Health(), 25);
}

TEST(DefenseTests, ModifiersThatNameTheOtherUnitSeeIt) {
  // Conditions on the other unit's id or class read it from the hit's
  // caster (incoming) or target (outgoing); others leave it unread.
  CombatFixture fx;
  // Added before the references below are taken, since growing the vector could move the fighters.
  // It shares the attacker's role and class, so its id is what tells the two apart.
  fx.Add(EntityId(7), kB);
  Fighter& t = fx.Target();
  Fighter& a = fx.Attacker();
  Fighter& third = fx.Fighters[2];
  Shared::Battle::Common::DamageModifyParams fromA, fromTowers, anyone;
  for (auto* p : {&fromA, &fromTowers, &anyone}) {
    p->DamageMode = ChangeHPMode::Physical;
    p->Affection = Shared::Battle::Common::AbilityAffection::Attack;
    // With a chance of 1 the entries apply to each matching hit, so the sums below are exact.
    p->Chance = 1.0f;
  }
  fromA.CasterOnly = true;
  fromTowers.ClassMask = Shared::Battle::Common::UnitClassValue(UnitClassType::Tower);
  DamageModifyData plusTen, plusFive, plusOne;
  plusTen.InitConstruct(a.Unit->Id(), 10.0f, &fromA);
  plusFive.InitConstruct(EntityId::Invalid, 5.0f, &fromTowers);
  plusOne.InitConstruct(EntityId::Invalid, 1.0f, &anyone);
  t.Defense->SetIncomingDamageAmplifier(ID<LogicImpact>(1), &plusOne, false);
  // Only the unconditioned entry: 20 + 1.
  EXPECT_EQ(Hit(fx, a.Unit, 20.0f, ChangeHPMode::Physical).Result, -21);
  t.Defense->SetIncomingDamageAmplifier(ID<LogicImpact>(2), &plusTen, false);
  t.Defense->SetIncomingDamageAmplifier(ID<LogicImpact>(3), &plusFive, false);
  // From a: 20 + 1 + 10 (a hero, no tower bonus); from the third: 20 + 1.
  EXPECT_EQ(Hit(fx, a.Unit, 20.0f, ChangeHPMode::Physical).Result, -31);
  EXPECT_EQ(Hit(fx, third.Unit, 20.0f, ChangeHPMode::Physical).Result, -21);
  // Outgoing: the entry names the target.
  DamageModifyData atT;
  atT.InitConstruct(t.Unit->Id(), 7.0f, &fromA);
  // Here the id is compared with the unit being hit: 10 + 7 = 17 against t, a plain 10 against the
  // third.
  a.Attack->SetOutgoingDamageAmplifier(ID<LogicImpact>(4), &atT, false);
  bool critical = false;
  EXPECT_EQ(a.Attack->OutgoingDamage(t.Unit, 10.0f, true, ChangeHPType::Direct, ChangeHPMode::Physical, false,
                                     critical),
            17.0f);
  EXPECT_EQ(a.Attack->OutgoingDamage(third.Unit, 10.0f, true, ChangeHPType::Direct, ChangeHPMode::Physical, false,
                                     critical),
            10.0f);
  // The entries were set from locals that are destroyed before fx, so they are taken off here and
  // not left for the fixture's teardown.
  for (Fighter* f : {&t, &a}) {
    for (IUnitParameter* p : f->Set->UnitParameters()) {
      for (int32_t i = 1; i <= 4; ++i) p->Remove(ID<LogicImpact>(i));
    }
  }
}

TEST(AttackTests, CriticalHitsAndOutgoingModifiers) {
  CombatFixture fx;
  Fighter& a = fx.Attacker();
  Fighter& t = fx.Target();
  bool critical = false;
  // No chance: no draw, no critical.
  Shared::Battle::Common::SubtractiveRandom mirror(42);
  // A draw made here would put the world's generator one step ahead of the mirror and fail the
  // comparison further down.
  EXPECT_EQ(a.Attack->OutgoingDamage(t.Unit, 10.0f, true, ChangeHPType::Direct, ChangeHPMode::Physical, false,
                                     critical),
            10.0f);
  // With a chance of 1 each draw succeeds, and 0.5 is the extra on a critical: 10 x 1.5 = 15.
  a.Attack->SetCriticalStrikeChanceModifier(ID<LogicImpact>(1), 1.0f);
  a.Attack->SetCriticalStrikeDamageModifier(ID<LogicImpact>(2), 0.5f);
  struct Case {
    bool IsAttack, Allow;
    ChangeHPMode Mode;
    bool Draws;
    float Expected;
  };
  // A physical hit can be critical if it is an attack or if the call allows it. Magical and pure
  // hits can't, even with both true.
  const Case cases[] = {
      {true, false, ChangeHPMode::Physical, true, 15.0f},
      {false, true, ChangeHPMode::Physical, true, 15.0f},
      {false, false, ChangeHPMode::Physical, false, 10.0f},
      {true, true, ChangeHPMode::Magical, false, 10.0f},
      {true, true, ChangeHPMode::Pure, false, 10.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.Attack->OutgoingDamage(t.Unit, 10.0f, c.IsAttack, ChangeHPType::Direct, c.Mode, c.Allow, critical),
              c.Expected);
    // One variable serves all the rows, so a row without a critical must write false over an
    // earlier true.
    EXPECT_EQ(critical, c.Draws);
    // Two of the five rows draw, and the mirror advances with them to stay level with the world's
    // generator.
    if (c.Draws) mirror.NextDouble();
  }
  // The world's generator moved exactly once per possible critical.
  EXPECT_EQ(fx.Rig.World->Random()->NextDouble(), mirror.NextDouble());

  Shared::Battle::Common::DamageModifyParams params;
  params.DamageMode = ChangeHPMode::Physical;
  params.Affection = Shared::Battle::Common::AbilityAffection::Attack;
  params.Chance = 1.0f;
  DamageModifyData cut;
  // The critical modifiers are still on, so the hit is 15 before the cut of 1000; the result stops
  // at 0 and doesn't turn negative.
  cut.InitConstruct(EntityId::Invalid, 1000.0f, &params);
  a.Attack->SetOutgoingDamageReduction(ID<LogicImpact>(3), &cut, false);
  EXPECT_EQ(a.Attack->OutgoingDamage(t.Unit, 10.0f, true, ChangeHPType::Direct, ChangeHPMode::Physical, false,
                                     critical),
            0.0f);
  for (IUnitParameter* p : a.Set->UnitParameters()) {
    for (int32_t i = 1; i <= 3; ++i) p->Remove(ID<LogicImpact>(i));
  }
  // The chance came from the modifier alone, so it falls back to 0 once that is removed.
  EXPECT_EQ(a.Attack->CriticalStrikeChance(), 0.0f);
}

}  // namespace
