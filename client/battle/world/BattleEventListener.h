#pragma once

// How the client battle world tells the rest of the client what happens:
// the one listener interface (entities and their component changes, time
// scale, statistics, respawn times, controllable units, blueprint events),
// the listener that ignores everything, the entity event listener that
// turns each changed component into the matching listener call, and the
// battle handles a battle driver offers its nest with their forwarding
// base.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <typeindex>

#include "battle/common/data/EntityIds.h"
#include "battle/common/debug/IDashboard.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/entities/IEntityModel.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/units/UnitData.h"
#include "core/time/Time.h"

namespace Shared::Protocol {
class BattleDescription;
}

namespace Client::Battle::Untrusted {
class IInterpolatedPosition;
class IUntrustedWorldCtl;
class IUntrustedUnit;
class IUntrustedDispatch;
}  // namespace Client::Battle::Untrusted

namespace Client::Battle {

namespace Common = Shared::Battle::Common;
using Common::EntityId;
using Common::PlayerRole;

class ITargetListener;

// The steering of a unit by the player (the human input strategy), as the
// HUD drives it.
class IUserInputHandler {
 public:
  virtual ~IUserInputHandler() = default;
  virtual void SetJumpEnabled(bool value) = 0;
  // The next logic tick sends one weapon change.
  virtual void SwitchWeapon() = 0;
  // None allowed: no target candidates and no notifications then.
  virtual void SetTargetListener(ITargetListener* targetListener) = 0;
  virtual void SetAttackSlot(Common::AbilitySlotId slotId) = 0;
};

class IBlueprintViewer;

// A blueprint message as the view gets it; valid only during the call.
class IBluePrintMessageWrapperBase {
 public:
  virtual ~IBluePrintMessageWrapperBase() = default;
  // The trusted blueprint's type.
  virtual std::type_index BlueprintType() const = 0;
  virtual const Common::BlueprintMessage& BlueprintData() const = 0;
  // What the view does with it.
  virtual void Process(IBlueprintViewer& viewer) = 0;
};

template <class TBlueprint>
class IBluePrintMessageWrapper : public virtual IBluePrintMessageWrapperBase {
 public:
  virtual const TBlueprint& Blueprint() const = 0;
};

class IBattleEventListener {
 public:
  virtual ~IBattleEventListener() = default;
  virtual void ConnectToBattle(Untrusted::IUntrustedWorldCtl& world) = 0;
  virtual void OnUpdateStatistics(Common::StatisticsSummary& statistics) = 0;
  virtual void UpdateControlledUnitSet(std::span<const EntityId> unitSet) = 0;
  virtual void ChangeControlledUnit(EntityId controlledUnit) = 0;
  virtual void OnTimeScaleChanged(float timeScale) = 0;
  virtual void AddUnit(Untrusted::IUntrustedUnit& unit) = 0;
  virtual void RemoveUnit(EntityId id) = 0;
  virtual void AddVisualObject(Shared::Battle::IUnit& unit, const Common::IVisualObject& visual) = 0;
  virtual void UpdateVisualObject(Shared::Battle::IUnit& unit, const Common::IVisualObject& visual) = 0;
  virtual void RemoveVisualObject(Shared::Battle::IUnit& unit, Common::VisualObjectId id) = 0;
  virtual void AddDispatch(Untrusted::IUntrustedDispatch& dispatch) = 0;
  virtual void RemoveDispatch(EntityId id) = 0;
  virtual void ExecuteBlueprint(IBluePrintMessageWrapperBase& blueprint) = 0;
  virtual void RefreshEntityCoreState(Shared::Battle::IEntity& entity, bool readyForDestroy) = 0;
  virtual void RefreshAbilitySet(Shared::Battle::IUnit& unit, Common::IAbilitySetComponent& component) = 0;
  virtual void RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                                       Common::IDispatchProgressComponent& component) = 0;
  virtual void RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, Common::IDispatchOriginComponent& component) = 0;
  virtual void RefreshPosition(Shared::Battle::IEntity& entity, Untrusted::IInterpolatedPosition* interpolator) = 0;
  virtual void RefreshHealth(Shared::Battle::IUnit& unit, Common::IUnitHealthComponent& component) = 0;
  virtual void RefreshSpeed(Shared::Battle::IUnit& unit, Common::IUnitSpeedComponent& component) = 0;
  virtual void RefreshModel(Shared::Battle::IUnit& unit, Common::IUnitModelComponent& component) = 0;
  virtual void RefreshShape(Shared::Battle::IUnit& unit, Common::IUnitShapeComponent& component) = 0;
  virtual void RefreshAnimationState(Shared::Battle::IUnit& unit, Common::IUnitAnimationStateComponent& component) = 0;
  virtual void RefreshParamSet(Shared::Battle::IUnit& unit, Common::IUnitParamSetComponent& component) = 0;
  virtual void RefreshClassType(Shared::Battle::IUnit& unit, Common::IUnitClassTypeComponent& component) = 0;
  virtual void RefreshTower(Shared::Battle::IUnit& tower, Common::IAggroComponent& component) = 0;
  virtual void RefreshResources(Shared::Battle::IUnit& unit, Common::IUnitResourcesComponent& component) = 0;
  virtual void RefreshProgress(Shared::Battle::IUnit& unit, Common::IUnitProgressComponent& component) = 0;
  virtual void OnPreparedForBattle(const Shared::Protocol::BattleDescription& description) = 0;
  virtual void RefreshRespawnTimes(const Common::ISpawnTimes& times) = 0;
  virtual void UpdateUserInputHandler(IUserInputHandler* handler) = 0;
  virtual void RefreshSelectedActiveSlot(Shared::Battle::IUnit& unit,
                                         Common::IUnitSelectedActiveSlotComponent& component) = 0;
  virtual void PlayerDisconnected(PlayerRole role) = 0;
};

