/*
 * Serializes level steps, their unlock texts and the stages with their transitions, in wire order,
 * stopping at the first record list or nested record that fails.
 */
#include "meta/items/ItemLevels.h"

#include "core/Numeric.h"

namespace Shared::CommonData::Yal {

bool ItemLevelUnlock::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Icons);
  dst.Add(Texts);
  return true;
}

bool ItemLevel::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(DropItems)) return false;
  int32_t seconds = Numeric::TruncToInt32(Time.TotalSeconds());
  dst.Add(seconds);
  // When reading, Add has replaced the local seconds, so Time is rebuilt from them; when writing,
  // Time must stay as it was.
  if (dst.isReader()) Time = SecondsSpan(seconds);
  if (!dst.Add(Price)) return false;
  if (!dst.Add(Requirements)) return false;
  return dst.Add(Unlocks);
}

bool StageTransitionDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StageId);
  if (!dst.Add(Requirements)) return false;
  return DescriptionBase::Serialize(dst);
}

bool StageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Transitions)) return false;
  return DescriptionBase::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
