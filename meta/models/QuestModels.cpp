/*
 * Puts quest lists, reward bars and their requests into a serializer field by field, and ties a
 * quest list to its static descriptions. A list adds its quests and those add their accumulators,
 * with a failed nested add carried up through the return value. OnUpdate must run before the
 * description pointers are used, since serializing does not touch them.
 */
#include "meta/models/QuestModels.h"

#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Meta::Common::Yal::Quests {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::NullableTypesExtensions;
namespace Yal = Shared::CommonData::Yal;

bool QuestsListItemClient::QuestClient::AccumulatorClient::Serialize(Serializer::IBinarySerializer& dst) {
  // The outcome is kept rather than returned at once, so CurrentValue is still added after a
  // failed requirement and the field sequence stays the same.
  const bool ok = dst.Add(Requirement);
  dst.Add(CurrentValue);
  return ok;
}

bool QuestsListItemClient::QuestClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Guid);
  const bool ok = dst.Add(Accumulators);
  dst.Add(DescId);
  EnumTypesExtensions::AddEnumInt(dst, State);
  return ok;
}

uint8_t QuestsListItemClient::ItemDescType() const { return Shared::CommonData::ItemType::QuestsListId; }

bool QuestsListItemClient::Serialize(Serializer::IBinarySerializer& dst) {
  const bool ok = dst.Add(Quests);
  NullableTypesExtensions::AddNullable(dst, ResetDate);
  // The base item's fields come after the list's own. The base call stands left of && so that it
  // runs even when ok is false; swapped, a failed quest list would skip those fields.
  return Item::Serialize(dst) && ok;
}

void QuestsListItemClient::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  // Looked up directly because the base OnUpdate has to wait until both checks pass. Later lines
  // dereference list and data, so the checks rely on Fail not returning.
  const auto* list = dynamic_cast<const Yal::QuestListItemDescription*>(&FindDescription(itemsDescriptions));
  if (list == nullptr) Fail(DescId, "not a quest list description");
  const Yal::QuestListItemDataDescription* data = nullptr;
  if (!itemsDescriptions.QuestListsData.TryGetValue(list->Data, data) || data == nullptr) {
    Fail(list->Data, "no quest list data");
  }
  Item::OnUpdate(itemsDescriptions);
  questListItemDescription = list;
  questListItemDataDescription = data;
  for (QuestClient& quest : Quests) {
    // The back pointer holds only while this item stays at its address. It is set even for a quest
    // whose description is not found.
    quest.questsListItem = this;
    const Yal::QuestListItemDataDescription::Quest* found = nullptr;
    for (const auto& candidate : data->Quests) {
      // Empty entries are skipped and the first matching id wins: with entries null, 3, 7 and
      // DescId 7, the third is taken.
      if (candidate && candidate->Id == quest.DescId) {
        found = candidate.get();
        break;
      }
    }
    if (found == nullptr) {
      Shared::Log::e("QuestsListItemClient.QuestClient.SetDescription() DescId={0} description not found", quest.DescId);
      // One unknown quest does not stop the rest from being linked.
      continue;
    }
    quest.description = found;
  }
}

bool CollectQuestRewardsRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, QuestListItemId);
  dst.Add(QuestId);
  return true;
}

bool CollectQuestRewardsRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumInt(dst, Result);
  return dst.Add(DropItems);
}

bool ForceCompleteQuestRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, QuestListItemId);
  dst.Add(QuestId);
  return true;
}

bool ForceCompleteQuestRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  EnumTypesExtensions::AddEnumInt(dst, Result);
  return true;
}

}  // namespace Meta::Common::Yal::Quests

namespace Shared::Meta::Common {

bool RewardBarClientReward::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(IsCollected);
  dst.Add(IsAvailable);
  return true;
}

bool RewardBarClientComponent::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Rewards); }

bool AggregatorMissionsQuestClient::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Index);
  dst.Add(Completed);
  return true;
}

bool RewardBarCollectRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::IdTypesExtensions::AddId(dst, ItemId);
  dst.Add(RewardId);
  return true;
}

bool RewardBarCollectRewardRequest::Response::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(GivenItems); }

}  // namespace Shared::Meta::Common

namespace Shared::Meta::Common::Offers {

bool FoundersPackSetNameRequest::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  return true;
}

}  // namespace Shared::Meta::Common::Offers
