/*
 * Decides which damage modifiers count for a hit and folds the values of those that do into one
 * number. The facts of a hit pass through IsAcceptedAffection, then CheckConditions, then the
 * chance in TakeValue, and a refusal at one stage skips the later ones. The folds walk a
 * parameter's active entries in list order and share one generator, so the order of the entries
 * decides which entry gets which draw. Kill rewards take a shorter way, by class mask alone and
 * without a draw.
 */
#include "battle/trusted/units/DamageModifyData.h"

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;

namespace {
// Compares two flag enums as bit sets: 6 and 3 share bit 2, while 4 and 3 share nothing. A zero on
// either side matches nothing, so a zero mask is not a wildcard here.
template <class E>
bool SharesBit(E a, E b) {
  return (uint32_t(a) & uint32_t(b)) != 0;
}
// Out of the way of the per-hit checks, which it would keep from inlining.
[[gnu::cold, gnu::noinline]] void LogInvalidDamageModifyData() { Log::e("DamageModifyData: Try use invalid object"); }
}  // namespace

bool DamageModifyData::CompareValue(TriggerCheckFlag flag, bool val) {
  switch (flag) {
    case TriggerCheckFlag::True:
      return val;
    case TriggerCheckFlag::False:
      return !val;
    // A flag value without a case of its own counts as Ignore and puts no condition on the hit.
    case TriggerCheckFlag::Ignore:
    default:
      return true;
  }
}

// Mode, critical flag, source and change type must all pass. Only the critical flag (Ignore) and
// the change type (None) have a setting that accepts anything.
bool DamageModifyData::IsAcceptedAffection(bool isAttack, bool isCritical, ChangeHPType changeType,
                                           ChangeHPMode changeMode) const {
  // Entries start without params and lose them again in Clear, so this test must come before the
  // reference below is taken.
  if (mModifyParams == nullptr) [[unlikely]] {
    LogInvalidDamageModifyData();
    return false;
  }
  const DamageModifyParams& p = *mModifyParams;
  if (!SharesBit(changeMode, p.DamageMode)) return false;
  if (!CompareValue(p.IsCritical, isCritical)) return false;
  // A hit has exactly one source, attack or spell, while the entry's Affection may name both.
  const AbilityAffection source = isAttack ? AbilityAffection::Attack : AbilityAffection::Spell;
  if (!SharesBit(p.Affection, source)) return false;
  return p.DamageType == ChangeHPType::None || SharesBit(changeType, p.DamageType);
}

// Adds the test of the other party to that of the hit itself. mModifyParams can be read without a
// check below, because IsAcceptedAffection has already refused an entry without params.
bool DamageModifyData::CheckConditions(EntityId actorId, bool isAttack, bool isCritical, ChangeHPType changeType,
                                       bool /*isIncoming*/, ChangeHPMode changeMode, UnitClassValue actorClass) const {
  if (!IsAcceptedAffection(isAttack, isCritical, changeType, changeMode)) return false;
  // CasterOnly settles the answer alone; the class mask is then not looked at.
  if (mModifyParams->CasterOnly) return actorId == mCasterId;
  if (!(mModifyParams->ClassMask == UnitClassValue::Unknown)) return mModifyParams->ClassMask.Matches(actorClass, false);
  return true;
}

// The body of GetDamageModifyValue, inlined into the per-hit folds below.
[[gnu::always_inline]] inline bool DamageModifyData::TakeValue(IRandomShared* random, EntityId actorId, bool isAttack,
                                                              bool isCritical, ChangeHPType changeType,
                                                              bool isIncoming, ChangeHPMode changeMode,
                                                              UnitClassValue actorClass, float& value) const {
  // Cleared first, so that a refusal at any later step leaves 0 and not the caller's old number.
  value = 0.0f;
  if (!CheckConditions(actorId, isAttack, isCritical, changeType, isIncoming, changeMode, actorClass)) return false;
  // An entry with a chance of 1 or more takes no number from the generator, which leaves the
  // sequence unchanged for the entries after it.
  if (mModifyParams->Chance < 1.0f) {
    // Without a generator nothing can be drawn, and an uncertain entry
    // does not count.
    if (random == nullptr) return false;
    // The comparison is strict: with a chance of 0.25 a draw of 0.2 passes and a draw of 0.25 does
    // not.
    if (!(random->NextDouble() < double(mModifyParams->Chance))) return false;
  }
  value = mValue;
  return true;
}

bool DamageModifyData::GetDamageModifyValue(IRandomShared* random, EntityId actorId, bool isAttack, bool isCritical,
                                            ChangeHPType changeType, bool isIncoming, ChangeHPMode changeMode,
                                            UnitClassValue actorClass, float& value) const {
  return TakeValue(random, actorId, isAttack, isCritical, changeType, isIncoming, changeMode, actorClass, value);
}

namespace {
// The walks of the folds: the interface's range, or the known kind's plain
// loop over its array; both in list order.
auto EachOf(const IUnitParameterCmttv<DamageModifyData*>& parameter) {
  // The walk holds a reference to the parameter, so it must not outlive it; the folds use it up
  // within the call.
  return [&parameter](auto&& f) {
    for (DamageModifyData* data : parameter.ActiveValues()) f(data);
  };
}
auto EachOf(const UnitParameter<DamageModifyData*>& parameter) {
  return [&parameter](auto&& f) { parameter.ForEachActive(f); };
}
}  // namespace

