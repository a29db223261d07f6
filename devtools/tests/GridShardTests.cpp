// Shards of a battle grid: the win rate's interval, partial statistics that
// add up to the whole bit for bit, the shard file's bytes and what it
// refuses, and the merge of shards back to the text of one run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/battletests/BattleGridRunner.h"
#include "devtools/battletests/GridShard.h"

using namespace Devtools::BattleTests;

namespace {

// A grid of `combinations` x `seeds` battles with wins, durations and rows
// that differ from battle to battle, and a failed battle now and then.
struct SyntheticGrid {
  GridDefinition Definition;
  // Battles and Results run in parallel: Results[i] is the outcome of Battles[i], and i is also
  // that battle's Index. ShardOf and the tests that edit a result by its number rely on it.
  std::vector<GridBattle> Battles;
  std::vector<GridBattleResult> Results;
};

// Both seeds are included, so 1 to 10 gives ten battles per combination. The generator starts from
// a fixed state, so the same arguments give the same grid on each call and the expected texts can
// be exact.
SyntheticGrid MakeGrid(int32_t combinations, int32_t seedFirst, int32_t seedLast) {
  SyntheticGrid grid;
  grid.Definition.What = GridDefinition::Kind::AsyncTest;
  grid.Definition.Name = "Grid";
  grid.Definition.InputDigest = "0123456789abcdef0123456789abcdef";
  grid.Definition.SeedFirst = seedFirst;
  grid.Definition.SeedLast = seedLast;
  grid.Definition.TimeLimitMs = 600000;
  grid.Definition.ClockTicks = 638000000000000000;
  grid.Definition.RowsHead = "head;row\n";
  // A linear congruential generator modulo 2^32. Its lowest bits repeat after short periods, so
  // the low eight are dropped before the callers take remainders.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int32_t index = 0;
  for (int32_t c = 0; c < combinations; ++c) {
    grid.Definition.Labels.push_back("combination " + std::to_string(c));
    // `index` runs on across the combinations: with seeds 1 to 6, combination 1 starts at battle
    // 6.
    for (int32_t seed = seedFirst; seed <= seedLast; ++seed, ++index) {
      grid.Battles.push_back(GridBattle{index, c, seed});
      GridBattleResult result;
      if (next() % 17 == 0) {
        result.Failure = "the battle broke at " + std::to_string(index);
      } else {
        result.Played = true;
        // Each combination its own rate of wins.
        result.Win = int32_t(next() % 10) < 2 + c * 2;
        // Gives 20000 to 599999 ms, just under the definition's time limit.
        result.DurationMs = 20000 + int64_t(next() % 580000);
        result.Row = std::to_string(index) + ";" + std::to_string(result.DurationMs) + ";" +
                     (result.Win ? "True" : "False") + "\n";
      }
      grid.Results.push_back(result);
    }
  }
  return grid;
}

// Cuts out the battles of shard `index` of `count` with their results, in grid order. Battles are
// dealt out in turn: shard 1/3 of twelve holds battles 1, 4, 7 and 10.
GridShard ShardOf(const SyntheticGrid& grid, int32_t index, int32_t count) {
  std::vector<GridBattle> battles;
  std::vector<GridBattleResult> results;
  for (size_t i = 0; i < grid.Battles.size(); ++i) {
    if (!GridShard::Holds(grid.Battles[i].Index, index, count)) continue;
    battles.push_back(grid.Battles[i]);
    results.push_back(grid.Results[i]);
  }
  return GridShardOf(grid.Definition, "content-md5", index, count, battles, results);
}

// A refusal is recorded as a failure but does not stop the test, and the caller gets whatever was
// read by then. The tests assert sizes before they index into the result.
GridShard Decoded(const std::vector<uint8_t>& bytes) {
  GridShard shard;
  std::string error;
  EXPECT_TRUE(DecodeGridShard(bytes, shard, error)) << error;
  return shard;
}

// Expects a refusal and returns its reason, so a caller can compare the text or, by ignoring it,
// check only that the bytes were refused.
std::string DecodeError(const std::vector<uint8_t>& bytes) {
  GridShard shard;
  std::string error;
  EXPECT_FALSE(DecodeGridShard(bytes, shard, error));
  return error;
}

std::string MergeError(const std::vector<NamedGridShard>& shards) {
  GridShard merged;
  std::string error;
  EXPECT_FALSE(MergeGridShards(shards, merged, error));
  return error;
}

}  // namespace

