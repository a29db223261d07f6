/*
 * Ties one unit's data, components, logic impacts and place in the world's geometry set into a
 * single object that lives from construction to Destroy. The constructor builds the components in
 * dependency order, subscribes to health, position and shape changes, and tells the notifier;
 * OnConstructInit then sets parameters, revives the unit and raises the creation event. Death and
 * revival mostly arrive through the health subscription, while Tick advances movement, abilities
 * and timed impacts. The impact ids held here are reset in ImpactTerminated, and the timers and
 * IsActive depend on them. OnDestroying detaches the unit from the world, and Destroy later drops
 * the subscriptions and releases the components.
 */
#include "battle/trusted/world/UnitImpl.h"

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted {

using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::UnitClassType;
using Common::UnitData;

namespace {

using UnitGeometryManager = Common::GeometryManager<IUnitImpl, IDispatchImpl>;

// Takes the pointer by reference so that the member itself becomes null. It is cleared before
// Release runs, so code reached from Release finds null and not a part that is halfway gone.
template <class T>
void ReleaseUnitPart(T*& component) {
  if (component == nullptr) return;
  T* held = component;
  component = nullptr;
  held->Release();
}

bool IsHeroUnit(Common::UnitClassValue classType) { return classType.Matches(UnitClassType::Hero, false); }

}  // namespace

// The unit data must not be null, because it is dereferenced at once; BuildUnitImpl checks this.
// The world is kept as a pointer and used until Destroy, so it must outlive the unit. The spawner,
// the spawn owner and the notifier may be null.
UnitImpl::UnitImpl(UnitData* baseUnitData, IServerWorld& world, IUnitEventNotifier* eventNotifier,
                   ISpawnPoint* spawner, ISpawnOwner* spawnOwner, DeltaTime lifeTime, uint8_t timeoutDeathAnim,
                   IWrappersFactoryTrusted& wrappersFactory, const UnitP2pSyncInfo& p2PSyncInfo)
    : UnitWrapper(baseUnitData), mP2PSyncInfo(p2PSyncInfo) {
  UnitData* data = baseUnitData;
  // Name, role and skin from the description.
  if (const Common::Descriptions* descriptions = world.Descriptions()) {
    // A missing description is tolerated: the unit is still built, just without a name, role or
    // skin name taken from it.
    if (const Common::UnitDescription* description = descriptions->GetUnitDescription(data->DescriptionId())) {
      mName = description->Name();
      mCharacterRole = Trusted::CharacterRole(int32_t(description->CharacterRole()));
      if (const Common::UnitSkinSetData* skins = description->SkinData()) mSkinName = skins->GetName(data->SkinId());
    }
  }
  // KillMe is where this changes later. OnDie reads it to choose between leaving a corpse and
  // marking the unit for destruction.
  mRespawnable = true;
  mSpawner = spawner;
  mWorld = &world;

  // Components 1 to 18.
  if (spawnOwner != nullptr) {
    mTrustedSpawnerController = TrustedSpawnerControllerComponent::Construct(data, &world, *spawnOwner);
  }
  // A unit with an infinite lifetime gets no lifetime component, which is why later uses of it
  // check for null. The callback captures this, so ReleaseComponents removes it before it releases
  // the component.
  if (lifeTime != DeltaTime::Infinity()) {
    mTrustedLifeTime = TrustedLifeTime::Construct(data, &world, lifeTime, timeoutDeathAnim);
    mDieByTimerSubscription = mTrustedLifeTime->AddOnDieByTimer([this](uint8_t anim) { OnDieByTimer(anim); });
  }
  mTrustedTimeComponent = TrustedEntityTimeComponent::Construct(data, &world);
  mTrustedExistence = TrustedEntityExistenceComponent::Construct(&data->CoreComponent());
  mTrustedSynchronizer = TrustedUnitSynchronizerComponent::Construct(this, data, &world, world.IsSharedData());
  // Later components receive earlier ones as arguments: the position needs the time component, the
  // defense needs the logic set, and the ability set needs speed and ability data. Moving a
  // construction up would hand over a pointer that is not set yet.
  mTrustedUnitPosition = TrustedUnitPositionComponent::Construct(
      data, mTrustedTimeComponent, data->PositionComponent(), data->ModelComponent(), data->CollisionBody(), &world);
  mTrustedFxObjectSet = TrustedVisualObjectSetComponent::Construct(data, data->VisualObjectsComponent(), wrappersFactory);
  mLogicSet = Trusted::LogicSet::Construct(this, &world, wrappersFactory);
  mTrustedUnitProgress = TrustedUnitProgressComponent::Construct(this, data->ProgressData(), &world);
  mTrustedParamSet = TrustedUnitParamSetComponent::Construct(data->UnitParametersComponent(),
                                                             data->AnimationStateComponent(), data->SpeedComponent(),
                                                             &world);
  mTrustedDefenseData = TrustedUnitDefenseComponent::Construct(this, data->HealthComponent(), mLogicSet,
                                                               data->UnitParametersComponent(), &world,
                                                               wrappersFactory);
  mTrustedSpeedData = TrustedUnitSpeedComponent::Construct(data->SpeedComponent());
  mTrustedAttackData = TrustedUnitAttackComponent::Construct(this, &world);
  mTrustedAbilityData = TrustedUnitAbilityComponent::Construct(this);
  mTrustedUnitTag = TrustedUnitTagComponent::Construct(data);
  mTrustedAbilitySetData = TrustedAbilitySetComponent::Construct(this, data->AbilitiesComponent(), mTrustedSpeedData,
                                                                 mTrustedAbilityData, &world, wrappersFactory);
  mTrustedStrategy = TrustedStrategyComponent::Construct(this, data);
  mTrustedStrategyWrapped = wrappersFactory.TryWrap(static_cast<ITrustedStrategyComponent*>(mTrustedStrategy));
  // When the factory gives no wrapper, both pointers name the same strategy. ReleaseComponents
  // compares them to decide whether there is a separate wrapper to delete.
  if (mTrustedStrategyWrapped == nullptr) mTrustedStrategyWrapped = mTrustedStrategy;
  mTrustedResourcesComponent = TrustedResourcesComponent::Construct(data->ResourcesData(), &world);
  // Only heroes that have resource data get the experience and gold resources; for other units the
  // resources component is built without them.
  if (IsHeroUnit(data->ClassType()) && data->ResourcesData() != nullptr) {
    mTrustedResourcesComponent->AppendResource(
        TrustedExperienceResource::Construct(&world, data->ResourcesData()->GetResource<Common::IExperienceResource>()));
    mTrustedResourcesComponent->AppendResource(
        TrustedGoldResource::Construct(&world, data->ResourcesData()->GetResource<Common::IGoldResource>()));
  }

  // Progress clients, then parameter providers, each in its fixed order.
  mTrustedUnitProgress->AddProgressClient(mTrustedDefenseData);
  mTrustedUnitProgress->AddProgressClient(mTrustedAttackData);
  mTrustedUnitProgress->AddProgressClient(mTrustedSpeedData);
  mTrustedUnitProgress->AddProgressClient(mTrustedAbilityData);
  mTrustedUnitProgress->AddProgressClient(mTrustedAbilitySetData);
  // The logic set gathers parameters from components that exist by now. The components built after
  // OnCreated are not among these providers.
  mLogicSet->AddUnitParamsFromProvider(*mTrustedParamSet);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedDefenseData);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedSpeedData);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedAttackData);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedAbilityData);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedAbilitySetData);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedStrategy);
  mLogicSet->AddUnitParamsFromProvider(*mTrustedResourcesComponent);

  if (Common::UnitHealthComponent* health = data->HealthComponent()) {
    // The handler captures this and must be removed before the unit goes away. The flag beside
    // each subscription records that it was made, so Unsubscribe removes just those.
    mDieReviveSubscription = health->OnDieRevive.Add([this](bool isAlive) { OnDieReviveByHealth(isAlive); });
    mDieReviveSubscribed = true;
  }

  mEventNotifier = eventNotifier;
  // The unit's circle in the world's sorted set, so that areas find it.
  if (auto* geometry = dynamic_cast<UnitGeometryManager*>(world.GeometryManager())) {
    mGeometrySet = &geometry->GeomSelector();
    // The size of 1 is provisional. OnConstructInit replaces it through ChangeSize once the unit
    // data has taken its real shape.
    CreateGeometry(this, data->Position(), 1.0f);
  }
  if (Common::IUnitPositionComponent* position = data->PositionComponent()) {
    mPositionSubscription = position->SubscribePositionChanged([this](Geom2d::Vector at) { ChangePosition(at); });
    mPositionSubscribed = true;
  }
  if (Common::IUnitShapeComponent* shape = data->ShapeComponent()) {
    mSizeSubscription = shape->SubscribeSizeChanged([this](const Geom2d::Shape& s) { ChangeSize(s); });
    mSizeSubscribed = true;
  }

  // This call comes from the constructor, so virtual dispatch stops at UnitImpl and an override in
  // a derived class would not run. The notifier receives a unit whose move, meta equipment and
  // active slot components are not built yet.
  OnCreated();

  // Components 19 to 21, after the notifier heard of the unit.
  mUnitData = data;
  mTrustedUnitSelectedActiveSlot = TrustedUnitSelectedActiveSlotComponent::Construct(data, data->SelectedActiveSlot());
  // This component takes the active slot component as well as the ability set and progress, so the
  // active slot has to be constructed first.
  mTrustedUnitMetaEquipmentComponent = TrustedUnitMetaEquipmentComponent::Construct(
      data, data->GetPlayerItems(), mTrustedAbilitySetData, mTrustedUnitSelectedActiveSlot, &world,
      mTrustedUnitProgress);
  mTrustedUnitMoveComponent = TrustedUnitMoveComponentConstructor::Construct(&world, mTrustedSpeedData, data,
                                                                             mTrustedUnitPosition, data->InertialState());
}

