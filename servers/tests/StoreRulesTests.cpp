// The store and the shops of the offline meta server over the sample
// content: a store purchase takes its price from content/StoreDb.xml times
// the count and gives its drop; one the player cannot afford, an unknown
// store item, a bad count or a skin owned already change nothing; the black
// market (content/ItemsDb.xml, shop 422, stage 0) sells its slots' goods at
// their offers' prices until the counted one is sold out, while the
// uncounted one sells on; goods past their time are drawn again when the
// player connects; a shop without a reroll price refuses a forced reroll;
// the welcome offer is bought once, for its price.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/time/UnixTime.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/ShopModels.h"
#include "servers/tests/GameRig.h"

namespace {

using Game = ServersTesting::GameRig;
using Shared::Meta::Common::Shop::ShopBuildingClient;

// content/ItemsDb.xml: coins, gems, the mender's shards and the dust.
constexpr int16_t COINS = 13;
constexpr int16_t GEMS = 51;
constexpr int16_t MENDER_SHARDS = 23;
constexpr int16_t WARDEN_SHARDS = 21;
constexpr int16_t DUST = 57;
constexpr int16_t BLADE = 201;
constexpr int16_t MENDER_FESTIVE = 603;
constexpr int16_t BLACK_MARKET = 422;

std::optional<Servers::Meta::RuleReply> Buy(Game& g, int16_t storeItem, int32_t count) {
  Shared::ArvMeta::Store::PurchaseItemInStoreRequest request(storeItem, count);
  return g.Ask("PurchaseItemInStore", request);
}

TEST(StoreRules, AStorePurchaseTakesThePriceTimesTheCountAndGivesTheDrop) {
  struct Case {
    const char* what;
    int16_t storeItem;
    int32_t count;
    int32_t coins;
    int64_t coinsAfter;
    int64_t shardsGiven;
  };
  // Store item 6: 10 warden shards for 800 coins.
  const Case cases[] = {{"one", 6, 1, 1000, 200, 10}, {"three", 6, 3, 2400, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Testing::TempFolder dir;
    Game g(dir);
    g.SetCurrency(COINS, c.coins);
    const int64_t shards = g.Held(WARDEN_SHARDS);
    const auto reply = Buy(g, c.storeItem, c.count);
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
    EXPECT_EQ(g.Held(COINS), c.coinsAfter);
    EXPECT_EQ(g.Held(WARDEN_SHARDS), shards + c.shardsGiven);
    const auto* drop = dynamic_cast<const Shared::ArvMeta::ItemsDropData*>(reply->Answer.get());
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->Items.size(), 1u);
    EXPECT_EQ(drop->Items[0].Count, c.shardsGiven);
    const auto* given = dynamic_cast<const Shared::ArvMeta::Items::HeroShardItem*>(g.State().Find(drop->Items[0].ItemId));
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->HeroItemDescId, 1);
  }
}

TEST(StoreRules, ASkinIsBoughtOnceForGemsAndShards) {
  Testing::TempFolder dir;
  Game g(dir);
  // Store item 3: the festive mender for 200 gems and 10 of the mender's shards.
  g.SetCurrency(GEMS, 450);
  Shared::ArvMeta::Store::PurchaseItemInStoreRequest shards(8, 1);
  g.SetCurrency(COINS, 1000);
  ASSERT_TRUE(g.Ask("PurchaseItemInStore", shards)->Failure.empty());
  ASSERT_EQ(g.Held(MENDER_SHARDS), 10);
  const auto reply = Buy(g, 3, 1);
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
  EXPECT_EQ(g.Held(GEMS), 250);
  EXPECT_EQ(g.Held(MENDER_SHARDS), 0);
  const auto* drop = dynamic_cast<const Shared::ArvMeta::ItemsDropData*>(reply->Answer.get());
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(drop->Items.size(), 1u);
  const Shared::ArvMeta::Items::Item* skin = g.State().Find(drop->Items[0].ItemId);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->DescId, MENDER_FESTIVE);
  // A second one is refused before anything is paid (the gems would still do).
  g.SetCurrency(MENDER_SHARDS, 10);
  const auto again = Buy(g, 3, 1);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->Failure.find("owns"), std::string::npos) << again->Failure;
  EXPECT_EQ(g.Held(GEMS), 250);
}

