#pragma once

// Log files without file work on the logging threads: the consumer queues
// each message into its byte buffer, and a FileFlusher run as a periodic
// logic drains the buffer into the file once per flush interval, flushes it
// and moves full or outdated files aside. FileLogConsumer writes text
// lines, RawJsonFileLogConsumer one JSON object per line.
//
// A consumer is made with new and one reference, which its creator hands to
// a logging context (or keeps). The last Release writes out what is queued,
// closes the file and frees the consumer; its driver is dropped on a pool
// thread (see ConsumerRetirement.h).

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/logic/PeriodicLogic.h"
#include "core/pools/Pool.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"
#include "core/time/Time.h"
#include "log/Log.h"
#include "log/buffer/BytesBuffer.h"

namespace Platform::Files {
class AppendStream;
}

namespace LogConsumers {

using BytesBufferPool = Shared::IConcurrentPool<BytesBuffer*>;
using FileErrorHandler = std::function<void(const std::exception&)>;

// Drains a byte buffer into one log file. The tick and the stop never run
// at once (both hold the flusher's lock); after Stop the flusher touches
// neither the buffer nor the file again.
class FileFlusher final : public Shared::IPeriodicLogic {
 public:
  static constexpr int32_t _logFileBufferSize = 8192;

  // `clock` gives the UTC date that decides date splits and move-aside
  // names; it outlives the flusher.
  FileFlusher(std::string currentLogFileName, int64_t maxSize, bool splitByDate, bool splitByRun,
              BytesBuffer* logsBuffer, FileErrorHandler onError,
              const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance());
  ~FileFlusher() override;
  FileFlusher(const FileFlusher&) = delete;
  FileFlusher& operator=(const FileFlusher&) = delete;

  // Flushers not yet destroyed. A stopped consumer's flusher goes after its
  // driver thread has been joined, on a pool thread: a count back to where
  // it was means that thread has ended, with its last log line.
  static int32_t LiveCount() { return sLiveCount.load(std::memory_order_acquire); }

  bool LogicStarted(Shared::ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  // Writes out what is queued, closes the file and stops the driver.
  void Stop();

  // fileName + "." + yyyy.MM.dd, or when that exists, the same with "_" and
  // one more than the largest number of its "_????" siblings (four digits
  // at least; "_0001" when none parse).
  static std::string GetNextFileName(const std::string& fileName, Shared::DateTime date);

  const std::string& CurrentLogFileName() const { return _currentLogFileName; }
  // Bytes in the current file (inspection; any thread).
  int64_t CurrentLogSize() const;

 private:
  Shared::DateTime Today() const;
  void OpenFile();
  void CloseFile();
  void DrainIntoFile();
  void Report(const std::exception& error);

  int64_t _maxSize;
  bool _splitByDate;
  bool _splitByRun;
  BytesBuffer* _logsBuffer;
  FileErrorHandler _onError;
  std::string _currentLogFileName;
  std::unique_ptr<Platform::Files::AppendStream> _currentLogFileStream;
  Shared::DateTime _currentLogDate;
  int64_t _currentLogSize = 0;
  Shared::ILogicDriverCtl* _driver = nullptr;
  const Shared::IDateTimeProvider* mClock;
  mutable std::mutex mLock;
  bool mStopped = false;
  static std::atomic<int32_t> sLiveCount;
};

class BaseFileLogConsumer : public Shared::Log::ILogConsumer {
 public:
  BaseFileLogConsumer(const BaseFileLogConsumer&) = delete;
  BaseFileLogConsumer& operator=(const BaseFileLogConsumer&) = delete;

  void Message(const Shared::Log::MessageData& logMessage) override;
  // The byte buffer formats and queues on any number of threads at once.
  bool TakesConcurrentMessages() const override { return true; }
  void AddRef() override;
  void Release() override;

  // The flusher started and runs (false when its start failed).
  bool IsFlushing() const { return mDriver != nullptr; }
  const std::string& FileName() const { return _fileFlusher->CurrentLogFileName(); }

 protected:
  // Takes a buffer from the pool and starts the flusher on the runner at
  // once, on the calling thread. The pool and the runner outlive the
  // consumer.
  BaseFileLogConsumer(Shared::IPeriodicLogicRunner& logicRunner, Shared::DeltaTime flushInterval,
                      const std::string& fileName, int64_t maxSize, bool splitByDate, bool splitByRun,
                      BytesBufferPool& bytesBufferPool, FileErrorHandler onError,
                      const Shared::IDateTimeProvider& clock);
  ~BaseFileLogConsumer() override;

 private:
  BytesBufferPool* _bytesBufferPool;
  Shared::IPeriodicLogicRunner* _logicRunner;
  std::atomic<int32_t> _refCount{1};
  BytesBuffer* _accumulator;
  std::unique_ptr<FileFlusher> _fileFlusher;
  std::shared_ptr<Shared::ILogicDriverCtl> mDriver;
};

// Readable text lines (FileLogFormatter).
class FileLogConsumer final : public BaseFileLogConsumer {
 public:
  // The shared pool of buffers with a FileLogFormatter; lives for the process.
  static BytesBufferPool& DefaultBytesPool();

  FileLogConsumer(Shared::IPeriodicLogicRunner& logicRunner, Shared::DeltaTime flushInterval,
                  const std::string& fileName, BytesBufferPool& bytesBufferPool)
      : FileLogConsumer(logicRunner, flushInterval, fileName, 0, false, false, bytesBufferPool, {}) {}
  FileLogConsumer(Shared::IPeriodicLogicRunner& logicRunner, Shared::DeltaTime flushInterval,
                  const std::string& fileName, int64_t maxSize, bool splitByDate, bool splitByRun,
                  BytesBufferPool& bytesBufferPool, FileErrorHandler onError,
                  const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance())
      : BaseFileLogConsumer(logicRunner, flushInterval, fileName, maxSize, splitByDate, splitByRun, bytesBufferPool,
                            std::move(onError), clock) {}

 private:
  ~FileLogConsumer() override = default;
};

// One JSON object per line; its callers give it a pool whose buffers use a
// RawJsonFileLogFormatter (JsonBytesPool is one).
class RawJsonFileLogConsumer final : public BaseFileLogConsumer {
 public:
  static BytesBufferPool& JsonBytesPool();

  RawJsonFileLogConsumer(Shared::IPeriodicLogicRunner& logicRunner, Shared::DeltaTime flushInterval,
                         const std::string& fileName, BytesBufferPool& bytesBufferPool)
      : RawJsonFileLogConsumer(logicRunner, flushInterval, fileName, 0, false, false, bytesBufferPool, {}) {}
  RawJsonFileLogConsumer(Shared::IPeriodicLogicRunner& logicRunner, Shared::DeltaTime flushInterval,
                         const std::string& fileName, int64_t maxSize, bool splitByDate, bool splitByRun,
                         BytesBufferPool& bytesBufferPool, FileErrorHandler onError,
                         const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance())
      : BaseFileLogConsumer(logicRunner, flushInterval, fileName, maxSize, splitByDate, splitByRun, bytesBufferPool,
                            std::move(onError), clock) {}

 private:
  ~RawJsonFileLogConsumer() override = default;
};

}  // namespace LogConsumers
