#pragma once

// Support of the log sink tests: temporary folders, a runner whose drivers
// the test ticks by hand, bounded waits, and a way to hold a thread pool's
// workers still.

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/PeriodicLogic.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "log/LogMessage.h"
#include "platform/net/Sockets.h"
#include "platform/threading/ThreadPool.h"
#include "testing/TempFolder.h"

namespace SinkTest {

using TempDir = Testing::TempFolder;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    out.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Polls `done` until it holds or `timeoutMs` passes; the result of the last
// poll. For conditions another thread brings about.
inline bool WaitUntil(const std::function<bool()>& done, int32_t timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Starts each logic on a manual driver that the test ticks. Run may come
// from any thread; the test ticks after it has seen the run. Drivers are
// kept weakly: a driver its consumer has dropped is not ticked again.
class ManualRunner final : public Shared::IPeriodicLogicRunner {
 public:
  std::shared_ptr<Shared::ILogicDriverCtl> Run(Shared::IPeriodicLogic* logic, Shared::DeltaTime period) override {
    auto driver = std::make_shared<Shared::PeriodicLogicManualDriver>(period);
    const bool started = driver->Start(logic, nullptr);
    {
      std::lock_guard<std::mutex> lock(mLock);
      ++mRuns;
      if (started) {
        ++mStarted;
        mDrivers.push_back(driver);
      }
    }
    mChanged.notify_all();
    return started ? driver : nullptr;
  }

  int32_t Runs() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mRuns;
  }
  int32_t Started() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mStarted;
  }
  // Waits until at least `runs` Run calls were made.
  bool WaitForRuns(int32_t runs, int32_t timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mRuns >= runs; });
  }
  bool WaitForStarted(int32_t started, int32_t timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mStarted >= started; });
  }
  // One tick of the latest started driver; false when it no longer runs.
  bool TickLatest() {
    std::shared_ptr<Shared::PeriodicLogicManualDriver> driver;
    {
      std::lock_guard<std::mutex> lock(mLock);
      if (!mDrivers.empty()) driver = mDrivers.back().lock();
    }
    return driver && driver->Tick();
  }

 private:
  mutable std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<std::weak_ptr<Shared::PeriodicLogicManualDriver>> mDrivers;
  int32_t mRuns = 0;
  int32_t mStarted = 0;
};

// Occupies every worker of a pool until opened, so that work queued
// meanwhile waits. Drain opens and returns once every item queued before it
// has finished: it gathers all workers in a barrier of new items, which no
// worker reaches before it is done with what it took earlier.
class PoolBlocker {
 public:
  explicit PoolBlocker(Platform::Threading::ThreadPool& pool) : mPool(pool) { mBlocked = Gather(true); }
  ~PoolBlocker() {
    Open();
    WaitLeft();
  }
  PoolBlocker(const PoolBlocker&) = delete;
  PoolBlocker& operator=(const PoolBlocker&) = delete;

  bool Blocked() const { return mBlocked; }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mOpen = true;
    }
    mChanged.notify_all();
  }
  bool Drain() {
    Open();
    if (!WaitLeft()) return false;
    return Gather(false) && WaitLeft();
  }

 private:
  bool Gather(bool hold) {
    const int32_t workers = mPool.WorkerCount();
    {
      std::lock_guard<std::mutex> lock(mLock);
      mArrived = 0;
      mLeft = 0;
      mTarget = workers;
      mHold = hold;
      if (hold) mOpen = false;
    }
    for (int32_t i = 0; i < workers; ++i) {
      mPool.QueueUserWorkItem([this] {
        std::unique_lock<std::mutex> lock(mLock);
        ++mArrived;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mHold ? mOpen : mArrived >= mTarget; });
        ++mLeft;
        mChanged.notify_all();
      });
    }
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::seconds(10), [this] { return mArrived >= mTarget; });
  }
  bool WaitLeft() {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::seconds(10), [this] { return mLeft >= mTarget; });
  }

  Platform::Threading::ThreadPool& mPool;
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mOpen = false;
  bool mHold = true;
  bool mBlocked = false;
  int32_t mArrived = 0;
  int32_t mLeft = 0;
  int32_t mTarget = 0;
};

// Reads from a stream until `lines` line feeds have arrived or nothing more
// comes within `timeoutMs`.
inline std::string ReadLines(Platform::Net::TcpStream& stream, size_t lines, int32_t timeoutMs = 10000) {
  std::string text;
  size_t seen = 0;
  char buf[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (seen < lines) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const auto n = stream.Receive(buf, sizeof(buf), int32_t(left.count()));
    if (!n || *n == 0) break;
    for (size_t i = 0; i < *n; ++i) seen += buf[i] == '\n' ? 1 : 0;
    text.append(buf, *n);
  }
  return text;
}

// A built message of the level operations, at a fixed time.
inline JsonFactory::IJsonObject* BuildMessage(Shared::Log::Severity severity, std::string_view text,
                                              Shared::DateTime utcNow,
                                              Shared::Log::Severity ignoreStackFor = Shared::Log::Severity::ERROR) {
  return Shared::LogMessageBuilder::Build(severity, ignoreStackFor, text, {}, utcNow);
}

}  // namespace SinkTest