TEST(StoreRules, ARefusedStorePurchaseChangesNothing) {
  struct Case {
    const char* what;
    int16_t storeItem;
    int32_t count;
    const char* failure;
  };
  // 1000 coins: store item 6 costs 800 a time, so two are 1600.
  const Case cases[] = {{"unaffordable", 6, 2, "not enough"},
                        {"unknown", 99, 1, "no store item 99"},
                        {"no count", 6, 0, "outside 1 to"},
                        {"negative count", 6, -5, "outside 1 to"},
                        {"too many", 4, 1'000'000, "outside 1 to"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Testing::TempFolder dir;
    Game g(dir);
    g.SetCurrency(COINS, 1000);
    g.Keep();
    const std::string before = g.Kept();
    const auto reply = Buy(g, c.storeItem, c.count);
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->Failure.find(c.failure), std::string::npos) << reply->Failure;
    EXPECT_EQ(g.Kept(), before);
    EXPECT_EQ(g.Held(COINS), 1000);
  }
  // A request of another model is refused, not taken for a purchase.
  Testing::TempFolder dir;
  Game g(dir);
  Shared::ArvMeta::EmptyRequest wrong;
  const auto reply = g.Ask("PurchaseItemInStore", wrong);
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->Failure.empty());
}

ShopBuildingClient& BlackMarket(Game& g) {
  for (auto& entry : g.State().Items) {
    if (auto* shop = dynamic_cast<ShopBuildingClient*>(entry->Item.get()); shop != nullptr && shop->DescId == BLACK_MARKET) {
      return *shop;
    }
  }
  ADD_FAILURE() << "no black market";
  static ShopBuildingClient none;
  return none;
}

const Shared::Meta::Common::Shop::ShopBuildingSlotClient* SlotOf(ShopBuildingClient& shop, int16_t slot) {
  for (const auto& s : shop.Slots) {
    if (s != nullptr && s->SlotDescId == slot) return s.get();
  }
  return nullptr;
}

std::optional<Servers::Meta::RuleReply> BuyInShop(Game& g, int16_t slot, int16_t offer) {
  Shared::Meta::Common::Shop::PurchaseItemInShopRequest request(BlackMarket(g).ItemId, slot, offer);
  return g.Ask("AsyncPvpArena.PurchaseItemInShop", request);
}

TEST(StoreRules, TheBlackMarketSellsItsGoodsUntilTheCountedOneIsSoldOut) {
  Testing::TempFolder dir;
  Game g(dir);
  // Slot 1: 30 dust for 200 coins, three times; slot 2: the warden's
  // blade for 500 coins, without limit.
  g.SetCurrency(COINS, 2000);
  const int64_t dust = g.Held(DUST);
  ASSERT_NE(SlotOf(BlackMarket(g), 1), nullptr);
  EXPECT_EQ(SlotOf(BlackMarket(g), 1)->RemainingCount, 3);
  for (int32_t i = 1; i <= 3; ++i) {
    const auto reply = BuyInShop(g, 1, 11);
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
    EXPECT_EQ(g.Held(COINS), 2000 - 200 * i);
    EXPECT_EQ(g.Held(DUST), dust + 30 * i);
    EXPECT_EQ(SlotOf(BlackMarket(g), 1)->RemainingCount, 3 - i);
  }
  g.Keep();
  const std::string before = g.Kept();
  const auto soldOut = BuyInShop(g, 1, 11);
  ASSERT_TRUE(soldOut.has_value());
  EXPECT_NE(soldOut->Failure.find("sold out"), std::string::npos) << soldOut->Failure;
  EXPECT_EQ(g.Kept(), before);

  const auto blades = [&g] {
    return std::count_if(g.State().Items.begin(), g.State().Items.end(),
                         [](const auto& e) { return e->Item != nullptr && e->Item->DescId == BLADE; });
  };
  const auto bladesBefore = blades();
  const int32_t remaining = SlotOf(BlackMarket(g), 2)->RemainingCount;
  for (int32_t i = 1; i <= 2; ++i) {
    const auto reply = BuyInShop(g, 2, 21);
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
    const auto* drop = dynamic_cast<const Shared::ArvMeta::ItemsDropData*>(reply->Answer.get());
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->Items.size(), 1u);
    const auto* blade = dynamic_cast<const Shared::ArvMeta::Items::WeaponItem*>(g.State().Find(drop->Items[0].ItemId));
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->Level(), 1);
    EXPECT_FALSE(blade->EquippedOnHeroItemId.IsValid());
  }
  EXPECT_EQ(blades(), bladesBefore + 2);
  EXPECT_EQ(g.Held(COINS), 2000 - 600 - 1000);
  EXPECT_EQ(SlotOf(BlackMarket(g), 2)->RemainingCount, remaining);
  // 400 coins left: a third blade is too dear.
  EXPECT_NE(BuyInShop(g, 2, 21)->Failure.find("not enough"), std::string::npos);
  // An offer the slot does not hold, a shop the player does not own.
  EXPECT_NE(BuyInShop(g, 2, 11)->Failure.find("offers no item 11 in slot 2"), std::string::npos);
  Shared::Meta::Common::Shop::PurchaseItemInShopRequest stranger(Shared::ArvMeta::Items::ItemID::DeserializeFrom(99999), 1, 11);
  EXPECT_NE(g.Ask("AsyncPvpArena.PurchaseItemInShop", stranger)->Failure.find("no shop"), std::string::npos);
  EXPECT_EQ(g.Held(COINS), 400);
}

