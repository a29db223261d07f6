/*
 * Works out the rules for a piece of equipment: which rune slots it has and what fits them, its
 * parameter values, its descriptions, and whether it is marked new. Rune questions go from the
 * item's description to its slot set, then through the rolled index of a slot to the perk that a
 * rune must match. Parameter totals are left to RpgParameters, fed with a set holding just the one
 * item. The new marks are the only state kept here, an in-memory list loaded from the preferences
 * on first use and written back on change; descriptions and inventory are looked up on each call.
 */
#include "client/app/inventory/EquipmentExtensions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RpgParameters.h"
#include "log/Log.h"
#include "platform/json/Json.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
// Both are RPG parameter ids: the first is the value IsBetterThen ranks by, the second picks the
// fake parameters that scale with the main one.
constexpr int16_t POWER_PARAM = 1;
constexpr int16_t ATTACK_DAMAGE_PARAM = 3;

// Looks up an id that the data is expected to contain. A missing or null entry is logged with its
// kind and id, but the result is still null, so callers have to check it.
template <class T>
const T* Must(const Yal::IdMap<T>& map, int16_t id, const char* what) {
  const T* found = nullptr;
  if (map.TryGetValue(id, found) && found != nullptr) return found;
  Shared::Log::e("{0} {1} not found", what, id);
  return nullptr;
}

// The ids marked new, loaded at first use.
std::optional<std::vector<int32_t>>& NewEquipment() {
  static std::optional<std::vector<int32_t>> list;
  return list;
}

// Writes the whole list each time, in the form {"itemIds":[12,15]}, replacing what was stored.
// LoadNewEquipment reads the same key and field name, so the two must change together.
void SaveNewEquipment(const std::vector<int32_t>& ids) {
  Platform::Json::OrderedValue record = Platform::Json::OrderedValue::object();
  record["itemIds"] = ids;
  Platform::Prefs::Preferences().SetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, Platform::Json::Dump(record));
}

// Hands out a reference to the shared list itself, so what a caller adds or erases is at once seen
// by the others, but it reaches the preferences only through SaveNewEquipment.
std::vector<int32_t>& LoadNewEquipment() {
  std::optional<std::vector<int32_t>>& list = NewEquipment();
  if (list) return *list;
  // The list is created before anything is read, so empty or broken text still counts as loaded
  // and later calls do not parse it again.
  list.emplace();
  const std::string text = Platform::Prefs::Preferences().GetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, "");
  if (text.empty()) return *list;
  try {
    const Platform::Json::Value record = Platform::Json::ParseObject(text);
    if (const Platform::Json::Value* ids = Platform::Json::ReadArray(record, "itemIds")) {
      for (const Platform::Json::Value& id : *ids) {
        // One bad entry throws and so rejects the whole record, not only that id.
        if (!id.is_number_integer()) throw Platform::Json::JsonError("an item id of \"itemIds\" is not an integer");
        // Read as 64 bits and checked before narrowing; otherwise 4294967297 would turn into id 1
        // and mark a different item.
        const int64_t raw = id.get<int64_t>();
        if (raw < INT32_MIN || raw > INT32_MAX) throw Platform::Json::JsonError("an item id of \"itemIds\" is out of range");
        list->push_back(int32_t(raw));
      }
    }
  } catch (const std::exception& e) {
    Shared::Log::e("EquipmentExtensions.LoadNewEquipment() {0}", e.what());
    Shared::Log::e("jsonText=[{0}]", text);
    // The broken text is cleared so that the next load does not fail on it again. Ids pushed
    // before the bad entry are still in the list and are dropped as well.
    Platform::Prefs::Preferences().SetString(EquipmentExtensions::NEW_EQUIPMENT_KEY, "");
    list->clear();
    return *list;
  }
  // Marks of equipment the player no longer owns go; the pruned list is
  // written with the next change.
  const PlayerInventory* inventory = RulesInventory();
  // Runs from the end because erase shifts the later entries down. In [5, 7, 9], removing index 1
  // moves 9 to index 1, and index 2 was already checked. Without an inventory no item counts as
  // owned and all marks go, so the inventory should be in place before the first use.
  for (size_t i = list->size(); i-- > 0;) {
    if (inventory == nullptr || !inventory->Equipment.ContainsKey(ItemID((*list)[i]))) list->erase(list->begin() + long(i));
  }
  return *list;
}

