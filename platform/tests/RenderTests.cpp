// The backend-neutral drawing: the draw list's order, clips and digest,
// the camera's projection both ways, the tessellator's triangles (checked
// by their covered area and corners, worked out by hand), the glyph
// atlas's fallbacks and layout, the shelf packer and UTF-8 reading.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Camera2D.h"
#include "platform/render/DrawList.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/Renderer.h"
#include "platform/render/Tessellator.h"
#include "platform/render/Utf8.h"

using namespace Platform::Render;

namespace {

constexpr Color RED = Color::Rgb(255, 0, 0);
constexpr Color GREEN = Color::Rgb(0, 255, 0);

// Twice the signed area of the triangles of a batch, summed.
double TriangleArea(const Tessellator& t) {
  double area = 0;
  // Indices count from the batch's own first vertex, so FirstVertex has to be added to each before
  // it is used.
  for (const DrawBatch& b : t.Batches()) {
    for (uint32_t i = 0; i < b.IndexCount; i += 3) {
      const Vec2 p0 = t.Vertices()[b.FirstVertex + t.Indices()[b.FirstIndex + i]].position;
      const Vec2 p1 = t.Vertices()[b.FirstVertex + t.Indices()[b.FirstIndex + i + 1]].position;
      const Vec2 p2 = t.Vertices()[b.FirstVertex + t.Indices()[b.FirstIndex + i + 2]].position;
      // The absolute value makes winding irrelevant, and areas are summed without regard to
      // overlap: a spot covered by two triangles counts twice. Tests rely on that to notice
      // overlapping pieces.
      area += std::fabs(double((p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x))) / 2.0;
    }
  }
  return area;
}

// Glyphs of fixed size: 'A'..'Z' and '?' are 5 x 7 boxes with an advance
// of 6, a space advances 3; nothing else exists.
class FixedGlyphs final : public IGlyphRasterizer {
 public:
  bool Rasterize(uint32_t cp, GlyphBitmap& out) override {
    // Counts failed requests too, which lets a test see whether missing glyphs are asked for
    // again.
    ++Calls;
    if (cp == ' ') {
      // A space succeeds with an advance and no pixels, so it moves the pen without adding a quad.
      out.Advance = 3;
      return true;
    }
    if (!((cp >= 'A' && cp <= 'Z') || cp == '?')) return false;
    out.Width = 5;
    out.Height = 7;
    out.OffsetX = 0;
    out.OffsetY = 2;
    out.Advance = 6;
    // One byte per pixel, 5 x 7 = 35. The value 200 differs from full coverage, so it can be
    // recognised once it is in the atlas.
    out.Alpha.assign(35, 200);
    return true;
  }
  int Calls = 0;
};

class FixedFonts final : public IFontSource {
 public:
  // The atlas is given a reference to Glyphs, so Glyphs must stay declared before Atlas to be
  // constructed first and destroyed last.
  FixedFonts() : Atlas(64, 64, 10, 8, Glyphs) {}
  GlyphAtlas* FontAtlas(FontId font) override { return font == 1 ? &Atlas : nullptr; }
  TextureId FontTexture(FontId font) override { return font == 1 ? 7 : NO_TEXTURE; }
  FixedGlyphs Glyphs;
  GlyphAtlas Atlas;
};

TEST(DrawList, DrawsLayersInOrderAndKeepsTheOrderWithinALayer) {
  DrawList list;
  list.SetLayer(2);
  list.FillRect(Rect{0, 0, 1, 1}, RED);    // 0
  list.SetLayer(-1);
  list.FillRect(Rect{1, 0, 1, 1}, RED);    // 1
  list.SetLayer(2);
  list.FillRect(Rect{2, 0, 1, 1}, RED);    // 2
  list.SetLayer(0);
  list.FillRect(Rect{3, 0, 1, 1}, RED);    // 3
  list.SetLayer(-1);
  list.FillRect(Rect{4, 0, 1, 1}, RED);    // 4
  std::vector<uint32_t> order;
  list.DrawingOrder(order);
  // Commands are ordered by layer, and equal layers keep their insertion order: layer -1 gives 1
  // and 4, layer 0 gives 3, layer 2 gives 0 and 2.
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 3, 0, 2}));
}

