/*
 * Checks rotation order and angle signs in the engine's vector math, and that the headless debug
 * drawing records its calls.
 */
#include <gtest/gtest.h>

#include "platform/engine/DebugDraw.h"
#include "platform/engine/EngineMath.h"

using namespace Platform::Engine;

namespace {

TEST(EngineMath, EulerAndSignedAngles) {
  // About the depth axis: right turns to up.
  const Vector3 up = Quaternion::Euler(0, 0, 90).Rotate(Vector3::right());
  EXPECT_NEAR(up.x, 0.0f, 1e-6f);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
  // z first, then x, then y.
  const Vector3 v = Quaternion::Euler(90, 0, 90).Rotate(Vector3::right());
  // The z turn takes right to up, and the x turn then takes up to forward. In the reverse order
  // the x turn would not move right, and the result would be up.
  EXPECT_NEAR(v.z, 1.0f, 1e-6f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::right(), Vector3(0, -1, 0), Vector3::forward()), -90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::right(), Vector3(-1, 0.001f, 0), Vector3::forward()), 179.94f, 1e-2f);
  // A zero vector has no direction, and the angle must then be 0 and not NaN.
  EXPECT_EQ(Vector3::Angle(Vector3(), Vector3::up()), 0.0f);
}

TEST(DebugDraw, HeadlessRecordsAndInstallRestores) {
  HeadlessDebugDraw mine;
  IDebugDraw* before = SetDebugDraw(&mine);
  DebugDraw().DrawWireCube(Vector3(1, 2, 0), Vector3(3, 4, 0));
  DebugDraw().DrawWireSphere(Vector3(0, 0, 0), 2);
  // Uninstalled before it goes out of scope.
  EXPECT_EQ(SetDebugDraw(before), &mine);
  ASSERT_EQ(mine.Entries().size(), 2u);
  EXPECT_EQ(mine.Entries()[1].What, HeadlessDebugDraw::Kind::WireSphere);
  mine.Clear();
  EXPECT_TRUE(mine.Entries().empty());
}

}  // namespace
