/*
 * Runs a timed effect on a unit: it resolves target and affector from the parent context, works
 * out a lifetime, and drives a list of impact holders until the lifetime or the stack runs out.
 * Construction has two stages: InitConstruct sets up the units and stack state, then LateConstruct
 * builds the info, lifetime, holders, triggers and resources that depend on them. Setup takes the
 * first stack and enters the status in the target's logic set; OnFailCancelDone takes it out
 * again. Between them Update ticks the holders and, when nothing is due, lets the status rest
 * until a cached time. Whatever changes holders or stacks must call Wake, or that cache would hide
 * the change.
 */
#include "battle/trusted/impacts/BaseStatus.h"

#include <mutex>
#include <typeinfo>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/MoveStatus.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StatusSchedule.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted {

namespace {

// Clears the field before calling Release, so code that reaches the status during the release
// finds null instead of a node being torn down. A null field is accepted, which lets Collect run
// on a status whose construction stopped halfway.
template <class T>
void ReleaseStatusPart(T*& held) {
  if (held == nullptr) return;
  T* node = held;
  held = nullptr;
  node->Release();
}

}  // namespace

// --- construction ----------------------------------------------------------------------------

void BaseStatus::InitConstruct(std::shared_ptr<const Common::BaseStatusSData> staticData,
                               IFatAlgorithmContextProvider& contextProvider) {
  mStaticData = std::move(staticData);
  // Kinds built on the status (a move status) may act on every tick.
  mPlainHolders = typeid(*this) == typeid(BaseStatus);
  FatAlgorithm::InitConstruct(mStaticData.get(), contextProvider);
  // Registers the status to hear of lifetime changes. The end is cached in mLifeEnd because the
  // update reads it on each visit; LifeEndMoved refreshes the copy, and Collect takes the watcher
  // off again.
  GetLifeTimeProvider()->SetEndWatcher(this);
  mLifeEnd = GetLifeTimeProvider()->End();
  mImpactsHolders = Shared::Lists<IImpactHolder*>::Allocate();
  mWorld = World();
  const Common::BaseStatusSData* record = mStaticData.get();
  FatAlgorithmContext* context = Context();
  FatAlgorithmContext* parent = context != nullptr ? context->Parent() : nullptr;
  IUnitImpl* target = nullptr;
  // The record's indices refer to the parent's data, so units are looked up there and not in the
  // status's own context. Without a parent, a world or a resolvable target, construction fails.
  if (record != nullptr && parent != nullptr && mWorld != nullptr) {
    IUnitProvider* provider = parent->GetDData<IUnitProvider>(record->TargetDData);
    target = provider != nullptr ? provider->Unit() : nullptr;
  }
  if (target == nullptr) {
    FailConstruct("Status");
    return;
  }
  mTarget = UnitProviderWrapper::Create(target);
  // A peer battle names the status's effects after it; a single one needs no cause.
  context->SetCause(FatAlgorithmCause::Construct(context->Cause(), FatId(), *mWorld));
  if (!mWorld->IsEnvironmentObject(target->Role()) && mWorld->IsObjectOwner(target->Role())) {
    context->SetWorldOwnerInitiated(true);
  }
  IUnitImpl* affector = nullptr;
  // A non-negative index is binding: if it resolves to no unit, construction fails instead of
  // falling back to the caster. The caster is used just when the record names no affector.
  if (record->AffectorDData >= 0) {
    IUnitProvider* provider = parent->GetDData<IUnitProvider>(record->AffectorDData);
    affector = provider != nullptr ? provider->Unit() : nullptr;
  } else if (IUnitProviderDData* caster = context->Caster()) {
    affector = caster->Unit();
  }
  if (affector == nullptr) {
    FailConstruct("Status");
    return;
  }
  mAffector = UnitProviderWrapper::Create(affector);
  // Kept by value, so the enemy check for tenacity and the later RemoveStatus call don't need the
  // affector's unit to be reachable.
  mAffectorRole = affector->Role();
  const uint8_t maxStack = RuneParameterTrusted::Evaluate(record->MaxStackCount, contextProvider, 0);
  // The stack starts at 0. The first stack is taken in Setup, so a status that never starts never
  // counts one.
  mStackableState = StatusStackableState::Construct(maxStack, 0, record->IsStackRefreshLifeTime(),
                                                    record->IsStackRemoveBy1(), record->IsStackUniqueStatus(),
                                                    record->IsStackAlwaysChanged());
  RegisterDData(*context, static_cast<IUnitProviderDData*>(mTarget), TargetKey, "Status Target", 0);
  RegisterDData(*context, static_cast<LifeTimeProvider*>(GetLifeTimeProvider()), LifeTimeKey, "Status Life Time", 0);
  SetDashboardValue("Status", true);
  // Remembers that the dashboard was raised. The failing paths above return earlier, so Collect
  // lowers the value only for a status that raised it.
  mCounted = true;
}

