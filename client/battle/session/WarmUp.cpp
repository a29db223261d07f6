/*
 * Fills object pools before they are needed, by two routes. The first takes a fixed table of
 * counts by type name, joins it by name to the functions that fill pools, and adds a small table
 * whose rows carry their pools directly. The second walks one battle's units, weapons, abilities
 * and their linked records, sums how many objects of each algorithm type they need, and fills
 * those pools. Both routes look pools up in the registry of algorithm kinds, so each first builds
 * a factory and registers the impact kinds. WarmUpLogic runs the fixed route and then loads
 * resources and static data; the battle route is a separate call that reads the same two
 * singletons.
 */
#include "client/battle/session/WarmUp.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/abilitydata/FormulaEvaluators.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/slots/SlotStaticData.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitAttributes.h"
#include "battle/common/units/UnitData.h"
#include "battle/common/units/UnitHealthComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/common/units/UnitProgressComponents.h"
#include "battle/common/units/VisualObjects.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/LifeTimeProvider.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/RootStub.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/algorithms/TrustedVisualObjectSetComponent.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "battle/trusted/algorithms/VisualObject.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/entities/TrustedSynchronizer.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/impacts/CheatImpacts.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/impacts/Summon.h"
#include "battle/trusted/scripts/HeroSpawnGroupState.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/SupervisorSpawner.h"
#include "battle/trusted/scripts/UnitSpawner.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/ProtectionHolders.h"
#include "battle/trusted/units/TrustedAbilitySetComponent.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/units/TrustedUnitMoveComponents.h"
#include "battle/trusted/units/TrustedUnitParamSetComponent.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "client/battle/session/BattleAssets.h"
#include "client/battle/world/ClientEntities.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "client/battle/world/ServerMessageApplier.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/battle/world/UserStrategy.h"
#include "core/bytes/ByteArray.h"
#include "core/pools/Enumerables.h"
#include "core/pools/Lists.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Mixed {

namespace Trusted = Shared::Battle::Trusted;

