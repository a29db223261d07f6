// The store event's offers inside the meta events window against the
// meta-server double: a single display reward goes to the large element and
// several to the small ones; without a bundle the buy-all price is every
// whole unit the player can pay (250 owned at 100 a unit: 200, 2 items), a
// price without a whole unit offers no bulk purchase, and a tap buys.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/events/StoreMetaEventWidget.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/EventScreensHost.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"
#include "testing/meta/MetaKinds.h"

namespace store_meta_event_widget_test {

using namespace Client::UI;
using Shared::ArvMeta::Items::ItemID;
using Shared::ArvMeta::Items::ItemUpdateContainer;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using Element = Yal::StoreGameEventDescription::StoreGameEventElement;

constexpr int32_t STORE_EVENT = 840;
constexpr int16_t COIN = 6;

using EventScreensTest::UnixNow;

std::unique_ptr<Yal::FakeDrop> Shown(int16_t id) {
  auto f = std::make_unique<Yal::FakeDropItem>();
  f->DropItem = std::make_unique<Yal::DropItem>(id, 1);
  return f;
}

std::unique_ptr<Yal::ItemsDataContainer> StoreEventContainer() {
  auto c = MetaTesting::KindsContainer();
  EventScreensTest::NameEvents(*c);
  for (auto& data : c->GameEventDescriptionDatas) {
    auto* store = dynamic_cast<Yal::StoreGameEventDescriptionData*>(data.get());
    if (store == nullptr) continue;
    // One display reward, buy-all by units.
    auto a = std::make_unique<Element>();
    a->Name = "offer/a";
    a->OneStoreItem = 10;
    a->GradientColor1 = 0x11223344u;
    a->GradientColor3 = 0xAABBCCDDu;
    a->FakeDrop.push_back(Shown(COIN));
    // Two display rewards and a bundle the player cannot pay.
    auto b = std::make_unique<Element>();
    b->Name = "offer/b";
    b->OneStoreItem = 10;
    b->ManyStoreItem = 11;
    b->FakeDrop.push_back(Shown(COIN));
    b->FakeDrop.push_back(Shown(COIN));
    // A price of no whole unit: no bulk purchase.
    auto z = std::make_unique<Element>();
    z->Name = "offer/z";
    z->OneStoreItem = 12;
    store->Elements.push_back(std::move(a));
    store->Elements.push_back(std::move(b));
    store->Elements.push_back(std::move(z));
  }
  return c;
}

std::unique_ptr<Yal::StoreItemDescription> StoreItem(int16_t id, int32_t price) {
  auto item = std::make_unique<Yal::StoreItemDescription>();
  item->Id = id;
  item->DropItems = std::make_unique<Yal::DropItems>();
  item->Price = std::make_unique<Yal::Price>();
  item->Price->Add(COIN, price);
  return item;
}

struct Fixture : EventScreensTest::EventScreensHost {
  bool Start() {
    if (!meta.UseDatabase(StoreEventContainer()) || !server.Start()) return false;
    auto store = std::make_unique<Yal::StoreDataContainer>();
    store->StoreItems.push_back(StoreItem(10, 100));
    store->StoreItems.push_back(StoreItem(11, 1000));
    store->StoreItems.push_back(StoreItem(12, 0));
    // What item 12 gives: the contents of an offer that names none.
    auto coins = std::make_unique<Yal::DropItem>();
    coins->ItemDescId = COIN;
    coins->Count = 5;
    store->StoreItems.back()->DropItems->Items.push_back(std::move(coins));
    if (!meta.UseStore(std::move(store))) return false;
    if (!meta.ConnectTo(server)) return false;
    ArvMeta::GameEventsMarks::Forget();
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(841), COIN, 250, int16_t(50))));
    first.push_back(ItemUpdateContainer::Add(
        std::make_unique<Common::StoreGameEventClientItem>(ItemID(STORE_EVENT), int16_t(36), true, 1, UnixNow() + 3600)));
    if (!server.PushItems(0, std::move(first), 1)) return false;
    if (!meta.PumpUntil([&] { return meta.Inventory().GameEvents.Count() == 1; })) return false;
    OpenScreens();
    return true;
  }
};

TEST(StoreMetaEventWidget, OffersShowTheirRewardsAndBulkPricesAndBuy) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  MetaEventsWindow* w = f.OpenEvent(ItemID(STORE_EVENT));
  ASSERT_NE(w, nullptr);
  StoreMetaEventWidget& store = *w->storeMetaEventWidget;
  ASSERT_EQ(store.Shown(), 3);
  EXPECT_TRUE(HelperExtension::IsVisible(*store.canvasGroup));
  const StoreMetaEventScrollItem& a = *store.scrollItems[0];
  const StoreMetaEventScrollItem& b = *store.scrollItems[1];
  const StoreMetaEventScrollItem& z = *store.scrollItems[2];
  // Rewards: one goes large, two go small.
  EXPECT_TRUE(a.OneRewardShown());
  EXPECT_EQ(a.ShownRewards(), 1);
  EXPECT_FALSE(b.OneRewardShown());
  EXPECT_EQ(b.ShownRewards(), 2);
  // An offer that names no contents shows what its store item gives.
  EXPECT_TRUE(z.OneRewardShown());
  EXPECT_EQ(z.ShownRewards(), 1);
  // Colours: the mesh takes the first, the circle the third and its clear form.
  EXPECT_EQ(a.backMesh->color, (Color{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(a.backCircle->color, (Color{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(a.backCircle->circle->color2, (Color{0xAA, 0xBB, 0xCC, 0}));
  // Buy-all: 250 owned at 100 a unit shows 200 and buys 2.
  ASSERT_TRUE(a.BuyAllOffer().has_value());
  EXPECT_EQ(a.BuyAllOffer()->priceCount, 200);
  EXPECT_EQ(a.BuyAllOffer()->units, 2);
  EXPECT_TRUE(HelperExtension::IsVisible(a.buyManyButton->element()));
  EXPECT_TRUE(HelperExtension::IsVisible(*a.buyOneIndicator));
  EXPECT_TRUE(HelperExtension::IsVisible(*a.buyManyIndicator));
  // The bundle of 1000 is out of reach: no mark.
  EXPECT_FALSE(b.BuyAllOffer().has_value());
  EXPECT_FALSE(HelperExtension::IsVisible(*b.buyManyIndicator));
  // No whole unit: no bulk purchase at all.
  EXPECT_FALSE(z.BuyAllOffer().has_value());
  EXPECT_FALSE(HelperExtension::IsVisible(z.buyManyButton->element()));
  // The buttons' texts read on their light green: a contrast of at least
  // 4.5 to 1 between the texts' and the button's relative luminances.
  auto luminance = [](Color c) {
    auto channel = [](uint8_t v) {
      const double x = v / 255.0;
      return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  for (ArvButtonWithPrices* button : {a.buyOneButton, a.buyManyButton}) {
    const double back = luminance(button->element().color);
    for (const UIElement* text : {button->captionLabel, button->priceWidgets[0].priceLabel}) {
      const double fore = luminance(text->textColor);
      EXPECT_GE((std::max(back, fore) + 0.05) / (std::min(back, fore) + 0.05), 4.5) << text->Path();
    }
  }
  // A tap on buy-all sends one purchase.
  ASSERT_TRUE(f.ui->Tap(a.buyManyButton->element().Path()));
  ASSERT_TRUE(f.Pump([&] { return f.server.RequestsNaming("PurchaseItemInStore") == 1; }));
  f.ui->Manager().CloseAll(true);
}

}  // namespace store_meta_event_widget_test
