#pragma once

// The trusted world's units and dispatches: the trusted forms of the entity
// model's repository, which build their entities through the world's
// factory map and tell the world of every entity added and of every one
// about to go (with whether its last changes are to be sent). Also the
// trusted dispatch entity, which copies its trajectory into the shared
// dispatch data once per tick and marks itself when the trajectory ends,
// and the factory map's contract.

#include <cstdint>
#include <functional>

#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/TrustedSynchronizer.h"
#include "core/LocalEvent.h"

namespace Shared::Battle::Common {
class IMapData;
class IMovement;
}  // namespace Shared::Battle::Common

namespace Shared::Battle::Trusted {

class ISpawnOwner;
class ITrustedWorldController;
class AlgoFactory;

class PVEObjectFactory;

// Builds the battle's entities and applies commands by type code.
class ITrustedFactoryMap {
 public:
  virtual ~ITrustedFactoryMap() = default;
  virtual IUnitImpl* CreateUnitImpl(const UnitP2pSyncInfo& p2PSyncInfo, Common::UnitData* baseUnitData,
                                    IServerWorld& world, IUnitEventNotifier* eventNotifier, ISpawnPoint* spawner,
                                    ISpawnOwner* spawnOwner, DeltaTime lifeTime, uint8_t timeoutDeathAnim) = 0;
  // A new unit data (the caller owns its one reference).
  virtual Common::UnitData* CreateUnit(Common::UnitSyncContext* unitContext, EntityId id,
                                       const Common::IUnitDataProviderStatic& unitData, IServerWorld& world) = 0;
  virtual IDispatchImpl* CreateDispatchImpl(Common::DispatchData* baseDispatchData, ITrajectory* trajectory,
                                            IServerWorld& world) = 0;
  // A new dispatch data (the caller owns its one reference).
  virtual Common::DispatchData* CreateDispatch(EntityId id, const Common::IDispatchDataProviderStatic& dispatchData,
                                               const Battle::IWorld& world) = 0;
  virtual Common::Commands::MoveToCommandData* ConstructMoveToCommand(EntityId target, TimeSpan timeSpan,
                                                                       Geom2d::Vector delta) = 0;
  virtual void ApplyCmd(Common::Commands::CommandData* commandData, ITrustedWorldController& world) = 0;
  // The entity event listener of the shared repositories.
  virtual Common::IEntityEventListener* GetEntityEventListener() = 0;
  // The builder of the world's algorithm nodes.
  virtual AlgoFactory& GetAlgoFactory() = 0;
  // The builder of the mission scenario's triggers and actions; it has no
  // state, so every map hands out the one the scenario layer defines.
  PVEObjectFactory& GetPVEObjectFactory() const;
};

class IUnitRepository {
 public:
  using AddedEvent = LocalEvent<IUnitImpl*>;
  using BeforeRemoveEvent = LocalEvent<IUnitImpl*, bool>;

  virtual ~IUnitRepository() = default;
  // Every unit in creation order (removals move the last one into the gap).
  virtual std::span<IUnitImpl* const> All() const = 0;
  virtual IUnitImpl* Find(EntityId id) const = 0;
  virtual int32_t Count() const = 0;
  virtual void ClearDestroyed(bool removeSource) = 0;
  virtual void ClearAll() = 0;

  virtual AddedEvent& OnAdded() = 0;
  virtual BeforeRemoveEvent& OnBeforeRemove() = 0;
  // The unit with exactly that id; the repository takes over (and gives
  // back) the references of both records. Null when no unit could be built.
  virtual IUnitImpl* Construct(const UnitP2pSyncInfo& p2PSyncInfo, EntityId id, Common::UnitDataStatic* staticData,
                               Common::IUnitDataProviderDynamic* dynamicData, ISpawnPoint* spawner,
                               ISpawnOwner* owner, DeltaTime lifeTime, uint8_t timeoutDeathAnim) = 0;
};

class IDispatchRepository {
 public:
  using AddedEvent = LocalEvent<IDispatchImpl*>;
  using BeforeRemoveEvent = LocalEvent<IDispatchImpl*, bool>;

