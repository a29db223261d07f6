/*
 * Answers questions about one aggregator building by pairing its static description with the
 * player's state at the same indexes: map points, missions, star rewards and the battle pass. It
 * also starts missions, remembers which generation of the building was viewed, and turns a
 * leaderboard reply into display rows. For the daily board, IsNeedToShowNewRangeIndicator requests
 * a reply, AddCurrentPlayerEntry and FillPlayersTop place the player in it, and the resulting
 * range index is compared with the stored one. The last check, the viewed marks and the map point
 * to return to live in function-local statics, which Forget resets. Rows come from a shared pool
 * and must be released by whoever holds them.
 */
#include "client/app/inventory/AggregatorItemExtensions.h"

#include <algorithm>
#include <limits>

#include "client/app/account/PlayerPrefsDictionary.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "core/Numeric.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/models/CurrencyModels.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

using LeaderBoardRow = AggregatorLeaderBoardScrollItemData;
using AggregatorWindowIds = Client::Hooks::MoreWindowIds;

PlayerInventory* AggregatorInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Gives 0 while no player data is loaded, so callers compare ids against 0 then.
int64_t OwnPlayerId() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  return data != nullptr && data->PlayerData != nullptr ? data->PlayerData->PlayerID() : 0;
}

const Shared::CommonData::Yal::AggregatorMissionsBuildingDataDescription* BuildingData(
    const AggregatorItemExtensions::Item& item) {
  const auto* description = item.aggregatorMissionsBuildingDescription;
  return description != nullptr ? description->Data : nullptr;
}

const Shared::CommonData::Yal::RewardBarComponentDescription* RewardBarOf(const AggregatorItemExtensions::Item& item) {
  const auto* data = BuildingData(item);
  return data != nullptr ? data->RewardBar.get() : nullptr;
}

// Shared bounds check for indexes that come from callers or from player state. A negative index,
// one past the end and an empty slot all give null, which lets the lookups below be chained with a
// single null test each.
template <class T>
const T* AggregatorAt(const std::vector<std::unique_ptr<T>>& list, int32_t index) {
  return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

// Holds a value only while TryStartMission's queued action opens the missions window;
// TakeReturnMapPoint is how the screen picks it up.
std::optional<int32_t>& ReturnMapPoint() {
  static std::optional<int32_t> point;
  return point;
}

std::unique_ptr<Client::PlayerPrefsDictionary>& ViewedAggregators() {
  static std::unique_ptr<Client::PlayerPrefsDictionary> viewed;
  // Loaded from the preferences on first use. After Forget has dropped the object, the next call
  // loads it again.
  if (viewed == nullptr) {
    viewed = std::make_unique<Client::PlayerPrefsDictionary>(
        Client::PlayerPrefsDictionary::Load(AggregatorItemExtensions::INDICATOR_DATA_PLAYER_PREFS_KEY));
  }
  return viewed;
}

// The background check of the daily range.
struct DailyRangeCheck {
  // Holds retained pool rows while a reply is being evaluated; it is emptied again before the
  // check ends.
  std::vector<LeaderBoardRow*> scrollItemsData;
  std::optional<std::chrono::steady_clock::time_point> lastRequestTime;  // none: the earliest time
  // -1 means that no check has found a described range yet, and TestRangeAndInvoke then stays
  // silent.
  int32_t rangeIndexFromLastRequest = -1;
  // When empty, DailyRangeCheckNow falls back to the steady clock.
  AggregatorItemExtensions::Clock clock;
};
DailyRangeCheck& DailyRangeCheckState() {
  static DailyRangeCheck check;
  return check;
}
std::chrono::steady_clock::time_point DailyRangeCheckNow() {
  return DailyRangeCheckState().clock ? DailyRangeCheckState().clock() : std::chrono::steady_clock::now();
}

}  // namespace

// ---------------------------------------------------------------- rows

LeaderBoardRow::Pool LeaderBoardRow::sPool;

// Adds 256 rows at once. Each block is a separate array owned by a unique_ptr, so growing the
// block list moves only the owners, and row pointers already handed out stay valid.
void LeaderBoardRow::Pool::Grow() {
  constexpr size_t BLOCK = 256;
  blocks.push_back(std::make_unique<LeaderBoardRow[]>(BLOCK));
  LeaderBoardRow* block = blocks.back().get();
  free.reserve(free.size() + BLOCK);
  // Handed out from the block's start.
  for (size_t i = BLOCK; i-- > 0;) free.push_back(&block[i]);
}

void LeaderBoardRow::ReleasedTwice() { Shared::Log::e("AggregatorLeaderBoardScrollItemData.Release() row not retained"); }

// The pointers are borrowed, so the description and the reply must outlive the row's use.
// FillPlayersTop tells rows apart by them: an entry means a player, a range without an entry is a
// header, and neither is a gap. All three values are overwritten, so nothing of a reused row's
// previous binding remains in them.
LeaderBoardRow& LeaderBoardRow::Init(const Range* range, const Entry* entry, int32_t placeValue) {
  rangeSettings = range;
  leaderBoardEntry = entry;
  place = placeValue;
  return *this;
}

