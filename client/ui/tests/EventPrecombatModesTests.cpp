// The heroes screen's event modes: what each shows, the hero it remembers,
// and what its start does when the target is gone or the connection down.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/LastSelectedHeroesItemsIds.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/events/EventPrecombatModes.h"
#include "testing/app/MetaRig.h"

namespace event_precombat_modes_test {

using namespace Client::UI;
using ArvMeta::ItemID;
namespace Common = Shared::Meta::Common;
namespace Yal = Shared::CommonData::Yal;

// Compares whole lines, so an expected alert must spell out its title, text and button exactly as
// recorded; part of a line does not match.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

struct ModesTest : ::testing::Test {
  Testing::App::MetaRig rig;
  // Registered modes and item extensions are not held by the fixture, so without this they would
  // carry over into the next test. The body runs before the members are destroyed, so the rig is
  // still alive during the cleanup.
  ~ModesTest() override {
    EventPrecombatModes::UnregisterAll();
    ArvMeta::AggregatorItemExtensions::Forget();
  }
};

TEST_F(ModesTest, AggregatorModeShowsThePointAndNeverLeavesTheSpinnerOpen) {
  // The building, its description and the data are locals linked by raw pointers, so they have to
  // stay in scope for as long as the inventory points at the building.
  Yal::AggregatorMissionsBuildingDataDescription data;
  Yal::AggregatorMissionsBuildingItemDescription description;
  description.Data = &data;
  Common::AggregatorMissionsBuildingClientItem building;
  building.ItemId = ItemID(70);
  building.aggregatorMissionsBuildingDescription = &description;
  auto point = std::make_unique<Common::AggregatorMissionsMapPointClient>();
  point->RequiredPower = 812.7f;
  building.MapPoints.push_back(std::move(point));
  rig.Inventory().AggregatorMissionsBuildingItem = &building;
  EventPrecombatModes::RegisterAggregator(ItemID(70), 0);
  const PrecombatMode* mode = PrecombatModes::Find("aggregator");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->missionInfo().battleMode, "<button/aggregator_mode>");
  // The fraction is dropped, not rounded: 812.7 shows as 812, where rounding would give 813.
  EXPECT_FLOAT_EQ(mode->recommendedPower(), 812.0f);
  ArvMeta::LastSelectedHeroesItemsIds remembered;
  mode->remember(remembered, ItemID(5));
  EXPECT_EQ(remembered.GetHeroItemIdForAggregator(), ItemID(5));
  EXPECT_EQ(mode->remembered(remembered), ItemID(5));
  // No connection and no offline mode: the spinner closes again with the alert.
  ArvMeta::Inventory::HeroItem hero;
  hero.ItemId = ItemID(5);
  mode->start(hero);
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  EXPECT_TRUE(Has(rig.Screens().Lines,
                  "alert-window <errors/server_connection_failed_title> | <errors/server_connection_failed_text> | "
                  "<button/ok>"));
  // Another building: the mode shows no mission and starts nothing.
  rig.Screens().Lines.clear();
  // The inventory still holds building 70, so a mode registered for 71 finds no match and its
  // power falls to 0. The mode is looked up again by name because the earlier pointer was taken
  // before this registration.
  EventPrecombatModes::RegisterAggregator(ItemID(71), 0);
  EXPECT_FLOAT_EQ(PrecombatModes::Find("aggregator")->recommendedPower(), 0.0f);
  PrecombatModes::Find("aggregator")->start(hero);
  EXPECT_TRUE(rig.Screens().Lines.empty());
  // The rig outlives this body, so its inventory must not keep a pointer to the local building.
  rig.Inventory().AggregatorMissionsBuildingItem = nullptr;
}

TEST_F(ModesTest, EventModesCloseTheHeroesWhenTheEventIsGone) {
  // Nothing in this test puts items 8 and 9 into the inventory, which is what makes both events
  // count as gone.
  EventPrecombatModes::RegisterHalloween(ItemID(8), 0);
  EventPrecombatModes::RegisterCoop(ItemID(9));
  ArvMeta::Inventory::HeroItem hero;
  hero.ItemId = ItemID(5);
  for (const char* name : {"halloween", "coop"}) {
    // Cleared on each pass, or the close recorded for halloween would also satisfy the check for
    // coop.
    rig.Screens().Lines.clear();
    const PrecombatMode* mode = PrecombatModes::Find(name);
    ASSERT_NE(mode, nullptr) << name;
    EXPECT_FLOAT_EQ(mode->recommendedPower(), 0.0f) << name;
    mode->start(hero);
    EXPECT_TRUE(Has(rig.Screens().Lines, "close 12")) << name;
  }
  EXPECT_EQ(PrecombatModes::Find("coop")->missionInfo().battleMode, "<button/coop_mode>");
  ArvMeta::LastSelectedHeroesItemsIds remembered;
  // Both modes write to the same object with different heroes: if they shared one slot, halloween
  // would read back 4 instead of 3.
  PrecombatModes::Find("halloween")->remember(remembered, ItemID(3));
  PrecombatModes::Find("coop")->remember(remembered, ItemID(4));
  EXPECT_EQ(remembered.GetHeroItemIdForHalloween(), ItemID(3));
  EXPECT_EQ(remembered.GetHeroItemIdForCoop(), ItemID(4));
}

}  // namespace event_precombat_modes_test
