/*
 * Carries an ability's effect along a trajectory to the units it hits, or runs a list once on a
 * single unit. Construction has two steps: InitConstruct keeps the record, builds action lists and
 * registers data in the context, then LateConstruct looks up or builds what depends on that
 * context, such as trajectory, fixed target and predicate. In an update a logic dispatch hits its
 * targets first, then ticks, and only then lets the base run its resources, test for walls and
 * decide failure or completion. The current-target wrappers are shared state: they are set before
 * a hit list runs and offered to its actions through the context. Collect gives back what was
 * built and resets the fields.
 */
#include "battle/trusted/algorithms/Dispatches.h"

#include "battle/trusted/algorithms/FormulaBindings.h"

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/MultiTargetDispatches.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/Trajectories.h"

namespace Shared::Battle::Trusted {

namespace {

// The use cases at which a hit target is offered to the data: start,
// done, fail, cancel and finish.
constexpr int32_t ENDING_USE_CASES = (1 << FatAlgorithm::mUseCaseStart) | (1 << FatAlgorithm::mUseCaseDone) |
                                    (1 << FatAlgorithm::mUseCaseFail) | (1 << FatAlgorithm::mUseCaseCancel) |
                                    (1 << FatAlgorithm::mUseCaseFinish);

// Names the hit unit's entry in the context. LogicTDispatch registers under it and
// InstantaneousFixedTargetTDispatch later changes the restriction of that same entry, so both must
// use this one constant.
constexpr const char* TARGET_GUID = "359A1F72-22DB-4180-9C71-5CF59CE506BE";

// Empties the field before releasing, so code reached from Release finds null there and not an
// object on its way out. A second call on the same field does nothing.
template <class T>
void ReleaseHeld(T*& field) {
  if (field == nullptr) return;
  T* held = field;
  field = nullptr;
  held->Release();
}

}  // namespace

// --- TDispatch -------------------------------------------------------------------------------

void TDispatch::InitConstruct(std::shared_ptr<const Common::TDispatchSData> staticData,
                              IFatAlgorithmContextProvider& contextProvider) {
  // The member takes the record first because the base is given only a raw pointer into it. It
  // keeps the record alive until Collect.
  mStaticData = std::move(staticData);
  FatAlgorithm::InitConstruct(mStaticData.get(), contextProvider);
  // The wrapper is registered before it has a position; LateConstruct connects it to the
  // trajectory. Whoever fetched it in between holds the same object and sees the position from
  // then on.
  mCurrentPosition = UniversalTargetProviderWrapper::Create();
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, static_cast<IUniversalTargetProvider*>(mCurrentPosition),
                  "56586D51-3944-4B9A-9752-8CC09B9B9FE7", "TDispatch Current Position", 0);
  }
}

// Finds the trajectory by the id in the record and ties position, life and collision to it. A
// missing context, provider or trajectory all end in the same failed construction.
void TDispatch::LateConstruct(IFatAlgorithmContextProvider& provider) {
  FatAlgorithm::LateConstruct(provider);
  FatAlgorithmContext* context = Context();
  ITrajectoryProvider* source = nullptr;
  if (context != nullptr && mStaticData != nullptr) {
    source = context->GetDData<ITrajectoryProvider>(mStaticData->TrajectoryProviderId);
  }
  ITrajectory* trajectory = source != nullptr ? source->Trajectory() : nullptr;
  if (trajectory == nullptr) {
    // Nothing to move along: the dispatch cannot live.
    FailConstruct("TDispatch without trajectory");
    return;
  }
  // Takes a reference of its own, given back in Collect. mOwnTrajectory is the same object seen as
  // another type and is not counted, so it is only set to null there.
  trajectory->AddRef();
  mTrajectory = trajectory;
  mOwnTrajectory = dynamic_cast<Trajectory*>(trajectory);
  mCurrentPosition->SetTrajectory(trajectory, false);
  // Only a dispatch that lives by its trajectory takes over that trajectory's life, and only if
  // the trajectory is of the engine's own kind. Otherwise the life time provider stays as it was.
  if (LiveByTrajectory() && mOwnTrajectory != nullptr && mOwnTrajectory->Life() != nullptr) {
    GetLifeTimeProvider()->InitConstruct(*mOwnTrajectory->Life());
  }
  // The mask is the switch for all wall checks: it stays None for a dispatch that is not material.
  // mLastPosition must begin at the trajectory's position, since the first ray starts there.
  if (mStaticData->IsMaterial) {
    mLastPosition = trajectory->Position();
    mCollisionMask = Common::MovementUtils::CollisionMaskForProjectiles(CasterTeam(), false);
  }
}

