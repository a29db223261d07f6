/*
 * Binds replicated unit and dispatch data to the interfaces the client world calls. A repository's
 * Construct(id) wraps data from its source in a UnitImpl or DispatchImpl, and EntityAdded and
 * EntityBeforeRemove pass the base repository's notices on to public events. From then on the
 * wrapper reads the data through Data() and keeps client-only state beside it, such as times,
 * interpolation and subscriptions. New trusted data is signalled by DataUpdated(), which leads to
 * OnDataUpdated(). The repositories never make data themselves, so it must be in the source before
 * an entity is constructed.
 */
#pragma once

// The client world's units and dispatches over the replicated data the
// trusted side sends, and the repositories that create, find and remove
// them. A client entity does not compute movement: its position comes from
// the world's interpolation (or, for the player's own predicted hero, from
// movement prediction).

#include <cstdint>
#include <functional>
#include <span>

#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/EntityRepository.h"
#include "battle/common/units/UnitData.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/battle/world/UserStrategy.h"
#include "core/LocalEvent.h"

namespace Client::Battle::Untrusted::EntityDomainImpl {

// Abstract base of the client units: StrategyComponent() is left to the derived class, which owns
// the choice of the concrete strategy type. The world pointer and the components are plain
// pointers that start as null, so code running early in construction must not count on them.
class UnitImpl : public Common::UnitWrapper, public virtual IUnitImpl {
 public:
  // Builds the prediction of an own hero only when it is needed.
  using PredictionConstruction = std::function<IPredictionComponent*()>;

  ~UnitImpl() override;

  Common::UnitData* BaseUnit() const override { return Data(); }
  IUntrustedWorld* World() const { return mWorld; }
  Common::WorldType InWorld() const override { return Common::WorldType::Untrusted; }
  Geom2d::Vector Position() const override;
  Geom2d::Rotation Direction() const override;
  void GetPositionDirection(Geom2d::Vector& position, Geom2d::Rotation& direction) const override;
  Shared::Battle::UnitMovementType MovementType() const override { return Shared::Battle::UnitMovementType::Free; }
  TimeSpan CurrentIdlePeriod() const override;
  bool IsReadyToDestroy() const override;
  void Destroy() override;

  void PrepareInterpolation() override;
  // Advances only the visual clock and leaves mUpdateTime as it was. Two calls with 0.05 each move
  // LastVisualTime() on by 0.1, while UpdateTime() still returns the same value.
  void BurnTime(DeltaTime deltaTime) override { mVisualTime += deltaTime; }
  void ProcessStrategy(bool paused, ICommandWriter& cmdAccumulator) override;
  // The interface's entry point only forwards; a derived unit that has to react to new data
  // overrides OnDataUpdated() instead.
  void DataUpdated() override { OnDataUpdated(); }
  IInterpolatedPosition* Interpolation() const override { return mInterpolatedPositionProvider; }
  // The qualified name matters: a plain ChangeableComponents() would find this override again and
  // recurse without end.
  Common::IChangeableComponentManagerEx* ChangeableComponents() const override {
    return Common::UnitWrapper::ChangeableComponents();
  }
  // Pure here, so it must not be called while UnitImpl's own constructor or destructor runs, when
  // the derived override is not in effect.
  virtual UserStrategyComponent* StrategyComponent() const = 0;
  virtual void OnDataUpdated();

  bool HasPredictionComponent() const { return mPredictionComponent != nullptr; }
  IBehaviourComponent* Behaviour() const { return mBehaviour; }
  Time LastVisualTime() const { return mVisualTime; }
  Time UpdateTime() const { return mUpdateTime; }

 protected:
  UnitImpl(Common::UnitData* baseUnit, IUntrustedWorld* world);
  // A step apart from the constructor, so that a derived constructor can call it from its body,
  // where virtual calls already reach that class's overrides. The prediction comes as a callable,
  // not as a finished object, so an unused one costs nothing.
  void PostConstruct(const PredictionConstruction& predictionConstruction);

 private:
  void OnDieRevive(bool isAlive);

  IPredictionComponent* mPredictionComponent = nullptr;
  IBehaviourComponent* mBehaviour = nullptr;
  IInterpolatedPosition* mInterpolatedPositionProvider = nullptr;
  IUntrustedWorld* mWorld = nullptr;
  Time mVisualTime;
  Time mUpdateTime;
  // When the position component last took trusted data: a unit updated
  // without a move in the newest tick closes its movement chunk too.
  Time mPositionUpdateTime;
  Common::UnitHealthComponent* mHealth = nullptr;
  uint64_t mDieReviveSubscription = 0;
  uint64_t mChunkAppliedSubscription = 0;
  uint64_t mPositionSubscription = 0;
};

}  // namespace Client::Battle::Untrusted::EntityDomainImpl

namespace Client::Battle::Untrusted {

// The game's client unit: it carries the user strategy component.
class UnitImplYal final : public EntityDomainImpl::UnitImpl, public IUnitImplYal {
 public:
  // Builds an own hero's prediction; movement prediction fills it, until
  // then no unit is predicted.
  using PredictionFactory = std::function<IPredictionComponent*(IUntrustedWorld& world, Common::UnitData& unit)>;
  // Static, so a single factory serves every world in the process; the world and the unit it
  // should build for arrive as arguments of each call.
  static void SetPredictionFactory(PredictionFactory factory);
  static bool HasPredictionFactory();

