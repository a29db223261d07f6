#pragma once

// The store event's offers in the meta events window: one entry per offer
// of the event (as many as the widget has entries), each bought for game
// currency one at a time or in bulk: the offer's bundle, or everything the
// player can pay for in whole units.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/events/EventEntryRules.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/models/ItemUpdates.h"

namespace Client::UI {

class StoreMetaEventScrollItem final : public ArvAbstractScrollItem {
 public:
  using Element = Shared::CommonData::Yal::StoreGameEventDescription::StoreGameEventElement;
  static constexpr int32_t REWARDS = 3;
  StoreMetaEventScrollItem(ArvBaseWindow& window, UIElement& parent, const std::string& name);
  ~StoreMetaEventScrollItem() override;
  UIElement* titleLabel = nullptr;
  UIElement* rewardLabel = nullptr;
  std::unique_ptr<RewardElement> oneRewardElement;
  std::vector<std::unique_ptr<RewardElement>> rewardElements;
  UIElement* backImage = nullptr;
  UIElement* backMesh = nullptr;
  UIElement* backCircle = nullptr;
  UIElement* iconImage = nullptr;
  ArvButton* infoButton = nullptr;
  UIElement* buyOneIndicator = nullptr;
  ArvButtonWithPrices* buyOneButton = nullptr;
  UIElement* buyManyIndicator = nullptr;
  ArvButtonWithPrices* buyManyButton = nullptr;
  // The reward elements in use (the single large one counts as one).
  int32_t ShownRewards() const { return mShownRewards; }
  bool OneRewardShown() const { return mOneShown; }
  // The price the buy-many button shows (none: no bulk purchase).
  const std::optional<StoreBuyAllOffer>& BuyAllOffer() const { return mOffer; }

  void Init(const Element& storeGameEventElement);
  void OnInfoClick();
  void OnBuyOneClick();
  void OnBuyManyClick();
  void Buy(int16_t storeItemId, int32_t count);
  void OnBuySuccess(const Shared::ArvMeta::ItemsDropData& reward);
  static void RefreshIndicators(const Shared::CommonData::Yal::Price& price, UIElement& canvasGroup);
  void OnRelease() override;

 private:
  const Element* _storeGameEventElement = nullptr;
  std::optional<StoreBuyAllOffer> mOffer;
  int32_t mShownRewards = 0;
  bool mOneShown = false;
  std::shared_ptr<int32_t> mLife;
};

class StoreMetaEventWidget final : public ArvWindowNestedWidget {
 public:
  static constexpr int32_t ENTRIES = 3;
  StoreMetaEventWidget(ArvBaseWindow& window, UIElement& parent);
  UIElement* canvasGroup = nullptr;
  std::vector<std::unique_ptr<StoreMetaEventScrollItem>> scrollItems;
  // Entries bound now.
  int32_t Shown() const { return mShown; }
  void Refresh(Shared::ArvMeta::Items::ItemID selectedEventId);
  void ReleaseScrollItems(int32_t startIndex);
  void OnWindowRelease() override;

 private:
  int32_t mShown = 0;
};

}  // namespace Client::UI
