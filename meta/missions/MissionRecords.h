#pragma once

#include "battle/common/descriptions/CommonResourcesFactory.h"

namespace Shared::CommonData::Yal {

// Registers the records of meta/missions/ under their type ids; false when any
// registration was refused (the registry logs why).
bool RegisterMissionRecords(Battle::Common::ResourceTypeRegistry& registry);

}  // namespace Shared::CommonData::Yal
