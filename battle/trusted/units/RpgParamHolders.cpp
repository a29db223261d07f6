/*
 * Folds the modifiers that impacts push onto a unit and joins them with a base value. In the
 * single and pair holders a change of a list is told to the holder, which stores the new value or
 * fold, joins it with the base and calls the owner's callback; SetBase enters the same path
 * through UpdateParam. The damage and heal holders keep no result: Calculate walks four lists for
 * each hit or heal. In both, the steps run in one fixed order: flat increase, relative increase,
 * relative reduction, flat reduction.
 */
#include "battle/trusted/units/RpgParamHolders.h"

#include <memory>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Trusted {

using namespace Common;

namespace {
// One body per fold, over either walk of the list.
template <class List, class Values>
float AdditiveOf(const List& list, const Values& values) {
  if (!list.HasValues()) return 0.0f;
  float sum = 0.0f;
  for (float v : values) sum += v;
  return sum;
}

// Increases add up, while decreases multiply with each other. Values 0.2, 0.3, -0.5 and -0.5 give
// (1 + 0.2 + 0.3) * (0.5 * 0.5) = 0.375. Decreases above -1 therefore cannot bring the result to 0
// however many there are, and a single -1 does.
template <class List, class Values>
float MultiplicatorOf(const List& list, const Values& values) {
  if (!list.HasValues()) return 1.0f;
  float positive = 1.0f;
  float negative = 1.0f;
  for (float v : values) {
    if (v >= 0.0f) {
      positive += v;
    } else {
      negative *= 1.0f + v;
    }
  }
  return positive * negative;
}

// Both ends start at 0, so a list with values of one sign gets 0 from the other side. Values 0.3,
// 0.5, -0.2 and -0.4 give 0.5 - 0.4 = 0.1; the weaker 0.3 and -0.2 have no effect.
template <class List, class Values>
float MinMaxSummOf(const List& list, const Values& values) {
  if (!list.HasValues()) return 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
  for (float v : values) {
    if (v < 0.0f) {
      if (v < lowest) lowest = v;
    } else if (v > highest) {
      highest = v;
    }
  }
  return lowest + highest;
}
}  // namespace

float RpgParamHelper::CalculateAdditive(const FloatParameter& list) { return AdditiveOf(list, list.ActiveValues()); }
float RpgParamHelper::CalculateMultiplicator(const FloatParameter& list) {
  return MultiplicatorOf(list, list.ActiveValues());
}
float RpgParamHelper::CalculateMinMaxSumm(const FloatParameter& list) {
  return MinMaxSummOf(list, list.ActiveValues());
}
// Must stay in step with MinMaxSummOf, or the two overloads would give different results for the
// same list. It needs no test for an empty list, as both ends start at 0.
float RpgParamHelper::CalculateMinMaxSumm(const UnitParameter<float>& list) {
  float lowest = 0.0f;
  float highest = 0.0f;
  list.ForEachActive([&](float v) {
    if (v < 0.0f) {
      if (v < lowest) lowest = v;
    } else if (v > highest) {
      highest = v;
    }
  });
  return lowest + highest;
}

// A base given in percent is turned into a fraction first, so 25 is stored as 0.25.
void RpgParamHolder::InitBaseValue(float baseValue, bool isRelative) {
  if (isRelative) baseValue /= 100.0f;
  SetBase(baseValue);
}

// An equal base stops here and the owner hears nothing, so setting 0 on a new or cleared holder
// has no effect. The base is stored before UpdateParam because the overrides and the owner's
// callback work from it.
void RpgParamHolder::SetBase(float value) {
  if (ParamDetail::Equal(value, mBase)) return;
  mBase = value;
  UpdateParam();
}

// --- single ------------------------------------------------------------------------------

RpgParamHolderSingle::RpgParamHolderSingle(Callback callback, ParamUseMode mode, bool isAdditive,
                                           UnitParamEvaluator<float>::Evaluator function)
    : IsAdditive(isAdditive), mSetValueDelegate(std::move(callback)) {
  // Built in the body because mValue belongs to the base class. The evaluator keeps this holder's
  // address and reports to ValueChanged; a null function falls back to the sum.
  mValue = std::make_unique<UnitParamOwnedEvaluator<RpgParamHolderSingle>>(
      this, function != nullptr ? function : &RpgParamHelper::SumValue, mode);
}

// Calls UpdateParam even when the value is equal, so a forced update of the list still reaches the
// owner.
void RpgParamHolderSingle::SetValueActive(float value) {
  if (!ParamDetail::Equal(value, mValueActive)) mValueActive = value;
  UpdateParam();
}

