/*
 * Shows the player's active offers as a strip of tiles and opens a popup for one of them. The
 * strip takes its offers from the inventory when shown, then follows inventory updates and its own
 * expiry check, sorting and refilling after each change. ShowOfferPopup picks the popup window
 * from the offer's template, and the popup fills its stage columns, item cells, timer and price
 * from the offer. Both windows hold plain pointers to offers owned elsewhere, so they must swap
 * them when an update brings a new state and drop them on hide.
 */
#include "client/ui/store/OfferWindows.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/OffersExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UIAtlas.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "core/NumberText.h"
#include "log/Log.h"
#include "meta/items/StoreDescriptions.h"

namespace Client::UI {

namespace OfferModels = Shared::Meta::Common::Offers;
namespace Yal = Shared::CommonData::Yal;
using ArvMeta::OffersExtensions;
using OfferStatus = OfferClientItem::OfferStatus;

namespace {

ArvMeta::PlayerInventory* OfferInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

bool OfferTutorialRunning() { return Client::Hooks::WindowStack().IsTutorialRunning(); }

// Unpacks red from the highest byte down to alpha in the lowest: 0xFF800040 becomes red 255, green
// 128, blue 0, alpha 64.
Color OfferColor(uint32_t rgba) { return Color{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)}; }

std::string OfferText(const OfferClientItem& offer, const std::string& key) {
  return ArvMeta::LocalizationsClientExtensions::Get(offer.Localizations.get(), key);
}

// Replaces the first "{0}" only, and returns a text without one unchanged: "Save {0}" with "30"
// becomes "Save 30".
std::string WithFirstArgument(std::string text, const std::string& value) {
  const size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, value);
  return text;
}

// What the offer's first stage asks; none for an offer without one.
const Yal::Price* FirstStagePrice(const OfferClientItem& offer) {
  if (offer.Stages.empty() || offer.Stages.front() == nullptr || offer.Stages.front()->Price == nullptr) return nullptr;
  return offer.Stages.front()->Price->ItemWithCounts.get();
}

const OfferModels::VisualItemTemplateClient* TemplateItem(const OfferClientItem& offer, int32_t index) {
  // Null stands for a missing template, an index outside its items or an empty slot, so callers
  // need just one test.
  if (offer.Template == nullptr || index < 0 || size_t(index) >= offer.Template->Items.size()) return nullptr;
  return offer.Template->Items[size_t(index)].get();
}

// The offer item behind an update when it is an active offer.
const OfferClientItem* CountingOffer(const ArvMeta::Inventory::Item* item) {
  const auto* offer = dynamic_cast<const OfferClientItem*>(item);
  return offer != nullptr && offer->IsActive() ? offer : nullptr;
}

OfferPopupLayout MakeLayout(int32_t stages, int32_t items, bool text, bool fx, bool stageParts, bool showTextIfNoDiscount) {
  OfferPopupLayout layout;
  layout.stages = stages;
  layout.items = items;
  layout.text = text;
  layout.fx = fx;
  layout.stageTitles = stageParts;
  layout.stageButtons = stageParts;
  layout.showTextIfNoDiscount = showTextIfNoDiscount;
  return layout;
}

// The table is built on first use and lives until the program ends, which lets LayoutOf hand out
// pointers into it.
const std::map<std::string, OfferPopupLayout, std::less<>>& PopupLayouts() {
  // Stages, item cells, text, fx, stage titles and buttons, text without a discount.
  static const std::map<std::string, OfferPopupLayout, std::less<>> layouts = {
      {"GenericOffer", MakeLayout(1, 0, true, true, false, false)},
      {"SelectOffer", MakeLayout(3, 0, false, false, true, false)},
      {"OfferWith2Items", MakeLayout(1, 2, true, false, false, false)},
      {"OfferWith6Items", MakeLayout(1, 6, false, false, false, false)},
      {"OfferWith2ItemsV2", MakeLayout(1, 2, true, true, false, true)},
      {"OfferWith6ItemsV2", MakeLayout(1, 6, false, true, false, true)},
  };
  return layouts;
}

}  // namespace

// Reports a flip of the tutorial state once: true on the call that first sees the new state, false
// until the next flip. The current state is written to running in either case.
bool TutorialStateWatch::Changed(bool& running) {
  running = OfferTutorialRunning();
  if (running == mRunning) return false;
  mRunning = running;
  return true;
}

// ---- OfferScrollItem

OfferScrollItem::OfferScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, SIZE) {
  UIElement& cell = RectTransform();
  // The row's elements have to be built before the binder below can look them up by path.
  WindowLayouts::BuildRow("OffersWidget", "list", cell);
  LayoutBinder layout(cell, "OffersWidget");
  iconImage = &layout.Element("icon");
  titleLabel = &layout.Element("title");
  dealGroup = &layout.Element("deal");
  dealIcon = &layout.Element("deal/icon");
  dealLabel = &layout.Element("deal/value");
  timerCanvasGroup = &layout.Element("timer");
  timerLabel = &layout.Element("timer/label");
}

// Takes the tile off the updater even when it is destroyed without having been released.
OfferScrollItem::~OfferScrollItem() { UIUpdater::Remove(this); }