UnitImpl::~UnitImpl() {
  // Destroy may already have been called explicitly; the flag keeps the teardown from running a
  // second time.
  if (!mDestroyed) Destroy();
}

void UnitImpl::OnCreated() {
  UnitWrapper::OnCreated();
  if (mEventNotifier != nullptr) mEventNotifier->OnCreated(this);
}

// --- Construction init ----------------------------------------------------------

void UnitImpl::OnConstructInit(const Common::IUnitDataProviderDynamic* unitData) {
  // The assertion only reports. The return after it is what keeps the rest of the method from
  // using null data.
  DBG::Diagnostics::Assert(unitData != nullptr, "Unit {0} is initialised without its dynamic data", Id());
  if (unitData == nullptr || mUnitData == nullptr) return;
  if (IsHeroUnit(ClassType()) && unitData->ConstructStatisticSummary()) {
    if (Common::IStatisticsSummary* summary = mWorld->StatSummary()) {
      summary->ConstructHeroStatictics(Role(), Id(), DescriptionId(), SkinId());
    }
  }
  mUnitData->OnConstructInit(unitData);
  // The unit data takes the description's shape without telling anyone.
  ChangeSize(mUnitData->Shape());
  const Common::IInitUnitParams* initParams = unitData->UnitParams();
  // Without init parameters the timeout is zero, and ShowRevive then finishes the revival at once
  // instead of applying a revive impact.
  mReviveTimeout = initParams != nullptr ? initParams->ReviveTimeout() : DeltaTime::Zero();
  mTrustedUnitTag->Init(unitData);
  // The unit starts at level 1 with its own generation, unless InitParams replaces both with those
  // of a spawn owner. This must come before Revive, so that health is restored on parameters that
  // are already set.
  InitParams(unitData->RpgParams(), unitData->Generation(), 1, true);
  mTrustedDefenseData->Revive(unitData->HealthCoeff());
  // The existence cause depends on the unit's generation, which is settled only after InitParams,
  // so the record is rebuilt here with its other three values carried over. OnDieByTimer later
  // builds its kill cause from it.
  mP2PSyncInfo = UnitP2pSyncInfo(
      mP2PSyncInfo.IsSummonedUnit, mP2PSyncInfo.CreationCause,
      UnitExistenceCause::Construct(mP2PSyncInfo.CreationCause, mTrustedParamSet->UnitGeneration(), *mWorld),
      mP2PSyncInfo.IsExistenceWorldOwnerInitiated);
  if (mTrustedLifeTime != nullptr) mTrustedLifeTime->Clear();
  // A spawned unit names its spawn owner as the one who brought it about; a unit without a spawner
  // controller names itself.
  const EntityId affector = mTrustedSpawnerController != nullptr ? mTrustedSpawnerController->SpawnOwnerId() : Id();
  mWorld->EventManager().Rise(Events::CreationEvent::Construct(Id(), affector, mTrustedUnitProgress->Generation()));
  ShowRevive();
  InitRestrictions(unitData->Restrictions());
}

