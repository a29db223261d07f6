#pragma once

// Rules over the player's tower: a ladder of floors climbed one at a time
// with a squad, a revive price per revive used, the daily and one-time
// rewards and the start of a floor's battle.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "core/time/DateTime.h"

namespace Shared::CommonData::Yal {
class Price;
class TowerMissionDescription;
}  // namespace Shared::CommonData::Yal

namespace Client::Battle {
struct PlayerFinishBattleInfo;
}

namespace ArvMeta {

class TowerMissionsBuildingExtensions {
 public:
  using Building = Inventory::TowerMissionsBuildingClientItem;

  // True when the start request was sent. A list without heroes shows
  // "window/hero_not_selected"; without a connection and the offline switch
  // nothing is sent, the spinner closes and the connection alert shows.
  static bool TryStart(const Building& building, const std::vector<const Inventory::HeroItem*>& heroes);
  // After a won floor: false without a run in progress; otherwise the next
  // floor starts with the same heroes at the health they ended with (no
  // return action), and true.
  static bool TryContinue(const Building& building, const Client::Battle::PlayerFinishBattleInfo& summary);
  static Shared::SystemTimeSpan GetRemainingTimeToNextResourceGenerate(const Building& building);
  static Shared::SystemTimeSpan GetRemainingTimeToDailyRewards(const Building& building);
  static void TryCollectDailyRewards(const Building& building);
  static void TryCollectOneTimeMissionRewards(const Building& building, int16_t missionId);
  static bool CanRevive(const Building& building);
  // The price of the next revive (entry ReviveHeroesCount); null when none.
  static const Shared::CommonData::Yal::Price* GetRevivePrice(const Building& building);
  static void TryRevive(const Building& building, std::function<void()> onSuccess, std::function<void()> onError);
  // The last floor's index: the floors' count - 1 (-1 without floors).
  static int32_t GetLastMissionId(const Building& building);
  // Bought, below the last floor, and the floor's price can be paid now.
  static bool CanGoToTower(const Building& building);
  // The floor's number as the tower shows it: "007", "042", "123".
  static std::string FloorText(int32_t floor);
};

}  // namespace ArvMeta
