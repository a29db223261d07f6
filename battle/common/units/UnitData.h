/*
 * Declares a unit as a reference-counted bundle of components, the records it starts from, and the
 * view that forwards world calls to it. UnitDataStatic, set up for a new unit, and
 * UnitCreateMessage, which can be read from a stream, both implement IUnitDataProviderStatic, so
 * the UnitData constructor builds from either. OnConstructInit can then apply a dynamic record. An
 * IWrappersFactory decides whether certain components are used directly or through a wrapper, and
 * the bare component stays beside the wrapper for teardown. UnitWrapper holds a reference on the
 * data and reads through it, so its reads need the components to be still in place.
 */
#pragma once

// A unit's shared state: the entity base plus its components in fixed
// order (core 0, position 1, class type 2, model 3, shape 4, parameter set
// 5, health 6, speed 7, visual objects 8, aggro 9, control 10, ability set
// 11, progress 12, resources 13, selected slot 14, animation state 15,
// inertial state 16; the rune set and the collision body are not
// replicated), the records it is created from, its creation message, and
// the read-only unit view both worlds derive their unit objects from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/entities/EntityData.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/sync/SyncContext.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/IUnit.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "battle/common/units/UnitAttributes.h"
#include "battle/common/units/UnitDataProviders.h"
#include "battle/common/units/UnitHealthComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/common/units/UnitProgressComponents.h"
#include "battle/common/units/VisualObjects.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Common {

class IMovement;
class IInitUnitParams;

// A unit's node in the peer synchronisation tree.
using UnitSyncContext = LogicSynchronizer::SyncContext<LogicSynchronizer::IDEntityKey, LogicSynchronizer::ByteKey>;

// How a unit's data reaches the peer synchronizer: each of these components
// comes back as itself or as a recording wrapper (which the unit then keeps
// and hands out, and releases with the component).
class IWrappersFactory {
 public:
  virtual ~IWrappersFactory() = default;
  // The unit's context, or null when the unit is not replicated.
  virtual UnitSyncContext* GetContext() = 0;
  // Returning the argument itself means no wrapper was made. A different object becomes the unit's
  // to release, which ReleaseWrapper can do only if it also implements IReleasable.
  virtual IUnitShapeComponent* TryWrap(UnitShapeComponent* component) = 0;
  // Takes the interface because the unit stores its position component that way. Towers skip this
  // call and keep their component unwrapped.
  virtual IUnitPositionComponent* TryWrap(IUnitPositionComponent* component) = 0;
  // The UnitData constructor doesn't call this overload itself; mVisualObjectSet holds the bare
  // component.
  virtual IVisualObjectSet* TryWrap(VisualObjectSetComponent* component) = 0;
  virtual IUnitAnimationStateComponent* TryWrap(UnitAnimationStateComponent* component) = 0;
  virtual IUnitInertialStateComponent* TryWrap(UnitInertialStateComponent* component) = 0;
};

// No wrappers, no context.
class EmptyWrappersFactory final : public IWrappersFactory {
 public:
  static EmptyWrappersFactory& Instance();
  UnitSyncContext* GetContext() override { return nullptr; }
  // The returned pointer compares equal to the component in ReleaseWrapper, so the component is
  // released once, by ReleaseComponent.
  IUnitShapeComponent* TryWrap(UnitShapeComponent* component) override { return component; }
  IUnitPositionComponent* TryWrap(IUnitPositionComponent* component) override { return component; }
  IVisualObjectSet* TryWrap(VisualObjectSetComponent* component) override { return component; }
  IUnitAnimationStateComponent* TryWrap(UnitAnimationStateComponent* component) override { return component; }
  IUnitInertialStateComponent* TryWrap(UnitInertialStateComponent* component) override { return component; }
};

// A unit's body in the movement system.
class ICollisionBodyComponent {
 public:
  virtual ~ICollisionBodyComponent() = default;
};

