/*
 * Turns formula results and static data into changes on a unit, either for as long as an impact
 * lasts or once. The continuous impacts share one path: InitConstruct takes the static data and
 * creates a calculator, Start evaluates the formula into mValue and applies a logic impact, and
 * ActualizeStack applies it again from the same mValue when the status stack matters. The
 * instantaneous ones do their work in Apply and keep no computed value. Collect gives up what
 * InitConstruct acquired, so an impact has to be constructed anew before its next use.
 */
#include "battle/trusted/impacts/ValueImpacts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Common::RpgParameter;

namespace {

// A calculator for the id on the impact's context; an invalid id is logged
// by the calculator and fails at evaluation.
ExpressionCalculator* CalculatorFor(Impact& impact, Common::CompiledFunctionId functionId) {
  // The context is read from the impact itself, so callers run Impact::InitConstruct, which
  // receives the context provider, before they ask for a calculator. Without a context the result
  // is null.
  FatAlgorithmContext* context = impact.Context();
  return context != nullptr ? ExpressionCalculator::Create(*context, functionId) : nullptr;
}

}  // namespace

// --- damage modifiers ------------------------------------------------------------------------

void DamageModify::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                 IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                 IUnitProviderDData* targetProvider) {
  // The base has to be set up first, because CalculatorFor reads the context from this impact.
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  if (mSData != nullptr) mExpression = CalculatorFor(*this, mSData->ValueFunctionId);
}

bool DamageModify::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // The formula is evaluated once per start, and mValue keeps the result before stacks and
  // cropping. If evaluation fails, Start fails too and no logic impact is created.
  if (!EvaluateFormula(mExpression, mValue)) return false;
  ApplyImpact();
  return true;
}

void DamageModify::ActualizeStack() {
  // Does not evaluate the formula again: ApplyImpact rescales the stored mValue, so repeated stack
  // changes do not build on each other's results.
  if (mSData != nullptr && CanModifyValueByStack(mSData->ModifyValueByStatusStack)) ApplyImpact();
}

// Drops the sign, so a formula giving -25 and one giving 25 have the same effect. Whether damage
// rises or falls is decided by the derived class through the logic impact it constructs.
float DamageModify::CropValue(float value) { return std::fabs(value); }

void DamageModify::ApplyImpact() {
  const float coeff = mSData != nullptr ? mSData->ModifyValueByStatusStack : 0.0f;
  // The order matters: the value is scaled by the stacks first and cropped afterwards, so a limit
  // in CropValue holds for the stacked total and not just for the formula's result.
  TryApplyLogicImpact(GetDamageModifyImpact(CropValue(TryModifyValueByStack(mValue, coeff))));
}

// mValue is cleared along with the static data and the calculator, so that nothing from this run
// is left for the next one.
void DamageModify::Collect() {
  ContinuousImpact::Collect();
  mSData.reset();
  Free(mExpression);
  mValue = 0.0f;
}

LogicImpact* DamageAmplify::GetDamageModifyImpact(float value) {
  // Passing this makes the node the owner of the logic impact.
  return DamageAmplifyImpact::Construct(AffectorId(), Target(), AlgorithmId(), mSData->Influence,
                                        mSData->ModifyParams.get(), value, mSData->IsPercent, this);
}

// Limits a percentage to 100 after the sign is dropped: -130 becomes 100 when IsPercent is set,
// but 130 when the value is flat, since flat values have no upper limit here.
float DamageReduce::CropValue(float value) {
  const float v = std::fabs(value);
  return mSData != nullptr && mSData->IsPercent ? std::min(100.0f, v) : v;
}

LogicImpact* DamageReduce::GetDamageModifyImpact(float value) {
  return DamageReduceImpact::Construct(AffectorId(), Target(), AlgorithmId(), mSData->Influence,
                                       mSData->ModifyParams.get(), value, mSData->IsPercent, this);
}

// --- heal modifiers --------------------------------------------------------------------------

void HealModify::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                               IStatusInfo* status, IUnitProviderDData* affectorProvider,
                               IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // Without static data no calculator is created, as the function id comes from there.
  if (mSData != nullptr) mExpression = CalculatorFor(*this, mSData->ValueFunctionId);
}

