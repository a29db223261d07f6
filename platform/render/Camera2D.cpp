/*
 * Converts between world and screen through a centre, a viewport size and a scale of base times
 * zoom. The setters keep sizes and scale finite and positive, which the divisions in the other
 * methods rely on.
 */
#include "platform/render/Camera2D.h"

#include <algorithm>
#include <cmath>

namespace Platform::Render {

void Camera2D::SetViewport(float width, float height) {
  mWidth = std::isfinite(width) ? std::max(1.0f, width) : 1.0f;
  mHeight = std::isfinite(height) ? std::max(1.0f, height) : 1.0f;
}

void Camera2D::SetBaseScale(float pixelsPerUnit) {
  if (std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0.0f) mBaseScale = pixelsPerUnit;
}

void Camera2D::SetZoom(float zoom) {
  if (!std::isfinite(zoom)) return;
  mZoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
}

void Camera2D::SetCenter(Vec2 world) {
  if (world.IsFinite()) mCenter = world;
}

Vec2 Camera2D::WorldToScreen(Vec2 world) const {
  const float scale = PixelsPerUnit();
  // In an 800 by 600 viewport centred on (0, 0) at 10 pixels per unit, world (5, 5) lands on (450,
  // 250): y is subtracted because the screen grows downwards.
  return Vec2{mWidth * 0.5f + (world.x - mCenter.x) * scale, mHeight * 0.5f - (world.y - mCenter.y) * scale};
}

Vec2 Camera2D::ScreenToWorld(Vec2 screen) const {
  const float scale = PixelsPerUnit();
  return Vec2{mCenter.x + (screen.x - mWidth * 0.5f) / scale, mCenter.y - (screen.y - mHeight * 0.5f) / scale};
}

Rect Camera2D::VisibleWorld() const {
  const float scale = PixelsPerUnit();
  const float w = mWidth / scale;
  const float h = mHeight / scale;
  return Rect{mCenter.x - w * 0.5f, mCenter.y - h * 0.5f, w, h};
}

void Camera2D::ZoomAt(Vec2 screenPoint, float factor) {
  if (!screenPoint.IsFinite() || !std::isfinite(factor) || factor <= 0.0f) return;
  const Vec2 before = ScreenToWorld(screenPoint);
  SetZoom(mZoom * factor);
  // Measured again after SetZoom, which may clamp. At a zoom limit both points agree and the
  // centre stays put.
  const Vec2 after = ScreenToWorld(screenPoint);
  mCenter = mCenter + (before - after);
}

void Camera2D::Pan(Vec2 screenDelta) {
  if (!screenDelta.IsFinite()) return;
  const float scale = PixelsPerUnit();
  mCenter = Vec2{mCenter.x - screenDelta.x / scale, mCenter.y + screenDelta.y / scale};
}

void Camera2D::Follow(Vec2 target, float seconds, float rate) {
  if (!target.IsFinite()) return;
  // The negated comparisons also catch NaN, which then jumps to the target.
  if (!(rate > 0.0f) || !(seconds > 0.0f) || !std::isfinite(rate * seconds)) {
    mCenter = target;
    return;
  }
  // Rate 4 over 0.25 seconds gives 1 - 1/2, half the distance.
  const float k = 1.0f - 1.0f / (1.0f + rate * seconds);
  mCenter = mCenter + (target - mCenter) * k;
}

}  // namespace Platform::Render
