#include "battle/trusted/ai/AiConfiguration.h"

namespace Shared::Battle::Trusted::Ai {

AiConfiguration::AiConfiguration(std::optional<std::string> name,
                                 const std::vector<const Common::IMapObjectData*>* customWP)
    : mName(std::move(name)) {
  if (customWP == nullptr) return;
  CustomWp.emplace();
  CustomWp->reserve(customWP->size());
  for (const Common::IMapObjectData* object : *customWP) {
    // A hole in the designer's list would otherwise be a crash; it keeps
    // the waypoint count and stands at the origin.
    CustomWp->push_back(object != nullptr ? object->MapPosition() : Geom2d::Vector::Zero);
  }
}

std::unique_ptr<AiConfiguration> AiConfiguration::TeplateWithCustomWP(
    const std::vector<const Common::IMapObjectData*>* customWP) {
  return std::make_unique<AiConfiguration>(std::string("TeplateWithCustomWP"), customWP);
}

void AiConfiguration::RegisterReader() {
  if (!Common::AiConfiguration::HasReader()) {
    Common::AiConfiguration::SetReader([] { return std::make_unique<AiConfiguration>(); });
  }
}

bool AiConfiguration::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mName);
  return dst.Add(CustomWp);
}

}  // namespace Shared::Battle::Trusted::Ai
