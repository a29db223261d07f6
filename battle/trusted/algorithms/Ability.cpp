/*
 * Turns a cast record into a running ability and carries it through to its end. Apply creates the
 * root context and builds the ability; InitConstruct copies the cast's data and evaluates the
 * record's values, and LateConstruct builds the child algorithms that the record names. Setup and
 * Start then put the caster into its casting state and report the cast to the caster's ability
 * set, Update runs the macro-actions each tick, and OnFailCancelDone and Collect undo all of this.
 * The ids of the two impacts on the caster and the flag mWorkStarted record what still has to be
 * undone. The concrete kinds at the end differ in how they turn the given target into the primal
 * target.
 */
#include "battle/trusted/algorithms/Ability.h"

#include <algorithm>
#include <cmath>

#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

// The cast record as the ability's dynamic data.
class CastAbilityData final : public IAbilityDData {
 public:
  // Keeps a reference to the cast, not a copy, so it must not outlive it. Apply puts it on the
  // stack for the length of the build, and InitConstruct copies out what the ability needs later.
  explicit CastAbilityData(const CastAction& cast) : mCast(cast) {}
  EntityId CasterId() const override { return mCast.CasterId; }
  const UniversalTarget& PrimalTarget() const override { return mCast.PrimalTarget(); }
  Common::AbilitySlotType SlotType() const override { return mCast.SlotType(); }
  Common::AbilitySlotId SlotTypeId() const override { return mCast.SlotTypeId(); }
  int32_t AbilityId() const override { return mCast.AbilityId(); }
  int32_t SlotLevel() const override { return mCast.SlotLevel(); }
  std::optional<Time> StartTime() const override { return mCast.StartTime(); }

 private:
  const CastAction& mCast;
};

// Asked of every target: reading the entity of a position target is an error.
bool IsEntityKind(const UniversalTarget& target) { return target.HasEntity(); }

}  // namespace

// The ability id is resolved before the root context is created, so an unknown ability returns
// null with nothing to give back. After a successful build the ability's own context is the one
// the cast refers to.
Ability* Ability::Apply(CastAction& castAction, IServerWorld& world, bool isWorldOwnerInitiated, CausePtr cause) {
  AlgorithmID abilityId;
  AlgorithmID contextId;
  StaticDataFactory& data = StaticDataFactory::Instance();
  if (!data.GetAbilityAlgorithmId(castAction.AbilityId(), abilityId, contextId) || !abilityId.IsValid()) {
    return nullptr;
  }
  FatAlgorithmContext* root =
      FatAlgorithmContext::CreateRootContext(std::move(cause), isWorldOwnerInitiated, contextId, world);
  if (root == nullptr) return nullptr;
  castAction.SetRootContext(root);
  CastAbilityData abilityData(castAction);
  Ability* ability = AlgoFactoryOf(world).BuildFat<Ability>(*root, abilityId, *root, &abilityData);
  // A root no ability took goes back at once.
  if (ability == nullptr || ability->Context() != root) root->Release();
  // Replaces the pointer set before the build. If no ability came out, the root has just been
  // released, and the cast must not go on pointing to it.
  castAction.SetRootContext(ability != nullptr ? ability->Context() : nullptr);
  return ability;
}

// The lambda exists for its return type: it converts Ability* to the listed-ability base. A null
// from Apply stays null through that conversion.
void Ability::RegisterCastBuilder() {
  CastAction::SetDefaultAbilityBuilder(
      [](CastAction& cast, IServerWorld& world, bool isWorldOwnerInitiated, CausePtr cause) -> IListedAbility* {
        return Apply(cast, world, isWorldOwnerInitiated, std::move(cause));
      });
}

namespace {
// A function-local static is constructed on first use, so the impacts can be installed during
// start-up whatever order the static objects of other source files are initialised in.
Ability::CastStateImpacts& CastImpacts() {
  static Ability::CastStateImpacts impacts;
  return impacts;
}
}  // namespace

// Replaces both makers at once. Either may be left empty: Setup and Start test the one they need
// and skip the impact if it is not there.
void Ability::SetCastStateImpacts(CastStateImpacts impacts) { CastImpacts() = std::move(impacts); }

