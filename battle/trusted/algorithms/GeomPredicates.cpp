#include "battle/trusted/algorithms/GeomPredicates.h"

#include "battle/common/descriptions/UnitClass.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted::Predicates::GeomPredicates {

void TrueGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr) return;
  Common::SelectionResult<IUnitImpl*>* selected =
      world->Selector().SelectUnits(Common::UnitClassValue::UnitMask, excludeCorpse);
  for (IUnitImpl* unit : *selected) units.push_back(unit);
  Shared::Collectable::Free(selected);
}

void RegisterGeomPredicateKinds() {
  using namespace AlgoRows;
  AlgoFactory::Register(114, "Predicates.GeomPredicates.TrueGeomPredicate",
                        NodeMaker<TrueGeomPredicate, Common::TrueGeomPredicateSData>());
}

}  // namespace Shared::Battle::Trusted::Predicates::GeomPredicates
