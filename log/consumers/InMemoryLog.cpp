/*
 * Keeps log entries in a fixed vector used as a ring: mPosition is the oldest slot, mCount the
 * number in use. Append renders each message through the one shared mBuffer, which is why the lock
 * is held throughout.
 */
#include "log/consumers/InMemoryLog.h"

#include <stdexcept>

#include "log/LogMessage.h"

namespace LogConsumers {

void InMemoryLogList::Reinit(int32_t capacity) {
  std::lock_guard<std::mutex> lock(mLock);
  mCapacity = capacity < 0 ? 0 : capacity;
  mQueue.clear();
  mQueue.resize(static_cast<size_t>(mCapacity));
  mPosition = 0;
  mCount = 0;
}

int32_t InMemoryLogList::Count() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCount;
}

int32_t InMemoryLogList::Capacity() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCapacity;
}

Shared::DateTime InMemoryLogList::Now() const { return Shared::DateTime::UtcNow(); }

void InMemoryLogList::Append(const Shared::Log::MessageData& logMessage) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mCapacity <= 0) return;
  // The oldest slot is given up before the write: with capacity 3, position 2 and count 3,
  // position becomes 0, count 2, and the entry goes to slot (0 + 2) % 3 = 2.
  if (mCount == mCapacity) {
    mPosition = (mPosition + 1) % mCapacity;
    --mCount;
  }
  // Render into the slot's own strings: their capacity is reused as the ring
  // turns, so a warm list allocates nothing.
  LogEntity& entry = mQueue[static_cast<size_t>((mPosition + mCount) % mCapacity)];
  try {
    mBuffer.Clear();
    logMessage.WriteMessageTo(mBuffer);
    entry.mText.assign(mBuffer.Text());
    const int32_t depth = logMessage.StackTraceDepth();
    entry.mStack.resize(static_cast<size_t>(depth));
    for (int32_t i = 0; i < depth; ++i) {
      mBuffer.Clear();
      logMessage.WriteStackFrame(i, {}, mBuffer);
      entry.mStack[static_cast<size_t>(i)].assign(mBuffer.Text());
    }
    mBuffer.Clear();
    entry.mSeverity.assign(logMessage.Severity());
    // Now is virtual and runs under the non-recursive mLock, so an override must not call Count,
    // At or Append.
    entry.mTime = Now();
  } catch (...) {
    mBuffer.Clear();
    throw;
  }
  // Counted only once complete: after a throw the half-written slot stays out of At's reach,
  // though a full ring has already lost its oldest entry.
  ++mCount;
}

// Returns a copy made under the lock, so later appends cannot change it.
InMemoryLogList::LogEntity InMemoryLogList::At(int32_t index) const {
  std::lock_guard<std::mutex> lock(mLock);
  if (index < 0 || index >= mCount) throw std::out_of_range("InMemoryLogList index out of range");
  return mQueue[static_cast<size_t>((mPosition + index) % mCapacity)];
}

}  // namespace LogConsumers