void OfferScrollItem::Init(const OfferClientItem& offer) {
  _offerItem = &offer;
  std::string picture = OffersExtensions::GetIconSpritePath(offer);
  const UIAtlas* atlas = UIAtlas::Installed();
  // Falls back to the item's small icon when the offer names no picture or the installed atlas
  // lacks it. With no atlas installed there is nothing to check against, so a non-empty path is
  // used as it is.
  if ((picture.empty() || (atlas != nullptr && atlas->Find(picture) == nullptr)) && offer.itemDescription != nullptr) {
    picture = ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*offer.itemDescription);
  }
  WindowResourceHelperExtensions::LoadSprite(*iconImage, picture);
  HelperExtension::SetText(titleLabel, OfferText(offer, OfferModels::OfferLocalizationConstants::TitleKey));
  // What the player pays; a free offer shows what it holds instead.
  const OfferModels::OfferStageClient* stage = !offer.Stages.empty() ? offer.Stages.front().get() : nullptr;
  const Shared::CommonData::Yal::ItemWithCount* deal = nullptr;
  if (stage != nullptr && stage->Price != nullptr && stage->Price->ItemWithCounts != nullptr) {
    for (const auto& item : stage->Price->ItemWithCounts->Items()) {
      // Takes the first price entry with a positive count. For entries of 0, 500 and 20 the tile
      // shows 500.
      if (item != nullptr && item->Count > 0) {
        deal = item.get();
        break;
      }
    }
  }
  // No positive price was found, so the first item of the template stands in, provided its count
  // is positive. If that fails too, the deal group is hidden.
  if (deal == nullptr) {
    const OfferModels::VisualItemTemplateClient* first = TemplateItem(offer, 0);
    if (first != nullptr && first->ItemWithCount != nullptr && first->ItemWithCount->Count > 0) deal = first->ItemWithCount.get();
  }
  const Shared::CommonData::ItemBaseDescription* dealt =
      deal != nullptr ? ArvMeta::ItemsExtensions::TryGetDescription(deal->ItemDescId) : nullptr;
  HelperExtension::SetVisible(*dealGroup, deal != nullptr);
  if (deal != nullptr) {
    HelperExtension::SetSpriteWithTest(*dealIcon, dealt != nullptr ? ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*dealt) : "");
    HelperExtension::SetText(dealLabel, std::to_string(deal->Count));
  }
  _showTimer = offer.ExpireTime > 0;
  HelperExtension::SetVisible(*timerCanvasGroup, _showTimer);
  // Writes the countdown at once, so a reused tile does not show the previous offer's time until
  // the next tick.
  UIUpdate();
}

void OfferScrollItem::UIUpdate() {
  if (_offerItem == nullptr || !_showTimer) return;
  TimerLabel label(timerLabel);
  label.SetTextWithTest(OffersExtensions::GetRemainingTime(*_offerItem), true);
}

void OfferScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_offerItem != nullptr) OffersExtensions::Show(*_offerItem);
}

// A tile is on the updater only between retain and release, so pooled tiles that are not in use
// cost no ticks.
void OfferScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  UIUpdater::Add(this);
}

void OfferScrollItem::OnRelease() {
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  // The tile does not own the offer. With the pointer cleared, a late tick or tap finds nothing to
  // act on.
  _offerItem = nullptr;
  _showTimer = false;
  UIUpdater::Remove(this);
  ArvAbstractScrollItem::OnRelease();
}

// ---- OffersWidget

namespace {
// An offer with an expiry whose time has run out: its tile would count
// "0s" until the server's next word on it.
bool OfferTimedOut(const OfferClientItem& offer) {
  // An ExpireTime of zero or less means no expiry, so such an offer is not timed out whatever its
  // remaining time says.
  return offer.ExpireTime > 0 && OffersExtensions::GetRemainingTime(offer).Ticks() <= 0;
}
}  // namespace

// Least time left comes first. Equal times are settled by description id and then by item id, so
// the order does not depend on how the inventory iterates. Both pointers must be non-null.
bool OffersWidget::OfferItemsComparer::operator()(const OfferClientItem* a, const OfferClientItem* b) const {
  const int64_t ta = OffersExtensions::GetRemainingTime(*a).Ticks();
  const int64_t tb = OffersExtensions::GetRemainingTime(*b).Ticks();
  if (ta != tb) return ta < tb;
  if (a->DescId != b->DescId) return a->DescId < b->DescId;
  return a->ItemId.SerializeTo() < b->ItemId.SerializeTo();
}

// The pool makes tiles on demand inside the scroll's content and numbers them "offer0", "offer1"
// and so on. Its factory reads scroll, which is bound in the body below, so no tile may be made
// before that.
OffersWidget::OffersWidget()
    : ArvBaseWindow("OffersWidget"),
      mPool([this] { return std::make_unique<OfferScrollItem>(scroll->content(), "offer" + std::to_string(mMade++)); }),
      mProvider(this) {
  LayoutBinder layout(*this, "OffersWidget");
  scroll = &layout.VerticalList("list");
  scroll->dataProvider = &mProvider;
  _offers.reserve(16);
}

