#pragma once

// The logic records of an ability in "algorithms.bytes": the ability
// itself (its timed action sets, constants, variables, function
// parameters, compiled formulas, rune-modified timing values, start
// predicate, triggers, resource actions and flag word) and its timed
// action sets. Active basic and passive abilities are both stored as
// BasicRangeAbilitySData and told apart by the type id (1, 2).
//
// Stored order differs from declaration order in one place: Flags and
// CastAnchor come before Range.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/AbilityData.h"

namespace Shared::Battle::Common {

// The base of the ability records; built from the file only through them.
class AbilitySData : public FatAlgorithmSData {
 public:
  // AbilityMacroactionSData records, built in list order.
  std::optional<std::vector<AlgorithmID>> ActionList;
  std::optional<std::vector<std::unique_ptr<ConstantSData>>> Constants;
  std::optional<std::vector<std::unique_ptr<VariableSData>>> Variables;
  std::optional<std::vector<std::unique_ptr<FunctionParamSData>>> FunctionParams;
  std::optional<std::vector<std::unique_ptr<CompiledFunctionData>>> Functions;
  // Read at level index 0; CanMove and CanRotate only while channelling,
  // none of the three for a passive ability.
  std::unique_ptr<BoolRuneStaticData> IsChanneling;
  std::unique_ptr<BoolRuneStaticData> CanMove;
  std::unique_ptr<BoolRuneStaticData> CanRotate;
  std::unique_ptr<BoolRuneStaticData> RotateToTarget;
  // Read at the slot level.
  std::unique_ptr<DeltaTimeRuneStaticData> CoolDown;
  // When valid, a formula of Functions whose result in seconds replaces
  // CoolDown. None unless named: id 0 is the record's first function.
  CompiledFunctionId CoolDownFuncId = CompiledFunctionId::Invalid;
  uint8_t CastAnimation = 0;
  std::unique_ptr<DeltaTimeRuneStaticData> CastDuration;
  std::unique_ptr<DeltaTimeRuneStaticData> LifeTime;
  AlgorithmID ResourceActions;
  AlgorithmID CanStartPredicate;
  AlgorithmID Triggers;
  // AbilityFlags bits.
  uint32_t Flags = 0;
  AbilityCastAnchor CastAnchor = AbilityCastAnchor::None;
  // Read at the slot level.
  std::unique_ptr<FloatRuneStaticData> Range;

  bool IsFlag(AbilityFlags bit) const { return HasAbilityFlag(Flags, bit); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Releases every compiled formula present, in array order.
  void Dispose() override;
};

// Kinds 1 (basic ranged attack), 2 (passive ability): what an
// AbilitySData stores, nothing more.
class BasicRangeAbilitySData final : public AbilitySData {};

// Kind 3.
class SkillShotAbilitySData final : public AbilitySData {
 public:
  // The target is fixed where the player aims.
  std::unique_ptr<BoolRuneStaticData> FixTargetByAim;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 12: one timed action set of an ability. The three rune values are
// read at level index 0; a negative RunCount means no limit.
class AbilityMacroactionSData final : public ActionSetSData {
 public:
  std::unique_ptr<IntRuneStaticData> RunCount;
  // Evaluated before each run; a failing run does nothing.
  AlgorithmID Predicate;
  std::unique_ptr<DeltaTimeRuneStaticData> StartOffset;
  std::unique_ptr<DeltaTimeRuneStaticData> Period;
  std::unique_ptr<IntRuneStaticData> ConsumeSlotCastCount;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The type ids of the ability records, named by the object the engine
// builds of each.
enum class AbilityKind : int32_t {
  BasicRangeAttack = 1,
  PassiveAbility = 2,
  SkillShotAbility = 3,
  AbilityMacroaction = 12,
};
constexpr int32_t KindId(AbilityKind kind) { return int32_t(kind); }

}  // namespace Shared::Battle::Common
