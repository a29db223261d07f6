// Value and modifier records, the value evaluator records and the status
// filter: stored forms written by hand, records written back, cut records,
// damaged nested rune values, and the rules the records state for their
// readers (operand precedence, stack scaling, evolution, damage filter).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"

namespace {

using namespace AbilityDataTest;
using Testing::AbilityData::Rune;

void FillModifier(VariableModifierSData& m) {
  m.VariableId = VariableId(1);
  m.Operation = VariableModifyOperation::Add;
  m.Value = 10;
  m.FunctionId = CompiledFunctionId::Invalid;
  m.ValueProviderId = -1;
  m.SourceVariableId = VariableId(2);
}
constexpr const char* MODIFIER =
    "01 00 00 00 01 0A 00 00 00 00 00 00 80 FF FF FF FF 00 00 00 00 02 00 00 00";

void FillCalculator(FunctionParamCalculatorSData& c) {
  c.ParamId = 1;
  c.UnitProviderId = 2;
  c.FunctionId = CompiledFunctionId(3);
  c.IsConst = true;
}
constexpr const char* CALCULATOR = "01 00 00 00 02 00 00 00 03 00 00 00 01 00";

void FillDamageParams(DamageModifyParams& p) {
  p.ClassMask = UnitClassValue(UnitClassType::Hero);
  p.DamageMode = ChangeHPMode::Physical | ChangeHPMode::Magical;
  p.DamageType = ChangeHPType::Direct;
  p.Affection = AbilityAffection(3);
  p.CasterOnly = true;
  p.Chance = 0.5f;
  p.IsCritical = TriggerCheckFlag::True;
}
// ClassMask as Int32 first, then mode, type, affection, caster only,
// chance and the critical flag.
constexpr const char* DAMAGE_PARAMS = "01 00 00 00 03 01 03 01 00 00 00 3F 01";

void FillEvolving(ValueEvolutionSData& e) {
  e.Value = std::make_unique<FloatValueEvaluatorSData>();
  e.EvolutionMode = true;
  e.PositiveEvolution = Rune<BoolRuneStaticData>({true});
  e.Velocity = Rune<FloatRuneStaticData>({2.0f});
}

const std::vector<RecordCase>& Cases() {
  static const std::vector<RecordCase> cases = {
      Case<ConstantSData>("Constant",
                          [](ConstantSData& r) {
                            r.Value = Rune<FloatRuneStaticData>({1.5f});
                            r.Name = "c";
                          },
                          "01 02 00 00 C0 3F 00 02 63 00"),
      Case<VariableSData>("Variable", [](VariableSData& r) { r.Value = 7; }, "07 00 00 00 00"),
      Case<FunctionParamSData>("FunctionParamEmptyName", [](FunctionParamSData& r) { r.Name = ""; }, "01"),
      Case<FunctionParamCalculatorSData>("Calculator", FillCalculator, CALCULATOR),
      Case<FunctionParamsContextHolderSData>("CalculatorsWithAHole",
                                             [](FunctionParamsContextHolderSData& r) {
                                               r.ParamsData.emplace();
                                               r.ParamsData->push_back(std::make_unique<FunctionParamCalculatorSData>());
                                               FillCalculator(*r.ParamsData->back());
                                               r.ParamsData->push_back(nullptr);
                                             },
                                             std::string("03 01 ") + CALCULATOR + " 00"),
      Case<FunctionParamsContextHolderSData>("NoCalculators", [](FunctionParamsContextHolderSData&) {}, "00"),
      // Two Int32, the operation byte, then the nested rune value.
      Case<FloatValueEvaluatorSData>("FloatEvaluator",
                                     [](FloatValueEvaluatorSData& r) {
                                       r.UnitProviderId = 2;
                                       r.FunctionId = CompiledFunctionId(5);
                                       r.Operation = VariableModifyOperation::Add;
                                       r.Value = Rune<FloatRuneStaticData>({1.5f});
                                     },
                                     "02 00 00 00 05 00 00 00 01 01 02 00 00 C0 3F 00"),
      Case<IntValueEvaluatorSData>("IntEvaluatorDefaults", [](IntValueEvaluatorSData&) {},
                                   "FF FF FF FF FF FF FF FF 00 00"),
      Case<DeltaTimeValueEvaluatorSData>("DeltaTimeEvaluator",
                                         [](DeltaTimeValueEvaluatorSData& r) {
                                           r.Operation = VariableModifyOperation::Mult;
                                           r.Value = Rune<DeltaTimeRuneStaticData>({Shared::DeltaTime::FromMiliseconds(258)});
                                         },
                                         "FF FF FF FF FF FF FF FF 02 01 02 02 01 00 00 00"),
      // Constant: the evaluator, then only the cleared mode byte.
      Case<ValueEvolutionSData>("ConstantSize",
                                [](ValueEvolutionSData& r) { r.Value = std::make_unique<FloatValueEvaluatorSData>(); },
                                "01 FF FF FF FF FF FF FF FF 00 00 00"),
      Case<ValueEvolutionSData>("EvolvingSize", FillEvolving,
                                "01 FF FF FF FF FF FF FF FF 00 00 01 01 02 01 00 01 02 00 00 00 40 00 00"),
      Case<VariableModifierSData>("Modifier", FillModifier, MODIFIER),
      Case<VariableModifierImpactSData>("ModifierImpact",
                                        [](VariableModifierImpactSData& r) {
                                          r.ModifyData = std::make_unique<VariableModifierSData>();
                                          FillModifier(*r.ModifyData);
                                        },
                                        std::string("01 ") + MODIFIER),
      Case<VariableModifierActionSData>("ModifierActionWithoutData",
                                        [](VariableModifierActionSData& r) { r.Predicate = AlgorithmID(99, 1); },
                                        "63 01 00 00"),
      Case<ModifyValueContinuousSData>("Continuous",
                                       [](ModifyValueContinuousSData& r) {
                                         r.FunctionId = CompiledFunctionId(4);
                                         r.IsPercent = true;
                                         r.ModifyValueByStatusStack = 0.5f;
                                       },
                                       "04 00 00 00 01 00 00 00 3F"),
      // The class mask 0x0102 as an Int32 after the base fields.
      Case<ModifyValueByUnitClassSData>("ByUnitClass",
                                        [](ModifyValueByUnitClassSData& r) {
                                          r.FunctionId = CompiledFunctionId(4);
                                          r.ClassMask = UnitClassValue(UnitClassType::Minion | UnitClassType::Boss);
                                        },
                                        "04 00 00 00 00 00 00 00 00 02 01 00 00"),
      Case<SetValueInstantaneousSData>("Instantaneous",
                                       [](SetValueInstantaneousSData& r) { r.FunctionId = CompiledFunctionId(4); },
                                       "04 00 00 00 00"),
      Case<RpgParameterModifierSData>("RpgParameter",
                                      [](RpgParameterModifierSData& r) {
                                        r.IsPercent = true;
                                        r.FunctionId = CompiledFunctionId(6);
                                        r.RpgParameter = RpgParameter::Speed;
                                        r.ModifyValueByStatusStack = 1.0f;
                                      },
                                      "01 06 00 00 00 0E 00 00 80 3F"),
      Case<DamageModifyParams>("DamageParams", FillDamageParams, DAMAGE_PARAMS),
      // Influence last, after ModifyValueByStatusStack.
      Case<DamageModifySData>("DamageModify",
                              [](DamageModifySData& r) {
                                r.ModifyParams = std::make_unique<DamageModifyParams>();
                                FillDamageParams(*r.ModifyParams);
                                r.Influence = InfluenceType::Outgoing;
                                r.IsPercent = true;
                                r.ValueFunctionId = CompiledFunctionId(8);
                              },
                              std::string("01 ") + DAMAGE_PARAMS + " 01 08 00 00 00 00 00 00 00 01"),
      Case<HealModifySData>("HealModify",
                            [](HealModifySData& r) {
                              r.ValueFunctionId = CompiledFunctionId::Invalid;
                              r.ModifyValueByStatusStack = 2.0f;
                            },
                            "00 00 00 00 80 00 00 00 40"),
      Case<FloatParamSData>("FloatParam", [](FloatParamSData& r) { r.Value = 1.0f; }, "00 00 80 3F"),
      Case<IntParamSData>("IntParam", [](IntParamSData& r) { r.Value = -1; }, "FF FF FF FF"),
      Case<StatusCheckParamsData>("StatusFilter",
                                  [](StatusCheckParamsData& r) {
                                    r.NameIds = std::vector<uint16_t>{5, 0x0106};
                                    r.State = StatusState::Negative;
                                    r.Tags = 0x80000001u;
                                  },
                                  "03 05 00 06 01 02 01 00 00 80"),
      Case<StatusCheckParamsData>("StatusFilterEmptyNames", [](StatusCheckParamsData& r) { r.NameIds.emplace(); },
                                  "01 00 00 00 00 00"),
      Case<DDataCopySData>("DDataCopy",
                           [](DDataCopySData& r) {
                             r.DataStreamId = 3;
                             r.NeedClone = true;
                           },
                           "03 00 00 00 01"),
  };
  return cases;
}

TEST(ValueRecordStorage, StoredForms) { CheckStoredForms(Cases()); }
TEST(ValueRecordStorage, WrittenBackGivesTheSameBytes) { CheckRoundTrips(Cases()); }
TEST(ValueRecordStorage, ARecordCutAnywhereFailsItsRead) { CheckCuts(Cases()); }

// A float rune value with two influence runes and one influence value.
std::string UnequalInfluences() { return "01 02 00 00 80 3F 03 01 02 00 00 00 00 00 02 00 00 A0 40"; }

TEST(ValueRecordStorage, UnequalInfluenceArraysFailTheRecordThatHoldsThem) {
  std::vector<uint8_t> constant = Parse(UnequalInfluences() + " 02 63 00");
  EXPECT_EQ(ReadBack<ConstantSData>(constant), nullptr);
  // The same value with its second influence value: the record reads.
  std::vector<uint8_t> good = Parse("01 02 00 00 80 3F 03 01 02 00 00 00 00 00 03 00 00 A0 40 00 00 20 41 02 63 00");
  bool atEnd = false;
  auto back = ReadBack<ConstantSData>(good, &atEnd);
  ASSERT_TRUE(back);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back->Name, "c");
  // Inside an evaluator inside an evolving size.
  std::vector<uint8_t> evolving = Parse("01 FF FF FF FF FF FF FF FF 00 " + UnequalInfluences() + " 00");
  EXPECT_EQ(ReadBack<ValueEvolutionSData>(evolving), nullptr);
  std::vector<uint8_t> velocity = Parse("01 FF FF FF FF FF FF FF FF 00 00 01 00 " + UnequalInfluences() + " 00");
  EXPECT_EQ(ReadBack<ValueEvolutionSData>(velocity), nullptr);
}

