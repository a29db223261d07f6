#pragma once

// Plays a list of independent battles on several worker threads and hands
// back their results in list order, with statistics per combination over
// the seeds. Each battle runs in a battle context of its own (its thread
// singletons and log), pushed on the worker for the battle's length, so a
// battle never sees another's pools or ids: a battle's result depends only
// on its own inputs, and the rows and statistics are the same bytes for any
// number of workers. No wall time enters a result.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Devtools::BattleTests {

// One battle of a grid: its place in the list, the combination it belongs
// to (battles of one combination differ only by seed) and its seed.
struct GridBattle {
  int32_t Index = 0;
  int32_t Combination = 0;
  int32_t Seed = 1;
};

struct GridBattleResult {
  // False when the battle could not be played; Failure says why.
  bool Played = false;
  std::string Failure;
  bool Win = false;
  // Battle time, in whole milliseconds (what the battle's result gives).
  int64_t DurationMs = 0;
  // The battle's report row, as the runner writes it.
  std::string Row;
};

// Battles, wins and the duration over the seeds of one combination (the
// battles played; one that failed counts in Failed only).
//
// The sums are whole numbers (milliseconds and their squares), so partial
// statistics of any parts of a grid add up to exactly those of the whole,
// in any order: a merge of shards gives the same figures, bit for bit, as
// one run. Finish() derives the figures from the sums.
struct CombinationStatistics {
  // The longest battle duration the sums take: with at most a million
  // battles the squares stay within 64 bits.
  static constexpr int64_t MAX_DURATION_MS = 4000000;

  int32_t Combination = 0;
  int32_t Battles = 0;
  int32_t Failed = 0;
  int32_t Wins = 0;
  int64_t DurationSumMs = 0;
  uint64_t DurationSquaresMs = 0;
  int64_t DurationMinMs = 0;
  int64_t DurationMaxMs = 0;

  // A played battle (its duration clamped to 0 .. MAX_DURATION_MS) or one
  // that failed.
  void Add(bool win, int64_t durationMs);
  void AddFailed() { ++Failed; }
  // Adds another part's sums of the same combination.
  void Merge(const CombinationStatistics& other);
  // The sums of both are equal (the figures follow from them).
  bool SameSums(const CombinationStatistics& other) const;

  // Sets the figures below from the sums.
  void Finish();
  double WinRate() const { return Battles == 0 ? 0.0 : double(Wins) / double(Battles); }
  double DurationMean = 0.0;
  // The sample standard deviation (0 for fewer than two battles).
  double DurationStdDev = 0.0;
  double DurationMin = 0.0;
  double DurationMax = 0.0;
  // The win rate's 95 % Wilson score interval (0 to 1 without battles).
  double WinRateLow = 0.0;
  double WinRateHigh = 1.0;
  // -1 when the interval lies wholly below one half, 1 wholly above, else 0.
  int32_t Uneven() const { return WinRateHigh < 0.5 ? -1 : WinRateLow > 0.5 ? 1 : 0; }
};

class BattleGridRunner {
 public:
  // The battle and the worker playing it (0 to Workers - 1): what a battle
  // reads that is not safe to share (a map's lazily indexed scenario) the
  // caller keeps once per worker.
  using PlayFn = std::function<GridBattleResult(const GridBattle&, int32_t worker)>;

  // Runs playOne(i, worker) once for every i below `count` on `workers`
  // threads and returns when all are done; each thread has its own worker
  // number, 0 to workers - 1.
  using Executor =
      std::function<void(int32_t workers, size_t count, const std::function<void(size_t, int32_t)>& playOne)>;
  // The runner's own: `workers` threads (none beyond the caller's for one)
  // taking the next battle not yet taken.
  static void OwnThreads(int32_t workers, size_t count, const std::function<void(size_t, int32_t)>& playOne);

  // The workers a run uses for `jobs` (0: one per hardware thread), never
  // more than the battles.
  static int32_t Workers(int32_t jobs, size_t battles);

  // Plays every battle through `play`, on Workers(jobs) threads (on the
  // caller's thread for one). `play` runs with the battle's context current
  // and must not share mutable state between battles. An exception out of
  // `play` fails that battle with its text. Results in the order of
  // `battles`.
  // `executor` (empty: OwnThreads) schedules the battles.
  static std::vector<GridBattleResult> Run(const std::vector<GridBattle>& battles, int32_t jobs, const PlayFn& play,
                                           const Executor& executor = {});

  // Per combination, in the order each first appears in `battles`; the sums
  // run in list order, so the figures do not depend on the workers.
  static std::vector<CombinationStatistics> Statistics(const std::vector<GridBattle>& battles,
                                                       const std::vector<GridBattleResult>& results);

  // The 95 % Wilson score interval of `wins` out of `battles` (0 to 1 for no
  // battles): unlike the plain normal interval it stays inside 0 .. 1 and
  // keeps its coverage for small counts and rates near 0 or 1.
  static void WilsonInterval(int64_t wins, int64_t battles, double& low, double& high);

  // "0.00" form of a figure (half away from zero on the exact value).
  static std::string Fixed2(double value);
  // One line of a combination's figures, named `label`:
  // "{label}: battles N, wins W, win rate 0.50, 95% CI 0.301-0.699, duration mean 1.00 s, sd 0.00 s,
  // min 1.00 s, max 1.00 s", then ", failed F" when some could not be played and ", uneven (below
  // 50%)" or ", uneven (above 50%)" when the interval leaves out one half.
  static std::string StatisticsLine(const std::string& label, const CombinationStatistics& statistics);
};

}  // namespace Devtools::BattleTests