LeaderBoardRow& LeaderBoardRow::CopyFrom(const LeaderBoardRow& other) { return Init(other.rangeSettings, other.leaderBoardEntry, other.place); }

int32_t LeaderBoardRow::RetainedCount() { return sPool.retained; }

// ---------------------------------------------------------------- map points

const AggregatorItemExtensions::MapPointDescription* AggregatorItemExtensions::GetMapPointDescription(
    const Item& item, int32_t mapPointIndex) {
  const auto* data = BuildingData(item);
  return data != nullptr ? AggregatorAt(data->MapPoints, mapPointIndex) : nullptr;
}

const AggregatorItemExtensions::MapPoint* AggregatorItemExtensions::GetMapPoint(const Item& item, int32_t mapPointIndex) {
  return AggregatorAt(item.MapPoints, mapPointIndex);
}

bool AggregatorItemExtensions::IsMissionAvailable(const Item& item, int32_t mapPointIndex, bool showAlertIfFail) {
  const MapPointDescription* point = GetMapPointDescription(item, mapPointIndex);
  // An index without a description counts as unavailable, and no alert is raised for it even when
  // showAlertIfFail is set.
  if (point == nullptr) return false;
  return RequirementsExtensions::Check(&point->Requirements, nullptr, showAlertIfFail);
}

const AggregatorItemExtensions::MissionDescription* AggregatorItemExtensions::GetMissionDescription(
    const Item& item, int32_t mapPointIndex) {
  const MapPointDescription* point = GetMapPointDescription(item, mapPointIndex);
  const MapPoint* client = GetMapPoint(item, mapPointIndex);
  if (point == nullptr || client == nullptr) return nullptr;
  // The player's state picks one mission out of the point's pool: MissionIndex 2 gives
  // MissionPool[2], and an index outside the pool gives null.
  return AggregatorAt(point->MissionPool, client->MissionIndex);
}

const Shared::CommonData::Yal::DropItems* AggregatorItemExtensions::GetMapPointFirstCompleteReward(
    const Item& item, int32_t mapPointIndex) {
  const MapPointDescription* point = GetMapPointDescription(item, mapPointIndex);
  return point != nullptr ? point->FirstCompleteReward.get() : nullptr;
}

bool AggregatorItemExtensions::NeedToShowMapPointFirstCompleteReward(const Item& item, int32_t mapPointIndex) {
  const MapPoint* client = GetMapPoint(item, mapPointIndex);
  const auto* reward = GetMapPointFirstCompleteReward(item, mapPointIndex);
  // A point without player state counts as never completed, so its reward is still shown. One
  // completed quest is enough to hide it.
  return (client == nullptr || GetCompletedQuestCount(*client) == 0) && reward != nullptr && reward->HasItems();
}

int32_t AggregatorItemExtensions::GetCompletedQuestCount(const MapPoint& mapPoint) {
  int32_t count = 0;
  for (const auto& quest : mapPoint.MissionQuests) {
    if (quest != nullptr && quest->Completed) ++count;
  }
  return count;
}

// This sum is the star count the reward bar is measured against: each completed quest is worth one
// star.
int32_t AggregatorItemExtensions::GetAllCompletedQuestCount(const Item& item) {
  int32_t count = 0;
  for (const auto& point : item.MapPoints) {
    if (point != nullptr) count += GetCompletedQuestCount(*point);
  }
  return count;
}

// Counts a point once however many of its quests are done. Points with 2, 0 and 1 completed quests
// give 2 here, but 3 in GetAllCompletedQuestCount.
int32_t AggregatorItemExtensions::GetCompletedMapPointsCount(const Item& item) {
  int32_t count = 0;
  for (const auto& point : item.MapPoints) {
    if (point != nullptr && GetCompletedQuestCount(*point) > 0) ++count;
  }
  return count;
}

std::string AggregatorItemExtensions::GetMissionUid(const Item& item, int32_t mapPointIndex) {
  const MissionDescription* mission = GetMissionDescription(item, mapPointIndex);
  return mission != nullptr ? mission->MissionUid : std::string();
}

int32_t AggregatorItemExtensions::GetRequiredPower(const Item& item, int32_t index) {
  const MapPoint* client = GetMapPoint(item, index);
  return client != nullptr ? Shared::Numeric::TruncToInt32(client->RequiredPower) : 0;
}

int32_t AggregatorItemExtensions::GetMissionQuestsCount(const Item& item, int32_t mapPointIndex) {
  const MissionDescription* mission = GetMissionDescription(item, mapPointIndex);
  return mission != nullptr ? int32_t(mission->QuestSlots.size()) : 0;
}

// Resolves in two steps: questIndex selects the slot in the mission and the player's quest at the
// same position, then that quest's Index selects the description from the slot's pool. If any step
// finds nothing the result is null.
const AggregatorItemExtensions::MissionQuest* AggregatorItemExtensions::TryGetMissionQuest(const Item& item,
                                                                                         int32_t mapPointIndex,
                                                                                         int32_t questIndex) {
  const MissionDescription* mission = GetMissionDescription(item, mapPointIndex);
  const MapPoint* client = GetMapPoint(item, mapPointIndex);
  if (mission == nullptr || client == nullptr) return nullptr;
  const auto* slot = AggregatorAt(mission->QuestSlots, questIndex);
  const auto* quest = AggregatorAt(client->MissionQuests, questIndex);
  if (slot == nullptr || quest == nullptr) return nullptr;
  return AggregatorAt(slot->QuestsPool, quest->Index);
}

