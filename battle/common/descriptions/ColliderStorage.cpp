// The storage layout of collider definitions. A collider folder holds, in
// the order written: string "Type" (the kind's name), folder "Position" (X,
// Y), float "Rotation" (degrees), folder "Scale", string "Layer" (the mask's
// text), int "ID", bool "IsTrigger" (only for triggers), then the kind's own
// items. Reading looks items up by name and keeps the default of any that is
// missing.

#include <string>

#include "battle/common/descriptions/ColliderDefs.h"
#include "battle/common/geometry/SerializationUtils.h"
#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/storage/StorageValues.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using Geom2d::SerializationUtils;
using Geom2d::Vector;
using Shared::Storage::StorageFolder;
using Shared::Storage::StorageItemPtr;

namespace {

// Null for an empty pointer as well as for an item of another kind, since dynamic_cast passes null
// through; callers test the result or hand it on.
StorageFolder* AsFolder(const StorageItemPtr& item) { return dynamic_cast<StorageFolder*>(item.get()); }

// Hands on whatever pointer GetFolder gives, null included, so DeserializeVector has to accept a
// null folder.
Vector ReadVector(StorageFolder& from, const char* name) { return SerializationUtils::DeserializeVector(from.GetFolder(name).get()); }

// The points of a folder, by position; items that are no folder read as (0, 0).
std::vector<Vector> ReadPoints(StorageFolder* folder) {
  std::vector<Vector> points;
  if (!folder) return points;
  points.reserve(static_cast<size_t>(folder->Count()));
  // Adds one point per item, even for an item that is no folder, so the later points keep their
  // positions. Item names are not consulted: the index names written by WritePoints have no effect
  // here.
  for (const StorageItemPtr& item : folder->Items()) points.push_back(SerializationUtils::DeserializeVector(AsFolder(item)));
  return points;
}

// One folder per point, named by its index or unnamed.
std::shared_ptr<StorageFolder> WritePoints(const std::string& name, const std::vector<Vector>& points, bool indexNames) {
  auto folder = std::make_shared<StorageFolder>(name);
  for (size_t i = 0; i < points.size(); ++i) {
    folder->AddItem(indexNames ? SerializationUtils::SerializeVector(std::to_string(i), points[i])
                               : SerializationUtils::SerializeVector(std::nullopt, points[i]));
  }
  return folder;
}

std::shared_ptr<StorageFolder> Unnamed() { return std::make_shared<StorageFolder>(); }

}  // namespace

// Chooses the concrete class from "Type", then lets that object read the same folder. An exception
// on the way frees the half-read collider through its unique_ptr.
std::unique_ptr<ColliderDef> ColliderDef::FromFolder(StorageFolder& from) {
  const std::string text = from.GetItemAsString(FN_TYPE);
  std::unique_ptr<ColliderDef> def;
  const std::optional<ColliderDefType> type = ParseColliderDefType(text);
  if (!type) {
    int32_t number = 0;
    // Separates two kinds of bad text: "7" is a number without a kind, so it is logged and yields
    // null, which CollisionData::Deserialize skips, while "Sphere" throws and ends the whole read.
    if (Numeric::TryParseInt32(text, number)) {
      Shared::Log::e("Unsupported type {0}", text);
      return nullptr;
    }
    throw InvalidDataException("Collider type '" + text + "' is neither a kind's name nor a number");
  }
  // Needs no default case: ParseColliderDefType returns just these four kinds, so def is set
  // before it is used below. A new kind needs a case here as well as in ToString and in the
  // parser's list and number range.
  switch (*type) {
    case ColliderDefType::Edge:
      def = std::make_unique<EdgeColliderDef>();
      break;
    case ColliderDefType::Box:
      def = std::make_unique<BoxColliderDef>();
      break;
    case ColliderDefType::Polygon:
      def = std::make_unique<PolygonColliderDef>();
      break;
    case ColliderDefType::Circle:
      def = std::make_unique<CircleColliderDef>();
      break;
  }
  def->Deserialize(from);
  return def;
}

