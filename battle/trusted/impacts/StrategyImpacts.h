#pragma once

// The logic impact that forces a strategy on a unit while it lasts (charm,
// panic, fear, taunt, a scenario's custom strategy), with an optional speed
// modifier under the same id. The strategy is shared with whoever made it:
// it lives while the impact or its maker still refers to it.

#include <memory>

#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/TrustedEntities.h"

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
  float SpeedModifier() const { return mSpeedModifier; }

 protected:
  void Collect() override;

 private:
  std::shared_ptr<Strategy> mStrategy;
  float mSpeedModifier = 0.0f;
};

}  // namespace Shared::Battle::Trusted
