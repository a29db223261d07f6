#pragma once

// A dynamic AABB tree: leaves hold a payload with its box grown by a margin;
// inner nodes the union of their children. Insertion picks the sibling by the
// surface-area cost and keeps the tree balanced with rotations. Queries and
// ray casts walk it with a stack on the caller's frame (a member stack takes
// over only for trees deeper than that), so they allocate nothing.

#include <cstdint>
#include <limits>
#include <vector>

#include "battle/common/physics/Shapes.h"

namespace Physics {

inline constexpr int32_t NullNode = -1;

template <class T>
class DynamicTree {
 public:
  DynamicTree() = default;

  // A leaf for `aabb` (stored grown by the margin); returns its id.
  int32_t CreateProxy(const AABB& aabb, const T& payload);
  void DestroyProxy(int32_t proxyId);
  // Re-places a leaf whose box changed.
  void MoveProxy(int32_t proxyId, const AABB& aabb);

  const T& GetUserData(int32_t proxyId) const { return mNodes[size_t(proxyId)].Payload; }
  T& GetUserData(int32_t proxyId) { return mNodes[size_t(proxyId)].Payload; }
  const AABB& GetFatAABB(int32_t proxyId) const { return mNodes[size_t(proxyId)].Box; }
  int32_t GetHeight() const { return mRoot == NullNode ? 0 : mNodes[size_t(mRoot)].Height; }
  int32_t ProxyCount() const { return mProxyCount; }

  // callback(int32_t proxyId) -> bool: false stops the query.
  template <class F>
  void Query(F&& callback, const AABB& aabb) const;
  // callback(const RayCastInput& clipped, int32_t proxyId) -> float: 0 ends
  // the cast, a positive value becomes the new maximum fraction, a negative
  // one leaves it.
  template <class F>
  void RayCast(F&& callback, const RayCastInput& input) const;

 private:
  struct Node {
    AABB Box;
    T Payload{};
    int32_t Parent = NullNode;  // the next free node while free
    int32_t Child1 = NullNode;
    int32_t Child2 = NullNode;
    int32_t Height = -1;  // leaf 0, free -1
    bool IsLeaf() const { return Child1 == NullNode; }
  };

  // Walks with a frame stack of this size; deeper trees use mSpill.
  static constexpr int32_t STACK_SIZE = 128;

  int32_t AllocateNode();
  void FreeNode(int32_t id);
  void InsertLeaf(int32_t leaf);
  void RemoveLeaf(int32_t leaf);
  int32_t Balance(int32_t a);
  void FixUpwards(int32_t index);

  class Stack {
   public:
    explicit Stack(std::vector<int32_t>& spill) : mSpill(spill) { mSpill.clear(); }
    void Push(int32_t v) {
      if (mCount < STACK_SIZE) mFrame[mCount++] = v;
      else mSpill.push_back(v);
    }
    bool Empty() const { return mCount == 0 && mSpill.empty(); }
    int32_t Pop() {
      if (!mSpill.empty()) {
        const int32_t v = mSpill.back();
        mSpill.pop_back();
        return v;
      }
      return mFrame[--mCount];
    }

   private:
    int32_t mFrame[STACK_SIZE];
    int32_t mCount = 0;
    std::vector<int32_t>& mSpill;
  };

