/*
 * Maps an algorithm's type id to the maker that builds its node, and runs the build under a depth
 * limit. A fixed table says which class name and builder belong to each id, while a separate
 * process-wide set of atomic slots holds the makers registered for them. Registration checks the
 * name against the table and fills a slot; a build checks the builder against the table, reads the
 * slot and calls the maker, which may come back here for child nodes. Constructing the first
 * factory registers the engine's rows, so builds and precaching find those kinds from then on. The
 * slots are shared by all factories, and a thread-local flag tells engine registrations from the
 * rest.
 */
#include "battle/trusted/algorithms/AlgoFactory.h"

#include <cstring>
#include <mutex>

#include "battle/trusted/algorithms/EngineKinds.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "core/ScopeExit.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

using Rows = std::array<AlgoKindRow, AlgoFactory::MAX_ALGORITHM_TYPE_ID>;

// Position matters: RowOf finds a row by type id minus one and never compares the TypeId column,
// so a row inserted or moved out of order would answer for the wrong id. The array's size is
// fixed, so too many rows fail to compile, but too few compile and leave the last ones with null
// names. Ids are not grouped by builder: 157 is an Impact row between Fat rows 156 and 158, so the
// builder has to be read from the row and not from a range.
const Rows KINDS = {{
    {1, "BasicRangeAttack", AlgoBuilder::Ability, "BasicRangeAbilitySData"},
    {2, "PassiveAbility", AlgoBuilder::Ability, "BasicRangeAbilitySData"},
    {3, "SkillShotAbility", AlgoBuilder::Ability, "SkillShotAbilitySData"},
    {4, "Actions.CancelFatAlgorithm", AlgoBuilder::Node, "CancelFatAlgorithmSData"},
    {5, "Actions.CreateFDispatch", AlgoBuilder::Node, "CreateFatAlgorithmSData"},
    {6, "Actions.CreateStatus", AlgoBuilder::Node, "CreateFatAlgorithmSData"},
    {7, "Actions.CreateTDispatch", AlgoBuilder::Node, "CreateFatAlgorithmSData"},
    {8, "Actions.CreateTrigger", AlgoBuilder::Node, "CreateFatAlgorithmSData"},
    {9, "Actions.InvokeSlot", AlgoBuilder::Node, "InvokeSlotSData"},
    {10, "Actions.LogMessage", AlgoBuilder::Node, "LogMessageSData"},
    {11, "Actions.VariableModifierAction", AlgoBuilder::Node, "VariableModifierActionSData"},
    {12, "Actions.AbilityMacroaction", AlgoBuilder::Node, "AbilityMacroactionSData"},
    {13, "Actions.FDispatchMacroaction", AlgoBuilder::Node, "FDispatchMacroactionSData"},
    {14, "Actions.SimpleActionSet", AlgoBuilder::Node, "ActionSetSData"},
    {15, "Actions.SlotActionSet", AlgoBuilder::Node, "SlotActionSetSData"},
    {16, "Actions.TDispatchMacroaction", AlgoBuilder::Node, "TDispatchMacroactionSData"},
    {17, "Actions.TDispatchTickMacroaction", AlgoBuilder::Node, "TDispatchTickMacroactionSData"},
    {18, "Actions.TriggerMacroaction", AlgoBuilder::Node, "ActionSetSData"},
    {19, "Actions.ButtonsLockEffectAction", AlgoBuilder::UnitResource, "LifetimeControlledResourceActionSData"},
    {20, "Actions.CameraEffectAction", AlgoBuilder::UnitResource, "LifetimeControlledResourceActionSData"},
    {21, "Actions.DispatchResourceAction", AlgoBuilder::DispatchResource, "ResourceActionSData"},
    {22, "Actions.FxResourceAction", AlgoBuilder::UnitResource, "FxActionSData"},
    {23, "Actions.MaterialResourceAction", AlgoBuilder::UnitResource, "LifetimeControlledResourceActionSData"},
    {24, "Actions.StatusResourceAction", AlgoBuilder::UnitResource, "LifetimeControlledResourceActionSData"},
    {25, "Actions.DispatchResourceMacroaction", AlgoBuilder::Node, "ActionSetSData"},
    {26, "Actions.UnitResourceMacroaction", AlgoBuilder::Node, "ActionSetSData"},
    {27, "FDispatch", AlgoBuilder::Fat, "FDispatchSData"},
    {28, "MoveToTargetComplexTrajectoryDDataSource", AlgoBuilder::Node, "MoveToTargetTrajectoryDDataSourceSData"},
    {29, "MoveToTargetTrajectoryDDataSource", AlgoBuilder::Node, "MoveToTargetTrajectoryDDataSourceSData"},
    {30, "ParabolicTrajectoryDDataSource", AlgoBuilder::Node, "ParabolicTrajectoryDDataSourceSData"},
    {31, "ParametricTrajectoryDDataSource", AlgoBuilder::Node, "ParametricTrajectoryDDataSourceSData"},
    {32, "PointTrajectoryDDataSource", AlgoBuilder::Node, "PointTrajectoryDDataSourceSData"},
    {33, "TrajectoryNormalDDataSource", AlgoBuilder::Node, "TrajectoryNormalDDataSourceSData"},
    {34, "TranslatedTrajectoryDDataSource", AlgoBuilder::Node, "TranslatedTrajectoryDDataSourceSData"},
    {35, "TwoPointsComplexTrajectoryDDataSource", AlgoBuilder::Node, "TwoPointsTrajectoryDDataSourceSData"},
    {36, "TwoPointsTrajectoryDDataSource", AlgoBuilder::Node, "TwoPointsTrajectoryDDataSourceSData"},
    {37, "UniversalTargetConstructorDDataSource", AlgoBuilder::Node, "UniversalTargetConstructorDDataSourceSData"},
    {38, "DDataCopy", AlgoBuilder::Node, "DDataCopySData"},
    {39, "SpawnOwnerDDataSource", AlgoBuilder::Node, "SpawnOwnerDDataSourceSData"},
    {40, "TimeByFormulaDDataSource", AlgoBuilder::Node, "TimeByFormulaDDataSourceSData"},
    {41, "TimeFromSourceDDataSource", AlgoBuilder::Node, "TimeFromSourceDDataSourceSData"},
    {42, "UniversalTargetDDataSource", AlgoBuilder::Node, "UniversalTargetDDataSourceSData"},
    {43, "FatAlgorithmContext", AlgoBuilder::Node, "FatAlgorithmContextSData"},
    {44, "Charm", AlgoBuilder::Impact, "ControllerSlaveStrategySData"},
    {45, "Fear", AlgoBuilder::Impact, "ControllerSlaveStrategySData"},
    {46, "Panic", AlgoBuilder::Impact, "PanicStrategySData"},
    {47, "Taunt", AlgoBuilder::Impact, "ControllerSlaveStrategySData"},
    {48, "CatchLethalDamage", AlgoBuilder::Impact, "ImpactSData"},
    {49, "DamageAmplify", AlgoBuilder::Impact, "DamageModifySData"},
    {50, "DamageReduce", AlgoBuilder::Impact, "DamageModifySData"},
    {51, "Disarm", AlgoBuilder::Impact, "ImpactSData"},
    {52, "Singularity", AlgoBuilder::Impact, "PositionForceFieldSData"},
    {53, "Wind", AlgoBuilder::Impact, "DirectionForceFieldSData"},
    {54, "HealAmplify", AlgoBuilder::Impact, "HealModifySData"},
    {55, "HealReduce", AlgoBuilder::Impact, "HealModifySData"},
    {56, "Hide", AlgoBuilder::Impact, "ImpactSData"},
    {57, "Immunity", AlgoBuilder::Impact, "ImmunitySData"},
    {58, "Invisibility", AlgoBuilder::Impact, "ImpactSData"},
    {59, "Invulnerability", AlgoBuilder::Impact, "ImpactSData"},
    {60, "KillExperienceModify", AlgoBuilder::Impact, "ModifyValueByUnitClassSData"},
    {61, "KillGoldModify", AlgoBuilder::Impact, "ModifyValueByUnitClassSData"},
    {62, "Knockup", AlgoBuilder::Impact, "ImpactSData"},
    {63, "PlayAnimation", AlgoBuilder::Impact, "PlayAnimationSData"},
    {64, "Polymorph", AlgoBuilder::Impact, "PolymorphSData"},
    {65, "Root", AlgoBuilder::Impact, "ImpactSData"},
    {66, "Rotate", AlgoBuilder::Impact, "RotateSData"},
    {67, "RpgParameterModifier", AlgoBuilder::Impact, "RpgParameterModifierSData"},
    {68, "Shield", AlgoBuilder::Impact, "ShieldSData"},
    {69, "Silence", AlgoBuilder::Impact, "ImpactSData"},
    {70, "Stasis", AlgoBuilder::Impact, "ImpactSData"},
    {71, "StatusImmunity", AlgoBuilder::Impact, "StatusImmunitySData"},
    {72, "Stun", AlgoBuilder::Impact, "ImpactSData"},
    {73, "Unaffectable", AlgoBuilder::Impact, "ImpactSData"},
    {74, "Uncontrollable", AlgoBuilder::Impact, "ImpactSData"},
    {75, "Untargetable", AlgoBuilder::Impact, "ImpactSData"},
    {76, "ContinuousImpactHolder", AlgoBuilder::Impact, "ContinuousImplactHolderSData"},
    {77, "InstantaneousImpactHolder", AlgoBuilder::Impact, "InstantaneousImpactHolderSData"},
    {78, "AbilityCooldownModifier", AlgoBuilder::Impact, "AbilityCooldownModifierSData"},
    {79, "AbilitySelectedSlotReplace", AlgoBuilder::Impact, "AbilitySelectedSlotReplaceSData"},
    {80, "AbilitySignalAndComplete", AlgoBuilder::Impact, "AbilitySignalAndCompleteSData"},
    {81, "AbilitySlotAvailableCastCount", AlgoBuilder::Impact, "AbilitySlotAvailableCastCountSData"},
    {82, "AbilitySlotChangeChargeProgress", AlgoBuilder::Impact, "AbilitySlotChangeChargeProgressSData"},
    {83, "AbilitySlotInsert", AlgoBuilder::Impact, "AbilitySlotInsertSData"},
    {84, "AbilitySlotRemove", AlgoBuilder::Impact, "AbilitySlotBaseSData"},
    {85, "AbilitySlotReplace", AlgoBuilder::Impact, "AbilitySlotReplaceSData"},
    {86, "AddItem", AlgoBuilder::Impact, "AddItemSData"},
    {87, "ChangeHP", AlgoBuilder::Impact, "ChangeHPSData"},
    {88, "ChangeResource", AlgoBuilder::Impact, "SetResourceValueSData"},
    {89, "Dispell", AlgoBuilder::Impact, "DispellSData"},
    {90, "ReloadAbilitySlotsClip", AlgoBuilder::Impact, "AbilitySlotBaseSData"},
    {91, "ResetAbilitySlotsReplacement", AlgoBuilder::Impact, "ImpactSData"},
    {92, "ResetAbilityToCooldown", AlgoBuilder::Impact, "ResetAbilityToCooldownSData"},
    {93, "ResetAbilityToGlobalCooldown", AlgoBuilder::Impact, "AbilitySlotBaseSData"},
    {94, "Summon", AlgoBuilder::Impact, "SummonSData"},
    {95, "Terminate", AlgoBuilder::Impact, "TerminateSData"},
    {96, "VariableModifierImpact", AlgoBuilder::Impact, "VariableModifierImpactSData"},
    {97, "Predicates.And", AlgoBuilder::Node, "DoublePredicateSData"},
    {98, "Predicates.Distance", AlgoBuilder::Node, "DistanceSData"},
    {99, "Predicates.RuneIsEnabled", AlgoBuilder::Node, "RuneIsEnabledSData"},
    {100, "Predicates.VariableIs", AlgoBuilder::Node, "VariableIsSData"},
    {101, "Predicates.FormulaPredicate", AlgoBuilder::Node, "FormulaPredicateSData"},
    {102, "Predicates.GeomPredicates.EvolutionCircleGeomPredicate", AlgoBuilder::Node, "CircleGeomPredicateSData"},
    {103, "Predicates.GeomPredicates.CircleGeomPredicate", AlgoBuilder::Node, "CircleGeomPredicateSData"},
    {104, "Predicates.GeomPredicates.EvolutionCircleSectorGeomPredicate", AlgoBuilder::Node, "CircleSectorGeomPredicateSData"},
    {105, "Predicates.GeomPredicates.CircleSectorGeomPredicate", AlgoBuilder::Node, "CircleSectorGeomPredicateSData"},
    {106, "Predicates.GeomPredicates.EvolutionHollowRectGeomPredicate", AlgoBuilder::Node, "HollowRectGeomPredicateSData"},
    {107, "Predicates.GeomPredicates.HollowRectGeomPredicate", AlgoBuilder::Node, "HollowRectGeomPredicateSData"},
    {108, "Predicates.GeomPredicates.EvolutionRectGeomCollisionsPredicate", AlgoBuilder::Node, "RectGeomCollisionsPredicateSData"},
    {109, "Predicates.GeomPredicates.RectGeomCollisionsPredicate", AlgoBuilder::Node, "RectGeomCollisionsPredicateSData"},
    {110, "Predicates.GeomPredicates.EvolutionRectGeomPredicate", AlgoBuilder::Node, "RectGeomPredicateSData"},
    {111, "Predicates.GeomPredicates.RectGeomPredicate", AlgoBuilder::Node, "RectGeomPredicateSData"},
    {112, "Predicates.GeomPredicates.EvolutionTorusGeomPredicate", AlgoBuilder::Node, "TorusGeomPredicateSData"},
    {113, "Predicates.GeomPredicates.TorusGeomPredicate", AlgoBuilder::Node, "TorusGeomPredicateSData"},
    {114, "Predicates.GeomPredicates.TrueGeomPredicate", AlgoBuilder::Node, "TrueGeomPredicateSData"},
    {115, "Predicates.MutualOrientation", AlgoBuilder::Node, "MutualOrientationSData"},
    {116, "Predicates.Not", AlgoBuilder::Node, "SinglePredicateSData"},
    {117, "Predicates.Or", AlgoBuilder::Node, "DoublePredicateSData"},
    {118, "Predicates.True", AlgoBuilder::Node, "PredicateSData"},
    {119, "Predicates.IsAlive", AlgoBuilder::Node, "Predicate1SData"},
    {120, "Predicates.IsCharacterRole", AlgoBuilder::Node, "IsCharacterRoleSData"},
    {121, "Predicates.IsHero", AlgoBuilder::Node, "Predicate1SData"},
    {122, "Predicates.IsMinion", AlgoBuilder::Node, "Predicate1SData"},
    {123, "Predicates.IsNeutral", AlgoBuilder::Node, "Predicate1SData"},
    {124, "Predicates.IsSpawn", AlgoBuilder::Node, "Predicate1SData"},
    {125, "Predicates.IsSummoned", AlgoBuilder::Node, "Predicate1SData"},
    {126, "Predicates.IsTower", AlgoBuilder::Node, "Predicate1SData"},
    {127, "Predicates.IsUntargetable", AlgoBuilder::Node, "Predicate1SData"},
    {128, "Predicates.ShapeState", AlgoBuilder::Node, "ShapeStateSData"},
    {129, "Predicates.HasStatus", AlgoBuilder::Node, "HasStatusSData"},
    {130, "Predicates.IsAlly", AlgoBuilder::Node, "Predicate2SData"},
    {131, "Predicates.IsEnemy", AlgoBuilder::Node, "Predicate2SData"},
    {132, "Predicates.IsSpawnedBy", AlgoBuilder::Node, "Predicate2SData"},
    {133, "Predicates.Self", AlgoBuilder::Node, "Predicate2SData"},
    {134, "BoolRuneParameter", AlgoBuilder::Node, "BoolRuneStaticData"},
    {135, "ByteRuneParameter", AlgoBuilder::Node, "ByteRuneStaticData"},
    {136, "DeltaTimeRuneParameter", AlgoBuilder::Node, "DeltaTimeRuneStaticData"},
    {137, "FloatRuneParameter", AlgoBuilder::Node, "FloatRuneStaticData"},
    {138, "IntRuneParameter", AlgoBuilder::Node, "IntRuneStaticData"},
    {139, "StringRuneParameter", AlgoBuilder::Node, "StringRuneStaticData"},
    {140, "Vector3RuneParameter", AlgoBuilder::Node, "Vector3RuneStaticData"},
    {141, "BaseStatus", AlgoBuilder::Fat, "BaseStatusSData"},
    {142, "MoveStatus", AlgoBuilder::Fat, "MoveStatusSData"},
    {143, "TDispatches.ContiniousFixedTargetTDispatch", AlgoBuilder::Fat, "ContiniousFixedTargetTDispatchSData"},
    {144, "TDispatches.ContiniousMultiTargetTDispatch", AlgoBuilder::Fat, "ContiniousMultiTargetTDispatchSData"},
    {145, "TDispatches.InstantaneousFixedTargetTDispatch", AlgoBuilder::Fat, "InstantaneousFixedTargetTDispatchSData"},
    {146, "TDispatches.InstantaneousMultiTargetTDispatch", AlgoBuilder::Fat, "InstantaneousMultiTargetTDispatchSData"},
    {147, "TDispatches.SkillShotTDispatch", AlgoBuilder::Fat, "SkillShotTDispatchSData"},
    {148, "TDispatches.TargetChaseTDispatch", AlgoBuilder::Fat, "TargetChaseTDispatchSData"},
    {149, "VisualTDispatch", AlgoBuilder::Fat, "TDispatchSData"},
    {150, "AbilitySlotActivateTrigger", AlgoBuilder::Fat, "LogicEventTriggerSData"},
    {151, "ApplyStatusTrigger", AlgoBuilder::Fat, "LogicEventTriggerSData"},
    {152, "CastAbilityTrigger", AlgoBuilder::Fat, "LogicEventTriggerSData"},
    {153, "ChangeHPTrigger", AlgoBuilder::Fat, "ChangeHPTriggerSData"},
    {154, "KillingTrigger", AlgoBuilder::Fat, "LogicEventTriggerSData"},
    {155, "LethalDamageTrigger", AlgoBuilder::Fat, "LogicEventTriggerSData"},
    {156, "LevelUpTrigger", AlgoBuilder::Fat, "BaseEventTriggerSData"},
    {157, "AbilitySlotConsumeCastCount", AlgoBuilder::Impact, "AbilitySlotConsumeCastCountSData"},
    {158, "ActiveHeroChangeTrigger", AlgoBuilder::Fat, "BaseEventTriggerSData"},
    {159, "Predicates.GeomPredicates.EvolutionTorusSectorGeomPredicate", AlgoBuilder::Node, "TorusSectorGeomPredicateSData"},
    {160, "Predicates.GeomPredicates.TorusSectorGeomPredicate", AlgoBuilder::Node, "TorusSectorGeomPredicateSData"},
}};

