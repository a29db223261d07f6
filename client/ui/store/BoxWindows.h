#pragma once

// The box screens: the pack panel (name, picture, owned count, refill
// timer, open and buy buttons with their requests), the boxes list (45),
// the content of a pack (48), the box-opening window (49 from the boxes,
// 80 from the bank) that plays its animation and then shows the drop, the
// rewards of a pack (50), the store contents window (139), the
// rewarded-video box (its panel in the boxes list and its window, 101) and
// the equipment grid cells they share.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/rewards/RewardWindows.h"
#include "core/Event.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/ItemUpdates.h"

namespace Client::UI {

struct BoxWindows {
  // The grid of three columns: whole rows and one spare row at least.
  static int32_t GridCellCount(int32_t items) { return items - items % 3 + 6; }
  // The extra drops of a reply in the rewards popup with the video offer
  // to raise them; false when there are none to show.
  static bool ShowAdditionalDrops(const Shared::ArvMeta::ItemsDropData& drop);
};

// One pack of the containers building.
class BoxLayout final : public ArvWindowNestedWidget {
 public:
  // `nested`: the window tells the panel its retain and release; a list
  // item's panel is told by its item instead.
  BoxLayout(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor, bool nested = true);
  ~BoxLayout() override;

  UIElement* root = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* boxImage = nullptr;
  UIElement* countLabel = nullptr;
  UIElement* timerCanvasGroup = nullptr;
  UIElement* timerLabel = nullptr;
  UIElement* freeIndicatorCanvasGroup = nullptr;
  ArvButton* openOneButton = nullptr;
  ArvButton* openManyButton = nullptr;
  ArvButtonWithPrices* buyOneButton = nullptr;
  ArvButtonWithPrices* buyManyButton = nullptr;
  UIElement* buyTenLabelCanvasGroup = nullptr;
  UIElement* buyTenLabel = nullptr;

  void SetContainerPack(const ArvMeta::Inventory::ContainersBuildingItem* building,
                        const Shared::CommonData::Yal::ContainersPackDescription* pack);
  void UpdateTimer();
  bool NeedToUpdate() const;
  bool FreeReadyToCollect() const;
  bool CanToOpenOne() const { return _containersCount > 0; }
  bool CanToOpenMany() const { return _containersCount > 1; }
  bool CanToBuyOne() const;
  bool CanToBuyMany() const;
  int32_t ContainersCount() const { return _containersCount; }
  const Shared::CommonData::Yal::ContainersPackDescription* Pack() const { return _containersPackDescription; }

  void OnOpenOneClick();
  void OnOpenManyClick();
  void OnBuyOneClick();
  void OnBuyManyClick();
  void OnBoxWasOpenedWithAdditionals(const Shared::ArvMeta::ItemsDropData& drop);

  void OnWindowRetain() override;
  void OnWindowRelease() override;

 private:
  void UpdateContainersCount();
  void OpenManyContainers(const std::optional<Shared::ArvMeta::Items::CollectAndOpenRequest::CollectInfo>& collect,
                          const std::vector<Shared::ArvMeta::Items::OpenContainer>& containers);
  void Buy(const Shared::CommonData::Yal::StoreItemDescription* storeItem);
  void OnItemWasUpdated(const ArvMeta::Inventory::Item* oldItem, const ArvMeta::Inventory::Item* newItem);
  void Unsubscribe();

  std::string _openFreeLocalizedText;
  std::string _openOneLocalizedText;
  std::string _freeTimerText;
  const ArvMeta::Inventory::ContainersBuildingItem* _containersBuildingItem = nullptr;
  const Shared::ArvMeta::Items::ContainerPackClient* _containerPackClient = nullptr;
  const Shared::CommonData::Yal::ContainersPackDescription* _containersPackDescription = nullptr;
  int32_t _containersCount = INT32_MIN;
  bool _showBuyTenLabel = true;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item*>::Subscription mUpdates = 0;
};

// Who hears of a tap on an equipment cell.
class IWeaponScrollItemListener {
 public:
  virtual ~IWeaponScrollItemListener() = default;
  virtual void OnSelect(const Shared::CommonData::ItemBaseDescription& itemDescription) = 0;
};

// One cell of an equipment grid: the item's icon (the level, owner and
// indicator parts stay hidden in these grids), or the empty look.
class WeaponScrollItem final : public ArvAbstractScrollItem {
 public:
  WeaponScrollItem(UIElement& content, const std::string& name);
  UIElement* levelGroup = nullptr;
  UIElement* levelLabel = nullptr;
  UIElement* bodyGroup = nullptr;
  UIElement* weaponImage = nullptr;
  UIElement* heroImage = nullptr;
  UIElement* curtainImage = nullptr;
  UIElement* emptyGroup = nullptr;
  UIElement* indicatorGroup = nullptr;

