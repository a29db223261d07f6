/*
 * Turns a draw list into vertices, indices and batches that share a texture, opacity and clip.
 * Build walks the commands in drawing order, refuses those with unusable numbers, and calls Begin
 * and then the method for the shape. Begin must come first: it sets the cull bounds that Visible
 * tests and the batch that AddVertex and AddTriangle write to. Indices count from the first vertex
 * of their batch. The scratch vectors are shared by the shape methods, each of which clears the
 * ones it fills before use.
 */
#include "platform/render/Tessellator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/Utf8.h"

namespace Platform::Render {

namespace {

// Polygons with more points than this are fanned from their first point
// instead of ear-clipped (whose cost grows with the square of the count).
constexpr size_t MAX_EAR_CLIPPED = 256;

// NaN fails here as well as infinities. Bounding the size also limits the values that are later
// converted to integers.
bool Usable(float v) { return std::isfinite(v) && std::fabs(v) <= Tessellator::MAX_COORDINATE; }
bool Usable(Vec2 v) { return Usable(v.x) && Usable(v.y); }

// With y pointing down, a positive result means that b lies clockwise from a on the screen.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// A zero vector comes back as zero and not as NaN; Line relies on this to recognise equal ends.
Vec2 Normalized(Vec2 v) {
  const float length = v.Length();
  return length > 0.0f ? Vec2{v.x / length, v.y / length} : Vec2{};
}

// Halves round up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
int32_t RoundToPixel(float v) { return int32_t(std::floor(v + 0.5f)); }

// Inside or on the edges of the triangle abc of orientation `sign`.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, float sign) {
  // Multiplying by sign lets one test serve both windings. Points on an edge count as inside.
  return Cross(b - a, p - a) * sign >= 0.0f && Cross(c - b, p - b) * sign >= 0.0f &&
         Cross(a - c, p - c) * sign >= 0.0f;
}

}  // namespace

// Radius 10 gives 6 + 6 = 12 segments; radius 1 gives 1 + 6 = 7, raised to 8. The cap of 1000
// keeps the conversion to an integer in range for huge radii.
int32_t Tessellator::CircleSegments(float radius) {
  // Written as a negation so that NaN also yields 0.
  if (!(radius > 0.0f)) return 0;
  // Three segments for every five pixels of radius, and six more.
  const float wanted = std::ceil(std::min(radius, 1000.0f) * 3.0f / 5.0f) + 6.0f;
  return std::clamp(int32_t(wanted), 8, MAX_SEGMENTS);
}

std::span<const Vec2> Tessellator::UnitCircle(int32_t segments) {
  segments = std::clamp(segments, 3, MAX_SEGMENTS);
  // The segment count is itself the index, hence the extra element.
  if (mCircles.size() <= size_t(segments)) mCircles.resize(size_t(segments) + 1);
  std::vector<Vec2>& table = mCircles[size_t(segments)];
  if (table.empty()) {
    for (int32_t i = 0; i < segments; ++i) {
      const double angle = 2.0 * std::numbers::pi * double(i) / double(segments);
      // The sine is negated because y points down: the points start at the right and run
      // counterclockwise on the screen.
      table.push_back(Vec2{float(std::cos(angle)), float(-std::sin(angle))});
    }
  }
  return table;
}