TEST(StoreRules, GoodsPastTheirTimeAreDrawnAgainWhenThePlayerConnects) {
  Testing::TempFolder dir;
  Game g(dir);
  g.SetCurrency(COINS, 1000);
  ASSERT_TRUE(BuyInShop(g, 1, 11)->Failure.empty());
  ASSERT_EQ(SlotOf(BlackMarket(g), 1)->RemainingCount, 2);
  const int64_t now = Shared::UnixTime::DateTimeToUnixTime(Shared::DateTime::UtcNow());
  BlackMarket(g).NextRerollTime = int32_t(now - 1);
  g.Keep();
  g.game.OnPlayerConnected(*g.session);
  // Stage 0 redraws every 720 minutes; its one offer per slot comes back whole.
  ShopBuildingClient& shop = BlackMarket(g);
  ASSERT_NE(SlotOf(shop, 1), nullptr);
  EXPECT_EQ(SlotOf(shop, 1)->RemainingCount, 3);
  EXPECT_EQ(SlotOf(shop, 1)->SlotItemId, 11);
  ASSERT_TRUE(shop.NextRerollTime.has_value());
  EXPECT_GE(*shop.NextRerollTime, now + 720 * 60);
  EXPECT_LE(*shop.NextRerollTime, now + 720 * 60 + 60);
  EXPECT_EQ(shop.RerollCount, 0);
  // The black market names no reroll price: a forced reroll is refused.
  Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest reroll(shop.ItemId, nullptr);
  const auto refused = g.Ask("AsyncPvpArena.ForceRerollShopSlots", reroll);
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->Failure.find("no paid reroll"), std::string::npos) << refused->Failure;
}

}  // namespace

// The fresh player's welcome offer (the sample inventory): 1000 gems for
// 200 coins. Accepted with the coins held, its price goes, its gems come
// and it is Accepted, so a second acceptance is refused; without enough
// coins, or for an offer the player does not have, nothing changes.
TEST(StoreRules, AnOfferIsBoughtOnceForItsFirstStagesPrice) {
  using Shared::Meta::Common::Offers::OfferAcceptRequest;
  using Shared::Meta::Common::Offers::OfferClientItem;
  struct Case {
    const char* what;
    int32_t coins;
    bool known;
    bool accepted;
  };
  const Case cases[] = {{"the price held", 250, true, true},
                        {"a coin short", 199, true, false},
                        {"another player's offer", 250, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Testing::TempFolder dir;
    Game g(dir);
    g.SetCurrency(COINS, c.coins);
    const int64_t gems = g.Held(GEMS);
    auto* offer = g.State().FindFirst<OfferClientItem>();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->IsActive());
    OfferAcceptRequest request(c.known ? offer->ItemId : Shared::ArvMeta::Items::ItemID(99999));
    const auto reply = g.Ask("AcceptOffer", request);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->Failure.empty(), c.accepted) << reply->Failure;
    EXPECT_EQ(g.Held(COINS), c.accepted ? c.coins - 200 : c.coins);
    EXPECT_EQ(g.Held(GEMS), c.accepted ? gems + 1000 : gems);
    EXPECT_EQ(offer->IsActive(), !c.accepted);
    if (!c.accepted) continue;
    const auto again = g.Ask("AcceptOffer", request);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->Failure.empty());
    EXPECT_EQ(g.Held(COINS), c.coins - 200);
    EXPECT_EQ(g.Held(GEMS), gems + 1000);
  }
}
