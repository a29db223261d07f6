#pragma once

// The arena's leaderboard rules: the own record, the reward range of a
// place and how far each range reaches, the rise and fall zones of a
// league, the open leagues, the proposed enemies, and an enemy hero's
// stats from the record the server sends. And the arena shop's mark for new
// goods ("SHOP_INDICATOR_DATA"). Everything reads the inventory afresh; an
// absent leaderboard gives the neutral answers.

#include <cstdint>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/ShopModels.h"

namespace ArvMeta {

class ItemWithCountNanoPoolObject;

class AsyncPvpLeaderBoardExtensions {
 public:
  using LeaderBoard = Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;
  using Place = LeaderBoard::LeaderBoardPlace;
  using League = Shared::CommonData::Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription;
  using Building = Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
  using Enemy = Building::Enemy;
  using Hero = Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero;

  // The leaderboard the inventory holds, or null.
  static const LeaderBoard* Current();

  static bool TryGetRecordByPlayerId(const LeaderBoard* leaderBoard, int64_t playerId, Place& record);
  static bool TryGetCurrentPlayerRecord(const LeaderBoard* leaderBoard, Place& record);
  // The index of the first entry that has not played; the count when all have.
  static int32_t GetLastPlayedPlace(const LeaderBoard* leaderBoard);
  static int32_t GetLastPlayedPlace(const League& league);
  // -1 for a league without ranges.
  static int32_t GetRewardIndexByPlace(const League& league, int64_t place);
  static int32_t GetMinPlaceByRewardIndex(const League& league, int32_t rewardIndex);
  static int32_t GetMaxPlaceByRewardIndex(const League& league, int32_t rewardIndex);
  // Null for the last league; the first league for one not in the list.
  static const League* TryGetNextLeague(const League& league);
  static const League* TryGetNextLeague(const League& league, const Shared::CommonData::Yal::RecordList<League>* leagues);
  static bool IsEnabled(const League& league);
  static int32_t GetRiseCount(const League& league);
  static int32_t GetMinPlaceForFalling(const League& league);
  static int32_t GetMaxPlaceForFalling(const League& league);
  static bool HasLeagueReward(const Building& building);
  static bool TryGetEnemy(const std::vector<Enemy>* enemies, int64_t playerId, const Enemy*& enemy);

  // Enemy hero stats.
  static float GetRpgParameter(const Hero& hero, int16_t rpgParameterId);
  static bool TryGetWeapon(const Hero& hero, ItemWithCountNanoPoolObject& view);
  static void AccumulateRpgParameters(const Hero& hero, Shared::HashDictionary<int16_t, float>& result);
  static std::vector<Shared::Battle::Common::AbilityLevel> GetEquippedRuneAbilities(const Hero& hero);

  // The league form's rules over a given leaderboard (null: none held).
  static int32_t GetMaxPlaceByRewardIndex(const League& league, int32_t rewardIndex, const LeaderBoard* leaderBoard);
  static bool IsEnabled(const League& league, const LeaderBoard* leaderBoard);
  static int32_t GetRiseCount(const League& league, const LeaderBoard* leaderBoard,
                              const Shared::CommonData::Yal::RecordList<League>* leagues);
  static int32_t GetMinPlaceForFalling(const League& league, const LeaderBoard* leaderBoard);
  static int32_t GetMaxPlaceForFalling(const League& league, const LeaderBoard* leaderBoard);
};

class ShopBuildingExtensions {
 public:
  static constexpr const char* INDICATOR_DATA_PLAYER_PREFS_KEY = "SHOP_INDICATOR_DATA";
  using Shop = Shared::Meta::Common::Shop::ShopBuildingClient;
  using Slot = Shared::Meta::Common::Shop::ShopBuildingSlotClient;
  using SlotItem = Shared::CommonData::Yal::ShopBuildingStageDescription::SlotDescription::SlotItemDescription;

  static bool HasBeenRerolled(const Shop& shopBuilding);
  static void MarkAsViewed(const Shop& shopBuilding);
  static const SlotItem* GetSlotItemDescription(const Shop& shopBuilding, const Slot& slot);
  // The stored marks read again from the preferences at next use.
  static void Forget();
};

}  // namespace ArvMeta
