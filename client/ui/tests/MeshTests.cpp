/*
 * Builds shapes, meshes and textures from small hand-made inputs and compares the vertices,
 * triangles and colours that come out with numbers worked out by hand. The shape tests call Build
 * directly on a frame and a VertexHelper, which holds only the latest result, so one helper serves
 * several builds in a row. One test goes the longer way, through a window on the UI rig and
 * UICanvas::Draw, to see the same geometry in screen coordinates. The two writers at the end
 * gather changes first and pass them on at Apply, so their tests count uploads and batches as well
 * as contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/UICanvas.h"
#include "client/ui/framework/UIElement.h"
#include "client/ui/framework/UIMeshes.h"
#include "client/ui/tests/UiTestWindows.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;

TEST(UICircle, SegmentAndVertexCounts) {
  struct Case {
    float fillAmount;
    bool fill;
    int32_t segments;
    size_t vertices;
    size_t triangles;
  };
  // A filled circle takes 3 vertices and 1 triangle a segment, a ring 4 and 2: 16 segments give 48
  // and 16, or 64 and 32. A fill of 0.3 covers 4.8 segments and draws 5; 0.25 is exactly 4
  // segments, yet also draws 5. Fewer than 3 segments, or an empty fill, draw nothing.
  const Case cases[] = {
      {1.0f, true, 16, 48, 16}, {1.0f, false, 16, 64, 32}, {0.3f, true, 16, 15, 5},
      {0.25f, true, 16, 15, 5}, {0.0f, true, 16, 0, 0},    {1.0f, true, 2, 0, 0},
      {1.0f, true, 3, 9, 3},
  };
  for (const Case& c : cases) {
    UICircle circle;
    circle.SetFillAmount(c.fillAmount);
    circle.fill = c.fill;
    circle.segments = c.segments;
    VertexHelper vh;
    circle.Build(GraphicFrame{}, vh);
    EXPECT_EQ(vh.vertices.size(), c.vertices) << c.fillAmount << " " << c.segments;
    EXPECT_EQ(vh.indices.size() / 3, c.triangles) << c.fillAmount << " " << c.segments;
  }
}

TEST(UICircle, PartialFillEndsAtItsAngleAndAlphaZeroDrawsNothing) {
  UICircle circle;
  circle.SetFillAmount(0.3f);
  VertexHelper vh;
  GraphicFrame f;
  f.size = Vec2{200.0f, 200.0f};
  circle.Build(f, vh);
  // The second vertex from the end is the outer point where the last slice stops. The sweep starts
  // at (-100, 0), and 0.3 of a turn is 108 degrees, so the point is about (30.9, -95.1): the last
  // slice is cut at the fill's angle, not at the next whole segment.
  const Vertex& last = vh.vertices[vh.vertices.size() - 2];
  const float a = 0.3f * 2.0f * 3.14159265f;
  EXPECT_NEAR(last.position.x, -100.0f * std::cos(a), 1e-3f);
  EXPECT_NEAR(last.position.y, -100.0f * std::sin(a), 1e-3f);
  f.color = f.color.WithAlpha(0);
  circle.Build(f, vh);
  EXPECT_TRUE(vh.vertices.empty());
}

TEST(UIArvQuad, SoftBorderCounts) {
  UIArvQuad all;
  VertexHelper vh;
  all.Build(GraphicFrame{}, vh);
  // Four inner corners and four outer ones; the inner rectangle takes 2 triangles and each of the
  // four soft sides 2 more, 10 in all. The outer corners have alpha 0, so the colour fades out
  // across the border.
  EXPECT_EQ(vh.vertices.size(), 8u);
  EXPECT_EQ(vh.indices.size() / 3, 10u);
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(vh.vertices[i].color.a, 0);
  UIArvQuad left;
  // With one side left, only two outer corners are added: 4 + 2 vertices and 2 + 2 triangles.
  // Vertex 4 belongs to corner 0 and vertex 5 to corner 1.
  left.showRight = left.showTop = left.showBottom = false;
  left.Build(GraphicFrame{}, vh);
  EXPECT_EQ(vh.vertices.size(), 6u);
  EXPECT_EQ(vh.indices.size() / 3, 4u);
  // Pushed left along the bottom and top edges.
  EXPECT_FLOAT_EQ(vh.vertices[4].position.x, vh.vertices[0].position.x - 1.0f);
  EXPECT_FLOAT_EQ(vh.vertices[4].position.y, vh.vertices[0].position.y);
  EXPECT_FLOAT_EQ(vh.vertices[5].position.x, vh.vertices[1].position.x - 1.0f);
}

TEST(UIGradientArray, TintsTheCornersInOrder) {
  UIArvQuad quad;
  quad.paddingSize = 0.0f;
  VertexHelper vh;
  quad.Build(GraphicFrame{}, vh);
  UIGradientArray g;
  // Two colours for four corners: colours go to vertices by index, and a corner past the end of
  // the list keeps the colour it had.
  g.colors = {Color{255, 0, 0, 255}, Color{0, 255, 0, 255}};
  g.Modify(vh);
  EXPECT_EQ(vh.vertices[0].color, (Color{255, 0, 0, 255}));
  EXPECT_EQ(vh.vertices[1].color, (Color{0, 255, 0, 255}));
  EXPECT_EQ(vh.vertices[2].color, Platform::Render::WHITE);
  EXPECT_EQ(Multiply(Color{255, 128, 255, 255}, Color{128, 255, 255, 255}), (Color{128, 128, 255, 255}));
}

// A mesh of -0.5..0.5 in a 200 x 100 rectangle per mode, around the
// centre pivot and from the lower left one; texture coordinates projected over the
// sprite rectangle; a broken mesh draws nothing.
TEST(UIMesh, FitsTheRectangleAsItsModeSays) {
  const std::vector<Vec2> square = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  const std::vector<uint32_t> tris = {0, 1, 2, 2, 3, 0};
  struct Case {
    UIMesh::AspectRatioMode mode;
    Vec2 half;  // half the drawn size
  };
  using A = UIMesh::AspectRatioMode;
  // Half the drawn size is 0.5 times the scale. Default scales each axis by its own side, 200 and
  // 100; UseWidth scales both by 200, so the mesh is taller than its rectangle; UseHeight scales
  // both by 100. PreserveAspect keeps the square inside the rectangle, which here also means 100.
  for (const Case c : {Case{A::Default, {100.0f, 50.0f}}, Case{A::UseWidth, {100.0f, 100.0f}},
                       Case{A::UseHeight, {50.0f, 50.0f}}, Case{A::PreserveAspect, {50.0f, 50.0f}}}) {
    UIMesh m;
    m.aspectRatioMode = c.mode;
    GraphicFrame f;
    f.size = Vec2{200.0f, 100.0f};
    VertexHelper vh;
    m.Build(square, tris, f, vh);
    ASSERT_EQ(vh.vertices.size(), 4u);
    EXPECT_EQ(vh.indices, tris);
    EXPECT_EQ(vh.vertices[0].position, (Vec2{-c.half.x, -c.half.y})) << static_cast<int>(c.mode);
    EXPECT_EQ(vh.vertices[2].position, (Vec2{c.half.x, c.half.y})) << static_cast<int>(c.mode);
    // From the lower left pivot the mesh starts at the pivot.
    f.pivot = Vec2{0.0f, 0.0f};
    m.Build(square, tris, f, vh);
    EXPECT_EQ(vh.vertices[0].position, (Vec2{0.0f, 0.0f})) << static_cast<int>(c.mode);
    EXPECT_EQ(vh.vertices[2].position, (Vec2{2.0f * c.half.x, 2.0f * c.half.y})) << static_cast<int>(c.mode);
  }
  UIMesh plane;
  plane.planeProjectUV = true;
  GraphicFrame f;
  // The four values act as two corners, (0.2, 0.4) and (0.6, 0.8), not as a corner and a size: the
  // opposite vertex gets 0.6 and 0.8, not the sums 0.8 and 1.2.
  f.uv = Rect{0.2f, 0.4f, 0.6f, 0.8f};
  f.color = Color{10, 20, 30, 255};
  VertexHelper vh;
  plane.Build(square, tris, f, vh);
  EXPECT_EQ(vh.vertices[0].uv, (Vec2{0.2f, 0.4f}));
  EXPECT_EQ(vh.vertices[2].uv, (Vec2{0.6f, 0.8f}));
  EXPECT_EQ(vh.vertices[1].color, f.color);
  UIMesh flat;
  flat.Build(square, tris, f, vh);
  EXPECT_EQ(vh.vertices[2].uv, (Vec2{0.2f, 0.4f})) << "no texture coordinates of its own: the rectangle's corner";

  // Two ways to be broken: a coordinate that is not a number, and below an index of 7 into four
  // vertices. Either one drops the whole mesh, not just the bad triangle.
  const std::vector<Vec2> broken = {{0.0f, 0.0f}, {std::nanf(""), 0.0f}, {1.0f, 1.0f}};
  const std::vector<uint32_t> fan = {0, 1, 2};
  const std::vector<uint32_t> past = {0, 1, 7};
  flat.Build(broken, fan, f, vh);
  EXPECT_TRUE(vh.vertices.empty());
  flat.Build(square, past, f, vh);
  EXPECT_TRUE(vh.vertices.empty());
}

// A multiplied image shows its colour times the base colour; a mesh element
// draws its triangles in its colour.
TEST(UIMesh, MultipliedImagesAndMeshElementsAsDrawn) {
  UIElement e("e");
  e.color = Color{255, 128, 255, 255};
  e.baseColor = Color{128, 255, 255, 255};
  EXPECT_EQ(e.DrawnColor(), (Color{128, 128, 255, 255}));
  e.baseColor = Platform::Render::WHITE;
  EXPECT_EQ(e.DrawnColor(), e.color);

  Testing::Ui::UiRig::Options o;
  o.windows = [](ArvWindowSettings& s) { UiTest::AddPlain(s, 900, "Plain", false); };
  Testing::Ui::UiRig rig(o);
  ArvBaseWindow* w = rig.Manager().Open(900);
  ASSERT_NE(w, nullptr);
  // The element only points at this asset. Being declared after the rig, the asset is destroyed
  // before it.
  UIMeshAsset asset("m");
  asset.vertices = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  asset.indices = {0, 1, 2, 2, 3, 0};
  UIElement& m = w->root().AddChild("mesh");
  m.SetFixed(Vec2{0.5f, 0.5f}, Vec2{200.0f, 100.0f});
  m.hasMesh = true;
  m.mesh = &asset;
  m.color = Color{0, 0, 255, 255};
  m.meshGraphic.aspectRatioMode = UIMesh::AspectRatioMode::PreserveAspect;
  UIElement& tinted = w->root().AddChild("tinted");
  tinted.hasImage = true;
  tinted.color = Color{255, 128, 255, 255};
  tinted.baseColor = Color{128, 255, 255, 255};
  rig.Run(0.2f);
  EXPECT_EQ(rig.ColorOf("Plain/tinted"), (Color{128, 128, 255, 255}));
  Platform::Render::DrawList drawn;
  UICanvas::Draw(rig.Manager(), drawn, Platform::Render::NO_FONT);
  int32_t meshes = 0;
  for (const auto& c : drawn.Commands()) {
    // The tinted image arrives as a filled rectangle whose paint is already the product of its two
    // colours, so it is counted by that colour.
    if (c.Kind == Platform::Render::CommandKind::FillRect && c.Paint == (Color{128, 128, 255, 255})) ++meshes;
    if (c.Kind != Platform::Render::CommandKind::Mesh) continue;
    ++meshes;
    ASSERT_EQ(c.IndexCount, 6u);
    const auto v = drawn.VerticesOf(c);
    // A 100 x 100 square around the screen's centre (1920 x 1080 at scale 1).
    EXPECT_EQ(v[0].position, (Vec2{910.0f, 590.0f}));
    // The centre is (960, 540) and half the side is 50. Screen y grows downwards while mesh y
    // grows upwards, so the mesh's lower left vertex lands at y 590 and its upper right one at
    // 490.
    EXPECT_EQ(v[2].position, (Vec2{1010.0f, 490.0f}));
    EXPECT_EQ(v[0].color, (Color{0, 0, 255, 255}));
  }
  EXPECT_EQ(meshes, 2) << "the mesh and the multiplied image";
  // Clears the pointer while the asset still exists, so the window does not keep a dangling one
  // when the rig is torn down.
  m.mesh = nullptr;
}

// The data view's quads: four corners a quad at its row and type, two
// triangles, uploaded once per change, never more quads than rows.
TEST(MeshWriter, QuadsAtTheirRowAndTypeUploadedOncePerChange) {
  MeshWriter::Mesh mesh;
  MeshWriter w(mesh, 4);
  w.Append(2, 1);
  w.Apply();
  ASSERT_EQ(mesh.vertices.size(), 8u);
  const float pi = 3.14159265358979f;
  // Row 0 sits at (0 + 0.5) / 4 = 0.125 and type 1 at (1 + 0.5) / 4 = 0.375. The corners of a quad
  // share both values and differ in the first, an angle.
  EXPECT_EQ(mesh.vertices[0], (MeshWriter::Point{5.0f * pi / 4.0f, 0.125f, 0.375f}));
  EXPECT_EQ(mesh.vertices[3], (MeshWriter::Point{pi / 4.0f, 0.125f, 0.375f}));
  EXPECT_EQ(mesh.vertices[4].y, 0.375f);
  // The second quad repeats the first one's pattern with 4 added to each index.
  EXPECT_EQ(mesh.triangles, (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  EXPECT_EQ(mesh.uploads, 1);
  w.Apply();
  EXPECT_EQ(mesh.uploads, 1) << "nothing changed";
  // Asks for 5 more with 2 of the 4 rows used: only 2 are added, giving 16 vertices.
  w.Append(5, 0);
  w.Apply();
  EXPECT_EQ(w.QuadCount(), 4u);
  EXPECT_EQ(mesh.vertices.size(), 16u);
  EXPECT_EQ(mesh.uploads, 2);
}

// Writes land per channel as the mask said when they were made; a mask
// change within 0.1 is no change and does not end the batch.
TEST(TextureWriter, WritesBlendByTheMaskOfTheirBatch) {
  TextureWriter::RenderTexture texture(4, 2);
  for (auto& t : texture.texels) t = {0.5f, 0.5f, 0.5f, 0.5f};
  TextureWriter writer(texture);
  EXPECT_FALSE(writer.InWriteMode());
  writer.Apply();  // nothing written: nothing drawn
  EXPECT_EQ(writer.Batches(), 0);

  writer.SetWriteMask({1.0f, 0.0f, 0.0f, 0.0f});
  // Under the red mask only the first channel of this texel will change, though the write carries
  // 1 in all four.
  writer.Write(1, 0, {1.0f, 1.0f, 1.0f, 1.0f});
  writer.Write(9, 0, {1.0f, 1.0f, 1.0f, 1.0f});   // outside: not drawn
  writer.Write(0, -1, {1.0f, 1.0f, 1.0f, 1.0f});  // outside
  EXPECT_TRUE(writer.InWriteMode());
  writer.SetWriteMask({1.05f, 0.0f, 0.0f, 0.0f});  // 0.05 away: ignored
  EXPECT_EQ(writer.Batches(), 0);
  EXPECT_EQ(writer.WriteMask()[0], 1.0f);
  writer.SetWriteMask({0.0f, 1.0f, 0.0f, 0.0f});  // ends the red batch
  EXPECT_EQ(writer.Batches(), 1);
  writer.Write(1, 0, {0.0f, 0.25f, 0.0f, 0.0f});
  writer.Write(3, 1, {0.0f, 0.75f, 0.0f, 0.0f});
  writer.Apply();
  EXPECT_FALSE(writer.InWriteMode());
  EXPECT_EQ(writer.Batches(), 2);
  // Two batches were drawn but the texture was restored once: that happens per run of writes ended
  // by Apply, not per batch.
  EXPECT_EQ(texture.restores, 1);

  using T = TextureWriter::Texel;
  // Red comes from the first batch and green from the second, so the later write left the earlier
  // channel alone. Texels lie row by row, four to a row, so (3, 1) is at 4 + 3.
  EXPECT_EQ(texture.texels[1], (T{1.0f, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(texture.texels[4 + 3], (T{0.5f, 0.75f, 0.5f, 0.5f}));
  EXPECT_EQ(texture.texels[0], (T{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(texture.texels[4], (T{0.5f, 0.5f, 0.5f, 0.5f}));

  // The green mask outlives Apply, so this write of zeros clears only green.
  writer.Write(0, 0, {0.0f, 0.0f, 0.0f, 0.0f});  // a new write run announces again
  writer.Apply();
  EXPECT_EQ(texture.restores, 2);
  EXPECT_EQ(texture.texels[0], (T{0.5f, 0.0f, 0.5f, 0.5f}));
}