// Rebuilds everything from the list while the vectors are reused. Each command is checked before
// its Begin, so a refused one adds no batch and no vertices.
void Tessellator::Build(const DrawList& list, IFontSource* fonts, float viewportWidth, float viewportHeight) {
  mVertices.clear();
  mIndices.clear();
  mBatches.clear();
  mDropped = 0;
  mViewportWidth = viewportWidth;
  mViewportHeight = viewportHeight;
  list.DrawingOrder(mOrder);
  const std::span<const DrawCommand> commands = list.Commands();
  for (uint32_t index : mOrder) {
    const DrawCommand& c = commands[index];
    bool drawable = true;
    switch (c.Kind) {
      case CommandKind::FillCircle:
        if (!Usable(c.A) || !Usable(c.B.x)) {
          drawable = false;
          break;
        }
        // Untextured shapes are opaque when their alpha is 255. Textured quads and text pass
        // false, since their texture may hold transparent pixels.
        Begin(NO_TEXTURE, c.Paint.a == 255, list, c);
        FillCircle(c);
        break;
      case CommandKind::StrokeCircle:
        if (!Usable(c.A) || !Usable(c.B.x) || !Usable(c.Width)) {
          drawable = false;
          break;
        }
        Begin(NO_TEXTURE, c.Paint.a == 255, list, c);
        StrokeCircle(c);
        break;
      case CommandKind::FillRect:
        if (!Usable(c.A) || !Usable(c.B)) {
          drawable = false;
          break;
        }
        Begin(NO_TEXTURE, c.Paint.a == 255, list, c);
        FillRect(Rect{c.A.x, c.A.y, c.B.x, c.B.y}, c.Paint);
        break;
      case CommandKind::StrokeRect:
        if (!Usable(c.A) || !Usable(c.B) || !Usable(c.Width)) {
          drawable = false;
          break;
        }
        Begin(NO_TEXTURE, c.Paint.a == 255, list, c);
        StrokeRect(c);
        break;
      case CommandKind::Line:
        if (!Usable(c.A) || !Usable(c.B) || !Usable(c.Width)) {
          drawable = false;
          break;
        }
        Begin(NO_TEXTURE, c.Paint.a == 255, list, c);
        Line(c.A, c.B, c.Width, c.Paint);
        break;
      case CommandKind::FillPolygon:
      case CommandKind::StrokePolygon: {
        const std::span<const Vec2> points = list.PointsOf(c);
        // An empty polygon passes this test and is not counted as dropped; the shape methods
        // return early on it.
        if (!std::all_of(points.begin(), points.end(), [](Vec2 p) { return Usable(p); }) ||
            (c.Kind == CommandKind::StrokePolygon && !Usable(c.Width))) {
          drawable = false;
          break;
        }
        Begin(NO_TEXTURE, c.Paint.a == 255, list, c);
        if (c.Kind == CommandKind::FillPolygon) {
          FillPolygon(points, c.Paint);
        } else {
          StrokePolygon(points, c.Width, c.Paint, c.Closed);
        }
        break;
      }
      case CommandKind::TexturedQuad:
        if (c.Handle == NO_TEXTURE || !Usable(c.A) || !Usable(c.B) || !c.Source.IsFinite()) {
          drawable = false;
          break;
        }
        Begin(c.Handle, false, list, c);
        TexturedQuad(Rect{c.A.x, c.A.y, c.B.x, c.B.y}, c.Source, c.Paint);
        break;
      case CommandKind::Text:
        drawable = Text(list, c, fonts);
        break;
      case CommandKind::Mesh:
        drawable = Mesh(list, c);
        break;
    }
    // Counts refused commands only. A shape that is culled or has no area is not a drop.
    if (!drawable) ++mDropped;
  }
  // Begin opens a batch before the shape is culled, so the batch can end up empty. Only the last
  // one can, because Begin reuses an empty batch.
  if (!mBatches.empty() && mBatches.back().IndexCount == 0) {
    mVertices.resize(mBatches.back().FirstVertex);
    mBatches.pop_back();
  }
}

