/*
 * Creates, updates and takes down the objects that abilities show or dispatch, such as effects,
 * status icons and dispatch objects. A macro-action serves as the controller of its own actions:
 * it builds them through the algorithm factory with itself as an argument, and they read the unit,
 * resource count, time to live or trajectory back from it. An action settles at construction
 * whether it is active; Invoke() on an active one updates it, then asks NeedCreate() and the
 * controller's CanCreate() before CreateResource(). A changed count or time to live only raises a
 * flag, which the next InvokeActions() turns into updates. Nodes come from object pools, so
 * Collect() has to put their fields back to neutral values before reuse.
 */
#include "battle/trusted/algorithms/ResourceActions.h"

#include <algorithm>

#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/common/abilitydata/ResourceFactory.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted::Actions {

// --- ResourceAction --------------------------------------------------------------------------

void ResourceAction::InitConstruct(const Common::ResourceActionSData* staticData,
                                   IFatAlgorithmContextProvider& contextProvider,
                                   IResourceActionController* controller) {
  // The base is set up first because Caster(), used below, goes through the parent context
  // provider. Without a record the method stops early, and a node that Collect() has reset then
  // stays inactive.
  Action::InitConstruct(staticData, contextProvider);
  mController = controller;
  if (staticData == nullptr) return;
  mIsEnabled = RuneParameterTrusted::Evaluate(staticData->IsEnabled, contextProvider, 0);
  mOffset = RuneParameterTrusted::Evaluate(staticData->Offset, contextProvider, 0);
  IUnitImpl* caster = Caster();
  // The caster's skin can select a different resource; without a caster an empty optional is
  // passed in place of a skin name.
  mEffectId = staticData->GetSkinnedResourceId(caster != nullptr ? std::optional<std::string>(caster->SkinName())
                                                                 : std::optional<std::string>());
  // Decided once: the predicate is never asked again.
  mIsActive = mIsEnabled && EvaluatePredicate();
  ReleasePredicate();
}

// Walks from provider to context to caster to unit and gives null as soon as one link is missing,
// so callers have to test the result. The unit is looked up on each call and not kept.
IUnitImpl* ResourceAction::Caster() const {
  FatAlgorithmContext* context = ParentContextProvider() != nullptr ? ParentContextProvider()->DDataContext() : nullptr;
  IUnitProviderDData* caster = context != nullptr ? context->Caster() : nullptr;
  return caster != nullptr ? caster->Unit() : nullptr;
}

// Gives -1 when there is no context to ask.
int32_t ResourceAction::AbilityId() const {
  FatAlgorithmContext* context = ParentContextProvider() != nullptr ? ParentContextProvider()->DDataContext() : nullptr;
  return context != nullptr ? context->AbilityId() : -1;
}

// An inactive action reports true, the same result as one with nothing to create. The update runs
// before NeedCreate(), so the decision sees the state the update leaves. NeedCreate() comes before
// CanCreate(), so the controller is not asked about the offset once there is nothing left to make.
bool ResourceAction::Invoke() {
  if (!mIsActive) return true;
  InvokeUpdate();
  if (NeedCreate() && mController != nullptr && mController->CanCreate(mOffset)) return CreateResource();
  return true;
}

void ResourceAction::Collect() {
  Action::Collect();
  mController = nullptr;
  mEffectId = Common::ResourceID::Invalid;
  mOffset = DeltaTime::Zero();
  mIsEnabled = false;
  mIsActive = false;
}

// --- UnitResourceAction ----------------------------------------------------------------------

void UnitResourceAction::InitConstruct(std::shared_ptr<const Common::LifetimeControlledResourceActionSData> staticData,
                                       IFatAlgorithmContextProvider& contextProvider,
                                       IUnitResourceController* controller) {
  // The record is moved into the member before the base call, since the base receives only a raw
  // pointer; mRecord keeps that pointer valid while the action is in use.
  mRecord = std::move(staticData);
  mUnitController = controller;
  ResourceAction::InitConstruct(mRecord.get(), contextProvider, controller);
  if (mRecord == nullptr) return;
  mLifeTime = mRecord->LifeTime;
  mLifeByParent = mRecord->LifeByParent;
}

