#pragma once

// The frame of every ability, status, dispatch and trigger tree of
// "algorithms.bytes": the common head of a long-lived algorithm with its
// life-cycle actions and named slots, the bases of actions and impacts,
// the context record that names a new
// algorithm's dynamic-data providers, the actions (create or cancel an
// algorithm, log, play resources) with the action set, and the trigger
// records that say which battle events start a trigger's actions.
//
// References to other records are compact AlgorithmIDs; an invalid id is
// an absent part. Arrays keep null apart from empty, so that a record
// written back gives the bytes it was read from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/common/data/ResourceID.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/UnitClass.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

class IFatAlgorithmSData;
// The kind id of an algorithm, by which running algorithms are cancelled.
using FatAlgorithmId = ID<IFatAlgorithmSData>;

// A named signal point of an algorithm and the action it runs.
class SlotSData final : public Serializer::IDataStruct {
 public:
  std::optional<std::string> Name;
  AlgorithmID OnAction;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The head of abilities, statuses, dispatches and triggers; built from the
// file only through those.
class FatAlgorithmSData : public StaticData {
 public:
  uint16_t NameId = 0;
  FatAlgorithmId FatId;
  AlgorithmID OnStartAction;
  AlgorithmID OnDoneAction;
  AlgorithmID OnFailAction;
  AlgorithmID OnCancelAction;
  AlgorithmID OnFinishAction;
  std::optional<std::vector<std::unique_ptr<SlotSData>>> CustomSlots;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 43.
class FatAlgorithmContextSData final : public StaticData {
 public:
  // Resolved against the parent context.
  std::optional<std::vector<AlgorithmID>> ContextDDataProvidersParentContext;
  // Resolved in the new context itself.
  std::optional<std::vector<AlgorithmID>> ContextDDataProvidersCurrentContext;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The base of single actions: the predicate that must hold, or none.
class ActionSData : public StaticData {
 public:
  AlgorithmID Predicate;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The base of every impact record; also the record of the parameterless
// impacts. It stores nothing of its own.
class ImpactSData : public StaticData {
 public:
  ImpactSData() = default;
};

// Kinds 14, 18, 25, 26: actions run together, in list order.
class ActionSetSData : public StaticData {
 public:
  std::optional<std::vector<AlgorithmID>> Actions;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 5 to 8.
class CreateFatAlgorithmSData final : public ActionSData {
 public:
  AlgorithmID FatAlgorithm;
  // A FatAlgorithmContextSData.
  AlgorithmID FatAlgorithmContext;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 4.
class CancelFatAlgorithmSData final : public ActionSData {
 public:
  FatAlgorithmId FatId;
  bool SelfCancel = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

enum class LogMessageLevel : uint8_t { Info = 0, Warning = 1, Error = 2 };

// Kind 10.
class LogMessageSData final : public ActionSData {
 public:
  std::optional<std::string> MessageString;
  LogMessageLevel Level = LogMessageLevel::Info;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 21: a presentation resource played by the action, one per skin.
class ResourceActionSData : public ActionSData {
 public:
  std::unique_ptr<BoolRuneStaticData> IsEnabled;
  std::unique_ptr<DeltaTimeRuneStaticData> Offset;
  std::optional<std::vector<std::unique_ptr<SkinnedResource>>> Resources;
  std::optional<std::string> LinkName;