// Ties a unit's position to the movement system. Both pointers are borrowed. ReleaseComponents
// releases the body before the position component, so the body isn't left holding a released
// position.
class CollisionBodyComponent final : public BaseComponent<IUnitData>, public ICollisionBodyComponent {
 public:
  CollisionBodyComponent() = default;
  static CollisionBodyComponent* Construct(IUnitData* owner, IPositionComponent* position, IMovement* movementSystem);
  // Sets both of this class's fields on each use, so a body taken from the pool keeps nothing of
  // its previous unit.
  void Init(IUnitData* owner, IPositionComponent* position, IMovement* movementSystem) {
    SetOwner(owner);
    mPosition = position;
    mMovementSystem = movementSystem;
  }
  IPositionComponent* Position() const { return mPosition; }
  IMovement* MovementSystem() const { return mMovementSystem; }
  // Clears the borrowed pointers without releasing them, then runs the base step.
  void DeInit() override {
    mPosition = nullptr;
    mMovementSystem = nullptr;
    BaseComponent::DeInit();
  }

 private:
  IPositionComponent* mPosition = nullptr;
  IMovement* mMovementSystem = nullptr;
};

class UnitCreateMessage;

// Owns its components from the constructor until ReleaseComponents, which runs from Destroy and
// again from the destructor. For position, shape, animation state and inertial state it keeps two
// pointers: one to the component and one to what the factory returned. The two are equal when
// there is no wrapper, so they must not be released as if they were two objects.
class UnitData : public EntityData, public virtual IUnitData {
 public:
  // Builds every component in the fixed order (see above). Made with new:
  // the last Release destroys and deletes it.
  UnitData(EntityId id, const IUnitDataProviderStatic& data, const Battle::IWorld& world,
           IWrappersFactory& wrappersFactory);
  ~UnitData() override;

  // IUnitData
  PlayerRole Role() const override { return mEntityRole.Role(); }
  // Answers Unknown after teardown. In the same state DescriptionId gives -1, StartDirection 0,
  // and IsFlipLocked and IsUnitAlive false. Inline reads below, such as Position() and Health(),
  // follow their pointers without a check and need a unit that isn't torn down.
  UnitClassValue ClassType() const override;
  int16_t DescriptionId() const override;
  Battle::IEntity* UntrustedOwner() const override;
  Battle::IUnit* UntrustedUnit() const override { return mUntrusedOwner; }
  // Use this rather than the base's SetUntrustedOwner alone, because it also sets mUntrusedOwner,
  // which UntrustedOwner and UntrustedUnit read. Passing null clears that pointer.
  void SetUntrustedUnit(Battle::IUnit* owner);
  float StartDirection() const override;
  bool IsFlipLocked() const override;

  // The dynamic record's position and rotation, then InitParams(params, true).
  void OnConstructInit(const IUnitDataProviderDynamic* dynamicData);
  // Description id (when asked), visibility radius, shapes, start facing
  // and flip lock from the unit parameters.
  virtual void InitParams(const IInitUnitParams& unitParams, bool redefineDescId);
  // Needs the components in place, since they are called without null checks: call it after
  // construction and before Destroy.
  void SetComponentEventListener(IEntityEventListener* listener) override;
  // A new creation message with the static fields; the caller adds the
  // full state and owns the message.
  EntityCreateMessage* SerializeStaticData() override;
  // Releases the components before the base step. When the destructor later repeats the release,
  // it finds the component pointers null.
  void Destroy() override;

  // Components (wrappers where one was made).
  IUnitPositionComponent* PositionComponent() const { return mPosition; }
  UnitClassTypeComponent* ClassTypeComponent() const { return mClassTypeData; }
  UnitModelComponent* ModelComponent() const { return mModelData; }
  IUnitShapeComponent* ShapeComponent() const { return mUnitShapeWrapper; }
  // Bypasses the wrapper that ShapeComponent hands out, so a recording wrapper doesn't see changes
  // made through this pointer. InitParams sets the shapes this way.
  UnitShapeComponent* ShapeComponentCore() const { return mShapeData; }
  CollisionBodyComponent* CollisionBody() const { return mCollisionBody; }
  IUnitAnimationStateComponent* AnimationStateComponent() const { return mAnimationStateWrapper; }
  UnitParamSetComponent* UnitParametersComponent() const { return mParamSet; }
  UnitHealthComponent* HealthComponent() const { return mHealthData; }
  UnitSpeedComponent* SpeedComponent() const { return mSpeedData; }
  AbilitySetComponent* AbilitiesComponent() const { return mAbilitySet; }
  VisualObjectSetComponent* VisualObjectsComponent() const { return mVisualObjectSet; }
  RuneSetComponent* RunesComponent() const { return mRunesData; }
  AggroComponent* Aggro() const { return mAggro; }
  UnitControlComponent* ControlComponent() const { return mControl; }
  UnitResourcesComponent* ResourcesData() const { return mResourcesData; }
  UnitProgressComponent* ProgressData() const { return mProgressData; }
  // Returns a reference to the member; copy the shared_ptr to keep the items beyond the unit's
  // life.
  const std::shared_ptr<PlayerItems>& GetPlayerItems() const { return mPlayerItems; }
  UnitSelectedActiveSlotComponent* SelectedActiveSlot() const { return mSelectedActiveSlot; }
  IUnitInertialStateComponent* InertialState() const { return mInertialStateWrapper; }
  // Null when the factory gave no context, and null again after teardown.
  UnitSyncContext* SyncContext() const { return mSyncContext; }

