// The perks a hero's inserted runes activate: grouped by perk, a group of
// at least the perk's activation count acts at the grade of its
// count-th best rune, the perks ordered by priority, at most two of them
// in battle.

#include <algorithm>

#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RunesExtensions.h"
#include "log/Log.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;

const Yal::RunePerkDescription* PerkOf(int16_t perkId) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const Yal::RunePerkDescription* perk = nullptr;
  return db != nullptr && db->RunesPerks.TryGetValue(perkId, perk) ? perk : nullptr;
}

int16_t PerkIdOf(const Inventory::RuneClientItem& rune) {
  return rune.runeItemDescription != nullptr ? rune.runeItemDescription->perkId : int16_t(0);
}

// A perk whose activation count is below 1 acts with one rune.
int32_t NeededOf(const Yal::RunePerkDescription& perk) { return perk.ActivateCount < 1 ? 1 : perk.ActivateCount; }

// The shared scratch list of TryGetActiveRuneItem and CountRunesWithPerkId.
std::vector<const Inventory::RuneClientItem*>& ScratchRunes() {
  static std::vector<const Inventory::RuneClientItem*> runes;
  runes.clear();
  return runes;
}

// Where TryGetActiveRuneItem first met each perk, kept between calls so
// that the power refresh takes no allocation per hero.
std::vector<std::pair<int16_t, size_t>>& ScratchFirstSeen() {
  static std::vector<std::pair<int16_t, size_t>> firstSeen;
  firstSeen.clear();
  return firstSeen;
}

}  // namespace

void HeroItemsExtensions::GiveAllRunes(const Inventory::HeroItem* heroItem,
                                       std::vector<const Inventory::RuneClientItem*>& runes) {
  const PlayerInventory* inventory = RulesInventory();
  if (heroItem == nullptr || inventory == nullptr) return;
  for (const ItemID& id : heroItem->Equipments) {
    Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(id);
    if (item == nullptr || *item == nullptr) continue;
    for (const std::optional<ItemID>& runeId : (*item)->InsertedRunes) {
      if (!runeId) continue;
      Inventory::RuneClientItem* const* rune = inventory->Runes.TryGet(*runeId);
      if (rune != nullptr && *rune != nullptr) runes.push_back(*rune);
    }
  }
}

int32_t HeroItemsExtensions::CountRunesWithPerkId(const Inventory::HeroItem& heroItem, int16_t perkId) {
  std::vector<const Inventory::RuneClientItem*>& runes = ScratchRunes();
  GiveAllRunes(&heroItem, runes);
  return int32_t(std::count_if(runes.begin(), runes.end(),
                               [perkId](const Inventory::RuneClientItem* r) { return PerkIdOf(*r) == perkId; }));
}

std::vector<PerkData> HeroItemsExtensions::GetActivatedPerks(const RunesByPerk& equippedRunes, int32_t maxCount) {
  std::vector<PerkData> perks;
  std::vector<const RuneRecord*> sorted;
  for (const auto& [perkId, group] : equippedRunes) {
    const Yal::RunePerkDescription* perk = PerkOf(perkId);
    if (perk == nullptr) continue;
    const int32_t needed = NeededOf(*perk);
    if (int32_t(group.size()) < needed) continue;
    sorted.assign(group.begin(), group.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RuneRecord* a, const RuneRecord* b) { return a->Grade > b->Grade; });
    const int32_t level = sorted[size_t(needed - 1)]->Grade;
    if (level < 0 || size_t(level) >= perk->Grades.size() || !perk->Grades[size_t(level)] ||
        !perk->Grades[size_t(level)]->Ability || perk->Grades[size_t(level)]->Ability->SlotItems.empty() ||
        !perk->Grades[size_t(level)]->Ability->SlotItems.front()) {
      Shared::Log::e("HeroItemsExtensions.GetEquippedAbilities() perk {0} has no ability at grade {1}", perkId, level);
      continue;
    }
    perks.push_back(PerkData{perkId, perk->ActivatePriority,
                             perk->Grades[size_t(level)]->Ability->SlotItems.front()->AbilityId, level});
  }
  std::stable_sort(perks.begin(), perks.end(), [](const PerkData& a, const PerkData& b) { return a.Priority > b.Priority; });
  if (maxCount >= 1 && perks.size() > size_t(maxCount)) perks.resize(size_t(maxCount));
  return perks;
}

