// The log facade beside spdlog: a call filtered out by its level, and a
// passing call with two arguments into a consumer (sink) that drops it.
// Before timing, both sides must filter out the same call and pass the other
// with the same text (caught by a consumer and a sink that keep it).
#include <benchmark/benchmark.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "log/Log.h"
#include "log/LogMessage.h"

namespace {

// Times a filtered and a passing log call on the facade and on spdlog, and counts the allocations
// of each. Every benchmark starts with CheckSides, which runs SidesAgree once per process, and
// returns untimed if the sides differ. The facade's level and consumers are shared by the whole
// process, so code that adds a consumer also removes it and leaves the level at ERROR; the spdlog
// side keeps its level in its own logger objects.
class DropConsumer final : public Shared::Log::ILogConsumer {
 public:
  void Message(const Shared::Log::MessageData&) override {}
  void AddRef() override {}
  void Release() override {}
};

DropConsumer gDrop;

std::shared_ptr<spdlog::logger> NullLogger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    // The null sink drops the message only after the logger has formatted its text, so a passing
    // call still pays for formatting.
    auto l = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    // This level is what filters out the debug call in BM_Spdlog_Filtered while info passes.
    l->set_level(spdlog::level::info);
    return l;
  }();
  return logger;
}

// Keeps the text of every message that reaches it.
class KeepConsumer final : public Shared::Log::ILogConsumer {
 public:
  void Message(const Shared::Log::MessageData& message) override {
    std::string text;
    message.WriteMessageTo(text);
    mTexts.push_back(text);
  }
  // Counting does nothing because SidesAgree keeps this object on its stack, where it must not
  // delete itself.
  void AddRef() override {}
  void Release() override {}
  std::vector<std::string> mTexts;
};

class KeepSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> mTexts;

 protected:
  // The payload is a view of the formatted text that lasts only for this call, hence the copy. It
  // holds the bare message, without the time or level a pattern would add.
  void sink_it_(const spdlog::details::log_msg& msg) override { mTexts.emplace_back(msg.payload.data(), msg.payload.size()); }
  void flush_() override {}
};

// The same two calls on both sides: the debug one filtered out, the info one
// passed with the same text.
bool SidesAgree() {
  KeepConsumer ours;
  Shared::Log::AddConsumer(&ours, false);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
  const std::string host = "battle-server-01";
  Shared::Log::d("value {0} ratio {1}", 7, 0.5);
  Shared::Log::i("value {0} host {1}", 7, host);
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  // Must come before the return, because the consumer is a local and would otherwise stay
  // registered after its end.
  Shared::Log::RemoveConsumer(&ours);
  auto sink = std::make_shared<KeepSink>();
  spdlog::logger logger("check", sink);
  logger.set_level(spdlog::level::info);
  logger.debug("value {} ratio {}", 7, 0.5);
  logger.info("value {} host {}", 7, host);
  // A count of one on each side shows that the debug call was dropped, and also guards the [0]
  // lookups. spdlog's text must match exactly; the facade's need only contain it, so extra text
  // around the message is accepted.
  return ours.mTexts.size() == 1 && sink->mTexts.size() == 1 && sink->mTexts[0] == "value 7 host battle-server-01" &&
         ours.mTexts[0].find(sink->mTexts[0]) != std::string::npos;
}

bool CheckSides(benchmark::State& state) {
  // The static keeps the first result, so later benchmarks and repetitions neither log again nor
  // touch the facade's level here.
  static const bool same = SidesAgree();
  return BenchSupport::Check(state, same, "filtered or passed differently, or other texts");
}

// Allocations per iteration over the timed loop, warm-up excluded.
struct AllocationCounter {
  // The count starts here, so build this after the warm-up calls and directly before the loop.
  explicit AllocationCounter(benchmark::State& state) : mState(state), mStart(BenchSupport::Allocations()) {}
  ~AllocationCounter() {
    const double n = static_cast<double>(mState.iterations());
    // Runs at the end of the scope, once the loop has set the iteration count: 3 allocations over
    // 1,000 iterations give 0.003. With no iterations it reports 0 instead of dividing by zero.
    mState.counters["allocs_per_op"] =
        n > 0 ? static_cast<double>(BenchSupport::Allocations() - mStart) / n : 0.0;
  }
  benchmark::State& mState;
  uint64_t mStart;
};

void BM_Log_Filtered(benchmark::State& state) {
  if (!CheckSides(state)) return;
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  int value = 7;
  double ratio = 0.5;
  // One call ahead of the counter keeps any first-call allocation out of the figure.
  Shared::Log::d("value {0} ratio {1}", value, ratio);
  AllocationCounter allocs(state);
  for (auto _ : state) {
    // Makes the compiler treat value as used, since a filtered call may otherwise leave nothing
    // that needs it.
    benchmark::DoNotOptimize(value);
    Shared::Log::d("value {0} ratio {1}", value, ratio);
    ++value;
  }
}

void BM_Spdlog_Filtered(benchmark::State& state) {
  if (!CheckSides(state)) return;
  auto logger = NullLogger();
  int value = 7;
  double ratio = 0.5;
  logger->debug("value {} ratio {}", value, ratio);
  AllocationCounter allocs(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    logger->debug("value {} ratio {}", value, ratio);
    ++value;
  }
}

void BM_Log_PassingDropped(benchmark::State& state) {
  if (!CheckSides(state)) return;
  // Paired with the removal at the end, so each repetition runs with gDrop added once.
  Shared::Log::AddConsumer(&gDrop, false);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
  int value = 7;
  const std::string host = "battle-server-01";
  for (int i = 0; i < 16; ++i) Shared::Log::i("value {0} host {1}", value, host);  // warm the pools
  {
    // The inner scope closes the count before the level change and the removal below, which would
    // otherwise be included.
    AllocationCounter allocs(state);
    for (auto _ : state) {
      Shared::Log::i("value {0} host {1}", value, host);
      ++value;
    }
  }
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  Shared::Log::RemoveConsumer(&gDrop);
}

void BM_Spdlog_PassingDropped(benchmark::State& state) {
  if (!CheckSides(state)) return;
  auto logger = NullLogger();
  int value = 7;
  const std::string host = "battle-server-01";
  // The same sixteen warm-up calls as on the facade's side, so both start timing equally prepared.
  for (int i = 0; i < 16; ++i) logger->info("value {} host {}", value, host);
  AllocationCounter allocs(state);
  for (auto _ : state) {
    logger->info("value {} host {}", value, host);
    ++value;
  }
}

using BenchSupport::Fastest;

// Seven repetitions, with a "min" row computed by Fastest beside the library's own mean and
// median.
#define LOG_BENCH(fn) BENCHMARK(fn)->Repetitions(7)->ComputeStatistics("min", Fastest)

LOG_BENCH(BM_Log_Filtered);
LOG_BENCH(BM_Spdlog_Filtered);
LOG_BENCH(BM_Log_PassingDropped);
LOG_BENCH(BM_Spdlog_PassingDropped);

}  // namespace

int main(int argc, char** argv) {
  // The benchmark names differ only in these prefixes; what follows, Filtered or PassingDropped,
  // is the same on both sides.
  return BenchSupport::RunWithRatios(argc, argv, "Log facade against spdlog",
                                     {
      {"BM_Log_", "BM_Spdlog_"},
                                     });
}