// Registration state for the whole process. These arrays are indexed by the type id itself, hence
// the extra element and the unused slot 0, while KINDS is indexed by id minus one: id 27 is
// Makers[27] here but KINDS[26] there. The elements are atomic so that builds on several threads
// can look up makers without a lock.
struct Registered {
  // The maker in force for each id, whoever registered it last; null means nobody has.
  std::array<std::atomic<const AlgoKindMaker*>, AlgoFactory::MAX_ALGORITHM_TYPE_ID + 1> Makers{};
  // Rows the engine itself filled; tests may not empty them.
  std::array<std::atomic<bool>, AlgoFactory::MAX_ALGORITHM_TYPE_ID + 1> Own{};
  // What the engine filled them with: a test that puts a kind of its own
  // into such a row gets the engine's back at the reset.
  std::array<std::atomic<const AlgoKindMaker*>, AlgoFactory::MAX_ALGORITHM_TYPE_ID + 1> OwnMakers{};
};

// A function-local static is constructed on first use, so a registration that runs during another
// file's static initialisation still finds the arrays ready. The language also makes that first
// construction thread-safe.
Registered& Makers() {
  static Registered registered;
  return registered;
}

// Null for an id outside 1 to 160. Id 1 gives KINDS[0] and id 160 gives KINDS[159]; 0, negative
// ids and 161 give null, so callers must test the result before reading the row.
const AlgoKindRow* RowOf(int32_t typeId) {
  if (typeId < 1 || typeId > AlgoFactory::MAX_ALGORITHM_TYPE_ID) return nullptr;
  return &KINDS[static_cast<size_t>(typeId - 1)];
}