TEST(GridShardTest, TheWilsonIntervalMatchesHandWorkedValues) {
  // z = 1.959964, z^2 = 3.841459. For 60 of 100: denominator 1 + z^2 / 100 =
  // 1.038415, centre (0.6 + z^2 / 200) / 1.038415 = 0.596301, half z /
  // 1.038415 * sqrt(0.24 / 100 + z^2 / 40000) = 1.887457 * 0.049960 =
  // 0.094298: 0.502003 to 0.690599, wholly above one half. 8 of 10 wins
  // four in five and still takes in one half: 0.490162 to 0.943318.
  struct Case {
    int64_t wins;
    int64_t battles;
    double low;
    double high;
    // 1 when the whole interval lies above one half, -1 when it lies below, 0 when it takes one
    // half in. So 2 of 10 is 0, as its upper end is 0.509838, while 0 of 5 is -1 with 0.434482.
    int32_t uneven;
  };
  const Case cases[] = {
      {0, 0, 0.0, 1.0, 0},           {0, 1, 0.0, 0.793451, 0},        {1, 1, 0.206549, 1.0, 0},
      {1, 2, 0.094531, 0.905469, 0}, {2, 3, 0.207660, 0.938508, 0},    {0, 5, 0.0, 0.434482, -1},
      {5, 10, 0.236593, 0.763407, 0}, {8, 10, 0.490162, 0.943318, 0},  {2, 10, 0.056682, 0.509838, 0},
      {60, 100, 0.502003, 0.690599, 1}, {40, 100, 0.309401, 0.497997, -1}, {3, 3, 0.438503, 1.0, 0},
  };
  for (const Case& c : cases) {
    double low = -1.0;
    double high = -1.0;
    BattleGridRunner::WilsonInterval(c.wins, c.battles, low, high);
    EXPECT_NEAR(low, c.low, 5e-6) << c.wins << " of " << c.battles;
    EXPECT_NEAR(high, c.high, 5e-6) << c.wins << " of " << c.battles;
    CombinationStatistics statistics;
    // The first `wins` battles are won and the rest lost. Finish comes after the last Add, before
    // the derived values are read.
    for (int64_t i = 0; i < c.battles; ++i) statistics.Add(i < c.wins, 1000);
    statistics.Finish();
    EXPECT_EQ(statistics.Uneven(), c.uneven) << c.wins << " of " << c.battles;
  }
  CombinationStatistics above;
  for (int i = 0; i < 100; ++i) above.Add(i < 60, 1000);
  above.Finish();
  EXPECT_EQ(BattleGridRunner::StatisticsLine("a", above),
            "a: battles 100, wins 60, win rate 0.60, 95% CI 0.502-0.691, duration mean 1.00 s, sd 0.00 s, min 1.00 s, "
            "max 1.00 s, uneven (above 50%)");
  CombinationStatistics below;
  for (int i = 0; i < 5; ++i) below.Add(false, 2000);
  // The failed battle is counted apart: the line still says 5 battles, and the win rate and
  // interval are those of 0 of 5.
  below.AddFailed();
  below.Finish();
  EXPECT_EQ(BattleGridRunner::StatisticsLine("b", below),
            "b: battles 5, wins 0, win rate 0.00, 95% CI 0.000-0.434, duration mean 2.00 s, sd 0.00 s, min 2.00 s, "
            "max 2.00 s, failed 1, uneven (below 50%)");
}

