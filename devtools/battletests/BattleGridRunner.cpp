/*
 * Plays a grid of battles on worker threads and condenses the results into figures per
 * combination. Run settles the number of workers and gives an executor one callable, which plays a
 * battle inside its own context and stores the result under the battle's index. Statistics then
 * goes through the results on the calling thread, gathers whole-number sums and derives the
 * figures from them at the end. During play the runner's workers share only an atomic counter and
 * the result vector, in which each battle writes its own element. Sums changed later by Add or
 * Merge need another Finish before the figures are read.
 */
#include "devtools/battletests/BattleGridRunner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

#include "client/battle/BattleContext.h"
#include "core/NumberText.h"
#include "core/collections/HashDictionary.h"
#include "platform/threading/Thread.h"

namespace Devtools::BattleTests {

namespace {

// Turns any exception into a failed result, so one bad battle does not end the worker's loop, and
// both catch branches still reach Pop and Free. Push and Pop stay paired on the worker's thread.
GridBattleResult PlayInContext(const BattleGridRunner::PlayFn& play, const GridBattle& battle, int32_t worker) {
  // The battle's own singletons and log: nothing of one battle reaches the
  // next on the same worker.
  Shared::Battle::BattleContext context(nullptr);
  context.Push();
  GridBattleResult result;
  bool normal = true;
  try {
    result = play(battle, worker);
  } catch (const std::exception& e) {
    // Starting from a blank result keeps Played false, which is what Statistics counts as failed.
    result = GridBattleResult();
    result.Failure = e.what();
    normal = false;
  } catch (...) {
    result = GridBattleResult();
    result.Failure = "unknown exception";
    normal = false;
  }
  context.Pop();
  // A battle that threw may have left its pools half-way: drop them.
  context.Free(normal);
  return result;
}

}  // namespace

int32_t BattleGridRunner::Workers(int32_t jobs, size_t battles) {
  // Zero or negative jobs mean one worker per hardware thread; hardware_concurrency may return 0
  // when it cannot tell, hence the floor of 1.
  int64_t workers = jobs > 0 ? jobs : int64_t(std::max(1u, std::thread::hardware_concurrency()));
  workers = std::min<int64_t>(workers, int64_t(battles));
  // The floor comes after the cap, so an empty list still gives 1. With 8 jobs, 3 battles give 3
  // workers.
  return int32_t(std::max<int64_t>(workers, 1));
}

void BattleGridRunner::OwnThreads(int32_t workers, size_t count,
                                  const std::function<void(size_t, int32_t)>& playOne) {
  // Each worker takes the next battle not yet taken.
  std::atomic<size_t> next{0};
  auto body = [&](int32_t worker) {
    // fetch_add hands out each index once. Relaxed order is enough because the counter carries no
    // other data; joining the threads makes the results visible. Every worker stops on its first
    // index past the end, so 2 workers on 5 battles leave the counter at 7.
    for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      playOne(i, worker);
    }
  };
  if (workers <= 1) {
    body(0);
    return;
  }
  std::vector<std::unique_ptr<Platform::Threading::Thread>> threads;
  for (int32_t w = 0; w < workers; ++w) {
    // The worker number is copied because the loop goes on changing it; body can be shared by
    // reference since the joins below come before it goes out of scope.
    threads.push_back(std::make_unique<Platform::Threading::Thread>([&body, w] { body(w); }));
    threads.back()->SetName("BattleGrid" + std::to_string(w));
    threads.back()->Start();
  }
  // Every thread must finish before returning: they use the counter, body and playOne by
  // reference.
  for (auto& thread : threads) thread->Join();
}

std::vector<GridBattleResult> BattleGridRunner::Run(const std::vector<GridBattle>& battles, int32_t jobs,
                                                    const PlayFn& play, const Executor& executor) {
  // Sized before any worker starts, so the vector never reallocates while several threads write to
  // different elements.
  std::vector<GridBattleResult> results(battles.size());
  const int32_t workers = Workers(jobs, battles.size());
  // Each result goes to its battle's own slot, so the order of finishing
  // does not show.
  auto playOne = [&](size_t i, int32_t worker) { results[i] = PlayInContext(play, battles[i], worker); };
  if (executor) {
    // The callable refers to locals of this method, so an executor must not return while a battle
    // is still running.
    executor(workers, battles.size(), playOne);
  } else {
    OwnThreads(workers, battles.size(), playOne);
  }
  return results;
}

std::vector<CombinationStatistics> BattleGridRunner::Statistics(const std::vector<GridBattle>& battles,
                                                                const std::vector<GridBattleResult>& results) {
  Shared::HashDictionary<int32_t, size_t> byCombination;
  std::vector<CombinationStatistics> statistics;
  // Should the lists differ in length, only the part they share is counted.
  const size_t count = std::min(battles.size(), results.size());
  for (size_t i = 0; i < count; ++i) {
    const int32_t combination = battles[i].Combination;
    size_t slot = 0;
    // The dictionary holds positions, not pointers, because growing the vector may move its
    // entries. Combinations 7, 3, 7 get slots 0, 1, 0.
    if (!byCombination.TryGetValue(combination, slot)) {
      slot = statistics.size();
      byCombination.Add(combination, slot);
      statistics.emplace_back();
      statistics.back().Combination = combination;
    }
    if (results[i].Played) {
      statistics[slot].Add(results[i].Win, results[i].DurationMs);
    } else {
      statistics[slot].AddFailed();
    }
  }
  for (CombinationStatistics& entry : statistics) entry.Finish();
  return statistics;
}