OffersWidget::~OffersWidget() {
  UIUpdater::Remove(this);
  Unsubscribe();
}

void OffersWidget::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mInventory = nullptr;
  mUpdates = 0;
}

OfferScrollItem* OffersWidget::FindItem(const OfferClientItem& offer) {
  for (OfferScrollItem* item : mProvider.Data()) {
    // Compares addresses, not item ids: a tile still showing an older state of the same offer is
    // not a match.
    if (item->Offer() == &offer) return item;
  }
  return nullptr;
}

void OffersWidget::Refresh(OfferScrollItem& item, int32_t index) {
  if (index < 0 || size_t(index) >= _offers.size()) return;
  item.Init(*_offers[size_t(index)]);
}

void OffersWidget::OnShow() {
  ArvBaseWindow::OnShow();
  // Drops an earlier subscription first, so showing the widget twice in a row does not leave two
  // handlers behind.
  Unsubscribe();
  mInventory = OfferInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryUpdated(items); });
  }
  // Takes the present state as the starting point, so the first tick does not mistake it for a
  // change.
  mTutorial.Reset(OfferTutorialRunning());
  UIUpdater::Add(this);
  _offers.clear();
  if (mInventory != nullptr) {
    for (const auto& [id, offer] : mInventory->Offers) {
      if (offer != nullptr && offer->IsActive() && !OfferTimedOut(*offer)) _offers.push_back(offer);
    }
  }
  OffersExtensions::AutoShow();
  RefreshList();
}

void OffersWidget::RefreshList() {
  // Every change to the list goes through here, because tiles are filled by index and need the
  // sorted order before the refill.
  std::stable_sort(_offers.begin(), _offers.end(), OfferItemsComparer{});
  // Three fit the strip: it keeps still up to them.
  if (_offers.size() > STILL_UP_TO) {
    if (!scroll->enabled()) scroll->OnWindowShow();
  } else if (scroll->enabled()) {
    scroll->OnWindowHide();
  }
  scroll->RefillCells(0, true);
}

// Brings the list in line with a batch of updates and redraws at most once, after the whole batch.
// An offer that is inactive or timed out is treated as absent: it is erased if listed and ignored
// if not.
void OffersWidget::OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items) {
  bool changed = false;
  for (const ArvMeta::UpdatedItem& u : items) {
    if (u.itemDescriptionType != Shared::CommonData::ItemType::OfferId) continue;
    const OfferClientItem* fresh = CountingOffer(u.newItem);
    if (fresh != nullptr && OfferTimedOut(*fresh)) fresh = nullptr;
    // Looked up by item id, since the new state of an offer is a different object from the one
    // listed.
    auto listed = std::find_if(_offers.begin(), _offers.end(),
                               [&](const OfferClientItem* o) { return o->ItemId == u.itemId; });
    if (u.oldItem != nullptr && listed != _offers.end()) {
      // Swapping the pointer is enough here; the new state may carry another expiry, and
      // RefreshList puts it in its new place.
      if (fresh != nullptr) {
        *listed = fresh;
      } else {
        _offers.erase(listed);
      }
      changed = true;
    } else if (fresh != nullptr && listed == _offers.end()) {
      _offers.push_back(fresh);
      changed = true;
    } else if (listed != _offers.end()) {
      // A second add of a listed id: the newer state replaces it.
      if (fresh != nullptr) {
        *listed = fresh;
      } else {
        _offers.erase(listed);
      }
      changed = true;
    }
  }
  // Updates that touch no listed or newly active offer end here, without moving the scroll or
  // trying to open a popup.
  if (!changed) return;
  OffersExtensions::AutoShow();
  RefreshList();
}

void OffersWidget::UIUpdate() {
  bool running = false;
  // The end of a tutorial is the moment to try the automatic popup. Its start needs nothing from
  // the strip.
  if (mTutorial.Changed(running) && !running) OffersExtensions::AutoShow();
  // Offers can run out with no word from the inventory, so each tick looks for them itself. The
  // list is refilled only when at least one has ended.
  const auto ended = std::remove_if(_offers.begin(), _offers.end(),
                                    [](const OfferClientItem* offer) { return OfferTimedOut(*offer); });
  if (ended == _offers.end()) return;
  _offers.erase(ended, _offers.end());
  RefreshList();
}

void OffersWidget::Hide(bool close, bool force) {
  // Updates and ticks are cut off before the base class starts hiding, so neither can refill the
  // list while the window goes away.
  Unsubscribe();
  UIUpdater::Remove(this);
  ArvBaseWindow::Hide(close, force);
}

void OffersWidget::OnHide() {
  ArvBaseWindow::OnHide();
  _offers.clear();
}

// ---- OfferStageWidget

