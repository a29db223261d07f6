// The arena shop: its slots' rows and the window.

#include "client/ui/events/ArenaShared.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"

namespace Client::UI {

using namespace ArenaParts;

// ---- AsyncPvpShopScrollItem

AsyncPvpShopScrollItem::AsyncPvpShopScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{1200.0f, 130.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  itemImage = &UITemplates::Quiet(UITemplates::Image(cell, "item", Vec2{0.07f, 0.5f}, Vec2{110.0f, 110.0f}, UIColors::white));
  itemsCountLabel = &UITemplates::Quiet(UITemplates::Label(cell, "count", Vec2{0.15f, 0.75f}, Vec2{100.0f, 40.0f}, 24));
  itemInfoButton = ArenaRowButton(cell, "info", Vec2{0.25f, 0.5f}, UIColors::gray);
  itemInfoButton->element().sizeDelta = Vec2{70.0f, 70.0f};
  itemInfoButton->onClick = [this] { OnInfoClick(); };
  remainingCountGroup = &UITemplates::Quiet(cell.AddChild("remaining"));
  remainingCountGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{300.0f, 60.0f});
  remainingCountLabel = &UITemplates::Quiet(UITemplates::Label(*remainingCountGroup, "label", Vec2{0.5f, 0.5f}, Vec2{300.0f, 50.0f}, 24));
  soldOutLabel = &UITemplates::Quiet(UITemplates::Label(cell, "soldOut", Vec2{0.5f, 0.5f}, Vec2{300.0f, 50.0f}, 26));
  buyButton = ArenaRowButton(cell, "buy", Vec2{0.85f, 0.5f}, UIColors::buttonGreen);
  // The price on the button: the currency's icon, then its amount.
  priceIconImage = &UITemplates::Quiet(UITemplates::Image(buyButton->element(), "priceIcon", Vec2{0.22f, 0.5f}, Vec2{48.0f, 48.0f}, UIColors::white));
  priceLabel = &UITemplates::Quiet(UITemplates::Label(buyButton->element(), "price", Vec2{0.62f, 0.5f}, Vec2{130.0f, 50.0f}, 28));
  priceLabel->textColor = UIColors::black;
  itemInfoButton->SetCaption(ArenaLocalized("button/info"));
  buyButton->onClick = [this] { OnBuyClick(); };
}

AsyncPvpShopScrollItem::~AsyncPvpShopScrollItem() {
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
}

void AsyncPvpShopScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetVisible(*itemImage, true);
  HelperExtension::SetText(soldOutLabel, ArenaLocalized("window/shop_sold_out"));
}

void AsyncPvpShopScrollItem::OnRelease() {
  _price = nullptr;
  _shopBuildingId = ItemID::Invalid;
  _slotDescriptionId = -1;
  _slotItemId = -1;
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
  WindowResourceHelperExtensions::CancelLoading(*itemImage);
  WindowResourceHelperExtensions::CancelLoading(*priceIconImage);
  HelperExtension::SetVisible(*itemImage, false);
  ArvAbstractScrollItem::OnRelease();
}

void AsyncPvpShopScrollItem::Init(const Shop& shop, const Slot& slot) {
  _shopBuildingId = shop.ItemId;
  _slotDescriptionId = slot.SlotDescId;
  _slotItemId = slot.SlotItemId;
  const auto* description = ArvMeta::ShopBuildingExtensions::GetSlotItemDescription(shop, slot);
  const bool soldOut = slot.RemainingCount < 1;
  buyButton->SetDisable(soldOut);
  lookState = soldOut ? ArenaTags::OnDisalbed : ArenaTags::OnEnabled;
  if (animationMachine != nullptr) animationMachine->PlayByTag(lookState);
  HelperExtension::SetVisible(*soldOutLabel, soldOut);
  const bool hasDrop = slot.DropItems != nullptr && slot.DropItems->DropItems && !slot.DropItems->DropItems->empty() &&
                       slot.DropItems->DropItems->front() != nullptr;
  if (_itemWithCount != nullptr) ArvMeta::ItemWithCountNanoPoolObject::Release(_itemWithCount);
  _itemWithCount = nullptr;
  if (!hasDrop) {
    WindowResourceHelperExtensions::CancelLoading(*itemImage);
    HelperExtension::SetText(itemsCountLabel, "");
  } else {
    const Yal::DropItem& first = *slot.DropItems->DropItems->front();
    _itemWithCount = ArvMeta::ItemWithCountNanoPoolObject::Retain();
    ArvMeta::ItemWithCountNanoPoolObjectExtensions::InitByDropItem(*_itemWithCount, first);
    const auto* d = _itemWithCount->itemDescription;
    if (d != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*itemImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
    }
    const bool equipment = d != nullptr && ArvMeta::ItemsExtensions::IsEquipment(*d);
    HelperExtension::SetVisible(*itemsCountLabel, !equipment);
    if (!equipment) HelperExtension::SetText(itemsCountLabel, std::to_string(first.Count));
  }
  _price = description != nullptr ? description->Price.get() : nullptr;
  const Yal::ItemWithCount* cost =
      _price != nullptr && !_price->Items().empty() ? _price->Items().front().get() : nullptr;
  if (cost != nullptr) {
    HelperExtension::SetPrice(priceLabel, cost->Count, false, false);
    const auto* currency = ArvMeta::ItemsExtensions::TryGetDescription(cost->ItemDescId);
    if (currency != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*priceIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*currency));
    }
    HelperExtension::SetVisible(*priceIconImage, currency != nullptr);
  } else {
    HelperExtension::SetText(priceLabel, std::string());
    HelperExtension::SetVisible(*priceIconImage, false);
  }
  if (soldOut) {
    HelperExtension::SetVisible(*remainingCountGroup, false);
  } else {
    const bool limited = description != nullptr && description->Count > 0;
    HelperExtension::SetVisibleAndInteractable(*remainingCountGroup, limited, false);
    HelperExtension::SetVisible(*remainingCountGroup, limited);
    if (limited) {
      HelperExtension::SetText(remainingCountLabel,
                               ArenaReplace(ArenaLocalized("window/count"), 0, std::to_string(slot.RemainingCount)));
    }
  }
}

