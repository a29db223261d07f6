// The grid runner starts worker threads: every battle on its own context,
// the same rows and statistics for one worker and for several.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/threading/ThreadSingleton.h"
#include "devtools/battletests/AsyncTestCsv.h"
#include "devtools/battletests/BattleGridRunner.h"
#include "devtools/battletests/HeadlessGrid.h"
#include "meta/database/MetaRecordRegistration.h"
#include "testing/LogCapture.h"
#include "testing/battle/TestWorld.h"

using namespace Devtools::BattleTests;

namespace {

// Checks the battle grid from its arithmetic up to whole grids over the sample content. A battle
// has a place in the list, a combination and a seed, and results are kept by place, so the order
// in which workers finish must not show in rows or statistics. The runner is tested with an
// invented play function; the headless tests then compare complete output for different worker
// counts, sharing one loaded content for the suite. Battles lists all seeds of one combination
// before the next, with seeds counted from 1.
std::vector<GridBattle> Battles(int32_t combinations, int32_t seeds) {
  std::vector<GridBattle> battles;
  for (int32_t c = 0; c < combinations; ++c) {
    for (int32_t s = 1; s <= seeds; ++s) battles.push_back(GridBattle{int32_t(battles.size()), c, s});
  }
  return battles;
}

// The result of a battle that was played to its end. A default GridBattleResult is the opposite:
// Played is not set, and the statistics count it as failed.
GridBattleResult Played(bool win, int64_t ms) {
  GridBattleResult result;
  result.Played = true;
  result.Win = win;
  result.DurationMs = ms;
  return result;
}

}  // namespace

TEST(BattleGridRunnerTest, StatisticsPerCombinationOverItsSeeds) {
  // Combination 0: 10, 20, 30 s, two wins; combination 1: one 5 s loss and a
  // battle that failed.
  const std::vector<GridBattle> battles = {{0, 0, 1}, {1, 1, 1}, {2, 0, 2}, {3, 1, 2}, {4, 0, 3}};
  // Each entry is index, combination, seed. The combinations alternate, so the statistics have to
  // group by combination and cannot rely on neighbours; results[i] belongs to battles[i].
  std::vector<GridBattleResult> results = {Played(true, 10000), Played(false, 5000), Played(false, 20000),
                                           GridBattleResult(), Played(true, 30000)};
  results[3].Failure = "no";
  const std::vector<CombinationStatistics> statistics = BattleGridRunner::Statistics(battles, results);
  ASSERT_EQ(statistics.size(), 2u);
  EXPECT_EQ(statistics[0].Combination, 0);
  EXPECT_EQ(statistics[0].Battles, 3);
  EXPECT_EQ(statistics[0].Wins, 2);
  // Results are in milliseconds and statistics in seconds: (10000 + 20000 + 30000) / 3 = 20000 ms,
  // or 20 s.
  EXPECT_DOUBLE_EQ(statistics[0].DurationMean, 20.0);
  // Sample deviation: sqrt((100 + 0 + 100) / 2) = 10.
  EXPECT_DOUBLE_EQ(statistics[0].DurationStdDev, 10.0);
  EXPECT_DOUBLE_EQ(statistics[0].DurationMin, 10.0);
  EXPECT_DOUBLE_EQ(statistics[0].DurationMax, 30.0);
  // Wilson, 2 of 3: z^2 = 3.8415, denominator 1 + z^2 / 3 = 2.2805, centre
  // (0.6667 + z^2 / 6) / 2.2805 = 0.5731, half z / 2.2805 * sqrt(0.2222 / 3 +
  // z^2 / 36) = 0.3654: 0.208 to 0.939.
  EXPECT_EQ(BattleGridRunner::StatisticsLine("c0", statistics[0]),
            "c0: battles 3, wins 2, win rate 0.67, 95% CI 0.208-0.939, duration mean 20.00 s, sd 10.00 s, min 10.00 s, "
            "max 30.00 s");
  // Two battles are listed for this combination, but only the played one counts under Battles; the
  // other appears under Failed and adds nothing to the duration.
  EXPECT_EQ(statistics[1].Battles, 1);
  EXPECT_EQ(statistics[1].Failed, 1);
  // One value has no sample deviation, as the divisor n - 1 would be 0; it is reported as 0.
  EXPECT_DOUBLE_EQ(statistics[1].DurationStdDev, 0.0);
  // 0 of 1: up to z^2 / (1 + z^2) = 0.793.
  EXPECT_EQ(BattleGridRunner::StatisticsLine("c1", statistics[1]),
            "c1: battles 1, wins 0, win rate 0.00, 95% CI 0.000-0.793, duration mean 5.00 s, sd 0.00 s, min 5.00 s, "
            "max 5.00 s, failed 1");
  // No battle played at all: zeros, not NaN.
  const std::vector<CombinationStatistics> none =
      BattleGridRunner::Statistics({{0, 0, 1}}, {GridBattleResult()});
  // With no battle played, the line gives the whole range 0 to 1 as the interval, since nothing is
  // known about the win rate.
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(BattleGridRunner::StatisticsLine("n", none[0]),
            "n: battles 0, wins 0, win rate 0.00, 95% CI 0.000-1.000, duration mean 0.00 s, sd 0.00 s, min 0.00 s, "
            "max 0.00 s, failed 1");
}

