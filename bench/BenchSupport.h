#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace BenchSupport {

// Heap counters of the benchmark executables: every malloc, calloc, realloc
// and aligned allocation of the process (operator new included, and what C
// libraries such as zlib or ENet allocate), and every free of a non-null
// pointer.
uint64_t Allocations();
uint64_t Frees();
// The allocations counted in the calling thread's slot: the thread's own,
// unless another thread's stack falls into the same slot (rare).
uint64_t ThreadAllocations();
uint64_t ThreadFrees();
// The usable bytes of every block allocated and not yet freed since the
// process began, over all threads and arenas.
int64_t HeapBytesInUse();
// With BENCH_ALLOC_STACKS set, records the call stack of every allocation
// made while on (true when the trace is wanted); PrintAllocationStacks writes
// them to stderr, the most frequent first, as `executable(+offset)` frames
// for addr2line.
bool TraceAllocations(bool on);
void PrintAllocationStacks();

// Sets the "allocs/op" and "frees/op" counters of a benchmark over its
// lifetime: construct it right before the timed loop, it reports when it goes
// out of scope. `opsPerIteration` is how many operations one iteration does.
// A benchmark run on several threads (->Threads(n)) counts each thread's own
// allocations and reports their mean, so that one thread's set-up or
// tear-down does not land in another's count.
class AllocationCount {
 public:
  explicit AllocationCount(benchmark::State& state, double opsPerIteration = 1);
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

 private:
  uint64_t AllocationsNow() const;
  uint64_t FreesNow() const;

  benchmark::State& mState;
  double mOps;
  bool mPerThread;
  uint64_t mAllocations;
  uint64_t mFrees;
};

// Fails the benchmark when the two sides of a pair disagree (checked before
// timing): the run reports `what` as its error, the summary marks the pair
// and the executable exits non-zero. Returns `same`.
bool Check(benchmark::State& state, bool same, const std::string& what);

// Marks a benchmark that has no fair peer: it is printed as "floor" and kept
// out of the ratio table.
void Floor(benchmark::State& state);

// A comparison printed after the run: every benchmark whose name contains
// `ours` is set against the one whose name has `peer` in that place. `aim`
// is the ratio ours / peer the pair must stay at or below (0: none).
struct RatioPair {
  std::string ours;
  std::string peer;
  double aim = 0;
};

// A figure that has no peer but an aim of its own (a whole run's wall time,
// its speed over real time, allocations per warm tick): the counter
// `counter` of every benchmark whose name contains `benchmark`, printed in
// the table with its minimum, maximum and median over the repetitions
// against `aim` (at most, or at least when `atLeast`).
struct FigureAim {
  std::string benchmark;
  std::string counter;
  double aim = 0;
  bool atLeast = false;
};

// Runs the registered benchmarks with the console reporter, then prints the
// ratio table: for each pair, ours / peer of every repetition (the minimum,
// the maximum and the median; repetitions are paired in order), allocations
// per operation of both sides, the aim and whether it is met; then a row per
// figure. A benchmark that meets several peers gets a row for each.
// Single-threaded runs compare CPU time, multi-threaded, real-time and
// manual-time ones real time.
// --benchmark_report_aggregates_only and --benchmark_display_aggregates_only
// limit what is printed per run; the table still sees every repetition.
// When BENCH_SUMMARY names a file, the table's rows are appended to it (tab
// separated) for bench.sh's closing table. Returns non-zero when a benchmark
// failed (a mismatch of the two sides).
// Shared machines are noisy: cases that run several times report this
// statistic ("min"), and ratios compare the fastest runs.
double Fastest(const std::vector<double>& v);

int RunWithRatios(int argc, char** argv, const std::string& title, const std::vector<RatioPair>& pairs,
                  const std::vector<FigureAim>& figures = {});

}  // namespace BenchSupport