// Works out the clip in whole pixels and the cull bounds, then continues the last batch, takes it
// over if it is empty, or opens a new one. Only neighbours in drawing order are merged, so merging
// never changes what covers what.
void Tessellator::Begin(TextureId texture, bool opaque, const DrawList& list, const DrawCommand& command) {
  Rect clip;
  const bool clipped = list.ClipOf(command, clip);
  IntRect pixels;
  if (clipped) {
    // Clamping comes before the conversion to an integer. The edges are rounded, not the size, so
    // clips that share an edge still meet: x = 10.4 with w = 5.2 spans 10 to 16, a width of 6.
    const int32_t left = RoundToPixel(std::clamp(clip.x, -MAX_COORDINATE, MAX_COORDINATE));
    const int32_t top = RoundToPixel(std::clamp(clip.y, -MAX_COORDINATE, MAX_COORDINATE));
    const int32_t right = RoundToPixel(std::clamp(clip.Right(), -MAX_COORDINATE, MAX_COORDINATE));
    const int32_t bottom = RoundToPixel(std::clamp(clip.Bottom(), -MAX_COORDINATE, MAX_COORDINATE));
    pixels = IntRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
  }
  // What lies wholly outside the clip leaves no pixel: a backend's rounding
  // moves an edge by less than a pixel, and the margin covers it.
  mCullLeft = 0.0f;
  mCullTop = 0.0f;
  mCullRight = mViewportWidth;
  mCullBottom = mViewportHeight;
  if (clipped) {
    mCullLeft = std::max(mCullLeft, float(pixels.x - CLIP_MARGIN));
    mCullTop = std::max(mCullTop, float(pixels.y - CLIP_MARGIN));
    mCullRight = std::min(mCullRight, float(pixels.x + pixels.w + CLIP_MARGIN));
    mCullBottom = std::min(mCullBottom, float(pixels.y + pixels.h + CLIP_MARGIN));
  }
  if (!mBatches.empty()) {
    DrawBatch& last = mBatches.back();
    if (last.Texture == texture && last.Opaque == opaque && last.Clipped == clipped &&
        (!clipped || last.Clip == pixels)) {
      return;
    }
    if (last.IndexCount == 0) {
      // Nothing went into it: it becomes the new batch.
      mVertices.resize(last.FirstVertex);
      last.Texture = texture;
      last.Opaque = opaque;
      last.Clipped = clipped;
      last.Clip = pixels;
      // FirstIndex is still right, since no index has been added since this batch was opened.
      last.VertexCount = 0;
      return;
    }
  }
  DrawBatch batch;
  batch.Texture = texture;
  batch.Opaque = opaque;
  batch.Clipped = clipped;
  batch.Clip = pixels;
  batch.FirstVertex = uint32_t(mVertices.size());
  batch.FirstIndex = uint32_t(mIndices.size());
  mBatches.push_back(batch);
}

// Returns the vertex's index within its batch, not within mVertices: with FirstVertex at 100 and
// four vertices present, it returns 4. A batch must be open.
uint32_t Tessellator::AddVertex(Vec2 p, Color c, Vec2 uv) {
  DrawBatch& batch = mBatches.back();
  mVertices.push_back(Vertex{p, c, uv});
  return batch.VertexCount++;
}

void Tessellator::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  mIndices.push_back(a);
  mIndices.push_back(b);
  mIndices.push_back(c);
  // IndexCount must grow together with mIndices; a count of 0 is how Begin and Build recognise an
  // empty batch.
  mBatches.back().IndexCount += 3;
}

// The corners must follow each other around the outline, because the quad is split along the
// diagonal from p0 to p2.
void Tessellator::Quad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Color color) {
  const uint32_t a = AddVertex(p0, color);
  const uint32_t b = AddVertex(p1, color);
  const uint32_t c = AddVertex(p2, color);
  const uint32_t d = AddVertex(p3, color);
  AddTriangle(a, b, c);
  AddTriangle(a, c, d);
}

void Tessellator::TexturedQuad(Rect dest, Rect uv, Color color) {
  // A negative size swaps the edges, so they are ordered for the test only. The vertices keep the
  // given order, which mirrors the image.
  if (!Visible(std::min(dest.x, dest.Right()), std::min(dest.y, dest.Bottom()), std::max(dest.x, dest.Right()),
               std::max(dest.y, dest.Bottom()))) {
    return;
  }
  const uint32_t a = AddVertex(Vec2{dest.x, dest.y}, color, Vec2{uv.x, uv.y});
  const uint32_t b = AddVertex(Vec2{dest.Right(), dest.y}, color, Vec2{uv.Right(), uv.y});
  const uint32_t c = AddVertex(Vec2{dest.Right(), dest.Bottom()}, color, Vec2{uv.Right(), uv.Bottom()});
  const uint32_t d = AddVertex(Vec2{dest.x, dest.Bottom()}, color, Vec2{uv.x, uv.Bottom()});
  AddTriangle(a, b, c);
  AddTriangle(a, c, d);
}

