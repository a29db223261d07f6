/*
 * Answers questions about the arena league table: who rises, falls or earns which reward range,
 * and what an opponent's hero carries; it also keeps the shop's mark of the last viewed reroll.
 * Most league rules come in two forms, a short one that fetches the current leaderboard or league
 * list from the inventory and a full one that works only on its arguments. Rise and fall limits
 * build on the enabled leagues and on the count of players who have fought. The shop marks live in
 * one lazily loaded dictionary shared by the shop methods.
 */
#include "client/app/inventory/AsyncPvpLeaderBoardExtensions.h"

#include <algorithm>
#include <memory>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/RuneDescriptions.h"

namespace ArvMeta {

namespace {

using ArenaLeagueList = Shared::CommonData::Yal::RecordList<AsyncPvpLeaderBoardExtensions::League>;

PlayerInventory* ArenaInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Walks from the inventory to the league list and gives null as soon as a link is absent, which
// TryGetNextLeague accepts.
const ArenaLeagueList* ArenaLeagues() {
  const PlayerInventory* inventory = ArenaInventory();
  const auto* building = inventory != nullptr ? inventory->AsyncPvpBuildingItem : nullptr;
  const auto* description = building != nullptr ? building->asyncPvpItemDescription : nullptr;
  return description != nullptr ? description->Leagues : nullptr;
}

int32_t PlacesCount(const AsyncPvpLeaderBoardExtensions::LeaderBoard* leaderBoard) {
  return leaderBoard != nullptr ? int32_t(std::min<size_t>(leaderBoard->Places.size(), INT32_MAX)) : 0;
}

// A null reward entry counts as MinPlace 0; the index must already be in range.
int32_t MinPlaceOf(const AsyncPvpLeaderBoardExtensions::League& league, size_t index) {
  const auto& reward = league.ReshuffleRewards[index];
  return reward != nullptr ? reward->MinPlace : 0;
}

// Wider arithmetic so that a hostile description cannot overflow.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// The pointer is borrowed from the inventory, so it should not be kept once the inventory may have
// taken a new leaderboard.
const AsyncPvpLeaderBoardExtensions::LeaderBoard* AsyncPvpLeaderBoardExtensions::Current() {
  const PlayerInventory* inventory = ArenaInventory();
  return inventory != nullptr ? inventory->AsyncPvpLeaderBoard.get() : nullptr;
}

// Copies the entry out. A miss resets the record to defaults, so a reused variable cannot keep the
// previous player's data.
bool AsyncPvpLeaderBoardExtensions::TryGetRecordByPlayerId(const LeaderBoard* leaderBoard, int64_t playerId,
                                                           Place& record) {
  if (leaderBoard != nullptr) {
    for (const Place& place : leaderBoard->Places) {
      if (place.PlayerId == playerId) {
        record = place;
        return true;
      }
    }
  }
  record = Place{};
  return false;
}

bool AsyncPvpLeaderBoardExtensions::TryGetCurrentPlayerRecord(const LeaderBoard* leaderBoard, Place& record) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr || data->PlayerData == nullptr) {
    record = Place{};
    return false;
  }
  return TryGetRecordByPlayerId(leaderBoard, data->PlayerData->PlayerID(), record);
}

// Counts the entries before the first one that has not played, relying on played entries standing
// first. If all have played, it is the size of the table; an empty table gives 0.
int32_t AsyncPvpLeaderBoardExtensions::GetLastPlayedPlace(const LeaderBoard* leaderBoard) {
  if (leaderBoard == nullptr) return 0;
  const auto& places = leaderBoard->Places;
  for (size_t i = 0; i < places.size(); ++i) {
    if (!places[i].Played) return int32_t(std::min<size_t>(i, INT32_MAX));
  }
  return PlacesCount(leaderBoard);
}

// The league argument has no effect: the count comes from the current leaderboard alone.
int32_t AsyncPvpLeaderBoardExtensions::GetLastPlayedPlace(const League&) { return GetLastPlayedPlace(Current()); }

