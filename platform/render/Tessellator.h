#pragma once

// Turns a draw list into triangles: one vertex and index stream and the
// batches a backend hands to its triangle call, each batch one texture
// (or none) and one clip rectangle. Commands go in drawing order (by layer,
// then as added). Circles get a segment count that grows with their radius
// in pixels; polygons are cut into triangles by ear clipping (any simple
// polygon, either winding); outlines of polygons join their segments with
// mitres (limited to twice the width); text runs become one quad per glyph
// from the font's atlas, the pen starting on a whole pixel.
//
// A command that cannot be drawn is left out and counted: coordinates that
// are not finite or lie beyond +-2^20 pixels, a font or texture the backend
// does not know. Commands wholly outside the viewport or their clip
// rectangle (by more than CLIP_MARGIN pixels) are left out too.
// The buffers keep their capacity between frames.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/GlyphAtlas.h"

namespace Platform::Render {

struct DrawBatch {
  TextureId Texture = NO_TEXTURE;
  // No texture and every vertex fully opaque: nothing to blend.
  bool Opaque = false;
  bool Clipped = false;
  IntRect Clip;
  uint32_t FirstVertex = 0;
  uint32_t VertexCount = 0;
  // Indices relative to FirstVertex.
  uint32_t FirstIndex = 0;
  uint32_t IndexCount = 0;
};

// What the tessellator needs of a backend's fonts.
class IFontSource {
 public:
  virtual ~IFontSource() = default;
  // The atlas of a font, null for an unknown one.
  virtual GlyphAtlas* FontAtlas(FontId font) = 0;
  virtual TextureId FontTexture(FontId font) = 0;
};

class Tessellator {
 public:
  static constexpr float MAX_COORDINATE = 1048576.0f;
  static constexpr int32_t MAX_SEGMENTS = 96;
  static constexpr int32_t CLIP_MARGIN = 2;

  // Segments of a circle of `radius` pixels.
  static int32_t CircleSegments(float radius);
  // The unit circle's points for `segments` (cos, sin), counter-clockwise on
  // screen from the positive x axis; the same table every caller gets.
  std::span<const Vec2> UnitCircle(int32_t segments);

  // `fonts` may be null (text is then left out).
  void Build(const DrawList& list, IFontSource* fonts, float viewportWidth, float viewportHeight);

  std::span<const Vertex> Vertices() const { return mVertices; }
  std::span<const uint32_t> Indices() const { return mIndices; }
  std::span<const DrawBatch> Batches() const { return mBatches; }
  // Commands of the last Build left out as undrawable.
  uint32_t Dropped() const { return mDropped; }

 private:
  void Begin(TextureId texture, bool opaque, const DrawList& list, const DrawCommand& command);
  uint32_t AddVertex(Vec2 p, Color c, Vec2 uv = Vec2{});
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  void Quad(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Color color);
  void TexturedQuad(Rect dest, Rect uv, Color color);

  bool Visible(float left, float top, float right, float bottom) const;
  void FillCircle(const DrawCommand& c);
  void StrokeCircle(const DrawCommand& c);
  void FillRect(Rect r, Color color);
  void StrokeRect(const DrawCommand& c);
  void Line(Vec2 a, Vec2 b, float width, Color color);
  void FillPolygon(std::span<const Vec2> points, Color color);
  void StrokePolygon(std::span<const Vec2> points, float width, Color color, bool closed);
  bool Text(const DrawList& list, const DrawCommand& c, IFontSource* fonts);
  bool Mesh(const DrawList& list, const DrawCommand& c);

  std::vector<Vertex> mVertices;
  std::vector<uint32_t> mIndices;
  std::vector<DrawBatch> mBatches;
  std::vector<uint32_t> mOrder;
  std::vector<Vec2> mScratch;
  std::vector<Vec2> mOffsets;
  std::vector<uint32_t> mRing;
  std::vector<std::vector<Vec2>> mCircles;
  float mViewportWidth = 0.0f;
  float mViewportHeight = 0.0f;
  // The viewport, cut to the current command's clip and its margin.
  float mCullLeft = 0.0f;
  float mCullTop = 0.0f;
  float mCullRight = 0.0f;
  float mCullBottom = 0.0f;
  uint32_t mDropped = 0;
};

}  // namespace Platform::Render
