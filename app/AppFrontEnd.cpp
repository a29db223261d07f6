/*
 * Runs the loop's frames at a fixed 1/60 s or through the pacing driver, then moves the windows'
 * clock on by the loop's real time.
 */
#include "app/AppFrontEnd.h"

#include "client/ui/framework/UITime.h"

namespace ClientApp {

using Client::CoreLoop::CoreLoopState;

HeadlessFrames::HeadlessFrames(Platform::Loop::EngineLoop& loop, bool atOnce)
    : mLoop(loop), mDriver(loop, 60), mAtOnce(atOnce), mUiClock(loop.RealtimeSinceStartup()) {}

void HeadlessFrames::Frame(CoreLoopState state) {
  if (mAtOnce || state == CoreLoopState::Battle || state == CoreLoopState::BattleLoading) {
    mLoop.Frame(1.0 / 60.0);
  } else {
    mDriver.Step();
  }
  UiFrame();
}

void HeadlessFrames::FrameNow() {
  mLoop.Frame(1.0 / 60.0);
  UiFrame();
}

void HeadlessFrames::UiFrame() {
  const double now = mLoop.RealtimeSinceStartup();
  // Only the small difference is narrowed to float, so a long run keeps its precision.
  Client::UI::UITime::Frame(static_cast<float>(now - mUiClock));
  mUiClock = now;
}

}  // namespace ClientApp
