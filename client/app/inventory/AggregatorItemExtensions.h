#pragma once

// The seasonal aggregator's rules over the player's aggregator-missions
// building: map points, their missions and quests, stars, the star reward
// bar, the power steps, the regeneration mark "AGGREGATOR_INDICATOR_DATA"
// and the start of a map point's mission; and its two leaderboards: who may
// ask for them, where the player sits in the server's sample, the rows of
// the list (headers, players, gaps) and the "NewRoundRangeIndicator" mark.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/models/AggregatorModels.h"

namespace ArvMeta {

// One row of an aggregator leaderboard list, pooled: a player row (entry
// set), a range header (range set, no entry, place 0) or a gap (neither).
class AggregatorLeaderBoardScrollItemData {
 public:
  using Range = Shared::CommonData::Yal::AggregatorMissionsLeaderBoardDescription::Range;
  using Entry = Shared::Meta::Common::AggregatorMissionsLeaderBoardClientEntry;

  const Range* rangeSettings = nullptr;
  const Entry* leaderBoardEntry = nullptr;
  int32_t place = 0;

  // From the shared pool of rows; Release puts a row back cleared.
  static AggregatorLeaderBoardScrollItemData* Retain() {
    Pool& pool = SharedPool();
    if (pool.free.empty()) pool.Grow();
    AggregatorLeaderBoardScrollItemData* row = pool.free.back();
    pool.free.pop_back();
    row->mRetained = true;
    ++pool.retained;
    return row;
  }
  void Release() {
    if (!mRetained) {
      ReleasedTwice();
      return;
    }
    mRetained = false;
    rangeSettings = nullptr;
    leaderBoardEntry = nullptr;
    place = 0;
    Pool& pool = SharedPool();
    pool.free.push_back(this);
    --pool.retained;
  }
  AggregatorLeaderBoardScrollItemData& Init(const Range* range, const Entry* entry, int32_t placeValue);
  AggregatorLeaderBoardScrollItemData& CopyFrom(const AggregatorLeaderBoardScrollItemData& other);
  bool IsHeader() const { return leaderBoardEntry == nullptr && rangeSettings != nullptr; }
  bool IsGap() const { return leaderBoardEntry == nullptr && rangeSettings == nullptr; }
  // Rows out of the pool now (for leak checks of the callers).
  static int32_t RetainedCount();

 private:
  // Rows are made in blocks, so that a list's rows lie together in memory.
  struct Pool {
    std::vector<std::unique_ptr<AggregatorLeaderBoardScrollItemData[]>> blocks;
    std::vector<AggregatorLeaderBoardScrollItemData*> free;
    int32_t retained = 0;
    void Grow();
  };
  static Pool& SharedPool() { return sPool; }
  static void ReleasedTwice();
  static Pool sPool;
  bool mRetained = false;
};

class AggregatorItemExtensions {
 public:
  using Item = Shared::Meta::Common::AggregatorMissionsBuildingClientItem;
  using MapPoint = Shared::Meta::Common::AggregatorMissionsMapPointClient;
  using MapPointDescription = Shared::CommonData::Yal::AggregatorMissionsMapPointDescription;
  using MissionDescription = Shared::CommonData::Yal::AggregatorMissionsMissionDescription;
  using MissionQuest = Shared::CommonData::Yal::MissionQuest;
  using RewardPoint = Shared::CommonData::Yal::RewardBarComponentPointDescription;
  using RewardData = Shared::Meta::Common::RewardBarClientReward;
  using LeaderBoardDescription = Shared::CommonData::Yal::AggregatorMissionsLeaderBoardDescription;
  using LeaderBoardType = Shared::Meta::Common::AggregatorMissionsGetLeaderBoardType;
  using Response = Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest::Response;
  using Row = AggregatorLeaderBoardScrollItemData;

  static constexpr const char* INDICATOR_DATA_PLAYER_PREFS_KEY = "AGGREGATOR_INDICATOR_DATA";
  static constexpr const char* NewRoundRangeIndicatorPlayerPrefsKey = "NewRoundRangeIndicator";