  // Reads. Whether the unit lives: its health's start above 0 (IsAlive of
  // the model; IsAlive() of this object is its reference count's).
  bool IsUnitAlive() const;
  Geom2d::Vector Position() const { return mPosition->Position(); }
  Geom2d::Rotation Direction() const { return mPosition->Direction(); }
  void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const {
    position = mPosition->Position();
    direction = mPosition->Direction();
  }
  int16_t SkinId() const { return mModelData->SkinId(); }
  Battle::IUnitProgress* Progress() const { return mProgressData; }
  // Virtual, like the two below. UnitWrapper reads animation through these three, so an override
  // in a derived data class also changes what the unit view reports. Health and speed there go
  // straight to their components.
  virtual uint8_t AnimationId() const { return mAnimationStateWrapper->AnimationId(); }
  virtual std::string AnimationName() const { return mAnimationStateWrapper->AnimationName(); }
  virtual float AnimationSpeed() const { return mAnimationStateWrapper->Speed(); }
  Geom2d::Shape Shape() const { return mUnitShapeWrapper->Shape(); }
  ShapeStateType ShapeState() const { return mUnitShapeWrapper->ShapeState(); }
  float VisibilityRadius() const { return mModelData->VisibilityRadius(); }
  int32_t Health() const { return mHealthData->Health(); }
  int32_t MaxHealth() const { return mHealthData->MaxHealth(); }
  int32_t Shield() const { return mHealthData->Shield(); }
  float Speed() const { return mSpeedData->Speed(); }
  float AttackSpeed() const { return mSpeedData->AttackSpeed(); }
  // The same object as AbilitiesComponent, seen through another interface; no ownership passes to
  // the caller.
  Battle::IAbilitySet* AbilitySet() const { return mAbilitySet; }
  Battle::IUnitParams* UnitParams() const { return mParamSet; }
  bool CanBeTargetFor(PlayerRole role) const;
  bool IsControlledBy(PlayerRole role) const { return ControlledBy() == role; }

 private:
  // May run more than once, because each pointer is nulled as its target is let go.
  void ReleaseComponents();
  template <class T>
  static void ReleaseComponent(T*& component);
  template <class TWrapper, class TComponent>
  static void ReleaseWrapper(TWrapper*& wrapper, TComponent* component);

  UnitSyncContext* mSyncContext = nullptr;
  // The pointer the getters use: a wrapper if the factory made one, otherwise equal to
  // mPositionComponent.
  IUnitPositionComponent* mPosition = nullptr;
  IUnitPositionComponent* mPositionComponent = nullptr;
  UnitClassTypeComponent* mClassTypeData = nullptr;
  UnitModelComponent* mModelData = nullptr;
  UnitShapeComponent* mShapeData = nullptr;
  CollisionBodyComponent* mCollisionBody = nullptr;
  // The health component is built on this set and is released before it.
  UnitParamSetComponent* mParamSet = nullptr;
  UnitHealthComponent* mHealthData = nullptr;
  UnitSpeedComponent* mSpeedData = nullptr;
  AbilitySetComponent* mAbilitySet = nullptr;
  VisualObjectSetComponent* mVisualObjectSet = nullptr;
  // Also given to the ability set, which is released first.
  RuneSetComponent* mRunesData = nullptr;
  AggroComponent* mAggro = nullptr;
  UnitControlComponent* mControl = nullptr;
  UnitResourcesComponent* mResourcesData = nullptr;
  UnitProgressComponent* mProgressData = nullptr;
  // Shared with creation messages, not copied. ReleaseComponents leaves it alone, so the unit's
  // share ends with the object.
  std::shared_ptr<PlayerItems> mPlayerItems;
  IUnitShapeComponent* mUnitShapeWrapper = nullptr;
  UnitSelectedActiveSlotComponent* mSelectedActiveSlot = nullptr;
  UnitAnimationStateComponent* mAnimationState = nullptr;
  IUnitAnimationStateComponent* mAnimationStateWrapper = nullptr;
  UnitInertialStateComponent* mInertialState = nullptr;
  IUnitInertialStateComponent* mInertialStateWrapper = nullptr;
  // Borrowed and untouched by teardown; null until SetUntrustedUnit is called.
  Battle::IUnit* mUntrusedOwner = nullptr;
};

