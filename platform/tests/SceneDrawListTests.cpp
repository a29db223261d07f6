#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/scene/SceneDrawList.h"

using namespace Platform::Scene;

namespace {
std::vector<std::string> Assets(const std::vector<DrawItem>& list) {
  std::vector<std::string> out;
  for (const DrawItem& d : list) out.push_back(d.renderer->asset);
  return out;
}
}  // namespace

TEST(SceneDrawList, BackToFrontBySortingOrderThenDepthThenTreeOrder) {
  SceneNode root("root");
  SceneNode& a = root.AddChild("a");
  SceneNode& a1 = a.AddChild("a1");
  SceneNode& b = root.AddChild("b");
  SceneNode& far = root.AddChild("far");
  far.localPosition = Vector3(0, 0, 10);
  SceneNode& odd = root.AddChild("odd");
  odd.localPosition = Vector3(0, 0, std::numeric_limits<float>::quiet_NaN());
  SceneRenderers r;
  // Added out of drawing order on purpose.
  r.Add(b).asset = "b";
  r.Add(a1).asset = "a1";
  r.Add(a).asset = "a";
  r.Add(far).asset = "far";
  SceneRenderer& top = r.Add(root);
  top.asset = "top";
  top.sortingOrder = 5;
  SceneRenderer& under = r.Add(b);
  under.asset = "under";
  under.sortingOrder = -1;
  r.Add(a).asset = "a-second";
  r.Add(odd).asset = "odd";
  std::vector<DrawItem> list;
  r.CollectDrawList(list);
  // -1 first; at order 0 the far one, then the tree walk (the NaN depth
  // counting as 0); 5 last. Two renderers of one node keep their order.
  EXPECT_EQ(Assets(list), (std::vector<std::string>{"under", "far", "a", "a-second", "a1", "b", "odd", "top"}));
  EXPECT_EQ(list[1].position.z, 10.0f);
}

TEST(SceneDrawList, InactiveNodesDisabledRenderersColoursAndReuse) {
  SceneNode root("root");
  SceneNode& a = root.AddChild("a");
  SceneNode& a1 = a.AddChild("a1");
  a1.localPosition = Vector3(2, 3, 0);
  a.localScale = Vector3(-1, 1, 1);
  SceneRenderers r;
  SceneRenderer& shape = r.Add(a1);
  shape.kind = SceneRenderer::Kind::Shape;
  shape.asset = "hero/body";
  shape.color = Color{100, 200, 50, 128};
  shape.SetColor(SceneRenderer::COLOR_ADD, Color{100, 100, 0, 255});
  SceneRenderer& off = r.Add(root);
  off.asset = "off";
  off.enabled = false;
  std::vector<DrawItem> list;
  r.CollectDrawList(list);
  ASSERT_EQ(list.size(), 1u);
  // Mirrored by its parent; the added colour capped, the alpha its own.
  EXPECT_EQ(list[0].position.x, -2.0f);
  EXPECT_EQ(list[0].scale.x, -1.0f);
  EXPECT_EQ(list[0].color, (Color{200, 255, 50, 128}));
  EXPECT_EQ(list[0].node, &a1);
  // Another "_ColorAdd" replaces the first; one without it adds nothing.
  shape.SetColor(SceneRenderer::COLOR_ADD, Color{0, 0, 10, 0});
  EXPECT_EQ(shape.GetColor("_Other"), (Color{0, 0, 0, 0}));
  r.CollectDrawList(list);
  EXPECT_EQ(list[0].color, (Color{100, 200, 60, 128}));
  // An inactive parent hides its children; the list's storage is reused.
  const DrawItem* storage = list.data();
  a.SetActive(false);
  r.CollectDrawList(list);
  EXPECT_TRUE(list.empty());
  a.SetActive(true);
  r.CollectDrawList(list);
  EXPECT_EQ(list.data(), storage);
  r.RemoveAll(a1);
  EXPECT_EQ(r.Count(), 1u);
  r.CollectDrawList(list);
  EXPECT_TRUE(list.empty());
}