bool HealModify::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // As with damage, mValue holds the unscaled result, which later stack changes start from.
  if (!EvaluateFormula(mExpression, mValue)) return false;
  ApplyImpact();
  return true;
}

void HealModify::ActualizeStack() {
  if (mSData != nullptr && CanModifyValueByStack(mSData->ModifyValueByStatusStack)) ApplyImpact();
}

// Only the size of the value counts; HealAmplify and HealReduce supply the direction.
float HealModify::CropValue(float value) { return std::fabs(value); }

void HealModify::ApplyImpact() {
  const float coeff = mSData != nullptr ? mSData->ModifyValueByStatusStack : 0.0f;
  // Cropping comes last here as well, so stacks cannot lift a percentage past the limit set by
  // HealReduce.
  TryApplyLogicImpact(GetHealModifyImpact(CropValue(TryModifyValueByStack(mValue, coeff))));
}

void HealModify::Collect() {
  ContinuousImpact::Collect();
  mSData.reset();
  Free(mExpression);
  mValue = 0.0f;
}

LogicImpact* HealAmplify::GetHealModifyImpact(float value) {
  // Unlike the damage impacts, the heal impacts are given no algorithm id, influence or modify
  // parameters; the value and its percent flag are all that is taken from the node's data.
  return HealAmplifyImpact::Construct(AffectorId(), Target(), value, mSData->IsPercent, this);
}

// The percentage limit is 90, lower than the 100 of DamageReduce: a stacked -95 becomes 90 with
// IsPercent set and 95 without it.
float HealReduce::CropValue(float value) {
  const float v = std::fabs(value);
  return mSData != nullptr && mSData->IsPercent ? std::min(90.0f, v) : v;
}

LogicImpact* HealReduce::GetHealModifyImpact(float value) {
  return HealReduceImpact::Construct(AffectorId(), Target(), value, mSData->IsPercent, this);
}

// --- modifiers by unit class -----------------------------------------------------------------

void ModifyValueContinuous::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                          IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                          IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // The calculator comes from FunctionId here, where the damage and heal modifiers use
  // ValueFunctionId.
  if (mSData != nullptr) mExpression = CalculatorFor(*this, mSData->FunctionId);
}

bool ModifyValueContinuous::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // A failed formula stops the start before any logic impact is built.
  if (!EvaluateFormula(mExpression, mValue)) return false;
  ApplyImpact();
  return true;
}

void ModifyValueContinuous::ActualizeStack() {
  if (mSData != nullptr && CanModifyValueByStack(mSData->ModifyValueByStatusStack)) ApplyImpact();
}

void ModifyValueContinuous::ApplyImpact() {
  const float coeff = mSData != nullptr ? mSData->ModifyValueByStatusStack : 0.0f;
  // There is no cropping on this path, so the sign survives: a formula result of -20 reaches
  // CreateImpact as a negative value unless the stack scaling changes it.
  TryApplyLogicImpact(CreateImpact(TryModifyValueByStack(mValue, coeff)));
}

void ModifyValueContinuous::Collect() {
  ContinuousImpact::Collect();
  mSData.reset();
  Free(mExpression);
  mValue = 0.0f;
}

// Adds the class mask to the value and passes both to the two-argument overload, which
// KillExperienceModify and KillGoldModify implement. Missing static data gives a
// default-constructed mask instead of a failure.
LogicImpact* ModifyValueByUnitClass::CreateImpact(float value) {
  const auto* data = GetSData<Common::ModifyValueByUnitClassSData>();
  return CreateImpact(value, data != nullptr ? data->ClassMask : Common::UnitClassValue());
}

// The node owns these too, so that it hears when the set ends them and
// never ends a pooled impact that is no longer its own.
LogicImpact* KillExperienceModify::CreateImpact(float value, Common::UnitClassValue mask) {
  return KillExperienceModifyImpact::Construct(AffectorId(), Target(), mask, value, this);
}

LogicImpact* KillGoldModify::CreateImpact(float value, Common::UnitClassValue mask) {
  return KillGoldModifyImpact::Construct(AffectorId(), Target(), mask, value, this);
}

// --- RPG parameters ----------------------------------------------------------------------------

void RpgParameterModifier::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                         IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                         IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // The base call above must stay ahead of this line, as the calculator needs the impact's
  // context.
  if (mSData != nullptr) mExpression = CalculatorFor(*this, mSData->FunctionId);
}