bool AggregatorItemExtensions::CanGoToAggregator(const Item& item) {
  if (!BuildingExtensions::IsPurchased(item, false)) return false;
  for (int32_t i = 0; i < int32_t(item.MapPoints.size()); ++i) {
    const MapPoint* point = GetMapPoint(item, i);
    // A point counts only when it has player state, meets its requirements and has no completed
    // quest. The requirement check runs with alerts off because this is a silent scan.
    if (point != nullptr && IsMissionAvailable(item, i, false) && GetCompletedQuestCount(*point) == 0) return true;
  }
  return false;
}

// An invalid hero ends the call before the spinner opens. After that there are three ways on: a
// request when connected, an immediate local success in offline mode, and otherwise an error
// alert.
void AggregatorItemExtensions::TryStartMission(const Item& item, int32_t mapPointIndex, ItemID heroItemId) {
  if (heroItemId == ItemID::Invalid) return;
  // Everything the success step needs is copied now, because with a connection it runs later, when
  // the item may have changed or gone. The lambda therefore captures values and no reference to
  // the item.
  const ItemID buildingId = item.ItemId;
  const std::string missionUid = GetMissionUid(item, mapPointIndex);
  const int32_t missionPower = GetRequiredPower(item, mapPointIndex);
  auto success = [heroItemId, missionUid, missionPower, mapPointIndex] {
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    if (data != nullptr) {
      Client::CoreLoop::MissionStartRequest start;
      start.HeroItemIds.push_back(heroItemId.SerializeTo());
      start.MissionId = missionUid;
      start.MissionPower = missionPower;
      data->RequestMissionPvE(start);
      // Opening the window is queued rather than done here. The point is set right before
      // OpenExclusive so that the screen can take it while it is being opened.
      data->EnqueueLobbyStart([mapPointIndex] {
        ReturnMapPoint() = mapPointIndex;
        Client::Hooks::WindowStack().OpenExclusive(AggregatorWindowIds::AggregatorMissions);
        // A screen layer that did not take it leaves no stale point behind.
        ReturnMapPoint().reset();
      });
    }
    // Runs even when there is no core loop data, so an accepted start still goes through the
    // common success handling.
    ItemsExtensions::OnSuccessResponse();
  };
  Client::Hooks::MetaScreens().OpenSpinner();
  if (Client::Network::MetaProtocol::IsConnected()) {
    PlayerInventory* inventory = AggregatorInventory();
    Items::MissionsSubService* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
    if (missions == nullptr) {
      // A missing service is reported as a failed request, so it takes the same error path as a
      // refusal from the server.
      NewProtocol::RequestFail fail("no missions service");
      ItemsExtensions::OnErrorResponse(&fail);
      return;
    }
    missions->StartAggregatorMission(heroItemId, buildingId, mapPointIndex, success, [](NewProtocol::IRequestFail& fail) {
      ItemsExtensions::OnErrorResponse(&fail);
      // The server judges the expedition itself: its refusal says why, and
      // the player sees it rather than a start that does nothing.
      Client::Hooks::MetaScreens().ShowAlert(Client::Hooks::Localize("errors/expedition_refused_title"),
                                             Client::Hooks::ReplaceArgument(
                                                 Client::Hooks::Localize("errors/expedition_refused_text"), 0, fail.Error()),
                                             Client::Hooks::Localize("button/ok"));
    });
    return;
  }
  if (Client::YALGameConfig::Data().offlineMode) {
    // Offline there is no request to wait for, so the same steps run at once, within this call.
    success();
    return;
  }
  // Nothing would ever close the spinner: close it and say why.
  Client::Hooks::MetaScreens().CloseSpinner();
  Shared::Log::e("AggregatorItemExtensions.TryStartMission() no meta connection");
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  Client::Hooks::IDialogWindows& dialogs = Client::Hooks::DialogWindows();
  // Without a window manager the log line above is the only report.
  if (stack.HasWindowManager()) {
    Client::Hooks::DialogRequest alert;
    alert.WindowId = Client::Hooks::WindowIds::AlertWindow;
    alert.Title = Client::Hooks::Localize("errors/server_connection_failed_title");
    alert.Text = Client::Hooks::Localize("errors/server_connection_failed_text");
    alert.ConfirmCaption = Client::Hooks::Localize("button/ok");
    dialogs.OpenAlert(alert);
  }
}

// ---------------------------------------------------------------- star bar and power

const AggregatorItemExtensions::RewardPoint* AggregatorItemExtensions::GetMaxRewardForStars(
    const Shared::CommonData::Yal::AggregatorMissionsBuildingItemDescription& description) {
  const auto* data = description.Data;
  const auto* bar = data != nullptr ? data->RewardBar.get() : nullptr;
  if (bar == nullptr) return nullptr;
  // Does not rely on the order of the points: every one is compared and empty slots are skipped.
  // With equal MinStars the earlier point is kept.
  const RewardPoint* best = nullptr;
  for (const auto& point : bar->Points) {
    if (point != nullptr && (best == nullptr || point->MinStars > best->MinStars)) best = point.get();
  }
  return best;
}

