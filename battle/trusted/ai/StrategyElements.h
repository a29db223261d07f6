#pragma once

// The elements of a bot's behaviour tree: composites, the services that
// keep the blackboard current, movement and turning, and the target finder
// with its aggro rules. No element keeps work in progress between ticks:
// each decides afresh from the snapshot and the blackboard, and writes only
// the blackboard and the bot's command queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/trusted/ai/AiStrategy.h"

namespace Shared::Battle::Trusted::Ai {

using Common::AiTemplateDescData;

// A composite's children, in the bot arena.
using ElementList = BotVector<std::unique_ptr<StrategyElement>>;

// 1 at the first succeeding child; 0 when all fail (also for none).
class StrategyElementSelector final : public StrategyElement {
 public:
  explicit StrategyElementSelector(ElementList elementsValue) : elements(std::move(elementsValue)) {}
  explicit StrategyElementSelector(std::vector<std::unique_ptr<StrategyElement>> elementsValue)
      : elements(std::make_move_iterator(elementsValue.begin()), std::make_move_iterator(elementsValue.end())) {}
  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
  ElementList elements;
};

// 0 at the first failing child; 1 when all succeed (also for none).
class StrategyElementSequence final : public StrategyElement {
 public:
  explicit StrategyElementSequence(ElementList elementsValue) : elements(std::move(elementsValue)) {}
  explicit StrategyElementSequence(std::vector<std::unique_ptr<StrategyElement>> elementsValue)
      : elements(std::make_move_iterator(elementsValue.begin()), std::make_move_iterator(elementsValue.end())) {}
  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
  ElementList elements;
};

class StrategyElementTrue final : public StrategyElement {
 public:
  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
};

// Turns on the spot toward the attack target; always 1.
class StrategyElementAimToTarget final : public StrategyElement {
 public:
  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
};

// Walks a straight route from where the unit stood when the route was made
// to the blackboard's destination.
class StrategyElementMoveToDestination final : public StrategyElement {
 public:
  static constexpr int32_t RECALC_PATH_DELAY_MS = 1000;

  explicit StrategyElementMoveToDestination(AiStrategyContext& aiStrategyContextValue)
      : aiStrategyContext(&aiStrategyContextValue) {}
  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
  bool CheckOnRoute(Vector pos, Vector destination) const;

  AiStrategyContext* aiStrategyContext;
  UnitMovementType unitMovementType = UnitMovementType::Free;
  int32_t nextPathCalcTime = 0;
  Vector point;
  ListGrowable<Vector, BotAllocator<Vector>> route{10};
  int32_t rIndex = 0;
};

// The return point follows the unit while it is out of fight.
class StrategyElementUpdateReturnPoint final : public StrategyService {
 public:
  void Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
            StateWorld& state, int32_t dt) override;
};

// Keeps the patron on a living unit carrying one of the tags.
class StrategyElementPatronTag final : public StrategyService {
 public:
  // Split at every comma, untrimmed, empty pieces kept.
  explicit StrategyElementPatronTag(const std::string& tagsText);
  void Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
            StateWorld& state, int32_t dt) override;
  // For each tag in order, the first living unit in index order with it.
  int32_t FindUnitIndexByTag(World& world, StateWorld& state) const;
  std::vector<std::string> tags;
};

class StrategyElementPatronToTarget final : public StrategyService {
 public:
  void Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
            StateWorld& state, int32_t dt) override;
};

// Sets the destination near the followed unit (the attack target in
// fight, else the move target).
class StrategyElementTargetToDestination final : public StrategyService {
 public:
  StrategyElementTargetToDestination(float folowRange, Vector targetOffsetValue)
      : folowRange2(folowRange * folowRange), targetOffset(targetOffsetValue) {}
  void Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
            StateWorld& state, int32_t dt) override;
  float folowRange2;
  Vector targetOffset;
};

// Sets the destination to the next waypoint and reports reached ones.
class StrategyElementMoveByWayPoints final : public StrategyService {
 public:
  explicit StrategyElementMoveByWayPoints(const AiTemplateDescData& aiTemplate);
  void Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
            StateWorld& state, int32_t dt) override;
  // Keeps a copy of the points; with none the bot stays where it is.
  void SetWayPoints(EngineStrategyBlackboard& blackboard, std::optional<std::span<const Vector>> wayPointsValue,
                    Vector selfPosition);
  bool SetNextWp();
  bool SetPrevWp();

  std::optional<BotVector<Vector>> wayPoints;
  float wpSize;
  bool looped;
  int32_t wpIndex = 0;
};

// Chooses the attack target from positions and aggro signals, keeps
// attackTargetIndex and isInFight; pushes no commands.
class StrategyElementFindAttackTarget final : public StrategyElement {
 public:
  static constexpr int32_t selfAgroPriority = 0;
  static constexpr int32_t baseAgroPriority = 0;
  static constexpr int32_t aliesSosPriority = 1;
  static constexpr int32_t selfSosPriority = 2;
  static constexpr int32_t curTargetPriority = 3;
  static constexpr int32_t patronSosPriority = 4;
  static constexpr int32_t SELECT_TARGET_DELAY_MS = 250;
  static constexpr int32_t minAgroLevel = 0;
  static constexpr int32_t minAgroLevelFight = 0;

  StrategyElementFindAttackTarget(const AiTemplateDescData& aiTemplate, float baseAbilityRangeValue);
  int32_t Tick(EngineStrategyBlackboard& blackboard, CommandQueue& commandQueue, int32_t selfIndex, World& world,
               StateWorld& state, int32_t dt) override;
  bool IsInMoveRange(const EngineStrategyBlackboard& blackboard, const Unit& target, const StateUnit& targetState) const;
  bool IsFightStarted(EngineStrategyBlackboard& blackboard, int32_t selfIndex, const Unit& self,
                      const StateUnit& selfState, World& world, StateWorld& state) const;
  int32_t GetBestTarget(EngineStrategyBlackboard& blackboard, const Unit& self, const StateUnit& selfState,
                        World& world, StateWorld& state) const;

  float agroRange2;
  float agroRangeBase2;
  float moveRange;
  int32_t agroTime;
  int32_t agroDpsDelay;
  float receiveSOSRange2;
  float baseAbilityRange;
  int32_t targetTypeMask;
  int32_t findTargetTime = 0;

 private:
  bool IsFitTarget(const EngineStrategyBlackboard& blackboard, const Unit& self, int32_t index, World& world,
                   StateWorld& state) const;
};

}  // namespace Shared::Battle::Trusted::Ai
