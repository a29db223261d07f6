/*
 * Checks a queue that hands out nodes only after the queued nodes they depend on, and picks the
 * smallest attribute among those that are free. Small hand-made graphs cover chains, ties to nodes
 * put later, cycles and the empty queue. A randomized test then compares each pop with a plain set
 * of the queued nodes, in which the free nodes are found by brute force.
 */
#include "core/collections/TopologicalQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Nodes are identified by address, so they must outlive their stay in the queue. DependsOn answers
// for direct dependencies only: in the chain A, B, C below, C does not report A.
struct GraphNode final : Shared::ITopologicalGraphNode<GraphNode*> {
  explicit GraphNode(std::string n) : name(std::move(n)) {}
  bool DependsOn(GraphNode* other) const override { return deps.count(other) > 0; }
  std::string name;
  std::set<GraphNode*> deps;
};

using Queue = Shared::TopologicalQueue<GraphNode*, int>;
using Record = Queue::NodeRecord;

// Empties the queue and returns the names in pop order. A cycle ends it with the exception from
// TryPop.
std::vector<std::string> Drain(Queue& q) {
  std::vector<std::string> out;
  Record r;
  while (q.TryPop(r)) out.push_back(r.Node->name);
  return out;
}

TEST(TopologicalQueueTest, ChainComesOutInDependencyOrder) {
  GraphNode a("A"), b("B"), c("C");
  b.deps = {&a};
  c.deps = {&b};
  Queue q;
  // Put in reverse with equal attributes, so only the dependencies can produce the expected order.
  EXPECT_TRUE(q.Put(Record(&c, 0)));
  EXPECT_TRUE(q.Put(Record(&b, 0)));
  EXPECT_TRUE(q.Put(Record(&a, 0)));
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(TopologicalQueueTest, FreeNodesComeOutByAttribute) {
  GraphNode n1("1"), n2("2"), n3("3"), n4("4");
  Queue q;
  q.Put(Record(&n3, 30));
  q.Put(Record(&n1, 10));
  q.Put(Record(&n4, 40));
  q.Put(Record(&n2, 20));
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(TopologicalQueueTest, LaterDependencyHoldsBackQueuedDependant) {
  GraphNode dependant("dependant"), base("base");
  dependant.deps = {&base};
  Queue q;
  q.Put(Record(&dependant, 0));  // smaller attribute, but waits for base
  q.Put(Record(&base, 5));
  EXPECT_EQ(Drain(q), (std::vector<std::string>{"base", "dependant"}));
}

TEST(TopologicalQueueTest, CycleThrowsAfterTakingTopOut) {
  GraphNode x("x"), y("y");
  x.deps = {&y};
  y.deps = {&x};
  Queue q;
  q.Put(Record(&x, 1));
  q.Put(Record(&y, 2));
  Record top;
  // Peeking neither removes the node nor complains about the cycle; only the pop does.
  EXPECT_TRUE(q.TryPeekTop(top));
  EXPECT_EQ(top.Node, &x);
  Record r;
  // Caught by hand because both the message and the record filled in before the throw are checked.
  try {
    q.TryPop(r);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Impossible to sort dependency graph. Probably wrong TNode.DependsOn() implementation!");
  }
  EXPECT_EQ(r.Node, &x);  // taken out and handed over
  EXPECT_TRUE(q.TryPeekTop(top));
  EXPECT_EQ(top.Node, &y);
  // Taking x out by a failed pop does not release y, which still counts one dependency. This pop
  // throws too but removes y, so the next one finds the queue empty.
  EXPECT_THROW(q.TryPop(r), std::runtime_error);  // its count was not lowered
  EXPECT_FALSE(q.TryPop(r));
}

TEST(TopologicalQueueTest, EmptyQueueAndForgottenNodes) {
  Queue q;
  Record r(nullptr, 9);
  EXPECT_FALSE(q.TryPeekTop(r));
  // A failed peek or pop resets the whole record, so the 9 set beforehand becomes 0.
  EXPECT_EQ(r.Node, nullptr);
  EXPECT_EQ(r.Attr, 0);
  r = Record(nullptr, 9);
  EXPECT_FALSE(q.TryPop(r));
  EXPECT_EQ(r.Attr, 0);

  GraphNode first("first"), later("later");
  later.deps = {&first};
  q.Put(Record(&first, 0));
  ASSERT_TRUE(q.TryPop(r));
  q.Put(Record(&later, 0));  // does not wait for a node that already came out
  ASSERT_TRUE(q.TryPop(r));
  EXPECT_EQ(r.Node, &later);
}

// Random acyclic graphs, nodes put in random order and partly interleaved
// with pops: every pop respects the dependencies among queued nodes and
// takes the smallest attribute among the free ones.
TEST(TopologicalQueueTest, RandomGraphsRespectDependencies) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(99);
  for (int round = 0; round < 30; ++round) {
    const int n = 40;
    std::vector<std::unique_ptr<GraphNode>> nodes;
    for (int i = 0; i < n; ++i) nodes.push_back(std::make_unique<GraphNode>(std::to_string(i)));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) {
        // Edges run only from a higher index to a lower one, so no cycle can arise.
        if (random() % 6 == 0) nodes[size_t(i)]->deps.insert(nodes[size_t(j)].get());
      }
    }
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<int> attr(n);
    // Just five values for 40 nodes make equal attributes common, hence the "less or equal" check
    // below.
    for (int i = 0; i < n; ++i) attr[size_t(i)] = int(random() % 5);

    Queue q;
    std::set<GraphNode*> queued;
    // Pops one node and checks it against `queued`, the test's own copy of what the queue holds.
    // It returns nothing, as the ASSERT macros require.
    auto popOne = [&] {
      Record r;
      ASSERT_TRUE(q.TryPop(r));
      for (GraphNode* other : queued) {
        if (other != r.Node) {
          EXPECT_FALSE(r.Node->DependsOn(other));
        }
      }
      for (GraphNode* other : queued) {
        bool free = true;
        // The popped node is still in `queued` here, so nodes waiting for it do not count as free.
        // Erasing it earlier would compare its attribute with nodes that it was still holding
        // back.
        for (GraphNode* o : queued) free = free && !(o != other && other->DependsOn(o));
        if (free) {
          EXPECT_LE(r.Attr, attr[size_t(std::stoi(other->name))]);
        }
      }
      queued.erase(r.Node);
    };
    for (int i : order) {
      q.Put(Record(nodes[size_t(i)].get(), attr[size_t(i)]));
      queued.insert(nodes[size_t(i)].get());
      // About one put in four is followed by a pop, so later nodes meet dependencies that have
      // already left.
      if (random() % 4 == 0) popOne();
    }
    while (!queued.empty()) popOne();
    Record r;
    EXPECT_FALSE(q.TryPop(r));
  }
}

}  // namespace