TEST(ValueRecordStorage, ClearedEvolutionLeavesItsMembersAbsent) {
  ValueEvolutionSData evolving;
  FillEvolving(evolving);
  evolving.EvolutionMode = false;
  // Members held in memory are not written while the mode is clear.
  EXPECT_EQ(HexOf(evolving), "01 FF FF FF FF FF FF FF FF 00 00 00");
  auto back = ReadBack<ValueEvolutionSData>(RecordBytes(evolving));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->PositiveEvolution);
  EXPECT_FALSE(back->Velocity);
  EXPECT_FALSE(back->Acceleration);
  ValueEvolutionSData evolvingCtor(true);
  EXPECT_TRUE(evolvingCtor.EvolutionMode);
}

TEST(ValueRecords, OperandPrecedenceOfAVariableModification) {
  using Source = VariableModifierSData::OperandSource;
  struct Row {
    int32_t provider;
    CompiledFunctionId function;
    VariableId sourceVariable;
    Source expected;
  };
  const Row rows[] = {
      {3, CompiledFunctionId(1), VariableId(2), Source::ValueProvider},
      {0, CompiledFunctionId::Invalid, VariableId::Invalid, Source::ValueProvider},
      {-1, CompiledFunctionId(0), VariableId(2), Source::Function},
      {-1, CompiledFunctionId::Invalid, VariableId(0), Source::SourceVariable},
      {-1, CompiledFunctionId::Invalid, VariableId::Invalid, Source::Value},
  };
  for (const Row& row : rows) {
    VariableModifierSData m;
    m.ValueProviderId = row.provider;
    m.FunctionId = row.function;
    m.SourceVariableId = row.sourceVariable;
    EXPECT_EQ(m.Source(), row.expected) << row.provider;
  }
  struct Op {
    VariableModifyOperation op;
    int32_t variable, operand, expected;
  };
  const Op ops[] = {
      {VariableModifyOperation::Set, 5, 9, 9},
      {VariableModifyOperation::Add, 5, -9, -4},
      {VariableModifyOperation::Mult, 5, -3, -15},
      {VariableModifyOperation::Add, std::numeric_limits<int32_t>::max(), 1, std::numeric_limits<int32_t>::min()},
      {VariableModifyOperation::Mult, 0x10000, 0x10000, 0},
      {VariableModifyOperation(3), 5, 9, 5},
  };
  for (const Op& op : ops) {
    EXPECT_EQ(VariableModifierSData::Apply(op.op, op.variable, op.operand), op.expected) << int(op.op);
  }
}