// Hands the impact to the caster's logic set and returns the id under which it can be removed
// later. Invalid means there is nothing to remove, which LeaveCastState relies on.
ID<LogicImpact> Ability::ApplyToCaster(LogicImpact* impact) {
  if (impact == nullptr) return ID<LogicImpact>::Invalid;
  IUnitImpl* caster = CasterUnit();
  IUnitLogicSet* set = caster != nullptr ? caster->LogicSet() : nullptr;
  if (set == nullptr) {
    // Nobody admits it: it ends here, unapplied.
    impact->Terminate();
    return ID<LogicImpact>::Invalid;
  }
  return set->TryApplyImpact(impact);
}

// Removes the casting and animation impacts, whichever are still held. It may be called
// repeatedly: Update does so on each tick past the cast duration, and OnFailCancelDone once more
// at the end.
void Ability::LeaveCastState() {
  IUnitImpl* caster = CasterUnit();
  IUnitLogicSet* set = caster != nullptr ? caster->LogicSet() : nullptr;
  for (ID<LogicImpact>* id : {&mCastImpactId, &mCastAnimImpactId}) {
    // The id is copied and the member cleared before the removal, so if the removal reports back
    // through ImpactTerminated, the member no longer matches, and a second call finds nothing to
    // remove.
    const ID<LogicImpact> held = *id;
    *id = ID<LogicImpact>::Invalid;
    if (held.IsValid() && set != nullptr) set->RemoveImpact(held);
  }
}

void Ability::ImpactTerminated(LogicImpact* impact) {
  if (impact == nullptr) return;
  if (impact->Id() == mCastImpactId) mCastImpactId = ID<LogicImpact>::Invalid;
  if (impact->Id() == mCastAnimImpactId) mCastAnimImpactId = ID<LogicImpact>::Invalid;
}