// Gives Unknown when the caster's unit can't be found or the world has no topology, so callers
// need no null checks of their own.
Common::Team TDispatch::CasterTeam() const {
  FatAlgorithmContext* context = Context();
  IServerWorld* world = World();
  IUnitProviderDData* caster = context != nullptr ? context->Caster() : nullptr;
  IUnitImpl* unit = caster != nullptr ? caster->Unit() : nullptr;
  if (unit == nullptr || world == nullptr || world->Topology() == nullptr) return Common::Team::Unknown;
  return Common::TeamExt::GetTeamId(*world->Topology(), unit->Role());
}

// Failure comes from a wall hit, remembered in mIsFailed, or from the trajectory. The trajectory's
// failure counts only if it also decides the end of the dispatch.
bool TDispatch::IsFailed() {
  if (mIsFailed) return true;
  return LiveByTrajectory() && mOwnTrajectory != nullptr && mOwnTrajectory->IsFailed();
}

// Whichever ends first counts, the node's own life or the trajectory. If LiveByTrajectory is
// false, a finished trajectory does not end the dispatch.
bool TDispatch::IsLifeComplete() const {
  if (FatAlgorithm::IsLifeComplete()) return true;
  return LiveByTrajectory() && mTrajectory != nullptr && mTrajectory->IsComplete();
}

// Ignores any trajectory but the dispatch's own, so the mark has no effect before LateConstruct
// has set mTrajectory. It must come before Setup, which passes the flag on once.
void TDispatch::SetMutableTrajectoty(ITrajectory* trajectory) {
  if (trajectory != nullptr && trajectory == mTrajectory) mIsMutableTrajectory = true;
}

// The wall test applies to material dispatches only, and is passed when the world has no movement
// to ask.
bool TDispatch::CanStart() {
  if (!FatAlgorithm::CanStart()) return false;
  if (mCollisionMask == Common::CollisionMask::None) return true;
  IServerWorld* world = World();
  Common::IMovement* movement = world != nullptr ? world->Movement() : nullptr;
  if (movement == nullptr || movement->IsPointPassable(mCollisionMask, mLastPosition)) return true;
  // Born inside a wall: it stays where it began, facing its way.
  const Geom2d::Vector tangent = mTrajectory != nullptr ? mTrajectory->Tangent() : Geom2d::Vector::Zero;
  mCurrentPosition->SetTarget(UniversalTarget::CreatePositionDirection(mLastPosition, tangent));
  return false;
}

void TDispatch::Setup() {
  FatAlgorithm::Setup();
  IServerWorld* world = World();
  if (mTrajectory == nullptr || world == nullptr || mStaticData == nullptr || !mStaticData->ResourceActions.IsValid()) {
    return;
  }
  // The resources get the trajectory and the mutable flag as they are now; a mark set later does
  // not reach them.
  mDispatchResources = AlgoFactoryOf(*world).Build<Actions::DispatchResourceMacroaction>(mStaticData->ResourceActions, *this);
  if (mDispatchResources != nullptr) mDispatchResources->LateConstruct(mTrajectory, mIsMutableTrajectory);
}

