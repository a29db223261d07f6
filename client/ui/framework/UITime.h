#pragma once

// The UI's clocks: real time since start-up (never scaled, never paused)
// and game time (scaled by the time scale), advanced once per frame by the
// loop or, in tests, by hand. Per-frame routines of the UI register here and
// run in registration order; one may unregister itself or another while
// they run.

#include <cstdint>
#include <functional>
#include <vector>

namespace Client::UI {

class UITime {
 public:
  static float realtimeSinceStartup();
  static float unscaledDeltaTime();
  static float deltaTime();
  // Game time since start: the sum of the scaled frame times.
  static float time();
  static float timeScale();
  static void SetTimeScale(float scale);
  // One frame of `realDelta` seconds of real time: the clocks move, the
  // animation machines advance, then the routines run.
  static void Frame(float realDelta);
  // True while a frame's machines and routines run: window code may be on
  // the stack, so what would destroy windows waits for the frame's end.
  static bool InFrame();
  // Runs once after the frame's routines, outside all of them (the window
  // manager's retirement; one step, kept by Reset).
  static void SetFrameEnd(void (*step)());
  // Back to 0 with scale 1 and no routines (tests and a new UI root).
  static void Reset();
};

class IUIUpdate {
 public:
  virtual ~IUIUpdate() = default;
  virtual void UIUpdate() = 0;
};

class UIUpdater {
 public:
  // Adding one already registered does nothing.
  static void Add(IUIUpdate* routine);
  static void Remove(IUIUpdate* routine);
  static bool Contains(const IUIUpdate* routine);
  static void Run();
  static size_t Count();
};

}  // namespace Client::UI