// Set while engine rows are being registered, and read by Register to decide whether a row counts
// as the engine's own. Being per thread, it does not mark rows that another thread registers at
// the same moment.
thread_local bool tRegisteringEngine = false;

}  // namespace

const std::array<AlgoKindRow, AlgoFactory::MAX_ALGORITHM_TYPE_ID>& AlgoFactory::Kinds() { return KINDS; }

// Checks the range itself and needs no table row. The acquire load pairs with the release store in
// Register: a thread that sees the pointer also sees the maker it points to fully written.
const AlgoKindMaker* AlgoFactory::MakerOf(int32_t typeId) {
  if (typeId < 1 || typeId > AlgoFactory::MAX_ALGORITHM_TYPE_ID) return nullptr;
  return Makers().Makers[static_cast<size_t>(typeId)].load(std::memory_order_acquire);
}

// The class name guards against a maker landing on the wrong id: id 27 with "FDispatch" fills slot
// 27, while id 27 with "Charm" is logged and changes nothing. Registering a row again replaces its
// maker, and a null maker empties it. Only the pointer is kept, so the maker must outlive every
// later lookup; NodeMaker and AbilityMaker meet this by returning function-local statics.
bool AlgoFactory::Register(int32_t typeId, const char* className, const AlgoKindMaker* maker) {
  const AlgoKindRow* row = RowOf(typeId);
  // The order of the tests matters: the row and the name are known to be non-null before strcmp
  // reads them. The text is compared, not the pointers, so the caller's string may live anywhere.
  if (row == nullptr || className == nullptr || std::strcmp(row->Class, className) != 0) {
    Log::e("Algorithm kind {0} is not '{1}'", typeId, className != nullptr ? className : "null");
    return false;
  }
  Makers().Makers[static_cast<size_t>(typeId)].store(maker, std::memory_order_release);
  // An engine registration is also remembered as the value to return to. OwnMakers is stored
  // before Own, because ResetTestRows reads Own first: once it sees true there, the maker behind
  // it is visible too.
  if (tRegisteringEngine) {
    Makers().OwnMakers[static_cast<size_t>(typeId)].store(maker, std::memory_order_release);
    Makers().Own[static_cast<size_t>(typeId)].store(true, std::memory_order_release);
  }
  return true;
}