OfferStageWidget::OfferStageWidget(CustomOfferPopup& window, LayoutBinder& layout, const std::string& path,
                                   const OfferPopupLayout& popupLayout) {
  layoutElement = &layout.Element(path);
  canvasGroup = layoutElement;
  canvasGroup->AddCanvasGroup();
  backGraphicTop = &layout.Element(path + "/top");
  backGraphicMiddle = &layout.Element(path + "/middle");
  backGraphicBottom = &layout.Element(path + "/bottom");
  // Title and button exist only in some layouts. Where the layout has none the pointer is left
  // unset, and Init tests titleLabel before use.
  if (popupLayout.stageTitles) titleLabel = &layout.Element(path + "/title");
  mainImage = &layout.Element(path + "/image");
  countLabel = &layout.Element(path + "/count");
  discountCanvasGroup = &layout.Element(path + "/discount");
  discountLabel = &layout.Element(path + "/discount/label");
  if (popupLayout.stageButtons) {
    itemButton = &layout.Button(path + "/item");
    itemButton->onClick = [this] { OnItemButtonClick(); };
  }
  // Kept for Init, where it decides whether a stage without a discount still shows the discount
  // badge with its own text.
  showTextIfNoDiscount = popupLayout.showTextIfNoDiscount;
  (void)window;
}

void OfferStageWidget::Init(const OfferClientItem& offer, int32_t stageIndex) {
  _offer = &offer;
  _stageIndex = stageIndex;
  const OfferModels::OfferStageClient* stage =
      stageIndex >= 0 && size_t(stageIndex) < offer.Stages.size() ? offer.Stages[size_t(stageIndex)].get() : nullptr;
  // The look is matched by the stage's id and not by its position, so the template may list its
  // stages in another order. An index outside the offer's stages gives no look either.
  const OfferModels::VisualStageTemplateClient* look =
      stage != nullptr ? ArvMeta::VisualTemplateExtensions::GetStage(offer.Template.get(), stage->StageId) : nullptr;
  if (look == nullptr) {
    // A stage the template does not draw: nothing to show in it.
    Shared::Log::e("Offer {0} has no look for its stage {1}", offer.ItemId.ToString(), stageIndex);
    SetVisible(false);
    return;
  }
  if (look->Discount > 0.0f) {
    HelperExtension::SetVisible(*discountCanvasGroup, true);
    HelperExtension::SetText(discountLabel, WithFirstArgument(HelperExtension::Localize("window/offer_discount"),
                                                              Shared::Numeric::ToGeneral(look->Discount)));
  } else {
    HelperExtension::SetVisible(*discountCanvasGroup, showTextIfNoDiscount);
    if (showTextIfNoDiscount) HelperExtension::SetText(discountLabel, HelperExtension::Localize("window/offer_no_discount"));
  }
  // Discount and benefit share one label, so the benefit is written last and wins: with a discount
  // of 30 and a benefit of 200 the label reads the benefit text with 200.
  if (look->Benefit > 0) {
    HelperExtension::SetText(discountLabel, WithFirstArgument(HelperExtension::Localize("window/offer_benefit"),
                                                              std::to_string(look->Benefit)));
  }
  if (titleLabel != nullptr) {
    HelperExtension::SetText(titleLabel, look->TitleKey.empty() ? std::string() : OfferText(offer, look->TitleKey));
    titleLabel->textColor = OfferColor(look->TitleColor);
  }
  if (backGraphicTop != nullptr) backGraphicTop->color = OfferColor(look->BackColorTop);
  if (backGraphicMiddle != nullptr) backGraphicMiddle->color = OfferColor(look->BackColorMiddle);
  if (backGraphicBottom != nullptr) backGraphicBottom->color = OfferColor(look->BackColorBottom);

  int32_t count = 0;
  std::string image;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const Shared::CommonData::Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  const Shared::CommonData::Yal::OfferImageDescription* picture = nullptr;
  // A picture from the store data comes first and leaves count at 0, which blanks the count label.
  // Without one, the template item at the stage's index supplies its small icon and its count, for
  // example "5".
  if (store != nullptr && store->Images.TryGetValue(look->ImageId, picture) && picture != nullptr &&
      !picture->image.empty()) {
    image = picture->image;
  } else if (const auto* item = TemplateItem(offer, stageIndex); item != nullptr && item->ItemWithCount != nullptr) {
    if (const auto* d = ArvMeta::ItemsExtensions::TryGetDescription(item->ItemWithCount->ItemDescId)) {
      image = ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d);
    }
    count = item->ItemWithCount->Count;
  }
  WindowResourceHelperExtensions::LoadSprite(*mainImage, image);
  if (countLabel != nullptr) HelperExtension::SetText(countLabel, count < 1 ? std::string() : std::to_string(count));
  SetVisible(true);
}

void OfferStageWidget::SetVisible(bool visible) {
  if (canvasGroup != nullptr) HelperExtension::SetVisible(*canvasGroup, visible);
  // A hidden column must also leave the layout, otherwise it would still take up its place beside
  // the visible ones.
  if (layoutElement != nullptr) layoutElement->ignoreLayout = !visible;
}

void OfferStageWidget::OnItemButtonClick() {
  if (_offer == nullptr) return;
  const OfferModels::VisualItemTemplateClient* item = TemplateItem(*_offer, _stageIndex);
  if (item == nullptr) return;
  ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  // In a popup with stage columns the template item shares the stage's index, and the drop is the
  // first one of that stage. The pooled view is needed only while the tooltip call runs and is
  // released right after.
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByOfferItem(
      *view, *item, OffersExtensions::TryGetDropItem(*_offer, _stageIndex, 0));
  BaseTooltipWindow::Show(*view);
  ArvMeta::ItemWithCountNanoPoolObject::Release(view);
}

