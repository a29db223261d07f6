/*
 * Draws prices on buttons and runs the two windows that ask the player to confirm a price. A price
 * goes from a window's Initialize to the button's SetValuePrice, then item by item to the price
 * widgets, and FitCaption places the caption last. Each widget remembers the currency and count it
 * last showed, and the retain and release hooks reset that memory as the window is reused. The
 * static openers take a window from the manager, fill it and then open it. The dialog's button
 * handlers record the choice and close; the callback runs at release.
 */
#include "client/ui/framework/PriceDialogs.h"

#include <algorithm>

#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "meta/database/ItemsConstants.h"

namespace Client::UI {

using Shared::CommonData::Yal::ItemWithCount;
using Shared::CommonData::Yal::Price;
using Shared::CommonData::Yal::ValueItemWithCount;
using Shared::CommonData::Yal::ValuePrice;

// Both setters below end here. The icon and the amount are cached separately, so a new count in
// the same currency rewrites the label without loading the sprite again.
void ArvButtonWithPrices::PriceWidget::SetItemWithCount(int16_t currencyItemDescriptionId, int32_t count,
                                                        bool showApproximation, bool showFreeText) {
  if (currencyItemDescriptionId != _previousCurrencyItemDescriptionId) {
    _previousCurrencyItemDescriptionId = currencyItemDescriptionId;
    if (currencyImage != nullptr) {
      // An unknown item id has no description and loads an empty path, so the previous currency's
      // icon isn't requested for it.
      const auto* description = ArvMeta::ItemsExtensions::TryGetDescription(currencyItemDescriptionId);
      WindowResourceHelperExtensions::LoadSprite(
          *currencyImage,
          description != nullptr ? ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*description) : std::string());
    }
  }
  if (count != _previousCount) {
    _previousCount = count;
    HelperExtension::SetPrice(priceLabel, count, showApproximation, showFreeText);
  }
}

void ArvButtonWithPrices::PriceWidget::SetPrice(const ItemWithCount& itemWithCount, bool showApproximation) {
  SetItemWithCount(itemWithCount.ItemDescId, itemWithCount.Count, showApproximation, true);
}

void ArvButtonWithPrices::PriceWidget::SetValuePrice(const ValueItemWithCount& valueItemWithCount,
                                                     bool showApproximation) {
  SetItemWithCount(valueItemWithCount.ItemDescId, valueItemWithCount.Count, showApproximation, true);
}

// The cancelled load may not have finished, so the currency is forgotten too. If the id stayed,
// the next price in the same currency would skip LoadSprite and the icon could stay missing.
void ArvButtonWithPrices::PriceWidget::OnRelease() {
  if (currencyImage != nullptr) WindowResourceHelperExtensions::CancelLoading(*currencyImage);
  _previousCurrencyItemDescriptionId = -1;
}

void ArvButtonWithPrices::PriceWidget::SetPriceVisible(bool value) {
  if (currencyImage != nullptr) currencyImage->activeSelf = value;
  if (priceLabel != nullptr) priceLabel->activeSelf = value;
}

void ArvButtonWithPrices::OnWindowRetain() {
  // Resets the remembered counts, so the first price set after a retain writes its label even when
  // the amount equals the last one.
  for (PriceWidget& w : priceWidgets) w.OnRetain();
  ArvButton::OnWindowRetain();
}

void ArvButtonWithPrices::OnWindowRelease() {
  ArvButton::OnWindowRelease();
  for (PriceWidget& w : priceWidgets) w.OnRelease();
}

void ArvButtonWithPrices::SetPrice(Price& price, bool showApproximation) {
  ArvMeta::ItemWithCountExtensions::Sort(price.Items());
  // Bounds the loop by both lists: 3 items on 2 widgets give n = 2, and 1 item on 2 widgets gives
  // n = 1. An empty entry within that range leaves its widget as it was.
  const size_t n = std::min(price.Items().size(), priceWidgets.size());
  for (size_t i = 0; i < n; ++i) {
    if (price.Items()[i]) priceWidgets[i].SetPrice(*price.Items()[i], showApproximation);
  }
  FitCaption();
}

void ArvButtonWithPrices::SetValuePrice(const ValuePrice& price, bool showApproximation) {
  const int32_t count = ArvMeta::PriceExtensions::CountElements(price);
  // The counts have to match exactly, unlike in SetPrice, which fills as many widgets as it can.
  if (count == static_cast<int32_t>(priceWidgets.size())) {
    for (int32_t i = 0; i < count; ++i) {
      priceWidgets[static_cast<size_t>(i)].SetValuePrice(ArvMeta::PriceExtensions::TryGetElement(price, i),
                                                         showApproximation);
    }
    FitCaption();
    return;
  }
  for (PriceWidget& w : priceWidgets) w.OnRelease();
  FitCaption();
}

