/*
 * Serializes mail types, templates and compensation levels, and indexes the mail records by id.
 * InitFromContainer takes over a loaded container and fills the two dictionaries from it; Clear
 * empties them again.
 */
#include "meta/items/MailDescriptions.h"

namespace Shared::CommonData::Yal {

namespace MailMessages {

bool MailMessageTypeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Icon);
  dst.Add(Order);
  return DescriptionBase::Serialize(dst);
}

bool MailMessageTemplateDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DeleteOnCollectReward);
  dst.Add(TimeToLiveSeconds);
  dst.Add(TitleKey);
  dst.Add(TextKey);
  return DescriptionBase::Serialize(dst);
}

bool MailMessagesDataContainer::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Types)) return false;
  return dst.Add(Templates);
}

void MailMessagesDescriptions::InitFromContainer(ContainerField container) {
  // This must come first: the parameter is moved from here, so the lines below reach the records
  // through Container().
  SetContainer(std::move(container));
  GetIdDictionary(mTypes, Container()->Types, "Types");
  GetIdDictionary(mTemplates, Container()->Templates, "Templates");
}

void MailMessagesDescriptions::Clear() {
  // Only the dictionaries are reset; the container itself is not touched here.
  mTypes = {};
  mTemplates = {};
}

}  // namespace MailMessages

namespace AggregatorMissions {

bool AggregatorMissionsLeaderBoardRewardMailMessageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // Just the two ids go on the wire, with no description base block after them.
  dst.Add(TypeId);
  dst.Add(TemplateId);
  return true;
}

}  // namespace AggregatorMissions

bool SoftLaunchCompensationLevelDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MinLevel);
  if (!dst.Add(DropItems)) return false;
  return DescriptionBase::Serialize(dst);
}

bool SoftLaunchCompensationContainer::Serialize(Serializer::IBinarySerializer& dst) {
  return dst.Add(LevelDescriptions);
}

}  // namespace Shared::CommonData::Yal
