// The battle camera's orbit: the field of view widened below 16:9 only,
// the visible size at the target distance, the orbit offset and what a
// change of each setting moves, the settings' blend, the sound listener.

#include <gtest/gtest.h>

#include <cmath>

#include "client/app/loop/CameraControl.h"

namespace {

using Client::CameraControl2;
using Client::CameraRecord;
using Client::CameraSettings;
using Platform::Engine::Vector3;

// The constructor already writes the field of view, so the screen size must be set before the
// control is built. 768x1024 counts as 4:3 because the longer side is taken as the width;
// 2400x1080 is wider than 16:9 and keeps 26.9.
TEST(CameraControlTests, FieldOfViewWidensOnlyBelowSixteenByNine) {
  struct Case {
    float w, h, fov;
  };
  // 26.9 x (16/9) / (4/3) = 26.9 x 1.3333 on 4:3; portrait as landscape.
  const Case cases[] = {{1024, 768, 35.8667f}, {768, 1024, 35.8667f}, {1280, 720, 26.9f}, {2400, 1080, 26.9f}};
  for (const Case& c : cases) {
    CameraRecord camera;
    camera.ScreenWidth = c.w;
    camera.ScreenHeight = c.h;
    CameraControl2 control(&camera);
    EXPECT_NEAR(camera.FieldOfView, c.fov, 1e-3) << c.w << "x" << c.h;
  }
}

TEST(CameraControlTests, BoundsAreTheVisibleSizeAtTheTargetDistance) {
  CameraRecord camera;
  CameraControl2 control(&camera);
  // 2 x 20 x tan(13.45 degrees) = 9.566; x 16/9 = 17.006.
  EXPECT_NEAR(control.CameraBoundsSize().y, 9.566f, 2e-3);
  EXPECT_NEAR(control.CameraBoundsSize().x, 17.006f, 3e-3);
  // The size grows in step with the distance, so half of 20 gives half of 9.566. The new setting
  // is applied by UpdateCamera.
  control.Settings.Distance = 10;
  control.UpdateCamera();
  EXPECT_NEAR(control.CameraBoundsSize().y, 4.783f, 2e-3);
}

TEST(CameraControlTests, OrbitOffsetFollowsAnglesAndDistanceButNotTheFieldOfView) {
  CameraRecord camera;
  CameraControl2 control(&camera);
  control.Settings.Alpha = 90;  // straight down
  control.Settings.Beta = 0;
  control.TargetPosition = Vector3(1, 2, 3);
  control.UpdateCamera();
  // Turned 90 degrees about x, (0, 0, -20) points up: the camera is above.
  EXPECT_NEAR(camera.Position.x, 1, 1e-4);
  EXPECT_NEAR(camera.Position.y, 22, 1e-4);
  EXPECT_NEAR(camera.Position.z, 3, 1e-4);
  // The position is the target plus this offset, here 2 + 20 = 22 in y. Only the angles and the
  // distance enter it, so it can be compared exactly after the field of view changes.
  const Vector3 offset = control.CurrentOffset();
  control.Settings.FOV = 40;
  control.UpdateCamera();
  EXPECT_EQ(control.CurrentOffset(), offset);
  EXPECT_NEAR(camera.FieldOfView, 40, 1e-5);
  control.Settings.Distance = 5;
  // The player's position now replaces TargetPosition as the centre, and the shake is added on
  // top: x is 0 + 0.5 and y is 0 + 5.
  control.followPlayer = true;
  control.playerPosition = Vector3(0, 0, 0);
  control.shakeOffset = Vector3(0.5f, 0, 0);
  control.UpdateCamera();
  EXPECT_NEAR(camera.Position.x, 0.5f, 1e-4);
  EXPECT_NEAR(camera.Position.y, 5, 1e-4);
}

TEST(CameraControlTests, LerpBlendsRotationDistanceAndFieldOfView) {
  CameraSettings a{40, 270, 20, 26.9f};
  CameraSettings b{60, 270, 10, 30};
  const CameraSettings same = CameraSettings::Lerp(a, a, 0.5f);
  EXPECT_NEAR(same.Alpha, 40, 1e-3);
  // Beta has to come back as 270, not as the equal angle -90.
  EXPECT_NEAR(same.Beta, 270, 1e-3);
  const CameraSettings mid = CameraSettings::Lerp(a, b, 0.5f);
  EXPECT_NEAR(mid.Alpha, 50, 1e-3);
  EXPECT_NEAR(mid.Beta, 270, 1e-3);
  EXPECT_NEAR(mid.Distance, 15, 1e-5);
  EXPECT_NEAR(mid.FOV, 28.45f, 1e-4);
  // A factor above 1 is held at 1, so the result is b and not a distance of 20 - 3 x 10 = -10.
  const CameraSettings past = CameraSettings::Lerp(a, b, 3);
  EXPECT_NEAR(past.Distance, 10, 1e-5);
  EXPECT_NEAR(past.Alpha, 60, 1e-3);
}

TEST(CameraControlTests, SoundListenerFollowsInThePlaneAndReturnsHome) {
  Vector3 listener(9, 9, 9);
  // The listener is set for the class, not for one control, and this one refers to a local
  // variable. It is therefore cleared at the end, before that variable goes away.
  CameraControl2::SetSoundListener([&](Vector3 p) { listener = p; });
  {
    // The inner scope ends the control's life before the last check: its destruction is what sends
    // the listener back to the origin.
    CameraRecord camera;
    CameraControl2 control(&camera);
    control.UpdateCamera();
    EXPECT_EQ(listener, Vector3(camera.Position.x, camera.Position.y, 0));
  }
  EXPECT_EQ(listener, Vector3(0, 0, 0));
  CameraControl2::SetSoundListener(nullptr);
}

}  // namespace
