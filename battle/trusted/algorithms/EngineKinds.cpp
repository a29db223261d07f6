#include "battle/trusted/algorithms/EngineKinds.h"

#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/Predicates.h"

namespace Shared::Battle::Trusted {

void RegisterEngineKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  // Actions and action sets.
  AlgoFactory::Register(4, "Actions.CancelFatAlgorithm",
                        NodeMaker<Actions::CancelFatAlgorithm, C::CancelFatAlgorithmSData>());
  AlgoFactory::Register(9, "Actions.InvokeSlot", NodeMaker<Actions::InvokeSlot, C::InvokeSlotSData>());
  AlgoFactory::Register(10, "Actions.LogMessage", NodeMaker<Actions::LogMessage, C::LogMessageSData>());
  AlgoFactory::Register(14, "Actions.SimpleActionSet", NodeMaker<Actions::SimpleActionSet, C::ActionSetSData>());
  AlgoFactory::Register(15, "Actions.SlotActionSet", NodeMaker<Actions::SlotActionSet, C::SlotActionSetSData>());
  // Data sources.
  AlgoFactory::Register(38, "DDataCopy", NodeMaker<DDataCopy, C::DDataCopySData>());
  AlgoFactory::Register(42, "UniversalTargetDDataSource",
                        NodeMaker<UniversalTargetDDataSource, C::UniversalTargetDDataSourceSData>());
  // Contexts.
  AlgoFactory::Register(43, "FatAlgorithmContext", NodeMaker<FatAlgorithmContext, C::FatAlgorithmContextSData>());
  // Predicates.
  AlgoFactory::Register(97, "Predicates.And", NodeMaker<Predicates::And, C::DoublePredicateSData, Predicates::DoublePredicate>());
  AlgoFactory::Register(116, "Predicates.Not", NodeMaker<Predicates::Not, C::SinglePredicateSData>());
  AlgoFactory::Register(117, "Predicates.Or", NodeMaker<Predicates::Or, C::DoublePredicateSData, Predicates::DoublePredicate>());
  AlgoFactory::Register(118, "Predicates.True", NodeMaker<Predicates::True, C::PredicateSData>());
}

}  // namespace Shared::Battle::Trusted