// False for an id out of range, and also for a row that was registered with a null maker.
bool AlgoFactory::IsRegistered(int32_t typeId) { return MakerOf(typeId) != nullptr; }

// The registrar has to call Register on this same thread before it returns; registrations it hands
// to another thread would not be marked as own. A null registrar is ignored.
void AlgoFactory::RegisterOwnRows(void (*registrar)()) {
  if (registrar == nullptr) return;
  // The earlier value is put back instead of plain false, so a call nested inside another engine
  // registration leaves the flag set for the rows the outer one still has to add.
  const bool was = tRegisteringEngine;
  tRegisteringEngine = true;
  registrar();
  tRegisteringEngine = was;
}

// Suppose the engine registered maker A for row 27 and a test then put B there: Makers[27] holds
// B, OwnMakers[27] still holds A, and the reset stores A again. A row that only a test filled has
// Own false and becomes null. The Own marks stay as they are, so the reset can be repeated after
// each test. Nodes already built are not touched.
void AlgoFactory::ResetTestRows() {
  for (int32_t typeId = 1; typeId <= MAX_ALGORITHM_TYPE_ID; ++typeId) {
    const size_t row = static_cast<size_t>(typeId);
    const bool own = Makers().Own[row].load(std::memory_order_acquire);
    Makers().Makers[row].store(own ? Makers().OwnMakers[row].load(std::memory_order_acquire) : nullptr,
                               std::memory_order_release);
  }
}