  void Init(const Shared::CommonData::ItemBaseDescription& itemDescription,
            IWeaponScrollItemListener* weaponSelectionListener);
  void InitEmpty();
  const Shared::CommonData::ItemBaseDescription* ItemDescription() const { return _itemDescription; }
  // A selected cell ignores taps.
  void SetSelected(bool selected) { _isSelected = selected; }
  void OnItemClick(PointerEventData& e) override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  const Shared::CommonData::ItemBaseDescription* _itemDescription = nullptr;
  IWeaponScrollItemListener* _listener = nullptr;
  bool _isSelected = false;
};

// A vertical grid of equipment cells over a list of descriptions; a tapped
// item shows its tooltip.
class ContentGrid final : public IArvScrollDataSource<WeaponScrollItem>, public IWeaponScrollItemListener {
 public:
  ContentGrid(ArvBaseWindow& window, UIElement& parent, Vec2 anchor, Vec2 size);
  ArvVerticalScroll* scroll = nullptr;
  std::vector<const Shared::CommonData::ItemBaseDescription*> items;
  int32_t GetCount() override { return BoxWindows::GridCellCount(int32_t(items.size())); }
  WeaponScrollItem* Retain() override { return mPool.Retain(); }
  void Release(WeaponScrollItem* cell) override { mPool.Release(cell); }
  void Refresh(WeaponScrollItem& cell, int32_t index) override;
  void OnSelect(const Shared::CommonData::ItemBaseDescription& itemDescription) override;
  const std::vector<WeaponScrollItem*>& Cells() const { return mProvider.Data(); }

 private:
  MicroPool<WeaponScrollItem> mPool;
  ArvScrollDataProvider<WeaponScrollItem> mProvider;
  int32_t mMade = 0;
};

// The rewarded-video box: its picture, the current step's rewards, the
// steps made, and by its state the video button (ready to step), the
// collect button (ready to open) or the step timer.
class BoxRewardedVideoLayout final : public ArvWindowNestedWidget, public IUIUpdate {
 public:
  struct RewardWidget {
    UIElement* canvasGroup = nullptr;
    UIElement* iconImage = nullptr;
    UIElement* countLabel = nullptr;
  };
  static constexpr int32_t REWARD_WIDGETS = 3;
  // `nested`: the window tells the panel its retain and release; a list
  // item's panel is told by its item instead.
  BoxRewardedVideoLayout(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor,
                         bool nested = true);
  ~BoxRewardedVideoLayout() override;

  UIElement* root = nullptr;
  UIElement* boxImage = nullptr;
  UIElement* rewardLabel = nullptr;
  std::vector<RewardWidget> rewardWidgets;
  UIElement* progressBarLabel = nullptr;
  std::unique_ptr<ArvProgressBarWidget> progressBarWidget;
  UIElement* timerCanvasGroup = nullptr;
  UIElement* timerHeaderLabel = nullptr;
  UIElement* timerLabel = nullptr;
  UIElement* collectButtonIndicatorCanvasGroup = nullptr;
  ArvButton* collectButton = nullptr;
  ArvButton* rewardedVideoButton = nullptr;

  void Init(const ArvMeta::Inventory::SteppedContainerClientItem& container);
  const ArvMeta::Inventory::SteppedContainerClientItem* Container() const { return _steppedContainerClientItem; }
  int32_t NextRewardedVideoTime() const { return _nextRewardedVideoTime; }
  bool IsCountingDown() const { return mCountdown; }
  void OnRewardedVideoClick();
  void OnCollectClick();
  void UIUpdate() override;
  void OnWindowRetain() override;
  void OnWindowRelease() override;