TEST(GridShardTest, PartialStatisticsAddUpToTheWholeBitForBit) {
  const SyntheticGrid grid = MakeGrid(5, -3, 9);
  const std::vector<CombinationStatistics> whole = BattleGridRunner::Statistics(grid.Battles, grid.Results);
  ASSERT_EQ(whole.size(), 5u);
  // Durations of 1.5, 2 and 4 s: mean 2.5 s, sample variance (1 + 0.25 + 2.25) / 2 = 1.75.
  CombinationStatistics three;
  three.Add(true, 1500);
  three.Add(false, 4000);
  three.Add(true, 2000);
  three.Finish();
  // Durations go in as milliseconds and come out as seconds. 7500 ms over three battles is 2.5 s,
  // which a double holds exactly, so it is compared for equality; the deviation, the root of 1.75,
  // needs a tolerance.
  EXPECT_EQ(three.DurationMean, 2.5);
  EXPECT_NEAR(three.DurationStdDev, 1.3228757, 1e-7);
  EXPECT_EQ(three.DurationMin, 1.5);
  EXPECT_EQ(three.DurationMax, 4.0);
  for (int32_t count = 1; count <= 8; ++count) {
    std::vector<CombinationStatistics> sum(whole.size());
    for (size_t c = 0; c < sum.size(); ++c) sum[c].Combination = int32_t(c);
    // Backwards, to show that the order does not count.
    for (int32_t k = count; k-- > 0;) {
      const GridShard shard = ShardOf(grid, k, count);
      // Indexing by `c` needs each shard to carry one entry per combination, in the grid's order.
      for (size_t c = 0; c < sum.size(); ++c) sum[c].Merge(shard.Statistics[c]);
    }
    for (size_t c = 0; c < sum.size(); ++c) {
      sum[c].Finish();
      EXPECT_TRUE(sum[c].SameSums(whole[c])) << count << " " << c;
      // Equality rather than a tolerance is the point here: a merge that rounded along the way
      // could differ in the last bit and fail.
      EXPECT_EQ(sum[c].DurationMean, whole[c].DurationMean);
      EXPECT_EQ(sum[c].DurationStdDev, whole[c].DurationStdDev);
      EXPECT_EQ(sum[c].WinRateLow, whole[c].WinRateLow);
      EXPECT_EQ(BattleGridRunner::StatisticsLine("c", sum[c]), BattleGridRunner::StatisticsLine("c", whole[c]));
    }
  }
}

TEST(GridShardTest, AShardReadsBackAsItWasWritten) {
  SyntheticGrid grid = MakeGrid(3, 1, 10);
  // Texts with separators, line breaks, bytes beyond ASCII and nothing.
  grid.Definition.Labels[1] = "hero \xc3\xa9p\xc3\xa9" "e; \"x\"\n";
  grid.Definition.Labels[2] = "";
  // The explicit length keeps the zero byte, at which a plain literal would end. Battle 4 belongs
  // to shard 1/3, so the changed row does reach the shard under test.
  grid.Results[4].Row = std::string("a\0b\r\n", 5);
  const GridShard shard = ShardOf(grid, 1, 3);
  ASSERT_EQ(shard.Battles.size(), 10u);
  const GridShard read = Decoded(EncodeGridShard(shard));
  // Difference returns an empty text when two definitions agree. The labels are also compared
  // directly, since two of them were changed above.
  EXPECT_EQ(read.Definition.Difference(shard.Definition), "");
  EXPECT_EQ(read.Definition.Labels, shard.Definition.Labels);
  EXPECT_EQ(read.ContentFingerprint, "content-md5");
  EXPECT_EQ(read.Index, 1);
  EXPECT_EQ(read.Count, 3);
  ASSERT_EQ(read.Battles.size(), shard.Battles.size());
  for (size_t i = 0; i < read.Battles.size(); ++i) {
    EXPECT_EQ(read.Battles[i].Index, int32_t(1 + 3 * i));
    EXPECT_EQ(read.Battles[i].Played, shard.Battles[i].Played);
    EXPECT_EQ(read.Battles[i].Win, shard.Battles[i].Win);
    EXPECT_EQ(read.Battles[i].DurationMs, shard.Battles[i].DurationMs);
    EXPECT_EQ(read.Battles[i].Text, shard.Battles[i].Text);
  }
  ASSERT_EQ(read.Statistics.size(), 3u);
  for (size_t c = 0; c < 3; ++c) EXPECT_TRUE(read.Statistics[c].SameSums(shard.Statistics[c]));
  // A shard with no battle (more shards than battles) too.
  const GridShard empty = ShardOf(MakeGrid(1, 1, 2), 5, 7);
  EXPECT_TRUE(Decoded(EncodeGridShard(empty)).Battles.empty());
}

TEST(GridShardTest, EveryCutAndEveryChangedByteIsRefused) {
  const std::vector<uint8_t> bytes = EncodeGridShard(ShardOf(MakeGrid(2, 1, 3), 0, 2));
  // The messages follow what a cut leaves to read. Below 8 bytes the file is not recognised; from
  // 8 to 17 only the size at hand is given; from 18 on the message also names the full size, as in
  // "is cut short: 18 of its ".
  for (size_t size = 0; size < bytes.size(); ++size) {
    const std::string error = DecodeError(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)));
    if (size < 8) {
      EXPECT_EQ(error, "is not a grid shard file") << size;
    } else {
      EXPECT_EQ(error.rfind("is cut short: " + std::to_string(size) + (size < 18 ? " bytes" : " of its "), 0), 0u)
          << size << ": " << error;
    }
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back('x');
  EXPECT_EQ(DecodeError(longer), "has 1 bytes past its end");
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> changed = bytes;
    // Flips one bit at each position in turn. The reason depends on where the change falls, so
    // only the refusal is checked.
    changed[at] ^= 0x20;
    DecodeError(changed);
  }
  // The version is read before anything else it could change.
  std::vector<uint8_t> later = bytes;
  // The checksum is not renewed for this copy, so getting the version's message also shows that
  // the version is checked before the checksum.
  later[8] = 2;
  EXPECT_EQ(DecodeError(later), "is of version 2; this client reads version 1");
  std::vector<uint8_t> changed = bytes;
  // Byte 40 lies behind the opening 18 bytes, so the version and size still read well and the
  // checksum is what reports the change.
  changed[40] ^= 1;
  EXPECT_EQ(DecodeError(changed), "is damaged: its checksum does not match its bytes");
}

