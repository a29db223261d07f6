/*
 * Reads and writes the hero, class, rarity, skin and shard records, and answers a few questions
 * about them. Each Serialize passes its fields to the serializer in a fixed order that is the wire
 * layout, so reordering calls breaks existing data. A record list that fails ends the call at
 * once, leaving the fields after it unprocessed.
 */
#include "meta/items/HeroDescriptions.h"

#include <algorithm>

namespace Shared::CommonData::Yal {

namespace {

std::string JoinIds(const std::vector<int16_t>& ids) {
  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    // The separator goes before every id but the first: {3, 7} gives "[3,7]" and an empty list
    // gives "[]".
    if (i) text += ",";
    text += std::to_string(ids[i]);
  }
  return text + "]";
}

}  // namespace

std::optional<std::vector<uint8_t>> HeroItemDescription::GetRunesData(int32_t targetGrade) const {
  // With a stored start grade of 0 and a target of 4, n is 4 - 1 = 3 and the result is {0, 1, 2}.
  // A target of 1 gives n = 0, and the caller gets no value rather than an empty list.
  const int32_t n = targetGrade - std::max<int32_t>(mStartGrade, 1);
  if (n < 1) return std::nullopt;
  // The cap makes 254 the highest index, so the cast to uint8_t below cannot wrap.
  const int32_t count = std::min<int32_t>(n, 255);
  std::vector<uint8_t> runes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) runes[size_t(i)] = uint8_t(i);
  return runes;
}

std::string HeroItemDescription::ToString() const {
  return ItemBaseDescription::ToString() + ", HeroDescId: " + std::to_string(HeroDescId) + ", Name: " + _name.value_or("") +
         ", HeroRarityDescId: " + std::to_string(HeroRarityDescId) +
         ", HeroClassDescIds: " + JoinIds(HeroClassDescIds) + ", Grades: " + std::to_string(mGrades.size()) +
         ", AutoLevelUp: " + BoolText(mAutoLevelUp) + ", Levels: " + std::to_string(mLevels.size()) +
         ", StartGrade: " + std::to_string(StartGrade());
}

bool HeroItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroDescId);
  dst.Add(HeroRarityDescId);
  dst.Add(HeroClassDescIds);
  if (!dst.Add(mGrades)) return false;
  dst.Add(mAutoLevelUp);
  if (!dst.Add(mLevels)) return false;
  dst.Add(mStartGrade);
  dst.Add(DefaultWeaponItemDescriptionId);
  dst.Add(Order);
  dst.Add(HeroesSkinsDescIds);
  dst.Add(LevelsRpgParamTableDescId);
  dst.Add(GradesRpgParamTableDescId);
  return ItemBaseDescription::Serialize(dst);
}

std::string HeroClassDescription::ToString() const {
  return "[[" + DescriptionBase::ToString() + "] HeroClassDescription: name=" + Name + ", icon=" + Icon + "]";
}

bool HeroClassDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // The base block leads here, unlike the other records in this unit, which put it last.
  DescriptionBase::Serialize(dst);
  dst.Add(Name);
  dst.Add(Description);
  dst.Add(Icon);
  dst.Add(Color);
  return true;
}

bool HeroRarityDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StarsCount);
  dst.Add(Name);
  dst.Add(Color);
  return DescriptionBase::Serialize(dst);
}

bool HeroSkinRarityDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(Color);
  return DescriptionBase::Serialize(dst);
}

float HeroSkinItemDescription::GetRpgParamChange(int16_t rpgParamDescId) const {
  for (const auto& change : RpgParamsChange) {
    // Empty entries are skipped and the first match wins, so a second entry for the same statistic
    // is not added to it.
    if (change && change->RpgParamDescId == rpgParamDescId) return change->Value;
  }
  return 0;
}

bool HeroSkinItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(UnitSkinId);
  dst.Add(RarityDescId);
  AddNullable(dst, ShardItemDescId);
  dst.Add(StoreItemId);
  if (!dst.Add(RpgParamsChange)) return false;
  return ItemBaseDescription::Serialize(dst);
}

bool HeroShardItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(HeroItemDescId);
  if (!dst.Add(OverloadDrop)) return false;
  return ItemBaseDescription::Serialize(dst);
}

namespace StoryMissions {

bool HeroStorySlotDescription::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Requirements); }

}  // namespace StoryMissions

}  // namespace Shared::CommonData::Yal