void RpgParamHolderSingle::UpdateParam() {
  if (!mSetValueDelegate) return;
  // With base 200 and fold 0.25 the scaled form gives 250; with base 10 and fold 5 the additive
  // form gives 15.
  mSetValueDelegate(IsAdditive ? mBase + mValueActive : mBase * (mValueActive + 1.0f));
}

// The base goes first and the kept value last, so whatever the list may report while it is being
// emptied cannot leave an old fold behind.
void RpgParamHolderSingle::Clear() {
  RpgParamHolder::Clear();
  mValue->Clear();
  mValueActive = 0.0f;
}

RpgParamHolderSingleEvaluator::RpgParamHolderSingleEvaluator(Callback callback, FoldKind kind)
    : mSetValueDelegate(std::move(callback)), mKind(kind) {
  // The typed pointer is taken before the move: mValue owns the list, and mList only lets Fold
  // reach it as its exact kind.
  auto list = std::make_unique<UnitParamOwnedList<RpgParamHolderSingleEvaluator>>(this);
  mList = list.get();
  mValue = std::move(list);
  // The first fold depends on mKind and the empty list: 1 for the multiplicator, 0 for the
  // strongest pair. Left at 0, the multiplicator kind would give 0 for any base until its first
  // modifier.
  mFold = Fold();
}

float RpgParamHolderSingleEvaluator::Fold() const {
  return mKind == FoldKind::MinMax ? RpgParamHelper::CalculateMinMaxSumm(*mList)
                                   : RpgParamHelper::CalculateMultiplicator(*mList);
}

// The strongest-pair fold is a difference and needs the 1 added; the multiplicator already
// contains it. Base 5 with modifiers 0.5 and -0.2 gives 5 * 1.3 = 6.5 for the first kind and 5 *
// 1.5 * 0.8 = 6 for the second.
float RpgParamHolderSingleEvaluator::Combine() const {
  return mKind == FoldKind::MinMax ? mBase * (mFold + 1.0f) : mFold * mBase;
}

void RpgParamHolderSingleEvaluator::ListChanged(const UnitParameter<float>&) {
  mFold = Fold();
  Recalculate();
}

// Reached on a base change: the kept fold is combined again without walking the list.
void RpgParamHolderSingleEvaluator::UpdateParam() { Recalculate(); }

// Unlike RpgParamHolderSingle, an equal result is not reported. The value is stored before the
// call, so an owner that reads Value() inside its callback sees the new one.
void RpgParamHolderSingleEvaluator::SetValueActive(float value) {
  if (ParamDetail::Equal(value, mValueActive)) return;
  mValueActive = value;
  if (mSetValueDelegate) mSetValueDelegate(value);
}

void RpgParamHolderSingleEvaluator::Clear() {
  RpgParamHolder::Clear();
  mValue->Clear();
  // Has to follow the clearing of the list, so that the kept fold is the one of an empty list.
  mFold = Fold();
  mValueActive = 0.0f;
}

// --- pairs -------------------------------------------------------------------------------

RpgParamHolderPair::RpgParamHolderPair(std::function<void()> updateValues, Function absolute, Function relative)
    : mUpdateValuesDelegate(std::move(updateValues)) {
  // The absolute function is settled first because the relative list falls back to it: given only
  // MaxValue, both lists use MaxValue; given two nulls, both sum.
  if (absolute == nullptr) absolute = &RpgParamHelper::SumValue;
  mAbsolute = std::make_unique<UnitParamEvaluator<float>>([this](const float& v) { SetAbsolute(v); }, absolute,
                                                          0.0f, ParamUseMode::FirstUse, false);
  mRelative = std::make_unique<UnitParamEvaluator<float>>([this](const float& v) { SetRelative(v); },
                                                          relative != nullptr ? relative : absolute, 0.0f,
                                                          ParamUseMode::FirstUse, false);
}

// The delegate runs even when the value did not change. SetRelative works the same way, so a
// forced UpdateValue on both lists can call the owner twice.
void RpgParamHolderPair::SetAbsolute(float value) {
  if (!ParamDetail::Equal(value, mAbsoluteActive)) mAbsoluteActive = value;
  UpdateParam();
}

void RpgParamHolderPair::SetRelative(float value) {
  if (!ParamDetail::Equal(value, mRelativeActive)) mRelativeActive = value;
  UpdateParam();
}