bool RpgParameterModifier::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Start evaluates the formula only this once; a later stack change works from the stored mValue.
  if (!EvaluateFormula(mExpression, mValue)) return false;
  ApplyImpact();
  return true;
}

void RpgParameterModifier::ActualizeStack() {
  // The null test has to come first, because the stack coefficient is read from the static data.
  if (mSData != nullptr && CanModifyValueByStack(mSData->ModifyValueByStatusStack)) ApplyImpact();
}

void RpgParameterModifier::ApplyImpact() {
  if (mSData == nullptr) return;
  // Scaled by the stacks, never cropped: a parameter may go down.
  const float value = TryModifyValueByStack(mValue, mSData->ModifyValueByStatusStack);
  // The node only constructs the logic impact with the parameter and value; the choice of the
  // unit's setter is made in the Apply overload that takes a target.
  TryApplyLogicImpact(
      RpgParameterModifierImpact::Construct(AffectorId(), Target(), mSData->RpgParameter, value, mSData->IsPercent, this));
}

void RpgParameterModifier::Collect() {
  ContinuousImpact::Collect();
  mSData.reset();
  Free(mExpression);
  mValue = 0.0f;
}

// Works from its arguments alone and uses no state of the node. The parameter selects the unit
// component and its setter, and the logic impact's id goes along to identify the modifier. A unit
// that lacks the component is left as it is, without a log entry. A new parameter needs a case
// here, or it ends in the default branch.
void RpgParameterModifier::Apply(ITrustedUnit* target, ID<LogicImpact> id, EntityId casterId,
                                 RpgParameter rpgParameter, float value, bool isPercent) {
  if (target == nullptr) return;
  ITrustedUnitDefense* defense = target->TrustedUnitDefense();
  ITrustedUnitAttack* attack = target->TrustedUnitAttack();
  ITrustedUnitSpeed* speed = target->TrustedUnitSpeed();
  ITrustedUnitAbility* ability = target->TrustedUnitAbility();
  switch (rpgParameter) {
    case RpgParameter::MaxHealth:
      if (defense != nullptr) defense->SetMaxHealthModifier(id, value, isPercent);
      return;
    case RpgParameter::Armor:
      if (defense != nullptr) defense->SetArmorModifier(id, value, isPercent);
      return;
    case RpgParameter::MagicResistance:
      if (defense != nullptr) defense->SetMagicResistanceModifier(id, value, isPercent);
      return;
    case RpgParameter::HealthRegeneration:
      if (defense != nullptr) defense->SetHealthRegenerationModifier(id, value, isPercent);
      return;
    case RpgParameter::AttackDamage:
      if (attack != nullptr) attack->SetAttackDamageModifier(id, value, isPercent);
      return;
    case RpgParameter::ArmorPenetration:
      if (attack != nullptr) attack->SetArmorPenetrationModifier(id, value, isPercent);
      return;
    case RpgParameter::CriticalStrikeChance:
      // The setter takes no percent flag, so isPercent has no effect for this parameter. The same
      // holds for critical strike damage, attack speed, life steal, cooldown reduction, spell
      // vamp, speed and tenacity.
      if (attack != nullptr) attack->SetCriticalStrikeChanceModifier(id, value);
      return;
    case RpgParameter::CriticalStrikeDamage:
      if (attack != nullptr) attack->SetCriticalStrikeDamageModifier(id, value);
      return;
    case RpgParameter::AttackSpeed:
      if (speed != nullptr) speed->SetAttackSpeedModifier(id, value);
      return;
    case RpgParameter::LifeSteal:
      // Life steal is set on the defense component, not on attack, and carries the caster's id in
      // place of a percent flag. Spell vamp and tenacity are handled the same way.
      if (defense != nullptr) defense->SetLifeStealModifier(id, value, casterId);
      return;
    case RpgParameter::AbilityPower:
      if (attack != nullptr) attack->SetAbilityPowerModifier(id, value, isPercent);
      return;
    case RpgParameter::MagicPenetration:
      if (attack != nullptr) attack->SetMagicPenetrationModifier(id, value, isPercent);
      return;
    case RpgParameter::CooldownReduction:
      if (ability != nullptr) ability->SetCooldownReductionModifier(id, value);
      return;
    case RpgParameter::SpellVamp:
      if (defense != nullptr) defense->SetSpellVampModifier(id, value, casterId);
      return;
    case RpgParameter::Speed:
      if (speed != nullptr) speed->SetSpeedModifier(id, value);
      return;
    case RpgParameter::Tenacity:
      if (defense != nullptr) defense->SetTenacityModifier(id, value, casterId);
      return;
    default:
      // Nothing is set on the unit for a parameter without a case; the log entry is the only
      // trace.
      Log::e("RPG parameter {0} is not supported", int32_t(rpgParameter));
      return;
  }
}

