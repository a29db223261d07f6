/*
 * Runs the life of an algorithm that can own child algorithms, from NewBorn through Setup, Alive,
 * ReadyToDie and AtDeathDoor to Dead. Events travel through slots: invoking a slot leads to
 * Invoke, which picks a handler by action id, and the handler runs the slot's action set.
 * InitConstruct builds the slots and their actions, LateConstruct connects them, then Start and
 * Tick drive the states. mSlotsLeftBeforeFinish holds back the finish until the algorithm's own
 * ending and its connected children are done. Collect undoes all this before the object is used
 * again.
 */
#include "battle/trusted/algorithms/FatAlgorithm.h"

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/debug/IDashboard.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

// "{n}" of the text replaced by the n-th value.
std::string Format(std::string_view format, std::initializer_list<std::string> values) {
  // Placeholders have exactly one digit: "{7}" takes the eighth value, while "{10}" is copied as
  // it stands. A number past the end of the list puts out nothing. Inserted values are not scanned
  // again, so braces inside them stay as text.
  std::string out;
  out.reserve(format.size() + 64);
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
        format[i + 1] <= '9') {
      const size_t n = size_t(format[i + 1] - '0');
      if (n < values.size()) out += *(values.begin() + n);
      i += 2;
      continue;
    }
    out += format[i];
  }
  return out;
}

}  // namespace

std::string UnitInfoStr(IUnitImpl* unit) {
  if (unit == nullptr) return "NULL";
  return "[Id = " + unit->Id().ToString() + ", DescId = " + std::to_string(unit->DescriptionId()) +
         ", Tag = " + unit->Tag() + "]";
}

// --- SlotSignalInfo --------------------------------------------------------------------------

SlotSignalInfo* SlotSignalInfo::CreateSlotSignalInfo(Common::SlotSignalUnit* unit, std::string name,
                                                     Common::SlotAction worker, bool oneTimeMode, bool isDefault) {
  // Default slots are made with new and deleted by the FatAlgorithm that owns them, whereas custom
  // slots come from the pool. MakeFakeCollected prepares the new object before both kinds go
  // through the same InitConstruct.
  SlotSignalInfo* info;
  if (isDefault) {
    info = new SlotSignalInfo();
    info->MakeFakeCollected();
  } else {
    info = Shared::ObjectPool<SlotSignalInfo>::Allocate();
  }
  info->InitConstruct(unit, std::move(name), worker, oneTimeMode, isDefault);
  return info;
}

// The old action set is released before the world is checked, so a context without a world leaves
// the slot with no actions at all.
void SlotSignalInfo::InitActions(FatAlgorithmContext& context, AlgorithmID slotActionSet) {
  if (mCustomAction != nullptr) {
    mCustomAction->Release();
    mCustomAction = nullptr;
  }
  if (context.World() == nullptr) return;
  mCustomAction = AlgoFactoryOf(*context.World()).Build<Actions::SlotActionSet>(slotActionSet, context);
}

// Connects this slot to the signals of its own unit that the action set names. Both the list and
// each name in it are optional, and a name with no matching signal is passed over silently.
void SlotSignalInfo::ConnectOwnSignals() {
  if (mCustomAction == nullptr || OwnerUnit() == nullptr) return;
  const auto* names = mCustomAction->InputOwnSignals();
  if (names == nullptr || !*names) return;
  for (const std::optional<std::string>& name : **names) {
    if (!name) continue;
    int32_t id = -1;
    Common::SlotSignalData* signal = OwnerUnit()->FindSlotSignal(*name, id);
    if (signal != nullptr) Connect(signal);
  }
}

// Connects this slot to the signals of one child, skipping entries whose SlotOwner is a different
// fat id. With three entries of which one names fatId, only that one is looked up. The result is
// true if at least one connection was made.
bool SlotSignalInfo::ConnectIfRequired(Common::FatAlgorithmId fatId, Common::SlotSignalUnit* ssu) {
  if (!IsValid() || mCustomAction == nullptr || ssu == nullptr) return false;
  const auto* slots = mCustomAction->InputFatChildsSignals();
  if (slots == nullptr || !*slots) return false;
  bool any = false;
  for (const auto& slot : **slots) {
    if (!slot || slot->SlotOwner() != fatId || !slot->SlotName()) continue;
    int32_t id = -1;
    Common::SlotSignalData* signal = ssu->FindSlotSignal(*slot->SlotName(), id);
    if (signal != nullptr && Connect(signal)) any = true;
  }
  return any;
}

