/*
 * Lays out rune records for the serializer and answers questions about them: levels gained, slot
 * perks, main statistic and active perks. A rune's grade selects a RuneGradeDescription, whose ids
 * lead to a level list and a statistic table set in ItemsDescriptions. Perks take a separate path,
 * where worn runes are grouped by perk and turned into battle abilities. The pointers handed out
 * refer to the descriptions themselves, so they must not outlive the database.
 */
#include "meta/items/RuneDescriptions.h"

#include <algorithm>

#include "meta/database/ItemsConstants.h"
#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool RuneGradeDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(RarityRpgParamTableDescId);
  dst.Add(Levels);
  dst.Add(SuccessFuseWeight);
  dst.Add(FailFuseWeight);
  if (!dst.Add(ExtractPrice)) return false;
  if (!dst.Add(FusePrice)) return false;
  dst.Add(FailFuseExperienceTake);
  dst.Add(Icon);
  dst.Add(SmallIcon);
  dst.Add(MicroIcon);
  return ItemLevel::Serialize(dst);
}

bool RuneDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(grades)) return false;
  dst.Add(StartGrade);
  dst.Add(perkId);
  dst.Add(MainRpgParameter);
  dst.Add(Order);
  return ItemBaseDescription::Serialize(dst);
}

bool RuneLevelsDescription::RuneLevelDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(LevelUpExperiencePrice);
  dst.Add(FeedingExperienceCount);
  if (!dst.Add(FeedingPrice)) return false;
  return ItemLevel::Serialize(dst);
}

// Walks up from the level after the given one, adding prices until the sum passes the experience.
// With prices 100, 150 and 200 for levels 1 to 3, level 0 and 260 experience, the sums are 100,
// 250 and 450, so 2 levels are gained. Leftover experience is not reported.
int32_t RuneLevelsDescription::LevelsFromExperience(int32_t level, int64_t experience) const {
  int32_t gained = 0;
  int64_t sum = 0;
  // The check next >= 0 keeps a level below -1 from indexing outside the list; such a level gains
  // nothing.
  for (int32_t next = level + 1; next >= 0 && next <= MaxLevel(); ++next) {
    const RuneLevelDescription* step = Levels[size_t(next)].get();
    // A null entry costs nothing but still counts as a level. The 64-bit sum leaves room for many
    // 32-bit prices.
    sum += step ? step->LevelUpExperiencePrice : 0;
    // An exact match still buys the level, since the loop stops just when the sum is greater.
    if (sum > experience) break;
    ++gained;
  }
  return gained;
}

bool RuneLevelsDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Levels)) return false;
  return DescriptionBase::Serialize(dst);
}

bool RunePerkDescription::RunePerkGrade::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Ability)) return false;
  dst.Add(SetBonusDescription);
  dst.Add(SetBonusDescriptionParameter1);
  dst.Add(SetBonusDescriptionParameter2);
  return true;
}

bool RunePerkDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Icon);
  dst.Add(MicroIcon);
  dst.Add(Name);
  if (!dst.Add(Grades)) return false;
  dst.Add(ActivateCount);
  dst.Add(ActivatePriority);
  return DescriptionBase::Serialize(dst);
}

bool RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PerkId);
  dst.Add(RollWeight);
  return true;
}

bool RuneSlotsSetDescription::RuneSlot::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Rolls); }

// Reads the index stored for this slot and returns the perk of that roll. With indices {2} and two
// slots, slot 0 uses roll 2 and slot 1 falls back to roll 0. A negative index, unlike a missing
// one, gives no perk.
std::optional<int16_t> RuneSlotsSetDescription::SlotPerk(size_t slot, const std::vector<int32_t>* slotIndices) const {
  if (slot >= Slots.size() || !Slots[slot]) return std::nullopt;
  const int32_t index = slotIndices && slot < slotIndices->size() ? (*slotIndices)[slot] : 0;
  const auto& rolls = Slots[slot]->Rolls;
  if (index < 0 || size_t(index) >= rolls.size() || !rolls[size_t(index)]) return std::nullopt;
  return rolls[size_t(index)]->PerkId;
}

bool RuneSlotsSetDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(Slots)) return false;
  return DescriptionBase::Serialize(dst);
}

