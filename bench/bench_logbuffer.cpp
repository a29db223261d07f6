// The log byte buffer: messages formatted on the logging threads into pooled
// UTF-8 segments and queued, while one thread drains them (as a file or
// log-stash consumer will), beside spdlog's asynchronous logger over a sink
// that keeps the formatted bytes in memory, with a pattern giving the same
// line (checked before timing: one message formatted by both sides must give
// the same bytes but for the time; after it, each side must have handed on
// the bytes of every message logged). 1 and 4 logging threads; heap
// allocations per message over the timed loop.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/LogRig.h"
#include "log/Log.h"
#include "log/LogMessage.h"
#include "log/buffer/BytesBuffer.h"
#include "log/buffer/LogFormatters.h"
#include "log/json/JsonObject.h"

namespace {

// Drains the buffer on its own thread until stopped, as a consumer's
// periodic logic does, only at a much shorter period (50 us) so that the
// queue seldom fills; keeps a running sum of the bytes so that nothing is
// optimised away.
class Drainer {
 public:
  explicit Drainer(LogConsumers::BytesBuffer& buffer) : mBuffer(buffer), mThread([this] { Run(); }) {}
  ~Drainer() {
    mStop.store(true, std::memory_order_release);
    mThread.join();
  }
  uint64_t Bytes() const { return mBytes.load(std::memory_order_relaxed); }

