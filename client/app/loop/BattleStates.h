#pragma once

// The application states around one battle. BattleLoading loads the battle
// loading scene, makes the battle state machine from the context and waits
// for it to report the start; Battle accompanies the running battle (input
// replay, the pause policy with its 1800 s expiry, the end of the battle and
// the sending of its result); AfterBattle goes back through the "Loading"
// scene to the lobby. A lost meta connection is left to the end of the
// battle (both battle states handle it themselves).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace Client::CoreLoop {

// The windows the battle states reach beyond the loop's own: the loading
// window's progress, the in-battle windows of the pause policy, the back
// key's window walk, the custom input and the screen's sleep. A silent one
// answers until the window layer installs its own.
class IBattleStateWindows {
 public:
  static constexpr int32_t BattleHud = 1;
  static constexpr int32_t AfterBattleWindow = 18;
  static constexpr int32_t IngameTowerWindow = 83;
  static constexpr int32_t AfterBattleTowerWindow = 84;
  static constexpr int32_t AfterBattleAsyncPvpWindow = 102;

  virtual ~IBattleStateWindows() = default;
  // ArvWindowManager.CloseAll.
  virtual void CloseAll(bool force) = 0;
  // LoadingWindow.SetProgress and SetCustomMessageProgress.
  virtual void SetLoadingProgress(float progress) = 0;
  virtual void SetLoadingCustomMessageProgress(const std::string& term, float progress) = 0;
  // CountdownWindow.Hide.
  virtual void HideCountdown() = 0;
  // IngameTowerWindow.Clear.
  virtual void ClearIngameTowerWindow() = 0;
  // BattleHud.OpenSettingsWindow.
  virtual void OpenSettingsWindow() = 0;
  // Closes the topmost open full-screen window (FindTopWindow(true)); false when none is open.
  virtual bool CloseTopFullScreenWindow() = 0;
  // CustomEventSystem.ClearCustomInput.
  virtual void ClearCustomInput() = 0;
  // The screen never sleeps (true) or sleeps as the system says (false).
  virtual void SetNeverSleep(bool neverSleep) = 0;
};

IBattleStateWindows& BattleStateWindows();
// Installs `windows` (not owned; null restores the silent one) and returns the one before.
IBattleStateWindows* SetBattleStateWindows(IBattleStateWindows* windows);

// The test tools' hands on the end of a battle: each acts only while its
// test run is active, by the handler the tool installs for the run.
class BalanceRoomCheats {
 public:
  static void BattleFinish(int32_t playTime);
  static void SetBattleFinishHandler(std::function<void(int32_t)> handler);
};
class AsyncTestCheats {
 public:
  static void BattleFinish(Client::Battle::BattleStateMachine* battleStateMachine);
  static void SetBattleFinishHandler(std::function<void(Client::Battle::BattleStateMachine*)> handler);
};

class BattleLoadingState final : public BaseStateWithTimer<CoreLoopState>,
                                 public ICoreLoopState,
                                 public IMetaNetworkDisconnectHandler,
                                 public Shared::IParametrizedState<BattleContextPtr> {
 public:
  enum class Stage : int32_t {
    Init = 0,
    LoadBattleLoadingScene = 1,
    BattleLoadingSceneLoaded = 2,
    LoadBattle = 3,
    StartBattle = 4,
  };
  static constexpr const char* SCENE = "BattleLoading";

  explicit BattleLoadingState(CoreLoopStateMachine* context)
      : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.BattleLoadingState", true) {}

  void SetParameters(const BattleContextPtr& parameters) override { _stateContext = parameters; }
  void Enter() override;
  void Exit() override;
  void Update(float deltaTime) override;
  void FixedUpdate(float) override {}
  void HandleBackAction() override {}
  bool OnMetaDisconnect() override { return false; }

  Stage CurrentStage() const { return stage; }

 private:
  void OnLevelWasLoaded(const std::string& levelName);
  void onStartBattle();
  void onBattleExit(Client::Battle::ExitReason exitReason);
  void AfterBattleCheck();

  Stage stage = Stage::Init;
  BattleContextPtr _stateContext;
  bool _loadingWindow = false;
  bool _isWaitSet = false;
  // The scene load did not start: the lobby is the way back (next frame).
  bool mSceneFailed = false;
};

class BattleState final : public CoreLoopBaseState,
                          public ICoreLoopState,
                          public IMetaNetworkDisconnectHandler,
                          public IApplicationPauseState,
                          public Shared::IParametrizedState<BattleContextPtr> {
 public:
  static constexpr double EXPIRY_SECONDS = 1800;

  explicit BattleState(CoreLoopStateMachine* context) : CoreLoopBaseState(context) {}

  void SetParameters(const BattleContextPtr& parameters) override { _stateContext = parameters; }
  void Enter() override;
  void Exit() override;
  void Update(float) override {}
  void FixedUpdate(float) override {}
  void HandleBackAction() override;
  bool OnMetaDisconnect() override { return false; }
  void OnApplicationPause(bool paused) override;

  Shared::DateTime ExpiryTime() const { return _expiryTime; }

 private:
  void _context_OnApplicationQuitEvent();
  void onBattleExit(Client::Battle::ExitReason exitReason, const Common::MissionInfo* missionInfo,
                    const Client::Battle::PlayerFinishBattleInfo* finishInfo);
  struct MissionNames {
    std::string Uid;
    std::string Name;
  };
  // The mission's texts; the context's mission when the battle names none.
  MissionNames NamesOf(const Common::MissionInfo* missionInfo) const;
  void ProcessEndBattle(const MissionNames& mission, const Client::Battle::PlayerFinishBattleInfo* finishInfo,
                        Client::Battle::ExitReason exitReason, bool doNotSaveResult);
  void Disconnect(Client::Battle::ExitReason reason);

  BattleContextPtr _stateContext;
  Shared::DateTime _expiryTime = Shared::DateTime::MinValue();
  std::function<void()> mPreviousQuitHandler;
  bool mQuitSubscribed = false;
};

class AfterBattleState final : public BaseStateWithTimer<CoreLoopState>,
                               public ICoreLoopState,
                               public Shared::IParametrizedState<AfterBattleParameters> {
 public:
  static constexpr const char* SCENE = "Loading";
  // Lets a won tower battle go on with the same heroes; true when it goes on
  // (the state then stays). The tower screens install it.
  using TowerContinue = std::function<bool(const Client::Battle::PlayerFinishBattleInfo&)>;
  static void SetTowerContinue(TowerContinue tryContinue);

  explicit AfterBattleState(CoreLoopStateMachine* context)
      : BaseStateWithTimer<CoreLoopState>(context, "Client.CoreLoop.AfterBattleState", true) {}

  void SetParameters(const AfterBattleParameters& parameters) override { _playerFinishBattleInfo = parameters.FinishInfo; }
  void Enter() override;
  void Exit() override;
  void Update(float deltaTime) override;
  void FixedUpdate(float) override {}
  void HandleBackAction() override {}

 private:
  void OnLevelWasLoaded(const std::string& levelName);

  std::optional<Client::Battle::PlayerFinishBattleInfo> _playerFinishBattleInfo;
  // The scene load did not start: straight to the lobby (next frame).
  bool mSceneFailed = false;
};

// The current time of the battle states' expiry; the system's UTC without one.
void SetBattleStateClock(const Shared::IDateTimeProvider* clock);

}  // namespace Client::CoreLoop
