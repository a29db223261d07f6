/*
 * Defines the field order of quest lists, mission quests and the reward bar in binary form, plus
 * the constructor that fills a quest in code. A data record serializes its quests, each quest then
 * its requirements, rewards and visuals, and a failure at any nested step travels up as false.
 * Types derived from a description add their own fields first and end with the base block, which
 * readers and writers must both follow.
 */
#include "meta/events/QuestDescriptions.h"

namespace Shared::CommonData::Yal {

bool QuestListItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Data);
  return ItemBaseDescription::Serialize(dst);
}

bool QuestListItemDataDescription::Quest::QuestVisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Title);
  dst.Add(Description);
  dst.Add(IconBackColor);
  dst.Add(IconImage);
  // The list is the last field, so its result serves as the result of the whole record.
  return dst.Add(GoTo);
}

// Takes ownership of the lists, the drop and the price by moving them. Order stays 0 and Visual
// stays null, so a caller that needs either must set it afterwards.
QuestListItemDataDescription::Quest::Quest(int16_t id, std::string tag, RecordList<PlayerRequirement> playerRequirements,
                                           RecordList<AccumulatorRequirement> accumulatorRequirements,
                                           std::unique_ptr<Yal::DropItems> dropItems,
                                           RecordList<PlayerRequirement> giveRequirements, int32_t /*sortNumber*/,
                                           bool isAdvertisementQuest, std::unique_ptr<Yal::Price> forceCompletePrice)
    : PlayerRequirements(std::move(playerRequirements)),
      AccumulatorRequirements(std::move(accumulatorRequirements)),
      DropItems(std::move(dropItems)),
      GiveRequirements(std::move(giveRequirements)),
      IsAdvertisementQuest(isAdvertisementQuest),
      ForceCompletePrice(std::move(forceCompletePrice)) {
  // Inherited members cannot appear in the initializer list, so they are assigned here.
  Id = id;
  Tag = std::move(tag);
}

bool QuestListItemDataDescription::Quest::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(PlayerRequirements)) return false;
  if (!dst.Add(AccumulatorRequirements)) return false;
  if (!dst.Add(DropItems)) return false;
  if (!dst.Add(GiveRequirements)) return false;
  dst.Add(Order);
  if (!dst.Add(Visual)) return false;
  dst.Add(IsAdvertisementQuest);
  if (!dst.Add(ForceCompletePrice)) return false;
  return DescriptionBase::Serialize(dst);
}

bool QuestListItemDataDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Quests)) return false;
  // Both reset fields are added whatever DailyQuest holds, which keeps the layout fixed.
  dst.Add(DailyQuest);
  dst.Add(DailyResetHour);
  return DescriptionBase::Serialize(dst);
}

bool CompleteByHeroMissionQuest::Serialize(Serializer::IBinarySerializer& dst) {
  // Only the payload is added; the kind comes from the constructor, so the reader must already
  // know which class to create.
  dst.Add(HeroItemDescId);
  return true;
}

bool CompleteByHeroWithGradeMissionQuest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Grade);
  return true;
}

bool CompleteByHeroWithRarityMissionQuest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RarityDescId);
  return true;
}

bool CompleteByWeaponMissionQuest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(WeaponItemDescId);
  return true;
}

bool CoreMissionQuest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MissionObjectiveIndex);
  return true;
}

bool RewardBarComponentPointDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MinStars);
  // A failure here or in either drop field leaves the remaining fields out, Icon included.
  if (!dst.Add(Requirements)) return false;
  if (!dst.Add(Drop)) return false;
  if (!dst.Add(FakeDrop)) return false;
  dst.Add(Icon);
  return true;
}

bool RewardBarComponentDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StarItemDescId);
  return dst.Add(Points);
}

}  // namespace Shared::CommonData::Yal
