#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "meta/database/Items.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"

namespace {

namespace Yal = Shared::CommonData::Yal;
using ArvMeta::WhereToFindItemExtensions;
using Lines = std::vector<std::string>;

Yal::WhereToFindItem Common(int16_t window, uint8_t tab = 0) {
  Yal::WhereToFindItem entry;
  entry.Window = window;
  entry.TabId = tab;
  return entry;
}

bool Logged(const Testing::LogCapture& log, const std::string& text) {
  for (const std::string& t : log.Texts()) {
    if (t.find(text) != std::string::npos) return true;
  }
  return false;
}

class WhereToFind : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.LoadSample()); }
  Lines& Screens() { return rig.Screens().Lines; }
  Testing::App::MetaRig rig;
};

// A target that is not open: close it, open it as its window expects, and
// close the where-to-find window last.
TEST_F(WhereToFind, ClosedTargetsOpenWithTheirDefaultSetUp) {
  struct Case {
    int16_t window;
    uint8_t tab;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {12, 0, {"close 12", "open-exclusive 12", "close 67"}},
      {32, 2, {"close 32", "bank 2", "close 67"}},
      {87, 3, {"close 87", "open-exclusive 87", "tab 87 3", "close 67"}},
      {107, 0, {"close 107", "open-exclusive 107", "close 67"}},
      {93, 0, {"close 93", "open-entry 93 kind 0", "close 67"}},
      // A window without a default set-up only closes.
      {55, 0, {"close 55", "close 67"}},
  };
  for (const Case& c : cases) {
    Screens().clear();
    WhereToFindItemExtensions::TryToOpen(Common(c.window, c.tab));
    EXPECT_EQ(Screens(), c.expected) << c.window;
  }
  // A meta events entry selects its event.
  Yal::WhereToFindItemAtEvent atEvent;
  atEvent.Window = 107;
  atEvent.Event = 77;
  Screens().clear();
  WhereToFindItemExtensions::OpenWithDefaultInitialization(atEvent);
  EXPECT_EQ(Screens(), (Lines{"event-desc 77"}));
}

// An open target acts only when it is the topmost window, passing over the
// info panel and the cheat window.
TEST_F(WhereToFind, AnOpenTargetActsOnlyOnTop) {
  struct Case {
    const char* what;
    std::vector<int32_t> stack;
    int16_t window;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"equipment on top", {30, 87}, 87, {"tab 87 4"}},
      {"under the info panel and cheats", {30, 87, 26, 14}, 87, {"tab 87 4"}},
      {"bank on top", {32}, 32, {"tab 32 4"}},
      {"equipment under another window", {87, 12}, 87, {}},
      {"heroes on top: nothing to select", {12}, 12, {}},
  };
  for (const Case& c : cases) {
    Screens().clear();
    rig.Screens().WindowStack = c.stack;
    rig.Screens().OpenWindows = std::set<int32_t>(c.stack.begin(), c.stack.end());
    WhereToFindItemExtensions::TryToOpen(Common(c.window, 4));
    EXPECT_EQ(Screens(), c.expected) << c.what;
  }
  // Only the info panel open and it is the target: it is the top itself.
  rig.Screens().WindowStack = {26};
  rig.Screens().OpenWindows = {26};
  EXPECT_TRUE(WhereToFindItemExtensions::IsAlreadyOpened(Common(26)));
  // The meta events window never counts as open: it selects each time.
  rig.Screens().OpenWindows = {107};
  EXPECT_FALSE(WhereToFindItemExtensions::IsAlreadyOpened(Common(107)));
}

// The bank popup takes only shelf entries; another kind is logged and
// nothing opens, whether the popup is open or not.
TEST_F(WhereToFind, TheBankPopupTakesShelvesOnly) {
  Yal::WhereToFindItemOnShelf shelf;
  shelf.Window = 113;
  shelf.Shelf = 5;
  Screens().clear();
  WhereToFindItemExtensions::TryToOpen(shelf);
  EXPECT_EQ(Screens(), (Lines{"close 113", "open-entry 113 kind 3", "close 67"}));

  rig.Screens().WindowStack = {113};
  Screens().clear();
  WhereToFindItemExtensions::TryToOpen(shelf);
  EXPECT_EQ(Screens(), (Lines{"entry 113 kind 3"}));

  Testing::LogCapture log;
  Screens().clear();
  WhereToFindItemExtensions::TryToOpen(Common(113));
  EXPECT_TRUE(Screens().empty());
  EXPECT_TRUE(Logged(log, "WhereToFindItemExtensions.TryToOpen() Unexpected whereToFindItem.Type=0"));
  rig.Screens().WindowStack.clear();
  rig.Screens().OpenWindows.clear();
  Screens().clear();
  WhereToFindItemExtensions::OpenWithDefaultInitialization(Common(113));
  EXPECT_TRUE(Screens().empty());
  EXPECT_TRUE(Logged(log, "WhereToFindItemExtensions.OpenWithDefaultInitialization() Unexpected whereToFindItem.Type=0"));
}

// Coming soon says so; an offer entry clears the way and shows nothing
// when the player has no such offer; the battle pass window is reopened
// and shows nothing without its building.
TEST_F(WhereToFind, ComingSoonOffersAndTheBattlePass) {
  Yal::WhereToFindItemComingSoon soon;
  soon.Window = 12;
  Screens().clear();
  WhereToFindItemExtensions::TryToOpen(soon);
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0].rfind("info ", 0), 0u);

  Yal::WhereToFindItemInOffer offer;
  offer.Window = 72;
  offer.OfferTag = "no-such-offer";
  Screens().clear();
  WhereToFindItemExtensions::TryToOpen(offer);
  // Without the offer the entry is complete, hence not available: nothing.
  EXPECT_TRUE(Screens().empty());

  Screens().clear();
  WhereToFindItemExtensions::TryToOpen(Common(123));
  EXPECT_EQ(Screens(), (Lines{"close 123"}));
}

}  // namespace
