/*
 * Turns pointer events into state animations and callbacks for buttons, checkboxes, button groups
 * and tab pages. A button remembers which pointer pressed it, and a click runs one of its two
 * actions only if that pointer matches and the window manager's click lock is open. The group
 * wraps the callbacks of its buttons and the tab widget takes over those of its checkboxes, so a
 * click travels from the control to a shared selected index. ArvCheckbox::SetValue and
 * ArvTabWidget::SetIndex do not call onValueChange or onIndexChanged themselves.
 */
#include "client/ui/framework/ArvButton.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"

namespace Client::UI {

using Tag = AnimationMachineStateTag;

ArvButton::ArvButton(UIElement& element) : mElement(&element) {
  element.raycastTarget = true;
  element.AddHandler(this);
}

// The element was given a plain this, so it must still exist when the button is destroyed.
ArvButton::~ArvButton() { mElement->RemoveHandler(this); }

void ArvButton::Play(int32_t enabledTag, int32_t disabledTag) {
  if (animationMachine != nullptr) animationMachine->PlayByTag(mDisabled ? disabledTag : enabledTag, 0.0f);
}

void ArvButton::SetDisable(bool value) {
  if (value == mDisabled) return;
  mDisabled = value;
  Play(Tag::OnEnabled, Tag::OnDisalbed);
}

void ArvButton::SetVisible(bool isVisible) {
  if (canvasGroup != nullptr) HelperExtension::SetVisible(*canvasGroup, isVisible);
}

void ArvButton::SetCaption(const std::string& text) { HelperExtension::SetText(captionLabel, text); }

// Sets the flag without playing a state; OnWindowShow plays the one that matches it.
void ArvButton::OnWindowRetain() { mDisabled = disabledByDefault; }

void ArvButton::OnWindowShow() { Play(Tag::OnEnabled, Tag::OnDisalbed); }

// Forgetting the press keeps a later enter or exit from playing a pressed state left over from a
// window hidden mid-press.
void ArvButton::OnWindowHide() {
  if (animationMachine != nullptr) animationMachine->Stop();
  mOnPointerDown = false;
}

void ArvButton::OnPointerDown(PointerEventData& e) {
  mTouchID = e.pointerId;
  mOnPointerDown = true;
  Play(Tag::OnClickDownEnabled, Tag::OnClickDownDisalbed);
}

// mOnPointerDown stays set while the pointer is outside, so OnPointerEnter can bring the pressed
// look back.
void ArvButton::OnPointerExit(PointerEventData&) {
  if (mOnPointerDown) Play(Tag::OnEnabled, Tag::OnDisalbed);
}

void ArvButton::OnPointerEnter(PointerEventData&) {
  if (mOnPointerDown) Play(Tag::OnClickDownEnabled, Tag::OnClickDownDisalbed);
}

// Only a dragged press plays its click state here; an undragged one gets it from OnPointerClick.
void ArvButton::OnPointerUp(PointerEventData& e) {
  if (mOnPointerDown && e.dragging) Play(Tag::OnClickEnabled, Tag::OnClickDisalbed);
  mOnPointerDown = false;
}

// The click state plays before the lock and drag checks, so the button still reacts visibly when
// its action is held back.
void ArvButton::OnPointerClick(PointerEventData& e) {
  if (e.pointerId != mTouchID) return;
  Play(Tag::OnClickEnabled, Tag::OnClickDisalbed);
  if (ArvWindowManager::ClickLock()) return;
  if (preventDragClick && e.dragging) return;
  // The action may close and release the window; copy it first.
  if (mDisabled) {
    if (onClickDisabled) {
      auto action = onClickDisabled;
      action();
    }
  } else if (onClick) {
    auto action = onClick;
    action();
  }
}

ArvCheckbox::ArvCheckbox(UIElement& element, bool defaultVal) : defaultValue(defaultVal), mElement(&element) {
  element.raycastTarget = true;
  element.AddHandler(this);
  // Storing the opposite first gets the initial value past the equality check in SetValue.
  mValue = !defaultValue;
  SetValue(defaultValue);
}

ArvCheckbox::~ArvCheckbox() { mElement->RemoveHandler(this); }

void ArvCheckbox::SetValue(bool value) {
  // Set before the equality check, so a mark attached after construction catches up even when the
  // value stays the same.
  if (checkMark != nullptr) checkMark->activeSelf = value;
  if (value == mValue) return;
  mValue = value;
  if (animationMachine != nullptr) animationMachine->PlayByTag(value ? Tag::OnClickEnabled : Tag::OnClickDisalbed, 0.0f);
}

void ArvCheckbox::OnPointerClick(PointerEventData&) {
  if (!isEnabled) return;
  if (ArvWindowManager::ClickLock()) return;
  // The new value is stored before the callback, which can therefore read it through Value().
  SetValue(!mValue);
  if (onValueChange) onValueChange(*this);
}

// The wrappers capture this, so the group must stay at its address while the buttons can be
// clicked. An action set on a button earlier is kept and runs first; one assigned later replaces
// the wrapper and cuts the button off from the group.
ArvButtonsGroup::ArvButtonsGroup(std::vector<ArvButton*> buttons) : mButtons(std::move(buttons)) {
  for (size_t i = 0; i < mButtons.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    ArvButton* b = mButtons[i];
    auto click = b->onClick;
    b->onClick = [this, index, click] {
      if (click) click();
      if (mSelectedIndex != index) ForceSelect(index, false, true);
    };
    auto disabled = b->onClickDisabled;
    b->onClickDisabled = [this, index, disabled] {
      if (disabled) disabled();
      disabledClicked.Invoke(index);
    };
  }
}

void ArvButtonsGroup::Select(int32_t index, bool skipAnimation, bool fireEvent) {
  if (index != mSelectedIndex) ForceSelect(index, skipAnimation, fireEvent);
}

// Plays the deselect state on the old button, then the select state on the new one. An index
// outside the list is stored too but animates nothing, so -1 leaves no button selected. The event
// comes last, when SelectedIndex() already gives the new value.
void ArvButtonsGroup::ForceSelect(int32_t index, bool skipAnimation, bool fireEvent) {
  auto play = [skipAnimation](ArvButton* b, int32_t tag) {
    // A disabled button keeps its disabled look, though its index can still become the selected
    // one.
    if (b == nullptr || b->Disable() || b->animationMachine == nullptr) return;
    b->animationMachine->PlayByTag(tag, 0.0f);
    if (skipAnimation) b->animationMachine->SampleState(1.0f);
  };
  if (mSelectedIndex >= 0 && static_cast<size_t>(mSelectedIndex) < mButtons.size()) {
    play(mButtons[static_cast<size_t>(mSelectedIndex)], Tag::OnDeselect);
  }
  if (index >= 0 && static_cast<size_t>(index) < mButtons.size()) play(mButtons[static_cast<size_t>(index)], Tag::OnSelect);
  mSelectedIndex = index;
  if (fireEvent) selectedIndexWasChanged.Invoke(index);
}

void ArvTabItem::OnShow() {
  if (animationMachine == nullptr) return;
  animationMachine->PlayByTag(Tag::OnShow, 0.0f);
  mElement->hasCanvasGroup = true;
  mElement->canvasGroup.interactable = true;
  mElement->canvasGroup.blocksRaycasts = true;
}

// Input is cut as soon as the hide state starts, so the page takes no clicks while it animates
// away. Without a machine the group is left untouched.
void ArvTabItem::OnHide() {
  if (animationMachine == nullptr) return;
  animationMachine->PlayByTag(Tag::OnHide, 0.0f);
  mElement->hasCanvasGroup = true;
  mElement->canvasGroup.interactable = false;
  mElement->canvasGroup.blocksRaycasts = false;
}

ArvTabWidget::ArvTabWidget(std::vector<TabEntry> tabs) : mTabs(std::move(tabs)) {
  for (TabEntry& t : mTabs) {
    if (t.checkbox != nullptr) t.checkbox->onValueChange = [this](ArvCheckbox& c) { OnCheckboxClicked(c); };
  }
}

void ArvTabWidget::SetIndex(int32_t value) {
  // An index of -1 is refused, so once a page is shown there is no way back to none.
  if (value < 0 || value == mCurrentIndex || static_cast<size_t>(value) >= mTabs.size()) return;
  if (mCurrentIndex >= 0) {
    TabEntry& old = mTabs[static_cast<size_t>(mCurrentIndex)];
    if (old.item != nullptr) old.item->OnHide();
    if (old.checkbox != nullptr) {
      old.checkbox->isEnabled = true;
      old.checkbox->SetValue(false);
    }
  }
  mCurrentIndex = value;
  TabEntry& now = mTabs[static_cast<size_t>(value)];
  if (now.item != nullptr) now.item->OnShow();
  // The current tab's box ignores clicks, otherwise a second click would untick it.
  if (now.checkbox != nullptr) now.checkbox->isEnabled = false;
}

// The box has already ticked itself by now. With page 0 shown and box 2 clicked, SetIndex(2) hides
// page 0, enables and unticks box 0, shows page 2 and locks box 2; onIndexChanged then sees
// Index() as 2.
void ArvTabWidget::OnCheckboxClicked(ArvCheckbox& checkbox) {
  for (size_t i = 0; i < mTabs.size(); ++i) {
    if (mTabs[i].checkbox == &checkbox) {
      SetIndex(static_cast<int32_t>(i));
      if (onIndexChanged) onIndexChanged();
      return;
    }
  }
}

void ArvTabWidget::OnWindowRetain() {
  for (TabEntry& t : mTabs) {
    if (t.item != nullptr) t.item->OnRetain();
  }
}

void ArvTabWidget::OnWindowRelease() {
  for (TabEntry& t : mTabs) {
    if (t.item != nullptr) t.item->OnRelease();
  }
}

}  // namespace Client::UI
