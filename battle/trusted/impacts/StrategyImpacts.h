#pragma once

// The logic impact that forces a strategy on a unit while it lasts (charm,
// panic, fear, taunt, a scenario's custom strategy), with an optional speed
// modifier under the same id. The strategy is shared with whoever made it:
// it lives while the impact or its maker still refers to it. A charm,
// fear, taunt or panic travels as what its strategy is made of (the
// controller, distances, the panic's zone), and so does a scenario's custom
// strategy (its kind, template and AI configuration); a peer that reads one
// makes its own strategy of them.

#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/impacts/Impact.h"

namespace Shared::Battle::Trusted {

class BehaviourImpact final : public LogicImpact {
 public:
  BehaviourImpact() = default;
  // From the battle thread's pool; the owner may be null.
  static BehaviourImpact* Construct(ImpactType impactType, Common::EntityId casterId, ITrustedUnit* target,
                                    std::shared_ptr<Strategy> strategy, float speedModifier,
                                    ILogicImpactOwner* owner);
  void ConstructInternal(ImpactType impactType, Common::EntityId casterId, ITrustedUnit* target,
                         std::shared_ptr<Strategy> strategy, float speedModifier, ILogicImpactOwner* owner);

  // Pushes the strategy on the target's stack (and the speed modifier when
  // not 0) under this impact's id.
  void Apply() override;

  Strategy* ForcedStrategy() const { return mStrategy.get(); }
  // What a custom strategy is made of, for a peer that makes its own: set
  // by its maker (a scenario) after Construct; the configuration may be null.
  void DescribeCustom(Common::StrategyType strategyType, int32_t templateId,
                      std::unique_ptr<Common::AiConfiguration> configuration);
  float SpeedModifier() const { return mSpeedModifier; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Makes the strategy of what was read: refused (no target) for another
  // kind or a value that is not finite.
  bool ConstructPostDeserialize(IServerWorld& world) override;

 protected:
  void Collect() override;

 private:
  // What a forced behaviour's strategy is made of.
  struct Description {
    int32_t ControllerId = -1;
    float Distance = 0.0f;
    bool IgnoreUnitSize = false;
    Geom2d::Vector Origin;
    float MovingZoneRadius = 0.0f;
    float StepDistance = 0.0f;
    Common::StrategyType StrategyType = Common::StrategyType::Undefined;
    int32_t TemplateId = 0;
  };
  void Describe();
  // A custom strategy of the description for the target; null for a kind
  // no peer makes so, or without the AI a template needs.
  std::shared_ptr<Strategy> MakeCustom(IServerWorld& world) const;

  std::shared_ptr<Strategy> mStrategy;
  float mSpeedModifier = 0.0f;
  Description mDescription;
  std::unique_ptr<Common::AiConfiguration> mConfiguration;
};

class BehaviourStrategy;
class ExpressionCalculator;

// The impact node that forces a strategy on its target while it runs; the
// charm, fear, taunt and panic nodes derive from it and hand it a fresh
// strategy at each start. A strategy that gives up ends the whole status.
class Behaviour : public ContinuousImpact {
 public:
  void InitConstruct(const Common::BehaviourStrategySData* staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Stop(Time time) override;
  // True while the strategy runs (an asked one: while the owner holds its
  // impact); otherwise the status is cancelled.
  bool Update() override;

  // The unit that imposes the behaviour, or null.
  IUnitImpl* Controller() const;
  BehaviourStrategy* CurrentStrategy() const { return mStrategy.get(); }

 protected:
  Behaviour() = default;
  // From a derived node's Start, after the base accepted it.
  void CreateAndApplyLogicImpact(ImpactType impactType, std::shared_ptr<BehaviourStrategy> strategy);
  void Collect() override;

 private:
  ExpressionCalculator* mExpression = nullptr;
  IUnitProvider* mController = nullptr;
  std::shared_ptr<BehaviourStrategy> mStrategy;
  // The logic impact was asked of the target's owner, whose strategy runs
  // there: its end there tells that the strategy gave up.
  bool mAsked = false;
};

}  // namespace Shared::Battle::Trusted
