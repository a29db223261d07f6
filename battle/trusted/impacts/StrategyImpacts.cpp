/*
 * Carries a forced strategy from an ability's impact node to the unit it controls. Behaviour works
 * out the speed change, wraps the strategy in a BehaviourImpact and offers that to the target; its
 * Update then watches for the strategy's end and cancels the status. BehaviourImpact copies the
 * strategy's parameters into a plain description when it is constructed, because only those values
 * are serialized. On the reading side ConstructPostDeserialize turns the description back into a
 * strategy before Apply can push it. Node and impact share ownership of the strategy, so either
 * may let go first.
 */
#include "battle/trusted/impacts/StrategyImpacts.h"

#include <cmath>
#include <utility>

#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/IAIResourcesHandler.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/StrategiesForced.h"
#include "battle/trusted/impacts/StrategyFactory.h"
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
  // Runs last because it reads the parameters out of the strategy stored just above.
  Describe();
}

// Starts from a blank description, then adds what each strategy class offers. A strategy that is
// not a BehaviourStrategy, such as a custom one, keeps the defaults (controller -1, kind
// Undefined) until DescribeCustom fills them in.
void BehaviourImpact::Describe() {
  mDescription = Description{};
  const auto* behaviour = dynamic_cast<const BehaviourStrategy*>(mStrategy.get());
  if (behaviour == nullptr) return;
  mDescription.ControllerId = behaviour->ControllerId().SerializeTo();
  if (const auto* slave = dynamic_cast<const ControllerSlaveStrategy*>(behaviour)) {
    mDescription.Distance = slave->Distance();
    mDescription.IgnoreUnitSize = slave->IgnoreUnitSize();
  }
  if (const auto* panic = dynamic_cast<const PanicStrategy*>(behaviour)) {
    mDescription.Origin = panic->Origin();
    mDescription.MovingZoneRadius = panic->MovingZoneRadius();
    mDescription.StepDistance = panic->StepDistance();
  }
}

// One body both writes and reads, so the order of the Add calls is the wire format and must be the
// same on both peers. A failure of the base is kept in ok and reported only at the end.
bool BehaviourImpact::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = LogicImpact::Serialize(dst);
  dst.Add(mSpeedModifier);
  dst.Add(mDescription.ControllerId);
  dst.Add(mDescription.Distance);
  dst.Add(mDescription.IgnoreUnitSize);
  dst.Add(mDescription.Origin.x);
  dst.Add(mDescription.Origin.y);
  dst.Add(mDescription.MovingZoneRadius);
  dst.Add(mDescription.StepDistance);
  // The kind travels as a single byte, so its values must fit in 0 to 255.
  uint8_t strategyType = uint8_t(mDescription.StrategyType);
  dst.Add(strategyType);
  dst.Add(mDescription.TemplateId);
  // When reading, Add overwrites this flag with the sender's, and from there on the flag, not the
  // local pointer, tells whether a configuration follows.
  bool configured = mConfiguration != nullptr;
  dst.Add(configured);
  if (dst.isReader()) {
    mDescription.StrategyType = Common::StrategyType(strategyType);
    mConfiguration.reset();
    // The configuration's reader is the AI's; without one it cannot be read.
    if (configured) mConfiguration = Common::AiConfiguration::Create();
    if (configured && mConfiguration == nullptr) return false;
  }
  // The configuration is serialized before ok is tested, so its bytes are consumed even when the
  // base has failed.
  if (configured) return mConfiguration->Serialize(dst) && ok;
  return ok;
}

// Must follow Construct: Describe, which runs there, resets the whole description and would wipe
// these values.
void BehaviourImpact::DescribeCustom(Common::StrategyType strategyType, int32_t templateId,
                                     std::unique_ptr<Common::AiConfiguration> configuration) {
  mDescription.StrategyType = strategyType;
  mDescription.TemplateId = templateId;
  mConfiguration = std::move(configuration);
}

std::shared_ptr<Strategy> BehaviourImpact::MakeCustom(IServerWorld& world) const {
  // Looked up by id, because Target() is still null here: ConstructPostDeserialize refuses to go
  // on otherwise.
  IUnitImpl* unit = world.FindUnitImpl(TargetId());
  if (unit == nullptr) return nullptr;
  switch (mDescription.StrategyType) {
    case Common::StrategyType::NOP:
    case Common::StrategyType::BrownianMotion:
    case Common::StrategyType::ReturnToOrigin:
    case Common::StrategyType::DebugReturnToOrigin:
      return Factory::CreateStrategy(mDescription.StrategyType, unit);
    case Common::StrategyType::TemplateStrategy: {
      // The owner's AI makes the bot of the template, as a scenario does.
      IAIResourcesHandler* ai = world.AiTrustedResources();
      if (ai == nullptr) return nullptr;
      // The AI gets a plain pointer to the configuration; this impact stays its owner.
      return ai->BuildStrategy(mDescription.StrategyType, unit, world, mConfiguration.get(), mDescription.TemplateId);
    }
    default:
      return nullptr;
  }
}

