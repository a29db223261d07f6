#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MetaRecords.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"


using namespace MetaWalkNames;
namespace {

constexpr int16_t SECOND_SKIN = 73;
constexpr int16_t FIRST_STORE_ITEM = 900;
constexpr int16_t SECOND_STORE_ITEM = 901;
constexpr int32_t HERO_ID = 500;
constexpr int32_t SKIN_ITEM_ID = 800;

std::unique_ptr<Shared::ArvMeta::Items::HeroItem> Hero(std::optional<ItemID> skin) {
  return std::make_unique<Shared::ArvMeta::Items::HeroItem>(ItemID(HERO_ID), HeroTables::HERO, HeroTables::HERO,
                                                            int16_t(1), int16_t(2), std::vector<ItemID>{}, std::nullopt,
                                                            0, skin);
}

std::unique_ptr<Shared::ArvMeta::Items::CurrencyItem> Currency(int32_t itemId, int16_t id, int32_t count) {
  return std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(itemId), id, count, int16_t(1));
}

size_t Sent(const MetaServerDouble& server, const std::string& declaration) {
  return server.RequestCount(declaration);
}

std::string Names(const MetaServerDouble& server) {
  std::string all;
  for (const auto& [name, bytes] : server.Requests()) all += name + " ";
  return all;
}

// Hero 1 with two skins: 72 (POWER +25, ARMOR +1, 9 +1) for 120 hard, and
// 73 (the power bonus +0.5) for 50 soft (its shards) and 20 hard.
std::unique_ptr<Yal::ItemsDataContainer> Content() {
  auto content = HeroTables::Container();
  for (auto& item : content->Items) {
    if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get()); hero != nullptr && hero->Id == HeroTables::HERO) {
      hero->HeroesSkinsDescIds = {HeroTables::SKIN, SECOND_SKIN};
    }
    if (auto* skin = dynamic_cast<Yal::HeroSkinItemDescription*>(item.get()); skin != nullptr) {
      skin->StoreItemId = FIRST_STORE_ITEM;
      skin->SetIcon("skins/first");
    }
  }
  auto second = std::make_unique<Yal::HeroSkinItemDescription>();
  second->Id = SECOND_SKIN;
  second->StoreItemId = SECOND_STORE_ITEM;
  second->SetIcon("skins/second");
  // Its soft part counts as its shards.
  second->ShardItemDescId = HeroTables::SOFT;
  second->RpgParamsChange.push_back(
      std::make_unique<Yal::RpgParam>(Yal::RpgParam::ADDITIONAL_ITEM_POWER_PERCENT, 0.5f));
  content->Items.push_back(std::move(second));
  for (auto& item : content->Items) {
    if (auto* hero = dynamic_cast<Yal::HeroItemDescription*>(item.get()); hero != nullptr && hero->Id == HeroTables::HERO) {
      hero->SetIcon("heroes/one");
    }
  }
  return content;
}

std::unique_ptr<Yal::StoreDataContainer> Store() {
  auto store = std::make_unique<Yal::StoreDataContainer>();
  auto first = std::make_unique<Yal::StoreItemDescription>();
  first->Id = FIRST_STORE_ITEM;
  first->Price = std::make_unique<Yal::Price>();
  first->Price->Add(HeroTables::HARD, 120);
  store->StoreItems.push_back(std::move(first));
  auto second = std::make_unique<Yal::StoreItemDescription>();
  second->Id = SECOND_STORE_ITEM;
  second->Price = std::make_unique<Yal::Price>();
  second->Price->Add(HeroTables::SOFT, 50).Add(HeroTables::HARD, 20);
  store->StoreItems.push_back(std::move(second));
  return store;
}

}  // namespace

