#include "battle/common/geometry/SerializationUtils.h"

#include "core/storage/StorageValues.h"

namespace Geom2d {

using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;

std::shared_ptr<StorageFolder> SerializationUtils::SerializeVector(const std::optional<std::string>& name,
                                                                   Vector value) {
  auto folder = name ? std::make_shared<StorageFolder>(*name) : std::make_shared<StorageFolder>();
  folder->AddItem(std::make_shared<StorageFloat>("X", value.x));
  folder->AddItem(std::make_shared<StorageFloat>("Y", value.y));
  return folder;
}

Vector SerializationUtils::DeserializeVector(StorageFolder* folder) {
  if (!folder) return Vector::Zero;
  return Vector(folder->GetItemAsFloat("X"), folder->GetItemAsFloat("Y"));
}

Shared::Storage::StorageItemPtr SerializationUtils::SerializeRotation(const std::string& name, Rotation rotation) {
  return std::make_shared<StorageFloat>(name, rotation.AngleDegrees());
}

Rotation SerializationUtils::DeserializeRotation(const Shared::Storage::StorageItem* item) {
  if (!item) return Rotation();
  return Rotation(item->asFloat() * Rotation::Grad2Rad);
}

}  // namespace Geom2d
