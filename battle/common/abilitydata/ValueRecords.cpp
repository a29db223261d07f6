/*
 * Reads and writes the value and modifier records of abilities, and holds the small calculations
 * that go with them. One Serialize serves both directions, with the serializer deciding whether a
 * field is read or written, so the order of the calls is the stored layout and can't be changed
 * without breaking existing data. Derived records run their base's Serialize first and then add
 * their own fields. The returned bool carries the outcome of base and nested records. The
 * registration function at the end ties the concrete classes to their data tables and type ids.
 */
#include "battle/common/abilitydata/ValueRecords.h"

#include <cmath>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/StaticDataTypes.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using StorageForms::AddNested;

bool ConstantSData::Serialize(IBinarySerializer& dst) {
  // The result is held, not returned at once, so Name is still passed through after a nested
  // failure.
  const bool ok = AddNested(dst, Value);
  dst.Add(Name);
  return ok;
}

bool VariableSData::Serialize(IBinarySerializer& dst) {
  dst.Add(Value);
  dst.Add(Name);
  return true;
}

bool FunctionParamSData::Serialize(IBinarySerializer& dst) {
  dst.Add(Name);
  return true;
}

bool FunctionParamCalculatorSData::Serialize(IBinarySerializer& dst) {
  dst.Add(ParamId);
  dst.Add(UnitProviderId);
  IdTypesExtensions::AddId(dst, FunctionId);
  dst.Add(IsConst);
  dst.Add(IsDefault);
  return true;
}

bool FunctionParamsContextHolderSData::Serialize(IBinarySerializer& dst) { return dst.Add(ParamsData); }

float ValueEvolutionSData::At(float value, bool evolutionMode, bool positiveEvolution, float velocity,
                              float acceleration, float ageSeconds) {
  // Without evolution the value is returned as it is; the floor at 0 does not apply, so a negative
  // value stays negative.
  if (!evolutionMode) return value;
  // With value 2, velocity 3 and acceleration -2, age 2 gives 2 + 6 - 4 = 4. Age 4 gives 2 + 12 -
  // 16 = -2, which becomes 0 if positiveEvolution is set.
  const float size = value + velocity * ageSeconds + acceleration * ageSeconds * ageSeconds / 2.0f;
  // NaN is not above 0 either: a broken value never passes as a size.
  if (positiveEvolution && !(size > 0.0f)) return 0.0f;
  return size;
}

bool ValueEvolutionSData::Serialize(IBinarySerializer& dst) {
  bool ok = AddNested(dst, Value);
  // Has to come before the test below: when reading, the branch depends on the flag just read.
  dst.Add(EvolutionMode);
  if (!EvolutionMode) {
    // A reader clears the three members so that a reused record keeps none from earlier data. A
    // writer leaves the object untouched and merely omits them.
    if (dst.isReader()) {
      PositiveEvolution.reset();
      Velocity.reset();
      Acceleration.reset();
    }
    return ok;
  }
  // The &= does not short-circuit, so the later members are still processed after one fails.
  ok &= AddNested(dst, PositiveEvolution);
  ok &= AddNested(dst, Velocity);
  ok &= AddNested(dst, Acceleration);
  return ok;
}

VariableModifierSData::OperandSource VariableModifierSData::Source() const {
  // ValueProviderId starts at 0, which already counts as a provider, so the other sources are
  // reached only when it is negative.
  if (ValueProviderId >= 0) return OperandSource::ValueProvider;
  if (FunctionId.IsValid()) return OperandSource::Function;
  if (SourceVariableId.IsValid()) return OperandSource::SourceVariable;
  return OperandSource::Value;
}

int32_t VariableModifierSData::Apply(VariableModifyOperation operation, int32_t variable, int32_t operand) {
  switch (operation) {
    case VariableModifyOperation::Set:
      return operand;
    case VariableModifyOperation::Add:
      // Unsigned arithmetic makes overflow wrap instead of being undefined: 2147483647 + 1 gives
      // -2147483648.
      return int32_t(uint32_t(variable) + uint32_t(operand));
    case VariableModifyOperation::Mult:
      return int32_t(uint32_t(variable) * uint32_t(operand));
  }
  return variable;
}

bool VariableModifierSData::Serialize(IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, VariableId);
  EnumTypesExtensions::AddEnumByte(dst, Operation);
  dst.Add(Value);
  IdTypesExtensions::AddId(dst, FunctionId);
  dst.Add(ValueProviderId);
  dst.Add(UnitProviderId);
  IdTypesExtensions::AddId(dst, SourceVariableId);
  return true;
}

bool VariableModifierImpactSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  ok &= AddNested(dst, ModifyData);
  return ok;
}

bool VariableModifierActionSData::Serialize(IBinarySerializer& dst) {
  bool ok = ActionSData::Serialize(dst);
  ok &= AddNested(dst, ModifyData);
  return ok;
}

float ScaleByStatusStack(float amount, float modifyValueByStatusStack, bool stackable, int32_t stackCount) {
  // The comparison is negated so that a NaN factor also returns the plain amount. Counts below 1
  // are caught here because (n - 1) would turn negative and reverse the effect of the factor.
  if (!stackable || stackCount < 1 || !(std::fabs(modifyValueByStatusStack) >= 0.00001f)) return amount;
  // The first stack adds nothing: amount 10 with factor 0.2 is 10 at one stack and 10 * (1 + 2 *
  // 0.2) = 14 at three. There is no floor, so factor -0.5 at four stacks gives -5.
  return amount * (1.0f + float(stackCount - 1) * modifyValueByStatusStack);
}

