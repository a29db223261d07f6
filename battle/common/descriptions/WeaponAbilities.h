#pragma once

// How the trusted units find a weapon's main ability in the items database.
// The database is the meta layer's, above the battle: it fills this hook
// when its first database is built, so the battle never includes it.

#include <cstdint>

#include "battle/common/descriptions/MetaRecords.h"

namespace Shared::Battle::Common {

class IAbilitySlotData;

// The main ability of the weapon item `itemId`, or null when the item is no
// weapon or has none.
using WeaponAbilityLookup = const IAbilitySlotData* (*)(const CommonData::ItemsDescriptions& items, int16_t itemId);

// Installs the look-up; installing the same one again is harmless.
void SetWeaponAbilityLookup(WeaponAbilityLookup lookup);

// Null without a database or before the meta layer installed its look-up.
const IAbilitySlotData* WeaponMainAbility(const CommonData::ItemsDescriptions* items, int16_t itemId);

}  // namespace Shared::Battle::Common