bool Tessellator::Visible(float left, float top, float right, float bottom) const {
  // Touching a bound counts as visible.
  return right >= mCullLeft && bottom >= mCullTop && left <= mCullRight && top <= mCullBottom;
}

void Tessellator::FillCircle(const DrawCommand& c) {
  const float r = c.B.x;
  if (!(r > 0.0f) || !Visible(c.A.x - r, c.A.y - r, c.A.x + r, c.A.y + r)) return;
  const std::span<const Vec2> unit = UnitCircle(CircleSegments(r));
  // A fan around the centre: radius 10 gives 13 vertices and 12 triangles, the modulo joining the
  // last triangle to the first rim point.
  const uint32_t centre = AddVertex(c.A, c.Paint);
  const uint32_t first = centre + 1;
  for (Vec2 u : unit) AddVertex(Vec2{c.A.x + u.x * r, c.A.y + u.y * r}, c.Paint);
  const uint32_t n = uint32_t(unit.size());
  for (uint32_t i = 0; i < n; ++i) AddTriangle(centre, first + i, first + (i + 1) % n);
}

void Tessellator::StrokeCircle(const DrawCommand& c) {
  const float half = c.Width * 0.5f;
  const float outer = c.B.x + half;
  // An outline wider than the circle closes the hole: radius 3 with width 10 gives outer 8 and
  // inner 0.
  const float inner = std::max(0.0f, c.B.x - half);
  if (!(half > 0.0f) || !(outer > 0.0f) || !Visible(c.A.x - outer, c.A.y - outer, c.A.x + outer, c.A.y + outer)) {
    return;
  }
  const std::span<const Vec2> unit = UnitCircle(CircleSegments(outer));
  const uint32_t n = uint32_t(unit.size());
  // Outer and inner points alternate, so segment i starts at first + 2 * i and its inner point is
  // one further on.
  const uint32_t first = AddVertex(Vec2{c.A.x + unit[0].x * outer, c.A.y + unit[0].y * outer}, c.Paint);
  AddVertex(Vec2{c.A.x + unit[0].x * inner, c.A.y + unit[0].y * inner}, c.Paint);
  for (uint32_t i = 1; i < n; ++i) {
    AddVertex(Vec2{c.A.x + unit[i].x * outer, c.A.y + unit[i].y * outer}, c.Paint);
    AddVertex(Vec2{c.A.x + unit[i].x * inner, c.A.y + unit[i].y * inner}, c.Paint);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t o0 = first + 2 * i;
    const uint32_t o1 = first + 2 * ((i + 1) % n);
    AddTriangle(o0, o1, o1 + 1);
    AddTriangle(o0, o1 + 1, o0 + 1);
  }
}

void Tessellator::FillRect(Rect r, Color color) {
  // A negative width or height is accepted and covers the same area as its positive counterpart.
  const float left = std::min(r.x, r.Right());
  const float right = std::max(r.x, r.Right());
  const float top = std::min(r.y, r.Bottom());
  const float bottom = std::max(r.y, r.Bottom());
  if (right <= left || bottom <= top || !Visible(left, top, right, bottom)) return;
  Quad(Vec2{left, top}, Vec2{right, top}, Vec2{right, bottom}, Vec2{left, bottom}, color);
}

