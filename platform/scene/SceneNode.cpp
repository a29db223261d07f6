/*
 * Keeps only local values in each node and works out world values by recursing up the parents, so
 * a change to a parent reaches its whole subtree at once, with no cache to refresh. World setters
 * do the reverse: they turn the wanted value into the parent's space and store it as a local one.
 * Reparenting builds on both, in a fixed order: read the world values, relink the node, then write
 * them back against the new parent.
 */
#include "platform/scene/SceneNode.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/TreePath.h"

namespace Platform::Scene {

namespace {
// Equals the inverse only for a quaternion of length 1, which the rotations here are taken to be.
Quaternion Conjugate(const Quaternion& q) { return Quaternion(-q.x, -q.y, -q.z, q.w); }
float SafeDivide(float a, float b) { return b == 0.0f ? 0.0f : a / b; }
}  // namespace

SceneNode::SceneNode(std::string name) : mName(std::move(name)) {}
SceneNode::~SceneNode() = default;

SceneNode& SceneNode::AddChild(std::string name) { return Adopt(std::make_unique<SceneNode>(std::move(name)), false); }

namespace {
struct World {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};
}  // namespace

// A copy by value, to be taken before the parent link changes: afterwards the same calls answer
// for the new chain.
static World WorldOf(const SceneNode& n) { return World{n.position(), n.rotation(), n.lossyScale()}; }

// Expects the new parent to be linked already. Scale is divided per axis: a world scale of 6 under
// a parent of 2 becomes a local 3.
static void Restore(SceneNode& n, const World& w) {
  n.SetPosition(w.position);
  n.SetRotation(w.rotation);
  const SceneNode* p = n.parent();
  const Vector3 ps = p != nullptr ? p->lossyScale() : Vector3(1.0f, 1.0f, 1.0f);
  n.localScale = Vector3(SafeDivide(w.scale.x, ps.x), SafeDivide(w.scale.y, ps.y), SafeDivide(w.scale.z, ps.z));
}

SceneNode& SceneNode::Adopt(std::unique_ptr<SceneNode> child, bool worldPositionStays) {
  const World w = WorldOf(*child);
  child->mParent = this;
  mChildren.push_back(std::move(child));
  // `child` is empty after the move, so the node is reached through the list. It lives on the
  // heap, so this reference survives later growth of the vector.
  SceneNode& c = *mChildren.back();
  if (worldPositionStays) Restore(c, w);
  return c;
}

// A node counts as its own child here; SetParent relies on that to refuse moving a node under
// itself.
bool SceneNode::IsChildOf(const SceneNode* ancestor) const {
  for (const SceneNode* at = this; at != nullptr; at = at->mParent) {
    if (at == ancestor) return true;
  }
  return false;
}

std::unique_ptr<SceneNode> SceneNode::Detach(bool worldPositionStays) {
  if (mParent == nullptr) return nullptr;
  const World w = WorldOf(*this);
  auto& siblings = mParent->mChildren;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
  // Ownership has to leave the list before the erase, which would otherwise destroy this very
  // node.
  std::unique_ptr<SceneNode> self = std::move(*it);
  siblings.erase(it);
  mParent = nullptr;
  if (worldPositionStays) Restore(*this, w);
  return self;
}

bool SceneNode::SetParent(SceneNode& parent, bool worldPositionStays) {
  // Hanging a node below itself would make a cycle of owners and endless walks up the parents.
  if (mParent == nullptr || parent.IsChildOf(this)) return false;
  // Already in place: the node keeps its position among its siblings.
  if (&parent == mParent) return true;
  const World w = WorldOf(*this);
  // Local values stay untouched through both steps, so the world values are restored just once,
  // against the final parent.
  std::unique_ptr<SceneNode> self = Detach(false);
  SceneNode& c = parent.Adopt(std::move(self), false);
  if (worldPositionStays) Restore(c, w);
  return true;
}

// A linear search through the siblings; a root answers 0.
size_t SceneNode::GetSiblingIndex() const {
  if (mParent == nullptr) return 0;
  const auto& c = mParent->mChildren;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].get() == this) return i;
  }
  return 0;
}

SceneNode* SceneNode::Find(std::string_view path) {
  return FindByPath(this, path, [](const SceneNode& n) -> std::string_view { return n.mName; });
}

