#pragma once

// Which of a set of bounding spheres a camera sees: each update tests every
// sphere against the camera's view volume (between the near and far planes,
// inside the four sides) and reports the spheres whose visibility changed,
// in index order. A new sphere counts as not visible until an update.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scene/SceneCamera.h"

namespace Platform::Scene {

struct BoundingSphere {
  Vector3 position;
  float radius = 0.0f;
};

class VisibilitySpheres {
 public:
  // (index, now visible).
  std::function<void(int32_t, bool)> onStateChanged;

  int32_t Add(BoundingSphere sphere);
  void Set(int32_t index, BoundingSphere sphere);
  size_t Count() const { return mSpheres.size(); }
  bool IsVisible(int32_t index) const;
  void Update(const SceneCamera& camera);
  // Whether `camera` sees any part of the sphere.
  static bool Sees(const SceneCamera& camera, const BoundingSphere& sphere);

 private:
  std::vector<BoundingSphere> mSpheres;
  std::vector<uint8_t> mVisible;
};

}  // namespace Platform::Scene