// Sets the progress, movement and equipment parameters. On a first init, a unit whose spawner
// controller is RPG dependent takes them from its owner: called with level 1 while the owner is at
// level 7, it is initialised at level 7. With firstInit false, the passed generation and level
// stand.
void UnitImpl::InitParams(const Common::IInitRPGParams* rpgParams, int16_t generation, int32_t level, bool firstInit) {
  const Common::IInitRPGParams* progressParams = rpgParams;
  const std::vector<std::unique_ptr<Common::MetaRpgParam>>* metaParams = nullptr;
  if (firstInit && mTrustedSpawnerController != nullptr && mTrustedSpawnerController->RpgDependent()) {
    // If there is no owner object, both casts and the branch below fail, and the values passed in
    // are used unchanged.
    if (auto* owner = dynamic_cast<UnitImpl*>(mTrustedSpawnerController->SpawnOwner())) {
      if (owner->mTrustedUnitProgress != nullptr) {
        progressParams = owner->mTrustedUnitProgress->RpgParams();
        generation = owner->mTrustedUnitProgress->Generation();
        level = owner->mTrustedUnitProgress->Level();
      }
      if (owner->mTrustedUnitMetaEquipmentComponent != nullptr) {
        metaParams = owner->mTrustedUnitMetaEquipmentComponent->GetMetaRpgParams();
      }
    } else if (IUnitImpl* other = mTrustedSpawnerController->SpawnOwner()) {
      // An owner behind a peer world's wrapper: its parts through the interfaces.
      if (auto* progress = dynamic_cast<TrustedUnitProgressComponent*>(other->TrustedProgress())) {
        progressParams = progress->RpgParams();
        generation = progress->Generation();
        level = progress->Level();
      }
      if (ITrustedUnitMetaEquipmentComponent* meta = other->TrustedUnitMetaEquipment()) {
        metaParams = meta->GetMetaRpgParams();
      }
    }
  }
  mTrustedUnitProgress->InitRpgParams(progressParams, generation, level, firstInit);
  // Movement is given the caller's own parameters, not progressParams, so a dependent unit moves
  // by its own description even when its progress comes from the owner.
  mTrustedUnitMoveComponent->InitRpgParams(rpgParams);
  mTrustedUnitMetaEquipmentComponent->Setup();
  // The list stays null unless an owner supplied one. Setup runs before it is applied, and the
  // buffs are updated last, when progress and equipment are both in place.
  mTrustedUnitMetaEquipmentComponent->SetupRpgParams(metaParams);
  mTrustedUnitProgress->UpdateBuffs();
}

// --- Per tick -------------------------------------------------------------------

void UnitImpl::Tick() {
  if (mUnitData == nullptr) return;
  // Expired revive and restriction impacts are removed first, so the movement and abilities of
  // this tick already run without them.
  TickRevive();
  TickRestrictions();
  Common::IUnitPositionComponent* position = mUnitData->PositionComponent();
  // Sampled before MoveTime, so that whatever that call does to the movements cannot change the
  // idle animation decision further down.
  const bool hadMovements = position != nullptr && position->HasMovements();
  if (IsAlive()) {
    const TimeSpan idle = mTrustedTimeComponent->CurrentIdlePeriod();
    if (!idle.IsEmpty()) MoveTime(idle.Length());
  }
  mTrustedAbilitySetData->Tick();
  if (!hadMovements) {
    if (Common::IUnitAnimationStateComponent* anim = mUnitData->AnimationStateComponent()) anim->TrySetIdle();
  }
  // Life is checked again here because the answer may have changed since the movement step; a unit
  // that is dead by now does not advance its lifetime.
  if (mTrustedLifeTime != nullptr && IsAlive()) mTrustedLifeTime->Tick();
  mTrustedFxObjectSet->Tick();
}

