// Ability records: the ability with its lists, rune values, references
// and flag word (Flags and CastAnchor stored before Range), its two
// specialisations and its timed action sets. Stored forms written by hand;
// each record written back gives the same bytes; cut records fail.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/common/tests/RecordCases.h"
#include "core/bytes/ByteArray.h"

namespace {

using namespace AbilityDataTest;
using Shared::DeltaTime;
using Testing::AbilityData::Rune;

std::unique_ptr<CompiledFunctionData> Function(std::string name, std::vector<uint8_t> bytes) {
  auto function = std::make_unique<CompiledFunctionData>();
  // Read from its own stored form: the name, then the bytes behind their count.
  std::vector<uint8_t> form;
  {
    Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
    std::optional<std::string> n = name;
    writer.Add(n);
    writer.Add(bytes);
    form = writer.ToArray();
  }
  Reader reader(form);
  function->Serialize(*reader);
  return function;
}

void FillAbility(AbilitySData& a) {
  a.ActionList = std::vector<AlgorithmID>{{12, 1}};
  a.Constants.emplace();
  a.Constants->push_back(std::make_unique<ConstantSData>());
  a.Constants->back()->Name = "k";
  a.FunctionParams.emplace();
  a.Functions.emplace();
  a.Functions->push_back(Function("f", {1, 2}));
  a.RotateToTarget = Rune<BoolRuneStaticData>({true});
  a.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime::FromMiliseconds(1000)});
  a.CoolDownFuncId = CompiledFunctionId::Invalid;
  a.CastAnimation = 5;
  a.ResourceActions = AlgorithmID(14, 3);
  a.Triggers = AlgorithmID(14, 4);
  a.Flags = 0x211;
  a.CastAnchor = AbilityCastAnchor::ShoulderGrip;
  a.Range = Rune<FloatRuneStaticData>({7.5f});
}

// The head of a fat algorithm with every field clear.
constexpr const char* EMPTY_HEAD = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
constexpr const char* ABILITY =
    "02 0C 01 00 "              // ActionList
    "02 01 00 02 6B 00 "        // Constants: one, without a value
    "00 "                       // no Variables
    "01 "                       // FunctionParams empty
    "02 01 02 66 00 03 01 02 "  // Functions: "f" with its two bytes
    "00 00 00 01 02 01 00 "     // IsChanneling, CanMove, CanRotate absent; RotateToTarget
    "01 02 E8 03 00 00 00 "     // CoolDown
    "00 00 00 80 "              // no cooldown formula
    "05 00 00 "                 // CastAnimation; no CastDuration, LifeTime
    "0E 03 00 00 00 00 0E 04 00 "  // ResourceActions, no CanStartPredicate, Triggers
    "11 02 00 00 02 "           // Flags, CastAnchor
    "01 02 00 00 F0 40 00";     // Range last

std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += part + " ";
  return out;
}

void FillMacro(AbilityMacroactionSData& m) {
  m.Actions = std::vector<AlgorithmID>{{10, 1}};
  m.RunCount = Rune<IntRuneStaticData>({-1});
  m.Predicate = AlgorithmID(118, 1);
  m.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime::FromMiliseconds(100)});
  m.ConsumeSlotCastCount = Rune<IntRuneStaticData>({1});
}

