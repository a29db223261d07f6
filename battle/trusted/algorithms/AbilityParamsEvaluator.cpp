/*
 * Evaluates an ability's cooldown, range, constants and functions for one unit at a time.
 * Construct resolves the ability id to its record and fills the variable, parameter and function
 * sets, which need nothing but that record. SetContext then adds what depends on the unit: slot,
 * level and runes decide the range, the constants, the function context and, last, the cooldown.
 * GetFunction runs expressions against the context that SetContext left, and Collect empties the
 * object for reuse.
 */
#include "battle/trusted/algorithms/AbilityParamsEvaluator.h"

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "core/pools/ObjectPool.h"
#include "formula/core/Values.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

AbilityParamsEvaluator* AbilityParamsEvaluator::Construct(int32_t abilityId, IServerWorld* world) {
  StaticDataFactory& data = StaticDataFactory::Instance();
  AlgorithmID algorithmId;
  AlgorithmID contextId;
  if (!data.GetAbilityAlgorithmId(abilityId, algorithmId, contextId) || !algorithmId.IsValid()) {
    Log::e("Invalid abilityId {0}", abilityId);
    return nullptr;
  }
  std::shared_ptr<const Common::AbilitySData> record = data.GetSData<Common::AbilitySData>(algorithmId);
  if (!record) {
    Log::e("Can't get static data for abilityId {0}", abilityId);
    return nullptr;
  }
  // Allocated only after both look-ups have succeeded, so the failing paths above have no pooled
  // object to give back.
  AbilityParamsEvaluator* evaluator = Shared::ObjectPool<AbilityParamsEvaluator>::Allocate();
  evaluator->mAbilityId = abilityId;
  evaluator->mStaticData = record;
  evaluator->mWorld = world;
  evaluator->mFunctionContextTargetWrapper = UnitProviderWrapper::Create();
  evaluator->mCasterWrapper = UnitProviderWrapper::Create();
  evaluator->mVariableSet.InitConstruct(record->Variables);
  evaluator->mFunctionParamsSet.InitConstruct(record->FunctionParams);
  evaluator->mFunctionSet.InitConstruct(record, &record->Functions);
  return evaluator;
}

std::string AbilityParamsEvaluator::Name() const {
  const std::string* name = Common::ResourcesHelper::Instance().GetName(NameId());
  return name != nullptr ? *name : std::string();
}

void AbilityParamsEvaluator::SetContext(IUnitImpl* unit) {
  // Clearing first means that a null unit or a missing record leaves zero cooldown and range, not
  // the previous unit's numbers.
  ClearContext();
  if (unit == nullptr || !mStaticData) return;
  mCasterWrapper->SetUnit(unit);
  int32_t level = 0;
  Common::AbilitySlotType slotType = Common::AbilitySlotType::Invalid;
  Common::AbilitySlotId slotTypeId = Common::AbilitySlotId::Invalid;
  float cooldownModifier = 1.0f;
  Battle::IAbilitySet* abilitySet = unit->AbilitySet();
  // An ability the unit has no slot for is still evaluated: the level stays 0, the slot type and
  // id stay Invalid and the modifier stays 1.
  const Common::IAbilitySlotInfo* slot = abilitySet != nullptr ? abilitySet->FindAbilitySlot(mAbilityId) : nullptr;
  if (slot != nullptr) {
    slotType = slot->SlotType();
    slotTypeId = slot->SlotTypeId();
    level = slot->SlotLevel();
    // A locked slot that can be upgraded is evaluated at level 1, whatever level the slot reports;
    // other locked slots keep their own level.
    if (slot->IsLocked()) {
      auto* upgrades = dynamic_cast<ITrustedSlotUpgrades*>(unit->TrustedAbilitySet());
      if (upgrades != nullptr && upgrades->IsSlotUpgradable(slotType, slotTypeId)) level = 1;
    }
    cooldownModifier = slot->CooldownModificator();
  }
  const Battle::IActiveRunes* runes = unit->ActiveRunes();
  mRange = Common::ValueOf(mStaticData->Range, runes, level);
  mConstantsSet.InitConstruct(mStaticData->Constants, runes, level);
  // The context receives pointers to this object's own sets, so the constants have to be filled
  // for this unit before an expression runs.
  mFunctionContext.InitConstruct(mStaticData->NameId, mWorld, mCasterWrapper, &mVariableSet, &mConstantsSet,
                                 &mFunctionParamsSet, runes, slotType, slotTypeId, level,
                                 mFunctionContextTargetWrapper);
  DeltaTime cooldown = Common::ValueOf(mStaticData->CoolDown, runes, level);
  // A valid cooldown function replaces the data's value. It evaluates against the context, so it
  // can't move above the set-up. If it fails, the data's cooldown stays. A result of 8 seconds
  // with a slot modifier of 0.75 ends as 6 seconds.
  if (mStaticData->CoolDownFuncId.IsValid()) {
    float seconds = 0.0f;
    if (GetFunction(mFunctionSet.GetExpression(mStaticData->CoolDownFuncId), "CoolDown", seconds)) {
      cooldown = DeltaTime::FromSeconds(double(seconds));
    }
  }
  // Without a slot there is no modifier: the cooldown as the data gives it.
  mCooldown = cooldown * cooldownModifier;
}