TEST(ValueRecords, StackScaling) {
  struct Row {
    float amount, k;
    bool stackable;
    int32_t stacks;
    float expected;
  };
  const Row rows[] = {
      {10, 0.5f, true, 3, 20},   {10, 0.5f, true, 1, 10},       {10, 0.5f, false, 3, 10},
      {10, 0.5f, true, 0, 10},   {10, 0.000001f, true, 3, 10},  {10, -0.5f, true, 3, 0},
      {10, 0.00001f, true, 2, 10.0001f},
  };
  for (const Row& row : rows) {
    EXPECT_FLOAT_EQ(ScaleByStatusStack(row.amount, row.k, row.stackable, row.stacks), row.expected)
        << row.k << " " << row.stacks;
  }
}

TEST(ValueRecords, EvolvingSizes) {
  struct Row {
    float value;
    bool mode, positive;
    float velocity, acceleration, age, expected;
  };
  const Row rows[] = {
      {3, false, false, 10, 10, 2, 3},   // constant: the value whatever the age
      {3, true, false, 2, 0, 1.5f, 6},   // 3 + 2 * 1.5
      {3, true, false, 0, 4, 2, 11},     // 3 + 4 * 4 / 2
      {3, true, false, -4, 0, 2, -5},    // may go negative
      {3, true, true, -4, 0, 2, 0},      // floored at 0
      {3, true, true, -1, 0, 1, 2},
  };
  for (const Row& row : rows) {
    EXPECT_FLOAT_EQ(ValueEvolutionSData::At(row.value, row.mode, row.positive, row.velocity, row.acceleration, row.age),
                    row.expected);
  }
  EXPECT_EQ(ValueEvolutionSData::At(std::nanf(""), true, true, 0, 0, 1), 0.0f);
}