  UnitImplYal(Common::UnitData* baseUnit, IUntrustedWorld* world);
  ~UnitImplYal() override;

  // This and Strategies() return the same component under two types, one for the shared unit code
  // and one for users of IUnitImplYal. Both give null until mStrategies is set.
  EntityDomainImpl::UserStrategyComponent* StrategyComponent() const override { return mStrategies; }
  IUserStrategyComponentYal* Strategies() const override { return mStrategies; }
  void OnDestroying() override;
  void Destroy() override;
  // A flip-locked unit only faces the side it started on.
  bool IsInArc(Geom2d::Vector directionToTarget) const override;

 private:
  // Takes no arguments, so it can be wrapped as the PredictionConstruction that PostConstruct
  // expects.
  IPredictionComponent* ConstructPrediction();

  EntityDomainImpl::UserStrategyComponentYal* mStrategies = nullptr;
};

}  // namespace Client::Battle::Untrusted

namespace Client::Battle::Untrusted::EntityDomainImpl {

// Built in two steps, unlike a unit: the constructor takes no arguments, and InitConstruct brings
// the data and the world. Until then World() returns null.
class DispatchImpl final : public Common::DispatchWrapper, public IDispatchImpl {
 public:
  DispatchImpl();
  ~DispatchImpl() override;

  // The entry the dispatch repository uses; it takes both arguments of InitConstruct, so callers
  // need not run the two steps themselves.
  static DispatchImpl* Construct(Common::DispatchData* data, IUntrustedWorld* world);
  void InitConstruct(Common::DispatchData* data, IUntrustedWorld* world);

  Common::DispatchData* BaseDispatch() const override { return Data(); }
  Common::WorldType InWorld() const override { return Common::WorldType::Untrusted; }
  bool IsReadyToDestroy() const override;
  float Progress() const override;
  float ProgressSpeed() const override;
  void Clear() override;
  void Destroy() override;

  void PrepareInterpolation() override;
  void DataUpdated() override { OnDataUpdated(); }
  void OnDataUpdated();
  IInterpolatedPosition* Interpolation() const override { return mInterpolatedPositionProvider; }
  // Qualified for the same reason as in UnitImpl: the unqualified name would call this override
  // again.
  Common::IChangeableComponentManagerEx* ChangeableComponents() const override {
    return Common::DispatchWrapper::ChangeableComponents();
  }
  IUntrustedWorld* World() const { return mWorld; }
  Time UpdateTime() const { return mUpdateTime; }

 protected:
  void Collect() override;

 private:
  // Has no default value, unlike the world pointer below, so the constructor has to set it before
  // Interpolation() can be read.
  InterpolatedPositionProvider* mInterpolatedPositionProvider;
  IUntrustedWorld* mWorld = nullptr;
  Time mUpdateTime;
  Time mPositionUpdateTime;
  uint64_t mPositionSubscription = 0;
};

// The client units over the shared source's data.
template <class TIUnitImpl>
class UnitRepository
    : public Common::EntityRepository<Shared::Battle::IUnit, Common::IUnitData, Common::UnitData, IUnitImpl>,
      public IUnitRepository {
 public:
  using Base = Common::EntityRepository<Shared::Battle::IUnit, Common::IUnitData, Common::UnitData, IUnitImpl>;
  using AddedEvent = Shared::LocalEvent<TIUnitImpl*>;
  using BeforeRemoveEvent = Shared::LocalEvent<TIUnitImpl*, bool>;

  // mInterfaces receives *this before the repository is fully built, which works because AsUnits
  // only stores the reference and calls nothing on it.
  UnitRepository(IUntrustedWorld& world, typename Base::Source& baseRepository)
      : Base(baseRepository), mWorld(world), mInterfaces(*this) {}

  // These overrides join two bases: IUnitRepository declares the calls and the entity repository
  // implements them. Each names Base explicitly, since the bare name would resolve to the override
  // itself.
  void ClearAll() override { Base::ClearAll(); }
  void ClearDestroyed(bool removeSource) override { Base::ClearDestroyed(removeSource); }
  int32_t Count() const override { return Base::Count(); }
  std::span<IUnitImpl* const> All() const override { return Base::All(); }
  IUnitImpl* Find(EntityId id) const override { return Base::Find(id); }
  const Common::IEntityEnumerator<Shared::Battle::IUnit>& Interfaces() const override { return mInterfaces; }
  // Callers must expect null; the creation message checks for it before it announces the unit.
  IUnitImpl* Construct(EntityId id) override { return Base::DoConstruct(id); }

  AddedEvent OnAdded;
  BeforeRemoveEvent OnBeforeRemove;

 protected:
  IUntrustedWorld& World() const { return mWorld; }
  // A unit that is not a TIUnitImpl raises no event and no error, so listeners can use the typed
  // pointer without a check.
  void EntityAdded(IUnitImpl* entity) override {
    if (auto* typed = dynamic_cast<TIUnitImpl*>(entity)) OnAdded.Invoke(typed);
  }
  // Uses the same cast as EntityAdded, so a unit that was not announced on arrival is not
  // announced on removal either. The notifyChanged flag goes to the listeners unchanged.
  void EntityBeforeRemove(IUnitImpl* entity, bool notifyChanged) override {
    if (auto* typed = dynamic_cast<TIUnitImpl*>(entity)) OnBeforeRemove.Invoke(typed, notifyChanged);
  }
  // The client never makes unit data itself.
  Common::UnitData* ConstructBaseEntity(EntityId) override { return nullptr; }

 private:
  // Shows the same units as plain IUnit pointers. The repository's own All() already returns a
  // span of IUnitImpl pointers, and a span of one pointer type cannot stand in for a span of
  // another. It keeps no list of its own and asks the owner on each call, so it cannot go stale.
  class AsUnits final : public Common::IEntityEnumerator<Shared::Battle::IUnit> {
   public:
    explicit AsUnits(UnitRepository& owner) : mOwner(owner) {}
    std::span<Shared::Battle::IUnit* const> All() const override { return mOwner.AllEntities(); }
    Shared::Battle::IUnit* Find(EntityId id) const override { return mOwner.Base::Find(id); }

   private:
    UnitRepository& mOwner;
  };

  IUntrustedWorld& mWorld;
  // Refers back to this very repository, so a copied or moved repository would carry a view of the
  // old one.
  AsUnits mInterfaces;
};

}  // namespace Client::Battle::Untrusted::EntityDomainImpl

