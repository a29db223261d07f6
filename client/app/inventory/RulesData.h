#pragma once

// Where the item rules read the run's state: the current data root (its
// inventory and item database through RulesInventory and RulesDatabase),
// each null while there is none.

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/EquipmentExtensions.h"

namespace ArvMeta {

inline const Client::CoreLoop::CoreLoopData* RulesData() { return Client::CoreLoop::CoreLoopData::Current(); }

}  // namespace ArvMeta