TEST(GridShardTest, AWholeFileWhoseContentsDoNotAgreeIsRefused) {
  const SyntheticGrid grid = MakeGrid(2, 1, 6);
  struct Case {
    // Lambdas without captures convert to this plain function pointer.
    void (*change)(GridShard&);
    const char* error;
  };
  // Shard 1/3 of the twelve battles holds 1, 4, 7 and 10, which gives the numbers in the messages:
  // position 2 should be battle 7, and the battle at position 0 is named by its grid number, 1.
  // Some changes break several rules, as a dropped battle also leaves the statistics stale, so the
  // texts fix which check speaks first.
  const Case cases[] = {
      {[](GridShard& s) { s.Statistics[1].Wins += 1; },
       "is damaged: the statistics of combination 1 are not those of its battles"},
      {[](GridShard& s) { s.Battles[2].Index += 1; }, "is damaged: its battle 2 is grid battle 8, not 7"},
      {[](GridShard& s) { s.Battles.pop_back(); }, "is damaged: 3 battles where shard 1/3 of 12 holds 4"},
      {[](GridShard& s) { s.Index = 3; }, "is damaged: shard 3/3"},
      {[](GridShard& s) { s.Definition.SeedLast = -4; }, "is damaged: its seeds run from 1 down to -4"},
      {[](GridShard& s) { s.Battles[0].DurationMs = -1; }, "is damaged: battle 1 lasts -1 ms"},
  };
  for (const Case& c : cases) {
    GridShard shard = ShardOf(grid, 1, 3);
    c.change(shard);
    // Encoding after the change gives a checksum that fits the bytes, so the decoder gets past it
    // to the checks on the contents.
    EXPECT_EQ(DecodeError(EncodeGridShard(shard)), c.error);
  }
}

TEST(GridShardTest, TheShardsMergeToTheTextOfOneRunInAnyOrder) {
  const SyntheticGrid grid = MakeGrid(4, 1, 9);
  // Shard 0/1 holds the whole grid and serves as the single run that each merge must reproduce.
  const GridText one = ComposeGridText(ShardOf(grid, 0, 1));
  // Without a failed battle the comparison of Failures below would hold trivially.
  ASSERT_FALSE(one.Failures.empty());
  ASSERT_EQ(one.Summary.size(), 4u);
  EXPECT_EQ(one.Out().rfind("head;row\n0;", 0), 0u);
  // The grid has 36 battles, so of 40 shards the last four are empty and must still merge.
  for (int32_t count : {1, 3, 7, 40}) {
    std::vector<NamedGridShard> shards;
    for (int32_t k = 0; k < count; ++k) {
      shards.push_back({"s" + std::to_string(k), Decoded(EncodeGridShard(ShardOf(grid, k, count)))});
    }
    // Given as they came, backwards and rotated.
    for (int turn = 0; turn < 3; ++turn) {
      if (turn == 1) std::reverse(shards.begin(), shards.end());
      // Works on the list already reversed by the turn before: three shards go from 2, 1, 0 to 1,
      // 0, 2.
      if (turn == 2) std::rotate(shards.begin(), shards.begin() + count / 2, shards.end());
      GridShard merged;
      std::string error;
      ASSERT_TRUE(MergeGridShards(shards, merged, error)) << error;
      const GridText text = ComposeGridText(merged);
      EXPECT_EQ(text.Out(), one.Out()) << count << " " << turn;
      EXPECT_EQ(text.Failures, one.Failures) << count << " " << turn;
    }
  }
}