void OfferStageWidget::OnWindowRelease() {
  _offer = nullptr;
  // An index of -1 fails the range test in TemplateItem, so no item can be found until the next
  // Init.
  _stageIndex = -1;
  WindowResourceHelperExtensions::CancelLoading(*mainImage);
}

// ---- OfferItemCell

OfferItemCell::OfferItemCell(CustomOfferPopup& window, LayoutBinder& layout, const std::string& path) {
  layoutElement = &layout.Element(path);
  canvasGroup = layoutElement;
  canvasGroup->AddCanvasGroup();
  itemWithLevelWidget = std::make_unique<ItemWithLevelWidget>(layout.Element(path + "/item"));
  nameLabel = &layout.Element(path + "/name");
  countCanvasGroup = &layout.Element(path + "/count");
  countLabel = &layout.Element(path + "/count/label");
  // Over the icon, drawn last: it takes the taps on the cell.
  button = &layout.Button(path + "/button");
  layout.Element(path + "/button").SetAsLastSibling();
  button->onClick = [this] {
    // Reads the view the cell keeps from Init until release, so a tap on an empty cell does
    // nothing.
    if (_itemWithCount != nullptr) BaseTooltipWindow::Show(*_itemWithCount);
  };
  (void)window;
}

OfferItemCell::~OfferItemCell() { ReleaseItem(); }

// The cell owns one pooled view at a time. Clearing the pointer after the release keeps a second
// call, such as the destructor's, from returning the same view twice.
void OfferItemCell::ReleaseItem() {
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
}

void OfferItemCell::Init(const OfferClientItem& offer, const OfferModels::VisualItemTemplateClient& item,
                         int32_t itemIndex) {
  // A popup that is refreshed in place calls Init again on the same cell, so the view from the
  // last fill goes back to the pool first.
  ReleaseItem();
  _itemWithCount = ArvMeta::ItemWithCountNanoPoolObject::Retain();
  // Cells all belong to the offer's first stage, so the drop is looked up in stage 0 by the cell's
  // own index.
  ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByOfferItem(*_itemWithCount, item,
                                                                  OffersExtensions::TryGetDropItem(offer, 0, itemIndex));
  itemWithLevelWidget->InitWithItemWithCount(*_itemWithCount, nullptr);
  HelperExtension::SetText(nameLabel, _itemWithCount->itemDescription != nullptr
                                          ? ArvMeta::ItemsExtensions::GetLocalizedName(*_itemWithCount->itemDescription)
                                          : std::string());
  const int32_t count = item.ItemWithCount != nullptr ? item.ItemWithCount->Count : 0;
  // A single item shows no number: a count of 1 hides the badge, a count of 2 shows "2".
  HelperExtension::SetVisible(*countCanvasGroup, count > 1);
  if (count > 1) HelperExtension::SetText(countLabel, std::to_string(count));
  SetVisible(true);
}

void OfferItemCell::SetVisible(bool visible) {
  HelperExtension::SetVisible(*canvasGroup, visible);
  layoutElement->ignoreLayout = !visible;
}

void OfferItemCell::OnWindowRelease() {
  ReleaseItem();
  itemWithLevelWidget->Clear();
}

// ---- CustomOfferPopup

const OfferPopupLayout* CustomOfferPopup::LayoutOf(const std::string& templateName) {
  auto it = PopupLayouts().find(templateName);
  return it != PopupLayouts().end() ? &it->second : nullptr;
}

void CustomOfferPopup::RegisterTemplates() {
  for (const auto& [name, layout] : PopupLayouts()) {
    // Named copies are captured by value, so each registered factory carries its own name and
    // layout after this loop has ended.
    const std::string templateName = name;
    const OfferPopupLayout popupLayout = layout;
    WindowTemplates::Register(templateName, [templateName, popupLayout] {
      return std::unique_ptr<ArvBaseWindow>(new CustomOfferPopup(templateName, popupLayout));
    });
  }
}

// Projects the corners onto the angle's direction and blends from color1 at the lowest to color2
// at the highest. At 0 degrees the left corners get color1 and the right ones color2. At 45
// degrees bottom left is color1, top right is color2 and the other two lie about halfway.
void CustomOfferPopup::BackGradient::Redraw() {
  // Corners in the order bottom left, top left, top right, bottom right;
  // each takes its place along the angle's direction.
  const float radians = angle * 3.14159265f / 180.0f;
  const float dx = std::cos(radians);
  const float dy = std::sin(radians);
  const float at[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  // Corners are measured from the centre, so they lie on both sides of zero and starting both
  // bounds at 0 does not distort the range.
  float lo = 0.0f, hi = 0.0f;
  float along[4];
  for (int i = 0; i < 4; ++i) {
    along[i] = (at[i][0] - 0.5f) * dx + (at[i][1] - 0.5f) * dy;
    lo = std::min(lo, along[i]);
    hi = std::max(hi, along[i]);
  }
  corners.colors.assign(4, color1);
  for (int i = 0; i < 4; ++i) {
    // With no spread between the corners there is nothing to divide by, and each corner stays at
    // color1.
    const float t = hi > lo ? (along[i] - lo) / (hi - lo) : 0.0f;
    // Blends in float because the step can be negative, then rounds: 200 to 100 at t = 0.25 gives
    // 175.
    auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(float(a) + (float(b) - float(a)) * t)); };
    corners.colors[size_t(i)] =
        Color{mix(color1.r, color2.r), mix(color1.g, color2.g), mix(color1.b, color2.b), mix(color1.a, color2.a)};
  }
}