// Adds up the entries that pass: with 10, -4 and 6 of which the second is refused, the sum is 16.
template <class Each>
float DamageModifyData::FoldAbsolute(const Each& each, IRandomShared* random, EntityId actorId, bool isAttack,
                                     bool isCritical, ChangeHPType changeType, UnitClassValue actorClass,
                                     bool isIncoming, ChangeHPMode changeMode) {
  float sum = 0.0f;
  each([&](DamageModifyData* data) {
    float v = 0.0f;
    // Null entries are skipped before the test, so they cost no draw.
    if (data != nullptr &&
        data->TakeValue(random, actorId, isAttack, isCritical, changeType, isIncoming, changeMode, actorClass, v)) {
      sum += v;
    }
  });
  return sum;
}

template <class Each>
float DamageModifyData::FoldRelative(const Each& each, IRandomShared* random, EntityId actorId, bool isAttack,
                                     bool isCritical, ChangeHPType changeType, UnitClassValue actorClass,
                                     bool isIncoming, ChangeHPMode changeMode, bool mult) {
  // The start value is also the answer when no entry passes: 1 leaves a product unchanged, 0 a
  // sum.
  float acc = mult ? 1.0f : 0.0f;
  each([&](DamageModifyData* data) {
    float v = 0.0f;
    if (data != nullptr &&
        data->TakeValue(random, actorId, isAttack, isCritical, changeType, isIncoming, changeMode, actorClass, v)) {
      // Reached only by entries that passed, since the 0 left in v by a refusal would wipe out a
      // product. Values 1.5 and 0.8 give 1.2 with mult and 2.3 without.
      acc = mult ? acc * v : acc + v;
    }
  });
  return acc;
}

float DamageModifyData::GetAbsoluteDamageModification(IRandomShared* random, EntityId actorId, bool isAttack,
                                                      bool isCritical, ChangeHPType changeType,
                                                      UnitClassValue actorClass, bool isIncoming,
                                                      ChangeHPMode changeMode,
                                                      const IUnitParameterCmttv<DamageModifyData*>& parameter) {
  return FoldAbsolute(EachOf(parameter), random, actorId, isAttack, isCritical, changeType,
                                  actorClass, isIncoming, changeMode);
}

// Chosen at compile time by the argument's static type. Both overloads run the same fold, so the
// same entries in the same order give the same draws and result.
float DamageModifyData::GetAbsoluteDamageModification(IRandomShared* random, EntityId actorId, bool isAttack,
                                                      bool isCritical, ChangeHPType changeType,
                                                      UnitClassValue actorClass, bool isIncoming,
                                                      ChangeHPMode changeMode,
                                                      const UnitParameter<DamageModifyData*>& parameter) {
  return FoldAbsolute(EachOf(parameter), random, actorId, isAttack, isCritical, changeType, actorClass,
                                  isIncoming, changeMode);
}

float DamageModifyData::GetRelativeDamageModification(IRandomShared* random, EntityId actorId, bool isAttack,
                                                      bool isCritical, ChangeHPType changeType,
                                                      UnitClassValue actorClass, bool isIncoming,
                                                      ChangeHPMode changeMode,
                                                      const IUnitParameterCmttv<DamageModifyData*>& parameter,
                                                      bool mult) {
  return FoldRelative(EachOf(parameter), random, actorId, isAttack, isCritical, changeType,
                                  actorClass, isIncoming, changeMode, mult);
}

float DamageModifyData::GetRelativeDamageModification(IRandomShared* random, EntityId actorId, bool isAttack,
                                                      bool isCritical, ChangeHPType changeType,
                                                      UnitClassValue actorClass, bool isIncoming,
                                                      ChangeHPMode changeMode,
                                                      const UnitParameter<DamageModifyData*>& parameter, bool mult) {
  return FoldRelative(EachOf(parameter), random, actorId, isAttack, isCritical, changeType, actorClass,
                                  isIncoming, changeMode, mult);
}

bool ModifyValueByUnitClassData::GetValue(UnitClassValue targetClass, float& value) const {
  // A mask of Unknown takes any class, so it has to be tested before Matches.
  if (mClassMask == UnitClassValue::Unknown || mClassMask.Matches(targetClass, false)) {
    value = mValue;
    return true;
  }
  value = 0.0f;
  return false;
}

// Values of 5 without a mask and 3 with a matching one give 8; an entry of another class adds
// nothing.
float ModifyValueByUnitClassData::GetValue(UnitClassValue targetClass,
                                           const IUnitParameterCmttv<ModifyValueByUnitClassData*>& parameter) {
  if (!parameter.HasValues()) return 0.0f;
  float sum = 0.0f;
  for (ModifyValueByUnitClassData* data : parameter.ActiveValues()) {
    float v = 0.0f;
    if (data != nullptr && data->GetValue(targetClass, v)) sum += v;
  }
  return sum;
}

}  // namespace Shared::Battle::Trusted
