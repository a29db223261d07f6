// Level and grade rules: the table look-ups by step, the top test by
// equality, the remaining times, the start tests with their alerts, and
// the force-complete price. The hero of testing/app/HeroTables.h carries
// the priced steps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "core/time/UnixTime.h"
#include "meta/database/Prices.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/HeroTables.h"
#include "testing/app/InventoryPut.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using namespace ArvMeta::Inventory;
using Testing::App::HeroTables;
using Testing::App::MetaRig;
using Testing::App::Put;
namespace Yal = Shared::CommonData::Yal;
using Shared::SystemTimeSpan;
using Shared::ArvMeta::Items::HeroItemState;

// A levelled and graded item with every state settable.
struct Stepped final : Yal::IWithLevel, Yal::IWithGrade {
  // One number stands for both level and grade, and the running and waiting flags are shared the
  // same way, so a single case row can drive the level helpers and the grade helpers alike.
  int16_t step = 0;
  // -1 means that no end moment is set: with it, even a running item has nothing to count down to.
  int32_t end = -1;
  bool running = false;
  bool waiting = false;
  int16_t Level() const override { return step; }
  int16_t Grade() const override { return step; }
  int32_t UpgradeEndTime() const override { return end; }
  bool IsLevelingUp() const override { return running; }
  bool IsWaitingLevelUpCollect() const override { return waiting; }
  bool IsGradingUp() const override { return running; }
  bool IsWaitingGradeUpCollect() const override { return waiting; }
};

// One table serving as levels and grades; entry i takes 10 i seconds.
struct Table final : Yal::IWithLevels, Yal::IWithGrades {
  // Entry 0 takes 0 s, entry 1 takes 10 s and entry 2 takes 20 s, so a duration tells which entry
  // it was read from.
  explicit Table(int32_t size) {
    for (int32_t i = 0; i < size; ++i) {
      auto step = std::make_unique<Yal::ItemLevel>();
      step->Time = SystemTimeSpan::FromSeconds(10.0 * i);
      steps.push_back(std::move(step));
    }
  }
  bool AutoLevelUp() const override { return false; }
  // Levels and Grades are views of the same owned entries. The helpers must hand back these very
  // objects, which lets the tests compare pointers with what At returns.
  Yal::PtrListView<Yal::ItemLevel> Levels() const override { return Yal::PtrListView<Yal::ItemLevel>(steps); }
  int16_t StartGrade() const override { return 1; }
  Yal::PtrListView<Yal::ItemLevel> Grades() const override { return Yal::PtrListView<Yal::ItemLevel>(steps); }
  // Gives the expected entry, or null for a step outside 0 to size - 1. The sign test has to come
  // before the cast, because -1 turned into size_t would be a huge index.
  const Yal::ItemLevel* At(int32_t i) const {
    return i >= 0 && size_t(i) < steps.size() ? steps[size_t(i)].get() : nullptr;
  }
  Yal::RecordList<Yal::ItemLevel> steps;
};