bool BehaviourImpact::ConstructPostDeserialize(IServerWorld& world) {
  // Only a freshly read impact qualifies. One that already has a target or a strategy was
  // constructed locally or rebuilt before.
  if (Target() != nullptr || mStrategy != nullptr) return false;
  const Description& d = mDescription;
  // These floats come from another peer and go straight into the strategy and the speed modifier,
  // where a NaN or an infinity would spread through later arithmetic.
  for (float value : {mSpeedModifier, d.Distance, d.Origin.x, d.Origin.y, d.MovingZoneRadius, d.StepDistance}) {
    if (!std::isfinite(value)) return false;
  }
  const Common::EntityId controllerId(d.ControllerId);
  // An invalid id, or one this world does not hold, yields a null controller, which is handed to
  // the strategy as it is.
  Battle::IUnit* controller = controllerId.IsValid() ? world.FindUnit(controllerId) : nullptr;
  switch (Type()) {
    case ImpactType::Charm:
      mStrategy = std::make_shared<CharmStrategy>(controller, d.Distance, d.IgnoreUnitSize);
      break;
    case ImpactType::Fear:
      mStrategy = std::make_shared<FearStrategy>(controller, d.Distance, d.IgnoreUnitSize);
      break;
    case ImpactType::Taunt:
      mStrategy = std::make_shared<TauntStrategy>(controller);
      break;
    case ImpactType::Panic:
      mStrategy = std::make_shared<PanicStrategy>(controller, d.Origin, d.MovingZoneRadius, d.StepDistance);
      break;
    case ImpactType::CustomStrategy:
      mStrategy = MakeCustom(world);
      if (mStrategy == nullptr) return false;
      break;
    default:
      return false;
  }
  return LogicImpact::ConstructPostDeserialize(world);
}

void BehaviourImpact::Apply() {
  ITrustedUnit* target = Target();
  if (target == nullptr) return;
  if (ITrustedStrategyComponent* component = target->TrustedStrategy()) {
    // The component receives a raw pointer, so this impact's share must last for as long as the
    // strategy is on the stack.
    component->PushImpactStrategy(mStrategy.get(), Id());
  }
  // Zero stands for no modifier. A Behaviour without a speed formula passes 0, and the target's
  // speed is then left alone.
  if (mSpeedModifier != 0.0f) {
    if (ITrustedUnitSpeed* speed = target->TrustedUnitSpeed()) speed->SetSpeedModifier(Id(), mSpeedModifier);
  }
}

void BehaviourImpact::Collect() {
  LogicImpact::Collect();
  // The object goes back to a pool, and a strategy left here would make ConstructPostDeserialize
  // refuse the next impact read into it.
  mStrategy.reset();
  mSpeedModifier = 0.0f;
  mDescription = Description{};
  mConfiguration.reset();
}

void Behaviour::InitConstruct(const Common::BehaviourStrategySData* staticData,
                              IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                              IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  FatAlgorithmContext* context = Context();
  // Without data or context the node keeps no controller and no formula: Controller() answers null
  // and the speed stays 0.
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
    // With the strategy dropped and nothing asked, the next Update finds nothing running and
    // cancels the status.
    mStrategy.reset();
    return;
  }
  TryApplyLogicImpact(BehaviourImpact::Construct(impactType, AffectorId(), Target(), mStrategy, speed, this));
  // Can be known only after the attempt, which decides whether the node holds an impact at all and
  // whether it was requested from the owner.
  mAsked = CurrentLogicImpact() != nullptr && CurrentLogicImpact()->IsRequested();
}

bool Behaviour::Update() {
  // An asked impact runs its strategy elsewhere, so the local copy's IsStopped says nothing and
  // only the held impact counts. Otherwise a missing or stopped strategy means the end.
  if (mAsked ? CurrentLogicImpact() != nullptr : (mStrategy != nullptr && !mStrategy->IsStopped())) return true;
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
  // Cleared so that an Update before the next start does not wait for an impact that is gone.
  mAsked = false;
  return ContinuousImpact::Stop(time);
}

void Behaviour::Collect() {
  ContinuousImpact::Collect();
  mController = nullptr;
  if (mExpression != nullptr) {
    // The node owns its expression and must release it; the controller provider is only borrowed,
    // so its pointer is just nulled.
    mExpression->Release();
    mExpression = nullptr;
  }
  mStrategy.reset();
  mAsked = false;
}

}  // namespace Shared::Battle::Trusted