// Keeps a reference to the static data factory, which must therefore outlive this object. Later
// factories skip the registration, and one constructed on another thread meanwhile waits until it
// has finished, so no factory is usable with a half-filled table. RegisterEngineKinds must not
// construct an AlgoFactory itself, as it would wait on the same once flag forever. A maker
// registered before the first factory is replaced if the engine registers that row too.
AlgoFactory::AlgoFactory(StaticDataFactory& factory) : mFactory(factory) {
  static std::once_flag once;
  std::call_once(once, [] {
    tRegisteringEngine = true;
    RegisterEngineKinds();
    tRegisteringEngine = false;
  });
}

// Common path of all the Build and BuildFat templates. Both refusals happen before the maker is
// called, so a refused build has taken no node from a pool and leaves nothing to give back.
Algorithm* AlgoFactory::BuildNode(AlgoBuilder builder, AlgorithmID id, const AlgoBuildData& data, bool suppressAssert,
                                  const char* operation) {
  const int32_t typeId = id.TypeId();
  const AlgoKindRow* row = RowOf(typeId);
  // A row of another builder counts as unknown, just like an id out of range. Id 52 is an Impact
  // row, so asking for it through the node builder gives a null maker even when it is registered.
  // This keeps a maker from running without the dynamic data its initializer expects, such as the
  // status and target that only the impact builder fills in.
  const AlgoKindMaker* maker = row != nullptr && row->Builder == builder ? MakerOf(typeId) : nullptr;
  // The makers dereference ContextProvider without a test of their own, so null has to stop here.
  // It is reported with the same message as an unknown id.
  if (maker == nullptr || data.ContextProvider == nullptr) {
    // Suppression covers this report only; the depth error below is reported in either case.
    if (!suppressAssert) {
      DBG::Diagnostics::Assert(false, "AlgoFactory.{0}: unknown algorithm type id {1} ({2})", operation, typeId,
                               id.ToString());
    }
    return nullptr;
  }
  // Nodes build their children as they are made: data whose algorithms
  // refer to each other in a cycle (or nest without end) would otherwise
  // build until the stack runs out.
  static thread_local int32_t tDepth = 0;
  // The count is of builds in progress on this thread, whichever factory runs them. With a limit
  // of 32, the outermost build sees 0 and the 32nd nested one sees 31, and both go on; the 33rd
  // sees 32 and is refused. Siblings do not add up, since each one lowers the count again when it
  // is done.
  if (tDepth >= MaxBuildDepth) {
    DBG::Diagnostics::Assert(false, "AlgoFactory.{0}: algorithm {1} nests deeper than {2} algorithms", operation,
                             id.ToString(), MaxBuildDepth);
    return nullptr;
  }
  // Raised only after the refusals, so the early returns above have nothing to undo.
  ++tDepth;
  // The count falls when this function is left, after Make has returned, so the children built
  // inside Make are counted beneath this node. The lambda needs no capture because tDepth has
  // static thread storage.
  Shared::ScopeExit leave([] { --tDepth; });
  // The initializer that Make runs can call back into this factory for child nodes, which is where
  // the nesting comes from. Make is called without a null test, so a registered maker must have it
  // set; Precache, by contrast, may be null.
  return maker->Make(mFactory, id, data);
}