// Finds the section of the bar the player is in. With thresholds 3, 6 and 10, 2 stars give
// previous 0 and index 0; 4 stars give previous 3 and index 1; 6 stars already give previous 6 and
// index 2. The scan stops at the first higher threshold, so the points must be in ascending order.
void AggregatorItemExtensions::GetRewardForStarsProgress(const Item& item, int32_t& previousRewardForStars,
                                                         int32_t& currentStarsCount, int32_t& nextRewardForStarsIndex) {
  currentStarsCount = GetAllCompletedQuestCount(item);
  previousRewardForStars = 0;
  nextRewardForStarsIndex = 0;
  const auto* bar = RewardBarOf(item);
  if (bar == nullptr || bar->Points.empty()) return;
  const auto& points = bar->Points;
  auto minStars = [&](size_t i) { return points[i] != nullptr ? points[i]->MinStars : 0; };
  if (currentStarsCount < minStars(0)) return;
  // Starts at the last point, which stays chosen when no threshold is above the star count: 12
  // stars on the bar 3, 6, 10 give index 2 and previous 6.
  size_t next = points.size() - 1;
  for (size_t i = 1; i < points.size(); ++i) {
    if (minStars(i) > currentStarsCount) {
      next = i;
      break;
    }
  }
  nextRewardForStarsIndex = int32_t(next);
  previousRewardForStars = next > 0 ? minStars(next - 1) : 0;
}

// Both outputs are cleared first, so they are null after an index out of range. True promises only
// the description: rewardData can still be null when the player's state has no element at this
// index.
bool AggregatorItemExtensions::TryGetRewardBarElement(const Item& item, int32_t index, const RewardData*& rewardData,
                                                      const RewardPoint*& rewardDescription) {
  rewardData = nullptr;
  rewardDescription = nullptr;
  const auto* bar = RewardBarOf(item);
  if (bar == nullptr || index < 0 || size_t(index) >= bar->Points.size()) return false;
  rewardDescription = bar->Points[size_t(index)].get();
  if (item.RewardBar != nullptr) rewardData = AggregatorAt(item.RewardBar->Rewards, index);
  return rewardDescription != nullptr;
}

bool AggregatorItemExtensions::IsRewardForStarsLocked(const Item& item, int32_t index, bool showAlertIsLocked) {
  const RewardData* data = nullptr;
  const RewardPoint* point = nullptr;
  // An element that does not exist is reported as not locked. A false result therefore does not
  // prove that there is a reward, and IsRewardForStarsReadyToCollect looks the element up again.
  if (!TryGetRewardBarElement(item, index, data, point)) return false;
  return !RequirementsExtensions::Check(&point->Requirements, nullptr, showAlertIsLocked);
}

// The lock is tested first, so with showAlertIsLocked the requirement alert can appear even if the
// stars would not suffice either.
bool AggregatorItemExtensions::IsRewardForStarsReadyToCollect(const Item& item, int32_t index, bool showAlertIsLocked) {
  if (IsRewardForStarsLocked(item, index, showAlertIsLocked)) return false;
  const RewardData* data = nullptr;
  const RewardPoint* point = nullptr;
  if (!TryGetRewardBarElement(item, index, data, point)) return false;
  if (GetAllCompletedQuestCount(item) < point->MinStars) return false;
  // Missing player state means that nothing was collected yet, so the reward counts as ready.
  return data == nullptr || !data->IsCollected;
}

bool AggregatorItemExtensions::HasReadyToCollectRewardForStars(const Item& item) {
  const auto* bar = RewardBarOf(item);
  if (bar == nullptr) return false;
  for (int32_t i = 0; i < int32_t(bar->Points.size()); ++i) {
    if (IsRewardForStarsReadyToCollect(item, i, false)) return true;
  }
  return false;
}

// The index is the number of completed points, capped at the number of powers: 5 completed points
// with 4 powers give 4 of 4. It can equal powerCount and is then one past the last element of
// MaxMissionPowers.
void AggregatorItemExtensions::GetPowerProgress(const Item& item, int32_t& powerIndex, int32_t& powerCount) {
  powerCount = int32_t(std::min<size_t>(item.MaxMissionPowers.size(), INT32_MAX));
  powerIndex = std::min(GetCompletedMapPointsCount(item), powerCount);
}

bool AggregatorItemExtensions::HasReadyToCollectBattlePasReward(const Item& item) {
  const auto* data = BuildingData(item);
  if (item.BattlePass == nullptr || data == nullptr || data->BattlePass == nullptr) return false;
  return BattlePassExtensions::HasReadyToCollectReward(*item.BattlePass, *data->BattlePass);
}

// ---------------------------------------------------------------- regeneration mark

bool AggregatorItemExtensions::HasBeenRerolled(const Item& item) {
  // The generation time doubles as the mark for what was seen. An item never viewed reads as 0, so
  // it counts as rerolled unless its NextGenerateTime is 0 as well.
  return ViewedAggregators()->Get(item.ItemId, 0) != item.NextGenerateTime;
}