void TDispatch::Update() {
  // Needed here too, because LogicTDispatch::Update calls this after running actions, and those
  // may already have ended the dispatch.
  if (!IsAlive()) return;
  if (mDispatchResources != nullptr) mDispatchResources->InvokeActions();
  CheckDone();
}

void TDispatch::CheckDone() {
  // Must come first, as it can set mIsFailed. Failure is asked before completion, so a dispatch
  // that meets a wall in the very tick its life ends fails and is not done.
  CheckMoveCollision();
  if (IsFailed()) {
    Failed();
  } else if (IsLifeComplete()) {
    Done();
  }
}

void TDispatch::CheckMoveCollision() {
  if (mCollisionMask == Common::CollisionMask::None || mTrajectory == nullptr) return;
  IServerWorld* world = World();
  Common::IMovement* movement = world != nullptr ? world->Movement() : nullptr;
  if (movement == nullptr) return;
  // Each ray runs from the last checked point to the end of this tick, so the rays join without
  // gaps. With mLastPosition at (0,0) and a tick end of (3,0), a free path moves mLastPosition to
  // (3,0). The next ray, to (6,0), then finds a wall at x = 5.
  const Geom2d::Vector target = mTrajectory->PositionTickEnd();
  Geom2d::Vector hit;
  Geom2d::Vector normal;
  if (movement->RaycastNoSlide(mCollisionMask, mLastPosition, target, hit, normal)) {
    mLastPosition = Common::MovementUtils::CorrectHitPosition(hit, normal, mLastPosition, target);
    // Replaces the trajectory as the source of the current position, so readers see the point at
    // the wall and not the path beyond it.
    mCurrentPosition->SetTarget(UniversalTarget::CreatePositionDirection(mLastPosition, mTrajectory->Tangent()));
    mIsFailed = true;
    return;
  }
  mLastPosition = target;
}

void TDispatch::OnFailCancelDone(bool done) {
  // The dispatch objects go with the dispatch.
  if (mDispatchResources != nullptr) mDispatchResources->Clear();
  // With the mask at None, a later CheckMoveCollision returns at once, so an ended dispatch can't
  // be failed by a wall.
  mCollisionMask = Common::CollisionMask::None;
  FatAlgorithm::OnFailCancelDone(done);
}

void TDispatch::Collect() {
  FatAlgorithm::Collect();
  mStaticData.reset();
  ReleaseHeld(mDispatchResources);
  ReleaseHeld(mTrajectory);
  mOwnTrajectory = nullptr;
  ReleaseHeld(mCurrentPosition);
  mCollisionMask = Common::CollisionMask::None;
  mIsFailed = false;
  mIsMutableTrajectory = false;
  mLastPosition = Geom2d::Vector::Zero;
}

// --- VisualTDispatch -------------------------------------------------------------------------

void VisualTDispatch::InitConstruct(std::shared_ptr<const Common::TDispatchSData> staticData,
                                    IFatAlgorithmContextProvider& contextProvider) {
  TDispatch::InitConstruct(std::move(staticData), contextProvider);
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, GetLifeTimeProvider(), "2B4F534E-5541-41BC-9F4E-96F42AABD880", "TDispatch Life Time", 0);
  }
  SetDashboardValue("VDispatch", true);
}

void VisualTDispatch::Collect() {
  // Takes back the count raised in InitConstruct, before the base drops its state.
  SetDashboardValue("VDispatch", false);
  TDispatch::Collect();
}

// --- LogicTDispatch --------------------------------------------------------------------------

