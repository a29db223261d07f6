#pragma once

// The compact snapshot of one ability slot, or of one slot replacement, as
// the ability set's full state carries it, and the slot's change flags.

#include <cstdint>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

// What an operation of a slot changed.
enum class AbilitySlotChangeState : int32_t {
  NothingHappens = 0,
  CastReadiness = 1,
  ActiveItem = 2,
  RechargePoints = 4,
  CastsCountLimit = 8,
  AvailableCastsCount = 16,
  AvailableClipCastsCount = 32,
  ReloadClip = 64,
  SlotLevel = 128,
  HasUpgrade = 256,
  Synonim = 512,
};

constexpr AbilitySlotChangeState operator|(AbilitySlotChangeState a, AbilitySlotChangeState b) {
  return AbilitySlotChangeState(int32_t(a) | int32_t(b));
}
constexpr AbilitySlotChangeState& operator|=(AbilitySlotChangeState& a, AbilitySlotChangeState b) {
  return a = a | b;
}
constexpr AbilitySlotChangeState operator&(AbilitySlotChangeState a, AbilitySlotChangeState b) {
  return AbilitySlotChangeState(int32_t(a) & int32_t(b));
}
constexpr bool IsNothing(AbilitySlotChangeState s) { return s == AbilitySlotChangeState::NothingHappens; }

struct SlotState {
  static constexpr int32_t MAX_LEVEL = 2147483647;

  AbilitySlotType slotType = AbilitySlotType::Invalid;
  AbilitySlotId Id1{0};
  AbilitySlotId Id2{0};
  Time time;
  Time lastCastTime;
  bool IsSynonim = false;
  int32_t SlotLevel = 0;
  bool HasLevelUp = false;
  uint16_t CastCount = 0;
  uint8_t CastClipCount = 0;
  // 250 is a full charge.
  uint8_t RechargeProgressRaw = 0;
  Time ClipReloadComplete;
  bool IsBackgroundReloading = false;

  SlotState() = default;
  // A slot; the counts are cut to their widths, the progress fraction
  // (0..1) is kept as RawProgress(fraction).
  SlotState(AbilitySlotType type, AbilitySlotId slotTypeId, AbilitySlotId activeItemId, Time castReadiness,
            Time lastCastLockTime, bool hasLevelUp, float rechargeProgress, int32_t slotLevel, int32_t castCount,
            int32_t castClipCount, Time clipReloadComplete, bool isBackgroundReloading);
  // A replacement.
  SlotState(AbilitySlotType type, AbilitySlotId slotTypeId, AbilitySlotId synonimSlotTypeId, Time tillTime);

  // The progress fraction (0..1) as a byte, 250 a full charge: truncated
  // after a margin of a thousandth, so that points rebuilt from a received
  // byte snapshot back to the same byte despite single-precision rounding.
  static uint8_t RawProgress(float fraction);
  // A percentage.
  float RechargeProgress() const;
  float RechargeProgressPoints(float maxVal) const;

  // One element; values are present on the wire exactly when not zero.
  void Serialize(Serializer::IBinarySerializer& serializer) const;
  void Deserialize(Serializer::IBinarySerializer& serializer);
  static void Serialize(Serializer::IBinarySerializer& serializer, const std::vector<SlotState>& data, int32_t count);
  // Appends `count` elements to `out`.
  static void Deserialize(Serializer::IBinarySerializer& serializer, int32_t count, std::vector<SlotState>& out);

  bool operator==(const SlotState&) const = default;
};

}  // namespace Shared::Battle::Common
