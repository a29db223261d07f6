#pragma once

// Conversions between the battle's geometry values and the engine's vectors
// and orientations, for the client views; and the debug drawing of a body.

#include "battle/common/geometry/UnitShape.h"
#include "platform/engine/DebugDraw.h"
#include "platform/engine/EngineMath.h"

namespace Geom2d {

class GeomExtensions {
 public:
  using EngineVector2 = Platform::Engine::Vector2;
  using EngineVector3 = Platform::Engine::Vector3;
  using EngineQuaternion = Platform::Engine::Quaternion;

  static EngineVector2 ToVector2(Vector v) { return EngineVector2(v.x, v.y); }
  static Vector ToVector(EngineVector2 v) { return Vector(v.x, v.y); }
  static EngineVector3 ToVector3(Vector v) { return EngineVector3(v.x, v.y, 0.0f); }
  // z is dropped.
  static Vector ToVector(EngineVector3 v) { return Vector(v.x, v.y); }
  static EngineVector2 ToVector2(EngineVector3 v) { return EngineVector2(v.x, v.y); }
  static EngineVector3 ToVector3(EngineVector2 v) { return EngineVector3(v.x, v.y, 0.0f); }

  // The orientation of the Euler angles e, in degrees.
  static EngineQuaternion ToQuaternion(EngineVector3 e) { return EngineQuaternion::Euler(e); }
  // Turned about the depth axis only, by the signed angle from the right axis to e.
  static EngineQuaternion ToQuaternionRightForward(EngineVector3 e) {
    const float a = EngineVector3::SignedAngle(EngineVector3::right(), e, EngineVector3::forward());
    return EngineQuaternion::Euler(0.0f, 0.0f, a);
  }
  // The components taken as Euler angles.
  static EngineQuaternion ToQuaternion(Vector v) { return ToQuaternion(EngineVector3(v.x, v.y, 0.0f)); }
  static EngineQuaternion ToQuaternion(Rotation r) {
    const Vector d = r.Direction();
    return ToQuaternion(EngineVector3(d.x, d.y, 0.0f));
  }
  static EngineQuaternion ToQuaternionRightForward(Vector v) {
    return ToQuaternionRightForward(EngineVector3(v.x, v.y, 0.0f));
  }
  // The visual turn that matches the rotation.
  static EngineQuaternion ToQuaternionRightForward(Rotation r) {
    const Vector d = r.Direction();
    return ToQuaternionRightForward(EngineVector3(d.x, d.y, 0.0f));
  }
};

class ShapeExtensions {
 public:
  // A wire box for a rectangle body, a wire sphere for a circle; any other
  // type throws InvalidOperationException.
  static void DrawGizmos(const Shape& self, Vector position);
};

}  // namespace Geom2d