// The unit view both worlds derive their unit objects from; they supply
// the world, the movement type and the idle period.
class UnitWrapper : public EntityWrapper, public IBaseUnitImpl, public virtual Battle::IUnit {
 public:
  UnitData* Data() const override { return mUnitData; }

  // IEntity
  Geom2d::Vector Position() const override { return mUnitData->Position(); }
  Geom2d::Rotation Direction() const override { return mUnitData->Direction(); }
  void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const override {
    mUnitData->GetPositionDirection(position, direction);
  }
  // The qualified call matters: a plain Id() here would call this same override without end.
  EntityId Id() const override { return EntityWrapper::Id(); }
  Common::EntityType EntityType() const override { return EntityWrapper::EntityType(); }

  // IUnit
  bool IsAlive() const override { return mUnitData->IsUnitAlive() && ClassType().IsAlive(); }
  PlayerRole Role() const override { return mUnitData->RoleComponent().Role(); }
  // Goes directly to the component, without the Unknown fallback of UnitData::ClassType, so the
  // data must not be torn down yet.
  UnitClassValue ClassType() const override { return mUnitData->ClassTypeComponent()->ClassType(); }
  int16_t DescriptionId() const override { return mUnitData->ModelComponent()->DescriptionId(); }
  int16_t SkinId() const override { return mUnitData->ModelComponent()->SkinId(); }
  Battle::IUnitProgress* Progress() const override { return mUnitData->ProgressData(); }
  uint8_t AnimationId() const override { return mUnitData->AnimationId(); }
  std::string AnimationName() const override { return mUnitData->AnimationName(); }
  float AnimationSpeed() const override { return mUnitData->AnimationSpeed(); }
  int32_t MaxHealth() const override { return mUnitData->HealthComponent()->MaxHealth(); }
  int32_t Health() const override { return mUnitData->HealthComponent()->Health(); }
  int32_t Shield() const override { return mUnitData->HealthComponent()->Shield(); }
  float Speed() const override { return mUnitData->SpeedComponent()->Speed(); }
  float AttackSpeed() const override { return mUnitData->SpeedComponent()->AttackSpeed(); }
  Geom2d::Shape Shape() const override { return mUnitData->ShapeComponent()->Shape(); }
  float VisibilityRadius() const override { return mUnitData->ModelComponent()->VisibilityRadius(); }
  Battle::IAbilitySet* AbilitySet() const override { return mUnitData->AbilitiesComponent(); }
  Battle::IUnitParams* UnitParams() const override { return mUnitData->UnitParametersComponent(); }
  Battle::IActiveRunes* ActiveRunes() const override { return mUnitData->RunesComponent(); }
  Battle::IUnitResources* Resources() const override { return mUnitData->ResourcesData(); }
  bool CanBeTargetFor(PlayerRole role) const override { return mUnitData->CanBeTargetFor(role); }
  bool IsControlledBy(PlayerRole role) const override { return mUnitData->ControlledBy() == role; }
  Geom2d::Vector GetCastOffset(AbilityCastAnchor castAnchor, Geom2d::Vector direction,
                               ShapeStateType shapeState) const override;
  ShapeStateType ShapeState() const override { return mUnitData->ShapeComponent()->ShapeState(); }
  // Answers true for any point unless a derived class overrides it.
  bool IsInArc(Geom2d::Vector) const override { return true; }