CustomOfferPopup::CustomOfferPopup(const std::string& templateName, const OfferPopupLayout& layout)
    : ArvBaseWindow(templateName), mLayout(layout) {
  LayoutBinder view(*this, LayoutBinder::LayoutFor(templateName, "GenericOffer"));
  backGradientImage = &view.Element("panel/gradient");
  for (int32_t i = 0; i < 2; ++i) {
    borderGraphics1.push_back(&view.Element("panel/border1_" + std::to_string(i)));
    borderGraphics2.push_back(&view.Element("panel/border2_" + std::to_string(i)));
    gradientCircles.push_back(&view.Element("panel/circle" + std::to_string(i)));
  }
  titleLabel = &view.Element("panel/title");
  // Parts the layout lacks stay unbound, so textLabel and the fx members are tested for null
  // wherever they are used.
  if (layout.text) textLabel = &view.Element("panel/text");
  typeCanvasGroup = &view.Element("panel/type");
  typeLabel = &view.Element("panel/type/label");
  timerCanvasGroup = &view.Element("panel/timer");
  timerLabel = &view.Element("panel/timer/label");
  if (layout.fx) {
    fxCanvasGroup = &view.Element("panel/fx");
    fxAnimationMachine = std::make_unique<AnimationMachine>();
  }
  for (int32_t i = 0; i < layout.stages; ++i) {
    stagesWidgets.push_back(&AddWidget<OfferStageWidget>(*this, view, "panel/stages/stage" + std::to_string(i), layout));
  }
  for (int32_t i = 0; i < layout.items; ++i) {
    itemCells.push_back(&AddWidget<OfferItemCell>(*this, view, "panel/items/item" + std::to_string(i)));
  }
  closeButton = &view.Button("panel/close");
  buyButton = &LayoutWidgets::PriceButton(*this, view, "panel/buy");
}

CustomOfferPopup::~CustomOfferPopup() {
  UIUpdater::Remove(this);
  Unsubscribe();
  if (mRegistered) {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->UnregisterReciever(this);
  }
}

void CustomOfferPopup::Awake() {
  ArvBaseWindow::Awake();
  // Closing by the button also marks the offer as viewed, which a plain close of the window does
  // not do here.
  closeButton->onClick = [this] { MarkOfferAndClose(); };
  buyButton->onClick = [this] { OnBuyClick(); };
}

// Fills the whole popup from one offer. It runs before the first show and again on an open popup,
// for a newer state or another offer, so parts the new offer does not use have to be hidden and
// not just skipped.
void CustomOfferPopup::Init(const OfferClientItem& offer) {
  _offer = &offer;
  HelperExtension::SetText(titleLabel, OfferText(offer, OfferModels::OfferLocalizationConstants::TitleKey));
  if (textLabel != nullptr) HelperExtension::SetText(textLabel, OfferText(offer, OfferModels::OfferLocalizationConstants::TextKey));
  const std::string type = OfferText(offer, OfferModels::OfferLocalizationConstants::TypeKey);
  HelperExtension::SetText(typeLabel, type);
  HelperExtension::SetVisible(*typeCanvasGroup, !type.empty());

  const OfferModels::VisualTemplateClient* look = offer.Template.get();
  if (look != nullptr) {
    titleLabel->textColor = OfferColor(look->TitleColor);
    for (UIElement* g : borderGraphics1) g->color = OfferColor(look->BorderColor1);
    for (UIElement* g : borderGraphics2) g->color = OfferColor(look->BorderColor2);
    for (UIElement* c : gradientCircles) {
      if (c->circle == nullptr) continue;
      // The circle's outer colour follows its element's colour but keeps the alpha it had, so the
      // fade survives the recolouring. The dirty flag marks the circle as changed.
      const uint8_t alpha = c->circle->color2.a;
      c->circle->color2 = c->color;
      c->circle->color2.a = alpha;
      c->circle->dirty = true;
    }
    backGradient.color1 = OfferColor(look->GradientColor1);
    backGradient.color2 = OfferColor(look->GradientColor2);
    backGradient.angle = look->GradientAngle;
    backGradient.Redraw();
    // The canvas fills the back in one colour: the gradient's middle.
    auto mid = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) / 2); };
    const Color c1 = backGradient.color1;
    const Color c2 = backGradient.color2;
    backGradientImage->color = Color{mid(c1.r, c2.r), mid(c1.g, c2.g), mid(c1.b, c2.b), mid(c1.a, c2.a)};
  }
  if (OffersExtensions::GetRemainingTime(offer) > Shared::SystemTimeSpan::Zero()) {
    HelperExtension::SetVisible(*timerCanvasGroup, true);
    SetCountdown(true);
  } else {
    // No time left to count (or none set): no empty pill where it would be.
    HelperExtension::SetVisible(*timerCanvasGroup, false);
    SetCountdown(false);
  }
  // Runs after the countdown switch is set, so the timer already has its text when the popup
  // appears.
  UIUpdate();

  // The layout may have more columns than the offer has stages. With three columns and two stages,
  // the first two are filled and the third is hidden.
  const size_t stages = std::min(stagesWidgets.size(), offer.Stages.size());
  for (size_t i = 0; i < stagesWidgets.size(); ++i) {
    if (i < stages) {
      stagesWidgets[i]->Init(offer, int32_t(i));
    } else {
      stagesWidgets[i]->SetVisible(false);
    }
  }
  // Without a template there are no items to show, so every cell ends up hidden.
  const size_t items = look != nullptr ? std::min(itemCells.size(), look->Items.size()) : 0;
  for (size_t i = 0; i < itemCells.size(); ++i) {
    if (i < items && look->Items[i] != nullptr) {
      itemCells[i]->Init(offer, *look->Items[i], int32_t(i));
    } else {
      itemCells[i]->SetVisible(false);
    }
  }
  ShowPrice(offer);
  if (fxAnimationMachine != nullptr) {
    // An FxId of 0 means no effect: the machine is disabled and its group hidden, which also
    // clears an effect left from an earlier offer.
    const int16_t fx = look != nullptr ? look->FxId : int16_t(0);
    if (fx != 0) fxAnimationMachine->PlayByTagWithCheck(fx);
    fxAnimationMachine->SetEnabled(fx != 0);
    HelperExtension::SetVisible(*fxCanvasGroup, fx != 0);
  }
}