bool NearlyEqual(float a, float b) { return std::abs(a - b) < std::numeric_limits<float>::denorm_min(); }

}  // namespace

// ---------------------------------------------------------------- rune slots

const Yal::RuneSlotsSetDescription* EquipmentExtensions::GetRuneSlotsSetDescription(
    const EquipmentItemDescription& description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // RuneSlots is optional: equipment without it has no slot set, which the callers treat as zero
  // slots.
  if (db == nullptr || !description.RuneSlots) return nullptr;
  const Yal::RuneSlotsSetDescription* set = nullptr;
  return db->RuneSlotsSets.TryGetValue(*description.RuneSlots, set) ? set : nullptr;
}

// The size of the slot set is the number of slots the item can have, not how many are filled;
// GetInsertedRunesCount gives the latter.
int32_t EquipmentExtensions::GetRuneSlotsCount(const EquipmentItemDescription& description) {
  const Yal::RuneSlotsSetDescription* set = GetRuneSlotsSetDescription(description);
  return set != nullptr ? int32_t(set->Slots.size()) : 0;
}

int32_t EquipmentExtensions::GetRuneSlotsCount(const Inventory::BaseEquipmentItemClient& item) {
  return item.equipmentItemDescription != nullptr ? GetRuneSlotsCount(*item.equipmentItemDescription) : 0;
}

bool EquipmentExtensions::HasSlots(const Inventory::BaseEquipmentItemClient& item) { return GetRuneSlotsCount(item) > 0; }

// Each slot has several possible rolls, and the index list says which one this item got. With
// indexes {2, 0}, slot 0 uses Rolls[2] and slot 1 uses Rolls[0]; a slot past the end of the list,
// or no list at all, falls back to Rolls[0].
const EquipmentExtensions::RuneSlotRollVariant* EquipmentExtensions::TryGetCurrentRuneSlot(
    const EquipmentItemDescription& description, int32_t slotIndex, const std::vector<int32_t>* runeSlotsIndexes) {
  const Yal::RuneSlotsSetDescription* set = GetRuneSlotsSetDescription(description);
  if (set == nullptr || slotIndex < 0 || size_t(slotIndex) >= set->Slots.size()) return nullptr;
  const auto& slot = set->Slots[size_t(slotIndex)];
  if (!slot) return nullptr;
  int32_t roll = 0;
  if (runeSlotsIndexes != nullptr && size_t(slotIndex) < runeSlotsIndexes->size()) roll = (*runeSlotsIndexes)[size_t(slotIndex)];
  // A stored index that the slot's rolls no longer cover gives null rather than another roll, so
  // such a slot accepts no rune.
  if (roll < 0 || size_t(roll) >= slot->Rolls.size()) return nullptr;
  return slot->Rolls[size_t(roll)].get();
}

const EquipmentExtensions::RuneSlotRollVariant* EquipmentExtensions::TryGetCurrentRuneSlot(
    const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex) {
  if (item.equipmentItemDescription == nullptr) return nullptr;
  return TryGetCurrentRuneSlot(*item.equipmentItemDescription, slotIndex, &item.RuneSlotsIndexes);
}