TEST(DrawList, ClipsNestByIntersectionAndPopsRestoreTheOuterOne) {
  DrawList list;
  list.FillRect(Rect{0, 0, 1, 1}, RED);
  list.PushClip(Rect{10, 10, 100, 100});
  list.PushClip(Rect{50, 0, 100, 30});
  list.FillRect(Rect{0, 0, 1, 1}, RED);
  list.PopClip();
  list.FillRect(Rect{0, 0, 1, 1}, RED);
  list.PopClip();
  list.PopClip();  // one too many: nothing happens
  list.FillRect(Rect{0, 0, 1, 1}, RED);
  Rect clip;
  // ClipOf returns false for a command drawn without a clip. The last command checks the same
  // after the surplus pop, which must not have disturbed the stack.
  EXPECT_FALSE(list.ClipOf(list.Commands()[0], clip));
  ASSERT_TRUE(list.ClipOf(list.Commands()[1], clip));
  // The outer clip spans 10 to 110 both ways, the inner one 50 to 150 across and 0 to 30 down.
  // Their overlap is 50 to 110 by 10 to 30, hence a width of 60 and a height of 20.
  EXPECT_EQ(clip, (Rect{50, 10, 60, 20}));
  ASSERT_TRUE(list.ClipOf(list.Commands()[2], clip));
  EXPECT_EQ(clip, (Rect{10, 10, 100, 100}));
  EXPECT_FALSE(list.ClipOf(list.Commands()[3], clip));
}

TEST(DrawList, DigestAndEqualityFollowWhatIsDrawnNotWhereItIsStored) {
  auto build = [](DrawList& list, const std::string& name, float x) {
    list.Clear();
    // The points live in this function alone, so the list has to copy them; the comparisons below
    // read it after they are gone.
    const Vec2 points[] = {{0, 0}, {x, 0}, {0, 5}};
    list.FillPolygon(points, GREEN);
    list.Text(1, Vec2{3, 4}, name, RED, TextAlign::Center);
  };
  DrawList a, b;
  build(a, "hero", 5);
  // A list cleared after a longer frame stores the same at other offsets.
  b.Text(1, Vec2{}, "a much longer label than the other", RED);
  build(b, "hero", 5);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.Digest(), b.Digest());
  // The same length with one letter changed: comparing offsets and lengths without the characters
  // would miss it.
  build(b, "herO", 5);
  EXPECT_FALSE(a == b);
  EXPECT_NE(a.Digest(), b.Digest());
  build(b, "hero", 5.5f);
  EXPECT_NE(a.Digest(), b.Digest());
  EXPECT_EQ(a.TextOf(a.Commands()[1]), "hero");
}

TEST(Camera2D, ProjectsWithYUpAndPicksBack) {
  Camera2D camera;
  camera.SetViewport(200, 100);
  camera.SetBaseScale(10);
  camera.SetCenter(Vec2{5, -2});
  // One unit right and up of the centre: 10 px right of and above the middle.
  EXPECT_EQ(camera.WorldToScreen(Vec2{6, -1}), (Vec2{110, 40}));
  const Vec2 back = camera.ScreenToWorld(Vec2{110, 40});
  EXPECT_FLOAT_EQ(back.x, 6);
  EXPECT_FLOAT_EQ(back.y, -1);
  const Rect visible = camera.VisibleWorld();
  // The viewport shows 200 / 10 = 20 by 100 / 10 = 10 units around (5, -2), so the rectangle
  // starts at 5 - 10 = -5 and -2 - 5 = -7. Its origin is the corner with the smallest coordinates,
  // which with y up is the bottom left.
  EXPECT_FLOAT_EQ(visible.x, -5);
  EXPECT_FLOAT_EQ(visible.y, -7);
  EXPECT_FLOAT_EQ(visible.w, 20);
  EXPECT_FLOAT_EQ(visible.h, 10);
}

