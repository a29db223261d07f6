#pragma once

// The analytics plug-in's own queue: a lock-free linked FIFO with a dummy
// head node (the two-pointer queue of Michael and Scott) for any number of
// producers and consumers, with an atomic count.
//
// A value is moved out of its node only after the consumer's head exchange
// succeeded, so no other consumer ever reads it; the node then serves as
// the new dummy. Nodes left behind are handed to the epoch reclaimer, so a
// thread still reading one never sees it freed, and their storage is
// recycled per value type, so a warm queue allocates nothing per value.

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/concurrent/EpochReclaimer.h"
#include "core/concurrent/NodeRecycler.h"

namespace Services::Analytics {

template <class T>
class ConcurrentQueue {
  struct Node : Shared::Concurrent::EpochRetired {
    std::atomic<Node*> Next{nullptr};
    T Value;
    Node() = default;
    explicit Node(T&& v) : Value(std::move(v)) {}
  };
  using Recycler = Shared::Concurrent::NodeRecycler<Node>;

 public:
  ConcurrentQueue() {
    Node* dummy = MakeNode();
    _head.store(dummy, std::memory_order_relaxed);
    _tail.store(dummy, std::memory_order_relaxed);
  }
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;
  // Nobody may use the queue any more.
  ~ConcurrentQueue() {
    Node* n = _head.load(std::memory_order_acquire);
    while (n != nullptr) {
      Node* next = n->Next.load(std::memory_order_relaxed);
      FreeNode(n);
      n = next;
    }
  }

  void Enqueue(T value) {
    Node* node = MakeNode(std::move(value));
    Shared::Concurrent::EpochReclaimer::Guard guard;
    for (;;) {
      Node* tail = _tail.load(std::memory_order_acquire);
      Node* next = tail->Next.load(std::memory_order_acquire);
      if (tail != _tail.load(std::memory_order_acquire)) continue;
      if (next != nullptr) {
        // Another producer linked a node but has not moved the tail yet.
        _tail.compare_exchange_weak(tail, next, std::memory_order_acq_rel, std::memory_order_relaxed);
        continue;
      }
      if (tail->Next.compare_exchange_weak(next, node, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        _tail.compare_exchange_strong(tail, node, std::memory_order_acq_rel, std::memory_order_relaxed);
        break;
      }
    }
    _count.fetch_add(1, std::memory_order_relaxed);
  }

  // The oldest value; false when the queue is empty (try again later).
  bool TryDequeue(T& value) {
    Shared::Concurrent::EpochReclaimer::Guard guard;
    for (;;) {
      Node* head = _head.load(std::memory_order_acquire);
      Node* tail = _tail.load(std::memory_order_acquire);
      Node* next = head->Next.load(std::memory_order_acquire);
      if (head != _head.load(std::memory_order_acquire)) continue;
      if (head == tail) {
        if (next == nullptr) return false;
        _tail.compare_exchange_weak(tail, next, std::memory_order_acq_rel, std::memory_order_relaxed);
        continue;
      }
      if (next == nullptr) continue;
      if (_head.compare_exchange_weak(head, next, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        value = std::move(next->Value);
        _count.fetch_sub(1, std::memory_order_relaxed);
        Shared::Concurrent::EpochReclaimer::Retire(guard, head, &RetireNode);
        return true;
      }
    }
  }

  int32_t Count() const { return _count.load(std::memory_order_relaxed); }
  bool IsEmpty() const { return Count() == 0; }

  // The first value, copied, when the count is not 0. No consumer may run
  // meanwhile.
  bool TryPeek(T& value) const {
    if (Count() == 0) return false;
    Shared::Concurrent::EpochReclaimer::Guard guard;
    Node* next = _head.load(std::memory_order_acquire)->Next.load(std::memory_order_acquire);
    if (next == nullptr) return false;
    value = next->Value;
    return true;
  }

  // Empties the queue: count 0, one new dummy node. Not safe against
  // concurrent callers.
  void Clear() {
    Node* n = _head.load(std::memory_order_acquire);
    while (n != nullptr) {
      Node* next = n->Next.load(std::memory_order_relaxed);
      FreeNode(n);
      n = next;
    }
    Node* dummy = MakeNode();
    _head.store(dummy, std::memory_order_release);
    _tail.store(dummy, std::memory_order_release);
    _count.store(0, std::memory_order_relaxed);
  }

  // The values from the head's successor along the links at the time of
  // the walk, copied. No consumer may run meanwhile.
  template <class F>
  void ForEach(F&& f) const {
    Shared::Concurrent::EpochReclaimer::Guard guard;
    for (Node* n = _head.load(std::memory_order_acquire)->Next.load(std::memory_order_acquire); n != nullptr;
         n = n->Next.load(std::memory_order_acquire)) {
      f(static_cast<const T&>(n->Value));
    }
  }
  std::vector<T> ToArray() const {
    std::vector<T> out;
    const int32_t count = Count();
    out.reserve(count > 0 ? size_t(count) : 0);
    ForEach([&out](const T& v) { out.push_back(v); });
    return out;
  }
  bool IsSynchronized() const { return true; }

 private:
  static Node* MakeNode() { return new (Recycler::Allocate()) Node(); }
  static Node* MakeNode(T&& v) {
    void* storage = Recycler::Allocate();
    try {
      return new (storage) Node(std::move(v));
    } catch (...) {
      Recycler::Free(storage);
      throw;
    }
  }
  static void FreeNode(Node* n) {
    n->~Node();
    Recycler::Free(n);
  }
  static void RetireNode(Shared::Concurrent::EpochRetired* n) { FreeNode(static_cast<Node*>(n)); }

  alignas(64) std::atomic<Node*> _head;
  alignas(64) std::atomic<Node*> _tail;
  alignas(64) std::atomic<int32_t> _count{0};
};

}  // namespace Services::Analytics