void SlotSignalInfo::InvokeActions(Common::Signal*) {
  // A slot that is no longer valid runs nothing, even if a signal still reaches it.
  if (IsValid() && mCustomAction != nullptr) mCustomAction->InvokeActions();
}

bool SlotSignalInfo::Destroy() {
  const bool destroyed = Common::SlotSignalData::Destroy();
  // The action set goes only if the base class really destroyed the slot. Collect releases it
  // otherwise; the null test and the cleared pointer keep the two from releasing it twice.
  if (destroyed && mCustomAction != nullptr) {
    Actions::SlotActionSet* action = mCustomAction;
    mCustomAction = nullptr;
    action->Release();
  }
  return destroyed;
}

void SlotSignalInfo::Collect() {
  if (mCustomAction != nullptr) {
    Actions::SlotActionSet* action = mCustomAction;
    mCustomAction = nullptr;
    action->Release();
  }
  Common::SlotSignalData::Collect();
}

// --- FatAlgorithm ----------------------------------------------------------------------------

FatAlgorithm::FatAlgorithm() : mSlotSignalUnit(this) {
  using Common::SlotAction;
  // The collector is the only default slot that is not one-time, because it is signalled once for
  // each connected child that finishes. The other five each stand for a single event in a life.
  mFinishCollector = SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, "FinishCollector",
                                                          SlotAction(this, ActionFinishCollector), false, true);
  mStartSlot = SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, Common::SlotSignalName::Start,
                                                    SlotAction(this, ActionCustom), true, true);
  mDoneSlot = SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, Common::SlotSignalName::Done,
                                                   SlotAction(this, ActionDone), true, true);
  mFailSlot = SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, Common::SlotSignalName::Fail,
                                                   SlotAction(this, ActionFail), true, true);
  mCancelSlot = SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, Common::SlotSignalName::Cancel,
                                                     SlotAction(this, ActionCancel), true, true);
  mFinishSlot = SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, Common::SlotSignalName::Finish,
                                                     SlotAction(this, ActionFinish), true, true);
  // Pooled objects wait invalid until their next construction.
  mSlotSignalUnit.Cleanup();
}

FatAlgorithm::~FatAlgorithm() {
  // Cleanup comes first, while the slots the unit may refer to still exist.
  mSlotSignalUnit.Cleanup();
  for (SlotSignalInfo* slot : {mFinishCollector, mStartSlot, mDoneSlot, mFailSlot, mCancelSlot, mFinishSlot}) {
    delete slot;
  }
}

// The lifetime provider is made even without a world; its start time and the instance id are set
// only if there is one. Activate comes last and ends the invalid state left by the constructor's
// or Collect's Cleanup.
void FatAlgorithm::Construct(IFatAlgorithmContextProvider& contextProvider) {
  mLifeState = LifeState::NewBorn;
  mFatAlgorithmContext = contextProvider.DDataContext();
  if (mFatAlgorithmContext != nullptr) mFatAlgorithmContext->SetOwner(this);
  mLifeTimeProvider = LifeTimeProvider::Construct();
  if (IServerWorld* world = World()) mLifeTimeProvider->InitConstruct(*world);
  InitStartTime();
  if (IServerWorld* world = World()) mInstanceId = ID<IAlgorithmId>(world->AlgorithmIdSource().GenNewId());
  mSlotSignalUnit.Activate();
}

void FatAlgorithm::InitConstruct(const FatAlgorithmSData* staticData, IFatAlgorithmContextProvider& contextProvider) {
  Construct(contextProvider);
  if (staticData != nullptr) {
    mFatId = staticData->FatId;
    mNameId = staticData->NameId;
  }
  // The 1 stands for the algorithm's own ending, and each connected child adds one. With two
  // children the count is 3: Done, Fail or Cancel brings it to 2, and the children's finishes
  // bring it to 0, which lets ProcessReadyToDie go on.
  mSlotsLeftBeforeFinish = 1;
  if (staticData == nullptr || mFatAlgorithmContext == nullptr) return;
  FatAlgorithmContext& context = *mFatAlgorithmContext;
  const std::pair<SlotSignalInfo*, AlgorithmID> builtIn[] = {{mStartSlot, staticData->OnStartAction},
                                                             {mDoneSlot, staticData->OnDoneAction},
                                                             {mFailSlot, staticData->OnFailAction},
                                                             {mCancelSlot, staticData->OnCancelAction},
                                                             {mFinishSlot, staticData->OnFinishAction}};
  // Only valid ids get an action set. A slot without one still works as a signal, and its handler
  // still changes the count.
  for (const auto& [slot, actions] : builtIn) {
    if (actions.IsValid()) slot->InitActions(context, actions);
  }
  if (!staticData->CustomSlots) return;
  for (const auto& custom : *staticData->CustomSlots) {
    if (!custom) continue;
    // Custom slots are pooled and not one-time, so they can be invoked repeatedly. ActionCustom
    // makes Invoke run the receiving slot's own actions.
    SlotSignalInfo* slot = CreateSlotSignalPair(custom->Name.value_or(std::string()), this, ActionCustom, false, false);
    if (custom->OnAction.IsValid()) slot->InitActions(context, custom->OnAction);
  }
}