// Resets only what SetContext filled; the variable, parameter and function sets come from the
// record and stay until Collect.
void AbilityParamsEvaluator::ClearContext() {
  mCooldown = DeltaTime::Zero();
  mRange = 0.0f;
  mConstantsSet.Clear();
  mFunctionContext.Clear();
  if (mCasterWrapper != nullptr) mCasterWrapper->SetUnit(nullptr);
}

bool AbilityParamsEvaluator::GetFunction(std::string_view name, float& value) {
  return GetFunction(mFunctionSet.GetExpression(name), name, value);
}

bool AbilityParamsEvaluator::GetFunction(Quill::Core::IExpression* expression, std::string_view name, float& value) {
  using Quill::Core::PlainValue;
  // Zeroed before the checks, so a false return leaves 0 and not the caller's old number.
  value = 0.0f;
  const std::string ability = Name();
  if (expression == nullptr) {
    Log::e("Cant get IExpression {0} ability \"{1}\"", name, ability);
    return false;
  }
  const Common::FormulaValue result = expression->Evaluate(&mFunctionContext);
  if (!result) {
    Log::e("Calculate expression error: return value is null. IExpression {0} ability \"{1}\"", name, ability);
    return false;
  }
  if (result->Type() == Quill::Core::Types::NaT) {
    Log::e("Calculate expression error: return value type is Core.Types.NaT. IExpression {0} ability \"{1}\"", name,
           ability);
    return false;
  }
  const PlainValue plain = result->Value();
  switch (plain.kind) {
    // All three kinds narrow to float, so large integers can lose their last digits: 16777217
    // comes out as 16777216.
    case PlainValue::Kind::Bool: value = plain.b ? 1.0f : 0.0f; return true;
    case PlainValue::Kind::Int: value = static_cast<float>(plain.i); return true;
    case PlainValue::Kind::Real: value = static_cast<float>(plain.d); return true;
    default:
      Log::e("Calculate expression error: can't convert value [{0}, {1}]. IExpression {2} ability \"{3}\"",
             result->ToString(), result->Type()->ToString(), name, ability);
      return false;
  }
}

void AbilityParamsEvaluator::Collect() {
  // Has to run while the wrappers are still held, since it detaches the unit through the caster
  // wrapper.
  ClearContext();
  mStaticData.reset();
  mWorld = nullptr;
  mAbilityId = -1;
  mVariableSet.Clear();
  mFunctionParamsSet.Clear();
  mFunctionSet.Clear();
  // Loops over the addresses of the two members, so that writing null clears the members
  // themselves and not copies of them.
  for (UnitProviderWrapper** wrapper : {&mFunctionContextTargetWrapper, &mCasterWrapper}) {
    if (*wrapper != nullptr) (*wrapper)->Release();
    *wrapper = nullptr;
  }
}

}  // namespace Shared::Battle::Trusted
