/*
 * Ties the engine's algorithm kinds to the code that makes them. Each row gives AlgoFactory a
 * number, a name and a maker whose template arguments pair the implementing class with its static
 * data type. The rows written out here cover abilities, actions, data sources, the context,
 * predicates and rune parameters. Dispatches, resource actions, triggers and trajectory sources
 * add their kinds through functions called at the end, followed by the cast builder and the cause
 * models.
 */
#include "battle/trusted/algorithms/EngineKinds.h"

#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/Predicates.h"

namespace Shared::Battle::Trusted {

// Numbers are written out and not derived from position, so rows may be moved without changing a
// kind's number. No number or name occurs twice in the rows below. Numbers absent from them, such
// as 13, 16 and 17, may still be used by the registration functions called at the end, so look
// there before picking one for a new kind.
void RegisterEngineKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  // Abilities.
  AlgoFactory::Register(1, "BasicRangeAttack", AbilityMaker<BasicRangeAttack, C::BasicRangeAbilitySData, Ability>());
  // Shares BasicRangeAbilitySData with BasicRangeAttack above, so a change to that data type
  // touches both kinds.
  AlgoFactory::Register(2, "PassiveAbility", AbilityMaker<PassiveAbility, C::BasicRangeAbilitySData, Ability>());
  // Unlike the two rows above, this ability has a static data type of its own; the third argument
  // is Ability in all three.
  AlgoFactory::Register(3, "SkillShotAbility", AbilityMaker<SkillShotAbility, C::SkillShotAbilitySData, Ability>());
  // Actions and action sets.
  AlgoFactory::Register(11, "Actions.VariableModifierAction",
                        NodeMaker<Actions::VariableModifierAction, C::VariableModifierActionSData>());
  AlgoFactory::Register(12, "Actions.AbilityMacroaction",
                        NodeMaker<Actions::AbilityMacroaction, C::AbilityMacroactionSData>());
  AlgoFactory::Register(4, "Actions.CancelFatAlgorithm",
                        NodeMaker<Actions::CancelFatAlgorithm, C::CancelFatAlgorithmSData>());
  // The four Create rows, 5 to 8, share CreateFatAlgorithmSData and pass
  // Actions::CreateFatAlgorithm as a third argument. They differ only in number, name and concrete
  // class, so a further kind of this family would follow the same pattern.
  AlgoFactory::Register(5, "Actions.CreateFDispatch",
                        NodeMaker<Actions::CreateFDispatch, C::CreateFatAlgorithmSData, Actions::CreateFatAlgorithm>());
  AlgoFactory::Register(6, "Actions.CreateStatus",
                        NodeMaker<Actions::CreateStatus, C::CreateFatAlgorithmSData, Actions::CreateFatAlgorithm>());
  AlgoFactory::Register(7, "Actions.CreateTDispatch",
                        NodeMaker<Actions::CreateTDispatch, C::CreateFatAlgorithmSData, Actions::CreateFatAlgorithm>());
  AlgoFactory::Register(8, "Actions.CreateTrigger",
                        NodeMaker<Actions::CreateTrigger, C::CreateFatAlgorithmSData, Actions::CreateFatAlgorithm>());
  // Uses ActionSetSData, as SimpleActionSet below does, but neither row passes a third argument:
  // sharing a data type does not by itself call for one.
  AlgoFactory::Register(18, "Actions.TriggerMacroaction", NodeMaker<Actions::TriggerMacroaction, C::ActionSetSData>());
  AlgoFactory::Register(9, "Actions.InvokeSlot", NodeMaker<Actions::InvokeSlot, C::InvokeSlotSData>());
  AlgoFactory::Register(10, "Actions.LogMessage", NodeMaker<Actions::LogMessage, C::LogMessageSData>());
  AlgoFactory::Register(14, "Actions.SimpleActionSet", NodeMaker<Actions::SimpleActionSet, C::ActionSetSData>());
  // Slot action sets have their own data type, unlike SimpleActionSet. SlotSignalInfo::InitActions
  // asks the factory for a SlotActionSet when it fills a slot.
  AlgoFactory::Register(15, "Actions.SlotActionSet", NodeMaker<Actions::SlotActionSet, C::SlotActionSetSData>());
  // Data sources.
  AlgoFactory::Register(38, "DDataCopy", NodeMaker<DDataCopy, C::DDataCopySData>());
  // The data source rows carry no prefix in their names, whereas actions and predicates are
  // registered under "Actions." and "Predicates.".
  AlgoFactory::Register(37, "UniversalTargetConstructorDDataSource",
                        NodeMaker<UniversalTargetConstructorDDataSource, C::UniversalTargetConstructorDDataSourceSData>());
  AlgoFactory::Register(39, "SpawnOwnerDDataSource", NodeMaker<SpawnOwnerDDataSource, C::SpawnOwnerDDataSourceSData>());
  AlgoFactory::Register(40, "TimeByFormulaDDataSource",
                        NodeMaker<TimeByFormulaDDataSource, C::TimeByFormulaDDataSourceSData>());
  AlgoFactory::Register(41, "TimeFromSourceDDataSource",
                        NodeMaker<TimeFromSourceDDataSource, C::TimeFromSourceDDataSourceSData>());
  AlgoFactory::Register(42, "UniversalTargetDDataSource",
                        NodeMaker<UniversalTargetDDataSource, C::UniversalTargetDDataSourceSData>());
  // Contexts.
  AlgoFactory::Register(43, "FatAlgorithmContext", NodeMaker<FatAlgorithmContext, C::FatAlgorithmContextSData>());
  // Predicates.
  AlgoFactory::Register(97, "Predicates.And", NodeMaker<Predicates::And, C::DoublePredicateSData, Predicates::DoublePredicate>());
  // Takes a single operand and so uses SinglePredicateSData, while And and Or share
  // DoublePredicateSData and pass DoublePredicate as the third argument.
  AlgoFactory::Register(116, "Predicates.Not", NodeMaker<Predicates::Not, C::SinglePredicateSData>());
  AlgoFactory::Register(117, "Predicates.Or", NodeMaker<Predicates::Or, C::DoublePredicateSData, Predicates::DoublePredicate>());
  AlgoFactory::Register(118, "Predicates.True", NodeMaker<Predicates::True, C::PredicateSData>());
  namespace P = Predicates;
  // These predicates, up to MutualOrientation, each have a static data type of their own and need
  // no third argument.
  AlgoFactory::Register(98, "Predicates.Distance", NodeMaker<P::Distance, C::DistanceSData>());
  AlgoFactory::Register(99, "Predicates.RuneIsEnabled", NodeMaker<P::RuneIsEnabled, C::RuneIsEnabledSData>());
  AlgoFactory::Register(100, "Predicates.VariableIs", NodeMaker<P::VariableIs, C::VariableIsSData>());
  AlgoFactory::Register(101, "Predicates.FormulaPredicate", NodeMaker<P::FormulaPredicate, C::FormulaPredicateSData>());
  AlgoFactory::Register(115, "Predicates.MutualOrientation",
                        NodeMaker<P::MutualOrientation, C::MutualOrientationSData>());
  // Predicates on one unit pair Predicate1SData with P::UnitEvaluator. Rows in this block that
  // need further data, such as IsCharacterRole, ShapeState and HasStatus, name their own data type
  // and leave the third argument out.
  AlgoFactory::Register(119, "Predicates.IsAlive", NodeMaker<P::IsAlive, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(120, "Predicates.IsCharacterRole", NodeMaker<P::IsCharacterRole, C::IsCharacterRoleSData>());
  AlgoFactory::Register(121, "Predicates.IsHero", NodeMaker<P::IsHero, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(122, "Predicates.IsMinion", NodeMaker<P::IsMinion, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(123, "Predicates.IsNeutral", NodeMaker<P::IsNeutral, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(124, "Predicates.IsSpawn", NodeMaker<P::IsSpawn, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(125, "Predicates.IsSummoned", NodeMaker<P::IsSummoned, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(126, "Predicates.IsTower", NodeMaker<P::IsTower, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(127, "Predicates.IsUntargetable",
                        NodeMaker<P::IsUntargetable, C::Predicate1SData, P::UnitEvaluator>());
  AlgoFactory::Register(128, "Predicates.ShapeState", NodeMaker<P::ShapeState, C::ShapeStateSData>());
  AlgoFactory::Register(129, "Predicates.HasStatus", NodeMaker<P::HasStatus, C::HasStatusSData>());
  // Predicates that compare two units, 130 to 133, pair Predicate2SData with P::UnitsComparator.
  // Mixing these with the one-unit pair would join a class to the wrong data type.
  AlgoFactory::Register(130, "Predicates.IsAlly", NodeMaker<P::IsAlly, C::Predicate2SData, P::UnitsComparator>());
  AlgoFactory::Register(131, "Predicates.IsEnemy", NodeMaker<P::IsEnemy, C::Predicate2SData, P::UnitsComparator>());
  AlgoFactory::Register(132, "Predicates.IsSpawnedBy",
                        NodeMaker<P::IsSpawnedBy, C::Predicate2SData, P::UnitsComparator>());
  AlgoFactory::Register(133, "Predicates.Self", NodeMaker<P::Self, C::Predicate2SData, P::UnitsComparator>());
  // Rune parameters.
  AlgoFactory::Register(134, "BoolRuneParameter", NodeMaker<BoolRuneParameter, C::BoolRuneStaticData>());
  // Each value type has its own static data, so a new type of rune parameter needs a class, a data
  // type and a row.
  AlgoFactory::Register(135, "ByteRuneParameter", NodeMaker<ByteRuneParameter, C::ByteRuneStaticData>());
  AlgoFactory::Register(136, "DeltaTimeRuneParameter", NodeMaker<DeltaTimeRuneParameter, C::DeltaTimeRuneStaticData>());
  AlgoFactory::Register(137, "FloatRuneParameter", NodeMaker<FloatRuneParameter, C::FloatRuneStaticData>());
  AlgoFactory::Register(138, "IntRuneParameter", NodeMaker<IntRuneParameter, C::IntRuneStaticData>());
  AlgoFactory::Register(139, "StringRuneParameter", NodeMaker<StringRuneParameter, C::StringRuneStaticData>());
  AlgoFactory::Register(140, "Vector3RuneParameter", NodeMaker<Vector3RuneParameter, C::Vector3RuneStaticData>());
  // Dispatches and their action sets.
  RegisterDispatchKinds();
  // These functions add to the same set of kinds, so a kind missing from the rows above may be
  // registered in one of them.
  Actions::RegisterResourceActionKinds();
  RegisterTriggerKinds();
  RegisterTrajectorySourceKinds();
  // Casts become abilities; causes cross between peers.
  Ability::RegisterCastBuilder();
  RegisterCauseModels();
}

}  // namespace Shared::Battle::Trusted
