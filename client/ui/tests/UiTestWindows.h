/*
 * Fills a test's ArvWindowSettings with entries whose templates build the windows declared here. A
 * test calls AddPlain or AddReceiver while the settings are put together, and each call of an
 * entry's template makes a new window. Plain windows count their constructions and clicks for the
 * test to read, while receivers act through the window manager's callbacks.
 */
#pragma once

// Windows of the tests' own: plain ones (ordinary or full-screen, with or
// without show and hide states of a given length, looping or not) and
// receivers of a chosen priority that move themselves to the top or, below
// 0, to the bottom.

#include <memory>
#include <string>

#include "client/ui/framework/AnimationPresets.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITemplates.h"

namespace UiTest {

using namespace Client::UI;

struct PlainTimes {
  float showSeconds = 0.0f;  // 0: no show state
  float hideSeconds = 0.0f;  // 0: no hide state
  bool loopShow = false;
};

// One preset shared by every plain window. It is static because the tracks keep its address. Its
// scale curve stays at 1, so a show or hide state takes time without changing how the window
// looks.
inline AnimationPresetUI& FadePreset() {
  static AnimationPresetUI preset = [] {
    AnimationPresetUI p;
    p.animateScale = true;
    p.scaleCurve = AnimationCurve::Constant(1.0f);
    return p;
  }();
  return preset;
}

class PlainWindow : public ArvBaseWindow {
 public:
  PlainWindow(std::string name, PlainTimes times) : ArvBaseWindow(std::move(name)) {
    ++made;
    root().SetStretch();
    UIElement& back = root().AddChild("back");
    back.SetStretch();
    back.hasImage = true;
    back.color = Color{40, 40, 40, 255};
    back.raycastTarget = true;
    UITemplates::Button(*this, root(), "button", Vec2{0.25f, 0.25f}, Color{0, 200, 0, 255}).onClick = [this] {
      ++clicks;
    };
    // Adds a state for a positive length or for exactly -1, which stands for a state of zero
    // length: 0.5 gives a state of 0.5 s, -1 one of 0 s, while 0, -2 and NaN give none.
    auto add = [&](int32_t tag, float seconds, bool loop) {
      if (!(seconds > 0.0f) && !(seconds == -1.0f)) return;
      AnimationMachine::State s;
      s.stateTag = tag;
      s.duration = seconds < 0.0f ? 0.0f : seconds;
      s.loop = loop;
      AnimationMachine::Track t;
      t.preset = &FadePreset();
      s.tracks.push_back(t);
      AnimationMachine::Binding b;
      b.Set(&back, AnimationMachine::Binding::Type::RectTransform);
      s.bindings.push_back(b);
      Machine().states.push_back(std::move(s));
    };
    add(AnimationMachineStateTag::OnShow, times.showSeconds, times.loopShow);
    add(AnimationMachineStateTag::OnHide, times.hideSeconds, false);
  }
  int clicks = 0;
  // Counts over the whole process and is not set back here, so a test should compare it with a
  // value read beforehand.
  static inline int made = 0;
};

class ReceiverWindow : public ArvBaseWindow, public ArvWindowManager::IEventReciever {
 public:
  ReceiverWindow(std::string name, int32_t p) : ArvBaseWindow(std::move(name)), mPriority(p) { root().SetStretch(); }
  int32_t priority() const override { return mPriority; }
  void OnShow() override {
    ArvBaseWindow::OnShow();
    windowManager->RegisterReciever(this);
  }
  // Unregisters before the base hides or closes the window, so that the manager no longer lists
  // this receiver by then.
  void Hide(bool close, bool force) override {
    windowManager->UnregisterReciever(this);
    ArvBaseWindow::Hide(close, force);
  }
  // The index is looked up at each call, as other windows may have shifted it. Priority 0 counts
  // as top: -1 asks for index 0, 0 and 5 both for TotalWindows().
  void OnWindowAdd() override {
    const int32_t at = windowManager->GetWindowIndex(this);
    windowManager->SwapIndex(at, mPriority < 0 ? 0 : windowManager->TotalWindows());
  }
  void OnWindowRemove() override {}

 private:
  int32_t mPriority;
};

inline void AddPlain(ArvWindowSettings& s, int32_t id, const std::string& name, bool fullscreen, PlainTimes times = {},
                     ArvWindowSettings::BackAction back = ArvWindowSettings::BackAction::Close, bool safe = false) {
  ArvWindowSettings::Entry e;
  e.id = id;
  e.name = name;
  e.isFullscreen = fullscreen;
  e.useSafeArea = safe;
  e.backAction = back;
  // The name and times are captured by value, because the template runs after this function has
  // returned and a reference to the caller's string could dangle.
  e.windowTemplate = [name, times] { return std::unique_ptr<ArvBaseWindow>(new PlainWindow(name, times)); };
  s.data.push_back(std::move(e));
}

inline void AddReceiver(ArvWindowSettings& s, int32_t id, const std::string& name, int32_t priority) {
  ArvWindowSettings::Entry e;
  e.id = id;
  e.name = name;
  e.backAction = ArvWindowSettings::BackAction::Skip;
  e.windowTemplate = [name, priority] { return std::unique_ptr<ArvBaseWindow>(new ReceiverWindow(name, priority)); };
  s.data.push_back(std::move(e));
}

}  // namespace UiTest
