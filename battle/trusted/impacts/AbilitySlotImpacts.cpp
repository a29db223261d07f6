/*
 * Applies a battle effect's changes to the ability slots of its target unit: cooldowns, slot
 * replacements, signals, cast counts, and inserting, removing or reloading slots. An impact is
 * first initialised from shared static data, which fixes the slot ids and creates any formula;
 * Apply then evaluates that formula and passes the result to the target's ability set, or to the
 * world for signals. Collect puts the fields back to their defaults, because the objects are
 * pooled and the next use must not inherit them. A target without an ability set counts as success
 * with nothing changed, while a formula that cannot be evaluated makes Apply return false.
 */
#include "battle/trusted/impacts/AbilitySlotImpacts.h"

#include <string>
#include <utility>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "core/Numeric.h"

namespace Shared::Battle::Trusted {

using Common::AbilitySlotId;
using Common::AbilitySlotType;

namespace {

// The end of a replacement: an infinite duration lasts until it is reset.
Time TillOf(const Impact& impact, DeltaTime replaceTime) {
  IServerWorld* world = impact.World();
  // The end is counted from the start of the current tick, so replacements applied within one tick
  // for the same duration end together. Without a world the duration counts from time zero.
  return Time::CropInfinity(world != nullptr ? world->TickStart() : Time::Zero(), replaceTime);
}

// Null passes through, so callers test only the returned set and not the unit as well.
ITrustedAbilitySet* AbilitySetOf(IUnitImpl* unit) { return unit != nullptr ? unit->TrustedAbilitySet() : nullptr; }

}  // namespace

// --- slot choice ---------------------------------------------------------------------------

void AbilitySlotBase::InitSlots(std::shared_ptr<const Common::AbilitySlotBaseSData> staticData,
                                IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                                IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  // The base takes the context provider before anything here asks for Context(), which the
  // current-slot branch below depends on.
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // Cleared before the null check, so an impact initialised without data has an empty list and
  // SlotTypeId() gives Invalid.
  mSlotTypeIds.clear();
  if (mSData == nullptr) return;
  if (mSData->CurrentAbilitySlot) {
    FatAlgorithmContext* context = Context();
    // The current slot's id is captured here, at initialisation, and does not follow later changes
    // of the context. Without a context the list still gets one entry, Invalid, so code that walks
    // the list runs once instead of not at all.
    mSlotTypeIds.push_back(context != nullptr ? context->SlotTypeId() : AbilitySlotId::Invalid);
  } else if (mSData->SlotTypeIds) {
    mSlotTypeIds.assign(mSData->SlotTypeIds->begin(), mSData->SlotTypeIds->end());
  }
}

// Unlike the ids, the type of a current-slot impact is read from the context on each call. Data
// that names its slot outright gives its own type and the context is not consulted.
AbilitySlotType AbilitySlotBase::SlotType() const {
  if (mSData == nullptr) return AbilitySlotType::Invalid;
  if (!mSData->CurrentAbilitySlot) return mSData->SlotType;
  FatAlgorithmContext* context = Context();
  return context != nullptr ? context->SlotType() : AbilitySlotType::Invalid;
}

AbilitySlotId AbilitySlotBase::SlotTypeId() const {
  // Impacts that act on a single slot use the first id only: with ids A and B listed they touch A,
  // while the cooldown and signal impacts work on both.
  return mSlotTypeIds.empty() ? AbilitySlotId::Invalid : mSlotTypeIds.front();
}

ITrustedAbilitySet* AbilitySlotBase::TargetAbilitySet() const { return AbilitySetOf(Target()); }

void AbilitySlotBase::Collect() {
  InstantaneousImpact::Collect();
  mSData.reset();
  // The list keeps its storage for the next use from the pool.
  mSlotTypeIds.clear();
}

void AbilitySlotByFormula::InitFormula(Common::CompiledFunctionId functionId) {
  // The previous formula is released first, so initialising twice does not leave the old one
  // behind.
  Collectable::Free(mFormula);
  mFormula = CreateFormula(functionId);
}

bool AbilitySlotByFormula::TryEvaluate(float& value) const {
  // Zeroed up front, so the caller has a defined value even when there is no formula and the
  // result is false.
  value = 0.0f;
  return mFormula != nullptr && EvaluateFormula(mFormula, value);
}

void AbilitySlotByFormula::Collect() {
  AbilitySlotBase::Collect();
  Collectable::Free(mFormula);
}

// --- cooldowns -----------------------------------------------------------------------------

void AbilityCooldownModifier::InitConstruct(std::shared_ptr<const Common::AbilityCooldownModifierSData> staticData,
                                            IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                            IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                            IUnitProviderDData* targetProvider) {
  // The pointer is copied here, not moved, because the fields below are still read from it. The
  // base keeps its own reference for the slot type.
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  if (staticData == nullptr) return;
  mIsPercent = staticData->IsPercent;
  mToZero = staticData->ToZero;
  mToZeroCombo = staticData->ToZeroCombo;
  mReduceReloadTimers = staticData->ReduceReloadTimers;
  InitFormula(staticData->FunctionId);
}

bool AbilityCooldownModifier::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  ITrustedAbilitySet* set = TargetAbilitySet();
  if (mToZero) {
    // Handled before the formula is looked at, so data that only zeroes cooldowns needs no
    // formula. The combo flag matters on this path alone; the formula path does not pass it on.
    if (set != nullptr) set->ReduceCooldownToZero(SlotType(), SlotTypeIds(), mToZeroCombo, mReduceReloadTimers);
    return true;
  }
  // TryEvaluate would also return false here, but without a message; the separate test makes a
  // missing formula show up in the log.
  if (Formula() == nullptr) {
    ContextInfo("Formula is null", true, false);
    return false;
  }
  float value = 0.0f;
  if (!TryEvaluate(value)) return false;
  // The value goes on as the formula gave it, and mIsPercent tells the set how to read it: a
  // result of 20 is 20 percent or a plain amount of 20 depending on that flag.
  if (set != nullptr) set->ReduceCooldown(SlotType(), SlotTypeIds(), value, mIsPercent, mReduceReloadTimers);
  return true;
}