  // --- map points and missions (null or 0 for an index the data lacks) ---
  static const MapPointDescription* GetMapPointDescription(const Item& item, int32_t mapPointIndex);
  static const MapPoint* GetMapPoint(const Item& item, int32_t mapPointIndex);
  static bool IsMissionAvailable(const Item& item, int32_t mapPointIndex, bool showAlertIfFail);
  static const MissionDescription* GetMissionDescription(const Item& item, int32_t mapPointIndex);
  static const Shared::CommonData::Yal::DropItems* GetMapPointFirstCompleteReward(const Item& item, int32_t mapPointIndex);
  static bool NeedToShowMapPointFirstCompleteReward(const Item& item, int32_t mapPointIndex);
  static int32_t GetCompletedQuestCount(const MapPoint& mapPoint);
  static int32_t GetAllCompletedQuestCount(const Item& item);
  static int32_t GetCompletedMapPointsCount(const Item& item);
  static std::string GetMissionUid(const Item& item, int32_t mapPointIndex);
  static int32_t GetRequiredPower(const Item& item, int32_t index);
  static int32_t GetMissionQuestsCount(const Item& item, int32_t mapPointIndex);
  static const MissionQuest* TryGetMissionQuest(const Item& item, int32_t mapPointIndex, int32_t questIndex);
  static bool CanGoToAggregator(const Item& item);
  // Opens the spinner and starts the battle on the reply; with the
  // connection down and no offline mode the spinner closes again, the
  // connection alert shows and nothing is sent.
  static void TryStartMission(const Item& item, int32_t mapPointIndex, ItemID heroItemId);
  // The map point the missions window shows when the lobby reopens it after
  // that point's battle; taking it forgets it.
  static std::optional<int32_t> TakeReturnMapPoint();

  // --- the star reward bar and the power steps ---
  static const RewardPoint* GetMaxRewardForStars(const Shared::CommonData::Yal::AggregatorMissionsBuildingItemDescription& description);
  static void GetRewardForStarsProgress(const Item& item, int32_t& previousRewardForStars, int32_t& currentStarsCount,
                                        int32_t& nextRewardForStarsIndex);
  static bool TryGetRewardBarElement(const Item& item, int32_t index, const RewardData*& rewardData,
                                     const RewardPoint*& rewardDescription);
  static bool IsRewardForStarsLocked(const Item& item, int32_t index, bool showAlertIsLocked);
  // A point without a client entry counts as not collected.
  static bool IsRewardForStarsReadyToCollect(const Item& item, int32_t index, bool showAlertIsLocked);
  static bool HasReadyToCollectRewardForStars(const Item& item);
  static void GetPowerProgress(const Item& item, int32_t& powerIndex, int32_t& powerCount);
  static bool HasReadyToCollectBattlePasReward(const Item& item);

  // --- the regeneration mark ---
  static bool HasBeenRerolled(const Item& item);
  static void MarkAsViewed(const Item& item);
  static bool IsNeedToShowNotification(const Item& item);

  // --- leaderboards ---
  static bool NeedToRequestLeaderBoard(const Item& item, LeaderBoardType leaderBoardType);
  static void AddCurrentPlayerEntry(Response* leaderBoardData);
  // Fills the rows from the answer (the rows held are bound anew, the
  // surplus goes back to the pool; no answer releases them all) and returns
  // a separate copy of the player's row (null when the player is not listed).
  static Row* FillPlayersTop(Response* leaderBoardData, std::vector<Row*>& playersTop, int32_t currentPlayerPoints,
                             const LeaderBoardDescription& leaderBoardSettings);
  static void ReleaseRows(std::vector<Row*>& rows);
  // The index of a range of the description, -1 when it is not one of them.
  static int32_t IndexOfRange(const LeaderBoardDescription& leaderBoardSettings, const Row::Range* range);
  static void SetCurrentRange(const Item& item, int32_t rangeIndex, LeaderBoardType leaderBoardType);
  static void ResetCurrentRange(const Item& item, LeaderBoardType leaderBoardType);
  static bool IsRangeChanged(const Item& item, int32_t newRangeIndex, LeaderBoardType leaderBoardType);
  static void IsNeedToShowNewRangeIndicator(const Item& item, const std::function<void()>& showCallback);
  static void TestRangeAndInvoke(const Item& item, const std::function<void()>& showCallback);
  // The background check's answer, as the request's reply gives it.
  static void OnDailyLeaderBoardChecked(const Item& item, Response& response, const std::function<void()>& showCallback);

  // The device clock of the 60 s check (steady by default).
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static void SetClock(Clock clock);
  static constexpr std::chrono::seconds requestTimeout{60};
  // The stored marks and the check's cache forgotten.
  static void Forget();
};

}  // namespace ArvMeta
