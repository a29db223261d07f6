// The building rules over the kinds database (testing/meta/MetaKinds.h)
// with the arena tickets (261) and an arena mission added: the mine's
// amounts and time to full, star settings, the list marks, the arena ticket
// marker, the window of each building kind, and the arena fight start
// against the meta-server double, connected and not.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/InventoryPut.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace ArvMeta::Inventory;
using ArvMeta::AsyncPvpArenaBuildingExtensions;
using ArvMeta::BuildingExtensions;
using ArvMeta::DailyMissionBuildingExtensions;
using ArvMeta::HeroTaskBuildingExtensions;
using ArvMeta::MineBuildingExtensions;
using Testing::App::MetaRig;
using Testing::App::Put;
namespace Yal = Shared::CommonData::Yal;
using Lines = std::vector<std::string>;
using Arena = Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
using Status = Shared::ArvMeta::AsyncPvpArena::BattleStatus;

// Matches on a substring, so a test names just the telling part of a message and does not depend
// on what the log puts around it.
bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Whole seconds of the system clock, the scale the mine fixtures use for lastPackGenerateTime. The
// cut to whole seconds means two readings taken moments apart can differ by one, which the time
// checks below allow for.
int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The 50 in StageIds is the same 50 that Tickets() passes to the items it puts. The mission uid
// set on the arena descriptions is what the ArenaStart tests expect back as the first word of a
// recorded start.
std::unique_ptr<Yal::ItemsDataContainer> BuildingsContainer() {
  auto c = MetaTesting::KindsContainer();
  auto tickets = MetaTesting::Described<Yal::CurrencyItemDescription>(261);
  tickets->StageIds = {50};
  c->Items.push_back(std::move(tickets));
  for (auto& data : c->AsyncPvpArenaBuildingDataDescriptions) data->MissionUid = "arena.mission";
  return c;
}

class BuildingRules : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so no test works on a half-loaded
  // database.
  void SetUp() override { ASSERT_TRUE(rig.UseDatabase(BuildingsContainer())); }
  // The protocol and the game config are reached through static calls and outlive the fixture, so
  // a connection or offline mode left on would leak into the next test. TearDown runs before
  // destruction, while rig and a derived fixture's server still exist.
  void TearDown() override {
    Client::Network::MetaProtocol::Shutdown();
    Client::YALGameConfig::Data().offlineMode = false;
  }

  ArvMeta::PlayerInventory& Inv() { return rig.Inventory(); }
  // Returns the live log by reference: tests clear it through this and read what the following
  // calls add.
  Lines& Screens() { return rig.Screens().Lines; }

  // The id is 261 on each call, so a second call sets the count instead of adding to it. The
  // marker test depends on that: after Tickets(3), Tickets(2) must leave 2 owned, not 5.
  void Tickets(int32_t count) {
    Put(rig, std::make_unique<CurrencyItem>(ItemID(261), int16_t(261), count, int16_t(50)));
  }
  // Only the id and the grade vary; the grade is what the star count of a mine adds up.
  HeroItem* Hero(int32_t id, int16_t grade) {
    return Put(rig, std::make_unique<HeroItem>(ItemID(id), int16_t(1), 0, int16_t(0), grade, std::vector<ItemID>{},
                                               std::nullopt, 0, std::nullopt));
  }
  // Puts an arena with one entry per given player id. An empty list still leaves Enemies set, just
  // without entries, and both prices are non-null default objects. Ownership passes on through
  // Put; the returned pointer is borrowed.
  Arena* ArenaWith(std::vector<int64_t> enemies) {
    auto arena = std::make_unique<Arena>();
    arena->ItemId = ItemID(24);
    arena->DescId = 24;
    arena->Enemies.emplace();
    for (int64_t id : enemies) {
      arena->Enemies->emplace_back();
      arena->Enemies->back().PlayerId = id;
      // The fraction shows how the power becomes a whole number: the recorded starts expect 1234,
      // where rounding would give 1235.
      arena->Enemies->back().TotalPower = 1234.9f;
      arena->Enemies->back().SelectedEnemyHeroes.push_back(std::make_unique<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero>());
    }
    arena->BuyTicketPrice = std::make_unique<Yal::Price>();
    arena->ReRollPrice = std::make_unique<Yal::Price>();
    return Put(rig, std::move(arena));
  }

  MetaRig rig;
};

