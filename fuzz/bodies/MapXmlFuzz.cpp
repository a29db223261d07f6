/*
 * Loads the bytes as a map and, if that succeeds, checks its spawn points, exercises its constants
 * and movement, and sends it through one write and read. An exception while parsing or building
 * the map counts as refused input and returns true.
 */
#include "fuzz/bodies/MapXmlFuzz.h"

#include <exception>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/movement/PhysicsQueryMovement.h"
#include "core/storage/Xml.h"
#include "fuzz/bodies/DescriptionsFuzzSupport.h"

namespace Shared::Battle::Common::Fuzz {

bool RunMapXml(const uint8_t* data, size_t size) {
  std::unique_ptr<MapData> map;
  try {
    Shared::Storage::XmlDocument doc;
    Shared::Storage::Xml::Parse(doc, data, size);
    map = MapData::CreateFromXDoc(doc);
  } catch (const std::exception&) {
    // Malformed XML, values that do not parse.
    return true;
  }
  for (const auto& point : map->SpawnPoints()) {
    if (!point || !point->Id().IsValid()) return false;
  }
  const IMissionConstants& constants = map->MissionConstants();
  // A negative value, zero, a fraction and a huge one; the results are dropped, as only a lookup
  // that fails would matter.
  for (float v : {-1.0f, 0.0f, 0.5f, 1e6f}) {
    (void)constants.HealthPriorityWeightTable().Interpolate(v);
    (void)constants.DistancePriorityWeightTable().Interpolate(v);
  }
  int32_t start = 0, next = 0;
  float progress = 0, equip = 0;
  (void)constants.HeroProgress().GetLevel(100, start, next, progress, equip);
  (void)constants.HeroProgress().GetMaxLevel(progress, equip);
  // A map may load and still not yield a movement; that is tolerated and the write-back check
  // still runs.
  try {
    auto movement = MovementUtilsYAL::CreateMovement(*map);
    (void)movement->IsPointPassable(CollisionMask::Player, Geom2d::Vector(0, 0));
  } catch (const std::exception&) {
  }
  // The tools' path: what was read writes and reads again.
  Shared::Storage::StorageFolder root(MapData::ROOT_NAME);
  map->Serialize(root);
  MapData again(root);
  return again.SpawnPoints().size() == map->SpawnPoints().size();
}

}  // namespace Shared::Battle::Common::Fuzz
