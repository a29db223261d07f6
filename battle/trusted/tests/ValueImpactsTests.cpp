// The modifier and value nodes built from their rows: the modifier logic
// impact each hands over with its cropped value, re-application when the
// status's stacks change, formula failures, and the instantaneous changes
// of resources, context variables and equipment.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/ValueImpacts.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace ImpactNodeTest;
using namespace TrustedTestNames;
using TrustedTest::Logged;

// The values are positions in FORMULAS, so the two lists must stay in the same order and length:
// k29 is 3 and picks "2.9". kFails picks "target", which the tests use as the formula that yields
// no number.
enum Fn : int32_t { k10 = 0, k150, kMinus150, k29, kMinus29, kFails };
const std::vector<std::string> FORMULAS = {"10", "150", "-150", "2.9", "-2.9", "target"};
const DeltaTime kLife(2000);

// Turns the position into the function id a record stores. The same number has to index the list
// handed to NodeRig, which is why each test builds its rig from FORMULAS.
CompiledFunctionId F(Fn fn) { return CompiledFunctionId(fn); }

// The row number decides what the record becomes: the same data gives an amplify node under 49 and
// a reduce node under 50. coeff is the stack scaling; at its default of 0 a stack change leaves
// the modifier alone.
AlgorithmID Damage(NodeRig& rig, int32_t row, Fn fn, bool percent, float coeff = 0.0f) {
  DamageModifySData record;
  record.ModifyParams = std::make_unique<DamageModifyParams>();
  record.Influence = InfluenceType::Outgoing;
  record.IsPercent = percent;
  record.ValueFunctionId = F(fn);
  record.ModifyValueByStatusStack = coeff;
  return rig.Add(row, record);
}

// As with damage, the row number picks the direction: 54 amplifies and 55 reduces. The sign of the
// formula does not, as the -150 case under 54 shows.
AlgorithmID Heal(NodeRig& rig, int32_t row, Fn fn, bool percent) {
  HealModifySData record;
  record.IsPercent = percent;
  record.ValueFunctionId = F(fn);
  return rig.Add(row, record);
}

// Expected cropping: the sign is dropped for damage and heal, so -150 becomes 150. A relative
// reduction is also capped, at 100 for damage and 90 for heal, while an absolute one keeps its
// 150. The parameter modifier keeps both sign and size.
TEST(ValueImpacts, EachModifierHandsOverItsLogicImpactWithItsCroppedValue) {
  NodeRig rig(FORMULAS);
  struct Case {
    const char* name;
    AlgorithmID row;
    ImpactType type;
    float value;
    bool relative;
  };
  RpgParameterModifierSData armor;
  armor.IsPercent = true;
  armor.FunctionId = F(kMinus150);
  armor.RpgParameter = RpgParameter::Armor;
  // Added ahead of the table because the table needs its id. The other rows are added while the
  // table is initialised, so every row is in place before Begin.
  const AlgorithmID armorRow = rig.Add(67, armor);
  const std::vector<Case> cases = {
      {"damage amplify", Damage(rig, 49, k10, true), ImpactType::DamageAmplify, 10.0f, true},
      {"damage amplify of -150", Damage(rig, 49, kMinus150, false), ImpactType::DamageAmplify, 150.0f, false},
      {"damage reduce of -150 percent", Damage(rig, 50, kMinus150, true), ImpactType::DamageReduce, 100.0f, true},
      {"damage reduce of 150", Damage(rig, 50, k150, false), ImpactType::DamageReduce, 150.0f, false},
      {"heal amplify of -150", Heal(rig, 54, kMinus150, false), ImpactType::HealAmplify, 150.0f, false},
      {"heal reduce of 150 percent", Heal(rig, 55, k150, true), ImpactType::HealReduce, 90.0f, true},
      {"heal reduce of 150", Heal(rig, 55, k150, false), ImpactType::HealReduce, 150.0f, false},
      {"armor of -150 percent", armorRow, ImpactType::RpgParameterModifier, -150.0f, true},
  };
  RegisterImpactKinds();
  rig.Begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* node = rig.Build<ContinuousImpact>(c.row);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Start(rig.Now(), kLife));
    // The set is searched by type and not by node, so a modifier left over from an earlier case of
    // the same type could be found here. The null check after Stop rules that out.
    LogicImpact* held = rig.TargetSet->LastImpactOfType(c.type);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(node->CurrentLogicImpact(), held);
    EXPECT_EQ(held->CasterId(), rig.Caster->Id());
    // The cast converts the node to its owner interface first, so that both sides of the
    // comparison are pointers of the same type.
    EXPECT_EQ(held->ImpactOwner(), static_cast<ILogicImpactOwner*>(node));
    if (auto* damage = dynamic_cast<DamageModifyImpact*>(held)) {
      EXPECT_EQ(damage->ModValue(), c.value);
      EXPECT_EQ(damage->Relative(), c.relative);
      EXPECT_EQ(damage->Influence(), InfluenceType::Outgoing);
      EXPECT_EQ(damage->AlgorithmId(), c.row) << "peers read the parameters again from this id";
    } else if (auto* heal = dynamic_cast<HealModifyImpact*>(held)) {
      EXPECT_EQ(heal->Value(), c.value);
      EXPECT_EQ(heal->Relative(), c.relative);
    } else {
      // A reference cast throws on a mismatch, so an impact of an unexpected class fails the test
      // instead of passing with nothing checked.
      auto& rpg = dynamic_cast<RpgParameterModifierImpact&>(*held);
      EXPECT_EQ(rpg.Value(), c.value) << "a parameter modifier is not cropped";
      EXPECT_EQ(rpg.GetRpgParameter(), RpgParameter::Armor);
    }
    node->Stop(rig.Now());
    EXPECT_EQ(rig.TargetSet->LastImpactOfType(c.type), nullptr);
  }
}