// Makes a visual object on the controller's unit with the action's cause, lifetime and caster, and
// hands lateConstruct on to finish it. The result is null when the context, the world or the
// controller is missing, so callers must test it.
template <class T>
T* UnitResourceAction::Create(const std::function<void(T*)>& lateConstruct) {
  FatAlgorithmContext* context = ParentContextProvider() != nullptr ? ParentContextProvider()->DDataContext() : nullptr;
  IServerWorld* world = World();
  if (context == nullptr || world == nullptr || mUnitController == nullptr) return nullptr;
  return CreateVisualObject<T>(*world, context->Cause(), context->IsWorldOwnerInitiated(), AbilityId(), EffectId(),
                               mUnitController->Unit(), Caster(), mLifeTime, mLifeByParent, lateConstruct);
}

void UnitResourceAction::Collect() {
  ResourceAction::Collect();
  // Dropped after the base Collect(), so the record is still alive while the base lets go of what
  // it was given.
  mRecord.reset();
  mUnitController = nullptr;
  mLifeTime = DeltaTime::Zero();
  mLifeByParent = false;
}

// The template body lives in this source file, so each object type used from elsewhere needs an
// explicit instantiation here; without it the program fails to link.
template MaterialObject* UnitResourceAction::Create<MaterialObject>(const std::function<void(MaterialObject*)>&);
template CameraObject* UnitResourceAction::Create<CameraObject>(const std::function<void(CameraObject*)>&);
template ButtonsLockObject* UnitResourceAction::Create<ButtonsLockObject>(
    const std::function<void(ButtonsLockObject*)>&);
template StatusObject* UnitResourceAction::Create<StatusObject>(const std::function<void(StatusObject*)>&);

// --- Status icons ----------------------------------------------------------------------------

void StatusResourceAction::LateConstruct(StatusObject* effect) {
  IUnitResourceController* controller = UnitController();
  if (effect == nullptr || controller == nullptr) return;
  // Count and limit are narrowed to one byte, which holds 0 to 255.
  effect->LateConstruct(controller->TimeToLive(), static_cast<uint8_t>(controller->ResourceCount()),
                        static_cast<uint8_t>(controller->ResourceLimitCount()));
}

// Called by the unit macro-action after its count or time to live has changed. It sends those two
// values only; the limit is given once, in LateConstruct(). A destroyed or absent icon is left
// alone.
void StatusResourceAction::UpdateState() {
  IUnitResourceController* controller = UnitController();
  if (mEffect == nullptr || mEffect->IsDestroyed() || controller == nullptr) return;
  mEffect->Update(controller->TimeToLive(), static_cast<uint8_t>(controller->ResourceCount()));
}

// --- Effects ---------------------------------------------------------------------------------

void FxResourceAction::InitConstruct(std::shared_ptr<const Common::FxActionSData> staticData,
                                     IFatAlgorithmContextProvider& contextProvider,
                                     IUnitResourceController* controller) {
  // Read before the std::move below, which leaves staticData empty.
  mCreateByParentCount = staticData != nullptr && staticData->CreateByParentCount;
  UnitResourceAction::InitConstruct(std::move(staticData), contextProvider, controller);
}

// In the plain mode one creation is enough until Clear() sets the counter back to 0. When effects
// follow the parent's count, the difference decides: with a count of 3 and 1 recorded, 2 are still
// due.
bool FxResourceAction::NeedCreate() {
  if (!mCreateByParentCount) return mLastCreationCount == 0;
  IUnitResourceController* controller = UnitController();
  return controller != nullptr && controller->ResourceCount() - mLastCreationCount > 0;
}

// By parent count it makes only the shortfall: count 3 with 1 recorded makes two effects and
// records 3. Without LifeByParent() the record then acts as a high-water mark: if the count falls
// to 1 and rises to 2, nothing new is made until it passes 3. An invalid effect id makes nothing,
// yet the count is still recorded.
bool FxResourceAction::CreateResource() {
  IUnitResourceController* controller = UnitController();
  const int32_t count = controller != nullptr ? controller->ResourceCount() : 0;
  if (EffectId().IsValid()) {
    const int32_t n = mCreateByParentCount ? count - mLastCreationCount : 1;
    if (n < 1) {
      mLastCreationCount = count;
      return true;
    }
    for (int32_t i = 0; i < n; ++i) CreateFx();
  }
  mLastCreationCount = count;
  return true;
}