TEST(BattleGridRunnerTest, WorkersAreCappedByTheBattles) {
  EXPECT_EQ(BattleGridRunner::Workers(8, 3), 3);
  EXPECT_EQ(BattleGridRunner::Workers(2, 100), 2);
  // At least one worker remains even when there is no battle to cap them by.
  EXPECT_EQ(BattleGridRunner::Workers(4, 0), 1);
  // For a request of 0 the runner picks the number itself, so only the lower bound can be checked.
  EXPECT_GE(BattleGridRunner::Workers(0, 1000), 1);
}

TEST(BattleGridRunnerTest, EveryBattleRunsInAContextOfItsOwnAndResultsKeepTheListOrder) {
  const std::vector<GridBattle> battles = Battles(5, 7);
  // play runs on several threads at once and the sets are not made for that, so each insertion
  // takes the lock.
  std::mutex lock;
  std::set<const Shared::ThreadSingletonContext*> contexts;
  std::set<std::thread::id> threads;
  auto play = [&](const GridBattle& battle, int32_t worker) {
    EXPECT_GE(worker, 0);
    EXPECT_LT(worker, 4);
    // Kept only to compare addresses; the contexts may be gone by the time the set is read.
    const Shared::ThreadSingletonContext* context = Shared::ThreadSingletonContext::tActiveContext;
    {
      std::lock_guard<std::mutex> guard(lock);
      contexts.insert(context);
      threads.insert(std::this_thread::get_id());
    }
    // Index 11 is combination 1, seed 5. The exception must end up in that battle's result and
    // leave the others alone, which index 12 shows below.
    if (battle.Index == 11) throw std::runtime_error("the battle broke");
    // Every pair of seed and combination gives its own duration, so a result stored in the wrong
    // place is noticed. Index 12, combination 1 and seed 6, is a win of 60001 ms.
    GridBattleResult result = Played(battle.Seed % 2 == 0, int64_t(battle.Seed * 10000 + battle.Combination));
    result.Row = std::to_string(battle.Index) + "\n";
    return result;
  };
  const std::vector<GridBattleResult> one = BattleGridRunner::Run(battles, 1, play);
  // Checked before the second run, while the sets hold only what the single worker left.
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(contexts.count(nullptr), 0u);
  const std::vector<GridBattleResult> many = BattleGridRunner::Run(battles, 4, play);
  ASSERT_EQ(one.size(), battles.size());
  ASSERT_EQ(many.size(), battles.size());
  for (size_t i = 0; i < battles.size(); ++i) {
    EXPECT_EQ(one[i].Row, many[i].Row) << i;
    EXPECT_EQ(one[i].Played, many[i].Played) << i;
    EXPECT_EQ(one[i].DurationMs, many[i].DurationMs) << i;
  }
  EXPECT_FALSE(many[11].Played);
  EXPECT_EQ(many[11].Failure, "the battle broke");
  EXPECT_EQ(many[12].Row, "12\n");
  // Another scheduler, here backwards on the caller's thread: the same.
  auto backwards = [](int32_t workers, size_t count, const std::function<void(size_t, int32_t)>& playOne) {
    // A scheduler of the caller's receives the worker count and the number of battles, and has to
    // call playOne once for each index.
    EXPECT_EQ(workers, 3);
    // The test comes before the decrement, so for 35 battles i runs from 34 to 0 and the unsigned
    // counter is never used after wrapping.
    for (size_t i = count; i-- > 0;) playOne(i, 2);
  };
  const std::vector<GridBattleResult> reversed = BattleGridRunner::Run(battles, 3, play, backwards);
  for (size_t i = 0; i < battles.size(); ++i) EXPECT_EQ(one[i].Row, reversed[i].Row) << i;
  const auto a = BattleGridRunner::Statistics(battles, one);
  // Combination 1 contains the broken battle in both runs, so its failed count must agree as well.
  const auto b = BattleGridRunner::Statistics(battles, many);
  ASSERT_EQ(a.size(), 5u);
  for (size_t c = 0; c < a.size(); ++c) {
    EXPECT_EQ(BattleGridRunner::StatisticsLine("c", a[c]), BattleGridRunner::StatisticsLine("c", b[c]));
  }
}

