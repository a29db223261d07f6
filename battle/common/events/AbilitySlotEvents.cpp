/*
 * Reads or writes the ability-slot payloads through one code path per payload: the same calls run
 * in both directions, and isReader() tells which way the bytes go. When writing, presence flags
 * are first derived from the values; they go out ahead of the optional fields, so the reader knows
 * which ones follow. The order of the calls is the wire format, so a moved, added or dropped call
 * breaks the exchange with any peer that still uses the former order.
 */
#include "battle/common/events/AbilitySlotEvents.h"

#include <limits>

#include "core/Numeric.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common::ComponentEvents {

using Serializer::IBinarySerializer;
using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdSByteTypesExtensions;
using Serializer::Extensions::TimeExtensions;

namespace {

// An optional value: written when its flag is set, read as zero otherwise.
template <class F, class T>
void Optional(IBinarySerializer& dst, bool present, T& value, F&& transfer) {
  if (present) {
    transfer(value);
  } else if (dst.isReader()) {
    // Clears what an earlier read left in a reused event, so that an absent value reads as zero
    // rather than as stale data. A writer's value stays as it is.
    value = T{};
  }
}

}  // namespace

bool AbilitySlotConstructEvent::Serialize(IBinarySerializer& dst) {
  if (!dst.isReader()) {
    // Must run before the flags go out below. Flags not derived here, such as
    // REMOVE_ON_DEATH_FLAG, keep what the code filling the event set.
    SetFlag(GLOBAL_CDR_FLAG, !GlobalCooldown.IsZero());
    SetFlag(CLIP_RELOAD_CDR_FLAG, !ClipReloadCooldown.IsZero());
    SetFlag(START_RELOAD_OFFSET_CDR_FLAG, !StartBackgroundReloadOffset.IsZero());
    // One flag covers both bytes: with 0 points and 3 points per second both are sent, the first
    // as 0.
    SetFlag(HAS_RECHARGE_FLAG, RechargePoints != 0 || RechargePointsPerSec != 0);
  }
  dst.Add(Id);
  EnumTypesExtensions::AddEnumByte(dst, SlotType);
  IdSByteTypesExtensions::AddId(dst, SlotTypeId);
  IdSByteTypesExtensions::AddId(dst, UpgradeSynonymId);
  dst.Add(SlotItemsCount);
  dst.Add(CastCountLimit);
  dst.Add(CastsInRound);
  // A reader has its flags from the stream after this call, so the tests below take the same
  // branches on both sides.
  dst.Add(mFlagsData);
  const auto delta = [&dst](DeltaTime& t) { TimeExtensions::AddDeltaTime(dst, t); };
  Optional(dst, IsFlag(GLOBAL_CDR_FLAG), GlobalCooldown, delta);
  Optional(dst, IsFlag(CLIP_RELOAD_CDR_FLAG), ClipReloadCooldown, delta);
  Optional(dst, IsFlag(START_RELOAD_OFFSET_CDR_FLAG), StartBackgroundReloadOffset, delta);
  const auto byte = [&dst](uint8_t& b) { dst.Add(b); };
  Optional(dst, IsFlag(HAS_RECHARGE_FLAG), RechargePoints, byte);
  Optional(dst, IsFlag(HAS_RECHARGE_FLAG), RechargePointsPerSec, byte);
  return true;
}

bool AbilitySlotItemConstructEvent::Serialize(IBinarySerializer& dst) {
  uint16_t raw = 0;
  if (!dst.isReader()) {
    // The id shares its word with the timeout flag in bit 15: id 5 gives 5 without a timeout and 5
    // | 32768 = 32773 with one.
    raw = uint16_t(uint32_t(AbilityId) & ABILITY_ID_MASK);
    if (!ActiveTimeout.IsZero()) raw = uint16_t(raw | ACTIVE_TIMEOUT_MASK);
  }
  dst.Add(raw);
  // Runs for a writer too, which leaves its own AbilityId cut to 15 bits, equal to what the reader
  // gets.
  AbilityId = int32_t(raw & ABILITY_ID_MASK);
  Optional(dst, (raw & ACTIVE_TIMEOUT_MASK) != 0, ActiveTimeout,
           [&dst](DeltaTime& t) { TimeExtensions::AddDeltaTime(dst, t); });
  return true;
}