void CustomOfferPopup::SetCountdown(bool on) {
  mCountdown = on;
  // Switching off does not leave the updater, because UIUpdate also watches for the tutorial while
  // the popup is shown.
  if (on) {
    UIUpdater::Add(this);
  }
}

void CustomOfferPopup::WriteTimer() {
  if (!mCountdown || _offer == nullptr) return;
  const Shared::SystemTimeSpan left = OffersExtensions::GetRemainingTime(*_offer);
  if (left > Shared::SystemTimeSpan::Zero()) {
    TimerLabel label(timerLabel);
    label.SetTextWithTest(left, true);
  } else {
    // The timer ends itself once: it hides its group and clears the flag, so later ticks return at
    // the top. The popup stays open.
    HelperExtension::SetVisible(*timerCanvasGroup, false);
    mCountdown = false;
  }
}

void CustomOfferPopup::UIUpdate() {
  bool running = false;
  // Only the change into a running tutorial closes the popup. The return keeps the timer from
  // being written to a window that has just been closed.
  if (mTutorial.Changed(running) && running && windowManager != nullptr) {
    // The tutorial leads: the popup goes at once.
    windowManager->Close(this, true);
    return;
  }
  WriteTimer();
}

void CustomOfferPopup::ShowPrice(const OfferClientItem& offer) {
  buyButton->SetCaption(HelperExtension::Localize("button/buy"));
  const Yal::Price* price = FirstStagePrice(offer);
  // Entries with a zero or negative count are left out of this copy, so they neither show up nor
  // take a price slot on the button.
  Yal::Price shown;
  if (price != nullptr) {
    for (const auto& item : price->Items()) {
      if (item != nullptr && item->Count > 0) shown.Add(item->ItemDescId, item->Count);
    }
  }
  // A free offer shows its caption alone, no empty price beside it.
  for (ArvButtonWithPrices::PriceWidget& w : buyButton->priceWidgets) w.SetPriceVisible(false);
  // The button has a fixed set of price slots, so at most that many are made visible. Slots are
  // hidden first, which clears those used by an earlier price, and the caption is fitted last,
  // when the visible slots are settled.
  const size_t n = std::min(shown.Items().size(), buyButton->priceWidgets.size());
  buyButton->SetPrice(shown, false);
  for (size_t i = 0; i < n; ++i) buyButton->priceWidgets[i].SetPriceVisible(true);
  buyButton->FitCaption();
}

void CustomOfferPopup::OnBuyClick() {
  if (_offer == nullptr) return;
  // The id is copied because the check below may answer later, when an update has replaced the
  // offer or the popup has let go of it.
  const ItemID id = _offer->ItemId;
  auto accept = [id] {
    // Looked up when the purchase is accepted, not when the button is pressed, so the inventory
    // used is the one current at that time.
    ArvMeta::PlayerInventory* inventory = OfferInventory();
    ArvMeta::Items::OffersSubService* offers = inventory != nullptr ? inventory->ItemsService().Offers() : nullptr;
    if (offers == nullptr) {
      Shared::Log::e("CustomOfferPopup: no offers service to accept offer {0}", id.ToString());
      return;
    }
    offers->AcceptOffer(id);
  };
  const Yal::Price* price = FirstStagePrice(*_offer);
  // A free offer has nothing to check and is accepted directly. The popup is not closed here; the
  // inventory update that reports the accepted offer does that.
  if (price == nullptr || price->IsFree()) {
    accept();
    return;
  }
  ArvMeta::PriceExtensions::IsEnoughAsync(*price, std::move(accept));
}