// Finds the first range that starts after the place and steps back one. With MinPlace values 1, 4
// and 11, place 5 is not below 4 but is below 11, so the index is 1. The first range is never
// tested, so a place before it also gives 0, and a league without ranges gives -1.
int32_t AsyncPvpLeaderBoardExtensions::GetRewardIndexByPlace(const League& league, int64_t place) {
  const size_t n = league.ReshuffleRewards.size();
  for (size_t k = 1; k < n; ++k) {
    if (place < int64_t(MinPlaceOf(league, k))) return int32_t(k) - 1;
  }
  return int32_t(n) - 1;
}

// Turns the one-based MinPlace into a zero-based position: MinPlace 4 gives 3, the position
// ArenaTopRows compares its rows with. An index out of range gives 0, the same as a range starting
// at place 1.
int32_t AsyncPvpLeaderBoardExtensions::GetMinPlaceByRewardIndex(const League& league, int32_t rewardIndex) {
  if (rewardIndex < 0 || size_t(rewardIndex) >= league.ReshuffleRewards.size()) return 0;
  return Clamp32(int64_t(MinPlaceOf(league, size_t(rewardIndex))) - 1);
}

int32_t AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(const League& league, int32_t rewardIndex) {
  return GetMaxPlaceByRewardIndex(league, rewardIndex, Current());
}

int32_t AsyncPvpLeaderBoardExtensions::GetMaxPlaceByRewardIndex(const League& league, int32_t rewardIndex,
                                                                const LeaderBoard* leaderBoard) {
  const size_t n = league.ReshuffleRewards.size();
  // A range ends one place before the next begins: with MinPlace 4 followed by 11, the last place
  // is 10.
  if (rewardIndex >= 0 && size_t(rewardIndex) + 1 < n) {
    return Clamp32(int64_t(MinPlaceOf(league, size_t(rewardIndex) + 1)) - 1);
  }
  // The last range (and any index past it) reaches to the end of the table.
  if (leaderBoard == nullptr) return league.MinPlayersCount;
  // The minimum player count is a floor, so a table where few have fought does not shorten the
  // last range.
  return std::max(league.MinPlayersCount, GetLastPlayedPlace(leaderBoard));
}

const AsyncPvpLeaderBoardExtensions::League* AsyncPvpLeaderBoardExtensions::TryGetNextLeague(const League& league) {
  return TryGetNextLeague(league, ArenaLeagues());
}

// Relies on the list being ordered from the lowest league up. The league is matched by address or
// by LeagueId, so a separate copy is found too. The last league has no next and gives null,
// whereas a league that is not in the list gives the first one.
const AsyncPvpLeaderBoardExtensions::League* AsyncPvpLeaderBoardExtensions::TryGetNextLeague(const League& league,
                                                                                            const ArenaLeagueList* leagues) {
  if (leagues == nullptr || leagues->empty()) return nullptr;
  for (size_t i = 0; i < leagues->size(); ++i) {
    if ((*leagues)[i].get() == &league || ((*leagues)[i] != nullptr && (*leagues)[i]->LeagueId == league.LeagueId)) {
      return i + 1 < leagues->size() ? (*leagues)[i + 1].get() : nullptr;
    }
  }
  return (*leagues)[0].get();
}

bool AsyncPvpLeaderBoardExtensions::IsEnabled(const League& league) { return IsEnabled(league, Current()); }

// The leaderboard carries the ids of the enabled leagues, so without one no league counts as
// enabled.
bool AsyncPvpLeaderBoardExtensions::IsEnabled(const League& league, const LeaderBoard* leaderBoard) {
  if (leaderBoard == nullptr) return false;
  const auto& enabled = leaderBoard->EnableLeagues;
  return std::find(enabled.begin(), enabled.end(), league.LeagueId) != enabled.end();
}

int32_t AsyncPvpLeaderBoardExtensions::GetRiseCount(const League& league) {
  return GetRiseCount(league, Current(), ArenaLeagues());
}

