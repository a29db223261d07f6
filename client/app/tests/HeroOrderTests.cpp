// The orders of hero lists: owned heroes by stars, cached power, Order and
// id; every hero of the game owned first, then the same keys (power only
// between owned heroes) and one empty entry at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "client/app/inventory/HeroItemsComparer.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using namespace ArvMeta::Inventory;
using Testing::App::HeroTables;
using Testing::App::MetaRig;
namespace Yal = Shared::CommonData::Yal;

// Heroes 1 (2 stars, Order 0) and 2 (2 stars, Order 1) of the tables, and:
// 20: 3 stars, Order 5; 21: 1 star, Order 0; 22 and 23: 2 stars, Order 1
// (a tie broken by id); 24: 2 stars, Order 0.5.
class HeroOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = HeroTables::Container();
    c->Items.push_back(HeroTables::Hero(20, 3, 5.0f));
    c->Items.push_back(HeroTables::Hero(21, 1, 0.0f));
    c->Items.push_back(HeroTables::Hero(22, 2, 1.0f));
    c->Items.push_back(HeroTables::Hero(23, 2, 1.0f));
    c->Items.push_back(HeroTables::Hero(24, 2, 0.5f));
    ASSERT_TRUE(rig.UseDatabase(std::move(c)));
  }
  // An owned hero of the description. Each batch recomputes every cached
  // power, so the powers are set after the last one (Power).
  const HeroItem* Own(int32_t itemId, int16_t descId) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Update(std::make_unique<HeroItem>(
        ItemID(itemId), descId, int16_t(0), int16_t(0), int16_t(0), std::vector<ItemID>{}, std::nullopt, 0,
        std::nullopt)));
    rig.Inventory().OnItemsUpdated(batch);
    return *rig.Inventory().Heroes.TryGet(ItemID(itemId));
  }
  void Power(int32_t itemId, float power) { rig.Inventory().HeroItemIdToPower.Set(ItemID(itemId), power); }
  static std::vector<int16_t> Ids(const std::vector<const Yal::HeroItemDescription*>& list) {
    std::vector<int16_t> ids;
    for (const Yal::HeroItemDescription* d : list) ids.push_back(d != nullptr ? d->Id : int16_t(-1));
    return ids;
  }

  MetaRig rig;
};

TEST_F(HeroOrder, OwnedHeroesGoByStarsPowerOrderThenId) {
  std::vector<const HeroItem*> heroes;
  for (const auto& [item, desc] : std::vector<std::pair<int32_t, int16_t>>{{1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 2},
                                                                           {6, 20}, {7, 1}}) {
    heroes.push_back(Own(item, desc));
  }
  Power(1, 900);  // 1 star: last despite its power
  Power(2, 100);  // 2 and 3 equal: Order ties, id 22 first
  Power(3, 100);
  Power(4, 100);  // Order 0.5 before the two above
  Power(5, 300);  // more power first
  Power(6, 1);    // 3 stars first
  Power(7, std::numeric_limits<float>::quiet_NaN());  // NaN after every power
  std::vector<const HeroItem*> sorted = heroes;
  std::sort(sorted.begin(), sorted.end(), HeroItemsComparer::Instance);
  std::vector<int32_t> order;
  for (const HeroItem* hero : sorted) order.push_back(hero->ItemId.mId);
  EXPECT_EQ(order, (std::vector<int32_t>{6, 5, 4, 2, 3, 7, 1}));
  // A reversed input gives the same order: no key leaves a tie.
  std::reverse(heroes.begin(), heroes.end());
  std::sort(heroes.begin(), heroes.end(), HeroItemsComparer::Instance);
  EXPECT_EQ(heroes, sorted);
  EXPECT_EQ(HeroItemsComparer::Compare(*sorted[0], *sorted[0]), 0);
}

TEST_F(HeroOrder, TheHeroesListPutsOwnedFirstComparesPowerOnlyBetweenOwnedAndEndsEmpty) {
  std::vector<const Yal::HeroItemDescription*> list;
  std::vector<HeroItemDescriptionComparer::Key> keys;
  // Nothing owned: stars, then Order, then id: 20 | 1 (Order 0), 24 (0.5),
  // 2, 22, 23 (Order 1, by id) | 21.
  HeroItemDescriptionComparer::FillHeroesList(list, keys);
  EXPECT_EQ(Ids(list), (std::vector<int16_t>{20, 1, 24, 2, 22, 23, 21, -1}));

  // Owned: 21 (1 star) and 23 and 2 (2 stars, 23 stronger); unowned keep
  // their order after them.
  Own(1, 21);
  Own(2, 23);
  Own(3, 2);
  Power(1, 5);
  Power(2, 50);
  Power(3, 40);
  HeroItemDescriptionComparer::FillHeroesList(list, keys);
  EXPECT_EQ(Ids(list), (std::vector<int16_t>{23, 2, 21, 20, 1, 24, 22, -1}));

  // Equal powers of owned 2-star heroes fall to Order: 24 (0.5), then 2 and
  // 23 (Order 1) by id.
  Own(4, 24);
  Power(1, 5);
  Power(2, 40);
  Power(3, 40);
  Power(4, 40);
  HeroItemDescriptionComparer::FillHeroesList(list, keys);
  EXPECT_EQ(Ids(list), (std::vector<int16_t>{24, 2, 23, 21, 20, 1, 22, -1}));
}

}  // namespace
