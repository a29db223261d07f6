/*
 * Packs one ability slot, or one slot replacement, into two 16-bit words followed by the values
 * that are not zero, and reads it back. The first word holds the type, both ids and the
 * replacement mark; the second holds the level, two booleans and a presence bit for each optional
 * value. Writer and reader must agree on the bit positions and the order of the values, since
 * nothing else on the wire tells them apart. The list versions repeat the single-element ones.
 */
#include "battle/common/slots/SlotState.h"

#include <string>
#include <vector>

#include "core/Numeric.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::IBinarySerializer;
using Serializer::Extensions::TimeExtensions;

namespace {

// Bits 1 to 5 of the flag word hold the level, so level 5 is stored as 10. The single-bit flags
// start right above it, at bit 6.
constexpr uint16_t LEVEL_SHIFT = 1;
constexpr uint16_t LAST_CAST_TIME_BIT = 1 << 6;
constexpr uint16_t TIME_BIT = 1 << 7;
constexpr uint16_t BACKGROUND_BIT = 1 << 8;
constexpr uint16_t CLIP_RELOAD_BIT = 1 << 9;
constexpr uint16_t CLIP_COUNT_BIT = 1 << 10;
constexpr uint16_t CAST_COUNT_BIT = 1 << 11;
constexpr uint16_t LEVEL_UP_BIT = 1 << 12;
constexpr uint16_t LOCKED_BIT = 1 << 13;
constexpr uint16_t MAX_LEVEL_BIT = 1 << 14;
constexpr uint16_t RECHARGE_BIT = 1 << 15;

// Warns but does not stop the write: the head has six bits for each id and the rest is masked off.
// An id of 64 travels as 0, and -1 travels as 63, because its byte is 255.
void CheckId(AbilitySlotId id, const char* what) {
  if (id.mId < 0 || id.mId > 63) {
    Log::w("Slot state {0} {1} does not fit in 6 bits and travels as {2}", what, int32_t(id.mId),
           int32_t(uint32_t(uint8_t(id.mId)) & 63u));
  }
}

}  // namespace

SlotState::SlotState(AbilitySlotType type, AbilitySlotId slotTypeId, AbilitySlotId activeItemId, Time castReadiness,
                     Time lastCastLockTime, bool hasLevelUp, float rechargeProgress, int32_t slotLevel,
                     int32_t castCount, int32_t castClipCount, Time clipReloadComplete, bool isBackgroundReloading)
    : slotType(type),
      Id1(slotTypeId),
      Id2(activeItemId),
      time(castReadiness),
      lastCastTime(lastCastLockTime),
      IsSynonim(false),
      SlotLevel(slotLevel),
      HasLevelUp(hasLevelUp),
      CastCount(uint16_t(uint32_t(castCount))),
      CastClipCount(uint8_t(uint32_t(castClipCount))),
      RechargeProgressRaw(RawProgress(rechargeProgress)),
      ClipReloadComplete(clipReloadComplete),
      IsBackgroundReloading(isBackgroundReloading) {}

// The end time goes into `time` and the fields not named here keep their defaults, so at most one
// value follows the two words on the wire.
SlotState::SlotState(AbilitySlotType type, AbilitySlotId slotTypeId, AbilitySlotId synonimSlotTypeId, Time tillTime)
    : slotType(type), Id1(slotTypeId), Id2(synonimSlotTypeId), time(tillTime), IsSynonim(true) {}

uint8_t SlotState::RawProgress(float fraction) {
  // A fraction of 0.5 gives 125.001 and is kept as 125; 1 gives 250.001 and is kept as 250.
  return uint8_t(uint32_t(Numeric::TruncToInt32(fraction * 250.0f + 0.001f)));
}

float SlotState::RechargeProgress() const { return float(RechargeProgressRaw) * 100.0f / 250.0f; }

float SlotState::RechargeProgressPoints(float maxVal) const {
  return float(RechargeProgressRaw) * 100.0f / 250.0f * maxVal / 100.0f;
}