// The no-op bodies of every listener event, for a listener (or a view) that
// handles only some of them.
template <class Listener>
class IgnoringBattleEvents : public Listener {
 public:
  void ConnectToBattle(Untrusted::IUntrustedWorldCtl&) override {}
  void OnUpdateStatistics(Common::StatisticsSummary&) override {}
  void UpdateControlledUnitSet(std::span<const EntityId>) override {}
  void ChangeControlledUnit(EntityId) override {}
  void OnTimeScaleChanged(float) override {}
  void AddUnit(Untrusted::IUntrustedUnit&) override {}
  void RemoveUnit(EntityId) override {}
  void AddVisualObject(Shared::Battle::IUnit&, const Common::IVisualObject&) override {}
  void UpdateVisualObject(Shared::Battle::IUnit&, const Common::IVisualObject&) override {}
  void RemoveVisualObject(Shared::Battle::IUnit&, Common::VisualObjectId) override {}
  void AddDispatch(Untrusted::IUntrustedDispatch&) override {}
  void RemoveDispatch(EntityId) override {}
  void ExecuteBlueprint(IBluePrintMessageWrapperBase&) override {}
  void RefreshEntityCoreState(Shared::Battle::IEntity&, bool) override {}
  void RefreshAbilitySet(Shared::Battle::IUnit&, Common::IAbilitySetComponent&) override {}
  void RefreshDispatchProgress(Shared::Battle::IDispatch&, Common::IDispatchProgressComponent&) override {}
  void RefreshDispatchOrigin(Shared::Battle::IDispatch&, Common::IDispatchOriginComponent&) override {}
  void RefreshPosition(Shared::Battle::IEntity&, Untrusted::IInterpolatedPosition*) override {}
  void RefreshHealth(Shared::Battle::IUnit&, Common::IUnitHealthComponent&) override {}
  void RefreshSpeed(Shared::Battle::IUnit&, Common::IUnitSpeedComponent&) override {}
  void RefreshModel(Shared::Battle::IUnit&, Common::IUnitModelComponent&) override {}
  void RefreshShape(Shared::Battle::IUnit&, Common::IUnitShapeComponent&) override {}
  void RefreshAnimationState(Shared::Battle::IUnit&, Common::IUnitAnimationStateComponent&) override {}
  void RefreshParamSet(Shared::Battle::IUnit&, Common::IUnitParamSetComponent&) override {}
  void RefreshClassType(Shared::Battle::IUnit&, Common::IUnitClassTypeComponent&) override {}
  void RefreshTower(Shared::Battle::IUnit&, Common::IAggroComponent&) override {}
  void RefreshResources(Shared::Battle::IUnit&, Common::IUnitResourcesComponent&) override {}
  void RefreshProgress(Shared::Battle::IUnit&, Common::IUnitProgressComponent&) override {}
  void OnPreparedForBattle(const Shared::Protocol::BattleDescription&) override {}
  void RefreshRespawnTimes(const Common::ISpawnTimes&) override {}
  void UpdateUserInputHandler(IUserInputHandler*) override {}
  void RefreshSelectedActiveSlot(Shared::Battle::IUnit&, Common::IUnitSelectedActiveSlotComponent&) override {}
  void PlayerDisconnected(PlayerRole) override {}
};

// Ignores everything: a battle without a view.
class VoidBattleEventListener : public IgnoringBattleEvents<IBattleEventListener> {};

}  // namespace Client::Battle