void BaseStatus::LateConstruct(IFatAlgorithmContextProvider& parentContextProvider) {
  FatAlgorithm::LateConstruct(parentContextProvider);
  // A failed InitConstruct returns before the stack state exists, so the null check here keeps
  // such a status from building holders or resources.
  if (!IsActive() || mWorld == nullptr || mStackableState == nullptr) return;
  const Common::BaseStatusSData* record = mStaticData.get();
  // Must exist before the lifetime is set and the holders are built: SetStatusLifeTime writes the
  // granted duration into it, replacing the zero given here, and each holder receives it as a
  // build argument.
  mStatusInfo = StatusInfo::Construct(ID<Algorithm>(mWorld->AlgorithmIdSource().GenNewId()),
                                      Common::AlgorithmID::Invalid, record->SharedStatusId, DeltaTime::Zero(),
                                      record->NameId, record->Flags, mStackableState);
  DeltaTime duration = DeltaTime::Zero();
  if (!SelectLifeTime(duration)) {
    ContextInfo("Status life time broken!!!", true);
    duration = DeltaTime::Zero();
  }
  SetStatusLifeTime(duration);
  AlgoFactory& factory = AlgoFactoryOf(*mWorld);
  if (record->ImpactsHolders) {
    // The record's order becomes the update order, and the index passed to each holder's Update is
    // its position in this list. A build that returns null is turned down by AddImpactHolder.
    for (const Common::AlgorithmID& id : *record->ImpactsHolders) {
      AddImpactHolder(factory.Build<ImpactHolder>(id, ContextProvider(), mStatusInfo, mAffector, mTarget));
    }
  }
  if (record->Triggers.IsValid()) mTriggers = factory.Build<Actions::TriggerMacroaction>(record->Triggers, *this);
  if (record->ResourceActions.IsValid()) {
    mResources = factory.Build<Actions::UnitResourceMacroaction>(record->ResourceActions, *this);
    if (mResources != nullptr) {
      const uint8_t max = mStackableState->MaxStackCount();
      // A maximum of 0 is passed as 1, so an unstackable status still has room for one resource; a
      // maximum of 5 is passed as 5.
      mResources->LateConstruct(TargetUnit(), max == 0 ? 1 : int32_t(max), GetLifeTimeProvider()->End());
    }
  }
}

// A data source takes precedence over the record's own Ttl. If the source index is set but nothing
// is found there, the result is false even when a Ttl exists, and the caller falls back to a zero
// lifetime.
bool BaseStatus::SelectLifeTime(DeltaTime& duration) {
  const Common::BaseStatusSData* record = mStaticData.get();
  if (record->TtlSourceId >= 0) {
    IDeltaTime* source = Context() != nullptr ? Context()->GetDData<IDeltaTime>(record->TtlSourceId) : nullptr;
    if (source == nullptr) return false;
    duration = source->DeltaTime();
    return true;
  }
  if (record->Ttl) {
    duration = RuneParameterTrusted::Evaluate(record->Ttl, *this, 0);
    return true;
  }
  return false;
}

