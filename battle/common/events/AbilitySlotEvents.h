/*
 * Holds changes to a unit's ability set as plain value records. Their flag words mix two kinds of
 * bits: states set by the code that fills the event, and presence bits that Serialize works out
 * while writing, so presence bits match the values after a write or a read. Equality compares the
 * flag word as well, which means a freshly filled event can differ from its read-back copy until
 * it has been written itself. Slot level and recharge progress are packed and go through
 * accessors.
 */
#pragma once

// The change-event payloads of a unit's ability set: a slot announced, one
// of its items, its state, its removal and a slot replacement. Compact wire
// forms: flags say which of the optional values follow, and the writer
// sets the presence flags from the values it writes.

#include <cstdint>

#include "battle/common/descriptions/AbilityData.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common::ComponentEvents {

struct AbilitySlotConstructEvent {
  // The constants are single bits of mFlagsData and part of the wire format. This one and the next
  // three, like MODIFY_CLIP_COUNT_FLAG, are states that Serialize passes on unchanged.
  static constexpr int16_t REMOVE_ON_DEATH_FLAG = 1;
  static constexpr int16_t REMOVE_ON_CAST_LIMIT_FLAG = 2;
  static constexpr int16_t AUTO_CLIP_RELOAD_FLAG = 4;
  static constexpr int16_t AUTO_CONSUME_CAST_FLAG = 8;
  // From here to HAS_RECHARGE_FLAG these are presence bits: Serialize overwrites them when
  // writing, so setting them by hand has no effect on the output.
  static constexpr int16_t START_RELOAD_OFFSET_CDR_FLAG = 16;
  static constexpr int16_t CLIP_RELOAD_CDR_FLAG = 32;
  static constexpr int16_t GLOBAL_CDR_FLAG = 64;
  static constexpr int16_t HAS_RECHARGE_FLAG = 128;
  static constexpr int16_t MODIFY_CLIP_COUNT_FLAG = 256;

  DeltaTime GlobalCooldown;
  DeltaTime ClipReloadCooldown;
  DeltaTime StartBackgroundReloadOffset;
  int16_t Id = 0;
  uint16_t CastCountLimit = 0;
  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  AbilitySlotId SlotTypeId{0};
  AbilitySlotId UpgradeSynonymId{0};
  uint8_t SlotItemsCount = 0;
  uint8_t CastsInRound = 0;
  uint8_t RechargePoints = 0;
  uint8_t RechargePointsPerSec = 0;
  int16_t mFlagsData = 0;

  bool IsFlag(int16_t flag) const { return (mFlagsData & flag) != 0; }
  // Changes the given bits and leaves the others alone. The cast back is there because the bit
  // operators work in int.
  void SetFlag(int16_t flag, bool set) { mFlagsData = int16_t(set ? (mFlagsData | flag) : (mFlagsData & ~flag)); }
  bool RemoveOnDeath() const { return IsFlag(REMOVE_ON_DEATH_FLAG); }
  bool RemoveOnCastLimit() const { return IsFlag(REMOVE_ON_CAST_LIMIT_FLAG); }
  bool IsAutoClipReload() const { return IsFlag(AUTO_CLIP_RELOAD_FLAG); }
  bool IsAutoConsumeCast() const { return IsFlag(AUTO_CONSUME_CAST_FLAG); }
  bool ModifyClipCount() const { return IsFlag(MODIFY_CLIP_COUNT_FLAG); }

  // Not const even for writing, as it updates the presence flags.
  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const AbilitySlotConstructEvent&) const = default;
};

// The ability id travels in 15 bits.
struct AbilitySlotItemConstructEvent {
  // The two masks split one 16-bit word: bits 0-14 for the id, bit 15 for the presence of the
  // timeout.
  static constexpr uint16_t ABILITY_ID_MASK = 32767;
  static constexpr uint16_t ACTIVE_TIMEOUT_MASK = 32768;

  // Wider than its wire form: ids from 0 to 32767 survive the trip unchanged.
  int32_t AbilityId = 0;
  // Zero means no timeout and adds nothing after the word.
  DeltaTime ActiveTimeout;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const AbilitySlotItemConstructEvent&) const = default;
};

struct AbilitySlotStateEvent {
  // This flag and the next are set by the code that fills the event, the two level flags by
  // SetSlotLevel; the others are presence bits that Serialize derives.
  static constexpr uint16_t HAS_LEVEL_UP_FLAG = 1;
  static constexpr uint16_t IS_BACKGROUND_RELOADING_FLAG = 2;
  static constexpr uint16_t CAST_READINESS_FLAG = 4;
  static constexpr uint16_t CLIP_RELOAD_COMPLETE_FLAG = 8;
  static constexpr uint16_t IS_MAX_LEVEL_FLAG = 16;
  static constexpr uint16_t IS_LOCKED_LEVEL_FLAG = 32;
  static constexpr uint16_t HAS_RECHARGE_PROGRESS_FLAG = 64;
  static constexpr uint16_t HAS_CASTS_COUNT_FLAG = 128;
  static constexpr uint16_t HAS_CASTS_CLIP_COUNT_FLAG = 256;
  static constexpr uint16_t LAST_CAST_LOCK_FLAG = 512;

  Time LastCastLockTime;
  Time CastReadiness;
  Time ClipReloadComplete;
  uint16_t mFlagsData = 0;
  uint16_t CastCount = 0;
  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  AbilitySlotId SlotTypeId{0};
  AbilitySlotId ActiveItemId{0};
  uint8_t CastClipCount = 0;
  // Meaningful when neither level flag is set. Read it through SlotLevel(), since 0 also stands
  // here for a maximum or a locked level.
  uint8_t mSlotLevel = 0;
  // In steps of 1/250, that is 0.004 of the full progress; 0 is not sent.
  uint8_t mRechargeProgressRaw = 0;

  bool IsFlag(uint16_t flag) const { return (mFlagsData & flag) != 0; }
  void SetFlag(uint16_t flag, bool set) { mFlagsData = uint16_t(set ? (mFlagsData | flag) : (mFlagsData & ~flag)); }
  bool HasLevelUp() const { return IsFlag(HAS_LEVEL_UP_FLAG); }
  bool IsBackgroundReloading() const { return IsFlag(IS_BACKGROUND_RELOADING_FLAG); }
  // 2147483647 for the maximum level, -1 for a locked one.
  int32_t SlotLevel() const;
  // Sets the level flags and byte: a level neither negative nor the maximum
  // is kept in 8 bits.
  void SetSlotLevel(int32_t level);
  // The fraction 0..1 kept as raw / 250.
  void SetRechargeProgress(float fraction);
  // A raw 125 gives 0.5, hence RechargeProgress() gives 50 and RechargeProgressPoints(4) gives 2.
  float ProgressRaw() const { return float(mRechargeProgressRaw) / 250.0f; }
  float RechargeProgress() const { return ProgressRaw() * 100.0f; }
  float RechargeProgressPoints(float maxVal) const { return ProgressRaw() * maxVal; }

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const AbilitySlotStateEvent&) const = default;
};

struct AbilitySlotRemoveEvent {
  int16_t Id = 0;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const AbilitySlotRemoveEvent&) const = default;
};

// Names both slots by id under one shared slot type.
struct AbilitySlotSynonimEvent {
  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  AbilitySlotId SlotTypeId{0};
  AbilitySlotId SynonimSlotTypeId{0};
  Time ReplaceTillTime;

  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const AbilitySlotSynonimEvent&) const = default;
};

}  // namespace Shared::Battle::Common::ComponentEvents