// The top is step == size - 1 and nothing else. With 3 entries step 2 is the top, while step 5 is
// not, although it has no next entry either; in an empty table size - 1 is -1, so step 0 is not
// the top. "Not at the top" therefore does not promise that a next entry exists.
TEST(LevelAndGradeTables, StepsIndexTheTablesAndTheTopIsAnEquality) {
  struct Case {
    std::string name;
    int32_t size;
    int16_t step;
    bool top;
    double durationSeconds;
  };
  const std::vector<Case> cases = {
      {"OneEntryIsAtTheTopAtStep0", 1, 0, true, 0},
      {"AMiddleStepTakesTheNextEntrysTime", 3, 1, false, 20},
      {"TheLastStepIsTheTop", 3, 2, true, 0},
      {"AStepPastTheTableIsNotTheTop", 3, 5, false, 0},
      {"AStepBelowTheTableHasNoCurrentEntry", 3, -1, false, 0},
      {"AnEmptyTableHasNoEntries", 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    const Table table(c.size);
    Stepped item;
    item.step = c.step;
    EXPECT_EQ(IWithLevelExtensions::GetCurrentLevelData(item, table), table.At(c.step)) << c.name;
    EXPECT_EQ(IWithLevelExtensions::GetNextLevelData(item, table), table.At(c.step + 1)) << c.name;
    EXPECT_EQ(IWithLevelExtensions::IsMaxLevel(item, table), c.top) << c.name;
    // The duration belongs to the entry being moved to: step 1 of 3 reads entry 2, 20 s. Without a
    // next entry it is 0. The row with step -1 does have a next entry, entry 0, whose own time
    // happens to be 0 s.
    EXPECT_EQ(IWithLevelExtensions::GetLevelUpDuration(item, table).TotalSeconds(), c.durationSeconds) << c.name;
    EXPECT_EQ(IWithGradeExtensions::GetCurrentGradeData(item, table), table.At(c.step)) << c.name;
    EXPECT_EQ(IWithGradeExtensions::GetNextGradeData(item, table), table.At(c.step + 1)) << c.name;
    EXPECT_EQ(IWithGradeExtensions::IsMaxGrade(item, table), c.top) << c.name;
    EXPECT_EQ(IWithGradeExtensions::GetGradeUpDuration(item, table).TotalSeconds(), c.durationSeconds) << c.name;
    // An empty table gives a highest grade of -1, which callers must not use as an index.
    EXPECT_EQ(IWithGradesExtensions::GetMaxGrade(table), c.size - 1) << c.name;
    EXPECT_EQ(IWithGradesExtensions::GetGradeData(table, c.step), table.At(c.step)) << c.name;
  }
}

TEST(LevelAndGradeTables, RemainingTimesRunToTheEndMomentUnclampedElseCollectElseTheFullStep) {
  MetaRig rig;
  const int32_t now = Shared::UnixTime::DateTimeToUnixTime(rig.Data().ServerTime().ServerNow());
  struct Case {
    std::string name;
    int32_t end;
    bool running;
    bool waiting;
    // Rows without a live countdown set low equal to high, which turns the two bounds into an
    // exact match.
    double low;
    double high;
  };
  // The table's step 2 takes 20 s; the clock may tick over one second.
  const std::vector<Case> cases = {
      {"IdleShowsTheNextStepsDuration", -1, false, false, 20, 20},
      {"WaitingForCollectionIsZero", -1, false, true, 0, 0},
      {"RunningCountsDownToTheEnd", now + 1000, true, false, 999, 1000},
      {"PassedEndTurnsNegative", now - 100, true, false, -101, -100},
      {"RunningWithoutAnEndFallsToTheFullStep", -1, true, false, 20, 20},
      {"RunningWithoutAnEndButWaitingIsZero", -1, true, true, 0, 0},
      {"AnEndWhileIdleIsIgnored", now + 1000, false, false, 20, 20},
  };
  const Table table(3);
  for (const Case& c : cases) {
    Stepped item;
    // Step 1 moves on to entry 2, hence the 20 s in the rows that fall back to the full step.
    item.step = 1;
    item.end = c.end;
    item.running = c.running;
    item.waiting = c.waiting;
    // The rows fix which state wins: an end moment counts only while the item is running; without
    // one, waiting for collection gives 0, and otherwise the full duration of the next step is
    // shown.
    const double level = IWithLevelExtensions::GetLevelUpRemainingTime(item, table).TotalSeconds();
    const double grade = IWithGradeExtensions::GetGradeUpRemainingTime(item, table).TotalSeconds();
    EXPECT_GE(level, c.low) << c.name;
    EXPECT_LE(level, c.high) << c.name;
    EXPECT_GE(grade, c.low) << c.name;
    EXPECT_LE(grade, c.high) << c.name;
  }
}

TEST(LevelAndGradeTables, ForceCompletingIsFreeTo300SecondsThenWholeMinutesTimesTheRatePlusOne) {
  // Fractions of a second do not count: 300.9 s is still free while 301 s costs 2. Minutes are cut
  // to whole ones as well, so 359 s is 5 minutes and costs the same as 301 s.
  struct Case {
    double seconds;
    int32_t hard;
  };
  // 301 s: 5 minutes x 0.22222 = 1.1 -> 1, + 1. 600 s: 2.2 -> 2, + 1.
  // 3600 s: 13.33 -> 13, + 1. 86400 s: 319.99 -> 319, + 1.
  for (const Case& c : {Case{-50, 0}, Case{0, 0}, Case{300, 0}, Case{300.9, 0}, Case{301, 2}, Case{359, 2},
                        Case{600, 3}, Case{3600, 14}, Case{86400, 320}}) {
    const Yal::ValuePrice price = Yal::ForceCompletePriceCalculator::Calculate(SystemTimeSpan::FromSeconds(c.seconds));
    // A free completion still has an element 0 that names the hard currency, with a count of 0, so
    // the free rows are read like the paid ones.
    const Yal::ValueItemWithCount element = PriceExtensions::TryGetElement(price, 0);
    EXPECT_EQ(element.ItemDescId, HeroTables::HARD) << c.seconds;
    EXPECT_EQ(element.Count, c.hard) << c.seconds;
  }
}

// The grade calls take only the hero, so its tables and the player's coins have to come from the
// rig. The fixture loads the tables once per test, and each case then puts its own coins and hero.
class LevelAndGradeRules : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no test works on a hero
  // without its tables.
  void SetUp() override { ASSERT_TRUE(rig.UseDatabase(HeroTables::Container())); }

  // Each call puts a new hero under the same id, ItemID(1). The tests finish with one returned
  // reference before they call this again.
  const HeroItem& Hero(int16_t level, int16_t grade, int32_t state = 0) {
    return *Put(rig, std::make_unique<HeroItem>(ItemID(1), HeroTables::HERO, int16_t(0), level, grade,
                                                std::vector<ItemID>{}, std::nullopt, state, std::nullopt));
  }
  // A call states the whole balance and does not add to it: after a row with 10 hard, the next
  // row's 9 must fall short of a price of 10. The fixed ids 100 and 101 keep one entry for each
  // currency.
  void Coins(int32_t soft, int32_t hard) {
    Put(rig, std::make_unique<CurrencyItem>(ItemID(100), HeroTables::SOFT, soft, int16_t(1)));
    Put(rig, std::make_unique<CurrencyItem>(ItemID(101), HeroTables::HARD, hard, int16_t(1)));
  }
  const Yal::HeroItemDescription& Description() { return **rig.Data().ItemsDescriptions()->Heroes.TryGet(1); }
  std::vector<std::string>& Lines() { return rig.Screens().Lines; }

  MetaRig rig;
};