void LogicTDispatch::InitConstruct(std::shared_ptr<const Common::LogicTDispatchSData> staticData,
                                   IFatAlgorithmContextProvider& contextProvider) {
  // Taken before the move, which leaves staticData empty. The pointer stays good because the base
  // holds the record until Collect.
  const Common::LogicTDispatchSData* record = staticData.get();
  TDispatch::InitConstruct(std::move(staticData), contextProvider);
  mCurrentTargetWrapper = UnitProviderWrapper::Create();
  mCurrentTargeUTWrapper = UniversalTargetProviderWrapper::Create();
  if (record != nullptr && record->FunctionParamsData != nullptr) {
    mFunctionParamsHolder = FunctionParamsContextHolder::Create(record->FunctionParamsData.get(), *this);
  }
  // Both wrappers start out with no unit before they are registered, so a reader finds no target
  // until one is set.
  SetCurrentTarget(nullptr);
  // The record's own list, not a copy of it (a conditional with an empty
  // one would copy it on every dispatch).
  static const std::optional<std::vector<AlgorithmID>> kNoActions;
  mActions = BuildActions<Actions::TDispatchMacroaction>(record != nullptr ? record->ActionList : kNoActions);
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, static_cast<IUnitProviderDData*>(mCurrentTargetWrapper), TARGET_GUID, "TDispatch Target",
                  ENDING_USE_CASES);
    RegisterDData(*context, static_cast<IUniversalTargetProvider*>(mCurrentTargeUTWrapper),
                  "DA386C76-4FA5-4636-9EF2-FBE7FC796F5B", "TDispatch Target Shape Center UT", ENDING_USE_CASES);
  }
  SetDashboardValue("TDispatch", true);
}

void LogicTDispatch::LateConstruct(IFatAlgorithmContextProvider& provider) {
  TDispatch::LateConstruct(provider);
  // The first push, so the parameters are in the context before the first update. Update pushes
  // them again ahead of each round of hits.
  if (mFunctionParamsHolder != nullptr) mFunctionParamsHolder->CalculateAndPushToContext(true, {});
}

// Keeps the two wrappers in step: the unit itself and the centre of its shape as a target. Null
// clears both, so no centre of an earlier target is left behind.
void LogicTDispatch::SetCurrentTarget(IUnitImpl* unit) {
  if (mCurrentTargetWrapper != nullptr) mCurrentTargetWrapper->SetUnit(unit);
  if (mCurrentTargeUTWrapper == nullptr) return;
  if (unit == nullptr) {
    mCurrentTargeUTWrapper->SetTarget(UniversalTarget());
    return;
  }
  mCurrentTargeUTWrapper->SetTarget(UniversalTarget::CreateEntityOffset(unit->Id(), unit->Shape().Center()));
}

void LogicTDispatch::Update() {
  if (!IsAlive()) return;
  if (mFunctionParamsHolder != nullptr) mFunctionParamsHolder->CalculateAndPushToContext(false, {});
  mHitScratch.clear();
  // All targets are gathered before the first action runs, so what the actions do does not change
  // this update's list. The loop does not stop when an action ends the dispatch: the remaining
  // targets still reach OnTargetEnumerated, while InvokeActions skips their actions.
  NewTargets(mHitScratch);
  for (size_t i = 0; i < mHitScratch.size(); ++i) {
    IUnitImpl* unit = mHitScratch[i];
    OnTargetEnumerated(unit);
    InvokeActions(mActions, unit, true);
  }
  mHitScratch.clear();
  OnFinishTargetEnumeration();
  InvokeTickActions();
  TDispatch::Update();
}

void LogicTDispatch::Collect() {
  SetDashboardValue("TDispatch", false);
  // Released while the record it was made from is still held.
  Shared::Collectable::Free(mFunctionParamsHolder);
  TDispatch::Collect();
  ReleaseActions(mActions);
  ReleaseHeld(mCurrentTargetWrapper);
  ReleaseHeld(mCurrentTargeUTWrapper);
  mHitScratch.clear();
}

// --- Fixed-target kinds ----------------------------------------------------------------------

