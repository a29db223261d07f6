#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Platform::Threading {

class ThreadPool;
namespace Detail {
struct WaitNode;
}

// An event that lets one waiter through per signal and then resets itself.
// A waiter is a thread blocked in WaitOne or a wait registered with a
// ThreadPool; registered waits are served first, in registration order. A
// signal that finds no waiter stays until one comes; signals never add up.
//
// Closing (or destroying) the event makes every operation fail from then
// on: blocked threads return false and registered waits are cancelled
// without their callbacks. The event must outlive every thread blocked in it.
class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initiallySignalled = false) : mSignalled(initiallySignalled) {}
  ~AutoResetEvent() { Close(); }
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  // Releases one waiter, or leaves the event signalled; false once closed.
  bool Set();
  // Drops a pending signal; false once closed.
  bool Reset();
  // Waits for a signal and takes it: true when signalled, false after
  // `timeoutMs` (negative: no limit; 0: just a test) or when closed.
  bool WaitOne(int32_t timeoutMs = -1);

  void Close();
  bool IsClosed() const;

 private:
  friend class ThreadPool;
  friend struct Detail::WaitNode;

  // Set with registered waits present: the registry's lock is needed.
  bool SetRegistered();

  mutable std::mutex mLock;
  std::condition_variable mSignal;
  bool mSignalled;
  bool mClosed = false;
  int32_t mBlocked = 0;
  // Registered waits, oldest first. The list is changed under the registry
  // lock and this event's lock together, so either is enough to read it.
  Detail::WaitNode* mWaitsHead = nullptr;
  Detail::WaitNode* mWaitsTail = nullptr;
};

}  // namespace Platform::Threading
