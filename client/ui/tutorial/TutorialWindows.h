#pragma once

// The tutorial's windows: the blocking window that covers the screen but a
// hole over the one control to press (a press elsewhere shows the misclick
// text), the skip window that offers to end a skippable step after a
// delay, the finger window that frames one element and the popup that
// announces the end of the tutorial. All are windows of the framework; the
// blocking and skip windows keep themselves near the top of the stack.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UITime.h"

namespace Client::UI {

class ConfigurableTutorial;

// A world position seen through a camera: the position's viewport point
// (0..1 on both axes, top left at 0,0).
using TutorialCamera = std::function<Vec2(float x, float y, float z)>;

class BlockingTutorialWindow final : public ArvBaseWindow,
                                     public ArvWindowManager::IEventReciever,
                                     public IUIUpdate,
                                     public IPointerHandler {
 public:
  BlockingTutorialWindow();
  ~BlockingTutorialWindow() override;

  UIElement* blockingClickRectTransform = nullptr;
  UIElement* visualFxRectTransform = nullptr;

  void OnShow() override;
  void OnHide() override;
  void Hide(bool close, bool force) override;
  // Presses outside the hole stay here; inside it, or while hidden, they
  // pass to the controls below.
  int32_t RaycastFilter(Vec2 canvasPoint) override;
  void OnPointerClick(PointerEventData& data) override;
  int32_t priority() const override { return 1000; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}
  void UIUpdate() override;

  // The hole over an on-screen target (followed while it moves).
  void Init(const UIElement* target, const std::string& misclickText);
  // The hole over a world point seen by a camera, of the given size.
  void Init(float x, float y, float z, TutorialCamera camera, Vec2 size, const std::string& misclickText);
  void Clear();

  const std::string& misclickText() const { return _misclickText; }
  const UIElement* target() const { return _targetRect; }

 private:
  void ProcessRect(const UIElement& target);
  void ProcessRect(float x, float y, float z, const TutorialCamera& camera, Vec2 size);
  void PlaceHole(Vec2 canvasCentre, Vec2 size, Vec2 highlight);
  // The hint beside the frame (its top and bottom edges, `x` the hole's
  // centre) where it hides the least of the screens under it.
  void PlaceHint(float x, float frameTop, float frameBottom, bool below);
  // How many texts, pictures and controls of the other open windows `spot`
  // (screen units) covers.
  int32_t HintCovers(const Rect& spot) const;
  // The hint shows the misclick text while there is a target.
  void ShowHint();
  // The message a misclick raised tells of this hole: it goes with the
  // hole (closing, or a new one), not over what the step shows next.
  void CloseMisclickMessage();

  std::string _misclickText;
  const UIElement* _targetRect = nullptr;
  std::weak_ptr<const void> mTargetLife;
  TutorialCamera _camera;
  float _targetPos[3] = {0.0f, 0.0f, 0.0f};
  Vec2 _targetSize;
  // The layout's shade parts (above, below, left, right of the hole), the
  // pointers and the hint with their offsets from the frame's edge.
  std::vector<UIElement*> mShade;
  UIElement* mPointer = nullptr;
  UIElement* mPointerUp = nullptr;
  UIElement* mHint = nullptr;
  UIElement* mHintLabel = nullptr;
  Vec2 mPointerOffset;
  Vec2 mPointerUpOffset;
  Vec2 mHintOffset;
};

class BlockingTutorialSkipWindow final : public ArvBaseWindow, public ArvWindowManager::IEventReciever, public IUIUpdate {
 public:
  BlockingTutorialSkipWindow();
  ~BlockingTutorialSkipWindow() override;

  ArvButton* skipButton = nullptr;
  float showDelay = 4.0f;

  void OnRetain() override;
  void OnRelease() override;
  void OnShow() override;
  void OnHide() override;
  int32_t priority() const override { return 1001; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}
  void UIUpdate() override;

  void ResetTimer() { _currentDelay = 0.0f; }
  bool SkipShown() const;

 private:
  void OnSkipClick();
  void SetSkipVisible(bool visible);
  // Stands the button where it covers the fewest texts, pictures and
  // controls of the windows under it (the first such spot of its list).
  void PlaceSkip();
  int32_t CoveredAt(Vec2 spot);
  float _currentDelay = 0.0f;
  bool mCounting = false;
};

class TutorialFingerWindow final : public ArvBaseWindow {
 public:
  TutorialFingerWindow();
  UIElement* _frameRectTransform = nullptr;
  void SetRect(const UIElement& target);
};

class TutorialCompletePopup final : public ArvBaseWindow {
 public:
  TutorialCompletePopup();
  ArvButton* closeButton = nullptr;
  UIElement* headerLabel = nullptr;
  UIElement* textLabels[3] = {nullptr, nullptr, nullptr};
  UIElement* mainImage = nullptr;
  std::string mainImageSpritePath = "Assets/_CONTENT/Graphic/UI/Missions/gui_art_task_training.png";

  void OnRetain() override;
  void OnRelease() override;
  void OnShow() override;
};

class TutorialWindows {
 public:
  // The catalogue folder of these windows in content/ui/ArvWindows.xml.
  static constexpr const char* FOLDER = "TutorialWindows";
  static void RegisterTemplates();
  // Registers the templates and adds the windows the settings lack.
  static void AddTo(ArvWindowSettings& settings);
};

}  // namespace Client::UI
