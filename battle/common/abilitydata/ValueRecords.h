#pragma once

// The numbers of an ability that are not plain rune values: named
// constants, variables and function parameters of its formulas, sizes that
// evolve with time, changes of ability variables, the modifiers statuses
// put on unit parameters, damage, healing and kill rewards, the status
// filter and the copy of dynamic data between algorithm contexts.
//
// Nested records are reference models behind a presence byte; formula ids
// are indices into the owning ability's compiled formulas, the invalid id
// meaning none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/abilitydata/ValueEvaluatorRecords.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/UnitClass.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Common {

class ICompiledFunctionData;
class IVariablesSet;
using CompiledFunctionId = ID<ICompiledFunctionData>;
using VariableId = ID<IVariablesSet>;

// --- Named values of an ability ------------------------------------------------------

// A named constant: the rune-modified float at the ability's slot level.
class ConstantSData final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<FloatRuneStaticData> Value;
  std::optional<std::string> Name;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A named integer variable of the running ability with its initial value.
class VariableSData final : public Serializer::IDataStruct {
 public:
  int32_t Value = 0;
  std::optional<std::string> Name;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A named float parameter of the ability's formulas.
class FunctionParamSData final : public Serializer::IDataStruct {
 public:
  std::optional<std::string> Name;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Computes parameter ParamId from formula FunctionId for the unit of
// UnitProviderId; IsConst: once, then kept; IsDefault: no formula runs.
class FunctionParamCalculatorSData final : public Serializer::IDataStruct {
 public:
  int32_t ParamId = 0;
  int32_t UnitProviderId = 0;
  CompiledFunctionId FunctionId;
  bool IsConst = false;
  bool IsDefault = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The calculators run for one algorithm context, in file order.
class FunctionParamsContextHolderSData final : public Serializer::IDataStruct {
 public:
  std::optional<std::vector<std::unique_ptr<FunctionParamCalculatorSData>>> ParamsData;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Values that evolve with time ----------------------------------------------------

// A size: the evaluated Value, or with EvolutionMode set
// Value + Velocity * t + Acceleration * t^2 / 2 for an age of t seconds,
// floored at 0 when PositiveEvolution holds. The three evolution members
// are stored only with EvolutionMode.
class ValueEvolutionSData final : public Serializer::IDataStruct {
 public:
  ValueEvolutionSData() = default;
  explicit ValueEvolutionSData(bool evolutionMode) : EvolutionMode(evolutionMode) {}

  std::unique_ptr<FloatValueEvaluatorSData> Value;
  bool EvolutionMode = false;
  std::unique_ptr<BoolRuneStaticData> PositiveEvolution;
  std::unique_ptr<FloatRuneStaticData> Velocity;
  std::unique_ptr<FloatRuneStaticData> Acceleration;

  // The size at an age from the evaluated parts (the value, then the rune
  // values at level index 0).
  static float At(float value, bool evolutionMode, bool positiveEvolution, float velocity, float acceleration,
                  float ageSeconds);

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Variable modification -------------------------------------------------------------

// Reads variable VariableId, takes one operand and writes the result back.
class VariableModifierSData final : public Serializer::IDataStruct {
 public:
  // Where the operand comes from, in order of precedence.
  enum class OperandSource : uint8_t { ValueProvider, Function, SourceVariable, Value };

  Common::VariableId VariableId;
  VariableModifyOperation Operation = VariableModifyOperation::Set;
  int32_t Value = 0;
  CompiledFunctionId FunctionId;
  int32_t ValueProviderId = 0;
  int32_t UnitProviderId = 0;
  Common::VariableId SourceVariableId;

