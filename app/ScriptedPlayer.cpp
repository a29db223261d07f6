#include "app/ScriptedPlayer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "app/AppBattleReport.h"
#include "app/AppLines.h"
#include "app/AppServices.h"
#include "app/HeadlessBattleView.h"
#include "app/SyncBattles.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/network/MetaProtocol.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/rewards/RewardWindows.h"
#include "meta/models/StoryTowerModels.h"
#include "platform/loop/EngineLoop.h"

namespace ClientApp {

namespace {

using Client::CoreLoop::CoreLoopState;

// How long the first lobby waits for the meta server's items (a loaded
// machine under a sanitizer takes seconds; a fresh account's come at once).
constexpr std::chrono::seconds ITEMS_WAIT{20};

// The first mission of the first chapter of the first block, with its
// chapter (the act the start request names); empty without one.
struct StoryStart {
  std::string ActUid;
  std::string MissionUid;
};

StoryStart FirstStoryMission(const Client::CoreLoop::CoreLoopData& data) {
  const auto* missions = data.MissionsData();
  const auto* blocks = missions != nullptr ? missions->DifficultiesList() : nullptr;
  if (blocks == nullptr) return {};
  for (const auto& block : *blocks) {
    if (block == nullptr) continue;
    for (const auto& chapter : block->ChaptersInfoList) {
      if (chapter != nullptr && !chapter->MissionsInfo.empty() && chapter->MissionsInfo.front() != nullptr) {
        return StoryStart{chapter->Uid, chapter->MissionsInfo.front()->Uid};
      }
    }
  }
  return {};
}

// "wallet: 13:234 51:123": each currency the player owns, by description id.
std::string WalletLine(const ArvMeta::PlayerInventory& inventory) {
  std::map<int16_t, int64_t> counts;
  for (const auto& [id, currency] : inventory.Currencies) {
    if (currency != nullptr) counts[currency->DescId] += currency->Count();
  }
  std::string line = "wallet:";
  for (const auto& [descId, count] : counts) line += " " + std::to_string(descId) + ":" + std::to_string(count);
  return counts.empty() ? line + " none" : line;
}

// "story: mission.a 3 stars, ..." in mission order; "story: none played".
std::string StoryLine(const ArvMeta::PlayerInventory& inventory) {
  std::map<std::string, int32_t> played;
  if (inventory.StoryMissions != nullptr) {
    for (const auto& mission : inventory.StoryMissions->Missions) {
      if (mission != nullptr) played[mission->MissionUid] = std::max<int32_t>(played[mission->MissionUid], mission->Stars);
    }
  }
  if (played.empty()) return "story: none played";
  std::string line = "story:";
  bool first = true;
  for (const auto& [uid, stars] : played) {
    line += (first ? " " : ", ") + uid + " " + std::to_string(stars) + (stars == 1 ? " star" : " stars");
    first = false;
  }
  return line;
}

}  // namespace

void ScriptedPlayer::Fail(const std::string& reason) {
  if (!reason.empty()) std::fprintf(stderr, "client: %s\n", reason.c_str());
  mFailed = true;
}

void ScriptedPlayer::Quit() {
  mQuitting = true;
  Platform::Loop::Loop().Quit();
}

bool ScriptedPlayer::OffersRetry(const Client::CoreLoop::AlertRequest& alert) {
  for (const char* term : {"build_in/retry_button_text", "errors/reconnect", "build_in/download_error_button_title"}) {
    if (!alert.Button.empty() && alert.Button == Client::Hooks::Localize(term)) return true;
  }
  return false;
}

void ScriptedPlayer::OnAlert(const Client::CoreLoop::AlertRequest& alert) {
  if (mStopped) return;
  // What failed on the way may come back: its retry is pressed after a
  // pause that doubles each time, until the bound.
  if (OffersRetry(alert) && mRetries < MAX_RETRIES) {
    ++mRetries;
    mRun.Lines->Line("alert: " + alert.TitleTerm + ", retry " + std::to_string(mRetries) + " of " +
                     std::to_string(MAX_RETRIES));
    mRetryPending = true;
    mRetryAt = std::chrono::steady_clock::now() + mRun.RetryPause * (1 << (mRetries - 1));
    return;
  }
  // The download question and a developers build's custom settings at the
  // first authorization: the player takes what is offered.
  if (alert.TitleTerm == "build_in/download_title") {
    mDownloadAsked = true;
    return;
  }
  if (alert.TitleTerm == "Select custom settings") {
    mRun.Lines->Line("custom settings: " + alert.Button);
    mDownloadAsked = true;
    return;
  }
  mRun.Lines->Line("alert: " + alert.TitleTerm);
  Fail({});
}

void ScriptedPlayer::AfterFrame() {
  if (mStopped || mFailed || mQuitting) return;
  AnswerAlerts();
  Client::CoreLoop::CoreLoopStateMachine& machine = *mRun.Machine;
  if (!mLobbyReported && machine.CurrentStateType() == CoreLoopState::ArvLobby) {
    auto* lobby = dynamic_cast<Client::CoreLoop::ArvLobbyState*>(machine.GetState(CoreLoopState::ArvLobby));
    if (lobby != nullptr && lobby->IsInitialised() && (mBattleStarted || ItemsArrived())) OnLobby(*lobby);
  }
  OnBattleDecided();
  TakeRewards();
  if (mRun.Sync != nullptr && (mRun.Sync->Done() || mRun.Sync->Failed())) {
    if (mRun.Sync->Failed()) {
      Fail({});
    } else {
      Quit();
    }
  }
}

// True once the lobby may be reported: offline at once; online when the
// meta server's items (the story building among them) are in, or when they
// have not come within the bound, which the lobby then reports as a failure.
bool ScriptedPlayer::ItemsArrived() {
  if (mRun.Offline || !Client::Network::MetaProtocol::IsConnected()) return true;
  const ArvMeta::PlayerInventory* inventory = mRun.Machine->Data().PlayerInventory();
  if (inventory != nullptr && inventory->StoryMissions != nullptr) return true;
  const auto now = std::chrono::steady_clock::now();
  if (!mWaitingForItems) {
    mWaitingForItems = true;
    mItemsWaitStart = now;
  }
  return now - mItemsWaitStart >= ITEMS_WAIT;
}

// The rewards window the result's answer opens: its button collects them.
void ScriptedPlayer::TakeRewards() {
  Client::UI::ArvWindowManager* manager = Client::UI::ArvWindowManager::Instance();
  auto* rewards =
      manager != nullptr ? manager->SearchWindow<Client::UI::RewardsWindow>(Client::UI::WindowList::RewardsWindow) : nullptr;
  if (rewards == nullptr || rewards->onSubmit == nullptr || !rewards->onSubmit->onClick) return;
  mRun.Lines->Line("rewards: " + std::to_string(rewards->_rewards.size()) + " collected");
  rewards->onSubmit->onClick();
}

void ScriptedPlayer::AnswerAlerts() {
  if (mRetryPending && std::chrono::steady_clock::now() >= mRetryAt) {
    mRetryPending = false;
    mRun.Windows->PressAlert();
    return;
  }
  if (!mDownloadAsked || !mRun.Windows->AlertWaiting()) return;
  mDownloadAsked = false;
  mRun.Windows->PressAlert();
}

void ScriptedPlayer::ReportInventory(const std::string& lobbyLine) {
  const ArvMeta::PlayerInventory* inventory = mRun.Machine->Data().PlayerInventory();
  const std::string items = std::to_string(inventory != nullptr ? inventory->Items.Count() : 0);
  mRun.Lines->Line(lobbyLine + items + " items");
  if (inventory == nullptr) return;
  mRun.Lines->Line(WalletLine(*inventory));
  mRun.Lines->Line(StoryLine(*inventory));
}

void ScriptedPlayer::OnLobby(Client::CoreLoop::ArvLobbyState& lobby) {
  mLobbyReported = true;
  if (!mBattleStarted) {
    OnFirstLobby(lobby);
  } else {
    OnLobbyAfterBattle();
  }
}

void ScriptedPlayer::OnFirstLobby(Client::CoreLoop::ArvLobbyState& lobby) {
  ReportInventory("lobby: ");
  mRun.Lines->Line("windows: " + AppLoopWindows::OpenWindowNames());
  if (mRun.AtLobby) {
    IAppFrameDriver* frames = mRun.Frames;
    if (!mRun.AtLobby([frames] { frames->FrameNow(); })) {
      Quit();
      return;
    }
  }
  // Queued for a synchronous battle: the bot plays it.
  if (mRun.Sync != nullptr) return;
  StartFirstStoryMission(lobby);
}

// The player plays the first story mission with the heroes it owns: online
// the meta server first records the start.
void ScriptedPlayer::StartFirstStoryMission(Client::CoreLoop::ArvLobbyState& lobby) {
  Client::CoreLoop::CoreLoopStateMachine& machine = *mRun.Machine;
  mBattleStarted = true;
  mLobbyReported = false;
  const StoryStart story = FirstStoryMission(machine.Data());
  mMission = story.MissionUid;
  ArvMeta::PlayerInventory* owned = machine.Data().PlayerInventory();
  std::vector<Shared::ArvMeta::Items::ItemID> heroes;
  if (owned != nullptr) {
    for (const auto& [id, hero] : owned->Heroes) heroes.push_back(id);
  }
  std::sort(heroes.begin(), heroes.end(), [](const auto& a, const auto& b) { return a.mId < b.mId; });
  if (heroes.size() > 3) heroes.resize(3);
  ArvMeta::Items::MissionsSubService* missions = owned != nullptr ? owned->ItemsService().Missions() : nullptr;
  if (missions != nullptr) {
    missions->ResultAnswered.Add([this](const std::string& name, const std::string& code, int32_t granted) {
      if (mStopped) return;
      mRun.Lines->Line("result sent: " + name + " " + code + ", " + std::to_string(granted) + " items");
      ++mResultsAnswered;
      if (code != "Ok") Fail({});
    });
  }
  auto play = [this, &machine, &lobby, heroes, mission = mMission] {
    if (mStopped) return;
    std::vector<Shared::ArvMeta::Items::ItemID> team = heroes;
    lobby.StartMissionPvE(&team, nullptr, {}, "", mission, 0, nullptr);
    if (machine.CurrentStateType() != CoreLoopState::BattleLoading) Fail("the mission '" + mission + "' did not start");
  };
  if (mRun.Offline) {
    play();
  } else if (missions == nullptr || owned->StoryMissions == nullptr) {
    Fail("no missions service or story building to start '" + mMission + "'");
  } else {
    missions->StartStoryMission(story.ActUid, mMission, heroes, owned->StoryMissions->ItemId, play,
                                [this](NewProtocol::IRequestFail& fail) {
                                  if (!mStopped) Fail("the mission start failed: " + fail.Error());
                                });
  }
}

// The finished battle's lines, then its view goes on to the after-battle state.
void ScriptedPlayer::OnBattleDecided() {
  Client::Battle::BattleStateMachine* battle = mRun.Machine->BattleStateMachine();
  auto* view = battle != nullptr ? dynamic_cast<HeadlessBattleView*>(battle->View()) : nullptr;
  if (view == nullptr) {
    mBattleReported = false;
    return;
  }
  // Decided once the machine shows the after-battle window, whatever the
  // view was told of the player's result.
  if (mBattleReported || battle->CurrentStateType() != Client::Battle::BattleStateType::BattleFinished) return;
  mBattleReported = true;
  const Shared::Battle::Common::PlayerResultType result = view->Finished();
  mRun.Lines->Line("battle: " + mMission + " " +
                   (result == Shared::Battle::Common::PlayerResultType::Win       ? "win"
                    : result == Shared::Battle::Common::PlayerResultType::Unknown ? "undecided"
                                                                                   : "loss"));
  mRun.Lines->Text(mRun.Battles->Lines(mMission));
  view->Continue();
}

// The result's answer may come after the lobby is back: wait for it (the
// run's time limit ends a wait for an answer never sent).
void ScriptedPlayer::OnLobbyAfterBattle() {
  if (!mRun.Offline && mResultsAnswered == 0) {
    mLobbyReported = false;
    return;
  }
  if (!mRun.Offline && mResultsAnswered != 1) {
    Fail("back in the lobby with " + std::to_string(mResultsAnswered) + " battle results answered, not 1");
    return;
  }
  ReportInventory("lobby: back, ");
  // The scripted player leaves from the lobby.
  Quit();
}

}  // namespace ClientApp
