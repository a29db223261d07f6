/*
 * Shows a store event's offers as up to three cards and turns clicks on them into purchases.
 * Refresh finds the selected event's store data, binds a card per element through OnRetain and
 * Init, and releases the cards left over. Init fills in texts, rewards and prices and works out
 * the bulk offer, which the buy-many click reads back later. Purchases go through Buy, whose
 * answer may arrive after the card was released, so a life token decides where the reward is
 * shown. Cards keep a plain pointer to their element, so the event data must outlive the binding.
 */
#include "client/ui/events/StoreMetaEventWidget.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/StorePurchase.h"
#include "client/ui/events/RewardProgressBarPopup.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UIMeshes.h"
#include "client/ui/framework/UITemplates.h"
#include "log/Log.h"
#include "meta/items/StoreDescriptions.h"

namespace Client::UI {

using Shared::ArvMeta::Items::ItemID;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;

namespace {

ArvMeta::PlayerInventory* StoreEventInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Looks an id up in the current store descriptions. Gives null when there is no core loop data, no
// store table, no such id or a null entry under it, so callers have to check before reading a
// price or a drop.
const Yal::StoreItemDescription* StoreEventItem(int16_t id) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const Yal::StoreDescriptions* store = data != nullptr ? data->StoreDescriptions() : nullptr;
  if (store == nullptr) return nullptr;
  const Yal::StoreItemDescription* const* found = store->StoreItems.TryGet(id);
  return found != nullptr ? *found : nullptr;
}

// Builds a button with a caption and one currency icon with its price, and registers it with the
// window. The button's own element doubles as its canvas group, so what the widget does to the
// group applies to the whole button. There is one price widget, hence room for a single currency.
ArvButtonWithPrices& PriceButton(ArvBaseWindow& window, UIElement& parent, const char* name, Vec2 anchor) {
  UIElement& e = UITemplates::Image(parent, name, anchor, Vec2{240.0f, 80.0f}, UIColors::buttonGreen);
  e.raycastTarget = true;
  e.sprite = "UI/button";
  // Dark text on the light green, as on every green button.
  UIElement& caption = UITemplates::Quiet(UITemplates::Label(e, "caption", Vec2{0.5f, 0.3f}, Vec2{230.0f, 36.0f}, 22));
  caption.textColor = UIColors::black;
  auto& b = window.AddWidget<ArvButtonWithPrices>(e);
  b.captionLabel = &caption;
  b.canvasGroup = &e;
  ArvButtonWithPrices::PriceWidget w;
  w.currencyImage = &UITemplates::Quiet(UITemplates::Image(e, "currency", Vec2{0.3f, 0.75f}, Vec2{30.0f, 30.0f}, UIColors::white));
  w.priceLabel = &UITemplates::Quiet(UITemplates::Label(e, "price", Vec2{0.6f, 0.75f}, Vec2{140.0f, 30.0f}, 22));
  w.priceLabel->textColor = UIColors::black;
  b.priceWidgets.push_back(w);
  return b;
}

}  // namespace

// ---- StoreMetaEventScrollItem

