/*
 * Hashes, prints and serializes the three-component vector, taking x, y and z in that order.
 */
#include "battle/common/geometry/Vector3.h"

#include "core/Numeric.h"
#include "core/NumberText.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Geom3d {

int32_t Vector3::GetHashCode() const {
  using Shared::Numeric::WrapAdd;
  using Shared::Numeric::WrapMul;
  // The weights 529 = 23 * 23 and 23 make the hash depend on component order; the Wrap helpers let
  // it overflow without undefined behaviour.
  const int32_t h = WrapAdd(WrapAdd(WrapMul(Geom2d::FloatHash(x), 529), WrapMul(Geom2d::FloatHash(y), 23)),
                            Geom2d::FloatHash(z));
  return WrapAdd(h, 206839);
}

std::string Vector3::ToString() const {
  std::string out = "(";
  Shared::Numeric::AppendGeneral(out, x);
  out += ", ";
  Shared::Numeric::AppendGeneral(out, y);
  out += ", ";
  Shared::Numeric::AppendGeneral(out, z);
  out += ')';
  return out;
}

bool Vector3::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(x);
  dst.Add(y);
  dst.Add(z);
  return true;
}

}  // namespace Geom3d