// The mark is stored before the update is raised, so a listener that asks HasBeenRerolled during
// the event already gets false.
void AggregatorItemExtensions::MarkAsViewed(const Item& item) {
  ViewedAggregators()->Set(item.ItemId, item.NextGenerateTime);
  if (PlayerInventory* inventory = AggregatorInventory()) inventory->RaiseItemWasUpdated(item);
}

bool AggregatorItemExtensions::IsNeedToShowNotification(const Item& item) {
  return HasBeenRerolled(item) || HasReadyToCollectBattlePasReward(item) || HasReadyToCollectRewardForStars(item);
}

// ---------------------------------------------------------------- leaderboards

bool AggregatorItemExtensions::NeedToRequestLeaderBoard(const Item& item, LeaderBoardType leaderBoardType) {
  const bool daily = leaderBoardType == LeaderBoardType::Daily;
  if (!(daily ? item.HasDailyLeaderBoard : item.HasSeasonLeaderBoard)) return false;
  const auto* data = BuildingData(item);
  const LeaderBoardDescription* board =
      data == nullptr ? nullptr : (daily ? data->DailyLeaderBoard.get() : data->SeasonLeaderBoard.get());
  // Without a description there are no opening requirements that could hold the request back.
  if (board == nullptr) return true;
  return RequirementsExtensions::Check(&board->OpenRequirements, nullptr, false);
}

// Makes sure one entry of the reply carries the player's id, since FillPlayersTop recognises the
// player by id alone. The reply is changed in place. A Place of 1 or more means the player is
// ranked; anything lower takes the second half of the method.
void AggregatorItemExtensions::AddCurrentPlayerEntry(Response* leaderBoardData) {
  if (leaderBoardData == nullptr) return;
  const int64_t playerId = OwnPlayerId();
  auto& ranges = leaderBoardData->Ranges;
  if (leaderBoardData->Place >= 1) {
    for (const auto& range : ranges) {
      if (range == nullptr) continue;
      auto& entries = range->Entries;
      for (size_t e = 0; e < entries.size(); ++e) {
        if (entries[e] == nullptr) continue;
        // An entry with the player's place is already in the list, so nothing is added.
        if (entries[e]->Place == leaderBoardData->Place) return;
        if (entries[e]->Place > leaderBoardData->Place) {
          // The entry before the first higher place is taken over, so the list keeps its length
          // and order. With places 1, 3, 10 and the player at 5, the entry at 3 becomes the
          // player's at 5. If the higher place comes first in its range, nothing changes. The
          // points follow later, in FillPlayersTop.
          if (e > 0 && entries[e - 1] != nullptr) {
            entries[e - 1]->PlayerId = playerId;
            entries[e - 1]->Place = leaderBoardData->Place;
          }
          return;
        }
      }
    }
    return;
  }
  // Must come before the loop below, where size() - 1 would wrap around on an empty list.
  if (ranges.empty()) return;
  auto hasEntries = [](const auto& range) { return range != nullptr && !range->Entries.empty(); };
  // An unranked player goes into the last range that has entries. The loop stops before index 0,
  // which remains the choice when no later range has any.
  size_t chosen = 0;
  for (size_t r = ranges.size() - 1; r >= 1; --r) {
    if (hasEntries(ranges[r])) {
      chosen = r;
      break;
    }
  }
  if (ranges[chosen] == nullptr) ranges[chosen] = std::make_unique<Shared::Meta::Common::AggregatorMissionsLeaderBoardClientRange>();
  auto& entries = ranges[chosen]->Entries;
  // With no usable last entry a new one is built, at place 1 and with the account's name if the
  // inventory has it. An empty slot at the end is filled rather than followed by another entry.
  if (entries.empty() || entries.back() == nullptr) {
    auto entry = std::make_unique<Shared::Meta::Common::AggregatorMissionsLeaderBoardClientEntry>();
    entry->PlayerId = playerId;
    const PlayerInventory* inventory = AggregatorInventory();
    if (inventory != nullptr && inventory->AccountClientItem != nullptr) entry->PlayerName = inventory->AccountClientItem->Name;
    entry->Place = 1;
    if (entries.empty()) {
      entries.push_back(std::move(entry));
    } else {
      entries.back() = std::move(entry);
    }
    return;
  }
  // Only the id changes here; the entry keeps its place, and FillPlayersTop overwrites its points.
  entries.back()->PlayerId = playerId;
}

// Clearing the list matters as much as releasing: a pointer left behind would refer to a row the
// pool may hand out again.
void AggregatorItemExtensions::ReleaseRows(std::vector<LeaderBoardRow*>& rows) {
  for (LeaderBoardRow* row : rows) {
    if (row != nullptr) row->Release();
  }
  rows.clear();
}

// Compares addresses, not contents, so the range must come from this same description object. A
// null range gives -1, which is what a row beyond the described ranges carries.
int32_t AggregatorItemExtensions::IndexOfRange(const LeaderBoardDescription& leaderBoardSettings, const LeaderBoardRow::Range* range) {
  if (range == nullptr) return -1;
  for (size_t i = 0; i < leaderBoardSettings.Ranges.size(); ++i) {
    if (leaderBoardSettings.Ranges[i].get() == range) return int32_t(i);
  }
  return -1;
}

