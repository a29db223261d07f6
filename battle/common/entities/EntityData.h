#pragma once

// The entity base classes: the replicated data of an entity (EntityData)
// with its manager, core and role components, and the per-world entity
// object over it (EntityWrapper).

#include <cstdint>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/entities/ChangeableComponentManager.h"
#include "battle/common/entities/Components.h"
#include "battle/common/entities/IEntityModel.h"
#include "core/pools/Collectable.h"
#include "core/pools/MultiRefCollectable.h"

namespace Shared::Battle {
class IWorldView;
}

namespace Shared::Battle::Common {

// The first component of every entity (id 0): whether it is ready to be
// removed. Its full state and its event (tag 19) are that one bool.
class EntityCoreComponent final : public EventBasedChangeableComponent<IEntityCoreComponent, IEntityData> {
 public:
  EntityCoreComponent() = default;

  bool IsReadyForDestroy() const override { return mIsReadyForDestroy; }
  // The entity enters a world.
  void Init() { mIsReadyForDestroy = false; }
  // Sets the flag and sends it once; an entity already marked asserts.
  void MarkAsDestroyed();

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void Clear() override {
    mIsReadyForDestroy = true;
    EventBasedChangeableComponent::Clear();
  }

 private:
  bool mIsReadyForDestroy = true;
};

class EntityData;

// The player role controlling the entity; travels in the creation messages.
class EntityRoleComponent final : public BaseComponent<EntityData>, public IEntityRoleComponent {
 public:
  EntityRoleComponent() = default;
  PlayerRole Role() const override { return mRole; }
  void SetRole(PlayerRole role) { mRole = role; }

 private:
  PlayerRole mRole = PlayerRole::InvalidRole;
};

class EntityData : public Shared::MultyRefCollectable, public virtual IEntityData {
 public:
  EntityData(const EntityData&) = delete;
  EntityData& operator=(const EntityData&) = delete;
  ~EntityData() override;

  EntityId Id() const override { return mId; }
  PlayerRole ControlledBy() const override { return mEntityRole.Role(); }
  IChangeableComponentManager* ChangeableComponentManager() const override {
    return const_cast<Common::ChangeableComponentManager*>(&mComponents);
  }
  WorldType OwnerType() const override { return mOwnerType; }
  Battle::IEntity* UntrustedOwner() const override { return mUntrustedOwner; }
  void SetUntrustedOwner(Battle::IEntity* owner) { mUntrustedOwner = owner; }
  // Gives the listener to the core component; units and dispatches give it
  // to all their components.
  void SetComponentEventListener(IEntityEventListener* listener) override;
  // Releases the entity's own components; the derived classes release theirs
  // first.
  virtual void Destroy();

  Common::ChangeableComponentManager& ChangeableComponents() { return mComponents; }
  const Common::ChangeableComponentManager& ChangeableComponents() const { return mComponents; }
  EntityCoreComponent& CoreComponent() { return mCoreEntity; }
  const EntityCoreComponent& CoreComponent() const { return mCoreEntity; }
  EntityRoleComponent& RoleComponent() { return mEntityRole; }
  const EntityRoleComponent& RoleComponent() const { return mEntityRole; }
  Common::EntityType EntityType() const { return mType; }

  // Entity data taken from a pool goes back to it with its last reference;
  // entity data made with new is destroyed and deleted with its last one.
  void Release() override;

 protected:
  // A pooled entity (id invalid until InitConstruct).
  EntityData();
  EntityData(EntityId id, const Battle::IWorldView& world, Common::EntityType entityType);
  // Id, type and world type; the role reset, the core component in the world.
  void InitConstruct(EntityId id, const Battle::IWorldView& world, Common::EntityType entityType);
  // Pool hook: an entity still holding its id is destroyed.
  void Collect() override;

  EntityId mId = EntityId::Invalid;
  Common::EntityType mType = Common::EntityType::Unit;
  Common::ChangeableComponentManager mComponents;
  EntityCoreComponent mCoreEntity;
  EntityRoleComponent mEntityRole;
  WorldType mOwnerType = WorldType::Trusted;
  Battle::IEntity* mUntrustedOwner = nullptr;

 private:
  void RegisterCore();
};

// A world's entity object over the data: holds one reference on it from
// SetData until Destroy.
class EntityWrapper : public Shared::Collectable, public virtual IEntityImpl {
 public:
  EntityWrapper(const EntityWrapper&) = delete;
  EntityWrapper& operator=(const EntityWrapper&) = delete;
  ~EntityWrapper() override;

  IEntityData* Data() const override { return mData; }
  EntityData* DataObject() const { return mData; }
  IEntityCoreComponent* CoreComponent() const override { return mData ? &mData->CoreComponent() : nullptr; }
  IEntityRoleComponent* RoleComponent() const override { return mData ? &mData->RoleComponent() : nullptr; }
  void PrepareForDestroy() override { OnDestroying(); }
  EntityId Id() const override { return mData ? mData->Id() : EntityId::Invalid; }
  Common::EntityType EntityType() const override { return mData ? mData->EntityType() : Common::EntityType::Unit; }
  virtual void Clear();
  virtual void OnCreated() {}
  virtual void OnDestroying() {}
  void Destroy() override { Clear(); }

  void SetData(EntityData* data);
  IChangeableComponentManagerEx* ChangeableComponents() const { return mData ? &mData->ChangeableComponents() : nullptr; }

  // A wrapper taken from a pool goes back to it; one made with new is
  // deleted (after Destroy).
  void Release() override;

 protected:
  EntityWrapper() = default;
  explicit EntityWrapper(EntityData* data) { SetData(data); }
  void Collect() override { Clear(); }

  EntityData* mData = nullptr;
};

// The behaviour object of a unit (its strategy) hangs off the unit through
// this component; T has AttachTo(IUnit*), OnDie(), OnRevive() and
// UpdateAbilitySet().
template <class T, class TUnitData, class TUnit>
class BaseStrategyComponent : public BaseComponent<TUnitData> {
 public:
  void Init(TUnitData* ownerData, TUnit* owner) {
    this->SetOwner(ownerData);
    mUnit = owner;
  }
  T* Strategy() const { return mStrategy; }
  void SetStrategy(T* strategy) {
    if (mStrategy != nullptr) mStrategy->AttachTo(nullptr);
    mStrategy = strategy;
    if (mStrategy != nullptr) mStrategy->AttachTo(mUnit);
  }
  virtual void OnDie() {
    if (mStrategy != nullptr) mStrategy->OnDie();
  }
  virtual void OnRevive() {
    if (mStrategy != nullptr) mStrategy->OnRevive();
  }
  virtual void OnAbilitySetChanged() {
    if (mStrategy != nullptr) mStrategy->UpdateAbilitySet();
  }
  void DeInit() override {
    mUnit = nullptr;
    mStrategy = nullptr;
    BaseComponent<TUnitData>::DeInit();
  }

 protected:
  BaseStrategyComponent() = default;
  TUnit* mUnit = nullptr;
  T* mStrategy = nullptr;
};

// A component that stands for none: no owner.
template <class IOwner>
class VoidComponent : public IComponent<IOwner> {
 public:
  IOwner* GetOwner() const override { return nullptr; }
};

}  // namespace Shared::Battle::Common
