#pragma once

// The trusted owner of a unit's movement and attack speeds and of the
// external forces on it: bases from progress, modifiers from impacts,
// clamped results written into the shared speed component, and the summed
// displacement of the active forces for the free movement.

#include <cstdint>
#include <functional>

#include "battle/common/entities/Components.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/RpgParamHolders.h"
#include "core/LocalEvent.h"

namespace Shared::Battle::Trusted {

class TrustedUnitSpeedComponent final
    : public Common::ComponentWrapper<Common::UnitSpeedComponent, Common::IUnitData>,
      public ITrustedUnitParamsProvider,
      public ITrustedUnitSpeed,
      public IProgressClient {
 public:
  static constexpr float MIN_SPEED = 0.01f;
  static constexpr float MAX_ATTACK_SPEED = 2.5f;

  TrustedUnitSpeedComponent();
  static TrustedUnitSpeedComponent* Construct(Common::UnitSpeedComponent* unitSpeed);
  void Init(Common::UnitSpeedComponent* unitSpeed);

  void FillParameters(UnitParameterList& list) override;

  void SetSpeedModifier(ID<LogicImpact> impactId, float value) override {
    mMoveSpeedModifier.SetValue(impactId, value, true);
  }
  void SetAttackSpeedModifier(ID<LogicImpact> impactId, float value) override {
    mAttackSpeedParam.SetValue(impactId, value, true);
  }
  void SetForce(ID<LogicImpact> impactId, IForce* force) override { mForce.Push(impactId, force); }
  Geom2d::Vector GetForceDelta(IServerWorld& world, DeltaTime deltaTime, Geom2d::Vector position) override;
  bool HasActiveForces() const override { return mHasActiveForces; }
  float Speed() const override { return mCore != nullptr ? mCore->Speed() : 0.0f; }
  float BaseSpeed() const override { return mMoveSpeedModifier.Base(); }
  float AttackSpeed() const override { return mCore != nullptr ? mCore->AttackSpeed() : 0.0f; }
  uint64_t AddAttackSpeedNotifier(std::function<void()> handler) override {
    return mAttackSpeedNotifier.Add(std::move(handler));
  }
  void RemoveAttackSpeedNotifier(uint64_t subscription) override { mAttackSpeedNotifier.Remove(subscription); }

  // (base x 0.25 + buff) x 4 for the movement; the attack speed's value.
  void UpdateProgress(const ITrustedUnitProgress& progress) override;
  void DeInit() override;

 private:
  void UpdateMoveSpeed(float value);
  void UpdateAttackSpeed(float value);

  RpgParamHolderSingleMinMax mMoveSpeedModifier;
  RpgParamHolderSingle mAttackSpeedParam;
  UnitParameter<IForce*> mForce;
  bool mHasActiveForces = false;
  LocalEvent<> mAttackSpeedNotifier;
};

// Heals every damaged unit by its regeneration rate (percent of its maximum
// per pass), once per second of server time.
class HealthRegenerationSystem {
 public:
  static constexpr double TICK_DELAY = 1.0;

  void Tick(IServerWorld& world);
  double LastWorldSeconds = 0.0;
};

}  // namespace Shared::Battle::Trusted
