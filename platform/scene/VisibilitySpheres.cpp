#include "platform/scene/VisibilitySpheres.h"

#include <algorithm>
#include <cmath>

namespace Platform::Scene {

int32_t VisibilitySpheres::Add(BoundingSphere sphere) {
  mSpheres.push_back(sphere);
  mVisible.push_back(0);
  return static_cast<int32_t>(mSpheres.size()) - 1;
}

void VisibilitySpheres::Set(int32_t index, BoundingSphere sphere) {
  if (index < 0 || static_cast<size_t>(index) >= mSpheres.size()) return;
  mSpheres[static_cast<size_t>(index)] = sphere;
}

bool VisibilitySpheres::IsVisible(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < mVisible.size() && mVisible[static_cast<size_t>(index)] != 0;
}

bool VisibilitySpheres::Sees(const SceneCamera& camera, const BoundingSphere& sphere) {
  const float r = std::max(sphere.radius, 0.0f);
  const Quaternion q = camera.node().rotation();
  const Vector3 p = camera.node().position();
  const Vector3 d(sphere.position.x - p.x, sphere.position.y - p.y, sphere.position.z - p.z);
  const Vector3 c = Quaternion(-q.x, -q.y, -q.z, q.w).Rotate(d);
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r)) return false;
  if (c.z + r < camera.nearClipPlane || c.z - r > camera.farClipPlane) return false;
  const float aspect = camera.aspect();
  if (camera.orthographic) {
    const float halfH = camera.orthographicSize;
    const float halfW = halfH * aspect;
    return std::fabs(c.x) - halfW <= r && std::fabs(c.y) - halfH <= r;
  }
  // Each side plane through the camera: the signed distance of the centre
  // outside it is at most the radius.
  const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
  const float th = std::tan(fov * 0.5f * 3.14159265358979f / 180.0f);
  const float tw = th * aspect;
  const float outX = (std::fabs(c.x) - c.z * tw) / std::sqrt(1.0f + tw * tw);
  const float outY = (std::fabs(c.y) - c.z * th) / std::sqrt(1.0f + th * th);
  return outX <= r && outY <= r;
}

void VisibilitySpheres::Update(const SceneCamera& camera) {
  for (size_t i = 0; i < mSpheres.size(); ++i) {
    const uint8_t now = Sees(camera, mSpheres[i]) ? 1 : 0;
    if (now == mVisible[i]) continue;
    mVisible[i] = now;
    if (onStateChanged) onStateChanged(static_cast<int32_t>(i), now != 0);
  }
}

}  // namespace Platform::Scene
