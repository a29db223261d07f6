/*
 * Serializes the parts common to the events, along with the quest and store kinds, and ties an
 * event item to its rules. The item carries just the DataId of its rules; OnPostprocess passes it
 * through ResolveData, which looks the record up and checks its class, so the item database must
 * already hold the rules by then. Derived records put their own fields first and the base block
 * last.
 */
#include "meta/events/GameEventDescriptions.h"

#include "meta/database/ItemsDescriptions.h"


namespace Shared::CommonData::Yal {

bool GameEventDescription::VisualDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(Description);
  dst.Add(InfoTitle);
  dst.Add(InfoText);
  dst.Add(RewardPreviewTitle);
  dst.Add(RewardPreviewText);
  dst.Add(IconImage);
  dst.Add(BannerImage);
  dst.Add(CompletePopupTitle);
  dst.Add(CompletePopupText);
  // In an optional, 0 is a value and differs from none, hence AddNullable in place of a plain Add.
  AddNullable(dst, SuperStoreItemId);
  dst.Add(SuperStoreItemIcon);
  dst.Add(TopPanelCurrencies);
  dst.Add(ShowShopButton);
  dst.Add(ShopButtonIcon);
  dst.Add(ShopButtonText);
  if (!dst.Add(ShopButtonGoTo)) return false;
  dst.Add(Order);
  return true;
}

const GameEventDescriptionData* GameEventDescription::FindData(const ItemsDescriptions& itemsDescriptions) const {
  const GameEventDescriptionData* data = nullptr;
  // A key stored with a null record counts as missing, so the caller gets a non-null pointer.
  // Event 12 with DataId 40 and no such record throws a message with "id=12" and "DataId=40".
  if (!itemsDescriptions.GameEventDatas.TryGetValue(DataId, data) || !data) {
    throw DescriptionsLoadException(TypeNameOfObject(*this) + " id=" + std::to_string(Id) +
                                    ": GameEventDatas holds no record under DataId=" + std::to_string(DataId));
  }
  return data;
}

// Reached when the dynamic_cast in ResolveData gives null. FindData has already ruled out a null
// record, so data can be dereferenced here to name its real class.
void GameEventDescription::FailWrongClass(const GameEventDescriptionData* data, const std::string& expected) const {
  throw DescriptionsLoadException(TypeNameOfObject(*this) + " id=" + std::to_string(Id) + ": GameEventDatas holds a " +
                                  TypeNameOfObject(*data) + " under DataId=" + std::to_string(DataId) + ", not a " +
                                  expected);
}

bool GameEventDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DataId);
  return ItemBaseDescription::Serialize(dst);
}

bool GameEventCompensationDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(WhatToTake)) return false;
  if (!dst.Add(WhatToGive)) return false;
  dst.Add(RemoveItem);
  return true;
}

bool GameEventDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Requirements)) return false;
  if (!dst.Add(ShowOnClientRequirements)) return false;
  if (!dst.Add(DropOnActivate)) return false;
  if (!dst.Add(DeactivateRequirements)) return false;
  dst.Add(TakeOnDeactivate);
  if (!dst.Add(Compensations)) return false;
  if (!dst.Add(ExternalDrop)) return false;
  if (!dst.Add(Visual)) return false;
  // The Id in this closing block is the key that an event's DataId refers to.
  return DescriptionBase::Serialize(dst);
}

bool QuestGameEventDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(QuestListDescId);
  return GameEventDescriptionData::Serialize(dst);
}

void QuestGameEventDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  QuestData = ResolveData<QuestGameEventDescriptionData>(itemsDescriptions);
}

bool StoreGameEventDescription::StoreGameEventElement::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Name);
  dst.Add(Icon);
  dst.Add(OpenBoxIcon);
  dst.Add(GradientColor1);
  dst.Add(GradientColor2);
  dst.Add(GradientColor3);
  dst.Add(ShowDescription);
  dst.Add(Description);
  dst.Add(OneStoreItem);
  AddNullable(dst, ManyStoreItem);
  return dst.Add(FakeDrop);
}

void StoreGameEventDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  StoreData = ResolveData<StoreGameEventDescriptionData>(itemsDescriptions);
}

bool StoreGameEventDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Elements)) return false;
  return GameEventDescriptionData::Serialize(dst);
}

void GameEventsDescriptions::InitFromContainer(ContainerField container) {
  // Built in a local, and before the container is moved from below. If a repeated id throws,
  // mGameEvents is left as it was.
  HashDictionary<int16_t, const GameEventDescription*> events;
  GetIdDictionary(events, container.GameEvents, "GameEvents");
  SetContainer(std::move(container));
  // The map holds raw pointers to records that the container owns, so the stored container must
  // live as long as the map is used.
  mGameEvents = std::move(events);
}

}  // namespace Shared::CommonData::Yal
