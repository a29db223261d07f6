/*
 * Declares controls that register themselves as pointer handlers on an element and report to
 * callbacks set from outside. Buttons, checkboxes and tab items are held by the group and the tab
 * widget as plain pointers, so whoever makes them must keep them alive as long as these use them.
 * ArvButton and ArvTabWidget also take part in the window's retain, show, hide and release steps,
 * while the checkbox and the group are driven only by clicks and direct calls.
 */
#pragma once

// The clickable controls: the button with enabled and disabled actions and
// state animations, the checkbox, a group of buttons acting as tabs and the
// tab widget showing one page of several. Every action passes the window
// manager's click lock first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/UIElement.h"
#include "core/Event.h"

namespace Client::UI {

// Its look follows two things: mDisabled, which picks between the enabled and disabled variant of
// a state, and the press tracked from pointer down to pointer up.
class ArvButton : public ArvWindowNestedWidget, public IPointerHandler {
 public:
  // Takes pointer input on `element` (which becomes a hit target).
  explicit ArvButton(UIElement& element);
  ~ArvButton() override;

  std::function<void()> onClick;
  std::function<void()> onClickDisabled;
  // Copied into mDisabled at each window retain, so a SetDisable call does not outlast the next
  // retain.
  bool disabledByDefault = false;
  AnimationMachine* animationMachine = nullptr;
  UIElement* captionLabel = nullptr;
  // The element SetVisible shows or hides; while null, SetVisible does nothing.
  UIElement* canvasGroup = nullptr;
  // When set, a click that ends a drag runs neither onClick nor onClickDisabled.
  bool preventDragClick = false;

  UIElement& element() { return *mElement; }
  bool Disable() const { return mDisabled; }
  void SetDisable(bool value);
  bool Enable() const { return !mDisabled; }
  void SetEnable(bool value) { SetDisable(!value); }
  void SetVisible(bool isVisible);
  void SetCaption(const std::string& text);

  void OnWindowRetain() override;
  void OnWindowShow() override;
  void OnWindowHide() override;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void Play(int32_t enabledTag, int32_t disabledTag);

  UIElement* mElement;
  bool mDisabled = false;
  bool mOnPointerDown = false;
  // Pointer of the last press. The start value makes a click with no press before it fail the
  // comparison, provided no real pointer uses that id.
  int32_t mTouchID = -1000;
};

class ArvCheckbox final : public IPointerHandler {
 public:
  explicit ArvCheckbox(UIElement& element, bool defaultValue = false);
  ~ArvCheckbox() override;
  UIElement* captionLabel = nullptr;
  // Shown while the box is ticked (none: only the machine's states show it).
  UIElement* checkMark = nullptr;
  // Called after a pointer click has changed the value, not after SetValue.
  std::function<void(ArvCheckbox&)> onValueChange;
  AnimationMachine* animationMachine = nullptr;
  bool defaultValue = false;
  // Blocks pointer clicks only; SetValue still works on a disabled box.
  bool isEnabled = true;
  bool Value() const { return mValue; }
  void SetValue(bool value);
  UIElement& element() { return *mElement; }
  void OnPointerClick(PointerEventData& e) override;

 private:
  UIElement* mElement;
  bool mValue = false;
};

class ArvButtonsGroup {
 public:
  explicit ArvButtonsGroup(std::vector<ArvButton*> buttons);
  Shared::Event<int32_t> selectedIndexWasChanged;
  // Carries the index of a disabled button that was clicked; the selection does not move.
  Shared::Event<int32_t> disabledClicked;
  const std::vector<ArvButton*>& buttons() const { return mButtons; }
  int32_t SelectedIndex() const { return mSelectedIndex; }
  // Does nothing when the index is already selected. ForceSelect replays the states and can fire
  // the event again.
  void Select(int32_t index, bool skipAnimation, bool fireEvent);
  void ForceSelect(int32_t index, bool skipAnimation, bool fireEvent);

 private:
  std::vector<ArvButton*> mButtons;
  // Starts at 0 without any state played, so showing the first button as selected takes
  // ForceSelect(0, ...), not Select.
  int32_t mSelectedIndex = 0;
};

class ArvTabItem {
 public:
  explicit ArvTabItem(UIElement& element) : mElement(&element) {}
  virtual ~ArvTabItem() = default;
  AnimationMachine* animationMachine = nullptr;
  UIElement& element() { return *mElement; }
  virtual void OnRetain() {}
  virtual void OnRelease() {}
  // The base versions switch the element's input along with the state, so an override that still
  // needs this must call them.
  virtual void OnShow();
  virtual void OnHide();

 private:
  UIElement* mElement;
};

class ArvTabWidget final : public ArvWindowNestedWidget {
 public:
  // Either pointer may be null: a page without a box, or a box without a page.
  struct TabEntry {
    ArvCheckbox* checkbox = nullptr;
    ArvTabItem* item = nullptr;
  };
  explicit ArvTabWidget(std::vector<TabEntry> tabs);
  std::function<void()> onIndexChanged;
  const std::vector<TabEntry>& tabs() const { return mTabs; }
  int32_t Index() const { return mCurrentIndex; }
  void SetIndex(int32_t value);
  void OnWindowRetain() override;
  void OnWindowRelease() override;

 private:
  void OnCheckboxClicked(ArvCheckbox& checkbox);
  std::vector<TabEntry> mTabs;
  // -1 until the first page is shown; SetIndex then has no old page to hide.
  int32_t mCurrentIndex = -1;
};

}  // namespace Client::UI
