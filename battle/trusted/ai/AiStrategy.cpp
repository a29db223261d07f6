/*
 * Implements what the bots' trees share: a bounded command queue, avoidance records, the
 * blackboard and the running of services. Elements push into the queue while the tree ticks, and
 * whatever exceeds its capacity is dropped. Unit indices in the blackboard stay usable between
 * ticks only because Actualize translates them to the current snapshot before the tree runs.
 */
#include "battle/trusted/ai/AiStrategy.h"

#include "log/Log.h"

namespace Shared::Battle::Trusted::Ai {

// A negative count becomes 0 before the cast, which would otherwise turn -1 into an enormous size.
// Each push is then dropped.
CommandQueue::CommandQueue(int32_t strategyCount)
    : moveCommands(size_t(strategyCount > 0 ? strategyCount : 0)),
      abilityCommands(size_t(strategyCount > 0 ? strategyCount : 0)),
      wpReachedCommands(size_t(strategyCount > 0 ? strategyCount : 0)) {}

void CommandQueue::PushCommandMove(Vector delta, Rotation rotation, int32_t duration, bool isTryJump,
                                   bool isTryCrouch) {
  if (size_t(mCommandsCount) >= moveCommands.size()) {
    Log::e("AI. Move command dropped: the queue holds {0}", int32_t(moveCommands.size()));
    return;
  }
  // Field by field: a whole record built on the stack and copied is read
  // back wider than it was written, which stalls the copy.
  CommandMove& move = moveCommands[size_t(mCommandsCount++)];
  move.delta = delta;
  move.rotation = rotation;
  move.duration = duration;
  move.isTryJump = isTryJump;
  move.isTryCrouch = isTryCrouch;
}

void CommandQueue::PushCommandAbility(AbilitySlotId slotIndex, AbilityTarget target) {
  if (size_t(aCommandsCount) >= abilityCommands.size()) {
    Log::e("AI. Ability command dropped: the queue holds {0}", int32_t(abilityCommands.size()));
    return;
  }
  abilityCommands[size_t(aCommandsCount++)] = CommandAbility{slotIndex, target};
}

void CommandQueue::PushCommandWpReached(int32_t wpIndex) {
  if (size_t(wpCommandsCount) >= wpReachedCommands.size()) return;
  wpReachedCommands[size_t(wpCommandsCount++)] = CommandWpReached{wpIndex};
}

void StrategyCollisionContext::Clear() {
  for (UnitAvoidance& entry : unitsAvoidance) entry = UnitAvoidance{};
}

void StrategyCollisionContext::PutAvoidance(int32_t selfIndex, int32_t targetIndex, bool side) {
  if (selfIndex < 0) return;
  // The table starts with 100 entries, so index 100 is the first to grow it, to 200.
  if (size_t(selfIndex) >= unitsAvoidance.size()) unitsAvoidance.resize(size_t(selfIndex) * 2);
  unitsAvoidance[size_t(selfIndex)] = UnitAvoidance{targetIndex + 1, side};
}

// True if the target has recorded avoiding this unit on the opposite side. After PutAvoidance(3,
// 7, true) entry 3 holds 8 and true, so asking for self 7, target 3 and side false gives true.
bool StrategyCollisionContext::IsProblemAvoidanceSide(int32_t selfIndex, int32_t targetIndex, bool side) const {
  if (targetIndex < 0 || size_t(targetIndex) >= unitsAvoidance.size()) return false;
  const UnitAvoidance& entry = unitsAvoidance[size_t(targetIndex)];
  return entry.unitIndex == selfIndex + 1 && entry.side != side;
}

EngineStrategyBlackboard::~EngineStrategyBlackboard() {
  if (sosSignalsPool) sosSignalsPool->Give(std::move(sosSignals));
}

void EngineStrategyBlackboard::Actualize(const Actualizer& actualizer) {
  moveTargetIndex = actualizer.ActualizeIndex(moveTargetIndex);
  patronTagUnitIndex = actualizer.ActualizeIndex(patronTagUnitIndex);
  attackTargetIndex = actualizer.ActualizeIndex(attackTargetIndex);
  if (sosSignals) sosSignals->Actualize(actualizer);
}

int32_t StrategyElement::Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex,
                              World& world, StateWorld& state, int32_t dt) {
  RunServices(blackboard, commandQueue, selfIndex, world, state, dt);
  // The base result is failure; an element with a result of its own overrides Tick and has to run
  // its services itself.
  return 0;
}

void StrategyElement::TickServices(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex,
                                   World& world, StateWorld& state, int32_t dt) {
  for (auto& service : Services) service->Tick(blackboard, commandQueue, selfIndex, world, state, dt);
}

void StrategyElement::AddService(std::unique_ptr<StrategyService> service) {
  Services.push_back(std::move(service));
}

}  // namespace Shared::Battle::Trusted::Ai