const EquipmentRarityDescription* RunesExtensions::GetRarityDescription(const ItemsDescriptions& db, int16_t runeId,
                                                                      int32_t grade) {
  // Rune grades count from 0 and rarity ids from 1, so grade 3 looks up rarity 4. The rune id
  // serves the log message alone.
  if (grade >= 0 && grade <= 5) {
    if (const auto* const* rarity = db.EquipmentRarities.TryGet(int16_t(grade + 1)); rarity && *rarity) return *rarity;
  }
  Log::e("RunesExtensions.GetRarityDescription({0}) Grade#{1} not found", runeId, grade);
  return nullptr;
}

const RuneLevelsDescription* RunesExtensions::GetLevels(const ItemsDescriptions& db, const RuneDescription& rune,
                                                        int32_t grade) {
  const RuneGradeDescription* gradeData = rune.GetGrade(grade);
  if (!gradeData) return nullptr;
  const auto* const* levels = db.RuneLevels.TryGet(gradeData->Levels);
  return levels ? *levels : nullptr;
}

// Works the statistic out from the table set and does not read the rune's MainRpgParameter. A
// missing grade, level list or table set ends in the same logged 0 as a set without a positive
// value.
int16_t RunesExtensions::GetMainRpgParameterDescriptionId(const ItemsDescriptions& db, const RuneDescription& rune,
                                                          int32_t grade) {
  const RuneGradeDescription* gradeData = rune.GetGrade(grade);
  const RuneLevelsDescription* levels = GetLevels(db, rune, grade);
  const auto* const* set = gradeData ? db.RpgParamTableSetDescriptions.TryGet(gradeData->RarityRpgParamTableDescId)
                                     : nullptr;
  if (levels && set && *set) {
    const int32_t top = levels->MaxLevel();
    for (int16_t id : ItemsConstants::RpgParamDescriptionId::Order) {
      // Null roll indices make GetValue take entry 0 of each table. An empty level list gives top
      // = -1, for which the values are 0.
      if (RpgParamTableExtensions::GetValue(**set, db.RpgParamValueDescriptions, id, top, nullptr) > 0) return id;
    }
  }
  Log::e("RunesExtensions.GetMainRpgParameterDescriptionId() main rpg param for id={0} grade={1} not found", rune.Id,
         grade);
  return 0;
}

// Groups the grades by perk, keeps the groups that are large enough, then ranks them and cuts the
// list.
std::vector<ActivePerk> RunesExtensions::GetActivePerks(
    const std::vector<WornRune>& runes, const HashDictionary<int16_t, const RunePerkDescription*>& perks) {
  // Remembers the order in which perks first appear, so that equal priorities later resolve by the
  // order of the worn runes.
  std::vector<int16_t> order;
  HashDictionary<int16_t, std::vector<int32_t>> groups;
  for (const WornRune& rune : runes) {
    if (!groups.ContainsKey(rune.PerkId)) order.push_back(rune.PerkId);
    groups[rune.PerkId].push_back(rune.Grade);
  }
  std::vector<ActivePerk> active;
  for (int16_t perkId : order) {
    const RunePerkDescription* const* perk = perks.TryGet(perkId);
    // A count of 0 or less must be skipped here, because ActivateCount - 1 is used as an index
    // below.
    if (!perk || !*perk || (*perk)->ActivateCount <= 0) continue;
    std::vector<int32_t>& grades = groups[perkId];
    if (int32_t(grades.size()) < (*perk)->ActivateCount) continue;
    std::stable_sort(grades.begin(), grades.end(), [](int32_t a, int32_t b) { return a > b; });
    // For ActivateCount 2 and grades 1, 4 and 3, the sorted list is 4, 3, 1 and the perk acts at
    // grade 3: the highest grade that at least two runes reach.
    const int32_t grade = grades[size_t((*perk)->ActivateCount - 1)];
    const Battle::Common::AbilitySlotData* ability = nullptr;
    if (grade >= 0 && size_t(grade) < (*perk)->Grades.size() && (*perk)->Grades[size_t(grade)]) {
      ability = (*perk)->Grades[size_t(grade)]->Ability.get();
    }
    // A perk without an entry for this grade is still added, with a null Ability, and can take one
    // of the limited places. Callers must check the pointer.
    active.push_back(ActivePerk{*perk, grade, ability});
  }
  std::stable_sort(active.begin(), active.end(), [](const ActivePerk& a, const ActivePerk& b) {
    return a.Perk->ActivatePriority > b.Perk->ActivatePriority;
  });
  // The cut has to follow the sort, otherwise first-seen perks would displace those of higher
  // priority.
  if (active.size() > MAX_ACTIVE_PERKS) active.resize(MAX_ACTIVE_PERKS);
  return active;
}

}  // namespace Shared::CommonData::Yal