StoreMetaEventScrollItem::StoreMetaEventScrollItem(ArvBaseWindow& window, UIElement& parent, const std::string& name)
    : ArvAbstractScrollItem(parent, name, Vec2{290.0f, 600.0f}) {
  UIElement& cell = RectTransform();
  backMesh = &UITemplates::Quiet(UITemplates::Image(cell, "backMesh", Vec2{0.5f, 0.5f}, Vec2{290.0f, 600.0f}, UIColors::white));
  backImage = &UITemplates::Quiet(UITemplates::Image(cell, "back", Vec2{0.5f, 0.5f}, Vec2{280.0f, 590.0f}, UIColors::white));
  backCircle = &UITemplates::Quiet(UITemplates::Image(cell, "circle", Vec2{0.5f, 0.3f}, Vec2{220.0f, 220.0f}, UIColors::white));
  backCircle->circle = std::make_unique<UICircle>();
  backCircle->circle->useSecondColor = true;
  iconImage = &UITemplates::Quiet(UITemplates::Image(cell, "icon", Vec2{0.5f, 0.3f}, Vec2{180.0f, 180.0f}, UIColors::white));
  titleLabel = &UITemplates::Quiet(UITemplates::Label(cell, "title", Vec2{0.5f, 0.06f}, Vec2{270.0f, 40.0f}, 24));
  infoButton = &UITemplates::Button(window, cell, "info", Vec2{0.9f, 0.06f}, UIColors::white);
  infoButton->element().sizeDelta = Vec2{40.0f, 40.0f};
  infoButton->element().sprite = "UI/info";
  rewardLabel = &UITemplates::Quiet(UITemplates::Label(cell, "rewardLabel", Vec2{0.5f, 0.52f}, Vec2{270.0f, 30.0f}, 20));
  UIElement& one = cell.AddChild("oneReward");
  // Between the contents' title and the buy button.
  one.SetFixed(Vec2{0.5f, 0.63f}, Vec2{90.0f, 90.0f});
  // Reward cells start out released; Init retains just the ones it fills.
  oneRewardElement = std::make_unique<RewardElement>(one, "cell");
  oneRewardElement->OnRelease();
  // The slots sit at 0.2, 0.5 and 0.8 of the card's width. A step of 0.3 on a card 290 wide is 87,
  // which leaves 7 between slots of 80; a fourth slot would land at 1.1, off the card.
  for (int32_t i = 0; i < REWARDS; ++i) {
    UIElement& slot = cell.AddChild("reward" + std::to_string(i));
    slot.SetFixed(Vec2{0.2f + 0.3f * float(i), 0.64f}, Vec2{80.0f, 80.0f});
    rewardElements.push_back(std::make_unique<RewardElement>(slot, "cell"));
    rewardElements.back()->OnRelease();
  }
  buyOneButton = &PriceButton(window, cell, "buyOne", Vec2{0.5f, 0.78f});
  buyOneIndicator = &UITemplates::Quiet(
      UITemplates::Image(buyOneButton->element(), "indicator", Vec2{0.95f, 0.1f}, Vec2{24.0f, 24.0f}, UIColors::yellow));
  buyManyButton = &PriceButton(window, cell, "buyMany", Vec2{0.5f, 0.92f});
  buyManyIndicator = &UITemplates::Quiet(
      UITemplates::Image(buyManyButton->element(), "indicator", Vec2{0.95f, 0.1f}, Vec2{24.0f, 24.0f}, UIColors::yellow));
  // The handlers hold a bare `this`, so the card must stay alive and at the same address while its
  // buttons can be clicked. The widget keeps its cards behind unique_ptr, so growing the vector
  // does not move them.
  infoButton->onClick = [this] { OnInfoClick(); };
  buyOneButton->onClick = [this] { OnBuyOneClick(); };
  buyManyButton->onClick = [this] { OnBuyManyClick(); };
  HelperExtension::SetVisible(cell, false);
}

StoreMetaEventScrollItem::~StoreMetaEventScrollItem() = default;

// Shows the indicator only while the player can pay the price. The check runs on a copy made of
// the non-null entries and gets false as its second argument, since this is a mere query;
// OnBuyManyClick passes true when it wants the alert.
void StoreMetaEventScrollItem::RefreshIndicators(const Yal::Price& price, UIElement& canvasGroup) {
  Yal::Price copy;
  for (const auto& e : price.Items()) {
    if (e != nullptr) copy.Add(e->ItemDescId, e->Count);
  }
  HelperExtension::SetVisibleAndInteractable(canvasGroup, ArvMeta::PriceExtensions::IsEnoughSync(copy, false), false);
}