namespace {

// The fields of one slot's state as the replay check names them: "Active 3
// CastReadiness", "replacement of Active 3 ReplaceTill". Built once; a
// writer without marks takes no notice of them.
enum class SlotField : size_t { IdsAndFlags, Readiness, LastCast, Recharge, CastCount, ClipCount, ClipReload, Count };

const char* SlotFieldName(const SlotState& state, SlotField field) {
  constexpr size_t TYPES = size_t(AbilitySlotType::__COUNT);
  constexpr size_t IDS = 64;
  constexpr size_t FIELDS = size_t(SlotField::Count);
  static const std::vector<std::string> names = [] {
    static const char* const types[TYPES] = {"Invalid", "Active", "SummonersPower", "Passive", "WinLoose", "Special"};
    static const char* const fields[FIELDS] = {"ids and flags",  "CastReadiness", "LastCastLockTime",  "RechargeProgress",
                                               "CastCount",      "CastClipCount", "ClipReloadComplete"};
    std::vector<std::string> all;
    all.reserve(2 * TYPES * IDS * FIELDS);
    for (const bool synonim : {false, true}) {
      for (size_t type = 0; type < TYPES; ++type) {
        for (size_t id = 0; id < IDS; ++id) {
          for (size_t f = 0; f < FIELDS; ++f) {
            const char* name = synonim && f == size_t(SlotField::Readiness) ? "ReplaceTill" : fields[f];
            all.push_back(std::string(synonim ? "replacement of " : "") + types[type] + " " + std::to_string(id) +
                          " " + name);
          }
        }
      }
    }
    return all;
  }();
  // A type outside the table takes the name of type 0, and the id is masked as on the wire, so the
  // index stays within the table.
  const size_t type = size_t(state.slotType) < TYPES ? size_t(state.slotType) : 0;
  const size_t id = size_t(uint32_t(uint8_t(state.Id1.mId)) & 63u);
  // The index follows the nesting of the loops that built the table: replacement, type, id, field.
  // For a plain slot of type 1 and id 3, Readiness is at (1 * 64 + 3) * 7 + 1 = 470.
  return names[(((state.IsSynonim ? 1 : 0) * TYPES + type) * IDS + id) * FIELDS + size_t(field)].c_str();
}

}  // namespace

void SlotState::Serialize(IBinarySerializer& serializer) const {
  CheckId(Id1, "id");
  CheckId(Id2, "second id");
  // Type 1, id 3 and second id 5 give 1 + 24 + 2560 = 2585; a replacement adds 32768.
  uint16_t head = uint16_t((uint32_t(slotType) & 7u) | ((uint32_t(uint8_t(Id1.mId)) & 63u) << 3) |
                           ((uint32_t(uint8_t(Id2.mId)) & 63u) << 9) | (IsSynonim ? 0x8000u : 0u));
  uint32_t flags = 0;
  // A negative level travels as the locked bit alone and reads back as -1. MAX_LEVEL needs its own
  // bit because the five level bits hold only 0 to 31.
  if (SlotLevel < 0) {
    flags |= LOCKED_BIT;
  } else if (SlotLevel == MAX_LEVEL) {
    flags |= MAX_LEVEL_BIT;
  } else {
    flags |= (uint32_t(SlotLevel) & 31u) << LEVEL_SHIFT;
  }
  if (!lastCastTime.IsZero()) flags |= LAST_CAST_TIME_BIT;
  if (!time.IsZero()) flags |= TIME_BIT;
  if (IsBackgroundReloading) flags |= BACKGROUND_BIT;
  if (!ClipReloadComplete.IsZero()) flags |= CLIP_RELOAD_BIT;
  if (CastClipCount != 0) flags |= CLIP_COUNT_BIT;
  if (CastCount != 0) flags |= CAST_COUNT_BIT;
  if (HasLevelUp) flags |= LEVEL_UP_BIT;
  if (RechargeProgressRaw != 0) flags |= RECHARGE_BIT;
  uint16_t flagWord = uint16_t(flags);
  // The flags say which values follow: a value present on one side only
  // shows as differing flags.
  serializer.Field(SlotFieldName(*this, SlotField::IdsAndFlags));
  serializer.Add(head);
  serializer.Add(flagWord);
  // Add and AddTime also fill their argument when reading, so this const method hands them local
  // copies instead of its own fields.
  Time t = time;
  Time last = lastCastTime;
  uint8_t raw = RechargeProgressRaw;
  uint16_t count = CastCount;
  uint8_t clip = CastClipCount;
  Time reload = ClipReloadComplete;
  // The values follow the order of these checks, not of their bits: readiness comes before the
  // last cast time although its bit is the higher one. Deserialize repeats this order.
  if ((flags & TIME_BIT) != 0) {
    serializer.Field(SlotFieldName(*this, SlotField::Readiness));
    TimeExtensions::AddTime(serializer, t);
  }
  if ((flags & LAST_CAST_TIME_BIT) != 0) {
    serializer.Field(SlotFieldName(*this, SlotField::LastCast));
    TimeExtensions::AddTime(serializer, last);
  }
  if ((flags & RECHARGE_BIT) != 0) {
    serializer.Field(SlotFieldName(*this, SlotField::Recharge));
    serializer.Add(raw);
  }
  if ((flags & CAST_COUNT_BIT) != 0) {
    serializer.Field(SlotFieldName(*this, SlotField::CastCount));
    serializer.Add(count);
  }
  if ((flags & CLIP_COUNT_BIT) != 0) {
    serializer.Field(SlotFieldName(*this, SlotField::ClipCount));
    serializer.Add(clip);
  }
  if ((flags & CLIP_RELOAD_BIT) != 0) {
    serializer.Field(SlotFieldName(*this, SlotField::ClipReload));
    TimeExtensions::AddTime(serializer, reload);
  }
}

