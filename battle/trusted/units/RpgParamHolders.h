#pragma once

// The RPG values of a unit: a base from level and equipment joined with the
// modifiers impacts push, computed with a fixed arithmetic in 32-bit floats
// and handed to the owner component only when the result changes. Relative
// modifiers arrive in percent and are kept as fractions; a relative
// reduction is kept as the factor that remains, (100 - min(v, 100)) / 100.
// The damage and heal holders compute per hit or heal over their lists.

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/trusted/units/DamageModifyData.h"
#include "battle/trusted/units/UnitParameter.h"

namespace Shared::Battle::Trusted {

class IUnitImpl;
using UnitParameterList = std::vector<IUnitParameter*>;
using FloatParameter = IUnitParameterT<float>;

struct RpgParamHelper {
  static float SumValue(const float& a, const float& b) { return a + b; }
  static float MultValue(const float& a, const float& b) { return a * b; }
  static float MaxValue(const float& a, const float& b) { return a > b ? a : b; }
  // 0 without entries, else the sum of the unsuppressed values.
  static float CalculateAdditive(const FloatParameter& list);
  // 1 without entries, else (1 + the sum of the values >= 0) times the
  // product of (1 + v) over the values below 0.
  static float CalculateMultiplicator(const FloatParameter& list);
  // 0 without entries, else the strongest decrease plus the strongest
  // increase.
  static float CalculateMinMaxSumm(const FloatParameter& list);
  // The same folds over a list whose kind is known, walked without virtual
  // calls.
  static float CalculateAdditive(const UnitParameter<float>& list) {
    float sum = 0.0f;
    list.ForEachActive([&sum](float v) { sum += v; });
    return sum;
  }
  static float CalculateMultiplicator(const UnitParameter<float>& list) {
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
  static float CalculateMinMaxSumm(const UnitParameter<float>& list);
  // A relative reduction in percent as the factor that remains.
  static float ReductionFactor(float percent) { return (100.0f - (percent < 100.0f ? percent : 100.0f)) / 100.0f; }
};

class RpgParamHolder {
 public:
  virtual ~RpgParamHolder() = default;
  virtual void InitBaseValue(float baseValue, bool isRelative);
  virtual void UpdateParam() = 0;
  virtual void Clear() { mBase = 0.0f; }
  float Base() const { return mBase; }
  void SetBase(float value);

 protected:
  float mBase = 0.0f;
};

class RpgParamHolderSingleContainer : public RpgParamHolder {
 public:
  void SetValue(ImpactId impactId, float value, bool isRelative) {
    mValue->Push(impactId, isRelative ? value / 100.0f : value);
  }
  void UpdateValue(bool force) { mValue->UpdateValue(force); }
  FloatParameter& Parameter() const { return *mValue; }
  void FillParameters(UnitParameterList& list) const { list.push_back(mValue.get()); }

 protected:
  std::unique_ptr<FloatParameter> mValue;
};

// The evaluator kind whose value goes straight to its owner's
// ValueChanged(value) instead of through a setter: the same fold, the same
// calls (on every update in custom mode, else when forced or changed).
template <class Owner>
class UnitParamOwnedEvaluator final : public UnitParamEvaluator<float> {
 public:
  UnitParamOwnedEvaluator(Owner* owner, Evaluator evaluator, ParamUseMode mode)
      : UnitParamEvaluator<float>({}, evaluator, 0.0f, mode, false), mOwner(owner) {}

  void UpdateValue(bool force) override {
    if (mMode == ParamUseMode::Custom) {
      mOwner->ValueChanged(mDefaultValue);
      return;
    }
    const ImpactId before = ActiveImpactId;
    const float value = Evaluate();
    if (!force && before == ActiveImpactId && ParamDetail::Equal(value, mValue)) return;
    mValue = value;
    mOwner->ValueChanged(mValue);
  }

