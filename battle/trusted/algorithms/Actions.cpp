/*
 * Runs the leaves of algorithm trees. A pooled action takes its record and context provider in
 * InitConstruct, tests its predicate in Invoke before acting, and drops everything in Collect. The
 * macroaction puts a schedule, a run limit and a slot cost around a list of such actions. Creators
 * work in two steps: a context is built and held in the action, then the node is built with the
 * action itself as its provider and takes that context over. The node goes to the world or is
 * discarded. Nested creations share one depth counter per thread, which stops data that keeps
 * creating itself.
 */
#include "battle/trusted/algorithms/Actions.h"

#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include <algorithm>

#include "core/diag/Diagnostics.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

AlgoFactory& AlgoFactoryOf(IServerWorld& world) { return world.Factory().GetAlgoFactory(); }

namespace Actions {

namespace {

FatAlgorithm* OwnerOf(IFatAlgorithmContextProvider& provider) {
  FatAlgorithmContext* context = provider.DDataContext();
  return context != nullptr ? context->GetOwner() : nullptr;
}

}  // namespace

// --- Action ----------------------------------------------------------------------------------

void Action::InitConstruct(const ActionSData* staticData, IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  mWorld = context != nullptr ? context->World() : nullptr;
  mPredicateId = staticData != nullptr ? staticData->Predicate : AlgorithmID::Invalid;
  // Kept as a raw pointer because the predicate is built later, so the provider has to outlive
  // this action's use.
  mParentContextProvider = &contextProvider;
}

bool Action::EvaluatePredicate() {
  // Without a predicate id there is no condition.
  if (!mPredicateId.IsValid()) return true;
  // Built on the first evaluation and kept for later ones. A valid id whose predicate can't be
  // built counts as false, unlike a missing id, and the build is tried again on the next call.
  if (mPredicate == nullptr && mWorld != nullptr && mParentContextProvider != nullptr) {
    mPredicate = AlgoFactoryOf(*mWorld).Build<Predicates::BasePredicate>(mPredicateId, *mParentContextProvider);
  }
  return mPredicate != nullptr && mPredicate->Evaluate();
}

void Action::ReleasePredicate() {
  if (mPredicate != nullptr) {
    // The member is cleared before Release, so a call that comes back here during the release
    // finds nothing left to release.
    Predicates::BasePredicate* predicate = mPredicate;
    mPredicate = nullptr;
    predicate->Release();
  }
}

void Action::Collect() {
  ReleasePredicate();
  mPredicateId = AlgorithmID::Invalid;
  mWorld = nullptr;
  mParentContextProvider = nullptr;
}

// --- Action sets -----------------------------------------------------------------------------

void ActionSetBase::ReportMissingAction(const std::string& actionType, AlgorithmID id) const {
  FatAlgorithmContext* context = mContextProvider != nullptr ? mContextProvider->DDataContext() : nullptr;
  FatAlgorithmContext* root = context != nullptr ? context->Root() : nullptr;
  FatAlgorithm* rootOwner = root != nullptr ? root->GetOwner() : nullptr;
  FatAlgorithm* owner = context != nullptr ? context->GetOwner() : nullptr;
  Log::e("Can't create action of type [{0}, {1}]. Ability '{2}', Context owner '{3}'", actionType, id.ToString(),
         rootOwner != nullptr ? rootOwner->Name() : std::string("NULL"),
         owner != nullptr ? owner->Name() : std::string("NULL"));
}

// These sets are made directly and never pass through a pool, so the destructor itself has to
// release the actions added by hand.
DebugSlotActionSet::~DebugSlotActionSet() { Collect(); }

void DebugSlotActionSet::AddAction(Action* action) {
  // Null is kept out of the list because the run loop and Collect both call through each entry
  // unchecked.
  if (action == nullptr) {
    DBG::Diagnostics::Assert(false, "Can't add action");
    return;
  }
  AppendAction(action);
}

void DebugSlotActionSet::Release() { delete this; }

void DebugAction::Add(std::function<void()> callback) {
  // An empty std::function would throw when called, so it is dropped here and Invoke can call each
  // entry without a test.
  if (callback) mAction.push_back(std::move(callback));
}

bool DebugAction::Invoke() {
  for (const auto& callback : mAction) callback();
  return true;
}

// --- Single actions --------------------------------------------------------------------------

void CancelFatAlgorithm::InitConstruct(std::shared_ptr<const Common::CancelFatAlgorithmSData> staticData,
                                       IFatAlgorithmContextProvider& contextProvider) {
  // The base reads the record before the move below; after it, staticData is null and the
  // predicate id would be lost.
  Action::InitConstruct(staticData.get(), contextProvider);
  mStaticData = std::move(staticData);
  mOwner = OwnerOf(contextProvider);
}

// Returns false only when the predicate refuses. Finding no child to cancel, or having no owner,
// still counts as done.
bool CancelFatAlgorithm::Invoke() {
  if (!EvaluatePredicate()) return false;
  if (mOwner == nullptr || !mStaticData) return true;
  if (mStaticData->FatId.IsValid()) {
    // The matching children are gathered into a pooled list first, so no Cancel runs while the
    // search is still going on. The owner comes last, after its children.
    Shared::List<FatAlgorithm*>* found = Shared::Lists<FatAlgorithm*>::Allocate();
    mOwner->FillChilds(*found, mStaticData->FatId);
    const size_t count = found->size();
    for (size_t i = 0; i < count; ++i) (*found)[i]->Cancel();
    Shared::Lists<FatAlgorithm*>::Free(found);
  }
  if (mStaticData->SelfCancel) mOwner->Cancel();
  return true;
}

void CancelFatAlgorithm::Collect() {
  Action::Collect();
  mStaticData.reset();
  mOwner = nullptr;
}

void InvokeSlot::InitConstruct(std::shared_ptr<const Common::InvokeSlotSData> staticData,
                               IFatAlgorithmContextProvider& contextProvider) {
  Action::InitConstruct(staticData.get(), contextProvider);
  mStaticData = std::move(staticData);
  mOwner = OwnerOf(contextProvider);
}

bool InvokeSlot::Invoke() {
  if (!EvaluatePredicate()) return false;
  // A record without a slot name fires nothing, yet the action still returns true.
  if (mOwner != nullptr && mStaticData && mStaticData->SlotName) mOwner->TryInvokeCustomSlot(*mStaticData->SlotName);
  return true;
}

void InvokeSlot::Collect() {
  Action::Collect();
  mStaticData.reset();
  mOwner = nullptr;
}

void LogMessage::InitConstruct(std::shared_ptr<const Common::LogMessageSData> staticData,
                               IFatAlgorithmContextProvider& contextProvider) {
  Action::InitConstruct(staticData.get(), contextProvider);
  mStaticData = std::move(staticData);
}

bool LogMessage::Invoke() {
  if (!EvaluatePredicate()) return false;
  const std::string tick = World() != nullptr ? World()->TickId().ToString() : std::string("Invalid");
  // The tick goes in front of the message, so a tick printed as 120 and the message "hit" give
  // "120 hit". The text is later passed as an argument and not as the format, so braces in a
  // message are not read as placeholders.
  const std::string text = tick + " " + (mStaticData ? mStaticData->MessageString.value_or(std::string()) : "");
  const Common::LogMessageLevel level = mStaticData ? mStaticData->Level : Common::LogMessageLevel::Info;
  switch (level) {
    case Common::LogMessageLevel::Error: Log::e("{0}", text); break;
    case Common::LogMessageLevel::Warning: Log::w("{0}", text); break;
    default: Log::i("{0}", text); break;
  }
  return true;
}

void LogMessage::Collect() {
  Action::Collect();
  mStaticData.reset();
}

void VariableModifierAction::InitConstruct(std::shared_ptr<const Common::VariableModifierActionSData> staticData,
                                           IFatAlgorithmContextProvider& contextProvider) {
  Action::InitConstruct(staticData.get(), contextProvider);
  mStaticData = std::move(staticData);
  // The modifier is created once, from a raw pointer into the record, and reused by each Invoke. A
  // record without modify data leaves it null and Invoke then changes nothing.
  if (mStaticData && mStaticData->ModifyData) {
    mVariableModifier = VariableModifier::Create(mStaticData->ModifyData.get(), contextProvider);
  }
}

bool VariableModifierAction::Invoke() {
  if (!EvaluatePredicate()) return false;
  if (mVariableModifier != nullptr) mVariableModifier->Execute();
  return true;
}

void VariableModifierAction::Collect() {
  Action::Collect();
  // Freed before the record is dropped, because the modifier was created from data inside that
  // record.
  VariableModifier::Free(mVariableModifier);
  mStaticData.reset();
}

// --- AbilityMacroaction ----------------------------------------------------------------------

void AbilityMacroaction::InitConstruct(std::shared_ptr<const Common::AbilityMacroactionSData> staticData,
                                       IFatAlgorithmContextProvider& contextProvider) {
  // The base set keeps only a raw pointer to the record, so this member has to hold it for as long
  // as the set is in use.
  mRecord = std::move(staticData);
  ActionSet<Action>::InitConstruct(mRecord.get(), contextProvider);
  FatAlgorithmContext* context = contextProvider.DDataContext();
  mRunCount = mRecord ? RuneParameterTrusted::Evaluate(mRecord->RunCount, contextProvider, 0) : 0;
  mRuns = 0;
  mConsumeSlotCastCount = mRecord ? RuneParameterTrusted::Evaluate(mRecord->ConsumeSlotCastCount, contextProvider, 0) : 0;
  if (mRecord && mRecord->Predicate.IsValid() && context != nullptr && context->World() != nullptr) {
    mPredicate = AlgoFactoryOf(*context->World()).Build<Predicates::BasePredicate>(mRecord->Predicate, contextProvider);
  }
  mStartOffset = mRecord ? RuneParameterTrusted::Evaluate(mRecord->StartOffset, contextProvider, 0) : DeltaTime::Zero();
  mPeriod = mRecord ? RuneParameterTrusted::Evaluate(mRecord->Period, contextProvider, 0) : DeltaTime::Zero();
  mWorldView = context != nullptr ? context->World() : nullptr;
  // Several runs in one call are possible only with a limited run count and no positive period. A
  // negative run count means no limit, and without this flag such a macroaction would run on until
  // the cap.
  mForceSingleRunPerTick = mRunCount < 0 ? true : mPeriod > DeltaTime::Zero();
  // Comes last because it reads the world view, the start offset and the period set above.
  PrecalcStartTimer();
}

void AbilityMacroaction::PrecalcStartTimer() {
  const Time tickEnd = mWorldView != nullptr ? mWorldView->TickEnd() : Time::Zero();
  // Stored one period early, so that adding the period gives the first due time. With the tick
  // ending at 1000 ms, an offset of 200 and a period of 500, this holds 700 and the first run is
  // due at 1200.
  mPrevTickTime = tickEnd + mStartOffset - mPeriod;
}

// Shortens only the wait before the first run, not the period: 0.6 seconds at attack speed 2
// becomes 0.3. The schedule is then counted again from the end of the current tick. An infinite
// offset stays as it is.
void AbilityMacroaction::SpeedupOffset(float attackSpeed) {
  if (!mStartOffset.IsInfinity()) mStartOffset = DurationFromSeconds(mStartOffset.Seconds() / double(attackSpeed));
  PrecalcStartTimer();
}

bool AbilityMacroaction::EvaluateRunPredicate() {
  // Without a predicate every run goes ahead.
  if (mRecord == nullptr || !mRecord->Predicate.IsValid()) return true;
  // A predicate that is named in the record but could not be built blocks the list, where a
  // missing one lets it run.
  return mPredicate != nullptr && mPredicate->Evaluate();
}

void AbilityMacroaction::ProcessActions() {
  if (mWorldView == nullptr) return;
  if (mWorldView->TickStart() < mPrevTickTime + mPeriod) return;
  // Moves on by exactly one period, not to the current time, so a late tick doesn't shift the
  // schedule. After a run due at 1200 with period 500 the next is due at 1700, even if the tick
  // started at 1230. Missed periods are caught up one per call.
  mPrevTickTime += mPeriod;
  while (true) {
    if (mRunCount >= 0 && mRuns >= mRunCount) return;
    // Counted before the predicate and the slot cost are tested, so a refused run still uses up
    // one of the run count.
    ++mRuns;
    // The predicate goes first, so a run it refuses spends no casts.
    if (EvaluateRunPredicate() && ConsumeSlotCast()) InvokeActionsInternal();
    if (mForceSingleRunPerTick) return;
    // Reached only when several runs per call are allowed. With a run count of 60 and no period,
    // the first due call makes 51 runs and stops here; the remaining 9 then come one per call,
    // because the flag below stays set until Collect.
    if (mRuns >= mMaxRunCicles + 1) break;
  }
  mForceSingleRunPerTick = true;
  FatAlgorithmContext* context = mContextProvider != nullptr ? mContextProvider->DDataContext() : nullptr;
  FatAlgorithmContext* root = context != nullptr ? context->Root() : nullptr;
  FatAlgorithm* rootOwner = root != nullptr ? root->GetOwner() : nullptr;
  Log::e("To many simultanious actions - {0}, Max count per tick - {1}! Forced single per tick. Ability - {2}", mRuns,
         mMaxRunCicles, rootOwner != nullptr ? rootOwner->Name() : std::string("NULL"));
}

bool AbilityMacroaction::ConsumeSlotCast() {
  // A cost below 1 means the runs are free, and the slot is not looked at.
  if (mConsumeSlotCastCount < 1) return true;
  FatAlgorithmContext* context = mContextProvider != nullptr ? mContextProvider->DDataContext() : nullptr;
  IUnitProvider* caster = context != nullptr ? context->Caster() : nullptr;
  IUnitImpl* unit = caster != nullptr ? caster->Unit() : nullptr;
  ITrustedAbilitySet* set = unit != nullptr ? unit->TrustedAbilitySet() : nullptr;
  // Also covers a missing context, since the chain above then ends in null; that is why context
  // can be used unchecked below.
  if (set == nullptr) return false;
  int32_t total = 0;
  int32_t inClip = 0;
  if (!set->GetAvailableCastCount(context->SlotType(), context->SlotTypeId(), total, inClip) || inClip <= 0) {
    return false;
  }
  if (set->ConsumeCastsCount(context->SlotType(), context->SlotTypeId(), mConsumeSlotCastCount)) {
    // The clip was read before the spending, so this asks whether it held the full cost. With 3 in
    // the clip and a cost of 2 the smaller is 2 and the run goes ahead; with 1 in the clip it is 1
    // and the list is skipped.
    return std::min(inClip, mConsumeSlotCastCount) == mConsumeSlotCastCount;
  }
  Log::e("Unbelievable!!!");
  return false;
}

void AbilityMacroaction::Collect() {
  // Runs before the record is dropped, as the base set still points into it.
  ActionSet<Action>::Collect();
  if (mPredicate != nullptr) {
    Predicates::BasePredicate* predicate = mPredicate;
    mPredicate = nullptr;
    predicate->Release();
  }
  mRecord.reset();
  mRunCount = 0;
  mRuns = 0;
  mStartOffset = DeltaTime::Zero();
  mPeriod = DeltaTime::Zero();
  mPrevTickTime = Time::Zero();
  mConsumeSlotCastCount = 0;
  mWorldView = nullptr;
  mForceSingleRunPerTick = true;
}

}  // namespace Actions
}  // namespace Shared::Battle::Trusted