// --- instantaneous changes -------------------------------------------------------------------

void SetValueInstantaneous::InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                          IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                          IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  if (mSData != nullptr) mExpression = CalculatorFor(*this, mSData->FunctionId);
}

bool SetValueInstantaneous::Apply(Time time) {
  // The base decides first whether the impact may run at all; the formula is evaluated only after
  // that.
  if (!InstantaneousImpact::Apply(time)) return false;
  float value = 0.0f;
  if (!EvaluateFormula(mExpression, value)) return false;
  // The value is passed on as evaluated, with no stack scaling or cropping, and the derived
  // class's answer becomes the result of the whole impact.
  return ApplyValue(value);
}

void SetValueInstantaneous::Collect() {
  InstantaneousImpact::Collect();
  mSData.reset();
  // There is no stored value to clear, since Apply keeps its result in a local variable.
  Free(mExpression);
}

bool ChangeResource::ApplyValue(float value) {
  const auto* data = GetSData<Common::SetResourceValueSData>();
  // A missing or unknown resource type makes the impact fail, whereas a missing target further
  // down counts as success with nothing changed.
  if (data == nullptr || data->ResourceType == Common::UnitResourcesType::Unknown) {
    ContextInfo("Resource type not set", false, false);
    return false;
  }
  // The formula result becomes a whole number before it is added, so 12.9 adds 12 and a result
  // between 0 and 1 adds nothing.
  IUnitImpl* target = Target();
  if (target == nullptr) return true;
  // Added, not set; the percent flag has no say here.
  target->SetResource(target->Id(), data->ResourceType, Shared::Numeric::TruncToInt32(value), true, data->SendNotify);
  return true;
}

void VariableModifierImpact::InitConstruct(std::shared_ptr<const Common::VariableModifierImpactSData> staticData,
                                           IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                           IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                           IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // The modifier is created from a raw pointer into the static data, so mSData has to be kept for
  // as long as the modifier exists.
  if (mSData != nullptr) mVariableModifier = VariableModifier::Create(mSData->ModifyData.get(), fatAlgorithmContextProvider);
}

bool VariableModifierImpact::Apply(Time time) {
  (void)time;
  // The impact reports success whether or not a modifier was created, and the base Apply is not
  // consulted, unlike in AddItem and SetValueInstantaneous.
  if (mVariableModifier != nullptr) mVariableModifier->Execute();
  return true;
}

void VariableModifierImpact::Collect() {
  InstantaneousImpact::Collect();
  // Freed before mSData is reset, because the modifier was built from data that mSData owns. The
  // formula impacts can reset their data first, as their calculators are created from an id.
  VariableModifier::Free(mVariableModifier);
  mSData.reset();
}

void AddItem::InitConstruct(std::shared_ptr<const Common::AddItemSData> staticData,
                            IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                            IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  // No formula is involved: the item and its slots are read directly from the static data when the
  // impact is applied.
  mSData = std::move(staticData);
}

bool AddItem::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  IUnitImpl* target = Target();
  ITrustedUnitMetaEquipmentComponent* equipment = target != nullptr ? target->TrustedUnitMetaEquipment() : nullptr;
  // A missing target, a unit without the equipment component or missing static data skips the
  // item, yet Apply still returns true. False comes only from the base call.
  if (equipment != nullptr && mSData != nullptr) equipment->AddItem(mSData->ItemId, mSData->PrimarySlot, mSData->SelectSlot);
  return true;
}

void AddItem::Collect() {
  InstantaneousImpact::Collect();
  mSData.reset();
}

}  // namespace Shared::Battle::Trusted