  // The resource of the first entry of that skin (ordinal; a missing name
  // matches only a missing name); the first entry's when no entry matches
  // or the match holds an invalid id; the invalid id without entries.
  ResourceID GetSkinnedResourceId(const std::optional<std::string>& skinName) const;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kinds 19, 20, 23, 24.
class LifetimeControlledResourceActionSData : public ResourceActionSData {
 public:
  DeltaTime LifeTime;
  bool LifeByParent = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Kind 22.
class FxActionSData final : public LifetimeControlledResourceActionSData {
 public:
  bool CreateByParentCount = false;
  bool ForceReuse = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The base of triggers: the predicate tested when the trigger fires and
// the action set it then runs, each optional.
class TriggerSData : public FatAlgorithmSData {
 public:
  AlgorithmID Predicate;
  AlgorithmID Actions;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Relation of two units' teams; Ignore is no condition.
enum class TriggerCheckAntagonism : uint8_t { Ignore = 0, Enemy = 1, Ally = 2, Neutral = 3 };
// Which of two units spawned the other; Ignore is no condition.
enum class TriggerSummonOwnershipFlag : uint8_t { Ignore = 0, FirstIsOwner = 1, SecondIsOwner = 2 };

// Kinds 156, 158: a trigger on a battle event with an affector and a
// target; the caster is the owner of the trigger's context. Class masks of
// Unknown are no condition.
class BaseEventTriggerSData : public TriggerSData {
 public:
  TriggerCheckFlag AffectorIsCaster = TriggerCheckFlag::Ignore;
  TriggerCheckFlag TargetIsCaster = TriggerCheckFlag::Ignore;
  TriggerCheckFlag AffectorIsTarget = TriggerCheckFlag::Ignore;
  TriggerCheckAntagonism AffectorToCasterAntagonism = TriggerCheckAntagonism::Ignore;
  TriggerCheckAntagonism TargetToCasterAntagonism = TriggerCheckAntagonism::Ignore;
  TriggerCheckAntagonism AffectorToTargetAntagonism = TriggerCheckAntagonism::Ignore;
  UnitClassType CasterClassType = UnitClassType::Unknown;
  UnitClassType AffectorClassType = UnitClassType::Unknown;
  UnitClassType TargetClassType = UnitClassType::Unknown;
  TriggerSummonOwnershipFlag Affector_vs_Caster_Ownership = TriggerSummonOwnershipFlag::Ignore;
  TriggerSummonOwnershipFlag Target_vs_Caster_Ownership = TriggerSummonOwnershipFlag::Ignore;
  TriggerSummonOwnershipFlag Affector_vs_Target_Ownership = TriggerSummonOwnershipFlag::Ignore;

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  static void AddFlag(Serializer::IBinarySerializer& dst, TriggerCheckFlag& flag);
  static void AddAntagonism(Serializer::IBinarySerializer& dst, TriggerCheckAntagonism& antagonism);
  // The 16-bit class set widened to an Int32; read back narrowed.
  static void AddUnitClass(Serializer::IBinarySerializer& dst, UnitClassType& classType);
  static void AddSummonOwnershipFlag(Serializer::IBinarySerializer& dst, TriggerSummonOwnershipFlag& flag);
};

// Kinds 150 to 152, 154, 155: a trigger on a logic event about an ability
// or a status. SlotTypeIds is stored before SlotType.
class LogicEventTriggerSData : public BaseEventTriggerSData {
 public:
  TriggerCheckFlag AbilityIsAttack = TriggerCheckFlag::Ignore;
  TriggerCheckFlag AbilityIsLastInCombo = TriggerCheckFlag::Ignore;
  TriggerCheckFlag AbilityIsPassive = TriggerCheckFlag::Ignore;
  // Name ids of the abilities that qualify; absent or empty: any.
  std::optional<std::vector<uint16_t>> AbilityNames;
  std::optional<std::vector<uint16_t>> StatusNames;
  // Slot ids that qualify when SlotType is set; absent or empty: any.
  std::optional<std::vector<AbilitySlotId>> SlotTypeIds;
  // Invalid: no slot condition.
  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  // A mask of status tags; 0: no tag condition.
  uint32_t StatusTags = 0;

  bool HasStatusNames() const { return StatusNames && !StatusNames->empty(); }
  bool HasAbilityNames() const { return AbilityNames && !AbilityNames->empty(); }
  bool HasStatusName(uint16_t nameId) const { return HasName(StatusNames, nameId); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  static bool HasName(const std::optional<std::vector<uint16_t>>& nameIds, uint16_t nameId);
};

// Kind 153: a trigger on a change of health.
class ChangeHPTriggerSData final : public LogicEventTriggerSData {
 public:
  // None: any mode; else the change's mode must share a bit.
  ChangeHPMode ChangeMode = ChangeHPMode::None;
  // None: any type; else the change's type must share a bit.
  ChangeHPType ChangeType = ChangeHPType::None;
  TriggerCheckFlag IsDamage = TriggerCheckFlag::Ignore;
  TriggerCheckFlag IsCritical = TriggerCheckFlag::Ignore;
  TriggerCheckFlag IsAbsorbByShield = TriggerCheckFlag::Ignore;
  // A change of zero fires the trigger too.
  bool CatchZero = false;

  bool AcceptsMode(ChangeHPMode mode) const { return ChangeMode == ChangeHPMode::None || SharesBit(ChangeMode, mode); }
  bool AcceptsType(ChangeHPType type) const { return ChangeType == ChangeHPType::None || SharesBit(ChangeType, type); }

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The type ids of the frame records, named by the object the engine builds
// of each.
enum class AlgorithmKind : int32_t {
  CancelFatAlgorithm = 4,
  CreateFDispatch = 5,
  CreateStatus = 6,
  CreateTDispatch = 7,
  CreateTrigger = 8,
  LogMessage = 10,
  SimpleActionSet = 14,
  TriggerMacroaction = 18,
  ButtonsLockEffectAction = 19,
  CameraEffectAction = 20,
  DispatchResourceAction = 21,
  FxResourceAction = 22,
  MaterialResourceAction = 23,
  StatusResourceAction = 24,
  DispatchResourceMacroaction = 25,
  UnitResourceMacroaction = 26,
  FatAlgorithmContext = 43,
  AbilitySlotActivateTrigger = 150,
  ApplyStatusTrigger = 151,
  CastAbilityTrigger = 152,
  ChangeHPTrigger = 153,
  KillingTrigger = 154,
  LethalDamageTrigger = 155,
  LevelUpTrigger = 156,
  ActiveHeroChangeTrigger = 158,
};
constexpr int32_t KindId(AlgorithmKind kind) { return int32_t(kind); }

}  // namespace Shared::Battle::Common
