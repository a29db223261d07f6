#pragma once

// Between the client world's units and the player's input: the client
// strategy base, the user strategy component of every client unit (which
// attaches the unit's human input while this client steers the unit), the
// player's controllable unit set, and the client target selector of one
// input button.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "battle/common/entities/EntityData.h"
#include "battle/common/targeting/TargetSelectors.h"
#include "battle/common/tick/BattleTick.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/LocalEvent.h"

namespace Client::Battle {

enum class JoystickButtonType : int32_t {
  NONE = -1, ATTACK = 0, BUTTON_1 = 1, BUTTON_2 = 2, BUTTON_3 = 3, BUTTON_4 = 4, BUTTON_5 = 5, BUTTON_6 = 6,
  SUMMON_PW = 7, SPECIAL = 8, MOVE = 9, TAP = 10, JUMP = 11, BUTTON_7 = 12, BUTTON_8 = 13, BUTTON_9 = 14,
  BUTTON_10 = 15, _COUNT = 16,
};

// The values of the last aim (all zero after a rejected one).
class ITargetSelector {
 public:
  virtual ~ITargetSelector() = default;
  virtual Geom2d::Vector LocalPosition() const = 0;
  virtual Geom2d::Vector Direction() const = 0;
  virtual const Common::ITargetSelectorData* Data() const = 0;
};

// The HUD's side of human input.
class ITargetListener {
 public:
  virtual ~ITargetListener() = default;
  // The units target searches walk.
  virtual std::span<Shared::Battle::IUnit* const> Units() const = 0;
  virtual void TargetToAttackChanged(Shared::Battle::IUnit* target) = 0;
  virtual void OnAbilityAim(const Common::IAbilitySlotInfo* slotInfo) = 0;
  virtual void OnAbilityShot() = 0;
  // The camera may veto movement towards a screen edge.
  virtual Geom2d::Vector ClampInputByCamera(Geom2d::Vector rawInput) = 0;
};

}  // namespace Client::Battle

namespace Client::Battle::Untrusted {

// Every client unit strategy: writes the unit's commands of a tick.
class Strategy : public Common::Strategy {
 public:
  virtual void ProcessStep(Shared::Battle::IWorld& world, ICommandWriter& commandSet) = 0;
};

struct Strategies {
  // Writes nothing.
  class NOP final : public Strategy {
   public:
    void ProcessStep(Shared::Battle::IWorld&, ICommandWriter&) override {}
  };
};

class IUserStrategyComponent {
 public:
  virtual ~IUserStrategyComponent() = default;
  virtual bool HasUserControl() const = 0;
  virtual Shared::LocalEvent<>::Subscription SubscribeActiveStrategyChanged(Shared::LocalEvent<>::Handler handler) = 0;
  virtual bool UnsubscribeActiveStrategyChanged(Shared::LocalEvent<>::Subscription subscription) = 0;
};

class IUserStrategyComponentYal : public virtual IUserStrategyComponent {
 public:
  using UnitEvent = Shared::LocalEvent<IUnitImplYal*>;
  virtual IUserInputHandler* InputHandler() const = 0;
  virtual UnitEvent::Subscription SubscribeActiveStrategyChangedFor(UnitEvent::Handler handler) = 0;
  virtual bool UnsubscribeActiveStrategyChangedFor(UnitEvent::Subscription subscription) = 0;
};

}  // namespace Client::Battle::Untrusted

namespace Client::Battle::Untrusted::EntityDomainImpl {

// Decides from the unit's control record whether this client steers the
// unit, attaches the unit's human input while it does, and ticks the
// strategy once per client logic tick.
class UserStrategyComponent
    : public Common::BaseStrategyComponent<Strategy, Common::IUnitData, Shared::Battle::IUnit>,
      public virtual IUserStrategyComponent,
      public Common::IEventListener<Common::IUnitControlComponent> {
 public:
  // Registers as the control component's change listener and follows the
  // unit's ability set.
  void Init(IUnitImpl* owner, Common::UnitControlComponent* unitController, IUntrustedWorld* world);
  void DeInit() override;
  // Drops the strategy (detached).
  virtual void Free();

  void RefreshComponent(Common::IUnitControlComponent* unitController) override;
  // The strategy's new tick and, unless paused, its step; false without a
  // strategy or while paused.
  bool Tick(bool paused, ICommandWriter& cmdSet);
  virtual void OnAcitveStrategyChanged();
  bool HasStrategy() const { return Strategy() != nullptr; }
  virtual Untrusted::Strategy* InitHumanInput() = 0;

  Shared::LocalEvent<>::Subscription SubscribeActiveStrategyChanged(Shared::LocalEvent<>::Handler handler) override {
    return mActiveStrategyChanged.Add(std::move(handler));
  }
  bool UnsubscribeActiveStrategyChanged(Shared::LocalEvent<>::Subscription subscription) override {
    return mActiveStrategyChanged.Remove(subscription);
  }

 protected:
  IUnitImpl* mOwner = nullptr;
  IUntrustedWorld* mWorld = nullptr;

 private:
  void Unsubscribe();

  Shared::LocalEvent<> mActiveStrategyChanged;
  Common::UnitControlComponent* mController = nullptr;
  Shared::LocalEvent<>::Subscription mAbilitySubscription = 0;
};

class UserStrategyComponentYal final : public UserStrategyComponent, public IUserStrategyComponentYal {
 public:
  // Makes the human input of a unit; the next issue's player input fills
  // it, until then no unit comes under this client's steering.
  using HumanInputFactory = std::function<std::unique_ptr<Untrusted::Strategy>(IUntrustedWorld& world)>;
  static void SetHumanInputFactory(HumanInputFactory factory);
  static bool HasHumanInputFactory();

