/*
 * Moves the UI's clocks forward once per frame and then drives what depends on them. Frame updates
 * the times first, so animation machines and routines see the new values, then advances the
 * machines, runs the registered routines and last calls the frame-end step. The updater holds
 * plain pointers it does not own, so a routine must be removed before it is destroyed. All state
 * lives in function-local statics, created on first use.
 */
#include "client/ui/framework/UITime.h"

#include <algorithm>

#include "client/ui/framework/AnimationMachine.h"

namespace Client::UI {

namespace {
struct Clocks {
  // The running totals are doubles so that small frame times still add up after hours; the getters
  // narrow them to float.
  double real = 0.0;
  double game = 0.0;
  float unscaledDelta = 0.0f;
  float delta = 0.0f;
  float scale = 1.0f;
};
Clocks& TheClocks() {
  static Clocks clocks;
  return clocks;
}
struct Routines {
  std::vector<IUIUpdate*> list;
  // Removed while running: the slot is nulled and compacted afterwards.
  bool running = false;
  bool holes = false;
};
Routines& TheRoutines() {
  static Routines routines;
  return routines;
}
int32_t& FrameDepth() {
  static int32_t depth = 0;
  return depth;
}
using FrameEndStep = void (*)();
FrameEndStep& FrameEnd() {
  static FrameEndStep step = nullptr;
  return step;
}
}  // namespace

float UITime::realtimeSinceStartup() { return static_cast<float>(TheClocks().real); }
float UITime::unscaledDeltaTime() { return TheClocks().unscaledDelta; }
float UITime::deltaTime() { return TheClocks().delta; }
float UITime::time() { return static_cast<float>(TheClocks().game); }
float UITime::timeScale() { return TheClocks().scale; }
// A negative or NaN scale becomes 0, which stops game time.
void UITime::SetTimeScale(float scale) { TheClocks().scale = scale >= 0.0f ? scale : 0.0f; }

void UITime::Frame(float realDelta) {
  Clocks& c = TheClocks();
  // Negative and NaN deltas count as 0, so the clocks never run backwards. With 0.02 s and a scale
  // of 0.5, real time gains 0.02 and game time 0.01.
  const float d = realDelta > 0.0f ? realDelta : 0.0f;
  c.real += d;
  c.unscaledDelta = d;
  c.delta = d * c.scale;
  c.game += c.delta;
  ++FrameDepth();
  AnimationMachine::AdvanceAll(c.delta, c.unscaledDelta);
  UIUpdater::Run();
  --FrameDepth();
  // The depth is a count, so a Frame called from inside another leaves this step to the outermost
  // one. InFrame is already false when the step runs.
  if (FrameDepth() == 0 && FrameEnd() != nullptr) FrameEnd()();
}

bool UITime::InFrame() { return FrameDepth() > 0; }

void UITime::SetFrameEnd(void (*step)()) { FrameEnd() = step; }

void UITime::Reset() {
  TheClocks() = Clocks{};
  TheRoutines().list.clear();
}

void UIUpdater::Add(IUIUpdate* routine) {
  // A routine removed and added again during a pass gets a new slot at the end, and so next runs
  // in the following frame.
  if (routine == nullptr || Contains(routine)) return;
  TheRoutines().list.push_back(routine);
}

void UIUpdater::Remove(IUIUpdate* routine) {
  Routines& r = TheRoutines();
  auto it = std::find(r.list.begin(), r.list.end(), routine);
  if (it == r.list.end()) return;
  if (r.running) {
    *it = nullptr;
    r.holes = true;
  } else {
    r.list.erase(it);
  }
}

bool UIUpdater::Contains(const IUIUpdate* routine) {
  const Routines& r = TheRoutines();
  return routine != nullptr && std::find(r.list.begin(), r.list.end(), routine) != r.list.end();
}

void UIUpdater::Run() {
  Routines& r = TheRoutines();
  if (r.running) return;
  r.running = true;
  // Routines added during the pass run from the next frame on.
  const size_t n = r.list.size();
  // Goes by index because an Add may reallocate the list. The second test ends the pass when a
  // Reset empties the list midway.
  for (size_t i = 0; i < n && i < r.list.size(); ++i) {
    if (r.list[i] != nullptr) r.list[i]->UIUpdate();
  }
  r.running = false;
  if (r.holes) {
    r.list.erase(std::remove(r.list.begin(), r.list.end(), nullptr), r.list.end());
    r.holes = false;
  }
}

size_t UIUpdater::Count() {
  const Routines& r = TheRoutines();
  return static_cast<size_t>(std::count_if(r.list.begin(), r.list.end(), [](auto* p) { return p != nullptr; }));
}

}  // namespace Client::UI