int16_t EquipmentExtensions::TryGetPerkIdFromSlot(const EquipmentItemDescription& description, int32_t slotIndex,
                                                  const std::vector<int32_t>* runeSlotsIndexes) {
  // Without an index list the answer is 0, meaning no perk, although TryGetCurrentRuneSlot alone
  // would fall back to the first roll. This keeps an unrolled description from showing a perk as
  // if it were settled.
  if (runeSlotsIndexes == nullptr) return 0;
  const RuneSlotRollVariant* variant = TryGetCurrentRuneSlot(description, slotIndex, runeSlotsIndexes);
  return variant != nullptr ? variant->PerkId : int16_t(0);
}

const Yal::RunePerkDescription* EquipmentExtensions::TryGetPerkFromSlot(const EquipmentItemDescription& description,
                                                                       int32_t slotIndex,
                                                                       const std::vector<int32_t>* runeSlotsIndexes) {
  const int16_t perk = TryGetPerkIdFromSlot(description, slotIndex, runeSlotsIndexes);
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // Perk ids start at 1, so 0 from the call above means no perk and is not looked up.
  if (perk < 1 || db == nullptr) return nullptr;
  const Yal::RunePerkDescription* found = nullptr;
  return db->RunesPerks.TryGetValue(perk, found) ? found : nullptr;
}

const Yal::RunePerkDescription* EquipmentExtensions::TryGetPerkFromSlot(const Inventory::BaseEquipmentItemClient& item,
                                                                       int32_t slotIndex) {
  if (item.equipmentItemDescription == nullptr) return nullptr;
  return TryGetPerkFromSlot(*item.equipmentItemDescription, slotIndex, &item.RuneSlotsIndexes);
}

// Both outputs are always written. The perk is the one the slot asks for, present even when the
// slot is empty; the grade belongs to the inserted rune and is -1 when none is found.
void EquipmentExtensions::TryGetPerkAndGradeFromSlot(const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex,
                                                     int16_t& runePerkId, int32_t& runeGrade) {
  runePerkId = item.equipmentItemDescription != nullptr
                   ? TryGetPerkIdFromSlot(*item.equipmentItemDescription, slotIndex, &item.RuneSlotsIndexes)
                   : int16_t(0);
  const Inventory::RuneClientItem* rune = TryGetInsertedRune(item, slotIndex);
  runeGrade = rune != nullptr ? rune->Grade : -1;
}

// InsertedRunes may be shorter than the slot set, so an index past its end means an empty slot,
// just like an entry without a value.
ItemID EquipmentExtensions::TryGetInsertedRuneId(const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex) {
  if (slotIndex < 0 || size_t(slotIndex) >= item.InsertedRunes.size()) return ItemID::Invalid;
  const std::optional<ItemID>& id = item.InsertedRunes[size_t(slotIndex)];
  return id ? *id : ItemID::Invalid;
}

// Null does not prove that the slot is empty: the id may be set while the inventory has no such
// rune. Test TryGetInsertedRuneId to learn whether a slot is taken.
const Inventory::RuneClientItem* EquipmentExtensions::TryGetInsertedRune(const Inventory::BaseEquipmentItemClient& item,
                                                                         int32_t slotIndex) {
  const ItemID id = TryGetInsertedRuneId(item, slotIndex);
  const PlayerInventory* inventory = RulesInventory();
  if (!id.IsValid() || inventory == nullptr) return nullptr;
  Inventory::RuneClientItem* const* rune = inventory->Runes.TryGet(id);
  return rune != nullptr ? *rune : nullptr;
}

// The reverse of TryGetInsertedRuneId. Slot 0 is a real answer, so -1 is what says the rune is not
// in this item.
int32_t EquipmentExtensions::TryGetSlotIndexByInsertedRuneId(const Inventory::BaseEquipmentItemClient& item,
                                                             ItemID runeItemId) {
  for (size_t i = 0; i < item.InsertedRunes.size(); ++i) {
    if (item.InsertedRunes[i] && *item.InsertedRunes[i] == runeItemId) return int32_t(i);
  }
  return -1;
}

