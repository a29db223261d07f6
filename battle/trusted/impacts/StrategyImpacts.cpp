#include "battle/trusted/impacts/StrategyImpacts.h"

#include <utility>

#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

BehaviourImpact* BehaviourImpact::Construct(ImpactType impactType, Common::EntityId casterId, ITrustedUnit* target,
                                            std::shared_ptr<Strategy> strategy, float speedModifier,
                                            ILogicImpactOwner* owner) {
  BehaviourImpact* impact = ObjectPool<BehaviourImpact>::Allocate();
  impact->ConstructInternal(impactType, casterId, target, std::move(strategy), speedModifier, owner);
  return impact;
}

void BehaviourImpact::ConstructInternal(ImpactType impactType, Common::EntityId casterId, ITrustedUnit* target,
                                        std::shared_ptr<Strategy> strategy, float speedModifier,
                                        ILogicImpactOwner* owner) {
  LogicImpact::ConstructInternal(impactType, casterId, target, owner);
  mStrategy = std::move(strategy);
  mSpeedModifier = speedModifier;
}

void BehaviourImpact::Apply() {
  ITrustedUnit* target = Target();
  if (target == nullptr) return;
  if (ITrustedStrategyComponent* component = target->TrustedStrategy()) {
    component->PushImpactStrategy(mStrategy.get(), Id());
  }
  if (mSpeedModifier != 0.0f) {
    if (ITrustedUnitSpeed* speed = target->TrustedUnitSpeed()) speed->SetSpeedModifier(Id(), mSpeedModifier);
  }
}

void BehaviourImpact::Collect() {
  LogicImpact::Collect();
  mStrategy.reset();
  mSpeedModifier = 0.0f;
}

}  // namespace Shared::Battle::Trusted
