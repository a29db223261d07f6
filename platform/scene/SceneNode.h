#pragma once

// The headless scene: a tree of named objects, each with an active flag and
// a transform (position, rotation and scale relative to its parent; x
// right, y up, z into the screen). Parents own their children. World values
// are worked out from the chain of parents when asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/EngineMath.h"
#include "platform/engine/SceneObject.h"

namespace Platform::Scene {

using Engine::Quaternion;
using Engine::Vector3;

class SceneNode final : public Engine::ISceneObject {
 public:
  explicit SceneNode(std::string name);
  ~SceneNode() override;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  std::string_view Name() const override { return mName; }
  Engine::ISceneObject* Parent() const override { return mParent; }
  SceneNode* parent() const { return mParent; }
  void SetName(std::string name) { mName = std::move(name); }

  // A new child at the end.
  SceneNode& AddChild(std::string name);
  // Moves this node, which hangs in a tree, under `parent`; false (and no
  // change) when it has no parent or `parent` is this node or below it.
  // With `worldPositionStays` its world position, rotation and scale stay
  // (scale per axis, exact while no rotation is involved); otherwise its
  // local values do.
  bool SetParent(SceneNode& parent, bool worldPositionStays);
  // Takes this node out of its parent; the caller owns it (null when it
  // had no parent).
  std::unique_ptr<SceneNode> Detach(bool worldPositionStays);
  // Takes a root made elsewhere as the last child.
  SceneNode& Adopt(std::unique_ptr<SceneNode> child, bool worldPositionStays = false);
  const std::vector<std::unique_ptr<SceneNode>>& children() const { return mChildren; }
  size_t GetSiblingIndex() const;
  bool IsChildOf(const SceneNode* ancestor) const;

  // The descendant at "a/b/c" (first match at each level); null when none.
  SceneNode* Find(std::string_view path);
  // "root/child/..." from the topmost node.
  std::string Path() const;

  bool activeSelf() const { return mActive; }
  void SetActive(bool value) { mActive = value; }
  bool ActiveInHierarchy() const;

  Vector3 localPosition{0.0f, 0.0f, 0.0f};
  Quaternion localRotation = Quaternion::identity();
  Vector3 localScale{1.0f, 1.0f, 1.0f};

  Vector3 position() const { return mParent != nullptr ? mParent->TransformPoint(localPosition) : localPosition; }
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  // Turns the node so that its +z points at `worldTarget`, its +y as near
  // `worldUp` as that allows (no change when the target is where it stands).
  void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
  // The product of the scales up the chain (exact without rotations).
  Vector3 lossyScale() const;
  // A point of this node's space in world space, and back (a zero scale
  // axis maps back to 0).
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

 private:
  std::string mName;
  SceneNode* mParent = nullptr;
  std::vector<std::unique_ptr<SceneNode>> mChildren;
  bool mActive = true;
};

}  // namespace Platform::Scene
