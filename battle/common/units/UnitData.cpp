/*
 * Builds a unit from a static record and a wrappers factory, starts it from a dynamic record, and
 * takes it apart again. The UnitData constructor creates the components in dependency order,
 * OnConstructInit then places the unit and applies its parameters, and SetComponentEventListener
 * connects the change callbacks. Where a component may have a wrapper, the unit keeps both
 * pointers, and teardown tells them apart by comparing addresses. Creation data travels in pooled
 * records or in UnitCreateMessage, which SerializeStaticData fills from a live unit and Serialize
 * reads or writes with one field order.
 */
#include "battle/common/units/UnitData.h"

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/IWorld.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// Built once on first use and kept to the end of the program, so the address that UnitData's
// constructor gives the health component stays valid.
EmptyWrappersFactory& EmptyWrappersFactory::Instance() {
  static EmptyWrappersFactory instance;
  return instance;
}

CollisionBodyComponent* CollisionBodyComponent::Construct(IUnitData* owner, IPositionComponent* position,
                                                          IMovement* movementSystem) {
  CollisionBodyComponent* component = Shared::ObjectPool<CollisionBodyComponent>::Allocate();
  component->Init(owner, position, movementSystem);
  return component;
}

// ---------------------------------------------------------------------------

UnitData::UnitData(EntityId id, const IUnitDataProviderStatic& data, const Battle::IWorld& world,
                   IWrappersFactory& wrappersFactory)
    : EntityData(id, world, Common::EntityType::Unit) {
  mSyncContext = wrappersFactory.GetContext();
  // A tower gets an unmovable position that isn't offered to the factory, so mPosition and
  // mPositionComponent are the same pointer. Other classes get a movable one, and mPosition may
  // then be a wrapper around it.
  if (data.ClassType().Matches(UnitClassType::Tower, false)) {
    mPositionComponent = UnmovableUnitPositionComponent::Construct(this);
    mPosition = mPositionComponent;
  } else {
    mPositionComponent = UnitPositionComponent::Construct(this);
    mPosition = wrappersFactory.TryWrap(mPositionComponent);
  }
  mEntityRole.SetRole(data.Role());
  mClassTypeData = UnitClassTypeComponent::Construct(this, data);
  mModelData = UnitModelComponent::Construct(this, data);
  mShapeData = UnitShapeComponent::Construct(this);
  mUnitShapeWrapper = wrappersFactory.TryWrap(mShapeData);
  mRunesData = RuneSetComponent::Construct(this, data, world);
  // The body gets the bare position component, so its access doesn't pass through a wrapper.
  mCollisionBody = CollisionBodyComponent::Construct(this, mPositionComponent, world.Movement());
  mParamSet = UnitParamSetComponent::Construct(this, data.ClassType(), world.Topology());
  mHealthData = UnitHealthComponent::Construct(this, mParamSet, &wrappersFactory);
  mSpeedData = UnitSpeedComponent::Construct(this);
  mVisualObjectSet = VisualObjectSetComponent::Construct(this, world);
  mAggro = AggroComponent::Construct(this);
  mControl = UnitControlComponent::Construct(this);
  // The rune set has to exist by now because the ability set is built on it.
  mAbilitySet = AbilitySetComponent::Construct(this, mRunesData, world);
  mPlayerItems = data.GetPlayerItems();
  mProgressData = UnitProgressComponent::Construct(this, world);
  mResourcesData = UnitResourcesComponent::Construct(this);
  // ClassType() reads mClassTypeData, so this test works only once that component is built.
  // Earlier it would answer Unknown, and a hero would get neither experience nor gold.
  if (ClassType().Matches(UnitClassType::Hero, false)) {
    mResourcesData->AppendResource(ExperienceResource::Construct());
    mResourcesData->AppendResource(GoldResource::Construct());
  }
  // Comes after the appends, so progress is handed a hero's complete resource set.
  mProgressData->SetResources(*mResourcesData);
  mPosition->Reset();
  mSelectedActiveSlot = UnitSelectedActiveSlotComponent::Construct(this);
  mAnimationState = UnitAnimationStateComponent::Construct(this);
  mInertialState = UnitInertialStateComponent::Construct(this);
  mAnimationStateWrapper = wrappersFactory.TryWrap(mAnimationState);
  mInertialStateWrapper = wrappersFactory.TryWrap(mInertialState);
}

UnitData::~UnitData() { ReleaseComponents(); }

UnitClassValue UnitData::ClassType() const {
  return mClassTypeData != nullptr ? mClassTypeData->ClassType() : UnitClassValue::Unknown;
}