// The sample content loaded for a grid and let go again, as a designer's
// run does: no error line (the factories cleared at the end have no
// abilities to miss).
TEST(HeadlessContentTest, LoadingAndDroppingTheSampleContentLogsNoError) {
  Testing::Battle::EnsureBattleModels();
  Shared::CommonData::Yal::RegisterMetaRecords();
  // The capture starts after the registrations, so only loading and dropping the content are
  // judged.
  Testing::LogCapture log;
  std::string error;
  std::unique_ptr<HeadlessContent> content = HeadlessContent::Load(CLIENT_CONTENT_DIR, error);
  ASSERT_NE(content, nullptr) << error;
  // Dropped explicitly while the capture still listens; at the end of the test its messages would
  // come too late for the check.
  content.reset();
  std::vector<std::string> errors;
  for (const Testing::LogCapture::Line& line : log.Lines()) {
    if (line.Severity == "ERROR") errors.push_back(line.Text);
  }
  // Comparing with an empty list, instead of checking a count, makes a failure print the error
  // texts themselves.
  EXPECT_EQ(errors, std::vector<std::string>{});
}

// The sample content's grids played headless, on one worker and on four.
class HeadlessGridTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Testing::Battle::EnsureBattleModels();
    Shared::CommonData::Yal::RegisterMetaRecords();
    std::string error;
    // The suite owns the content through a raw static pointer from here on, and TearDownTestSuite
    // deletes it. Each test first asserts that it is not null, in case loading failed.
    sContent = HeadlessContent::Load(CLIENT_CONTENT_DIR, error).release();
    ASSERT_NE(sContent, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete sContent;
    sContent = nullptr;
  }

  // Opened in binary mode so the bytes arrive unchanged. A file that cannot be opened gives an
  // empty text and no failure of its own.
  static std::string Read(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(CLIENT_CONTENT_SOURCE_DIR) / "AsyncTest" / name;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return {};
    std::string text;
    char buffer[4096];
    // fread may return fewer bytes than the buffer holds, so exactly n are appended; 0 ends the
    // loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
  }

  static HeadlessGridOptions Options(int32_t jobs) {
    HeadlessGridOptions options;
    // Both ends count: 1 to 2 gives two battles for each combination.
    options.SeedFirst = 1;
    options.SeedLast = 2;
    options.Jobs = jobs;
    // A short battle keeps the test quick; the grid runs the same either way.
    options.TimeLimitMs = 20000;
    return options;
  }

  static inline HeadlessContent* sContent = nullptr;
};