namespace Shared::Battle::Trusted::Actions {

namespace {
// Shared by CreateAndAdd and CreateStatus::Invoke. Starting a node may create further nodes on the
// same thread, and each level adds one. With a limit of 32, the creation that would be the 33rd
// level is refused.
thread_local int32_t tCreationDepth = 0;

// Counts one creation in progress on this thread.
class CreationScope {
 public:
  CreationScope() { ++tCreationDepth; }
  // Done in the destructor so that the many early returns of a creation can't leave the count too
  // high.
  ~CreationScope() { --tCreationDepth; }
  CreationScope(const CreationScope&) = delete;
  CreationScope& operator=(const CreationScope&) = delete;
};

std::string NameOf(const FatAlgorithm* owner) { return owner != nullptr ? owner->Name() : std::string("null"); }

std::string RootOwnerName(FatAlgorithmContext* context) {
  FatAlgorithmContext* root = context != nullptr ? context->GetRootContext() : nullptr;
  return NameOf(root != nullptr ? root->GetOwner() : nullptr);
}
}  // namespace

// --- CreateFatAlgorithm ------------------------------------------------------------------------

void CreateFatAlgorithm::InitConstruct(std::shared_ptr<const Common::CreateFatAlgorithmSData> staticData,
                                       IFatAlgorithmContextProvider& contextProvider) {
  mStaticData = std::move(staticData);
  // The record was moved already, so the base has to read it from the member and not from the
  // parameter.
  Action::InitConstruct(mStaticData.get(), contextProvider);
}

bool CreateFatAlgorithm::CanCreate() {
  IFatAlgorithmContextProvider* own = ParentContextProvider();
  FatAlgorithmContext* context = own != nullptr ? own->DDataContext() : nullptr;
  FatAlgorithm* owner = context != nullptr ? context->GetOwner() : nullptr;
  // A dying owner is turned away before the predicate is built or evaluated. A context without an
  // owner is not held back.
  if (owner != nullptr && owner->IsDieingOrDead()) {
    owner->ContextInfo("Try to create fat algorythm before DEAD!", true, false);
    return false;
  }
  return EvaluatePredicate();
}

bool CreateFatAlgorithm::CreateContext(IFatAlgorithmContextProvider& parentProvider) {
  if (World() == nullptr || !mStaticData) return false;
  // From here until BuildInContext clears it, DDataContext hands out this new context, which is
  // how the node being built finds it.
  mContext = AlgoFactoryOf(*World()).Build<FatAlgorithmContext>(mStaticData->FatAlgorithmContext, parentProvider);
  return mContext != nullptr;
}

// Makes only the context; CreateAndAdd goes on to build the node with it.
bool CreateFatAlgorithm::Invoke() {
  IFatAlgorithmContextProvider* parent = ParentContextProvider();
  return parent != nullptr && CanCreate() && CreateContext(*parent);
}

// Needs a context from CreateContext. The factory gets the context's parent and this action as
// provider, so the node reads the new context through DDataContext. The pointer is cleared in both
// outcomes, as the context then belongs to the node or has been released.
FatAlgorithm* CreateFatAlgorithm::BuildInContext(AlgorithmID id) {
  FatAlgorithmContext* parent = mContext->Parent();
  FatAlgorithm* node = parent != nullptr ? AlgoFactoryOf(*World()).BuildFat<FatAlgorithm>(*parent, id, *this) : nullptr;
  // A node took the context over; without one it goes back here.
  if (node == nullptr) mContext->Release();
  ClearContext();
  return node;
}

void CreateFatAlgorithm::Discard(FatAlgorithm* node) {
  // Ended and finished before it goes, so that its parent stops waiting.
  node->Cancel();
  node->Tick();
  node->Release();
}

template <class TListed>
bool CreateFatAlgorithm::CreateAndAdd(bool (IServerWorld::*add)(TListed*)) {
  if (tCreationDepth >= MAX_NESTED_CREATIONS) {
    Log::e("Creation of {0} nests more than {1} deep: the data creates its own kind", mStaticData->FatAlgorithm.ToString(),
           MAX_NESTED_CREATIONS);
    return false;
  }
  CreationScope scope;
  // The qualified name bypasses virtual dispatch. A plain Invoke() would reach the derived class,
  // which calls CreateAndAdd again.
  if (!CreateFatAlgorithm::Invoke()) return false;
  FatAlgorithm* node = BuildInContext(mStaticData->FatAlgorithm);
  auto* listed = dynamic_cast<TListed*>(node);
  // Null both when no node was built and when the data names a node of another kind; only the
  // second leaves something to discard.
  if (listed == nullptr) {
    if (node != nullptr) Discard(node);
    return false;
  }
  (World()->*add)(listed);
  return true;
}

void CreateFatAlgorithm::Collect() {
  Action::Collect();
  mStaticData.reset();
  // Only forgotten, not released: BuildInContext has already settled who owns a context.
  mContext = nullptr;
}

// The member function passed in also fixes the type the built node is cast to, so here only a
// target dispatch is accepted.
bool CreateTDispatch::Invoke() { return CreateAndAdd(&IServerWorld::AddTDispatch); }

bool CreateFDispatch::Invoke() { return CreateAndAdd(&IServerWorld::AddFDispatch); }

bool CreateTrigger::Invoke() { return CreateAndAdd(&IServerWorld::AddTrigger); }

// --- CreateStatus ------------------------------------------------------------------------------

bool CreateStatus::Invoke() {
  if (tCreationDepth >= MAX_NESTED_CREATIONS) {
    Log::e("Creation of {0} nests more than {1} deep: the data creates its own kind",
           mStaticData ? mStaticData->FatAlgorithm.ToString() : std::string("Invalid"), MAX_NESTED_CREATIONS);
    return false;
  }
  CreationScope scope;
  if (!CanCreate()) return false;
  TryCreateStatus();
  ClearContext();
  // True means that creation was permitted, not that a new status exists: the existing one may
  // have been prolonged, or the target may have been missing.
  return true;
}

void CreateStatus::TryCreateStatus() {
  IFatAlgorithmContextProvider* own = ParentContextProvider();
  FatAlgorithmContext* source = own != nullptr ? own->DDataContext() : nullptr;
  IServerWorld* world = World();
  if (source == nullptr || world == nullptr || !mStaticData) return;
  const AlgorithmID id = mStaticData->FatAlgorithm;
  // Looked up once and kept for later invocations of this action.
  if (!mStatusSData) mStatusSData = AlgoFactoryOf(*world).DataFactory().GetSData<Common::BaseStatusSData>(id);
  if (!mStatusSData) {
    Log::e("Creating status {0} failed: no status record", id.ToString());
    return;
  }
  IUnitProvider* targetProvider = source->GetDData<IUnitProvider>(mStatusSData->TargetDData);
  IUnitImpl* target = targetProvider != nullptr ? targetProvider->Unit() : nullptr;
  if (target == nullptr) {
    const std::string* name = Common::ResourcesHelper::Instance().GetName(mStatusSData->NameId);
    Log::e("{0} Target is null. Creating status \"{1}\" failed. Owner \"{2}\", Ability \"{3}\"",
           world->TickId().ToString(), name != nullptr ? *name : std::string(), NameOf(source->GetOwner()),
           RootOwnerName(source));
    return;
  }
  IUnitLogicSet* logicSet = target->LogicSet();
  IUnitProviderDData* caster = source->Caster();
  IUnitImpl* casterUnit = caster != nullptr ? caster->Unit() : nullptr;
  const PlayerRole casterRole = casterUnit != nullptr ? casterUnit->Role() : PlayerRole();
  // Asked before the look-up of existing statuses, so a refused status is not prolonged either.
  if (logicSet != nullptr && !logicSet->CanApplyStatus(casterRole, *mStatusSData)) return;
  const uint8_t maxStack = RuneParameterTrusted::Evaluate(mStatusSData->MaxStackCount, *own, 0);
  IFatAlgorithmContextProvider* parentProvider = own;
  // A maximum of zero skips the look-up, and each invocation builds a new status under this
  // action's own provider. Otherwise an existing status is prolonged if one is found, and only
  // without one is a new status built.
  if (maxStack != 0) {
    // The caster's id is part of the look-up, so a status is normally matched per caster.
    // Stack-unique statuses and those without a caster unit use the Invalid id instead.
    const EntityId key = mStatusSData->IsStackUniqueStatus() || casterUnit == nullptr ? EntityId::Invalid
                                                                                       : casterUnit->Id();
    if (logicSet != nullptr && mStatusSData->SharedStatusId >= 0) {
      if (IStatusControl* shared = logicSet->GetSharedStatus(mStatusSData->SharedStatusId, key)) {
        // A shared status takes precedence over one with the same id. If it is not stackable, this
        // is reported and the search goes on by id.
        if (shared->IsStackable()) {
          shared->Prolongate();
          return;
        }
        const std::string* name = Common::ResourcesHelper::Instance().GetName(shared->NameId());
        DBG::Diagnostics::Assert(false, "Try use nonstackable shared status {0}, {1}. Ability \"{2}\", status \"{3}\"",
                                 mStatusSData->SharedStatusId, id.ToString(), RootOwnerName(source),
                                 name != nullptr ? *name : std::string());
      }
    }
    if (logicSet != nullptr) {
      if (IStatusControl* existing = logicSet->GetStatus(id, key)) {
        existing->Prolongate();
        return;
      }
    }
    // If no stub can be made, the status is built under the action's own provider.
    if (IFatAlgorithmContextProvider* stub = FatAlgorithmContext::MakeRootStub(*source)) parentProvider = stub;
  }
  if (!CreateContext(*parentProvider)) return;
  FatAlgorithm* node = BuildInContext(id);
  auto* status = dynamic_cast<IListedStatus*>(node);
  if (status == nullptr) {
    if (node != nullptr) Discard(node);
    return;
  }
  status->SetStatusId(id);
  // Asked only after building, because the affecting role is read from the new status when it
  // offers one; the caster's role is the fallback. A refused node has not reached the world yet,
  // so it is discarded here.
  if (maxStack != 0) {
    auto* control = dynamic_cast<IStatusControl*>(node);
    const PlayerRole affector = control != nullptr ? control->AffectorRole() : casterRole;
    if (!world->IsModificationAllowed(affector, target->Role())) {
      Discard(node);
      return;
    }
  }
  world->AddStatus(status);
}

void CreateStatus::Collect() {
  CreateFatAlgorithm::Collect();
  // Without this a reused action would keep the earlier record, since the look-up is skipped while
  // one is held.
  mStatusSData.reset();
}

}  // namespace Shared::Battle::Trusted::Actions