  // The provider when its id is 0 or more; else a valid formula; else a
  // valid source variable; else Value.
  OperandSource Source() const;
  // The variable after the operation: Set writes the operand, Add adds it,
  // Mult multiplies by it (wrapping in 32 bits); any other operation keeps
  // the variable.
  static int32_t Apply(VariableModifyOperation operation, int32_t variable, int32_t operand);

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 96.
class VariableModifierImpactSData final : public ImpactSData {
 public:
  std::unique_ptr<VariableModifierSData> ModifyData;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 11.
class VariableModifierActionSData final : public ActionSData {
 public:
  std::unique_ptr<VariableModifierSData> ModifyData;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Value modifiers ---------------------------------------------------------------------

// An amount scaled by the owning status's stack count n with factor k:
// amount * (1 + (n - 1) * k) when the status stacks, n >= 1 and
// |k| >= 0.00001; otherwise the amount.
float ScaleByStatusStack(float amount, float modifyValueByStatusStack, bool stackable, int32_t stackCount);

class ModifyValueContinuousSData : public ImpactSData {
 public:
  CompiledFunctionId FunctionId;
  bool IsPercent = false;
  float ModifyValueByStatusStack = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 60 (experience from kills), 61 (gold from kills): for killed units
// of ClassMask, stored as an Int32.
class ModifyValueByUnitClassSData final : public ModifyValueContinuousSData {
 public:
  UnitClassValue ClassMask;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The base of the resource-setting impact.
class SetValueInstantaneousSData : public ImpactSData {
 public:
  CompiledFunctionId FunctionId;
  bool IsPercent = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 67; the parameter is stored as one byte.
class RpgParameterModifierSData final : public ImpactSData {
 public:
  bool IsPercent = false;
  CompiledFunctionId FunctionId;
  Common::RpgParameter RpgParameter = Common::RpgParameter::MaxHealth;
  float ModifyValueByStatusStack = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Whether a damage modifier acts on damage received or dealt.
enum class InfluenceType : int32_t { Incoming = 0, Outgoing = 1 };

// Which health changes a damage modifier takes. Stored ClassMask (Int32),
// DamageMode, DamageType, Affection, CasterOnly, Chance, IsCritical.
class DamageModifyParams final : public Serializer::IDataStruct {
 public:
  ChangeHPMode DamageMode = ChangeHPMode::None;
  ChangeHPType DamageType = ChangeHPType::None;
  AbilityAffection Affection = AbilityAffection::None;
  UnitClassValue ClassMask;
  bool CasterOnly = false;
  float Chance = 0.0f;
  TriggerCheckFlag IsCritical = TriggerCheckFlag::Ignore;

  // The filter without its chance: the change's mode bit is in DamageMode,
  // IsCritical holds, its source bit (attack or spell) is in Affection,
  // DamageType is None or shares a bit, and the other party is the caster
  // (CasterOnly) or of ClassMask (Unknown: any).
  bool Matches(ChangeHPMode mode, bool critical, bool byAttack, ChangeHPType type, bool otherIsCaster,
               UnitClassValue otherClass) const;
  // A Chance below 1 needs a draw in [0, 1) below it.
  bool NeedsDraw() const { return Chance < 1.0f; }
  bool PassesDraw(float draw) const { return !NeedsDraw() || draw < Chance; }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 49 (amplify), 50 (reduce). Influence is stored last, as one byte.
class DamageModifySData final : public ImpactSData {
 public:
  std::unique_ptr<DamageModifyParams> ModifyParams;
  InfluenceType Influence = InfluenceType::Incoming;
  bool IsPercent = false;
  CompiledFunctionId ValueFunctionId;
  float ModifyValueByStatusStack = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 54 (amplify), 55 (reduce).
class HealModifySData final : public ImpactSData {
 public:
  bool IsPercent = false;
  CompiledFunctionId ValueFunctionId;
  float ModifyValueByStatusStack = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Parameter records that no kind reads.
class FloatParamSData final : public ImpactSData {
 public:
  float Value = 0.0f;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class IntParamSData final : public ImpactSData {
 public:
  int32_t Value = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Status filter and dynamic data copy -------------------------------------------------

// Selects statuses for HasStatus, dispel and status immunity.
class StatusCheckParamsData final : public Serializer::IDataStruct {
 public:
  std::optional<std::vector<uint16_t>> NameIds;
  StatusState State = StatusState::All;
  uint32_t Tags = 0;

  bool HasTags() const { return Tags != 0; }
  bool HasNames() const { return NameIds && !NameIds->empty(); }
  bool HasName(uint16_t nameId) const;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 38: the new context receives its parent's stream DataStreamId, a
// clone of it with NeedClone, else the same object with one more reference.
class DDataCopySData final : public StaticData {
 public:
  int32_t DataStreamId = 0;
  bool NeedClone = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The type ids of the value and modifier records, named by the object the
// engine builds of each.
enum class ValueRecordKind : int32_t {
  VariableModifierAction = 11,
  DDataCopy = 38,
  DamageAmplify = 49,
  DamageReduce = 50,
  HealAmplify = 54,
  HealReduce = 55,
  KillExperienceModify = 60,
  KillGoldModify = 61,
  RpgParameterModifier = 67,
  VariableModifierImpact = 96,
};
constexpr int32_t KindId(ValueRecordKind kind) { return int32_t(kind); }

}  // namespace Shared::Battle::Common
