#pragma once

// The application loop around one battle, headless: the meta rig's data
// root with the sample content's missions and hero descriptions, the loop's
// battle states (BattleLoading, Battle, AfterBattle) beside landing states
// for the rest, the battle services over the compiled sample content, a
// recorded view that leaves the after-battle window once the battle is
// decided, the loop's windows recorded, and the battle starter the lobby
// calls. A behaviour of the frame loop hands the machine its frames and the
// scene notifications; the resource system, when started, loads the
// "BattleLoading" and "Loading" scenes of the packaged sample.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/loop/ArvLobbyState.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "core/time/DateTimeProviders.h"
#include "platform/loop/EngineLoop.h"
#include "testing/app/LoopWindowsRecorder.h"
#include "testing/app/MetaRig.h"
#include "testing/battle/SessionRig.h"
#include "testing/trusted/SampleContent.h"

namespace Testing::App {

// Records what the battle states ask of their windows; installs itself.
class BattleStateWindowsRecorder final : public Client::CoreLoop::IBattleStateWindows {
 public:
  BattleStateWindowsRecorder();
  ~BattleStateWindowsRecorder() override;
  BattleStateWindowsRecorder(const BattleStateWindowsRecorder&) = delete;
  BattleStateWindowsRecorder& operator=(const BattleStateWindowsRecorder&) = delete;

  void CloseAll(bool force) override;
  void SetLoadingProgress(float progress) override;
  void SetLoadingCustomMessageProgress(const std::string& term, float progress) override;
  void HideCountdown() override { Lines.push_back("countdown hide"); }
  void ClearIngameTowerWindow() override { Lines.push_back("tower window clear"); }
  void OpenSettingsWindow() override { Lines.push_back("settings open"); }
  bool CloseTopFullScreenWindow() override;
  void ClearCustomInput() override { Lines.push_back("custom input clear"); }
  void SetNeverSleep(bool neverSleep) override { NeverSleep = neverSleep; }

  std::vector<std::string> Lines;
  // Progress lines are kept once per value.
  std::vector<float> Progress;
  // Open full-screen windows, topmost last.
  std::vector<int32_t> FullScreen;
  bool NeverSleep = false;

 private:
  Client::CoreLoop::IBattleStateWindows* mPrevious = nullptr;
};

// A fixed UTC clock the test moves.
class SteppedClock final : public Shared::IDateTimeProvider {
 public:
  explicit SteppedClock(Shared::DateTime now) : mNow(now) {}
  Shared::DateTime Now() const override { return mNow; }
  void Advance(double seconds) { mNow = mNow.AddSeconds(seconds); }

 private:
  Shared::DateTime mNow;
};

class BattleLoopRig {
 public:
  using State = Client::CoreLoop::CoreLoopState;

  BattleLoopRig();
  ~BattleLoopRig();
  BattleLoopRig(const BattleLoopRig&) = delete;
  BattleLoopRig& operator=(const BattleLoopRig&) = delete;

  // The sample content loaded and checked, its missions in the data root.
  bool Loaded();
  MetaRig& Meta() { return mMeta; }
  Client::CoreLoop::CoreLoopStateMachine& Machine() { return *mMachine; }
  // The battle side of the lobby's starts, installed for the rig's life.
  Client::CoreLoop::BattleStarter& Starter() { return *mStarter; }
  // The lobby's starts on the rig's machine (the lobby state itself is not
  // the registered ArvLobby, which only lands).
  Client::CoreLoop::ArvLobbyState& Lobby() { return *mLobby; }
  LoopWindowsRecorder& Windows() { return mWindows; }
  BattleStateWindowsRecorder& BattleWindows() { return mBattleWindows; }
  Testing::Session::HeadlessViewFactory& Views() { return mViews; }
  SteppedClock& Clock() { return mClock; }

  // Installs the packaged sample, starts the resource system without a
  // server and loads its start balls; `scenes`: the build holds the
  // "BattleLoading" and "Loading" scenes. False when it does not get ready.
  bool StartResources(bool scenes = true);

  // The first mission of the sample (as the data root holds it) and its
  // player's heroes (copies). Only when Loaded.
  const Shared::Battle::Common::MissionInfo& Mission();
  std::vector<std::unique_ptr<Shared::Battle::Common::PlayerHero>> SampleHeroes() const;
  // The lobby's asynchronous start of the sample mission for player 1.
  void StartSampleMission(int64_t playerId = 1);

  // Frames of `frame` seconds, a moment of real time between them for the
  // loopback doubles, until `done`; false after `maxFrames` or at the
  // real-time limit.
  bool RunUntil(const std::function<bool()>& done, int64_t maxFrames = 40000, double frame = 0.05);
  bool RunUntilState(State state, int64_t maxFrames = 40000) {
    return RunUntil([&] { return mMachine->CurrentStateType() == state; }, maxFrames);
  }

  // The relay nests' factory of the installed battle services (not owned).
  void SetSyncNests(Client::CoreLoop::ISyncBattleNestFactory* factory);
  // Replays of the battles' logic go to `folder` ("" writes none).
  void WriteReplays(const std::string& folder);

  // The switches so far, "Battle -> AfterBattle".
  std::vector<std::string> Switches;
  // The views leave the after-battle window on their own (default).
  bool AutoContinue = true;

 private:
  class Driver;

  MetaRig mMeta;
  LoopWindowsRecorder mWindows;
  BattleStateWindowsRecorder mBattleWindows;
  Testing::Trusted::SampleContent mContent;
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider;
  Mixed::FolderBattleResources mNestResources;
  Testing::Session::HeadlessViewFactory mViews;
  SteppedClock mClock;
  Shared::ThreadSafeDateTime mBattleClock;
  Client::CoreLoop::BattleServices mPreviousServices;
  std::unique_ptr<Client::CoreLoop::CoreLoopStateMachine> mMachine;
  std::unique_ptr<Client::CoreLoop::BattleStarter> mStarter;
  Client::CoreLoop::ILobbyBattleContexts* mPreviousContexts = nullptr;
  std::unique_ptr<Client::CoreLoop::ArvLobbyState> mLobby;
  std::unique_ptr<Driver> mDriver;
  bool mResourcesStarted = false;
  bool mBuiltInRoot = false;
};

}  // namespace Testing::App