void StoreMetaEventScrollItem::Init(const Element& element) {
  // Made only if absent: binding again without a release keeps the token, so a purchase still in
  // flight reports back to this card.
  if (!mLife) mLife = std::make_shared<int32_t>(0);
  HelperExtension::SetVisible(RectTransform(), true);
  _storeGameEventElement = &element;
  HelperExtension::SetText(titleLabel, HelperExtension::Localize(element.Name));
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/container_content_list_header"));
  // The contents the element names, else what its store item gives.
  const Yal::StoreItemDescription* given = StoreEventItem(element.OneStoreItem);
  // A list on the element itself wins over the store item's drop. With neither, drop is null and
  // listed is 0, so fill is never called.
  const Yal::DropItems* drop = element.FakeDrop.empty() && given != nullptr ? given->DropItems.get() : nullptr;
  const size_t listed = drop != nullptr ? drop->Items.size() : element.FakeDrop.size();
  // Tells whether the cell was filled. A null entry leaves its cell released and is not counted,
  // and later rewards do not move up into the gap.
  auto fill = [&](RewardElement& cell, size_t i) {
    if (drop != nullptr) {
      if (drop->Items[i] == nullptr) return false;
      cell.OnRetain();
      cell.Init(*drop->Items[i]);
      return true;
    }
    if (element.FakeDrop[i] == nullptr) return false;
    cell.OnRetain();
    cell.Init(*element.FakeDrop[i]);
    return true;
  };
  // Rewards beyond the cells are cut off: five listed with three cells gives n = 3. Only a list of
  // exactly one entry gives n = 1 and with it the large cell.
  const size_t n = std::min(rewardElements.size(), listed);
  mShownRewards = 0;
  mOneShown = false;
  oneRewardElement->OnRelease();
  for (auto& r : rewardElements) r->OnRelease();
  if (n == 1) {
    mOneShown = fill(*oneRewardElement, 0);
    mShownRewards = mOneShown ? 1 : 0;
  } else {
    for (size_t i = 0; i < n; ++i) {
      if (fill(*rewardElements[i], i)) ++mShownRewards;
    }
  }
  backMesh->color = FromPacked(element.GradientColor1);
  backImage->color = FromPacked(element.GradientColor2);
  const Color third = FromPacked(element.GradientColor3);
  backCircle->color = third;
  // Same colour with zero alpha, so the circle fades out without shifting in hue.
  backCircle->circle->color2 = Color{third.r, third.g, third.b, 0};
  WindowResourceHelperExtensions::LoadSprite(*iconImage, element.Icon);
  // Buy one.
  buyOneButton->SetCaption(HelperExtension::Localize("button/buy_single"));
  const Yal::StoreItemDescription* one = StoreEventItem(element.OneStoreItem);
  Yal::Price onePrice;
  if (one != nullptr && one->Price != nullptr) {
    for (const auto& e : one->Price->Items()) {
      if (e != nullptr) onePrice.Add(e->ItemDescId, e->Count);
    }
  }
  buyOneButton->SetPrice(onePrice, true);
  RefreshIndicators(onePrice, *buyOneIndicator);
  // Buy many: the bundle, or everything affordable in whole units.
  mOffer.reset();
  const Yal::StoreItemDescription* many = element.ManyStoreItem ? StoreEventItem(*element.ManyStoreItem) : nullptr;
  // A bundle is a store item of its own with its own price, so the method ends in this branch and
  // mOffer stays empty.
  if (element.ManyStoreItem.has_value()) {
    Yal::Price manyPrice;
    if (many != nullptr && many->Price != nullptr) {
      for (const auto& e : many->Price->Items()) {
        if (e != nullptr) manyPrice.Add(e->ItemDescId, e->Count);
      }
    }
    buyManyButton->SetPrice(manyPrice, true);
    buyManyButton->SetCaption(HelperExtension::Localize("button/buy_many"));
    RefreshIndicators(manyPrice, *buyManyIndicator);
    buyManyButton->SetVisible(true);
    return;
  }
  ArvMeta::PlayerInventory* inventory = StoreEventInventory();
  // Only the first entry of the single price decides which item's stock is counted. Without an
  // inventory the stock is taken as 0.
  const int16_t unitItem = !onePrice.Items().empty() && onePrice.Items()[0] != nullptr ? onePrice.Items()[0]->ItemDescId : 0;
  const int32_t owned = inventory != nullptr ? inventory->GetItemsCount(unitItem, 0) : 0;
  mOffer = StoreBuyAllOffer::From(one != nullptr ? one->Price.get() : nullptr, owned);
  // A price without elements or without a whole unit offers no bulk purchase.
  buyManyButton->SetVisible(mOffer.has_value());
  if (!mOffer) {
    // Hidden by hand, because RefreshIndicators is not reached on this path and the card may have
    // shown the indicator for an earlier offer.
    HelperExtension::SetVisibleAndInteractable(*buyManyIndicator, false, false);
    return;
  }
  Yal::Price allPrice;
  allPrice.Add(mOffer->itemDescId, mOffer->priceCount);
  buyManyButton->SetPrice(allPrice, true);
  buyManyButton->SetCaption(HelperExtension::Localize("button/buy_all"));
  RefreshIndicators(allPrice, *buyManyIndicator);
}