void Tessellator::StrokeRect(const DrawCommand& c) {
  const float left = std::min(c.A.x, c.A.x + c.B.x);
  const float top = std::min(c.A.y, c.A.y + c.B.y);
  const float w = std::fabs(c.B.x);
  const float h = std::fabs(c.B.y);
  const float width = c.Width;
  if (!(width > 0.0f) || w <= 0.0f || h <= 0.0f) return;
  // The outline lies inside the rectangle.
  if (width * 2.0f >= w || width * 2.0f >= h) {
    // The strips would meet or overlap: a 10 x 4 rectangle with width 2 is simply filled.
    FillRect(Rect{left, top, w, h}, c.Paint);
    return;
  }
  // The top and bottom strips span the full width and the sides only what lies between them, so a
  // translucent colour is not blended twice at the corners. A height of 50 with width 2 leaves
  // sides of 46.
  FillRect(Rect{left, top, w, width}, c.Paint);
  FillRect(Rect{left, top + h - width, w, width}, c.Paint);
  FillRect(Rect{left, top + width, width, h - 2.0f * width}, c.Paint);
  FillRect(Rect{left + w - width, top + width, width, h - 2.0f * width}, c.Paint);
}

void Tessellator::Line(Vec2 a, Vec2 b, float width, Color color) {
  const Vec2 d = Normalized(b - a);
  const float half = width * 0.5f;
  if (!(half > 0.0f) || (d.x == 0.0f && d.y == 0.0f)) return;
  if (!Visible(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
               std::max(a.y, b.y) + half)) {
    return;
  }
  // Perpendicular to the line and half its width long. The ends are cut square at a and b, not
  // extended.
  const Vec2 n{-d.y * half, d.x * half};
  Quad(a + n, b + n, b - n, a - n, color);
}

void Tessellator::FillPolygon(std::span<const Vec2> points, Color color) {
  mScratch.clear();
  for (Vec2 p : points) {
    // A repeated point would make an edge of zero length, which has no direction to test a corner
    // with.
    if (mScratch.empty() || !(mScratch.back() == p)) mScratch.push_back(p);
  }
  while (mScratch.size() > 1 && mScratch.front() == mScratch.back()) mScratch.pop_back();
  const size_t n = mScratch.size();
  if (n < 3) return;
  float left = mScratch[0].x, right = left, top = mScratch[0].y, bottom = top;
  double area = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = mScratch[i];
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
    // Sums twice the signed area. The square (0,0), (10,0), (10,10), (0,10) gives 200, the reverse
    // order -200, and that sign makes the corner tests below work for both windings.
    area += double(Cross(p, mScratch[(i + 1) % n]));
  }
  // Points on one line have no area, and an outline whose loops cancel out exactly is left undrawn
  // too.
  if (area == 0.0 || !Visible(left, top, right, bottom)) return;
  const float sign = area > 0.0 ? 1.0f : -1.0f;
  const uint32_t first = AddVertex(mScratch[0], color);
  for (size_t i = 1; i < n; ++i) AddVertex(mScratch[i], color);
  mRing.clear();
  // The ring holds the points not yet cut off. The vertices are all added already, so cutting an
  // ear only emits indices.
  for (size_t i = 0; i < n; ++i) mRing.push_back(uint32_t(i));
  if (n <= MAX_EAR_CLIPPED) {
    while (mRing.size() > 3) {
      const size_t m = mRing.size();
      bool cut = false;
      for (size_t i = 0; i < m && !cut; ++i) {
        const uint32_t ip = mRing[(i + m - 1) % m], ic = mRing[i], in = mRing[(i + 1) % m];
        const Vec2 a = mScratch[ip], b = mScratch[ic], c = mScratch[in];
        // Only a corner that turns with the outline can be an ear; straight and inward ones are
        // passed over.
        if (Cross(b - a, c - b) * sign <= 0.0f) continue;
        bool empty = true;
        for (size_t j = 0; j < m && empty; ++j) {
          const uint32_t k = mRing[j];
          if (k == ip || k == ic || k == in) continue;
          // Another remaining point inside the triangle means that cutting here could cover area
          // outside the polygon.
          if (InTriangle(mScratch[k], a, b, c, sign)) empty = false;
        }
        if (!empty) continue;
        AddTriangle(first + ip, first + ic, first + in);
        mRing.erase(mRing.begin() + std::ptrdiff_t(i));
        // The erase makes i and m out of date, so the search starts again on the shorter ring.
        cut = true;
      }
      // No ear left (the outline crosses itself): fan what remains.
      if (!cut) break;
    }
  }
  // Emits the last three points after clipping, whatever was left without an ear, and the whole
  // outline above MAX_EAR_CLIPPED. A ring of five gives three triangles.
  for (size_t i = 1; i + 1 < mRing.size(); ++i) AddTriangle(first + mRing[0], first + mRing[i], first + mRing[i + 1]);
}

