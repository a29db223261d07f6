/*
 * Checks whether an owned hero can take on a chain's next mission, and carries a start request
 * through to the battle. TryStart opens the spinner, then either sends the request to the server
 * or, in offline mode, makes up a successful answer; both ways lead to OnStarted. OnStarted
 * launches the mission through the core loop data and queues the daily missions window, or reports
 * why the start did not happen. Values needed after the answer are copied beforehand, because the
 * answer may arrive after the caller's objects have changed or gone.
 */
#include "client/app/inventory/DailyMissionsChainClientExtensions.h"

#include <memory>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/missions/DailyMissionDescriptions.h"

namespace ArvMeta {

using Response = Shared::Meta::Common::StartDailyMissionRequest::Response;

namespace {

PlayerInventory* DailyInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// One action for every start: the window comes back after the battle.
const std::function<void()>& OpenDailyMissionsAction() {
  // The static is built once and captures nothing, so the returned reference stays valid for later
  // calls and holds no inventory or chain alive.
  static const std::function<void()> action = [] {
    Client::Hooks::WindowStack().OpenExclusive(DailyMissionsChainClientExtensions::DailyMissionsWindow);
  };
  return action;
}

// Handles the server's answer and the local offline one alike. Only an old chain and Ok have their
// own handling; any other code is just logged with its number.
void OnStarted(const Response& answer, ItemID heroItemId, const std::string& missionUid, int32_t recommendedPower) {
  if (answer.Result == Response::ResultCode::ChainIsOld) {
    Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
    Client::Hooks::IDialogWindows& dialogs = Client::Hooks::DialogWindows();
    stack.CloseWindow(DailyMissionsChainClientExtensions::CharacterSelectWindow, false);
    Client::Hooks::DialogRequest alert;
    alert.WindowId = Client::Hooks::WindowIds::AlertWindow;
    alert.Title = Client::Hooks::Localize("window/daily_mission_expired_title");
    alert.Text = Client::Hooks::Localize("window/daily_mission_expired_text");
    alert.ConfirmCaption = Client::Hooks::Localize("button/ok");
    dialogs.OpenAlert(alert);
  } else if (answer.Result == Response::ResultCode::Ok) {
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    if (data != nullptr && data->TryStartMissionPvE) {
      // The answer holds pointers while the mission start takes values, so each mob is copied and
      // null entries are dropped: three entries with one null give two mobs.
      std::vector<Meta::Common::Yal::ExtraMobInfo> mobs;
      mobs.reserve(answer.ExtraMobInfos.size());
      for (const auto& mob : answer.ExtraMobInfos) {
        if (mob != nullptr) mobs.push_back(*mob);
      }
      const std::vector<ItemID> heroes{heroItemId};
      // heroes and mobs are locals passed by address, so the pointers are good only during this
      // call; a start that works later has to copy them.
      data->TryStartMissionPvE(&heroes, nullptr, {}, std::string(), missionUid, recommendedPower, &mobs);
      data->EnqueueLobbyStart(OpenDailyMissionsAction());
    } else {
      Shared::Log::e("DailyMissionsChainClientExtensions.TryStart() no mission start for '{0}'", missionUid);
    }
  } else {
    Shared::Log::e("DailyMissionsChainClientExtensions.TryStart() result={0}", int32_t(answer.Result));
  }
  // Reached for every result code, including an old chain and a failed start, and in offline mode
  // as well.
  ItemsExtensions::OnSuccessResponse();
}

}  // namespace

bool DailyMissionsChainClientExtensions::IsReady(const Chain& chain) {
  const PlayerInventory* inventory = DailyInventory();
  if (inventory == nullptr || chain.NextMission() == nullptr) return false;
  const float power = float(chain.NextMission()->RecommendedPower());
  const auto* requirements =
      chain.dailyMissionChainDescription != nullptr ? &chain.dailyMissionChainDescription->HeroRequirements() : nullptr;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero == nullptr) continue;
    // A hero without a cached power is skipped, however strong it is, so the power cache must be
    // filled before this is asked. For a recommended power of 1200, a hero at 1199 fails and one
    // at 1200 goes on to the requirements.
    const float* heroPower = inventory->HeroItemIdToPower.TryGet(id);
    if (heroPower == nullptr || *heroPower < power) continue;
    if (RequirementsExtensions::Check(requirements, hero, false)) return true;
  }
  return false;
}

void DailyMissionsChainClientExtensions::TryStart(const Chain& chain, ItemID heroItemId, ItemID buildingId,
                                                  const std::string& _missionUid) {
  // Leaves before the spinner is opened, so an invalid hero id needs no clean-up.
  if (!heroItemId.IsValid()) return;
  // Without a next mission the power becomes 0 and the start still goes on. It is read now so that
  // the callback does not have to touch the chain later.
  const int32_t recommendedPower = chain.NextMission() != nullptr ? chain.NextMission()->RecommendedPower() : 0;
  const std::string missionUid = _missionUid;
  Client::Hooks::MetaScreens().OpenSpinner();
  if (Client::Network::MetaProtocol::IsConnected()) {
    PlayerInventory* inventory = DailyInventory();
    Items::MissionsSubService* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
    if (missions == nullptr) {
      // A missing service takes the same error path as a failed request, because the spinner is
      // already open at this point.
      NewProtocol::RequestFail fail("no missions service");
      ItemsExtensions::OnErrorResponse(&fail);
      return;
    }
    // The success callback captures copies, not references: it can run after TryStart has
    // returned, when its parameters no longer exist.
    missions->StartDailyMission(
        chain.ChainId(), heroItemId, buildingId,
        [heroItemId, missionUid, recommendedPower](const Response& answer) {
          OnStarted(answer, heroItemId, missionUid, recommendedPower);
        },
        [](NewProtocol::IRequestFail& fail) { ItemsExtensions::OnErrorResponse(&fail); });
    return;
  }
  // Offline play is considered only when there is no connection. The local answer carries no extra
  // mobs, and OnStarted runs before TryStart returns.
  if (Client::YALGameConfig::Data().offlineMode) {
    Response local;
    local.Result = Response::ResultCode::Ok;
    OnStarted(local, heroItemId, missionUid, recommendedPower);
    return;
  }
  // Nothing is sent: nothing would close the spinner.
  Client::Hooks::MetaScreens().CloseSpinner();
  Shared::Log::e("DailyMissionsChainClientExtensions.TryStart() no meta connection");
}

}  // namespace ArvMeta