TEST(Camera2D, ZoomsAboutAPointPansWithADragAndFollows) {
  Camera2D camera;
  camera.SetViewport(200, 100);
  camera.SetBaseScale(10);
  const Vec2 cursor{150, 20};
  // Remembers the world point below the cursor; zooming about the cursor must leave that point on
  // the same pixel.
  const Vec2 under = camera.ScreenToWorld(cursor);
  camera.ZoomAt(cursor, 2.0f);
  EXPECT_FLOAT_EQ(camera.PixelsPerUnit(), 20);
  const Vec2 still = camera.WorldToScreen(under);
  EXPECT_NEAR(still.x, 150, 1e-4);
  EXPECT_NEAR(still.y, 20, 1e-4);
  camera.SetZoom(1000);
  EXPECT_EQ(camera.Zoom(), Camera2D::MAX_ZOOM);
  // Comparisons with NaN are false, so plain clamping would let it through and spoil every later
  // projection. The zoom must still read as the limit.
  camera.SetZoom(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(camera.Zoom(), Camera2D::MAX_ZOOM);

  Camera2D pan;
  pan.SetViewport(200, 100);
  pan.SetBaseScale(10);
  const Vec2 grabbed = pan.ScreenToWorld(Vec2{50, 50});
  // The drag is given in screen pixels, and the grabbed point moves with it: (50, 50) plus (30,
  // -20) is (80, 30).
  pan.Pan(Vec2{30, -20});
  const Vec2 now = pan.WorldToScreen(grabbed);
  EXPECT_NEAR(now.x, 80, 1e-4);
  EXPECT_NEAR(now.y, 30, 1e-4);

  // Without a rate the camera jumps straight to its target.
  pan.Follow(Vec2{4, 4});
  EXPECT_EQ(pan.Center(), (Vec2{4, 4}));
  // rate 1 over 1 s: half the way.
  pan.Follow(Vec2{8, 0}, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(pan.Center().x, 6);
  EXPECT_FLOAT_EQ(pan.Center().y, 2);
  // A target that is not finite must leave the centre where it was, since an infinite centre could
  // not be recovered by later smoothing.
  pan.Follow(Vec2{std::numeric_limits<float>::infinity(), 0});
  EXPECT_FLOAT_EQ(pan.Center().x, 6);
}

TEST(Tessellator, RectanglesAreTwoTrianglesOnTheirCorners) {
  DrawList list;
  list.FillRect(Rect{10, 20, 30, 40}, RED);
  Tessellator t;
  t.Build(list, nullptr, 100, 100);
  ASSERT_EQ(t.Batches().size(), 1u);
  EXPECT_EQ(t.Batches()[0].IndexCount, 6u);
  EXPECT_EQ(t.Vertices()[0].position, (Vec2{10, 20}));
  // Vertex 2 is the corner opposite vertex 0: 10 + 30 = 40 and 20 + 40 = 60. Sprite and text tests
  // rely on the same corner order.
  EXPECT_EQ(t.Vertices()[2].position, (Vec2{40, 60}));
  EXPECT_EQ(t.Vertices()[0].color, RED);
  EXPECT_DOUBLE_EQ(TriangleArea(t), 1200.0);
}

TEST(Tessellator, OutlinesStayInsideTheirRectangleAndCircleRingsHaveTheirWidth) {
  DrawList list;
  list.StrokeRect(Rect{0, 0, 10, 8}, 2, RED);
  Tessellator t;
  // The expected area is exact, and overlaps count twice, so the sides of the outline must meet at
  // the corners without covering each other.
  t.Build(list, nullptr, 100, 100);
  // 10 x 8 less the 6 x 4 inside.
  EXPECT_DOUBLE_EQ(TriangleArea(t), 80.0 - 24.0);
  // The area would be the same for an outline shifted sideways, so the vertices are checked
  // against the rectangle as well.
  for (const Vertex& v : t.Vertices()) {
    EXPECT_GE(v.position.x, 0);
    EXPECT_LE(v.position.x, 10);
  }
  list.Clear();
  list.StrokeCircle(Vec2{50, 50}, 20, 4, RED);
  t.Build(list, nullptr, 100, 100);
  // A ring from radius 18 to 22 of a polygon inscribed in the circle: a bit
  // less than pi * (22^2 - 18^2).
  const double ring = 3.14159265 * (22.0 * 22.0 - 18.0 * 18.0);
  EXPECT_LT(TriangleArea(t), ring);
  // An inscribed polygon of n sides covers sin(a) / a of its circle, with a = 2 pi / n. That is
  // 0.971 for 15 sides and 0.967 for 14, so this bound asks for at least 15 segments.
  EXPECT_GT(TriangleArea(t), ring * 0.97);
}

TEST(Tessellator, CircleSegmentsGrowWithTheRadius) {
  EXPECT_EQ(Tessellator::CircleSegments(0), 0);
  EXPECT_EQ(Tessellator::CircleSegments(1), 8);
  EXPECT_EQ(Tessellator::CircleSegments(10), 12);
  EXPECT_EQ(Tessellator::CircleSegments(100), 66);
  // The cap keeps a huge radius from asking for an enormous number of vertices.
  EXPECT_EQ(Tessellator::CircleSegments(1e9f), Tessellator::MAX_SEGMENTS);
  DrawList list;
  list.FillCircle(Vec2{50, 50}, 10, GREEN);
  Tessellator t;
  t.Build(list, nullptr, 100, 100);
  // The circle is a fan: one centre and 12 ring points make 13 vertices, and 12 triangles make 36
  // indices.
  EXPECT_EQ(t.Vertices().size(), 13u);
  EXPECT_EQ(t.Indices().size(), 36u);
  // The first ring point lies on the positive x axis.
  EXPECT_EQ(t.Vertices()[1].position, (Vec2{60, 50}));
}

TEST(Tessellator, ConcavePolygonsAreCutWithoutCoveringTheirNotch) {
  // An L: a 4 x 4 square less its upper right 2 x 2 quarter (area 12), in
  // both windings.
  const std::vector<Vec2> ell = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  // Both orders are needed. A plain fan from the first point happens to cover 12 in the forward
  // order, but reversed it starts at (0, 4) and its triangles add up to 2 + 2 + 4 + 8 = 16,
  // because one of them crosses the notch.
  for (bool reversed : {false, true}) {
    std::vector<Vec2> points = ell;
    if (reversed) std::reverse(points.begin(), points.end());
    DrawList list;
    list.FillPolygon(points, RED);
    Tessellator t;
    t.Build(list, nullptr, 100, 100);
    // Cutting a simple polygon of n corners gives n - 2 triangles: 6 corners, 4 triangles, 12
    // indices.
    EXPECT_EQ(t.Indices().size(), 12u) << reversed;
    EXPECT_DOUBLE_EQ(TriangleArea(t), 12.0) << reversed;
  }
}

TEST(Tessellator, PolylinesJoinWithMitresAndOpenOnesEndSquare) {
  // A right angle of width 2: each arm 10 long, the outer corner mitred.
  const Vec2 corner[] = {{0, 0}, {10, 0}, {10, 10}};
  DrawList list;
  // The last argument leaves the path open, so no strip runs from the last point back to the
  // first.
  list.StrokePolygon(corner, 2, RED, false);
  Tessellator t;
  t.Build(list, nullptr, 100, 100);
  // Two strips of 2 x 11 overlapping in the 1 x 1 square... as quads: the
  // first from x 0 to the mitre (11 on the outside, 9 inside): (11 + 9) / 2
  // * 2 = 20, the second the same.
  EXPECT_NEAR(TriangleArea(t), 40.0, 1e-4);
  bool outerCorner = false;
  for (const Vertex& v : t.Vertices()) {
    // Half the width is 1, so the outer edges x = 11 and y = -1 meet at (11, -1). The area alone
    // would not prove that the mitre reaches this point.
    outerCorner = outerCorner || (std::fabs(v.position.x - 11) < 1e-4f && std::fabs(v.position.y + 1) < 1e-4f);
  }
  EXPECT_TRUE(outerCorner);
}

TEST(Tessellator, LeavesOutWhatCannotBeDrawnAndWhatLiesOffScreen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  DrawList list;
  list.FillCircle(Vec2{nan, 0}, 5, RED);
  list.FillRect(Rect{0, 0, inf, 3}, RED);
  list.Line(Vec2{0, 0}, Vec2{1e30f, 0}, 2, RED);
  const Vec2 bad[] = {{0, 0}, {nan, 1}, {2, 2}};
  list.FillPolygon(bad, RED);
  list.Text(9, Vec2{1, 1}, "no such font", RED);
  const Vertex vertices[] = {{{0, 0}, RED, {}}, {{1, 0}, RED, {}}, {{0, 1}, RED, {}}};
  // Index 3 is one past the last of the three vertices, so the whole mesh must be refused before
  // the vertex is read.
  const uint32_t outOfRange[] = {0, 1, 3};
  list.Mesh(NO_TEXTURE, vertices, outOfRange);
  // Drawable, but off the screen or empty.
  list.FillRect(Rect{200, 200, 5, 5}, RED);
  list.FillCircle(Vec2{-50, 50}, 10, RED);
  list.FillCircle(Vec2{50, 50}, 0, RED);
  list.Line(Vec2{5, 5}, Vec2{5, 5}, 3, RED);
  Tessellator t;
  t.Build(list, nullptr, 100, 100);
  // The six commands up to the mesh are counted as dropped: bad numbers, an absurd length, an
  // unknown font and a bad index. The four after it are valid but show nothing, and they must not
  // raise the count.
  EXPECT_EQ(t.Dropped(), 6u);
  EXPECT_TRUE(t.Vertices().empty());
  EXPECT_TRUE(t.Batches().empty());
}

TEST(Tessellator, LeavesOutWhatLiesWhollyOutsideItsClipAndKeepsWhatTouchesIt) {
  // The clip covers pixels 20..59 both ways; an edge within CLIP_MARGIN of
  // it still counts as touching it.
  FixedFonts fonts;
  // Passed to the cases as an argument because they are plain function pointers, and a lambda that
  // captured it would not convert to one.
  const float m = float(Tessellator::CLIP_MARGIN);
  const Vertex inside[] = {{{50, 50}, RED, {}}, {{70, 50}, RED, {}}, {{50, 70}, RED, {}}};
  const Vertex below[] = {{{30, 70}, RED, {}}, {{40, 70}, RED, {}}, {{30, 80}, RED, {}}};
  const uint32_t triangle[] = {0, 1, 2};
  using Verts = std::span<const Vertex>;
  using Tris = std::span<const uint32_t>;
  struct Case {
    const char* what;
    bool kept;
    void (*add)(DrawList&, Verts, Verts, Tris, float);
  };
  // The clip ends at 20 + 40 = 60, so a left edge at 60 + margin is kept and one at 60.5 + margin
  // is not. For text the glyph boxes decide: they start 2 below the anchor and are 7 high, so a
  // line at 0 spans 2 to 9 and misses the clip, while one at 12 spans 14 to 21 and reaches past
  // 20.
  const Case cases[] = {
      {"a rectangle across the corner", true,
       [](DrawList& l, Verts, Verts, Tris, float) { l.FillRect(Rect{10, 10, 15, 15}, RED); }},
      {"a rectangle right of the clip", false,
       [](DrawList& l, Verts, Verts, Tris, float) { l.FillRect(Rect{70, 30, 5, 5}, RED); }},
      {"a rectangle within the margin", true,
       [](DrawList& l, Verts, Verts, Tris, float margin) { l.FillRect(Rect{60 + margin, 30, 5, 5}, RED); }},
      {"a rectangle just past the margin", false,
       [](DrawList& l, Verts, Verts, Tris, float margin) { l.FillRect(Rect{60.5f + margin, 30, 5, 5}, RED); }},
      {"a circle above the clip", false,
       [](DrawList& l, Verts, Verts, Tris, float) { l.FillCircle(Vec2{40, 5}, 5, RED); }},
      {"a mesh over the corner", true,
       [](DrawList& l, Verts in, Verts, Tris t, float) { l.Mesh(NO_TEXTURE, in, t); }},
      {"a mesh below the clip", false,
       [](DrawList& l, Verts, Verts out, Tris t, float) { l.Mesh(NO_TEXTURE, out, t); }},
      {"a sprite left of the clip", false,
       [](DrawList& l, Verts, Verts, Tris, float) { l.TexturedQuad(3, Rect{0, 30, 12, 12}, Rect{0, 0, 1, 1}); }},
      {"a text line above the clip", false,
       [](DrawList& l, Verts, Verts, Tris, float) { l.Text(1, Vec2{25, 0}, "AB", RED); }},
      {"a text line reaching into the clip", true,
       [](DrawList& l, Verts, Verts, Tris, float) { l.Text(1, Vec2{25, 12}, "AB", RED); }},
  };
  for (const Case& c : cases) {
    DrawList list;
    list.PushClip(Rect{20, 20, 40, 40});
    c.add(list, Verts(inside), Verts(below), Tris(triangle), m);
    list.PopClip();
    Tessellator t;
    t.Build(list, &fonts, 100, 100);
    EXPECT_EQ(!t.Indices().empty(), c.kept) << c.what;
    // Being left out for lying outside the clip is normal and must not be reported as a dropped
    // command.
    EXPECT_EQ(t.Dropped(), 0u) << c.what;
    // Without the clip everything here is on the screen.
    list.Clear();
    c.add(list, Verts(inside), Verts(below), Tris(triangle), m);
    t.Build(list, &fonts, 100, 100);
    EXPECT_FALSE(t.Indices().empty()) << c.what;
  }
}

TEST(Tessellator, BatchesChangeWithTextureAndClip) {
  DrawList list;
  list.FillRect(Rect{0, 0, 5, 5}, RED);
  // Same texture and clip as the rectangle before it, so both share one batch of 12 indices.
  list.FillRect(Rect{5, 0, 5, 5}, RED);
  list.TexturedQuad(3, Rect{0, 0, 4, 4}, Rect{0, 0, 0.5f, 0.5f});
  list.PushClip(Rect{1.4f, 2.6f, 10, 10});
  list.FillRect(Rect{0, 0, 5, 5}, RED);
  list.PopClip();
  Tessellator t;
  t.Build(list, nullptr, 100, 100);
  ASSERT_EQ(t.Batches().size(), 3u);
  EXPECT_EQ(t.Batches()[0].IndexCount, 12u);
  EXPECT_EQ(t.Batches()[1].Texture, 3u);
  EXPECT_EQ(t.Vertices()[t.Batches()[1].FirstVertex + 2].uv, (Vec2{0.5f, 0.5f}));
  EXPECT_TRUE(t.Batches()[2].Clipped);
  // The edges are rounded, not the size: 1.4 and 11.4 become 1 and 11, 2.6 and 12.6 become 3 and
  // 13, which keeps both sides at 10.
  EXPECT_EQ(t.Batches()[2].Clip, (IntRect{1, 3, 10, 10}));
  // Index ranges follow each other in one buffer: 12 for the two rectangles and 6 for the sprite
  // put the third batch at 18.
  EXPECT_EQ(t.Batches()[2].FirstIndex, 18u);
}

TEST(Tessellator, TextBecomesGlyphQuadsFromTheAtlasAtWholePixels) {
  FixedFonts fonts;
  DrawList list;
  // "AB C" is 6 + 6 + 3 + 6 = 21 wide; centred on 50.3 it starts at
  // 50.3 - 10.5 = 39.8, on pixel 40.
  list.Text(1, Vec2{50.3f, 10.2f}, "AB C", GREEN, TextAlign::Center);
  Tessellator t;
  t.Build(list, &fonts, 100, 100);
  ASSERT_EQ(t.Batches().size(), 1u);
  EXPECT_EQ(t.Batches()[0].Texture, 7u);
  // Three boxes (the space draws nothing).
  ASSERT_EQ(t.Vertices().size(), 12u);
  // The height 10.2 goes to pixel 10, and the glyph's own offset of 2 gives 12. The pen then
  // advances by 6 to 46 for the B, and by 6 + 3 more to 55 for the C, since the space still takes
  // up room.
  EXPECT_EQ(t.Vertices()[0].position, (Vec2{40, 12}));
  EXPECT_EQ(t.Vertices()[4].position, (Vec2{46, 12}));
  EXPECT_EQ(t.Vertices()[8].position, (Vec2{55, 12}));
  EXPECT_EQ(t.Vertices()[2].position, (Vec2{45, 19}));
  EXPECT_EQ(t.Vertices()[0].color, GREEN);
  // Right aligned, two lines: each ends at the anchor; the second one line
  // height lower.
  list.Clear();
  // The first line is 12 wide and starts at 30 - 12 = 18, the second is 6 wide and starts at 24.
  // The line height of 10 plus the offset of 2 puts the second line's box at 12.
  list.Text(1, Vec2{30, 0}, "AB\nC", GREEN, TextAlign::Right);
  t.Build(list, &fonts, 100, 100);
  ASSERT_EQ(t.Vertices().size(), 12u);
  EXPECT_EQ(t.Vertices()[0].position, (Vec2{18, 2}));
  EXPECT_EQ(t.Vertices()[8].position, (Vec2{24, 12}));
}

TEST(GlyphAtlas, MissingGlyphsDrawAsTheFallbackAndAreAskedForOnce) {
  FixedFonts fonts;
  GlyphAtlas& atlas = fonts.Atlas;
  const Glyph* a = atlas.Find('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Advance, 6);
  // No U+FFFD in this font: '?' stands in.
  const Glyph* missing = atlas.Find(0x416);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing, atlas.Find('?'));
  EXPECT_FALSE(atlas.Has(0x416));
  // Taken after each character has been asked for once. The lookups that follow must be answered
  // from memory, including the one whose glyph does not exist.
  const int calls = fonts.Glyphs.Calls;
  for (int i = 0; i < 5; ++i) atlas.Find(0x416);
  atlas.Find('A');
  EXPECT_EQ(fonts.Glyphs.Calls, calls);
  // Widest line, by advances.
  EXPECT_EQ(atlas.Measure("AB\nABC D"), 6 * 4 + 3);
  // The glyph's coverage is in the atlas as white with alpha.
  const uint8_t* px = atlas.Image().Pixels() + (size_t(a->Area.y) * size_t(atlas.Image().Width()) + size_t(a->Area.x)) * 4;
  // Pixels have four bytes, so px is the top left pixel of the glyph's box. Its alpha is the 200
  // the rasterizer produced.
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[3], 200);
}

TEST(GlyphAtlas, AFullAtlasDrawsNewGlyphsAsMissing) {
  FixedGlyphs glyphs;
  // Room for two 5 x 7 boxes side by side (with a pixel between) and no more.
  GlyphAtlas atlas(11, 7, 10, 8, glyphs);
  // The order matters: these two use up the 5 + 1 + 5 = 11 pixels of width. Asking for 'B' first
  // would take one of the places.
  EXPECT_TRUE(atlas.Has('A'));
  EXPECT_TRUE(atlas.Has('?'));
  EXPECT_FALSE(atlas.Has('B'));
  EXPECT_EQ(atlas.Find('B'), atlas.Find('?'));
}

TEST(ShelfPacker, PlacesRectanglesApartAndRefusesWhatDoesNotFit) {
  ShelfPacker packer(32, 32, 1);
  std::vector<IntRect> placed;
  // All twelve can fit: four across take 4 x 7 + 3 = 31 pixels, and three rows of at most 7 take 3
  // x 7 + 2 = 23, gaps included.
  for (int i = 0; i < 12; ++i) {
    auto place = packer.Place(7, 5 + i % 3);
    ASSERT_TRUE(place.has_value()) << i;
    placed.push_back(*place);
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_LE(placed[i].x + placed[i].w, 32);
    EXPECT_LE(placed[i].y + placed[i].h, 32);
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const IntRect a = placed[i], b = placed[j];
      // Two boxes are apart when a free pixel separates them on at least one axis. A box at x 0 of
      // width 7 allows a neighbour from x 8 on. Without the gap, filtering could blend one glyph
      // into the next.
      const bool apart = a.x + a.w + 1 <= b.x || b.x + b.w + 1 <= a.x || a.y + a.h + 1 <= b.y || b.y + b.h + 1 <= a.y;
      EXPECT_TRUE(apart) << i << " " << j;
    }
  }
  EXPECT_FALSE(packer.Place(33, 1).has_value());
  EXPECT_FALSE(packer.Place(-1, 1).has_value());
}

