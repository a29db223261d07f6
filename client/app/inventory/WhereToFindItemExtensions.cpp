#include "client/app/inventory/WhereToFindItemExtensions.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Items.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;
using WhereTypes = Yal::WhereToFindItem::WhereToFindItemTypes;

namespace {

bool IsBuildingPurchased(const Inventory::BuildingItem& building) {
  return building.buildingItemDescription != nullptr && building.Grade() >= building.buildingItemDescription->StartGrade();
}

const Inventory::GameEventClientItem* EventOf(const Yal::WhereToFindItem& entry) {
  const auto* atEvent = dynamic_cast<const Yal::WhereToFindItemAtEvent*>(&entry);
  const PlayerInventory* inventory = RulesInventory();
  if (atEvent == nullptr || inventory == nullptr) return nullptr;
  return ItemsExtensions::TryGetFirstItem(inventory->GameEvents, atEvent->Event);
}

bool HasCurrentOfferTagged(const std::string& tag) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr || tag.empty()) return false;
  for (const auto& [id, offer] : inventory->Offers) {
    if (offer == nullptr || !offer->IsActive()) continue;
    if (std::find(offer->Tags.begin(), offer->Tags.end(), tag) != offer->Tags.end()) return true;
  }
  return false;
}

}  // namespace

const Inventory::BuildingItem* WhereToFindItemExtensions::TryGetBuilding(const WhereToFindItem& entry) {
  const PlayerInventory* inventory = RulesInventory();
  if (!entry.BuildingDescriptionId || inventory == nullptr) return nullptr;
  return ItemsExtensions::TryGetFirstItem(inventory->Buildings, *entry.BuildingDescriptionId);
}

bool WhereToFindItemExtensions::IsAvailable(const WhereToFindItem& entry) {
  switch (entry.Type()) {
    case WhereTypes::Common: {
      if (!entry.BuildingDescriptionId) return true;
      const Inventory::BuildingItem* building = TryGetBuilding(entry);
      return building != nullptr && IsBuildingPurchased(*building);
    }
    case WhereTypes::Event:
    case WhereTypes::Offer:
      return !IsComplete(entry);
    case WhereTypes::Shelf:
    case WhereTypes::ComingSoon:
      return true;
    default:
      return false;
  }
}

bool WhereToFindItemExtensions::IsAvailable(const std::vector<std::unique_ptr<WhereToFindItem>>* entries) {
  return GetFirstAvailable(entries) != nullptr;
}

const Yal::WhereToFindItem* WhereToFindItemExtensions::GetFirstAvailable(
    const std::vector<std::unique_ptr<WhereToFindItem>>* entries) {
  if (entries == nullptr) return nullptr;
  for (const auto& entry : *entries) {
    if (entry != nullptr && IsAvailable(*entry)) return entry.get();
  }
  return nullptr;
}

bool WhereToFindItemExtensions::IsComplete(const WhereToFindItem& entry) {
  switch (entry.Type()) {
    case WhereTypes::Common:
      return IsCompleteCommon(entry);
    case WhereTypes::Event: {
      const Inventory::GameEventClientItem* event = EventOf(entry);
      return event == nullptr || !event->Active;
    }
    case WhereTypes::Offer: {
      const auto* inOffer = dynamic_cast<const Yal::WhereToFindItemInOffer*>(&entry);
      return inOffer == nullptr || !HasCurrentOfferTagged(inOffer->OfferTag);
    }
    default:
      return false;
  }
}

bool WhereToFindItemExtensions::IsCompleteCommon(const WhereToFindItem& entry) {
  if (entry.MissionUid.empty()) return false;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr || inventory->StoryMissions == nullptr) return false;
  return StoryMissionsBuildingExtensions::GetStarsForMission(*inventory->StoryMissions, entry.MissionUid) > 0;
}

}  // namespace ArvMeta
