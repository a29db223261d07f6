#pragma once

// The input source of a headless run: a player who takes what the
// start-up offers (the download question, a developers build's custom
// settings), then in the lobby reports the items, the wallet (each
// currency as "id:count"), the story played and the open windows, starts
// the first story mission of the campaign with the heroes it owns (online
// the meta server first records the start), leaves the after-battle window
// once the battle's lines are printed, collects the rewards the meta
// server's answer shows and, back in the lobby, reports the inventory again
// and quits.
// An alert whose button retries (a configuration, a download or the meta
// connection that failed) is pressed after a growing pause, a few times
// a run: a network that stays down ends the run as a failure. Any other
// alert ends the run as a failure.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/AppFrontEnd.h"

namespace Client::CoreLoop {
class ArvLobbyState;
class CoreLoopStateMachine;
}  // namespace Client::CoreLoop

namespace ClientApp {

class AppBattleReport;
class AppLines;
class AppLoopWindows;
class HeadlessBattleViews;
class SyncBattles;

class ScriptedPlayer final : public IAppInputSource {
 public:
  // Retries of a run, and the pause before the first (each next one waits
  // twice as long): about half a minute in all before the run gives up.
  static constexpr int32_t MAX_RETRIES = 5;
  static constexpr std::chrono::milliseconds FIRST_RETRY_PAUSE{1000};
  // Whether the alert's button tries again what failed.
  static bool OffersRetry(const Client::CoreLoop::AlertRequest& alert);

  struct Run {
    Client::CoreLoop::CoreLoopStateMachine* Machine = nullptr;
    AppLoopWindows* Windows = nullptr;
    HeadlessBattleViews* Views = nullptr;
    AppBattleReport* Battles = nullptr;
    IAppFrameDriver* Frames = nullptr;
    const AppLines* Lines = nullptr;
    bool Offline = false;
    std::chrono::milliseconds RetryPause = FIRST_RETRY_PAUSE;
    // A test's look at the lobby (AppOptions::AtLobby).
    std::function<bool(const std::function<void()>& frame)> AtLobby;
    // A synchronous battle the run queues for instead of the story
    // mission (the run queues it): the player quits once it ended.
    SyncBattles* Sync = nullptr;
  };

  explicit ScriptedPlayer(Run run) : mRun(std::move(run)) {}

  void OnAlert(const Client::CoreLoop::AlertRequest& alert) override;
  void AfterFrame() override;
  bool Quitting() const override { return mQuitting; }
  bool Failed() const override { return mFailed; }
  // The run is over: what the states show while it is torn down is no step of it.
  void Stop() { mStopped = true; }

 private:
  void AnswerAlerts();
  void OnLobby(Client::CoreLoop::ArvLobbyState& lobby);
  void OnFirstLobby(Client::CoreLoop::ArvLobbyState& lobby);
  void OnLobbyAfterBattle();
  void StartFirstStoryMission(Client::CoreLoop::ArvLobbyState& lobby);
  void OnBattleDecided();
  void TakeRewards();
  void ReportInventory(const std::string& lobbyLine);
  void Quit();
  void Fail(const std::string& reason);

  Run mRun;
  bool mDownloadAsked = false;
  int32_t mRetries = 0;
  bool mRetryPending = false;
  std::chrono::steady_clock::time_point mRetryAt;
  bool mLobbyReported = false;
  // Online, the player's items come from the meta server after the lobby
  // may already be up: the first lobby waits for them, within a bound.
  bool ItemsArrived();
  bool mWaitingForItems = false;
  std::chrono::steady_clock::time_point mItemsWaitStart;
  bool mBattleStarted = false;
  bool mBattleReported = false;
  int32_t mResultsAnswered = 0;
  std::string mMission;
  bool mQuitting = false;
  bool mFailed = false;
  bool mStopped = false;
};

}  // namespace ClientApp