// Counts entries that hold an id, without checking that the inventory knows the rune.
int32_t EquipmentExtensions::GetInsertedRunesCount(const Inventory::BaseEquipmentItemClient* item) {
  if (item == nullptr) return 0;
  return int32_t(std::count_if(item->InsertedRunes.begin(), item->InsertedRunes.end(),
                               [](const std::optional<ItemID>& id) { return id.has_value(); }));
}

// Compares only the perks. Whether the slot is taken or the rune already sits in some item is not
// considered; IsRuneFitToSlot adds those two conditions.
bool EquipmentExtensions::CanRuneFitToSlot(const Inventory::BaseEquipmentItemClient& item,
                                           const Inventory::RuneClientItem& rune, int32_t slotIndex) {
  const RuneSlotRollVariant* variant = TryGetCurrentRuneSlot(item, slotIndex);
  return variant != nullptr && rune.runeItemDescription != nullptr && variant->PerkId == rune.runeItemDescription->perkId;
}

// Tries slots 0 and 1 only. A slot the item does not have yields no variant and so counts as no
// fit.
bool EquipmentExtensions::CanRuneFitToItem(const Inventory::BaseEquipmentItemClient& item,
                                           const Inventory::RuneClientItem& rune) {
  return CanRuneFitToSlot(item, rune, 0) || CanRuneFitToSlot(item, rune, 1);
}

// Stricter than CanRuneFitToSlot: the rune must not be inserted anywhere, this item included, and
// the slot must be empty. Null is accepted and gives false.
bool EquipmentExtensions::IsRuneFitToSlot(const Inventory::BaseEquipmentItemClient& item,
                                          const Inventory::RuneClientItem* rune, int32_t slotIndex) {
  if (rune == nullptr || rune->InsertedToEquipId) return false;
  if (TryGetInsertedRuneId(item, slotIndex).IsValid()) return false;
  return CanRuneFitToSlot(item, *rune, slotIndex);
}

bool EquipmentExtensions::IsRuneFitToItem(const Inventory::BaseEquipmentItemClient& item,
                                          const Inventory::RuneClientItem* rune) {
  return IsRuneFitToSlot(item, rune, 0) || IsRuneFitToSlot(item, rune, 1);
}

// Stops at the first free rune that fits. The excluded id lets a caller ask whether there is one
// besides a rune it already has in hand.
bool EquipmentExtensions::HasRuneForSlot(const Inventory::BaseEquipmentItemClient& item, int32_t slotIndex,
                                         ItemID excludeItemId) {
  if (slotIndex < 0 || slotIndex >= GetRuneSlotsCount(item)) return false;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  for (const auto& [id, rune] : inventory->Runes) {
    if (rune == nullptr || id == excludeItemId || rune->InsertedToEquipId) continue;
    if (IsRuneFitToSlot(item, rune, slotIndex)) return true;
  }
  return false;
}

// Goes through all slots of the item in order. If both slots want the rune's perk and slot 0 is
// filled, the result is 1; a rune that is already inserted somewhere gives -1.
int32_t EquipmentExtensions::GetFirstFitSlotIndex(const Inventory::BaseEquipmentItemClient& item,
                                                  const Inventory::RuneClientItem& rune) {
  const int32_t count = GetRuneSlotsCount(item);
  for (int32_t slot = 0; slot < count; ++slot) {
    if (IsRuneFitToSlot(item, &rune, slot)) return slot;
  }
  return -1;
}

// ---------------------------------------------------------------- parameters

const Yal::RpgParamTableSetDescription* EquipmentExtensions::GetLevelsRpgParamTableSetDescription(
    const EquipmentItemDescription& description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // A missing database is silent, while an unknown table id is logged by Must.
  if (db == nullptr) return nullptr;
  return Must(db->RpgParamTableSetDescriptions, description.LevelsRpgParamTableDescId, "RpgParamTableSetDescription");
}