std::vector<Shared::Battle::Common::AbilityLevel> HeroItemsExtensions::GetEquippedAbilities(const RunesByPerk& equippedRunes,
                                                                                           int32_t maxCount) {
  std::vector<Shared::Battle::Common::AbilityLevel> abilities;
  for (const PerkData& perk : GetActivatedPerks(equippedRunes, maxCount)) {
    abilities.emplace_back(perk.AbilityId, perk.Level);
  }
  return abilities;
}

std::vector<Shared::Battle::Common::AbilityLevel> HeroItemsExtensions::GetEquippedRuneAbilities(
    const Inventory::HeroItem& heroItem) {
  std::vector<const Inventory::RuneClientItem*> runes;
  GiveAllRunes(&heroItem, runes);
  std::vector<RuneRecord> records(runes.size());
  RunesByPerk groups;
  for (size_t i = 0; i < runes.size(); ++i) {
    const Inventory::RuneClientItem& rune = *runes[i];
    records[i].RuneDescId = rune.DescId;
    records[i].Level = rune.Level;
    records[i].Grade = rune.Grade;
    records[i].RpgParamIndexes = rune.RpgParamsIndexes;
    groups[PerkIdOf(rune)].push_back(&records[i]);
  }
  return GetEquippedAbilities(groups, 2);
}

const Inventory::RuneClientItem* HeroItemsExtensions::TryGetActiveRuneItem(const Inventory::HeroItem& heroItem,
                                                                           int32_t index) {
  std::vector<const Inventory::RuneClientItem*>& runes = ScratchRunes();
  GiveAllRunes(&heroItem, runes);
  auto priority = [](const Inventory::RuneClientItem* rune) {
    const Yal::RunePerkDescription* perk = PerkOf(PerkIdOf(*rune));
    return perk != nullptr ? perk->ActivatePriority : INT32_MIN;
  };
  // Where each perk was first met: two perks of one priority keep their
  // runes together, in the order the perk grouping of the battle meets them.
  std::vector<std::pair<int16_t, size_t>>& firstSeen = ScratchFirstSeen();
  for (size_t i = 0; i < runes.size(); ++i) {
    const int16_t perk = PerkIdOf(*runes[i]);
    const bool known = std::any_of(firstSeen.begin(), firstSeen.end(), [perk](const auto& p) { return p.first == perk; });
    if (!known) firstSeen.emplace_back(perk, i);
  }
  auto seenAt = [&](const Inventory::RuneClientItem* rune) {
    const int16_t perk = PerkIdOf(*rune);
    for (const auto& [id, at] : firstSeen) {
      if (id == perk) return at;
    }
    return size_t(0);
  };
  std::sort(runes.begin(), runes.end(), [&](const Inventory::RuneClientItem* a, const Inventory::RuneClientItem* b) {
    const int32_t pa = priority(a), pb = priority(b);
    if (pa != pb) return pa > pb;
    if (PerkIdOf(*a) != PerkIdOf(*b)) return seenAt(a) < seenAt(b);
    if (a->Grade != b->Grade) return a->Grade > b->Grade;
    return a->ItemId.SerializeTo() < b->ItemId.SerializeTo();
  });
  size_t start = 0;
  while (start < runes.size()) {
    const int16_t perkId = PerkIdOf(*runes[start]);
    size_t end = start;
    while (end < runes.size() && PerkIdOf(*runes[end]) == perkId) ++end;
    const Yal::RunePerkDescription* perk = PerkOf(perkId);
    if (perk != nullptr && end - start >= size_t(NeededOf(*perk))) {
      if (index == 0) return runes[start + size_t(NeededOf(*perk)) - 1];
      --index;
    }
    start = end;
  }
  return nullptr;
}

const ItemWithCountNanoPoolObject* HeroItemsExtensions::TryGetCachedActiveRuneItem(const Inventory::HeroItem& heroItem,
                                                                                   int32_t index) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr || index < 0) return nullptr;
  const std::vector<ItemWithCountNanoPoolObject*>* list = inventory->HeroItemIdToActiveRunePerks.TryGet(heroItem.ItemId);
  if (list == nullptr || size_t(index) >= list->size()) return nullptr;
  return (*list)[size_t(index)];
}

int32_t HeroItemsExtensions::IndexOfActivatedPerk(const Inventory::HeroItem& heroItem, int16_t perkId) {
  for (int32_t i = 0; i < 2; ++i) {
    const ItemWithCountNanoPoolObject* entry = TryGetCachedActiveRuneItem(heroItem, i);
    if (entry == nullptr) continue;
    const auto* rune = dynamic_cast<const Yal::RuneDescription*>(entry->itemDescription);
    if (rune != nullptr && rune->perkId == perkId) return i;
  }
  return -1;
}

}  // namespace ArvMeta
