#pragma once

// The tooltip: one small popup (window 60) with an icon, a header, a
// subtitle, an optional owned count and a description, opened by tapping an
// item, a parameter, a class or a hint. It swallows touches for a moment
// after it shows, then closes at the next touch anywhere (a touch outside
// it also reaches what lies beneath) and whenever another window opens or
// closes. The static operations pick what each kind of thing shows; kinds
// with a richer window of their own go there when that window is
// installed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UITime.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}
namespace Shared::CommonData::Yal {
class HeroClassDescription;
class HeroItemDescription;
class DropItem;
class FakeDrop;
class Price;
namespace Tooltips {
class FakeDropTooltip;
}
}  // namespace Shared::CommonData::Yal

namespace Client::UI {

class CommonTooltipWindow;

class BaseTooltipWindow : public BasePopupWindow, public IUIUpdate {
 public:
  using View = ArvMeta::ItemWithCountNanoPoolObject;
  using BasePopupWindow::BasePopupWindow;
  ~BaseTooltipWindow() override;

  UIElement* blockingClickRectTransform = nullptr;
  float touchesDelay = 0.2f;
  float _showTime = 0.0f;

  void OnShow() override;
  void OnHide() override;
  int32_t RaycastFilter(Vec2 canvasPoint) override;
  void UIUpdate() override;
  void SetNeedToClose(bool value);

  // The windows some kinds open instead of a tooltip; none installed: the
  // tooltip of the description.
  struct DetailWindows {
    std::function<void(const View&, const Shared::CommonData::Yal::Price*, std::function<void()>)> equipmentCompare;
    std::function<void(const View&)> equipmentInfo;
    std::function<void(const View&)> runeItem;
  };
  static DetailWindows& Details();

  static CommonTooltipWindow* Show(const Shared::CommonData::ItemBaseDescription& itemDescription, int32_t count,
                                   int32_t maxCount);
  static CommonTooltipWindow* Show(const Shared::CommonData::Yal::HeroItemDescription& heroItemDescription);
  static CommonTooltipWindow* ShowMiniEquipmentItemDescription(const Shared::CommonData::ItemBaseDescription& equipment);
  static CommonTooltipWindow* ShowBaseContainer(const Shared::CommonData::ItemBaseDescription& containerDescription);
  static CommonTooltipWindow* Show(const Shared::CommonData::Yal::HeroClassDescription& classDescription);
  static CommonTooltipWindow* Show(const Shared::CommonData::Yal::Tooltips::FakeDropTooltip& fakeDropTooltip);
  // Dispatch by kind.
  static void Show(const View& itemWithCount);
  static void Show(const Shared::CommonData::ItemBaseDescription& itemDescription);
  static void ShowDropItem(const Shared::CommonData::Yal::DropItem& dropItem);
  static void ShowFakeDrop(const Shared::CommonData::Yal::FakeDrop& fakeDrop);
  static void ShowConditionContainer(const Shared::CommonData::ItemBaseDescription& description);
  static void ShowEquipmentItemDescription(const View& itemWithCount, const Shared::CommonData::Yal::Price* price,
                                           std::function<void()> onBuyClick);
  static void CloseWindow();
  // The alert of a hint from the item database's tooltip table (its header,
  // its text and "button/ok"); an id not in the table gives one error line
  // and no alert.
  static void ShowTooltipAlert(int16_t tooltipId);

 private:
  void OnStackChange(ArvBaseWindow* window, bool added);
  Shared::Event<ArvBaseWindow*, bool>::Subscription mStackSubscription = 0;
  bool mSubscribed = false;
};

class CommonTooltipWindow final : public BaseTooltipWindow {
 public:
  // The element tree comes from the "Tooltip" layout; null fields mean
  // the layout lacks them (logged when made).
  CommonTooltipWindow();
  // Every field the layout gave.
  bool Complete() const { return mComplete; }

  UIElement* bigIconImage = nullptr;
  UIElement* smallIconImage = nullptr;
  UIElement* mesh = nullptr;
  UIElement* headerLabel = nullptr;
  UIElement* classCanvasGroup = nullptr;
  UIElement* classIconMesh = nullptr;
  UIElement* classLabel = nullptr;
  UIElement* subtitleLabel = nullptr;
  UIElement* countCanvasGroup = nullptr;
  UIElement* countLabel = nullptr;
  UIElement* textLabel = nullptr;
  std::vector<UIElement*> starsImages;

  static CommonTooltipWindow* Show(const std::string& bigIconSprite, const std::string& smallIconSprite,
                                   const std::string& header, const std::string& subtitle, int32_t count,
                                   int32_t maxCount, const std::string& text);
  static CommonTooltipWindow* Show(const std::string& meshPath, const std::string& header,
                                   const std::string& subtitle, int32_t count, int32_t maxCount,
                                   const std::string& text);
  void ShowClass(const Shared::CommonData::Yal::HeroClassDescription& classDescription);

  void OnShow() override;
  void OnHide() override;

 private:
  bool mComplete = false;
};

}  // namespace Client::UI