TEST(Utf8, BadBytesReadAsReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codePoints;
  };
  // Bad input is not replaced byte for byte. 0xC0 cannot start a sequence and is taken alone,
  // leaving 0xAF as a second error, while 0xE0 has a valid length and its three bytes count as one
  // error. An ASCII byte that cuts a sequence short is kept.
  const Case cases[] = {
      {"Az", {'A', 'z'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80", {REPLACEMENT_CHARACTER}},                      // stray continuation
      {"\xC0\xAF", {REPLACEMENT_CHARACTER, REPLACEMENT_CHARACTER}},  // overlong lead, then a stray byte
      {"\xE0\x80\xAF", {REPLACEMENT_CHARACTER}},              // overlong three-byte form
      {"\xED\xA0\x80", {REPLACEMENT_CHARACTER}},              // a surrogate
      {"\xF4\x90\x80\x80", {REPLACEMENT_CHARACTER}},          // above U+10FFFF
      {"\xE2\x82", {REPLACEMENT_CHARACTER}},                  // cut at the end
      {"\xE2(", {REPLACEMENT_CHARACTER, '('}},                // cut by an ASCII byte
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> read;
    // The loop has no step of its own: NextCodePoint moves i forward, and it must consume at least
    // one byte even on bad input or the loop would not end.
    for (size_t i = 0; i < c.bytes.size();) read.push_back(NextCodePoint(c.bytes, i));
    EXPECT_EQ(read, c.codePoints) << c.bytes.size();
  }
}

TEST(HeadlessRenderer, RecordsEachFrameAndGivesFontsFixedMetrics) {
  HeadlessRenderer renderer(640, 360, 2);
  std::string error;
  EXPECT_EQ(renderer.LoadFont("/nonexistent/font.ttf", 14, error), NO_FONT);
  // The message has to contain the path, so that a failed load can be traced to its file.
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  DrawList list;
  for (int i = 0; i < 3; ++i) {
    list.Clear();
    list.FillRect(Rect{float(i), 0, 1, 1}, RED);
    renderer.Render(list, BLACK);
  }
  EXPECT_EQ(renderer.FrameCount(), 3);
  // The last constructor argument limits how many frames are kept, while FrameCount goes on
  // counting all of them.
  ASSERT_EQ(renderer.Frames().size(), 2u);
  // Frame 0 has been discarded and the oldest remaining one comes first. Each frame needs its own
  // copy of the list, because the loop clears and refills the same one.
  EXPECT_EQ(renderer.Frames()[0].List.Commands()[0].A.x, 1.0f);
  EXPECT_EQ(renderer.Frames()[1].List.Commands()[0].A.x, 2.0f);
  const uint8_t pixels[4] = {1, 2, 3, 4};
  const TextureId texture = renderer.CreateTexture(1, 1, pixels, error);
  EXPECT_NE(texture, NO_TEXTURE);
  // The region is 2 pixels wide on a 1 x 1 texture, and the array holds a single pixel, so the
  // size must be checked before any pixel is read.
  EXPECT_FALSE(renderer.UpdateTexture(texture, IntRect{0, 0, 2, 1}, pixels, 8));
  EXPECT_TRUE(renderer.UpdateTexture(texture, IntRect{0, 0, 1, 1}, pixels, 4));
}

}  // namespace