namespace Client::Battle::Untrusted {

// Fixes the typed events to IUnitImplYal and supplies the one step the template leaves open,
// building the wrapper for given data.
class UnitRepositoryYal final : public EntityDomainImpl::UnitRepository<IUnitImplYal> {
 public:
  using UnitRepository::UnitRepository;

 protected:
  IUnitImpl* ConstructEntityImpl(Common::UnitData* baseEntity) override;
};

}  // namespace Client::Battle::Untrusted

namespace Client::Battle::Untrusted::EntityDomainImpl {

// Does for dispatches what UnitRepository does for units, but needs no type parameter because
// DispatchImpl is the only class it builds.
class DispatchRepository final
    : public Common::EntityRepository<Shared::Battle::IDispatch, Common::IDispatchData, Common::DispatchData,
                                      IDispatchImpl>,
      public IDispatchRepository {
 public:
  using Base = Common::EntityRepository<Shared::Battle::IDispatch, Common::IDispatchData, Common::DispatchData,
                                        IDispatchImpl>;
  using AddedEvent = Shared::LocalEvent<IDispatchImpl*>;
  using BeforeRemoveEvent = Shared::LocalEvent<IDispatchImpl*, bool>;

  DispatchRepository(IUntrustedWorld& world, Base::Source& baseRepository)
      : Base(baseRepository), mWorld(world), mInterfaces(*this) {}

  void ClearAll() override { Base::ClearAll(); }
  void ClearDestroyed(bool removeSource) override { Base::ClearDestroyed(removeSource); }
  int32_t Count() const override { return Base::Count(); }
  std::span<IDispatchImpl* const> All() const override { return Base::All(); }
  IDispatchImpl* Find(EntityId id) const override { return Base::Find(id); }
  const Common::IEntityEnumerator<Shared::Battle::IDispatch>& Interfaces() const override { return mInterfaces; }
  IDispatchImpl* Construct(EntityId id) override { return Base::DoConstruct(id); }

  AddedEvent OnAdded;
  BeforeRemoveEvent OnBeforeRemove;

 protected:
  // No cast or filter here, in contrast to units: each dispatch reported by the base raises the
  // event.
  void EntityAdded(IDispatchImpl* entity) override { OnAdded.Invoke(entity); }
  void EntityBeforeRemove(IDispatchImpl* entity, bool notifyChanged) override {
    OnBeforeRemove.Invoke(entity, notifyChanged);
  }
  // As with units, the creation message fills the source first.
  Common::DispatchData* ConstructBaseEntity(EntityId) override { return nullptr; }
  // Hands on the address of the world reference, so the world has to outlive the dispatches made
  // here.
  IDispatchImpl* ConstructEntityImpl(Common::DispatchData* baseEntity) override {
    return DispatchImpl::Construct(baseEntity, &mWorld);
  }

 private:
  // The dispatch counterpart of AsUnits, likewise a live view without storage.
  class AsDispatches final : public Common::IEntityEnumerator<Shared::Battle::IDispatch> {
   public:
    explicit AsDispatches(DispatchRepository& owner) : mOwner(owner) {}
    std::span<Shared::Battle::IDispatch* const> All() const override { return mOwner.AllEntities(); }
    Shared::Battle::IDispatch* Find(EntityId id) const override { return mOwner.Base::Find(id); }

   private:
    DispatchRepository& mOwner;
  };

  IUntrustedWorld& mWorld;
  AsDispatches mInterfaces;
};

}  // namespace Client::Battle::Untrusted::EntityDomainImpl