SlotSignalInfo* FatAlgorithm::CreateSlotSignalPair(std::string name, Common::ISlotSignalAction* worker,
                                                   int32_t actionId, bool oneTimeMode, bool isDefault) {
  return SlotSignalInfo::CreateSlotSignalInfo(&mSlotSignalUnit, std::move(name), Common::SlotAction(worker, actionId),
                                              oneTimeMode, isDefault);
}

// Separate from InitConstruct because slots look signals up by name, so the custom ones must exist
// before connecting starts.
void FatAlgorithm::LateConstruct(IFatAlgorithmContextProvider&) { mSlotSignalUnit.ConnectOwnSignals(); }

void FatAlgorithm::InitStartTime() {
  if (IServerWorld* world = World()) mLifeTimeProvider->SetStart(world->TickStart());
}

void FatAlgorithm::OnCreateFatChild(FatAlgorithm* child) {
  if (child == nullptr) return;
  mChildren.push_back(child);
  // The count rises only if the connection was made. Otherwise no finish signal would come back to
  // lower it, and this algorithm would wait forever.
  if (mFinishCollector->Connect(child->mFinishSlot)) ++mSlotsLeftBeforeFinish;
  mSlotSignalUnit.ConnectIfRequired(child->FatId(), &child->mSlotSignalUnit);
}

bool FatAlgorithm::Start() {
  if (mLifeState != LifeState::NewBorn) return false;
  if (CanStart()) {
    Setup();
    StartSlot();
    return true;
  }
  // An algorithm that may not start fails and tries to finish at once, without waiting for a Tick.
  Failed();
  ProcessReadyToDie();
  return false;
}

void FatAlgorithm::Tick() {
  switch (mLifeState) {
    case LifeState::Dead: return;
    case LifeState::Alive: Update(); break;
    // The first tick after Setup also updates, so no tick is lost to the change of state.
    case LifeState::Setup:
      mLifeState = LifeState::Alive;
      Update();
      break;
    default: break;
  }
  // Runs after Update, so an ending raised there can finish in the same tick. In ReadyToDie, where
  // no update takes place, this is the repeated check for children that were still running.
  ProcessReadyToDie();
}

// TryMakeSetup, TryMakeAlive and ProcessAlive offer the steps as separate calls. Each of the two
// changes succeeds only from the state directly before it, so a repeated call returns false.
bool FatAlgorithm::TryMakeSetup() {
  if (mLifeState != LifeState::NewBorn) return false;
  mLifeState = LifeState::Setup;
  return true;
}

bool FatAlgorithm::TryMakeAlive() {
  if (mLifeState != LifeState::Setup) return false;
  mLifeState = LifeState::Alive;
  return true;
}

void FatAlgorithm::ProcessAlive() {
  if (mLifeState == LifeState::Alive) Update();
}

// Changes the state without invoking a slot; EndWith also signals how the algorithm ended.
bool FatAlgorithm::ReadyToDie() {
  if (!IsActive()) return false;
  mLifeState = LifeState::ReadyToDie;
  return true;
}

void FatAlgorithm::EndWith(SlotSignalInfo* slot) {
  if (!IsActive()) return;
  // Set before the slot is invoked, so that its actions already see the algorithm as ending.
  mLifeState = LifeState::ReadyToDie;
  slot->Invoke();
}

void FatAlgorithm::InvokeSlot(SlotSignalInfo* slot) {
  if (slot != nullptr) slot->Invoke();
}

// The entry point for signals. The start slot is also bound to ActionCustom, so its actions run
// through the receiver like those of a custom slot.
void FatAlgorithm::Invoke(int32_t actionId, Common::Slot* receiver, Common::Signal* sender) {
  switch (actionId) {
    case ActionFail: OnFail(); break;
    case ActionCancel: OnCancel(); break;
    case ActionDone: OnDone(); break;
    case ActionFinish: RunActions(mFinishSlot, sender); break;
    case ActionFinishCollector: FinishCollector(receiver, sender); break;
    case ActionCustom:
      if (receiver != nullptr) receiver->InvokeActions(sender);
      break;
    default: Log::e("Unknown slot signal type"); break;
  }
}

