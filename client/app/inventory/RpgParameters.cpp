/*
 * Turns a hero and its worn items into the plain input of the HeroStatistics rule, then asks that
 * rule for one parameter's total. Entries come either from owned items, whose runes are looked up
 * in the inventory, or from item views, which carry their runes as sub-items. A caller fills a set
 * first, may then append or replace entries to value a different outfit, and reads totals last.
 * Only the set changes on the way; the inventory and the items are just read.
 */
#include "client/app/inventory/RpgParameters.h"

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"

namespace ArvMeta {

namespace {

using Shared::CommonData::Yal::HeroStatistics;

// The reference lasts only until Equipments grows again, so callers fill the entry before asking
// for another.
HeroStatistics::Equipment& NextEquipment(RpgParameters::Set& set) {
  set.Equipments.emplace_back();
  return set.Equipments.back();
}

// Overwrites each field of the entry, since it may be a reused one still holding another item's
// data. The level is a parameter so that an item can be valued at a level other than its own.
void FillEquipment(HeroStatistics::Equipment& entry, const Inventory::BaseEquipmentItemClient& item, int32_t level) {
  entry.Description = item.equipmentItemDescription;
  entry.Level = level;
  entry.LevelRpgParamInfoIndexes.assign(item.LevelRpgParamInfoIndexes.begin(), item.LevelRpgParamInfoIndexes.end());
  // Cleared before the inventory test, so that without an inventory the entry has no runes instead
  // of stale ones.
  entry.Runes.clear();
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return;
  // Empty slots and runes that cannot be resolved are skipped, so positions are not slot numbers:
  // slots A, empty, B become entries 0 and 1.
  for (const std::optional<ItemID>& runeId : item.InsertedRunes) {
    if (!runeId) continue;
    Inventory::RuneClientItem* const* rune = inventory->Runes.TryGet(*runeId);
    if (rune == nullptr || *rune == nullptr || (*rune)->runeItemDescription == nullptr) continue;
    entry.Runes.emplace_back();
    HeroStatistics::Rune& r = entry.Runes.back();
    r.Description = (*rune)->runeItemDescription;
    r.Grade = (*rune)->Grade;
    r.Level = (*rune)->Level;
    r.RpgParamsIndexes.assign((*rune)->RpgParamsIndexes.begin(), (*rune)->RpgParamsIndexes.end());
  }
}

void FillEquipmentView(HeroStatistics::Equipment& entry, const ItemWithCountNanoPoolObject& view) {
  // The cast gives null for a view that is not equipment; the entry is kept all the same, and
  // TypeOf reports 0 for it.
  entry.Description = dynamic_cast<const Shared::CommonData::Yal::EquipmentItemDescription*>(view.itemDescription);
  entry.Level = view.level;
  entry.LevelRpgParamInfoIndexes.clear();
  if (view.levelRpgParametersIndices != nullptr) {
    entry.LevelRpgParamInfoIndexes.assign(view.levelRpgParametersIndices->begin(), view.levelRpgParametersIndices->end());
  }
  entry.Runes.clear();
  for (const ItemWithCountNanoPoolObject* sub : view.subItems) {
    if (sub == nullptr) continue;
    // Sub-items of other kinds fail the cast and are left out.
    const auto* rune = dynamic_cast<const Shared::CommonData::Yal::RuneDescription*>(sub->itemDescription);
    if (rune == nullptr) continue;
    entry.Runes.emplace_back();
    HeroStatistics::Rune& r = entry.Runes.back();
    r.Description = rune;
    r.Grade = sub->grade;
    r.Level = sub->level;
    r.RpgParamsIndexes.clear();
    if (sub->gradeRpgParametersIndices != nullptr) {
      r.RpgParamsIndexes.assign(sub->gradeRpgParametersIndices->begin(), sub->gradeRpgParametersIndices->end());
    }
  }
}

int16_t TypeOf(const HeroStatistics::Equipment& entry) {
  return entry.Description != nullptr ? entry.Description->EquipmentTypeDescId : int16_t(0);
}

}  // namespace

// Appends to the equipment already in the set and clears nothing, so it suits a fresh set;
// RefillWithHeroItem is the one for a set used before.
void RpgParameters::FillWithHeroItem(Set& set, const Inventory::HeroItem& hero) {
  set.Description = hero.heroItemDescription;
  set.Grade = hero.Grade();
  set.Level = hero.Level();
  set.Skin = HeroItemsExtensions::GetCurrentSkinItemDescription(hero);
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return;
  for (const ItemID& id : hero.Equipments) {
    Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(id);
    if (item == nullptr || *item == nullptr) continue;
    FillEquipment(NextEquipment(set), **item, (*item)->Level());
  }
}

void RpgParameters::RefillWithHeroItem(Set& set, const Inventory::HeroItem& hero) {
  set.Description = hero.heroItemDescription;
  set.Grade = hero.Grade();
  set.Level = hero.Level();
  set.Skin = HeroItemsExtensions::GetCurrentSkinItemDescription(hero);
  // Counts the entries written in this pass. With six entries from the last fill and four items
  // found now, entries 0 to 3 are overwritten and the closing resize drops the other two; without
  // an inventory it drops them all.
  size_t used = 0;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory != nullptr) {
    for (const ItemID& id : hero.Equipments) {
      Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(id);
      if (item == nullptr || *item == nullptr) continue;
      // An entry of the last fill keeps its lists' room.
      HeroStatistics::Equipment& entry = used < set.Equipments.size() ? set.Equipments[used] : NextEquipment(set);
      FillEquipment(entry, **item, (*item)->Level());
      ++used;
    }
  }
  set.Equipments.resize(used);
}

void RpgParameters::AddEquipmentItem(Set& set, const Inventory::BaseEquipmentItemClient& item, int32_t level) {
  FillEquipment(NextEquipment(set), item, level);
}

void RpgParameters::AddEquipmentView(Set& set, const ItemWithCountNanoPoolObject& view) {
  FillEquipmentView(NextEquipment(set), view);
}

// Overwrites the first entry of the type in place, keeping its position in the list. When the hero
// wears nothing of that type, the item is appended instead.
void RpgParameters::ReplaceEquipment(Set& set, int16_t equipmentTypeId, const Inventory::BaseEquipmentItemClient& item) {
  for (HeroStatistics::Equipment& entry : set.Equipments) {
    if (TypeOf(entry) == equipmentTypeId) {
      FillEquipment(entry, item, item.Level());
      return;
    }
  }
  FillEquipment(NextEquipment(set), item, item.Level());
}

void RpgParameters::ReplaceEquipment(Set& set, int16_t equipmentTypeId, const ItemWithCountNanoPoolObject& view) {
  for (HeroStatistics::Equipment& entry : set.Equipments) {
    if (TypeOf(entry) == equipmentTypeId) {
      FillEquipmentView(entry, view);
      return;
    }
  }
  FillEquipmentView(NextEquipment(set), view);
}

float RpgParameters::Total(const Set& set, int16_t rpgParamDescId) {
  const Shared::CommonData::Yal::ItemsDescriptions* db = RulesDatabase();
  if (db == nullptr) return 0;
  return HeroStatistics(*db).Value(set, rpgParamDescId, DEPTH);
}

}  // namespace ArvMeta