namespace TDispatches {

void FixedTargetTDispatch::InitConstruct(std::shared_ptr<const Common::FixedTargetTDispatchSData> staticData,
                                         IFatAlgorithmContextProvider& contextProvider) {
  // Read before the record is moved on to the base; after that, staticData would be null here.
  mNotIgnoreUntargetable = staticData != nullptr && staticData->NotIgnoreUntargetable;
  LogicTDispatch::InitConstruct(std::move(staticData), contextProvider);
}

// A missing provider or a target without an entity leaves the dispatch alive with no unit, as when
// aimed at a point. An entity that is no longer in the world fails the construction.
void FixedTargetTDispatch::LateConstruct(IFatAlgorithmContextProvider& provider) {
  LogicTDispatch::LateConstruct(provider);
  // The cast holds because InitConstruct accepts no other record type. IsActive is asked below
  // since the base may already have failed for want of a trajectory.
  const auto* record = static_cast<const Common::FixedTargetTDispatchSData*>(StaticData());
  FatAlgorithmContext* context = Context();
  if (record == nullptr || context == nullptr || !IsActive()) return;
  IUniversalTargetProvider* source = context->GetDData<IUniversalTargetProvider>(record->TargetDDataId);
  if (source == nullptr) return;
  const UniversalTarget target = source->Target();
  if (!target.HasEntity()) return;
  IServerWorld* world = World();
  IUnitImpl* unit = world != nullptr ? world->FindUnitImpl(target.TargetAsEntity()) : nullptr;
  if (unit == nullptr) {
    FailConstruct("FixedTargetTDispatch");
    return;
  }
  mTargetId = unit->Id();
  SetCurrentTarget(unit);
}

IUnitImpl* FixedTargetTDispatch::Target() const {
  IServerWorld* world = World();
  if (world == nullptr || !mTargetId.IsValid()) return nullptr;
  return world->FindUnitImpl(mTargetId);
}

bool FixedTargetTDispatch::CanStart() {
  if (!LogicTDispatch::CanStart()) return false;
  IUnitImpl* unit = Target();
  // Having no unit does not stop the start. An untargetable unit does, unless the record allows
  // it. This is asked at the start only: a unit that becomes untargetable on the way is still hit.
  if (unit == nullptr || mNotIgnoreUntargetable) return true;
  const Battle::IUnitParams* params = unit->UnitParams();
  return params == nullptr || !params->Untargetable();
}

void FixedTargetTDispatch::NewTargets(std::vector<IUnitImpl*>& targets) {
  // Found anew at the hit: a target that left the world is hit as no unit.
  if (IsLifeComplete()) targets.push_back(Target());
}

void FixedTargetTDispatch::Collect() {
  LogicTDispatch::Collect();
  mTargetId = EntityId::Invalid;
  mNotIgnoreUntargetable = false;
}

void InstantaneousFixedTargetTDispatch::InitConstruct(
    std::shared_ptr<const Common::FixedTargetTDispatchSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FixedTargetTDispatch::InitConstruct(std::move(staticData), contextProvider);
  if (FatAlgorithmContext* context = Context()) {
    // The base must have registered the entry first. It did so for five use cases; from here on
    // its restriction names finish alone.
    Common::DynamicDataHelper::SetDDataRestriction(*context, TARGET_GUID, 1 << mUseCaseFinish);
  }
}

void TargetChaseTDispatch::InitConstruct(std::shared_ptr<const Common::FixedTargetTDispatchSData> staticData,
                                         IFatAlgorithmContextProvider& contextProvider) {
  FixedTargetTDispatch::InitConstruct(std::move(staticData), contextProvider);
  if (FatAlgorithmContext* context = Context()) {
    // The provider is registered now and gets the trajectory's life in LateConstruct, since this
    // kind lives by its trajectory.
    RegisterDData(*context, GetLifeTimeProvider(), "BC57959F-0FCB-4E74-874E-ED13D6FA3B9A", "TDispatch Life Time", 0);
  }
}

void ContiniousFixedTargetTDispatch::InitConstruct(
    std::shared_ptr<const Common::ContiniousFixedTargetTDispatchSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  const Common::ContiniousFixedTargetTDispatchSData* record = staticData.get();
  FixedTargetTDispatch::InitConstruct(std::move(staticData), contextProvider);
  if (record == nullptr) return;
  // Must be set before LateConstruct, which asks LiveByTrajectory to choose whose life counts. The
  // record's own life time is evaluated only when the trajectory does not decide.
  mLiveByTrajectory = record->LiveByTrajectory;
  if (!mLiveByTrajectory) SetLifeTime(RuneParameterTrusted::Evaluate(record->LifeTime, *this, 0));
  mTickActions = BuildActions<Actions::TDispatchTickMacroaction>(record->TickActionsList);
  const DeltaTime period = RuneParameterTrusted::Evaluate(record->TickTime, *this, 0);
  // The first tick falls at start plus offset, not a period later. With start 10, offset 2 and
  // period 3, the previous tick is put at 10 + 2 - 3 = 9, so ticks fall due at 12, 15 and 18.
  mTicks.Start(StartTime(), period, RuneParameterTrusted::Evaluate(record->TickTimeStartOffset, *this, 0));
  if (FatAlgorithmContext* context = Context()) {
    RegisterDData(*context, GetLifeTimeProvider(), "88000C3F-AD3D-45BD-93F4-756D72EFC8F6", "TDispatch Life Time", 0);
  }
}

void ContiniousFixedTargetTDispatch::InvokeTickActions() {
  IServerWorld* world = World();
  // Takes at most one tick per update, and late ones are made up in later updates. If 12 and 15
  // are both due at 16, this update takes 12 and the next takes 15. The list is tested first, so
  // no tick is used up without one.
  if (world == nullptr || mTickActions == nullptr || !mTicks.TakeDue(world->TickStart())) return;
  for (size_t i = 0; i < mTickActions->size(); ++i) {
    // The current target is not set here; it stays as LateConstruct or the latest hit left it.
    if ((*mTickActions)[i] != nullptr) (*mTickActions)[i]->InvokeActions();
  }
}

void ContiniousFixedTargetTDispatch::Collect() {
  FixedTargetTDispatch::Collect();
  mLiveByTrajectory = false;
  mTicks.Clear();
  ReleaseActions(mTickActions);
}

}  // namespace TDispatches