// A mine whose grade 0 has the given settings, placed as the test says.
struct MineFixture {
  // The mine points at description, and its grade points at stars, all inside the same fixture. A
  // fixture must therefore stay where it was built: moved elsewhere, its mine would still refer to
  // the old object's members.
  Yal::MineBuildingItemDescription description;
  Yal::RecordList<Yal::MineBuildingLevelDescription::StarSettings> stars;
  Shared::ArvMeta::Mine::MineBuildingClient mine;

  // Each pair is the least star sum and the pack size it brings, so {5, 2} means packs of 2 from 5
  // stars on. An empty list still makes a grade, only one without settings. No value for last
  // stands for a mine that has not produced yet.
  MineFixture(std::vector<std::pair<int32_t, int32_t>> settings, int32_t stored, int32_t limit, int32_t tick,
              std::optional<int32_t> last) {
    for (auto [minStars, pack] : settings) {
      stars.push_back(std::make_unique<Yal::MineBuildingLevelDescription::StarSettings>(minStars, pack));
    }
    description.MineBuildingGrades.push_back(std::make_unique<Yal::MineBuildingLevelDescription>());
    description.MineBuildingGrades.back()->StarsDescription = &stars;
    mine.mineBuildingItemDescription = &description;
    mine.GeneratedResourceCount = stored;
    mine.currentResourceLimit = limit;
    mine.currentResourcePackTickSeconds = tick;
    mine.lastPackGenerateTime = last;
  }
};

// The amount is stored + whole ticks elapsed x pack, cut to the limit, and the mine is full once a
// limit above 0 is reached. In the last row 10 + 3 x 4 = 22 stays below 100, so nothing is cut and
// the mine is not full.
TEST_F(BuildingRules, TheMinedAmountCountsWholePacksSinceTheLastAndStaysWithinTheLimit) {
  struct Case {
    int32_t stored, limit, tick, pack;
    bool produced;
    int32_t expect;
    bool full;
  };
  // 95 s at 30 s a pack are three whole packs (96 s, should the clock tick
  // meanwhile, too).
  const Case cases[] = {
      {10, 20, 30, 4, true, 20, true},    // 10 + 3 x 4 = 22, cut to the limit
      {10, 15, 30, 4, true, 15, true},    // cut to the lower limit
      {10, 20, 0, 4, true, 10, false},    // no tick length: no packs
      {10, 20, 30, 0, true, 10, false},   // no pack size: what was stored
      {10, 20, 30, 4, false, 10, false},  // never produced
      {5, 0, 30, 4, true, 0, false},      // a limit of 0 is never full
      {10, 100, 30, 4, true, 22, false},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so the 95 s count from the present and not from the start of the
    // test. The one setting asks for 0 stars, which lets its pack size apply with no heroes in the
    // slots. A fourth pack would need 120 s, so a slow run has ample room.
    MineFixture f({{0, c.pack}}, c.stored, c.limit, c.tick,
                  c.produced ? std::optional<int32_t>(int32_t(UnixNow() - 95)) : std::nullopt);
    EXPECT_EQ(MineBuildingExtensions::GetGeneratedResourceCount(f.mine), c.expect) << c.stored << " " << c.limit;
    EXPECT_EQ(MineBuildingExtensions::IsFull(f.mine), c.full) << c.stored << " " << c.limit;
  }
}

