#pragma once

#include "battle/common/descriptions/CommonResourcesFactory.h"

namespace Shared::CommonData::Yal {

// Registers the records of meta/events/ under their type ids; false when any
// registration was refused (the registry logs why).
bool RegisterEventRecords(Battle::Common::ResourceTypeRegistry& registry);

}  // namespace Shared::CommonData::Yal