int16_t UnitData::DescriptionId() const { return mModelData != nullptr ? mModelData->DescriptionId() : int16_t(-1); }

Battle::IEntity* UnitData::UntrustedOwner() const { return mUntrusedOwner; }

// The typed pointer serves UntrustedUnit and UntrustedOwner, while the base is told separately.
// Both steps must stay together or the two could disagree about the owner.
void UnitData::SetUntrustedUnit(Battle::IUnit* owner) {
  mUntrusedOwner = owner;
  SetUntrustedOwner(owner);
}

float UnitData::StartDirection() const { return mInertialStateWrapper != nullptr ? mInertialStateWrapper->StartDirection() : 0.0f; }

bool UnitData::IsFlipLocked() const { return mInertialStateWrapper != nullptr && mInertialStateWrapper->IsFlipLocked(); }

// Looks at health alone. UnitWrapper::IsAlive also asks the class, so a unit with 50 health whose
// class answers false is alive here but not there.
bool UnitData::IsUnitAlive() const { return mHealthData != nullptr && mHealthData->IsAlive(); }

void UnitData::OnConstructInit(const IUnitDataProviderDynamic* dynamicData) {
  DBG::Diagnostics::Assert(dynamicData != nullptr, "Unit {0} is built without its dynamic data", mId);
  // If Assert returns, a null record leaves the unit as the constructor built it, with no
  // parameters applied.
  if (dynamicData == nullptr) return;
  // Position comes first because InitParams copies the start direction from mPosition. In the
  // reverse order, a unit placed at 90 degrees would record its default facing instead.
  mPosition->Reset(dynamicData->Position(), dynamicData->Rotation());
  if (const IInitUnitParams* params = dynamicData->UnitParams()) InitParams(*params, true);
}

void UnitData::InitParams(const IInitUnitParams& unitParams, bool redefineDescId) {
  mModelData->InitParams(unitParams, redefineDescId);
  mShapeData->InitParams(&unitParams.UnitLogicShapes());
  // The angle is copied, so later turns of the unit don't change the start direction until
  // InitParams runs again.
  mInertialStateWrapper->SetStartDirection(mPosition->Direction().AngleDegrees());
  mInertialStateWrapper->SetIsFlipLocked(unitParams.IsFlipLocked());
}

void UnitData::SetComponentEventListener(IEntityEventListener* listener) {
  EntityData::SetComponentEventListener(listener);
  mPosition->SetOnChangeCallback(listener);
  mClassTypeData->SetOnChangeCallback(listener);
  mModelData->SetOnChangeCallback(listener);
  mShapeData->SetOnChangeCallback(listener);
  mParamSet->SetOnChangeCallback(listener);
  mHealthData->SetOnChangeCallback(listener);
  mSpeedData->SetOnChangeCallback(listener);
  mVisualObjectSet->SetOnChangeCallback(listener);
  mAbilitySet->SetOnChangeCallback(listener);
  mAggro->SetOnChangeCallback(listener);
  mResourcesData->SetOnChangeCallback(listener);
  mProgressData->SetOnChangeCallback(listener);
  mSelectedActiveSlot->SetOnChangeCallback(listener);
  mAnimationState->SetOnChangeCallback(listener);
  mInertialState->SetOnChangeCallback(listener);
}

EntityCreateMessage* UnitData::SerializeStaticData() {
  UnitCreateMessage* message = UnitCreateMessage::Construct();
  // The message shares the player items and carries no battle items preset, since Init clears that
  // field.
  message->Init(mId, Role(), ClassType(), DescriptionId(), SkinId(), mRunesData->ActiveRunesData(), mPlayerItems);
  return message;
}

// Untargetable wins over visibility: a unit the role can see is still refused while that flag is
// set.
bool UnitData::CanBeTargetFor(PlayerRole role) const {
  if (mParamSet->Untargetable()) return false;
  return mParamSet->IsVisible(role);
}

// Clears the member before calling Release, so code reached from Release finds null instead of a
// component on its way out. A second call does nothing.
template <class T>
void UnitData::ReleaseComponent(T*& component) {
  if (component == nullptr) return;
  T* released = component;
  component = nullptr;
  released->Release();
}