// The time left is the last pack's time plus the needed ticks, less the present time. The needed
// ticks are the missing amount divided by the pack size, rounded up, because a pack arrives whole.
TEST_F(BuildingRules, TheMineIsFullAfterThePacksTheMissingAmountNeedsRoundedUp) {
  // Read once and shared by the fixtures. The lower bounds 28 and 58 leave two seconds for the
  // clock to move on before the remaining time is computed.
  const int32_t last = int32_t(UnixNow());
  MineFixture f({{0, 4}}, 18, 20, 30, last);
  // 2 missing at 4 a pack: one tick, 30 s from the last pack.
  const double left = MineBuildingExtensions::GetRemainingTime(f.mine).TotalSeconds();
  EXPECT_LE(left, 30);
  EXPECT_GE(left, 28);
  // 20 - 13 = 7 missing at 4 a pack is 1.75 packs, so two ticks of 30 s are needed: 60 s.
  MineFixture seven({{0, 4}}, 13, 20, 30, last);
  const double twoTicks = MineBuildingExtensions::GetRemainingTime(seven.mine).TotalSeconds();
  EXPECT_LE(twoTicks, 60);
  EXPECT_GE(twoTicks, 58);
  // Nothing missing, no pack size or no last pack: zero.
  MineFixture fullMine({{0, 4}}, 20, 20, 30, last);
  // 10 are missing here, but packs of 0 would never bring them, so the answer is zero and not an
  // endless wait.
  MineFixture idle({{0, 0}}, 10, 20, 30, last);
  MineFixture never({{0, 4}}, 10, 20, 30, std::nullopt);
  // Goes through pointers so that the fixtures stay in place and the links between their members
  // hold.
  for (const MineFixture* m : {&fullMine, &idle, &never}) {
    EXPECT_EQ(MineBuildingExtensions::GetRemainingTime(m->mine).TotalSeconds(), 0);
  }
}

// The current setting is the one with the highest MinSumStars that the star sum reaches. With no
// heroes the sum is 0, which reaches the first setting and gives packs of 1.
TEST_F(BuildingRules, TheStarSettingsFollowTheGradesOfTheHeroesInTheSlots) {
  MineFixture f({{0, 1}, {5, 2}, {9, 3}}, 0, 10, 30, std::nullopt);
  EXPECT_EQ(MineBuildingExtensions::GetCurrentStarsCount(f.mine), 0);
  EXPECT_EQ(MineBuildingExtensions::GetPackSize(f.mine), 1);
  EXPECT_EQ(MineBuildingExtensions::GetBaseStarSettings(f.mine)->MinSumStars, 0);
  // The slots hold only hero ids, and the grades come from the inventory, so the heroes must be
  // owned before the stars are counted.
  Hero(101, 3);
  Hero(102, 3);
  for (int32_t id : {101, 102, 555}) {
    f.mine.Slots.push_back(std::make_unique<HeroSlotClient>());
    f.mine.Slots.back()->HeroId = ItemID(id);
  }
  f.mine.Slots.push_back(std::make_unique<HeroSlotClient>());
  // 3 + 3; the hero 555 is not owned, the last slot is empty.
  EXPECT_EQ(MineBuildingExtensions::GetCurrentStarsCount(f.mine), 6);
  // 6 stars reach the setting for 5 but not the one for 9, hence MinSumStars 5 and packs of 2.
  EXPECT_EQ(MineBuildingExtensions::GetCurrentStarSettings(f.mine)->MinSumStars, 5);
  EXPECT_EQ(MineBuildingExtensions::GetPackSize(f.mine), 2);
  // A mine without settings packs nothing.
  MineFixture none({}, 0, 10, 30, std::nullopt);
  // The setting is a null pointer here, so a caller has to check it before reading MinSumStars;
  // GetPackSize turns the same case into 0.
  EXPECT_EQ(MineBuildingExtensions::GetCurrentStarSettings(none.mine), nullptr);
  EXPECT_EQ(MineBuildingExtensions::GetPackSize(none.mine), 0);
}