void FxResourceAction::CreateFx() {
  IUnitResourceController* controller = UnitController();
  FxObject* effect = Create<FxObject>([this, controller](FxObject* fx) {
    IUnitImpl* owner = controller != nullptr ? controller->Unit() : nullptr;
    IUnitImpl* caster = Caster();
    // The effect is turned from its owner towards the caster: an owner at (2, 0) and a caster at
    // (5, 0) give the vector (3, 0). Identity remains when either unit is missing or both stand at
    // nearly the same point, where the vector has no usable direction.
    Geom2d::Rotation direction = Geom2d::Rotation::Identity;
    if (owner != nullptr && caster != nullptr) {
      const Geom2d::Vector toCaster = caster->Position() - owner->Position();
      if (!toCaster.NearZero()) direction = Geom2d::Rotation(toCaster);
    }
    fx->LateConstruct(direction);
  });
  // Nulls are kept out of the list because Actualize() dereferences its entries without a test.
  if (effect != nullptr) mResources.push_back(effect);
}

// First drops destroyed effects, then, when effects follow the parent's count for life, trims the
// surplus. With five live effects and a count of 3, excess is 2 and the two at the front are
// released.
void FxResourceAction::Actualize() {
  size_t kept = 0;
  for (size_t i = 0; i < mResources.size(); ++i) {
    FxObject* effect = mResources[i];
    if (effect->IsDestroyed()) {
      VisualObject::Release(effect, false, true);
    } else {
      // Survivors move forward in place and keep their order, which is what makes the front of the
      // list the oldest effect below.
      mResources[kept++] = effect;
    }
  }
  mResources.resize(kept);
  if (!mCreateByParentCount || !LifeByParent()) return;
  IUnitResourceController* controller = UnitController();
  const int32_t wanted = controller != nullptr ? controller->ResourceCount() : 0;
  int32_t excess = static_cast<int32_t>(mResources.size()) - wanted;
  while (excess-- > 0 && !mResources.empty()) {
    // The oldest go first.
    FxObject* oldest = mResources.front();
    mResources.erase(mResources.begin());
    VisualObject::Release(oldest, true, false);
  }
  // The record now follows what is really alive. If one of three effects was destroyed, it becomes
  // 2, and NeedCreate() asks for one replacement while the count is still 3.
  mLastCreationCount = static_cast<int32_t>(mResources.size());
}

void FxResourceAction::Clear(bool restart) {
  for (FxObject* effect : mResources) VisualObject::Release(effect, true, restart);
  mResources.clear();
  // With the counter at 0 both modes of NeedCreate() can ask for effects again.
  mLastCreationCount = 0;
}

void FxResourceAction::Collect() {
  UnitResourceAction::Collect();
  // Effects still listed are released here, since the pooled node must not carry them into its
  // next use.
  for (FxObject* effect : mResources) VisualObject::Release(effect, false, false);
  mResources.clear();
  mLastCreationCount = 0;
  mCreateByParentCount = false;
}

template FxObject* UnitResourceAction::Create<FxObject>(const std::function<void(FxObject*)>&);

// --- Dispatch resources ---------------------------------------------------------------------

void DispatchResourceAction::InitConstruct(std::shared_ptr<const Common::ResourceActionSData> staticData,
                                           IFatAlgorithmContextProvider& contextProvider,
                                           IDispatchResourceActionController* controller) {
  mRecord = std::move(staticData);
  mDispatchController = controller;
  ResourceAction::InitConstruct(mRecord.get(), contextProvider, controller);
  // Kept in a member for CreateResource(), which needs the context for its cause and for who
  // initiated it.
  mContext = contextProvider.DDataContext();
}