TEST(ValueRecords, DamageFilter) {
  DamageModifyParams p;
  p.DamageMode = ChangeHPMode::Physical;
  p.Affection = AbilityAffection::Attack;
  p.Chance = 1.0f;
  static constexpr UnitClassValue hero{UnitClassType::Hero}, tower{UnitClassType::Tower};
  struct Row {
    const char* name;
    std::function<void(DamageModifyParams&)> change;
    ChangeHPMode mode;
    bool critical, byAttack;
    ChangeHPType type;
    bool otherIsCaster;
    UnitClassValue other;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"plain", {}, ChangeHPMode::Physical, false, true, ChangeHPType::Direct, false, hero, true},
      {"mode outside", {}, ChangeHPMode::Magical, false, true, ChangeHPType::Direct, false, hero, false},
      {"spell not taken", {}, ChangeHPMode::Physical, false, false, ChangeHPType::Direct, false, hero, false},
      {"critical needed", [](DamageModifyParams& q) { q.IsCritical = TriggerCheckFlag::True; }, ChangeHPMode::Physical,
       false, true, ChangeHPType::Direct, false, hero, false},
      {"not critical needed", [](DamageModifyParams& q) { q.IsCritical = TriggerCheckFlag::False; },
       ChangeHPMode::Physical, false, true, ChangeHPType::Direct, false, hero, true},
      {"type shares a bit", [](DamageModifyParams& q) { q.DamageType = ChangeHPType::Dot | ChangeHPType::Hot; },
       ChangeHPMode::Physical, false, true, ChangeHPType::Dot, false, hero, true},
      {"type outside", [](DamageModifyParams& q) { q.DamageType = ChangeHPType::Dot; }, ChangeHPMode::Physical, false,
       true, ChangeHPType::Direct, false, hero, false},
      {"caster only, caster", [](DamageModifyParams& q) { q.CasterOnly = true; q.ClassMask = tower; },
       ChangeHPMode::Physical, false, true, ChangeHPType::Direct, true, hero, true},
      {"caster only, other", [](DamageModifyParams& q) { q.CasterOnly = true; }, ChangeHPMode::Physical, false, true,
       ChangeHPType::Direct, false, hero, false},
      {"class outside", [](DamageModifyParams& q) { q.ClassMask = tower; }, ChangeHPMode::Physical, false, true,
       ChangeHPType::Direct, false, hero, false},
      {"class inside", [](DamageModifyParams& q) { q.ClassMask = tower | hero; }, ChangeHPMode::Physical, false, true,
       ChangeHPType::Direct, false, hero, true},
  };
  for (const Row& row : rows) {
    DamageModifyParams q = p;
    if (row.change) row.change(q);
    EXPECT_EQ(q.Matches(row.mode, row.critical, row.byAttack, row.type, row.otherIsCaster, row.other), row.expected)
        << row.name;
  }
  EXPECT_FALSE(p.NeedsDraw());
  EXPECT_TRUE(p.PassesDraw(0.99f));
  p.Chance = 0.25f;
  EXPECT_TRUE(p.NeedsDraw());
  EXPECT_TRUE(p.PassesDraw(0.2f));
  EXPECT_FALSE(p.PassesDraw(0.25f));
}

TEST(ValueRecords, StatusFilterNames) {
  StatusCheckParamsData filter;
  EXPECT_FALSE(filter.HasName(0));
  EXPECT_FALSE(filter.HasNames());
  EXPECT_FALSE(filter.HasTags());
  filter.NameIds.emplace();
  EXPECT_FALSE(filter.HasNames());
  filter.NameIds = std::vector<uint16_t>{4, 8};
  filter.Tags = 2;
  EXPECT_TRUE(filter.HasNames());
  EXPECT_TRUE(filter.HasName(8));
  EXPECT_FALSE(filter.HasName(5));
  EXPECT_TRUE(filter.HasTags());
}

}  // namespace
