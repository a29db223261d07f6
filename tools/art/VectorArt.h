#pragma once

// The art generator's drawing: vector shapes (polygons, rounded by corner
// cutting when asked, circles, ellipses, tapered capsules between two
// points, rounded rectangles) filled with a colour or a linear or radial
// gradient
// and outlined, drawn into an RGBA image at a number of pixels per world
// unit with smooth edges (each pixel covered by the share of its centre's
// distance to the outline); SpriteAtlas.h packs the images into one page.
// Coordinates are world units, x right, y up (the recipes' Point).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "tools/art/SpriteRecipes.h"

namespace Tools::Art {

using Platform::Render::Color;

struct VectorShape {
  enum class Kind : uint8_t { Poly = 0, Circle = 1, Ellipse = 2, Capsule = 3, Rect = 4 };
  Kind kind = Kind::Poly;
  // Poly: the outline; Capsule: its two ends.
  std::vector<Point> points;
  // Poly: corner-cutting passes (0 keeps the corners).
  int32_t smooth = 0;
  // Circle, Ellipse, Rect: the centre.
  Point at;
  // Circle: radius; Ellipse: the two radii; Capsule: the radius at each end;
  // Rect: the half sizes.
  float rx = 0.0f;
  float ry = 0.0f;
  // Ellipse, Rect: degrees counter-clockwise.
  float rotation = 0.0f;
  // Rect: the corner radius.
  float round = 0.0f;
  Color fill = Color::Rgba(0, 0, 0, 0);
  // A linear gradient from `fill` at `from` to `fill2` at `to`; radial:
  // `fill` up to `inner` units from `from`, then towards `fill2` as far
  // from it as `to` is.
  std::optional<Color> fill2;
  Point from;
  Point to;
  bool radial = false;
  float inner = 0.0f;
  Color edge = Color::Rgba(0, 0, 0, 0);
  // Units; 0: no outline.
  float edgeWidth = 0.0f;

  // The outline as a polygon (curves cut into short segments).
  std::vector<Point> Outline() const;
};

struct Drawing {
  std::vector<VectorShape> shapes;
};

// A drawn image and the units it covers around the drawing's origin.
struct Raster {
  int32_t width = 0;
  int32_t height = 0;
  // Straight RGBA rows, top first.
  std::vector<uint8_t> rgba;
  float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
};

// Draws the shapes in order (each over the ones before) at `pixelsPerUnit`
// with `padding` transparent pixels around; an empty drawing gives a
// 1x1 transparent image. Sides are capped at `maxSide` pixels (the scale
// shrinks to fit).
Raster Rasterize(const Drawing& drawing, float pixelsPerUnit, int32_t padding = 2, int32_t maxSide = 1024);

}  // namespace Tools::Art
