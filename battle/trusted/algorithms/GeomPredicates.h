#pragma once

// The area nodes of algorithm trees: which units are inside an area now.
// A many-target dispatch builds one and asks it on every look; the units
// come in the order the selection yields them, each once.

#include <memory>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Algorithm.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"

namespace Shared::Battle::Trusted::Predicates::GeomPredicates {

class BaseGeomPredicate : public Algorithm {
 public:
  // The units inside, appended to `units` (the caller's reused list):
  // with `excludeCorpse` only units every class bit of which is a unit
  // class, else any unit sharing one.
  virtual void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) = 0;

  FatAlgorithmContext* Context() const { return mContext; }
  IServerWorld* World() const { return mContext != nullptr ? mContext->World() : nullptr; }

 protected:
  void BindContext(IFatAlgorithmContextProvider& contextProvider) { mContext = contextProvider.DDataContext(); }
  void Collect() override {
    Algorithm::Collect();
    mContext = nullptr;
  }

 private:
  FatAlgorithmContext* mContext = nullptr;
};

// Kind 114: every unit of the battle.
class TrueGeomPredicate final : public BaseGeomPredicate {
 public:
  void InitConstruct(std::shared_ptr<const Common::TrueGeomPredicateSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    (void)staticData;
    BindContext(contextProvider);
  }
  void EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) override;
};

// The factory rows of the area kinds.
void RegisterGeomPredicateKinds();

}  // namespace Shared::Battle::Trusted::Predicates::GeomPredicates
