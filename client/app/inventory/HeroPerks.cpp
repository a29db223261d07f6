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

// Null covers both a missing database and an unknown perk id, so callers test one pointer and
// leave that perk out.
const Yal::RunePerkDescription* PerkOf(int16_t perkId) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const Yal::RunePerkDescription* perk = nullptr;
  return db != nullptr && db->RunesPerks.TryGetValue(perkId, perk) ? perk : nullptr;
}

// A rune without a description reports perk 0. Such runes share one group, which can act only if
// the database itself has a perk 0.
int16_t PerkIdOf(const Inventory::RuneClientItem& rune) {
  return rune.runeItemDescription != nullptr ? rune.runeItemDescription->perkId : int16_t(0);
}

// A perk whose activation count is below 1 acts with one rune.
int32_t NeededOf(const Yal::RunePerkDescription& perk) { return perk.ActivateCount < 1 ? 1 : perk.ActivateCount; }

// The shared scratch list of TryGetActiveRuneItem and CountRunesWithPerkId.
std::vector<const Inventory::RuneClientItem*>& ScratchRunes() {
  // Emptied on entry but keeping its capacity. The next call wipes what an earlier caller still
  // holds, so a user must finish with the list before anything else asks for it.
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

// Appends without clearing, so the caller hands in an empty list. The order is piece by piece,
// then slot by slot, and ActiveRunes settles ties between perks by it. Ids the inventory does not
// hold are passed over. The pointers are the inventory's own items, not copies.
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
    // The weakest of the `needed` best runes sets the level. With a count of 2 and grades 1, 5 and
    // 3 the sorted order is 5, 3, 1, and index 1 gives level 3; the spare rune has no say.
    const int32_t level = sorted[size_t(needed - 1)]->Grade;
    // Each link down to the first slot item is tested before the next is followed. A perk that
    // fails here uses up none of the maxCount places, since the cut comes after the loop.
    if (level < 0 || size_t(level) >= perk->Grades.size() || !perk->Grades[size_t(level)] ||
        !perk->Grades[size_t(level)]->Ability || perk->Grades[size_t(level)]->Ability->SlotItems.empty() ||
        !perk->Grades[size_t(level)]->Ability->SlotItems.front()) {
      Shared::Log::e("HeroItemsExtensions.GetEquippedAbilities() perk {0} has no ability at grade {1}", perkId, level);
      continue;
    }
    perks.push_back(PerkData{perkId, perk->ActivatePriority,
                             perk->Grades[size_t(level)]->Ability->SlotItems.front()->AbilityId, level});
  }
  // Sorting has to come before the cut: with priorities 10, 30, 20 and a maxCount of 2, those of
  // 30 and 20 remain. Equal priorities keep the order in which equippedRunes was walked, and a
  // maxCount below 1 means no limit.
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
  // Sized once before the loop because the groups keep pointers into this vector; growing it step
  // by step could move the records and leave those pointers dangling.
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