// --- FDispatch -------------------------------------------------------------------------------

void FDispatch::InitConstruct(std::shared_ptr<const Common::FDispatchSData> staticData,
                              IFatAlgorithmContextProvider& contextProvider) {
  mStaticData = std::move(staticData);
  FatAlgorithm::InitConstruct(mStaticData.get(), contextProvider);
  FatAlgorithmContext* context = Context();
  FatAlgorithmContext* parent = context != nullptr ? context->Parent() : nullptr;
  // The unit comes from the parent's context, that of the creator, and not from the dispatch's
  // own. Without a unit the dispatch fails before its lists are built or it is counted.
  IUnitProviderDData* source =
      parent != nullptr && mStaticData != nullptr ? parent->GetDData<IUnitProviderDData>(mStaticData->TargetDData)
                                                  : nullptr;
  IUnitImpl* unit = source != nullptr ? source->Unit() : nullptr;
  if (unit == nullptr) {
    ContextInfo("FDispatch", true, false);
    Failed();
    return;
  }
  mTarget = UnitProviderWrapper::Create(unit);
  mActions = Shared::Lists<Actions::FDispatchMacroaction*>::Allocate();
  if (mStaticData->ActionList && World() != nullptr) {
    for (const AlgorithmID& id : *mStaticData->ActionList) {
      Actions::FDispatchMacroaction* action = AlgoFactoryOf(*World()).Build<Actions::FDispatchMacroaction>(id, *this);
      // Entries that could not be built are dropped, unlike in BuildActions, which keeps nulls.
      // Update and Collect rely on this and call each entry without a check, but positions need
      // not match the record.
      if (action != nullptr) mActions->push_back(action);
    }
  }
  RegisterDData(*context, static_cast<IUnitProviderDData*>(mTarget), "7B8CA4A7-59A2-413C-8B5D-952EFD6585FD",
                "FDispatch Target", 0);
  SetDashboardValue("FDispatch", true);
  // Remembers that the dashboard count was raised. InitConstruct can return before this point, and
  // Collect must then leave the count alone.
  mCounted = true;
}

