/*
 * Serializes currencies, the account, the ship and the red diamond token, and links currencies to
 * their stages once loaded. The item types add their own fields first and the item base block
 * last. Stage ids travel on the wire, while the resolved pointers are rebuilt from them
 * afterwards.
 */
#include "meta/items/CurrencyDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool CurrencyStageDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MaxCount);
  return StageDescription::Serialize(dst);
}

void CurrencyItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  if (StageIds.empty()) {
    // Clears the result of an earlier run, so no stale pointers remain when the ids are gone.
    ResolvedStages.reset();
    return;
  }
  // Sized up front with nulls so that index i matches StageIds[i]. With ids 3, 4, 5 and no stage
  // 4, the result is stage 3, null, stage 5; users of the list must expect such holes.
  ResolvedStages.emplace(StageIds.size(), nullptr);
  for (size_t i = 0; i < StageIds.size(); ++i) {
    if (const auto* stage = itemsDescriptions.CurrencyStageDescriptions.TryGet(StageIds[i])) {
      (*ResolvedStages)[i] = *stage;
    }
  }
}

bool CurrencyItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(BuyButtonLogic)) return false;
  dst.Add(StageIds);
  dst.Add(mStartStageId);
  return ItemBaseDescription::Serialize(dst);
}

// The resulting order is ItemDescIds, BuyButtonLogic, StageIds, the start stage, then the item
// base block. Stage resolving is inherited unchanged.
bool CompoundItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ItemDescIds);
  return CurrencyItemDescription::Serialize(dst);
}

bool AccountItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mAutoLevelUp);
  if (!dst.Add(mLevels)) return false;
  dst.Add(TutorialNotificationMaxLevel);
  dst.Add(TutorialNotificationTimeMinutes);
  return ItemBaseDescription::Serialize(dst);
}

bool ShipSlotDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(buildingDescriptionId);
  return true;
}

bool ShipItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Asset);
  if (!dst.Add(slots)) return false;
  dst.Add(order);
  return ItemBaseDescription::Serialize(dst);
}

namespace RedDiamond {

bool RedDiamondVisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // Each flag precedes its text, and the text is added even when its flag is false.
  dst.Add(ShowTextLine1);
  dst.Add(TextLine1);
  dst.Add(ShowTextLine2);
  dst.Add(TextLine2);
  dst.Add(ShowTextLine3);
  dst.Add(TextLine3);
  dst.Add(ShowTextLine4);
  dst.Add(TextLine4);
  dst.Add(TargetEvent);
  return true;
}

bool RedDiamondItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ExpireTimeMinutes);
  if (!dst.Add(ExpireRequirements)) return false;
  if (!dst.Add(Visual)) return false;
  return ItemBaseDescription::Serialize(dst);
}

}  // namespace RedDiamond

}  // namespace Shared::CommonData::Yal
