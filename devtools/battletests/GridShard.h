#pragma once

// A grid of battles cut into shards that run apart (on the cores of other
// machines, a cluster's job array) and are merged back to the bytes of one
// run. Battle i of the grid (its battles numbered combination by
// combination, seed by seed within one) belongs to shard i mod N: every
// shard takes a like share of every combination, so the shards take about
// the same time.
//
// A shard file holds what the merge needs and nothing it must guess: the
// grid's definition (what was played, the rows' head, a label per
// combination), the content's fingerprint, the shard's number, the partial
// statistics of each combination (whole-number sums, see
// CombinationStatistics) and the shard's battles with their rows or why they
// failed. It is read as outside bytes: every count and length is checked
// against the bytes that are left, and the whole against its length and
// checksum.
//
// Layout, little-endian; a text is a 32-bit byte count and its bytes:
//   "GRIDSHRD", version (16 bits), the file's length in bytes (64 bits),
//   definition: kind (8 bits: 0 async test, 1 balance), name, input digest,
//     first and last seed (32 bits each), time limit in ms and clock in
//     ticks (64 bits each), rows' head, combination count (32 bits) and a
//     label per combination,
//   content fingerprint, shard number and count (32 bits each),
//   per combination: battles, failed, wins (32 bits each), duration sum,
//     sum of squares, minimum and maximum in ms (64 bits each),
//   battle count (32 bits), per battle: grid index (32 bits), flags (8 bits:
//     1 played, 2 won), duration in ms (64 bits), row or failure (text),
//   the MD5 of every byte before it, as 32 hexadecimal digits.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devtools/battletests/BattleGridRunner.h"

namespace Devtools::BattleTests {

// What makes two runs the same grid: equal definitions on equal content
// give equal bytes.
struct GridDefinition {
  enum class Kind : uint8_t { AsyncTest = 0, Balance = 1 };
  Kind What = Kind::AsyncTest;
  // The preset's or list's name (the rows carry it) and the MD5 of its text.
  std::string Name;
  std::string InputDigest;
  int32_t SeedFirst = 1;
  int32_t SeedLast = 1;
  int64_t TimeLimitMs = 0;
  // The battles' clock and the rows' time, in 100-ns ticks.
  int64_t ClockTicks = 0;
  // What comes before the rows: the CSV's header, or the balance lines'
  // empty first line.
  std::string RowsHead;
  // One per combination: the name of its statistics line.
  std::vector<std::string> Labels;

  int64_t Seeds() const { return int64_t(SeedLast) - int64_t(SeedFirst) + 1; }
  int64_t Battles() const { return int64_t(Labels.size()) * Seeds(); }
  // The first field in which `other` differs, as "seeds 1-50 against
  // 1-100" (this one's value last); empty when none does.
  std::string Difference(const GridDefinition& other) const;
};

// One battle of a shard.
struct GridShardBattle {
  // Its number in the whole grid.
  int32_t Index = 0;
  bool Played = false;
  bool Win = false;
  int64_t DurationMs = 0;
  // The row when it was played, else why it was not.
  std::string Text;
};

struct GridShard {
  static constexpr uint16_t VERSION = 1;
  // The most shards a grid is cut into (one battle each at the grid's
  // largest).
  static constexpr int32_t MAX_SHARDS = 1000000;

  GridDefinition Definition;
  std::string ContentFingerprint;
  // Shard `Index` of `Count` (0 to Count - 1).
  int32_t Index = 0;
  int32_t Count = 1;
  // One per combination of the definition, in its order.
  std::vector<CombinationStatistics> Statistics;
  // The shard's battles in grid order.
  std::vector<GridShardBattle> Battles;

  // Battle `battle` of a grid belongs to shard `shard` of `count`.
  static bool Holds(int64_t battle, int32_t shard, int32_t count) { return battle % count == shard; }
  // The battles a shard holds of a grid of `battles`.
  static int64_t BattlesOf(int64_t battles, int32_t shard, int32_t count);
};

// The shard of the played `battles` (shard `index` of `count` of the grid
// of `definition`) and their `results`, in the same order; the statistics
// are theirs.
GridShard GridShardOf(GridDefinition definition, std::string fingerprint, int32_t index, int32_t count,
                      const std::vector<GridBattle>& battles, const std::vector<GridBattleResult>& results);

// The shard's bytes.
std::vector<uint8_t> EncodeGridShard(const GridShard& shard);
// The shard of `bytes`, or false with `error`, a phrase to follow the
// file's name ("is cut short: 120 of 4000 bytes", "is of version 2; this
// client reads version 1", "is damaged: ..."). Checks that the shard holds
// exactly its own battles and that its statistics are theirs.
bool DecodeGridShard(std::span<const uint8_t> bytes, GridShard& shard, std::string& error);

// A shard as read from the file `Name`.
struct NamedGridShard {
  std::string Name;
  GridShard Shard;
};

// The whole grid from every one of its shards in any order: shard 0 of 1
// with every battle and the summed statistics. False with `error` (one
// line naming the files or shards) for shards of another grid, content or
// count, a shard given twice, a missing shard, or no shard at all.
bool MergeGridShards(const std::vector<NamedGridShard>& shards, GridShard& merged, std::string& error);

// What a run prints of a shard (or of the whole grid): the rows' head and
// every played battle's row, then an empty line and one statistics line per
// combination; and a line per battle that failed.
struct GridText {
  std::string Rows;
  std::vector<std::string> Summary;
  std::vector<std::string> Failures;
  // The combinations' figures (finished).
  std::vector<CombinationStatistics> Statistics;
  // Rows, an empty line, the summary's lines.
  std::string Out() const;
};
GridText ComposeGridText(const GridShard& shard);

// "K/N": shard K of N, K from 0 to N - 1, N from 1 to MAX_SHARDS. False
// with `error` saying what is wrong.
bool ParseShardSpec(const std::string& text, int32_t& index, int32_t& count, std::string& error);

}  // namespace Devtools::BattleTests