// Rows are joined to pools purely by the text of the name, in ResolvePoolWarmUpTable. A row whose
// name matches no hook is dropped there without a message, so renaming a type here or in OwnPools
// quietly stops its pool from being filled. The rows run from the largest count to the smallest,
// but that decides nothing except the order in which pools are filled.
const std::vector<PoolWarmUpRow>& PoolWarmUpTable() {
  // Built on the first call and kept for the rest of the program, so the returned reference and
  // the views of the names stay valid for callers that copy them.
  static const std::vector<PoolWarmUpRow> table = {
    {1124, "ByteArray"},
    {264, "UniversalTargetProviderWrapper"},
    {222, "UnitParameter.ImpactValue<bool>"},
    {210, "LifeTimeProvider"},
    {205, "Constant"},
    {205, "ConstEvaluator"},
    {180, "CollectableList<SlotSignalData>"},
    {173, "RuneEvaluator"},
    {144, "Predicates.True"},
    {110, "FatAlgorithmContext"},
    {100, "UnitParameter.ImpactValue<Time>"},
    {100, "UnitEvaluator"},
    {96, "SlotStaticData"},
    {96, "SlotItemStaticData"},
    {96, "AbilitySlot"},
    {96, "AbilitySlotItem"},
    {87, "UnitSpawner"},
    {86, "SpawnGroupState"},
    {86, "UniversalTargetConstructorDDataSource"},
    {82, "Actions.DispatchResourceAction"},
    {79, "CollectableList<Actions.Action>"},
    {76, "UnitProviderWrapper"},
    {69, "Actions.CreateStatus"},
    {65, "Vector"},
    {63, "Actions.CreateTDispatch"},
    {61, "PointTrajectory"},
    {61, "Actions.DispatchResourceMacroaction"},
    {60, "PointTrajectoryDDataSource"},
    {60, "CollectableList<Actions.DispatchResourceAction>"},
    {52, "ExpressionCalculator"},
    {51, "Actions.AbilityMacroaction"},
    {51, "FloatValueEvaluator"},
    {50, "RandomEvaluator"},
    {50, "SlotAmmoEvaluator"},
    {50, "SlotLevelEvaluator"},
    {47, "Predicates.FormulaPredicate"},
    {47, "CollectableList<Actions.TDispatchMacroaction>"},
    {46, "AbilitySlotActivateEvent"},
    {44, "Predicates.IsEnemy"},
    {42, "RootStubContext"},
    {42, "RootStub"},
    {41, "CollectableList<Predicates.BasePredicate>"},
    {39, "BaseStatus"},
    {39, "BaseStatus.StatusStackableState"},
    {39, "BaseStatus.StatusInfo"},
    {39, "CollectableList<IImpactHolder>"},
    {38, "Actions.TDispatchMacroaction"},
    {38, "TDispatches.SkillShotTDispatch"},
    {37, "UnitPositionComponent"},
    {37, "UnitClassTypeComponent"},
    {37, "UnitModelComponent"},
    {37, "UnitShapeComponent"},
    {37, "RuneSetComponent"},
    {37, "CollisionBodyComponent"},
    {37, "UnitParamSetComponent"},
    {37, "UnitHealthComponent"},
    {37, "UnitSpeedComponent"},
    {37, "VisualObjectSetComponent"},
    {37, "AggroComponent"},
    {37, "UnitControlComponent"},
    {37, "AbilitySetComponent"},
    {37, "UnitProgressComponent"},
    {37, "UnitResourcesComponent"},
    {37, "UnitSelectedActiveSlotComponent"},
    {37, "UnitAnimationStateComponent"},
    {37, "UnitInertialStateComponent"},
    {37, "TrustedEntityTimeComponent"},
    {37, "TrustedEntityExistenceComponent"},
    {37, "TrustedUnitSynchronizerComponent"},
    {37, "TrustedUnitPositionComponent"},
    {37, "TrustedVisualObjectSetComponent"},
    {37, "LogicSet"},
    {37, "TrustedUnitProgressComponent"},
    {37, "TrustedUnitParamSetComponent"},
    {37, "TrustedUnitDefenseComponent"},
    {37, "TrustedUnitSpeedComponent"},
    {37, "TrustedUnitAttackComponent"},
    {37, "TrustedUnitAbilityComponent"},
    {37, "TrustedUnitTagComponent"},
    {37, "TrustedAbilitySetComponent"},
    {37, "TrustedStrategyComponent"},
    {37, "TrustedResourcesComponent"},
    {37, "TrustedUnitSelectedActiveSlotComponent"},
    {37, "TrustedUnitMetaEquipmentComponent"},
    {37, "TrustedUnitMoveProxyComponent"},
    {37, "UserStrategyComponentYal"},
    {37, "InterpolatedPositionProvider"},
    {37, "BehaviourComponent"},
    {36, "DispatchData"},
    {36, "DispatchImpl"},
    {36, "Untrusted.DispatchImpl"},
    {35, "ContinuousImpactHolder"},
    {35, "TwoPointsTrajectoryDDataSource"},
    {35, "LineTrajectory"},
    {32, "UniversalTargetDDataSource"},
    {32, "Actions.SlotActionSet"},
    {31, "Predicates.GeomPredicates.RectGeomPredicate"},
    {31, "TrustedLifeTime"},
    {31, "UnitParameter.ImpactValue<TrustedUnitParamSetComponent.AnimStateParam>"},
    {30, "TrustedUnitMoveRezeComponent"},
    {29, "DeathImpact"},
    {29, "Predicates.GeomPredicates.CircleGeomPredicate"},
    {28, "SlotSignalInfo"},
    {26, "VisualTDispatch"},
    {26, "Predicates.HasStatus"},
    {24, "CollectableList<Actions.AbilityMacroaction>"},
    {24, "Actions.VariableModifierAction"},
    {24, "VariableModifier"},
    {23, "Predicates.VariableIs"},
    {20, "ApplyStatusEvent"},
    {20, "InstantaneousImpactHolder"},
    {20, "Predicates.And"},
    {19, "PassiveAbility"},
    {19, "Actions.UnitResourceMacroaction"},
    {18, "CollectableList<Actions.UnitResourceAction>"},
    {18, "Predicates.Not"},
    {17, "TrustedUnitMoveTolvaneComponent"},
    {17, "ParametricTrajectoryDDataSource"},
    {17, "ParametricTrajectory"},
    {17, "FunctionParamsContextHolder"},
    {17, "FunctionParamCalculator"},
    {17, "TwoPointsComplexTrajectoryDDataSource"},
    {16, "Predicates.IsHero"},
    {16, "Actions.FxResourceAction"},
    {16, "SkillShotAbility"},
    {16, "WpReachedEvent"},
    {15, "Dispell"},
    {15, "TDispatches.ContiniousMultiTargetTDispatch"},
    {15, "CollectableList<Actions.TDispatchTickMacroaction>"},
    {15, "MoveToCommandData"},
    {14, "Predicates.GeomPredicates.TrueGeomPredicate"},
    {14, "Variable"},
    {14, "VarEvaluator"},
    {14, "FunctionParam"},
    {14, "FunctionParamEvaluator"},
    {14, "Predicates.Or"},
    {13, "FxObject"},
    {13, "FxObjectData"},
    {12, "Actions.TriggerMacroaction"},
    {12, "CollectableList<Actions.CreateTrigger>"},
    {12, "Actions.CreateTrigger"},
    {12, "Actions.SimpleActionSet"},
    {12, "TDispatches.InstantaneousMultiTargetTDispatch"},
    {12, "Actions.TDispatchTickMacroaction"},
    {11, "Actions.CancelFatAlgorithm"},
    {10, "Unaffectable"},
    {10, "ChangeHP"},
    {9, "AbilityCast"},
    {9, "UnaffectableImpact"},
    {9, "CustomAnimImpact"},
    {9, "ImpactSpawner"},
    {9, "TrustedSpawnerControllerComponent"},
    {9, "Predicates.IsSpawnedBy"},
    {8, "CreationEvent"},
    {8, "TryCastAbilityCommandData"},
    {8, "CastAbilityEvent"},
    {8, "Untargetable"},
    {8, "UntargetableImpact"},
    {8, "ReviveImpact"},
    {8, "CameraObject"},
    {8, "CameraObjectData"},
    {8, "SendWpReachedCommandData"},
    {8, "LethalDamageTrigger"},
    {8, "CatchLethalDamage"},
    {8, "CatchLethalDamageImpact"},
    {8, "Invisibility"},
    {8, "InvisibilityImpact"},
    {6, "ChangeHPEvent"},
    {6, "KillingEvent"},
    {6, "UnitParameter.ImpactValue<DamageModifyData>"},
    {6, "Actions.CameraEffectAction"},
    {6, "PlayAnimation"},
    {6, "Predicates.Self"},
    {5, "InitRestrictionsImpact"},
    {5, "MoveStatus"},
    {5, "ForceMovementImpact"},
    {5, "MoveToTargetTrajectory"},
    {5, "Terminate"},
    {5, "Charm"},
    {5, "BehaviourImpact"},
    {5, "UnitParameter.ImpactValue<Strategy>"},
    {5, "MoveToTargetTrajectoryDDataSource"},
    {4, "ChangeHPTrigger"},
    {4, "ChangeHPTrigger.ChangeHPEventValue"},
    {4, "BasicRangeAttack"},
    {4, "ParabolicTrajectoryDDataSource"},
    {4, "ParabolicTrajectory"},
    {4, "Predicates.GeomPredicates.CircleSectorGeomPredicate"},
    {4, "Summon"},
    {4, "AddItem"},
    {4, "AbilityCooldownModifier"},
    {3, "ExperienceResource"},
    {3, "GoldResource"},
    {3, "TrustedExperienceResource"},
    {3, "TrustedGoldResource"},
    {3, "DamageReduce"},
    {3, "DamageAmplify"},
    {3, "DamageReduceImpact"},
    {3, "DamageAmplifyImpact"},
    {3, "Invulnerability"},
    {3, "InvulnerabilityImpact"},
    {3, "TimeByFormulaDDataSource"},
    {3, "TDispatches.InstantaneousFixedTargetTDispatch"},
    {2, "ActiveHeroChangeEvent"},
    {2, "Rotate"},
    {2, "KillingTrigger"},
    {2, "SpawnProtectionImpact"},
    {2, "LethalDamageEvent"},
    {2, "AbilitySlotConsumeCastCount"},
    {2, "ResetAbilityToCooldown"},
    {2, "AbilitySlotReplace"},
    {2, "Predicates.GeomPredicates.EvolutionCircleGeomPredicate"},
    {1, "CollectableEnumerable<PlayerRole>"},
    {1, "HeroSpawnGroupState"},
    {1, "SupervisorSpawner"},
    {1, "CollectableEnumerable<IDLong<IClient>>"},
    {1, "CollectableEnumerable<PVEBattleScriptCommand>"},
    {1, "UnitDataStatic"},
    {1, "UnitDataDynamic"},
    {1, "UnitCreateMessage"},
    {1, "UntrustedUnitCreateMessage"},
    {1, "ChangeControllableUnitSetMessage"},
    {1, "UntrustedChangeControllableUnitSetMessage"},
    {1, "ICommandDataCtl"},
    {1, "CollectableEnumerable<Client>"},
    {1, "ID<IEntity>"},
    {1, "CollectableEnumerable<PVEBattleScriptEvent>"},
    {1, "CollectableEnumerable<TrustedLogicTickData>"},
    {1, "DDataCopy"},
    {1, "CollectableEnumerable<IUnit>"},
    {1, "TDispatches.MultiTargetTDispatch.TargetsEnumeratorProvider"},
    {1, "IStatusControl"},
    {1, "DispatchDataStatic"},
    {1, "DispatchDataDynamic"},
    {1, "DispatchCreateMessage"},
    {1, "UntrustedDispatchCreateMessage"},
    {1, "CheatCommandData"},
    {1, "CheatToggleInvulnerability.GodModeInvulnerabilityImpact"},
    {1, "CheatResponse"},
    {1, "UntrustedCheatResponseBluePrint"},
    {1, "HPChange"},
    {1, "UntrustedHPChange"},
    {1, "Actions.CreateFDispatch"},
    {1, "FDispatch"},
    {1, "CollectableList<Actions.FDispatchMacroaction>"},
    {1, "Actions.FDispatchMacroaction"},
    {1, "MoveToTargetComplexTrajectoryDDataSource"},
    {1, "TerminateImpact"},
    {1, "Predicates.IsAlive"},
    {1, "DisconnectMessage"},
    {1, "UntrustedDisconnectMessage"},
    {1, "PveDialogEndedEvent"},
    {1, "RefreshAIPolicyMessage"},
    {1, "UntrustedRefreshAIPolicyMessage"},
    {1, "MoveCameraToPoint"},
    {1, "UntrustedMoveCameraToPoint"},
    {1, "PveHighlightEndedEvent"},
    {1, "CollectableList<FatAlgorithm>"},
    {1, "ReturnCameraToPlayer"},
    {1, "UntrustedReturnCameraToPlayer"},
    {1, "DeltaTimeValueEvaluator"},
    {1, "StatusImmunity"},
    {1, "Immunity"},
    {1, "StatusImmunityImpact"},
    {1, "StatusImmunityHolder"},
    {1, "UnitParameter.ImpactValue<IStatusCheckParams>"},
    {1, "ImmunityImpact"},
    {1, "Hide"},
    {1, "HideImpact"},
    {1, "Predicates.IsAlly"},
    {1, "SetActiveHeroCommandData"},
    {1, "Shield"},
    {1, "ShieldImpact"},
    {1, "UnitParameter.ImpactValue<float>"},
    {1, "Predicates.Distance"},
    {1, "ID<LogicImpact>"},
    {1, "ResetAbilitySlotsReplacement"},
  };
  return table;
}