// The delegate carries no value: the owner reads Base(), Absolute() and Relative() itself and
// joins them by its own rule.
void RpgParamHolderPair::UpdateParam() {
  if (mUpdateValuesDelegate) mUpdateValuesDelegate();
}

void RpgParamHolderPair::Clear() {
  RpgParamHolder::Clear();
  mAbsolute->Clear();
  mRelative->Clear();
  mAbsoluteActive = 0.0f;
  mRelativeActive = 0.0f;
}

RpgParamHolderPairEvaluator::RpgParamHolderPairEvaluator(Callback callback) : mSetValueDelegate(std::move(callback)) {
  auto absolute = std::make_unique<UnitParamOwnedList<RpgParamHolderPairEvaluator>>(this);
  auto relative = std::make_unique<UnitParamOwnedList<RpgParamHolderPairEvaluator>>(this);
  // The addresses also serve as identity: ListChanged compares the reporting list with
  // mAbsoluteList to decide which fold to renew. Ownership passes to the container's pointers
  // below.
  mAbsoluteList = absolute.get();
  mRelativeList = relative.get();
  mAbsolute = std::move(absolute);
  mRelative = std::move(relative);
}

// Combines the two kept folds with the new base: an absolute sum of 10, a multiplicator of 1.2 and
// base 100 give 130.
void RpgParamHolderPairEvaluator::UpdateParam() { Recalculate(); }

void RpgParamHolderPairEvaluator::Clear() {
  RpgParamHolder::Clear();
  mAbsolute->Clear();
  mRelative->Clear();
  mAbsoluteFold = 0.0f;
  // The neutral value here is 1, not 0: with 0 the next base would drop out of the result.
  mRelativeFold = 1.0f;
  mValueActive = 0.0f;
}

// --- damage and heal ---------------------------------------------------------------------

RpgParamHolderDamageModify::RpgParamHolderDamageModify(bool isIncoming) : mIsIncoming(isIncoming) {}

// Amplifier percent 20 becomes 0.2; reduction percent 30 becomes the factor 0.7, and 150 becomes
// 0. Because the data itself is rewritten, a relative data object must go through here only once:
// a second pass would turn 0.2 into 0.002.
void RpgParamHolderDamageModify::SetValue(ImpactId impactId, DamageModifyData* data, bool isRelative,
                                          bool isAmplifier) {
  if (data == nullptr) return;
  if (isRelative) {
    data->SetValue(isAmplifier ? data->Value() / 100.0f : RpgParamHelper::ReductionFactor(data->Value()));
  }
  DamageParameter& list = isAmplifier ? (isRelative ? mRelativeAmplifier : mAbsoluteAmplifier)
                                      : (isRelative ? mRelativeReduction : mAbsoluteReduction);
  list.Push(impactId, data);
}

namespace {
// The other unit of a hit as ids and classes given up front.
struct GivenOther {
  EntityId id;
  UnitClassValue cls;
  // Has the same two calls as LazyOther, so that Fold is written once for both.
  EntityId Id() { return id; }
  UnitClassValue Class() { return cls; }
};

// The other unit read on first use; none gives the invalid id and no class.
class LazyOther {
 public:
  explicit LazyOther(const IUnitImpl* unit) : mUnit(unit) {}
  EntityId Id() {
    // A flag marks the id as read, since Invalid is itself a possible answer and could not tell a
    // missing unit from an unread one.
    if (!mHasId) {
      mId = mUnit != nullptr ? mUnit->Id() : EntityId::Invalid;
      mHasId = true;
    }
    return mId;
  }
  UnitClassValue Class() {
    if (!mHasClass) {
      mClass = mUnit != nullptr ? mUnit->ClassType() : UnitClassValue::Unknown;
      mHasClass = true;
    }
    return mClass;
  }

 private:
  const IUnitImpl* mUnit;
  EntityId mId = EntityId::Invalid;
  UnitClassValue mClass = UnitClassValue::Unknown;
  bool mHasId = false;
  bool mHasClass = false;
};

// One common bit is enough, and a zero on either side matches nothing.
bool HitSharesBit(uint32_t a, uint32_t b) { return (a & b) != 0; }

// DamageModifyData::GetDamageModifyValue for one hit, the hit's own bits
// worked out once by the caller: the same tests in the same order, and a
// draw only for a passing entry whose chance is below 1.
struct HitTest {
  IRandomShared* random;
  uint32_t mode;
  uint32_t source;
  uint32_t type;
  bool isAttack;
  bool isCritical;
  // The same values as type and mode above, kept in their enum form for IsAcceptedAffection.
  ChangeHPType changeType;
  ChangeHPMode changeMode;