TEST(ValueImpacts, KillRewardModifiersCarryTheirClassMaskAndHearWhenTheSetEndsThem) {
  NodeRig rig(FORMULAS);
  ModifyValueByUnitClassSData record;
  record.FunctionId = F(k10);
  record.ClassMask = UnitClassValue(UnitClassType::Hero);
  const AlgorithmID experience = rig.Add(60, record);
  const AlgorithmID gold = rig.Add(61, record);
  RegisterImpactKinds();
  rig.Begin();
  // One record is used under two rows, so the row alone decides between the experience and the
  // gold modifier; value and mask must come out equal for both.
  for (auto [row, type] : {std::pair{experience, ImpactType::KillExpModifier}, std::pair{gold, ImpactType::KillGoldModifier}}) {
    SCOPED_TRACE(int32_t(type));
    Testing::LogCapture log;  // the test unit has no reward resources
    auto* node = rig.Build<ModifyValueByUnitClass>(row);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Start(rig.Now(), kLife));
    auto* held = dynamic_cast<ModifyValueByUnitClassImpact*>(rig.TargetSet->LastImpactOfType(type));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Value()->Value(), 10.0f);
    EXPECT_EQ(held->Value()->ClassMask(), UnitClassValue(UnitClassType::Hero));
    // Ended by the set (a dispel): the node forgets it and ends nothing of
    // another's at its stop.
    EXPECT_TRUE(rig.TargetSet->RemoveImpact(held->Id()));
    EXPECT_EQ(node->CurrentLogicImpact(), nullptr);
    node->Stop(rig.Now());
  }
}

