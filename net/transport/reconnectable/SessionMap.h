#pragma once

// The server's table of sessions: a fixed number of slots, each with the
// generation of its current use (0: free). Slots are claimed by atomic
// increment or from the queue of freed ones (reused in the order they were
// freed, each with the next generation) and freed by compare-and-swap on the
// generation, so the id of a closed session never finds the session that
// later occupies its slot. Safe from any thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/concurrent/TinyConcurrentQueue.h"
#include "net/transport/reconnectable/SessionId.h"

namespace Transport::Reconnectable {

template <class TSession>
class SessionMap {
 public:
  explicit SessionMap(int32_t capacity)
      : mCapacity(capacity > 0 ? capacity : 0),
        mSessions(std::make_unique<std::atomic<TSession*>[]>(static_cast<size_t>(mCapacity))),
        mGenerations(std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(mCapacity))) {
    for (int32_t i = 0; i < mCapacity; ++i) {
      mSessions[static_cast<size_t>(i)].store(nullptr);
      mGenerations[static_cast<size_t>(i)].store(0);
    }
  }
  SessionMap(const SessionMap&) = delete;
  SessionMap& operator=(const SessionMap&) = delete;

  // The new session's id, or Invalid when every slot is taken.
  SessionId AddSession(TSession* session) {
    SessionId id;
    if (!mFreeSessions.TryPop(id)) {
      const int32_t n = mNextFreeId.fetch_add(1) + 1;
      if (n - 1 >= mCapacity) {
        mNextFreeId.fetch_sub(1);
        return SessionId::Invalid();
      }
      id = SessionId(n - 1, 1);
    }
    const size_t slot = static_cast<size_t>(id.mId);
    mSessions[slot].store(session);
    mGenerations[slot].store(id.mGeneration);
    return id;
  }

  bool RemoveSession(const SessionId& id) {
    if (id.mId < 0 || id.mId >= mCapacity) return false;
    const size_t slot = static_cast<size_t>(id.mId);
    int32_t expected = id.mGeneration;
    if (expected == 0 || !mGenerations[slot].compare_exchange_strong(expected, 0)) return false;
    mSessions[slot].store(nullptr);
    // Generations stay positive: 0 marks a free slot.
    const int32_t next = id.mGeneration == INT32_MAX ? 1 : id.mGeneration + 1;
    mFreeSessions.Put(SessionId(id.mId, next));
    return true;
  }

  TSession* Find(const SessionId& id) const {
    if (id.mId < 0 || id.mId >= mCapacity || id.mGeneration == 0) return nullptr;
    const size_t slot = static_cast<size_t>(id.mId);
    if (mGenerations[slot].load() != id.mGeneration) return nullptr;
    TSession* session = mSessions[slot].load();
    if (mGenerations[slot].load() != id.mGeneration) return nullptr;
    return session;
  }

  int32_t Capacity() const { return mCapacity; }

 private:
  const int32_t mCapacity;
  Shared::TinyConcurrentQueue<SessionId> mFreeSessions;
  std::unique_ptr<std::atomic<TSession*>[]> mSessions;
  std::unique_ptr<std::atomic<int32_t>[]> mGenerations;
  std::atomic<int32_t> mNextFreeId{0};
};

}  // namespace Transport::Reconnectable