void Tessellator::StrokePolygon(std::span<const Vec2> points, float width, Color color, bool closed) {
  const float half = width * 0.5f;
  if (!(half > 0.0f)) return;
  mScratch.clear();
  for (Vec2 p : points) {
    if (mScratch.empty() || !(mScratch.back() == p)) mScratch.push_back(p);
  }
  if (closed) {
    while (mScratch.size() > 1 && mScratch.front() == mScratch.back()) mScratch.pop_back();
    // Closing two points would draw the same segment twice.
    if (mScratch.size() < 3) closed = false;
  }
  const size_t n = mScratch.size();
  if (n < 2) return;
  float left = mScratch[0].x, right = left, top = mScratch[0].y, bottom = top;
  for (Vec2 p : mScratch) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // A capped corner reaches at most the full width from its point, so the bounds grow by width and
  // not by half.
  if (!Visible(left - width, top - width, right + width, bottom + width)) return;
  mOffsets.clear();
  for (size_t i = 0; i < n; ++i) {
    // The ends of an open line have a neighbour on one side only and take that segment's normal
    // unchanged.
    const bool hasIn = closed || i > 0;
    const bool hasOut = closed || i + 1 < n;
    Vec2 nIn, nOut;
    if (hasIn) {
      const Vec2 d = Normalized(mScratch[i] - mScratch[(i + n - 1) % n]);
      nIn = Vec2{-d.y, d.x};
    }
    if (hasOut) {
      const Vec2 d = Normalized(mScratch[(i + 1) % n] - mScratch[i]);
      nOut = Vec2{-d.y, d.x};
    }
    Vec2 offset;
    if (!hasIn) {
      offset = nOut * half;
    } else if (!hasOut) {
      offset = nIn * half;
    } else {
      const Vec2 sum = nIn + nOut;
      const float length = sum.Length();
      // The normals cancel when the line turns straight back on itself, so their sum has no
      // direction to divide out.
      if (length < 1e-6f) {
        offset = nOut * half;
      } else {
        // The mitre points halfway between both normals and is lengthened so that the edges keep
        // their distance. At a right angle with half = 2 the dot product is about 0.71 and the
        // offset about 2.83 long; the cap allows 4.
        const Vec2 mitre = sum * (1.0f / length);
        // At most twice the half width out: sharp corners are cut short.
        offset = mitre * (half / std::max(Dot(mitre, nOut), 0.5f));
      }
    }
    mOffsets.push_back(offset);
  }
  const uint32_t first = AddVertex(mScratch[0] + mOffsets[0], color);
  AddVertex(mScratch[0] - mOffsets[0], color);
  for (size_t i = 1; i < n; ++i) {
    AddVertex(mScratch[i] + mOffsets[i], color);
    AddVertex(mScratch[i] - mOffsets[i], color);
  }
  // A closed outline has one segment more, which the modulo below leads back to the first pair.
  const size_t segments = closed ? n : n - 1;
  for (size_t s = 0; s < segments; ++s) {
    const uint32_t a = first + uint32_t(2 * s);
    const uint32_t b = first + uint32_t(2 * ((s + 1) % n));
    AddTriangle(a, b, b + 1);
    AddTriangle(a, b + 1, a + 1);
  }
}