void AsyncPvpShopScrollItem::OnInfoClick() {
  if (_itemWithCount == nullptr || _itemWithCount->itemDescription == nullptr) return;
  const auto* d = _itemWithCount->itemDescription;
  if (!ArvMeta::ItemsExtensions::IsEquipment(*d)) {
    BaseTooltipWindow::Show(*_itemWithCount);
  } else if (dynamic_cast<const Yal::EquipmentItemDescription*>(d) != nullptr) {
    BaseTooltipWindow::ShowEquipmentItemDescription(*_itemWithCount, _price, [this] { OnBuyClick(); });
  }
}

void AsyncPvpShopScrollItem::OnBuyClick() {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  if (inventory == nullptr || !_shopBuildingId.IsValid() || _price == nullptr) return;
  if (_itemWithCount != nullptr && _itemWithCount->itemDescription != nullptr &&
      ArvMeta::ItemWithCountExtensions::WillReturnInventoryItem(*_itemWithCount->itemDescription) &&
      !inventory->CanAddItemToInventory(1, true)) {
    return;
  }
  const ItemID shopId = _shopBuildingId;
  const int16_t slotId = _slotDescriptionId;
  const int16_t itemId = _slotItemId;
  ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*_price), [shopId, slotId, itemId] {
    ArvMeta::PlayerInventory* inv = ArenaInventory();
    auto* service = inv != nullptr ? inv->ItemsService().Shop() : nullptr;
    if (service != nullptr) service->Purchase(shopId, slotId, itemId);
  });
}

// ---- AsyncPvpShopWindow

class AsyncPvpShopWindow::Source final : public IArvScrollDataSource<AsyncPvpShopScrollItem> {
 public:
  explicit Source(AsyncPvpShopWindow& w)
      : mWindow(w),
        mPool([this] {
          return std::make_unique<AsyncPvpShopScrollItem>(mWindow.shopScroll->content(), "slot" + std::to_string(mMade++));
        }),
        mProvider(this) {}
  int32_t GetCount() override {
    const Shop* shop = mWindow.CurrentShop();
    return shop != nullptr ? int32_t(shop->Slots.size()) : 0;
  }
  AsyncPvpShopScrollItem* Retain() override { return mPool.Retain(); }
  void Release(AsyncPvpShopScrollItem* item) override { mPool.Release(item); }
  void Refresh(AsyncPvpShopScrollItem& item, int32_t index) override {
    const Shop* shop = mWindow.CurrentShop();
    if (shop == nullptr || index < 0 || size_t(index) >= shop->Slots.size() || shop->Slots[size_t(index)] == nullptr) return;
    item.Init(*shop, *shop->Slots[size_t(index)]);
  }
  ArvScrollDataProvider<AsyncPvpShopScrollItem>& Provider() { return mProvider; }

 private:
  using Shop = AsyncPvpShopWindow::Shop;
  AsyncPvpShopWindow& mWindow;
  MicroPool<AsyncPvpShopScrollItem> mPool;
  ArvScrollDataProvider<AsyncPvpShopScrollItem> mProvider;
  int32_t mMade = 0;
};