namespace Common = Shared::Battle::Common;
namespace Untrusted = Client::Battle::Untrusted;
namespace EntityDomain = Client::Battle::Untrusted::EntityDomainImpl;

namespace {

// A pool with its type erased: pools of unrelated classes can stand in one table because only a
// plain function pointer and the type's identity are kept. Both point to things that live as long
// as the program, so a PoolOf can be copied freely and owns nothing.
struct PoolOf {
  void (*Precache)(int32_t count);
  const std::type_info* Pool;
};

// Taking the address with no object means TPool must have a static Precache that accepts one
// int32_t; a pool class without it fails to compile here rather than at warm-up.
template <class TPool>
PoolOf Pool() {
  return PoolOf{&TPool::Precache, &typeid(TPool)};
}
// Names the object and not its pool: Obj<Shared::ByteArray>() gives the Precache of
// ObjectPool<ByteArray>.
template <class TObject>
PoolOf Obj() {
  return Pool<Shared::ObjectPool<TObject>>();
}
// A listed pooled list of elements: the thread's scratch lists of them.
template <class TElement>
PoolOf List() {
  // This is a different pool from Obj<Shared::CollectableList<T>>(). The slot signal lists need
  // both: OwnPools fills the CollectableList objects, and EnginePoolWarmUpTable fills the Lists of
  // the same element.
  return Pool<Shared::Lists<TElement>>();
}

// The name is a view, so it must refer to text that outlives the table; the rows below use string
// literals.
struct NamedPool {
  std::string_view Type;
  PoolOf Of;
};

// The listed types that are not algorithm kinds, by the table's names.
// Unit parameter entries are held by value in their parameters, formula
// constants, variables and parameters are parts of the compiled formula,
// and a few listed impacts are the kinds themselves here: none of these
// has a pool to fill.
const std::vector<NamedPool>& OwnPools() {
  // A name must equal the one in PoolWarmUpTable character for character, prefixes included:
  // "DispatchImpl" and "Untrusted.DispatchImpl" are two rows with two pools. A table name that is
  // absent here can still be resolved if an algorithm kind has it as its class name. An entry here
  // whose name is not in the table gives a hook that the fixed route does not use.
  static const std::vector<NamedPool> pools = {
    {"ByteArray", Obj<Shared::ByteArray>()},
    {"UniversalTargetProviderWrapper", Obj<Trusted::UniversalTargetProviderWrapper>()},
    {"LifeTimeProvider", Obj<Trusted::LifeTimeProvider>()},
    {"ConstEvaluator", Obj<Common::ConstEvaluator>()},
    {"CollectableList<SlotSignalData>", Obj<Shared::CollectableList<Common::SlotSignalData*>>()},
    {"RuneEvaluator", Obj<Common::RuneEvaluator>()},
    {"FatAlgorithmContext", Obj<Trusted::FatAlgorithmContext>()},
    {"UnitEvaluator", Obj<Trusted::UnitEvaluator>()},
    {"SlotStaticData", Obj<Common::SlotStaticData>()},
    {"SlotItemStaticData", Obj<Common::SlotItemStaticData>()},
    {"AbilitySlot", Obj<Common::AbilitySlot>()},
    {"AbilitySlotItem", Obj<Common::AbilitySlotItem>()},
    {"UnitSpawner", Obj<Trusted::UnitSpawner>()},
    {"SpawnGroupState", Obj<Trusted::SpawnGroupState>()},
    {"CollectableList<Actions.Action>", List<Trusted::Actions::Action*>()},
    {"UnitProviderWrapper", Obj<Trusted::UnitProviderWrapper>()},
    {"PointTrajectory", Obj<Trusted::PointTrajectory>()},
    {"CollectableList<Actions.DispatchResourceAction>", List<Trusted::Actions::DispatchResourceAction*>()},
    {"ExpressionCalculator", Obj<Trusted::ExpressionCalculator>()},
    {"FloatValueEvaluator", Obj<Trusted::FloatValueEvaluator>()},
    {"RandomEvaluator", Obj<Trusted::RandomEvaluator>()},
    {"SlotAmmoEvaluator", Obj<Trusted::SlotAmmoEvaluator>()},
    {"SlotLevelEvaluator", Obj<Trusted::SlotLevelEvaluator>()},
    {"CollectableList<Actions.TDispatchMacroaction>", List<Trusted::Actions::TDispatchMacroaction*>()},
    {"AbilitySlotActivateEvent", Obj<Trusted::Events::AbilitySlotActivateEvent>()},
    {"RootStubContext", Obj<Trusted::RootStubContext>()},
    {"RootStub", Obj<Trusted::RootStub>()},
    {"CollectableList<Predicates.BasePredicate>", List<Trusted::Predicates::BasePredicate*>()},
    {"BaseStatus.StatusStackableState", Obj<Trusted::StatusStackableState>()},
    {"BaseStatus.StatusInfo", Obj<Trusted::StatusInfo>()},
    {"CollectableList<IImpactHolder>", List<Trusted::IImpactHolder*>()},
    {"UnitPositionComponent", Obj<Common::UnitPositionComponent>()},
    {"UnitClassTypeComponent", Obj<Common::UnitClassTypeComponent>()},
    {"UnitModelComponent", Obj<Common::UnitModelComponent>()},
    {"UnitShapeComponent", Obj<Common::UnitShapeComponent>()},
    {"RuneSetComponent", Obj<Common::RuneSetComponent>()},
    {"CollisionBodyComponent", Obj<Common::CollisionBodyComponent>()},
    {"UnitParamSetComponent", Obj<Common::UnitParamSetComponent>()},
    {"UnitHealthComponent", Obj<Common::UnitHealthComponent>()},
    {"UnitSpeedComponent", Obj<Common::UnitSpeedComponent>()},
    {"VisualObjectSetComponent", Obj<Common::VisualObjectSetComponent>()},
    {"AggroComponent", Obj<Common::AggroComponent>()},
    {"UnitControlComponent", Obj<Common::UnitControlComponent>()},
    {"AbilitySetComponent", Obj<Common::AbilitySetComponent>()},
    {"UnitProgressComponent", Obj<Common::UnitProgressComponent>()},
    {"UnitResourcesComponent", Obj<Common::UnitResourcesComponent>()},
    {"UnitSelectedActiveSlotComponent", Obj<Common::UnitSelectedActiveSlotComponent>()},
    {"UnitAnimationStateComponent", Obj<Common::UnitAnimationStateComponent>()},
    {"UnitInertialStateComponent", Obj<Common::UnitInertialStateComponent>()},
    {"TrustedEntityTimeComponent", Obj<Trusted::TrustedEntityTimeComponent>()},
    {"TrustedEntityExistenceComponent", Obj<Trusted::TrustedEntityExistenceComponent>()},
    {"TrustedUnitSynchronizerComponent", Obj<Trusted::TrustedUnitSynchronizerComponent>()},
    {"TrustedUnitPositionComponent", Obj<Trusted::TrustedUnitPositionComponent>()},
    {"TrustedVisualObjectSetComponent", Obj<Trusted::TrustedVisualObjectSetComponent>()},
    {"LogicSet", Obj<Trusted::LogicSet>()},
    {"TrustedUnitProgressComponent", Obj<Trusted::TrustedUnitProgressComponent>()},
    {"TrustedUnitParamSetComponent", Obj<Trusted::TrustedUnitParamSetComponent>()},
    {"TrustedUnitDefenseComponent", Obj<Trusted::TrustedUnitDefenseComponent>()},
    {"TrustedUnitSpeedComponent", Obj<Trusted::TrustedUnitSpeedComponent>()},
    {"TrustedUnitAttackComponent", Obj<Trusted::TrustedUnitAttackComponent>()},
    {"TrustedUnitAbilityComponent", Obj<Trusted::TrustedUnitAbilityComponent>()},
    {"TrustedUnitTagComponent", Obj<Trusted::TrustedUnitTagComponent>()},
    {"TrustedAbilitySetComponent", Obj<Trusted::TrustedAbilitySetComponent>()},
    {"TrustedStrategyComponent", Obj<Trusted::TrustedStrategyComponent>()},
    {"TrustedResourcesComponent", Obj<Trusted::TrustedResourcesComponent>()},
    {"TrustedUnitSelectedActiveSlotComponent", Obj<Trusted::TrustedUnitSelectedActiveSlotComponent>()},
    {"TrustedUnitMetaEquipmentComponent", Obj<Trusted::TrustedUnitMetaEquipmentComponent>()},
    {"TrustedUnitMoveProxyComponent", Obj<Trusted::TrustedUnitMoveProxyComponent>()},
    {"UserStrategyComponentYal", Obj<EntityDomain::UserStrategyComponentYal>()},
    {"InterpolatedPositionProvider", Obj<Untrusted::InterpolatedPositionProvider>()},
    {"BehaviourComponent", Obj<Untrusted::BehaviourComponent>()},
    {"DispatchData", Obj<Common::DispatchData>()},
    {"DispatchImpl", Obj<Trusted::DispatchImpl>()},
    {"Untrusted.DispatchImpl", Obj<EntityDomain::DispatchImpl>()},
    {"LineTrajectory", Obj<Trusted::LineTrajectory>()},
    {"TrustedLifeTime", Obj<Trusted::TrustedLifeTime>()},
    {"TrustedUnitMoveRezeComponent", Obj<Trusted::TrustedUnitMoveRezeComponent>()},
    {"DeathImpact", Obj<Trusted::DeathImpact>()},
    {"SlotSignalInfo", Obj<Trusted::SlotSignalInfo>()},
    {"CollectableList<Actions.AbilityMacroaction>", List<Trusted::Actions::AbilityMacroaction*>()},
    {"VariableModifier", Obj<Trusted::VariableModifier>()},
    {"ApplyStatusEvent", Obj<Trusted::Events::ApplyStatusEvent>()},
    {"CollectableList<Actions.UnitResourceAction>", List<Trusted::Actions::UnitResourceAction*>()},
    {"TrustedUnitMoveTolvaneComponent", Obj<Trusted::TrustedUnitMoveTolvaneComponent>()},
    {"ParametricTrajectory", Obj<Trusted::ParametricTrajectory>()},
    {"FunctionParamsContextHolder", Obj<Trusted::FunctionParamsContextHolder>()},
    {"FunctionParamCalculator", Obj<Trusted::FunctionParamCalculator>()},
    {"WpReachedEvent", Obj<Trusted::Events::WpReachedEvent>()},
    {"CollectableList<Actions.TDispatchTickMacroaction>", List<Trusted::Actions::TDispatchTickMacroaction*>()},
    {"MoveToCommandData", Obj<Common::Commands::MoveToCommandData>()},
    {"VarEvaluator", Obj<Common::VarEvaluator>()},
    {"FunctionParamEvaluator", Obj<Common::FunctionParamEvaluator>()},
    {"FxObject", Obj<Trusted::FxObject>()},
    {"FxObjectData", Obj<Common::FxObjectData>()},
    {"CollectableList<Actions.CreateTrigger>", List<Trusted::Actions::CreateTrigger*>()},
    {"AbilityCast", Obj<Trusted::AbilityCast>()},
    {"CustomAnimImpact", Obj<Trusted::CustomAnimImpact>()},
    {"ImpactSpawner", Obj<Trusted::ImpactSpawner>()},
    {"TrustedSpawnerControllerComponent", Obj<Trusted::TrustedSpawnerControllerComponent>()},
    {"CreationEvent", Obj<Trusted::Events::CreationEvent>()},
    {"TryCastAbilityCommandData", Obj<Common::Commands::TryCastAbilityCommandData>()},
    {"CastAbilityEvent", Obj<Trusted::Events::CastAbilityEvent>()},
    {"ReviveImpact", Obj<Trusted::ReviveImpact>()},
    {"CameraObject", Obj<Trusted::CameraObject>()},
    {"CameraObjectData", Obj<Common::CameraObjectData>()},
    {"SendWpReachedCommandData", Obj<Common::Commands::SendWpReachedCommandData>()},
    {"CatchLethalDamageImpact", Obj<Trusted::CatchLethalDamageImpact>()},
    {"ChangeHPEvent", Obj<Trusted::Events::ChangeHPEvent>()},
    {"KillingEvent", Obj<Trusted::Events::KillingEvent>()},
    {"InitRestrictionsImpact", Obj<Trusted::InitRestrictionsImpact>()},
    {"ForceMovementImpact", Obj<Trusted::ForceMovementImpact>()},
    {"MoveToTargetTrajectory", Obj<Trusted::MoveToTargetTrajectory>()},
    {"BehaviourImpact", Obj<Trusted::BehaviourImpact>()},
    {"ChangeHPTrigger.ChangeHPEventValue", Obj<Trusted::ChangeHPTrigger::ChangeHPEventValue>()},
    {"ParabolicTrajectory", Obj<Trusted::ParabolicTrajectory>()},
    {"ExperienceResource", Obj<Common::ExperienceResource>()},
    {"GoldResource", Obj<Common::GoldResource>()},
    {"TrustedExperienceResource", Obj<Trusted::TrustedExperienceResource>()},
    {"TrustedGoldResource", Obj<Trusted::TrustedGoldResource>()},
    {"DamageReduceImpact", Obj<Trusted::DamageReduceImpact>()},
    {"DamageAmplifyImpact", Obj<Trusted::DamageAmplifyImpact>()},
    {"ActiveHeroChangeEvent", Obj<Trusted::Events::ActiveHeroChangeEvent>()},
    {"SpawnProtectionImpact", Obj<Trusted::SpawnProtectionImpact>()},
    {"LethalDamageEvent", Obj<Trusted::Events::LethalDamageEvent>()},
    {"CollectableEnumerable<PlayerRole>", Obj<Common::RoleEnumerable>()},
    {"HeroSpawnGroupState", Obj<Trusted::HeroSpawnGroupState>()},
    {"SupervisorSpawner", Obj<Trusted::SupervisorSpawner>()},
    {"CollectableEnumerable<IDLong<IClient>>", Obj<Common::ClientEnumerable>()},
    {"CollectableEnumerable<PVEBattleScriptCommand>", Obj<Trusted::PVEOwningEnumerable<Trusted::PVEBattleScriptCommand>>()},
    {"UnitDataStatic", Obj<Common::UnitDataStatic>()},
    {"UnitDataDynamic", Obj<Common::UnitDataDynamic>()},
    {"UnitCreateMessage", Obj<Common::UnitCreateMessage>()},
    {"UntrustedUnitCreateMessage", Obj<Untrusted::UntrustedUnitCreateMessage>()},
    {"ChangeControllableUnitSetMessage", Obj<Common::ChangeControllableUnitSetMessage>()},
    {"UntrustedChangeControllableUnitSetMessage", Obj<Untrusted::UntrustedChangeControllableUnitSetMessage>()},
    {"CollectableEnumerable<Client>", List<Common::ClientInfo>()},
    {"ID<IEntity>", List<Shared::ID<Shared::Battle::IEntity>>()},
    {"CollectableEnumerable<PVEBattleScriptEvent>", Obj<Trusted::PVEOwningEnumerable<Trusted::PVEBattleScriptEvent>>()},
    {"CollectableEnumerable<TrustedLogicTickData>", Obj<Untrusted::IUntrustedSideTransport::TickEnumerable>()},
    {"IStatusControl", List<Trusted::IStatusControl*>()},
    {"DispatchDataStatic", Obj<Common::DispatchDataStatic>()},
    {"DispatchDataDynamic", Obj<Common::DispatchDataDynamic>()},
    {"DispatchCreateMessage", Obj<Common::DispatchCreateMessage>()},
    {"UntrustedDispatchCreateMessage", Obj<Untrusted::UntrustedDispatchCreateMessage>()},
    {"CheatCommandData", Obj<Common::Commands::CheatCommandData>()},
    {"CheatToggleInvulnerability.GodModeInvulnerabilityImpact", Obj<Trusted::GodModeInvulnerabilityImpact>()},
    {"CheatResponse", Obj<Common::CheatResponse>()},
    {"UntrustedCheatResponseBluePrint", Obj<Untrusted::UntrustedCheatResponseBluePrint>()},
    {"HPChange", Obj<Common::HPChange>()},
    {"UntrustedHPChange", Obj<Untrusted::UntrustedHPChange>()},
    {"CollectableList<Actions.FDispatchMacroaction>", List<Trusted::Actions::FDispatchMacroaction*>()},
    {"TerminateImpact", Obj<Trusted::TerminateImpact>()},
    {"DisconnectMessage", Obj<Common::DisconnectMessage>()},
    {"UntrustedDisconnectMessage", Obj<Untrusted::UntrustedDisconnectMessage>()},
    {"PveDialogEndedEvent", Obj<Trusted::Events::PveDialogEndedEvent>()},
    {"RefreshAIPolicyMessage", Obj<Common::RefreshAIPolicyMessage>()},
    {"UntrustedRefreshAIPolicyMessage", Obj<Untrusted::UntrustedRefreshAIPolicyMessage>()},
    {"MoveCameraToPoint", Obj<Common::MoveCameraToPoint>()},
    {"UntrustedMoveCameraToPoint", Obj<Untrusted::UntrustedMoveCameraToPoint>()},
    {"PveHighlightEndedEvent", Obj<Trusted::Events::PveHighlightEndedEvent>()},
    {"CollectableList<FatAlgorithm>", List<Trusted::FatAlgorithm*>()},
    {"ReturnCameraToPlayer", Obj<Common::ReturnCameraToPlayer>()},
    {"UntrustedReturnCameraToPlayer", Obj<Untrusted::UntrustedReturnCameraToPlayer>()},
    {"DeltaTimeValueEvaluator", Obj<Trusted::DeltaTimeValueEvaluator>()},
    {"StatusImmunityImpact", Obj<Trusted::StatusImmunityImpact>()},
    {"StatusImmunityHolder", Obj<Trusted::StatusImmunityHolder>()},
    {"ImmunityImpact", Obj<Trusted::ImmunityImpact>()},
    {"HideImpact", Obj<Trusted::HideImpact>()},
    {"SetActiveHeroCommandData", Obj<Common::Commands::SetActiveHeroCommandData>()},
    {"ShieldImpact", Obj<Trusted::ShieldImpact>()},
  };
  return pools;
}

}  // namespace

