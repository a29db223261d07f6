#include "battle/trusted/algorithms/EngineKinds.h"

#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/Predicates.h"

namespace Shared::Battle::Trusted {

void RegisterEngineKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  // Abilities.
  AlgoFactory::Register(1, "BasicRangeAttack", AbilityMaker<BasicRangeAttack, C::BasicRangeAbilitySData, Ability>());
  AlgoFactory::Register(2, "PassiveAbility", AbilityMaker<PassiveAbility, C::BasicRangeAbilitySData, Ability>());
  AlgoFactory::Register(3, "SkillShotAbility", AbilityMaker<SkillShotAbility, C::SkillShotAbilitySData, Ability>());
  // Actions and action sets.
  AlgoFactory::Register(11, "Actions.VariableModifierAction",
                        NodeMaker<Actions::VariableModifierAction, C::VariableModifierActionSData>());
  AlgoFactory::Register(12, "Actions.AbilityMacroaction",
                        NodeMaker<Actions::AbilityMacroaction, C::AbilityMacroactionSData>());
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
  // Rune parameters.
  AlgoFactory::Register(134, "BoolRuneParameter", NodeMaker<BoolRuneParameter, C::BoolRuneStaticData>());
  AlgoFactory::Register(135, "ByteRuneParameter", NodeMaker<ByteRuneParameter, C::ByteRuneStaticData>());
  AlgoFactory::Register(136, "DeltaTimeRuneParameter", NodeMaker<DeltaTimeRuneParameter, C::DeltaTimeRuneStaticData>());
  AlgoFactory::Register(137, "FloatRuneParameter", NodeMaker<FloatRuneParameter, C::FloatRuneStaticData>());
  AlgoFactory::Register(138, "IntRuneParameter", NodeMaker<IntRuneParameter, C::IntRuneStaticData>());
  AlgoFactory::Register(139, "StringRuneParameter", NodeMaker<StringRuneParameter, C::StringRuneStaticData>());
  AlgoFactory::Register(140, "Vector3RuneParameter", NodeMaker<Vector3RuneParameter, C::Vector3RuneStaticData>());
  // Dispatches and their action sets.
  RegisterDispatchKinds();
  Actions::RegisterResourceActionKinds();
  RegisterTriggerKinds();
  // Casts become abilities; causes cross between peers.
  Ability::RegisterCastBuilder();
  RegisterCauseModels();
}

}  // namespace Shared::Battle::Trusted