const std::vector<RecordCase>& Cases() {
  static const std::vector<RecordCase> cases = {
      Case<AbilitySData>("Ability", FillAbility, Join({EMPTY_HEAD, ABILITY})),
      Case<AbilitySData>("EmptyAbility", [](AbilitySData&) {},
                         Join({EMPTY_HEAD, "00 00 00 00 00 "     // five absent lists
                                           "00 00 00 00 00 "     // five absent rune values
                                           "00 00 00 80 00 "     // no cooldown formula, CastAnimation
                                           "00 00 "              // CastDuration, LifeTime
                                           "00 00 00 00 00 00 00 00 00 "  // three references
                                           "00 00 00 00 00 00"})),  // Flags, CastAnchor, Range
      // Exactly what an AbilitySData stores.
      Case<BasicRangeAbilitySData>("BasicRange", FillAbility, Join({EMPTY_HEAD, ABILITY})),
      // One more nested value.
      Case<SkillShotAbilitySData>("SkillShot",
                                  [](SkillShotAbilitySData& r) {
                                    FillAbility(r);
                                    r.FixTargetByAim = Rune<BoolRuneStaticData>({false});
                                  },
                                  Join({EMPTY_HEAD, ABILITY, "01 02 00 00"})),
      Case<SkillShotAbilitySData>("SkillShotWithoutAim", FillAbility, Join({EMPTY_HEAD, ABILITY, "00"})),
      Case<AbilityMacroactionSData>("Macroaction", FillMacro,
                                    "02 0A 01 00 01 02 FF FF FF FF 00 76 01 00 01 02 64 00 00 00 00 00 "
                                    "01 02 01 00 00 00 00"),
      Case<AbilityMacroactionSData>("EmptyMacroaction", [](AbilityMacroactionSData&) {},
                                    "00 00 00 00 00 00 00 00"),
  };
  return cases;
}

TEST(AbilityRecordStorage, StoredForms) { CheckStoredForms(Cases()); }
TEST(AbilityRecordStorage, WrittenBackGivesTheSameBytes) { CheckRoundTrips(Cases()); }
TEST(AbilityRecordStorage, ARecordCutAnywhereFailsItsRead) { CheckCuts(Cases()); }

TEST(AbilityRecordStorage, ReadFieldsLandWhereTheyBelong) {
  AbilitySData ability;
  FillAbility(ability);
  auto back = ReadBack<AbilitySData>(RecordBytes(ability));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->CoolDownFuncId.IsValid());
  EXPECT_EQ(back->Flags, 0x211u);
  EXPECT_TRUE(back->IsFlag(AbilityFlags::Attack));
  EXPECT_TRUE(back->IsFlag(AbilityFlags::Passive));
  EXPECT_TRUE(back->IsFlag(AbilityFlags::IsDynamicCooldown));
  EXPECT_FALSE(back->IsFlag(AbilityFlags::SelfMove));
  EXPECT_EQ(back->CastAnchor, AbilityCastAnchor::ShoulderGrip);
  EXPECT_EQ(ValueOf(back->Range, nullptr, 3), 7.5f);
  EXPECT_EQ(ValueOf(back->CoolDown, nullptr, 0), DeltaTime::FromMiliseconds(1000));
  ASSERT_TRUE(back->Functions && back->Functions->size() == 1u);
  EXPECT_EQ((*back->Functions)[0]->Name(), "f");
  // 17 * 31 + 1, then * 31 + 2.
  EXPECT_EQ((*back->Functions)[0]->Hash(), 16370);
  EXPECT_FALSE(back->Variables.has_value());
  EXPECT_TRUE(back->FunctionParams && back->FunctionParams->empty());

  AbilityMacroactionSData macro;
  FillMacro(macro);
  auto macroBack = ReadBack<AbilityMacroactionSData>(RecordBytes(macro));
  ASSERT_TRUE(macroBack);
  EXPECT_EQ(ValueOf(macroBack->RunCount, nullptr, 0), -1);
  EXPECT_EQ(macroBack->Predicate, AlgorithmID(118, 1));
}

TEST(AbilityRecords, DisposeLetsGoOfEveryFormula) {
  AbilitySData ability;
  ability.Functions.emplace();
  ability.Functions->push_back(Function("a", {1}));
  ability.Functions->push_back(nullptr);
  ability.Functions->push_back(Function("b", {2, 3}));
  Shared::ByteArray* held = (*ability.Functions)[2]->GetBytes();
  ASSERT_NE(held, nullptr);
  ability.Dispose();
  EXPECT_EQ((*ability.Functions)[0]->GetBytes(), nullptr);
  EXPECT_EQ((*ability.Functions)[2]->GetBytes(), nullptr);
  // The caller's own reference outlives the record's.
  EXPECT_EQ(held->RefCount(), 1);
  held->Release();
  // Without formulas there is nothing to let go.
  AbilitySData none;
  none.Dispose();
}

}  // namespace