 private:
  void SetCountdown(bool on);
  const ArvMeta::Inventory::SteppedContainerClientItem* _steppedContainerClientItem = nullptr;
  int32_t _nextRewardedVideoTime = 0;
  bool mCountdown = false;
};

// Window 101: the rewarded-video box with the equipment it may give.
class BoxRewardedVideoWindow final : public ArvBaseWindow {
 public:
  BoxRewardedVideoWindow();
  ~BoxRewardedVideoWindow() override;
  UIElement* listTitleLabel = nullptr;
  ContentGrid* scroll = nullptr;
  ArvButton* descriptionButton = nullptr;
  UIElement* boxRewardedVideoDescriptionLabel = nullptr;
  BoxRewardedVideoLayout* boxRewardedVideoLayout = nullptr;
  ArvButton* closeButton = nullptr;

  // The player's stepped container, shown when the window is.
  void Init(const ArvMeta::Inventory::SteppedContainerClientItem& container);
  void SetContainer(const ArvMeta::Inventory::SteppedContainerClientItem& container);
  const ArvMeta::Inventory::SteppedContainerClientItem* Container() const { return _steppedContainerClientItem; }
  const std::vector<const Shared::CommonData::ItemBaseDescription*>& Items() const { return _scrollItemsList; }

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  // Pack 3 of the containers building's current stage.
  static const Shared::CommonData::Yal::ContainersPackDescription* GetContainerDescription();
  void Unsubscribe();
  std::vector<const Shared::CommonData::ItemBaseDescription*> _scrollItemsList;
  const ArvMeta::Inventory::SteppedContainerClientItem* _steppedContainerClientItem = nullptr;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item*>::Subscription mUpdates = 0;
};

class BoxScrollItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  BoxScrollItem(UIElement& content, const std::string& name, ArvBaseWindow& window);
  ~BoxScrollItem() override;
  ArvButton* infoButton = nullptr;
  UIElement* boxLayoutCanvasGroup = nullptr;
  BoxLayout* boxLayout = nullptr;
  UIElement* rewardedVideoCanvasGroup = nullptr;
  UIElement* rewardedVideoLabel = nullptr;
  BoxRewardedVideoLayout* boxRewardedVideoLayout = nullptr;
  int32_t packId = 0;
  void Init(const ArvMeta::Inventory::ContainersBuildingItem& building,
            const Shared::CommonData::Yal::ContainersPackDescription& pack);
  void OnInfoClick();
  void UIUpdate() override;
  void OnRetain() override;
  void OnRelease() override;
};

class BoxesWindow final : public ArvBaseWindow, public IArvScrollDataSource<BoxScrollItem> {
 public:
  struct BoxElement {
    int32_t packId = 0;
  };
  BoxesWindow();
  ~BoxesWindow() override;
  // The packs listed, in this order.
  std::vector<BoxElement> boxesElements{{1}, {2}, {3}, {4}};
  ArvVerticalScroll* scroll = nullptr;
  ArvButton* closeButton = nullptr;

  void RefreshScroll(bool reset);
  BoxScrollItem* GetScrollItem(int32_t packId);
  const std::vector<const Shared::CommonData::Yal::ContainersPackDescription*>& Packs() const {
    return _containersPackDescriptions;
  }

  int32_t GetCount() override { return int32_t(_containersPackDescriptions.size()); }
  BoxScrollItem* Retain() override { return mPool.Retain(); }
  void Release(BoxScrollItem* item) override { mPool.Release(item); }
  void Refresh(BoxScrollItem& item, int32_t index) override;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void Unsubscribe();
  std::vector<const Shared::CommonData::Yal::ContainersPackDescription*> _containersPackDescriptions;
  MicroPool<BoxScrollItem> mPool;
  ArvScrollDataProvider<BoxScrollItem> mProvider;
  int32_t mMade = 0;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item*>::Subscription mUpdates = 0;
};

class BoxContentWindow final : public ArvBaseWindow, public IUIUpdate {
 public:
  BoxContentWindow();
  ~BoxContentWindow() override;
  BoxLayout* boxLayout = nullptr;
  ArvButton* countInfoButton = nullptr;
  ArvButton* timerInfoButton = nullptr;
  ArvButton* descriptionButton = nullptr;
  UIElement* listTitleLabel = nullptr;
  ContentGrid* grid = nullptr;
  ArvButton* closeButton = nullptr;

