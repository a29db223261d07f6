#pragma once

// A 2D camera over a world with y up: the world point at its centre lands
// in the middle of the viewport, one world unit spans PixelsPerUnit()
// pixels (the base scale times the zoom), and screen y grows downwards.
// It maps world to screen for drawing and back for pointer picking, zooms
// about a screen point, pans by a screen drag and follows a target.

#include "platform/render/RenderTypes.h"

namespace Platform::Render {

class Camera2D {
 public:
  static constexpr float MIN_ZOOM = 0.125f;
  static constexpr float MAX_ZOOM = 16.0f;

  // A viewport of at least one pixel a side; sizes below count as 1.
  void SetViewport(float width, float height);
  float ViewportWidth() const { return mWidth; }
  float ViewportHeight() const { return mHeight; }

  // Pixels per world unit at zoom 1 (positive; others are ignored).
  void SetBaseScale(float pixelsPerUnit);
  float BaseScale() const { return mBaseScale; }
  // Clamped to [MIN_ZOOM, MAX_ZOOM]; a value that is not finite is ignored.
  void SetZoom(float zoom);
  float Zoom() const { return mZoom; }
  float PixelsPerUnit() const { return mBaseScale * mZoom; }

  void SetCenter(Vec2 world);
  Vec2 Center() const { return mCenter; }

  Vec2 WorldToScreen(Vec2 world) const;
  Vec2 ScreenToWorld(Vec2 screen) const;
  float WorldToScreenLength(float length) const { return length * PixelsPerUnit(); }
  // The world rectangle the viewport shows: x, y its lower left corner.
  Rect VisibleWorld() const;

  // Multiplies the zoom by `factor`, keeping the world point under
  // `screenPoint` where it is on the screen.
  void ZoomAt(Vec2 screenPoint, float factor);
  // Moves the view with a drag of `screenDelta` pixels: the world under the
  // pointer travels with it.
  void Pan(Vec2 screenDelta);
  // Moves the centre towards `target`: all the way for a rate of 0 or
  // less, else the fraction 1 - 1 / (1 + rate * seconds) of the distance.
  void Follow(Vec2 target, float seconds = 0.0f, float rate = 0.0f);

 private:
  float mWidth = 1.0f;
  float mHeight = 1.0f;
  float mBaseScale = 1.0f;
  float mZoom = 1.0f;
  Vec2 mCenter;
};

}  // namespace Platform::Render
