/*
 * Fills a window's top bar and its currency counters, drawing the account and the amounts from two
 * sources that other code installs. Awake has to run first: it wires the buttons and records
 * whether the level block is in use, which later steps test. Showing a panel enters it in a list
 * shared by the whole process, hiding or destroying it takes it out, and RefreshAll updates the
 * panels listed at that moment. Each counter keeps the id given to Init and asks the currency
 * source for it at every refresh.
 */
#include "client/ui/framework/TopPanelWindow.h"

#include <algorithm>

#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/WindowList.h"
#include "meta/items/CurrencyDescriptions.h"

namespace Client::UI {

namespace {
// The pointers are not owned. A panel must leave the list before its memory goes, which is why
// both OnWindowHide and the destructor erase it.
std::vector<TopPanelWindow*>& ShownPanels() {
  static std::vector<TopPanelWindow*> panels;
  return panels;
}
}  // namespace

std::function<bool(AccountView&)>& TopPanelWindow::AccountSource() {
  static std::function<bool(AccountView&)> source;
  return source;
}

std::function<bool(int16_t, int64_t&, int64_t&)>& TopPanelWindow::CurrencySource() {
  static std::function<bool(int16_t, int64_t&, int64_t&)> source;
  return source;
}

void TopPanelWindow::RefreshAll() {
  // Walks a copy, so a panel shown or hidden during the refresh changes the shared list without
  // breaking this loop.
  const std::vector<TopPanelWindow*> panels = ShownPanels();
  for (TopPanelWindow* p : panels) {
    if (p->mIsLevelVisible) p->UpdateLevelPanel();
    for (TopPanelCurrencyWidget* c : p->currencyWidgets) c->RefreshValue();
  }
}

TopPanelWindow::TopPanelWindow(UIElement& element) : mElement(&element) {}

TopPanelWindow::~TopPanelWindow() {
  // Covers a panel destroyed while still shown; for one already hidden, the erase finds nothing
  // and changes nothing.
  auto& panels = ShownPanels();
  panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
}

void TopPanelWindow::Awake() {
  for (TopPanelCurrencyWidget* c : currencyWidgets) c->Awake();
  // Read once here: switching levelRootObject on or off later does not change what OnWindowShow
  // and RefreshAll do.
  mIsLevelVisible = levelRootObject != nullptr && levelRootObject->activeSelf;
  // A bar without the level block gets no settings or rename handler from here.
  if (!mIsLevelVisible) return;
  if (settingsButton) {
    settingsButton->onClick = [] {
      if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open(WindowList::IngameSettings);
    };
  }
  if (clickProxy) clickProxy->onClick = [] { BasePopupWindow::ShowRenameDialog(); };
}

void TopPanelWindow::BindBack(std::function<void()> close) {
  if (backButton) {
    // The earlier handler is copied into the new one, since the assignment below overwrites it. It
    // runs before the close, and a second BindBack adds its close after the first. An empty close
    // would throw when the button is clicked.
    auto previous = backButton->onClick;
    backButton->onClick = [previous, close] {
      if (previous) previous();
      close();
    };
  }
}

void TopPanelWindow::Init(ArvBaseWindow* window) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // A window that uses the safe area itself keeps its bar's anchors. For others only the
  // horizontal anchors are taken over, so the bar's vertical placement stays as laid out.
  if (window == nullptr || m == nullptr || window->settings == nullptr || window->settings->useSafeArea) return;
  mElement->anchorMin.x = m->safeRectTransform().anchorMin.x;
  mElement->anchorMax.x = m->safeRectTransform().anchorMax.x;
}

void TopPanelWindow::OnWindowShow() {
  // The flag keeps a panel shown twice in a row from being listed, and so refreshed, twice.
  if (!mListening) {
    ShownPanels().push_back(this);
    mListening = true;
  }
  if (mIsLevelVisible) {
    HelperExtension::SetText(levelLabel, HelperExtension::Localize("upgrade/level"));
    UpdateLevelPanel();
  }
}

void TopPanelWindow::OnWindowHide() {
  if (!mListening) return;
  auto& panels = ShownPanels();
  panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
  mListening = false;
}

void TopPanelWindow::UpdateLevelPanel() {
  AccountView account;
  // Tests first that a source is installed, as calling an empty std::function throws. If the
  // source returns false, the labels and the bar stay as they were.
  if (!AccountSource() || !AccountSource()(account)) return;
  HelperExtension::SetText(currentLevelLabel, std::to_string(account.level));
  HelperExtension::SetText(playerNickLabel, account.name);
  if (levelProgress != nullptr) {
    // The bar grows by moving its right anchor away from the left one: with the left at 0,
    // progress 0.25 puts the right at 0.25, and 1.4 is held to 1.
    const float p = std::clamp(account.progress, 0.0f, 1.0f);
    levelProgress->anchorMax.x = levelProgress->anchorMin.x + p;
  }
}

