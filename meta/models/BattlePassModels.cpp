/*
 * Gives the battle pass progress and the reward requests their binary layout, and links the event
 * item to its battle pass description. The event item adds its two reward lists ahead of the
 * inherited event block, while the component holds the same lists with no base block.
 */
#include "meta/models/BattlePassModels.h"

#include "meta/database/ItemsDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Meta::Common::BattlePass {

using Serializer::Extensions::IdTypesExtensions;

uint8_t BattlePassGameEventClientItem::ItemDescType() const { return CommonData::ItemType::BattlePassGameEventId; }

bool BattlePassGameEventClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CollectedRewards);
  dst.Add(CollectedBattlePassRewards);
  return GameEventClientItem::Serialize(dst);
}

void BattlePassGameEventClientItem::OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) {
  // The base update must run first, because the cast below reads the itemDescription it leaves
  // behind.
  GameEventClientItem::OnUpdate(itemsDescriptions);
  // A description of another class gives null here instead of an exception, so users of the
  // pointer must check it.
  battlePassGameEventDescription = dynamic_cast<const CommonData::Yal::BattlePassGameEventDescription*>(itemDescription);
}

bool BattlePassGameEventCollectRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, GameEventItemId);
  dst.Add(BattlePassReward);
  dst.Add(MilestoneIndex);
  return true;
}

bool BattlePassGameEventCollectRewardRequest::Response::Serialize(Serializer::IBinarySerializer& dst) {
  // The code is added as its raw byte, and the drop follows even when the code is not Ok.
  dst.Add(mResultCode);
  return dst.Add(DropItems);
}

bool BattlePassCollectRewardRequest::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  dst.Add(BattlePassReward);
  dst.Add(MilestoneIndex);
  return true;
}

// Unlike the event response, this one has no result code ahead of the drop.
bool BattlePassCollectRewardRequest::Response::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(DropItems); }

}  // namespace Shared::Meta::Common::BattlePass

namespace Shared::Meta::Common {

bool BattlePassClientComponent::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(CollectedRewards);
  dst.Add(CollectedBattlePassRewards);
  return true;
}

}  // namespace Shared::Meta::Common
