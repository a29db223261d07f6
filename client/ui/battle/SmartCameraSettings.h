#pragma once

// The settings assets of the battle camera: how the smart camera follows the
// hero (the rig's own values, or the level's), the rail points a level lays
// out for it and the shake presets of the rig.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/Curves.h"
#include "platform/engine/EngineMath.h"

namespace Client::Battle::View {

enum class CameraBehaviour : uint8_t { Transition = 0, Rail = 1 };

// One point of a level's rail; segment i runs from point i to point i + 1.
struct CameraRailSegment {
  Platform::Engine::Vector2 pos;
  // The segment from this point is followed along y instead of x.
  bool vertical = false;
};

struct SmartCameraSettings {
  float yOffset = 3.0f;
  float xOffset = 5.0f;
  float rectWidth = 2.0f;
  float rectHeight = 4.0f;
  // Seconds of a side switch; 0 or less disables side switches.
  float transitionTime = 2.0f;
  // Fraction per second of the remaining distance.
  float cameraLerpCoeff = 10.0f;
  // Over 0..1 of a side switch; an asset that sets none switches linearly.
  Platform::Engine::AnimationCurve cameraTransitionCurve = Platform::Engine::AnimationCurve::Linear(0, 0, 1, 1);
  float UnitCullingWidth = 1.0f;
};

struct SmartCameraShakeSettings {
  struct ShakePreset {
    Platform::Engine::AnimationCurve animationCurve = Platform::Engine::AnimationCurve::Linear(0, 0, 1, 1);
    float multiplier = 1.0f;
    // Seconds of one cycle.
    float lenght = 1.0f;
    int32_t priority = 0;
  };
  std::vector<ShakePreset> shakePattern;
};

// What the camera rig template carries beside the rig itself.
struct CameraRigAsset {
  SmartCameraSettings smartCameraSettings;
  SmartCameraShakeSettings shakeSettings;
  // The screen of the rig's camera in pixels.
  float screenWidth = 1280.0f;
  float screenHeight = 720.0f;
  // The player's zoom: the nearest and farthest share of the map's camera
  // distance, and the factor one wheel step changes it by.
  float zoomMin = 0.5f;
  float zoomMax = 2.0f;
  float zoomStep = 1.15f;
};

}  // namespace Client::Battle::View
