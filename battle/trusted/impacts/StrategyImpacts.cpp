#include "battle/trusted/impacts/StrategyImpacts.h"

#include <utility>

#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/StrategiesForced.h"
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

void Behaviour::InitConstruct(const Common::BehaviourStrategySData* staticData,
                              IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                              IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  FatAlgorithmContext* context = Context();
  if (staticData == nullptr || context == nullptr) return;
  mController = context->GetDData<IUnitProvider>(staticData->ControllerProviderId);
  if (staticData->SpeedFunctionId != Common::CompiledFunctionId::Invalid) {
    mExpression = ExpressionCalculator::Create(*context, staticData->SpeedFunctionId);
  }
}

IUnitImpl* Behaviour::Controller() const { return mController != nullptr ? mController->Unit() : nullptr; }

void Behaviour::CreateAndApplyLogicImpact(ImpactType impactType, std::shared_ptr<BehaviourStrategy> strategy) {
  mStrategy = std::move(strategy);
  float speed = 0.0f;
  if (mExpression != nullptr && !mExpression->Evaluate(Target(), speed)) {
    ContextInfo("Formula failed", true, false);
    mStrategy.reset();
    return;
  }
  TryApplyLogicImpact(BehaviourImpact::Construct(impactType, AffectorId(), Target(), mStrategy, speed, this));
}

bool Behaviour::Update() {
  if (mStrategy != nullptr && !mStrategy->IsStopped()) return true;
  IUnitImpl* target = Target();
  IUnitLogicSet* set = target != nullptr ? target->LogicSet() : nullptr;
  if (set != nullptr && Status() != nullptr) {
    if (IStatusControl* status = set->GetStatus(StatusId(Status()->StatusId().SerializeTo()))) status->Cancel();
  }
  return false;
}

bool Behaviour::Stop(Time time) {
  // The logic impact keeps the strategy alive while it leaves the stack.
  mStrategy.reset();
  return ContinuousImpact::Stop(time);
}

void Behaviour::Collect() {
  ContinuousImpact::Collect();
  mController = nullptr;
  if (mExpression != nullptr) {
    mExpression->Release();
    mExpression = nullptr;
  }
  mStrategy.reset();
}

}  // namespace Shared::Battle::Trusted