namespace {
// Shown as far as `top`: itself and every parent up to it switched on.
bool ShownUnder(const UIElement* e, const UIElement& top) {
  // The walk stops before testing `top`, so a button that is itself switched off doesn't count as
  // hiding its amount. A null element, or one outside `top`, runs out of parents and gives false.
  for (; e != nullptr && e != &top; e = e->parent()) {
    if (!e->activeSelf) return false;
  }
  return e == &top;
}
}  // namespace

void ArvButtonWithPrices::FitCaption() {
  if (captionLabel == nullptr) return;
  // The layout's position is captured on the first call only, before anything here has moved the
  // caption. Each call starts again from it, so repeated calls don't add up their shifts, and the
  // rectangles below are measured from the layout's place.
  if (!mCaptionPlace) mCaptionPlace = captionLabel->anchoredPosition;
  captionLabel->anchoredPosition = *mCaptionPlace;
  for (const PriceWidget& w : priceWidgets) {
    // One visible, non-empty amount is enough to keep the caption at its layout position.
    if (w.priceLabel != nullptr && !w.priceLabel->text.empty() && ShownUnder(w.priceLabel, element())) return;
  }
  const Rect button = element().WorldRect();
  const Rect caption = captionLabel->WorldRect();
  // Moves the caption by the distance between the two centres, vertically only. With a button at y
  // 100 and height 100 (centre 150) and a caption at y 160 and height 50 (centre 185), the shift
  // is -35.
  captionLabel->anchoredPosition.y += (button.y + button.h * 0.5f) - (caption.y + caption.h * 0.5f);
}

ArvButtonWithPrices& PriceDialogs::Button(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                          Vec2 anchor, Color color, int32_t widgets) {
  UIElement& e = UITemplates::Image(parent, name, anchor, Vec2{300.0f, 100.0f}, color);
  e.sprite = "UI/button";
  UIElement& caption = UITemplates::Label(e, "caption", Vec2{0.5f, 0.3f}, Vec2{280.0f, 50.0f}, 28);
  caption.textColor = UIColors::black;
  ArvButtonWithPrices& b = window.AddWidget<ArvButtonWithPrices>(e);
  b.captionLabel = &caption;
  b.canvasGroup = &e;
  // Zero or a negative number still builds one price widget, which also keeps the divisions by n
  // valid.
  const int32_t n = std::max(widgets, 1);
  for (int32_t i = 0; i < n; ++i) {
    // Centres n equal slots across the button: two widgets stand at 0.25 and 0.75, each slot 280 /
    // 2 = 140 wide with a value label of 160 / 2 = 80. The icon keeps its 36 by 36 size whatever n
    // is.
    const float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    UIElement& slot = e.AddChild("price" + std::to_string(i));
    slot.SetFixed(Vec2{x, 0.75f}, Vec2{280.0f / static_cast<float>(n), 40.0f});
    ArvButtonWithPrices::PriceWidget w;
    w.currencyImage = &UITemplates::Image(slot, "icon", Vec2{0.2f, 0.5f}, Vec2{36.0f, 36.0f}, UIColors::white);
    // The icon starts without a sprite; SetItemWithCount loads one when the first currency is set.
    w.currencyImage->sprite.clear();
    w.currencyImage->raycastTarget = false;
    w.priceLabel = &UITemplates::Label(slot, "value", Vec2{0.6f, 0.5f}, Vec2{160.0f / static_cast<float>(n), 36.0f}, 26);
    w.priceLabel->textColor = UIColors::black;
    b.priceWidgets.push_back(w);
  }
  return b;
}

// ---- DialogWithPriceWindow

DialogWithPriceWindow::DialogWithPriceWindow(std::string rootName) : ArvBaseWindow(std::move(rootName)) {
  LayoutBinder layout(*this, LayoutBinder::LayoutFor(root().name(), "DialogWithPriceWindow"));
  title = &layout.Element("panel/title");
  label = &layout.Element("panel/label");
  submit = &LayoutWidgets::PriceButton(*this, layout, "panel/submit");
  cancel = &layout.Button("panel/cancel");
  // The bar of the player's currencies; the dialog hides its counters.
  LayoutWidgets::TopPanel(*this, layout, "top");
}

void DialogWithPriceWindow::Awake() {
  ArvBaseWindow::Awake();
  submit->onClick = [this] {
    // The flag must be set before closing, because OnRelease reads it to choose the callback.
    mIsSubmit = true;
    OnCloseClick();
  };
  cancel->onClick = [this] {
    // Clears a submit pressed earlier but not yet released, so the last button pressed decides.
    mIsSubmit = false;
    OnCloseClick();
  };
}

void DialogWithPriceWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  if (topPanel != nullptr) {
    // Repeated on each retain, so the counters are hidden again whenever the window is taken for
    // use.
    for (TopPanelCurrencyWidget* w : topPanel->currencyWidgets) w->SetVisible(false);
  }
}

void DialogWithPriceWindow::Initialize(const std::string& titleText, const Arv::StringBuilder& labelText,
                                       const std::string& submitLabel, const ValuePrice& price,
                                       const std::string& cancelLabel, std::function<void()> onSubmit,
                                       std::function<void()> onCancel) {
  mOnSubmit = std::move(onSubmit);
  mOnCancel = std::move(onCancel);
  // A close that goes through neither button leaves this false and so counts as a cancel.
  mIsSubmit = false;
  HelperExtension::SetText(title, titleText);
  HelperExtension::SetText(label, labelText.ToString());
  submit->SetCaption(submitLabel);
  submit->SetValuePrice(price, false);
  cancel->SetCaption(cancelLabel);
}

void DialogWithPriceWindow::OnRelease() {
  // Takes the callback into a local and empties the members before anything else runs. The
  // callback may open this same window again, and its new callbacks then can't be wiped by this
  // release.
  std::function<void()> action = TakeDialogAction(mIsSubmit, mOnSubmit, mOnCancel);
  ArvBaseWindow::OnRelease();
  // Runs last, after the base class has finished releasing, and may be empty when the caller gave
  // no callback.
  if (action) action();
}

// ---- InputWithPriceWindow

InputWithPriceWindow::InputWithPriceWindow() : InputWindow("InputWihtPriceWindow") {
  submitButtonWithPrice = &MakePriceButton("submit");
  cancelButton = &MakeButton("cancel");
  // The handlers are set once in the constructor and hold only `this`; the callbacks that change
  // with each use go through InputWindow::Initialize.
  submitButtonWithPrice->onClick = [this] { Submit(); };
  cancelButton->onClick = [this] { Cancel(); };
}

void InputWithPriceWindow::Initialize(const std::string& title, const std::string& text,
                                      const std::string& submitLabel, const std::string& cancelLabel,
                                      const ValuePrice& submitPrice, std::function<void(const std::string&)> onSubmit,
                                      std::function<void()> onCancel) {
  InputWindow::Initialize(title, text, std::move(onSubmit), std::move(onCancel));
  submitButtonWithPrice->SetCaption(submitLabel);
  cancelButton->SetCaption(cancelLabel);
  // False asks for the amount without approximation, as in the dialog above.
  submitButtonWithPrice->SetValuePrice(submitPrice, false);
}

// ---- the opening operations

DialogWithPriceWindow* BasePopupWindow::ShowDialogWithPrice(const std::string& title, const Arv::StringBuilder& label,
                                                            const std::string& submitLabel, const ValuePrice& price,
                                                            const std::string& cancelLabel,
                                                            std::function<void()> onSubmit,
                                                            std::function<void()> onCancel) {
  // The window derives from ArvBaseWindow directly, so BasePopupWindow's own priority, OnShow and
  // Hide don't apply to it. With no manager or no window the result is null and neither callback
  // is run, so callers must check it before use.
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  auto* w = m->Get<DialogWithPriceWindow>(WindowList::DialogWithPriceWindow);
  if (w == nullptr) return nullptr;
  // Filled before ProcessOpen, so the window has its texts, price and callbacks by the time it
  // opens.
  w->Initialize(title, label, submitLabel, price, cancelLabel, std::move(onSubmit), std::move(onCancel));
  m->ProcessOpen(w);
  return w;
}

void BasePopupWindow::ShowInputDialog(const std::string& title, const std::string& text,
                                      const std::string& submitLabel, const std::string& cancelLabel,
                                      const ValuePrice& submitPrice, const std::string& inputtedText,
                                      std::function<void(const std::string&)> onSubmit,
                                      std::function<void()> onCancel, int32_t characterLimit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  auto* w = m->Get<InputWithPriceWindow>(WindowList::InputWihtPriceWindow);
  if (w == nullptr) return;
  w->Initialize(title, text, submitLabel, cancelLabel, submitPrice, std::move(onSubmit), std::move(onCancel));
  // The limit and the text are set on every opening, since a reused window could still hold the
  // previous prompt's. The limit goes first, so it is already in force when the text is put in.
  w->arvInput->characterLimit = characterLimit;
  w->arvInput->SetValue(inputtedText);
  w->arvInput->ActivateInputField();
  m->ProcessOpen(w);
}

}  // namespace Client::UI