// Chooses between a direct and a synced dispatch object. A trajectory that is not deterministic
// goes direct at once. A deterministic one is synced, and only on the peer entitled to build it,
// except that an environment caster also goes direct. Paths that build nothing still return true
// and leave mDispatchId unset, so a later Clear() has nothing to destroy.
bool DispatchResourceAction::CreateResource() {
  // Made at most once, whatever the path below.
  mWasCreated = true;
  IServerWorld* world = World();
  ITrajectory* trajectory = mDispatchController != nullptr ? mDispatchController->Trajectory() : nullptr;
  if (world == nullptr || mContext == nullptr) return true;
  // Drawn on every path, so that every peer's ids stay in step.
  const EntityId newId(world->EntityIdSource().GenNewId());
  // The world may not offer dispatch objects, so the interface is asked for at run time; a failed
  // cast gives null and ends in the log line below.
  auto* objects = dynamic_cast<IDispatchResourceWorld*>(world);
  if (objects == nullptr || trajectory == nullptr) {
    Log::e("Dispatch resource without {0}", objects == nullptr ? "dispatch objects" : "trajectory");
    return true;
  }
  IUnitImpl* caster = Caster();
  const EntityId casterId = caster != nullptr ? caster->Id() : EntityId::Invalid;
  const PlayerRole casterRole = caster != nullptr ? caster->Role() : PlayerRole();
  // The controller needs no test here: the trajectory came from it and is known to be non-null.
  const bool isMutable = mDispatchController->IsMutableTrajectory();
  // The direct path leaves mIsDispatchSync and mDispatchCause untouched, and Clear() picks the
  // matching destroy call from that flag.
  const auto direct = [&] {
    mDispatchId = newId;
    objects->CreateDispatchObject(newId, casterId, EffectId(), trajectory, isMutable);
  };
  if (!trajectory->IsDeterministic()) {
    direct();
    return true;
  }
  CausePtr cause;
  if (Common::ResourcesHelper::Instance().IsAbilityWithCauseFullyQualified(AbilityId())) {
    if (!mContext->IsWorldOwnerInitiated()) return true;
    // Tried only after the ownership test, so a world that did not initiate the cause never enters
    // it in the history. A refusal from the history means no object is built.
    if (!objects->DispatchCreateCauseHistory().TryAddCause(mContext->Cause(), newId, world->TickEnd())) return true;
    cause = mContext->Cause();
  } else {
    // Without a fully qualified cause the caster's role decides: environment casters go direct,
    // and for others only the owner of the caster builds the synced object. A missing caster is
    // judged by a default PlayerRole.
    if (world->IsEnvironmentObject(casterRole)) {
      direct();
      return true;
    }
    if (!world->IsObjectOwner(casterRole)) return true;
  }
  mDispatchId = newId;
  // Stored on both synced paths, although the local cause is filled only on the fully qualified
  // one: Clear() names the object by this cause together with its id.
  mDispatchCause = mContext->Cause();
  mIsDispatchSync = true;
  objects->BuildSyncedDispatchObject(cause, mDispatchId, casterId, casterRole, EffectId(), trajectory, isMutable);
  return true;
}

// Marks the dispatched object for destruction through the same route, synced or direct, by which
// it was made. The id is forgotten afterwards, so a second call does nothing. mWasCreated is not
// reset here.
void DispatchResourceAction::Clear() {
  if (!mDispatchId.IsValid()) return;
  auto* objects = World() != nullptr ? dynamic_cast<IDispatchResourceWorld*>(World()) : nullptr;
  if (objects != nullptr) {
    if (mIsDispatchSync) {
      objects->MarkSyncedDispatchForDestroy(mDispatchCause, mDispatchId);
    } else {
      objects->MarkDispatchForDestroy(mDispatchCause, mDispatchId);
    }
  }
  mDispatchId = EntityId::Invalid;
}

// Only forgets the dispatch object and does not mark it for destruction; that takes a call to
// Clear() beforehand, while the id and cause are still known.
void DispatchResourceAction::Collect() {
  ResourceAction::Collect();
  mRecord.reset();
  mDispatchController = nullptr;
  mContext = nullptr;
  mDispatchCause = nullptr;
  mDispatchId = EntityId::Invalid;
  mIsDispatchSync = false;
  mWasCreated = false;
}

DispatchResourceAction* DispatchResourceMacroaction::CreateAction(AlgorithmID actionId) {
  if (mWorld == nullptr || ContextProvider() == nullptr) return nullptr;
  // The action receives this macro-action as a raw controller pointer, so the macro-action must
  // stay valid for as long as the action uses it.
  return AlgoFactoryOf(*mWorld).Build<DispatchResourceAction>(actionId, *ContextProvider(),
                                                              static_cast<IDispatchResourceActionController*>(this));
}

void DispatchResourceMacroaction::LateConstruct(ITrajectory* trajectory, bool isMutableTrajectory) {
  // The new trajectory is referenced before the old one is released. If the same one is passed
  // again while holding a single reference, its count goes 1, 2, 1; the other order would take it
  // to 0 and could destroy it before it is stored.
  if (trajectory != nullptr) trajectory->AddRef();
  if (mTrajectory != nullptr) mTrajectory->Release();
  mTrajectory = trajectory;
  mIsMutableTrajectory = isMutableTrajectory;
}