void AbilityCooldownModifier::Collect() {
  AbilitySlotByFormula::Collect();
  mIsPercent = false;
  mToZero = false;
  mToZeroCombo = false;
  mReduceReloadTimers = false;
}

void ResetAbilityToCooldown::InitConstruct(std::shared_ptr<const Common::ResetAbilityToCooldownSData> staticData,
                                           IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                           IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                           IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  if (staticData != nullptr) InitFormula(staticData->FunctionId);
}

bool ResetAbilityToCooldown::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  // Zero stands when the data has no formula. A formula that exists but fails to evaluate ends the
  // impact instead of falling back to zero.
  DeltaTime cooldown = DeltaTime::Zero();
  if (Formula() != nullptr) {
    float seconds = 0.0f;
    if (!TryEvaluate(seconds)) return false;
    cooldown = DeltaTime::FromSeconds(seconds);
  }
  // Only negative results are refused: a formula giving 2.5 sets two and a half seconds, 0 passes,
  // and -1 is logged and leaves the slots untouched.
  if (cooldown < DeltaTime::Zero()) {
    ContextInfo("Colldown can't be less than Zero: " + cooldown.ToString(), true, false);
    return false;
  }
  if (ITrustedAbilitySet* set = TargetAbilitySet()) set->ResetAbilityToCooldown(SlotType(), SlotTypeIds(), cooldown);
  return true;
}

bool ResetAbilityToGlobalCooldown::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  if (ITrustedAbilitySet* set = TargetAbilitySet()) set->ResetAbilityToGlobalCooldown(SlotType(), SlotTypeIds());
  return true;
}

// --- replacements --------------------------------------------------------------------------

void AbilitySelectedSlotReplace::InitConstruct(
    std::shared_ptr<const Common::AbilitySelectedSlotReplaceSData> staticData,
    IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
    IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  // The slot list of AbilitySlotBase is not used by this impact, since one slot comes from the
  // data and the other from the target's selection when it is applied.
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  // Read through mSData because staticData has just been moved from. The duration is fixed now,
  // with the context of initialisation; only the moment it counts from is decided in Apply.
  if (mSData != nullptr) mReplaceTime = RuneParameterTrusted::Evaluate(mSData->ReplaceTime, fatAlgorithmContextProvider, 0);
}

bool AbilitySelectedSlotReplace::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  // Another peer's change: nothing here.
  if (mSData == nullptr || !IsModificationAllowed()) return true;
  IUnitImpl* target = Target();
  ITrustedAbilitySet* set = AbilitySetOf(target);
  const auto* selected = target != nullptr ? target->BaseUnit().SelectedActiveSlot() : nullptr;
  if (set == nullptr || selected == nullptr) return true;
  // The slot named in the data is the one replaced, and the slot the target has selected at this
  // moment takes its place. A target with nothing selected has already returned above with no
  // change.
  set->ReplaceSlot(AbilitySlotType::Active, mSData->SlotTypeId, selected->SlotTypeId(), TillOf(*this, mReplaceTime));
  return true;
}