void UnitImpl::TickRevive() {
  // With an end time of 1500, a tick starting at 1499 still waits and one starting at 1500 removes
  // the impact. The id is not reset here but in ImpactTerminated; while it is invalid, this method
  // does nothing.
  if (!mReviveImpactId.IsValid() || mWorld->TickStart() < mReviveTime) return;
  mLogicSet->RemoveImpact(mReviveImpactId);
  mReviveTime = Time::Zero();
  FinallyRevived();
}

void UnitImpl::TickRestrictions() {
  // Works like the revive timer, but nothing follows the end of the restrictions, so removing the
  // impact is the whole step.
  if (!mInitRestrictionsImpactId.IsValid() || mWorld->TickStart() < mInitRestrictionsTime) return;
  mLogicSet->RemoveImpact(mInitRestrictionsImpactId);
  mInitRestrictionsTime = Time::Zero();
}

void UnitImpl::FinalizeChunk() {
  if (mUnitData == nullptr) return;
  mTrustedTimeComponent->FinalizeChunk();
  if (Common::IUnitPositionComponent* position = mUnitData->PositionComponent()) position->FinalizeChunk();
}

// --- Death and revival ------------------------------------------------------------

void UnitImpl::OnDieReviveByHealth(bool isAlive) {
  if (isAlive) {
    OnRevive();
    return;
  }
  // A polymorphed unit dies with the animation given to ApplyPolymorhp; otherwise the default one
  // is used.
  OnDie(false, mPolymorphState != nullptr ? mPolymorphState->DeathAnimId : DEFAULT_DEATH_ANIM);
}

void UnitImpl::OnDie(bool donePassiveAbilities, uint8_t deathAnimId) {
  // The alive check keeps one death from being handled twice. OnDieByTimer and Terminate call this
  // method directly and then KillMe, whose Kill can report the same death again through the health
  // component.
  if (mUnitData == nullptr || !ClassType().IsAlive()) return;
  if (mEventNotifier != nullptr) mEventNotifier->OnDie(this, donePassiveAbilities);
  mTrustedStrategy->OnDie();
  if (Common::AggroComponent* aggro = mUnitData->Aggro()) aggro->UpdateData(0.0f, nullptr, nullptr, EntityId::Invalid);
  // Statuses, ability slots and controlled effects are cleared before the death impact is applied,
  // so this cleanup deals with what the living unit had and not with the impact that marks its
  // death.
  mLogicSet->CancelAllStatuses(true);
  mTrustedAbilitySetData->ClearSlotsOnDeath();
  mTrustedFxObjectSet->DestroyAllControlledFx();
  mDeathImpactId = ApplySelfImpact(DeathImpact::Construct(this, deathAnimId, false, this));
  if (Common::IUnitAnimationStateComponent* anim = mUnitData->AnimationStateComponent()) {
    anim->SetDeathAnimation(deathAnimId);
  }
  // The class type changes only after the notifier, strategy and cleanup have run, so these steps
  // still see the unit's living class. OnRevive turns it back with UnitRevived.
  mUnitData->ClassTypeComponent()->UnitDied();
  if (mRespawnable) {
    // A corpse without a spawn point stays where it fell.
    if (mSpawner != nullptr) mSpawner->PushCorpse(Id());
    return;
  }
  // The mark is set through the object the world holds under this id, which need not be this
  // instance. If the world no longer knows the id, nothing is marked.
  if (IUnitImpl* self = mWorld->FindUnitImpl(Id())) self->MarkForDestroy();
}

void UnitImpl::OnDieByTimer(uint8_t deathAnimId) {
  OnDie(true, deathAnimId);
  // Passing the current value leaves mRespawnable as it is; the call is there for the kill on the
  // defense component.
  KillMe(mRespawnable);
  const EntityId id = Id();
  // The event carries this unit's id in both places and no ability slot, as no other unit caused
  // the death. Its cause is chained to the existence cause made in OnConstructInit.
  mWorld->EventManager().Rise(Events::KillingEvent::Construct(
      id, id, AbilitySlotType::Invalid, AbilitySlotId::Invalid, -1, nullptr, false,
      EventCause::Construct(EventCause::KillEvent, mP2PSyncInfo.ExistenceCause, *mWorld)));
}

void UnitImpl::Terminate(uint8_t deathAnimId) {
  OnDie(false, deathAnimId);
  KillMe(mRespawnable);
}

void UnitImpl::KillMe(bool respawn) {
  // Stored before Kill, because the death handling that Kill can set off reads this flag in OnDie.
  mRespawnable = respawn;
  if (mTrustedDefenseData != nullptr) mTrustedDefenseData->Kill();
}

void UnitImpl::OnRevive() {
  if (mUnitData == nullptr) return;
  mTrustedStrategy->OnRevive();
  mTrustedParamSet->OnRevive();
  // The death impact leaves before the notifier is told, and its removal lets ImpactTerminated
  // reset the id, without which IsActive would stay false.
  if (mDeathImpactId.IsValid()) mLogicSet->RemoveImpact(mDeathImpactId);
  mUnitData->ClassTypeComponent()->UnitRevived();
  if (mEventNotifier != nullptr) mEventNotifier->OnRevived(this);
}

