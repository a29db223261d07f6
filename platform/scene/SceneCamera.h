#pragma once

// A scene camera on a node: it looks along the node's +z with +y up,
// orthographic (half the view's height in world units) or with a vertical
// field of view, over a screen of so many pixels. Viewport points run from
// (0, 0) at the bottom left to (1, 1) at the top right, their z the depth
// along the view; screen points are viewport points in pixels.

#include <cstdint>

#include "platform/scene/SceneNode.h"

namespace Platform::Scene {

struct Ray {
  Vector3 origin;
  // Of length 1.
  Vector3 direction;
  Vector3 GetPoint(float distance) const {
    return Vector3(origin.x + direction.x * distance, origin.y + direction.y * distance,
                   origin.z + direction.z * distance);
  }
};

class SceneCamera {
 public:
  explicit SceneCamera(const SceneNode& node) : mNode(&node) {}
  const SceneNode& node() const { return *mNode; }

  bool orthographic = true;
  float orthographicSize = 5.0f;
  // Vertical, degrees (clamped to 1..179 where used).
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  int32_t pixelWidth = 1920;
  int32_t pixelHeight = 1080;
  // Width over height (1 for an empty screen).
  float aspect() const;

  // A point at depth 0 or behind a perspective camera maps to the centre.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

 private:
  float HalfHeightAt(float depth) const;
  const SceneNode* mNode;
};

}  // namespace Platform::Scene
