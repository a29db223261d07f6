#pragma once

// The continuous impact nodes that keep one logic impact on their target
// while their holder runs them: crowd control, protection states,
// immunities, shields, a polymorph, a custom animation and the forced
// behaviours. The node holds no rule of its own: the logic impact carries
// the restriction and the unit's set decides whether it is admitted; a
// refused one still counts as a start.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/impacts/Impact.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/common/geometry/Vector.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;
class PolymorphImpact;

// --- restrictions and protection states without data ---------------------------------

class Stun final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Root final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Silence final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Disarm final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Stasis final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Knockup final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Hide final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Invisibility final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Invulnerability final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Unaffectable final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Uncontrollable final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Untargetable final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class CatchLethalDamage final : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

// --- nodes with data ------------------------------------------------------------------

// The unit takes another shape as soon as the rules let it: a polymorph
// blocked at its start is tried again at each update.
class Polymorph final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::PolymorphSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Start(Time time, DeltaTime lifeTime) override;
  bool Stop(Time time) override;
  bool Update() override;
  bool IsApplied() const { return mIsApplied; }

 protected:
  void Collect() override;

 private:
  void TryApply();
  // The logic impact not yet handed over.
  void DropPending();

  std::shared_ptr<const Common::PolymorphSData> mSData;
  bool mIsApplied = false;
  PolymorphImpact* mImpact = nullptr;
};

class Immunity final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::ImmunitySData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  // False without a list of impact types.
  bool Start(Time time, DeltaTime lifeTime) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::ImmunitySData> mSData;
};

// Ends its status once its block limit is spent.
class StatusImmunity final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::StatusImmunitySData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Start(Time time, DeltaTime lifeTime) override;
  void OnLogicImpactTerminated() override { TrySetNeedTerminate(); }

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::StatusImmunitySData> mSData;
};

// The amount comes from a formula at each start; a used-up shield ends its
// status.
class Shield final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::ShieldSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Start(Time time, DeltaTime lifeTime) override;
  void OnLogicImpactTerminated() override { TrySetNeedTerminate(); }
  float Value() const { return mValue; }

 protected:
  void Collect() override;

 private:
  ExpressionCalculator* mExpression = nullptr;
  float mValue = 0.0f;
};

// Plays even on an unaffectable target; animation 0 plays nothing.
class PlayAnimation final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::PlayAnimationSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Start(Time time, DeltaTime lifeTime) override;

 protected:
  void Collect() override;

 private:
  uint8_t mAnimation = 0;
};

// --- forced behaviours -------------------------------------------------------------------

// A behaviour towards or away from its controller.
class ControllerSlaveBehaviour : public Behaviour {
 public:
  void InitConstruct(std::shared_ptr<const Common::ControllerSlaveStrategySData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);

 protected:
  ControllerSlaveBehaviour() = default;
  void Collect() override;

  std::shared_ptr<const Common::ControllerSlaveStrategySData> mSData;
};

class Charm final : public ControllerSlaveBehaviour {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Fear final : public ControllerSlaveBehaviour {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

class Taunt final : public ControllerSlaveBehaviour {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
};

// Runs around a point fixed when the node is built.
class Panic final : public Behaviour {
 public:
  void InitConstruct(std::shared_ptr<const Common::PanicStrategySData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Start(Time time, DeltaTime lifeTime) override;
  Geom2d::Vector Origin() const { return mOrigin; }

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::PanicStrategySData> mSData;
  Geom2d::Vector mOrigin;
};

}  // namespace Shared::Battle::Trusted