 private:
  void Run() {
    while (true) {
      const bool stopping = mStop.load(std::memory_order_acquire);
      bool any = false;
      auto segments = mBuffer.GetEnumerator();
      while (segments.MoveNext()) {
        mBytes.fetch_add(uint64_t(segments.Current().Count), std::memory_order_relaxed);
        any = true;
      }
      if (stopping) return;
      if (!any) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  LogConsumers::BytesBuffer& mBuffer;
  std::atomic<bool> mStop{false};
  std::atomic<uint64_t> mBytes{0};
  std::thread mThread;
};

// A consumer that queues into a byte buffer, as the file consumer does. A
// refused message is tried again, so every message gets through.
class BufferConsumer final : public Shared::Log::ILogConsumer {
 public:
  explicit BufferConsumer(LogConsumers::BytesBuffer& buffer) : mBuffer(buffer) {}
  void Message(const Shared::Log::MessageData& logMessage) override {
    while (!mBuffer.Write(logMessage)) {
      mRetries.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
  }
  void AddRef() override {}
  void Release() override {}
  std::atomic<uint64_t> mRetries{0};

 private:
  LogConsumers::BytesBuffer& mBuffer;
};

// One buffer, consumer and drainer for the threads of one benchmark run.
// Before the drainer starts, the pools are grown to what the run can have
// in flight at most: a full queue, the drainer's batch taken out of it, and
// a full queue again.
struct Pipeline {
  Pipeline() : buffer(std::make_unique<LogConsumers::FileLogFormatter>()), consumer(buffer) {
    const std::string host = "battle-server-01";
    const int value = 7;
    const Shared::LogArgPack<int, std::string> args(value, host);
    JsonFactory::IJsonObject* message = Shared::LogMessageBuilder::Build(
        Shared::Log::Severity::INFO, Shared::Log::Severity::ERROR, "value {0} host {1}", args.Span());
    const Shared::Log::MessageData data(message);
    while (buffer.Write(data)) {
    }
    {
      auto batch = buffer.GetEnumerator();
      batch.MoveNext();
      while (buffer.Write(data)) {
      }
    }
    auto all = buffer.GetEnumerator();
    while (all.MoveNext()) {
    }
    message->Free();
    drainer = std::make_unique<Drainer>(buffer);
  }
  LogConsumers::BytesBuffer buffer;
  BufferConsumer consumer;
  std::unique_ptr<Drainer> drainer;
};

std::unique_ptr<Pipeline> gPipeline;
std::atomic<uint64_t> gAllocStart{0};

// Once per run, before and after all threads.
void MakePipeline(const benchmark::State&) { gPipeline = std::make_unique<Pipeline>(); }
void DropPipeline(const benchmark::State&) { gPipeline.reset(); }
void MakeLoggingPipeline(const benchmark::State& state) {
  MakePipeline(state);
  Shared::Log::AddConsumer(&gPipeline->consumer, false);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
}
void DropLoggingPipeline(const benchmark::State& state) {
  Shared::Log::RemoveConsumer(&gPipeline->consumer);
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  DropPipeline(state);
}

// Allocations per message over all threads' timed loops (thread 0 reads the
// counter before the first and after the last iteration).
void StartAllocations(benchmark::State& state) {
  if (state.thread_index() == 0) gAllocStart.store(BenchSupport::Allocations());
}
void StopAllocations(benchmark::State& state) {
  if (state.thread_index() != 0) return;
  const double n = double(state.iterations()) * double(state.threads());
  state.counters["allocs_per_msg"] = n > 0 ? double(BenchSupport::Allocations() - gAllocStart.load()) / n : 0.0;
}

bool CheckLines(benchmark::State& state);

// Calls of each thread before the timed loop.
constexpr int64_t WARM_CALLS = 64;

// The bytes of one line of the message with a value of `digits` digits.
int64_t LineBytes(int64_t digits) {
  static const int64_t withOneDigit = int64_t(BenchSupport::OurFileLine().size());
  return withOneDigit - 1 + digits;
}
// The bytes of what each of the run's threads logged: the warm-up calls with
// the value 7, then `iterations` calls with the values 7, 8, ... (or all 7
// when the value stays).
int64_t LoggedBytes(const benchmark::State& state, bool counting) {
  const int64_t n = int64_t(state.iterations());
  int64_t perThread = WARM_CALLS * LineBytes(1);
  if (!counting) return (perThread + n * LineBytes(1)) * state.threads();
  // Values 7 .. 7 + n - 1, by their digit counts.
  for (int64_t low = 7, digits = 1; low < 7 + n; low = low < 10 ? 10 : low * 10, ++digits) {
    const int64_t high = std::min<int64_t>(7 + n, low < 10 ? 10 : low * 10);
    perThread += (high - low) * LineBytes(digits);
  }
  return perThread * state.threads();
}
// After the timed loop (every thread is past it), thread 0 waits for the
// drain to hand on what was logged, and checks it is all there.
void CheckHandedOn(benchmark::State& state, bool counting, const std::function<uint64_t()>& handedOn) {
  if (state.thread_index() != 0) return;
  const auto expected = uint64_t(LoggedBytes(state, counting));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handedOn() < expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  BenchSupport::Check(state, handedOn() == expected, "bytes lost or added on the way");
}

// A built message formatted and queued, again and again.
void BM_LogBuffer_FormatQueue(benchmark::State& state) {
  if (!CheckLines(state)) return;
  const std::string host = "battle-server-01";
  int value = 7;
  const Shared::LogArgPack<int, std::string> args(value, host);
  JsonFactory::IJsonObject* message = Shared::LogMessageBuilder::Build(
      Shared::Log::Severity::INFO, Shared::Log::Severity::ERROR, "value {0} host {1}", args.Span());
  const Shared::Log::MessageData data(message);
  for (int i = 0; i < WARM_CALLS; ++i) gPipeline->consumer.Message(data);  // warm the pools
  StartAllocations(state);
  for (auto _ : state) gPipeline->consumer.Message(data);
  StopAllocations(state);
  CheckHandedOn(state, false, [] { return gPipeline->drainer->Bytes(); });
  message->Free();
  if (state.thread_index() == 0) {
    state.SetItemsProcessed(int64_t(state.iterations()) * state.threads());
    state.counters["retries"] = double(gPipeline->consumer.mRetries.load());
  }
}

// The whole path of a log call: the facade builds the message and the
// consumer formats and queues it.
void BM_LogBuffer_LogCall(benchmark::State& state) {
  if (!CheckLines(state)) return;
  const std::string host = "battle-server-01";
  int value = 7;
  for (int i = 0; i < WARM_CALLS; ++i) Shared::Log::i("value {0} host {1}", value, host);
  StartAllocations(state);
  for (auto _ : state) {
    Shared::Log::i("value {0} host {1}", value, host);
    ++value;
  }
  StopAllocations(state);
  CheckHandedOn(state, true, [] { return gPipeline->drainer->Bytes(); });
  if (state.thread_index() == 0) {
    state.SetItemsProcessed(int64_t(state.iterations()) * state.threads());
    state.counters["retries"] = double(gPipeline->consumer.mRetries.load());
  }
}

// spdlog's side: formatted bytes kept in memory by the sink.
class MemorySink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::atomic<uint64_t> bytes{0};

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    mFormatted.clear();
    formatter_->format(msg, mFormatted);
    bytes.fetch_add(mFormatted.size(), std::memory_order_relaxed);
  }
  void flush_() override {}

 private:
  spdlog::memory_buf_t mFormatted;
};

std::shared_ptr<spdlog::async_logger> gSpdlog;
std::shared_ptr<MemorySink> gSpdlogSink;

void MakeSpdlog(const benchmark::State&) {
  spdlog::init_thread_pool(8192, 1);
  gSpdlogSink = std::make_shared<MemorySink>();
  gSpdlog = std::make_shared<spdlog::async_logger>("bench", gSpdlogSink, spdlog::thread_pool(),
                                                   spdlog::async_overflow_policy::block);
  gSpdlog->set_level(spdlog::level::info);
  gSpdlog->set_formatter(BenchSupport::FileLineFormatter());
}

bool CheckLines(benchmark::State& state) {
  return BenchSupport::Check(state, BenchSupport::SameFileLines(), "formatted lines differ");
}
void DropSpdlog(const benchmark::State&) {
  gSpdlog->flush();
  gSpdlog.reset();
  gSpdlogSink.reset();
  spdlog::shutdown();
}

// The same message through spdlog's asynchronous logger, the same call with
// the same arguments.
void BM_Spdlog_LogCall(benchmark::State& state) {
  if (!CheckLines(state)) return;
  const std::string host = "battle-server-01";
  int value = 7;
  for (int i = 0; i < WARM_CALLS; ++i) gSpdlog->info("value {} host {}", value, host);
  StartAllocations(state);
  for (auto _ : state) {
    gSpdlog->info("value {} host {}", value, host);
    ++value;
  }
  StopAllocations(state);
  CheckHandedOn(state, true, [] { return gSpdlogSink->bytes.load(std::memory_order_relaxed); });
  if (state.thread_index() == 0) state.SetItemsProcessed(int64_t(state.iterations()) * state.threads());
}

LOG_RIG_BENCH(BM_LogBuffer_FormatQueue, MakePipeline, DropPipeline);
LOG_RIG_BENCH(BM_LogBuffer_LogCall, MakeLoggingPipeline, DropLoggingPipeline);
LOG_RIG_BENCH(BM_Spdlog_LogCall, MakeSpdlog, DropSpdlog);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Log byte buffer against spdlog's asynchronous logger",
                                     {
                                         {"BM_LogBuffer_", "BM_Spdlog_"},
                                     });
}
