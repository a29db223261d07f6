// The Halloween days: the countdown of each closed day by its own index
// (days with equal state keep their own place), the next mission of a day,
// the start price with free maps and the pass.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/HalloweenGameEventExtensions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "testing/app/MetaRig.h"

namespace {

using ArvMeta::HalloweenGameEventExtensions;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;

// Builds an event in memory from a short list of days, then compares the rules' answers with
// values worked out by hand. The item points at the description and the description at the data,
// each a member of the same struct, so an Event has to stay where it was built. The constructor
// fills the day descriptions and the client's day states in one pass, and a test may then change
// the item before it asks again.
struct Event {
  Yal::HalloweenGameEventDescriptionData data;
  Yal::HalloweenGameEventDescription description;
  Common::HalloweenGameEventClientItem item;
  // Per day: (available, completed, maps, first map free).
  struct Day {
    bool available;
    int32_t completed, maps;
    bool free = false;
  };
  explicit Event(std::vector<Day> days) {
    description.TypedData = &data;
    item.halloweenGameEventDescription = &description;
    data.Missions = std::make_unique<Yal::HalloweenGameEventMissionsDescription>();
    data.Tickets = std::make_unique<Yal::HalloweenGameEventTicketsDescription>();
    data.Tickets->TicketItemDescId = 90;
    data.Tickets->MissionStartPrice = 2;
    data.BattlePassItemDescId = 91;
    // The counter runs on across days, so days of 2, 3 and 2 maps hold m0 to m1, m2 to m4 and m5
    // to m6.
    int32_t mission = 0;
    for (const Day& d : days) {
      auto day = std::make_unique<Yal::HalloweenGameEventDayDescription>();
      for (int32_t m = 0; m < d.maps; ++m) {
        auto map = std::make_unique<Yal::HalloweenGameEventMapDescription>();
        map->MissionUid = "m" + std::to_string(mission++);
        map->IsFree = d.free && m == 0;
        day->Maps.push_back(std::move(map));
      }
      data.Missions->Days.push_back(std::move(day));
      // Pushed in the same pass as the description, so one index means the same day in both lists.
      auto client = std::make_unique<Common::HalloweenGameEventClientMap>();
      client->Available = d.available;
      client->CompletedCount = d.completed;
      item.Maps.push_back(std::move(client));
    }
  }
};

TEST(HalloweenRulesTest, EachClosedDayCountsDownByItsOwnIndex) {
  // Days 0 and 1 open, days 2 to 4 closed with the same state.
  Event e({{true, 2, 2}, {true, 0, 2}, {false, 0, 2}, {false, 0, 2}, {false, 0, 2}});
  // The last open day is day 1, and each value is the distance from it: day 0 gives 0 - 1 = -1,
  // day 4 gives 4 - 1 = 3.
  const int32_t expectedIndex[] = {-1, 0, 1, 2, 3};
  for (int32_t d = 0; d < 5; ++d) EXPECT_EQ(HalloweenGameEventExtensions::GetAvailabilityIndex(e.item, d), expectedIndex[d]);
  // The constructor sets no NextMapAvailableTime, so there is nothing to count from yet.
  EXPECT_EQ(HalloweenGameEventExtensions::GetNextTimeSeconds(e.item, 2), std::nullopt);
  e.item.NextMapAvailableTime = 1000;
  EXPECT_EQ(HalloweenGameEventExtensions::GetNextTimeSeconds(e.item, 2), 1000);
  // Index 1 takes the stored time as it is, and each further index adds one day of 86400 seconds.
  EXPECT_EQ(HalloweenGameEventExtensions::GetNextTimeSeconds(e.item, 3), 1000 + 86400);
  EXPECT_EQ(HalloweenGameEventExtensions::GetNextTimeSeconds(e.item, 4), 1000 + 2 * 86400);
  // No open day: the first day counts as one after it.
  Event closed({{false, 0, 1}, {false, 0, 1}});
  EXPECT_EQ(HalloweenGameEventExtensions::GetAvailabilityIndex(closed.item, 0), 1);
  Event none({});
  EXPECT_EQ(HalloweenGameEventExtensions::GetAvailabilityIndex(none.item, 0), 0);
  EXPECT_EQ(HalloweenGameEventExtensions::GetAvailabilityIndex(e.item, 99), -2);  // unknown day
}

TEST(HalloweenRulesTest, NextMissionAndStartPrice) {
  Testing::App::MetaRig rig;
  Event e({{true, 2, 2}, {true, 1, 3}, {true, 0, 2, true}});
  EXPECT_EQ(HalloweenGameEventExtensions::GetMissionUidByDayIndex(e.item, 0), "");  // finished day
  // One map of day 1 is completed, so its second map is next: m2 is done, m3 follows.
  EXPECT_EQ(HalloweenGameEventExtensions::GetMissionUidByDayIndex(e.item, 1), "m3");
  EXPECT_EQ(HalloweenGameEventExtensions::GetMissionUidByDayIndex(e.item, 2), "m5");
  EXPECT_EQ(HalloweenGameEventExtensions::GetMissionUidByDayIndex(e.item, 7), "");
  e.item.Maps[1]->CompletedCount = -1;
  // A negative count gives no mission instead of reaching before the first map.
  EXPECT_EQ(HalloweenGameEventExtensions::GetMissionUidByDayIndex(e.item, 1), "");
  e.item.Maps[1]->CompletedCount = 1;
  const auto paid = HalloweenGameEventExtensions::GetStartMissionPrice(e.item, 1);
  EXPECT_EQ(paid.SingleItem.ItemDescId, 90);
  EXPECT_EQ(paid.SingleItem.Count, 2);
  const auto free = HalloweenGameEventExtensions::GetStartMissionPrice(e.item, 2);
  EXPECT_EQ(free.SingleItem.ItemDescId, 90);
  // A free map still names the ticket item; only the count drops to 0.
  EXPECT_EQ(free.SingleItem.Count, 0);
  EXPECT_FALSE(HalloweenGameEventExtensions::HasBattlePass(e.item));
}

}  // namespace
