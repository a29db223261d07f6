// Log calls into a log file: the facade builds the message, the file
// consumer's byte buffer formats and queues it on the calling thread, and
// the file consumer's flusher writes the queued segments to a real file on
// its own thread. Beside it, spdlog's asynchronous logger over its file sink
// with the same message, a pattern giving the same line, and a blocking
// queue. 1 and 4 logging threads; heap allocations per message over the
// timed loop.
//
// Both sides lose nothing: where the file consumer would drop a message at
// a full queue (256 segments), the benchmark's consumer tries again, as
// spdlog's blocking policy waits. The flusher ticks again at once while
// there is something to write, and after 50 us otherwise, rather than every
// 100 ms, so that the queue's bound measures the path and not the tick
// period.
//
// BM_LogFileCaller_LogCall is the logging thread's part alone (CPU time).
//
// Before timing, one message formatted by both sides must give the same line
// but for the time; after it, each file must hold every message logged.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
#include "bench/LogRig.h"
#include "log/Log.h"
#include "log/LogMessage.h"
#include "log/buffer/BytesBuffer.h"
#include "log/consumers/FileLogConsumers.h"

namespace {

std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".log")).string();
}

// The file consumer's pipeline with a retrying write: a buffer of the file
// consumer's pool, a FileFlusher over it, and the flusher's ticks on a
// thread of their own.
class FilePipeline final : public Shared::Log::ILogConsumer {
 public:
  FilePipeline()
      : mPath(TempFile("bench-logfile")),
        mBuffer(LogConsumers::FileLogConsumer::DefaultBytesPool().Acquire()),
        mFlusher(mPath, 0, false, false, mBuffer, {}) {
    std::filesystem::remove(mPath);
    mFlusher.LogicStarted(nullptr);
    Warm();
    mThread = std::thread([this] {
      while (!mStop.load(std::memory_order_acquire)) {
        const int64_t before = mFlusher.CurrentLogSize();
        mFlusher.LogicTick();
        if (mFlusher.CurrentLogSize() == before) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      mFlusher.LogicTick();
    });
  }
  ~FilePipeline() override {
    mStop.store(true, std::memory_order_release);
    mThread.join();
    mFlusher.Stop();
    mBuffer->Clear();
    LogConsumers::FileLogConsumer::DefaultBytesPool().Release(mBuffer);
    std::filesystem::remove(mPath);
  }

  void Message(const Shared::Log::MessageData& logMessage) override {
    while (!mBuffer->Write(logMessage)) {
      mRetries.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
  }
  // As the file consumer's own.
  bool TakesConcurrentMessages() const override { return true; }
  void AddRef() override {}
  void Release() override {}
  uint64_t Retries() const { return mRetries.load(std::memory_order_relaxed); }
  const std::string& Path() const { return mPath; }

 private:
  // Grows the pools to what a run can have in flight: a full queue, a batch
  // taken out of it, and a full queue again. The segments are drained, not
  // cleared: Clear drops their arrays, and the run would make them again.
  void Warm() {
    const std::string host = "battle-server-01";
    const int value = 7;
    const Shared::LogArgPack<int, std::string> args(value, host);
    JsonFactory::IJsonObject* message = Shared::LogMessageBuilder::Build(
        Shared::Log::Severity::INFO, Shared::Log::Severity::ERROR, "value {0} host {1}", args.Span());
    const Shared::Log::MessageData data(message);
    while (mBuffer->Write(data)) {
    }
    {
      auto batch = mBuffer->GetEnumerator();
      batch.MoveNext();
      while (mBuffer->Write(data)) {
      }
    }
    {
      auto drain = mBuffer->GetEnumerator();
      while (drain.MoveNext()) {
      }
    }
    message->Free();
  }

  std::string mPath;
  LogConsumers::BytesBuffer* mBuffer;
  LogConsumers::FileFlusher mFlusher;
  std::atomic<bool> mStop{false};
  std::atomic<uint64_t> mRetries{0};
  std::thread mThread;
};

// The calling thread's share alone, repeatable on a loaded machine and under
// callgrind: the same buffer, emptied on the logging thread itself whenever
// it is full (its segments given back unwritten), with no flusher thread.
class CallerPipeline final : public Shared::Log::ILogConsumer {
 public:
  CallerPipeline() : mBuffer(LogConsumers::FileLogConsumer::DefaultBytesPool().Acquire()) {}
  ~CallerPipeline() override {
    mBuffer->Clear();
    LogConsumers::FileLogConsumer::DefaultBytesPool().Release(mBuffer);
  }
  void Message(const Shared::Log::MessageData& logMessage) override {
    while (!mBuffer->Write(logMessage)) {
      auto segments = mBuffer->GetEnumerator();
      while (segments.MoveNext()) {
      }
    }
  }
  void AddRef() override {}
  void Release() override {}

 private:
  LogConsumers::BytesBuffer* mBuffer;
};

// Calls of each thread before the timed loop.
constexpr int64_t WARM_CALLS = 64;

std::unique_ptr<FilePipeline> gPipeline;
std::unique_ptr<CallerPipeline> gCallerPipeline;
std::atomic<uint64_t> gAllocStart{0};
// Threads done with their warm-up calls: the count starts once all are, so
// that another thread's first messages (its pools) are not counted.
std::atomic<int> gWarmed{0};

void MakePipeline(const benchmark::State&) {
  gWarmed.store(0);
  gPipeline = std::make_unique<FilePipeline>();
  Shared::Log::AddConsumer(gPipeline.get(), false);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
}
void DropPipeline(const benchmark::State&) {
  Shared::Log::RemoveConsumer(gPipeline.get());
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  gPipeline.reset();
}

void MakeCallerPipeline(const benchmark::State&) {
  gWarmed.store(0);
  gCallerPipeline = std::make_unique<CallerPipeline>();
  Shared::Log::AddConsumer(gCallerPipeline.get(), false);
  Shared::Log::SetLogFor(Shared::Log::Severity::INFO);
}
void DropCallerPipeline(const benchmark::State&) {
  Shared::Log::RemoveConsumer(gCallerPipeline.get());
  Shared::Log::SetLogFor(Shared::Log::Severity::ERROR);
  gCallerPipeline.reset();
}

void StartAllocations(benchmark::State& state) {
  gWarmed.fetch_add(1);
  if (state.thread_index() != 0) return;
  // The others wait for this thread at the loop's start.
  while (gWarmed.load() < state.threads()) std::this_thread::yield();
  gAllocStart.store(BenchSupport::Allocations());
}
void StopAllocations(benchmark::State& state) {
  if (state.thread_index() != 0) return;
  const double n = double(state.iterations()) * double(state.threads());
  state.counters["allocs_per_msg"] = n > 0 ? double(BenchSupport::Allocations() - gAllocStart.load()) / n : 0.0;
}

// After the timed loop (every thread is past it): the file holds every
// message the threads logged, warm-up included.
void CheckFile(benchmark::State& state, const std::string& path) {
  const int64_t logged = (WARM_CALLS + int64_t(state.iterations())) * state.threads();
  BenchSupport::Check(state, BenchSupport::MessageLinesOf(path, logged) == logged, "messages missing from the file");
}

void BM_LogFile_LogCall(benchmark::State& state) {
  if (!BenchSupport::Check(state, BenchSupport::SameFileLines(), "formatted lines differ")) return;
  const std::string host = "battle-server-01";
  int value = 7;
  for (int i = 0; i < WARM_CALLS; ++i) Shared::Log::i("value {0} host {1}", value, host);
  StartAllocations(state);
  for (auto _ : state) {
    Shared::Log::i("value {0} host {1}", value, host);
    ++value;
  }
  StopAllocations(state);
  if (state.thread_index() == 0) {
    state.SetItemsProcessed(int64_t(state.iterations()) * state.threads());
    state.counters["retries"] = double(gPipeline->Retries());
    CheckFile(state, gPipeline->Path());
  }
}

void BM_LogFileCaller_LogCall(benchmark::State& state) {
  if (!BenchSupport::Check(state, BenchSupport::SameFileLines(), "formatted lines differ")) return;
  const std::string host = "battle-server-01";
  int value = 7;
  for (int i = 0; i < 512; ++i) Shared::Log::i("value {0} host {1}", value, host);
  StartAllocations(state);
  for (auto _ : state) {
    Shared::Log::i("value {0} host {1}", value, host);
    ++value;
  }
  StopAllocations(state);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

std::shared_ptr<spdlog::async_logger> gSpdlog;
std::string gSpdlogPath;

void MakeSpdlog(const benchmark::State&) {
  gWarmed.store(0);
  gSpdlogPath = TempFile("bench-spdlog");
  std::filesystem::remove(gSpdlogPath);
  spdlog::init_thread_pool(8192, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(gSpdlogPath, true);
  gSpdlog = std::make_shared<spdlog::async_logger>("bench-file", sink, spdlog::thread_pool(),
                                                   spdlog::async_overflow_policy::block);
  // The file consumer's line: the quoted time, the severity, ":" and two
  // tabs, the quoted message.
  gSpdlog->set_formatter(BenchSupport::FileLineFormatter());
  gSpdlog->set_level(spdlog::level::info);
}
void DropSpdlog(const benchmark::State&) {
  gSpdlog->flush();
  gSpdlog.reset();
  spdlog::shutdown();
  std::filesystem::remove(gSpdlogPath);
}

void BM_SpdlogFile_LogCall(benchmark::State& state) {
  if (!BenchSupport::Check(state, BenchSupport::SameFileLines(), "formatted lines differ")) return;
  const std::string host = "battle-server-01";
  int value = 7;
  for (int i = 0; i < WARM_CALLS; ++i) gSpdlog->info("value {} host {}", value, host);
  StartAllocations(state);
  for (auto _ : state) {
    gSpdlog->info("value {} host {}", value, host);
    ++value;
  }
  StopAllocations(state);
  if (state.thread_index() == 0) {
    state.SetItemsProcessed(int64_t(state.iterations()) * state.threads());
    gSpdlog->flush();
    CheckFile(state, gSpdlogPath);
  }
}

using BenchSupport::Fastest;

LOG_RIG_BENCH(BM_LogFile_LogCall, MakePipeline, DropPipeline);
LOG_RIG_BENCH(BM_SpdlogFile_LogCall, MakeSpdlog, DropSpdlog);
BENCHMARK(BM_LogFileCaller_LogCall)->Setup(MakeCallerPipeline)->Teardown(DropCallerPipeline)->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Log calls into a log file against spdlog's asynchronous file sink",
                                     {
                                         {"BM_LogFile_", "BM_SpdlogFile_"},
                                     });
}
