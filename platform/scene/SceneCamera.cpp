/*
 * Maps points between world space and the camera's view, with viewport coordinates as the middle
 * step: the screen methods only scale by the pixel size and hand over to the viewport ones. Both
 * directions take the view's extent from HalfHeightAt and aspect, which keeps them matched.
 * Nothing is cached, so a moved node shows in the next call.
 */
#include "platform/scene/SceneCamera.h"

#include <algorithm>
#include <cmath>

namespace Platform::Scene {

namespace {
Quaternion Conjugate(const Quaternion& q) { return Quaternion(-q.x, -q.y, -q.z, q.w); }
Vector3 Sub(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Add(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Normalized(Vector3 v) {
  const float m = v.Magnitude();
  // A vector without length becomes +z, so that no ray gets a zero direction.
  return m > 0.0f ? Vector3(v.x / m, v.y / m, v.z / m) : Vector3(0.0f, 0.0f, 1.0f);
}
}  // namespace

float SceneCamera::aspect() const {
  return pixelWidth > 0 && pixelHeight > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight) : 1.0f;
}

float SceneCamera::HalfHeightAt(float depth) const {
  if (orthographic) return orthographicSize;
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  // Half the angle gives half the height: 60 degrees at depth 10 is 10 * tan(30 degrees), about
  // 5.77.
  return depth * std::tan(fov * 0.5f * 3.14159265358979f / 180.0f);
}

Vector3 SceneCamera::WorldToViewportPoint(Vector3 world) const {
  const Vector3 local = Conjugate(mNode->rotation()).Rotate(Sub(world, mNode->position()));
  // The negated test catches a NaN depth too; the returned z still tells such a point from one
  // truly at the centre.
  if (!orthographic && !(local.z > 0.0f)) return Vector3(0.5f, 0.5f, local.z);
  const float halfH = HalfHeightAt(local.z);
  if (!(halfH > 0.0f)) return Vector3(0.5f, 0.5f, local.z);
  const float halfW = halfH * aspect();
  // With orthographicSize 5, a local y of 2.5 lands at 0.5 + 2.5 / 10 = 0.75.
  return Vector3(0.5f + local.x / (2.0f * halfW), 0.5f + local.y / (2.0f * halfH), local.z);
}

Vector3 SceneCamera::ViewportToWorldPoint(Vector3 viewport) const {
  const float halfH = HalfHeightAt(viewport.z);
  const float halfW = halfH * aspect();
  const Vector3 local((viewport.x - 0.5f) * 2.0f * halfW, (viewport.y - 0.5f) * 2.0f * halfH, viewport.z);
  return Add(mNode->position(), mNode->rotation().Rotate(local));
}

Vector3 SceneCamera::WorldToScreenPoint(Vector3 world) const {
  const Vector3 v = WorldToViewportPoint(world);
  return Vector3(v.x * static_cast<float>(pixelWidth), v.y * static_cast<float>(pixelHeight), v.z);
}

Vector3 SceneCamera::ScreenToWorldPoint(Vector3 screen) const {
  // An empty side counts as one pixel, which avoids a division by zero.
  const float w = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
  const float h = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
  return ViewportToWorldPoint(Vector3(screen.x / w, screen.y / h, screen.z));
}

Ray SceneCamera::ViewportPointToRay(Vector3 viewport) const {
  // The viewport's own z is ignored: the near plane sets the depth.
  const Vector3 origin = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, nearClipPlane));
  if (orthographic) return Ray{origin, Normalized(mNode->rotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)))};
  return Ray{origin, Normalized(Sub(origin, mNode->position()))};
}

Ray SceneCamera::ScreenPointToRay(Vector3 screen) const {
  const float w = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
  const float h = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
  return ViewportPointToRay(Vector3(screen.x / w, screen.y / h, 0.0f));
}

}  // namespace Platform::Scene