TEST_F(LevelAndGradeRules, GradeUpNeedsIdleNotTopThenPriceThenRequirements) {
  struct Case {
    std::string name;
    int16_t level;
    int16_t grade;
    int32_t state;
    int32_t soft;
    int32_t hard;
    // This waives the price alone. A hero with no coins passes at grade 0, yet at grade 1 and
    // level 0 it is still refused, because grade 2 needs level 1.
    bool ignorePrice;
    bool ready;
    // The count expected when alerts are asked for: one for a failed price or requirement, and
    // none where the top grade or an upgrade under way ends the test before either is looked at.
    size_t alerts;
  };
  // Grade 1 costs 10 hard; grade 2 costs 50 soft and needs level 1.
  const std::vector<Case> cases = {
      {"AffordableAndFree", 0, 0, 0, 0, 10, false, true, 0},
      {"ShortOfThePrice", 0, 0, 0, 0, 9, false, false, 1},
      {"IgnoredPriceIsReady", 0, 0, 0, 0, 0, true, true, 0},
      {"RequirementNotMet", 0, 1, 0, 50, 0, false, false, 1},
      {"RequirementMet", 1, 1, 0, 50, 0, false, true, 0},
      {"IgnoredPriceStillNeedsTheRequirement", 0, 1, 0, 0, 0, true, false, 1},
      {"AtTheTopNeverAndSilent", 1, 3, 0, 999, 999, false, false, 0},
      {"GradingUpNeverAndSilent", 0, 0, HeroItemState::GradingUp, 0, 10, false, false, 0},
      {"WaitingForCollectNeverAndSilent", 0, 0, HeroItemState::WaitingForCollectGradeUp, 0, 10, false, false, 0},
  };
  for (const Case& c : cases) {
    Coins(c.soft, c.hard);
    const HeroItem& hero = Hero(c.level, c.grade, c.state);
    // The silent call has to come first, since the count at the end of the loop must hold only the
    // lines written by the second call.
    Lines().clear();
    EXPECT_EQ(IWithGradeExtensions::IsReadyForGradeUp(hero, false, c.ignorePrice), c.ready) << c.name;
    EXPECT_TRUE(Lines().empty()) << c.name << ": silent without the flag";
    EXPECT_EQ(IWithGradeExtensions::IsReadyForGradeUp(hero, true, c.ignorePrice), c.ready) << c.name;
    EXPECT_EQ(Lines().size(), c.alerts) << c.name;
  }
}

TEST_F(LevelAndGradeRules, AFailedPriceShowsOnlyThePriceAlert) {
  Coins(0, 0);
  // With no coins at level 0 and grade 1 both tests would fail: grade 2 costs 50 soft and needs
  // level 1. A single line therefore shows that the price is tested first and ends the check.
  const HeroItem& hero = Hero(0, 1);
  Lines().clear();
  EXPECT_FALSE(IWithGradeExtensions::IsReadyForGradeUp(hero, true, false));
  ASSERT_EQ(Lines().size(), 1u);
  // This is a copy, because Lines is cleared before the second alert is compared with it.
  const std::string priceAlert = Lines()[0];
  // The same hero with the price paid fails on the requirement, another alert.
  Coins(50, 0);
  Lines().clear();
  EXPECT_FALSE(IWithGradeExtensions::IsReadyForGradeUp(Hero(0, 1), true, false));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0], priceAlert);
}