  std::vector<Node> mNodes;
  int32_t mRoot = NullNode;
  int32_t mFreeList = NullNode;
  int32_t mProxyCount = 0;
  mutable std::vector<int32_t> mSpill;
};

// ---------------------------------------------------------------------------

template <class T>
int32_t DynamicTree<T>::AllocateNode() {
  if (mFreeList == NullNode) {
    const int32_t id = static_cast<int32_t>(mNodes.size());
    mNodes.emplace_back();
    mNodes.back().Height = 0;
    return id;
  }
  const int32_t id = mFreeList;
  Node& node = mNodes[size_t(id)];
  mFreeList = node.Parent;
  node = Node{};
  node.Height = 0;
  return id;
}

template <class T>
void DynamicTree<T>::FreeNode(int32_t id) {
  Node& node = mNodes[size_t(id)];
  node.Parent = mFreeList;
  node.Child1 = node.Child2 = NullNode;
  node.Height = -1;
  mFreeList = id;
}

template <class T>
int32_t DynamicTree<T>::CreateProxy(const AABB& aabb, const T& payload) {
  const int32_t id = AllocateNode();
  Node& node = mNodes[size_t(id)];
  const Vec2 r(AabbMargin, AabbMargin);
  node.Box = AABB(aabb.LowerBound - r, aabb.UpperBound + r);
  node.Payload = payload;
  node.Height = 0;
  InsertLeaf(id);
  ++mProxyCount;
  return id;
}

template <class T>
void DynamicTree<T>::DestroyProxy(int32_t proxyId) {
  RemoveLeaf(proxyId);
  FreeNode(proxyId);
  --mProxyCount;
}

template <class T>
void DynamicTree<T>::MoveProxy(int32_t proxyId, const AABB& aabb) {
  RemoveLeaf(proxyId);
  const Vec2 r(AabbMargin, AabbMargin);
  mNodes[size_t(proxyId)].Box = AABB(aabb.LowerBound - r, aabb.UpperBound + r);
  InsertLeaf(proxyId);
}

template <class T>
void DynamicTree<T>::InsertLeaf(int32_t leaf) {
  if (mRoot == NullNode) {
    mRoot = leaf;
    mNodes[size_t(leaf)].Parent = NullNode;
    return;
  }
  const AABB leafBox = mNodes[size_t(leaf)].Box;
  // Descend to the sibling of least added surface.
  int32_t index = mRoot;
  while (!mNodes[size_t(index)].IsLeaf()) {
    const Node& node = mNodes[size_t(index)];
    const float area = node.Box.Perimeter();
    const float combinedArea = AABB::Combine(node.Box, leafBox).Perimeter();
    // Making a new parent here, and pushing the leaf down one more level.
    const float cost = 2.0f * combinedArea;
    const float inheritance = 2.0f * (combinedArea - area);
    const auto childCost = [&](int32_t child) {
      const Node& c = mNodes[size_t(child)];
      const AABB box = AABB::Combine(leafBox, c.Box);
      if (c.IsLeaf()) return box.Perimeter() + inheritance;
      return (box.Perimeter() - c.Box.Perimeter()) + inheritance;
    };
    const float cost1 = childCost(node.Child1);
    const float cost2 = childCost(node.Child2);
    // Compared so that NaN boxes still end the descent.
    if (!(cost1 < cost) && !(cost2 < cost)) break;
    index = cost1 < cost2 ? node.Child1 : node.Child2;
  }
  const int32_t sibling = index;
  const int32_t oldParent = mNodes[size_t(sibling)].Parent;
  const int32_t newParent = AllocateNode();
  {
    Node& parent = mNodes[size_t(newParent)];
    parent.Parent = oldParent;
    parent.Box = AABB::Combine(leafBox, mNodes[size_t(sibling)].Box);
    parent.Height = mNodes[size_t(sibling)].Height + 1;
    parent.Child1 = sibling;
    parent.Child2 = leaf;
  }
  if (oldParent != NullNode) {
    Node& old = mNodes[size_t(oldParent)];
    if (old.Child1 == sibling) old.Child1 = newParent;
    else old.Child2 = newParent;
  } else {
    mRoot = newParent;
  }
  mNodes[size_t(sibling)].Parent = newParent;
  mNodes[size_t(leaf)].Parent = newParent;
  FixUpwards(mNodes[size_t(leaf)].Parent);
}

template <class T>
void DynamicTree<T>::FixUpwards(int32_t index) {
  while (index != NullNode) {
    index = Balance(index);
    Node& node = mNodes[size_t(index)];
    const Node& c1 = mNodes[size_t(node.Child1)];
    const Node& c2 = mNodes[size_t(node.Child2)];
    node.Height = 1 + (c1.Height > c2.Height ? c1.Height : c2.Height);
    node.Box = AABB::Combine(c1.Box, c2.Box);
    index = node.Parent;
  }
}

template <class T>
void DynamicTree<T>::RemoveLeaf(int32_t leaf) {
  if (leaf == mRoot) {
    mRoot = NullNode;
    return;
  }
  const int32_t parent = mNodes[size_t(leaf)].Parent;
  const int32_t grandParent = mNodes[size_t(parent)].Parent;
  const int32_t sibling =
      mNodes[size_t(parent)].Child1 == leaf ? mNodes[size_t(parent)].Child2 : mNodes[size_t(parent)].Child1;
  if (grandParent != NullNode) {
    Node& g = mNodes[size_t(grandParent)];
    if (g.Child1 == parent) g.Child1 = sibling;
    else g.Child2 = sibling;
    mNodes[size_t(sibling)].Parent = grandParent;
    FreeNode(parent);
    FixUpwards(grandParent);
  } else {
    mRoot = sibling;
    mNodes[size_t(sibling)].Parent = NullNode;
    FreeNode(parent);
  }
}

// Rotates the taller grandchild up when the children's heights differ by
// more than one; returns the node now standing in a's place.
template <class T>
int32_t DynamicTree<T>::Balance(int32_t iA) {
  Node& A = mNodes[size_t(iA)];
  if (A.IsLeaf() || A.Height < 2) return iA;
  const int32_t iB = A.Child1;
  const int32_t iC = A.Child2;
  Node& B = mNodes[size_t(iB)];
  Node& C = mNodes[size_t(iC)];
  const int32_t balance = C.Height - B.Height;

  // Lifts child `iUp` of A (with children iF, iG) over A; `iOther` stays.
  const auto rotate = [this, iA](int32_t iUp, int32_t iOther, bool upIsChild2) {
    Node& a = mNodes[size_t(iA)];
    Node& up = mNodes[size_t(iUp)];
    Node& other = mNodes[size_t(iOther)];
    const int32_t iF = up.Child1;
    const int32_t iG = up.Child2;
    Node& f = mNodes[size_t(iF)];
    Node& g = mNodes[size_t(iG)];
    up.Child1 = iA;
    up.Parent = a.Parent;
    a.Parent = iUp;
    if (up.Parent != NullNode) {
      Node& p = mNodes[size_t(up.Parent)];
      if (p.Child1 == iA) p.Child1 = iUp;
      else p.Child2 = iUp;
    } else {
      mRoot = iUp;
    }
    // The taller of f and g stays under `up`, the other goes under a.
    const bool fTaller = f.Height > g.Height;
    const int32_t iKeep = fTaller ? iF : iG;
    const int32_t iMove = fTaller ? iG : iF;
    Node& keep = mNodes[size_t(iKeep)];
    Node& move = mNodes[size_t(iMove)];
    up.Child2 = iKeep;
    if (upIsChild2) a.Child2 = iMove;
    else a.Child1 = iMove;
    move.Parent = iA;
    a.Box = AABB::Combine(other.Box, move.Box);
    up.Box = AABB::Combine(a.Box, keep.Box);
    a.Height = 1 + (other.Height > move.Height ? other.Height : move.Height);
    up.Height = 1 + (a.Height > keep.Height ? a.Height : keep.Height);
    return iUp;
  };

  if (balance > 1) return rotate(iC, iB, true);
  if (balance < -1) return rotate(iB, iC, false);
  return iA;
}

template <class T>
template <class F>
void DynamicTree<T>::Query(F&& callback, const AABB& aabb) const {
  if (mRoot == NullNode) return;
  Stack stack(mSpill);
  stack.Push(mRoot);
  while (!stack.Empty()) {
    const int32_t id = stack.Pop();
    const Node& node = mNodes[size_t(id)];
    if (!AABB::TestOverlap(node.Box, aabb)) continue;
    if (node.IsLeaf()) {
      if (!callback(id)) return;
    } else {
      stack.Push(node.Child1);
      stack.Push(node.Child2);
    }
  }
}

template <class T>
template <class F>
void DynamicTree<T>::RayCast(F&& callback, const RayCastInput& input) const {
  if (mRoot == NullNode) return;
  const Vec2 p1 = input.Point1;
  const Vec2 p2 = input.Point2;
  Vec2 r = p2 - p1;
  if (!(r.LengthSquared() > 0.0f)) return;
  r.Normalize();
  // Separating axis of the segment: its normal.
  const Vec2 v = CrossSV(1.0f, r);
  const Vec2 absV = Abs(v);
  float maxFraction = input.MaxFraction;
  AABB segment;
  {
    const Vec2 t = p1 + maxFraction * (p2 - p1);
    segment = AABB(Min(p1, t), Max(p1, t));
  }
  RayCastInput sub = input;
  Stack stack(mSpill);
  stack.Push(mRoot);
  while (!stack.Empty()) {
    const int32_t id = stack.Pop();
    const Node& node = mNodes[size_t(id)];
    if (!AABB::TestOverlap(node.Box, segment)) continue;
    const Vec2 c = node.Box.Center();
    const Vec2 h = node.Box.Extents();
    const float separation = std::fabs(Dot(v, p1 - c)) - Dot(absV, h);
    if (separation > 0.0f) continue;
    if (node.IsLeaf()) {
      sub.MaxFraction = maxFraction;
      const float value = callback(static_cast<const RayCastInput&>(sub), id);
      if (value == 0.0f) return;
      if (value > 0.0f) {
        maxFraction = value;
        const Vec2 t = p1 + maxFraction * (p2 - p1);
        segment = AABB(Min(p1, t), Max(p1, t));
      }
    } else {
      stack.Push(node.Child1);
      stack.Push(node.Child2);
    }
  }
}

}  // namespace Physics