void UnitImpl::FinallyRevived() { mLogicSet->Revive(); }

void UnitImpl::ShowRevive() {
  if (mReviveTimeout > DeltaTime::Zero()) {
    ReviveImpact* impact = ReviveImpact::Construct(this, mWorld->TickStart(), mReviveTimeout, this);
    // The end time is read before the impact is handed to the logic set, because afterwards this
    // method no longer relies on the pointer, only on the returned id.
    const Time till = impact->TillTime();
    mReviveImpactId = ApplySelfImpact(impact);
    mReviveTime = mReviveImpactId.IsValid() ? till : Time::Zero();
    return;
  }
  FinallyRevived();
}

void UnitImpl::InitRestrictions(const Common::IInitRestrictions* restrictions) {
  // Absent, empty or zero-length restrictions create no impact, so no timer is started for them.
  if (restrictions == nullptr || !restrictions->HasRestrictions() || restrictions->LifeTime() <= DeltaTime::Zero()) {
    return;
  }
  InitRestrictionsImpact* impact =
      InitRestrictionsImpact::Construct(Id(), this, restrictions, mWorld->TickStart(), restrictions->LifeTime(), this);
  const Time till = impact->TillTime();
  mInitRestrictionsImpactId = ApplySelfImpact(impact);
  // An impact that was not accepted gives an invalid id, and the time is then zero.
  // TickRestrictions checks the id first and does nothing.
  mInitRestrictionsTime = mInitRestrictionsImpactId.IsValid() ? till : Time::Zero();
}

// The id is kept from the marking call so that a later call with false can find the impact.
// Unmarking does nothing when that id is no longer valid.
void UnitImpl::MarkInvulnerable(bool mark) {
  if (mark) {
    mInvulnerableImpactId = ApplySelfImpact(InvulnerabilityImpact::Construct(Id(), this, this));
    return;
  }
  if (mInvulnerableImpactId.IsValid()) mLogicSet->RemoveImpact(mInvulnerableImpactId);
}

ID<LogicImpact> UnitImpl::ApplySelfImpact(LogicImpact* impact) {
  if (impact == nullptr || mLogicSet == nullptr) return ID<LogicImpact>::Invalid;
  return mLogicSet->TryApplyImpact(impact);
}

void UnitImpl::ImpactTerminated(LogicImpact* impact) {
  if (impact == nullptr) return;
  const ID<LogicImpact> id = impact->Id();
  // Ids that are not in use hold the invalid value, so an invalid id would match the first of them
  // below. It is rejected before the comparisons.
  if (!id.IsValid()) return;
  // Whichever way an impact ends, its stored id is cleared here. This stops the matching timer in
  // Tick and keeps later code from removing the impact again.
  if (id == mDeathImpactId) {
    mDeathImpactId = ID<LogicImpact>::Invalid;
  } else if (id == mReviveImpactId) {
    mReviveImpactId = ID<LogicImpact>::Invalid;
  } else if (id == mInitRestrictionsImpactId) {
    mInitRestrictionsImpactId = ID<LogicImpact>::Invalid;
  } else if (id == mInvulnerableImpactId) {
    mInvulnerableImpactId = ID<LogicImpact>::Invalid;
  }
}

bool UnitImpl::IsActive() const {
  // Stricter than IsAlive: a unit with health that is still held by its revive impact, or by a
  // death impact, does not count as active.
  return IsAlive() && !mDeathImpactId.IsValid() && !mReviveImpactId.IsValid();
}

// --- Polymorph ------------------------------------------------------------------

void UnitImpl::ApplyPolymorhp(int16_t descriptionID, uint8_t deathAnim, bool lockUseAbilities, EntityId casterId) {
  if (mUnitData == nullptr || mWorld->Descriptions() == nullptr) return;
  const Common::UnitDescription* description = mWorld->Descriptions()->GetUnitDescription(descriptionID);
  // An unknown description returns before the old polymorph is cleared, so a failed request leaves
  // the present form untouched.
  if (description == nullptr) return;
  // The earlier form is undone first so that the state below remembers the original description.
  // For a unit of description 10 turned into 20 and then into 30, the stored previous id is 10 and
  // not 20.
  ClearPolymorhp();
  mPolymorphState = std::make_unique<PolymorphState>(DescriptionId(), descriptionID, deathAnim);
  mUnitData->InitParams(*description, false);
  ChangeSize(mUnitData->Shape());
  // Generation and level are carried over, and firstInit is false, so the spawn owner is not
  // consulted for the temporary form.
  InitParams(description, mTrustedUnitProgress->Generation(), mTrustedUnitProgress->Level(), false);
  IUnitImpl* caster = mWorld->FindUnitImpl(casterId);
  // Health is raised to the new maximum when the caster cannot be found, or when the world allows
  // the caster's role to modify this unit's role.
  if (caster == nullptr || mWorld->IsModificationAllowed(caster->Role(), Role())) mTrustedDefenseData->SetMaxHealth();
  mTrustedAbilityData->Lock(lockUseAbilities);
}

