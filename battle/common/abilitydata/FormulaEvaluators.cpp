/*
 * Takes evaluators from the calling thread's pool, binds each to its source, and answers formula
 * reads through the evaluator's own reusable value object. Constants and function parameters come
 * out as reals, runes and variables as integers. A set is held by bare pointer and read at each
 * call, so it must outlive the evaluators bound to it.
 */
#include "battle/common/abilitydata/FormulaEvaluators.h"

#include "core/pools/ObjectPool.h"
#include "formula/core/Values.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Quill::Core::Values;

IEvaluator* RuneEvaluator::Construct(bool enabled) {
  // A pooled object may have served before, so InitConstruct, not the constructor, gives it its
  // state.
  RuneEvaluator* evaluator = Shared::ObjectPool<RuneEvaluator>::Allocate();
  evaluator->InitConstruct(enabled);
  return evaluator;
}

FormulaValue RuneEvaluator::Evaluate() const { return ReuseInt(mEnabled ? 1 : 0); }

IEvaluator* ConstEvaluator::Construct(const IConstantsSet* constSet, int32_t constId) {
  ConstEvaluator* evaluator = Shared::ObjectPool<ConstEvaluator>::Allocate();
  evaluator->InitConstruct(constSet, constId);
  return evaluator;
}

FormulaValue ConstEvaluator::Evaluate() const {
  float value = 0;
  // A missing set ends like an unknown id: logged, with an empty value.
  if (mConstSet != nullptr && mConstSet->GetValue(mConstId, value)) return ReuseReal(double(value));
  Log::e("Cant get constant value {0}", mConstId);
  return FormulaValue();
}

IEvaluator* VarEvaluator::Construct(const IVariablesSet* varSet, Shared::ID<IVariablesSet> varId) {
  VarEvaluator* evaluator = Shared::ObjectPool<VarEvaluator>::Allocate();
  evaluator->InitConstruct(varSet, varId);
  return evaluator;
}

FormulaValue VarEvaluator::Evaluate() const {
  // The set writes 0 for an id it does not hold; whatever it answers is read.
  int32_t value = 0;
  // Without a set the initial 0 stands, and nothing is logged.
  if (mVarSet != nullptr) mVarSet->GetValue(mVarId, value);
  return ReuseInt(value);
}

IEvaluator* FunctionParamEvaluator::Construct(const IFunctionParamsSet* paramsSet, int32_t paramId) {
  FunctionParamEvaluator* evaluator = Shared::ObjectPool<FunctionParamEvaluator>::Allocate();
  evaluator->InitConstruct(paramsSet, paramId);
  return evaluator;
}

FormulaValue FunctionParamEvaluator::Evaluate() const {
  float value = 0;
  // Widening keeps the float's exact value: 0.1f reaches the formula as about 0.10000000149, not
  // 0.1.
  if (mParamsSet != nullptr && mParamsSet->GetValue(mParamId, value)) return ReuseReal(double(value));
  Log::e("Cant get function param value {0}", mParamId);
  return FormulaValue();
}

}  // namespace Shared::Battle::Common
