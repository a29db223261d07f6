#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "log/Log.h"
#include "log/json/TextWriter.h"

namespace LogConsumers {

// The latest messages as texts, in a ring of fixed capacity, for display
// inside the application. Every operation takes the list's lock, so appending
// and reading may happen on different threads.
class InMemoryLogList {
 public:
  class LogEntity {
   public:
    Shared::DateTime Time() const { return mTime; }
    const std::string& Severity() const { return mSeverity; }
    const std::string& Text() const { return mText; }
    const std::vector<std::string>& Stack() const { return mStack; }

   private:
    friend class InMemoryLogList;
    Shared::DateTime mTime;
    std::string mSeverity;
    std::string mText;
    std::vector<std::string> mStack;
  };

  InMemoryLogList() = default;
  explicit InMemoryLogList(int32_t capacity) { Reinit(capacity); }
  virtual ~InMemoryLogList() = default;
  InMemoryLogList(const InMemoryLogList&) = delete;
  InMemoryLogList& operator=(const InMemoryLogList&) = delete;

  // A fresh empty ring of that capacity (a negative one keeps nothing).
  void Reinit(int32_t capacity);
  int32_t Count() const;
  int32_t Capacity() const;
  // Keeps the message, dropping the oldest entry when the ring is full.
  void Append(const Shared::Log::MessageData& logMessage);
  // The entry `index` places after the oldest; throws std::out_of_range
  // outside 0 .. Count - 1.
  LogEntity At(int32_t index) const;
  // The time stamped on new entries: the current UTC date-time.
  virtual Shared::DateTime Now() const;

 private:
  mutable std::mutex mLock;
  int32_t mCapacity = 0;
  std::vector<LogEntity> mQueue;
  JsonFactory::StringWriter mBuffer;
  int32_t mPosition = 0;
  int32_t mCount = 0;
};

// Appends every message it receives to a list owned by the caller. Counts no
// references.
class InMemoryLogAccumulator final : public Shared::Log::ILogConsumer {
 public:
  explicit InMemoryLogAccumulator(InMemoryLogList& accumulator) : mLogs(&accumulator) {}

  InMemoryLogList& Logs() const { return *mLogs; }

  void Message(const Shared::Log::MessageData& logMessage) override { mLogs->Append(logMessage); }
  void AddRef() override {}
  void Release() override {}

 private:
  InMemoryLogList* mLogs;
};

}  // namespace LogConsumers
