/*
 * Keeps one function pointer for the whole process and sends ability queries through it. The
 * release store and acquire load mean that a thread which sees the pointer also sees everything
 * written before it was installed.
 */
#include "battle/common/descriptions/WeaponAbilities.h"

#include <atomic>

namespace Shared::Battle::Common {

namespace {

// Written once at start-up, read by every battle thread.
constinit std::atomic<WeaponAbilityLookup> gWeaponAbilityLookup{nullptr};

}  // namespace

void SetWeaponAbilityLookup(WeaponAbilityLookup lookup) { gWeaponAbilityLookup.store(lookup, std::memory_order_release); }

const IAbilitySlotData* WeaponMainAbility(const CommonData::ItemsDescriptions* items, int16_t itemId) {
  if (items == nullptr) return nullptr;
  const WeaponAbilityLookup lookup = gWeaponAbilityLookup.load(std::memory_order_acquire);
  return lookup != nullptr ? lookup(*items, itemId) : nullptr;
}

}  // namespace Shared::Battle::Common