// Order matters throughout. The flags are stored before IsPassive is asked, the slot level before
// the values that depend on it, and the range and cast anchor before InitPrimalTarget, because a
// skill shot computes its target from both. The dynamic data is used only during this call and is
// not stored.
void Ability::InitConstruct(std::shared_ptr<const Common::AbilitySData> staticData,
                            IFatAlgorithmContextProvider& contextProvider, IAbilityDData* dynamicData) {
  mStaticData = std::move(staticData);
  // Read before the base sets the start time.
  mGivenStart = dynamicData != nullptr ? dynamicData->StartTime() : std::nullopt;
  FatAlgorithm::InitConstruct(mStaticData.get(), contextProvider);
  mActions = Shared::Lists<Actions::AbilityMacroaction*>::Allocate();
  IServerWorld* world = World();
  const Common::AbilitySData* record = mStaticData.get();
  mCasterId = dynamicData != nullptr ? dynamicData->CasterId() : EntityId::Invalid;
  // A caster that cannot be found still gets a wrapper, with a null unit inside. That is why the
  // other methods check CasterUnit() before using it.
  IUnitImpl* caster = world != nullptr && mCasterId.IsValid() ? world->FindUnitImpl(mCasterId) : nullptr;
  mCaster = UnitProviderWrapper::Create(caster);
  mFlags = record != nullptr ? record->Flags : 0;
  if (dynamicData != nullptr) {
    mAbilityId = dynamicData->AbilityId();
    mSlotLevel = dynamicData->SlotLevel();
    mSlotType = dynamicData->SlotType();
    mSlotTypeId = dynamicData->SlotTypeId();
  }
  IFatAlgorithmContextProvider& self = ContextProvider();
  if (record != nullptr) {
    // A passive ability skips this and stays non-channeling. Movement and rotation are evaluated
    // for channeling casts only; for the others both flags remain false.
    if (!IsPassive()) {
      mIsChanneling = RuneParameterTrusted::Evaluate(record->IsChanneling, self, 0);
      if (mIsChanneling) {
        mCanMove = RuneParameterTrusted::Evaluate(record->CanMove, self, 0);
        mCanRotate = RuneParameterTrusted::Evaluate(record->CanRotate, self, 0);
      }
    }
    mRotateToTarget = RuneParameterTrusted::Evaluate(record->RotateToTarget, self, 0);
    mCastAnimation = record->CastAnimation;
    mCastDuration = RuneParameterTrusted::Evaluate(record->CastDuration, self, 0);
    SetLifeTime(RuneParameterTrusted::Evaluate(record->LifeTime, self, 0));
    // Range takes the slot level as its last argument, as the cooldown does, while the values
    // above pass 0.
    mAbilityRange = RuneParameterTrusted::Evaluate(record->Range, self, mSlotLevel);
  }
  mCastAnchor = UniversalTargetProviderWrapper::Create();
  mPrimalTarget = UniversalTargetProviderWrapper::Create();
  mFunctionContextTargetWrapper = UnitProviderWrapper::Create();
  if (record != nullptr) {
    mConstantsSet.InitConstruct(record->Constants, Runes(), mSlotLevel);
    mVariableSet.InitConstruct(record->Variables);
    mFunctionParamsSet.InitConstruct(record->FunctionParams);
    mFunctionSet.InitConstruct(mStaticData, &record->Functions);
  }
  if (!mFunctionSet.IsEmpty() && Context() != nullptr) mFunctionContext.InitConstruct(*Context());
  mCoolDown = EvaluateCoolDown();
  UpdateCastAnchor();
  const UniversalTarget given = dynamicData != nullptr ? dynamicData->PrimalTarget() : UniversalTarget();
  InitPrimalTarget(given);
  // The kind's InitPrimalTarget decides whether the target is usable. Only then are the providers
  // registered with the context and the ability counted on the dashboard.
  if (mPrimalTarget->Target().IsValid() && Context() != nullptr) {
    FatAlgorithmContext& context = *Context();
    RegisterDData(context, static_cast<IUniversalTargetProvider*>(mPrimalTarget),
                  "9FB95978-3A4A-4CE4-9EC0-54DCB7B88E66", "Ability target provider", 0);
    RegisterDData(context, static_cast<IUnitProviderDData*>(mCaster), "3592FAD6-75FD-4206-A291-CFDA13FB3C2C",
                  "Ability caster provider", 0);
    RegisterDData(context, static_cast<IUniversalTargetProvider*>(mCastAnchor),
                  "0FBC8F86-9ACB-4609-9F1A-B24E28528907", "Ability cast anchor provider", 0);
    SetDashboardValue(IsPassive() ? "Passive" : "Ability", true);
    // Remembers that the dashboard value was set, so that Collect takes it back only for abilities
    // that got this far.
    mCounted = true;
    return;
  }
  // Puts the target back as the cast gave it, so the failed ability shows the original input and
  // not what the kind made of it.
  mPrimalTarget->SetTarget(given);
  FailConstruct("Invalid primal target type");
}

const Battle::IActiveRunes* Ability::Runes() const {
  IUnitImpl* caster = CasterUnit();
  return caster != nullptr ? caster->ActiveRunes() : nullptr;
}

// The record's plain value is the starting point, and a cooldown formula, if there is one,
// replaces it. If the formula fails, the plain value stands and a message is logged. Without a
// record the cooldown is zero.
DeltaTime Ability::EvaluateCoolDown() {
  const Common::AbilitySData* record = mStaticData.get();
  if (record == nullptr) return DeltaTime::Zero();
  DeltaTime coolDown = RuneParameterTrusted::Evaluate(record->CoolDown, ContextProvider(), mSlotLevel);
  if (!record->CoolDownFuncId.IsValid() || Context() == nullptr) return coolDown;
  ExpressionCalculator* calculator = ExpressionCalculator::Create(*Context(), record->CoolDownFuncId);
  float seconds = 0.0f;
  if (calculator->Evaluate(CasterUnit(), seconds)) {
    coolDown = DeltaTime::FromSeconds(double(seconds));
  } else {
    ContextInfo("Cooldown formula failed", true);
  }
  calculator->Release();
  return coolDown;
}

void Ability::UpdateCastAnchor() {
  // The cast point sits on the caster; grip offsets come with the unit's
  // shape data.
  mCastAnchor->SetTarget(UniversalTarget::CreateEntityOffset(mCasterId, Geom2d::Vector(0, 0)));
}

