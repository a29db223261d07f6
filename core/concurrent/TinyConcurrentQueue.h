#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/collections/Contracts.h"
#include "core/concurrent/EpochReclaimer.h"
#include "core/concurrent/NodeRecycler.h"

namespace Shared {

// Unbounded lock-free linked FIFO for any number of producers and consumers.
// Put appends a node by exchanging the tail; TryPop claims a node by
// exchanging its owner mark with null. The first node of the chain is always
// one that was already taken (or the initial node).
//
// Consumers read nodes inside an epoch guard and move the head forward only
// by compare-exchange from the head they started at, so the head never goes
// back and the consumer that moved it past a run of nodes is the one that
// retires them. Put takes no guard: the node it links to cannot be passed, and
// so cannot be freed, before its link is stored.
template <class T>
class TinyConcurrentQueue : public virtual IConcurrentQueue<T> {
 public:
  TinyConcurrentQueue() {
    Node* n = MakeNode(T{}, nullptr);
    _head.store(n, std::memory_order_relaxed);
    _tail.store(n, std::memory_order_relaxed);
  }
  TinyConcurrentQueue(const TinyConcurrentQueue&) = delete;
  TinyConcurrentQueue& operator=(const TinyConcurrentQueue&) = delete;

  // Nobody may use the queue any more; nodes that consumers retired earlier
  // are the reclaimer's and are not reachable from the head.
  ~TinyConcurrentQueue() override {
    Node* n = _head.load(std::memory_order_acquire);
    while (n != nullptr) {
      Node* next = n->Next.load(std::memory_order_acquire);
      DestroyNode(n);
      n = next;
    }
  }

  // Appends the value; always true. Wait-free apart from the allocation.
  bool Put(T value) final {
    Node* node = MakeNode(std::move(value), this);
    Node* prev = _tail.exchange(node, std::memory_order_acq_rel);
    // Until this store the chain is broken at prev; consumers then see the
    // queue end at prev.
    prev->Next.store(node, std::memory_order_release);
    return true;
  }

  // The oldest value not yet taken; false with the default value when no
  // linked node is left to take.
  bool TryPop(T& value) final {
    Concurrent::EpochReclaimer::Guard guard;
    Node* const start = _head.load(std::memory_order_acquire);
    Node* n = start;
    for (;;) {
      // A taken node stays taken: read first to leave its line shared.
      if (n->OwnerQueue.load(std::memory_order_relaxed) != nullptr &&
          n->OwnerQueue.exchange(nullptr, std::memory_order_acq_rel) != nullptr) {
        AdvanceHead(guard, start, n);
        if constexpr (std::is_trivially_copyable_v<T>) {
          value = n->Value;
        } else {
          value = std::move(n->Value);
        }
        return true;
      }
      Node* next = n->Next.load(std::memory_order_acquire);
      if (next == nullptr) {
        AdvanceHead(guard, start, n);
        value = T{};
        return false;
      }
      n = next;
    }
  }

  // For inspection: the value of every linked node from the head on, the
  // head's (the value taken last, or the default) first. Meant for a queue
  // that no consumer is using at the moment.
  std::vector<T> _DebugElements() const {
    Concurrent::EpochReclaimer::Guard guard;
    std::vector<T> list;
    for (Node* n = _head.load(std::memory_order_acquire); n != nullptr;
         n = n->Next.load(std::memory_order_acquire)) {
      list.push_back(n->Value);
    }
    return list;
  }

 private:
  struct Node : Concurrent::EpochRetired {
    template <class V>
    Node(V&& value, TinyConcurrentQueue* ownerQueue)
        : Value(std::forward<V>(value)), OwnerQueue(ownerQueue) {}

    T Value;
    // This queue while the value waits; null once taken.
    std::atomic<TinyConcurrentQueue*> OwnerQueue;
    std::atomic<Node*> Next{nullptr};
  };

  // Node storage is recycled per value type, so that a warm queue does not
  // allocate.
  using Recycler = Concurrent::NodeRecycler<Node>;

  template <class V>
  static Node* MakeNode(V&& value, TinyConcurrentQueue* owner) {
    void* storage = Recycler::Allocate();
    try {
      return new (storage) Node(std::forward<V>(value), owner);
    } catch (...) {
      Recycler::Free(storage);
      throw;
    }
  }
  static void DestroyNode(Node* n) {
    n->~Node();
    Recycler::Free(n);
  }
  static void DeleteNode(Concurrent::EpochRetired* n) { DestroyNode(static_cast<Node*>(n)); }

  // Moves the head from `from` to `to` unless another consumer has moved it
  // meanwhile; the winner retires the nodes it stepped over.
  void AdvanceHead(const Concurrent::EpochReclaimer::Guard& guard, Node* from, Node* to) {
    if (from == to) return;
    Node* expected = from;
    if (!_head.compare_exchange_strong(expected, to, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
      return;
    }
    while (from != to) {
      Node* next = from->Next.load(std::memory_order_acquire);
      Concurrent::EpochReclaimer::Retire(guard, from, &DeleteNode);
      from = next;
    }
  }

  alignas(64) std::atomic<Node*> _head;
  alignas(64) std::atomic<Node*> _tail;
};

}  // namespace Shared