void UnitImpl::ClearPolymorhp() {
  if (mPolymorphState == nullptr) return;
  const Common::Descriptions* descriptions = mWorld->Descriptions();
  const Common::UnitDescription* previous =
      descriptions != nullptr ? descriptions->GetUnitDescription(mPolymorphState->PrevDescriptionID) : nullptr;
  if (previous != nullptr && mUnitData != nullptr) {
    mUnitData->InitParams(*previous, false);
    ChangeSize(mUnitData->Shape());
    // Here firstInit is true, unlike when the polymorph was applied, so an owner-dependent unit
    // reads its owner's current progress again.
    InitParams(previous, mTrustedUnitProgress->Generation(), mTrustedUnitProgress->Level(), true);
  }
  // Abilities are unlocked and the state dropped even when the previous description cannot be
  // found. The state goes last, so a death during the restore still uses the polymorph's
  // animation.
  mTrustedAbilityData->Lock(false);
  mPolymorphState.reset();
}

// --- Geometry -------------------------------------------------------------------

void UnitImpl::CreateGeometry(IUnitImpl* payload, Geom2d::Vector position, float size) {
  if (mGeometrySet == nullptr) return;
  mGeometry = mGeometrySet->CreateObject(size, payload);
  // Callers pass the unit's position; the circle sits at the centre of the shape, which may be
  // shifted from it by mShapeOffset.
  mGeometry->SetPosition(position + mShapeOffset);
}

void UnitImpl::SetGeometryPayload(IUnitImpl* payload) {
  if (mGeometry == nullptr || payload == nullptr || mGeometry->UserData() == payload) return;
  // The offset is taken off because CreateGeometry adds it again. With an offset of (0, 2) and a
  // circle at (5, 9), it is given (5, 7) and the new circle lands at (5, 9). The circle is rebuilt
  // because the payload is given at creation.
  const Geom2d::Vector position = mGeometry->Position() - mShapeOffset;
  const float size = mGeometry->Size();
  DestroyGeometry();
  CreateGeometry(payload, position, size);
}

void UnitImpl::DestroyGeometry() {
  if (mGeometry == nullptr) return;
  Common::ICircleObject<IUnitImpl*>* geometry = mGeometry;
  // Cleared before Destroy, so that a position or size change arriving meanwhile finds no circle
  // to touch.
  mGeometry = nullptr;
  geometry->Destroy();
}

void UnitImpl::ChangePosition(Geom2d::Vector position) {
  if (mGeometry != nullptr) mGeometry->SetPosition(position + mShapeOffset);
}

void UnitImpl::ChangeSize(const Geom2d::Shape& shape) {
  if (mGeometry == nullptr) return;
  // The circle encloses the whole shape, so an area search by circle can find a unit whose exact
  // shape lies outside the area.
  mGeometry->SetSize(shape.CircumcircleRadius());
  const Geom2d::Vector center = shape.Center();
  // The circle moves only when the shape's centre does. For a unit at (3, 4), a centre going from
  // (0, 1) to (0, 2) moves the circle from (3, 5) to (3, 6).
  if (center != mShapeOffset) {
    mShapeOffset = center;
    mGeometry->SetPosition(Position() + mShapeOffset);
  }
}

Geom2d::Vector UnitImpl::GeometryPosition() const {
  // Without a circle, before it is created or after it is destroyed, the same point is worked out
  // from the unit's position.
  return mGeometry != nullptr ? mGeometry->Position() : Position() + mShapeOffset;
}

float UnitImpl::GeometrySize() const { return mGeometry != nullptr ? mGeometry->Size() : Shape().CircumcircleRadius(); }

bool UnitImpl::IsInArc(Geom2d::Vector directionToTarget) const {
  // Only units with a locked flip are limited to one side; for the others every direction is in
  // the arc.
  if (mUnitData == nullptr || !mUnitData->IsFlipLocked()) return true;
  const float start = mUnitData->StartDirection();
  // Angles strictly between 90 and 270 degrees face left. At 180, a direction of (-1, 0) is inside
  // and (1, 0) is not. Exactly 90 or 270 counts as facing right, and a purely vertical direction,
  // with x at 0, passes on both sides.
  if (start > 90.0f && start < 270.0f) return directionToTarget.x <= 0.0f;
  return directionToTarget.x >= 0.0f;
}

// --- Forwarding -----------------------------------------------------------------

Battle::UnitMovementType UnitImpl::MovementType() const {
  // The null checks in these forwarding methods matter at both ends of the unit's life: the move
  // component is built after the notifier is called, and Destroy sets the component pointers to
  // null. Callers then get a neutral value.
  return mTrustedUnitMoveComponent != nullptr ? mTrustedUnitMoveComponent->MovementType()
                                              : Battle::UnitMovementType::Free;
}

TimeSpan UnitImpl::CurrentIdlePeriod() const {
  return mTrustedTimeComponent != nullptr ? mTrustedTimeComponent->CurrentIdlePeriod() : TimeSpan();
}

bool UnitImpl::AddEffect(CausePtr cause, VisualObject* visualObject, bool needSync) {
  return mTrustedFxObjectSet != nullptr && mTrustedFxObjectSet->AddEffect(cause, visualObject, needSync);
}

bool UnitImpl::Rotate(Geom2d::Rotation direction) {
  return mTrustedUnitMoveComponent != nullptr && mTrustedUnitMoveComponent->Rotate(direction);
}

bool UnitImpl::MoveTime(DeltaTime duration) {
  return mTrustedUnitMoveComponent != nullptr && mTrustedUnitMoveComponent->Move(duration);
}