// The skins tab against the meta-server double: a skin not owned shows its
// price; buying it asks for approval of the hard currency, the purchase
// reaches the server, and once the server's push brings the skin it stays
// chosen and can be worn; worn, the same button takes it off; leaving the
// tab returns the preview to the skin the hero wears.
TEST(SkinsWalk, BuyWearAndTakeOffASkinAgainstTheMetaServerDouble) {
  Platform::Prefs::Preferences().DeleteKey("NewHeroesSkins");
  ArvMeta::HeroesSkinsExtensions::Forget();
  MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(Content()));
  ASSERT_TRUE(meta.UseStore(Store()));
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  Entries first;
  first.push_back(ItemUpdateContainer::Add(Hero(std::nullopt)));
  first.push_back(ItemUpdateContainer::Add(Currency(600, HeroTables::SOFT, 500)));
  first.push_back(ItemUpdateContainer::Add(Currency(601, HeroTables::HARD, 500)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().Heroes.Count() == 1; }));

  UiRig::Options o;
  o.terms = {{"button/set_skin", "Set skin"}, {"button/reset_skin", "Reset skin"},
             {"window/no_hero_skin_text", "No skins"}, {"window/purchase_approval_title", "Approve"}};
  UiRig ui(o);
  ASSERT_NE(ui.Manager().Open(WindowList::CharacterSelectWindow), nullptr);
  ui.Run(0.2f);
  const std::string skins = "CharacterSelectWindow/panel/skins/";
  EXPECT_FALSE(ui.Visible(skins + "list"));
  EXPECT_EQ(ui.Sprite("CharacterSelectWindow/panel/preview"), "heroes/one");
  // Grade 3's step is free: no shards to count.
  EXPECT_EQ(ui.Text("CharacterSelectWindow/panel/shards/label"), "");
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/skinsTab"));
  ui.Run(0.2f);
  ASSERT_TRUE(ui.Visible(skins + "list"));
  // The hero wears nothing and nothing is chosen: no button.
  EXPECT_FALSE(ui.Visible(skins + "setSkin"));
  EXPECT_FALSE(ui.Visible(skins + "buy"));
  // Cell 0 is skin 72: its three changes as stored; cell 1 is skin 73: its
  // power bonus as the power it adds. Grade 2, level 1: the hero part of
  // POWER is (100 + 10 + 10) + (0 + 5) = 125, the bonus 0.5 makes 187.5;
  // with the skin's 0.5 more the bonus is 1: 250, a gain of 62.5.
  // The cells are pooled: found by the skin's icon.
  auto cellOf = [&](const std::string& icon) {
    for (int32_t i = 0; i < 4; ++i) {
      const std::string cell = skins + "list/content/skin" + std::to_string(i);
      if (ui.Visible(cell) && ui.Sprite(cell + "/icon") == icon) return cell;
    }
    return std::string("<none>");
  };
  auto skinA = [&] { return cellOf("skins/first"); };
  auto skinB = [&] { return cellOf("skins/second"); };
  EXPECT_EQ(ui.Text(skinA() + "/param0/value"), "25");
  EXPECT_EQ(ui.Text(skinA() + "/param1/value"), "1");
  EXPECT_EQ(ui.Text(skinA() + "/param2/value"), "1");
  EXPECT_TRUE(ui.Visible(skinA() + "/notOwned"));
  EXPECT_EQ(ui.Text(skinB() + "/param0/value"), "62");
  EXPECT_FALSE(ui.Visible(skinB() + "/param1"));

  // Choosing skin 72: its one-element price, affordable; the preview wears it.
  ASSERT_TRUE(ui.Tap(skinA()));
  ui.Run(0.2f);
  EXPECT_TRUE(ui.Visible(skinA() + "/selected"));
  EXPECT_TRUE(ui.Visible(skins + "buy"));
  EXPECT_FALSE(ui.Visible(skins + "buy2"));
  EXPECT_EQ(ui.Text(skins + "buy/price0/value"), "120");
  EXPECT_TRUE(ui.Visible(skins + "buyMarker"));
  EXPECT_EQ(ui.Sprite("CharacterSelectWindow/panel/preview"), "skins/first");

  // 120 hard needs the player's approval; then the purchase goes out.
  ASSERT_TRUE(ui.Tap(skins + "buy"));
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::DialogWithPriceWindow)) << ::testing::PrintToString(ui.Stack());
  EXPECT_EQ(Sent(server, "PurchaseItemInStore"), 0u);
  ASSERT_TRUE(ui.Tap("DialogWithPriceWindow/panel/submit"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "PurchaseItemInStore") == 1;
  })) << Names(server);
  Entries bought;
  bought.push_back(ItemUpdateContainer::Add(std::make_unique<Meta::Common::Yal::HeroSkins::HeroSkinClientItem>(
      ItemID(SKIN_ITEM_ID), HeroTables::SKIN, std::nullopt)));
  bought.push_back(ItemUpdateContainer::Update(Currency(601, HeroTables::HARD, 380)));
  ASSERT_TRUE(server.PushItems(0, std::move(bought), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Visible(skinA() + "/notOwned");
  }));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow);
  }));
  ui.Run(0.3f);
  // Bought, it stays chosen: the button now wears it.
  EXPECT_TRUE(ui.Visible(skinA() + "/selected"));
  EXPECT_FALSE(ui.Visible(skins + "buy"));
  ASSERT_TRUE(ui.Visible(skins + "setSkin"));
  EXPECT_EQ(ui.Text(skins + "setSkin/caption"), "Set skin");
  EXPECT_EQ(ui.Sprite("CharacterSelectWindow/panel/preview"), "skins/first");
  ASSERT_TRUE(ui.Tap(skins + "setSkin"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "Heroes.EquipHeroSkin") == 1;
  })) << Names(server);
  Entries worn;
  worn.push_back(ItemUpdateContainer::Update(Hero(ItemID(SKIN_ITEM_ID))));
  worn.push_back(ItemUpdateContainer::Update(std::make_unique<Meta::Common::Yal::HeroSkins::HeroSkinClientItem>(
      ItemID(SKIN_ITEM_ID), HeroTables::SKIN, ItemID(HERO_ID))));
  ASSERT_TRUE(server.PushItems(0, std::move(worn), 1));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return ui.Visible(skinA() + "/equipped");
  }));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow);
  }));
  ui.Run(0.3f);
  // Worn and chosen: the same button takes it off.
  EXPECT_EQ(ui.Text(skins + "setSkin/caption"), "Reset skin");
  ASSERT_TRUE(ui.Tap(skins + "setSkin"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "Heroes.UnEquipSkin") == 1;
  })) << Names(server);
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow);
  }));
  ui.Run(0.3f);

  // Skin 73 costs two currencies: the two-price button, 50 and 20.
  ASSERT_TRUE(ui.Tap(skinB()));
  ui.Run(0.2f);
  EXPECT_TRUE(ui.Visible(skins + "buy2"));
  EXPECT_FALSE(ui.Visible(skins + "buy"));
  EXPECT_EQ(ui.Text(skins + "buy2/price0/value") + " " + ui.Text(skins + "buy2/price1/value"), "50 20");
  EXPECT_EQ(ui.Sprite("CharacterSelectWindow/panel/preview"), "skins/second");
  // Its shards: 500 soft held, 50 needed, shown as at most the need.
  EXPECT_TRUE(ui.Visible(skinB() + "/shards"));
  EXPECT_EQ(ui.Text(skinB() + "/shards/label"), "50/50");
  EXPECT_FALSE(ui.Visible(skinA() + "/shards")) << "an owned skin shows no shards";
  // Bought: the shards are checked, then the whole price (no approval for
  // two elements), and the purchase goes out.
  ASSERT_TRUE(ui.Tap(skins + "buy2"));
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return Sent(server, "PurchaseItemInStore") == 2;
  })) << Names(server);
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow);
  }));
  ui.Run(0.3f);
  // Leaving the tab: the preview wears the hero's skin again (72, as the
  // server has not taken it off).
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/heroTab"));
  ui.Run(0.2f);
  EXPECT_FALSE(ui.Visible(skins + "list"));
  EXPECT_EQ(ui.Sprite("CharacterSelectWindow/panel/preview"), "skins/first");

  // Hero 2 has no skins: its tab refuses and says why.
  std::string other;
  for (int32_t i = 0; i < 4 && other.empty(); ++i) {
    const std::string cell = "CharacterSelectWindow/list/content/hero" + std::to_string(i);
    if (ui.Visible(cell) && ui.Visible(cell + "/curtain")) other = cell;
  }
  ASSERT_FALSE(other.empty());
  ASSERT_TRUE(ui.Tap(other));
  ui.Run(0.2f);
  ASSERT_TRUE(ui.Tap("CharacterSelectWindow/panel/skinsTab"));
  ui.Run(0.2f);
  EXPECT_FALSE(ui.Visible(skins + "list"));
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "No skins");
  MetaProtocol::Shutdown();
}
