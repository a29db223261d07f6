#pragma once

// What a front end brings to a run of the whole client: the frame driver,
// which passes the loop's frames, and the input source, which acts for the
// player after each frame and hears of every alert shown. The run's steps
// stay the same whatever front end drives them; the headless front end is
// a frame driver of real time outside battles (battles play as fast as
// they go) and the scripted player (ScriptedPlayer.h).

#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/LoopWindows.h"
#include "platform/loop/EngineLoop.h"

namespace ClientApp {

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
  explicit HeadlessFrames(Platform::Loop::EngineLoop& loop);
  void Frame(Client::CoreLoop::CoreLoopState state) override;
  void FrameNow() override;

 private:
  void UiFrame();

  Platform::Loop::EngineLoop& mLoop;
  Platform::Loop::RealtimeFrameDriver mDriver;
  double mUiClock;
};

}  // namespace ClientApp