void CombinationStatistics::Add(bool win, int64_t durationMs) {
  const int64_t ms = std::clamp<int64_t>(durationMs, 0, MAX_DURATION_MS);
  // The first battle sets both ends; otherwise the initial 0 would remain the minimum for good.
  if (Battles == 0) {
    DurationMinMs = ms;
    DurationMaxMs = ms;
  } else {
    DurationMinMs = std::min(DurationMinMs, ms);
    DurationMaxMs = std::max(DurationMaxMs, ms);
  }
  ++Battles;
  Wins += win ? 1 : 0;
  DurationSumMs += ms;
  // Unsigned because the largest total, a million times 4000000 squared, is 1.6e19: above the
  // signed 64-bit limit of about 9.2e18, below the unsigned one of about 1.8e19.
  DurationSquaresMs += uint64_t(ms) * uint64_t(ms);
}

void CombinationStatistics::Merge(const CombinationStatistics& other) {
  // The extremes are merged before Battles is raised, since Battles == 0 has to mean that this
  // side was empty. An empty other side is skipped so its zeros do not become the minimum.
  if (other.Battles > 0) {
    DurationMinMs = Battles == 0 ? other.DurationMinMs : std::min(DurationMinMs, other.DurationMinMs);
    DurationMaxMs = Battles == 0 ? other.DurationMaxMs : std::max(DurationMaxMs, other.DurationMaxMs);
  }
  Battles += other.Battles;
  Failed += other.Failed;
  Wins += other.Wins;
  DurationSumMs += other.DurationSumMs;
  DurationSquaresMs += other.DurationSquaresMs;
}

bool CombinationStatistics::SameSums(const CombinationStatistics& other) const {
  return Combination == other.Combination && Battles == other.Battles && Failed == other.Failed &&
         Wins == other.Wins && DurationSumMs == other.DurationSumMs &&
         DurationSquaresMs == other.DurationSquaresMs && DurationMinMs == other.DurationMinMs &&
         DurationMaxMs == other.DurationMaxMs;
}

void CombinationStatistics::Finish() {
  BattleGridRunner::WilsonInterval(Wins, Battles, WinRateLow, WinRateHigh);
  // Cleared first, so calling this again leaves no old figures behind; without battles they stay 0
  // and the interval is 0 to 1.
  DurationMean = DurationStdDev = DurationMin = DurationMax = 0.0;
  if (Battles == 0) return;
  const double n = double(Battles);
  DurationMean = double(DurationSumMs) / n / 1000.0;
  DurationMin = double(DurationMinMs) / 1000.0;
  DurationMax = double(DurationMaxMs) / 1000.0;
  if (Battles > 1) {
    // n * sum(x^2) - sum(x)^2 = n * (n - 1) * variance, exact in 128 bits
    // (at most 1e6 * 1.6e19 and 1.6e25).
    __extension__ using Wide = __int128;
    // Battles of 1000 and 3000 ms give 2 * 10000000 - 4000 * 4000 = 4000000; divided by 2 * 1 that
    // is a variance of 2000000, so a deviation of about 1.41 s.
    const Wide spread = Wide(Battles) * Wide(DurationSquaresMs) - Wide(DurationSumMs) * Wide(DurationSumMs);
    const double variance = double(spread) / (n * (n - 1.0));
    DurationStdDev = std::sqrt(std::max(variance, 0.0)) / 1000.0;
  }
}

void BattleGridRunner::WilsonInterval(int64_t wins, int64_t battles, double& low, double& high) {
  low = 0.0;
  high = 1.0;
  if (battles <= 0) return;
  // The normal distribution's 97.5 % quantile.
  constexpr double z = 1.959963984540054;
  const double n = double(battles);
  // Keeping the rate within 0 to 1 keeps p * (1 - p), and with it the square root's argument, from
  // going negative.
  const double p = double(std::clamp<int64_t>(wins, 0, battles)) / n;
  const double z2 = z * z;
  const double denominator = 1.0 + z2 / n;
  const double centre = (p + z2 / (2.0 * n)) / denominator;
  const double half = z / denominator * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n));
  low = std::clamp(centre - half, 0.0, 1.0);
  high = std::clamp(centre + half, 0.0, 1.0);
  // All lost or all won: the bound at that end is exact.
  if (wins <= 0) low = 0.0;
  // Centre plus half width equals 1 here only up to rounding, so the bound is set outright.
  if (wins >= battles) high = 1.0;
}

std::string BattleGridRunner::Fixed2(double value) {
  std::string text;
  Shared::Numeric::AppendFormatted(text, value, "F2");
  return text;
}

// Needs Finish() to have run: before it, durations print as 0.00 and the interval as 0 to 1, while
// the win rate is worked out on the spot.
std::string BattleGridRunner::StatisticsLine(const std::string& label, const CombinationStatistics& statistics) {
  std::string low;
  std::string high;
  // Three decimals keep a bound close to one half readable: an upper bound of 0.496 would show as
  // 0.50 with two, next to "uneven (below 50%)".
  Shared::Numeric::AppendFormatted(low, statistics.WinRateLow, "F3");
  Shared::Numeric::AppendFormatted(high, statistics.WinRateHigh, "F3");
  std::string line = label + ": battles " + std::to_string(statistics.Battles) + ", wins " +
                     std::to_string(statistics.Wins) + ", win rate " + Fixed2(statistics.WinRate()) +
                     ", 95% CI " + low + "-" + high + ", duration mean " + Fixed2(statistics.DurationMean) + " s, sd " +
                     Fixed2(statistics.DurationStdDev) + " s, min " + Fixed2(statistics.DurationMin) + " s, max " +
                     Fixed2(statistics.DurationMax) + " s";
  if (statistics.Failed > 0) line += ", failed " + std::to_string(statistics.Failed);
  if (statistics.Uneven() != 0) line += statistics.Uneven() < 0 ? ", uneven (below 50%)" : ", uneven (above 50%)";
  return line;
}

}  // namespace Devtools::BattleTests