// Reads the value straight from the item's level table, without the RpgParameters set that the
// GetRpgParam overloads go through.
float EquipmentExtensions::GetPureRpgParam(const EquipmentItemDescription& description, int16_t rpgParameterDescriptionId,
                                           int32_t currentLevel, const std::vector<int32_t>* indices) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const Yal::RpgParamTableSetDescription* set = GetLevelsRpgParamTableSetDescription(description);
  // This check also covers db, which is used below without its own test: a set is found only when
  // there is a database.
  if (set == nullptr) return 0;
  return Yal::RpgParamTableExtensions::GetValue(*set, db->RpgParamValueDescriptions, rpgParameterDescriptionId,
                                                currentLevel, indices);
}

float EquipmentExtensions::GetRpgParam(const Inventory::BaseEquipmentItemClient& item, int16_t rpgParamDescId) {
  return GetRpgParam(item, rpgParamDescId, item.Level());
}

// The level is taken from the argument rather than from the item, so the value at another level
// can be asked for without changing the item.
float EquipmentExtensions::GetRpgParam(const Inventory::BaseEquipmentItemClient& item, int16_t rpgParamDescId,
                                       int32_t currentLevel) {
  RpgParameters::Set set;
  RpgParameters::AddEquipmentItem(set, item, currentLevel);
  return RpgParameters::Total(set, rpgParamDescId);
}

// Builds the set entry by hand because there is no owned item, only a description. The entry
// points at the description, which is fine as the set lives only during this call; the indices are
// copied in.
float EquipmentExtensions::GetRpgParam(const EquipmentItemDescription& description, int16_t rpgParamDescId,
                                       int32_t currentLevel, const std::vector<int32_t>* indices) {
  RpgParameters::Set set;
  set.Equipments.emplace_back();
  set.Equipments.back().Description = &description;
  set.Equipments.back().Level = currentLevel;
  if (indices != nullptr) set.Equipments.back().LevelRpgParamInfoIndexes = *indices;
  return RpgParameters::Total(set, rpgParamDescId);
}

// Only the fake parameter and mainParam affect the result. A fake parameter based on attack damage
// scales with the main one: a value of 30 with a mainParam of 500 gives 30 * 500 / 150 = 100. Any
// other is returned unchanged.
float EquipmentExtensions::GetFakeRpgParameterValue(const EquipmentItemDescription&,
                                                    const EquipmentItemDescription::FakeRpgParameter& fakeRpgParameter,
                                                    int32_t, const std::vector<int32_t>*, const Inventory::HeroItem*,
                                                    float mainParam) {
  if (fakeRpgParameter.BaseRpgParameter && *fakeRpgParameter.BaseRpgParameter == ATTACK_DAMAGE_PARAM) {
    return fakeRpgParameter.Value * mainParam / 150.0f;
  }
  return fakeRpgParameter.Value;
}

// Compares power at each item's own level, and stars decide only when the powers are equal: at 120
// against 120, four stars beat three. With equal stars too the answer is false in both directions,
// so neither item replaces the other.
bool EquipmentExtensions::IsBetterThen(const Inventory::BaseEquipmentItemClient& self,
                                       const Inventory::BaseEquipmentItemClient& another) {
  const float mine = GetRpgParam(self, POWER_PARAM);
  const float theirs = GetRpgParam(another, POWER_PARAM);
  if (!NearlyEqual(mine, theirs)) return mine > theirs;
  return GetStars(self) > GetStars(another);
}

// ---------------------------------------------------------------- descriptions

const Yal::EquipmentRarityDescription* EquipmentExtensions::GetEquipmentRarityDescription(
    const EquipmentItemDescription& description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  // Here and in the three lookups below, an absent database gives null quietly, while an id
  // missing from it leaves an error line.
  return db != nullptr ? Must(db->EquipmentRarities, description.EquipmentRarityDescId, "EquipmentRarityDescription")
                       : nullptr;
}

