/*
 * Converts vectors and rotations to and from storage items, so that each write method has a read
 * method using the same keys and unit. Writers build a fresh item and hand it to the caller, who
 * places it in a tree. Readers only look at the item passed in, and their short overloads forward
 * to the ones that take a default.
 */
#include "battle/common/geometry/SerializationUtils.h"

#include "core/storage/StorageValues.h"

namespace Geom2d {

using Shared::Storage::StorageFloat;
using Shared::Storage::StorageFolder;

namespace {

// No name and an empty name are different cases: only a missing optional picks the unnamed
// constructor.
std::shared_ptr<StorageFolder> NewFolder(const std::optional<std::string>& name) {
  return name ? std::make_shared<StorageFolder>(*name) : std::make_shared<StorageFolder>();
}

}  // namespace

std::shared_ptr<StorageFolder> SerializationUtils::SerializeVector(const std::optional<std::string>& name,
                                                                   Vector value) {
  auto folder = NewFolder(name);
  folder->AddItem(std::make_shared<StorageFloat>("X", value.x));
  folder->AddItem(std::make_shared<StorageFloat>("Y", value.y));
  return folder;
}

Vector SerializationUtils::DeserializeVector(StorageFolder* folder) { return DeserializeVector(folder, Vector::Zero); }

Vector SerializationUtils::DeserializeVector(StorageFolder* folder, Vector defValue) {
  // The default replaces a missing folder only. With a default of (5, 5), a folder without items
  // still gives (0, 0).
  if (!folder) return defValue;
  return Vector(folder->GetItemAsFloat("X"), folder->GetItemAsFloat("Y"));
}

Shared::Storage::StorageItemPtr SerializationUtils::SerializeRotation(const std::optional<std::string>& name,
                                                                     Rotation rotation) {
  if (!name) return std::make_shared<StorageFloat>(rotation.AngleDegrees());
  return std::make_shared<StorageFloat>(*name, rotation.AngleDegrees());
}

Rotation SerializationUtils::DeserializeRotation(const Shared::Storage::StorageItem* item) {
  return DeserializeRotation(item, Rotation());
}

Rotation SerializationUtils::DeserializeRotation(const Shared::Storage::StorageItem* item, Rotation defValue) {
  if (!item) return defValue;
  // Storage holds degrees while Rotation is built from radians, so this factor must stay paired
  // with AngleDegrees() in SerializeRotation. A stored 180 becomes about 3.1416.
  return Rotation(item->asFloat() * Rotation::Grad2Rad);
}

std::shared_ptr<StorageFolder> SerializationUtils::SerializeVector3(const std::optional<std::string>& name,
                                                                    Geom3d::Vector3 value) {
  auto folder = NewFolder(name);
  folder->AddItem(std::make_shared<StorageFloat>("X", value.x));
  folder->AddItem(std::make_shared<StorageFloat>("Y", value.y));
  folder->AddItem(std::make_shared<StorageFloat>("Z", value.z));
  return folder;
}

Geom3d::Vector3 SerializationUtils::DeserializeVector3(StorageFolder* folder) { return DeserializeVector3(folder, Geom3d::Vector3()); }

Geom3d::Vector3 SerializationUtils::DeserializeVector3(StorageFolder* folder, Geom3d::Vector3 defValue) {
  if (!folder) return defValue;
  return Geom3d::Vector3(folder->GetItemAsFloat("X"), folder->GetItemAsFloat("Y"), folder->GetItemAsFloat("Z"));
}

}  // namespace Geom2d