void AbilitySelectedSlotReplace::Collect() {
  InstantaneousImpact::Collect();
  mSData.reset();
  mReplaceTime = DeltaTime::Zero();
}

void AbilitySlotReplace::InitConstruct(std::shared_ptr<const Common::AbilitySlotReplaceSData> staticData,
                                       IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                       IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                       IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  if (staticData == nullptr) return;
  mToSlotTypeId = staticData->ToSlotTypeId;
  mReplaceTime = RuneParameterTrusted::Evaluate(staticData->ReplaceTime, fatAlgorithmContextProvider, 0);
}

bool AbilitySlotReplace::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  // Without permission to modify, the impact still reports success, so whatever depends on the
  // result goes on as if the slot had been replaced.
  if (!IsModificationAllowed()) return true;
  if (ITrustedAbilitySet* set = TargetAbilitySet()) {
    set->ReplaceSlot(SlotType(), SlotTypeId(), mToSlotTypeId, TillOf(*this, mReplaceTime));
  }
  return true;
}

void AbilitySlotReplace::Collect() {
  AbilitySlotBase::Collect();
  mToSlotTypeId = AbilitySlotId::Invalid;
  mReplaceTime = DeltaTime::Zero();
}

bool ResetAbilitySlotsReplacement::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  if (!IsModificationAllowed()) return true;
  // Takes no slot type or id: the whole set is reset, including replacements made by other
  // impacts.
  if (ITrustedAbilitySet* set = AbilitySetOf(Target())) set->ResetSlotsReplacement();
  return true;
}

// --- signals -------------------------------------------------------------------------------

void AbilitySignalAndComplete::InitConstruct(std::shared_ptr<const Common::AbilitySignalAndCompleteSData> staticData,
                                             IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                                             IStatusInfo* status, IUnitProviderDData* affectorProvider,
                                             IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  if (staticData == nullptr) return;
  // A signal missing from the data becomes an empty string, which Apply takes as nothing to send.
  mSignal = staticData->Signal.value_or("");
  mCompleteState = staticData->CompleteState;
}

bool AbilitySignalAndComplete::Apply(Time time) {
  (void)time;
  IServerWorld* world = World();
  if (world == nullptr) return true;
  const EntityId targetId = TargetId();
  const AbilitySlotType slotType = SlotType();
  // Goes through the world by the target's id, not through its ability set. For each slot the
  // signal is sent before the completion, so abilities are told while they have not yet been
  // completed by this impact.
  for (AbilitySlotId id : SlotTypeIds()) {
    if (!mSignal.empty()) world->EmitAbilitiesSignal(targetId, slotType, id, mSignal);
    if (mCompleteState != Common::AbilityCompleteState::Ignore) {
      // Done passes true; a state other than Done and Ignore passes false.
      world->CompleteAbilities(targetId, slotType, id, mCompleteState == Common::AbilityCompleteState::Done);
    }
  }
  return true;
}

void AbilitySignalAndComplete::Collect() {
  AbilitySlotBase::Collect();
  mSignal.clear();
  mCompleteState = Common::AbilityCompleteState::Ignore;
}

// --- casts and charges ---------------------------------------------------------------------

void AbilitySlotAvailableCastCount::InitConstruct(
    std::shared_ptr<const Common::AbilitySlotAvailableCastCountSData> staticData,
    IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
    IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  // The base already holds this data by its general type; this second pointer keeps the specific
  // type, whose flags Apply needs. Both are released in Collect.
  mSData = std::move(staticData);
  if (mSData != nullptr) InitFormula(mSData->FunctionId);
}

bool AbilitySlotAvailableCastCount::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  float value = 0.0f;
  if (!TryEvaluate(value)) return false;
  if (ITrustedAbilitySet* set = TargetAbilitySet()) {
    // Reading mSData needs no null check: the formula is created only when the data exists, and
    // without a formula TryEvaluate has already returned false. The count is cut to a whole
    // number, so 2.9 becomes 2.
    set->SetAvailableCastCount(SlotType(), SlotTypeId(), Numeric::TruncToInt32(value), mSData->IsChange,
                               mSData->CanIncreaseCastLimit);
  }
  return true;
}