TEST_F(LevelAndGradeRules, LevelUpTestsRequirementsAndPrice) {
  struct Case {
    std::string name;
    int16_t level;
    int16_t grade;
    int32_t soft;
    bool can;
  };
  // Level 1 costs 100 soft; level 2 also needs grade 2.
  const std::vector<Case> cases = {
      {"Affordable", 0, 0, 100, true},
      {"ShortOfThePrice", 0, 0, 99, false},
      {"RequirementNotMet", 1, 1, 1000, false},
      {"RequirementMet", 1, 2, 100, true},
      {"AtTheTop", 2, 2, 1000, false},
  };
  for (const Case& c : cases) {
    Coins(c.soft, 0);
    const HeroItem& hero = Hero(c.level, c.grade);
    Lines().clear();
    // CanLevelUp only answers: its refusals leave no line, unlike those of CheckCanLevelUp for the
    // same top and grade reasons.
    EXPECT_EQ(IWithLevelExtensions::CanLevelUp(hero, Description()), c.can) << c.name;
    EXPECT_TRUE(Lines().empty()) << c.name;
  }
}

TEST_F(LevelAndGradeRules, CheckCanLevelUpAlertsAtTheTopOrOnRequirementsElseHandsThePriceOn) {
  int32_t called = 0;
  // 1000 soft covers the price of either level, so the first two heroes can be refused only for
  // being at the top and for their grade.
  Coins(1000, 0);
  const HeroItem* top = &Hero(2, 2);
  Lines().clear();
  IWithLevelExtensions::CheckCanLevelUp(*top, Description(), [&] { ++called; });
  EXPECT_EQ(called, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "alert <window/max_level_header> | <window/max_level_text> | <button/ok>"}));

  const HeroItem* lowGrade = &Hero(1, 1);
  Lines().clear();
  IWithLevelExtensions::CheckCanLevelUp(*lowGrade, Description(), [&] { ++called; });
  EXPECT_EQ(called, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "alert <window/item_grade_requirement_header> | <window/item_grade_requirement_text> | "
                         "<button/ok>"}));

  const HeroItem* ready = &Hero(0, 0);
  Lines().clear();
  // The callback has already run when the call returns, so the caller must be ready for it before
  // calling. Level 1 costs 100 of the 1000 soft.
  IWithLevelExtensions::CheckCanLevelUp(*ready, Description(), [&] { ++called; });
  EXPECT_EQ(called, 1) << "enough soft currency pays at once";
  EXPECT_TRUE(Lines().empty());
}

TEST_F(LevelAndGradeRules, StartsRunOnlyWhenEveryCheckPasses) {
  // 1000 soft is enough for level 1 at 100 and grade 2 at 50 even if both are spent, and 0 hard
  // makes grade 1, at 10 hard, the one start that fails on its price.
  Coins(1000, 0);
  const BuildingItem* building = nullptr;
  auto camp = std::make_unique<CoreBuildingItem>();
  // camp keeps ownership and stays in scope to the end of the test, so the plain pointer holds for
  // every call below.
  building = camp.get();
  EXPECT_FALSE(IWithLevelExtensions::TryStartLevelUp(Hero(1, 1), Description(), *building, 0)) << "needs grade 2";
  EXPECT_FALSE(IWithLevelExtensions::TryStartLevelUp(Hero(2, 2), Description(), *building, 0)) << "no next level";
  EXPECT_TRUE(IWithLevelExtensions::TryStartLevelUp(Hero(0, 0), Description(), *building, 0));
  EXPECT_FALSE(IWithGradeExtensions::TryStartGradeUp(Hero(0, 0))) << "no hard currency";
  EXPECT_TRUE(IWithGradeExtensions::TryStartGradeUp(Hero(1, 1)));
  EXPECT_FALSE(IWithGradeExtensions::TryCollectGradeUp(Hero(1, 1), *building)) << "nothing to collect";
  // The hero differs from the one refused just above only in its state: collecting depends on the
  // grade-up waiting to be collected, not on level, grade or coins.
  EXPECT_TRUE(IWithGradeExtensions::TryCollectGradeUp(Hero(1, 1, HeroItemState::WaitingForCollectGradeUp), *building));
}

}  // namespace