namespace Client::Battle::Untrusted {

// Every client entity's component listener: each changed component becomes
// the listener call for it, with the client entity that owns it.
class UntrustedEntityEventListener final : public Common::IEntityEventListener {
 public:
  explicit UntrustedEntityEventListener(IBattleEventListener& battleEventListener)
      : mBattleEventListener(battleEventListener) {}

  void RefreshComponent(Common::IEntityCoreComponent* component) override;
  void RefreshComponent(Common::IUnitPositionComponent* component) override;
  void RefreshComponent(Common::IAbilitySetComponent* component) override;
  void RefreshComponent(Common::IDispatchPositionComponent* component) override;
  void RefreshComponent(Common::IDispatchProgressComponent* component) override;
  void RefreshComponent(Common::IDispatchOriginComponent* component) override;
  void RefreshComponent(Common::IVisualObjectSetComponent* component) override;
  void RefreshComponent(Common::IUnitHealthComponent* component) override;
  void RefreshComponent(Common::IUnitSpeedComponent* component) override;
  void RefreshComponent(Common::IUnitModelComponent* component) override;
  void RefreshComponent(Common::IUnitShapeComponent* component) override;
  void RefreshComponent(Common::IUnitAnimationStateComponent* component) override;
  void RefreshComponent(Common::IUnitParamSetComponent* component) override;
  void RefreshComponent(Common::IUnitClassTypeComponent* component) override;
  void RefreshComponent(Common::IAggroComponent* component) override;
  void RefreshComponent(Common::IUnitResourcesComponent* component) override;
  void RefreshComponent(Common::IUnitProgressComponent* component) override;
  void RefreshComponent(Common::IUnitControlComponent*) override {}
  void RefreshComponent(Common::IUnitSelectedActiveSlotComponent* component) override;
  void RefreshComponent(Common::IUnitInertialStateComponent*) override {}

 private:
  IBattleEventListener& mBattleEventListener;
};

}  // namespace Client::Battle::Untrusted

namespace Shared::Battle {

// What a battle driver offers its nest. The logic tick goes through
// IBattleLogic, which every implementation offers too.
class IClientBattle {
 public:
  virtual ~IClientBattle() = default;
  virtual Shared::Time Time() const = 0;
  virtual Shared::Time GameTime() const = 0;
  virtual Common::PlayerRole UserRole() const = 0;
  virtual void VisualTick(DeltaTime dTime) = 0;
  virtual void PushCheat(const std::string& cmd) = 0;
  virtual Common::IStatisticsSummary* StatisticsSummary() const = 0;
  // None installs a dashboard that ignores everything.
  virtual void SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) = 0;
};

class IBattle {
 public:
  virtual ~IBattle() = default;
  virtual bool IsFinished() const = 0;
  virtual void Destroy() = 0;
};

// Forwards every operation to the battle it wraps (and owns), which must
// be an IClientBattle, an IBattle and an IBattleLogic; drivers override
// single operations.
class BattleWrapper : public IClientBattle, public IBattle, public Common::IBattleLogic {
 public:
  BattleWrapper() = default;
  explicit BattleWrapper(std::unique_ptr<IClientBattle> battle) { SetBattle(std::move(battle)); }
  ~BattleWrapper() override = default;
  BattleWrapper(const BattleWrapper&) = delete;
  BattleWrapper& operator=(const BattleWrapper&) = delete;

  IClientBattle* Battle() const { return mBattle.get(); }
  // Shared::InvalidCastException for a battle that is not also an IBattle
  // and an IBattleLogic.
  void SetBattle(std::unique_ptr<IClientBattle> battle);

  Shared::Time Time() const override { return mBattle->Time(); }
  Shared::Time GameTime() const override { return mBattle->GameTime(); }
  Common::PlayerRole UserRole() const override { return mBattle->UserRole(); }
  void Tick(DeltaTime dTime) override { mLogic->Tick(dTime); }
  void VisualTick(DeltaTime dTime) override { mBattle->VisualTick(dTime); }
  void Destroy() override { mBattleHandle->Destroy(); }
  bool IsFinished() const override { return mBattleHandle->IsFinished(); }
  void PushCheat(const std::string& cmd) override { mBattle->PushCheat(cmd); }
  Common::IStatisticsSummary* StatisticsSummary() const override { return mBattle->StatisticsSummary(); }
  void SetDashboard(std::unique_ptr<Common::IDashboard> dashboard) override {
    mBattle->SetDashboard(std::move(dashboard));
  }

 private:
  std::unique_ptr<IClientBattle> mBattle;
  IBattle* mBattleHandle = nullptr;
  Common::IBattleLogic* mLogic = nullptr;
};

}  // namespace Shared::Battle