// Both lookups read the requirements of the grade at index mBuildingStartGrade. The level is taken
// from the requirement on item 49, the mission from the story mission requirement. Where there is
// none, the level is -1 and the mission null.
TEST_F(BuildingRules, UnlockLevelAndMissionComeFromTheStartGradesRequirements) {
  Yal::CoreBuilding building;
  building.mBuildingStartGrade = 2;
  // Three grades have the indexes 0 to 2, so start grade 2 is the last valid one and 3, set at the
  // end, lies just past the table.
  for (int i = 0; i < 3; ++i) building.mBuildingGrades.push_back(std::make_unique<Yal::BuildingItemLevel>());
  EXPECT_EQ(BuildingExtensions::GetUnlockLevel(building), -1);
  EXPECT_EQ(BuildingExtensions::GetUnlockMissionRequirement(building), nullptr);
  // A level requirement on another item, pushed first on purpose: taking the first level
  // requirement found would give 3 instead of 7.
  auto other = std::make_unique<Yal::ItemLevelPlayerRequirement>();
  other->ItemDescId = 50;
  other->Level = 3;
  auto account = std::make_unique<Yal::ItemLevelPlayerRequirement>();
  account->ItemDescId = 49;
  account->Level = 7;
  auto mission = std::make_unique<Yal::StoryMissionCompletedPlayerRequirement>();
  mission->MissionUid = "story.5";
  building.mBuildingGrades[2]->Requirements.push_back(std::move(other));
  building.mBuildingGrades[2]->Requirements.push_back(std::move(mission));
  building.mBuildingGrades[2]->Requirements.push_back(std::move(account));
  EXPECT_EQ(BuildingExtensions::GetUnlockLevel(building), 7);
  // ASSERT rather than EXPECT, because the next line reads through the pointer.
  ASSERT_NE(BuildingExtensions::GetUnlockMissionRequirement(building), nullptr);
  EXPECT_EQ(BuildingExtensions::GetUnlockMissionRequirement(building)->MissionUid, "story.5");
  // A start grade past the table has none.
  building.mBuildingStartGrade = 3;
  EXPECT_EQ(BuildingExtensions::GetUnlockLevel(building), -1);
}

// The two lists use different rules. Hero tasks are new when the date is later than the stored
// one, daily missions when it differs at all, so stored 100 with date 50 marks only the daily
// missions. A missing date or stored value counts as 0, so two missing ones are equal and nothing
// is new.
TEST_F(BuildingRules, TheListMarksCompareTheUpdateDateWithTheStoredOne) {
  struct Case {
    std::optional<int32_t> stored;
    std::optional<int32_t> date;
    bool newTasks;
    bool newDaily;
  };
  const Case cases[] = {
      {100, 100, false, false},
      {100, 101, true, true},
      {100, std::nullopt, false, true},  // 0 differs from 100
      {std::nullopt, std::nullopt, false, false},
      {std::nullopt, 5, true, true},
      {100, 50, false, true},
  };
  for (const Case& c : cases) {
    auto& prefs = Platform::Prefs::Preferences();
    // The preferences outlive a row, and marking as viewed at the end of a row writes to both
    // keys. Without the deletes, a row with nothing stored would see the marks of the row before
    // it.
    prefs.DeleteKey(HeroTaskBuildingExtensions::PREVIOUS_NEXT_TASK_LIST_UPDATE_DATE_KEY);
    prefs.DeleteKey(DailyMissionBuildingExtensions::PREVIOUS_NEXT_DAILY_MISSIONS_LIST_UPDATE_DATE_KEY);
    if (c.stored) {
      prefs.SetInt(HeroTaskBuildingExtensions::PREVIOUS_NEXT_TASK_LIST_UPDATE_DATE_KEY, *c.stored);
      prefs.SetInt(DailyMissionBuildingExtensions::PREVIOUS_NEXT_DAILY_MISSIONS_LIST_UPDATE_DATE_KEY, *c.stored);
    }
    HeroTaskBuildingClient tasks;
    tasks.NextTaskListUpdateDate = c.date;
    Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient daily;
    daily._nextDailyMissionsListUpdateDate = c.date;
    EXPECT_EQ(HeroTaskBuildingExtensions::IsHasNewTasks(tasks), c.newTasks);
    EXPECT_EQ(DailyMissionBuildingExtensions::IsHasNewDailyMissions(daily), c.newDaily);
    EXPECT_EQ(DailyMissionBuildingExtensions::IsNeedToShowNotification(daily), c.newDaily);
    // Viewed, neither is new any more.
    DailyMissionBuildingExtensions::MarkDailyMissionsAsViewed(daily);
    EXPECT_FALSE(DailyMissionBuildingExtensions::IsHasNewDailyMissions(daily));
    HeroTaskBuildingExtensions::MarkTasksAsViewed(tasks);
    EXPECT_FALSE(HeroTaskBuildingExtensions::IsHasNewTasks(tasks));
  }
}

