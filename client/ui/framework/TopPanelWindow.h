#pragma once

// The bar at the top of most windows: back and settings buttons, the
// header, the account's level block (level, name, experience bar; a tap
// opens the rename window) and the currency counters.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/UIElement.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}

namespace Client::UI {

class UIClickProxy;

// The account as the level block shows it (the inventory installs it).
struct AccountView {
  int32_t level = 0;
  std::string name;
  // 0..1.
  float progress = 1.0f;
  int32_t renameCount = 0;
};

class TopPanelCurrencyWidget final : public ArvWindowNestedWidget {
 public:
  explicit TopPanelCurrencyWidget(UIElement& element);
  int16_t currencyItemDescriptionId = 0;
  UIElement* canvasGroup = nullptr;
  UIElement* iconImage = nullptr;
  UIElement* valueLabel = nullptr;
  UIElement* maxCountLabel = nullptr;
  // Shows where to find the currency, or its tooltip (not owned).
  ArvButton* infoButton = nullptr;
  // Goes to the first place the currency can be bought (may be absent;
  // shown only while such a place is available).
  ArvButton* buyButton = nullptr;
  // Wires the info and buy buttons (the window's template calls it once its parts
  // are in place; the top panel's Awake does for its counters).
  void Awake();
  void OnInfoClick();
  void OnBuyClick();
  // The currency's description, or null when the descriptions lack it.
  const Shared::CommonData::ItemBaseDescription* currencyItemDescription() const { return mDescription; }
  void Init(int16_t itemDescriptionId, bool hideBuyButton);
  void RefreshValue();
  void RefreshMaxCount(int64_t currentCount, int64_t maxCount);
  void SetVisible(bool value);
  void OnWindowRetain() override;
  void OnWindowShow() override;
  void OnWindowRelease() override;

 private:
  UIElement* mElement;
  const Shared::CommonData::ItemBaseDescription* mDescription = nullptr;
};

class TopPanelWindow final : public ArvWindowNestedWidget {
 public:
  // The level block's data and the counts of currencies, as the inventory
  // gives them; none installed: the block keeps what it shows.
  static std::function<bool(AccountView&)>& AccountSource();
  static std::function<bool(int16_t, int64_t&, int64_t&)>& CurrencySource();
  // Listeners told to refresh when the account changes (the inventory
  // calls RefreshAll on its updates).
  static void RefreshAll();

  explicit TopPanelWindow(UIElement& element);
  ~TopPanelWindow() override;
  UIElement& element() { return *mElement; }
  std::unique_ptr<ArvButton> backButton;
  std::unique_ptr<ArvButton> settingsButton;
  UIElement* headerLabel = nullptr;
  std::vector<TopPanelCurrencyWidget*> currencyWidgets;
  UIElement* levelRootObject = nullptr;
  UIElement* levelLabel = nullptr;
  UIElement* currentLevelLabel = nullptr;
  UIElement* playerNickLabel = nullptr;
  UIElement* levelProgress = nullptr;
  std::unique_ptr<UIClickProxy> clickProxy;

  // The owning window wires its close to the back button.
  void BindBack(std::function<void()> close);
  void Init(ArvBaseWindow* window);
  void UpdateLevelPanel();
  void OnWindowShow() override;
  void OnWindowHide() override;
  // Made by the window's template once its parts are in place.
  void Awake();

 private:
  UIElement* mElement;
  bool mIsLevelVisible = false;
  bool mListening = false;
};

}  // namespace Client::UI
