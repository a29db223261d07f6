#pragma once

// The logic records of slot operations: impacts on a unit's ability slots
// (insert, replace, cooldown, casts, charges, signals), and the named slots
// of a running algorithm (a slot and its action, the action that fires one).
// Fields are stored in the order they are declared here.
//
// Stored forms as for the impact records: a record reference is a compact
// AlgorithmID, a slot id one signed byte, a formula id an Int32
// (INT32_MIN: none), nested records behind a presence byte.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AlgorithmRecords.h"
#include "battle/common/abilitydata/RuneValues.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/data/AlgorithmID.h"
#include "battle/common/descriptions/AbilityData.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

// How a slot operation completes the ability running in the slot, 32-bit.
enum class AbilityCompleteState : int32_t { Ignore = 0, Done = 1, Cancel = 2 };

// --- Slot impacts ----------------------------------------------------------------

// The slots a slot impact acts on: the running ability's own slot, or a
// slot type with slot ids (the first id where one is needed). Also the
// record of the impacts without further parameters (84, 90, 93).
class AbilitySlotBaseSData : public ImpactSData {
 public:
  bool CurrentAbilitySlot = false;
  // One byte in memory, an Int32 in the file.
  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  std::optional<std::vector<AbilitySlotId>> SlotTypeIds;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilityCooldownModifierSData final : public AbilitySlotBaseSData {
 public:
  CompiledFunctionId FunctionId = CompiledFunctionId::Invalid;
  bool IsPercent = false;
  bool ToZero = false;
  bool ToZeroCombo = false;
  bool ReduceReloadTimers = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilitySignalAndCompleteSData final : public AbilitySlotBaseSData {
 public:
  std::optional<std::string> Signal;
  AbilityCompleteState CompleteState = AbilityCompleteState::Ignore;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilitySlotAvailableCastCountSData final : public AbilitySlotBaseSData {
 public:
  CompiledFunctionId FunctionId = CompiledFunctionId::Invalid;
  bool IsChange = false;
  bool CanIncreaseCastLimit = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilitySlotChangeChargeProgressSData final : public AbilitySlotBaseSData {
 public:
  CompiledFunctionId FunctionId = CompiledFunctionId::Invalid;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilitySlotConsumeCastCountSData final : public AbilitySlotBaseSData {
 public:
  CompiledFunctionId FunctionId = CompiledFunctionId::Invalid;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ResetAbilityToCooldownSData final : public AbilitySlotBaseSData {
 public:
  CompiledFunctionId FunctionId = CompiledFunctionId::Invalid;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The slot settings carry the names they have in a slot's static data.
class AbilitySlotInsertSData final : public AbilitySlotBaseSData {
 public:
  std::optional<std::string> AbilityName;
  bool RemoveOnDeath = false;
  uint16_t CastCountLimit = 0;
  uint8_t CastsInRound = 0;
  DeltaTime ClipReloadCooldown;
  DeltaTime StartBackgroundReloadOffset;
  bool IsAutoClipReload = false;
  bool IsAutoConsumeCast = false;
  bool RemoveOnCastLimit = false;
  uint8_t RechargePoints = 0;
  uint8_t RechargePointsPerSec = 0;
  bool ZeroChargesAtStart = false;
  bool ModifyClipCount = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AbilitySlotReplaceSData final : public AbilitySlotBaseSData {
 public:
  AbilitySlotId ToSlotTypeId;
  std::unique_ptr<DeltaTimeRuneStaticData> ReplaceTime;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The unit's selected active slot: no slot selection of its own.
class AbilitySelectedSlotReplaceSData final : public ImpactSData {
 public:
  AbilitySlotId SlotTypeId;
  std::unique_ptr<DeltaTimeRuneStaticData> ReplaceTime;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// --- Named algorithm slots ---------------------------------------------------------
// (A slot itself, SlotSData, is part of every algorithm's head.)

// Fires the named slot of the algorithm that runs the action, when the
// predicate holds.
class InvokeSlotSData final : public ActionSData {
 public:
  std::optional<std::string> SlotName;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An action set run by signals of its own algorithm and by named slots of
// other algorithms.
class SlotActionSetSData final : public ActionSetSData {
 public:
  // A named slot of the algorithm whose kind id is SlotOwner. Stored: the
  // owner as an Int32, then the name.
  class SlotInfo final : public Serializer::IDataStruct {
   public:
    SlotInfo() = default;
    SlotInfo(FatAlgorithmId slotOwner, std::optional<std::string> slotName)
        : mSlotOwner(slotOwner), mSlotName(std::move(slotName)) {}

    FatAlgorithmId SlotOwner() const { return mSlotOwner; }
    const std::optional<std::string>& SlotName() const { return mSlotName; }

    bool Serialize(Serializer::IBinarySerializer& dst) override;

   private:
    FatAlgorithmId mSlotOwner;
    std::optional<std::string> mSlotName;
  };

  std::optional<std::vector<std::optional<std::string>>> OwnListeningSignals;
  std::optional<std::vector<std::unique_ptr<SlotInfo>>> Slots;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Battle::Common
