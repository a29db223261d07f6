#pragma once

// The two rules of a daily mission chain the rest of the client uses:
// whether some owned hero can play its next mission, and starting that
// mission with a chosen hero through the server (a chain the server calls
// old closes the hero selection and says so; offline the start goes
// straight to the mission).

#include <string>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/models/DailyMissionModels.h"

namespace ArvMeta {

class DailyMissionsChainClientExtensions {
 public:
  using Chain = Shared::ArvMeta::DailyMissions::DailyMissionsChainClient;

  static constexpr int32_t CharacterSelectWindow = 12;
  static constexpr int32_t DailyMissionsWindow = 29;

  // A next mission, and an owned hero of at least its recommended power
  // (cached) that meets the chain's hero requirements.
  static bool IsReady(const Chain& chain);
  static void TryStart(const Chain& chain, ItemID heroItemId, ItemID buildingId, const std::string& _missionUid);
};

}  // namespace ArvMeta
