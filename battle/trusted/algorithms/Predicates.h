#pragma once

// The yes-or-no nodes of algorithm trees: asked by abilities before they
// start, by actions and macro-actions before they run, by triggers before
// they fire. Each reads its operands from the dynamic data of the context
// it was built in; combinators build their operands on first need, so a
// branch that a short circuit skips costs nothing. A missing operand makes
// a predicate false.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"

namespace Shared::Battle::Trusted::Predicates {

using Common::AlgorithmID;

class BasePredicate : public Algorithm {
 public:
  virtual bool Evaluate() = 0;
  IServerWorld* World() const { return mContext != nullptr ? mContext->World() : nullptr; }
  FatAlgorithmContext* Context() const { return mContext; }

 protected:
  void BindContext(IFatAlgorithmContextProvider& contextProvider) { mContext = contextProvider.DDataContext(); }
  // "{0}, Predicate type: {1}" through the owner of the context.
  void Fail(const std::string& place) const;
  void Collect() override { mContext = nullptr; }

 private:
  FatAlgorithmContext* mContext = nullptr;
};

// Kind 118.
class True final : public BasePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::PredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    (void)staticData;
    BindContext(contextProvider);
  }
  bool Evaluate() override { return true; }
};

// A combinator over operands built on first need.
class SinglePredicate : public BasePredicate {
 protected:
  void InitSingle(const Common::SinglePredicateSData* staticData, IFatAlgorithmContextProvider& contextProvider);
  bool EvaluateLeftPredicate() { return EvaluateOperand(mPredicateId, mPredicate); }
  // Builds the operand when missing; false when none can be built (the id
  // is then forgotten, so that it is reported once) or the operands nest
  // deeper than a sound tree does (self-referring data).
  bool EvaluateOperand(AlgorithmID& id, BasePredicate*& operand);
  void Collect() override;

 private:
  IFatAlgorithmContextProvider* mContextProvider = nullptr;
  AlgorithmID mPredicateId = AlgorithmID::Invalid;
  BasePredicate* mPredicate = nullptr;
};

// Kind 116.
class Not final : public SinglePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::SinglePredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    InitSingle(staticData.get(), contextProvider);
  }
  bool Evaluate() override { return !EvaluateLeftPredicate(); }
};

class DoublePredicate : public SinglePredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::DoublePredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider);

 protected:
  bool EvaluateRigthPredicate() { return EvaluateOperand(mPredicateId2, mPredicate2); }
  void Collect() override;

 private:
  AlgorithmID mPredicateId2 = AlgorithmID::Invalid;
  BasePredicate* mPredicate2 = nullptr;
};

// Kind 97: the second operand only when the first holds.
class And final : public DoublePredicate {
 public:
  bool Evaluate() override { return EvaluateLeftPredicate() && EvaluateRigthPredicate(); }
};

// Kind 117: the second operand only when the first does not hold.
class Or final : public DoublePredicate {
 public:
  bool Evaluate() override { return EvaluateLeftPredicate() || EvaluateRigthPredicate(); }
};

}  // namespace Shared::Battle::Trusted::Predicates