void AbilitySlotAvailableCastCount::Collect() {
  AbilitySlotByFormula::Collect();
  mSData.reset();
}

void AbilitySlotChangeChargeProgress::InitConstruct(
    std::shared_ptr<const Common::AbilitySlotChangeChargeProgressSData> staticData,
    IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
    IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  if (mSData != nullptr) InitFormula(mSData->FunctionId);
}

bool AbilitySlotChangeChargeProgress::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  float value = 0.0f;
  if (!TryEvaluate(value)) return false;
  // Progress keeps its fraction, unlike the cast counts, which are cut to whole numbers.
  if (ITrustedAbilitySet* set = TargetAbilitySet()) set->ChangeSlotChargeProgress(SlotType(), SlotTypeId(), value);
  return true;
}

void AbilitySlotChangeChargeProgress::Collect() {
  AbilitySlotByFormula::Collect();
  mSData.reset();
}

void AbilitySlotConsumeCastCount::InitConstruct(
    std::shared_ptr<const Common::AbilitySlotConsumeCastCountSData> staticData,
    IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
    IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
  if (mSData != nullptr) InitFormula(mSData->FunctionId);
}

bool AbilitySlotConsumeCastCount::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  float value = 0.0f;
  if (!TryEvaluate(value)) return false;
  if (ITrustedAbilitySet* set = TargetAbilitySet()) {
    // A result below one, such as 0.8, is cut to 0 casts.
    set->ConsumeCastsCount(SlotType(), SlotTypeId(), Numeric::TruncToInt32(value));
  }
  return true;
}

void AbilitySlotConsumeCastCount::Collect() {
  AbilitySlotByFormula::Collect();
  mSData.reset();
}

// --- slots -----------------------------------------------------------------------------------

void AbilitySlotInsert::InitConstruct(std::shared_ptr<const Common::AbilitySlotInsertSData> staticData,
                                      IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                                      IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  InitSlots(staticData, fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  mSData = std::move(staticData);
}

bool AbilitySlotInsert::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  if (mSData == nullptr) return false;
  const std::string name = mSData->AbilityName.value_or("");
  const int32_t abilityId = Common::ResourceFactory::Instance().GetAbilityId(std::string_view(name));
  // A negative id means the name is unknown. This is checked before the ability set, so a wrong
  // name in the data is logged even when the target has no set.
  if (abilityId < 0) {
    ContextInfo("Ability \"" + name + "\" not found", true, false);
    return false;
  }
  ITrustedAbilitySet* set = TargetAbilitySet();
  if (set == nullptr) return true;
  const AbilitySlotType slotType = SlotType();
  // The set chooses a passive slot's id and hands it back.
  AbilitySlotId slotTypeId = slotType == AbilitySlotType::Passive ? AbilitySlotId::Invalid : SlotTypeId();
  const Common::AbilitySlotInsertSData& d = *mSData;
  set->SetSlotAbility(abilityId, slotType, slotTypeId, d.RemoveOnDeath, d.CastCountLimit, d.CastsInRound,
                      d.ClipReloadCooldown, d.StartBackgroundReloadOffset, d.IsAutoClipReload, d.RemoveOnCastLimit,
                      d.IsAutoConsumeCast, d.RechargePoints, d.RechargePointsPerSec, d.ModifyClipCount);
  // Must follow SetSlotAbility, which for a passive slot fills in the id used here. The first
  // false takes the place of IsChange in AbilitySlotAvailableCastCount, so 0 is given as the count
  // itself and not as a difference.
  if (d.ZeroChargesAtStart) set->SetAvailableCastCount(slotType, slotTypeId, 0, false, false);
  return true;
}

void AbilitySlotInsert::Collect() {
  AbilitySlotBase::Collect();
  mSData.reset();
}

bool AbilitySlotRemove::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  const AbilitySlotType slotType = SlotType();
  if (ITrustedAbilitySet* set = TargetAbilitySet()) {
    // The last argument is true for passive slots only, the same type whose id the insertion
    // leaves to the set.
    set->RemoveSlot(slotType, SlotTypeId(), slotType == AbilitySlotType::Passive);
  }
  return true;
}

bool ReloadAbilitySlotsClip::Apply(Time time) {
  if (!InstantaneousImpact::Apply(time)) return false;
  // Reloads one slot, the first of the list, even when the data names several.
  if (ITrustedAbilitySet* set = TargetAbilitySet()) set->StartReloadSlotClip(SlotType(), SlotTypeId(), false);
  return true;
}

}  // namespace Shared::Battle::Trusted