void StoreMetaEventScrollItem::OnInfoClick() {
  if (_storeGameEventElement == nullptr) return;
  BasePopupWindow::ShowAlert(HelperExtension::Localize(_storeGameEventElement->Name),
                             HelperExtension::Localize(_storeGameEventElement->Description),
                             HelperExtension::Localize("button/ok"));
}

void StoreMetaEventScrollItem::OnBuyOneClick() {
  if (_storeGameEventElement != nullptr) Buy(_storeGameEventElement->OneStoreItem, 1);
}

// Follows the same split as Init: a bundle is bought once under its own id, while buy-all orders
// the single item mOffer->units times. The units are those Init worked out, so the order matches
// the price on the button even if the stock has changed since.
void StoreMetaEventScrollItem::OnBuyManyClick() {
  if (_storeGameEventElement == nullptr) return;
  if (_storeGameEventElement->ManyStoreItem.has_value()) {
    Buy(*_storeGameEventElement->ManyStoreItem, 1);
    return;
  }
  const Yal::StoreItemDescription* one = StoreEventItem(_storeGameEventElement->OneStoreItem);
  if (one == nullptr || one->Price == nullptr || !mOffer) return;
  // With less than one whole unit nothing is sent; the check is called for its alert alone and its
  // result is ignored.
  if (mOffer->units < 1) {
    // The not-enough alert of the one-item price.
    Yal::Price copy;
    for (const auto& e : one->Price->Items()) {
      if (e != nullptr) copy.Add(e->ItemDescId, e->Count);
    }
    ArvMeta::PriceExtensions::IsEnoughSync(copy, true);
    return;
  }
  Buy(_storeGameEventElement->OneStoreItem, mOffer->units);
}

void StoreMetaEventScrollItem::Buy(int16_t storeItemId, int32_t count) {
  const Yal::StoreItemDescription* item = StoreEventItem(storeItemId);
  if (item == nullptr) return;
  // Held weakly, so a pending purchase does not keep the token alive. mLife is the only strong
  // reference, and it goes away in OnRelease or with the card itself.
  std::weak_ptr<int32_t> life = mLife;
  ArvMeta::StorePurchase::TryPurchase(
      *item, count,
      [this, life](const Shared::ArvMeta::ItemsDropData& drop) {
        // Expiry has to be tested first: once the token is gone `this` may be a destroyed card,
        // and no member may be read. The reward is still shown, through the general rewards
        // window. A card released and bound again has a new token, so an old purchase does not
        // open with the new offer's box icon.
        if (life.expired() || _storeGameEventElement == nullptr) {
          ArvMeta::ItemsExtensions::OnCompleteResponseShowRewards(&drop);
          return;
        }
        OnBuySuccess(drop);
      },
      [](const NewProtocol::IRequestFail* fail) { ArvMeta::ItemsExtensions::OnErrorResponse(fail); });
}

