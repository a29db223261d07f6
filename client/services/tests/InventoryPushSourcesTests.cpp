// What the local notifications read of the running client: the facts of
// the current data root's inventory (a building grading up with its end,
// the boxes' next collect times, the hero tasks, the gold mine, the daily
// missions, the tower, the craft, the arena with its tickets, the account's
// tutorial reminder, the meta events) and the server clock's remaining
// time; without an inventory there are none.

#include <gtest/gtest.h>

#include "client/services/notifications/InventoryPushSources.h"
#include "core/time/UnixTime.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/HeroTaskModels.h"
#include "testing/app/MetaRig.h"

namespace {

using Services::Notifications::InventoryPushSources;
using Services::Notifications::LocalPushFacts;

TEST(InventoryPushSources, TheFactsAreThoseOfTheInventory) {
  InventoryPushSources sources;
  {
    // No data root, or one without items: no facts.
    const LocalPushFacts none = sources.Facts();
    EXPECT_TRUE(none.Buildings.empty());
    EXPECT_FALSE(none.AccountItem.has_value());
  }
  Testing::App::MetaRig rig;
  ASSERT_TRUE(rig.LoadSample());
  ArvMeta::PlayerInventory& inventory = rig.Inventory();
  inventory.CreateFakeData();
  ASSERT_GT(inventory.Buildings.Count(), 0);
  const int64_t now = Shared::UnixTime::DateTimeToUnixTime(rig.Data().ServerTime().ServerNow());

  // A building grading up until an hour from now; the task building's list
  // renewed in ten minutes; the first box pack ready in a day.
  ArvMeta::Inventory::BuildingItem* grading = nullptr;
  for (const auto& [id, building] : inventory.Buildings) {
    if (building != nullptr && building != inventory.ContainersBuildingItem) grading = building;
  }
  ASSERT_NE(grading, nullptr);
  grading->State = Shared::ArvMeta::Items::BuildingItemState::GradingUp;
  grading->SetUpgradeEndTime(int32_t(now + 3600));
  ASSERT_NE(inventory.TaskBuildingItem, nullptr);
  inventory.TaskBuildingItem->NextTaskListUpdateDate = int32_t(now + 600);
  ArvMeta::Inventory::ContainersBuildingItem* boxes = inventory.ContainersBuildingItem;
  ASSERT_NE(boxes, nullptr);
  ASSERT_TRUE(boxes->ContainerPackClients.has_value());
  ASSERT_FALSE(boxes->ContainerPackClients->empty());
  Shared::ArvMeta::Items::ContainerPackClient& pack = *boxes->ContainerPackClients->front();
  pack.NextCollectTime = int32_t(now + 86400);

  const LocalPushFacts facts = sources.Facts();
  EXPECT_EQ(facts.Buildings.size(), size_t(inventory.Buildings.Count()));
  bool gradingSeen = false;
  bool boxesSeen = false;
  for (const LocalPushFacts::Building& building : facts.Buildings) {
    if (building.IsGradingUp) {
      gradingSeen = true;
      EXPECT_EQ(building.UpgradeEndTime, std::optional<int64_t>(now + 3600));
      EXPECT_EQ(building.GradeUpCompleteKey, grading->GradeUpCompleteKey());
    }
    if (building.IsContainers) {
      boxesSeen = true;
      EXPECT_EQ(building.PackNextCollectTimes.at(pack.PackId), std::optional<int64_t>(now + 86400));
    }
  }
  EXPECT_TRUE(gradingSeen);
  EXPECT_TRUE(boxesSeen);
  ASSERT_TRUE(facts.TaskBuilding.has_value());
  EXPECT_EQ(facts.TaskBuilding->NextTaskListUpdateDate, std::optional<int64_t>(now + 600));
  EXPECT_EQ(facts.TaskBuilding->Tasks.size(), inventory.TaskBuildingItem->PlayerHeroTasksClient.size());
  ASSERT_TRUE(facts.AccountItem.has_value());
  ASSERT_NE(inventory.AccountClientItem, nullptr);
  EXPECT_EQ(facts.AccountItem->Level, inventory.AccountClientItem->Level());
  EXPECT_EQ(facts.DailyMissionsBuilding.has_value(), inventory.DailyMissionsItem != nullptr);
  EXPECT_EQ(facts.TowerBuilding.has_value(), inventory.TowerBuildingItem != nullptr);
  EXPECT_EQ(facts.CraftBuilding.has_value(), inventory.CraftBuildingItem != nullptr);
  ASSERT_EQ(facts.ArenaBuilding.has_value(), inventory.AsyncPvpBuildingItem != nullptr);
  if (facts.ArenaBuilding) {
    EXPECT_GT(facts.ArenaBuilding->TicketMax, 0);
  }
  EXPECT_EQ(facts.GameEventEndTimes.size(), size_t(inventory.GameEvents.Count()));

  // The server clock's remaining time, whole seconds.
  EXPECT_NEAR(double(sources.RemainingSeconds(now + 600)), 600.0, 1.0);
}

}  // namespace
