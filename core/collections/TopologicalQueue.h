#pragma once

// Hands out graph nodes in dependency order: a node comes out only when no
// queued node is one it depends on; among the nodes free to go the smallest
// attribute comes first. Nodes may be added while others are taken out.
// Not thread-safe.

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "core/collections/Comparable.h"
#include "core/collections/Contracts.h"
#include "core/collections/PriorityQueue.h"

namespace Shared {

// `DependsOn(other)`: true when this node must come out after `other`. The
// answer for a pair must not change while both are queued.
template <class TNode>
class ITopologicalGraphNode {
 public:
  virtual ~ITopologicalGraphNode() = default;
  virtual bool DependsOn(TNode other) const = 0;
};

// TNode is a pointer to a node type whose DependsOn takes such pointers.
template <class TNode, class TNodeAttr>
class TopologicalQueue;

template <class TNode, class TNodeAttr>
struct TopologicalQueueNodeRecord {
  TNode Node{};
  TNodeAttr Attr{};

  TopologicalQueueNodeRecord() = default;
  TopologicalQueueNodeRecord(TNode node, TNodeAttr attr) : Node(std::move(node)), Attr(std::move(attr)) {}
};

template <class TNode, class TNodeAttr>
class TopologicalQueue : public virtual IQueue<TopologicalQueueNodeRecord<TNode, TNodeAttr>> {
  static_assert(ThreeWayComparableKey<TNodeAttr>, "TopologicalQueue attributes need CompareTo or operator<");

 public:
  using NodeRecord = TopologicalQueueNodeRecord<TNode, TNodeAttr>;

  static constexpr const char* CycleMessage =
      "Impossible to sort dependency graph. Probably wrong TNode.DependsOn() implementation!";

  TopologicalQueue() = default;

  // Queues the node and raises the counts of the queued nodes that depend
  // on it. Always true.
  bool Put(NodeRecord value) final {
    int32_t power = 0;
    for (const NodeRecord& r : mQueue.Values()) {
      if (value.Node->DependsOn(r.Node)) ++power;
    }
    // Growing keys only sink: the tail-to-head walk meets each node once.
    for (auto& ref : mQueue.Enumerate(QueueEnumerationOrder::TailToHead)) {
      const NodeRecord record = ref.ShowData();
      if (record.Node->DependsOn(value.Node)) {
        const Key key = ref.ShowKey();
        ref.Update(Key(key.DependencyPower + 1, key.Attr));
      }
    }
    Key key(power, value.Attr);
    mQueue.Enqueue(std::move(key), std::move(value));
    return true;
  }

  // Takes out the top node; false with the default record when empty.
  // Throws std::runtime_error when the top node still waits for a queued
  // one (a cycle); that node is then out of the queue and in `value`.
  bool TryPop(NodeRecord& value) final {
    Key key;
    NodeRecord record;
    if (!mQueue.Pop(key, record)) {
      value = NodeRecord();
      return false;
    }
    value = std::move(record);
    if (key.DependencyPower != 0) throw std::runtime_error(CycleMessage);
    // Shrinking keys only rise: the head-to-tail walk meets each node once.
    for (auto& ref : mQueue.Enumerate(QueueEnumerationOrder::HeadToTail)) {
      const NodeRecord queued = ref.ShowData();
      if (queued.Node->DependsOn(value.Node)) {
        const Key k = ref.ShowKey();
        ref.Update(Key(k.DependencyPower - 1, k.Attr));
      }
    }
    return true;
  }

  // The top node without taking it out; it may still have dependencies.
  bool TryPeekTop(NodeRecord& value) const {
    if (mQueue.Count() == 0) {
      value = NodeRecord();
      return false;
    }
    value = mQueue.PeekRef();
    return true;
  }

 private:
  struct Key {
    int32_t DependencyPower = 0;
    TNodeAttr Attr{};

    Key() = default;
    Key(int32_t power, TNodeAttr attr) : DependencyPower(power), Attr(std::move(attr)) {}

    // Fewest queued dependencies first, then the smallest attribute.
    int32_t CompareTo(const Key& other) const {
      if (DependencyPower != other.DependencyPower) return DependencyPower < other.DependencyPower ? -1 : 1;
      return CompareKeys(Attr, other.Attr);
    }
  };

  PriorityQueue<Key, NodeRecord> mQueue;
};

}  // namespace Shared
