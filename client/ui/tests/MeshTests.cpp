#include <gtest/gtest.h>

#include <cmath>

#include "client/ui/framework/UIMeshes.h"

using namespace Client::UI;

TEST(UICircle, SegmentAndVertexCounts) {
  struct Case {
    float fillAmount;
    bool fill;
    int32_t segments;
    size_t vertices;
    size_t triangles;
  };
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
  EXPECT_EQ(vh.vertices.size(), 8u);
  EXPECT_EQ(vh.indices.size() / 3, 10u);
  for (size_t i = 4; i < 8; ++i) EXPECT_EQ(vh.vertices[i].color.a, 0);
  UIArvQuad left;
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
  g.colors = {Color{255, 0, 0, 255}, Color{0, 255, 0, 255}};
  g.Modify(vh);
  EXPECT_EQ(vh.vertices[0].color, (Color{255, 0, 0, 255}));
  EXPECT_EQ(vh.vertices[1].color, (Color{0, 255, 0, 255}));
  EXPECT_EQ(vh.vertices[2].color, Platform::Render::WHITE);
  EXPECT_EQ(Multiply(Color{255, 128, 255, 255}, Color{128, 255, 255, 255}), (Color{128, 128, 255, 255}));
}