// Shortens control statuses put on by an enemy of the target; other statuses, and zero or infinite
// durations, pass unchanged. With a tenacity of 0.3, a duration of 10 seconds becomes 7.
DeltaTime BaseStatus::ApplyTenacity(DeltaTime duration) const {
  if (duration == DeltaTime::Zero() || duration.IsInfinity() || !IsControl()) return duration;
  IUnitImpl* target = TargetUnit();
  if (target == nullptr || !Common::BattleTopology::IsEnemy(mAffectorRole, target->Role())) return duration;
  ITrustedUnitDefense* defense = target->TrustedUnitDefense();
  const float tenacity = defense != nullptr ? defense->Tenacity() : 0.0f;
  // No upper clamp: a tenacity of 1 or more leaves no lifetime at all.
  if (tenacity > 0.0f) return duration * (1.0f - tenacity);
  return duration;
}

// The reduced duration goes to both the lifetime and the status info, so what the info reports
// matches how long the status really runs.
void BaseStatus::SetStatusLifeTime(DeltaTime duration) {
  const DeltaTime granted = ApplyTenacity(duration);
  SetLifeTime(granted);
  if (mStatusInfo != nullptr) mStatusInfo->SetLifeTime(granted);
}

void BaseStatus::SetStatusId(Common::AlgorithmID algorithmId) {
  if (mStatusInfo != nullptr) mStatusInfo->SetAlgorithmId(algorithmId);
}

// --- holders -------------------------------------------------------------------------------------

void BaseStatus::AddImpactHolder(IImpactHolder* holder) {
  if (holder == nullptr || mImpactsHolders == nullptr) {
    DBG::Diagnostics::Assert(false, "Status {0}: a null impact holder is not added", Name());
    return;
  }
  // Resting relies on ImpactHolder::QuietUntil, reached by a static_cast in UpdateQuiet. One
  // holder of another kind therefore turns resting off, and removing that holder later doesn't
  // turn it on again.
  if (dynamic_cast<ImpactHolder*>(holder) == nullptr) mPlainHolders = false;
  mImpactsHolders->push_back(holder);
  Wake();
}

// Takes the first matching entry out of the list without releasing it. Collect releases just what
// is still listed, so a removed holder is no longer the status's to free.
void BaseStatus::RemoveImpactHolder(IImpactHolder* holder) {
  if (holder == nullptr || mImpactsHolders == nullptr) {
    DBG::Diagnostics::Assert(false, "Status {0}: a null impact holder is not removed", Name());
    return;
  }
  // The cached due times are matched to holders by position, so they are forgotten before an erase
  // shifts the later entries down.
  Wake();
  for (size_t i = 0; i < mImpactsHolders->size(); ++i) {
    if ((*mImpactsHolders)[i] != holder) continue;
    mImpactsHolders->erase(mImpactsHolders->begin() + std::ptrdiff_t(i));
    return;
  }
}

void BaseStatus::ActualizeHoldersStack() {
  Wake();
  if (mImpactsHolders == nullptr) return;
  // Holders added during the loop are left out by the count taken here, while the second bound
  // stops the loop if a call shrinks the list.
  const size_t count = mImpactsHolders->size();
  for (size_t i = 0; i < count && i < mImpactsHolders->size(); ++i) {
    if (IImpactHolder* holder = (*mImpactsHolders)[i]) holder->ActualizeStack();
  }
}

// --- queries -------------------------------------------------------------------------------------

EntityId BaseStatus::Target() const { return mTarget != nullptr ? mTarget->UnitId() : EntityId::Invalid; }

EntityId BaseStatus::AffectorId() const { return mAffector != nullptr ? mAffector->UnitId() : EntityId::Invalid; }

IUnitImpl* BaseStatus::Affector() const { return mAffector != nullptr ? mAffector->Unit() : nullptr; }

IUnitImpl* BaseStatus::TargetUnit() const { return mTarget != nullptr ? mTarget->Unit() : nullptr; }

IUnitProviderDData* BaseStatus::AffectorProvider() const { return mAffector; }

IUnitProviderDData* BaseStatus::TargetProvider() const { return mTarget; }

Common::AlgorithmID BaseStatus::AlgorithmId() const {
  return mStatusInfo != nullptr ? mStatusInfo->AlgorithmId() : Common::AlgorithmID::Invalid;
}

int32_t BaseStatus::SharedStatusId() const { return mStaticData != nullptr ? mStaticData->SharedStatusId : -1; }

