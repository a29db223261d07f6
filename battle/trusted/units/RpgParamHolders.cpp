#include "battle/trusted/units/RpgParamHolders.h"

#include <memory>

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
float RpgParamHelper::CalculateAdditive(const UnitParameter<float>& list) {
  float sum = 0.0f;
  list.ForEachActive([&sum](float v) { sum += v; });
  return sum;
}
float RpgParamHelper::CalculateMultiplicator(const UnitParameter<float>& list) {
  if (!list.HasValues()) return 1.0f;
  float positive = 1.0f;
  float negative = 1.0f;
  list.ForEachActive([&](float v) {
    if (v >= 0.0f) {
      positive += v;
    } else {
      negative *= 1.0f + v;
    }
  });
  return positive * negative;
}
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

void RpgParamHolder::InitBaseValue(float baseValue, bool isRelative) {
  if (isRelative) baseValue /= 100.0f;
  SetBase(baseValue);
}

void RpgParamHolder::SetBase(float value) {
  if (ParamDetail::Equal(value, mBase)) return;
  mBase = value;
  UpdateParam();
}

// --- single ------------------------------------------------------------------------------

RpgParamHolderSingle::RpgParamHolderSingle(Callback callback, ParamUseMode mode, bool isAdditive,
                                           UnitParamEvaluator<float>::Evaluator function)
    : IsAdditive(isAdditive), mSetValueDelegate(std::move(callback)) {
  mValue = std::make_unique<UnitParamOwnedEvaluator<RpgParamHolderSingle>>(
      this, function != nullptr ? function : &RpgParamHelper::SumValue, mode);
}

void RpgParamHolderSingle::SetValueActive(float value) {
  if (!ParamDetail::Equal(value, mValueActive)) mValueActive = value;
  UpdateParam();
}

void RpgParamHolderSingle::UpdateParam() {
  if (!mSetValueDelegate) return;
  mSetValueDelegate(IsAdditive ? mBase + mValueActive : mBase * (mValueActive + 1.0f));
}

void RpgParamHolderSingle::Clear() {
  RpgParamHolder::Clear();
  mValue->Clear();
  mValueActive = 0.0f;
}

RpgParamHolderSingleEvaluator::RpgParamHolderSingleEvaluator(Callback callback, FoldKind kind)
    : mSetValueDelegate(std::move(callback)), mKind(kind) {
  auto list = std::make_unique<UnitParamOwnedList<RpgParamHolderSingleEvaluator>>(this);
  mList = list.get();
  mValue = std::move(list);
  mFold = Fold();
}

float RpgParamHolderSingleEvaluator::Fold() const {
  return mKind == FoldKind::MinMax ? RpgParamHelper::CalculateMinMaxSumm(*mList)
                                   : RpgParamHelper::CalculateMultiplicator(*mList);
}

float RpgParamHolderSingleEvaluator::Combine() const {
  return mKind == FoldKind::MinMax ? mBase * (mFold + 1.0f) : mFold * mBase;
}

void RpgParamHolderSingleEvaluator::ListChanged(const UnitParameter<float>&) {
  mFold = Fold();
  Recalculate();
}

void RpgParamHolderSingleEvaluator::UpdateParam() { Recalculate(); }

void RpgParamHolderSingleEvaluator::SetValueActive(float value) {
  if (ParamDetail::Equal(value, mValueActive)) return;
  mValueActive = value;
  if (mSetValueDelegate) mSetValueDelegate(value);
}

void RpgParamHolderSingleEvaluator::Clear() {
  RpgParamHolder::Clear();
  mValue->Clear();
  mFold = Fold();
  mValueActive = 0.0f;
}

// --- pairs -------------------------------------------------------------------------------

RpgParamHolderPair::RpgParamHolderPair(std::function<void()> updateValues, Function absolute, Function relative)
    : mUpdateValuesDelegate(std::move(updateValues)) {
  if (absolute == nullptr) absolute = &RpgParamHelper::SumValue;
  mAbsolute = std::make_unique<UnitParamEvaluator<float>>([this](const float& v) { SetAbsolute(v); }, absolute,
                                                          0.0f, ParamUseMode::FirstUse, false);
  mRelative = std::make_unique<UnitParamEvaluator<float>>([this](const float& v) { SetRelative(v); },
                                                          relative != nullptr ? relative : absolute, 0.0f,
                                                          ParamUseMode::FirstUse, false);
}

void RpgParamHolderPair::SetAbsolute(float value) {
  if (!ParamDetail::Equal(value, mAbsoluteActive)) mAbsoluteActive = value;
  UpdateParam();
}