TEST_F(HeadlessGridTest, TheAsyncTestPresetGivesTheSameBytesForOneAndFourWorkers) {
  ASSERT_NE(sContent, nullptr);
  std::string error;
  std::optional<AsyncTestSettings> settings = ReadAsyncTestPreset(Read("WardenBlades.xml"), "WardenBlades", error);
  ASSERT_TRUE(settings) << error;
  // One repetition of each weapon: three combinations, two seeds each.
  settings->repetitionsCount = 1;
  const HeadlessGridReport one = RunAsyncTestGrid(*settings, *sContent, Options(1));
  ASSERT_TRUE(one.Started) << one.Error;
  // gtest evaluates the streamed text only on failure, so front() is reached only when the list
  // has an entry.
  EXPECT_TRUE(one.Failures.empty()) << one.Failures.front();
  const HeadlessGridReport four = RunAsyncTestGrid(*settings, *sContent, Options(4));
  EXPECT_EQ(one.Rows, four.Rows);
  EXPECT_EQ(one.Summary, four.Summary);
  // The header and a row per battle, each of 16 columns.
  std::vector<std::string> lines;
  // Cuts at each line break and goes on one character after it. Text behind the last break would
  // be dropped, so every row has to end in one.
  for (size_t start = 0, end; (end = one.Rows.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(one.Rows.substr(start, end - start));
  }
  // One header and 3 combinations x 2 seeds = 7 lines.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0] + "\n", AsyncTestCsv::Header());
  for (const std::string& line : lines) {
    // Starts at 1 because a line has one column more than it has separators: 15 semicolons make 16
    // columns.
    int32_t columns = 1;
    for (char c : line) columns += c == ';' ? 1 : 0;
    EXPECT_EQ(columns, 16) << line;
  }
  EXPECT_NE(lines[1].find(";WardenBlades;1;warden_test;0;;201;0;"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find(";204;0;"), std::string::npos) << lines[3];
  EXPECT_NE(lines[5].find(";2;ranger_test;0;;202;0;"), std::string::npos) << lines[5];
  ASSERT_EQ(one.Summary.size(), 3u);
  EXPECT_EQ(one.Summary[0].rfind("hero warden_test, weapon 201, repetition 1: battles 2, ", 0), 0u) << one.Summary[0];
}

TEST_F(HeadlessGridTest, TheBalanceListGivesTheSameBytesForOneAndThreeWorkers) {
  ASSERT_NE(sContent, nullptr);
  std::string error;
  const std::optional<BalanceRoomSettings> settings = ReadBalanceRoomFile(Read("BalanceWardenWeapons.xml"), error);
  ASSERT_TRUE(settings) << error;
  const HeadlessGridReport one = RunBalanceGrid(*settings, *sContent, Options(1));
  ASSERT_TRUE(one.Started) << one.Error;
  // Two slots with two seeds each make four battles, enough for the cap to leave all three
  // workers.
  const HeadlessGridReport three = RunBalanceGrid(*settings, *sContent, Options(3));
  EXPECT_EQ(one.Rows, three.Rows);
  EXPECT_EQ(one.Summary, three.Summary);
  // The empty first line, then a line per slot and seed.
  ASSERT_EQ(one.Rows.rfind("\nWEAPONS;item/warden_blade_name;Time;", 0), 0u) << one.Rows;
  EXPECT_NE(one.Rows.find("\nWEAPONS;item/warden_greatblade_name;Time;"), std::string::npos) << one.Rows;
  EXPECT_NE(one.Rows.find(";Mission;mission.mossbank_ford\n"), std::string::npos);
}

TEST_F(HeadlessGridTest, AGridTheContentCannotPlayIsRefusedNamingTheFault) {
  ASSERT_NE(sContent, nullptr);
  std::string error;
  const std::optional<AsyncTestSettings> base = ReadAsyncTestPreset(Read("WardenBlades.xml"), "W", error);
  ASSERT_TRUE(base) << error;
  struct Case {
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*change)(AsyncTestSettings&);
    const char* error;
  };
  const Case cases[] = {
      {[](AsyncTestSettings& s) { s.missionUid = "mission.none"; }, "no mission 'mission.none'"},
      {[](AsyncTestSettings& s) { s.missionUid = ""; }, "no mission '7667c470-8ee3-454b-8a07-c5e08aaa2d3a'"},
      {[](AsyncTestSettings& s) { s.playerHeroes[1].heroItemId = 99; }, "hero 'ranger_test': the item database has no hero 99"},
      {[](AsyncTestSettings& s) { s.playerHeroes[0].weaponsList.weaponsItemIds[1].itemId = 999; },
       "hero 'warden_test': the item database has no equipment 999"},
      {[](AsyncTestSettings& s) { s.enemyHeroes.push_back(s.playerHeroes[0]); }, "has no enemy player"},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so one case's change cannot cause or hide the refusal of the next.
    AsyncTestSettings settings = *base;
    c.change(settings);
    const HeadlessGridReport report = RunAsyncTestGrid(settings, *sContent, Options(1));
    EXPECT_FALSE(report.Started);
    EXPECT_NE(report.Error.find(c.error), std::string::npos) << report.Error;
  }
  HeadlessGridOptions backwards = Options(1);
  // A first seed above the last leaves no seed to play, and such a grid is refused instead of
  // ending with empty results.
  backwards.SeedFirst = 5;
  backwards.SeedLast = 4;
  EXPECT_FALSE(RunAsyncTestGrid(*base, *sContent, backwards).Started);

  std::optional<BalanceRoomSettings> balance = ReadBalanceRoomFile(Read("BalanceWardenWeapons.xml"), error);
  ASSERT_TRUE(balance) << error;
  // The file's two slots are 0 and 1, so the added item becomes slot 2, the number the error must
  // name.
  balance->Items.push_back(1);
  const HeadlessGridReport report = RunBalanceGrid(*balance, *sContent, Options(1));
  EXPECT_FALSE(report.Started);
  EXPECT_NE(report.Error.find("slot 2: the item database has no weapon 1"), std::string::npos) << report.Error;
}