int32_t AsyncPvpLeaderBoardExtensions::GetRiseCount(const League& league, const LeaderBoard* leaderBoard,
                                                    const ArenaLeagueList* leagues) {
  if (!IsEnabled(league, leaderBoard)) return 0;
  const League* next = TryGetNextLeague(league, leagues);
  // Nobody rises into a league that exists but is not enabled. A null next league does not block
  // the count, so the last league keeps its RiseCount.
  return next == nullptr || IsEnabled(*next, leaderBoard) ? league.RiseCount : 0;
}

int32_t AsyncPvpLeaderBoardExtensions::GetMinPlaceForFalling(const League& league) {
  return GetMinPlaceForFalling(league, Current());
}

// The result is a one-based place. With 50 entries of which 30 have played and a FallCount of 10,
// p starts at 31 and becomes 21, so places 21 to 30 are the last ten who fought. Without a
// leaderboard FallCount is not subtracted.
int32_t AsyncPvpLeaderBoardExtensions::GetMinPlaceForFalling(const League& league, const LeaderBoard* leaderBoard) {
  int64_t p = int64_t(GetLastPlayedPlace(leaderBoard)) + 1;
  if (leaderBoard != nullptr) p = std::min<int64_t>(int64_t(PlacesCount(leaderBoard)) + 1, p) - league.FallCount;
  // Keeps the falling zone behind the rising one. With 8 played, RiseCount 5 and FallCount 5, the
  // subtraction gives 4, but falling starts at 6.
  return Clamp32(std::max<int64_t>(p, int64_t(league.RiseCount) + 1));
}

int32_t AsyncPvpLeaderBoardExtensions::GetMaxPlaceForFalling(const League& league) {
  return GetMaxPlaceForFalling(league, Current());
}

// The zone runs to the end of the table, so entries that have not played are inside it. The result
// is never less than the minimum, which keeps the range from turning around in a short table.
int32_t AsyncPvpLeaderBoardExtensions::GetMaxPlaceForFalling(const League& league, const LeaderBoard* leaderBoard) {
  const int32_t min = GetMinPlaceForFalling(league, leaderBoard);
  if (leaderBoard == nullptr) return min;
  return std::max(min, PlacesCount(leaderBoard));
}

bool AsyncPvpLeaderBoardExtensions::HasLeagueReward(const Building& building) {
  return building.ShuffleInfo.has_value() && !building.shuffleInfoWasViewed;
}

// The enemy found points into the caller's vector and is valid only while that vector is left
// unchanged.
bool AsyncPvpLeaderBoardExtensions::TryGetEnemy(const std::vector<Enemy>* enemies, int64_t playerId,
                                                const Enemy*& enemy) {
  enemy = nullptr;
  if (enemies == nullptr) return false;
  for (const Enemy& candidate : *enemies) {
    if (candidate.PlayerId == playerId) {
      enemy = &candidate;
      return true;
    }
  }
  return false;
}

float AsyncPvpLeaderBoardExtensions::GetRpgParameter(const Hero& hero, int16_t rpgParameterId) {
  HeroRpgParametersProviderHolder holder;
  holder->InitWithHero(hero);
  return IHeroRpgParametersProviderExtensions::GetRpgParameter(*holder, rpgParameterId, 10);
}

void AsyncPvpLeaderBoardExtensions::AccumulateRpgParameters(const Hero& hero,
                                                            Shared::HashDictionary<int16_t, float>& result) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Shared::CommonData::Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  // Without descriptions there is no list of parameter ids to go through, so the result is emptied
  // and does not keep values from an earlier hero.
  if (db == nullptr) {
    result.Clear();
    return;
  }
  HeroRpgParametersProviderHolder holder;
  holder->InitWithHero(hero);
  IHeroRpgParametersProviderExtensions::AccumulateRpgParameters(*holder, db->RpgParameterIds, result);
}

// The first equipment whose id is in the weapons table wins. When there is none, or no
// descriptions are held, the view is reset so that it does not go on showing an earlier weapon.
bool AsyncPvpLeaderBoardExtensions::TryGetWeapon(const Hero& hero, ItemWithCountNanoPoolObject& view) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Shared::CommonData::Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db != nullptr) {
    for (const auto& equipment : hero.Equipments) {
      if (equipment != nullptr && db->Weapons.TryGet(equipment->DescId) != nullptr) {
        ItemWithCountNanoPoolObjectExtensions::InitByEquipmentItem(view, *equipment);
        return true;
      }
    }
  }
  view.Reset();
  return false;
}