  // IBaseUnitImpl
  IPositionComponent* PositionComponent() const override { return mUnitData->PositionComponent(); }
  IUnitClassTypeComponent* ClassTypeComponent() const override { return mUnitData->ClassTypeComponent(); }
  IUnitModelComponent* ModelComponent() const override { return mUnitData->ModelComponent(); }
  // Position and shape come as wrappers where those exist, so changes made through this view pass
  // through them.
  IUnitShapeComponent* ShapeComponent() const override { return mUnitData->ShapeComponent(); }
  IUnitParamSetComponent* UnitParametersComponent() const override { return mUnitData->UnitParametersComponent(); }
  IUnitHealthComponent* HealthComponent() const override { return mUnitData->HealthComponent(); }
  IUnitSpeedComponent* SpeedComponent() const override { return mUnitData->SpeedComponent(); }
  IAbilitySetComponent* AbilitiesComponent() const override { return mUnitData->AbilitiesComponent(); }
  IVisualObjectSetComponent* VisualObjectsComponent() const override { return mUnitData->VisualObjectsComponent(); }
  IRuneSetComponent* RunesComponent() const override { return mUnitData->RunesComponent(); }
  IUnitControlComponent* ControlComponent() const override { return mUnitData->ControlComponent(); }
  IUnitResourcesComponent* ResourcesComponent() const override { return mUnitData->ResourcesData(); }
  IUnitSelectedActiveSlotComponent* SelectedActiveSlot() const override { return mUnitData->SelectedActiveSlot(); }

 protected:
  // Takes one reference on the data.
  explicit UnitWrapper(UnitData* data) : EntityWrapper(data), mUnitData(data) {}
  // After this call the view has no data, and its forwarding methods must not be used. The pointer
  // is cleared first, so nothing in EntityWrapper::Clear can reach the data through it.
  void Clear() override {
    mUnitData = nullptr;
    EntityWrapper::Clear();
  }

 private:
  // A typed copy of the pointer given to EntityWrapper; it carries no reference of its own.
  UnitData* mUnitData;
};

// The static record of a new unit (trusted side).
class UnitDataStatic final : public Shared::Collectable, public IUnitDataProviderStatic {
 public:
  static UnitDataStatic* Construct(PlayerRole role, UnitClassValue unitClassType, int16_t descriptionId, int16_t skinId);
  // Optional second step after Construct. The arguments are taken by value and moved in, so a
  // caller can hand over its arrays without a copy. A record that skips this has no runes, preset
  // or items.
  void ExtraInit(std::optional<std::vector<uint8_t>> activeRunes, std::optional<std::vector<int16_t>> battleItemsPreset,
                 std::shared_ptr<PlayerItems> playerItems);

  PlayerRole Role() const override { return mRole; }
  UnitClassValue ClassType() const override { return mUnitClassType; }
  int16_t DescriptionId() const override { return mDescriptionId; }
  int16_t SkinId() const override { return mSkinId; }
  // An empty optional means no rune list was given, which differs from a list with no entries.
  const std::optional<std::vector<uint8_t>>& ActiveRunes() const override { return mActiveRunes; }
  const std::optional<std::vector<int16_t>>& BattleItemsPreset() const override { return mBattleItemsPreset; }
  const std::shared_ptr<PlayerItems>& GetPlayerItems() const override { return mPlayerItems; }

 protected:
  // Returns the fields to their starting values. A new field needs a line there too, or its value
  // passes to the next unit described by the same pooled record.
  void Collect() override;

 private:
  PlayerRole mRole = PlayerRole::InvalidRole;
  UnitClassValue mUnitClassType;
  int16_t mDescriptionId = -1;
  int16_t mSkinId = -1;
  std::optional<std::vector<uint8_t>> mActiveRunes;
  std::optional<std::vector<int16_t>> mBattleItemsPreset;
  std::shared_ptr<PlayerItems> mPlayerItems;
};

// Where and how a new unit starts (trusted side).
class UnitDataDynamic final : public EntityDataDynamic, public IUnitDataProviderDynamic {
 public:
  static UnitDataDynamic* Construct(const IInitParams* initParams, const IInitRestrictions* restrictions,
                                    Geom2d::Vector position, Geom2d::Rotation rotation, std::string spawnerName,
                                    std::string spawnGroupName, std::string tag, int16_t generation,
                                    bool constructStatisticSummary);
  // Fills an existing record but leaves mHealthCoeff as it is; Construct calls this on a pooled
  // one.
  void InitConstruct(const IInitParams* initParams, const IInitRestrictions* restrictions, Geom2d::Vector position,
                     Geom2d::Rotation rotation, std::string spawnerName, std::string spawnGroupName, std::string tag,
                     int16_t generation, bool constructStatisticSummary);
  void ExtraInit(float healthCoeff) { mHealthCoeff = healthCoeff; }