void RpgParamHolderPair::SetRelative(float value) {
  if (!ParamDetail::Equal(value, mRelativeActive)) mRelativeActive = value;
  UpdateParam();
}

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
  mAbsoluteList = absolute.get();
  mRelativeList = relative.get();
  mAbsolute = std::move(absolute);
  mRelative = std::move(relative);
}

void RpgParamHolderPairEvaluator::ListChanged(const UnitParameter<float>& list) {
  if (&list == mAbsoluteList) {
    mAbsoluteFold = RpgParamHelper::CalculateAdditive(list);
  } else {
    mRelativeFold = RpgParamHelper::CalculateMultiplicator(list);
  }
  Recalculate();
}

void RpgParamHolderPairEvaluator::UpdateParam() { Recalculate(); }

void RpgParamHolderPairEvaluator::SetValueActive(float value) {
  if (ParamDetail::Equal(value, mValueActive)) return;
  mValueActive = value;
  if (mSetValueDelegate) mSetValueDelegate(value);
}

void RpgParamHolderPairEvaluator::Clear() {
  RpgParamHolder::Clear();
  mAbsolute->Clear();
  mRelative->Clear();
  mAbsoluteFold = 0.0f;
  mRelativeFold = 1.0f;
  mValueActive = 0.0f;
}

// --- damage and heal ---------------------------------------------------------------------

RpgParamHolderDamageModify::RpgParamHolderDamageModify(bool isIncoming) : mIsIncoming(isIncoming) {}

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

float RpgParamHolderDamageModify::Calculate(IRandomShared* random, float baseValue, EntityId otherId,
                                            UnitClassValue otherClass, bool isAttack, bool isCritical,
                                            ChangeHPType changeType, ChangeHPMode changeMode) const {
  float value = baseValue;
  if (mAbsoluteAmplifier.HasValues()) {
    value += DamageModifyData::GetAbsoluteDamageModification(random, otherId, isAttack, isCritical, changeType,
                                                             otherClass, mIsIncoming, changeMode, mAbsoluteAmplifier);
  }
  if (mRelativeAmplifier.HasValues()) {
    value *= 1.0f + DamageModifyData::GetRelativeDamageModification(random, otherId, isAttack, isCritical, changeType,
                                                                    otherClass, mIsIncoming, changeMode,
                                                                    mRelativeAmplifier, false);
  }
  if (mRelativeReduction.HasValues()) {
    value *= DamageModifyData::GetRelativeDamageModification(random, otherId, isAttack, isCritical, changeType,
                                                             otherClass, mIsIncoming, changeMode, mRelativeReduction,
                                                             true);
  }
  if (mAbsoluteReduction.HasValues()) {
    value -= DamageModifyData::GetAbsoluteDamageModification(random, otherId, isAttack, isCritical, changeType,
                                                             otherClass, mIsIncoming, changeMode, mAbsoluteReduction);
  }
  return value;
}

bool RpgParamHolderDamageModify::ReadsOtherUnit() const {
  bool reads = false;
  const auto check = [&reads](const DamageModifyData* data) {
    const DamageModifyParams* params = data != nullptr ? data->ModifyParams() : nullptr;
    if (params != nullptr && (params->CasterOnly || !(params->ClassMask == UnitClassValue::Unknown))) reads = true;
  };
  for (const DamageParameter* list :
       {&mAbsoluteAmplifier, &mRelativeAmplifier, &mRelativeReduction, &mAbsoluteReduction}) {
    list->ForEachActive(check);
    if (reads) return true;
  }
  return false;
}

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

RpgParamHolderAmplifierReducer::RpgParamHolderAmplifierReducer()
    : mAbsoluteAmplifier({}, &RpgParamHelper::SumValue, 0.0f, ParamUseMode::FirstUse, true),
      mRelativeAmplifier({}, &RpgParamHelper::SumValue, 0.0f, ParamUseMode::FirstUse, true),
      mAbsoluteReduction({}, &RpgParamHelper::SumValue, 0.0f, ParamUseMode::FirstUse, true),
      mRelativeReduction({}, &RpgParamHelper::MultValue, 0.0f, ParamUseMode::FirstUse, true) {}

void RpgParamHolderAmplifierReducer::SetValue(ImpactId impactId, float value, bool isRelative, bool isAmplifier) {
  if (isAmplifier) {
    (isRelative ? mRelativeAmplifier : mAbsoluteAmplifier).Push(impactId, isRelative ? value / 100.0f : value);
  } else {
    (isRelative ? mRelativeReduction : mAbsoluteReduction)
        .Push(impactId, isRelative ? RpgParamHelper::ReductionFactor(value) : value);
  }
}

float RpgParamHolderAmplifierReducer::Calculate(float baseValue) const {
  float value = baseValue;
  if (mAbsoluteAmplifier.HasValues()) {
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