// Reads the id generated in LateConstruct, which is separate from mStatusInstanceId, the id the
// target's logic set returned. Removal from the set uses the latter.
StatusId BaseStatus::GetStatusId() const {
  return mStatusInfo != nullptr ? StatusId(mStatusInfo->StatusId().SerializeTo()) : StatusId::Invalid;
}

bool BaseStatus::GetVariable(const std::string& name, float& value) const {
  int32_t held = 0;
  const bool found = FatAlgorithm::GetVariable(name, held);
  value = float(held);
  return found;
}

// --- life ------------------------------------------------------------------------------------------

bool BaseStatus::Start() {
  // A status starts once. A later call does no setup; it handles a pending death and reports
  // false.
  if (!IsNewBorn()) {
    ProcessReadyToDie();
    return false;
  }
  return FatAlgorithm::Start();
}

// Decides whether the target can take the status at this moment. A dead target is accepted just
// for always-alive statuses, and an uncontrollable one refuses control statuses but still takes
// others. A target without params isn't treated as uncontrollable.
bool BaseStatus::CanStart() {
  IUnitImpl* target = TargetUnit();
  if (target == nullptr) return false;
  if (!target->IsAlive() && !IsAlwaysAlive()) return false;
  if (IsControl()) {
    const IUnitParams* params = target->UnitParams();
    if (params != nullptr && params->Uncontrollable()) return false;
  }
  return true;
}

void BaseStatus::Setup() {
  FatAlgorithm::Setup();
  // Raises the stack from 0 to 1 before the set and the event's listeners can see the status.
  if (mStackableState != nullptr) mStackableState->TryIncreaseStack();
  IUnitImpl* target = TargetUnit();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  // Stays invalid when the target has no logic set; OnFailCancelDone then skips the removal.
  mStatusInstanceId = set != nullptr ? set->AddStatus(this) : StatusId::Invalid;
  RaiseApplyEvent();
}

void BaseStatus::RaiseApplyEvent() {
  FatAlgorithmContext* context = Context();
  if (mWorld == nullptr || context == nullptr) return;
  // On the world's own bus: every peer runs its own statuses, and the event
  // has no wire form for the other peers.
  mWorld->EventManager().RiseEvent(Events::ApplyStatusEvent::Construct(
      Target(), AffectorId(), context->SlotType(), context->SlotTypeId(), context->AbilityId(), mStatusInfo));
}

void BaseStatus::Update() {
  // Woken by the clock alone before its life's end: every holder told its
  // due time, none of them asks to end the status (their kinds never do),
  // there are no resource actions and the triggers have run, so only the
  // holders that are due need their update, in their order.
  Time now = Time::Zero();
  bool timed = false;
  if (mQuiet) {
    // Nothing of the status is due yet; the lifetime's end is read every
    // tick, as other nodes may move it. (A plain status's life runs on its
    // world's clock: this is IsLifeComplete without its two calls.)
    now = mWorld->TickStart();
    // Both limits count. With mQuietUntil at 12 and mLifeEnd at 10, the status rests through 9.9
    // and gets past this line at 10.
    if (now < mQuietUntil && now < mLifeEnd) return;
    mQuiet = false;
    // At the lifetime's end the full pass has to run, because it alone keeps continuous holders
    // from starting another cycle.
    timed = mHolderDueKnown && now < mLifeEnd;
  }
  Shared::List<IImpactHolder*>& holders = *mImpactsHolders;
  if (timed) {
    // Known due times: the list is as it was when they were taken.
    const size_t count = mHolderCount;
    for (size_t i = 0; i < count; ++i) {
      IImpactHolder* holder = nullptr;
      // Read again for each holder, since the update of an earlier one may call Wake and clear it
      // halfway through the loop.
      if (mHolderDueKnown) {
        if (now < mHolderDue[i]) continue;
        holder = mHolderAt[i];
      } else {
        // A wake on the way (a holder's change reaching the status) forgot
        // the due times: the rest are updated as a full pass would.
        if (i >= holders.size()) break;
        holder = holders[i];
      }
      // Alive is checked per holder because any update can end the status, and the holders after
      // it must then stay untouched.
      if (holder == nullptr || !IsAlive()) continue;
      holder->Update(true, int32_t(i));
    }
    if (IsAlive() && IsLifeComplete() && DoneStack()) Done();
    UpdateQuiet(true);
    return;
  }
  const size_t count = holders.size();
  for (size_t i = 0; i < count && i < holders.size(); ++i) {
    // Asked of all holders before any is updated, so a termination request cancels the status with
    // no holder having acted in this pass.
    if (holders[i] != nullptr && holders[i]->NeedTerminateStatus()) {
      Cancel();
      return;
    }
  }
  if (IsAlive() && mResources != nullptr) mResources->InvokeActions();
  if (!mTriggersActivated) {
    // Set before the call, so an update reached from inside the triggers can't run them a second
    // time.
    mTriggersActivated = true;
    if (mTriggers != nullptr) mTriggers->InvokeActions();
  }
  // Taken once so that every holder in this pass gets the same answer. The check after the loop
  // reads the lifetime afresh, so a holder that extended it keeps the status going.
  const bool lifeComplete = IsLifeComplete();
  for (size_t i = 0; i < count && i < holders.size(); ++i) {
    IImpactHolder* holder = holders[i];
    if (holder == nullptr || !IsAlive()) continue;
    // Once the lifetime is over only instantaneous holders may start a cycle
    // (asked only then: the common tick needs no second call per holder).
    holder->Update(lifeComplete ? !holder->IsContinuous() : true, int32_t(i));
  }
  // The order of the conditions matters: DoneStack changes the stack and may restart the lifetime,
  // so it must be reached only when the lifetime is over. It returns false if the status lives on
  // with fewer stacks.
  if (IsAlive() && IsLifeComplete() && DoneStack()) Done();
  UpdateQuiet(false);
}

