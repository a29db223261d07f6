#pragma once

// The root of every window: turns the manager's calls into the window's
// visible life (retain, show with its show state, hide with its hide state
// or at once, release) and tells its nested widgets of each step. It keeps
// the manager's count of running full-screen animations balanced: what a
// window added it gives back when the state ends or the window is
// released.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIElement.h"

namespace Client::UI {

class ArvAbstractScroll;
class ArvBaseWindow;
class ArvWindowManager;
class TopPanelWindow;

class ArvWindowNestedWidget {
 public:
  virtual ~ArvWindowNestedWidget() = default;
  virtual void OnWindowRetain() {}
  virtual void OnWindowRelease() {}
  virtual void OnWindowShow() {}
  virtual void OnWindowHide() {}
};

class ArvBaseWindow : public MicroPoolObject {
 public:
  explicit ArvBaseWindow(std::string rootName);
  ~ArvBaseWindow() override;

  void OnRetain() override;
  void OnRelease() override;
  void Awake() override;
  virtual void OnShow();
  virtual void OnHide();
  virtual void Hide(bool close, bool force);

  bool IsShown() const;
  // The language changed: every label that shows a term shows it in the
  // new one (RefreshTerms), then the window's own texts (OnLanguageChanged:
  // texts made from terms and values; nothing by default). The manager
  // calls it on the open windows; a window shown again catches up.
  void RefreshTexts();
  virtual void OnLanguageChanged() {}
  // What the window does with a pointer at a canvas point before its
  // elements are hit-tested: -1 hit-test as usual, 0 let it pass to the
  // windows beneath, 1 take it (the root takes what no element does).
  virtual int32_t RaycastFilter(Vec2 canvasPoint);
  void OnCloseClick();
  void ProcessBehaviours(bool enable);
  void OnAnimationFinish(int32_t stateTag);

  // The window's element tree; its root carries the canvas and group.
  UIElement& root() { return *mRoot; }
  const UIElement& root() const { return *mRoot; }
  UIElement* canvas() { return mRoot.get(); }
  CanvasGroup& canvasGroup() { return mRoot->canvasGroup; }
  bool raycaster = true;
  TopPanelWindow* topPanel = nullptr;
  // Owned; null for a window without states.
  std::unique_ptr<AnimationMachine> animationMachine;
  std::vector<ArvWindowNestedWidget*> nestedWidgets;
  // Elements switched on while the window is shown.
  std::vector<UIElement*> behaviours;
  ArvWindowManager* windowManager = nullptr;
  const ArvWindowSettings::Entry* settings = nullptr;

  bool isClosing() const { return mIsClosing; }
  // Full-screen animations this window has running (0 or 1).
  int32_t heldAnimations() const { return mHeldAnimations; }

  // Widgets made by the window's template: owned here, told in list order.
  template <class W, class... Args>
  W& AddWidget(Args&&... args) {
    auto made = std::make_unique<W>(std::forward<Args>(args)...);
    W& ref = *made;
    mWidgets.push_back(std::move(made));
    nestedWidgets.push_back(&ref);
    return ref;
  }
  // An owned helper that is no nested widget (a list's data source...).
  template <class W, class... Args>
  W& Own(Args&&... args) {
    auto made = std::make_unique<W>(std::forward<Args>(args)...);
    W& ref = *made;
    mOwned.push_back(std::unique_ptr<void, void (*)(void*)>(made.release(), [](void* p) { delete static_cast<W*>(p); }));
    return ref;
  }
  // The machine, made on first use.
  AnimationMachine& Machine();
  // The machine of an element (the root's is Machine()) and the list whose
  // view it is, as the window's layout made them; null when none.
  AnimationMachine* MachineOf(const UIElement& element);
  ArvAbstractScroll* ListOf(const UIElement& element) const;
  void SetMachineOf(const UIElement& element, AnimationMachine& machine);
  void SetListOf(const UIElement& element, ArvAbstractScroll& list);

 protected:
  bool mIsClosing = false;

 private:
  void HoldAnimation();
  void DropAnimation();
  bool IsFullscreen() const { return settings != nullptr && settings->isFullscreen; }

  std::unique_ptr<UIElement> mRoot;
  std::vector<std::unique_ptr<ArvWindowNestedWidget>> mWidgets;
  std::vector<std::unique_ptr<void, void (*)(void*)>> mOwned;
  std::vector<std::pair<const UIElement*, AnimationMachine*>> mElementMachines;
  std::vector<std::pair<const UIElement*, ArvAbstractScroll*>> mLists;
  int32_t mHeldAnimations = 0;
  Shared::Event<int32_t>::Subscription mFinishSubscription = 0;
  // The language change its texts were last shown in.
  uint64_t mTextsGeneration = 0;
};

// Labels localized once per instance.
class ArvExtendedWindow : public ArvBaseWindow {
 public:
  struct LocalizedLabel {
    UIElement* label = nullptr;
    std::string key;
  };
  using ArvBaseWindow::ArvBaseWindow;
  std::vector<LocalizedLabel> localizedLabels;
  void Awake() override;
};

// Closes itself when its show state just ends (no state follows it).
class EmptyAnimatedWindow : public ArvBaseWindow {
 public:
  struct LocalizedLabel {
    std::string key;
    UIElement* label = nullptr;
  };
  using ArvBaseWindow::ArvBaseWindow;
  std::vector<LocalizedLabel> localizedLabels;
  void Awake() override;
  void OnShow() override;

 private:
  void OnStateFinish(int32_t tag);
};

}  // namespace Client::UI
