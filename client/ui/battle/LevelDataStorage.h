#pragma once

// The level's settings object in the mission scene: the smart camera's
// settings and rail.

#include <optional>
#include <vector>

#include "client/ui/battle/SmartCameraSettings.h"

namespace Client::Battle::View {

struct LevelDataStorage {
  // The rig's own settings apply when the level has none.
  std::optional<SmartCameraSettings> smartCameraSettings;
  CameraBehaviour cameraBehaviour = CameraBehaviour::Transition;
  float railCameraBackwardDistance = 3.0f;
  std::vector<CameraRailSegment> cameraRailSegments;

  // The first rail point, or (0, 0) without a rail.
  Platform::Engine::Vector2 CameraInitialPosition() const {
    return cameraRailSegments.empty() ? Platform::Engine::Vector2() : cameraRailSegments.front().pos;
  }
};

}  // namespace Client::Battle::View