// Starts from a default state, because a value whose bit is clear is not read; without the reset a
// reused object would keep its old value there.
void SlotState::Deserialize(IBinarySerializer& serializer) {
  *this = SlotState{};
  uint16_t head = 0;
  uint16_t flags = 0;
  serializer.Add(head);
  serializer.Add(flags);
  slotType = AbilitySlotType(head & 7u);
  Id1 = AbilitySlotId(int8_t((head >> 3) & 63u));
  Id2 = AbilitySlotId(int8_t((head >> 9) & 63u));
  IsSynonim = (head & 0x8000u) != 0;
  if ((flags & LOCKED_BIT) != 0) {
    SlotLevel = -1;
  } else if ((flags & MAX_LEVEL_BIT) != 0) {
    SlotLevel = MAX_LEVEL;
  } else {
    SlotLevel = int32_t((flags >> LEVEL_SHIFT) & 31u);
  }
  HasLevelUp = (flags & LEVEL_UP_BIT) != 0;
  IsBackgroundReloading = (flags & BACKGROUND_BIT) != 0;
  if ((flags & TIME_BIT) != 0) TimeExtensions::AddTime(serializer, time);
  if ((flags & LAST_CAST_TIME_BIT) != 0) TimeExtensions::AddTime(serializer, lastCastTime);
  if ((flags & RECHARGE_BIT) != 0) serializer.Add(RechargeProgressRaw);
  if ((flags & CAST_COUNT_BIT) != 0) serializer.Add(CastCount);
  if ((flags & CLIP_COUNT_BIT) != 0) serializer.Add(CastClipCount);
  if ((flags & CLIP_RELOAD_BIT) != 0) TimeExtensions::AddTime(serializer, ClipReloadComplete);
}

// Writes the smaller of `count` and data.size() elements and does not put that number on the wire,
// so the reader must be given the same number.
void SlotState::Serialize(IBinarySerializer& serializer, const std::vector<SlotState>& data, int32_t count) {
  for (int32_t i = 0; i < count && size_t(i) < data.size(); ++i) data[size_t(i)].Serialize(serializer);
}

void SlotState::Deserialize(IBinarySerializer& serializer, int32_t count, std::vector<SlotState>& out) {
  for (int32_t i = 0; i < count; ++i) {
    SlotState state;
    state.Deserialize(serializer);
    out.push_back(state);
  }
}

}  // namespace Shared::Battle::Common