void FatAlgorithm::RunActions(SlotSignalInfo* slot, Common::Signal* sender) {
  if (slot != nullptr) slot->InvokeActions(sender);
}

void FatAlgorithm::OnDone() {
  // Done, Fail and Cancel exclude each other: each handler destroys the other two slots before
  // running its actions, so those actions cannot trigger a second outcome.
  mSlotSignalUnit.DestroySlotSignalPair(mCancelSlot);
  mSlotSignalUnit.DestroySlotSignalPair(mFailSlot);
  RunActions(mDoneSlot, mDoneSlot);
  // Lowered only after the actions have run. Until then the algorithm's own share keeps the count
  // above zero, and children created by these actions are added to it before that share goes.
  --mSlotsLeftBeforeFinish;
  OnFailCancelDone(true);
}

void FatAlgorithm::OnFail() {
  mSlotSignalUnit.DestroySlotSignalPair(mDoneSlot);
  mSlotSignalUnit.DestroySlotSignalPair(mCancelSlot);
  RunActions(mFailSlot, mFailSlot);
  --mSlotsLeftBeforeFinish;
  OnFailCancelDone(false);
}

void FatAlgorithm::OnCancel() {
  mSlotSignalUnit.DestroySlotSignalPair(mFailSlot);
  mSlotSignalUnit.DestroySlotSignalPair(mDoneSlot);
  RunActions(mCancelSlot, mCancelSlot);
  --mSlotsLeftBeforeFinish;
  OnFailCancelDone(false);
}

void FatAlgorithm::ProcessReadyToDie() {
  if (mLifeState != LifeState::ReadyToDie) return;
  DBG::Diagnostics::Assert(mSlotsLeftBeforeFinish >= 0);
  // Waits for two things: the count must have dropped to zero and no incoming connections may
  // remain. If either is missing, the state stays ReadyToDie and a later Tick tries again.
  if (mSlotsLeftBeforeFinish >= 1 || mSlotSignalUnit.HasIncomingConnections()) return;
  // Leaving ReadyToDie before the finish slot is invoked makes a nested call of this method return
  // at once, so the finish is signalled only once.
  mLifeState = LifeState::AtDeathDoor;
  mFinishSlot->Invoke();
  MakeDead();
}

void FatAlgorithm::MakeDead() {
  mLifeState = LifeState::Dead;
  // Takes the count from 0 to -1. The assertion in ProcessReadyToDie does not meet this value,
  // since that method returns early in the Dead state.
  --mSlotsLeftBeforeFinish;
  mSlotSignalUnit.DestroySlotSignalPair(mFinishCollector);
  mSlotSignalUnit.DisconnectOutgoings();
}

void FatAlgorithm::FinishCollector(Common::Slot*, Common::Signal* sender) {
  --mSlotsLeftBeforeFinish;
  // The sender is the child's finish signal, so the owner of its unit is the child that ended.
  Common::SlotSignalUnit* unit = sender != nullptr ? sender->OwnerUnit() : nullptr;
  auto* child = unit != nullptr ? dynamic_cast<FatAlgorithm*>(unit->Owner()) : nullptr;
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (mChildren[i] != child) continue;
    // The last child fills the gap, so order is not kept: if A of [A, B, C] ends, [C, B] remains.
    mChildren[i] = mChildren.back();
    mChildren.pop_back();
    return;
  }
  DBG::Diagnostics::Assert(false, "Child was not removed");
}

void FatAlgorithm::Terminate() {
  // Children go first, and each does the same with its own, so cancelling works from the deepest
  // level upwards.
  TerminateChieldren();
  Cancel();
}

void FatAlgorithm::TerminateChieldren() {
  // The count is taken beforehand so that children added on the way do not prolong the loop; the
  // second bound keeps the index valid if the list shrinks.
  const size_t count = mChildren.size();
  for (size_t i = 0; i < count && i < mChildren.size(); ++i) mChildren[i]->Terminate();
}

// Collects matches from all levels, a child before its own descendants, and searches below a match
// too. The list is only appended to, so the caller clears it if needed.
void FatAlgorithm::FillChilds(std::vector<FatAlgorithm*>& list, FatAlgorithmId fatId) const {
  for (FatAlgorithm* child : mChildren) {
    if (child->FatId() == fatId) list.push_back(child);
    child->FillChilds(list, fatId);
  }
}

void FatAlgorithm::TryInvokeCustomSlot(const std::string& signal) { mSlotSignalUnit.TryInvokeCustomSlot(signal); }