AsyncPvpShopWindow::AsyncPvpShopWindow() : ArvBaseWindow("AsyncPvpShopWindow") {
  LayoutBinder layout(*this, "AsyncPvpShopWindow");
  mSource = std::make_unique<Source>(*this);
  rerollTimerGroup = &layout.Element("rerollTimer");
  rerollTimeHeaderLabel = &layout.Element("rerollTimer/header");
  rerollRemainingTimeLabel = &layout.Element("rerollTimer/time");
  shopScroll = &layout.VerticalList("slots");
  shopScroll->dataProvider = &mSource->Provider();
  rerollButton = &LayoutWidgets::PriceButton(*this, layout, "reroll");
  closeButton = &layout.Button("close");
  LayoutWidgets::TopPanel(*this, layout, "top");
  for (int16_t currency : {int16_t(51), int16_t(13)}) {
    if (UIElement* counter = layout.Element("top").Find("currency" + std::to_string(currency))) {
      mTopCurrencies.emplace_back(currency, counter);
    }
  }
}

AsyncPvpShopWindow::~AsyncPvpShopWindow() { UIUpdater::Remove(this); }

const std::vector<AsyncPvpShopScrollItem*>& AsyncPvpShopWindow::Rows() const { return mSource->Provider().Data(); }

void AsyncPvpShopWindow::Init(const Shop& shopBuilding) { _shopBuilding = shopBuilding.ItemId; }

const AsyncPvpShopWindow::Shop* AsyncPvpShopWindow::CurrentShop() const {
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  if (inventory == nullptr || !_shopBuilding.IsValid()) return nullptr;
  Shared::ArvMeta::Items::BuildingItem* building = nullptr;
  if (!inventory->Buildings.TryGetValue(_shopBuilding, building)) return nullptr;
  return dynamic_cast<const Shop*>(building);
}

void AsyncPvpShopWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  rerollButton->onClick = [this] {
    const Shop* shop = CurrentShop();
    if (shop == nullptr || shop->ReRollPrice == nullptr) return;
    ArvMeta::PriceExtensions::IsEnoughAsync(ArvMeta::PriceExtensions::ToValue(*shop->ReRollPrice), [this] {
      const Shop* now = CurrentShop();
      ArvMeta::PlayerInventory* inventory = ArenaInventory();
      auto* service = inventory != nullptr ? inventory->ItemsService().Shop() : nullptr;
      if (service != nullptr && now != nullptr && now->ReRollPrice != nullptr) service->RerollSlots(now->ItemId, *now->ReRollPrice);
    });
  };
}

void AsyncPvpShopWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(rerollTimeHeaderLabel, ArenaLocalized("window/pvp_shop_reroll_in"));
  rerollButton->SetCaption(ArenaLocalized("button/pvp_shop_reroll"));
}

void AsyncPvpShopWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = ArenaInventory();
  mEvents.Hold(inventory, [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    for (const auto& item : items) {
      if (item.itemId != _shopBuilding) continue;
      if (const Shop* shop = CurrentShop()) {
        SetBuilding(*shop);
        shopScroll->RefreshVisible(false);
        if (mSource->Provider().Data().empty()) shopScroll->RefillCells(0, false);
      }
      return;
    }
  });
  if (const Shop* shop = CurrentShop()) SetBuilding(*shop);
  shopScroll->RefillCells(0, false);
}

void AsyncPvpShopWindow::SetBuilding(const Shop& shop) {
  _shopBuilding = shop.ItemId;
  mHasRerollTime = shop.NextRerollTime.has_value();
  HelperExtension::SetVisible(*rerollTimerGroup, mHasRerollTime);
  if (mHasRerollTime) {
    _nextRerollTime = *shop.NextRerollTime;
    UIUpdater::Add(this);
    UIUpdate();
  } else {
    UIUpdater::Remove(this);
  }
  if (shop.ReRollPrice != nullptr) {
    rerollButton->SetValuePrice(ArvMeta::PriceExtensions::ToValue(*shop.ReRollPrice), true);
  }
  // A shop without a reroll price offers no paid reroll: no button that does nothing.
  rerollButton->SetVisible(shop.ReRollPrice != nullptr);
  // The top bar shows the currencies the shop's description names.
  const auto* description = shop.ShopBuildingItemDescription;
  for (const auto& [currency, counter] : mTopCurrencies) {
    const bool named = description != nullptr &&
                       (description->TopPanelCurrencyLeft == currency || description->TopPanelCurrencyRight == currency);
    HelperExtension::SetVisible(*counter, named);
  }
}

void AsyncPvpShopWindow::UIUpdate() {
  if (mHasRerollTime) ArenaCountdown(rerollRemainingTimeLabel, "", "", _nextRerollTime);
}

void AsyncPvpShopWindow::OnHide() {
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AsyncPvpShopWindow::OnRelease() {
  if (const Shop* shop = CurrentShop()) ArvMeta::ShopBuildingExtensions::MarkAsViewed(*shop);
  _shopBuilding = ItemID::Invalid;
  mHasRerollTime = false;
  shopScroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