template <class TWrapper, class TComponent>
void UnitData::ReleaseWrapper(TWrapper*& wrapper, TComponent* component) {
  TWrapper* held = wrapper;
  wrapper = nullptr;
  // A factory without wrappers returns the component itself, so equal pointers mean there is
  // nothing extra to release; going on would release the component twice. The cast brings both
  // sides to the same base type before comparing.
  if (held == nullptr || held == static_cast<TWrapper*>(component)) return;
  // The held interface is asked at run time for IReleasable; a wrapper without it is only
  // forgotten.
  if (auto* releasable = dynamic_cast<Shared::IReleasable*>(held)) releasable->Release();
}

// Each wrapper goes before its component. Once ReleaseComponent has nulled mAnimationState,
// ReleaseWrapper would compare against null, take an unwrapped component for a wrapper and release
// it a second time.
void UnitData::ReleaseComponents() {
  ReleaseWrapper(mAnimationStateWrapper, mAnimationState);
  ReleaseWrapper(mInertialStateWrapper, mInertialState);
  ReleaseComponent(mSelectedActiveSlot);
  ReleaseComponent(mAnimationState);
  ReleaseComponent(mInertialState);
  // The context is removed, not released, and then cleared so that a second pass doesn't remove it
  // again.
  if (mSyncContext != nullptr) {
    mSyncContext->Remove();
    mSyncContext = nullptr;
  }
  ReleaseComponent(mAbilitySet);
  ReleaseComponent(mControl);
  ReleaseComponent(mAggro);
  ReleaseComponent(mRunesData);
  ReleaseComponent(mVisualObjectSet);
  ReleaseComponent(mSpeedData);
  ReleaseComponent(mHealthData);
  ReleaseComponent(mParamSet);
  ReleaseComponent(mModelData);
  ReleaseWrapper(mUnitShapeWrapper, mShapeData);
  ReleaseComponent(mShapeData);
  ReleaseComponent(mCollisionBody);
  ReleaseComponent(mClassTypeData);
  ReleaseWrapper(mPosition, mPositionComponent);
  ReleaseComponent(mPositionComponent);
  ReleaseComponent(mResourcesData);
  ReleaseComponent(mProgressData);
  mComponents.UnregisterAll();
}

void UnitData::Destroy() {
  ReleaseComponents();
  EntityData::Destroy();
}

// ---------------------------------------------------------------------------

Geom2d::Vector UnitWrapper::GetCastOffset(AbilityCastAnchor castAnchor, Geom2d::Vector direction,
                                          ShapeStateType shapeState) const {
  const IAbilityCastAnchorsSet* anchors = mUnitData->AbilitiesComponent()->CastAnchors();
  return anchors != nullptr ? anchors->GetOffset(castAnchor, direction, shapeState) : Geom2d::Vector::Zero;
}

// ---------------------------------------------------------------------------

UnitDataStatic* UnitDataStatic::Construct(PlayerRole role, UnitClassValue unitClassType, int16_t descriptionId,
                                          int16_t skinId) {
  // Sets four fields only. Runes, preset and items rely on Collect having emptied them, and
  // ExtraInit fills them when needed.
  UnitDataStatic* record = Shared::ObjectPool<UnitDataStatic>::Allocate();
  record->mRole = role;
  record->mUnitClassType = unitClassType;
  record->mDescriptionId = descriptionId;
  record->mSkinId = skinId;
  return record;
}

void UnitDataStatic::ExtraInit(std::optional<std::vector<uint8_t>> activeRunes,
                               std::optional<std::vector<int16_t>> battleItemsPreset,
                               std::shared_ptr<PlayerItems> playerItems) {
  mActiveRunes = std::move(activeRunes);
  mBattleItemsPreset = std::move(battleItemsPreset);
  mPlayerItems = std::move(playerItems);
}

void UnitDataStatic::Collect() {
  mRole = PlayerRole::InvalidRole;
  mUnitClassType = UnitClassValue::Unknown;
  mDescriptionId = -1;
  mSkinId = -1;
  mActiveRunes.reset();
  mBattleItemsPreset.reset();
  mPlayerItems.reset();
}

UnitDataDynamic* UnitDataDynamic::Construct(const IInitParams* initParams, const IInitRestrictions* restrictions,
                                            Geom2d::Vector position, Geom2d::Rotation rotation, std::string spawnerName,
                                            std::string spawnGroupName, std::string tag, int16_t generation,
                                            bool constructStatisticSummary) {
  UnitDataDynamic* record = Shared::ObjectPool<UnitDataDynamic>::Allocate();
  record->InitConstruct(initParams, restrictions, position, rotation, std::move(spawnerName), std::move(spawnGroupName),
                        std::move(tag), generation, constructStatisticSummary);
  return record;
}