void DispatchResourceMacroaction::Clear() {
  const int32_t count = ActionsCount();
  // The size is read again on each pass in case clearing an action shrinks the set, while the
  // starting count keeps actions added meanwhile out of this pass.
  for (int32_t i = 0; i < count && i < ActionsCount(); ++i) ActionAt(i)->Clear();
}

void DispatchResourceMacroaction::Collect() {
  ResourceMacroaction::Collect();
  if (mTrajectory != nullptr) {
    ITrajectory* held = mTrajectory;
    // The member is emptied before Release(), so anything the release calls back into finds no
    // trajectory here.
    mTrajectory = nullptr;
    held->Release();
  }
  mIsMutableTrajectory = false;
}

// --- UnitResourceMacroaction -----------------------------------------------------------------

UnitResourceAction* UnitResourceMacroaction::CreateAction(AlgorithmID actionId) {
  if (mWorld == nullptr || ContextProvider() == nullptr) return nullptr;
  return AlgoFactoryOf(*mWorld).Build<UnitResourceAction>(actionId, *ContextProvider(),
                                                          static_cast<IUnitResourceController*>(this));
}

// Starts a fresh run with one resource and normal speed. The unit is kept by id, not by pointer.
// The update flag is lowered because actions read these starting values when they create their
// objects.
void UnitResourceMacroaction::LateConstruct(IUnitImpl* unit, int32_t limitCount, Time timeToLive) {
  mUnitId = unit != nullptr ? unit->Id() : EntityId::Invalid;
  mResourceCount = 1;
  mResourceLimitCount = limitCount;
  mSpeedUp = 1.0f;
  mSpeedUpOffset = false;
  mTimeToLive = timeToLive;
  mNeedUpdateExistance = false;
}

// Looks the unit up by id on each call, so the macro-action holds no pointer that could outlive
// the unit; callers must accept null.
IUnitImpl* UnitResourceMacroaction::Unit() {
  if (mWorld == nullptr || !mUnitId.IsValid()) return nullptr;
  return mWorld->FindUnitImpl(mUnitId);
}

void UnitResourceMacroaction::SetSpeedUp(float speed) {
  mSpeedUp = speed;
  // The exact comparison is enough, as it only lets GetOffset() skip the division at normal speed.
  mSpeedUpOffset = speed != 1.0f;
}

void UnitResourceMacroaction::SetResourceCount(int32_t count) {
  // Raised to at least 1, then capped by the limit: with a limit of 5, a request for 0 gives 1 and
  // a request for 9 gives 5. The cap comes last, so it prevails over the minimum.
  const int32_t bounded = std::min(std::max(1, count), mResourceLimitCount);
  // An unchanged value raises no flag, which spares the actions a needless update. Several changes
  // between two invocations end in a single update pass.
  if (bounded == mResourceCount) return;
  mResourceCount = bounded;
  mNeedUpdateExistance = true;
}

void UnitResourceMacroaction::SetTimeToLive(Time timeToLive) {
  if (timeToLive == mTimeToLive) return;
  mTimeToLive = timeToLive;
  mNeedUpdateExistance = true;
}

// Speed shortens or stretches the delay: 3 seconds become 1.5 at speed 2 and 6 at speed 0.5.
DeltaTime UnitResourceMacroaction::GetOffset(DeltaTime offset) const {
  if (!mSpeedUpOffset) return offset;
  // Saturating: a zero or NaN speed makes the offset endless, never wrapped.
  return DurationFromSeconds(offset.Seconds() / static_cast<double>(mSpeedUp));
}

void UnitResourceMacroaction::InvokeActions() {
  if (mNeedUpdateExistance) {
    // Lowered before the work, so a change made while the actions update raises it again and is
    // handled on the next invocation instead of being lost.
    mNeedUpdateExistance = false;
    // The set is filled before its size is read, so that newly added actions are updated too.
    FillActions();
    const int32_t count = ActionsCount();
    for (int32_t i = 0; i < count; ++i) ActionAt(i)->UpdateState();
  }
  ResourceMacroaction::InvokeActions();
}

// Passes restart on to the actions, and with it set renews the start time as each action is
// cleared. An empty set leaves the start time as it was.
void UnitResourceMacroaction::Clear(bool restart) {
  const int32_t count = ActionsCount();
  for (int32_t i = 0; i < count && i < ActionsCount(); ++i) {
    ActionAt(i)->Clear(restart);
    if (restart) SetupStartTime();
  }
}