bool UnitImpl::ForcedMove(DeltaTime duration, Geom2d::Vector delta, UnitMoveType moveType, bool dontRotate) {
  return mTrustedUnitMoveComponent != nullptr &&
         mTrustedUnitMoveComponent->ForcedMove(duration, delta, moveType, dontRotate);
}

bool UnitImpl::Move(DeltaTime duration, Geom2d::Vector delta, Geom2d::Rotation rotation, bool isTryJump,
                    bool isTryCrouch) {
  return mTrustedUnitMoveComponent != nullptr &&
         mTrustedUnitMoveComponent->Move(duration, delta, rotation, isTryJump, isTryCrouch);
}

bool UnitImpl::IsRaycastHit() const {
  return mTrustedUnitMoveComponent != nullptr && mTrustedUnitMoveComponent->IsRaycastHit();
}

Geom2d::Vector UnitImpl::RaycastNormal() const {
  return mTrustedUnitMoveComponent != nullptr ? mTrustedUnitMoveComponent->RaycastNormal() : Geom2d::Vector::Zero;
}

int32_t UnitImpl::SetResource(EntityId targetId, Common::UnitResourcesType resourceType, int32_t value, bool append,
                              bool sendNotify) {
  if (mTrustedResourcesComponent == nullptr) return 0;
  return mTrustedResourcesComponent->SetResourceValue(targetId, resourceType, value, append, sendNotify);
}

void UnitImpl::UpdateAggroData(float radius, std::span<const EntityId> newVisibleUnits,
                               std::span<const EntityId> newPossibleTargets, EntityId newCurrentTarget) {
  if (mUnitData == nullptr || mUnitData->Aggro() == nullptr) return;
  // UpdateData takes pointers to vectors, so the spans are copied into local ones. These live only
  // until this method returns.
  const std::vector<EntityId> visible(newVisibleUnits.begin(), newVisibleUnits.end());
  const std::vector<EntityId> targets(newPossibleTargets.begin(), newPossibleTargets.end());
  mUnitData->Aggro()->UpdateData(radius, &visible, &targets, newCurrentTarget);
}

Common::EntityCreateMessage* UnitImpl::SerializeStaticData() {
  return mUnitData != nullptr ? mUnitData->SerializeStaticData() : nullptr;
}

bool UnitImpl::TryChangeActiveSlot() {
  if (mTrustedUnitSelectedActiveSlot != nullptr) mTrustedUnitSelectedActiveSlot->SelectNextActiveSlot();
  return true;
}

void UnitImpl::SetCustomSpawnAnimation(const std::string& animationName) {
  if (mUnitData != nullptr) mUnitData->AnimationStateComponent()->SetTmpIdleAnimation(animationName);
}

void UnitImpl::TurnOnCustomAnimation(const std::string& animationName, bool isLoop) {
  if (mUnitData != nullptr) mUnitData->AnimationStateComponent()->TurnOnCustomAnimation(animationName, isLoop);
}

void UnitImpl::TurnOffCustomAnimation(const std::string& animationName) {
  if (mUnitData != nullptr) mUnitData->AnimationStateComponent()->TurnOffCustomAnimation(animationName);
}

Geom2d::Rotation UnitImpl::InitDirection() const {
  const float start = mUnitData != nullptr ? mUnitData->StartDirection() : 0.0f;
  // The start direction is kept in degrees and the rotation takes radians, so 180 becomes about
  // 3.14. Without unit data the angle is 0.
  return Geom2d::Rotation(start * Geom2d::Rotation::Grad2Rad);
}

std::string UnitImpl::SpawnerName() const { return mTrustedUnitTag != nullptr ? mTrustedUnitTag->SpawnerName() : ""; }

std::string UnitImpl::SpawnGroupName() const {
  return mTrustedUnitTag != nullptr ? mTrustedUnitTag->SpawnGroupName() : "";
}

std::string UnitImpl::Tag() const { return mTrustedUnitTag != nullptr ? mTrustedUnitTag->Tag() : ""; }

bool UnitImpl::IsSelfMoving() const { return mTrustedUnitPosition != nullptr && mTrustedUnitPosition->IsSelfMoving(); }

Common::IChangeableComponentManagerEx* UnitImpl::ChangeableComponents() const {
  return mUnitData != nullptr ? &mUnitData->ChangeableComponents() : nullptr;
}

void UnitImpl::MarkForDestroy() {
  if (mTrustedExistence != nullptr) mTrustedExistence->MarkForDestroy();
}

// Once the existence component has been released there is nothing left to wait for, so the answer
// is true.
bool UnitImpl::IsReadyToDestroy() const { return mTrustedExistence == nullptr || mTrustedExistence->IsReadyToDestroy(); }

// --- Destroying -----------------------------------------------------------------

void UnitImpl::OnDestroying() {
  if (mUnitData == nullptr) return;
  const EntityId id = Id();
  // The world drops its abilities, statuses and targets for this id while the unit's data and
  // components still exist; Destroy, which releases them, comes later.
  mWorld->TerminateAbilities(id, AbilitySlotType::Invalid, AbilitySlotId::Invalid);
  mLogicSet->CancelAllStatuses(false);
  mWorld->TerminateTargetStatuses(id);
  mWorld->RemoveFromTargets(id);
  mTrustedFxObjectSet->DestroyAllControlledFx();
  // Position changes are cut off before the circle is destroyed. Clearing the flag keeps
  // Unsubscribe from removing the same handler again; the health and shape handlers stay until
  // then.
  if (mPositionSubscribed) {
    if (Common::IUnitPositionComponent* position = mUnitData->PositionComponent()) {
      position->UnsubscribePositionChanged(mPositionSubscription);
    }
    mPositionSubscribed = false;
  }
  DestroyGeometry();
  if (!mUnitData->CoreComponent().IsReadyForDestroy()) mUnitData->CoreComponent().MarkAsDestroyed();
  mTrustedStrategy->Free();
  mLogicSet->RemoveAllImpacts();
  mCharacterRole = Trusted::CharacterRole::Undefined;
  mSkinName.clear();
  mName.clear();
  mShapeOffset = Geom2d::Vector::Zero;
  UnitWrapper::OnDestroying();
}