  virtual ~IDispatchRepository() = default;
  virtual std::span<IDispatchImpl* const> All() const = 0;
  virtual IDispatchImpl* Find(EntityId id) const = 0;
  virtual int32_t Count() const = 0;
  virtual void ClearDestroyed(bool removeSource) = 0;
  virtual void ClearAll() = 0;

  virtual AddedEvent& OnAdded() = 0;
  virtual BeforeRemoveEvent& OnBeforeRemove() = 0;
  // The repository takes over (and gives back) the references of both
  // records; the dispatch holds one reference on the trajectory.
  virtual IDispatchImpl* Construct(EntityId id, Common::DispatchDataStatic* staticData,
                                   Common::DispatchDataDynamic* dynamicData, ITrajectory* trajectory) = 0;
};

class UnitRepository final
    : public Common::EntityRepository<Battle::IUnit, Common::IUnitData, Common::UnitData, IUnitImpl>,
      public IUnitRepository {
 public:
  using Base = Common::EntityRepository<Battle::IUnit, Common::IUnitData, Common::UnitData, IUnitImpl>;

  UnitRepository(IServerWorld& world, IUnitEventNotifier* unitEventNotifier, Base::Source& baseRepository)
      : Base(baseRepository), mWorld(world), mNotifier(unitEventNotifier) {}

  AddedEvent& OnAdded() override { return mOnAdded; }
  BeforeRemoveEvent& OnBeforeRemove() override { return mOnBeforeRemove; }
  IUnitImpl* Construct(const UnitP2pSyncInfo& p2PSyncInfo, EntityId id, Common::UnitDataStatic* staticData,
                       Common::IUnitDataProviderDynamic* dynamicData, ISpawnPoint* spawner, ISpawnOwner* owner,
                       DeltaTime lifeTime, uint8_t timeoutDeathAnim) override;

  void ClearAll() override { Base::ClearAll(); }
  void ClearDestroyed(bool removeSource) override { Base::ClearDestroyed(removeSource); }
  int32_t Count() const override { return Base::Count(); }
  std::span<IUnitImpl* const> All() const override { return Base::All(); }
  IUnitImpl* Find(EntityId id) const override { return Base::Find(id); }

 protected:
  void EntityAdded(IUnitImpl* entity) override { mOnAdded.Invoke(entity); }
  void EntityBeforeRemove(IUnitImpl* entity, bool notifyChanged) override { mOnBeforeRemove.Invoke(entity, notifyChanged); }
  Common::UnitData* ConstructBaseEntity(EntityId id) override;
  IUnitImpl* ConstructEntityImpl(Common::UnitData* baseEntity) override;

 private:
  void ClearContext();

  IServerWorld& mWorld;
  IUnitEventNotifier* mNotifier;
  UnitP2pSyncInfo mP2PSyncInfo;
  Time mContextCreationTime = Time::Zero();
  Common::UnitDataStatic* mContextStaticData = nullptr;
  Common::IUnitDataProviderDynamic* mDynamicData = nullptr;
  ISpawnPoint* mContextSpawner = nullptr;
  ISpawnOwner* mContextOwner = nullptr;
  DeltaTime mLifeTime = DeltaTime(0);
  uint8_t mTimeoutDeathAnim = 0;
  AddedEvent mOnAdded;
  BeforeRemoveEvent mOnBeforeRemove;
};

class DispatchRepository final
    : public Common::EntityRepository<Battle::IDispatch, Common::IDispatchData, Common::DispatchData, IDispatchImpl>,
      public IDispatchRepository {
 public:
  using Base = Common::EntityRepository<Battle::IDispatch, Common::IDispatchData, Common::DispatchData, IDispatchImpl>;

  DispatchRepository(IServerWorld& world, Base::Source& baseRepository) : Base(baseRepository), mWorld(world) {}

  AddedEvent& OnAdded() override { return mOnAdded; }
  BeforeRemoveEvent& OnBeforeRemove() override { return mOnBeforeRemove; }
  IDispatchImpl* Construct(EntityId id, Common::DispatchDataStatic* staticData, Common::DispatchDataDynamic* dynamicData,
                           ITrajectory* trajectory) override;

  void ClearAll() override { Base::ClearAll(); }
  void ClearDestroyed(bool removeSource) override { Base::ClearDestroyed(removeSource); }
  int32_t Count() const override { return Base::Count(); }
  std::span<IDispatchImpl* const> All() const override { return Base::All(); }
  IDispatchImpl* Find(EntityId id) const override { return Base::Find(id); }

 protected:
  void EntityAdded(IDispatchImpl* entity) override { mOnAdded.Invoke(entity); }
  void EntityBeforeRemove(IDispatchImpl* entity, bool notifyChanged) override {
    mOnBeforeRemove.Invoke(entity, notifyChanged);
  }
  // Dispatches are built only through Construct.
  Common::DispatchData* ConstructBaseEntity(EntityId) override { return nullptr; }
  IDispatchImpl* ConstructEntityImpl(Common::DispatchData*) override { return nullptr; }

 private:
  IServerWorld& mWorld;
  AddedEvent mOnAdded;
  BeforeRemoveEvent mOnBeforeRemove;
};

// The object selector over the trusted units that also lists every
// dispatch of the trusted dispatch repository, both in repository order.
class ServerObjectSelector final : public IServerObjectSelector {
 public:
  ServerObjectSelector(const Common::IEntityEnumerator<IUnitImpl>& units, const IDispatchRepository& dispatches)
      : mUnits(units), mDispatches(dispatches) {}
  std::span<IUnitImpl* const> Units() const override { return mUnits.Units(); }
  Common::SelectionResult<IUnitImpl*>* SelectUnits(const std::function<bool(const IUnitImpl*)>& pred) const override {
    return mUnits.SelectUnits(pred);
  }
  Common::SelectionResult<IUnitImpl*>* SelectUnits(Common::UnitClassValue mask, bool absolute) const override {
    return mUnits.SelectUnits(mask, absolute);
  }
  TargetsSequence TargetsTemp(PlayerRole player,
                              Common::ObjectSelectors::RoleClassSideObjectSelectorPredicate pred) const override {
    return mUnits.TargetsTemp(player, pred);
  }
  IUnitImpl* NearestTarget(PlayerRole player, Common::ObjectSelectors::RoleClassSideObjectSelectorPredicate pred,
                           Geom2d::Vector position, float dist,
                           const Common::IGeometryManager* geometry) const override {
    return mUnits.NearestTarget(player, pred, position, dist, geometry);
  }
  std::span<IDispatchImpl* const> Dispatches() const override { return mDispatches.All(); }