// A status may rest only while nothing of its update runs on every tick:
// no resource actions, triggers already run, and holders whose kinds act
// only when their cycles are due.
void BaseStatus::UpdateQuiet(bool timed) {
  // A wake during the update forgot the due times of the holders it skipped.
  const bool keep = timed && mHolderDueKnown;
  // Cleared first, so each early return below leaves the status awake and fully updated on the
  // next tick.
  mQuiet = false;
  mHolderDueKnown = false;
  if (!IsAlive() || !mPlainHolders || mResources != nullptr || !mTriggersActivated || mWorld == nullptr ||
      mImpactsHolders == nullptr) {
    return;
  }
  const Shared::List<IImpactHolder*>& holders = *mImpactsHolders;
  // Kept due times come with the list as it was (no wake since).
  const size_t count = keep ? mHolderCount : holders.size();
  // With more holders than the arrays can take, the status may still rest until the earliest due
  // time, but a full pass follows because the single times aren't kept.
  const bool dueKept = count <= TIMED_HOLDERS;
  const Time now = mWorld->TickStart();
  // With no holders this stays infinite, and the status rests until its lifetime ends.
  Time until = Time::Infinity();
  for (size_t i = 0; i < count; ++i) {
    Time due;
    IImpactHolder* holder = nullptr;
    if (keep && now < mHolderDue[i]) {
      // Skipped by the update: nothing of it changed.
      due = mHolderDue[i];
      holder = mHolderAt[i];
    } else {
      holder = keep ? mHolderAt[i] : holders[i];
      // One holder that can't name a due time keeps the whole status awake. The cast holds because
      // mPlainHolders was checked above.
      if (!static_cast<const ImpactHolder*>(holder)->QuietUntil(due)) return;
    }
    if (dueKept) {
      mHolderDue[i] = due;
      mHolderAt[i] = holder;
    }
    if (due < until) until = due;
  }
  // A holder due now or earlier rules out resting. With due times 8, 5 and 11, the status rests at
  // 4 until 5, but not at 5.
  if (!(now < until)) return;
  mQuiet = true;
  mQuietUntil = until;
  mHolderDueKnown = dueKept;
  if (dueKept) mHolderCount = uint8_t(count);
}

bool BaseStatus::IsLifeComplete() const {
  // The end itself counts as over: a lifetime ending at 10 is complete on the tick that starts at
  // 10.
  return mWorld != nullptr ? mWorld->TickStart() >= mLifeEnd : FatAlgorithm::IsLifeComplete();
}

