#pragma once

// The battle camera's orbit: two angles, a distance and a field of view
// around a target point become the camera's rotation and position once per
// frame, after all other per-frame work. Screens narrower than 16:9 get a
// wider field of view so that the same width of the field stays visible;
// the visible size at the target distance is kept for the views that clamp
// to the level. The camera is a plain record the renderer reads.

#include <functional>

#include "platform/engine/EngineMath.h"

namespace Client {

struct CameraSettings {
  float Alpha = 40.0f;     // pitch, degrees
  float Beta = 270.0f;     // yaw, degrees
  float Distance = 20.0f;  // from the target
  float FOV = 26.9f;       // vertical, degrees

  Platform::Engine::Quaternion Rotation() const { return Platform::Engine::Quaternion::Euler(Alpha, Beta, 0.0f); }
  // The rotations slerped, turned back into angles (Alpha the X angle, Beta
  // the Y angle, each 0..360); distance and field of view linear; k clamped.
  static CameraSettings Lerp(const CameraSettings& from, const CameraSettings& to, float k);
};

// What the renderer draws the battle through.
struct CameraRecord {
  Platform::Engine::Vector3 Position;
  Platform::Engine::Quaternion Rotation;
  float FieldOfView = 60.0f;
  // The screen in pixels.
  float ScreenWidth = 1280.0f;
  float ScreenHeight = 720.0f;
};

class CameraControl2 {
 public:
  static constexpr float _referenceAspectRatio = 1.7777778f;

  // Takes the camera and sets its field of view and the bounds size.
  explicit CameraControl2(CameraRecord* camera);
  // The sound manager's object goes back to the origin.
  ~CameraControl2();
  CameraControl2(const CameraControl2&) = delete;
  CameraControl2& operator=(const CameraControl2&) = delete;

  Platform::Engine::Vector3 Offset;
  CameraSettings Settings;
  bool followPlayer = false;
  Platform::Engine::Vector3 playerPosition;
  Platform::Engine::Vector3 shakeOffset;
  Platform::Engine::Vector3 TargetPosition;
  // The player's own zoom: the distance the camera keeps is Settings'
  // times this (1: as the settings say).
  float Zoom = 1.0f;

  Platform::Engine::Vector3 Position() const { return followPlayer ? playerPosition : TargetPosition; }
  // Longer side over shorter side.
  float AspectRatio() const;
  Platform::Engine::Vector2 CameraBoundsSize() const { return cameraBoundsSize; }
  const CameraSettings& CurrentSettings() const { return mCurrentSettings; }
  Platform::Engine::Vector3 CurrentOffset() const { return mCurrentOffset; }

  // Once per frame, after the other per-frame work.
  void UpdateCamera();

  // Where the sound manager's object is moved (x, y of the camera, z 0);
  // none while there is no sound manager.
  static void SetSoundListener(std::function<void(Platform::Engine::Vector3)> move);
  static bool HasSoundListener();

 private:
  void UpdateFieldOfView();
  void UpdateBoundsSize();

  CameraRecord* _camera;
  CameraSettings mCurrentSettings;
  Platform::Engine::Quaternion mCurrentOrientation;
  Platform::Engine::Vector3 mCurrentOffset;
  Platform::Engine::Vector2 cameraBoundsSize;
  bool mFirstFrame = true;
};

}  // namespace Client