 private:
  Common::ObjectSelector<IUnitImpl> mUnits;
  const IDispatchRepository& mDispatches;
};

// The trusted dispatch over its data and trajectory; pooled.
class DispatchImpl final : public Common::DispatchWrapper, public IDispatchImpl {
 public:
  DispatchImpl();
  ~DispatchImpl() override;

  static DispatchImpl* Construct(Common::DispatchData* data, ITrajectory* trajectory, IServerWorld& world);
  void InitConstruct(Common::DispatchData* data, ITrajectory* trajectory, IServerWorld& world);

  // IEntityImpl and the dispatch view
  Common::WorldType InWorld() const override { return Common::WorldType::Trusted; }
  bool IsReadyToDestroy() const override;
  void OnDestroying() override;
  void Clear() override;
  // Not known on the trusted side: asserts, 0.
  float ProgressSpeed() const override;
  Common::DispatchData* Data() const override { return DispatchWrapper::Data(); }

  ITrustedSynchronizerComponent* Synchronizer() override { return mSynchronizer; }
  Common::EntityCreateMessage* SerializeStaticData() override;
  Common::IChangeableComponentManagerEx* ChangeableComponents() const override;
  void Tick() override;
  void FinalizeChunk() override;
  void MarkForDestroy() override;

  ITrajectory* Trajectory() const { return mTrajectory; }
  static Geom2d::Rotation TangentToRotation(Geom2d::Vector tangent);

 protected:
  void Collect() override;

 private:
  TrustedDispatchSynchronizerComponent* mSynchronizer = nullptr;
  ITrajectory* mTrajectory = nullptr;
};

}  // namespace Shared::Battle::Trusted