void UnitResourceMacroaction::Collect() {
  ResourceMacroaction::Collect();
  mUnitId = EntityId::Invalid;
  mSpeedUp = 1.0f;
  mSpeedUpOffset = false;
  mTimeToLive = Time::Zero();
  mResourceCount = 1;
  mResourceLimitCount = 1;
  mNeedUpdateExistance = false;
}

// --- Factory rows ----------------------------------------------------------------------------

namespace {

// A unit resource action taken from its pool and initialised with the
// record of the id and the builder's controller.
template <class TNode, class TRecord, class TInit = TNode>
Algorithm* MakeUnitResource(StaticDataFactory& factory, AlgorithmID id, const AlgoBuildData& data) {
  TNode* node = Shared::ObjectPool<TNode>::Allocate();
  std::shared_ptr<const TRecord> record = factory.GetSData<TRecord>(id);
  // InitConstruct is looked up in TInit, not in the node's own class. Kinds that need only the
  // shared lifetime record name UnitResourceAction there, while FxResourceAction uses its own
  // version, which also reads its extra flag. The context provider must be set, as it is
  // dereferenced here.
  static_cast<TInit*>(node)->InitConstruct(std::move(record), *data.ContextProvider, data.UnitResources);
  return node;
}

// The counterpart for dispatch actions: it passes the builder's dispatch controller where the unit
// version passes the unit one.
template <class TNode, class TRecord>
Algorithm* MakeDispatchResource(StaticDataFactory& factory, AlgorithmID id, const AlgoBuildData& data) {
  TNode* node = Shared::ObjectPool<TNode>::Allocate();
  std::shared_ptr<const TRecord> record = factory.GetSData<TRecord>(id);
  node->InitConstruct(std::move(record), *data.ContextProvider, data.DispatchResources);
  return node;
}

template <class TNode, class TRecord, class TInit = TNode>
const AlgoKindMaker* UnitResourceMaker() {
  // One static maker exists per combination of template arguments, so the returned address stays
  // valid for the rest of the program and can be handed to the registry.
  static const AlgoKindMaker maker{&MakeUnitResource<TNode, TRecord, TInit>, &AlgoRows::PrecacheNode<TNode>,
                                   &AlgoRows::FreeCountOf<TNode>, &typeid(Shared::ObjectPool<TNode>)};
  return &maker;
}

}  // namespace

// Ties each kind number and name to the maker for its node and record types. A number paired with
// the wrong record type would build a node from data of another shape.
void RegisterResourceActionKinds() {
  namespace C = Common;
  AlgoFactory::Register(19, "Actions.ButtonsLockEffectAction",
                        UnitResourceMaker<ButtonsLockEffectAction, C::LifetimeControlledResourceActionSData,
                                          UnitResourceAction>());
  AlgoFactory::Register(20, "Actions.CameraEffectAction",
                        UnitResourceMaker<CameraEffectAction, C::LifetimeControlledResourceActionSData,
                                          UnitResourceAction>());
  AlgoFactory::Register(22, "Actions.FxResourceAction", UnitResourceMaker<FxResourceAction, C::FxActionSData>());
  AlgoFactory::Register(23, "Actions.MaterialResourceAction",
                        UnitResourceMaker<MaterialResourceAction, C::LifetimeControlledResourceActionSData,
                                          UnitResourceAction>());
  AlgoFactory::Register(24, "Actions.StatusResourceAction",
                        UnitResourceMaker<StatusResourceAction, C::LifetimeControlledResourceActionSData,
                                          UnitResourceAction>());
  static const AlgoKindMaker dispatchResource{&MakeDispatchResource<DispatchResourceAction, C::ResourceActionSData>,
                                              &AlgoRows::PrecacheNode<DispatchResourceAction>,
                                              &AlgoRows::FreeCountOf<DispatchResourceAction>,
                                              &typeid(Shared::ObjectPool<DispatchResourceAction>)};
  AlgoFactory::Register(21, "Actions.DispatchResourceAction", &dispatchResource);
  // Both macro-action kinds use the general node maker with an action set record: they take no
  // resource controller, being the controllers of the actions they build.
  AlgoFactory::Register(25, "Actions.DispatchResourceMacroaction",
                        AlgoRows::NodeMaker<DispatchResourceMacroaction, C::ActionSetSData>());
  AlgoFactory::Register(26, "Actions.UnitResourceMacroaction",
                        AlgoRows::NodeMaker<UnitResourceMacroaction, C::ActionSetSData>());
}

}  // namespace Shared::Battle::Trusted::Actions