// The marker shows while the owned count is greater than the threshold. With 3 tickets
// HideIndicator stores 2, so 3 tickets still show it and 2 do not.
TEST_F(BuildingRules, TheArenaMarkerShowsWhileMoreTicketsThanTheStoredThresholdAreOwned) {
  Arena* arena = ArenaWith({});
  Platform::Prefs::Preferences().DeleteKey(AsyncPvpArenaBuildingExtensions::SHOW_ASYNC_PVP_ARENA_INDICATOR_KEY);
  // The threshold is held in memory as well as in the preferences, so deleting the key alone could
  // leave a value from an earlier test in force.
  AsyncPvpArenaBuildingExtensions::Forget();
  EXPECT_FALSE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));  // no tickets
  Tickets(3);
  EXPECT_TRUE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
  AsyncPvpArenaBuildingExtensions::HideIndicator(*arena);
  // The fallback -9 cannot be mistaken for a stored threshold, so a key that was not written fails
  // the check.
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(AsyncPvpArenaBuildingExtensions::SHOW_ASYNC_PVP_ARENA_INDICATOR_KEY, -9), 2);
  EXPECT_TRUE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
  Tickets(2);
  EXPECT_FALSE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
  Tickets(3);
  EXPECT_TRUE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
  // The threshold is read once, then kept.
  Platform::Prefs::Preferences().SetInt(AsyncPvpArenaBuildingExtensions::SHOW_ASYNC_PVP_ARENA_INDICATOR_KEY, 10);
  EXPECT_TRUE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
  // Until here the kept threshold 2 applies and 3 tickets exceed it. Once it is forgotten, the 10
  // is read from the preferences and 3 no longer do.
  AsyncPvpArenaBuildingExtensions::Forget();
  EXPECT_FALSE(AsyncPvpArenaBuildingExtensions::IsNeedToShowIndicator(*arena));
}

// Each row lists the full log for closeThenOpen, in order: first the closing lines, then the one
// that opens. The first number in a line is the window; in an open-with line the second is the
// item id.
TEST_F(BuildingRules, EachKindOpensItsWindowAndClosesItsOwnFirstWhenAsked) {
  struct Case {
    uint8_t kind;
    Lines closeThenOpen;
  };
  const Case cases[] = {
      {8, {"close 12", "open 12"}},
      {9, {"close 87", "open 87"}},
      {10, {"close 23", "close 25", "open-exclusive 23"}},
      {11, {"open-exclusive 97"}},
      {12, {"close 55", "open-exclusive 55"}},
      // The daily missions close the global map, not their own window.
      {14, {"close 97", "open-exclusive 29"}},
      {16, {"close 45", "open-exclusive 45"}},
      {21, {"close 63", "open-with 63 21"}},
      {22, {"close 70", "open-exclusive 70"}},
      {23, {"close 92", "open-with 92 23"}},
      {24, {"close 93", "open-exclusive 93"}},
      // No crafting order: the hero selection.
      {26, {"close 99", "close 98", "open-with 98 26"}},
      {42, {"close 126", "open 126"}},
      {43, {"close 134", "open 134"}},
  };
  auto items = MetaTesting::OneOfEachKind(1);
  // Gives null when no item has the kind or the item is not a BuildingItem. The pointers are
  // borrowed from items, which has to outlive them.
  auto byKind = [&](uint8_t kind) -> const BuildingItem* {
    for (const auto& item : items) {
      if (item->ItemDescType() == kind) return dynamic_cast<const BuildingItem*>(item.get());
    }
    return nullptr;
  };
  for (const Case& c : cases) {
    const BuildingItem* building = byKind(c.kind);
    ASSERT_NE(building, nullptr) << int(c.kind);
    // Item ids name the kind in the lines.
    const_cast<BuildingItem*>(building)->ItemId = ItemID(c.kind);
    Screens().clear();
    BuildingExtensions::OpenBuildingWindow(*building, true);
    EXPECT_EQ(Screens(), c.closeThenOpen) << int(c.kind);
    // Without closeThenOpen only the opening is left.
    Screens().clear();
    BuildingExtensions::OpenBuildingWindow(*building, false);
    Lines opened;
    // rfind with position 0 tests the start of the line only. A kind that closes two windows, such
    // as 10, loses both lines, and what is left must equal the log of a plain opening.
    for (const std::string& line : c.closeThenOpen) {
      if (line.rfind("close", 0) != 0) opened.push_back(line);
    }
    EXPECT_EQ(Screens(), opened) << int(c.kind);
  }
  // A craft building with an order opens the order selection.
  auto* craft = const_cast<Shared::Meta::Common::CraftBuildingClientItem*>(
      dynamic_cast<const Shared::Meta::Common::CraftBuildingClientItem*>(byKind(26)));
  // The order id alone turns the opening from window 98 to 99. The 26 in the expected line is the
  // item id given in the loop above, so this part has to come after it.
  craft->CraftingOrderDescId = 3;
  Screens().clear();
  BuildingExtensions::OpenBuildingWindow(*craft, false);
  EXPECT_EQ(Screens(), Lines{"open-with 99 26"});
  // A rearranging arena explains instead of opening.
  auto* arena = const_cast<Arena*>(dynamic_cast<const Arena*>(byKind(24)));
  // With this set, the whole log must be the single alert, so no window may have been opened
  // beside it.
  arena->Reshuffling = true;
  Screens().clear();
  BuildingExtensions::OpenBuildingWindow(*arena, false);
  EXPECT_EQ(Screens(), (Lines{"alert <window/pvp_rearrange_in_progress_header> | <window/pvp_rearrange_in_progress_text> | <button/ok>"}));
}