// Reads the shared fields, then the kind's own through OnDeserialize. A bad layer throws midway,
// with position, rotation, scale and ID already replaced.
void ColliderDef::Deserialize(StorageFolder& from) {
  Position = ReadVector(from, FN_POSITION);
  Rotation = SerializationUtils::DeserializeRotation(from.GetItem(FN_ROTATION).get());
  Scale = ReadVector(from, FN_SCALE);
  ID = from.GetItemAsInt(FN_ID);
  const StorageItemPtr& layer = from.GetItem(FN_LAYER);
  // Resets the layer first, so an object that is read a second time does not keep its old mask
  // when the folder has no "Layer".
  CollisionLayer = CollisionMask::None;
  if (layer) {
    const std::string text = layer->asString();
    const std::optional<CollisionMask> mask = ParseCollisionMask(text);
    if (!mask) throw InvalidDataException("Collision layer '" + text + "' is neither mask names nor a number");
    CollisionLayer = *mask;
  }
  IsTrigger = from.GetItemAsBool(FN_IS_TRIGGER);
  OnDeserialize(from);
}

// Adds items to the folder without clearing it, so the caller passes a fresh one, as
// CollisionData::Serialize does.
void ColliderDef::Serialize(StorageFolder& to) {
  to.AddItem(std::make_shared<Shared::Storage::StorageString>(FN_TYPE, std::string(ToString(Type()))));
  to.AddItem(SerializationUtils::SerializeVector(std::string(FN_POSITION), Position));
  to.AddItem(SerializationUtils::SerializeRotation(FN_ROTATION, Rotation));
  to.AddItem(SerializationUtils::SerializeVector(std::string(FN_SCALE), Scale));
  // MaskToString writes a form ParseCollisionMask can read back: 9 becomes "Player, BothSides",
  // and a mask with an unnamed bit, such as 16, becomes "16".
  to.AddItem(std::make_shared<Shared::Storage::StorageString>(FN_LAYER, MaskToString(CollisionLayer)));
  to.AddItem(std::make_shared<Shared::Storage::StorageInt>(FN_ID, ID));
  if (IsTrigger) to.AddItem(std::make_shared<Shared::Storage::StorageBool>(FN_IS_TRIGGER, true));
  OnSerialize(to);
}

void BoxColliderDef::OnSerialize(StorageFolder& to) {
  to.AddItem(SerializationUtils::SerializeVector(std::string(FN_OFFSET), Offset));
  to.AddItem(SerializationUtils::SerializeVector(std::string(FN_SIZE), Size));
}

void BoxColliderDef::OnDeserialize(StorageFolder& from) {
  Offset = ReadVector(from, FN_OFFSET);
  Size = ReadVector(from, FN_SIZE);
}

void CircleColliderDef::OnSerialize(StorageFolder& to) {
  to.AddItem(SerializationUtils::SerializeVector(std::string(FN_OFFSET), Offset));
  // A circle's "Size" is a single float where a box's is a vector folder, so the item can be
  // understood only once "Type" is known.
  to.AddItem(std::make_shared<Shared::Storage::StorageFloat>(FN_RADIUS, Radius));
}

void CircleColliderDef::OnDeserialize(StorageFolder& from) {
  Offset = ReadVector(from, FN_OFFSET);
  Radius = from.GetItemAsFloat(FN_RADIUS);
}

void EdgeColliderDef::OnSerialize(StorageFolder& to) {
  // Without points the whole shape is left out, the loop flag included.
  if (Points.empty()) return;
  to.AddItem(WritePoints(FN_POINTS, Points, true));
  to.AddItem(std::make_shared<Shared::Storage::StorageBool>(FN_IS_LOOP, IsLoop));
}

