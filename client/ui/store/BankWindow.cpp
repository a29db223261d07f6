/*
 * Shows the store's shelves as cards, in a tabbed window and in a popup for a single shelf. Both
 * windows gather the available entries, and Refresh binds a card to the entry at its index through
 * BankItem::Init. For free and rewarded-video entries the card's MagicFreeBoxView also listens to
 * the inventory, runs the countdown and gets clicks before a store purchase is tried. The windows
 * hold their own inventory subscriptions from OnShow to OnHide. Cards and lists keep plain
 * pointers to the store's descriptions, which must therefore outlive them.
 */
#include "client/ui/store/BankWindow.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ContainersExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/StoreExtensions.h"
#include "core/NumberText.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/models/BuildingModels.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using Shared::CommonData::ItemType;
using PackState = Shared::ArvMeta::Items::ContainerPackClient::PackState;

namespace {

const Client::CoreLoop::CoreLoopData* BankData() { return Client::CoreLoop::CoreLoopData::Current(); }

// Looked up again at each use and null while there is no core data, so callers test the result.
// Code that subscribes keeps the pointer it subscribed on, to remove the handler from that same
// inventory later.
ArvMeta::PlayerInventory* BankInventory() {
  const Client::CoreLoop::CoreLoopData* data = BankData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

ArvMeta::Items::ContainersSubService* BankContainers() {
  ArvMeta::PlayerInventory* inventory = BankInventory();
  return inventory != nullptr ? inventory->ItemsService().Containers() : nullptr;
}

// The small icon's path, else the icon's, without a copy.
const std::string& SmallIconPath(const Shared::CommonData::ItemBaseDescription& description) {
  // Static, because the function returns a reference: an item with neither icon still yields an
  // empty string that outlives the call.
  static const std::string none;
  const std::optional<std::string>& small = description.SmallIcon();
  if (small && !small->empty()) return *small;
  return description.Icon() ? *description.Icon() : none;
}

// The packed value holds red in the top byte and alpha in the lowest: 0x11223344 gives red 0x11,
// green 0x22, blue 0x33, alpha 0x44.
Platform::Render::Color ToColor(uint32_t rgba) {
  return Platform::Render::Color{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
}

// The new item decides when there is one; the old item is asked only for a removal, where newItem
// is null.
bool IsContainersBuilding(const ArvMeta::UpdatedItem& u) {
  return u.newItem != nullptr ? u.newItem->ItemDescType() == ItemType::ContainersBuildingId
                              : (u.oldItem != nullptr && u.oldItem->ItemDescType() == ItemType::ContainersBuildingId);
}

}  // namespace

// ---- BankItem::MagicFreeBoxView

BankItem::MagicFreeBoxView::~MagicFreeBoxView() {
  // The updater and the inventory both hold this view's address, so both must let go of it before
  // it is destroyed.
  SetCountdown(false);
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
}

void BankItem::MagicFreeBoxView::SetCountdown(bool on) {
  if (on) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

// Ends the binding: no handler, no countdown, and clicks and updates are refused until the next
// Init. The handler is removed while mInventory still points to the inventory it was added to. A
// second call changes nothing more, as mUpdates is 0 by then.
void BankItem::MagicFreeBoxView::Unbind() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
  _nextTime = 0;
  SetCountdown(false);
  mBound = false;
}

// Puts the card into its plain purchase form, with the price button shown and the timer, indicator
// and video button hidden. It leaves the price button's enabled state alone; BankItem::Init sets
// that afterwards for store entries.
void BankItem::MagicFreeBoxView::Reset() {
  HelperExtension::SetVisible(*mItem.timerCanvasGroup, false);
  HelperExtension::SetVisible(*mItem.indicatorCanvasGroup, false);
  SetCountdown(false);
  mItem.priceButton->SetVisible(true);
  mItem.adsButton->SetVisible(false);
  Unbind();
}

// Reads the entry through the card, so the card's description must be set before this call. It
// runs again whenever a card is bound anew, and so has to replace whatever an earlier entry left
// behind.
void BankItem::MagicFreeBoxView::Init(BankItem& item) {
  const Yal::ShelfItemDescription& entry = *item.ShelfItem();
  auto subscribe = [this] {
    // A card can be bound again without a release in between. Dropping the old handler first keeps
    // it at one, where a second would run every update twice.
    if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
    mUpdates = 0;
    mInventory = BankInventory();
    if (mInventory != nullptr) {
      mUpdates = mInventory->InventoryWasUpdated.Add(
          [this](const std::vector<ArvMeta::UpdatedItem>& items) { OnInventoryUpdated(items); });
    }
    // Set even when there is no inventory: the view still takes the click, and OnBuyButtonClick
    // makes its own checks for the data it needs.
    mBound = true;
  };
  switch (entry.Type()) {
    case Yal::ShelfItemDescription::Types::Free: {
      mItem.priceButton->SetCaption(HelperExtension::Localize("button/free"));
      // A free entry has a caption and no amount. FitCaption comes after the widgets are hidden,
      // so that it works on the button as it will be shown.
      for (ArvButtonWithPrices::PriceWidget& widget : mItem.priceButton->priceWidgets) widget.SetPriceVisible(false);
      mItem.priceButton->FitCaption();
      mItem.priceButton->SetVisible(true);
      mItem.adsButton->SetVisible(false);
      HelperExtension::SetText(mItem.timerTextLabel, HelperExtension::Localize("window/bank_timer"));
      subscribe();
      // The handler reports later changes only, so the present state is applied once by hand.
      const ArvMeta::PlayerInventory* inventory = BankInventory();
      UpdateMagicFreeBoxContainer(inventory != nullptr ? inventory->ContainersBuildingItem : nullptr);
      break;
    }
    case Yal::ShelfItemDescription::Types::Ads:
      mItem.priceButton->SetCaption(HelperExtension::Localize("button/free"));
      for (ArvButtonWithPrices::PriceWidget& widget : mItem.priceButton->priceWidgets) widget.SetPriceVisible(false);
      mItem.priceButton->FitCaption();
      mItem.adsButton->SetCaption(HelperExtension::Localize("button/watch_rewarded_video"));
      HelperExtension::SetText(mItem.timerTextLabel, HelperExtension::Localize("window/timer_available_in"));
      subscribe();
      UpdateAdsShelfItem();
      break;
    case Yal::ShelfItemDescription::Types::Store:
    case Yal::ShelfItemDescription::Types::StoreWithList:
      Reset();
      break;
    default:
      Shared::Log::e("BankItem.MagicFreeBoxView.Init() Unexpected type={0}", int32_t(entry.Type()));
      break;
  }
}

// Turns the pack's state into the card's look. WaitingForCollect enables the button and stops the
// clock; Generating disables it and counts down to the next collect time.
void BankItem::MagicFreeBoxView::UpdateMagicFreeBoxContainer(const ArvMeta::Inventory::ContainersBuildingItem* building) {
  const StoreExtensions::FreeShelfItem* free =
      mItem.ShelfItem() != nullptr ? StoreExtensions::AsFree(*mItem.ShelfItem()) : nullptr;
  // OnInventoryUpdated passes the building on without looking at the entry's type, so a video card
  // comes here too and leaves at this test.
  if (free == nullptr || building == nullptr) return;
  const auto* pack = ArvMeta::ContainersExtensions::GetContainersPackClient(*building, free->FreeContainerPackId);
  if (pack == nullptr) return;
  switch (pack->State) {
    case PackState::WaitingForCollect:
      _nextTime = 0;
      SetCountdown(false);
      HelperExtension::SetVisible(*mItem.timerCanvasGroup, false);
      mItem.priceButton->SetEnable(true);
      HelperExtension::SetVisible(*mItem.indicatorCanvasGroup, StoreExtensions::IsNeedToShowIndicator(*free));
      break;
    case PackState::Generating:
      // With no collect time the target is 0.
      _nextTime = pack->NextCollectTime.value_or(0);
      SetCountdown(true);
      // Written at once, before the timer is shown, so that the label does not hold a recycled
      // card's old time until the next UIUpdate.
      WriteTimer();
      HelperExtension::SetVisible(*mItem.timerCanvasGroup, true);
      mItem.priceButton->SetEnable(false);
      HelperExtension::SetVisible(*mItem.indicatorCanvasGroup, false);
      break;
    case PackState::Idle:
      break;
  }
}

// Chooses among three looks. A box that is not ready and has a next update time shows a disabled
// price button under a countdown; a ready box shows the enabled price button, captioned as free; a
// box neither ready nor waiting shows the video button.
void BankItem::MagicFreeBoxView::UpdateAdsShelfItem() {
  const StoreExtensions::AdsShelfItem* ads =
      mItem.ShelfItem() != nullptr ? StoreExtensions::AsAds(*mItem.ShelfItem()) : nullptr;
  if (ads == nullptr) return;
  const auto* stepped = StoreExtensions::TryGetSteppedContainerItem(*ads);
  if (stepped == nullptr) {
    Shared::Log::e("BankItem.MagicFreeBoxView.UpdateAdsShelfItem() ContainerItem(id={0}) not found!",
                   ads->SteppedContainerId);
    return;
  }
  if (stepped->NextUpdateTime.has_value() && !stepped->ReadyToOpen) {
    _nextTime = *stepped->NextUpdateTime;
    SetCountdown(true);
    WriteTimer();
    HelperExtension::SetVisible(*mItem.timerCanvasGroup, true);
    // The button stays visible while disabled, as a click on it then brings up the "not ready"
    // message set in BankItem's constructor.
    mItem.priceButton->SetEnable(false);
    mItem.priceButton->SetVisible(true);
    mItem.adsButton->SetVisible(false);
    HelperExtension::SetVisible(*mItem.indicatorCanvasGroup, false);
    return;
  }
  _nextTime = 0;
  SetCountdown(false);
  HelperExtension::SetVisible(*mItem.timerCanvasGroup, false);
  mItem.priceButton->SetEnable(true);
  // Exactly one of the two buttons is shown: ReadyToOpen picks the price button to open the box,
  // otherwise the video button.
  mItem.priceButton->SetVisible(stepped->ReadyToOpen);
  mItem.adsButton->SetVisible(!stepped->ReadyToOpen);
  HelperExtension::SetVisible(*mItem.indicatorCanvasGroup, StoreExtensions::IsNeedToShowIndicator(*ads));
}

void BankItem::MagicFreeBoxView::WriteTimer() {
  const Client::CoreLoop::CoreLoopData* data = BankData();
  Shared::SystemTimeSpan left = Shared::SystemTimeSpan::Zero();
  if (data != nullptr) left = const_cast<Client::CoreLoop::CoreLoopData*>(data)->ServerTime().GetRemainingTime(_nextTime);
  // The time left turns negative once _nextTime has passed. It is held at zero, so the label stops
  // there until an inventory update or a new Init changes the card.
  if (left < Shared::SystemTimeSpan::Zero()) left = Shared::SystemTimeSpan::Zero();
  TimerLabel label(mItem.timerValueLabel);
  label.SetTextWithTest(left, true);
}

// Only the text moves with the clock. Reaching zero does not enable the button; that waits for the
// inventory to report the new state.
void BankItem::MagicFreeBoxView::UIUpdate() { WriteTimer(); }

// Handles a batch of changes for the bound entry. A video card looks for its own container by
// description id, and a building change goes to the free-pack update. Removed items have no new
// item and are skipped.
void BankItem::MagicFreeBoxView::OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items) {
  if (!mBound || mItem.ShelfItem() == nullptr) return;
  const StoreExtensions::AdsShelfItem* ads = StoreExtensions::AsAds(*mItem.ShelfItem());
  bool videoChanged = false;
  for (const ArvMeta::UpdatedItem& u : items) {
    const ArvMeta::Inventory::Item* fresh = u.newItem;
    if (fresh == nullptr) continue;
    if (ads != nullptr && fresh->ItemDescType() == ItemType::SteppedContainerId &&
        fresh->DescId == ads->SteppedContainerId) {
      const auto* stepped = dynamic_cast<const ArvMeta::Inventory::SteppedContainerClientItem*>(fresh);
      if (stepped != nullptr && stepped->ReadyToOpen) {
        // A watched video filled the box: open it without a click.
        if (auto* containers = BankContainers()) containers->OpenSteppedContainer(stepped->ItemId);
      } else {
        // Only noted here, so that several changes to the box in one batch redraw the card once,
        // after the loop, from the inventory's current item.
        videoChanged = true;
      }
    } else if (fresh->ItemDescType() == ItemType::ContainersBuildingId) {
      UpdateMagicFreeBoxContainer(dynamic_cast<const ArvMeta::Inventory::ContainersBuildingItem*>(fresh));
    }
  }
  if (videoChanged) UpdateAdsShelfItem();
}

// Returns true when the click has been dealt with. On false, BankItem::OnBuyButtonClick goes on to
// look for a store item to buy.
bool BankItem::MagicFreeBoxView::OnBuyButtonClick() {
  if (!mBound || mItem.ShelfItem() == nullptr) return false;
  const Yal::ShelfItemDescription& entry = *mItem.ShelfItem();
  if (const StoreExtensions::AdsShelfItem* ads = StoreExtensions::AsAds(entry)) {
    const auto* stepped = StoreExtensions::TryGetSteppedContainerItem(*ads);
    if (stepped != nullptr) {
      if (stepped->ReadyToOpen) {
        if (auto* containers = BankContainers()) containers->OpenSteppedContainer(stepped->ItemId);
      } else {
        // The box is not ready, so a click asks for a video. Nothing is opened here afterwards:
        // once the video has filled the box, the change arrives as an inventory update and
        // OnInventoryUpdated opens it.
        Client::Hooks::RewardedVideoContext context;
        context.PlacementIndex = 0;
        context.BuildingItemId = stepped->ItemId;
        auto& show = RewardsPopup::RewardedVideo();
        if (show) {
          show(context, {});
        } else {
          Shared::Log::e("No rewarded video for placement {0}", context.PlacementIndex);
        }
      }
      // Also true when no video could be shown or no container service was there: the entry was
      // recognised, so the purchase path must not follow.
      return true;
    }
    Shared::Log::e("BankItem.MagicFreeBoxView.OnBuyButtonClick() steppedContainers is null for ShelfItem='{0}'",
                   entry.Name);
    return false;
  }
  if (const StoreExtensions::FreeShelfItem* free = StoreExtensions::AsFree(entry)) {
    ArvMeta::PlayerInventory* inventory = BankInventory();
    const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
    const auto* pack = building != nullptr
                           ? ArvMeta::ContainersExtensions::GetContainersPackClient(*building, free->FreeContainerPackId)
                           : nullptr;
    // Without a building or a pack there is nothing to collect, and the click is handed back as
    // not dealt with.
    if (pack == nullptr) return false;
    auto* containers = BankContainers();
    if (containers == nullptr) return false;
    BankItem* item = &mItem;
    containers->CollectPack(building->ItemId, free->FreeContainerPackId,
                            [item](const Shared::ArvMeta::ItemsDropData* drop) {
                              // A null drop shows nothing; otherwise the collected pack takes the
                              // same route as a bought item.
                              if (drop != nullptr) item->OnBoxWasOpenedWithAdditionals(*drop);
                            });
    return true;
  }
  Shared::Log::e("BankItem.MagicFreeBoxView.OnBuyButtonClick() Unexpected type={0}", int32_t(entry.Type()));
  return false;
}

// ---- BankItem

const std::string& BankTexts::Of(const std::string& term) {
  auto it = mTexts.find(term);
  if (it == mTexts.end()) it = mTexts.emplace(term, HelperExtension::Localize(term)).first;
  return it->second;
}

// Builds the card's elements from the StoreEntry layout and wires the buttons; no entry is bound
// yet, and the click handlers return early until Init sets one. `texts` may be null, in which case
// Init localizes directly.
BankItem::BankItem(UIElement& content, const std::string& name, ArvBaseWindow& window, BankTexts* texts)
    : ArvAbstractScrollItem(content, name, SIZE), magicFreeBoxView(*this), mTexts(texts) {
  UIElement& cell = RectTransform();
  WindowLayouts::BuildPart("StoreEntry", cell, mMachines);
  LayoutBinder layout(window, cell, "StoreEntry", mMachines);
  mainBackGradientImage = &layout.Element("back");
  mainBackMesh = &layout.Element("mesh");
  mainBackCircle = &layout.Element("circle");
  iconImage = &layout.Element("icon");
  titleLabel = &layout.Element("title");
  bonusLabel = &layout.Element("bonus");
  shieldCanvasGroup = &layout.Element("shield");
  shieldLabel = &layout.Element("shield/text");
  shieldIconImage = &layout.Element("shield/icon");
  itemDropImage = &layout.Element("drop");
  itemDropCount = &layout.Element("dropCount");
  timerCanvasGroup = &layout.Element("timer");
  timerTextLabel = &layout.Element("timer/text");
  timerValueLabel = &layout.Element("timer/value");
  indicatorCanvasGroup = &layout.Element("indicator");
  priceButton = &LayoutWidgets::PriceButton(window, layout, "price");
  adsButton = &layout.Button("ads");
  infoButton = &layout.Button("info");
  HelperExtension::SetVisible(*timerCanvasGroup, false);
  HelperExtension::SetVisible(*indicatorCanvasGroup, false);
  adsButton->SetVisible(false);
  infoButton->onClick = [this] { OnInfoButtonClick(); };
  // The price and video buttons share one handler, since the view decides from the entry and the
  // box's state what a click does.
  priceButton->onClick = [this] { OnBuyButtonClick(); };
  priceButton->onClickDisabled = [] { InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/shelf_timer_not_ready")); };
  adsButton->onClick = [this] { OnBuyButtonClick(); };
}

// Binds the card to an entry, which is kept by address and not copied. Cards are recycled, so
// optional parts such as bonus, shield, count and info are switched off as well as on.
void BankItem::Init(const Yal::ShelfItemDescription& entry) {
  _shelfItemDescription = &entry;
  if (mTexts != nullptr) {
    HelperExtension::SetText(titleLabel, mTexts->Of(entry.Name));
  } else {
    HelperExtension::SetText(titleLabel, HelperExtension::Localize(entry.Name));
  }
  HelperExtension::SetVisible(*bonusLabel, entry.ShowBonus);
  if (entry.ShowBonus) {
    // The value goes into argument 0 of the localized bonus text, so the text has to carry that
    // placeholder for the number to appear.
    HelperExtension::SetText(bonusLabel, Client::Hooks::ReplaceArgument(HelperExtension::Localize(entry.BonusText), 0,
                                                                        Shared::Numeric::ToGeneral(entry.BonusValue)));
  }
  HelperExtension::SetVisible(*shieldCanvasGroup, entry.ShowShield);
  if (entry.ShowShield) {
    shieldCanvasGroup->color = ToColor(entry.ShieldColor);
    if (mTexts != nullptr) {
      HelperExtension::SetText(shieldLabel, mTexts->Of(entry.ShieldText));
    } else {
      HelperExtension::SetText(shieldLabel, HelperExtension::Localize(entry.ShieldText));
    }
    shieldLabel->textColor = ToColor(entry.ShieldTextColor);
    WindowResourceHelperExtensions::LoadSprite(*shieldIconImage, entry.ShieldIcon);
  }
  WindowResourceHelperExtensions::LoadSprite(*iconImage, entry.Icon);
  const StoreExtensions::StoreItem* store = StoreExtensions::GetStoreItemDescription(entry);
  if (store != nullptr) {
    priceButton->SetCaption("");
    // Each entry of the price in a widget of its own (the card has one per
    // entry of its dearest item); the widgets left over are hidden, so that
    // a recycled card never shows another item's amount.
    const Yal::ValuePrice price = store->Price != nullptr ? Yal::ValuePrice(*store->Price) : Yal::ValuePrice();
    const int32_t entries = ArvMeta::PriceExtensions::CountElements(price);
    for (size_t i = 0; i < priceButton->priceWidgets.size(); ++i) {
      ArvButtonWithPrices::PriceWidget& widget = priceButton->priceWidgets[i];
      // For a price of two entries on a button with three widgets, widgets 0 and 1 are filled and
      // widget 2 is hidden.
      const bool shown = int32_t(i) < entries;
      if (shown) widget.SetValuePrice(ArvMeta::PriceExtensions::TryGetElement(price, int32_t(i)), false);
      widget.SetPriceVisible(shown);
    }
    priceButton->FitCaption();
  }
  const Shared::CommonData::ItemBaseDescription* drop = nullptr;
  int32_t count = 0;
  if (StoreExtensions::GetDrop(entry, drop, count)) {
    WindowResourceHelperExtensions::LoadSprite(*itemDropImage, SmallIconPath(*drop));
  } else {
    // An entry without a drop has no picture to load, and a load begun for the card's previous
    // entry must not finish into this one.
    WindowResourceHelperExtensions::CancelLoading(*itemDropImage);
  }
  // The number is shown from 1 upwards; a count of 0, which is also the value when there is no
  // drop, hides the label.
  HelperExtension::SetVisible(*itemDropCount, count >= 1);
  if (count >= 1) HelperExtension::SetText(itemDropCount, std::to_string(count));
  mainBackGradientImage->color = ToColor(entry.BackColor);
  mainBackMesh->color = ToColor(entry.BackColor);
  mainBackCircle->color = ToColor(entry.BackColor2);
  infoButton->SetVisible(entry.ShowInfo);
  magicFreeBoxView.Init(*this);
  // The card may last have shown a running countdown, which disables this button, and Reset does
  // not enable it again.
  if (store != nullptr) priceButton->SetEnable(true);
}

// The view gets the first chance. The purchase follows only when the view is unbound, as it is for
// store entries, or hands the click back, and only if the entry has a store item.
void BankItem::OnBuyButtonClick() {
  if (_shelfItemDescription == nullptr) return;
  if (magicFreeBoxView.IsBound() && magicFreeBoxView.OnBuyButtonClick()) return;
  const StoreExtensions::StoreItem* store = StoreExtensions::GetStoreItemDescription(*_shelfItemDescription);
  if (store == nullptr) return;
  StoreExtensions::TryPurchase(
      *store, 1, [this](const Shared::ArvMeta::ItemsDropData& drop) { OnBoxWasOpenedWithAdditionals(drop); },
      [](const NewProtocol::IRequestFail* fail) { ArvMeta::ItemsExtensions::OnErrorResponse(fail); });
}

void BankItem::OnInfoButtonClick() {
  if (_shelfItemDescription == nullptr) return;
  // An entry with a list opens its contents in a window; should the cast fail, it falls through to
  // the plain title and text below.
  if (_shelfItemDescription->Type() == Yal::ShelfItemDescription::Types::StoreWithList) {
    if (const auto* list = dynamic_cast<const Yal::StoreShelfItemWithListDescription*>(_shelfItemDescription)) {
      ItemContentWindow::Open(*list);
      return;
    }
  }
  BasePopupWindow::ShowAlert(HelperExtension::Localize(_shelfItemDescription->InfoTitle),
                             HelperExtension::Localize(_shelfItemDescription->InfoText),
                             HelperExtension::Localize("button/ok"));
}

// Shared end of a purchase and of a free pack. The answer can arrive after the card was released,
// when the description is null: the rewards are then still shown, but without the box animation.
void BankItem::OnBoxWasOpenedWithAdditionals(const Shared::ArvMeta::ItemsDropData& drop) {
  const Yal::ShelfItemDescription* entry = _shelfItemDescription;
  BoxWindows::ShowAdditionalDrops(drop);
  if (entry != nullptr && entry->ShowAnimation) {
    OpenBoxWindow::Show(entry->AnimationIcon, drop, WindowList::OpenBooster);
  } else {
    ArvMeta::ItemWithCountExtensions::ShowRewards(&drop, {});
  }
  ArvMeta::ItemsExtensions::OnSuccessResponse();
}

void BankItem::OnRelease() {
  // Unbinding comes first, so that no inventory update or clock tick reaches the view while the
  // card is being emptied.
  magicFreeBoxView.Unbind();
  _shelfItemDescription = nullptr;
  ArvAbstractScrollItem::OnRelease();
  // Loads still under way are cancelled, so that a late picture does not land on a card that is
  // waiting for its next entry.
  WindowResourceHelperExtensions::CancelLoading(*itemDropImage);
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  WindowResourceHelperExtensions::CancelLoading(*shieldIconImage);
}

// ---- BankWindow

bool BankWindow::ShelfItemsComparer::operator()(const Yal::ShelfItemDescription* a,
                                                const Yal::ShelfItemDescription* b) const {
  // Lower Order first, then Name. Entries alike in both compare as equal, so a caller that needs a
  // fixed order must break the tie itself.
  if (a->Order != b->Order) return a->Order < b->Order;
  return a->Name < b->Name;
}

BankWindow::BankWindow()
    : ArvBaseWindow("BankWindow"),
      mPool([this] {
        // Reads `scroll` when it is called, and the constructor's body sets that later, so the
        // pool must not make a card before then. mMade gives each card a name of its own.
        return std::make_unique<BankItem>(scroll->content(), "item" + std::to_string(mMade++), *this, &mTexts);
      }),
      mProvider(this) {
  LayoutBinder layout(*this, "BankWindow");
  // Makes TABS + 1 buttons, so that a tab's number is also its index in tabButtons.
  for (int32_t t = 0; t <= TABS; ++t) tabButtons.push_back(&layout.Button("tabs/tab" + std::to_string(t)));
  // Tab 0 names no shelf: it stays hidden.
  HelperExtension::SetVisible(tabButtons[0]->element(), false);
  softIndicatorCanvasGroup = &layout.Element("tabs/tab1/indicator");
  boxesIndicatorCanvasGroup = &layout.Element("tabs/tab2/indicator");
  tabsButtonsGroup = std::make_unique<ArvButtonsGroup>(tabButtons);
  scroll = &layout.HorizontalList("list");
  scroll->dataProvider = &mProvider;
  closeButton = &layout.Button("close");
  LayoutWidgets::TopPanel(*this, layout, "top");
}

BankWindow::~BankWindow() { Unsubscribe(); }

void BankWindow::Awake() {
  ArvBaseWindow::Awake();
  // Attached before ForceSelect at the end of Awake, so that the handler is in place for whatever
  // selection follows.
  tabsButtonsGroup->selectedIndexWasChanged.Add([this](int32_t tab) { OnTabChange(tab); });
  closeButton->onClick = [this] { OnCloseClick(); };
  for (int32_t t = 1; t <= TABS; ++t) {
    const Yal::ShelfDescription* shelf = ShelfOfTab(t);
    tabButtons[size_t(t)]->SetCaption(shelf != nullptr ? HelperExtension::Localize(shelf->Name) : std::string());
    // A tab whose shelf the store lacks is no tab.
    HelperExtension::SetVisible(tabButtons[size_t(t)]->element(), shelf != nullptr);
    tabButtons[size_t(t)]->element().activeSelf = shelf != nullptr;
  }
  // The row closes up over the tabs that are no tabs.
  if (UIElement* row = tabButtons[0]->element().parent()) row->RebuildLayout();
  // An index of 0 stands for the hidden button, so the first real tab is selected in its place.
  if (tabsButtonsGroup->SelectedIndex() == 0) tabsButtonsGroup->ForceSelect(1, true, false);
}

const Yal::ShelfDescription* BankWindow::ShelfOfTab(int32_t tab) const {
  // Guards the index into SHELF_OF_TAB; tab 0 and numbers above TABS have no shelf.
  if (tab < 1 || tab > TABS) return nullptr;
  const Client::CoreLoop::CoreLoopData* data = BankData();
  const Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  if (store == nullptr) return nullptr;
  const Yal::ShelfDescription* const* found = store->Shelfs.TryGet(SHELF_OF_TAB[size_t(tab)]);
  // TryGet gives a pointer to the stored pointer, so a missing shelf and a null one both come out
  // as null.
  return found != nullptr ? *found : nullptr;
}

// Rebuilds the list for a tab. A tab without a shelf leaves it empty, and the scroll is still
// refilled, so the former tab's cards do not stay.
void BankWindow::OnTabChange(int32_t tab) {
  _shelfItems.clear();
  mSorting.clear();
  if (const Yal::ShelfDescription* shelf = ShelfOfTab(tab)) {
    for (const auto& entry : shelf->ShelfItems) {
      // Each entry is stored with its place on the shelf, counted over the available ones only.
      if (entry != nullptr && StoreExtensions::IsAvailable(*entry)) mSorting.emplace_back(entry.get(), mSorting.size());
    }
  }
  // std::sort may swap equal elements, so the stored place settles ties. Entries with Order 1 "b",
  // Order 1 "a" and Order 0 "c" come out as c, a, b; two with the same Order and Name keep their
  // shelf order.
  std::sort(mSorting.begin(), mSorting.end(), [](const auto& a, const auto& b) {
    if (ShelfItemsComparer{}(a.first, b.first)) return true;
    if (ShelfItemsComparer{}(b.first, a.first)) return false;
    return a.second < b.second;
  });
  for (const auto& [entry, place] : mSorting) _shelfItems.push_back(entry);
  // Refresh reads _shelfItems by index, so the list has to be complete before the scroll is
  // refilled.
  scroll->RefillCells(0, true);
  const char* label = tab == 1 ? "Soft" : tab == 2 ? "Boxes" : tab == 4 ? "RealmBoosters" : "";
  Client::Hooks::CommonStatistic().WindowOpened("BankWindow", label);
}

// Looks through the whole shelf and not just the cards on screen, so a tab that is not selected
// can show its mark as well. The first entry that asks for it is enough.
void BankWindow::RefreshBoosterIndicator(int32_t tab, UIElement& indicator) {
  bool show = false;
  if (const Yal::ShelfDescription* shelf = ShelfOfTab(tab)) {
    for (const auto& entry : shelf->ShelfItems) {
      if (entry != nullptr && StoreExtensions::IsNeedToShowIndicator(*entry)) {
        show = true;
        break;
      }
    }
  }
  HelperExtension::SetVisible(indicator, show);
}

BankItem* BankWindow::FindItem(const Yal::ShelfItemDescription& entry) {
  for (BankItem* item : mProvider.Data()) {
    // Compared by address, so the caller must pass the store's own description object and not a
    // copy. The result is null when none of the provider's cards is bound to it.
    if (item->ShelfItem() == &entry) return item;
  }
  return nullptr;
}

void BankWindow::ForceSelectTab(int32_t tab) {
  if (tab < 1 || tab > TABS) tab = 1;
  tabsButtonsGroup->ForceSelect(tab, true, true);
}

void BankWindow::Refresh(BankItem& item, int32_t index) {
  // An index outside the list leaves the card as it is. This matters after OnHide, which empties
  // the list while cards may still exist.
  if (index < 0 || size_t(index) >= _shelfItems.size()) return;
  item.Init(*_shelfItems[size_t(index)]);
}

void BankWindow::OnShow() {
  ArvBaseWindow::OnShow();
  const Client::CoreLoop::CoreLoopData* data = BankData();
  const Yal::ItemsDescriptions* items = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (topPanel != nullptr && items != nullptr) {
    if (const Yal::Windows::WindowDescription* const* d = items->Windows.TryGet(WindowList::BankWindow)) {
      if (*d != nullptr) HelperExtension::SetText(topPanel->headerLabel, HelperExtension::Localize((*d)->title));
    }
  }
  // Called directly because OnHide cleared the list and the selected tab may be the same as
  // before, so no change of tab can be relied on to fill it. It also reports the window as opened
  // at each show.
  OnTabChange(SelectedTabIndex());
  // Removes a handler left from an earlier show before mInventory is overwritten; two shows in a
  // row still leave one subscription.
  Unsubscribe();
  mInventory = BankInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->InventoryWasUpdated.Add(
        [this](const std::vector<ArvMeta::UpdatedItem>& updated) { OnInventoryUpdated(updated); });
  }
  RefreshBoosterIndicator(2, *boxesIndicatorCanvasGroup);
  RefreshBoosterIndicator(1, *softIndicatorCanvasGroup);
}

// Sorts a batch into two kinds of work. A containers building change refreshes the indicators
// only, as the cards follow it through their own subscriptions; a change flagged as an event also
// binds the visible cards again. Both run at most once per batch.
void BankWindow::OnInventoryUpdated(const std::vector<ArvMeta::UpdatedItem>& items) {
  bool indicators = false;
  bool rebind = false;
  for (const ArvMeta::UpdatedItem& u : items) {
    const bool building = IsContainersBuilding(u);
    if (building || u.isEvent) indicators = true;
    if (!building && u.isEvent) rebind = true;
  }
  if (indicators) {
    RefreshBoosterIndicator(2, *boxesIndicatorCanvasGroup);
    RefreshBoosterIndicator(1, *softIndicatorCanvasGroup);
  }
  if (rebind) scroll->RefreshVisible(false);
}

void BankWindow::Unsubscribe() {
  // An id of 0 means there is no subscription, which makes repeated calls harmless, including the
  // one from the destructor after OnHide.
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BankWindow::OnHide() {
  Unsubscribe();
  _shelfItems.clear();
  ArvBaseWindow::OnHide();
}

void BankWindow::OnRelease() {
  // The cells go first, while the texts they draw on are still there.
  scroll->ClearCells();
  mTexts.Clear();
  ArvBaseWindow::OnRelease();
}

// ---- BankPopup

BankPopup::BankPopup()
    : ArvBaseWindow("BankPopup"),
      mPool([this] {
        return std::make_unique<BankItem>(scroll->content(), "item" + std::to_string(mMade++), *this, &mTexts);
      }),
      mProvider(this) {
  LayoutBinder layout(*this, "BankPopup");
  titleLabel = &layout.Element("panel/title");
  subtitleLabel = &layout.Element("panel/subtitle");
  scroll = &layout.HorizontalList("panel/list");
  scroll->dataProvider = &mProvider;
  closeButton = &layout.Button("panel/close");
}

BankPopup::~BankPopup() { Unsubscribe(); }

void BankPopup::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
}

// Accepts only entries that name a shelf; for other kinds it logs the problem and closes the
// popup.
void BankPopup::ShowWhereToFindEntry(const Yal::WhereToFindItem& entry) {
  if (const auto* onShelf = dynamic_cast<const Yal::WhereToFindItemOnShelf*>(&entry)) {
    InitWithWhereToFindItemOnShelf(*onShelf);
  } else {
    Shared::Log::e("BankPopup takes shelf entries only");
    OnCloseClick();
  }
}

// Loads a shelf's available entries in the shelf's own order, without the sorting BankWindow does.
// A shelf that is missing or has nothing available closes the popup, so it does not stay open
// empty.
void BankPopup::InitWithWhereToFindItemOnShelf(const Yal::WhereToFindItemOnShelf& entry) {
  HelperExtension::SetText(titleLabel, HelperExtension::Localize(entry.Title));
  HelperExtension::SetText(subtitleLabel, "");
  _elementsData.clear();
  const Client::CoreLoop::CoreLoopData* data = BankData();
  const Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  const Yal::ShelfDescription* const* shelf = store != nullptr ? store->Shelfs.TryGet(entry.Shelf) : nullptr;
  if (shelf != nullptr && *shelf != nullptr) {
    for (const auto& e : (*shelf)->ShelfItems) {
      if (e != nullptr && StoreExtensions::IsAvailable(*e)) _elementsData.push_back(ElementData{e.get(), true});
    }
  }
  if (_elementsData.empty()) {
    OnCloseClick();
    return;
  }
  scroll->RefillCells(0, true);
}

void BankPopup::RefreshElementsData() {
  // The index moves on only when nothing was erased. With A, B, C and B no longer available,
  // erasing index 1 brings C to index 1, where it is checked next.
  for (size_t i = 0; i < _elementsData.size();) {
    if (!StoreExtensions::IsAvailable(*_elementsData[i].shelfItemDescription)) {
      _elementsData.erase(_elementsData.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  if (_elementsData.empty()) {
    OnCloseClick();
    return;
  }
  // Entries are only ever dropped here: one that becomes available later appears after the popup
  // is initialised again.
  scroll->RefreshVisible(false);
}

void BankPopup::Refresh(BankItem& item, int32_t index) {
  if (index < 0 || size_t(index) >= _elementsData.size()) return;
  item.Init(*_elementsData[size_t(index)].shelfItemDescription);
}

void BankPopup::OnShow() {
  ArvBaseWindow::OnShow();
  Unsubscribe();
  mInventory = BankInventory();
  if (mInventory != nullptr) {
    mUpdates = mInventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& updated) {
      for (const ArvMeta::UpdatedItem& u : updated) {
        const ArvMeta::Inventory::Item* item = u.newItem != nullptr ? u.newItem : u.oldItem;
        // Events and currency can change what is available. A removed item is judged by its old
        // form, as it has no new one.
        if (u.isEvent || (item != nullptr && item->ItemDescType() == ItemType::CurrencyId)) {
          RefreshElementsData();
          // One match is enough, since RefreshElementsData checks the whole list.
          return;
        }
      }
    });
  }
  // The list may have been loaded before the popup was shown, or kept through a hide, so it is
  // checked again. An empty list is left out, because RefreshElementsData would close the popup.
  if (!_elementsData.empty()) RefreshElementsData();
}

void BankPopup::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->InventoryWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

// Unlike BankWindow, the popup keeps its list when hidden; OnRelease is where it is dropped.
void BankPopup::OnHide() {
  Unsubscribe();
  ArvBaseWindow::OnHide();
}

void BankPopup::OnRelease() {
  _elementsData.clear();
  scroll->ClearCells();
  mTexts.Clear();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