// The order matters in the first log: the ticket dialog closes first, then the windows in the
// order of OpenWindows, and the alert comes last so that it is not closed with them.
TEST_F(BuildingRules, ClosingTheArenaScreensExplainsOnlyWhenSomethingWasOpen) {
  rig.Screens().OpenWindows = {93, 71};
  AsyncPvpArenaBuildingExtensions::CloseAllAndShowNotAvailableDueToRearrange();
  EXPECT_EQ(Screens(), (Lines{"ticket-dialog close", "close! 93", "close! 71",
                              "alert <window/pvp_rearrange_in_progress_header> | "
                              "<window/pvp_rearrange_in_progress_text> | <button/ok>"}));
  Screens().clear();
  // OpenWindows is not filled again, so this call finds nothing to close. It must then leave no
  // trace at all, not even the ticket dialog line.
  AsyncPvpArenaBuildingExtensions::CloseAllAndShowNotAvailableDueToRearrange();
  EXPECT_TRUE(Screens().empty());
  // This alert does not depend on open windows: it appears although the call before found none.
  AsyncPvpArenaBuildingExtensions::ShowNotAvailableJustCause();
  EXPECT_EQ(Screens(), (Lines{"alert <window/pvp_error_header> | <window/pvp_error_text> | <button/ok>"}));
}

// Adds a server double and a record of mission starts. Connecting is left to the single test,
// because one of them needs to run without a connection.
class ArenaStart : public BuildingRules {
 protected:
  // The server has to be running before the rig is told to connect to it.
  void Connect() {
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(rig.Connect(server));
  }
  // Takes the place of the mission start, so a start ends up as a line of text: mission, power,
  // number of own heroes, number of enemy heroes. A null enemy list is written as 0.
  void RecordStarts() {
    rig.Data().StartMissionPvE = [this](const Client::CoreLoop::MissionStartRequest& start) {
      starts.push_back(start.MissionId + " " + std::to_string(start.MissionPower) + " " +
                       std::to_string(start.HeroItemIds.size()) + " " +
                       std::to_string(start.EnemyHeroes != nullptr ? start.EnemyHeroes->size() : 0));
    };
  }
  // Counts over all the requests the double has recorded, not just those since the last look, so
  // callers compare with a running total.
  size_t Sent(const std::string& declaration) {
    size_t n = 0;
    for (const auto& [name, bytes] : server.Requests()) n += name == declaration ? 1 : 0;
    return n;
  }

  // As a member of the derived class it is destroyed before rig; TearDown has shut the protocol
  // down by then.
  Testing::App::MetaServerDouble server;
  std::vector<std::string> starts;
};

