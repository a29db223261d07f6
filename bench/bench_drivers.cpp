// The periodic-logic drivers against a standalone Asio io_context:
// - wake-up: a threaded driver waiting out a long period is asked for an
//   early tick (InvokeLogic) and the caller waits until the tick has run;
//   the peer is an io_context running on its own thread, woken by post.
// - bucket tick: one tick of a multi-logic bucket over 1k and 10k logics
//   (each logic a trivial tick), per logic; the peer is a plain loop over as
//   many std::functions calling the same logics.
// Reports heap allocations per wake-up or per tick and, at the end, the
// time ratio of each case to Asio (below 1 is faster).

#include <benchmark/benchmark.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"

namespace {

using Shared::DeltaTime;

class CountingLogic final : public Shared::IPeriodicLogic {
 public:
  bool LogicStarted(Shared::ILogicDriverCtl*) override { return true; }
  void LogicTick() override { mTicks.fetch_add(1, std::memory_order_release); }
  void LogicStopped() override {}
  uint64_t Ticks() const { return mTicks.load(std::memory_order_acquire); }

 private:
  std::atomic<uint64_t> mTicks{0};
};

// A bucket's logic: a plain counter, as cheap as the peer's handler.
class TinyLogic final : public Shared::IPeriodicLogic {
 public:
  explicit TinyLogic(uint64_t* sink) : mSink(sink) {}
  bool LogicStarted(Shared::ILogicDriverCtl*) override { return true; }
  void LogicTick() override { ++*mSink; }
  void LogicStopped() override {}

 private:
  uint64_t* mSink;
};

void WaitPast(const CountingLogic& logic, uint64_t before) {
  while (logic.Ticks() <= before) {
  }
}

void Wakeup_ThreadedDriver(benchmark::State& state) {
  CountingLogic logic;
  Shared::PeriodicLogicThreadedDriver driver(DeltaTime(3600 * 1000));
  driver.Start(&logic, nullptr);
  WaitPast(logic, 0);
  for (int i = 0; i < 100; ++i) {  // warm
    const uint64_t before = logic.Ticks();
    driver.InvokeLogic();
    WaitPast(logic, before);
  }
  const uint64_t allocations = BenchSupport::Allocations();
  for (auto _ : state) {
    const uint64_t before = logic.Ticks();
    driver.InvokeLogic();
    WaitPast(logic, before);
  }
  state.counters["allocs/wake"] =
      double(BenchSupport::Allocations() - allocations) / double(state.iterations());
}

void Wakeup_AsioPost(benchmark::State& state) {
  asio::io_context io(1);
  auto guard = asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  std::atomic<uint64_t> ticks{0};
  const auto handler = [&ticks] { ticks.fetch_add(1, std::memory_order_release); };
  for (int i = 0; i < 100; ++i) {
    const uint64_t before = ticks.load(std::memory_order_acquire);
    asio::post(io, handler);
    while (ticks.load(std::memory_order_acquire) <= before) {
    }
  }
  const uint64_t allocations = BenchSupport::Allocations();
  for (auto _ : state) {
    const uint64_t before = ticks.load(std::memory_order_acquire);
    asio::post(io, handler);
    while (ticks.load(std::memory_order_acquire) <= before) {
    }
  }
  state.counters["allocs/wake"] =
      double(BenchSupport::Allocations() - allocations) / double(state.iterations());
  guard.reset();
  io.stop();
  runner.join();
}

void BucketTick_Bucket(benchmark::State& state) {
  const int64_t n = state.range(0);
  uint64_t sink = 0;
  std::vector<std::unique_ptr<TinyLogic>> logics;
  for (int64_t i = 0; i < n; ++i) logics.push_back(std::make_unique<TinyLogic>(&sink));
  auto manual = std::make_unique<Shared::PeriodicLogicManualDriver>(DeltaTime(10));
  Shared::PeriodicLogicManualDriver* driver = manual.get();
  Shared::PeriodicMultiLogicDriver bucket(std::move(manual));
  bucket.Start(nullptr);
  std::vector<std::shared_ptr<Shared::ILogicDriverCtl>> ctls;
  for (auto& logic : logics) ctls.push_back(bucket.Append(logic.get(), DeltaTime(0)));
  for (int i = 0; i < 3; ++i) driver->Tick();  // warm
  // Every logic ticks once per tick, as each peer function runs once.
  if (!BenchSupport::Check(state, sink == uint64_t(3 * n), "ticks per round")) return;
  const uint64_t allocations = BenchSupport::Allocations();
  for (auto _ : state) {
    driver->Tick();
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["allocs/tick"] =
      double(BenchSupport::Allocations() - allocations) / double(state.iterations());
  state.counters["logics"] = double(bucket.Count());
}

// The peer: the same logics' ticks as a plain loop over std::functions.
void BucketTick_FunctionLoop(benchmark::State& state) {
  const int64_t n = state.range(0);
  uint64_t sink = 0;
  std::vector<std::unique_ptr<TinyLogic>> logics;
  for (int64_t i = 0; i < n; ++i) logics.push_back(std::make_unique<TinyLogic>(&sink));
  std::vector<std::function<void()>> ticks;
  for (auto& logic : logics) ticks.emplace_back([l = logic.get()] { l->LogicTick(); });
  for (int round = 0; round < 3; ++round) {  // warm
    for (auto& tick : ticks) tick();
  }
  if (!BenchSupport::Check(state, sink == uint64_t(3 * n), "ticks per round")) return;
  const uint64_t allocations = BenchSupport::Allocations();
  for (auto _ : state) {
    for (auto& tick : ticks) tick();
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["allocs/tick"] =
      double(BenchSupport::Allocations() - allocations) / double(state.iterations());
}

// Wake-ups depend on the scheduler: the fastest of several runs is compared.
BENCHMARK(Wakeup_ThreadedDriver)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(Wakeup_AsioPost)->UseRealTime()->MinTime(0.3)->Repetitions(5);
BENCHMARK(BucketTick_Bucket)->Arg(1000)->Arg(10000)->MinTime(0.5);
BENCHMARK(BucketTick_FunctionLoop)->Arg(1000)->Arg(10000)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the two wake-ups alternate, so that both meet the same
  // load of the machine (a flag or the variable given by the caller wins).
  setenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true", 0);
  return BenchSupport::RunWithRatios(argc, argv, "Periodic-logic drivers against Asio and a plain loop",
                                     {
                                         {"ThreadedDriver", "AsioPost"},
                                         {"Bucket/10000", "FunctionLoop/10000", 1.5},
                                         {"Bucket/", "FunctionLoop/", 2.0},
                                     });
}
