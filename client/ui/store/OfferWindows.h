#pragma once

// Personal offers on screen: the lobby's strip (47) of active offers with
// icon and countdown, and the offer popup, one class under six window ids
// (one per template layout) with its stages and item cells. The strip and
// a closed popup run the auto show; a popup closes while the tutorial
// runs and keeps beneath the topmost full-screen window.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UIMeshes.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/rewards/RewardElement.h"
#include "core/Event.h"
#include "meta/models/OfferModels.h"

namespace Client::UI {

using OfferClientItem = Shared::Meta::Common::Offers::OfferClientItem;

// Notices the tutorial's start and end once a frame.
class TutorialStateWatch {
 public:
  // True when the running state differs from the last call's.
  bool Changed(bool& running);
  void Reset(bool running) { mRunning = running; }

 private:
  bool mRunning = false;
};

class OfferScrollItem final : public ArvAbstractScrollItem, public IUIUpdate {
 public:
  static constexpr Vec2 SIZE{200.0f, 200.0f};
  OfferScrollItem(UIElement& content, const std::string& name);
  ~OfferScrollItem() override;
  UIElement* iconImage = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* dealGroup = nullptr;
  UIElement* dealIcon = nullptr;
  UIElement* dealLabel = nullptr;
  UIElement* timerCanvasGroup = nullptr;
  UIElement* timerLabel = nullptr;
  // Shows the offer: its picture (the store's image, else the offer's
  // own icon), its title, its first stage's price or, free, the first
  // thing it holds with its count, and its time left.
  void Init(const OfferClientItem& offer);
  const OfferClientItem* Offer() const { return _offerItem; }
  void UIUpdate() override;
  void OnItemClick(PointerEventData& e) override;
  void OnRetain() override;
  void OnRelease() override;

 private:
  const OfferClientItem* _offerItem = nullptr;
  bool _showTimer = false;
};

class OffersWidget final : public ArvBaseWindow, public IArvScrollDataSource<OfferScrollItem>, public IUIUpdate {
 public:
  // More than this many offers and the strip scrolls.
  static constexpr size_t STILL_UP_TO = 3;
  struct OfferItemsComparer {
    bool operator()(const OfferClientItem* a, const OfferClientItem* b) const;
  };

  OffersWidget();
  ~OffersWidget() override;

  ArvVerticalScroll* scroll = nullptr;
  const std::vector<const OfferClientItem*>& Listed() const { return _offers; }
  bool ScrollActive() const { return scroll->enabled(); }
  OfferScrollItem* FindItem(const OfferClientItem& offer);

  int32_t GetCount() override { return static_cast<int32_t>(_offers.size()); }
  OfferScrollItem* Retain() override { return mPool.Retain(); }
  void Release(OfferScrollItem* item) override { mPool.Release(item); }
  void Refresh(OfferScrollItem& item, int32_t index) override;

  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnHide() override;
  void UIUpdate() override;

 private:
  void RefreshList();
  void OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items);
  void Unsubscribe();

  std::vector<const OfferClientItem*> _offers;
  MicroPool<OfferScrollItem> mPool;
  ArvScrollDataProvider<OfferScrollItem> mProvider;
  int32_t mMade = 0;
  TutorialStateWatch mTutorial;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
};

// What a popup layout has: the six windows differ in stages, item cells
// and optional parts.
struct OfferPopupLayout {
  int32_t stages = 1;
  int32_t items = 0;
  bool text = true;
  bool fx = false;
  bool stageTitles = false;
  bool stageButtons = false;
  bool showTextIfNoDiscount = false;
};

class ArvButtonWithPrices;
class CustomOfferPopup;
class LayoutBinder;

class OfferStageWidget final : public ArvWindowNestedWidget {
 public:
  OfferStageWidget(CustomOfferPopup& window, LayoutBinder& layout, const std::string& path,
                   const OfferPopupLayout& popupLayout);
  UIElement* canvasGroup = nullptr;
  UIElement* layoutElement = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* discountCanvasGroup = nullptr;
  UIElement* discountLabel = nullptr;
  UIElement* mainImage = nullptr;
  UIElement* countLabel = nullptr;
  ArvButton* itemButton = nullptr;
  UIElement* backGraphicTop = nullptr;
  UIElement* backGraphicMiddle = nullptr;
  UIElement* backGraphicBottom = nullptr;
  bool showTextIfNoDiscount = false;
  void Init(const OfferClientItem& offer, int32_t stageIndex);
  void SetVisible(bool visible);
  void OnItemButtonClick();
  void OnWindowRelease() override;