  // False (logged) when a fake drop names no equipment: that id is left out.
  bool Init(const ArvMeta::Inventory::ContainersBuildingItem* building,
            const Shared::CommonData::Yal::ContainersPackDescription& pack);
  void UIUpdate() override;

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnHide() override;
  void OnRelease() override;

 private:
  void Unsubscribe();
  const ArvMeta::Inventory::ContainersBuildingItem* _containersBuildingItem = nullptr;
  const Shared::CommonData::Yal::ContainersPackDescription* _containersPackDescription = nullptr;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const ArvMeta::Inventory::Item*, const ArvMeta::Inventory::Item*>::Subscription mUpdates = 0;
};

class OpenBoxWindow final : public ArvBaseWindow {
 public:
  // The opening animation's length.
  static constexpr float OPEN_SECONDS = 1.2f;
  OpenBoxWindow();
  UIElement* boxImage = nullptr;

  static OpenBoxWindow* Show(const ArvMeta::Inventory::ContainersBuildingItem& building,
                             const Shared::CommonData::Yal::ContainersPackDescription& pack,
                             const Shared::ArvMeta::ItemsDropData& drop, int32_t windowId);
  static OpenBoxWindow* Show(const std::string& boxImagePath, const Shared::ArvMeta::ItemsDropData& drop,
                             int32_t windowId);

  void OnHide() override;
  void OnRelease() override;

 private:
  static OpenBoxWindow* OpenWith(int32_t windowId, const std::string& image, const Shared::ArvMeta::ItemsDropData& drop);
  const ArvMeta::Inventory::ContainersBuildingItem* _containersBuildingItem = nullptr;
  const Shared::CommonData::Yal::ContainersPackDescription* _containersPackDescription = nullptr;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> _dropData;
  Shared::Event<int32_t>::Subscription mFinished = 0;
};

class BoxRewardsWindow final : public RewardsWindow {
 public:
  BoxRewardsWindow();
  BoxLayout* boxLayout = nullptr;
  void SetContainersPack(const ArvMeta::Inventory::ContainersBuildingItem& building,
                         const Shared::CommonData::Yal::ContainersPackDescription& pack,
                         const std::vector<Shared::ArvMeta::ItemIdWithCount>& rewards, std::function<void()> onFinish);
  std::string GetTitle() override { return std::string(); }
  void OnShow() override;
  void OnHide() override;

 private:
  const Shared::CommonData::Yal::ContainersPackDescription* _containersPackDescription = nullptr;
};

// The store contents window (139): the guaranteed item, what a store card
// may give, its description and the purchase.
class ItemContentWindow final : public ArvBaseWindow {
 public:
  ItemContentWindow();
  ~ItemContentWindow() override;
  ContentGrid* grid = nullptr;
  ArvButton* descriptionButton = nullptr;
  UIElement* guaranteedGroup = nullptr;
  RewardElement* guaranteedItemRewardElement = nullptr;
  UIElement* itemImage = nullptr;
  UIElement* titleLabel = nullptr;
  ArvButtonWithPrices* buyButton = nullptr;
  ArvButton* closeButton = nullptr;

  static ItemContentWindow* Open(const Shared::CommonData::Yal::StoreShelfItemWithListDescription& shelfItem);
  void Init(const Shared::CommonData::Yal::StoreShelfItemWithListDescription& shelfItem);
  void Init(const std::string& titleKey, const std::string& itemSpritePath,
            const ArvMeta::ItemWithCountNanoPoolObject* guaranteed, const std::vector<int16_t>& itemDescriptionIds,
            const std::string& descriptionTitleKey, const std::string& descriptionTextKey,
            const Shared::CommonData::Yal::ShelfItemDescription* shelfItemDescription);
  void OnDescriptionClick();
  void OnBuyClick();
  void OnPurchaseWithAdditionals(const Shared::ArvMeta::ItemsDropData& drop);

  void Awake() override;
  void OnRetain() override;
  void OnShow() override;
  void OnRelease() override;

 private:
  std::string _descriptionTitleKey;
  std::string _descriptionTextKey;
  const Shared::CommonData::Yal::ShelfItemDescription* _shelfItemDescription = nullptr;
  std::unique_ptr<RewardElement> mGuaranteed;
  bool mGuaranteedRetained = false;
};

}  // namespace Client::UI
