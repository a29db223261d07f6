#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <malloc.h>
#include <map>
#include <set>
#include <string>
#include <vector>

// --- Heap counters ------------------------------------------------------------
//
// The executable defines malloc and its kin over glibc's own entry points, so
// every allocation of the process is seen: operator new (libstdc++'s calls
// malloc), and the C libraries the peers use. The counts live in padded
// slots picked by the calling thread's stack address, so that threads
// allocating at once do not fight over one cache line. Each slot also sums
// the usable bytes of what was allocated minus what was freed there, so the
// slots together give the bytes in use over every arena.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {
struct alignas(64) CounterSlot {
  std::atomic<uint64_t> allocations{0};
  std::atomic<uint64_t> frees{0};
  std::atomic<int64_t> bytes{0};
};
constexpr size_t SLOTS = 64;
CounterSlot gSlots[SLOTS];

CounterSlot& Slot() {
  // Thread stacks lie megabytes apart; the bits above 2 MiB tell them apart
  // without touching thread-local storage (malloc runs before it is set up).
  int marker = 0;
  const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(&marker)) >> 21;
  return gSlots[(at * 0x9E3779B97F4A7C15ull) >> 58];
}
// Stacks of the allocations made while a trace is on (BENCH_ALLOC_STACKS):
// a fixed table, so that recording one allocation allocates nothing.
constexpr int TRACE_DEPTH = 28;
constexpr size_t TRACE_ENTRIES = 4096;
struct TraceEntry {
  uint64_t hash = 0;
  uint64_t count = 0;
  int depth = 0;
  void* frames[TRACE_DEPTH];
};
std::atomic<bool> gTracing{false};
TraceEntry gTrace[TRACE_ENTRIES];
thread_local bool tInTrace = false;

void TraceAllocation() {
  if (tInTrace) return;
  tInTrace = true;
  void* frames[TRACE_DEPTH];
  const int depth = backtrace(frames, TRACE_DEPTH);
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i) hash = (hash ^ uint64_t(reinterpret_cast<uintptr_t>(frames[i]))) * 1099511628211ull;
  for (size_t probe = 0; probe < TRACE_ENTRIES; ++probe) {
    TraceEntry& e = gTrace[(hash + probe) % TRACE_ENTRIES];
    if (e.count == 0) {
      e.hash = hash;
      e.depth = depth;
      std::memcpy(e.frames, frames, sizeof(void*) * size_t(depth));
    } else if (e.hash != hash) {
      continue;
    }
    ++e.count;
    break;
  }
  tInTrace = false;
}