// Rebuilds playersTop from the reply in three steps: collect the entries, move the player up by
// the current points, then write headers, rows and gaps. Rows already in playersTop are reused.
// The result is a separate retained row for the player, which the caller must release in addition
// to the list, or null when no entry has the player's id.
AggregatorItemExtensions::Row* AggregatorItemExtensions::FillPlayersTop(Response* leaderBoardData,
                                                                        std::vector<LeaderBoardRow*>& playersTop,
                                                                        int32_t currentPlayerPoints,
                                                                        const LeaderBoardDescription& leaderBoardSettings) {
  if (leaderBoardData == nullptr) {
    ReleaseRows(playersTop);
    return nullptr;
  }
  // The rows are worked out as plain values first; only the rows the list
  // keeps come from the pool.
  struct Value {
    const LeaderBoardRow::Range* range;
    const LeaderBoardRow::Entry* entry;
    int32_t place;
  };
  // Room for every entry, kept from call to call; [0, filled) is in use.
  static std::vector<Value> rows;
  // These buffers are static to save allocations, so two calls must not overlap.
  static std::vector<int32_t> counts;
  static std::vector<Value> shown;
  counts.clear();
  const int64_t playerId = OwnPlayerId();
  const auto& ranges = leaderBoardData->Ranges;
  auto settingsOf = [&](size_t i) -> const LeaderBoardRow::Range* {
    return i < leaderBoardSettings.Ranges.size() ? leaderBoardSettings.Ranges[i].get() : nullptr;
  };
  // One pass over the entries: the rows in order, each with the range of
  // its position, and each range's count of rows.
  size_t room = 0;
  // An upper bound: empty entries are counted here but skipped below. The buffer is sized before
  // its data pointer is taken, and it is not resized afterwards, so the pointer stays valid.
  for (const auto& range : ranges) room += range != nullptr ? range->Entries.size() : 0;
  if (rows.size() < room) rows.resize(room);
  Value* const out = rows.data();
  int32_t filled = 0;
  int32_t myRow = -1;
  int32_t firstLowerRow = -1;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const auto& range = ranges[i];
    const int32_t before = filled;
    if (range != nullptr) {
      const LeaderBoardRow::Range* settings = settingsOf(i);
      for (const auto& entry : range->Entries) {
        if (entry == nullptr) continue;
        if (entry->PlayerId == playerId) {
          // The reply's points are replaced by the caller's current ones before the comparison
          // below. Being equal to currentPlayerPoints, the player's own row can then never be
          // chosen as the first lower one.
          entry->Points = currentPlayerPoints;
          myRow = filled;
        }
        if (firstLowerRow == -1 && entry->Points < currentPlayerPoints) firstLowerRow = filled;
        // Written in place: a row built on the stack and copied in makes the
        // copy wait on its own partial stores, every row.
        Value& row = out[filled++];
        row.range = settings;
        row.entry = entry.get();
        row.place = entry->Place;
      }
    }
    // Pushed for null ranges too, as 0, so that counts[i] always belongs to ranges[i].
    counts.push_back(filled - before);
  }
  bool hasResult = false;
  Value result{nullptr, nullptr, 0};
  if (myRow != -1) {
    int32_t mine = myRow;
    // Example with places 1 to 4 and points 90, 70, 60 and 80, the last being the player's. The
    // first lower row is the one with 70, so the player gets place 2, and 70 and 60 move to places
    // 3 and 4.
    if (firstLowerRow != -1 && firstLowerRow < myRow) {
      // The player moves up to the first row with fewer points; the rows in
      // between go one place down. A position keeps its range.
      const int32_t remembered = rows[size_t(firstLowerRow)].place;
      // Copied because the loop overwrites this row first. It runs from the bottom up, so each row
      // is read before it receives its new content.
      const Value own = rows[size_t(myRow)];
      for (int32_t r = myRow; r > firstLowerRow; --r) {
        const Value& above = rows[size_t(r - 1)];
        rows[size_t(r)].entry = above.entry;
        // A place at the maximum stays there, since adding 1 would overflow.
        rows[size_t(r)].place = above.place == INT32_MAX ? INT32_MAX : above.place + 1;
      }
      rows[size_t(firstLowerRow)].entry = own.entry;
      rows[size_t(firstLowerRow)].place = remembered;
      mine = firstLowerRow;
    }
    result = rows[size_t(mine)];
    hasResult = true;
  }
  auto isMine = [&](const Value& row) { return row.entry != nullptr && row.entry->PlayerId == playerId; };
  // One forward pass, range by range, into the output: each range's header,
  // its rows (a percent range only its first, own and last ones) and the
  // gaps after its first two rows. A range's third row, when it shows only
  // two, is whatever the list shows next: the next header, or the next
  // range's first row when that range has no header.
  size_t written = 0;
  int32_t start = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const int32_t c = counts[i];
    const int32_t end = start + c;
    const LeaderBoardRow::Range* s = settingsOf(i);
    // What the range shows: a percent range its first, own and last rows
    // (copied out), any other range its rows as they are.
    const bool percent = c > 2 && s != nullptr && s->Type() == LeaderBoardRow::Range::RangeType::Percent;
    const Value* shownRows = rows.data() + start;
    size_t shownCount = size_t(c);
    if (percent) {
      shown.clear();
      shown.push_back(rows[size_t(start)]);
      // Leaves out the first and last row, which are added separately, so the player is not listed
      // twice. Five rows with the player third show rows 1, 3 and 5; with the player first, only
      // rows 1 and 5.
      for (int32_t r = start + 1; r <= end - 2; ++r) {
        if (isMine(rows[size_t(r)])) shown.push_back(rows[size_t(r)]);
      }
      shown.push_back(rows[size_t(end - 1)]);
      shownRows = shown.data();
      shownCount = shown.size();
    }
    bool gapAfterFirst = false;
    bool gapAfterSecond = false;
    // A gap stands for skipped places: 1 followed by 40 gets one, 1 followed by 2 does not. The
    // sum is done in 64 bits so that the largest place cannot overflow.
    if (c >= 2 && shownCount >= 2 && int64_t(shownRows[0].place) + 1 < int64_t(shownRows[1].place)) {
      gapAfterFirst = true;
      if (c >= 3) {
        int64_t thirdPlace = 0;
        bool hasThird = shownCount >= 3;
        if (hasThird) {
          thirdPlace = shownRows[2].place;
        } else {
          // Looks for the next range that has rows. A described range starts with a header, whose
          // place is 0, so no gap is put before it. Otherwise the row at end is that range's
          // first, because empty ranges add no rows in between.
          for (size_t j = i + 1; j < ranges.size(); ++j) {
            if (counts[j] < 1) continue;
            thirdPlace = settingsOf(j) != nullptr ? 0 : rows[size_t(end)].place;
            hasThird = true;
            break;
          }
        }
        // Reached only when there is a gap after the first row. Places 11, 20, 30 get two gaps,
        // while 11, 12, 30 get none.
        gapAfterSecond = hasThird && int64_t(shownRows[1].place) + 1 < thirdPlace;
      }
    }
    // Straight into the rows: those the caller holds are bound anew, more
    // come from the pool.
    auto push = [&](const LeaderBoardRow::Range* range, const LeaderBoardRow::Entry* entry, int32_t place) {
      // Overwrites the caller's rows from the front and takes new ones only when those run out, so
      // refreshing a list of unchanged length needs no pool traffic.
      if (written < playersTop.size()) {
        LeaderBoardRow*& row = playersTop[written];
        if (row == nullptr) row = LeaderBoardRow::Retain();
        row->Init(range, entry, place);
      } else {
        playersTop.push_back(&LeaderBoardRow::Retain()->Init(range, entry, place));
      }
      ++written;
    };
    // A range the description lacks gets no header: it would read as a gap.
    if (c >= 1 && s != nullptr) push(s, nullptr, 0);
    for (size_t k = 0; k < shownCount; ++k) {
      push(shownRows[k].range, shownRows[k].entry, shownRows[k].place);
      if ((k == 0 && gapAfterFirst) || (k == 1 && gapAfterSecond)) push(nullptr, nullptr, 0);
    }
    start = end;
  }
  // Rows left over from a longer previous list go back to the pool first, since resize would only
  // drop the pointers.
  for (size_t k = written; k < playersTop.size(); ++k) {
    if (playersTop[k] != nullptr) playersTop[k]->Release();
  }
  playersTop.resize(written);
  return hasResult ? &LeaderBoardRow::Retain()->Init(result.range, result.entry, result.place) : nullptr;
}