void UnitDataDynamic::InitConstruct(const IInitParams* initParams, const IInitRestrictions* restrictions,
                                    Geom2d::Vector position, Geom2d::Rotation rotation, std::string spawnerName,
                                    std::string spawnGroupName, std::string tag, int16_t generation,
                                    bool constructStatisticSummary) {
  EntityDataDynamic::InitConstruct(position, rotation);
  mInitParams = initParams;
  mRestrictions = restrictions;
  mSpawnerName = std::move(spawnerName);
  mSpawnGroupName = std::move(spawnGroupName);
  mTag = std::move(tag);
  mGeneration = generation;
  mConstructStatisticSummary = constructStatisticSummary;
}

// One object seen through two interfaces, so both are null or both are set.
const IInitUnitParams* UnitDataDynamic::UnitParams() const { return mInitParams; }
const IInitRPGParams* UnitDataDynamic::RpgParams() const { return mInitParams; }

void UnitDataDynamic::Collect() {
  mInitParams = nullptr;
  mRestrictions = nullptr;
  mSpawnerName.clear();
  mSpawnGroupName.clear();
  mTag.clear();
  mGeneration = 0;
  mConstructStatisticSummary = false;
  // Neither Construct nor InitConstruct sets this. Without the reset, a record that had
  // ExtraInit(0.5f) would give its next unit 0.5 as well.
  mHealthCoeff = 1.0f;
  EntityDataDynamic::Collect();
}

// ---------------------------------------------------------------------------

void UnitCreateMessage::Init(EntityId id, PlayerRole role, UnitClassValue unitClassType, int16_t descriptionId,
                             int16_t skinId, std::optional<std::vector<uint8_t>> activeRunes,
                             std::shared_ptr<PlayerItems> playerItems) {
  SetId(id);
  mRole = role;
  mUnitClassType = unitClassType;
  mDescriptionId = descriptionId;
  mSkinId = skinId;
  mActiveRunes = std::move(activeRunes);
  mBattleItemsPreset.reset();
  mPlayerItems = std::move(playerItems);
}

bool UnitCreateMessage::Serialize(Serializer::IBinarySerializer& saver) {
  // The same Add calls serve reading and writing, so their order is the format. Moving one breaks
  // messages shared with a peer that keeps the old order.
  EntityCreateMessage::Serialize(saver);
  saver.Add(mRole);
  // Widened with its sign, so a class value of -2 is sent as the Int32 -2.
  int32_t unitClass = int32_t(int16_t(mUnitClassType.Value()));
  saver.Add(unitClass);
  // Keeps the low 16 bits: -2 arrives as 0xFFFFFFFE, becomes 0xFFFE and then -2 again. When
  // writing, this puts back the value already held.
  mUnitClassType = UnitClassValue(UnitClassType(int16_t(uint16_t(uint32_t(unitClass)))));
  saver.Add(mDescriptionId);
  saver.Add(mSkinId);
  saver.Add(mActiveRunes);
  saver.Add(mBattleItemsPreset);
  if (saver.isReader()) {
    // Items are read into a unique_ptr and then moved to the shared pointer. This happens even
    // when Add fails, so the message's earlier items are replaced either way.
    std::unique_ptr<PlayerItems> items;
    const bool ok = saver.Add(items);
    mPlayerItems = std::shared_ptr<PlayerItems>(std::move(items));
    return ok;
  }
  // The shared items are lent to the writer, which only reads them.
  struct Lent {
    std::unique_ptr<PlayerItems> Items;
    ~Lent() { (void)Items.release(); }
  } lent{std::unique_ptr<PlayerItems>(mPlayerItems.get())};
  // The result is computed before lent is destroyed. Its destructor then lets go of the raw
  // pointer, so mPlayerItems remains the owner and the items aren't deleted twice.
  return saver.Add(lent.Items);
}

void UnitCreateMessage::Collect() {
  mRole = PlayerRole::InvalidRole;
  mUnitClassType = UnitClassValue::Unknown;
  mDescriptionId = -1;
  mSkinId = -1;
  mActiveRunes.reset();
  mBattleItemsPreset.reset();
  mPlayerItems.reset();
  EntityCreateMessage::Collect();
}

UnitData* DefaultUnitDataConstructor::Construct(EntityId id, const IUnitDataProviderStatic& unitData,
                                                const Battle::IWorld& world) {
  return new UnitData(id, unitData, world, EmptyWrappersFactory::Instance());
}

}  // namespace Shared::Battle::Common