// Needs the unit data to reach the components it subscribed to, so Destroy must call it before
// clearing mUnitData. The flags make a repeated call harmless.
void UnitImpl::Unsubscribe() {
  if (mUnitData == nullptr) return;
  if (mDieReviveSubscribed) {
    if (Common::UnitHealthComponent* health = mUnitData->HealthComponent()) {
      health->OnDieRevive.Remove(mDieReviveSubscription);
    }
    mDieReviveSubscribed = false;
  }
  if (mPositionSubscribed) {
    if (Common::IUnitPositionComponent* position = mUnitData->PositionComponent()) {
      position->UnsubscribePositionChanged(mPositionSubscription);
    }
    mPositionSubscribed = false;
  }
  if (mSizeSubscribed) {
    if (Common::IUnitShapeComponent* shape = mUnitData->ShapeComponent()) shape->UnsubscribeSizeChanged(mSizeSubscription);
    mSizeSubscribed = false;
  }
}

void UnitImpl::Destroy() {
  if (mDestroyed) return;
  // Set before any teardown step, so a nested call or the later destructor returns at once.
  mDestroyed = true;
  Unsubscribe();
  DestroyGeometry();
  // Destroyed without OnDestroying (the world ends): the impacts still leave
  // the parameters while their components live.
  if (mLogicSet != nullptr) mLogicSet->RemoveAllImpacts();
  // Cleared before the components are released, so callbacks that come back during the release
  // stop at the null checks in methods such as OnDie and Tick.
  mUnitData = nullptr;
  ReleaseComponents();
  UnitWrapper::Destroy();
}

// Parts that were given other parts at construction go before those they may still use: the
// ability set before speed and ability data, the position before the time component, and the logic
// set last of all.
void UnitImpl::ReleaseComponents() {
  if (mTrustedUnitMoveComponent != nullptr) {
    // This component is given back through ReleaseMove, so ReleaseUnitPart cannot serve here, but
    // the member is likewise cleared first.
    TrustedUnitMoveProxyComponent* move = mTrustedUnitMoveComponent;
    mTrustedUnitMoveComponent = nullptr;
    move->ReleaseMove();
  }
  ReleaseUnitPart(mTrustedUnitSelectedActiveSlot);
  ReleaseUnitPart(mTrustedUnitMetaEquipmentComponent);
  ReleaseUnitPart(mTrustedUnitProgress);
  ReleaseUnitPart(mTrustedResourcesComponent);
  // A peer world's strategy gate belongs to the unit.
  if (mTrustedStrategyWrapped != nullptr && mTrustedStrategyWrapped != mTrustedStrategy) delete mTrustedStrategyWrapped;
  // The wrapper goes before the strategy it stands in front of. When the two pointers were equal,
  // nothing was deleted above, and the strategy is released just once below.
  mTrustedStrategyWrapped = nullptr;
  ReleaseUnitPart(mTrustedStrategy);
  ReleaseUnitPart(mTrustedAbilitySetData);
  ReleaseUnitPart(mTrustedUnitTag);
  ReleaseUnitPart(mTrustedAbilityData);
  ReleaseUnitPart(mTrustedAttackData);
  ReleaseUnitPart(mTrustedSpeedData);
  ReleaseUnitPart(mTrustedDefenseData);
  ReleaseUnitPart(mTrustedParamSet);
  ReleaseUnitPart(mTrustedFxObjectSet);
  ReleaseUnitPart(mTrustedUnitPosition);
  ReleaseUnitPart(mTrustedSynchronizer);
  ReleaseUnitPart(mTrustedExistence);
  if (mTrustedLifeTime != nullptr) mTrustedLifeTime->RemoveOnDieByTimer(mDieByTimerSubscription);
  ReleaseUnitPart(mTrustedLifeTime);
  ReleaseUnitPart(mTrustedSpawnerController);
  ReleaseUnitPart(mTrustedTimeComponent);
  ReleaseUnitPart(mLogicSet);
}

IUnitImpl* BuildUnitImpl(const UnitP2pSyncInfo& p2PSyncInfo, Common::UnitData* baseUnitData, IServerWorld& world,
                         IUnitEventNotifier* eventNotifier, ISpawnPoint* spawner, ISpawnOwner* spawnOwner,
                         DeltaTime lifeTime, uint8_t timeoutDeathAnim, IWrappersFactoryTrusted& wrappersFactory) {
  // Null data gives a null unit, since the constructor would dereference it. Otherwise the result
  // is a plain new object whose lifetime the caller must manage.
  if (baseUnitData == nullptr) return nullptr;
  return new UnitImpl(baseUnitData, world, eventNotifier, spawner, spawnOwner, lifeTime, timeoutDeathAnim,
                      wrappersFactory, p2PSyncInfo);
}

}  // namespace Shared::Battle::Trusted