TopPanelCurrencyWidget::TopPanelCurrencyWidget(UIElement& element) : canvasGroup(&element), mElement(&element) {}

void TopPanelCurrencyWidget::Awake() {
  // The handlers capture this widget by pointer, so it must live as long as its buttons can be
  // clicked. Unlike BindBack, the assignment replaces any earlier handler.
  if (infoButton != nullptr) infoButton->onClick = [this] { OnInfoClick(); };
  if (buyButton != nullptr) buyButton->onClick = [this] { OnBuyClick(); };
}

void TopPanelCurrencyWidget::OnBuyClick() {
  // The cast gives null both for a missing description and for an item that is not a currency, so
  // one test covers the two.
  const auto* currency = dynamic_cast<const Shared::CommonData::Yal::CurrencyItemDescription*>(mDescription);
  if (currency == nullptr) return;
  if (const auto* entry = ArvMeta::WhereToFindItemExtensions::GetFirstAvailable(&currency->BuyButtonLogic))
    ArvMeta::WhereToFindItemExtensions::TryToOpen(*entry);
}

void TopPanelCurrencyWidget::OnInfoClick() {
  if (mDescription != nullptr) ArvMeta::ItemsExtensions::ShowWhereToFindOrTooltip(*mDescription);
}

void TopPanelCurrencyWidget::Init(int16_t itemDescriptionId, bool hideBuyButton) {
  currencyItemDescriptionId = itemDescriptionId;
  mDescription = ArvMeta::ItemsExtensions::TryGetDescription(itemDescriptionId);
  if (buyButton != nullptr) {
    const auto* currency = dynamic_cast<const Shared::CommonData::Yal::CurrencyItemDescription*>(mDescription);
    // Decided when Init runs; RefreshValue does not look again at whether a place to buy is
    // available.
    const bool canBuy = !hideBuyButton && currency != nullptr &&
                        ArvMeta::WhereToFindItemExtensions::IsAvailable(&currency->BuyButtonLogic);
    HelperExtension::SetVisible(buyButton->element(), canBuy);
  }
  if (iconImage == nullptr) return;
  iconImage->hasImage = true;
  if (mDescription != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*mDescription));
  } else {
    // Without descriptions (a bare client) the icon is named by the id.
    iconImage->sprite = "Currency/" + std::to_string(itemDescriptionId);
  }
}

void TopPanelCurrencyWidget::OnWindowRelease() {
  if (iconImage != nullptr) WindowResourceHelperExtensions::CancelLoading(*iconImage);
}

void TopPanelCurrencyWidget::RefreshValue() {
  // Both start at zero, so with no source installed the counter shows zero and the limit stays
  // hidden.
  int64_t count = 0;
  int64_t max = 0;
  if (TopPanelWindow::CurrencySource()) TopPanelWindow::CurrencySource()(currencyItemDescriptionId, count, max);
  HelperExtension::SetText(valueLabel, HelperExtension::Approximate(count));
  RefreshMaxCount(count, max);
}

// Compares in whole numbers, without division. With a maximum of 1000, a count of 750 gives 3000
// against 3000 and shows the limit, while 749 gives 2996 and hides it. A maximum of zero or less
// hides the label whatever the count.
void TopPanelCurrencyWidget::RefreshMaxCount(int64_t currentCount, int64_t maxCount) {
  if (maxCountLabel == nullptr) return;
  // At three quarters of the maximum the limit shows.
  const bool near = maxCount > 0 && currentCount * 4 >= maxCount * 3;
  maxCountLabel->enabledGraphic = near;
  maxCountLabel->activeSelf = near;
  if (near) {
    std::string text = HelperExtension::Localize("window/currency_max_count");
    const size_t at = text.find("{0}");
    // Only the first placeholder is filled; a translation without one is shown as it stands.
    if (at != std::string::npos) text.replace(at, 3, std::to_string(maxCount));
    HelperExtension::SetText(maxCountLabel, text);
  }
}

void TopPanelCurrencyWidget::SetVisible(bool value) { HelperExtension::SetVisible(*mElement, value); }

void TopPanelCurrencyWidget::OnWindowRetain() { Init(currencyItemDescriptionId, false); }
void TopPanelCurrencyWidget::OnWindowShow() { RefreshValue(); }

}  // namespace Client::UI