TEST(GridShardTest, TheMergeRefusesShardsThatDoNotMakeOneGridNamingThem) {
  const SyntheticGrid grid = MakeGrid(2, 1, 6);
  // Builds a full set that would merge. Most cases take a fresh one and spoil a single thing, so
  // the message can only come from that.
  auto shards = [&grid](int32_t count) {
    std::vector<NamedGridShard> all;
    for (int32_t k = 0; k < count; ++k) all.push_back({"s" + std::to_string(k) + ".grid", ShardOf(grid, k, count)});
    return all;
  };
  std::vector<NamedGridShard> other = shards(3);
  other[2].Shard.Definition.SeedLast = 7;
  EXPECT_EQ(MergeError(other), "the shard 's2.grid' is of another grid than 's0.grid' (seeds 1-7 against 1-6)");
  other = shards(3);
  other[1].Shard.Definition.InputDigest = "ffff";
  // Compares just the start of the message; what follows the grid's name is left open.
  EXPECT_EQ(MergeError(other).rfind("the shard 's1.grid' is of another grid than 's0.grid' (the text of 'Grid'", 0),
            0u);
  other = shards(3);
  other[1].Shard.ContentFingerprint = "other";
  EXPECT_EQ(MergeError(other),
            "the shard 's1.grid' was played on other content than 's0.grid' (other against content-md5)");
  other = shards(3);
  other[1] = shards(4)[1];
  EXPECT_EQ(MergeError(other), "the shard 's1.grid' is shard 1/4, 's0.grid' shard 0/3: a grid cut 4 ways does not "
                               "merge with one cut 3 ways");
  other = shards(3);
  // The new element is built, with its copy of the shard, before push_back may move the vector's
  // storage, so reading other[1] here is valid.
  other.push_back({"again.grid", other[1].Shard});
  EXPECT_EQ(MergeError(other), "'s1.grid' and 'again.grid' are both shard 1/3");
  other = shards(7);
  other.erase(other.begin() + 5);
  EXPECT_EQ(MergeError(other), "shard 5/7 is missing");
  // Goes on from the list that already lacks shard 5. The end of the range is not erased, so
  // shards 1 and 2 go and three are missing.
  other.erase(other.begin() + 1, other.begin() + 3);
  EXPECT_EQ(MergeError(other), "shards 1/7, 2/7 and 5/7 are missing");
  EXPECT_EQ(MergeError({}), "no shard to merge");
}

TEST(GridShardTest, ShardSpecsAreReadOrRefusedWithTheirReason) {
  struct Case {
    const char* text;
    int32_t index;
    int32_t count;
    // An empty text marks a spec that must be accepted. For refused specs the index and count of
    // the row are not compared.
    const char* error;
  };
  const Case cases[] = {
      {"0/1", 0, 1, ""},
      {"6/7", 6, 7, ""},
      {"7/7", 0, 0, "--shard 7/7: the shards of 7 are numbered 0 to 6"},
      {"0/0", 0, 0, "--shard 0/0: a grid is cut into at least 1 shard"},
      {"0/1000001", 0, 0, "--shard 0/1000001: at most 1000000 shards"},
      {"-1/3", 0, 0, "--shard needs K/N, two whole numbers: shard K (0 to N-1) of N"},
      {"1", 0, 0, "--shard needs K/N, two whole numbers: shard K (0 to N-1) of N"},
      {"1/", 0, 0, "--shard needs K/N, two whole numbers: shard K (0 to N-1) of N"},
      {"a/3", 0, 0, "--shard needs K/N, two whole numbers: shard K (0 to N-1) of N"},
      {"", 0, 0, "--shard needs K/N, two whole numbers: shard K (0 to N-1) of N"},
  };
  for (const Case& c : cases) {
    int32_t index = -1;
    int32_t count = -1;
    std::string error;
    const bool read = ParseShardSpec(c.text, index, count, error);
    EXPECT_EQ(read, std::string(c.error).empty()) << c.text;
    if (read) {
      EXPECT_EQ(index, c.index) << c.text;
      EXPECT_EQ(count, c.count) << c.text;
    } else {
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
  // Every battle in exactly one shard, the shards within one battle of each other.
  for (int32_t count : {1, 3, 7}) {
    int64_t total = 0;
    for (int32_t k = 0; k < count; ++k) {
      const int64_t held = GridShard::BattlesOf(100, k, count);
      // 100 battles over 7 shards are 14 each with 2 left over, so two shards hold 15 and five
      // hold 14. The total then shows that none is lost or counted twice.
      EXPECT_LE(held, 100 / count + 1);
      EXPECT_GE(held, 100 / count);
      total += held;
    }
    EXPECT_EQ(total, 100);
  }
}
