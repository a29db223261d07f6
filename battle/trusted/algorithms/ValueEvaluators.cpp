/*
 * Turns a record into a number by one of two routes. The static Evaluate functions answer at once
 * when there is no formula, and otherwise borrow an evaluator for a single call; Create hands out
 * one that its user keeps and evaluates repeatedly. Either way the member Evaluate gets the
 * formula's number and the operation from ExpressionValue, then combines that number with
 * RuneValue. The integer, float and duration versions share this flow but differ in their
 * arithmetic and in how they treat an unlisted operation.
 */
#include "battle/trusted/algorithms/ValueEvaluators.h"

#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "core/Numeric.h"
#include "core/TypeName.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

// Stays silent when the context or its owner is missing, so a failed formula is reported only
// where there is an algorithm to report it to.
template <class TSdata, class TValue, class TRes>
void ValueEvaluator<TSdata, TValue, TRes>::ReportFailure() const {
  FatAlgorithm* owner = mContext != nullptr ? mContext->GetOwner() : nullptr;
  if (owner != nullptr) owner->ContextInfo("Fail evaluate expression in " + Shared::TypeNameOfObject(*this), true);
}

// ReportFailure is defined in this source file but called from the header's template code, so a
// further record type needs its own line here or it will not link.
template class ValueEvaluator<Common::IntValueEvaluatorSData, Common::IntRuneStaticData, int32_t>;
template class ValueEvaluator<Common::FloatValueEvaluatorSData, Common::FloatRuneStaticData, float>;
template class ValueEvaluator<Common::DeltaTimeValueEvaluatorSData, Common::DeltaTimeRuneStaticData, DeltaTime>;

namespace {

template <class TEvaluator, class TRecord>
TEvaluator* CreateEvaluator(const TRecord* staticData, IFatAlgorithmContextProvider& dynamicData) {
  // A pooled evaluator holds no record or context until InitConstruct runs, so the two calls
  // belong together.
  TEvaluator* evaluator = Shared::ObjectPool<TEvaluator>::Allocate();
  evaluator->InitConstruct(staticData, dynamicData);
  return evaluator;
}

// Without a formula the rune value directly; otherwise one evaluator taken
// and given back within the call.
template <class TEvaluator, class TRecord>
auto EvaluateOnce(const TRecord* staticData, IFatAlgorithmContextProvider& dynamicData) {
  if (TEvaluator::IsConstValue(staticData)) {
    // A null record also counts as constant, so this check must come before Value is read; the
    // result is then the type's default, such as 0.
    if (staticData == nullptr) return typename TRecord::RuneType::ValueType{};
    return RuneParameterTrusted::Evaluate(staticData->Value, dynamicData, 0);
  }
  TEvaluator* evaluator = CreateEvaluator<TEvaluator>(staticData, dynamicData);
  // The result is taken before Release, because Collect drops the expression, context and record
  // that Evaluate reads.
  const auto value = evaluator->Evaluate();
  evaluator->Release();
  return value;
}

}  // namespace

// --- IntValueEvaluator -----------------------------------------------------------------------

IntValueEvaluator* IntValueEvaluator::Create(const Common::IntValueEvaluatorSData* staticData,
                                             IFatAlgorithmContextProvider& dynamicData) {
  return CreateEvaluator<IntValueEvaluator>(staticData, dynamicData);
}

int32_t IntValueEvaluator::Evaluate(const Common::IntValueEvaluatorSData* staticData,
                                    IFatAlgorithmContextProvider& dynamicData) {
  return EvaluateOnce<IntValueEvaluator>(staticData, dynamicData);
}

int32_t IntValueEvaluator::Evaluate() {
  // Starting from Add makes the case without a formula work: ExpressionValue returns 0 and leaves
  // the operation alone, so a rune value of 50 gives 0 + 50 = 50. With a formula but no target
  // unit the record's operation applies to 0, so Mult gives 0.
  VariableModifyOperation operation = VariableModifyOperation::Add;
  const int32_t v = ExpressionValue<int32_t>(operation);
  switch (operation) {
    case VariableModifyOperation::Set: return v;
    // Plain signed + or * would be undefined behaviour on overflow, hence the helpers.
    case VariableModifyOperation::Add: return Shared::Numeric::WrapAdd(v, RuneValue());
    case VariableModifyOperation::Mult: return Shared::Numeric::WrapMul(v, RuneValue());
    default: return v;
  }
}

// --- FloatValueEvaluator ---------------------------------------------------------------------

FloatValueEvaluator* FloatValueEvaluator::Create(const Common::FloatValueEvaluatorSData* staticData,
                                                 IFatAlgorithmContextProvider& dynamicData) {
  return CreateEvaluator<FloatValueEvaluator>(staticData, dynamicData);
}

float FloatValueEvaluator::Evaluate(const Common::FloatValueEvaluatorSData* staticData,
                                    IFatAlgorithmContextProvider& dynamicData) {
  return EvaluateOnce<FloatValueEvaluator>(staticData, dynamicData);
}

float FloatValueEvaluator::Evaluate() {
  // As with integers, Add is the neutral start: without a formula the result is 0 plus the rune
  // value.
  VariableModifyOperation operation = VariableModifyOperation::Add;
  const float v = ExpressionValue<float>(operation);
  switch (operation) {
    case VariableModifyOperation::Set: return v;
    case VariableModifyOperation::Add: return v + RuneValue();
    case VariableModifyOperation::Mult: return v * RuneValue();
    default: return v;
  }
}

// --- DeltaTimeValueEvaluator -----------------------------------------------------------------

DeltaTimeValueEvaluator* DeltaTimeValueEvaluator::Create(const Common::DeltaTimeValueEvaluatorSData* staticData,
                                                         IFatAlgorithmContextProvider& dynamicData) {
  return CreateEvaluator<DeltaTimeValueEvaluator>(staticData, dynamicData);
}

DeltaTime DeltaTimeValueEvaluator::Evaluate(const Common::DeltaTimeValueEvaluatorSData* staticData,
                                            IFatAlgorithmContextProvider& dynamicData) {
  return EvaluateOnce<DeltaTimeValueEvaluator>(staticData, dynamicData);
}

DeltaTime DeltaTimeValueEvaluator::Evaluate() {
  VariableModifyOperation operation = VariableModifyOperation::Add;
  const float seconds = ExpressionValue<float>(operation);
  switch (operation) {
    case VariableModifyOperation::Set: return DeltaTime::FromSeconds(double(seconds));
    // Saturating: an infinite duration stays infinite.
    case VariableModifyOperation::Add:
      return DeltaTime::CropInfinity(RuneValue(), DeltaTime::FromSeconds(double(seconds)));
    // Here the formula's number is a bare factor, not seconds: a 2 s rune value with 1.5 gives 3
    // s, while Add would give 3.5 s.
    case VariableModifyOperation::Mult: return DeltaTime::CropInfinity(RuneValue(), seconds);
    // An unlisted operation falls back to the rune value here, whereas the integer and float
    // versions return the formula's number.
    default: return RuneValue();
  }
}

}  // namespace Shared::Battle::Trusted
