#pragma once

// Rules over the player's story campaign record. Merge folds the previous
// record into a new one that the server sends: acts and missions the new
// record does not carry stay, in their old order, those it carries replace
// theirs in place or are appended in its order.

#include <cstdint>
#include <string>

#include "client/app/inventory/InventoryTypes.h"

namespace Shared::CommonData::Yal {
class StoryAct;
class StoryMissionsBuildingItemDescription;
}  // namespace Shared::CommonData::Yal

namespace ArvMeta {

class StoryMissionsBuildingExtensions {
 public:
  // Acts matched by ActUid, missions by MissionUid (ordinal); the previous
  // record is copied from, never changed.
  static void Merge(Inventory::StoryMissionsBuildingItem& newItem, const Inventory::StoryMissionsBuildingItem& oldItem);
  // The player's record of the mission, or null.
  static const Shared::ArvMeta::StoryMissions::StoryMission* GetStoryMissionData(
      const Inventory::StoryMissionsBuildingItem& building, const std::string& missionUid);
  // The act of that uid in the design data, or null.
  static const Shared::CommonData::Yal::StoryAct* GetStoryActDescription(
      const Shared::CommonData::Yal::StoryMissionsBuildingItemDescription& design, const std::string& actUid);
  // The stars earned on the mission; 0 without a record.
  static uint8_t GetStarsForMission(const Inventory::StoryMissionsBuildingItem& building, const std::string& missionUid);
};

}  // namespace ArvMeta