// Joins the two sources of pools, the hand-written list and the registered algorithm kinds, into
// one list of name, fill function and pool type. It is rebuilt on each call, so kinds registered
// since the last call are picked up.
std::vector<PoolWarmUpHook> PoolWarmUpHooks() {
  // The first factory registers the engine's kinds, and the battle's factory
  // map adds the holders, impacts and statuses: both done before the
  // look-ups, so that a warm-up before the first battle finds them.
  Trusted::AlgoFactory factory(Trusted::StaticDataFactory::Instance());
  (void)factory;
  // WarmUpBattlePools makes the same call, so this registration runs again whenever both warm-ups
  // are used in one process.
  Trusted::RegisterImpactKinds();
  // The hand-written pools go in first. ResolvePoolWarmUpTable stops at the first match, so when a
  // kind has the same name as an entry of OwnPools, the entry of OwnPools wins.
  std::vector<PoolWarmUpHook> hooks;
  for (const NamedPool& pool : OwnPools()) hooks.push_back({pool.Type, pool.Of.Precache, pool.Of.Pool});
  for (const auto& kind : Trusted::AlgoFactory::Kinds()) {
    // A kind with no class name has nothing to match a table row with, and a string view must not
    // be made from a null pointer.
    if (kind.Class == nullptr) continue;
    const Trusted::AlgoKindMaker* maker = Trusted::AlgoFactory::MakerOf(kind.TypeId);
    // A kind may have no maker, or a maker without a fill function. Such a kind is left out, so a
    // hook that comes from a kind can be called without a null check.
    if (maker == nullptr || maker->Precache == nullptr) continue;
    hooks.push_back({kind.Class, maker->Precache, maker->Pool});
  }
  return hooks;
}