void BaseStatus::Wake() {
  // Done even when the status isn't quiet. Update clears mQuiet before running due holders, so
  // this flag is how a wake from inside that loop gets noticed.
  mHolderDueKnown = false;
  if (!mQuiet) return;
  mQuiet = false;
  if (mSchedule != nullptr) mSchedule->Wake(*this);
}

// The status stays quiet: its update compares the new end on the visit.
void BaseStatus::LifeEndMoved() {
  mLifeEnd = GetLifeTimeProvider()->End();
  // Without due times, the next visit that gets past the rest check makes a full pass.
  mHolderDueKnown = false;
  if (mQuiet && mSchedule != nullptr) mSchedule->Wake(*this);
}

// Called when the lifetime is over; true means the status may finish. With one-by-one removal, a
// stack of 3 drops to 2, the lifetime starts again, and false keeps the status running.
bool BaseStatus::DoneStack() {
  if (!IsStackable()) return true;
  bool isDecreased = false;
  if (mStackableState->CurStackCount() > 0 && mStackableState->IsStackRemoveBy1()) {
    if (mStackableState->TryDecreaseStack(1, isDecreased)) {
      // Comes before UpdateResourceState, which copies the lifetime's end to the resources and
      // would otherwise hand on the expired one.
      RestartLifeTime();
      ActualizeHoldersStack();
      UpdateResourceState();
      return false;
    }
  }
  // 255 is the largest value of the 8-bit maximum, so this empties a stack of any size.
  mStackableState->TryDecreaseStack(255, isDecreased);
  return true;
}

void BaseStatus::RestartLifeTime() {
  if (mWorld != nullptr && GetLifeTimeProvider() != nullptr) GetLifeTimeProvider()->SetStart(mWorld->TickStart());
}

void BaseStatus::UpdateResourceState() {
  if (mResources == nullptr || !IsAlive()) return;
  mResources->SetResourceCount(CurStackCount());
  mResources->SetTimeToLive(GetLifeTimeProvider()->End());
}

// Handles a repeated application of a running status. The lifetime restarts only if the record
// asks for it, and holders are told when the stack grew or the record wants them told regardless.
// The apply event is raised even if neither changed.
void BaseStatus::Prolongate() {
  Wake();
  if (mStackableState == nullptr) return;
  if (mStackableState->IsStackRefreshLifeTime()) RestartLifeTime();
  // The increase stands first so that it is attempted for always-changed statuses too; swapped,
  // the short circuit would skip it.
  if (mStackableState->TryIncreaseStack() || mStackableState->IsStackAlwaysChanged()) ActualizeHoldersStack();
  UpdateResourceState();
  RaiseApplyEvent();
}

// Zero and negative counts are ignored. An unstackable status is cancelled by any positive count,
// a stackable one when its stack is empty. Unlike DoneStack, this leaves the lifetime running as
// it was.
void BaseStatus::DecreaseStackCount(int32_t count) {
  if (count <= 0) return;
  Wake();
  if (!IsStackable()) {
    Cancel();
    return;
  }
  bool isDecreased = false;
  mStackableState->TryDecreaseStack(count, isDecreased);
  if (mStackableState->IsStackEmpty()) {
    Cancel();
    return;
  }
  ActualizeHoldersStack();
  UpdateResourceState();
}

void BaseStatus::OnFailCancelDone(bool done) {
  (void)done;
  Wake();
  // The id is reset after removal, so a second call can't remove the status twice, and a status
  // that never reached Setup has nothing to remove.
  if (mStatusInstanceId.IsValid()) {
    IUnitImpl* target = TargetUnit();
    IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
    if (set != nullptr) set->RemoveStatus(mStatusInstanceId, mAffectorRole);
    mStatusInstanceId = StatusId::Invalid;
  }
  if (mResources != nullptr) mResources->Clear(false);
  if (mImpactsHolders == nullptr) return;
  const size_t count = mImpactsHolders->size();
  for (size_t i = 0; i < count && i < mImpactsHolders->size(); ++i) {
    // Holders are finished here but stay listed; Collect releases them.
    if (IImpactHolder* holder = (*mImpactsHolders)[i]) holder->Finish();
  }
}