bool Tessellator::Text(const DrawList& list, const DrawCommand& c, IFontSource* fonts) {
  if (!Usable(c.A)) return false;
  GlyphAtlas* atlas = fonts != nullptr ? fonts->FontAtlas(c.Handle) : nullptr;
  const TextureId texture = fonts != nullptr ? fonts->FontTexture(c.Handle) : NO_TEXTURE;
  // A missing font or texture counts as a drop, while empty text below does not.
  if (atlas == nullptr || texture == NO_TEXTURE) return false;
  const std::string_view text = list.TextOf(c);
  if (text.empty()) return true;
  // Must come before the loop, which reads the cull bounds it sets.
  Begin(texture, false, list, c);
  const float atlasWidth = float(atlas->Image().Width());
  const float atlasHeight = float(atlas->Image().Height());
  const int32_t lineHeight = atlas->LineHeight();
  // The line top and the pen are whole numbers, so glyph quads start on whole pixels.
  float lineTop = float(RoundToPixel(c.A.y));
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // A line outside the bounds is neither measured nor looked up, but lineTop still moves on
    // below.
    const bool lineVisible = lineTop + float(lineHeight) >= mCullTop && lineTop <= mCullBottom;
    if (lineVisible && !line.empty()) {
      int32_t width = 0;
      if (c.Align != TextAlign::Left) width = atlas->Measure(line);
      float start = c.A.x;
      if (c.Align == TextAlign::Center) start -= float(width) * 0.5f;
      if (c.Align == TextAlign::Right) start -= float(width);
      int32_t pen = RoundToPixel(start);
      for (size_t i = 0; i < line.size();) {
        // Find may rasterise a new glyph, so the atlas image can change during Build and must be
        // uploaded before these batches are drawn. The loop has no step of its own: NextCodePoint
        // moves i on.
        const Glyph* glyph = atlas->Find(NextCodePoint(line, i));
        if (glyph == nullptr) continue;
        if (!glyph->Area.Empty()) {
          const Rect dest{float(pen + glyph->OffsetX), lineTop + float(glyph->OffsetY), float(glyph->Area.w),
                          float(glyph->Area.h)};
          const Rect uv{float(glyph->Area.x) / atlasWidth, float(glyph->Area.y) / atlasHeight,
                        float(glyph->Area.w) / atlasWidth, float(glyph->Area.h) / atlasHeight};
          TexturedQuad(dest, uv, c.Paint);
        }
        pen += glyph->Advance;
        // Runs of absurd length stop at the coordinate bound.
        if (float(pen) > MAX_COORDINATE) break;
      }
    }
    lineTop += float(lineHeight);
    if (lineTop > MAX_COORDINATE) break;
    // Skips the '\n'. After the last line this passes text.size() and ends the loop.
    lineStart = lineEnd + 1;
  }
  return true;
}

// Checks every vertex and index before calling Begin, so a refused mesh leaves nothing behind.
bool Tessellator::Mesh(const DrawList& list, const DrawCommand& c) {
  const std::span<const Vertex> vertices = list.VerticesOf(c);
  const std::span<const uint32_t> indices = list.IndicesOf(c);
  // The bounds start inside out, so the first vertex sets all four.
  float left = MAX_COORDINATE, top = MAX_COORDINATE, right = -MAX_COORDINATE, bottom = -MAX_COORDINATE;
  for (const Vertex& v : vertices) {
    if (!Usable(v.position) || !std::isfinite(v.uv.x) || !std::isfinite(v.uv.y)) return false;
    left = std::min(left, v.position.x);
    right = std::max(right, v.position.x);
    top = std::min(top, v.position.y);
    bottom = std::max(bottom, v.position.y);
  }
  for (uint32_t i : indices) {
    if (i >= vertices.size()) return false;
  }
  if (indices.size() < 3) return true;
  const bool opaque = c.Handle == NO_TEXTURE &&
                      std::all_of(vertices.begin(), vertices.end(), [](const Vertex& v) { return v.color.a == 255; });
  Begin(c.Handle, opaque, list, c);
  if (!Visible(left, top, right, bottom)) return true;
  // The batch may already hold other shapes, so the mesh's indices are shifted: after 8 vertices,
  // index 2 becomes 10.
  const uint32_t first = mBatches.back().VertexCount;
  for (const Vertex& v : vertices) AddVertex(v.position, v.color, v.uv);
  // One or two indices left over at the end are ignored: seven give two triangles.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    AddTriangle(first + indices[i], first + indices[i + 1], first + indices[i + 2]);
  }
  return true;
}

}  // namespace Platform::Render
