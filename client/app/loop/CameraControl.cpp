/*
 * Turns the wanted Settings, the target point and the shake into the pose held in the
 * CameraRecord. UpdateCamera compares Settings with the copy in mCurrentSettings and recomputes
 * only what differs, while the position is written on each call. The field of view must be set
 * before the bounds size, which reads it back from the record. One sound listener is shared by all
 * camera controls.
 */
#include "client/app/loop/CameraControl.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;

std::function<void(Vector3)>& SoundListener() {
  static std::function<void(Vector3)> move;
  return move;
}

constexpr float DEG_TO_RAD = 0.017453292f;

// q and -q are the same rotation, so a negative dot flips b to take the shorter arc. Near dot 1
// the sine approaches 0, so the weights stay linear there and the final normalising restores unit
// length.
Quaternion SlerpOf(Quaternion a, Quaternion b, float t) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (dot < 0) {
    b = Quaternion(-b.x, -b.y, -b.z, -b.w);
    dot = -dot;
  }
  float wa = 1.0f - t;
  float wb = t;
  if (dot < 0.9995f) {
    const float theta = std::acos(dot);
    const float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  Quaternion q(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? Quaternion(q.x / n, q.y / n, q.z / n, q.w / n) : Quaternion::identity();
}

float Degrees0To360(float radians) {
  float d = radians / DEG_TO_RAD;
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  return d;
}

}  // namespace

CameraSettings CameraSettings::Lerp(const CameraSettings& from, const CameraSettings& to, float k) {
  const float t = std::clamp(k, 0.0f, 1.0f);
  const Quaternion q = SlerpOf(from.Rotation(), to.Rotation(), t);
  // Angles of the z-then-x-then-y turn.
  const float sinX = std::clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
  CameraSettings out;
  // asin yields -90 to 90, so a pitch of -10 comes out as 350. The clamp above stops rounding from
  // pushing sinX past 1, which would give NaN.
  out.Alpha = Degrees0To360(std::asin(sinX));
  out.Beta = Degrees0To360(std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)));
  out.Distance = from.Distance + (to.Distance - from.Distance) * t;
  out.FOV = from.FOV + (to.FOV - from.FOV) * t;
  return out;
}

void CameraControl2::SetSoundListener(std::function<void(Vector3)> move) { SoundListener() = std::move(move); }
bool CameraControl2::HasSoundListener() { return static_cast<bool>(SoundListener()); }

// The camera is not owned and must not be null.
CameraControl2::CameraControl2(CameraRecord* camera) : _camera(camera) {
  mCurrentSettings = Settings;
  UpdateFieldOfView();
  UpdateBoundsSize();
}

CameraControl2::~CameraControl2() {
  if (SoundListener()) SoundListener()(Vector3(0, 0, 0));
}

float CameraControl2::AspectRatio() const {
  const float w = _camera->ScreenWidth;
  const float h = _camera->ScreenHeight;
  const float longer = std::max(w, h);
  const float shorter = std::min(w, h);
  return shorter > 0 ? longer / shorter : _referenceAspectRatio;
}

void CameraControl2::UpdateFieldOfView() {
  // At 1024x768 the aspect is 1.333, so 26.9 degrees widen to about 35.9; screens wider than 16:9
  // keep the plain value.
  _camera->FieldOfView = mCurrentSettings.FOV * std::max(1.0f, _referenceAspectRatio / AspectRatio());
}

void CameraControl2::UpdateBoundsSize() {
  const float height = 2.0f * mCurrentSettings.Distance * std::tan(_camera->FieldOfView * 0.5f * DEG_TO_RAD);
  cameraBoundsSize = Platform::Engine::Vector2(height * AspectRatio(), height);
}

void CameraControl2::UpdateCamera() {
  // The constructor has already copied Settings, so without the first-frame flag nothing would
  // differ and the rotation would stay unwritten.
  bool orientationChanged = mFirstFrame;
  mFirstFrame = false;
  if (Settings.FOV != mCurrentSettings.FOV) {
    mCurrentSettings.FOV = Settings.FOV;
    UpdateFieldOfView();
    UpdateBoundsSize();
  }
  if (Settings.Alpha != mCurrentSettings.Alpha || Settings.Beta != mCurrentSettings.Beta) {
    mCurrentSettings.Alpha = Settings.Alpha;
    mCurrentSettings.Beta = Settings.Beta;
    orientationChanged = true;
  }
  // A zoom that is zero, negative or not finite counts as 1. The zoomed value is what gets stored:
  // Distance 20 with Zoom 1.5 keeps 30.
  const float distance = Settings.Distance * (std::isfinite(Zoom) && Zoom > 0.0f ? Zoom : 1.0f);
  if (distance != mCurrentSettings.Distance) {
    mCurrentSettings.Distance = distance;
    UpdateBoundsSize();
    orientationChanged = true;
  }
  if (orientationChanged) {
    mCurrentOrientation = Settings.Rotation();
    const Vector3 back = mCurrentOrientation.Rotate(Vector3(0, 0, -distance));
    mCurrentOffset = Vector3(Offset.x + back.x, Offset.y + back.y, Offset.z + back.z);
    _camera->Rotation = mCurrentOrientation;
  }
  const Vector3 p = Position();
  _camera->Position =
      Vector3(p.x + mCurrentOffset.x + shakeOffset.x, p.y + mCurrentOffset.y + shakeOffset.y,
              p.z + mCurrentOffset.z + shakeOffset.z);
  if (SoundListener()) SoundListener()(Vector3(_camera->Position.x, _camera->Position.y, 0));
}

}  // namespace Client