const Yal::EquipmentTypeDescription* EquipmentExtensions::GetTypeDescription(const EquipmentItemDescription& description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->EquipmentTypes, description.EquipmentTypeDescId, "EquipmentTypeDescription") : nullptr;
}

const Yal::RpgParamDescription* EquipmentExtensions::GetMainRpgParameterDescription(
    const EquipmentItemDescription& description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->RpgParameters, description.MainRpgParameterDescriptionId, "RpgParamDescription")
                       : nullptr;
}

const Yal::HeroClassDescription* EquipmentExtensions::GetHeroClassDescription(const EquipmentItemDescription& description) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  return db != nullptr ? Must(db->HeroClasses, description.HeroClassDescId, "HeroClassDescription") : nullptr;
}

std::string EquipmentExtensions::GetLocalizedName(const Yal::EquipmentTypeDescription& typeDescription) {
  return Client::Hooks::Localize(typeDescription.Name);
}

// A hero can have several classes, and one match with the equipment's class is enough. Only owned
// heroes are looked at, whatever their level or current gear.
bool EquipmentExtensions::HasHero(const EquipmentItemDescription& description) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero == nullptr || hero->heroItemDescription == nullptr) continue;
    const auto& classes = hero->heroItemDescription->HeroClassDescIds;
    if (std::find(classes.begin(), classes.end(), description.HeroClassDescId) != classes.end()) return true;
  }
  return false;
}

// Not being equipped is normal and returns null without a log. An id whose hero is not in the
// inventory is logged, since the item and the hero list then disagree.
const Inventory::HeroItem* EquipmentExtensions::GetHeroItemWhoEquippedWith(const Inventory::BaseEquipmentItemClient& item) {
  if (!item.EquippedOnHeroItemId.IsValid()) return nullptr;
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  Inventory::HeroItem* const* hero = inventory->Heroes.TryGet(item.EquippedOnHeroItemId);
  if (hero == nullptr || *hero == nullptr) {
    Shared::Log::e("EquipmentExtensions.GetHeroItemWhoEquippedWith() hero {0} not found", item.EquippedOnHeroItemId.ToString());
    return nullptr;
  }
  return *hero;
}

// Zero stands for a missing description or rarity, so such an item loses a tie in IsBetterThen to
// one with stars.
int32_t EquipmentExtensions::GetStars(const Inventory::BaseEquipmentItemClient& item) {
  if (item.equipmentItemDescription == nullptr) return 0;
  const Yal::EquipmentRarityDescription* rarity = GetEquipmentRarityDescription(*item.equipmentItemDescription);
  return rarity != nullptr ? rarity->StarsCount : 0;
}

// ---------------------------------------------------------------- new marks

void EquipmentExtensions::SetAsNew(const Inventory::BaseEquipmentItemClient& item) {
  std::vector<int32_t>& ids = LoadNewEquipment();
  // No check is made for an id already in the list, so marking twice stores it twice;
  // MarkAsWatched removes all copies at once.
  ids.push_back(item.ItemId.SerializeTo());
  SaveNewEquipment(ids);
}

// Although it only asks, the first call may read the preferences and prune the list.
bool EquipmentExtensions::IsNew(const Inventory::BaseEquipmentItemClient& item) {
  const std::vector<int32_t>& ids = LoadNewEquipment();
  return std::find(ids.begin(), ids.end(), item.ItemId.SerializeTo()) != ids.end();
}

void EquipmentExtensions::MarkAsWatched(const Inventory::BaseEquipmentItemClient& item) {
  std::vector<int32_t>& ids = LoadNewEquipment();
  const size_t before = ids.size();
  std::erase(ids, item.ItemId.SerializeTo());
  // An item that was not marked causes neither a write nor an update event, so this may be called
  // on every view of an item.
  if (ids.size() == before) return;
  SaveNewEquipment(ids);
  // Raised last, so a listener that calls IsNew for this item already gets false.
  if (PlayerInventory* inventory = RulesInventory()) inventory->RaiseItemWasUpdated(item);
}

