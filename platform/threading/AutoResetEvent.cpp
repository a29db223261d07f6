/*
 * Hands each signal to one waiter, either a wait registered with a thread pool or a thread blocked
 * in WaitOne. Registered waits form a linked list that Set serves from the head; without one, the
 * signal is kept in a flag for the blocked threads. Where both locks are needed, the registry lock
 * is taken before the event's own.
 */
#include "platform/threading/AutoResetEvent.h"

#include <chrono>
#include <vector>

#include "platform/threading/ThreadPool.h"
#include "platform/threading/detail/WaitNode.h"

namespace Platform::Threading {

namespace Detail {

// Appends at the tail, which keeps the oldest wait at the head. Like Unlink, it takes no lock
// itself.
void WaitNode::Link(AutoResetEvent& event, WaitNode* node) {
  node->Event = &event;
  node->Prev = event.mWaitsTail;
  node->Next = nullptr;
  if (event.mWaitsTail) {
    event.mWaitsTail->Next = node;
  } else {
    event.mWaitsHead = node;
  }
  event.mWaitsTail = node;
}

void WaitNode::Unlink(AutoResetEvent& event, WaitNode* node) {
  if (node->Prev) {
    node->Prev->Next = node->Next;
  } else {
    event.mWaitsHead = node->Next;
  }
  if (node->Next) {
    node->Next->Prev = node->Prev;
  } else {
    event.mWaitsTail = node->Prev;
  }
  node->Prev = node->Next = nullptr;
  node->Event = nullptr;
}

}  // namespace Detail

bool AutoResetEvent::Set() {
  std::unique_lock<std::mutex> lock(mLock);
  if (mClosed) return false;
  if (mWaitsHead != nullptr) {
    // The event's lock is released first because SetRegistered takes the registry lock before it;
    // keeping it would reverse the order and could deadlock with Close.
    lock.unlock();
    return SetRegistered();
  }
  // A flag, not a count: two calls without a waiter release one later wait.
  mSignalled = true;
  const bool wake = mBlocked > 0;
  lock.unlock();
  if (wake) mSignal.notify_one();
  return true;
}

bool AutoResetEvent::SetRegistered() {
  std::lock_guard<std::mutex> registry(Detail::RegistryLock());
  std::unique_lock<std::mutex> lock(mLock);
  // Both locks were free for a moment, so closing and the list's head are checked again.
  if (mClosed) return false;
  Detail::WaitNode* node = mWaitsHead;
  if (node == nullptr) {
    // The waits went away meanwhile.
    mSignalled = true;
    const bool wake = mBlocked > 0;
    lock.unlock();
    if (wake) mSignal.notify_one();
    return true;
  }
  Detail::WaitNode::Unlink(*this, node);
  lock.unlock();
  node->Pool->Fire(node, false);
  return true;
}

bool AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mClosed) return false;
  mSignalled = false;
  return true;
}

bool AutoResetEvent::WaitOne(int32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mLock);
  if (!mSignalled && !mClosed && timeoutMs != 0) {
    ++mBlocked;
    if (timeoutMs < 0) {
      mSignal.wait(lock, [this] { return mSignalled || mClosed; });
    } else {
      mSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mSignalled || mClosed; });
    }
    --mBlocked;
  }
  // Closing wins over a pending signal.
  if (mClosed || !mSignalled) return false;
  mSignalled = false;
  return true;
}

void AutoResetEvent::Close() {
  // Declared outside the locked block, so the callbacks die after both locks are released.
  std::vector<std::function<void(bool)>> dropped;
  {
    std::lock_guard<std::mutex> registry(Detail::RegistryLock());
    std::lock_guard<std::mutex> lock(mLock);
    if (mClosed) return;
    mClosed = true;
    while (Detail::WaitNode* node = mWaitsHead) {
      Detail::WaitNode::Unlink(*this, node);
      std::function<void(bool)> callback;
      node->Pool->Cancel(node, callback);
      dropped.push_back(std::move(callback));
    }
  }
  mSignal.notify_all();
  // The callbacks' captures are released outside the locks.
}

bool AutoResetEvent::IsClosed() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mClosed;
}

}  // namespace Platform::Threading