void AggregatorItemExtensions::SetCurrentRange(const Item&, int32_t rangeIndex, LeaderBoardType leaderBoardType) {
  switch (leaderBoardType) {
    // Only the daily range is stored. The season case returns without doing anything, and a value
    // outside the enum leaves the switch and is logged.
    case LeaderBoardType::Daily:
      Platform::Prefs::Preferences().SetInt(NewRoundRangeIndicatorPlayerPrefsKey, rangeIndex);
      return;
    case LeaderBoardType::Season:
      return;
  }
  Shared::Log::e("AggregatorItemExtensions.SetCurrentRange() Unexpected leaderBoardType={0}", int32_t(leaderBoardType));
}

void AggregatorItemExtensions::ResetCurrentRange(const Item&, LeaderBoardType leaderBoardType) {
  switch (leaderBoardType) {
    case LeaderBoardType::Daily:
      // With the key gone IsRangeChanged reads its default of -1, so any real range index counts
      // as changed again.
      Platform::Prefs::Preferences().DeleteKey(NewRoundRangeIndicatorPlayerPrefsKey);
      return;
    case LeaderBoardType::Season:
      return;
  }
  Shared::Log::e("AggregatorItemExtensions.ResetCurrentRange() Unexpected leaderBoardType={0}", int32_t(leaderBoardType));
}

bool AggregatorItemExtensions::IsRangeChanged(const Item&, int32_t newRangeIndex, LeaderBoardType leaderBoardType) {
  switch (leaderBoardType) {
    case LeaderBoardType::Daily:
      return newRangeIndex != Platform::Prefs::Preferences().GetInt(NewRoundRangeIndicatorPlayerPrefsKey, -1);
    case LeaderBoardType::Season:
      return false;
  }
  Shared::Log::e("AggregatorItemExtensions.IsRangeChanged() Unexpected leaderBoardType={0}", int32_t(leaderBoardType));
  return false;
}

