#pragma once

// The logic records of dispatches: T-dispatches that move along a
// trajectory and act on the units they reach (one fixed target, or every
// unit of an area; once or ticking), F-dispatches that act once on a unit
// of the running algorithm's dynamic data, and the action sets they run.
// Fields are stored in the order they are declared here unless a comment
// says otherwise; the kinds without fields store exactly their base's.
//
// Stored forms: a record reference is a compact AlgorithmID (a list: the
// array prefix and each id); a dd index an Int32 into the providers of the
// context the dispatch runs in; a formula id an Int32 (INT32_MIN: none);
// nested records behind a presence byte.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/data/AlgorithmID.h"

namespace Shared::Battle::Common {

// How a many-target dispatch orders its targets by distance; 32-bit, one
// byte in the file.
enum class DistanceSortType : int32_t { Ignore = 0, Nearest = 1, Farthest = 2, Random = 3 };

// Whether the units with the smallest or the largest formula value come
// first; 32-bit, one byte in the file.
enum class FunctionSortType : int32_t { Minimum = 0, Maximum = 1 };

// --- T-dispatches ----------------------------------------------------------------------

// Kind 149: a dispatch that only moves and shows its resources.
class TDispatchSData : public FatAlgorithmSData {
 public:
  int32_t TrajectoryProviderId = 0;
  // Presentation actions played along the trajectory, or none.
  AlgorithmID ResourceActions;
  // Collides with the level like a projectile.
  bool IsMaterial = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A T-dispatch that acts on units.
class LogicTDispatchSData : public TDispatchSData {
 public:
  // Action sets run on the units it reaches, each a TDispatchMacroactionSData.
  std::optional<std::vector<AlgorithmID>> ActionList;
  std::unique_ptr<FunctionParamsContextHolderSData> FunctionParamsData;

  const std::optional<std::vector<AlgorithmID>>& ActionLists() const { return ActionList; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Aimed at one unit.
class FixedTargetTDispatchSData : public LogicTDispatchSData {
 public:
  int32_t TargetDDataId = 0;
  // An untargetable target is still reached.
  bool NotIgnoreUntargetable = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Acts on every unit its area covers. The sort formula and its type are
// stored before NotIgnoreUnaffectableAndFlying.
class MultiTargetTDispatchSData : public LogicTDispatchSData {
 public:
  // Ranks candidate targets, in priority order.
  std::optional<std::vector<AlgorithmID>> PriorityPredicates;
  // The area covered.
  AlgorithmID GeomPredicate;
  std::unique_ptr<IntRuneStaticData> MaxUnitsCount;
  DistanceSortType TargetsDistanceSort = DistanceSortType::Ignore;
  CompiledFunctionId TargetsSortFunctionId = CompiledFunctionId::Invalid;
  FunctionSortType TargetsSortFunctionType = FunctionSortType::Minimum;
  bool NotIgnoreUnaffectableAndFlying = false;
  // Run when no target is found, or none.
  AlgorithmID OnNoTargetsAction;

  DistanceSortType TargetsDistanceSortType() const { return TargetsDistanceSort; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 143: a fixed-target dispatch that lives and ticks.
class ContiniousFixedTargetTDispatchSData final : public FixedTargetTDispatchSData {
 public:
  bool LiveByTrajectory = false;
  // Used only when LiveByTrajectory is false.
  std::unique_ptr<DeltaTimeRuneStaticData> LifeTime;
  std::unique_ptr<DeltaTimeRuneStaticData> TickTime;
  std::unique_ptr<DeltaTimeRuneStaticData> TickTimeStartOffset;
  // Each a TDispatchTickMacroactionSData.
  std::optional<std::vector<AlgorithmID>> TickActionsList;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 144: a many-target dispatch that lives and ticks.
class ContiniousMultiTargetTDispatchSData final : public MultiTargetTDispatchSData {
 public:
  bool LiveByTrajectory = false;
  std::unique_ptr<DeltaTimeRuneStaticData> LifeTime;
  std::unique_ptr<DeltaTimeRuneStaticData> TickTime;
  std::unique_ptr<DeltaTimeRuneStaticData> TickTimeStartOffset;
  std::optional<std::vector<AlgorithmID>> TickActionsList;
  // Run for a unit that leaves the area.
  std::optional<std::vector<AlgorithmID>> TargetLostActionsList;
  // A unit that leaves and enters again is a new target.
  bool UseReEnterTargets = false;
  // At the end, the units still inside are lost.
  bool LostTargetsOnTerminate = false;
  bool TickOnlyForTargets = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 145: acts once on its target.
class InstantaneousFixedTargetTDispatchSData final : public FixedTargetTDispatchSData {};
// Kind 148: chases its target unit.
class TargetChaseTDispatchSData final : public FixedTargetTDispatchSData {};
// Kind 146: acts once on the units of its area.
class InstantaneousMultiTargetTDispatchSData final : public MultiTargetTDispatchSData {};
// Kind 147: the projectile of a skill shot.
class SkillShotTDispatchSData final : public MultiTargetTDispatchSData {};

// Not built from the file: its velocity is a constant, never stored.
class BaseRangeTDispatchSData final : public LogicTDispatchSData {
 public:
  float ProjectileVelocity() const { return projectileVelocity; }

 private:
  float projectileVelocity = 8.0f;
};

// --- F-dispatches ----------------------------------------------------------------------

// Kind 27: acts once on a unit of the parent algorithm's context.
class FDispatchSData final : public FatAlgorithmSData {
 public:
  int32_t TargetDData = 0;
  // Must hold for the dispatch to start.
  AlgorithmID Predicate;
  // Each an FDispatchMacroactionSData.
  std::optional<std::vector<AlgorithmID>> ActionList;

  const std::optional<std::vector<AlgorithmID>>& ActionLists() const { return ActionList; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Dispatch action sets ------------------------------------------------------------------

// Kind 16: an action set of a T-dispatch.
class TDispatchMacroactionSData : public ActionSetSData {};
// Kind 17: an action set run on a tick.
class TDispatchTickMacroactionSData final : public TDispatchMacroactionSData {};
// Kind 13: an action set of an F-dispatch.
class FDispatchMacroactionSData final : public ActionSetSData {};

}  // namespace Shared::Battle::Common