namespace {

// A rune with the keys of the active-perk order, read once per rune.
struct RankedRune {
  const Inventory::RuneClientItem* rune;
  int16_t perk;
  int32_t priority;
  size_t seenAt;
};

std::vector<RankedRune>& ScratchRanked() {
  static std::vector<RankedRune> ranked;
  ranked.clear();
  return ranked;
}

// The active runes in order, the first `count` of them into `out` (null
// past the last).
void ActiveRunes(const Inventory::HeroItem& heroItem, const Inventory::RuneClientItem** out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = nullptr;
  std::vector<const Inventory::RuneClientItem*>& runes = ScratchRunes();
  HeroItemsExtensions::GiveAllRunes(&heroItem, runes);
  // Where each perk was first met: two perks of one priority keep their
  // runes together, in the order the perk grouping of the battle meets them.
  std::vector<std::pair<int16_t, size_t>>& firstSeen = ScratchFirstSeen();
  std::vector<RankedRune>& ranked = ScratchRanked();
  for (size_t i = 0; i < runes.size(); ++i) {
    const int16_t perk = PerkIdOf(*runes[i]);
    // A perk not met before gets this rune's own index, a known one the index kept for it. Runes
    // of perks 7, 9, 7 get 0, 1, 0.
    size_t at = i;
    bool known = false;
    for (const auto& [id, seen] : firstSeen) {
      if (id != perk) continue;
      at = seen;
      known = true;
      break;
    }
    if (!known) firstSeen.emplace_back(perk, i);
    const Yal::RunePerkDescription* description = PerkOf(perk);
    // A perk the database does not know sorts to the end. It is never reported, since the group
    // walk below needs its description.
    ranked.push_back(RankedRune{runes[i], perk, description != nullptr ? description->ActivatePriority : INT32_MIN, at});
  }
  // Two different perks cannot share a first-met index, so the runes of one perk end up side by
  // side, as the group walk below requires. Within a perk the best grade leads, and the item id
  // settles equal grades, so the same rune is picked on each call although std::sort is not
  // stable.
  std::sort(ranked.begin(), ranked.end(), [](const RankedRune& a, const RankedRune& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.perk != b.perk) return a.seenAt < b.seenAt;
    if (a.rune->Grade != b.rune->Grade) return a.rune->Grade > b.rune->Grade;
    return a.rune->ItemId.SerializeTo() < b.rune->ItemId.SerializeTo();
  });
  int32_t found = 0;
  size_t start = 0;
  while (start < ranked.size() && found < count) {
    const int16_t perkId = ranked[start].perk;
    size_t end = start;
    while (end < ranked.size() && ranked[end].perk == perkId) ++end;
    const Yal::RunePerkDescription* perk = PerkOf(perkId);
    // This rune's grade is the one GetActivatedPerks takes as the level. A group starting at 3
    // with a needed count of 2 gives ranked[4], its second best rune. Too small a group takes no
    // place in `out`.
    if (perk != nullptr && end - start >= size_t(NeededOf(*perk))) out[found++] = ranked[start + size_t(NeededOf(*perk)) - 1].rune;
    start = end;
  }
}

}  // namespace

const Inventory::RuneClientItem* HeroItemsExtensions::TryGetActiveRuneItem(const Inventory::HeroItem& heroItem,
                                                                           int32_t index) {
  if (index < 0) return nullptr;
  // Places 0 and 1 use an array on the stack; only a higher index allocates. ActiveRunes sets all
  // index + 1 entries, so the one returned is null when the hero has fewer active perks.
  if (index < 2) {
    const Inventory::RuneClientItem* active[2];
    ActiveRunes(heroItem, active, index + 1);
    return active[index];
  }
  std::vector<const Inventory::RuneClientItem*> active(size_t(index) + 1);
  ActiveRunes(heroItem, active.data(), index + 1);
  return active[size_t(index)];
}

void HeroItemsExtensions::TryGetActiveRuneItems(const Inventory::HeroItem& heroItem,
                                                const Inventory::RuneClientItem*& first,
                                                const Inventory::RuneClientItem*& second) {
  // One pass fills both, where two calls of TryGetActiveRuneItem would gather and sort the runes
  // twice. `second` can be null alone, `first` only together with it.
  const Inventory::RuneClientItem* active[2];
  ActiveRunes(heroItem, active, 2);
  first = active[0];
  second = active[1];
}

const ItemWithCountNanoPoolObject* HeroItemsExtensions::TryGetCachedActiveRuneItem(const Inventory::HeroItem& heroItem,
                                                                                   int32_t index) {
  const PlayerInventory* inventory = RulesInventory();
  // A negative index is turned away here, before the cast to size_t below would make it a huge
  // one.
  if (inventory == nullptr || index < 0) return nullptr;
  const std::vector<ItemWithCountNanoPoolObject*>* list = inventory->HeroItemIdToActiveRunePerks.TryGet(heroItem.ItemId);
  if (list == nullptr || size_t(index) >= list->size()) return nullptr;
  return (*list)[size_t(index)];
}

int32_t HeroItemsExtensions::IndexOfActivatedPerk(const Inventory::HeroItem& heroItem, int16_t perkId) {
  // Goes on past an empty place, so the second is still looked at when the first has no entry. An
  // entry whose description is not a rune's fails the cast and counts as no match.
  for (int32_t i = 0; i < 2; ++i) {
    const ItemWithCountNanoPoolObject* entry = TryGetCachedActiveRuneItem(heroItem, i);
    if (entry == nullptr) continue;
    const auto* rune = dynamic_cast<const Yal::RuneDescription*>(entry->itemDescription);
    if (rune != nullptr && rune->perkId == perkId) return i;
  }
  return -1;
}

}  // namespace ArvMeta