 private:
  Owner* mOwner;
};

// A folded list: the callback gets Base + folded (additive) or
// Base * (folded + 1), on every base change and every change of the fold.
class RpgParamHolderSingle final : public RpgParamHolderSingleContainer {
 public:
  using Callback = std::function<void(float)>;
  RpgParamHolderSingle(Callback callback, ParamUseMode mode, bool isAdditive,
                       UnitParamEvaluator<float>::Evaluator function = &RpgParamHelper::SumValue);

  void UpdateParam() override;
  void Clear() override;
  float Value() const { return mValueActive; }
  void SetValueActive(float value);
  // The list's folded value, told by the list.
  void ValueChanged(float value) { SetValueActive(value); }

  bool IsAdditive;

 private:
  Callback mSetValueDelegate;
  float mValueActive = 0.0f;
};

// One list folded by the holder itself: each change of the list refolds it
// once and keeps the fold, so a base change only combines again.
class RpgParamHolderSingleEvaluator : public RpgParamHolderSingleContainer {
 public:
  using Callback = std::function<void(float)>;

  void UpdateParam() override;
  void Clear() override;
  float Value() const { return mValueActive; }
  void SetValueActive(float value);
  // The list's change, told by the list.
  void ListChanged(const UnitParameter<float>& list);

 protected:
  enum class FoldKind : uint8_t { Multiplicator, MinMax };
  RpgParamHolderSingleEvaluator(Callback callback, FoldKind kind);

 private:
  float Fold() const;
  float Combine() const;
  void Recalculate() { SetValueActive(Combine()); }

  Callback mSetValueDelegate;
  const UnitParamOwnedList<RpgParamHolderSingleEvaluator>* mList = nullptr;
  float mValueActive = 0.0f;
  float mFold = 0.0f;
  FoldKind mKind;
};

// The base times the multiplicator of the list.
class RpgParamHolderSingleComplex final : public RpgParamHolderSingleEvaluator {
 public:
  explicit RpgParamHolderSingleComplex(Callback callback)
      : RpgParamHolderSingleEvaluator(std::move(callback), FoldKind::Multiplicator) {}
};

// Only the strongest slow and the strongest haste count.
class RpgParamHolderSingleMinMax final : public RpgParamHolderSingleEvaluator {
 public:
  explicit RpgParamHolderSingleMinMax(Callback callback)
      : RpgParamHolderSingleEvaluator(std::move(callback), FoldKind::MinMax) {}
};

class RpgParamHolderPairContainer : public RpgParamHolder {
 public:
  void SetValue(ImpactId impactId, float value, bool isRelative) {
    if (isRelative) {
      mRelative->Push(impactId, value / 100.0f);
    } else {
      mAbsolute->Push(impactId, value);
    }
  }
  void UpdateValue(bool force) {
    mAbsolute->UpdateValue(force);
    mRelative->UpdateValue(force);
  }
  void FillParameters(UnitParameterList& list) const {
    list.push_back(mAbsolute.get());
    list.push_back(mRelative.get());
  }

 protected:
  std::unique_ptr<FloatParameter> mAbsolute;
  std::unique_ptr<FloatParameter> mRelative;
};

class RpgParamHolderPair final : public RpgParamHolderPairContainer {
 public:
  using Function = UnitParamEvaluator<float>::Evaluator;
  RpgParamHolderPair(std::function<void()> updateValues, Function absolute = &RpgParamHelper::SumValue,
                     Function relative = nullptr);

  void UpdateParam() override;
  void Clear() override;
  float Absolute() const { return mAbsoluteActive; }
  float Relative() const { return mRelativeActive; }
  void SetAbsolute(float value);
  void SetRelative(float value);

 private:
  std::function<void()> mUpdateValuesDelegate;
  float mAbsoluteActive = 0.0f;
  float mRelativeActive = 0.0f;
};

// Two lists folded by the holder itself, each fold kept until its own list
// changes.
class RpgParamHolderPairEvaluator : public RpgParamHolderPairContainer {
 public:
  using Callback = std::function<void(float)>;
  explicit RpgParamHolderPairEvaluator(Callback callback);

