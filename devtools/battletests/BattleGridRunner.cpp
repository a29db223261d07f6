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
  int64_t workers = jobs > 0 ? jobs : int64_t(std::max(1u, std::thread::hardware_concurrency()));
  workers = std::min<int64_t>(workers, int64_t(battles));
  return int32_t(std::max<int64_t>(workers, 1));
}

void BattleGridRunner::OwnThreads(int32_t workers, size_t count,
                                  const std::function<void(size_t, int32_t)>& playOne) {
  // Each worker takes the next battle not yet taken.
  std::atomic<size_t> next{0};
  auto body = [&](int32_t worker) {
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
    threads.push_back(std::make_unique<Platform::Threading::Thread>([&body, w] { body(w); }));
    threads.back()->SetName("BattleGrid" + std::to_string(w));
    threads.back()->Start();
  }
  for (auto& thread : threads) thread->Join();
}

std::vector<GridBattleResult> BattleGridRunner::Run(const std::vector<GridBattle>& battles, int32_t jobs,
                                                    const PlayFn& play, const Executor& executor) {
  std::vector<GridBattleResult> results(battles.size());
  const int32_t workers = Workers(jobs, battles.size());
  // Each result goes to its battle's own slot, so the order of finishing
  // does not show.
  auto playOne = [&](size_t i, int32_t worker) { results[i] = PlayInContext(play, battles[i], worker); };
  if (executor) {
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
  std::vector<std::vector<double>> durations;
  const size_t count = std::min(battles.size(), results.size());
  for (size_t i = 0; i < count; ++i) {
    const int32_t combination = battles[i].Combination;
    size_t slot = 0;
    if (!byCombination.TryGetValue(combination, slot)) {
      slot = statistics.size();
      byCombination.Add(combination, slot);
      statistics.emplace_back();
      statistics.back().Combination = combination;
      durations.emplace_back();
    }
    CombinationStatistics& entry = statistics[slot];
    if (!results[i].Played) {
      ++entry.Failed;
      continue;
    }
    ++entry.Battles;
    entry.Wins += results[i].Win ? 1 : 0;
    durations[slot].push_back(results[i].DurationSeconds);
  }
  for (size_t slot = 0; slot < statistics.size(); ++slot) {
    CombinationStatistics& entry = statistics[slot];
    const std::vector<double>& values = durations[slot];
    if (values.empty()) continue;
    double sum = 0.0;
    entry.DurationMin = values.front();
    entry.DurationMax = values.front();
    for (double v : values) {
      sum += v;
      entry.DurationMin = std::min(entry.DurationMin, v);
      entry.DurationMax = std::max(entry.DurationMax, v);
    }
    entry.DurationMean = sum / double(values.size());
    if (values.size() > 1) {
      double squares = 0.0;
      for (double v : values) squares += (v - entry.DurationMean) * (v - entry.DurationMean);
      entry.DurationStdDev = std::sqrt(squares / double(values.size() - 1));
    }
  }
  return statistics;
}

std::string BattleGridRunner::Fixed2(double value) {
  std::string text;
  Shared::Numeric::AppendFormatted(text, value, "F2");
  return text;
}

std::string BattleGridRunner::StatisticsLine(const std::string& label, const CombinationStatistics& statistics) {
  std::string line = label + ": battles " + std::to_string(statistics.Battles) + ", wins " +
                     std::to_string(statistics.Wins) + ", win rate " + Fixed2(statistics.WinRate()) +
                     ", duration mean " + Fixed2(statistics.DurationMean) + " s, sd " +
                     Fixed2(statistics.DurationStdDev) + " s, min " + Fixed2(statistics.DurationMin) + " s, max " +
                     Fixed2(statistics.DurationMax) + " s";
  if (statistics.Failed > 0) line += ", failed " + std::to_string(statistics.Failed);
  return line;
}

}  // namespace Devtools::BattleTests
