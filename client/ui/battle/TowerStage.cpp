/*
 * Looks the tower building up through the current core loop data on each call and keeps nothing,
 * so the answer is null or false as long as the data, the inventory or the building is absent.
 */
#include "client/ui/battle/TowerStage.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/StoryTowerModels.h"

namespace Client::Battle::View {

Shared::Meta::Common::TowerMissionsBuildingClientItem* TowerStage::Building() {
  const auto* data = Client::CoreLoop::CoreLoopData::Current();
  ::ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  return inventory != nullptr ? inventory->TowerBuildingItem : nullptr;
}

bool TowerStage::Current(int32_t& missionIndex, const Shared::CommonData::Yal::TowerMissionDescription*& mission) {
  missionIndex = -1;
  mission = nullptr;
  const auto* building = Building();
  if (building == nullptr || building->towerBuildingItemDescription == nullptr) return false;
  const int32_t index = building->MissionId;
  if (index < 0) return false;
  mission = building->towerBuildingItemDescription->Missions().At(static_cast<size_t>(index));
  if (mission == nullptr) return false;
  // Written only after the description is found, so an index of 0 or more comes with a mission.
  missionIndex = index;
  return true;
}

}  // namespace Client::Battle::View