std::string FatAlgorithm::Name() const {
  if (mNameId != 0) {
    const std::string* name = Common::ResourcesHelper::Instance().GetName(mNameId);
    if (name != nullptr && !name->empty()) return *name;
  }
  return Shared::TypeNameOfObject(*this);
}

bool FatAlgorithm::GetVariable(const std::string& variableName, int32_t& value) const {
  // Gives the caller 0 even when there is no context or variable set.
  value = 0;
  ITrustedVariablesSet* variables = mFatAlgorithmContext != nullptr ? mFatAlgorithmContext->Variables() : nullptr;
  return variables != nullptr && variables->GetValue(variableName, value);
}

void FatAlgorithm::FailConstruct(const std::string& info) {
  ContextInfo(info, true, false);
  Failed();
}

// Written for failures, when parts of the context may be absent, so each link is tested before it
// is followed. Missing units and a missing root owner appear as "NULL", missing variables as empty
// text.
std::string FatAlgorithm::ContextInfoText(const std::string& info, bool katastrofa, bool needTimestamp) const {
  FatAlgorithmContext* context = mFatAlgorithmContext;
  FatAlgorithmContext* root = context != nullptr ? context->Root() : nullptr;
  FatAlgorithm* rootOwner = root != nullptr ? root->GetOwner() : nullptr;
  IRoot* iroot = context != nullptr ? context->CachedRoot() : nullptr;
  IUnitProvider* casterProvider = iroot != nullptr ? iroot->Caster() : nullptr;
  IUnitImpl* caster = casterProvider != nullptr ? casterProvider->Unit() : nullptr;
  IUniversalTargetProvider* primal = iroot != nullptr ? iroot->PrimalTarget() : nullptr;
  const UniversalTarget target = primal != nullptr ? primal->Target() : UniversalTarget();
  IUnitImpl* targetUnit = nullptr;
  IServerWorld* world = World();
  if (world != nullptr && target.TargetAsEntity().IsValid()) targetUnit = world->FindUnitImpl(target.TargetAsEntity());
  ITrustedVariablesSet* variables = iroot != nullptr ? iroot->Variables() : nullptr;
  std::string line = Format(
      "{0} {1}, Owner \"{2}\"\nAbility \"{3}\", Caster {4}, Target {5}\nPrimal target {6}\nVariables: {7}",
      {katastrofa ? "Katastrofa!!!" : "Attention!", info, Name(), rootOwner != nullptr ? rootOwner->Name() : "NULL",
       UnitInfoStr(caster), UnitInfoStr(targetUnit), target.ToString(),
       variables != nullptr ? variables->Info() : std::string()});
  if (needTimestamp && world != nullptr) line = world->TickId().ToString() + " " + line;
  return line;
}

void FatAlgorithm::ContextInfo(const std::string& info, bool katastrofa, bool needTimestamp) const {
  const std::string line = ContextInfoText(info, katastrofa, needTimestamp);
  if (katastrofa) {
    // The line is passed as a value and not as the format, so braces in names or variables are not
    // taken for placeholders.
    Log::e("{0}", line);
  } else {
    Log::w("{0}", line);
  }
}

void FatAlgorithm::SetDashboardValue(const char* tag, bool add) const {
  IServerWorld* world = World();
  Common::IDashboard* dashboard = world != nullptr ? world->Dashboard() : nullptr;
  // Each call moves the tag by +1 or -1, so a caller that adds must later call again with add
  // false.
  if (dashboard != nullptr) dashboard->SetMaxParam(tag, add ? 1 : -1);
}

void FatAlgorithm::Collect() {
  // The slots' action sets go first: they were built in the context.
  mSlotSignalUnit.Cleanup();
  Algorithm::Collect();
  if (mFatAlgorithmContext != nullptr) {
    // The pointer is cleared before Release, so code reached from it no longer finds the context.
    // The lifetime provider below is let go in the same way.
    FatAlgorithmContext* context = mFatAlgorithmContext;
    mFatAlgorithmContext = nullptr;
    context->Release();
  }
  mNameId = 0;
  // A Tick that still reaches a collected object returns at once in this state.
  mLifeState = LifeState::Dead;
  mInstanceId = ID<IAlgorithmId>::Invalid;
  mFatId = FatAlgorithmId::Invalid;
  mSlotsLeftBeforeFinish = 0;
  // Children are only forgotten, not released: OnCreateFatChild stored their pointers without
  // adding a reference.
  mChildren.clear();
  if (mLifeTimeProvider != nullptr) {
    LifeTimeProvider* life = mLifeTimeProvider;
    mLifeTimeProvider = nullptr;
    life->Release();
  }
}

}  // namespace Shared::Battle::Trusted