bool ModifyValueContinuousSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  dst.Add(IsPercent);
  dst.Add(ModifyValueByStatusStack);
  return ok;
}

bool ModifyValueByUnitClassSData::Serialize(IBinarySerializer& dst) {
  // The base writes the impact part, formula id, percent flag and stack factor; the class mask
  // follows them.
  bool ok = ModifyValueContinuousSData::Serialize(dst);
  StorageForms::AddClassAsInt32(dst, ClassMask);
  return ok;
}

bool SetValueInstantaneousSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  IdTypesExtensions::AddId(dst, FunctionId);
  dst.Add(IsPercent);
  return ok;
}

bool RpgParameterModifierSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  // The percent flag precedes the formula id here, the reverse of ModifyValueContinuousSData, so
  // the two layouts are not interchangeable.
  dst.Add(IsPercent);
  IdTypesExtensions::AddId(dst, FunctionId);
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, RpgParameter);
  dst.Add(ModifyValueByStatusStack);
  return ok;
}

// The conditions must all hold, and the cheap flag tests run before the class match. A true result
// still leaves Chance to the caller through PassesDraw: with Chance 0.25 a draw of 0.1 passes and
// one of 0.25 does not.
bool DamageModifyParams::Matches(ChangeHPMode mode, bool critical, bool byAttack, ChangeHPType type,
                                 bool otherIsCaster, UnitClassValue otherClass) const {
  if (!SharesBit(DamageMode, mode)) return false;
  if (!CheckFlag(IsCritical, critical)) return false;
  // A change has exactly one source, attack or spell; an Affection with both bits accepts either.
  const AbilityAffection source = byAttack ? AbilityAffection::Attack : AbilityAffection::Spell;
  if ((uint8_t(Affection) & uint8_t(source)) == 0) return false;
  // None lifts the restriction on the type; DamageMode above has no such exemption.
  if (DamageType != ChangeHPType::None && !SharesBit(DamageType, type)) return false;
  // Ends the check, so ClassMask is ignored whenever CasterOnly is set.
  if (CasterOnly) return otherIsCaster;
  return ClassMask == UnitClassValue::Unknown || ClassMask.Matches(otherClass, false);
}

bool DamageModifyParams::Serialize(IBinarySerializer& dst) {
  // The stored order differs from the order of declaration: the class mask comes first and
  // IsCritical last.
  StorageForms::AddClassAsInt32(dst, ClassMask);
  EnumTypesExtensions::AddEnumByte(dst, DamageMode);
  EnumTypesExtensions::AddEnumByte(dst, DamageType);
  EnumTypesExtensions::AddEnumByte(dst, Affection);
  dst.Add(CasterOnly);
  dst.Add(Chance);
  EnumTypesExtensions::AddEnumByte(dst, IsCritical);
  return true;
}

bool DamageModifySData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  ok &= AddNested(dst, ModifyParams);
  dst.Add(IsPercent);
  IdTypesExtensions::AddId(dst, ValueFunctionId);
  dst.Add(ModifyValueByStatusStack);
  // InfluenceType is a 32-bit enum narrowed to one byte, so a new member needs a value from 0 to
  // 255.
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, Influence);
  return ok;
}

bool HealModifySData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  dst.Add(IsPercent);
  IdTypesExtensions::AddId(dst, ValueFunctionId);
  dst.Add(ModifyValueByStatusStack);
  return ok;
}

bool FloatParamSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  dst.Add(Value);
  return ok;
}

bool IntParamSData::Serialize(IBinarySerializer& dst) {
  bool ok = ImpactSData::Serialize(dst);
  dst.Add(Value);
  return ok;
}

bool StatusCheckParamsData::HasName(uint16_t nameId) const {
  // An absent list matches no name, just like an empty one; HasNames tells a filter without names
  // from one that lacks this id.
  if (!NameIds) return false;
  for (uint16_t id : *NameIds) {
    if (id == nameId) return true;
  }
  return false;
}

bool StatusCheckParamsData::Serialize(IBinarySerializer& dst) {
  dst.Add(NameIds);
  EnumTypesExtensions::AddEnumByte(dst, State);
  dst.Add(Tags);
  return true;
}

bool DDataCopySData::Serialize(IBinarySerializer& dst) {
  bool ok = StaticData::Serialize(dst);
  dst.Add(DataStreamId);
  dst.Add(NeedClone);
  return ok;
}

// The record kinds of this family: class, data table, type ids.
void RegisterValueStaticDataTypes(StaticDataTypes& table) {
  using K = ValueRecordKind;
  // The first number is the data table and the ids in braces are the record kinds; they are
  // separate numberings, as kind 11 in table 25 shows.
  table.Add<VariableModifierActionSData>(25, {KindId(K::VariableModifierAction)});
  table.Add<DDataCopySData>(39, {KindId(K::DDataCopy)});
  // Both kinds share one class and layout. DamageModifySData declares no field for amplify or
  // reduce, so the type id has to carry that difference; the heal and kill reward entries below
  // work the same way.
  table.Add<DamageModifySData>(52, {KindId(K::DamageAmplify), KindId(K::DamageReduce)});
  table.Add<HealModifySData>(55, {KindId(K::HealAmplify), KindId(K::HealReduce)});
  table.Add<ModifyValueByUnitClassSData>(57, {KindId(K::KillExperienceModify), KindId(K::KillGoldModify)});
  table.Add<RpgParameterModifierSData>(62, {KindId(K::RpgParameterModifier)});
  table.Add<VariableModifierImpactSData>(84, {KindId(K::VariableModifierImpact)});
}

}  // namespace Shared::Battle::Common