int32_t AbilitySlotStateEvent::SlotLevel() const {
  // The flags decide before the byte, which SetSlotLevel leaves at 0 under either of them.
  if (IsFlag(IS_MAX_LEVEL_FLAG)) return std::numeric_limits<int32_t>::max();
  if (IsFlag(IS_LOCKED_LEVEL_FLAG)) return -1;
  return mSlotLevel;
}

void AbilitySlotStateEvent::SetSlotLevel(int32_t level) {
  const bool max = level == std::numeric_limits<int32_t>::max();
  const bool locked = level < 0;
  SetFlag(IS_MAX_LEVEL_FLAG, max);
  SetFlag(IS_LOCKED_LEVEL_FLAG, locked);
  // Level 7 clears both flags and stores 7; level -5 sets the locked flag, stores 0 and reads back
  // as -1.
  mSlotLevel = max || locked ? uint8_t(0) : uint8_t(uint32_t(level));
}

void AbilitySlotStateEvent::SetRechargeProgress(float fraction) {
  // 0.5 is stored as 125 and 1.0 as 250.
  mRechargeProgressRaw = uint8_t(uint32_t(Numeric::TruncToInt32(fraction * 250.0f)));
}

bool AbilitySlotStateEvent::Serialize(IBinarySerializer& dst) {
  if (!dst.isReader()) {
    SetFlag(CAST_READINESS_FLAG, !CastReadiness.IsZero());
    SetFlag(CLIP_RELOAD_COMPLETE_FLAG, !ClipReloadComplete.IsZero());
    SetFlag(LAST_CAST_LOCK_FLAG, !LastCastLockTime.IsZero());
    SetFlag(HAS_RECHARGE_PROGRESS_FLAG, mRechargeProgressRaw != 0);
    SetFlag(HAS_CASTS_COUNT_FLAG, CastCount != 0);
    SetFlag(HAS_CASTS_CLIP_COUNT_FLAG, CastClipCount != 0);
    // The byte isn't sent under a level flag and the reader sets it to 0; zeroing it here keeps
    // both copies equal.
    if (IsFlag(IS_MAX_LEVEL_FLAG) || IsFlag(IS_LOCKED_LEVEL_FLAG)) mSlotLevel = 0;
  }
  EnumTypesExtensions::AddEnumByte(dst, SlotType);
  IdSByteTypesExtensions::AddId(dst, SlotTypeId);
  IdSByteTypesExtensions::AddId(dst, ActiveItemId);
  dst.Add(mFlagsData);
  const auto byte = [&dst](uint8_t& b) { dst.Add(b); };
  const auto time = [&dst](Time& t) { TimeExtensions::AddTime(dst, t); };
  // Level 0 has no flag of its own: an ordinary level takes its byte even when it is 0.
  Optional(dst, !IsFlag(IS_MAX_LEVEL_FLAG) && !IsFlag(IS_LOCKED_LEVEL_FLAG), mSlotLevel, byte);
  Optional(dst, IsFlag(LAST_CAST_LOCK_FLAG), LastCastLockTime, time);
  Optional(dst, IsFlag(CAST_READINESS_FLAG), CastReadiness, time);
  Optional(dst, IsFlag(CLIP_RELOAD_COMPLETE_FLAG), ClipReloadComplete, time);
  Optional(dst, IsFlag(HAS_RECHARGE_PROGRESS_FLAG), mRechargeProgressRaw, byte);
  Optional(dst, IsFlag(HAS_CASTS_COUNT_FLAG), CastCount, [&dst](uint16_t& v) { dst.Add(v); });
  Optional(dst, IsFlag(HAS_CASTS_CLIP_COUNT_FLAG), CastClipCount, byte);
  return true;
}

bool AbilitySlotRemoveEvent::Serialize(IBinarySerializer& dst) {
  dst.Add(Id);
  return true;
}

bool AbilitySlotSynonimEvent::Serialize(IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumByte(dst, SlotType);
  IdSByteTypesExtensions::AddId(dst, SlotTypeId);
  IdSByteTypesExtensions::AddId(dst, SynonimSlotTypeId);
  // Sent without a flag, so a zero time takes its place in the stream as well.
  TimeExtensions::AddTime(dst, ReplaceTillTime);
  return true;
}

}  // namespace Shared::Battle::Common::ComponentEvents