void AggregatorItemExtensions::TestRangeAndInvoke(const Item& item, const std::function<void()>& showCallback) {
  const int32_t index = DailyRangeCheckState().rangeIndexFromLastRequest;
  // Compares the range of the last evaluated reply with the stored one. The stored index is not
  // updated here, so the callback runs again on later calls until SetCurrentRange saves the new
  // one.
  if (index != -1 && IsRangeChanged(item, index, LeaderBoardType::Daily) && showCallback) showCallback();
}

// The callback may run within this call, from the remembered result, or later, when the reply
// arrives. It does not run at all if the range is unchanged, the board is not open or the request
// fails.
void AggregatorItemExtensions::IsNeedToShowNewRangeIndicator(const Item& item, const std::function<void()>& showCallback) {
  DailyRangeCheck& check = DailyRangeCheckState();
  // The time is set only after a reply in which the player was found. A failed or unusable check
  // therefore does not start the waiting period, and the next call may ask again.
  if (check.lastRequestTime.has_value() && DailyRangeCheckNow() - *check.lastRequestTime < requestTimeout) {
    TestRangeAndInvoke(item, showCallback);
    return;
  }
  if (!NeedToRequestLeaderBoard(item, LeaderBoardType::Daily)) return;
  MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
  if (protocol == nullptr) {
    NewProtocol::RequestFail fail("no meta protocol for AggregatorMissions.GetLeaderBoard");
    // This check runs in the background and opened no spinner, so its failures take the handler
    // that leaves the spinner alone.
    ItemsExtensions::OnErrorResponseWithoutSpinner(&fail);
    return;
  }
  Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest request;
  request.BuildingId = item.ItemId;
  request.LeaderBoardType = LeaderBoardType::Daily;
  const ItemID buildingId = item.ItemId;
  protocol->AggregatorMissions.GetLeaderBoard.Request(
      request,
      [buildingId, showCallback](NewProtocol::IRequestSuccess<Response>& success) {
        Response* reply = success.Response();
        // The item is looked up again instead of being captured, because it may have been replaced
        // while the request was under way. A reply for a building the player no longer holds is
        // dropped.
        const PlayerInventory* inventory = AggregatorInventory();
        const Item* held = inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
        if (reply == nullptr || held == nullptr || held->ItemId != buildingId) return;
        OnDailyLeaderBoardChecked(*held, *reply, showCallback);
      },
      [](NewProtocol::IRequestFail& fail) { ItemsExtensions::OnErrorResponseWithoutSpinner(&fail); });
}

void AggregatorItemExtensions::OnDailyLeaderBoardChecked(const Item& item, Response& response,
                                                         const std::function<void()>& showCallback) {
  if (response.ResultCode != Shared::Meta::Common::AggregatorMissionsGetLeaderBoardResultCode::Ok) return;
  const auto* data = BuildingData(item);
  const LeaderBoardDescription* daily = data != nullptr ? data->DailyLeaderBoard.get() : nullptr;
  if (daily == nullptr) return;
  DailyRangeCheck& check = DailyRangeCheckState();
  // Has to come before FillPlayersTop, which would otherwise return null for a player the server
  // did not list.
  AddCurrentPlayerEntry(&response);
  LeaderBoardRow* own = FillPlayersTop(&response, check.scrollItemsData, item.GenerationPointsSum, *daily);
  // Without an own row there is no range to compare. The earlier result and its time are left as
  // they were.
  if (own == nullptr) {
    ReleaseRows(check.scrollItemsData);
    return;
  }
  check.lastRequestTime = DailyRangeCheckNow();
  // Stored before TestRangeAndInvoke, which reads the index from the shared state. It is -1 if the
  // player's row lies outside the described ranges, and then no callback runs.
  check.rangeIndexFromLastRequest = IndexOfRange(*daily, own->rangeSettings);
  TestRangeAndInvoke(item, showCallback);
  // The rows point into the reply, which belongs to the caller, so none may be kept past this
  // method. The player's row is not part of the list and needs its own release.
  ReleaseRows(check.scrollItemsData);
  own->Release();
}

void AggregatorItemExtensions::SetClock(Clock clock) { DailyRangeCheckState().clock = std::move(clock); }

// Reading empties the value, so a second call gives nothing and the map point is used for one
// opening only.
std::optional<int32_t> AggregatorItemExtensions::TakeReturnMapPoint() {
  std::optional<int32_t> point = ReturnMapPoint();
  ReturnMapPoint().reset();
  return point;
}

// Returns everything held in statics to its initial state, including a clock set through SetClock.
// The viewed marks are dropped from memory only, through reset, with no write to the preferences
// here.
void AggregatorItemExtensions::Forget() {
  ViewedAggregators().reset();
  ReturnMapPoint().reset();
  DailyRangeCheck& check = DailyRangeCheckState();
  ReleaseRows(check.scrollItemsData);
  check.lastRequestTime.reset();
  check.rangeIndexFromLastRequest = -1;
  check.clock = nullptr;
}

}  // namespace ArvMeta