// Needs a bound card, as the element's box icon is read without a check; the callback in Buy has
// made sure of that. With no box opener installed, the rewards window shows the drop and the
// method ends before OnSuccessResponse.
void StoreMetaEventScrollItem::OnBuySuccess(const Shared::ArvMeta::ItemsDropData& reward) {
  if (RewardProgressBarPopup::OpenBox()) {
    RewardProgressBarPopup::OpenBox()(_storeGameEventElement->OpenBoxIcon, reward);
  } else {
    ArvMeta::ItemsExtensions::OnCompleteResponseShowRewards(&reward);
    return;
  }
  ArvMeta::ItemsExtensions::OnSuccessResponse();
}

// Undoes Init, and also runs on cards that were never bound, since ReleaseScrollItems calls it on
// each unused one. Dropping mLife is what cuts this card off from purchases in flight.
void StoreMetaEventScrollItem::OnRelease() {
  _storeGameEventElement = nullptr;
  mLife.reset();
  mOffer.reset();
  // An icon still loading for the old offer must not turn up on the card after it is reused.
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  oneRewardElement->OnRelease();
  for (auto& r : rewardElements) r->OnRelease();
  mShownRewards = 0;
  mOneShown = false;
  HelperExtension::SetVisible(RectTransform(), false);
  ArvAbstractScrollItem::OnRelease();
}

// ---- StoreMetaEventWidget

StoreMetaEventWidget::StoreMetaEventWidget(ArvBaseWindow& window, UIElement& parent) {
  canvasGroup = &parent.AddChild("store");
  canvasGroup->SetFixed(Vec2{0.5f, 0.62f}, Vec2{920.0f, 620.0f});
  canvasGroup->AddCanvasGroup();
  // Centres at 0.17, 0.50 and 0.83 of a parent 920 wide lie 303.6 apart, which leaves 13.6 between
  // cards of 290.
  for (int32_t i = 0; i < ENTRIES; ++i) {
    scrollItems.push_back(std::make_unique<StoreMetaEventScrollItem>(window, *canvasGroup, "offer" + std::to_string(i)));
    scrollItems.back()->RectTransform().SetFixed(Vec2{0.17f + 0.33f * float(i), 0.5f}, Vec2{290.0f, 600.0f});
  }
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, false, false);
}

// Rebinds the cards to the selected event. Without an inventory, with an invalid id or with an
// event that is not a store event, store stays null and k stays 0, which hides the group and
// releases every card.
void StoreMetaEventWidget::Refresh(ItemID selectedEventId) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  Common::GameEventClientItem* item = nullptr;
  const Yal::StoreGameEventDescriptionData* store = nullptr;
  if (inventory != nullptr && selectedEventId.IsValid() && inventory->GameEvents.TryGetValue(selectedEventId, item) &&
      item != nullptr) {
    if (const auto* typed = dynamic_cast<const Common::StoreGameEventClientItem*>(item)) {
      const auto* description = typed->gameEventDescription;
      store = description != nullptr ? dynamic_cast<const Yal::StoreGameEventDescriptionData*>(description->Data()) : nullptr;
    }
  }
  int32_t k = 0;
  if (store != nullptr) {
    // Two elements and three cards give k = 2: cards 0 and 1 are up for binding and card 2 is
    // released at the end. Of five elements only the first three are used.
    k = int32_t(std::min(store->Elements.size(), scrollItems.size()));
    for (int32_t i = 0; i < k; ++i) {
      StoreMetaEventScrollItem& entry = *scrollItems[size_t(i)];
      if (store->Elements[size_t(i)] == nullptr) continue;
      entry.OnRetain();
      entry.Init(*store->Elements[size_t(i)]);
    }
  }
  mShown = k;
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, k > 0, k > 0);
  ReleaseScrollItems(k);
}

void StoreMetaEventWidget::ReleaseScrollItems(int32_t startIndex) {
  // A negative start is raised to 0; converted as it is, -1 would become a huge size_t and nothing
  // would be released.
  for (size_t i = size_t(std::max(startIndex, 0)); i < scrollItems.size(); ++i) scrollItems[i]->OnRelease();
}

// Puts the widget back to its hidden state with no card bound; a later Refresh can fill it again.
void StoreMetaEventWidget::OnWindowRelease() {
  ReleaseScrollItems(0);
  mShown = 0;
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, false, false);
}

}  // namespace Client::UI