// The expected values follow base * (1 + coeff * (stacks - 1)). With base 10 and coeff 0.5, stacks
// 1, 2 and 3 give 10, 15 and 20; with -0.5 they give 10, 5 and 0. With a maximum of 0 stacks the
// coefficient has no effect.
TEST(ValueImpacts, AStackChangeReplacesTheModifierWithTheStoredValueRescaled) {
  struct Case {
    float coeff;
    uint8_t maxStacks;
    std::vector<float> values;  // at 1 stack, then after each of two more
  };
  const std::vector<Case> cases = {
      {0.5f, 5, {10.0f, 15.0f, 20.0f}},
      {0.0f, 5, {10.0f, 10.0f, 10.0f}},
      {0.5f, 0, {10.0f, 10.0f, 10.0f}},  // a status that does not stack
      {-0.5f, 5, {10.0f, 5.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coeff);
    // Widened because a uint8_t would be printed as a character in the trace.
    SCOPED_TRACE(int32_t(c.maxStacks));
    // A new rig for each case, since the stacks added below would otherwise carry over into the
    // next one.
    NodeRig rig(FORMULAS);
    const AlgorithmID row = Damage(rig, 49, k10, false, c.coeff);
    RegisterImpactKinds();
    // A stacking status begins with one stack, so the first reading is the unscaled value; a
    // status without stacks begins with none.
    rig.Begin(c.maxStacks, c.maxStacks != 0 ? 1 : 0);
    auto* node = rig.Build<DamageModify>(row);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Start(rig.Now(), kLife));
    std::vector<float> seen;
    std::vector<LogicImpact*> held;
    for (int step = 0; step < 3; ++step) {
      // Step 0 reads the modifier as Start left it. The later steps add a stack and then tell the
      // node, which rescales in ActualizeStack.
      if (step > 0) {
        rig.AddStack();
        node->ActualizeStack();
      }
      held.push_back(rig.TargetSet->LastImpactOfType(ImpactType::DamageAmplify));
      ASSERT_NE(held.back(), nullptr);
      seen.push_back(dynamic_cast<DamageModifyImpact&>(*held.back()).ModValue());
      int32_t count = 0;
      // Counts the caster's modifiers of this type: a replacement that left the old one in the set
      // would give 2 here and apply both.
      for (LogicImpact* l : rig.TargetSet->ImpactsByCaster(ImpactType::DamageAmplify, rig.Caster->Id())) {
        (void)l;
        ++count;
      }
      EXPECT_EQ(count, 1) << "the old modifier went";
    }
    EXPECT_EQ(seen, c.values);
    // The node keeps the unscaled base, so each rescale starts from 10. Scaling the previous
    // result instead would give 15 * 2 = 30 at the third stack, not 20.
    EXPECT_EQ(node->Value(), 10.0f) << "the formula is not evaluated again";
    if (c.coeff == 0.0f) {
      // Only the addresses are compared. For the scaled cases the earlier entries of held point to
      // modifiers already replaced, so they must not be read.
      EXPECT_EQ(held[0], held[2]) << "no stack scaling leaves the modifier as it is";
    }
    node->Stop(rig.Now());
  }
}

// Covers the four kinds of modifier node: a failed formula must make Start return false, write the
// log line and leave the node holding no impact.
TEST(ValueImpacts, AFailingFormulaStartsNothing) {
  NodeRig rig(FORMULAS);
  const AlgorithmID damage = Damage(rig, 50, kFails, false);
  const AlgorithmID heal = Heal(rig, 54, kFails, false);
  RpgParameterModifierSData rpg;
  rpg.FunctionId = F(kFails);
  const AlgorithmID armor = rig.Add(67, rpg);
  ModifyValueByUnitClassSData kills;
  kills.FunctionId = F(kFails);
  const AlgorithmID gold = rig.Add(61, kills);
  RegisterImpactKinds();
  rig.Begin();
  for (AlgorithmID row : {damage, heal, armor, gold}) {
    SCOPED_TRACE(row.ToString());
    // Created inside the loop so that each node has to log its own failure; a message from an
    // earlier row cannot satisfy the check.
    Testing::LogCapture log;
    auto* node = rig.Build<ContinuousImpact>(row);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->Start(rig.Now(), kLife));
    EXPECT_TRUE(Logged(log, "Formula failed"));
    EXPECT_EQ(node->CurrentLogicImpact(), nullptr);
  }
}

// Truncation shows on the negative case: -2.9 changes the resource by -2, where rounding down
// would give -3. An unset resource type or a failed formula makes Apply return false and changes
// nothing.
TEST(ValueImpacts, AResourceChangeAddsTheValueTruncatedTowardZero) {
  NodeRig rig(FORMULAS);
  struct Case {
    Fn fn;
    UnitResourcesType type;
    bool ok;
    int32_t added;
  };
  const std::vector<Case> cases = {
      {k29, UnitResourcesType::Gold, true, 2},
      {kMinus29, UnitResourcesType::Experience, true, -2},
      {k10, UnitResourcesType::Unknown, false, 0},
      {kFails, UnitResourcesType::Gold, false, 0},
  };
  std::vector<AlgorithmID> rows;
  for (const Case& c : cases) {
    SetResourceValueSData record;
    record.FunctionId = F(c.fn);
    record.IsPercent = true;  // no say for a resource
    record.ResourceType = c.type;
    rows.push_back(rig.Add(88, record));
  }
  RegisterImpactKinds();
  rig.Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Testing::LogCapture log;
    // Adding 0 serves as a read. The value is taken again for each case because the target is
    // shared and keeps the changes of the earlier ones.
    const int32_t before = rig.Target->SetResourceValue(rig.Target->Id(), UnitResourcesType::Gold, 0, true, false);
    auto* node = rig.Build<InstantaneousImpact>(rows[i]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Apply(rig.Now()), cases[i].ok);
    EXPECT_EQ(rig.Target->SetResourceValue(rig.Target->Id(), UnitResourcesType::Gold, 0, true, false),
              before + cases[i].added);
    if (cases[i].type == UnitResourcesType::Unknown) {
      EXPECT_TRUE(Logged(log, "Resource type not set"));
    }
  }
  // The unaffectable check applies.
  rig.SetUnaffectable(rig.Target, true);
  // This row succeeded in the loop, so the refusal can only come from the flag just set.
  EXPECT_FALSE(rig.Build<InstantaneousImpact>(rows[0])->Apply(rig.Now()));
}