void CustomOfferPopup::MarkOfferAndClose() {
  // Marking comes first because hiding clears _offer. AutoShow comes last, so the next automatic
  // popup is considered after this one has been asked to close.
  if (_offer != nullptr) OffersExtensions::MarkAsViewed(*_offer);
  OnCloseClick();
  OffersExtensions::AutoShow();
}

void CustomOfferPopup::KeepBeneathFullscreen() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  ArvBaseWindow* top = m->FindTopWindow(true);
  if (top == nullptr) return;
  const int32_t self = m->GetWindowIndex(this);
  const int32_t other = m->GetWindowIndex(top);
  // Swaps only when the popup lies above the other window: at index 4 with the other at 2, they
  // trade places. If the popup is itself the top window the indexes are equal and nothing moves.
  if (self >= 0 && other >= 0 && other < self) m->SwapIndex(self, other);
}

void CustomOfferPopup::OnShow() {
  ArvBaseWindow::OnShow();
  Unsubscribe();
  mInventory = OfferInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryUpdated(items); });
  }
  // The flag keeps registration and removal paired, since a popup can be shown again without
  // having been hidden.
  if (ArvWindowManager* m = ArvWindowManager::Instance(); m != nullptr && !mRegistered) {
    m->RegisterReciever(this);
    mRegistered = true;
  }
  // Opened during the tutorial: the first frame's check closes it.
  mTutorial.Reset(false);
  UIUpdater::Add(this);
}

void CustomOfferPopup::OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items) {
  if (_offer == nullptr) return;
  for (const ArvMeta::UpdatedItem& u : items) {
    // Matched by id, as the new state is another object. The first match settles the batch and the
    // loop returns, because handling it may refill or close the popup.
    if (u.itemId != _offer->ItemId) continue;
    const auto* fresh = dynamic_cast<const OfferClientItem*>(u.newItem);
    if (fresh != nullptr && fresh->Status() == OfferStatus::Active) {
      // Still active: the popup is filled again in place, so a changed price, timer or look shows
      // at once.
      Init(*fresh);
    } else if (fresh != nullptr && fresh->Status() == OfferStatus::Expired) {
      // Kept open; only the held state follows (the old one goes with the update).
      _offer = fresh;
    } else {
      // Accepted or gone: the popup goes. It holds the accepted state (the
      // old one goes with the update) and its timer reads it no more.
      if (fresh != nullptr) _offer = fresh;
      mCountdown = false;
      MarkOfferAndClose();
    }
    return;
  }
}

void CustomOfferPopup::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mInventory = nullptr;
  mUpdates = 0;
}

void CustomOfferPopup::Hide(bool close, bool force) {
  // Inventory updates and manager notices are cut off before the base class hides, so neither can
  // reach a popup that is on its way out. The ticks end later, in OnHide.
  Unsubscribe();
  if (mRegistered) {
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->UnregisterReciever(this);
    mRegistered = false;
  }
  ArvBaseWindow::Hide(close, force);
}

void CustomOfferPopup::OnHide() {
  ArvBaseWindow::OnHide();
  if (fxAnimationMachine != nullptr) fxAnimationMachine->Stop();
  UIUpdater::Remove(this);
  mCountdown = false;
  // The offer belongs to the inventory and may be replaced while the popup is hidden, so the
  // pointer is not kept past this point.
  _offer = nullptr;
}

void CustomOfferPopup::OnRelease() {
  ArvBaseWindow::OnRelease();
  _offer = nullptr;
}

// Opens the popup for an offer, or refills it when its window is already up. Returns false when
// the template has no window, there is no window manager, or the window cannot be created.
bool ShowOfferPopup(const OfferClientItem& offer) {
  const std::optional<int32_t> id =
      offer.Template != nullptr ? OffersExtensions::WindowIdOf(offer.Template->TemplateId) : std::nullopt;
  if (!id) {
    Shared::Log::e("Offer {0} has template {1}, which has no window", offer.ItemId.ToString(),
                   offer.Template != nullptr ? int32_t(offer.Template->TemplateId) : -1);
    return false;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return false;
  // Offers whose templates share a window share one popup, so a second such offer takes over the
  // open window and no other popup is closed.
  CustomOfferPopup* w = m->SearchWindow<CustomOfferPopup>(*id);
  if (w == nullptr) {
    // Exclusively: another offer's popup gives way.
    for (int32_t other : {74, 73, 79, 72, 145, 144}) {
      if (other != *id && m->IsOpened(other)) m->Close(other, true);
    }
    w = m->Get<CustomOfferPopup>(*id);
    if (w == nullptr) {
      Shared::Log::e("Window {0} ({1}) cannot be opened", *id, std::string(WindowList::NameOf(*id)));
      return false;
    }
    // Filled before it is opened, so the popup does not appear with empty parts.
    w->Init(offer);
    m->ProcessOpen(w);
    return true;
  }
  w->Init(offer);
  return true;
}

}  // namespace Client::UI