std::string SceneNode::Path() const {
  std::string out = mName;
  for (const SceneNode* at = mParent; at != nullptr; at = at->mParent) out = at->mName + "/" + out;
  return out;
}

bool SceneNode::ActiveInHierarchy() const {
  for (const SceneNode* at = this; at != nullptr; at = at->mParent) {
    if (!at->mActive) return false;
  }
  return true;
}

void SceneNode::SetPosition(Vector3 world) {
  localPosition = mParent != nullptr ? mParent->InverseTransformPoint(world) : world;
}

Quaternion SceneNode::rotation() const {
  // The parent's rotation stands on the left, so the local one is applied first.
  return mParent != nullptr ? mParent->rotation() * localRotation : localRotation;
}

void SceneNode::SetRotation(Quaternion world) {
  // Solves parent * local = world for local.
  localRotation = mParent != nullptr ? Conjugate(mParent->rotation()) * world : world;
}

Vector3 SceneNode::lossyScale() const {
  const Vector3 p = mParent != nullptr ? mParent->lossyScale() : Vector3(1.0f, 1.0f, 1.0f);
  return Vector3(p.x * localScale.x, p.y * localScale.y, p.z * localScale.z);
}

// Scale, then rotation, then translation, then the parent's own transform. Without rotation, scale
// 2 and position 5 take x = 1 to 7.
Vector3 SceneNode::TransformPoint(Vector3 local) const {
  const Vector3 scaled(local.x * localScale.x, local.y * localScale.y, local.z * localScale.z);
  const Vector3 turned = localRotation.Rotate(scaled);
  const Vector3 inParent(turned.x + localPosition.x, turned.y + localPosition.y, turned.z + localPosition.z);
  return mParent != nullptr ? mParent->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in the opposite order, starting from the topmost parent: x = 7 becomes 7 -
// 5 = 2, then 2 / 2 = 1.
Vector3 SceneNode::InverseTransformPoint(Vector3 world) const {
  const Vector3 inParent = mParent != nullptr ? mParent->InverseTransformPoint(world) : world;
  const Vector3 moved(inParent.x - localPosition.x, inParent.y - localPosition.y, inParent.z - localPosition.z);
  const Vector3 unturned = Conjugate(localRotation).Rotate(moved);
  return Vector3(SafeDivide(unturned.x, localScale.x), SafeDivide(unturned.y, localScale.y),
                 SafeDivide(unturned.z, localScale.z));
}

namespace {
Vector3 NormalizedOrZero(Vector3 v) {
  const float m = v.Magnitude();
  // Near-zero lengths give exactly zero, which LookAt compares against to detect a missing
  // direction.
  return m > 1e-6f ? Vector3(v.x / m, v.y / m, v.z / m) : Vector3();
}
}  // namespace

void SceneNode::LookAt(Vector3 worldTarget, Vector3 worldUp) {
  const Vector3 at = position();
  const Vector3 f = NormalizedOrZero(Vector3(worldTarget.x - at.x, worldTarget.y - at.y, worldTarget.z - at.z));
  if (f == Vector3()) return;
  Vector3 r = NormalizedOrZero(Vector3::Cross(worldUp, f));
  // Looking along the up direction: any right angle to it will do.
  if (r == Vector3()) r = NormalizedOrZero(Vector3::Cross(Vector3::forward(), f));
  // Reached when the view runs along z as well, where the cross product with forward vanishes too.
  if (r == Vector3()) r = NormalizedOrZero(Vector3::Cross(Vector3::right(), f));
  const Vector3 u = Vector3::Cross(f, r);
  // The rotation whose columns are r, u, f, as a quaternion.
  const float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  // Each branch divides by a component that is large enough in its case, which avoids dividing by
  // nearly 0 on half turns. Facing -z with +y up gives m11 = 1 and the others -1, so s = 4 and the
  // result is y = 1, a half turn.
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    const float s = 0.5f / std::sqrt(trace + 1.0f);
    q = Quaternion((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s);
  } else if (m00 > m11 && m00 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
    q = Quaternion(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
  } else if (m11 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
    q = Quaternion((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
  } else {
    const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
    q = Quaternion((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
  }
  SetRotation(q);
}

}  // namespace Platform::Scene
