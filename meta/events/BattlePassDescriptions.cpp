/*
 * Lays out the battle pass records on the wire, for both the game event and the component: the
 * order of the Add calls is the format. A nested record or list that fails makes its owner return
 * false at once. The event item is linked to its rules separately, in OnPostprocess.
 */
#include "meta/events/BattlePassDescriptions.h"

namespace Shared::CommonData::Yal {

bool BattlePassMilestoneFields::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StarsCount);
  if (!dst.Add(FakeDrop)) return false;
  if (!dst.Add(Reward)) return false;
  if (!dst.Add(BattlePassFakeDrop)) return false;
  if (!dst.Add(BattlePassReward)) return false;
  dst.Add(IsMajor);
  return true;
}

bool BattlePassGameEventDescriptionData::VisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LevelTitle);
  dst.Add(FreePassIcon);
  dst.Add(FreePassTitle);
  dst.Add(PaidPassIcon);
  dst.Add(PaidPassTitle);
  return true;
}

bool BattlePassGameEventDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StarItemDescId);
  dst.Add(BattlePassItemDescId);
  if (!dst.Add(Milestones)) return false;
  if (!dst.Add(BattlePassVisual)) return false;
  return GameEventDescriptionData::Serialize(dst);
}

void BattlePassGameEventDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  // A missing record or one of another class throws before the assignment, so TypedData keeps its
  // old value.
  TypedData = ResolveData<BattlePassGameEventDescriptionData>(itemsDescriptions);
}

bool BattlePassComponentDescription::VisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LevelTitle);
  dst.Add(FreePassIcon);
  dst.Add(FreePassTitle);
  dst.Add(PaidPassIcon);
  dst.Add(PaidPassTitle);
  // The last field, and the one that the event's otherwise equal visual record lacks.
  return dst.Add(ShopButtonGoTo);
}

bool BattlePassComponentDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(StarItemDescId);
  dst.Add(BattlePassItemDescId);
  if (!dst.Add(Milestones)) return false;
  return dst.Add(Visual);
}

}  // namespace Shared::CommonData::Yal
