#pragma once

// The aggregator's star chests (127): one entry per point of the building's
// reward bar, collected by a request once enough quests are completed; the
// bar above shows the completed quests against the highest threshold.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ValueWidgets.h"
#include "meta/models/ItemUpdates.h"

namespace Client::UI {

class RewardProgressBarScrollItem final : public ArvAbstractScrollItem {
 public:
  using Item = ArvMeta::AggregatorItemExtensions::Item;
  struct Tags {
    static constexpr int32_t Default = 1;
    static constexpr int32_t ReadyToCollect = 48;
    static constexpr int32_t AlreadyCollected = 49;
    static constexpr int32_t CannotBeCollected = 50;
  };
  RewardProgressBarScrollItem(UIElement& content, const std::string& name);
  UIElement* icon = nullptr;
  UIElement* resourceCountLabel = nullptr;
  // The state the entry plays.
  int32_t state = 0;
  int32_t Index() const { return _index; }
  void Init(const Item& aggregatorMissionsBuildingItem, int32_t rewardIndex);
  void Init(int32_t index, const std::string& iconPath, int32_t resourceCount, bool isLocked, bool isCollected,
            bool isReadyToCollect);
  void OnItemClick(PointerEventData& e) override;
  void OnRelease() override;

 private:
  int32_t _index = 0;
};

class RewardProgressBarPopup final : public ArvBaseWindow,
                                     public IMiniArvScrollDataSource<RewardProgressBarScrollItem> {
 public:
  RewardProgressBarPopup();
  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  ArvVerticalScroll* rewardsScroll = nullptr;
  UIElement* progressBarLabel = nullptr;
  UIElement* progressBarFill = nullptr;
  std::unique_ptr<ArvProgressBarWidget> progressBar;
  std::vector<ArvButton*> closeButtons;

  void InitWithAggregatorBuilding();
  void Init(const std::string& title, const std::string& text, bool resetScroll, int32_t currentCount, int32_t maxCount);
  const std::vector<RewardProgressBarScrollItem*>& Cells() const;

  // How a collected chest is opened (the store screens install the open-box
  // window); none: the rewards window lists what was given.
  using BoxOpener = std::function<void(const std::string& boxImagePath, const Shared::ArvMeta::ItemsDropData& drop)>;
  static BoxOpener& OpenBox();

  int32_t GetCount() override;
  void Refresh(RewardProgressBarScrollItem& item, int32_t index) override;
  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  ArvAbstractScrollInitializer<RewardProgressBarScrollItem>* mRows = nullptr;
  ArenaInventoryEvents mEvents;
};

}  // namespace Client::UI
