#include "battle/trusted/algorithms/Predicates.h"

#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "core/TypeName.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted::Predicates {

namespace {
// Operands evaluated inside one another on this thread: a tree deeper than
// this refers to itself.
thread_local int32_t tOperandDepth = 0;
constexpr int32_t MAX_OPERAND_DEPTH = 64;
}  // namespace

void BasePredicate::Fail(const std::string& place) const {
  FatAlgorithm* owner = mContext != nullptr ? mContext->GetOwner() : nullptr;
  const std::string text = place + ", Predicate type: " + Shared::TypeNameOfObject(*this);
  if (owner != nullptr) {
    owner->ContextInfo(text, true, false);
  } else {
    Log::e("{0}", text);
  }
}

void SinglePredicate::InitSingle(const Common::SinglePredicateSData* staticData,
                                 IFatAlgorithmContextProvider& contextProvider) {
  BindContext(contextProvider);
  mContextProvider = &contextProvider;
  mPredicateId = staticData != nullptr ? staticData->Predicate1 : AlgorithmID::Invalid;
}

bool SinglePredicate::EvaluateOperand(AlgorithmID& id, BasePredicate*& operand) {
  if (tOperandDepth >= MAX_OPERAND_DEPTH) {
    Log::e("Predicate {0} nests its operands more than {1} deep: the data refers to itself", id.ToString(),
           MAX_OPERAND_DEPTH);
    return false;
  }
  ++tOperandDepth;
  if (operand == nullptr && id.IsValid() && World() != nullptr && mContextProvider != nullptr) {
    operand = AlgoFactoryOf(*World()).Build<BasePredicate>(id, *mContextProvider);
    if (operand == nullptr) id = AlgorithmID::Invalid;
  }
  const bool result = operand != nullptr && operand->Evaluate();
  --tOperandDepth;
  return result;
}

void SinglePredicate::Collect() {
  if (mPredicate != nullptr) {
    BasePredicate* operand = mPredicate;
    mPredicate = nullptr;
    operand->Release();
  }
  mPredicateId = AlgorithmID::Invalid;
  mContextProvider = nullptr;
  BasePredicate::Collect();
}

void DoublePredicate::InitConstruct(std::shared_ptr<const Common::DoublePredicateSData> staticData,
                                    IFatAlgorithmContextProvider& contextProvider) {
  InitSingle(staticData.get(), contextProvider);
  mPredicateId2 = staticData ? staticData->Predicate2 : AlgorithmID::Invalid;
}

void DoublePredicate::Collect() {
  if (mPredicate2 != nullptr) {
    BasePredicate* operand = mPredicate2;
    mPredicate2 = nullptr;
    operand->Release();
  }
  mPredicateId2 = AlgorithmID::Invalid;
  SinglePredicate::Collect();
}

}  // namespace Shared::Battle::Trusted::Predicates
