#pragma once

// Shared by the auto-reset event and the thread pool only.

#include <cstdint>
#include <functional>
#include <mutex>

namespace Platform::Threading {

class AutoResetEvent;
class ThreadPool;

namespace Detail {

// One registration of a wait. Nodes belong to their pool and are reused;
// (Index, Gen) names one use. Every field is guarded by RegistryLock().
struct WaitNode {
  enum class State : uint8_t { Free, Armed, Fired };

  ThreadPool* Pool = nullptr;
  uint32_t Index = 0;
  uint32_t Gen = 1;
  State NodeState = State::Free;
  bool TimedOut = false;
  bool HasTimer = false;  // an entry in the pool's timer heap names this use
  AutoResetEvent* Event = nullptr;  // while armed
  WaitNode* Prev = nullptr;         // in the event's list, while armed
  WaitNode* Next = nullptr;
  std::function<void(bool)> Callback;

  uint64_t Id() const { return (uint64_t(Index) + 1) << 32 | Gen; }

  // Both under the registry lock and the event's lock.
  static void Link(AutoResetEvent& event, WaitNode* node);
  static void Unlink(AutoResetEvent& event, WaitNode* node);
};

// One lock for every registration of every pool: an event may be waited on
// through several pools. Order: registry lock, then an event's lock, then a
// pool's lock.
std::mutex& RegistryLock();


}  // namespace Detail
}  // namespace Platform::Threading
