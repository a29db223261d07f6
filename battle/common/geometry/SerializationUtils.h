#pragma once

// Geometry values in the typed storage tree: a vector as a folder with the
// floats "X" and "Y" (a 3D vector adds "Z"), a rotation as a float item in
// degrees.

#include <memory>
#include <optional>
#include <string>

#include "battle/common/geometry/Vector.h"
#include "battle/common/geometry/Vector3.h"
#include "core/storage/StorageFolder.h"

namespace Geom2d {

class SerializationUtils {
 public:
  // A new folder (unnamed without a name) holding "X" then "Y".
  static std::shared_ptr<Shared::Storage::StorageFolder> SerializeVector(const std::optional<std::string>& name,
                                                                         Vector value);
  // `defValue` (else (0, 0)) for no folder; a missing "X" or "Y" reads as 0.
  static Vector DeserializeVector(Shared::Storage::StorageFolder* folder);
  static Vector DeserializeVector(Shared::Storage::StorageFolder* folder, Vector defValue);
  // A float item (unnamed without a name) holding the angle in degrees.
  static Shared::Storage::StorageItemPtr SerializeRotation(const std::optional<std::string>& name,
                                                           Rotation rotation);
  // `defValue` (else the zero rotation) for no item.
  static Rotation DeserializeRotation(const Shared::Storage::StorageItem* item);
  static Rotation DeserializeRotation(const Shared::Storage::StorageItem* item, Rotation defValue);
  // A new folder holding "X", "Y" then "Z".
  static std::shared_ptr<Shared::Storage::StorageFolder> SerializeVector3(const std::optional<std::string>& name,
                                                                          Geom3d::Vector3 value);
  // `defValue` (else zero) for no folder; a missing coordinate reads as 0.
  static Geom3d::Vector3 DeserializeVector3(Shared::Storage::StorageFolder* folder);
  static Geom3d::Vector3 DeserializeVector3(Shared::Storage::StorageFolder* folder, Geom3d::Vector3 defValue);
};

}  // namespace Geom2d
