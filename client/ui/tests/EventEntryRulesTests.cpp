// The event entries' offers and points worked by hand: the store event's
// buy-all price and units, the progress bar's reward points and labels.

#include <gtest/gtest.h>

#include <optional>

#include "client/ui/events/EventEntryRules.h"

namespace event_entry_rules_test {

using namespace Client::UI;
namespace Yal = Shared::CommonData::Yal;

TEST(StoreBuyAllOfferTest, WholeAffordableUnitsAtLeastOne) {
  Yal::Price price;
  price.Add(12, 100);
  struct Case {
    int32_t owned, priceCount, units;
  };
  const Case cases[] = {{250, 200, 2}, {50, 100, 0}, {100, 100, 1}, {0, 100, 0}, {-30, 100, 0},
                        {INT32_MAX, 2147483600, 21474836}};
  for (const Case& c : cases) {
    const auto offer = StoreBuyAllOffer::From(&price, c.owned);
    ASSERT_TRUE(offer.has_value()) << c.owned;
    EXPECT_EQ(*offer, (StoreBuyAllOffer{12, c.priceCount, c.units})) << c.owned;
  }
  // No elements, or a unit below one: no bulk purchase.
  const Yal::Price empty;
  EXPECT_EQ(StoreBuyAllOffer::From(&empty, 500), std::nullopt);
  EXPECT_EQ(StoreBuyAllOffer::From(nullptr, 500), std::nullopt);
  Yal::Price zero;
  zero.Add(12, 0);
  EXPECT_EQ(StoreBuyAllOffer::From(&zero, 500), std::nullopt);
  Yal::Price negative;
  negative.Add(12, -5);
  EXPECT_EQ(StoreBuyAllOffer::From(&negative, 500), std::nullopt);
}

TEST(RewardPointViewTest, TiersAlongTheBar) {
  // Tiers at 10, 20 and 30 stars with 20 owned.
  EXPECT_EQ(RewardPointView::From(20, 10, false, 30), (RewardPointView{48, true, 10.0f / 30.0f}));
  EXPECT_EQ(RewardPointView::From(20, 20, false, 30), (RewardPointView{48, true, 20.0f / 30.0f}));
  EXPECT_EQ(RewardPointView::From(20, 30, false, 30), (RewardPointView{50, false, 1.0f}));
  EXPECT_EQ(RewardPointView::From(20, 10, true, 30), (RewardPointView{49, false, 10.0f / 30.0f}));
  // Collected marks below the threshold do not count as collected.
  EXPECT_EQ(RewardPointView::From(5, 10, true, 30).stateTag, 50);
  EXPECT_FLOAT_EQ(RewardPointView::From(0, 10, false, 0).anchor, 1.0f);
  EXPECT_FLOAT_EQ(RewardPointView::From(0, -10, false, 30).anchor, 0.0f);
  EXPECT_EQ(ProgressLabel(12, 9), "12/9");
  EXPECT_FLOAT_EQ(ProgressFill(12, 9), 1.0f);
  EXPECT_FLOAT_EQ(ProgressFill(3, 12), 0.25f);
  EXPECT_FLOAT_EQ(ProgressFill(3, 0), 1.0f);
  EXPECT_FLOAT_EQ(ProgressFill(-3, 12), 0.0f);
}

}  // namespace event_entry_rules_test