  // The draw comes last, so a rejected entry does not advance the generator; moving it up would
  // shift the random numbers of all later entries. The other unit is asked only after the bit
  // tests pass.
  template <class Other>
  [[gnu::always_inline]] bool Take(const DamageModifyData& data, Other& other, float& value) const {
    const DamageModifyParams* params = data.ModifyParams();
    if (params == nullptr) [[unlikely]] {
      // Logs the invalid entry as the data's own test does.
      return data.IsAcceptedAffection(isAttack, isCritical, changeType, changeMode);
    }
    const DamageModifyParams& p = *params;
    if (!HitSharesBit(mode, uint32_t(p.DamageMode))) return false;
    if (!DamageModifyData::CompareValue(p.IsCritical, isCritical)) return false;
    if (!HitSharesBit(uint32_t(p.Affection), source)) return false;
    // An entry with type None accepts every type of change.
    if (p.DamageType != ChangeHPType::None && !HitSharesBit(type, uint32_t(p.DamageType))) return false;
    // A caster-only entry counts just for the unit that is its caster, and its class mask is then
    // not looked at. Otherwise an Unknown mask lets every class through.
    if (p.CasterOnly) {
      if (other.Id() != data.CasterId()) return false;
    } else if (!(p.ClassMask == UnitClassValue::Unknown)) {
      if (!p.ClassMask.Matches(other.Class(), false)) return false;
    }
    if (p.Chance < 1.0f) {
      // Without a generator nothing can be drawn, and an uncertain entry
      // does not count.
      if (random == nullptr) return false;
      // The comparison is strict: with chance 0.25 a draw of 0.2 passes and a draw of 0.25 does
      // not.
      if (!(random->NextDouble() < double(p.Chance))) return false;
    }
    value = data.Value();
    return true;
  }
};
}  // namespace

// The order of the lists decides both the result and the order of the draws. Base 100 with a flat
// 20, an amplifier of 0.5, factors 0.8 and 0.5 and a flat reduction of 10 runs 120, 180, 72, 62.
template <class Other>
float RpgParamHolderDamageModify::Fold(IRandomShared* random, float baseValue, Other& other, bool isAttack,
                                       bool isCritical, ChangeHPType changeType, ChangeHPMode changeMode) const {
  const HitTest test{random,
                     uint32_t(changeMode),
                     uint32_t(isAttack ? AbilityAffection::Attack : AbilityAffection::Spell),
                     uint32_t(changeType),
                     isAttack,
                     isCritical,
                     changeType,
                     changeMode};
  // Sums from 0 and the product from 1 over the unsuppressed entries in
  // list order, as the data's own folds make them.
  const auto sum = [&](const DamageParameter& list) {
    float acc = 0.0f;
    for (const ImpactValue<DamageModifyData*>& entry : list.Entries()) {
      float v = 0.0f;
      if (!entry.Suppressed && entry.mValue != nullptr && test.Take(*entry.mValue, other, v)) acc += v;
    }
    return acc;
  };
  float value = baseValue;
  if (mAbsoluteAmplifier.HasValues()) value += sum(mAbsoluteAmplifier);
  if (mRelativeAmplifier.HasValues()) value *= 1.0f + sum(mRelativeAmplifier);
  // Factors compound, so 0.8 and 0.5 leave 0.4. A list in which no entry passes leaves the product
  // at 1 and the value unchanged.
  if (mRelativeReduction.HasValues()) {
    float product = 1.0f;
    for (const ImpactValue<DamageModifyData*>& entry : mRelativeReduction.Entries()) {
      float v = 0.0f;
      if (!entry.Suppressed && entry.mValue != nullptr && test.Take(*entry.mValue, other, v)) product *= v;
    }
    value *= product;
  }
  // Taken off after the scaling, so it counts in full and can bring the value below 0.
  if (mAbsoluteReduction.HasValues()) value -= sum(mAbsoluteReduction);
  return value;
}

float RpgParamHolderDamageModify::Calculate(IRandomShared* random, float baseValue, EntityId otherId,
                                            UnitClassValue otherClass, bool isAttack, bool isCritical,
                                            ChangeHPType changeType, ChangeHPMode changeMode) const {
  GivenOther other{otherId, otherClass};
  return Fold(random, baseValue, other, isAttack, isCritical, changeType, changeMode);
}

