#pragma once

// Puts the meta layer's records (type ids 400 to 689 of the data files'
// table) into the process-wide record list that every
// CommonResoucesFactory is built from. Call once at start-up, before data
// files are read; calling again is harmless.

#include "battle/common/descriptions/CommonResourcesFactory.h"

namespace Shared::CommonData::Yal {

// The item database's own records (items, requirements, drops, prices,
// store, offers, mail, statistics, runes, configuration). False when any
// registration was refused (each refusal is logged).
bool RegisterItemRecords(Battle::Common::ResourceTypeRegistry& registry);

// Every record of the meta layer: the above plus those of the buildings,
// events and missions folders.
bool RegisterMetaRecords(Battle::Common::ResourceTypeRegistry& registry);
bool RegisterMetaRecords();

}  // namespace Shared::CommonData::Yal
