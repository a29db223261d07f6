/*
 * Brings the result of a finished battle to the meta server and the reply back to the player as
 * windows, a statistics event and a final callback. A live result goes from ProcessResult into
 * CollectMission, which picks the request for the mission kind. Offline it is put in mResults, and
 * SendNextDelayed later feeds the queue through the same CollectMission, one result at a time. Two
 * continuations travel along: onSuccess takes an optional lobby action, onFinish ends the step,
 * and a path that ran neither would leave the caller or the queue waiting.
 */
#include "client/app/inventory/BattleResults.h"

#include <utility>
#include <vector>

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RecordCopy.h"
#include "client/app/network/MetaProtocol.h"
#include "log/Log.h"

namespace ArvMeta::PlayerData {

namespace {

using Client::CoreLoop::CoreLoopData;
using Client::Hooks::MetaScreens;
using Client::Hooks::EventWindows;
using Client::Hooks::RewardWindows;
using Client::Hooks::WindowStack;
using Client::Hooks::MoreWindowIds;
using Shared::ArvMeta::ItemsDropData;
using Shared::ArvMeta::Items::ItemID;
using Shared::CommonData::Yal::DropItem;
using Shared::CommonData::Yal::GeneratedDropItems;
using MissionType = BattleResults::MissionType;
using LobbyAction = BattleResults::LobbyAction;

constexpr const char* INCREASE_HEADER = "window/tower_rewarded_video_increase_reward_header";
constexpr const char* INCREASE_TEXT = "window/tower_rewarded_video_increase_reward_text";

PlayerInventory* Inventory() {
  return CoreLoopData::CurrentInventory();
}

// Null when there is no inventory. CollectMission tests this once before it calls the three
// Collect methods below, and they use the pointer without a test of their own.
Items::MissionsSubService* Missions() {
  PlayerInventory* inventory = Inventory();
  return inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
}

// None also stands for a missing missions service, so a result queued in that state is stored with
// the kind None.
MissionType CurrentMissionType() {
  const Items::MissionsSubService* missions = Missions();
  return missions != nullptr ? missions->CurrentMissionType() : MissionType::None;
}

// 0 stands for no data root or no player data. Delayed results are matched against this value, so
// a result queued under 0 is sent only while the id still reads 0.
int64_t CurrentPlayerId() {
  const CoreLoopData* data = CoreLoopData::Current();
  return data != nullptr && data->PlayerData ? data->PlayerData->PlayerID() : 0;
}

void EnqueueLobbyStart(std::function<void()> action) {
  CoreLoopData* data = CoreLoopData::Current();
  // The action is dropped here and not kept for later, so nothing that has to happen, such as the
  // caller's onFinish, may depend on a lobby action alone.
  if (data == nullptr) {
    Shared::Log::e("No data root: a lobby action of a battle result is lost");
    return;
  }
  data->EnqueueLobbyStart(std::move(action));
}

// A callback that runs at most once, however often it is called.
std::function<void()> Once(std::function<void()> action) {
  // The slot is shared because std::function is copyable: each copy of the returned callback must
  // see that another copy has already run.
  auto slot = std::make_shared<std::function<void()>>(std::move(action));
  return [slot] {
    // The action leaves the slot before it runs, so a call made from inside the action finds the
    // slot empty and does nothing. The explicit null is needed because a moved-from std::function
    // has an unspecified state and could still test as set.
    std::function<void()> run = std::move(*slot);
    *slot = nullptr;
    if (run) run();
  };
}

// Part of the finish step, so the event goes out after a failed request too and does not by itself
// mean that the server accepted the result.
void ReportFinish(int64_t battleId, const std::string& missionUID, const std::string& missionName, MissionType type,
                  int32_t playTime, Client::Battle::ExitReason exitReason, const BattleResults::FinishInfo& info) {
  Client::Hooks::CommonStatistic().AddTolvanMetricBattleFinish(battleId, missionUID, missionName, type, playTime,
                                                               exitReason, info);
}

// True when the drop holds a reward that shows now (a capped currency at
// its maximum does not).
bool HasVisibleReward(const GeneratedDropItems* additional) {
  if (additional == nullptr || !additional->DropItems) return false;
  // The list borrows its pointers from the drop and is used only within this call. A missing drop,
  // or one without an item list, counts as nothing to show.
  std::vector<const DropItem*> list;
  list.reserve(additional->DropItems->size());
  for (const auto& item : *additional->DropItems) list.push_back(item.get());
  return !ItemWithCountExtensions::IsEmpty(&list, true);
}

// The reply's extra reward kept for a window opened later; null (logged)
// when it does not copy.
std::shared_ptr<const GeneratedDropItems> KeepAdditional(const GeneratedDropItems& additional) {
  // The copy is needed because the lobby action can run long after the reply handler has returned,
  // and it must not refer to the handler's argument by then.
  std::shared_ptr<const GeneratedDropItems> kept = CopyOf(additional);
  if (!kept) Shared::Log::e("The additional reward of a battle result could not be kept");
  return kept;
}

void OpenIncreaseOffer(const GeneratedDropItems& additional, int32_t placement, ItemID buildingItemId,
                       ItemID heroTaskId) {
  // The drop lists hold unique_ptr and cannot be copied, so both sides of the conditional below
  // have to be existing vectors. This shared empty one stands in when the drop has no list.
  static const std::vector<std::unique_ptr<DropItem>> NO_DROPS;
  Client::Hooks::RewardedVideoContext context;
  context.PlacementIndex = placement;
  context.BuildingItemId = buildingItemId;
  context.HeroTaskId = heroTaskId;
  RewardWindows().OpenRewardedVideoRewardsPopup(Client::Hooks::Localize(INCREASE_HEADER),
                                              Client::Hooks::Localize(INCREASE_TEXT),
                                              additional.DropItems ? *additional.DropItems : NO_DROPS, context);
}

LobbyAction TowerOffer(std::shared_ptr<const GeneratedDropItems> additional) {
  // The inventory is looked up when the action runs, not when it is made, because a live result's
  // action waits for the lobby start. The reward is dereferenced without a test: callers must pass
  // a non-null one, as CollectMission does.
  return [additional = std::move(additional)] {
    const PlayerInventory* inventory = Inventory();
    const ItemID tower = inventory != nullptr && inventory->TowerBuildingItem != nullptr
                             ? inventory->TowerBuildingItem->ItemId
                             : ItemID::Invalid;
    OpenIncreaseOffer(*additional, 1, tower, ItemID::Invalid);
  };
}

// The arena's new place, and the offer to raise the extra reward on top
// of it, the place window's animation at its end beneath.
LobbyAction ArenaResult(std::shared_ptr<const GeneratedDropItems> additional, int16_t newRating) {
  return [additional = std::move(additional), newRating] {
    const PlayerInventory* inventory = Inventory();
    EventWindows().OpenNewLeaderBoardPlace(inventory != nullptr ? inventory->AsyncPvpLeaderBoard.get() : nullptr,
                                          newRating);
    // A null reward is normal here, unlike in TowerOffer: the new place is shown after each arena
    // reply and only the offer is left out.
    if (!additional) return;
    const ItemID arena = inventory != nullptr && inventory->AsyncPvpBuildingItem != nullptr
                             ? inventory->AsyncPvpBuildingItem->ItemId
                             : ItemID::Invalid;
    OpenIncreaseOffer(*additional, 4, arena, ItemID(0));
    EventWindows().FinishLeaderBoardPlaceAnimation();
  };
}

// The shared failure handlers followed by the finish step.
std::function<void(NewProtocol::IRequestFail&)> FailThen(std::function<void()> onFinish) {
  // The error handlers run before the finish step, because that step may hand control back to the
  // caller or start the next delayed request.
  return [onFinish = std::move(onFinish)](NewProtocol::IRequestFail& fail) {
    ItemsExtensions::OnErrorResponse(&fail);
    onFinish();
  };
}

const char* KindName(MissionType type) {
  switch (type) {
    case MissionType::None:
      return "None";
    case MissionType::Story:
      return "Story";
    case MissionType::Daily:
      return "Daily";
    case MissionType::Tower:
      return "Tower";
    case MissionType::AsyncPVP:
      return "AsyncPVP";
    case MissionType::SyncPVE:
      return "SyncPVE";
    case MissionType::Halloween:
      return "Halloween";
    case MissionType::Aggregator:
      return "Aggregator";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, a
  // compiler can warn when a new mission kind is added without a name.
  return "Unknown";
}

}  // namespace

// The bool's value is never read; only its lifetime counts. This object holds the one strong
// reference, so the weak copies taken by delayed requests expire as soon as it is destroyed.
BattleResults::BattleResults() : mAlive(std::make_shared<bool>(true)) {}

BattleResults::~BattleResults() = default;

void BattleResults::ProcessResult(int64_t battleId, const FinishInfo& finishInfo, const std::string& missionUID,
                                  const std::string& missionName, int32_t playTime, std::function<void()> onFinish,
                                  ExitReason exitReason, bool doNotSaveResult, bool isTutorial) {
  // Wrapped at the start so that the connected, the offline and the tutorial path share one guard,
  // and the caller goes on once even if several handlers fire.
  std::function<void()> done = Once(std::move(onFinish));
  if (Client::Network::MetaProtocol::IsConnected()) {
    // The callbacks outlive this call and its reference parameters, so the finish data is copied
    // once and then shared by the request, the handlers and the statistics event.
    auto info = std::make_shared<const FinishInfo>(finishInfo);
    // Read before anything is sent: the reply may arrive when another mission is current, and the
    // report must still name the kind of the battle that ended.
    const MissionType type = CurrentMissionType();
    std::function<void()> finish = [battleId, missionUID, missionName, type, playTime, exitReason, info, done] {
      ReportFinish(battleId, missionUID, missionName, type, playTime, exitReason, *info);
      done();
    };
    auto accepted = [info, type, finish](LobbyAction lobbyAction) {
      ItemsExtensions::OnSuccessResponse();
      // A tower battle without stars or hero data sends the player back to the tower.
      if (type == MissionType::Tower && (info->Stars < 1 || !info->HeroDescIds || !info->HeroHps)) {
        // The tutorial test sits inside the action, so it is made when the lobby starts and not
        // when the reply arrives.
        EnqueueLobbyStart([] {
          if (!WindowStack().IsTutorialRunning()) MetaScreens().OpenWindow(MoreWindowIds::Tower);
        });
      }
      // Lobby actions are queued before finish runs, because finish lets the caller go on,
      // possibly straight to the lobby. The order also puts the tower window ahead of the reward
      // offer.
      if (lobbyAction) EnqueueLobbyStart(std::move(lobbyAction));
      finish();
    };
    CollectMission(info, type, playTime, std::move(accepted), finish);
    return;
  }
  // No statistics event is reported on the offline path. A saved result gets its event when its
  // delayed sending ends; one with doNotSaveResult gets none.
  if (!doNotSaveResult) {
    Shared::Log::d("ADD DELAYED RESULT {0}", missionUID);
    BattleResult result;
    // The player and the mission kind are stored with the result because both can differ by the
    // time the queue is sent; SendNextDelayed and CollectMission compare them with the current
    // ones.
    result.PlayerID = CurrentPlayerId();
    result.BattleID = battleId;
    result.MissionUID = missionUID;
    result.MissionName = missionName;
    result.PlayTime = playTime;
    result.ExitReason = exitReason;
    result.MissionType = CurrentMissionType();
    result.FinishInfo = finishInfo;
    mResults.push_back(std::move(result));
  }
  // Outside the tutorial the caller goes on at once. In the tutorial it is held until the player
  // confirms the connection alert, whose button runs the same callback.
  if (!isTutorial) {
    done();
    return;
  }
  Client::Hooks::DialogRequest alert;
  alert.WindowId = Client::Hooks::WindowIds::AlertWindow;
  alert.Title = Client::Hooks::Localize("errors/server_connection_failed_title");
  alert.Text = Client::Hooks::Localize("errors/server_connection_failed_text");
  alert.ConfirmCaption = Client::Hooks::Localize("errors/reconnect");
  alert.OnConfirm = done;
  MetaScreens().ShowDialog(alert);
}

void BattleResults::ProcessDelayedResults() {
  if (mSendingDelayed) {
    Shared::Log::d("PROCESS DELAYED RESULTS {0}: one is on its way", mResults.size());
    return;
  }
  SendNextDelayed();
}

void BattleResults::SendNextDelayed() {
  // The loop only skips results of other players. Once a request is started the method returns,
  // and the finish callback calls it again for the next result.
  for (;;) {
    Shared::Log::d("PROCESS DELAYED RESULTS {0}", mResults.size());
    // A running tutorial empties the whole queue, so those results are neither sent nor reported.
    if (WindowStack().IsTutorialRunning()) mResults.clear();
    if (!Client::Network::MetaProtocol::IsConnected() || mResults.empty()) {
      mSendingDelayed = false;
      return;
    }
    // The result leaves the queue before it is sent and is not put back on failure: one attempt is
    // made, and the shared pointer keeps the data alive until the callbacks are done.
    auto result = std::make_shared<BattleResult>(std::move(mResults.front()));
    mResults.pop_front();
    if (result->PlayerID != CurrentPlayerId()) {
      Shared::Log::i("A delayed battle result of player {0} dropped: player {1} is signed in", result->PlayerID,
                     CurrentPlayerId());
      continue;
    }
    // Must be set before CollectMission, which can call finish synchronously, for instance for a
    // stale arena result. That nested call may empty the queue and clear the flag; setting it
    // afterwards would leave it true and block later lobby starts.
    mSendingDelayed = true;
    std::weak_ptr<bool> alive = mAlive;
    // Once matters here because each run starts the next request: a second run would put two
    // delayed results on their way at the same time.
    std::function<void()> finish = Once([this, alive, result] {
      ReportFinish(result->BattleID, result->MissionUID, result->MissionName, result->MissionType, result->PlayTime,
                   result->ExitReason, result->FinishInfo);
      // The statistics above need only the captured result, so they are reported even when this
      // object has gone. The test has to come before the first use of a member.
      if (alive.expired()) return;
      SendNextDelayed();
    });
    auto accepted = [finish](LobbyAction lobbyAction) {
      ItemsExtensions::OnSuccessResponse();
      // The action runs directly and is not queued, since delayed results are sent when the lobby
      // has already started.
      if (lobbyAction) lobbyAction();
      finish();
    };
    // This aliasing shared_ptr points at the FinishInfo member but owns the whole BattleResult, so
    // no second copy of the finish data is needed.
    const Info info(result, &result->FinishInfo);
    CollectMission(info, result->MissionType, result->PlayTime, std::move(accepted), finish);
    return;
  }
}

void BattleResults::CollectMission(const Info& finishInfo, MissionType missionType, int32_t duration,
                                   std::function<void(LobbyAction)> onSuccess, std::function<void()> onFinish) {
  Items::MissionsSubService* missions = Missions();
  if (missions == nullptr) {
    Shared::Log::e("A {0} battle result is not sent: there is no inventory", KindName(missionType));
    onFinish();
    return;
  }
  switch (missionType) {
    case MissionType::AsyncPVP:
    case MissionType::SyncPVE:
    case MissionType::Aggregator: {
      // Only the mission in progress completes these; a stale one must not
      // hold back the results behind it.
      const MissionType current = missions->CurrentMissionType();
      // For a live result the kind was read from the same service just before, so this check
      // matters for queued ones. For example, an arena result sent while the current mission is
      // None is dropped, and onFinish moves the queue on.
      if (current != missionType) {
        Shared::Log::e("A {0} battle result is dropped: the mission in progress is {1}", KindName(missionType),
                       KindName(current));
        onFinish();
        return;
      }
      if (missionType == MissionType::AsyncPVP) {
        CollectAsyncPVPMission(finishInfo, std::move(onSuccess), std::move(onFinish));
      } else if (missionType == MissionType::SyncPVE) {
        CollectSyncPVEMission(finishInfo, duration, std::move(onSuccess), std::move(onFinish));
      } else {
        CollectAggregatorMission(finishInfo, duration, std::move(onSuccess), std::move(onFinish));
      }
      return;
    }
    default:
      break;
  }
  MetaScreens().OpenSpinner();
  missions->CompleteMission(
      *finishInfo, missionType, duration,
      [missionType, onSuccess](const ItemsDropData* givenItems) {
        LobbyAction lobbyAction;
        // The offer is prepared for tower missions only, and only when the extra reward has
        // something visible. In other cases the action stays empty and both receivers skip it.
        if (missionType == MissionType::Tower && givenItems != nullptr &&
            HasVisibleReward(givenItems->AdditionalDropItems.get())) {
          if (auto kept = KeepAdditional(*givenItems->AdditionalDropItems)) lobbyAction = TowerOffer(std::move(kept));
        }
        ItemsExtensions::OnSuccessResponse();
        // Without given items there are no reward windows to wait for, so the continuation is
        // called directly; otherwise it is handed to ShowRewards.
        if (givenItems == nullptr) {
          onSuccess(std::move(lobbyAction));
          return;
        }
        ItemWithCountExtensions::ShowRewards(givenItems, [onSuccess, lobbyAction] { onSuccess(lobbyAction); });
      },
      [onFinish] {
        // A refused result still ends the step, because onFinish is what releases the caller or
        // the delayed queue.
        ItemsExtensions::OnValidationErrorResponse();
        onFinish();
      },
      FailThen(onFinish));
}

void BattleResults::CollectAsyncPVPMission(const Info& finishInfo, std::function<void(LobbyAction)> onSuccess,
                                           std::function<void()> onFinish) {
  Items::MissionsSubService* missions = Missions();
  MetaScreens().OpenSpinner();
  missions->CollectAsyncPVPMission(
      finishInfo->IsWin, Items::MissionsSubService::ToHeroFrags(*finishInfo),
      [onSuccess](const ItemsDropData* reward, int16_t newRating) {
        std::shared_ptr<const GeneratedDropItems> additional;
        if (reward != nullptr && HasVisibleReward(reward->AdditionalDropItems.get())) {
          additional = KeepAdditional(*reward->AdditionalDropItems);
        }
        LobbyAction lobbyAction = ArenaResult(std::move(additional), newRating);
        if (reward == nullptr) {
          onSuccess(std::move(lobbyAction));
          return;
        }
        ItemsExtensions::OnSuccessResponse();
        ItemWithCountExtensions::ShowRewards(reward, [onSuccess, lobbyAction] { onSuccess(lobbyAction); });
      },
      FailThen(std::move(onFinish)));
}

void BattleResults::CollectSyncPVEMission(const Info& finishInfo, int32_t duration,
                                          std::function<void(LobbyAction)> onSuccess, std::function<void()> onFinish) {
  Items::MissionsSubService* missions = Missions();
  // Exactly half is sent as just over half.
  const int32_t percent =
      finishInfo->OwnHeroOutputDamagePercent == 50 ? 51 : finishInfo->OwnHeroOutputDamagePercent;
  // The adjusted percent goes both to the server and to the result window, so the two agree: 49
  // stays 49, 50 becomes 51 and 51 stays 51.
  missions->CompleteCoopMission(
      finishInfo->IsWin, percent, duration, Items::MissionsSubService::ToHeroFrags(*finishInfo),
      [finishInfo, percent, onSuccess](const ItemsDropData* drop) {
        // A lost co-op battle opens no result window and passes no lobby action; the finish step
        // follows at once.
        if (!finishInfo->IsWin) {
          onSuccess(nullptr);
          return;
        }
        // The window's button shows the drop later: keep it.
        auto copy = std::make_shared<ItemsDropData>();
        if (drop != nullptr) {
          copy->Items = drop->Items;
          copy->ReplacedItems = drop->ReplacedItems;
          if (drop->AdditionalDropItems) {
            copy->AdditionalDropItems = CopyOf(*drop->AdditionalDropItems);
            if (!copy->AdditionalDropItems) Shared::Log::e("The allies' drop of a co-op result could not be kept");
          }
        }
        // The view below takes plain pointers into this object, not copies. The window's callback
        // captures kept, which holds the drop lists in memory for as long as the callback exists.
        std::shared_ptr<const ItemsDropData> kept = std::move(copy);
        Client::Hooks::SyncPveBattleResultView view;
        view.HeroDescIds = &finishInfo->SyncHeroDescIds;
        view.UnitSkinIds = &finishInfo->SyncUnitSkinIds;
        view.PlayerNames = &finishInfo->SyncPlayerNames;
        view.DamagePercent = percent;
        view.PlayerDrop = &kept->Items;
        // Both levels are tested because the extra drop may be absent, may have failed to copy, or
        // may have no item list. AlliesDrop then keeps its default.
        if (kept->AdditionalDropItems && kept->AdditionalDropItems->DropItems) {
          view.AlliesDrop = &*kept->AdditionalDropItems->DropItems;
        }
        EventWindows().OpenSyncPveBattleResult(view, [kept, onSuccess] {
          ItemWithCountExtensions::ShowRewards(kept.get(), [onSuccess] { onSuccess(nullptr); });
        });
      },
      std::move(onFinish));
}

void BattleResults::CollectAggregatorMission(const Info& finishInfo, int32_t duration,
                                             std::function<void(LobbyAction)> onSuccess,
                                             std::function<void()> onFinish) {
  Items::MissionsSubService* missions = Missions();
  using Response = Shared::Meta::Common::CompleteAggregatorMissionRequest::Response;
  missions->CollectAggregatorMission(
      *finishInfo, duration,
      [finishInfo, onSuccess](const Response& response) {
        // Points and stars are captured by value because the response is only a reference owned by
        // the reply. The win test and the mission lookup wait until the action runs, so a lost
        // battle still passes a non-empty action that opens nothing.
        LobbyAction lobbyAction = [finishInfo, points = response.Points, stars = response.Stars] {
          if (!finishInfo->IsWin) return;
          const CoreLoopData* data = CoreLoopData::Current();
          const auto* missionsData = data != nullptr ? data->MissionsData() : nullptr;
          const auto* mission = missionsData != nullptr ? missionsData->GetMission(finishInfo->MissionUid) : nullptr;
          if (mission == nullptr) {
            Shared::Log::e("Data error: no mission '{0}' for the aggregator score", finishInfo->MissionUid);
            return;
          }
          EventWindows().OpenAggregatorScore(Client::Hooks::Localize(mission->DisplayName),
                                            Client::Hooks::Localize(mission->DisplayDescription), points, stars);
        };
        ItemsExtensions::OnSuccessResponse();
        if (!response.DropItems) {
          onSuccess(std::move(lobbyAction));
          return;
        }
        ItemWithCountExtensions::ShowRewards(response.DropItems.get(),
                                             [onSuccess, lobbyAction] { onSuccess(lobbyAction); });
      },
      std::move(onFinish));
}

}  // namespace ArvMeta::PlayerData
