#pragma once

// Numbers of ability data given by value-evaluator records: a rune value of
// the root's runes, optionally combined (Set, Add, Mult) with a formula of
// the root's functions evaluated for the unit of a provider. Evaluated once
// (the static Evaluate, which takes nothing from a pool for a record
// without a formula) or again and again through a pooled evaluator kept by
// its user.

#include <cstdint>

#include "battle/common/abilitydata/ValueEvaluatorRecords.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

using Common::VariableModifyOperation;

template <class TSdata, class TValue, class TRes>
class ValueEvaluator : public Shared::Collectable {
 public:
  virtual TRes Evaluate() = 0;
  FatAlgorithmContext* Context() const { return mContext; }
  // No formula: the rune value alone.
  static bool IsConstValue(const TSdata* record) { return record == nullptr || !record->FunctionId.IsValid(); }

  void InitConstruct(const TSdata* staticData, IFatAlgorithmContextProvider& dynamicData) {
    mContext = dynamicData.DDataContext();
    mStaticData = staticData;
    if (mContext != nullptr && !IsConstValue(staticData)) {
      mExpression = ExpressionCalculator::Create(*mContext, staticData->FunctionId);
    }
  }

 protected:
  // The rune value at level index 0.
  typename TValue::ValueType RuneValue() const {
    if (mStaticData == nullptr) return typename TValue::ValueType{};
    if (mContext == nullptr) return Common::ValueOf(mStaticData->Value, nullptr, 0);
    return RuneParameterTrusted::Evaluate(mStaticData->Value, *mContext, 0);
  }
  // The formula's value for the provider's unit (0 without a formula, a
  // unit or on failure); the operation becomes the record's with a formula.
  template <class T>
  T ExpressionValue(VariableModifyOperation& operation) {
    T value{};
    if (mExpression == nullptr || mContext == nullptr) return value;
    operation = mStaticData->Operation;
    IUnitImpl* target = nullptr;
    if (!ExpressionCalculator::GetTarget(*mContext, mStaticData->UnitProviderId, target)) return value;
    if (!mExpression->Evaluate(target, value)) ReportFailure();
    return value;
  }
  void Collect() override {
    if (mExpression != nullptr) {
      ExpressionCalculator* calculator = mExpression;
      mExpression = nullptr;
      calculator->Release();
    }
    mContext = nullptr;
    mStaticData = nullptr;
  }

 private:
  void ReportFailure() const;

  FatAlgorithmContext* mContext = nullptr;
  const TSdata* mStaticData = nullptr;
  ExpressionCalculator* mExpression = nullptr;
};

class IntValueEvaluator final
    : public ValueEvaluator<Common::IntValueEvaluatorSData, Common::IntRuneStaticData, int32_t> {
 public:
  // The caller owns the evaluator and releases it.
  static IntValueEvaluator* Create(const Common::IntValueEvaluatorSData* staticData,
                                   IFatAlgorithmContextProvider& dynamicData);
  static int32_t Evaluate(const Common::IntValueEvaluatorSData* staticData, IFatAlgorithmContextProvider& dynamicData);
  int32_t Evaluate() override;
};

class FloatValueEvaluator final
    : public ValueEvaluator<Common::FloatValueEvaluatorSData, Common::FloatRuneStaticData, float> {
 public:
  static FloatValueEvaluator* Create(const Common::FloatValueEvaluatorSData* staticData,
                                     IFatAlgorithmContextProvider& dynamicData);
  static float Evaluate(const Common::FloatValueEvaluatorSData* staticData, IFatAlgorithmContextProvider& dynamicData);
  float Evaluate() override;
};

// The formula gives seconds.
class DeltaTimeValueEvaluator final
    : public ValueEvaluator<Common::DeltaTimeValueEvaluatorSData, Common::DeltaTimeRuneStaticData, DeltaTime> {
 public:
  static DeltaTimeValueEvaluator* Create(const Common::DeltaTimeValueEvaluatorSData* staticData,
                                         IFatAlgorithmContextProvider& dynamicData);
  static DeltaTime Evaluate(const Common::DeltaTimeValueEvaluatorSData* staticData,
                            IFatAlgorithmContextProvider& dynamicData);
  DeltaTime Evaluate() override;
};

}  // namespace Shared::Battle::Trusted
