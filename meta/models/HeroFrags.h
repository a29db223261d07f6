#pragma once

// What the battle requests report of the player's heroes: the kills of each
// hero (by its unit description id), by killed unit description id.

#include <cstdint>

#include "battle/common/descriptions/HeroProgress.h"
#include "core/collections/HashDictionary.h"

namespace Shared::ArvMeta {

// Written by the dictionary extension: the hero ids, then their kills.
using HeroFragsMap = Shared::HashDictionary<int16_t, Shared::Battle::Common::FragsData>;

}  // namespace Shared::ArvMeta