// Records what the unit's equipment is asked for.
struct RecordingEquipment final : ITrustedUnitMetaEquipmentComponent {
  std::vector<std::string> Calls;
  // Stores each call as "id primary select" with the flags as 0 or 1, so item 17 for the primary
  // slot without selection reads "17 1 0".
  void AddItem(int16_t itemId, bool primarySlot, bool selectSlot) override {
    Calls.push_back(std::to_string(itemId) + " " + std::to_string(int(primarySlot)) + " " + std::to_string(int(selectSlot)));
  }
  void RemoveItem(bool) override {}
  const std::vector<std::unique_ptr<Shared::Battle::Common::MetaRpgParam>>* GetMetaRpgParams() const override {
    return nullptr;
  }
};

TEST(ValueImpacts, AVariableChangesEvenOnAnUnaffectableTargetAndAnItemGoesToTheEquipment) {
  NodeRig rig(FORMULAS);
  VariableModifierImpactSData variable;
  variable.ModifyData = std::make_unique<VariableModifierSData>();
  variable.ModifyData->VariableId = Shared::Battle::Common::VariableId(0);
  variable.ModifyData->Operation = VariableModifyOperation::Add;
  variable.ModifyData->Value = 3;
  // With no provider, function or source variable set, the operand is the fixed Value, 3.
  variable.ModifyData->ValueProviderId = -1;
  variable.ModifyData->FunctionId = CompiledFunctionId::Invalid;
  variable.ModifyData->SourceVariableId = Shared::Battle::Common::VariableId::Invalid;
  const AlgorithmID add = rig.Add(96, variable);
  AddItemSData item;
  item.ItemId = 17;
  item.PrimarySlot = true;
  const AlgorithmID itemRow = rig.Add(86, item);
  RegisterImpactKinds();
  rig.Begin();
  ITrustedVariablesSet* variables = rig.Cast->DDataContext()->Variables();
  ASSERT_NE(variables, nullptr);
  // Starts at a number that differs from the expected 4, so a lookup that writes nothing cannot
  // pass.
  int32_t value = -1;
  variables->GetValue(Shared::Battle::Common::VariableId(0), value);
  EXPECT_EQ(value, 4);
  rig.SetUnaffectable(rig.Target, true);
  auto* node = rig.Build<InstantaneousImpact>(add);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->Apply(rig.Now()));
  // Applied twice on purpose: each call adds 3 again, taking the variable from 4 to 10, even
  // though the target is unaffectable.
  EXPECT_TRUE(node->Apply(rig.Now()));
  variables->GetValue(Shared::Battle::Common::VariableId(0), value);
  EXPECT_EQ(value, 10);

  RecordingEquipment equipment;
  // The target holds a plain pointer to this local object. It is declared after the rig and so
  // destroyed before it, which is why the pointer is cleared at the end of the test.
  rig.Target->MetaEquipmentStandIn = &equipment;
  auto* adder = rig.Build<InstantaneousImpact>(itemRow);
  EXPECT_FALSE(adder->Apply(rig.Now())) << "unaffectable";
  rig.SetUnaffectable(rig.Target, false);
  EXPECT_TRUE(adder->Apply(rig.Now()));
  // Exactly one entry also proves that the refused Apply never reached the equipment.
  EXPECT_EQ(equipment.Calls, std::vector<std::string>{"17 1 0"});
  rig.Target->MetaEquipmentStandIn = nullptr;
}

}  // namespace
