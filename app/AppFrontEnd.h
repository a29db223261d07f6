#pragma once

// What a front end brings to a run of the whole client: the frame driver,
// which passes the loop's frames, and the input source, which acts for the
// player after each frame and hears of every alert shown. The run's steps
// stay the same whatever front end drives them; the headless front end is
// a frame driver of real time outside battles (battles play as fast as
// they go) and the scripted player (ScriptedPlayer.h).

#include "client/app/core/CoreLoopData.h"
#include "client/battle/session/BattleSessionServices.h"
#include "client/app/loop/LoopWindows.h"
#include "platform/loop/EngineLoop.h"

class BattleInput;

namespace Client::CoreLoop {
class CoreLoopStateMachine;
}
namespace Platform::Input {
class InputQueue;
}
namespace Shared::Battle::Trusted {
class PveQuestStars;
}

namespace ClientApp {

class AppLines;
class AppLoopWindows;

class IAppFrameDriver {
 public:
  virtual ~IAppFrameDriver() = default;
  // One frame of the loop, the machine being in `state`.
  virtual void Frame(Client::CoreLoop::CoreLoopState state) = 0;
  // One frame of 1/60 s at once (what a test asks for in the lobby).
  virtual void FrameNow() = 0;
};

class IAppInputSource {
 public:
  virtual ~IAppInputSource() = default;
  virtual void OnAlert(const Client::CoreLoop::AlertRequest& alert) = 0;
  // After each frame.
  virtual void AfterFrame() = 0;
  // The player has left the game (the run then ends).
  virtual bool Quitting() const = 0;
  // A step failed: the run ends as a failure.
  virtual bool Failed() const = 0;
};

// Real time outside battles; a battle, headless, plays as fast as it goes.
// The windows' clock follows the loop's real time frame by frame.
class HeadlessFrames final : public IAppFrameDriver {
 public:
  // `atOnce`: every frame runs at once, also outside battles.
  explicit HeadlessFrames(Platform::Loop::EngineLoop& loop, bool atOnce = false);
  void Frame(Client::CoreLoop::CoreLoopState state) override;
  void FrameNow() override;

 private:
  void UiFrame();

  Platform::Loop::EngineLoop& mLoop;
  Platform::Loop::RealtimeFrameDriver mDriver;
  bool mAtOnce;
  double mUiClock;
};

// What a front end that shows the client is given once the core loop is made.
struct AppScreenRun {
  Client::CoreLoop::CoreLoopStateMachine* Machine = nullptr;
  AppLoopWindows* Windows = nullptr;
  const AppLines* Lines = nullptr;
  Platform::Loop::EngineLoop* Loop = nullptr;
  // The client's input store, which its battles' controls write.
  BattleInput* Input = nullptr;
};

// A front end with a screen (frames, a window): made before the run, it
// brings the input the loop's windows read (the back key) and, once the
// core loop is made, the frame driver and the input source of the run.
class IAppScreen {
 public:
  virtual ~IAppScreen() = default;
  virtual const Platform::Input::InputQueue* Input() const = 0;
  // The battles' view: a factory of the client's battle view (its quests'
  // stars counted into `stars`, which outlives it) and the templates it
  // warms up; null: the headless views. Before Start.
  virtual Client::Battle::IBattleViewFactory* BattleViews(Shared::Battle::Trusted::PveQuestStars& stars) = 0;
  virtual Client::Battle::ITemplateCache* BattleTemplates() = 0;
  virtual void Start(const AppScreenRun& run) = 0;
  virtual IAppFrameDriver& Frames() = 0;
  virtual IAppInputSource& Player() = 0;
  // The run is over: what the states show while it is torn down is no step of it.
  virtual void Stop() = 0;
  // The core loop and its battles are gone: what the battles' views kept
  // goes too, before the platform.
  virtual void AfterLoop() = 0;
};

}  // namespace ClientApp
