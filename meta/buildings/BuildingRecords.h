#pragma once

#include "battle/common/descriptions/CommonResourcesFactory.h"

namespace Shared::CommonData::Yal {

// Registers the records of meta/buildings/ under their type ids; false when any
// registration was refused (the registry logs why).
bool RegisterBuildingRecords(Battle::Common::ResourceTypeRegistry& registry);

}  // namespace Shared::CommonData::Yal
