// The battle dashboard's text of 50 names (integers, two-decimal averages,
// ranges) against fmt's format_to writing the same lines from the same
// values into a reused buffer. The two texts are checked equal before
// timing.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/battle/world/Dashboard.h"

namespace {

// Holds the one input both sides format, so a difference between the two texts can come only from
// the formatting, not from the data.
struct Values {
  std::vector<std::pair<std::string, int32_t>> Ints;
  std::vector<std::pair<std::string, double>> Avgs;
  std::vector<std::tuple<std::string, int32_t, int32_t>> Ranges;
};

// 20 integers, 20 averages, 10 ranges: what a battle shows.
Values MakeValues() {
  Values v;
  // Runs from -100 through -26 and 11 up to 603, so negative and positive numbers of two and three
  // digits all get printed.
  for (int32_t i = 0; i < 20; ++i) v.Ints.emplace_back("Counter." + std::to_string(i), i * 37 - 100);
  for (int32_t i = 0; i < 20; ++i) v.Avgs.emplace_back("Lag." + std::to_string(i), double(i) * 1.37 + 0.25);
  // The first range is 0 to 0 and the last is -9 to 99.
  for (int32_t i = 0; i < 10; ++i) v.Ranges.emplace_back("Range." + std::to_string(i), -i, i * 11);
  return v;
}

// A name in Avgs gets one sample, so its average is the value itself. A name in Ranges gets its
// lower bound and then its upper one, so the two calls together span the range that FmtText prints
// from the pair.
void Fill(Client::Battle::Dashboard& dashboard, const Values& v) {
  for (const auto& [name, value] : v.Ints) dashboard.SetParam(name, value);
  for (const auto& [name, value] : v.Avgs) dashboard.AvgParam(name, value);
  for (const auto& [name, min, max] : v.Ranges) {
    dashboard.MinMaxParam(name, min);
    dashboard.MinMaxParam(name, max);
  }
}

// Appends to the buffer without clearing it, so callers that reuse one must clear it first. The
// groups go out as integers, averages, ranges, the order Fill uses, because SameText compares the
// whole text.
void FmtText(fmt::memory_buffer& out, const Values& v) {
  for (const auto& [name, value] : v.Ints) fmt::format_to(std::back_inserter(out), "{}: {}\n", name, value);
  for (const auto& [name, value] : v.Avgs) {
    // The average goes through the dashboard's own Truncate2, since a bare {} would print every
    // digit needed to restore the double and the texts would not match.
    fmt::format_to(std::back_inserter(out), "{}: {}\n", name, Client::Battle::Dashboard::Truncate2(value));
  }
  for (const auto& [name, min, max] : v.Ranges) {
    fmt::format_to(std::back_inserter(out), "{} : [{}; {}]\n", name, min, max);
  }
}

bool SameText(const Values& v) {
  Client::Battle::Dashboard dashboard;
  Fill(dashboard, v);
  std::string ours;
  dashboard.CollectTextData(ours);
  fmt::memory_buffer peer;
  FmtText(peer, v);
  return ours == std::string(peer.data(), peer.size());
}

void BM_DashboardText_ours(benchmark::State& state) {
  const Values v = MakeValues();
  if (!SameText(v)) {
    state.SkipWithError("the texts differ");
    return;
  }
  Client::Battle::Dashboard dashboard;
  Fill(dashboard, v);
  std::string text;
  // One text is collected before timing so that the string has already grown to its full size;
  // clearing it in the loop then keeps that storage for reuse.
  dashboard.CollectTextData(text);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    text.clear();
    dashboard.CollectTextData(text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_DashboardText_ours);

void BM_DashboardText_fmt(benchmark::State& state) {
  const Values v = MakeValues();
  if (!SameText(v)) {
    state.SkipWithError("the texts differ");
    return;
  }
  fmt::memory_buffer out;
  // The text is longer than the 500 bytes fmt keeps inside the buffer, so this first pass makes
  // the move to the heap before allocations are counted.
  FmtText(out, v);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    out.clear();
    FmtText(out, v);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DashboardText_fmt);

}  // namespace

int main(int argc, char** argv) {
  // The dashboard's text within 1.5 times fmt's time for the same lines.
  return BenchSupport::RunWithRatios(argc, argv, "Battle dashboard text against fmt",
                                     {{"DashboardText_ours", "DashboardText_fmt", 1.5}});
}
