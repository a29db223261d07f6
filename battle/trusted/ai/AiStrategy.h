#pragma once

// What a bot's behaviour tree shares: the element and service contract,
// the strategy that wraps a tree, the bot's blackboard (its memory between
// ticks and the channel between its elements), the per-bot command queue
// the elements fill, and the battle-wide AI context.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/common/geometry/Vector.h"
#include "battle/trusted/ai/BotArena.h"
#include "battle/trusted/ai/SosSignals.h"
#include "battle/trusted/ai/WorldState.h"

namespace Shared::Battle::Trusted::Ai {

struct CommandMove {
  // World units to move this tick.
  Vector delta;
  Rotation rotation;
  // Milliseconds the move takes.
  int32_t duration = 0;
  bool isTryJump = false;
  bool isTryCrouch = false;
};

struct AbilityTarget {
  // -1 for none.
  int32_t targetIndex = -1;
  // The aim vector from the cast origin.
  Vector targetPoint;
};

struct CommandAbility {
  AbilitySlotId slotIndex;
  AbilityTarget target;
};

struct CommandWpReached {
  int32_t wpIndex = 0;
};

// What one tree evaluation asks for.
class CommandQueue {
 public:
  explicit CommandQueue(int32_t strategyCount);
  virtual ~CommandQueue() = default;

  // A push into a full array is a fault of the tree: it is logged and the
  // entry dropped, so one bad tree never stops the battle's tick.
  void PushCommandMove(Vector delta, Rotation rotation, int32_t duration, bool isTryJump, bool isTryCrouch);
  void PushCommandAbility(AbilitySlotId slotIndex, AbilityTarget target);
  // Dropped silently when full.
  void PushCommandWpReached(int32_t wpIndex);
  void Clear() { mCommandsCount = aCommandsCount = wpCommandsCount = 0; }

  BotVector<CommandMove> moveCommands;
  int32_t mCommandsCount = 0;
  BotVector<CommandAbility> abilityCommands;
  int32_t aCommandsCount = 0;
  BotVector<CommandWpReached> wpReachedCommands;
  int32_t wpCommandsCount = 0;
};

// No element records avoidance; the record is cleared every tick.
class StrategyCollisionContext {
 public:
  struct UnitAvoidance {
    // The other unit's index plus 1; 0 for none.
    int32_t unitIndex = 0;
    bool side = false;
  };

  StrategyCollisionContext() : unitsAvoidance(100) {}
  void Clear();
  void PutAvoidance(int32_t selfIndex, int32_t targetIndex, bool side);
  bool IsProblemAvoidanceSide(int32_t selfIndex, int32_t targetIndex, bool side) const;

  std::vector<UnitAvoidance> unitsAvoidance;
};

class AiStrategyContext {
 public:
  void OnNewTick() { colisionContext.Clear(); }
  StrategyCollisionContext colisionContext;
  PoolManager poolManager;
  // Shared with the bots' blackboards: a bot that outlives the context
  // still has somewhere to give its set back.
  std::shared_ptr<SosSignalsPool> sosSignalsPool = std::make_shared<SosSignalsPool>();
};

class EngineStrategyBlackboard : public BotArenaObject {
 public:
  EngineStrategyBlackboard() = default;
  EngineStrategyBlackboard(const EngineStrategyBlackboard&) = delete;
  EngineStrategyBlackboard& operator=(const EngineStrategyBlackboard&) = delete;
  // Gives the signal set back to the pool it came from, if any.
  ~EngineStrategyBlackboard();

  int32_t patronTagUnitIndex = -1;
  int32_t moveTargetIndex = -1;
  Vector destination;
  bool isInFight = false;
  int32_t attackTargetIndex = -1;
  // Only for templates that can attack.
  std::unique_ptr<SosSignals> sosSignals;
  // Where sosSignals came from; null for a set of its own.
  std::shared_ptr<SosSignalsPool> sosSignalsPool;
  Vector returnPoint;

  void Actualize(const Actualizer& actualizer);
};

class StrategyService : public BotArenaObject {
 public:
  virtual ~StrategyService() = default;
  virtual void Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
                    StateWorld& state, int32_t dt) = 0;
};

// A behaviour-tree element: 1 for success, 0 for failure. Services run
// first, whatever the element then decides.
class StrategyElement : public BotArenaObject {
 public:
  virtual ~StrategyElement() = default;
  virtual int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex,
                       World& world, StateWorld& state, int32_t dt);

  BotVector<std::unique_ptr<StrategyService>> Services;
  void AddService(std::unique_ptr<StrategyService> service);

 protected:
  // What the base Tick does, inline where most elements have no service.
  void RunServices(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
                   StateWorld& state, int32_t dt) {
    if (!Services.empty()) TickServices(blackboard, commandQueue, selfIndex, world, state, dt);
  }

 private:
  void TickServices(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
                    StateWorld& state, int32_t dt);
};

class IEngineStrategy : public BotArenaObject {
 public:
  virtual ~IEngineStrategy() = default;
  virtual void Actualize(const Actualizer& actualizer) = 0;
  virtual void OnNewTick(int32_t selfIndex, World& world, StateWorld& state) = 0;
  virtual int32_t Tick(CommandQueue& commandQueue, int32_t selfIndex, World& world, StateWorld& state, int32_t dt) = 0;
};

class StrategyBase final : public IEngineStrategy {
 public:
  StrategyBase(std::unique_ptr<StrategyElement> rootValue, std::unique_ptr<EngineStrategyBlackboard> blackboardValue)
      : root(std::move(rootValue)), blackboard(std::move(blackboardValue)) {}
  void Actualize(const Actualizer& actualizer) override { blackboard->Actualize(actualizer); }
  void OnNewTick(int32_t, World&, StateWorld&) override {}
  // 1 without touching the tree below 1 ms.
  int32_t Tick(CommandQueue& commandQueue, int32_t selfIndex, World& world, StateWorld& state, int32_t dt) override {
    if (dt < 1) return 1;
    return root->Tick(*blackboard, commandQueue, selfIndex, world, state, dt);
  }

  std::unique_ptr<StrategyElement> root;
  std::unique_ptr<EngineStrategyBlackboard> blackboard;
};

}  // namespace Shared::Battle::Trusted::Ai