// Builds the parts named by the record, each one optional. Attack speed is applied last because it
// rescales the macro-actions and resource actions created just above it.
void Ability::LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) {
  FatAlgorithm::LateConstruct(parentContextProvider);
  mFirstUpdate = true;
  IServerWorld* world = World();
  const Common::AbilitySData* record = mStaticData.get();
  if (world == nullptr || record == nullptr) return;
  AlgoFactory& factory = AlgoFactoryOf(*world);
  if (record->CanStartPredicate.IsValid()) {
    mCanStartPredicate = factory.Build<Predicates::BasePredicate>(record->CanStartPredicate, ContextProvider());
  }
  if (record->ActionList) {
    for (const AlgorithmID& id : *record->ActionList) {
      Actions::AbilityMacroaction* action = factory.Build<Actions::AbilityMacroaction>(id, ContextProvider());
      DBG::Diagnostics::Assert(action != nullptr);
      // A missing macro-action keeps its place; updates skip it.
      mActions->push_back(action);
    }
  }
  if (record->Triggers.IsValid()) {
    mTriggers = factory.Build<Actions::TriggerMacroaction>(record->Triggers, ContextProvider());
  }
  if (record->ResourceActions.IsValid()) {
    mResources = factory.Build<Actions::UnitResourceMacroaction>(record->ResourceActions, ContextProvider());
    if (mResources != nullptr) {
      const LifeTimeProvider* life = GetLifeTimeProvider();
      // The resource actions get the end of the ability's lifetime as their own end, or infinity
      // when there is no lifetime provider.
      mResources->LateConstruct(CasterUnit(), 1, life != nullptr ? life->End() : Time::Infinity());
    }
  }
  ApplyAttackSpeed();
}

// Divides the cast duration by the caster's attack speed and passes the same factor to the
// actions. At speed 1.6 a cast of 2 s takes 1.25 s; at 0.5 it takes 4 s. Abilities without the
// attack flag are left alone, and the cooldown is not scaled here.
void Ability::ApplyAttackSpeed() {
  if (!IsAttack()) return;
  IUnitImpl* caster = CasterUnit();
  if (caster == nullptr) return;
  const float attackSpeed = caster->AttackSpeed();
  // A unit without a speed component reads 0 there: nothing to scale by.
  if (attackSpeed == 1.0f || !(attackSpeed > 0.0f)) return;
  // An endless cast stays endless.
  if (!mCastDuration.IsInfinity()) mCastDuration = DurationFromSeconds(mCastDuration.Seconds() / double(attackSpeed));
  if (mActions != nullptr) {
    for (Actions::AbilityMacroaction* action : *mActions) {
      if (action != nullptr) action->SpeedupOffset(attackSpeed);
    }
  }
  if (mResources != nullptr) mResources->SetSpeedUp(attackSpeed);
}

// A start time given by the cast wins; otherwise the ability starts at the end of the current
// tick.
void Ability::InitStartTime() {
  IServerWorld* world = World();
  if (world != nullptr && GetLifeTimeProvider() != nullptr) {
    GetLifeTimeProvider()->SetStart(mGivenStart.value_or(world->TickEnd()));
  }
}

ITrustedAbilitySet* Ability::CasterAbilitySet() const {
  IUnitImpl* caster = CasterUnit();
  return caster != nullptr ? caster->TrustedAbilitySet() : nullptr;
}

// Without a predicate that check passes. An entity target must still be found in the world at this
// moment, since it may have gone after the ability was constructed; a target without an entity is
// not checked further.
bool Ability::CanStart() {
  if (mCanStartPredicate != nullptr && !mCanStartPredicate->Evaluate()) return false;
  const UniversalTarget target = mPrimalTarget->Target();
  if (IsEntityKind(target)) {
    IServerWorld* world = World();
    if (world == nullptr || world->FindUnitImpl(target.TargetAsEntity()) == nullptr) return false;
  }
  return true;
}

void Ability::Setup() {
  if (Context() != nullptr) Context()->ResetDDataStartTime(StartTime());
  const UniversalTarget target = mPrimalTarget->Target();
  DBG::Diagnostics::Assert(target.IsValid(), "Incorrect ability target type {0}", Common::ToString(target.Type()));
  if (mResources != nullptr) mResources->SetupStartTime();
  UpdateCastAnchor();
  // An ability flagged ForceCast sets the casting state only if it also carries SetForceCastState;
  // others always may. Animation 0 means that no animation impact is made.
  if (CanSetCastState() && mCastAnimation != 0 && CastImpacts().MakeCastAnimation) {
    if (IUnitImpl* caster = CasterUnit()) {
      mCastAnimImpactId =
          ApplyToCaster(CastImpacts().MakeCastAnimation(mCasterId, caster, mCastAnimation, IsAttack(), this));
    }
  }
  FatAlgorithm::Setup();
}

