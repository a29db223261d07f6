#include <gtest/gtest.h>

#include "platform/scene/SceneCamera.h"

using namespace Platform::Scene;

namespace {
void Near(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
}  // namespace

// Viewport points worked out by hand for a camera 10 units before the
// plane z = 0 on a 2:1 screen.
TEST(SceneCamera, ProjectsIntoTheViewportAndBack) {
  SceneNode node("camera");
  node.localPosition = Vector3(0, 0, -10);
  SceneCamera cam(node);
  cam.pixelWidth = 200;
  cam.pixelHeight = 100;
  struct Case {
    const char* what;
    bool ortho;
    float sizeOrFov;
    Vector3 world;
    Vector3 viewport;
  };
  const Case cases[] = {
      // Half height 5, half width 10.
      {"ortho corner", true, 5.0f, {10, 5, 0}, {1.0f, 1.0f, 10.0f}},
      {"ortho centre", true, 5.0f, {0, 0, 3}, {0.5f, 0.5f, 13.0f}},
      {"ortho left", true, 5.0f, {-5, 0, 0}, {0.25f, 0.5f, 10.0f}},
      // 90 degrees: half height equals the depth (10), half width 20.
      {"perspective", false, 90.0f, {5, 5, 0}, {0.625f, 0.75f, 10.0f}},
      {"perspective farther", false, 90.0f, {5, 5, 10}, {0.5625f, 0.625f, 20.0f}},
  };
  for (const Case& c : cases) {
    cam.orthographic = c.ortho;
    cam.orthographicSize = c.sizeOrFov;
    cam.fieldOfView = c.sizeOrFov;
    Near(cam.WorldToViewportPoint(c.world), c.viewport, c.what);
    Near(cam.ViewportToWorldPoint(c.viewport), c.world, c.what);
    const Vector3 s = cam.WorldToScreenPoint(c.world);
    Near(s, Vector3(c.viewport.x * 200, c.viewport.y * 100, c.viewport.z), c.what);
    Near(cam.ScreenToWorldPoint(s), c.world, c.what);
  }
  // At the camera or behind a perspective one: the centre, no division.
  cam.orthographic = false;
  Near(cam.WorldToViewportPoint(Vector3(3, 3, -10)), Vector3(0.5f, 0.5f, 0.0f), "at the camera");
  Near(cam.WorldToViewportPoint(Vector3(3, 3, -20)), Vector3(0.5f, 0.5f, -10.0f), "behind");
}

TEST(SceneCamera, RaysStartOnTheNearPlaneAndFollowTheView) {
  SceneNode node("camera");
  node.localPosition = Vector3(0, 0, -10);
  SceneCamera cam(node);
  cam.pixelWidth = 100;
  cam.pixelHeight = 100;
  cam.nearClipPlane = 1.0f;
  // Orthographic: straight ahead from the point under the pixel.
  cam.orthographicSize = 5.0f;
  Ray r = cam.ScreenPointToRay(Vector3(100, 50, 0));
  Near(r.origin, Vector3(5, 0, -9), "ortho origin");
  Near(r.direction, Vector3(0, 0, 1), "ortho direction");
  // Perspective, 90 degrees: the right edge of the centre row leaves at 45.
  cam.orthographic = false;
  cam.fieldOfView = 90.0f;
  r = cam.ScreenPointToRay(Vector3(100, 50, 0));
  Near(r.origin, Vector3(1, 0, -9), "perspective origin");
  Near(r.direction, Vector3(0.70710678f, 0, 0.70710678f), "perspective direction");
  Near(r.GetPoint(1.41421356f * 9.0f), Vector3(10, 0, 0), "reaches the plane");
  // A camera turned half round about y looks back along -z.
  node.localRotation = Quaternion::Euler(0, 180, 0);
  cam.orthographic = true;
  r = cam.ScreenPointToRay(Vector3(50, 50, 0));
  Near(r.direction, Vector3(0, 0, -1), "turned");
  Near(r.origin, Vector3(0, 0, -11), "turned origin");
}