void FDispatch::LateConstruct(IFatAlgorithmContextProvider& provider) {
  FatAlgorithm::LateConstruct(provider);
  IServerWorld* world = World();
  if (world == nullptr || mStaticData == nullptr || !mStaticData->Predicate.IsValid()) return;
  mPredicate = AlgoFactoryOf(*world).Build<Predicates::BasePredicate>(mStaticData->Predicate, provider);
}

// A record without a valid predicate leaves mPredicate null, and such a dispatch does not start.
bool FDispatch::CanStart() { return mPredicate != nullptr && mPredicate->Evaluate(); }

void FDispatch::Update() {
  if (mActions != nullptr) {
    for (size_t i = 0; i < mActions->size(); ++i) (*mActions)[i]->InvokeActions();
  }
  // Ends in the same update, which is why the lists run only once.
  Done();
}

void FDispatch::Collect() {
  if (mCounted) SetDashboardValue("FDispatch", false);
  mCounted = false;
  FatAlgorithm::Collect();
  if (mActions != nullptr) {
    for (Actions::FDispatchMacroaction* action : *mActions) action->Release();
    Shared::Lists<Actions::FDispatchMacroaction*>::Free(mActions);
    mActions = nullptr;
  }
  ReleaseHeld(mPredicate);
  ReleaseHeld(mTarget);
  mStaticData.reset();
}

// --- Factory rows ----------------------------------------------------------------------------

void RegisterDispatchKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  AlgoFactory::Register(13, "Actions.FDispatchMacroaction",
                        NodeMaker<Actions::FDispatchMacroaction, C::FDispatchMacroactionSData>());
  AlgoFactory::Register(16, "Actions.TDispatchMacroaction",
                        NodeMaker<Actions::TDispatchMacroaction, C::TDispatchMacroactionSData>());
  // The tick set has no InitConstruct of its own but inherits that of TDispatchMacroaction, which
  // is named as the third argument.
  AlgoFactory::Register(17, "Actions.TDispatchTickMacroaction",
                        NodeMaker<Actions::TDispatchTickMacroaction, C::TDispatchTickMacroactionSData,
                                  Actions::TDispatchMacroaction>());
  AlgoFactory::Register(27, "FDispatch", NodeMaker<FDispatch, C::FDispatchSData>());
  AlgoFactory::Register(143, "TDispatches.ContiniousFixedTargetTDispatch",
                        NodeMaker<TDispatches::ContiniousFixedTargetTDispatch, C::ContiniousFixedTargetTDispatchSData>());
  AlgoFactory::Register(145, "TDispatches.InstantaneousFixedTargetTDispatch",
                        NodeMaker<TDispatches::InstantaneousFixedTargetTDispatch,
                                  C::InstantaneousFixedTargetTDispatchSData>());
  AlgoFactory::Register(148, "TDispatches.TargetChaseTDispatch",
                        NodeMaker<TDispatches::TargetChaseTDispatch, C::TargetChaseTDispatchSData>());
  AlgoFactory::Register(149, "VisualTDispatch", NodeMaker<VisualTDispatch, C::TDispatchSData>());
  // Adds the area kinds as well, so one call to this function registers both groups.
  RegisterMultiTargetDispatchKinds();
}

}  // namespace Shared::Battle::Trusted