void* CountAllocation(void* p) {
  if (gTracing.load(std::memory_order_relaxed)) {
    // The unwinder's own blocks are the trace's, not the program's.
    if (tInTrace) return p;
    TraceAllocation();
  }
  CounterSlot& slot = Slot();
  slot.allocations.fetch_add(1, std::memory_order_relaxed);
  if (p != nullptr) slot.bytes.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void CountFree(void* p) {
  CounterSlot& slot = Slot();
  slot.frees.fetch_add(1, std::memory_order_relaxed);
  slot.bytes.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t n) noexcept { return CountAllocation(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) noexcept { return CountAllocation(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) noexcept {
  const int64_t before = p != nullptr ? int64_t(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, n);
  // A failed realloc keeps the old block; a realloc to 0 may free it.
  if (q == nullptr && n != 0) return CountAllocation(nullptr);
  Slot().bytes.fetch_sub(before, std::memory_order_relaxed);
  return CountAllocation(q);
}
void free(void* p) noexcept {
  if (p == nullptr) return;
  CountFree(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) noexcept { return CountAllocation(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) noexcept { return CountAllocation(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = CountAllocation(__libc_memalign(alignment, n));
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

bool BenchSupport::TraceAllocations(bool on) {
  static const bool wanted = [] {
    const char* v = std::getenv("BENCH_ALLOC_STACKS");
    if (v == nullptr || *v == '\0') return false;
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder before any trace
    return true;
  }();
  if (!wanted) return false;
  gTracing.store(on, std::memory_order_relaxed);
  return true;
}

void BenchSupport::PrintAllocationStacks() {
  gTracing.store(false, std::memory_order_relaxed);
  std::vector<const TraceEntry*> entries;
  for (const TraceEntry& e : gTrace) {
    if (e.count != 0) entries.push_back(&e);
  }
  std::sort(entries.begin(), entries.end(), [](const TraceEntry* a, const TraceEntry* b) { return a->count > b->count; });
  for (const TraceEntry* e : entries) {
    std::fprintf(stderr, "== %llu allocations\n", static_cast<unsigned long long>(e->count));
    std::fflush(stderr);
    backtrace_symbols_fd(e->frames, e->depth, 2);
  }
  for (TraceEntry& e : gTrace) e = TraceEntry{};
}

uint64_t BenchSupport::Allocations() {
  uint64_t sum = 0;
  for (const CounterSlot& s : gSlots) sum += s.allocations.load(std::memory_order_relaxed);
  return sum;
}

uint64_t BenchSupport::ThreadAllocations() { return Slot().allocations.load(std::memory_order_relaxed); }

uint64_t BenchSupport::ThreadFrees() { return Slot().frees.load(std::memory_order_relaxed); }

int64_t BenchSupport::HeapBytesInUse() {
  int64_t sum = 0;
  for (const CounterSlot& s : gSlots) sum += s.bytes.load(std::memory_order_relaxed);
  return sum;
}

uint64_t BenchSupport::Frees() {
  uint64_t sum = 0;
  for (const CounterSlot& s : gSlots) sum += s.frees.load(std::memory_order_relaxed);
  return sum;
}

BenchSupport::AllocationCount::AllocationCount(benchmark::State& state, double opsPerIteration)
    : mState(state),
      mOps(opsPerIteration),
      mPerThread(state.threads() > 1),
      mAllocations(AllocationsNow()),
      mFrees(FreesNow()) {}

uint64_t BenchSupport::AllocationCount::AllocationsNow() const {
  return mPerThread ? ThreadAllocations() : Allocations();
}

uint64_t BenchSupport::AllocationCount::FreesNow() const { return mPerThread ? ThreadFrees() : Frees(); }

BenchSupport::AllocationCount::~AllocationCount() {
  const double ops = std::max(1.0, double(mState.iterations()) * mOps);
  // Each thread's own figure; the threads' counters are averaged.
  const auto flags = mPerThread ? benchmark::Counter::kAvgThreads : benchmark::Counter::kDefaults;
  mState.counters["allocs/op"] = benchmark::Counter(double(AllocationsNow() - mAllocations) / ops, flags);
  mState.counters["frees/op"] = benchmark::Counter(double(FreesNow() - mFrees) / ops, flags);
}

bool BenchSupport::Check(benchmark::State& state, bool same, const std::string& what) {
  if (!same) {
    const std::string message = "mismatch: " + what;
    state.SkipWithError(message.c_str());
  }
  return same;
}

void BenchSupport::Floor(benchmark::State& state) { state.SetLabel("floor"); }

// --- Ratio table ----------------------------------------------------------------

namespace {

struct Sample {
  std::vector<double> times;  // one per repetition, in order
  std::map<std::string, std::vector<double>> counters;  // the same, per counter
  double allocations = -1;    // per operation, the mean over repetitions; -1: not counted
  int allocationRuns = 0;
  std::string error;
};

// The first counter whose name starts with "allocs" is the run's allocations
// per operation (older benchmarks name the operation: allocs/msg, allocs/call).
bool AllocationCounter(const benchmark::BenchmarkReporter::Run& run, double& value) {
  const auto exact = run.counters.find("allocs/op");
  if (exact != run.counters.end()) {
    value = exact->second.value;
    return true;
  }
  for (const auto& [name, counter] : run.counters) {
    if (name.rfind("allocs", 0) == 0) {
      value = counter.value;
      return true;
    }
  }
  return false;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool aggregatesOnly) : mAggregatesOnly(aggregatesOnly) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (!mAggregatesOnly || aggregate || run.repetitions <= 1 || run.error_occurred) shown.push_back(run);
      if (aggregate) continue;
      const std::string name = run.run_name.str();
      auto it = mSamples.find(name);
      if (it == mSamples.end()) {
        mOrder.push_back(name);
        it = mSamples.emplace(name, Sample{}).first;
      }
      Sample& sample = it->second;
      if (run.error_occurred) {
        sample.error = run.error_message;
        mFailed = true;
        continue;
      }
      // A manual time is what the benchmark measured itself: wall time too.
      const bool real = run.threads > 1 || run.run_name.time_type == "real_time" ||
                        run.run_name.time_type == "manual_time";
      sample.times.push_back(real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime());
      for (const auto& [counterName, counter] : run.counters) sample.counters[counterName].push_back(counter.value);
      double allocations = 0;
      if (AllocationCounter(run, allocations)) {
        const double before = sample.allocations < 0 ? 0 : sample.allocations * sample.allocationRuns;
        ++sample.allocationRuns;
        sample.allocations = (before + allocations) / sample.allocationRuns;
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  bool Failed() const { return mFailed; }

  void PrintRatios(const std::string& title, const std::vector<BenchSupport::RatioPair>& pairs,
                   const std::vector<BenchSupport::FigureAim>& figures) const {
    struct Row {
      std::string ours, peer, min, max, median, allocOurs, allocPeer, aim, met;
    };
    std::vector<Row> rows;
    auto allocText = [](const Sample& s) {
      if (s.allocations < 0) return std::string("-");
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", s.allocations);
      return std::string(text);
    };
    // A benchmark may meet several peers ("/ours" against "/rtree" and
    // "/grid"): each (ours, peer) couple prints once, so a narrower pair
    // ("x/16") listed before a wider one ("x/1") that names the same couple
    // wins, and a second peer of the same benchmark still gets its row.
    std::set<std::pair<std::string, std::string>> taken;
    for (const auto& pair : pairs) {
      for (const std::string& name : mOrder) {
        const size_t at = name.find(pair.ours);
        if (at == std::string::npos) continue;
        std::string peerName = name;
        peerName.replace(at, pair.ours.size(), pair.peer);
        if (peerName == name || taken.count({name, peerName}) != 0) continue;
        const auto peerIt = mSamples.find(peerName);
        if (peerIt == mSamples.end()) continue;
        const Sample& ours = mSamples.at(name);
        const Sample& peer = peerIt->second;
        Row row{name, peerName, "-", "-", "-", allocText(ours), allocText(peer), "-", "-"};
        char text[32];
        if (pair.aim > 0) {
          std::snprintf(text, sizeof text, "%.2f", pair.aim);
          row.aim = text;
        }
        const size_t n = std::min(ours.times.size(), peer.times.size());
        if (!ours.error.empty() || !peer.error.empty() || n == 0) {
          row.met = "FAIL: " + (!ours.error.empty() ? ours.error : !peer.error.empty() ? peer.error : "no runs");
        } else {
          std::vector<double> ratios;
          for (size_t i = 0; i < n; ++i) ratios.push_back(peer.times[i] > 0 ? ours.times[i] / peer.times[i] : 0);
          std::sort(ratios.begin(), ratios.end());
          const double lo = ratios.front(), hi = ratios.back();
          const double median = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
          std::snprintf(text, sizeof text, "%.2f", lo);
          row.min = text;
          std::snprintf(text, sizeof text, "%.2f", hi);
          row.max = text;
          std::snprintf(text, sizeof text, "%.2f", median);
          row.median = text;
          if (pair.aim > 0) row.met = hi <= pair.aim ? "yes" : lo > pair.aim ? "no" : "~";
        }
        rows.push_back(row);
        taken.insert({name, peerName});
      }
    }
    // Figures that stand alone: one row per benchmark and counter, the
    // counter's extremes over the repetitions against its aim.
    for (const auto& figure : figures) {
      for (const std::string& name : mOrder) {
        if (name.find(figure.benchmark) == std::string::npos) continue;
        const Sample& sample = mSamples.at(name);
        Row row{name, "[" + figure.counter + "]", "-", "-", "-", allocText(sample), "-", "-", "-"};
        char text[32];
        std::snprintf(text, sizeof text, "%s%.6g", figure.atLeast ? ">=" : "<=", figure.aim);
        row.aim = text;
        const auto counter = sample.counters.find(figure.counter);
        if (!sample.error.empty() || counter == sample.counters.end() || counter->second.empty()) {
          row.met = "FAIL: " + (!sample.error.empty() ? sample.error : "no " + figure.counter);
        } else {
          std::vector<double> values = counter->second;
          std::sort(values.begin(), values.end());
          const size_t n = values.size();
          const double lo = values.front(), hi = values.back();
          const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
          std::snprintf(text, sizeof text, "%.4g", lo);
          row.min = text;
          std::snprintf(text, sizeof text, "%.4g", hi);
          row.max = text;
          std::snprintf(text, sizeof text, "%.4g", median);
          row.median = text;
          const bool allMet = figure.atLeast ? lo >= figure.aim : hi <= figure.aim;
          const bool noneMet = figure.atLeast ? hi < figure.aim : lo > figure.aim;
          row.met = allMet ? "yes" : noneMet ? "no" : "~";
        }
        rows.push_back(row);
      }
    }
    size_t w1 = 4, w2 = 4;
    for (const Row& r : rows) {
      w1 = std::max(w1, r.ours.size());
      w2 = std::max(w2, r.peer.size());
    }
    std::printf("\n%s (ours / peer per repetition, below 1 is faster):\n", title.c_str());
    std::printf("  %-*s  %-*s  %6s %6s %6s  %9s %9s  %5s  %s\n", int(w1), "ours", int(w2), "peer", "min", "max",
                "median", "allocs/op", "peer", "aim", "met");
    for (const Row& r : rows) {
      std::printf("  %-*s  %-*s  %6s %6s %6s  %9s %9s  %5s  %s\n", int(w1), r.ours.c_str(), int(w2), r.peer.c_str(),
                  r.min.c_str(), r.max.c_str(), r.median.c_str(), r.allocOurs.c_str(), r.allocPeer.c_str(),
                  r.aim.c_str(), r.met.c_str());
    }
    if (const char* path = std::getenv("BENCH_SUMMARY"); path != nullptr && *path != '\0') {
      if (FILE* out = std::fopen(path, "a")) {
        for (const Row& r : rows) {
          std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", r.ours.c_str(), r.peer.c_str(), r.min.c_str(),
                       r.max.c_str(), r.median.c_str(), r.allocOurs.c_str(), r.allocPeer.c_str(), r.aim.c_str(),
                       r.met.c_str());
        }
        std::fclose(out);
      }
    }
  }

 private:
  bool mAggregatesOnly;
  bool mFailed = false;
  std::vector<std::string> mOrder;
  std::map<std::string, Sample> mSamples;
};

// Takes the aggregates-only flags out of the arguments: the reporter applies
// them to what it prints, so that the table still gets every repetition.
bool TakeAggregatesOnly(int& argc, char** argv) {
  bool aggregatesOnly = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    for (const char* flag : {"--benchmark_report_aggregates_only", "--benchmark_display_aggregates_only"}) {
      const size_t n = std::strlen(flag);
      if (std::strncmp(arg, flag, n) == 0 && (arg[n] == '\0' || arg[n] == '=')) {
        const char* value = arg[n] == '=' ? arg + n + 1 : "true";
        aggregatesOnly = std::strcmp(value, "false") != 0 && std::strcmp(value, "0") != 0;
        arg = nullptr;
        break;
      }
    }
    if (arg != nullptr) argv[kept++] = argv[i];
  }
  argc = kept;
  return aggregatesOnly;
}

}  // namespace

int BenchSupport::RunWithRatios(int argc, char** argv, const std::string& title, const std::vector<RatioPair>& pairs,
                                const std::vector<FigureAim>& figures) {
  const bool aggregatesOnly = TakeAggregatesOnly(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(aggregatesOnly);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(title, pairs, figures);
  benchmark::Shutdown();
  return reporter.Failed() ? 1 : 0;
}

double BenchSupport::Fastest(const std::vector<double>& v) {
  double best = v.empty() ? 0.0 : v.front();
  for (double x : v) best = x < best ? x : best;
  return best;
}