// TryStart2 opens the spinner and sends the request, and the reply is handled while the rig is
// pumped. Only Success leads to a mission start and one lobby start action; the other two statuses
// leave both at zero.
TEST_F(ArenaStart, ARepliedStatusStartsTheMissionOrExplainsAndAlwaysClosesTheSpinner) {
  Connect();
  RecordStarts();
  // The enemy has to be listed under the id that TryStart2 is given, or the attempt ends before a
  // request is sent.
  ArenaWith({7});
  struct Case {
    Status status;
    size_t starts;
    size_t lobbyActions;
  };
  const Case cases[] = {{Status::Success, 1, 1},
                        {Status::CantBattleWhenReArrangeInProgress, 0, 0},
                        {Status::CantBattleWithPlayer, 0, 0}};
  // Raised by one per row, since the recorded requests are not cleared between rows.
  size_t sent = 0;
  for (const Case& c : cases) {
    // Starts and lobby actions pile up across rows; left in place, those of the Success row would
    // be counted for the refusals after it.
    starts.clear();
    rig.Data().ClearLobbyStartActions();
    // Scripted before the start so that the answer is ready when the request arrives. The lambda
    // holds its own copy of the status and builds a new reply per call.
    server.ScriptAnswer<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>(
        "AsyncPvpArena.StartAsyncPvpArenaBattle", [status = c.status] {
          auto reply = std::make_unique<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>();
          reply->Status = status;
          return reply;
        });
    Screens().clear();
    AsyncPvpArenaBuildingExtensions::TryStart2({ItemID(5), ItemID(6)}, 7);
    // Checked before pumping, while the reply is still unhandled: the spinner must be up as soon
    // as the call returns.
    EXPECT_EQ(rig.Screens().OpenSpinners, 1);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Screens().OpenSpinners == 0; })) << int(c.status);
    EXPECT_EQ(Sent("AsyncPvpArena.StartAsyncPvpArenaBattle"), ++sent);
    EXPECT_EQ(starts.size(), c.starts);
    if (!starts.empty()) {
      // The uid set in BuildingsContainer, 1234.9 without its fraction, the two hero ids passed
      // in, and the one hero ArenaWith gives an enemy.
      EXPECT_EQ(starts[0], "arena.mission 1234 2 1");
    }
    EXPECT_EQ(rig.Data().LobbyStartActionsCount(), c.lobbyActions);
    // The closing has to be the last thing the screens see, whatever the status caused before it.
    EXPECT_EQ(Screens().back(), "spinner close");
  }
}

// Three attempts that must end early: enemy 8 where only 7 is listed, a hero list holding a null,
// and no list at all.
TEST_F(ArenaStart, AnUnlistedEnemyOrNoHeroesSendNothing) {
  Connect();
  ArenaWith({7});
  Testing::LogCapture log;
  AsyncPvpArenaBuildingExtensions::TryStart2({ItemID(5)}, 8);
  EXPECT_TRUE(HasLine(log, "Enemy with id = '8' not found"));
  std::vector<const HeroItem*> nobody = {nullptr};
  // Reads the arena back from the inventory, so ArenaWith must have put it there first.
  AsyncPvpArenaBuildingExtensions::TryStart(*Inv().AsyncPvpBuildingItem, &nobody, 7);
  EXPECT_TRUE(HasLine(log, "Selected hero is null"));
  AsyncPvpArenaBuildingExtensions::TryStart(*Inv().AsyncPvpBuildingItem, nullptr, 7);
  // Gives a request sent by mistake the chance to reach the server; counting at once could miss
  // it.
  rig.Pump(10);
  EXPECT_EQ(Sent("AsyncPvpArena.StartAsyncPvpArenaBattle"), 0u);
  EXPECT_EQ(Sent("AsyncPvpArena.SetAsyncPvpArenaSelectedHeroes"), 0u);
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
}

// The same attempt is made twice without Connect(), and offline mode alone decides the outcome.
// With it on, the start is recorded before TryStart2 returns, with no pumping.
TEST_F(ArenaStart, WithoutAConnectionOfflineModeStartsAtOnceAndOtherwiseTheSpinnerCloses) {
  RecordStarts();
  ArenaWith({7});
  Client::YALGameConfig::Data().offlineMode = true;
  AsyncPvpArenaBuildingExtensions::TryStart2({ItemID(5)}, 7);
  EXPECT_EQ(starts, std::vector<std::string>{"arena.mission 1234 1 1"});
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  Client::YALGameConfig::Data().offlineMode = false;
  // Capturing begins after the offline start, so the message found below can only come from the
  // second attempt.
  Testing::LogCapture log;
  starts.clear();
  AsyncPvpArenaBuildingExtensions::TryStart2({ItemID(5)}, 7);
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  EXPECT_TRUE(HasLine(log, "no meta connection"));
}

}  // namespace
