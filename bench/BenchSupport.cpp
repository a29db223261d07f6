#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
// Constant-initialised: counting needs no allocation of its own.
constinit thread_local uint64_t tAllocations = 0;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool sample = run.run_type == Run::RT_Iteration ||
                          (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
      if (!sample) continue;
      const double time = run.threads > 1 || run.run_name.time_type == "real_time" ? run.GetAdjustedRealTime()
                                                                                  : run.GetAdjustedCPUTime();
      const std::string name = run.run_name.str();
      const auto it = mTimes.find(name);
      if (it == mTimes.end() || time < it->second) mTimes[name] = time;
    }
  }

  void PrintRatios(const std::string& title, const std::vector<BenchSupport::RatioPair>& pairs) const {
    std::printf("\n%s (ours / peer, fastest runs, below 1 is faster):\n", title.c_str());
    for (const auto& pair : pairs) {
      for (const auto& [name, time] : mTimes) {
        const size_t at = name.find(pair.ours);
        if (at == std::string::npos) continue;
        std::string peer = name;
        peer.replace(at, pair.ours.size(), pair.peer);
        const auto it = mTimes.find(peer);
        if (it == mTimes.end() || it->second <= 0) continue;
        std::printf("  %-48s vs %-40s %6.2f\n", name.c_str(), peer.c_str(), time / it->second);
      }
    }
  }

 private:
  std::map<std::string, double> mTimes;
};
}  // namespace

uint64_t BenchSupport::Allocations() { return gAllocations.load(std::memory_order_relaxed); }
uint64_t BenchSupport::ThreadAllocations() { return tAllocations; }

int BenchSupport::RunWithRatios(int argc, char** argv, const std::string& title, const std::vector<RatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(title, pairs);
  benchmark::Shutdown();
  return 0;
}

// GCC 12 inlines these replacements into the library's allocator and then
// pairs its operator new with the std::free below as a mismatch, though both
// ends are malloc and free.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