  Geom2d::Vector Position() const override { return mPosition; }
  Geom2d::Rotation Rotation() const override { return mRotation; }
  // Null when the record has no init params; OnConstructInit then sets only position and rotation.
  const IInitUnitParams* UnitParams() const override;
  const IInitRestrictions* Restrictions() const override { return mRestrictions; }
  const IInitRPGParams* RpgParams() const override;
  const std::string& SpawnerName() const override { return mSpawnerName; }
  const std::string& SpawnGroupName() const override { return mSpawnGroupName; }
  const std::string& Tag() const override { return mTag; }
  int16_t Generation() const override { return mGeneration; }
  bool ConstructStatisticSummary() const override { return mConstructStatisticSummary; }
  float HealthCoeff() const override { return mHealthCoeff; }

 protected:
  void Collect() override;

 private:
  // This pointer and the next are borrowed: Collect nulls them without releasing, so their targets
  // must outlive the record's use of them.
  const IInitParams* mInitParams = nullptr;
  const IInitRestrictions* mRestrictions = nullptr;
  std::string mSpawnerName;
  std::string mSpawnGroupName;
  std::string mTag;
  int16_t mGeneration = 0;
  bool mConstructStatisticSummary = false;
  float mHealthCoeff = 1.0f;
};

// A new unit as clients hear of it: id, full state and static fields.
class UnitCreateMessage final : public EntityCreateMessage, public IUnitDataProviderStatic {
 public:
  UnitCreateMessage() = default;
  // The message has no content yet: Init fills the static fields for sending, and Serialize with a
  // reader fills them on arrival.
  static UnitCreateMessage* Construct() { return Shared::ObjectPool<UnitCreateMessage>::Allocate(); }

  // Clears the battle items preset, so a message filled here carries none. The full state isn't
  // set here either.
  void Init(EntityId id, PlayerRole role, UnitClassValue unitClassType, int16_t descriptionId, int16_t skinId,
            std::optional<std::vector<uint8_t>> activeRunes, std::shared_ptr<PlayerItems> playerItems);

  PlayerRole Role() const override { return mRole; }
  UnitClassValue ClassType() const override { return mUnitClassType; }
  int16_t DescriptionId() const override { return mDescriptionId; }
  int16_t SkinId() const override { return mSkinId; }
  const std::optional<std::vector<uint8_t>>& ActiveRunes() const override { return mActiveRunes; }
  // Holds a value only after Serialize has read one, because Init and Collect both empty it.
  const std::optional<std::vector<int16_t>>& BattleItemsPreset() const override { return mBattleItemsPreset; }
  const std::shared_ptr<PlayerItems>& GetPlayerItems() const override { return mPlayerItems; }

  // Id and full state, role, class (Int32), description and skin (Int16),
  // runes and item preset (arrays, null allowed), player items as a model.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 protected:
  // Resets the unit's own fields, then runs the base Collect. Without this, a pooled message would
  // keep its player items alive.
  void Collect() override;

 private:
  PlayerRole mRole = PlayerRole::InvalidRole;
  UnitClassValue mUnitClassType;
  // The same -1 that Collect restores and that UnitData::DescriptionId answers without a model
  // component.
  int16_t mDescriptionId = -1;
  int16_t mSkinId = -1;
  std::optional<std::vector<uint8_t>> mActiveRunes;
  std::optional<std::vector<int16_t>> mBattleItemsPreset;
  // Shared with the unit that filled the message, so writing must leave the items intact and still
  // owned here.
  std::shared_ptr<PlayerItems> mPlayerItems;
};

// The unit data constructor both worlds' sources build units with (no
// wrappers, the empty event listener).
class IUnitDataConstructor {
 public:
  virtual ~IUnitDataConstructor() = default;
  virtual IEntityEventListener* GetEntityEventListener() = 0;
  // A new unit data; the caller owns its one reference.
  virtual UnitData* Construct(EntityId id, const IUnitDataProviderStatic& unitData, const Battle::IWorld& world) = 0;
};

// Builds units that work on their bare components: the factory it passes returns each one
// unchanged and gives no sync context.
class DefaultUnitDataConstructor final : public IUnitDataConstructor {
 public:
  // The address of a shared instance, so a caller must not delete it. Construct doesn't attach it
  // itself.
  IEntityEventListener* GetEntityEventListener() override { return &VoidEntityEventListener::Instance(); }
  UnitData* Construct(EntityId id, const IUnitDataProviderStatic& unitData, const Battle::IWorld& world) override;
};

}  // namespace Shared::Battle::Common