// Turns the named rows into entries that can be run, in the order of the table. For example, the
// row of 205 for "ConstEvaluator" meets the hook of that name from OwnPools and becomes an entry
// that passes 205 to its Precache. The search is a plain scan of the hooks for each row, which is
// cheap enough for something done at start-up.
std::vector<PoolWarmUpEntry> ResolvePoolWarmUpTable() {
  const std::vector<PoolWarmUpHook> hooks = PoolWarmUpHooks();
  std::vector<PoolWarmUpEntry> entries;
  for (const PoolWarmUpRow& row : PoolWarmUpTable()) {
    // When this loop ends without a match the row adds no entry, so the result can be shorter than
    // the table.
    for (const PoolWarmUpHook& hook : hooks) {
      if (hook.Type != row.Type) continue;
      entries.push_back({row.Count, hook});
      // One entry per row: without the stop, a name offered by two hooks would have its count
      // applied twice.
      break;
    }
  }
  return entries;
}

// Rows here carry their pool directly, so there is no join by name that could drop one; the name
// is just a label. That is why they are kept apart from PoolWarmUpTable and do not count in the
// result of PrecacheMemoryPools.
const std::vector<PoolWarmUpEntry>& EnginePoolWarmUpTable() {
  static const std::vector<PoolWarmUpEntry> table = [] {
    std::vector<PoolWarmUpEntry> rows;
    // The label is stored as a view in a static table, so callers of this lambda must pass
    // literals. The macro below keeps to that, since "EventUnion." #name is joined into one
    // literal by the preprocessor and compiler.
    auto add = [&rows](int32_t count, std::string_view type, PoolOf of) {
      rows.push_back({count, PoolWarmUpHook{type, of.Precache, of.Pool}});
    };
    // An event read from a tick is applied and given back before the next
    // is read: one of each tag.
#define WARMUP_EVENT_UNION_CASE(tag, name, payload) \
  add(1, "EventUnion." #name, Obj<Common::EventUnion::C_##name>());
    // Expands to one add call per tag of the union, using just the name: it forms both the label
    // and the class C_name. A tag added to the list gets its row here with no further edit,
    // provided that its class exists.
    BATTLE_EVENT_UNION_TAGS(WARMUP_EVENT_UNION_CASE)
#undef WARMUP_EVENT_UNION_CASE
    // A firing signal copies its connections; one copy per firing level.
    add(1, "Lists<SlotSignalData>", List<Common::SlotSignalData*>());
    // The applier holds one empty chunk while no tick has come.
    add(1, "ServerMessageApplier.VoidChunk", Obj<Untrusted::ServerMessageApplier::VoidChunk>());
    return rows;
  }();
  return table;
}

// Runs both tables and returns how many rows of the named table found a pool, not how many objects
// were asked for. The rows of 1124 for "ByteArray" and 264 for "UniversalTargetProviderWrapper"
// add 2 to the result, not 1388.
int32_t PrecacheMemoryPools() {
  int32_t filled = 0;
  for (const PoolWarmUpEntry& entry : ResolvePoolWarmUpTable()) {
    // The count goes to the pool as it stands in the table; nothing here looks at what the pool
    // already holds.
    entry.Hook.Precache(entry.Count);
    ++filled;
  }
  // These fills are left out of the returned number, which therefore speaks of the named table
  // alone.
  for (const PoolWarmUpEntry& entry : EnginePoolWarmUpTable()) entry.Hook.Precache(entry.Count);
  return filled;
}

namespace {

using Common::AlgorithmID;

// Links of a record to the records it builds, whatever its class: each
// base that holds links is asked on its own, since a record may be of
// several of them.
void ForEachLink(const Shared::Battle::Common::StaticData& record, const std::function<void(const AlgorithmID&)>& visit) {
  // An absent list has no links, the same as an empty one. An id that stands twice in a list is
  // visited twice on purpose, because the caller counts one object per link.
  auto list = [&visit](const std::optional<std::vector<AlgorithmID>>& ids) {
    if (!ids) return;
    for (const AlgorithmID& id : *ids) visit(id);
  };
  // The tests from here down are separate ifs and not an else chain, so a record that is of
  // several of these types has the links of all of them visited. Ids are handed on unchecked, as
  // Record ignores invalid ones. A link field that no test here reads is not followed, and
  // whatever lies behind it is missing from the battle's counts, so a new record type with links
  // needs its own test.
  if (const auto* r = dynamic_cast<const Common::FatAlgorithmSData*>(&record)) {
    visit(r->OnStartAction);
    visit(r->OnDoneAction);
    visit(r->OnFailAction);
    visit(r->OnCancelAction);
    visit(r->OnFinishAction);
    if (r->CustomSlots) {
      for (const auto& slot : *r->CustomSlots) {
        // A custom slot entry may be null; one that is present brings its action into the count
        // like the five actions above.
        if (slot != nullptr) visit(slot->OnAction);
      }
    }
  }
  // The providers for the parent context and for the current context are two lists, and both are
  // built, so both are followed.
  if (const auto* r = dynamic_cast<const Common::FatAlgorithmContextSData*>(&record)) {
    list(r->ContextDDataProvidersParentContext);
    list(r->ContextDDataProvidersCurrentContext);
  }
  // The predicate belongs to the action itself; the set tested next has its members in a list, and
  // each member is a record with links of its own that Record follows in turn.
  if (const auto* r = dynamic_cast<const Common::ActionSData*>(&record)) visit(r->Predicate);
  if (const auto* r = dynamic_cast<const Common::ActionSetSData*>(&record)) list(r->Actions);
  // This action leads to a whole algorithm and its context. Following both links is what brings
  // the contents of an algorithm started from within another one into the count.
  if (const auto* r = dynamic_cast<const Common::CreateFatAlgorithmSData*>(&record)) {
    visit(r->FatAlgorithm);
    visit(r->FatAlgorithmContext);
  }
  if (const auto* r = dynamic_cast<const Common::TriggerSData*>(&record)) {
    visit(r->Predicate);
    visit(r->Actions);
  }
  // Each of these three types contributes just the predicate it declares. A record that is of all
  // three gets Predicate1, Predicate2 and Predicate3 visited once each.
  if (const auto* r = dynamic_cast<const Common::SinglePredicateSData*>(&record)) visit(r->Predicate1);
  if (const auto* r = dynamic_cast<const Common::DoublePredicateSData*>(&record)) visit(r->Predicate2);
  if (const auto* r = dynamic_cast<const Common::TriplePredicateSData*>(&record)) visit(r->Predicate3);
  // The holder is counted as an object by Record, and its predicate and impact are counted as two
  // more below it. A status reaches its impacts through such holders.
  if (const auto* r = dynamic_cast<const Common::ImpactHolderSData*>(&record)) {
    visit(r->Predicate);
    visit(r->Impact);
  }
  // A status with two holders, each with a valid predicate and impact, therefore counts at least
  // seven objects: itself, two holders, two predicates and two impacts, besides its resource
  // actions and triggers.
  if (const auto* r = dynamic_cast<const Common::BaseStatusSData*>(&record)) {
    list(r->ImpactsHolders);
    visit(r->ResourceActions);
    visit(r->Triggers);
  }
  // A dispatch record can be of several of the types tested from here on, and its links are
  // gathered piece by piece: resource actions from one, the action list from another, target
  // predicates and tick lists from the others.
  if (const auto* r = dynamic_cast<const Common::TDispatchSData*>(&record)) visit(r->ResourceActions);
  if (const auto* r = dynamic_cast<const Common::LogicTDispatchSData*>(&record)) list(r->ActionList);
  if (const auto* r = dynamic_cast<const Common::MultiTargetTDispatchSData*>(&record)) {
    list(r->PriorityPredicates);
    visit(r->GeomPredicate);
    visit(r->OnNoTargetsAction);
  }
  if (const auto* r = dynamic_cast<const Common::ContiniousFixedTargetTDispatchSData*>(&record)) {
    list(r->TickActionsList);
  }
  // Actions for a lost target are counted beside the tick actions, because the record links to
  // both lists.
  if (const auto* r = dynamic_cast<const Common::ContiniousMultiTargetTDispatchSData*>(&record)) {
    list(r->TickActionsList);
    list(r->TargetLostActionsList);
  }
  if (const auto* r = dynamic_cast<const Common::FDispatchSData*>(&record)) {
    visit(r->Predicate);
    list(r->ActionList);
  }
  // The ability's own links. Units, items and abilities that it leads to by plain number are not
  // links of this kind; BattlePoolNeeds::Ability takes those from the resources.
  if (const auto* r = dynamic_cast<const Common::AbilitySData*>(&record)) {
    list(r->ActionList);
    visit(r->ResourceActions);
    visit(r->CanStartPredicate);
    visit(r->Triggers);
  }
  if (const auto* r = dynamic_cast<const Common::AbilityMacroactionSData*>(&record)) visit(r->Predicate);
}

// Kinds whose nodes make another pooled object each: a stun holds its
// target in a total restriction, a trajectory source builds its path.
struct MadeAlongside {
  // Compared as text with the class name of a kind, so it must be spelled exactly as the kind is
  // registered. A name that matches no kind has no effect.
  std::string_view Kind;
  PoolOf Of;
};
// Used by the battle route alone. The objects listed here are made by the node and have no link in
// its record, so walking the records cannot find them. The fixed route instead has separate rows
// for such types, as for "PointTrajectory" and "LineTrajectory".
const std::vector<MadeAlongside>& MadeAlongsideKinds() {
  static const std::vector<MadeAlongside> rows = {
      {"Stun", Obj<Trusted::TotalRestrictionImpact>()},
      {"MoveToTargetTrajectoryDDataSource", Obj<Trusted::MoveToTargetTrajectory>()},
      {"MoveToTargetComplexTrajectoryDDataSource", Obj<Trusted::MoveToTargetTrajectory>()},
      {"PointTrajectoryDDataSource", Obj<Trusted::PointTrajectory>()},
      {"TwoPointsTrajectoryDDataSource", Obj<Trusted::LineTrajectory>()},
      {"TwoPointsComplexTrajectoryDDataSource", Obj<Trusted::LineTrajectory>()},
      {"TrajectoryNormalDDataSource", Obj<Trusted::LineTrajectory>()},
      {"TranslatedTrajectoryDDataSource", Obj<Trusted::LineTrajectory>()},
      {"ParabolicTrajectoryDDataSource", Obj<Trusted::ParabolicTrajectory>()},
      {"ParametricTrajectoryDDataSource", Obj<Trusted::ParametricTrajectory>()},
  };
  return rows;
}

}  // namespace

// Adds one set of counts to another type by type, stopping at MAX_NEED. The sum is made in 64 bits
// because counts multiply quickly: a record linked twice on each of 31 levels would give
// 2147483648, one more than an int32_t can hold. The limit applies to each type by itself, so one
// type reaching it does not hold back the others.
void BattlePoolNeeds::Add(Counts& into, const Counts& from) {
  for (const auto& [typeId, count] : from) {
    // A type met for the first time starts at zero, since the map creates its value on access.
    int32_t& total = into[typeId];
    total = int32_t(std::min<int64_t>(int64_t(total) + count, MAX_NEED));
  }
}

// Counts the objects that building one record takes: the record itself plus everything its links
// build, once per link. A set that links to A twice and to B once, where A and B have no links,
// gives one set, two A and one B. The result is returned by value, so no reference into the memo
// is held while the recursion adds to it.
BattlePoolNeeds::Counts BattlePoolNeeds::Record(const AlgorithmID& id) {
  // An unset link builds nothing. Because this is tested here, ForEachLink can pass on optional
  // predicates and actions without looking at them.
  if (!id.IsValid()) return {};
  // Both numbers are needed for the key: the data id alone does not tell apart two records of
  // different types.
  const std::pair<int32_t, int32_t> key{id.TypeId(), id.DataId()};
  // The memo saves walking the same record again, but its counts are still added by the caller
  // each time. Without it, records shared by many parents would be walked once for every path that
  // leads to them.
  if (auto known = mRecordMemo.find(key); known != mRecordMemo.end()) return known->second;
  // A record inside itself makes nothing more.
  if (!mRecordPath.insert(key).second) return {};
  // The object itself counts as one even when no record is found for the id; in that case there
  // are just no links to follow.
  Counts counts{{id.TypeId(), 1}};
  // The shared pointer holds the record for the whole block, so it stays valid while the recursion
  // fetches other records from the factory.
  if (std::shared_ptr<const Common::StaticData> record = mRecords.GetSData<Common::StaticData>(id)) {
    ForEachLink(*record, [this, &counts](const AlgorithmID& link) { Add(counts, Record(link)); });
  }
  // The path holds the records being walked at this moment and nothing else. Once this one is
  // finished, later requests for it are answered by the memo.
  mRecordPath.erase(key);
  mRecordMemo[key] = counts;
  return counts;
}

// Counts what one use of an ability needs: its algorithm and context, and also the units it
// summons, the items it uses and the abilities it uses. It calls Unit and Weapon, which call it
// again, so the path guard also ends loops across them. If unit 7 has ability 3 and ability 3
// summons unit 7, then Unit(7) reaches Ability(3), whose inner Unit(7) adds nothing, and the
// records of ability 3 are counted once.
BattlePoolNeeds::Counts BattlePoolNeeds::Ability(int32_t abilityId) {
  if (auto known = mAbilityMemo.find(abilityId); known != mAbilityMemo.end()) return known->second;
  if (!mAbilityPath.insert(abilityId).second) return {};
  Counts counts;
  AlgorithmID root;
  AlgorithmID context;
  // When this returns false, the two ids are not used, but the summons, items and abilities below
  // are still counted.
  if (mRecords.GetAbilityAlgorithmId(abilityId, root, context)) {
    Add(counts, Record(root));
    Add(counts, Record(context));
  }
  // Counted per entry: a unit that is listed twice among the summons adds its needs twice.
  if (const auto summons = mResources.GetAbilitySummons(abilityId)) {
    for (const Common::AbilitySummons& summon : *summons) Add(counts, Unit(summon.DescId));
  }
  if (const auto items = mResources.GetAbilityUsedItems(abilityId)) {
    for (const int16_t id : *items) Add(counts, Weapon(id));
  }
  // An ability that names itself, directly or through others, finds itself on the path and adds
  // nothing for the inner use.
  if (const auto abilities = mResources.GetAbilityUsedAbilities(abilityId)) {
    for (const int32_t id : *abilities) Add(counts, Ability(id));
  }
  mAbilityPath.erase(abilityId);
  // An ability for which nothing was found is remembered too, as an empty set, so the look-ups are
  // not repeated for it.
  mAbilityMemo[abilityId] = counts;
  return counts;
}

// A weapon needs what the abilities of its main slot need. It has no memo, because Ability has
// one, and no path guard, because a loop back to a weapon must pass through Ability, which stops
// it.
BattlePoolNeeds::Counts BattlePoolNeeds::Weapon(int16_t weaponId) {
  // Zero means that no item is equipped, so callers can pass an empty weapon or special slot
  // without testing it. With no item table nothing can be looked up, and the answer is empty as
  // well.
  if (weaponId == 0 || mBattle.Items == nullptr) return {};
  // TryGet gives a pointer to the stored pointer, so there are two ways to find nothing: no entry
  // for the id, or an entry that is null. The next line tests them in that order before it touches
  // the main ability.
  const Shared::CommonData::Yal::WeaponItemDescription* const* weapon = mBattle.Items->Weapons.TryGet(weaponId);
  if (weapon == nullptr || *weapon == nullptr || (*weapon)->MainAbility == nullptr) return {};
  Counts counts;
  for (const auto& item : (*weapon)->MainAbility->SlotItems) {
    if (item != nullptr) Add(counts, Ability(item->AbilityId));
  }
  return counts;
}

// Counts the abilities in all slots of a unit's description. The unit object and its components
// are not algorithm types and are not counted here; the fixed table has rows for those. An unknown
// id, or a description without abilities, gives an empty result.
BattlePoolNeeds::Counts BattlePoolNeeds::Unit(int16_t descriptionId) {
  if (mBattle.Descriptions == nullptr) return {};
  if (auto known = mUnitMemo.find(descriptionId); known != mUnitMemo.end()) return known->second;
  // Breaks the loop of a unit whose ability summons the same unit: the inner unit adds nothing, so
  // one generation of summons is counted.
  if (!mUnitPath.insert(descriptionId).second) return {};
  Counts counts;
  if (const Common::UnitDescription* description = mBattle.Descriptions->GetUnitDescription(descriptionId)) {
    if (const Common::AbilitySetData* abilities = description->Abilities()) {
      // Slots and slot items may be null and are passed over. The same ability in two slots is
      // counted twice, once for each slot item.
      for (const auto& slot : abilities->Slots) {
        if (slot == nullptr) continue;
        for (const auto& item : slot->SlotItems) {
          if (item != nullptr) Add(counts, Ability(item->AbilityId));
        }
      }
    }
  }
  mUnitPath.erase(descriptionId);
  mUnitMemo[descriptionId] = counts;
  return counts;
}

// Adds the needs of a single ability to counts that the caller keeps, up to MAX_NEED for each
// type. Every call makes a new walk, so nothing is remembered from one call to the next.
void BattlePoolNeeds::CountAbility(int32_t abilityId, Trusted::StaticDataFactory& records,
                                   const Common::ResourceFactory& resources, std::map<int32_t, int32_t>& counts) {
  // Declared before the walk and so destroyed after it. Where its tables are null, Weapon and Unit
  // return nothing, and just the records of the ability and of the abilities it uses are counted.
  const Battle none;
  BattlePoolNeeds walk(none, records, resources);
  Add(counts, walk.Ability(abilityId));
}

// Adds up the needs of everyone expected in the battle: the supervisor's cast slots, the units of
// the spawn points, the players' heroes with their equipment, and the event unit. One walk serves
// them all, so an ability shared by several units is walked once and added for each of them. A
// null table leaves out its own part and the rest is still counted.
std::map<int32_t, int32_t> BattlePoolNeeds::Count(const Battle& battle, Trusted::StaticDataFactory& records,
                                                  const Common::ResourceFactory& resources) {
  BattlePoolNeeds walk(battle, records, resources);
  if (battle.Descriptions != nullptr && battle.MapData != nullptr) {
    // The God casts what the scenario names.
    const Common::UnitDescription* supervisor = battle.Descriptions->GetSupervisor();
    // The values are slot types, not ability ids. When the map data gives no list, the supervisor
    // adds nothing.
    const std::optional<std::vector<int32_t>> castSlots = Client::Battle::BattleAssets::GetCastAbilities(*battle.MapData);
    if (supervisor != nullptr && castSlots && supervisor->Abilities() != nullptr) {
      for (const auto& slot : supervisor->Abilities()->Slots) {
        if (slot == nullptr) continue;
        // With cast slots 2 and 5 and a supervisor whose slots are of types 2, 3 and 5, the items
        // of types 2 and 5 are counted and those of type 3 are passed over.
        if (std::find(castSlots->begin(), castSlots->end(), slot->SlotTypeId) == castSlots->end()) continue;
        for (const auto& item : slot->SlotItems) {
          if (item != nullptr) Add(walk.mCounts, walk.Ability(item->AbilityId));
        }
      }
    }
    for (const auto& point : battle.MapData->SpawnPoints()) {
      // Presets of hero and event points are not counted here: heroes are taken from the players
      // and the event unit from the topology, both further down.
      if (point == nullptr || point->SpawnPointType == Common::SpawnPointType::Hero ||
          point->SpawnPointType == Common::SpawnPointType::Event) {
        continue;
      }
      for (const auto& preset : point->Presets) {
        // Three presets with the same unit add its needs three times, although the second and
        // third are answered from the memo.
        if (preset != nullptr) Add(walk.mCounts, walk.Unit(preset->UnitDescriptionID));
      }
    }
  }
  if (battle.Players != nullptr) {
    for (const Common::PlayerData* player : battle.Players->Players()) {
      if (player == nullptr) continue;
      // All heroes of a player are counted, not just one. Two players with the same hero add that
      // hero's needs twice.
      for (const auto& hero : player->Heroes()) {
        if (hero == nullptr) continue;
        // A hero's id is used as a unit description id, so the abilities of its description are
        // counted as for any other unit, and the equipment comes on top of them.
        Add(walk.mCounts, walk.Unit(hero->HeroId()));
        Add(walk.mCounts, walk.Weapon(hero->WeaponItemId()));
        Add(walk.mCounts, walk.Weapon(hero->SpecialItemId()));
        // Additional passive abilities are listed with the player's items and not in the hero's
        // description, so they have to be added by hand. A hero without items skips this step.
        if (hero->PlayerItems != nullptr) {
          for (const auto& passive : hero->PlayerItems->AdditionalPassiveAbilities) {
            if (passive != nullptr) Add(walk.mCounts, walk.Ability(passive->AbilityId));
          }
        }
      }
    }
  }
  // Zero or a negative id means that there is no event unit. If there is one, it is counted once.
  if (battle.Topology != nullptr && battle.Topology->EventUnitId > 0) {
    Add(walk.mCounts, walk.Unit(battle.Topology->EventUnitId));
  }
  // The move is needed: mCounts is a member of the local walk and not a local itself, so a plain
  // return would copy the map. The walk is not used after this.
  return std::move(walk.mCounts);
}

// Fills the pools of algorithm types with the amounts counted for this battle, and returns the
// number of types that had a pool to fill. Pools filled through MadeAlongsideKinds are not in that
// number. The kinds must be registered before MakerOf is asked, or the types would look as if they
// had no maker and be skipped.
int32_t WarmUp::WarmUpBattlePools(const BattlePoolNeeds::Battle& battle) {
  // The engine's kinds are registered by the first factory.
  Trusted::AlgoFactory factory(Trusted::StaticDataFactory::Instance());
  (void)factory;
  Trusted::RegisterImpactKinds();
  // These are the same instances that WarmUpResources and WarmUpStaticData load.
  const std::map<int32_t, int32_t> needs =
      BattlePoolNeeds::Count(battle, Trusted::StaticDataFactory::Instance(), Common::ResourceFactory::Instance());
  int32_t filled = 0;
  for (const auto& [typeId, count] : needs) {
    const Trusted::AlgoKindMaker* maker = Trusted::AlgoFactory::MakerOf(typeId);
    // A type that cannot be filled is passed over together with its MadeAlongside rows, since the
    // loop goes on before it reaches them.
    if (maker == nullptr || maker->Precache == nullptr) continue;
    maker->Precache(count);
    ++filled;
    // Type ids count from one and the list of kinds from zero, so type 1 is element 0 and type 12
    // is element 11. The subtraction holds only while kinds stay in the order of their ids with no
    // gaps.
    const char* kind = Trusted::AlgoFactory::Kinds()[size_t(typeId - 1)].Class;
    // The comparison below would make a string view of this pointer, which must not be null.
    if (kind == nullptr) continue;
    // The companion pool gets the same count as the kind, one object per node: five "Stun" nodes
    // ask for five TotalRestrictionImpact objects. The loop does not stop at a match, so a kind
    // may be given several rows. Where several kinds share a pool, as four of them share
    // LineTrajectory, its Precache is called once for each of those kinds that the battle needs.
    for (const MadeAlongside& row : MadeAlongsideKinds()) {
      if (row.Kind == kind) row.Of.Precache(count);
    }
  }
  return filled;
}

// Runs the steps that do not depend on a particular battle. The pools can come first because their
// counts are fixed and need the registered kinds, not the loaded data. Apart from the start
// message, each message is logged after its step, so the last one in the log names the last step
// that finished.
void WarmUp::WarmUpLogic() {
  Shared::Log::i("Warmup: Start");
  PrecacheMemoryPools();
  Shared::Log::i("Warmup: PrecacheMemoryPools");
  WarmUpResources();
  WarmUpStaticData();
}

// Loads everything into the shared ResourceFactory, from which BattlePoolNeeds later reads the
// summons, used items and used abilities of an ability.
void WarmUp::WarmUpResources() {
  Shared::Battle::Common::ResourceFactory::Instance().LoadAllResourses();
  Shared::Log::i("Warmup: Resourses");
}

// Loads the records into the shared StaticDataFactory, the instance that the factories in this
// code are built on and that Record reads through when it follows links.
void WarmUp::WarmUpStaticData() {
  Trusted::StaticDataFactory::Instance().LoadAllStaticData();
  Shared::Log::i("Warmup: StaticData");
}

}  // namespace Mixed
