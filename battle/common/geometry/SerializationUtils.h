#pragma once

// Geometry values in the typed storage tree: a vector as a folder with the
// floats "X" and "Y", a rotation as a float item in degrees.

#include <memory>
#include <optional>
#include <string>

#include "battle/common/geometry/Vector.h"
#include "core/storage/StorageFolder.h"

namespace Geom2d {

class SerializationUtils {
 public:
  // A new folder (unnamed without a name) holding "X" then "Y".
  static std::shared_ptr<Shared::Storage::StorageFolder> SerializeVector(const std::optional<std::string>& name,
                                                                         Vector value);
  // (0, 0) for no folder; a missing "X" or "Y" reads as 0.
  static Vector DeserializeVector(Shared::Storage::StorageFolder* folder);
  static Shared::Storage::StorageItemPtr SerializeRotation(const std::string& name, Rotation rotation);
  // The zero rotation for no item.
  static Rotation DeserializeRotation(const Shared::Storage::StorageItem* item);
};

}  // namespace Geom2d