// Clears the resources, then hands them the current stack count and end again, leaving the
// holders, the stack and the lifetime alone.
void BaseStatus::RestartStatusEffects() {
  Wake();
  if (!IsAlive() || mResources == nullptr) return;
  mResources->Clear(true);
  mResources->SetResourceCount(CurStackCount());
  mResources->SetTimeToLive(GetLifeTimeProvider()->End());
}

void BaseStatus::Collect() {
  if (mCounted) SetDashboardValue("Status", false);
  mCounted = false;
  // The schedule is told while mScheduleRow still has its value; the row is reset only afterwards.
  if (mSchedule != nullptr) mSchedule->Forget(*this);
  mSchedule = nullptr;
  mScheduleRow = 0;
  // Detached before the base is collected, so no lifetime change during teardown calls back into
  // the status.
  if (LifeTimeProvider* life = GetLifeTimeProvider()) life->SetEndWatcher(nullptr);
  // What was built in the status's context goes before the context.
  if (mImpactsHolders != nullptr) {
    Shared::List<IImpactHolder*>* holders = mImpactsHolders;
    // The field is emptied before the holders are released, so nothing that calls back can alter
    // the list while it is being walked.
    mImpactsHolders = nullptr;
    for (IImpactHolder* holder : *holders) {
      // Release is called through Algorithm, not the holder interface, hence the dynamic_cast; a
      // null entry gives null and is skipped.
      if (auto* node = dynamic_cast<Algorithm*>(holder)) node->Release();
    }
    Shared::Lists<IImpactHolder*>::Free(holders);
  }
  ReleaseStatusPart(mResources);
  ReleaseStatusPart(mTriggers);
  FatAlgorithm::Collect();
  ReleaseStatusPart(mStackableState);
  ReleaseStatusPart(mStatusInfo);
  ReleaseStatusPart(mAffector);
  ReleaseStatusPart(mTarget);
  mStaticData.reset();
  mWorld = nullptr;
  mTriggersActivated = false;
  mStatusInstanceId = StatusId::Invalid;
  mAffectorRole = PlayerRole::InvalidRole;
  // Back to the starting value; InitConstruct sets it again from the object's type.
  mPlainHolders = true;
  mQuiet = false;
  mHolderDueKnown = false;
  mHolderCount = 0;
  for (IImpactHolder*& holder : mHolderAt) holder = nullptr;
  mQuietUntil = Time::Zero();
  mLifeEnd = Time::Zero();
}

// --- registration ----------------------------------------------------------------------------------

namespace {

// Ties each node number and name to a node class and its record type. The two types in a row must
// match, as the node reads its settings through that record.
void RegisterStatusRows() {
  using namespace AlgoRows;
  AlgoFactory::Register(141, "BaseStatus", NodeMaker<BaseStatus, Common::BaseStatusSData>());
  AlgoFactory::Register(142, "MoveStatus", NodeMaker<MoveStatus, Common::MoveStatusSData>());
}

}  // namespace

// Hands Ability the functions that build its cast and animation impacts. They capture nothing, so
// they stay valid after this function returns.
void InstallCastStateImpacts() {
  Ability::CastStateImpacts impacts;
  impacts.MakeAbilityCast = [](EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime, bool channeling,
                               bool canMove, bool canRotate, ILogicImpactOwner* owner) -> LogicImpact* {
    return AbilityCast::Construct(casterId, target, time, lifeTime, channeling, canMove, canRotate, owner);
  };
  impacts.MakeCastAnimation = [](EntityId casterId, ITrustedUnit* target, uint8_t animation, bool attack,
                                 ILogicImpactOwner* owner) -> LogicImpact* {
    return CustomAnimImpact::Construct(casterId, target, animation, attack, owner);
  };
  Ability::SetCastStateImpacts(std::move(impacts));
}

void RegisterStatusKinds() {
  // Makes repeated and concurrent calls harmless: the rows and makers are installed once, and a
  // thread arriving meanwhile waits until that is done.
  static std::once_flag once;
  std::call_once(once, [] {
    AlgoFactory::RegisterOwnRows(&RegisterStatusRows);
    InstallCastStateImpacts();
  });
}

}  // namespace Shared::Battle::Trusted