float RpgParamHolderDamageModify::Calculate(IRandomShared* random, float baseValue, const IUnitImpl* other,
                                            bool isAttack, bool isCritical, ChangeHPType changeType,
                                            ChangeHPMode changeMode) const {
  // Shared by the four lists of this one calculation, so the unit's id and class are each read at
  // most once.
  LazyOther lazy(other);
  return Fold(random, baseValue, lazy, isAttack, isCritical, changeType, changeMode);
}

// The pointers lead to this holder's own members: they are valid only while it lives, and through
// them the lists can be changed although the method is const.
void RpgParamHolderDamageModify::FillParameters(UnitParameterList& list) const {
  list.push_back(const_cast<DamageParameter*>(&mAbsoluteAmplifier));
  list.push_back(const_cast<DamageParameter*>(&mRelativeAmplifier));
  list.push_back(const_cast<DamageParameter*>(&mAbsoluteReduction));
  list.push_back(const_cast<DamageParameter*>(&mRelativeReduction));
}

void RpgParamHolderDamageModify::Clear() {
  mAbsoluteAmplifier.Clear();
  mRelativeAmplifier.Clear();
  mAbsoluteReduction.Clear();
  mRelativeReduction.Clear();
}

// The lists get no setter, as nothing is reported on a change. The relative reductions multiply
// because their entries are remaining factors: 0.7 and 0.5 leave 0.35.
RpgParamHolderAmplifierReducer::RpgParamHolderAmplifierReducer()
    : mAbsoluteAmplifier({}, &RpgParamHelper::SumValue, 0.0f, ParamUseMode::FirstUse, true),
      mRelativeAmplifier({}, &RpgParamHelper::SumValue, 0.0f, ParamUseMode::FirstUse, true),
      mAbsoluteReduction({}, &RpgParamHelper::SumValue, 0.0f, ParamUseMode::FirstUse, true),
      mRelativeReduction({}, &RpgParamHelper::MultValue, 0.0f, ParamUseMode::FirstUse, true) {}

// Converts like the damage holder, but on the number passed in: 30 percent is pushed as 0.3 for an
// amplifier and as 0.7 for a reduction.
void RpgParamHolderAmplifierReducer::SetValue(ImpactId impactId, float value, bool isRelative, bool isAmplifier) {
  if (isAmplifier) {
    (isRelative ? mRelativeAmplifier : mAbsoluteAmplifier).Push(impactId, isRelative ? value / 100.0f : value);
  } else {
    (isRelative ? mRelativeReduction : mAbsoluteReduction)
        .Push(impactId, isRelative ? RpgParamHelper::ReductionFactor(value) : value);
  }
}

// Walks the entries itself and does not read the lists' own folds. A heal of 100 with a flat 20,
// an amplifier of 0.5, a factor of 0.7 and a flat reduction of 6 runs 120, 180, 126, 120.
float RpgParamHolderAmplifierReducer::Calculate(float baseValue) const {
  float value = baseValue;
  if (mAbsoluteAmplifier.HasValues()) {
    // Added to the value one at a time, not summed first as in the damage holder; in 32-bit floats
    // the two ways can round differently.
    for (float v : mAbsoluteAmplifier.ActiveValues()) value += v;
  }
  if (mRelativeAmplifier.HasValues()) {
    float sum = 0.0f;
    for (float v : mRelativeAmplifier.ActiveValues()) sum += v;
    value *= 1.0f + sum;
  }
  if (mRelativeReduction.HasValues()) {
    float product = 1.0f;
    for (float v : mRelativeReduction.ActiveValues()) product *= v;
    value *= product;
  }
  if (mAbsoluteReduction.HasValues()) {
    float sum = 0.0f;
    for (float v : mAbsoluteReduction.ActiveValues()) sum += v;
    value -= sum;
  }
  return value;
}

// Gives the lists in the same order as the damage holder, under the same condition that this
// holder outlives the pointers.
void RpgParamHolderAmplifierReducer::FillParameters(UnitParameterList& list) const {
  list.push_back(const_cast<UnitParamEvaluator<float>*>(&mAbsoluteAmplifier));
  list.push_back(const_cast<UnitParamEvaluator<float>*>(&mRelativeAmplifier));
  list.push_back(const_cast<UnitParamEvaluator<float>*>(&mAbsoluteReduction));
  list.push_back(const_cast<UnitParamEvaluator<float>*>(&mRelativeReduction));
}

void RpgParamHolderAmplifierReducer::Clear() {
  mAbsoluteAmplifier.Clear();
  mRelativeAmplifier.Clear();
  mAbsoluteReduction.Clear();
  mRelativeReduction.Clear();
}

}  // namespace Shared::Battle::Trusted
