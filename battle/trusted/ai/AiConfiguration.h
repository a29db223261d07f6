#pragma once

// The per-unit AI configuration: a name and optional custom waypoints that
// replace those of the unit's spawn group. The descriptions layer knows only
// its abstract base; the AI layer registers this record as the form heroes'
// player data read.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "battle/common/geometry/Vector.h"

namespace Shared::Battle::Trusted::Ai {

class AiConfiguration final : public Common::AiConfiguration {
 public:
  // Both fields null: the form a reader fills.
  AiConfiguration() = default;
  // The map positions of the objects in order; null objects give none.
  AiConfiguration(std::optional<std::string> name, const std::vector<const Common::IMapObjectData*>* customWP);

  static std::unique_ptr<AiConfiguration> TeplateWithCustomWP(const std::vector<const Common::IMapObjectData*>* customWP);
  // The configuration's record when it is this one, else null.
  static const AiConfiguration* Of(const Common::AiConfiguration* config) {
    return dynamic_cast<const AiConfiguration*>(config);
  }
  // Makes this record the one player data reads, unless a reader is set.
  static void RegisterReader();

  std::optional<std::string> mName;
  std::optional<std::vector<Geom2d::Vector>> CustomWp;

  // The name, then the waypoints as an array of vectors (null stays null).
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Battle::Trusted::Ai