void EdgeColliderDef::OnDeserialize(StorageFolder& from) {
  Points = ReadPoints(from.GetFolder(FN_POINTS).get());
  IsLoop = from.GetItemAsBool(FN_IS_LOOP);
}

// Nests the folders as "Polygons", then one per polygon named by index, then "Points" and
// "Decomposition"; the latter holds one unnamed folder per part, with unnamed points inside.
void PolygonColliderDef::OnSerialize(StorageFolder& to) {
  if (Polygons.empty()) return;
  auto polygons = std::make_shared<StorageFolder>(FN_POLYGONS);
  for (size_t i = 0; i < Polygons.size(); ++i) {
    const Polygon& polygon = Polygons[i];
    auto folder = std::make_shared<StorageFolder>(std::to_string(i));
    if (!polygon.Points.empty()) folder->AddItem(WritePoints(Polygon::FN_POINTS, polygon.Points, false));
    auto parts = std::make_shared<StorageFolder>(Polygon::FN_DECOMPOSITION);
    for (const auto& part : polygon.Decomposition) {
      // Drops empty parts, so the parts after one move up by an index when read back.
      if (part.empty()) continue;
      auto partFolder = Unnamed();
      for (const Vector& p : part) partFolder->AddItem(SerializationUtils::SerializeVector(std::nullopt, p));
      parts->AddItem(partFolder);
    }
    // Leaving out "Decomposition" carries meaning: OnDeserialize then takes the outline itself as
    // the single part.
    if (parts->Count() > 0) folder->AddItem(parts);
    // Adds the folder even when it is empty, so the number and order of polygons are kept.
    polygons->AddItem(folder);
  }
  to.AddItem(polygons);
}

void PolygonColliderDef::OnDeserialize(StorageFolder& from) {
  Polygons.clear();
  StorageFolder* polygons = from.GetFolder(FN_POLYGONS).get();
  if (!polygons) return;
  for (const StorageItemPtr& item : polygons->Items()) {
    Polygon polygon;
    if (StorageFolder* folder = AsFolder(item)) {
      polygon.Points = ReadPoints(folder->GetFolder(Polygon::FN_POINTS).get());
      if (StorageFolder* parts = folder->GetFolder(Polygon::FN_DECOMPOSITION).get()) {
        for (const StorageItemPtr& part : parts->Items()) polygon.Decomposition.push_back(ReadPoints(AsFolder(part)));
      } else {
        // With no "Decomposition" folder the outline serves as its own single part: a triangle
        // stored as three points reads back with one part of those same three points. This suits
        // convex outlines, which need no splitting.
        polygon.Decomposition.push_back(polygon.Points);
      }
    }
    // An item that is no folder still adds a polygon, with no points and no parts, so polygon
    // indices follow the stored items.
    Polygons.push_back(std::move(polygon));
  }
}

void CollisionData::Deserialize(StorageFolder& from) {
  Colliders.clear();
  StorageFolder* colliders = from.GetFolder(FN_COLLIDERS).get();
  if (!colliders) return;
  for (const StorageItemPtr& item : colliders->Items()) {
    StorageFolder* folder = AsFolder(item);
    if (!folder) continue;
    // An exception thrown here passes to the caller and leaves the colliders read so far in the
    // list.
    std::unique_ptr<ColliderDef> def = ColliderDef::FromFolder(*folder);
    // Skipped items leave no gap, so an index in Colliders can be lower than the item's position
    // in the folder.
    if (def) Colliders.push_back(std::move(def));
  }
}

void CollisionData::Serialize(StorageFolder& to) {
  if (Colliders.empty()) return;
  auto colliders = std::make_shared<StorageFolder>(FN_COLLIDERS);
  for (const auto& def : Colliders) {
    if (!def) continue;
    // The folders are unnamed because Deserialize relies on item order alone.
    auto folder = Unnamed();
    def->Serialize(*folder);
    colliders->AddItem(folder);
  }
  to.AddItem(colliders);
}

}  // namespace Shared::Battle::Common