// Groups the runes of all the hero's equipment by perk and lets HeroItemsExtensions turn the
// groups into abilities. The groups hold plain pointers to the hero's own runes, so they must not
// outlive the hero.
std::vector<Shared::Battle::Common::AbilityLevel> AsyncPvpLeaderBoardExtensions::GetEquippedRuneAbilities(
    const Hero& hero) {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Shared::CommonData::Yal::ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (db == nullptr) return {};
  RunesByPerk runes;
  for (const auto& equipment : hero.Equipments) {
    if (equipment == nullptr) continue;
    for (const auto& rune : equipment->Runes) {
      if (rune == nullptr) continue;
      const auto* const* description = db->Runes.TryGet(rune->RuneDescId);
      // The table stores pointers, so a missing id and a null entry are separate cases; either way
      // the rune is left out.
      if (description == nullptr || *description == nullptr) continue;
      const int16_t perk = (*description)->perkId;
      if (auto* list = runes.TryGet(perk)) {
        list->push_back(rune.get());
      } else {
        runes.Add(perk, std::vector<const RuneRecord*>{rune.get()});
      }
    }
  }
  return HeroItemsExtensions::GetEquippedAbilities(runes, 2);
}

// ---------------------------------------------------------------- shop

namespace {
// Returns the owning pointer by reference so that Forget can reset it; the next call then loads
// the dictionary from the preferences again.
std::unique_ptr<Client::PlayerPrefsDictionary>& ShopMarks() {
  static std::unique_ptr<Client::PlayerPrefsDictionary> marks;
  if (marks == nullptr) {
    marks = std::make_unique<Client::PlayerPrefsDictionary>(
        Client::PlayerPrefsDictionary::Load(ShopBuildingExtensions::INDICATOR_DATA_PLAYER_PREFS_KEY));
  }
  return marks;
}
}  // namespace

// Compares the next reroll time with the one stored at the last viewing. A shop never viewed has
// 0, so a time of 1000 reports true; MarkAsViewed stores 1000 and it turns false, until the shop's
// time moves on to 2000.
bool ShopBuildingExtensions::HasBeenRerolled(const Shop& shopBuilding) {
  if (!shopBuilding.NextRerollTime.has_value()) return false;
  return ShopMarks()->Get(shopBuilding.ItemId, 0) < *shopBuilding.NextRerollTime;
}

// The mark is stored before the update is raised, so a listener that asks HasBeenRerolled already
// gets the new answer.
void ShopBuildingExtensions::MarkAsViewed(const Shop& shopBuilding) {
  ShopMarks()->Set(shopBuilding.ItemId, shopBuilding.NextRerollTime.value_or(0));
  if (PlayerInventory* inventory = ArenaInventory()) inventory->RaiseItemWasUpdated(shopBuilding);
}

// Looks in the shop's current stage only: first for the slot by SlotDescId, then inside it for the
// item by SlotItemId. Null entries are skipped at both levels, and no stage or no match gives
// null. The result belongs to the stage description.
const ShopBuildingExtensions::SlotItem* ShopBuildingExtensions::GetSlotItemDescription(const Shop& shopBuilding,
                                                                                       const Slot& slot) {
  const auto* stage = shopBuilding.CurrentStageDescription;
  if (stage == nullptr) return nullptr;
  for (const auto& description : stage->Slots) {
    if (description == nullptr || description->Id != slot.SlotDescId) continue;
    // Only the first slot description of the id is searched.
    for (const auto& item : description->Items) {
      if (item != nullptr && item->Id == slot.SlotItemId) return item.get();
    }
    return nullptr;
  }
  return nullptr;
}

void ShopBuildingExtensions::Forget() { ShopMarks().reset(); }

}  // namespace ArvMeta