 private:
  const OfferClientItem* _offer = nullptr;
  int32_t _stageIndex = -1;
};

class OfferItemCell final : public ArvWindowNestedWidget {
 public:
  OfferItemCell(CustomOfferPopup& window, LayoutBinder& layout, const std::string& path);
  ~OfferItemCell() override;
  UIElement* layoutElement = nullptr;
  UIElement* canvasGroup = nullptr;
  std::unique_ptr<ItemWithLevelWidget> itemWithLevelWidget;
  UIElement* nameLabel = nullptr;
  UIElement* countCanvasGroup = nullptr;
  UIElement* countLabel = nullptr;
  ArvButton* button = nullptr;
  void Init(const OfferClientItem& offer, const Shared::Meta::Common::Offers::VisualItemTemplateClient& item,
            int32_t itemIndex);
  void SetVisible(bool visible);
  const ArvMeta::ItemWithCountNanoPoolObject* Item() const { return _itemWithCount; }
  void OnWindowRelease() override;

 private:
  void ReleaseItem();
  ArvMeta::ItemWithCountNanoPoolObject* _itemWithCount = nullptr;
};

class CustomOfferPopup final : public ArvBaseWindow, public ArvWindowManager::IEventReciever, public IUIUpdate {
 public:
  // The template name and layout of each popup window id.
  static const OfferPopupLayout* LayoutOf(const std::string& templateName);
  static void RegisterTemplates();

  // The background gradient: two colours along an angle, redrawn into the
  // four corner colours of the background image.
  struct BackGradient {
    Color color1 = Platform::Render::WHITE;
    Color color2 = Platform::Render::WHITE;
    float angle = 0.0f;
    UIGradientArray corners;
    void Redraw();
  };

  CustomOfferPopup(const std::string& templateName, const OfferPopupLayout& layout);
  ~CustomOfferPopup() override;

  ArvButton* closeButton = nullptr;
  // Accepts the offer for its first stage's price (none: a free offer).
  ArvButtonWithPrices* buyButton = nullptr;
  UIElement* titleLabel = nullptr;
  UIElement* textLabel = nullptr;
  UIElement* typeCanvasGroup = nullptr;
  UIElement* typeLabel = nullptr;
  std::vector<UIElement*> borderGraphics1;
  std::vector<UIElement*> borderGraphics2;
  std::vector<UIElement*> gradientCircles;
  BackGradient backGradient;
  UIElement* backGradientImage = nullptr;
  UIElement* timerCanvasGroup = nullptr;
  UIElement* timerLabel = nullptr;
  UIElement* fxCanvasGroup = nullptr;
  // Only the layouts with an fx part have one.
  std::unique_ptr<AnimationMachine> fxAnimationMachine;
  std::vector<OfferStageWidget*> stagesWidgets;
  std::vector<OfferItemCell*> itemCells;

  void Init(const OfferClientItem& offer);
  const OfferClientItem* Offer() const { return _offer; }
  void MarkOfferAndClose();
  // Buys the shown offer once the player can pay its price.
  void OnBuyClick();
  void ShowPrice(const OfferClientItem& offer);
  bool CountdownOn() const { return mCountdown; }

  void Awake() override;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  void OnHide() override;
  void OnRelease() override;
  void UIUpdate() override;

  int32_t priority() const override { return 0; }
  void OnWindowAdd() override { KeepBeneathFullscreen(); }
  void OnWindowRemove() override { KeepBeneathFullscreen(); }

 private:
  void KeepBeneathFullscreen();
  void SetCountdown(bool on);
  void WriteTimer();
  void OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items);
  void Unsubscribe();

  OfferPopupLayout mLayout;
  const OfferClientItem* _offer = nullptr;
  bool mCountdown = false;
  bool mRegistered = false;
  TutorialStateWatch mTutorial;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
};

// The popup of an offer's template opened and filled; false (logged) for a
// template without one.
bool ShowOfferPopup(const OfferClientItem& offer);

}  // namespace Client::UI
