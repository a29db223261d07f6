#include "client/app/inventory/StoryMissionsBuildingExtensions.h"

#include "meta/missions/StoryMissionDescriptions.h"

#include <memory>
#include <vector>

namespace ArvMeta {

namespace {

// The old list copied, each new entry replacing the one of its key or
// appended; the new list takes the result.
template <class T, class Key>
void MergeList(std::vector<std::unique_ptr<T>>& fresh, const std::vector<std::unique_ptr<T>>& old, Key key) {
  std::vector<std::unique_ptr<T>> merged;
  merged.reserve(old.size() + fresh.size());
  for (const auto& entry : old) {
    if (entry) merged.push_back(std::make_unique<T>(*entry));
  }
  for (auto& entry : fresh) {
    if (!entry) continue;
    bool replaced = false;
    for (auto& held : merged) {
      if (key(*held) == key(*entry)) {
        held = std::move(entry);
        replaced = true;
        break;
      }
    }
    if (!replaced) merged.push_back(std::move(entry));
  }
  fresh = std::move(merged);
}

}  // namespace

void StoryMissionsBuildingExtensions::Merge(Inventory::StoryMissionsBuildingItem& newItem,
                                            const Inventory::StoryMissionsBuildingItem& oldItem) {
  if (&newItem == &oldItem) return;
  MergeList(newItem.Acts, oldItem.Acts,
            [](const Shared::ArvMeta::StoryMissions::StoryAct& act) -> const std::string& { return act.ActUid; });
  MergeList(newItem.Missions, oldItem.Missions,
            [](const Shared::ArvMeta::StoryMissions::StoryMission& m) -> const std::string& { return m.MissionUid; });
}

const Shared::CommonData::Yal::StoryAct* StoryMissionsBuildingExtensions::GetStoryActDescription(
    const Shared::CommonData::Yal::StoryMissionsBuildingItemDescription& design, const std::string& actUid) {
  for (const auto* act : design.Acts()) {
    if (act != nullptr && act->ActUid() == actUid) return act;
  }
  return nullptr;
}

const Shared::ArvMeta::StoryMissions::StoryMission* StoryMissionsBuildingExtensions::GetStoryMissionData(
    const Inventory::StoryMissionsBuildingItem& building, const std::string& missionUid) {
  for (const auto& mission : building.Missions) {
    if (mission && mission->MissionUid == missionUid) return mission.get();
  }
  return nullptr;
}

uint8_t StoryMissionsBuildingExtensions::GetStarsForMission(const Inventory::StoryMissionsBuildingItem& building,
                                                            const std::string& missionUid) {
  const Shared::ArvMeta::StoryMissions::StoryMission* mission = GetStoryMissionData(building, missionUid);
  return mission != nullptr ? mission->Stars : uint8_t(0);
}

}  // namespace ArvMeta
