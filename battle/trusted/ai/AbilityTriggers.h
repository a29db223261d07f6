#pragma once

// One ability trigger of a template as a tree element: every tick it
// checks its timing, the unit's and the slot's readiness and its kind's
// target test, aims from the unit's cast origin (optionally snapped to
// angle steps) and queues a cast, and a turn when asked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/trusted/ai/AiStrategy.h"

namespace Shared::Battle::Trusted::Ai {

using Common::AiTriggerAbilityData;

// Names the template and trigger an element belongs to in its error lines;
// the text is made only when a line is written.
class TriggerOwner {
 public:
  TriggerOwner(const char* text) : mText(text) {}
  TriggerOwner(const std::string& text) : mText(text) {}
  TriggerOwner(const Common::AiTemplateDescData& aiTemplate, size_t triggerIndex)
      : mTemplate(&aiTemplate), mTriggerIndex(triggerIndex) {}
  std::string Text() const;

 private:
  const Common::AiTemplateDescData* mTemplate = nullptr;
  size_t mTriggerIndex = 0;
  std::string mText;
};

class StrategyElementEventAbility : public StrategyElement {
 public:
  class PredicateUnitHp {
   public:
    PredicateUnitHp(float minHp, float maxHp) : minHpPercent(minHp), maxHpPercent(maxHp) {}
    bool Check(const Unit& unit, const StateUnit& unitState) const;
    float minHpPercent;
    float maxHpPercent;
  };
  class PredicateUnitDistance {
   public:
    PredicateUnitDistance(float minRange, float maxRange) : minRange2(minRange * minRange), maxRange2(maxRange * maxRange) {}
    bool Check(const StateUnit& selfState, const StateUnit& unitState) const;
    float minRange2;
    float maxRange2;
  };
  class PredicateUnitType {
   public:
    explicit PredicateUnitType(int32_t mask) : typeMask(mask) {}
    bool Check(const Unit& unit) const { return (typeMask & (1 << int32_t(unit.unitType))) != 0; }
    int32_t typeMask;
  };

  // `owner` names the template and trigger in error lines.
  StrategyElementEventAbility(const AiTriggerAbilityData& triggerData, const TriggerOwner& owner);

  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
  virtual bool CheckUse(EngineStrategyBlackboard& blackboard, int32_t selfIndex, World& world, StateWorld& state,
                        int32_t& targetIndex) = 0;
  bool FailedByLockFlip() const { return mFailedByLockFlip; }

  AbilitySlotId slotId;
  int32_t startCooldown;
  int32_t tryCastCooldown;
  bool needRotateToCastTarget;
  bool isLockedAngleAim;
  bool canFlip;
  float angleDegreesStep;
  float startAngleDegrees = 0;
  int32_t activationTime = -1;
  int32_t startDt = -1;

 protected:
  bool mFailedByLockFlip = false;

 private:
  TriggerOwner mOwner;
  bool mStageReported = false;
};

// Self and AutoAttack triggers: on the bot (health predicate) or, without
// one, along its start direction.
class StrategyElementAbilityToSelf final : public StrategyElementEventAbility {
 public:
  StrategyElementAbilityToSelf(const AiTriggerAbilityData& triggerData, const TriggerOwner& owner);
  bool CheckUse(EngineStrategyBlackboard& blackboard, int32_t selfIndex, World& world, StateWorld& state,
                int32_t& targetIndex) override;
  std::optional<PredicateUnitHp> predicateHp;
};

// CurrentTarget triggers: at the attack target.
class StrategyElementAbilityToTarget final : public StrategyElementEventAbility {
 public:
  StrategyElementAbilityToTarget(const AiTriggerAbilityData& triggerData, float maxRange, const TriggerOwner& owner);
  bool CheckUse(EngineStrategyBlackboard& blackboard, int32_t selfIndex, World& world, StateWorld& state,
                int32_t& targetIndex) override;
  PredicateUnitDistance predicateDist;
  PredicateUnitHp predicateHp;
  PredicateUnitType predicateType;
};

// Any triggers: when enough enemies pass the predicates.
class StrategyElementAbilityTargetsInRange final : public StrategyElementEventAbility {
 public:
  StrategyElementAbilityTargetsInRange(const AiTriggerAbilityData& triggerData, float maxRange, int32_t targetsCountValue,
                                       bool needRealTargetValue, const TriggerOwner& owner);
  bool CheckUse(EngineStrategyBlackboard& blackboard, int32_t selfIndex, World& world, StateWorld& state,
                int32_t& targetIndex) override;
  PredicateUnitDistance predicateDist;
  PredicateUnitHp predicateHp;
  PredicateUnitType predicateType;
  int32_t targetsCount;
  bool needRealTarget;
};

// The element of one trigger and its effective range; none (range 0) when
// the unit has no such active slot or it has no target selector.
std::unique_ptr<StrategyElementEventAbility> CreateEventAbility(const AiTriggerAbilityData& triggerData,
                                                                IUnitImpl* mControlledUnit, float& maxRange,
                                                                const TriggerOwner& owner);

}  // namespace Shared::Battle::Trusted::Ai
