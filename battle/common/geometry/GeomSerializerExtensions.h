#pragma once

// Geometry values inside models, through the same one call that writes or
// reads: a vector as x, y; a rectangle as x, y, width, height; a rotation as
// its angle in radians, wrapped into (-pi, pi] before it is written. A
// rotation may hold -pi (atan2 of a direction straight to -x); written as is,
// the reader's wrap would turn it into +pi and a replay would see another
// value than the one recorded. Wrapping once here makes the written and the
// read value the same bits.

#include "battle/common/geometry/Shapes2d.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer::Extensions {

class Geom2dTypesExtensions {
 public:
  static void AddGeom(IBinarySerializer& serializer, Geom2d::Vector& vector) {
    serializer.Add(vector.x);
    serializer.Add(vector.y);
  }

  static void AddGeom(IBinarySerializer& serializer, Geom2d::Rect& rect) {
    float x = rect.X();
    float y = rect.Y();
    float width = rect.Width();
    float height = rect.Height();
    serializer.Add(x);
    serializer.Add(y);
    serializer.Add(width);
    serializer.Add(height);
    if (serializer.isReader()) rect = Geom2d::Rect(x, y, width, height);
  }

  static void AddGeom(IBinarySerializer& serializer, Geom2d::Rotation& rotation) {
    float angle = serializer.isReader() ? 0.0f : Geom2d::Rotation::Normalize(rotation.Angle());
    serializer.Add(angle);
    if (serializer.isReader()) rotation = Geom2d::Rotation(angle);
  }
};

}  // namespace Serializer::Extensions