// If the base refuses to start, nothing has been reported to the ability set yet, and mWorkStarted
// stays false, so the end will not be reported either.
bool Ability::Start() {
  if (!FatAlgorithm::Start()) return false;
  if (ITrustedAbilitySet* set = CasterAbilitySet()) {
    set->StartAbilityWork(mSlotType, mSlotTypeId);
    mWorkStarted = true;
    set->StartSlotCast(mSlotType, mSlotTypeId, StartTime(), mCoolDown);
  }
  if (CanSetCastState() && CastImpacts().MakeAbilityCast) {
    if (IUnitImpl* caster = CasterUnit()) {
      const LifeTimeProvider* life = GetLifeTimeProvider();
      // The casting state may not outlast the ability: a cast of 3 s in an ability living 2 s
      // gives an impact of 2 s.
      const DeltaTime duration = life != nullptr ? std::min(mCastDuration, life->LifeTime()) : mCastDuration;
      mCastImpactId = ApplyToCaster(CastImpacts().MakeAbilityCast(mCasterId, caster, StartTime(), duration,
                                                                  mIsChanneling, mCanMove, mCanRotate, this));
    }
  }
  return true;
}

// The cast event and the triggers belong to the first update only. After that each tick runs the
// macro-actions in record order, then the resource actions, then checks whether the cast state or
// the whole ability has run out.
void Ability::Update() {
  if (mFirstUpdate) {
    mFirstUpdate = false;
    if (IServerWorld* world = World()) {
      world->EventManager().Rise(Events::CastAbilityEvent::Construct(mCasterId, mSlotType, mSlotTypeId, mAbilityId));
    }
    if (mTriggers != nullptr) mTriggers->InvokeActions();
  }
  UpdateCastAnchor();
  if (mActions != nullptr) {
    const size_t count = mActions->size();
    // An action can end the ability, so IsAlive is asked again before each step and the remaining
    // actions are then skipped. Null entries are the places kept by LateConstruct.
    for (size_t i = 0; i < count && IsAlive(); ++i) {
      if (Actions::AbilityMacroaction* action = (*mActions)[i]) action->InvokeActions();
    }
  }
  if (mResources != nullptr && IsAlive()) mResources->InvokeActions();
  if (CanSetCastState() && Age() >= mCastDuration) LeaveCastState();
  // A passive ability is not ended here even when its lifetime is complete; it has to be ended
  // from outside.
  if (!IsPassive() && IsAlive() && IsLifeComplete()) Done();
}

// The common clean-up for failing, cancelling and finishing; the outcome makes no difference to
// it.
void Ability::OnFailCancelDone(bool done) {
  (void)done;
  if (mResources != nullptr) mResources->Clear(false);
  LeaveCastState();
  if (!mWorkStarted) return;
  // Cleared before the ability set is told, so one StartAbilityWork is answered by at most one
  // CompleteAbility, even if this method is entered again.
  mWorkStarted = false;
  if (ITrustedAbilitySet* set = CasterAbilitySet()) set->CompleteAbility(mSlotType, mSlotTypeId);
}