// Serves both BuildFat templates, with the Ability or the Fat builder. The order is fixed: the
// node is built, registered with the context, the provider's context loads its providers, and only
// then does late construction run, so it can rely on the earlier steps.
Algorithm* AlgoFactory::BuildFatNode(AlgoBuilder builder, FatAlgorithmContext& context, AlgorithmID id,
                                     const AlgoBuildData& data, bool suppressAssert) {
  Algorithm* node = BuildNode(builder, id, data, suppressAssert, "BuildFat");
  // Gives null both for a failed build and for a node that is no FatAlgorithm. The code does not
  // stop there: Registrate is passed that null, and the loading step below still runs.
  auto* fat = dynamic_cast<FatAlgorithm*>(node);
  context.Registrate(fat);
  // This is the context behind the data provider, which need not be the one passed in as the
  // parameter. The provider is tested again because BuildNode answers a null provider with a null
  // node and control still reaches this line.
  if (FatAlgorithmContext* own = data.ContextProvider != nullptr ? data.ContextProvider->DDataContext() : nullptr) {
    own->LoadExtDDataProvidersFromSDataLokingToCurrentContext();
  }
  // The dereference needs no test of its own: a non-null node means BuildNode has already found
  // ContextProvider to be set.
  if (fat != nullptr) fat->LateConstruct(*data.ContextProvider);
  return node;
}

// Looks only at the type id and ignores the builder, so one call serves every kind. Ids that are
// unknown or unregistered, and makers without a Precache function, are skipped without a report.
void AlgoFactory::Precache(AlgorithmID id, int32_t count) {
  const AlgoKindMaker* maker = MakerOf(id.TypeId());
  if (maker != nullptr && maker->Precache != nullptr) maker->Precache(count);
}

// The second argument of AlgorithmID has no effect here, as Precache reads nothing but the type
// id. The pools belong to the calling thread, so this has to run on the thread that will do the
// building, and after the rows are registered, since empty rows are passed over.
void AlgoFactory::InstantiateAllAlgoTypes(int32_t count) {
  for (int32_t typeId = 1; typeId <= MAX_ALGORITHM_TYPE_ID; ++typeId) Precache(AlgorithmID(typeId, 1), count);
}

}  // namespace Shared::Battle::Trusted