  static UserStrategyComponentYal* Construct(IUnitImplYal* owner, Common::UnitControlComponent* unitController,
                                             IUntrustedWorld* world);
  void Init(IUnitImplYal* owner, Common::UnitControlComponent* unitController, IUntrustedWorld* world);
  void DeInit() override;
  void Free() override;
  void OnAcitveStrategyChanged() override;
  // The unit's one human input, made on first use and kept.
  Untrusted::Strategy* InitHumanInput() override;
  IUserInputHandler* InputHandler() const override;
  bool HasUserControl() const override { return InputHandler() != nullptr; }

  UnitEvent::Subscription SubscribeActiveStrategyChangedFor(UnitEvent::Handler handler) override {
    return mActiveStrategyChangedFor.Add(std::move(handler));
  }
  bool UnsubscribeActiveStrategyChangedFor(UnitEvent::Subscription subscription) override {
    return mActiveStrategyChangedFor.Remove(subscription);
  }
  Shared::LocalEvent<>::Subscription SubscribeActiveStrategyChanged(Shared::LocalEvent<>::Handler handler) override {
    return UserStrategyComponent::SubscribeActiveStrategyChanged(std::move(handler));
  }
  bool UnsubscribeActiveStrategyChanged(Shared::LocalEvent<>::Subscription subscription) override {
    return UserStrategyComponent::UnsubscribeActiveStrategyChanged(subscription);
  }

 private:
  IUnitImplYal* mOwnerYal = nullptr;
  std::unique_ptr<Untrusted::Strategy> mHumanInput;
  UnitEvent mActiveStrategyChangedFor;
};

}  // namespace Client::Battle::Untrusted::EntityDomainImpl

namespace Client::Battle::Untrusted {

// The heroes the player may switch between, with the indices of the
// active and of the controlled one (-1: none; the controlled one is -1 or
// the active one).
class ControllableUnitSet {
 public:
  ControllableUnitSet(IUntrustedWorld& world, IBattleEventListener& listener)
      : mWorld(world), mBattleEventListener(listener) {}

  void UpdateUnitStates(std::span<const EntityId> unitsSet);
  IUnitImpl* ActiveUnit() const { return At(mActiveUnit); }
  IUnitImpl* ControlledUnit() const { return At(mControlledUnit); }
  EntityId ActiveUnitId() const;
  EntityId ControlledUnitId() const;
  void UpdateActiveUnit(int32_t id);
  void UpdateControlledUnit(int32_t id);
  int32_t ActiveIndex() const { return mActiveUnit; }
  int32_t ControlledIndex() const { return mControlledUnit; }
  std::span<IUnitImpl* const> Units() const { return mUnits; }

 private:
  IUnitImpl* At(int32_t index) const {
    return index >= 0 && size_t(index) < mUnits.size() ? mUnits[size_t(index)] : nullptr;
  }
  void Notify(IUnitImpl* prevActiveUnit);

  std::vector<IUnitImpl*> mUnits;
  std::vector<EntityId> mIds;
  int32_t mActiveUnit = -1;
  int32_t mControlledUnit = -1;
  IUntrustedWorld& mWorld;
  IBattleEventListener& mBattleEventListener;
};

// One input button's aim: the ability's targeting rules turned into a
// target from a stick direction or a chosen unit.
class TargetSelector final : public ITargetSelector {
 public:
  TargetSelector(JoystickButtonType btn, const Common::ITargetSelectorData* data) { UpdateTargetSelector(btn, data); }

  // Whether the data differs from the held one; a different object is
  // taken over (and the aim reset) even when it is equal.
  bool UpdateTargetSelector(JoystickButtonType btn, const Common::ITargetSelectorData* data);
  Common::UniversalTarget AimFromJoystickData(const Shared::Battle::IWorld& world,
                                              const Shared::Battle::IUnit* controlledUnit, float power,
                                              Geom2d::Vector direction, bool silent);
  Common::UniversalTarget AimToUnit(const Shared::Battle::IWorld& world, const Shared::Battle::IUnit* controlledUnit,
                                    const Shared::Battle::IUnit* targetUnit, bool silent);
  bool IsTargetValid(const Common::UniversalTarget& target) const;

  Geom2d::Vector LocalPosition() const override { return mTargetSelectorParams.LocalPosition; }
  Geom2d::Vector Direction() const override { return mTargetSelectorParams.Direction; }
  const Common::ITargetSelectorData* Data() const override { return mTargetSelectorData; }
  const Common::TargetSelectorParams& Params() const { return mTargetSelectorParams; }

 private:
  const Common::ITargetSelectorData* mTargetSelectorData = nullptr;
  std::optional<Common::TargetSelectorProcessor> mTargetSelectorLogic;
  Common::TargetSelectorParams mTargetSelectorParams;
};

}  // namespace Client::Battle::Untrusted