  // The container's push, into the lists' own kind without a virtual call.
  void SetValue(ImpactId impactId, float value, bool isRelative) {
    if (isRelative) {
      mRelativeList->Push(impactId, value / 100.0f);
    } else {
      mAbsoluteList->Push(impactId, value);
    }
  }
  void UpdateParam() override;
  void Clear() override;
  float Value() const { return mValueActive; }
  void SetValueActive(float value) {
    if (ParamDetail::Equal(value, mValueActive)) return;
    mValueActive = value;
    if (mSetValueDelegate) mSetValueDelegate(value);
  }
  // A list's change, told by the list: inline, as the lists call it on
  // every change.
  void ListChanged(const UnitParameter<float>& list) {
    if (&list == mAbsoluteList) {
      mAbsoluteFold = RpgParamHelper::CalculateAdditive(list);
    } else {
      mRelativeFold = RpgParamHelper::CalculateMultiplicator(list);
    }
    Recalculate();
  }

 private:
  // absolute sum + base scaled by the relative multiplicator; unclamped.
  void Recalculate() { SetValueActive(mAbsoluteFold + mRelativeFold * mBase); }

  Callback mSetValueDelegate;
  UnitParamOwnedList<RpgParamHolderPairEvaluator>* mAbsoluteList = nullptr;
  UnitParamOwnedList<RpgParamHolderPairEvaluator>* mRelativeList = nullptr;
  float mValueActive = 0.0f;
  // The folds of empty lists.
  float mAbsoluteFold = 0.0f;
  float mRelativeFold = 1.0f;
};

class RpgParamHolderComplex final : public RpgParamHolderPairEvaluator {
 public:
  using RpgParamHolderPairEvaluator::RpgParamHolderPairEvaluator;
};

// A damage modifier list whose holder folds its array in place.
class DamageParameter final : public UnitParameter<DamageModifyData*> {
 public:
  using UnitParameter<DamageModifyData*>::Entries;
};

// The four damage modifier lists of one direction (incoming for the
// defense, outgoing for the attack).
class RpgParamHolderDamageModify final {
 public:
  explicit RpgParamHolderDamageModify(bool isIncoming);

  // A relative entry's data is rewritten in place to its fraction or factor.
  void SetValue(ImpactId impactId, DamageModifyData* data, bool isRelative, bool isAmplifier);
  // The hit's value through the four lists; not clamped.
  float Calculate(Common::IRandomShared* random, float baseValue, Common::EntityId otherId,
                  Common::UnitClassValue otherClass, bool isAttack, bool isCritical, Common::ChangeHPType changeType,
                  Common::ChangeHPMode changeMode) const;
  // The same with the other unit (or none) itself: its id and class are
  // read only when an entry's condition looks at them.
  float Calculate(Common::IRandomShared* random, float baseValue, const IUnitImpl* other, bool isAttack,
                  bool isCritical, Common::ChangeHPType changeType, Common::ChangeHPMode changeMode) const;
  void FillParameters(UnitParameterList& list) const;
  void Clear();
  bool IsIncoming() const { return mIsIncoming; }

 private:
  template <class Other>
  float Fold(Common::IRandomShared* random, float baseValue, Other& other, bool isAttack, bool isCritical,
             Common::ChangeHPType changeType, Common::ChangeHPMode changeMode) const;

  DamageParameter mAbsoluteAmplifier;
  DamageParameter mRelativeAmplifier;
  DamageParameter mAbsoluteReduction;
  DamageParameter mRelativeReduction;
  bool mIsIncoming;
};

// The heal modifier lists: sum, sum, sum and product.
class RpgParamHolderAmplifierReducer final {
 public:
  RpgParamHolderAmplifierReducer();

  void SetValue(ImpactId impactId, float value, bool isRelative, bool isAmplifier);
  // The heal through the four lists; not clamped.
  float Calculate(float baseValue) const;
  void FillParameters(UnitParameterList& list) const;
  void Clear();

 private:
  UnitParamEvaluator<float> mAbsoluteAmplifier;
  UnitParamEvaluator<float> mRelativeAmplifier;
  UnitParamEvaluator<float> mAbsoluteReduction;
  UnitParamEvaluator<float> mRelativeReduction;
};

}  // namespace Shared::Battle::Trusted