// Drops only the list in memory; the stored marks stay, and the next use loads and prunes them
// again. References taken from LoadNewEquipment before this call are no longer valid.
void EquipmentExtensions::ForgetNewEquipment() { NewEquipment().reset(); }

// ---------------------------------------------------------------- weapons

Shared::SystemTimeSpan WeaponItemsExtensions::GetLevelUpDuration(const Inventory::BaseEquipmentItemClient& item,
                                                                 const Yal::EquipmentItemDescription& description) {
  const auto levels = description.Levels();
  const int32_t maxLevel = int32_t(levels.size()) - 1;
  // The time to reach the next level is stored at that level. With 5 levels, an item at level 3
  // reads entry 4 and one at level 4 is at the top and gets zero. Level -1 is allowed and reads
  // entry 0; anything lower gives zero.
  if (item.Level() >= maxLevel || item.Level() < -1) return Shared::SystemTimeSpan::Zero();
  const Yal::ItemLevel* next = levels.At(size_t(item.Level() + 1));
  return next != nullptr ? next->Time : Shared::SystemTimeSpan::Zero();
}

const Yal::ItemLevel* WeaponItemsExtensions::GetCurrentWeaponLevelData(const Inventory::WeaponItem& weaponItem) {
  // A negative level is turned away before the cast to size_t, which would make a huge index of
  // it.
  if (weaponItem.equipmentItemDescription == nullptr || weaponItem.Level() < 0) return nullptr;
  return weaponItem.equipmentItemDescription->Levels().At(size_t(weaponItem.Level()));
}

// Searches the owned heroes only, so null can also mean that the hero using this weapon by default
// is not owned. The first match is returned.
const Yal::HeroItemDescription* WeaponItemsExtensions::TryGetDefaultHeroItemDescription(
    const WeaponItemDescription& weaponItemDescription) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return nullptr;
  for (const auto& [id, hero] : inventory->Heroes) {
    if (hero != nullptr && hero->heroItemDescription != nullptr &&
        hero->heroItemDescription->DefaultWeaponItemDescriptionId == weaponItemDescription.Id) {
      return hero->heroItemDescription;
    }
  }
  return nullptr;
}

// A weapon is shown as new only if it is the sole one of its kind, is not the default weapon of an
// owned hero, and the inventory still wants its description shown.
bool WeaponItemsExtensions::IsNeedToShowNewItem(const Inventory::WeaponItem& weaponItem) {
  PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr || weaponItem.weaponItemDescription == nullptr) return false;
  for (const auto& [id, other] : inventory->Weapons) {
    // The item's own id is left out; otherwise a weapon already in the inventory would match
    // itself and never be shown.
    if (other != nullptr && id != weaponItem.ItemId && other->DescId == weaponItem.DescId) return false;
  }
  if (TryGetDefaultHeroItemDescription(*weaponItem.weaponItemDescription) != nullptr) return false;
  return inventory->IsNeedToShowNewItem(*weaponItem.weaponItemDescription);
}

// Marks the description, not a single item, so it holds for all weapons of that kind.
void WeaponItemsExtensions::MarkAsShown(const WeaponItemDescription& itemDescription) {
  if (PlayerInventory* inventory = RulesInventory()) inventory->MarkAsShown(itemDescription);
}

// Counts separate items that share the description; three copies give 3 whatever their levels.
int32_t WeaponItemsExtensions::GetWeaponsCount(const WeaponItemDescription& weaponItemDescription) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return 0;
  int32_t count = 0;
  for (const auto& [id, weapon] : inventory->Weapons) {
    if (weapon != nullptr && weapon->DescId == weaponItemDescription.Id) ++count;
  }
  return count;
}

}  // namespace ArvMeta
