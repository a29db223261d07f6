#pragma once

// Counted show, hide and highlight of the numbered HUD elements: the PvE
// scenario and the tutorial ask by element id, the elements register
// themselves. A show adds one and a hide takes one away; an element is told
// whenever its count changes sign, so two hides need two shows.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Client::UI {
class AnimationMachine;
class UIElement;
}

namespace Client::Battle::View {

// The ids of the HUD elements.
struct HUDElement {
  static constexpr int32_t None = 0;
  static constexpr int32_t JoystickMove = 1;
  static constexpr int32_t JoystickAbility1 = 2;
  static constexpr int32_t JoystickAbility2 = 3;
  static constexpr int32_t JoystickAbility3 = 4;
  static constexpr int32_t JoystickJump = 5;
  static constexpr int32_t JoystickAttack = 6;
  static constexpr int32_t JoystickAbilitySpecial = 7;
  static constexpr int32_t IngameSideQuestsWindow = 9;
  static constexpr int32_t SettingsExit = 10;
  static constexpr int32_t IngameTooltipWidget = 12;
  static constexpr int32_t BossAnnounceWidget = 20;
  static constexpr int32_t TimerWidget = 29;
  static constexpr int32_t IngameCharacterWindow = 30;
};

class IVisibilityElement {
 public:
  virtual ~IVisibilityElement() = default;
  virtual int32_t Identifier() const = 0;
  virtual void ShowElement() = 0;
  virtual void HideElement() = 0;
  virtual void HightlightElement(std::function<void()> onStopHighLight) = 0;
  virtual void HightlightOffElement() = 0;
};

class IVisibilityController {
 public:
  virtual ~IVisibilityController() = default;
  virtual void RegisterElement(IVisibilityElement* element, bool isShowed) = 0;
  virtual void UnregisterElement(IVisibilityElement* element) = 0;
  virtual void ShowElement(int32_t elementIdentifier) = 0;
  virtual void HideElement(int32_t elementIdentifier) = 0;
  virtual bool IsShown(int32_t elementIdentifier) const = 0;
  virtual void HightlightElement(int32_t elementIdentifier, const std::string& actionId) = 0;
  virtual void HightlightOffElement(int32_t elementIdentifier, const std::string& actionId) = 0;
  virtual void Destroy() = 0;
};

class ElementsVisibilityController final : public IVisibilityController {
 public:
  struct ElementConteiner {
    IVisibilityElement* element = nullptr;
    int32_t showCounter = 0;
    std::function<void()> onStopHighlight;
    std::vector<std::string> activateIds;
  };

  explicit ElementsVisibilityController(std::function<void(const std::string&)> onStopElementHighlight);

  void RegisterElement(IVisibilityElement* element, bool isShowed) override;
  void UnregisterElement(IVisibilityElement* element) override;
  void ShowElement(int32_t elementIdentifier) override;
  void HideElement(int32_t elementIdentifier) override;
  bool IsShown(int32_t elementIdentifier) const override;
  void HightlightElement(int32_t elementIdentifier, const std::string& actionId) override;
  void HightlightOffElement(int32_t elementIdentifier, const std::string& actionId) override;
  void Destroy() override;

  // The count of a registered element (tests and the debug pages); 0 when none.
  int32_t Counter(int32_t elementIdentifier) const;
  size_t Count() const { return registeredElements.size(); }

 private:
  void Change(int32_t elementIdentifier, int32_t step);
  void OnStopHighlight(int32_t elementIdentifier);

  // Ordered by id so that Destroy tells the elements in one fixed order.
  std::map<int32_t, ElementConteiner> registeredElements;
  std::function<void(const std::string&)> onStopElementHighlight;
};

// A scene node shown by activating it.
class TransformVisibilityHandler final : public IVisibilityElement {
 public:
  TransformVisibilityHandler(UI::UIElement* target, int32_t identifier, UI::UIElement* highlight = nullptr);
  int32_t Identifier() const override { return mIdentifier; }
  void ShowElement() override;
  void HideElement() override;
  void HightlightElement(std::function<void()> onStopHighLight) override;
  void HightlightOffElement() override;

 private:
  UI::UIElement* mTarget;
  int32_t mIdentifier;
  UI::UIElement* mHighlight;
  std::function<void()> mOnStop;
};

// A canvas group shown by its alpha, interactivity and raycasts.
class CanvasGroupVisibilityHandler final : public IVisibilityElement {
 public:
  CanvasGroupVisibilityHandler(UI::UIElement* target, int32_t identifier, UI::UIElement* highlight = nullptr);
  int32_t Identifier() const override { return mIdentifier; }
  void ShowElement() override;
  void HideElement() override;
  void HightlightElement(std::function<void()> onStopHighLight) override;
  void HightlightOffElement() override;
  bool IsHighlighted() const { return mHighlighted; }

 private:
  UI::UIElement* mTarget;
  int32_t mIdentifier;
  UI::UIElement* mHighlight;
  std::function<void()> mOnStop;
  bool mHighlighted = false;
};

// An element around an animation machine: shown plays its show state
// (tag 10) and activates its object, hidden plays its hide state (tag 11);
// highlighting does nothing.
class AnimationMachineVisibilityHandler final : public IVisibilityElement {
 public:
  AnimationMachineVisibilityHandler(UI::AnimationMachine* target, int32_t hudElement, UI::UIElement* object = nullptr)
      : mTarget(target), mIdentifier(hudElement), mObject(object) {}
  int32_t Identifier() const override { return mIdentifier; }
  void ShowElement() override;
  void HideElement() override;
  void HightlightElement(std::function<void()>) override {}
  void HightlightOffElement() override {}

 private:
  UI::AnimationMachine* mTarget;
  int32_t mIdentifier;
  UI::UIElement* mObject;
};

// The tutorial finger window (id 9): opened exclusively and pointed at a
// rectangle, closed again. A finger window that can be pointed implements
// IFingerTarget; one the manager cannot open is logged once.
class TutorialFinger {
 public:
  class IFingerTarget {
   public:
    virtual ~IFingerTarget() = default;
    virtual void PointAt(UI::UIElement& rect) = 0;
  };
  static void Show(UI::UIElement& rect);
  static void Hide();
};

// A window the manager could not open is none: its users go on without it,
// and the first miss of each id logs "Window {0} cannot be opened".
void ReportMissingWindow(int32_t windowId);
// Forgets which misses were logged (tests).
void ResetMissingWindows();

// Shows or hides a canvas group element (alpha, interaction, raycasts).
void SetGroupVisible(UI::UIElement& group, bool visible);

}  // namespace Client::Battle::View
