// The record kinds of the predicate, value, ability and algorithm
// families: each type id names its record class and data table.

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/common/abilitydata/ValueRecords.h"

namespace {

using namespace Shared::Battle::Common;

// One expected row of the type table. It holds a type_index because a type_info can be neither
// copied nor stored in a vector.
struct Kind {
  std::type_index type;
  int32_t dataTypeId;
  std::vector<int32_t> typeIds;
};

// T is named explicitly at each use, since it appears in no parameter; it serves only to take the
// typeid of the record class.
template <class T>
Kind Of(int32_t dataTypeId, std::vector<int32_t> typeIds) {
  return Kind{typeid(T), dataTypeId, std::move(typeIds)};
}

// Several type ids may share one class and one data table: ids 5 to 8 all make a
// CreateFatAlgorithmSData from table 22. Each id is looked up on its own, and failures print the
// id.
TEST(RecordKinds, EachTypeIdNamesItsClassAndTable) {
  const std::vector<Kind> kinds = {
      Of<BasicRangeAbilitySData>(12, {1, 2}),
      Of<SkillShotAbilitySData>(13, {3}),
      Of<CancelFatAlgorithmSData>(21, {4}),
      Of<CreateFatAlgorithmSData>(22, {5, 6, 7, 8}),
      Of<LogMessageSData>(24, {10}),
      Of<VariableModifierActionSData>(25, {11}),
      Of<AbilityMacroactionSData>(15, {12}),
      Of<ActionSetSData>(16, {14, 18, 25, 26}),
      Of<LifetimeControlledResourceActionSData>(27, {19, 20, 23, 24}),
      Of<ResourceActionSData>(28, {21}),
      Of<FxActionSData>(26, {22}),
      Of<DDataCopySData>(39, {38}),
      Of<FatAlgorithmContextSData>(44, {43}),
      Of<DamageModifySData>(52, {49, 50}),
      Of<HealModifySData>(55, {54, 55}),
      Of<ModifyValueByUnitClassSData>(57, {60, 61}),
      Of<RpgParameterModifierSData>(62, {67}),
      Of<VariableModifierImpactSData>(84, {96}),
      Of<DoublePredicateSData>(86, {97, 117}),
      Of<DistanceSData>(85, {98}),
      Of<RuneIsEnabledSData>(103, {99}),
      Of<VariableIsSData>(107, {100}),
      Of<FormulaPredicateSData>(87, {101}),
      Of<CircleGeomPredicateSData>(89, {102, 103}),
      Of<CircleSectorGeomPredicateSData>(90, {104, 105}),
      Of<HollowRectGeomPredicateSData>(91, {106, 107}),
      Of<RectGeomCollisionsPredicateSData>(92, {108, 109}),
      Of<RectGeomPredicateSData>(93, {110, 111}),
      Of<TorusGeomPredicateSData>(94, {112, 113}),
      Of<TrueGeomPredicateSData>(96, {114}),
      Of<MutualOrientationSData>(99, {115}),
      Of<SinglePredicateSData>(105, {116}),
      Of<PredicateSData>(102, {118}),
      Of<Predicate1SData>(100, {119, 121, 122, 123, 124, 125, 126, 127}),
      Of<IsCharacterRoleSData>(98, {120}),
      Of<ShapeStateSData>(104, {128}),
      Of<HasStatusSData>(97, {129}),
      Of<Predicate2SData>(101, {130, 131, 132, 133}),
      Of<LogicEventTriggerSData>(123, {150, 151, 152, 154, 155}),
      Of<ChangeHPTriggerSData>(122, {153}),
      Of<BaseEventTriggerSData>(121, {156, 158}),
      Of<TorusSectorGeomPredicateSData>(127, {159, 160}),
  };
  const StaticDataTypes& table = StaticDataTypes::Instance();
  for (const Kind& kind : kinds) {
    for (int32_t typeId : kind.typeIds) {
      const StaticDataType* row = table.Find(typeId);
      // The row is dereferenced next, so a missing id ends the test here instead of crashing it.
      // Later ids then go unchecked.
      ASSERT_NE(row, nullptr) << typeId;
      EXPECT_EQ(row->DataTypeId, kind.dataTypeId) << typeId;
      std::unique_ptr<StaticData> made = row->Make();
      ASSERT_NE(made, nullptr) << typeId;
      // typeid on the dereferenced pointer gives the class of the object actually made, not
      // StaticData, so a row that makes a base or sibling of the expected class fails. A null
      // pointer would raise bad_typeid, hence the check before it.
      EXPECT_EQ(std::type_index(typeid(*made)), kind.type) << typeId;
    }
  }
}

}  // namespace
