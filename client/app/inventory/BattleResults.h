#pragma once

// What the client tells the meta server when a battle ends. Connected, the
// result goes out at once with the request of the mission kind, the reply's
// reward and result windows are shown, the battle-finish statistics event
// is reported and the caller goes on. Not connected, the result waits in a
// queue (in memory only) and is sent at the next lobby start while
// connected, oldest first, each after the previous one's windows closed.
//
// A queued result of a kind that only the mission in progress can complete
// (arena, co-op, seasonal aggregator) is logged and dropped when that
// mission is no longer in progress, and the queue goes on with the next.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"

namespace ArvMeta::PlayerData {

class BattleResults final : public Client::CoreLoop::IDataRootService {
 public:
  using MissionType = Client::Battle::MetaMissionType;
  using ExitReason = Client::Battle::ExitReason;
  using FinishInfo = Client::Battle::PlayerFinishBattleInfo;
  // What a reply leaves for the lobby (a window to open); empty for none.
  using LobbyAction = std::function<void()>;

  // One delayed result.
  struct BattleResult {
    int64_t PlayerID = 0;
    int64_t BattleID = -1;
    std::string MissionUID;
    std::string MissionName;
    int32_t PlayTime = 0;
    Client::Battle::ExitReason ExitReason = Client::Battle::ExitReason::Manual;
    Client::Battle::MetaMissionType MissionType = Client::Battle::MetaMissionType::None;
    Client::Battle::PlayerFinishBattleInfo FinishInfo;
  };

  BattleResults();
  ~BattleResults() override;
  BattleResults(const BattleResults&) = delete;
  BattleResults& operator=(const BattleResults&) = delete;

  // Reports one finished battle; onFinish runs exactly once when the
  // reporting is over, whether it went through or not.
  void ProcessResult(int64_t battleId, const FinishInfo& finishInfo, const std::string& missionUID,
                     const std::string& missionName, int32_t playTime, std::function<void()> onFinish,
                     ExitReason exitReason, bool doNotSaveResult, bool isTutorial);
  // Sends the queued results one after another (the lobby start). A call
  // while a queued result is on its way does nothing: that one's end goes on
  // with the rest.
  void ProcessDelayedResults();

  const std::deque<BattleResult>& DelayedResults() const { return mResults; }
  bool IsSendingDelayed() const { return mSendingDelayed; }

  // The queue outlives the connections.
  void Activate(MetaYalProtocol&) override {}
  void Deactivate() override {}
  void Clear() override {}

 private:
  using Info = std::shared_ptr<const FinishInfo>;
  void SendNextDelayed();
  static void CollectMission(const Info& finishInfo, MissionType missionType, int32_t duration,
                             std::function<void(LobbyAction)> onSuccess, std::function<void()> onFinish);
  static void CollectAsyncPVPMission(const Info& finishInfo, std::function<void(LobbyAction)> onSuccess,
                                     std::function<void()> onFinish);
  static void CollectSyncPVEMission(const Info& finishInfo, int32_t duration,
                                    std::function<void(LobbyAction)> onSuccess, std::function<void()> onFinish);
  static void CollectAggregatorMission(const Info& finishInfo, int32_t duration,
                                       std::function<void(LobbyAction)> onSuccess, std::function<void()> onFinish);

  std::deque<BattleResult> mResults;
  bool mSendingDelayed = false;
  // Replies that come after the data root went find this expired.
  std::shared_ptr<bool> mAlive;
};

}  // namespace ArvMeta::PlayerData
