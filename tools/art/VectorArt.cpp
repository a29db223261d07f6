/*
 * Turns vector shapes into polygons, and the polygons into a smooth-edged RGBA image. Rasterize
 * first asks each shape for its Outline, to find the bounds and the scale that fits, and then
 * draws the shapes in order, pixel by pixel, weighing fill and edge by SignedDistance. The
 * blending gathers in premultiplied floats; only at the end are these turned into straight bytes,
 * whose clear pixels BleedEdges then colours. Outlines are in world units with y up, while the
 * drawing loop works in pixels with y down.
 */
#include "tools/art/VectorArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/render/ImageAtlas.h"

namespace Tools::Art {

// Named: the sources compile in batches, whose anonymous helpers would meet.
namespace VectorArtParts {

constexpr float PI = 3.14159265358979f;
constexpr int32_t CIRCLE_SEGMENTS = 48;

// Turns counter-clockwise where y points up: (1, 0) by 90 degrees gives (0, 1).
Point Rotate(Point p, float degrees) {
  const float r = degrees * PI / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return Point{p.x * c - p.y * s, p.x * s + p.y * c};
}

// Positive when b lies to the left of the line from o to a (y up), zero when the three are in
// line.
float Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of the points, counter-clockwise (Andrew's monotone chain).
std::vector<Point> Hull(std::vector<Point> p) {
  // The chain relies on this order, by x and then by y.
  std::sort(p.begin(), p.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return p;
  std::vector<Point> h(2 * p.size());
  size_t k = 0;
  // The lower chain: a point that doesn't make a strict left turn is dropped, so duplicates and
  // points along a straight side go too.
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0.0f) --k;
    h[k++] = p[i];
  }
  // The upper chain, walked back from the right. The bound t keeps it from popping points of the
  // finished lower chain.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.0f) --k;
    h[k++] = p[i - 1];
  }
  // The walk back ends on the starting point again, so the last entry is dropped.
  h.resize(k - 1);
  return h;
}

// Adds segments + 1 points, both ends included, so a caller that wants a closed curve must stop
// one step short of the full turn. `segments` must be above zero.
void Arc(std::vector<Point>& out, Point centre, float rx, float ry, float from, float to, int32_t segments, float rotation) {
  for (int32_t i = 0; i <= segments; ++i) {
    const float a = from + (to - from) * float(i) / float(segments);
    const Point p = Rotate(Point{rx * std::cos(a), ry * std::sin(a)}, rotation);
    out.push_back(Point{centre.x + p.x, centre.y + p.y});
  }
}

// Colour already multiplied by its alpha, which lets Over mix all four channels by the same sum.
struct Premultiplied {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Draws c over dst, its alpha scaled by the coverage. Opaque white at coverage 0.5 over opaque
// black gives 0.5 in each colour and an alpha of 1.
void Over(Premultiplied& dst, Color c, float coverage) {
  const float a = float(c.a) / 255.0f * coverage;
  if (!(a > 0.0f)) return;
  dst.r = float(c.r) / 255.0f * a + dst.r * (1.0f - a);
  dst.g = float(c.g) / 255.0f * a + dst.g * (1.0f - a);
  dst.b = float(c.b) / 255.0f * a + dst.b * (1.0f - a);
  dst.a = a + dst.a * (1.0f - a);
}

// Mixes straight channels, alpha included; t must lie in 0 to 1, or a result could leave the range
// of a byte.
Color Lerp(Color a, Color b, float t) {
  auto ch = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
  return Color{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// The signed distance of a point to the polygon's outline: negative
// inside (by the non-zero winding rule).
float SignedDistance(const std::vector<Point>& poly, float x, float y) {
  // Holds the squared distance, so that one root at the end is enough.
  float best = std::numeric_limits<float>::max();
  int32_t winding = 0;
  const size_t n = poly.size();
  // j trails i by one, so the first edge is the one that closes the polygon, from the last point
  // to the first.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = poly[j], b = poly[i];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float len2 = ex * ex + ey * ey;
    // Two equal points make an edge without length; t = 0 then measures to the point itself
    // instead of dividing by zero.
    float t = len2 > 0.0f ? ((x - a.x) * ex + (y - a.y) * ey) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = x - (a.x + ex * t), dy = y - (a.y + ey * t);
    best = std::min(best, dx * dx + dy * dy);
    // An edge counts its lower end but not its upper one, so a corner shared by two edges isn't
    // counted twice when y passes exactly through it.
    if (a.y <= y) {
      if (b.y > y && Cross(a, b, Point{x, y}) > 0.0f) ++winding;
    } else if (b.y <= y && Cross(a, b, Point{x, y}) < 0.0f) {
      --winding;
    }
  }
  const float d = std::sqrt(best);
  return winding != 0 ? -d : d;
}

}  // namespace VectorArtParts

using namespace VectorArtParts;

std::vector<Point> VectorShape::Outline() const {
  std::vector<Point> out;
  switch (kind) {
    case Kind::Poly: {
      out = points;
      // Each pass cuts every corner at a quarter and three quarters of its edges (an edge from 0
      // to 8 gives 2 and 6) and doubles the points. The limit of five passes bounds the growth: 4
      // points become at most 128.
      for (int32_t pass = 0; pass < std::clamp(smooth, 0, 5) && out.size() >= 3; ++pass) {
        std::vector<Point> cut;
        cut.reserve(out.size() * 2);
        for (size_t i = 0; i < out.size(); ++i) {
          const Point a = out[i], b = out[(i + 1) % out.size()];
          cut.push_back(Point{a.x * 0.75f + b.x * 0.25f, a.y * 0.75f + b.y * 0.25f});
          cut.push_back(Point{a.x * 0.25f + b.x * 0.75f, a.y * 0.25f + b.y * 0.75f});
        }
        out.swap(cut);
      }
      break;
    }
    case Kind::Circle:
      // Ends one step before the full turn: 47 segments over 47/48 of the circle give 48 evenly
      // spaced points, the first not repeated.
      Arc(out, at, rx, rx, 0.0f, 2.0f * PI * (1.0f - 1.0f / CIRCLE_SEGMENTS), CIRCLE_SEGMENTS - 1, 0.0f);
      break;
    case Kind::Ellipse:
      Arc(out, at, rx, ry, 0.0f, 2.0f * PI * (1.0f - 1.0f / CIRCLE_SEGMENTS), CIRCLE_SEGMENTS - 1, rotation);
      break;
    case Kind::Capsule: {
      if (points.size() < 2) break;
      std::vector<Point> both;
      Arc(both, points[0], rx, rx, 0.0f, 2.0f * PI * (1.0f - 1.0f / 32.0f), 31, 0.0f);
      Arc(both, points[1], ry, ry, 0.0f, 2.0f * PI * (1.0f - 1.0f / 32.0f), 31, 0.0f);
      // The hull of both end circles adds the straight sides between them. If one circle lies
      // within the other, only the larger remains.
      out = Hull(std::move(both));
      break;
    }
    case Kind::Rect: {
      // The corner radius can't pass the smaller half size, so the corner centres below never
      // cross over.
      const float r = std::clamp(round, 0.0f, std::min(rx, ry));
      const float hx = rx - r, hy = ry - r;
      std::vector<Point> local;
      // Centres of the corner arcs, counter-clockwise from the upper right, in step with the
      // quarter turns: corner 1 is the upper left, with its arc from 90 to 180 degrees.
      const std::array<Point, 4> corners{Point{hx, hy}, Point{-hx, hy}, Point{-hx, -hy}, Point{hx, -hy}};
      for (int32_t c = 0; c < 4; ++c) {
        if (r > 0.0f) {
          Arc(local, corners[size_t(c)], r, r, PI * 0.5f * float(c), PI * 0.5f * float(c + 1), 6, 0.0f);
        } else {
          const std::array<Point, 4> sharp{Point{rx, ry}, Point{-rx, ry}, Point{-rx, -ry}, Point{rx, -ry}};
          local.push_back(sharp[size_t(c)]);
        }
      }
      // Turned about its own centre first, and only then moved to `at`.
      for (Point p : local) {
        const Point q = Rotate(p, rotation);
        out.push_back(Point{at.x + q.x, at.y + q.y});
      }
      break;
    }
  }
  return out;
}

static void BleedEdges(Raster& raster);

Raster Rasterize(const Drawing& drawing, float ppu, int32_t padding, int32_t maxSide) {
  Raster raster;
  std::vector<std::vector<Point>> outlines;
  // The bounds start inside out, so a drawing without points fails the size test below.
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = -minX, maxY = -minX;
  for (const VectorShape& s : drawing.shapes) {
    outlines.push_back(s.Outline());
    // Half of the outline's width lies outside the shape and needs room too.
    const float grow = s.edgeWidth * 0.5f;
    for (Point p : outlines.back()) {
      minX = std::min(minX, p.x - grow);
      maxX = std::max(maxX, p.x + grow);
      minY = std::min(minY, p.y - grow);
      maxY = std::max(maxY, p.y + grow);
    }
  }
  padding = std::max(padding, 0);
  // Written as negations so that NaN also ends up in the 1x1 clear image.
  if (!(maxX > minX) || !(maxY > minY) || !(ppu > 0.0f)) {
    raster.width = raster.height = 1;
    raster.rgba.assign(4, 0);
    return raster;
  }
  const float room = float(std::max(maxSide - 2 * padding, 1));
  // One scale for both axes keeps the proportions. A drawing 20 units wide at 100 pixels a unit,
  // with padding 2 and maxSide 1024, has 1020 pixels of room and is drawn at 51.
  ppu = std::min({ppu, room / (maxX - minX), room / (maxY - minY)});
  raster.width = int32_t(std::ceil((maxX - minX) * ppu)) + 2 * padding;
  raster.height = int32_t(std::ceil((maxY - minY) * ppu)) + 2 * padding;
  raster.left = minX - float(padding) / ppu;
  raster.top = maxY + float(padding) / ppu;
  // Taken from the rounded-up pixel size rather than from maxX, so the units covered match the
  // whole image at this scale.
  raster.right = raster.left + float(raster.width) / ppu;
  raster.bottom = raster.top - float(raster.height) / ppu;
  std::vector<Premultiplied> image(size_t(raster.width) * size_t(raster.height));
  // Pixel coordinates of a unit point (y down).
  auto toPixel = [&](Point p) { return Point{(p.x - raster.left) * ppu, (raster.top - p.y) * ppu}; };
  for (size_t si = 0; si < drawing.shapes.size(); ++si) {
    const VectorShape& s = drawing.shapes[si];
    if (outlines[si].size() < 3) continue;
    std::vector<Point> poly;
    poly.reserve(outlines[si].size());
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (Point p : outlines[si]) {
      const Point q = toPixel(p);
      poly.push_back(q);
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    const float halfEdge = s.edgeWidth * ppu * 0.5f;
    // Coverage ends half a pixel beyond the edge band, so this margin keeps every pixel the shape
    // touches inside the loop's window.
    const float grow = halfEdge + 1.5f;
    const int32_t px0 = std::clamp(int32_t(std::floor(x0 - grow)), 0, raster.width - 1);
    const int32_t px1 = std::clamp(int32_t(std::ceil(x1 + grow)), 0, raster.width - 1);
    const int32_t py0 = std::clamp(int32_t(std::floor(y0 - grow)), 0, raster.height - 1);
    const int32_t py1 = std::clamp(int32_t(std::ceil(y1 + grow)), 0, raster.height - 1);
    const float gx = s.to.x - s.from.x, gy = s.to.y - s.from.y;
    const float glen2 = gx * gx + gy * gy;
    for (int32_t y = py0; y <= py1; ++y) {
      for (int32_t x = px0; x <= px1; ++x) {
        const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
        const float d = SignedDistance(poly, cx, cy);
        Premultiplied& dst = image[size_t(y) * size_t(raster.width) + size_t(x)];
        // d is in pixels: a centre on the outline gets half coverage, one half a pixel inside gets
        // all of it, one half a pixel outside none.
        const float fillCover = std::clamp(0.5f - d, 0.0f, 1.0f);
        // A gradient is drawn if either end is visible, so one that fades in from a clear `fill`
        // isn't skipped.
        if (fillCover > 0.0f && (s.fill.a > 0 || (s.fill2 && s.fill2->a > 0))) {
          Color c = s.fill;
          if (s.fill2 && glen2 > 0.0f) {
            // Gradients are given in world units, so the pixel's centre is taken back to them,
            // with y flipped.
            const float ux = raster.left + cx / ppu, uy = raster.top - cy / ppu;
            const float dx = ux - s.from.x, dy = uy - s.from.y;
            // With `to` 10 units away and `inner` 2, the reach is 8, and a point 6 units out gets
            // t = 0.5. Without any reach the radial fill is `fill2` throughout.
            const float reach = std::sqrt(glen2) - s.inner;
            const float t = s.radial ? (reach > 0.0f ? std::clamp((std::sqrt(dx * dx + dy * dy) - s.inner) / reach, 0.0f, 1.0f) : 1.0f)
                                     : std::clamp((dx * gx + dy * gy) / glen2, 0.0f, 1.0f);
            c = Lerp(s.fill, *s.fill2, t);
          }
          Over(dst, c, fillCover);
        }
        if (halfEdge > 0.0f && s.edge.a > 0) {
          // The band goes over the fill, centred on the outline: with a half width of 2 it is full
          // up to 1.5 pixels from the outline and gone at 2.5.
          const float edgeCover = std::clamp(halfEdge + 0.5f - std::fabs(d), 0.0f, 1.0f);
          if (edgeCover > 0.0f) Over(dst, s.edge, edgeCover);
        }
      }
    }
  }
  raster.rgba.resize(image.size() * 4);
  for (size_t i = 0; i < image.size(); ++i) {
    const Premultiplied& p = image[i];
    const float a = std::clamp(p.a, 0.0f, 1.0f);
    // Divides the alpha back out to get straight colour; a clear pixel has nothing to divide by
    // and becomes black until the bleed.
    auto channel = [a](float v) { return uint8_t(std::lround(std::clamp(a > 0.0f ? v / a : 0.0f, 0.0f, 1.0f) * 255.0f)); };
    raster.rgba[i * 4 + 0] = channel(p.r);
    raster.rgba[i * 4 + 1] = channel(p.g);
    raster.rgba[i * 4 + 2] = channel(p.b);
    raster.rgba[i * 4 + 3] = uint8_t(std::lround(a * 255.0f));
  }
  BleedEdges(raster);
  return raster;
}

// Clear pixels take the colour of their covered neighbours (a few rings
// out), so that a smoothly scaled sprite blends its edge towards its own
// colour rather than towards black.
static void BleedEdges(Raster& raster) {
  const int32_t w = raster.width, h = raster.height;
  std::vector<uint8_t>& px = raster.rgba;
  std::vector<uint8_t> known(size_t(w) * size_t(h));
  // Any alpha above zero counts as a colour to spread from.
  for (size_t i = 0; i < known.size(); ++i) known[i] = px[i * 4 + 3] > 0 ? 1 : 0;
  std::vector<size_t> fresh;
  for (int32_t ring = 0; ring < 3; ++ring) {
    fresh.clear();
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        if (known[i] != 0) continue;
        int32_t r = 0, g = 0, b = 0, n = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const size_t j = size_t(ny) * size_t(w) + size_t(nx);
            if (known[j] == 0) continue;
            r += px[j * 4];
            g += px[j * 4 + 1];
            b += px[j * 4 + 2];
            ++n;
          }
        }
        if (n == 0) continue;
        // Only the colour is written; alpha stays 0, so the picture itself looks the same.
        px[i * 4] = uint8_t(r / n);
        px[i * 4 + 1] = uint8_t(g / n);
        px[i * 4 + 2] = uint8_t(b / n);
        fresh.push_back(i);
      }
    }
    if (fresh.empty()) break;
    // Marked only after the whole pass, so each ring grows by one pixel. Marking at once would let
    // colours run on to the right and down within a single scan.
    for (size_t i : fresh) known[i] = 1;
  }
}

}  // namespace Tools::Art
