#pragma once

// A map's static collision geometry: collider definitions (boxes, circles,
// edge chains, polygons with a stored convex decomposition), each placed
// with a position, rotation and scale, tagged with a layer and an area ID,
// optionally a trigger.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "battle/common/descriptions/CollisionMask.h"
#include "battle/common/geometry/Vector.h"
#include "core/storage/InfoLoaders.h"

namespace Shared::Battle::Common {

enum class ColliderDefType : int32_t { Edge = 0, Box = 1, Polygon = 2, Circle = 3 };

std::string_view ToString(ColliderDefType type);
// A member name or a number naming a member; nothing otherwise.
std::optional<ColliderDefType> ParseColliderDefType(std::string_view text);

struct ColliderDefTypeComparer {
  bool operator()(ColliderDefType a, ColliderDefType b) const { return a == b; }
  size_t operator()(ColliderDefType t) const { return static_cast<size_t>(static_cast<int32_t>(t)); }
};

// Stored as one folder per collider (see ColliderStorage.cpp for the layout).
class ColliderDef : public Shared::Storage::ISerializable {
 public:
  static constexpr const char* FN_TYPE = "Type";
  static constexpr const char* FN_POSITION = "Position";
  static constexpr const char* FN_ROTATION = "Rotation";
  static constexpr const char* FN_SCALE = "Scale";
  static constexpr const char* FN_LAYER = "Layer";
  static constexpr const char* FN_ID = "ID";
  static constexpr const char* FN_IS_TRIGGER = "IsTrigger";

  virtual ~ColliderDef() = default;

  Geom2d::Vector Position;
  // Stored in degrees.
  Geom2d::Rotation Rotation;
  Geom2d::Vector Scale{1.0f, 1.0f};
  // The area ID that addresses the collider at run time.
  int32_t ID = 0;
  CollisionMask CollisionLayer = CollisionMask::None;
  // Found by area queries; never blocks movement.
  bool IsTrigger = false;

  // Reads "Type" and makes the kind it names, read from the folder; none (with
  // the error "Unsupported type {0}") for a number that names no kind.
  // Shared::InvalidDataException for a "Type" or "Layer" text that is neither
  // a member name nor a number.
  static std::unique_ptr<ColliderDef> FromFolder(Shared::Storage::StorageFolder& from);

  void Deserialize(Shared::Storage::StorageFolder& from) override;
  void Serialize(Shared::Storage::StorageFolder& to) override;
  virtual ColliderDefType Type() const = 0;
  virtual void OnSerialize(Shared::Storage::StorageFolder& to) = 0;
  virtual void OnDeserialize(Shared::Storage::StorageFolder& from) = 0;
  virtual std::unique_ptr<ColliderDef> Clone() const = 0;
  // Position + (Scale * localPoint) rotated by Rotation.
  Geom2d::Vector TransformPoint(Geom2d::Vector localPoint) const;
};

class BoxColliderDef final : public ColliderDef {
 public:
  static constexpr const char* FN_OFFSET = "Offset";
  static constexpr const char* FN_SIZE = "Size";
  // Centre relative to the origin, and full width and height.
  Geom2d::Vector Offset;
  Geom2d::Vector Size;
  ColliderDefType Type() const override { return ColliderDefType::Box; }
  std::unique_ptr<ColliderDef> Clone() const override { return std::make_unique<BoxColliderDef>(*this); }
  void OnSerialize(Shared::Storage::StorageFolder& to) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;
};

class CircleColliderDef final : public ColliderDef {
 public:
  static constexpr const char* FN_OFFSET = "Offset";
  // The radius is stored under "Size".
  static constexpr const char* FN_RADIUS = "Size";
  Geom2d::Vector Offset;
  float Radius = 0.0f;
  ColliderDefType Type() const override { return ColliderDefType::Circle; }
  std::unique_ptr<ColliderDef> Clone() const override { return std::make_unique<CircleColliderDef>(*this); }
  void OnSerialize(Shared::Storage::StorageFolder& to) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;
};

class EdgeColliderDef final : public ColliderDef {
 public:
  static constexpr const char* FN_POINTS = "Points";
  static constexpr const char* FN_IS_LOOP = "IsLoop";
  std::vector<Geom2d::Vector> Points;
  // The last point joins the first.
  bool IsLoop = false;
  ColliderDefType Type() const override { return ColliderDefType::Edge; }
  std::unique_ptr<ColliderDef> Clone() const override { return std::make_unique<EdgeColliderDef>(*this); }
  void OnSerialize(Shared::Storage::StorageFolder& to) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;
};

class PolygonColliderDef final : public ColliderDef {
 public:
  static constexpr const char* FN_POLYGONS = "Polygons";
  struct Polygon {
    static constexpr const char* FN_POINTS = "Points";
    static constexpr const char* FN_DECOMPOSITION = "Decomposition";
    // The outline, and convex parts covering it.
    std::vector<Geom2d::Vector> Points;
    std::vector<std::vector<Geom2d::Vector>> Decomposition;
  };
  std::vector<Polygon> Polygons;
  ColliderDefType Type() const override { return ColliderDefType::Polygon; }
  std::unique_ptr<ColliderDef> Clone() const override { return std::make_unique<PolygonColliderDef>(*this); }
  void OnSerialize(Shared::Storage::StorageFolder& to) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;
};

class CollisionData : public Shared::Storage::ISerializable {
 public:
  static constexpr const char* FN_COLLIDERS = "Colliders";

  CollisionData() = default;
  CollisionData(const CollisionData& other) { *this = other; }
  CollisionData& operator=(const CollisionData& other);
  CollisionData(CollisionData&&) = default;
  CollisionData& operator=(CollisionData&&) = default;
  ~CollisionData() override = default;

  // The folder "Colliders" with one collider folder each; no folder reads as
  // no colliders. Colliders of no known kind are left out.
  void Deserialize(Shared::Storage::StorageFolder& from) override;
  // "Colliders" only when there is at least one.
  void Serialize(Shared::Storage::StorageFolder& to) override;

  // In stored order.
  std::vector<std::unique_ptr<ColliderDef>> Colliders;
};

}  // namespace Shared::Battle::Common
