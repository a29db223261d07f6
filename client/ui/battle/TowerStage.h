#pragma once

// The player's tower building and its current mission, as the tower
// windows of a battle show them.

#include <cstdint>

namespace Shared::CommonData::Yal {
class TowerMissionDescription;
class TowerMissionsBuildingItemDescription;
}  // namespace Shared::CommonData::Yal
namespace Shared::Meta::Common {
class TowerMissionsBuildingClientItem;
}

namespace Client::Battle::View {

struct TowerStage {
  // The building of the current inventory; null without one.
  static Shared::Meta::Common::TowerMissionsBuildingClientItem* Building();
  // The current mission index and its description; false (index -1, no
  // description) without a building or a mission at that index.
  static bool Current(int32_t& missionIndex, const Shared::CommonData::Yal::TowerMissionDescription*& mission);
};

}  // namespace Client::Battle::View