// Releases what the construct steps built and returns the fields to their starting values, so
// nothing of this cast carries over. A field added to the class needs its reset here too.
void Ability::Collect() {
  if (mCounted) SetDashboardValue(IsPassive() ? "Passive" : "Ability", false);
  mCounted = false;
  if (mActions != nullptr) {
    for (Actions::AbilityMacroaction* action : *mActions) {
      if (action != nullptr) action->Release();
    }
    Shared::Lists<Actions::AbilityMacroaction*>::Free(mActions);
  }
  mActions = nullptr;
  if (mTriggers != nullptr) {
    Actions::TriggerMacroaction* triggers = mTriggers;
    // The member is nulled before the release, here and for the resources and predicate below, so
    // code that runs during the release does not find a pointer to an object being given back.
    mTriggers = nullptr;
    triggers->Release();
  }
  if (mResources != nullptr) {
    Actions::UnitResourceMacroaction* resources = mResources;
    mResources = nullptr;
    resources->Release();
  }
  if (mCanStartPredicate != nullptr) {
    Predicates::BasePredicate* predicate = mCanStartPredicate;
    mCanStartPredicate = nullptr;
    predicate->Release();
  }
  mFunctionContext.Clear();
  mGivenStart.reset();
  // The target and caster wrappers are released only after the base has collected, because they
  // were registered as data of the context that the base works with.
  FatAlgorithm::Collect();
  for (Algorithm** wrapper : {reinterpret_cast<Algorithm**>(&mPrimalTarget), reinterpret_cast<Algorithm**>(&mCastAnchor)}) {
    if (*wrapper != nullptr) (*wrapper)->Release();
    *wrapper = nullptr;
  }
  if (mCaster != nullptr) mCaster->Release();
  mCaster = nullptr;
  if (mFunctionContextTargetWrapper != nullptr) mFunctionContextTargetWrapper->Release();
  mFunctionContextTargetWrapper = nullptr;
  mVariableSet.Clear();
  mConstantsSet.Clear();
  mFunctionParamsSet.Clear();
  mFunctionSet.Clear();
  // The base was constructed on the raw pointer to this record, so the shared ownership is given
  // up only after the base's Collect.
  mStaticData.reset();
  mAbilityId = -1;
  mSlotLevel = 0;
  mCasterId = EntityId::Invalid;
  mIsChanneling = mCanMove = mCanRotate = mRotateToTarget = false;
  mFlags = 0;
  mSlotType = Common::AbilitySlotType::Invalid;
  mSlotTypeId = Common::AbilitySlotId::Invalid;
  mCoolDown = DeltaTime::Zero();
  mCastAnimation = 0;
  mCastDuration = DeltaTime::Zero();
  mAbilityRange = 0.0f;
  mFirstUpdate = true;
  mWorkStarted = false;
  mCastImpactId = ID<LogicImpact>::Invalid;
  mCastAnimImpactId = ID<LogicImpact>::Invalid;
}

// --- Kinds -----------------------------------------------------------------------------------

bool BasicRangeAttack::CanStart() { return mPrimalTarget->Target().IsValid() && Ability::CanStart(); }

// Takes the target unchanged; an invalid one makes InitConstruct fail the construction.
void BasicRangeAttack::InitPrimalTarget(const UniversalTarget& primalTarget) { mPrimalTarget->SetTarget(primalTarget); }

// Adds the anchor's raw position to the caster's position, or to the origin when there is no
// caster. The anchor must already be set, which InitConstruct does before it asks for the primal
// target.
Geom2d::Vector SkillShotAbility::GetCastPosition() const {
  IUnitImpl* caster = CasterUnit();
  const Geom2d::Vector position = caster != nullptr ? caster->GeometryPosition() : Geom2d::Vector(0, 0);
  return position + mCastAnchor->Target().RawPosition();
}

// Turns a direction into a fixed end point at full range. With a cast position of (2, 3),
// direction (1, 0) and range 5 the target becomes the position (7, 3). It is computed once, at
// construction, and does not follow the caster afterwards.
void SkillShotAbility::InitPrimalTarget(const UniversalTarget& primalTarget) {
  using Common::UniversalTargetType;
  // This only logs. The other kinds that carry a direction are still converted below.
  if (primalTarget.Type() != UniversalTargetType::EntityDirection) {
    ContextInfo("Incorrect primal target [" + primalTarget.ToString() + "], EntityDirection extremely needed", false);
  }
  switch (primalTarget.Type()) {
    case UniversalTargetType::PositionDirection:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset: {
      const Geom2d::Vector direction = primalTarget.RawDirection().Direction();
      mPrimalTarget->SetTarget(UniversalTarget::CreatePosition(GetCastPosition() + direction * AbilityRange()));
      break;
    }
    // Targets without a direction are kept as given, so the ability's range is not applied to
    // them.
    default: mPrimalTarget->SetTarget(primalTarget); break;
  }
}

}  // namespace Shared::Battle::Trusted
