/*
 * Checks the visibility of bounding spheres at two levels. The first test asks for single spheres
 * whether a camera sees them, with cases just inside and just outside the planes of its view. The
 * second keeps several spheres in a set and moves the camera: each Update compares with the state
 * of the one before and passes only the differences to the callback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/scene/VisibilitySpheres.h"

using namespace Platform::Scene;

// A camera at z = -10 looking along +z over a square screen, near 1, far
// 100; orthographic half size 5, or 90 degrees (the sides at 45 degrees).
TEST(VisibilitySpheres, SpheresInsideOrTouchingTheViewAreSeen) {
  SceneNode node("camera");
  node.localPosition = Vector3(0, 0, -10);
  SceneCamera cam(node);
  // Equal width and height make the side limits the same as the vertical ones, so the orthographic
  // half size of 5 also holds along x.
  cam.pixelWidth = 100;
  cam.pixelHeight = 100;
  cam.nearClipPlane = 1.0f;
  cam.farClipPlane = 100.0f;
  struct Case {
    const char* what;
    bool ortho;
    BoundingSphere sphere;
    bool seen;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With the right side at x = 5, a sphere of radius 1 at 6.5 reaches only to 5.5, while one at 6
  // just touches and counts as seen. The near plane lies at z = -9 and the far one at z = 90. In
  // perspective, 11.4 is 1.4 / sqrt(2) = 0.99 outside the side, within the radius; 30 is 14.14
  // outside, within a radius of 15.
  const Case cases[] = {
      {"ortho centre", true, {{0, 0, 0}, 1}, true},
      {"ortho just outside the right side", true, {{6.5f, 0, 0}, 1}, false},
      {"ortho touching the right side", true, {{6, 0, 0}, 1}, true},
      {"ortho behind the near plane", true, {{0, 0, -12}, 1}, false},
      {"ortho reaching over the near plane", true, {{0, 0, -10}, 1.5f}, true},
      {"ortho beyond the far plane", true, {{0, 0, 92}, 1}, false},
      // At depth 10 the side is at x = 10; a sphere at 11.5 lies
      // 1.5 / sqrt(2) = 1.06 outside it.
      {"perspective just outside", false, {{11.5f, 0, 0}, 1}, false},
      {"perspective touching", false, {{11.4f, 0, 0}, 1}, true},
      {"perspective far out but wide", false, {{30, 0, 0}, 15}, true},
      {"no position", false, {{nan, 0, 0}, 1}, false},
  };
  for (const Case& c : cases) {
    cam.orthographic = c.ortho;
    cam.orthographicSize = 5.0f;
    cam.fieldOfView = 90.0f;
    EXPECT_EQ(VisibilitySpheres::Sees(cam, c.sphere), c.seen) << c.what;
  }
}

TEST(VisibilitySpheres, UpdatesReportOnlyChangesInIndexOrder) {
  SceneNode node("camera");
  node.localPosition = Vector3(0, 0, -10);
  SceneCamera cam(node);
  cam.pixelWidth = 100;
  cam.pixelHeight = 100;
  VisibilitySpheres set;
  std::vector<std::pair<int32_t, bool>> changes;
  set.onStateChanged = [&](int32_t i, bool v) { changes.emplace_back(i, v); };
  const int32_t a = set.Add({{0, 0, 0}, 1});
  const int32_t b = set.Add({{50, 0, 0}, 1});
  const int32_t c = set.Add({{1, 1, 0}, 1});
  // Adding a sphere does not make it visible, even in plain view; that takes an Update.
  EXPECT_FALSE(set.IsVisible(a));
  set.Update(cam);
  // The sphere b starts out unseen and stays so, hence it is not reported.
  EXPECT_EQ(changes, (std::vector<std::pair<int32_t, bool>>{{a, true}, {c, true}}));
  changes.clear();
  set.Update(cam);
  EXPECT_TRUE(changes.empty());
  // The camera moves right: a leaves, b comes in.
  node.localPosition = Vector3(48, 0, -10);
  set.Update(cam);
  // Arrivals and departures come mixed, sorted by index alone.
  EXPECT_EQ(changes, (std::vector<std::pair<int32_t, bool>>{{a, false}, {b, true}, {c, false}}));
  EXPECT_TRUE(set.IsVisible(b));
  // Only indices 0 to 2 exist. Asking for 7 gives false, and setting it changes nothing and does
  // not grow the set.
  EXPECT_FALSE(set.IsVisible(7));
  set.Set(7, {{0, 0, 0}, 1});
  EXPECT_EQ(set.Count(), 3u);
}
