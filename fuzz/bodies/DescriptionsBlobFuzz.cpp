/*
 * Loads the input as a descriptions blob and, when that works, looks up and reads each unit
 * description, copies them into a second store and unloads the first. A load that throws or
 * returns false must leave the store without the "fuzz" set and without units. The values read are
 * dropped, since those calls are there to run the code; the verdict rests on lookups and counts.
 */
#include "fuzz/bodies/DescriptionsBlobFuzz.h"

#include <exception>
#include <string>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "fuzz/bodies/DescriptionsFuzzSupport.h"

namespace Shared::Battle::Common::Fuzz {

namespace {

void UseDescription(const UnitDescription& d) {
  (void)d.Name();
  (void)d.ClassType().Matches(UnitClassMask::Unit, false);
  (void)d.MetaBotSparksSet();
  // Goes one step past both ends: with a count of 2 the indices are -1, 0, 1 and 2, so the getter
  // also has to cope with -1 and with the count itself.
  for (int32_t i = -1; i <= d.MetaBotSparksCount(); ++i) (void)d.GetMetaBotSpark(i);
  for (int32_t i = -1; i <= d.BattleItemsPresetsCount(); ++i) (void)d.GetBattleItemsPreset(i);
  if (const AbilitySetData* abilities = d.Abilities()) {
    for (const auto& slot : abilities->Slots) {
      if (!slot) continue;
      (void)slot->NotEmptySlotItemsCount();
      (void)d.GetAbilityIcon(slot->SlotTypeId, 0);
    }
  }
  if (const IAbilityCastAnchorsSet* anchors = d.CastAnchors()) {
    (void)anchors->GetOffset(AbilityCastAnchor::UpperGrip, Geom2d::Vector(1, 0), ShapeStateType::Crouch);
  }
  if (const IUnitRunesData* runes = d.UnitRunes()) {
    for (int32_t i = -1; i <= runes->RunesCount(); ++i) (void)runes->GetRune(i);
  }
  if (const UnitSkinSetData* skins = d.SkinData()) {
    (void)skins->GetData(UnitSkinDataKind::LobbyModel, 3, true);
    (void)skins->GetId(UnitDescription::SKIN_BASE_NAME);
  }
  if (const IEquipmentData* equipment = d.Equipment()) {
    // The levels include 0 and 255, the ends of a byte's range.
    const std::vector<uint8_t> levels = {1, 2, 255, 0};
    std::vector<const IBuffData*> buffs;
    (void)equipment->GetPower(&levels, 3, true);
    equipment->GetBuffs(&levels, &buffs, true);
    (void)MergeBuffsHelper::MergeBuffs(buffs);
  }
  if (const IntGrowParameter* health = d.Health()) (void)health->Evaluate(0.5f, 3, d.ClassType());
}

}  // namespace

bool RunDescriptionsBlob(const uint8_t* data, size_t size) {
  Descriptions store;
  bool loaded = false;
  try {
    loaded = store.SetDescriptionsData("fuzz", Bytes(data, size));
  } catch (const std::exception&) {
    // Bytes that end inside a record, a damaged compressed stream.
    return !store.ContainsDescriptions("fuzz") && store.UnitDescriptions().Count() == 0;
  }
  if (!loaded) return !store.ContainsDescriptions("fuzz") && store.UnitDescriptions().Count() == 0;
  for (const auto& [id, description] : store.UnitDescriptions()) {
    // The lookup must give the very object the iteration shows, not an equal one.
    if (!description || store.FindUnitDescription(id) != description.get()) return false;
    UseDescription(*description);
  }
  (void)store.GetSupervisor();
  // Still alive when store is unloaded below, and destroyed before store because it is declared
  // later.
  Descriptions battle;
  battle.AddDescriptions("fuzz", store, false);
  if (battle.UnitDescriptions().Count() != store.UnitDescriptions().Count()) return false;
  store.UnloadAllDescriptions();
  return store.UnitDescriptions().Count() == 0;
}

}  // namespace Shared::Battle::Common::Fuzz
