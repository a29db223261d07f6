/*
 * Answers questions about runes by joining three sources: the rune's own description, the item
 * database, and the inventory with its owned runes. A grade leads to a level list, a parameter
 * table set and icons, while the perk id leads to the perk and serves as the matching key for
 * merging. Most overloads taking an owned rune unpack its description and grade and forward to the
 * description overload, with a neutral result when the description is null. Two preference
 * records, loaded on first use and kept until Forget, remember which runes are new and which still
 * call for an indicator.
 */
#include "client/app/inventory/RunesExtensions.h"

#include <optional>

#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PrefsRecords.h"
#include "log/Log.h"
#include "meta/database/ItemsConstants.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;

// Held as an optional so that "not loaded yet" differs from "loaded and empty"; WatchedRunes fills
// it and Forget empties it.
std::optional<Client::PlayerPrefsDictionary>& WatchedRecord() {
  static std::optional<Client::PlayerPrefsDictionary> record;
  return record;
}

std::optional<Client::PlayerPrefsDictionary>& IndicatorRecord() {
  static std::optional<Client::PlayerPrefsDictionary> record;
  return record;
}

// The rune's inserted-in equipment id, when it is inserted.
bool IsInserted(const Inventory::RuneClientItem& rune) { return rune.InsertedToEquipId.has_value(); }

// Lets the checks below run silently: with show false, no text is localized and no message
// appears.
void Message(bool show, const char* term) {
  if (show) Client::Hooks::MetaScreens().ShowInfoMessage(Client::Hooks::Localize(term));
}

}  // namespace

// ---------------------------------------------------------------- grades and levels

int32_t RunesExtensions::GetMaxGrade(const RuneDescription& rune) {
  // Without a database the rarity count handed to the rune is 0.
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const int32_t rarities = db != nullptr ? db->EquipmentRarities.Count() : 0;
  return rune.MaxGrade(rarities);
}

// The logging lookup, for callers that expect the grade to exist. Code that merely probes for a
// grade calls rune.GetGrade directly and stays quiet.
const RunesExtensions::RuneGradeDescription* RunesExtensions::GetGradeDescription(const RuneDescription& rune,
                                                                                int32_t grade) {
  const RuneGradeDescription* found = rune.GetGrade(grade);
  if (found == nullptr) Shared::Log::e("RunesExtensions.GetGradeDescription({0}) Grade#{1} not found", rune.Id, grade);
  return found;
}

const RunesExtensions::RuneGradeDescription* RunesExtensions::GetCurrentGradeDescription(
    const Inventory::RuneClientItem& runeItem) {
  return runeItem.runeItemDescription != nullptr ? GetGradeDescription(*runeItem.runeItemDescription, runeItem.Grade)
                                                 : nullptr;
}

const RunesExtensions::RuneLevelsDescription* RunesExtensions::TryGetLevelsDescription(const RuneDescription& rune,
                                                                                     int32_t grade) {
  // Uses the quiet lookup, so a missing grade gives null without a log entry; GetMaxLevel relies
  // on this to decide for itself what to log.
  const RuneGradeDescription* gradeDescription = rune.GetGrade(grade);
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (gradeDescription == nullptr || db == nullptr) return nullptr;
  const RuneLevelsDescription* levels = nullptr;
  return db->RuneLevels.TryGetValue(gradeDescription->Levels, levels) ? levels : nullptr;
}

int32_t RunesExtensions::GetMaxLevel(const RuneDescription& rune, int32_t grade) {
  const RuneLevelsDescription* levels = TryGetLevelsDescription(rune, grade);
  if (levels == nullptr) {
    // Logged only when the grade exists but its levels could not be found. An unknown grade
    // returns -1 silently.
    if (rune.GetGrade(grade) != nullptr) Shared::Log::e("RunesExtensions.GetMaxLevel({0}) Grade#{1} has no levels", rune.Id, grade);
    return -1;
  }
  return levels->MaxLevel();
}

int32_t RunesExtensions::GetMaxLevel(const Inventory::RuneClientItem& runeItem) {
  return runeItem.runeItemDescription != nullptr ? GetMaxLevel(*runeItem.runeItemDescription, runeItem.Grade) : -1;
}

// Compares with >= so that a level beyond the list's end also counts as the top.
bool RunesExtensions::IsMaxLevel(const Inventory::RuneClientItem& runeItem) {
  return runeItem.Level >= GetMaxLevel(runeItem);
}

const RunesExtensions::RuneLevelDescription* RunesExtensions::TryGetLevelDescription(const RuneDescription& rune,
                                                                                   int32_t grade, int32_t level) {
  // Grade and level both index from 0, and each is tested for a negative value before the cast to
  // size_t, which would turn it into a huge index.
  if (grade < 0 || size_t(grade) >= rune.grades.size()) return nullptr;
  const RuneLevelsDescription* levels = TryGetLevelsDescription(rune, grade);
  if (levels == nullptr || level < 0 || size_t(level) >= levels->Levels.size()) return nullptr;
  return levels->Levels[size_t(level)].get();
}

const RunesExtensions::RuneLevelDescription* RunesExtensions::GetCurrentLevelDescription(
    const Inventory::RuneClientItem& runeItem) {
  if (runeItem.runeItemDescription == nullptr) return nullptr;
  return TryGetLevelDescription(*runeItem.runeItemDescription, runeItem.Grade, runeItem.Level);
}

// Counts how many levels exp can pay for from the rune's current level, stopping at the grade's
// maximum. At level 3 of 5, with prices 100 for level 4 and 150 for level 5, exp 120 pays the
// first (sum 100) but not the second (sum 250), giving one level and 20 remaining. A rune already
// at the top gives 0 and 0.
void RunesExtensions::GetLevelUpCount(const Inventory::RuneClientItem& runeItem, int32_t exp, int32_t& levelUpCount,
                                      int32_t& remainingExp) {
  remainingExp = 0;
  levelUpCount = 0;
  if (runeItem.runeItemDescription == nullptr) return;
  const int32_t level = runeItem.Level;
  const int32_t maxLevel = GetMaxLevel(runeItem);
  int32_t count = 0;
  // Kept in 64 bits so that adding up prices cannot overflow where a 32-bit sum might.
  int64_t sum = 0;
  while (level + count < maxLevel) {
    // The price of reaching a level is stored on that level's own entry, hence the + 1.
    const RuneLevelDescription* entry =
        TryGetLevelDescription(*runeItem.runeItemDescription, runeItem.Grade, level + count + 1);
    if (entry == nullptr) {
      // A hole in the level list ends the count where it is.
      Shared::Log::e("RunesExtensions.GetLevelUpCount() no level {0} for rune {1}", level + count + 1,
                     runeItem.runeItemDescription->Id);
      levelUpCount = count;
      return;
    }
    // Taken before this level's price is added, so when the price proves too high the value is
    // what is left after the levels already paid.
    remainingExp = int32_t(int64_t(exp) - sum);
    sum += entry->LevelUpExperiencePrice;
    ++count;
    if (int64_t(exp) < sum) {
      // The count already includes the level that could not be paid, so it is taken off again.
      levelUpCount = count - 1;
      return;
    }
  }
  // Reached when the loop runs out of levels. The comparison keeps the result at 0 when the
  // maximum is below the current level, as with the -1 of a rune without levels.
  levelUpCount = maxLevel > level ? maxLevel - level : 0;
}

// ---------------------------------------------------------------- rarity, parameters

const Yal::EquipmentRarityDescription* RunesExtensions::GetRarityDescription(const RuneDescription& rune, int32_t grade) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (grade < 0 || grade > 5 || db == nullptr) {
    Shared::Log::e("RunesExtensions.GetRarityDescription({0}) Grade#{1} not found", rune.Id, grade);
    return nullptr;
  }
  const Yal::EquipmentRarityDescription* rarity = nullptr;
  // Rarity ids start at 1 while grades start at 0, so grade 2 reads rarity 3 and the accepted
  // grades 0 to 5 read ids 1 to 6.
  if (!db->EquipmentRarities.TryGetValue(int16_t(grade + 1), rarity)) {
    Shared::Log::e("RunesExtensions.GetRarityDescription({0}) Grade#{1} not found", rune.Id, grade);
    return nullptr;
  }
  return rarity;
}

const Yal::EquipmentRarityDescription* RunesExtensions::GetRarityDescription(const Inventory::RuneClientItem& runeItem) {
  return runeItem.runeItemDescription != nullptr ? GetRarityDescription(*runeItem.runeItemDescription, runeItem.Grade)
                                                 : nullptr;
}

// Goes from the rune's grade to the table set that grade names. Null means an unknown grade, no
// database or an id the database lacks; the first and last are logged.
const Yal::RpgParamTableSetDescription* RunesExtensions::GetRpgParamTableSetDescription(const RuneDescription& rune,
                                                                                       int32_t grade) {
  const RuneGradeDescription* gradeDescription = GetGradeDescription(rune, grade);
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (gradeDescription == nullptr || db == nullptr) return nullptr;
  const Yal::RpgParamTableSetDescription* set = nullptr;
  if (!db->RpgParamTableSetDescriptions.TryGetValue(gradeDescription->RarityRpgParamTableDescId, set)) {
    Shared::Log::e("RpgParamTableSetDescription {0} not found", gradeDescription->RarityRpgParamTableDescId);
    return nullptr;
  }
  return set;
}

float RunesExtensions::GetRpgParam(const RuneDescription& rune, int16_t rpgParamDescId, int32_t grade, int32_t level,
                                   const std::vector<int32_t>* rpgParamsIndexes) {
  const Yal::RpgParamTableSetDescription* set = GetRpgParamTableSetDescription(rune, grade);
  if (set == nullptr) return 0;
  // The database is used without a test here because a non-null set can only have come from a
  // loaded one.
  return Yal::RpgParamTableExtensions::GetValue(*set, RulesDatabase()->RpgParamValueDescriptions, rpgParamDescId, level,
                                                rpgParamsIndexes);
}

float RunesExtensions::GetCurrentRpgParam(const Inventory::RuneClientItem& runeItem, int16_t rpgParamDescId) {
  if (runeItem.runeItemDescription == nullptr) return 0;
  return GetRpgParam(*runeItem.runeItemDescription, rpgParamDescId, runeItem.Grade, runeItem.Level,
                     &runeItem.RpgParamsIndexes);
}

// Picks the first parameter, in the fixed Order, that the rune raises above zero. Order therefore
// decides between several: if the second and fourth ids in it are both positive, the second wins.
int16_t RunesExtensions::GetMainRpgParameterDescriptionId(const RuneDescription& rune, int32_t grade,
                                                          const std::vector<int32_t>* rpgParamsIndexes) {
  // Measured at the grade's top level, so the answer does not shift as the rune gains levels and a
  // parameter still at zero early on is found.
  const int32_t top = GetMaxLevel(rune, grade);
  for (int16_t id : Yal::ItemsConstants::RpgParamDescriptionId::Order) {
    if (GetRpgParam(rune, id, grade, top, rpgParamsIndexes) > 0) return id;
  }
  Shared::Log::e("RunesExtensions.GetMainRpgParameterDescriptionId() main rpg param for id={0} grade={1} not found",
                 rune.Id, grade);
  // 0 stands for "none"; GetMainRpgParameterDescription turns any id below 1 into null.
  return 0;
}

int16_t RunesExtensions::GetMainRpgParameterDescriptionId(const Inventory::RuneClientItem& runeItem) {
  if (runeItem.runeItemDescription == nullptr) return 0;
  return GetMainRpgParameterDescriptionId(*runeItem.runeItemDescription, runeItem.Grade, &runeItem.RpgParamsIndexes);
}

const Yal::RpgParamDescription* RunesExtensions::GetMainRpgParameterDescription(
    const RuneDescription& rune, int32_t grade, const std::vector<int32_t>* rpgParamsIndexes) {
  const int16_t id = GetMainRpgParameterDescriptionId(rune, grade, rpgParamsIndexes);
  const Yal::ItemsDescriptions* db = RulesDatabase();
  if (id < 1 || db == nullptr) return nullptr;
  const Yal::RpgParamDescription* description = nullptr;
  return db->RpgParameters.TryGetValue(id, description) ? description : nullptr;
}

const Yal::RpgParamDescription* RunesExtensions::GetMainRpgParameterDescription(const Inventory::RuneClientItem& runeItem) {
  if (runeItem.runeItemDescription == nullptr) return nullptr;
  return GetMainRpgParameterDescription(*runeItem.runeItemDescription, runeItem.Grade, &runeItem.RpgParamsIndexes);
}

const RunesExtensions::RunePerkDescription* RunesExtensions::GetPerkDescription(const RuneDescription& rune) {
  const Yal::ItemsDescriptions* db = RulesDatabase();
  const RunePerkDescription* perk = nullptr;
  // An absent database, an unknown perk id and a null entry are treated alike: one log entry and
  // null.
  if (db == nullptr || !db->RunesPerks.TryGetValue(rune.perkId, perk) || perk == nullptr) {
    Shared::Log::e("RunesExtensions.GetPerkDescription({0}) perk {1} not found", rune.Id, rune.perkId);
    return nullptr;
  }
  return perk;
}

const RunesExtensions::RunePerkDescription::RunePerkGrade* RunesExtensions::GetPerkGrade(const RuneDescription& rune,
                                                                                       int32_t grade) {
  const RunePerkDescription* perk = GetPerkDescription(rune);
  // A grade outside the perk's list gives null without a log entry, unlike a missing perk.
  if (perk == nullptr || grade < 0 || size_t(grade) >= perk->Grades.size()) return nullptr;
  return perk->Grades[size_t(grade)].get();
}

const RunesExtensions::RunePerkDescription::RunePerkGrade* RunesExtensions::GetPerkGrade(
    const Inventory::RuneClientItem& runeItem) {
  return runeItem.runeItemDescription != nullptr ? GetPerkGrade(*runeItem.runeItemDescription, runeItem.Grade) : nullptr;
}

// Scans the whole map, since runes are keyed by their own id and not by perk. If several runes
// share the perk, the first in the map's order is returned.
const RunesExtensions::RuneDescription* RunesExtensions::GetRuneDescriptionByPerk(
    const Yal::IdMap<RuneDescription>& runes, int16_t runePerkId) {
  for (const auto& [id, rune] : runes) {
    if (rune != nullptr && rune->perkId == runePerkId) return rune;
  }
  return nullptr;
}

// Returns a copy, empty when the rune lacks the grade, so the caller need not test for null; the
// two smaller icons follow the same rule.
std::string RunesExtensions::GetIcon(const RuneDescription& rune, int32_t grade) {
  const RuneGradeDescription* g = rune.GetGrade(grade);
  return g != nullptr ? g->Icon : std::string();
}

std::string RunesExtensions::GetSmallIcon(const RuneDescription& rune, int32_t grade) {
  const RuneGradeDescription* g = rune.GetGrade(grade);
  return g != nullptr ? g->SmallIcon : std::string();
}

std::string RunesExtensions::GetMicroIcon(const RuneDescription& rune, int32_t grade) {
  const RuneGradeDescription* g = rune.GetGrade(grade);
  return g != nullptr ? g->MicroIcon : std::string();
}

std::string RunesExtensions::GetLocalizedName(const RunePerkDescription& perk) { return Client::Hooks::Localize(perk.Name); }

// True as soon as one owned rune of the perk sits in no equipment; its grade and level do not
// matter.
bool RunesExtensions::HasFreeRunes(const RunePerkDescription& perk) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  for (const auto& [id, rune] : inventory->Runes) {
    if (rune != nullptr && !IsInserted(*rune) && rune->runeItemDescription != nullptr &&
        rune->runeItemDescription->perkId == perk.Id) {
      return true;
    }
  }
  return false;
}

// Null for a loose rune, and also for one whose recorded equipment is not in the inventory.
const Inventory::BaseEquipmentItemClient* RunesExtensions::TryGetEquipmentItem(const Inventory::RuneClientItem& runeItem) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr || !runeItem.InsertedToEquipId) return nullptr;
  Inventory::BaseEquipmentItemClient* const* item = inventory->Equipment.TryGet(*runeItem.InsertedToEquipId);
  return item != nullptr ? *item : nullptr;
}

// Follows the chain from rune to equipment to hero; a break at the first step ends it with null.
const Inventory::HeroItem* RunesExtensions::GetHeroItemWhoEquippedWith(const Inventory::RuneClientItem& runeItem) {
  const Inventory::BaseEquipmentItemClient* equipment = TryGetEquipmentItem(runeItem);
  return equipment != nullptr ? EquipmentExtensions::GetHeroItemWhoEquippedWith(*equipment) : nullptr;
}

// ---------------------------------------------------------------- merging

bool RunesExtensions::CanMerge(const Inventory::RuneClientItem& runeItem, bool showError) {
  if (IsMaxLevel(runeItem)) return true;
  Message(showError, "window/rune_cant_merge_need_max_level");
  return false;
}

// Requires both runes at their top level, with equal perk and equal grade, and at most one of them
// inserted. The tests return at the first failure, so the player sees a single message, and their
// order decides which: two runes below the top that also differ in perk report only the level of
// the first.
bool RunesExtensions::CanMergeWith(const Inventory::RuneClientItem& a, const Inventory::RuneClientItem& b,
                                   bool showError) {
  if (!CanMerge(a, showError) || !CanMerge(b, showError)) return false;
  // A rune without a description counts as perk 0, so the comparison needs no null case.
  const int16_t perkA = a.runeItemDescription != nullptr ? a.runeItemDescription->perkId : int16_t(0);
  const int16_t perkB = b.runeItemDescription != nullptr ? b.runeItemDescription->perkId : int16_t(0);
  if (perkA != perkB) {
    Message(showError, "window/rune_cant_merge_diff_shape");
    return false;
  }
  if (a.Grade != b.Grade) {
    Message(showError, "window/rune_cant_merge_diff_rarity");
    return false;
  }
  if (IsInserted(a) && IsInserted(b)) {
    Message(showError, "window/rune_cannot_use_inserted");
    return false;
  }
  return true;
}

bool RunesExtensions::CanBeImproved(const Inventory::RuneClientItem& runeItem) {
  const PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  // Splits the scan in two: below the top the question is whether there is a rune to feed in, at
  // the top whether there is a merge partner.
  const bool atTop = IsMaxLevel(runeItem);
  const int16_t perk = runeItem.runeItemDescription != nullptr ? runeItem.runeItemDescription->perkId : int16_t(0);
  for (const auto& [id, other] : inventory->Runes) {
    if (other == nullptr) continue;
    if (!atTop) {
      // Any loose rune feeds it.
      if (!IsInserted(*other)) return true;
      continue;
    }
    if (other->runeItemDescription == nullptr || other->runeItemDescription->perkId != perk || !IsMaxLevel(*other)) continue;
    // Two inserted runes do not pair, matching the last test of CanMergeWith.
    if (IsInserted(*other) && IsInserted(runeItem)) continue;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- new-rune records

Client::PlayerPrefsDictionary& RunesExtensions::WatchedRunes() {
  std::optional<Client::PlayerPrefsDictionary>& record = WatchedRecord();
  if (!record) record = Client::PlayerPrefsDictionary::Load(WATCHED_RUNES_KEY);
  return *record;
}

Client::PlayerPrefsDictionary& RunesExtensions::RunesIndicator() {
  std::optional<Client::PlayerPrefsDictionary>& record = IndicatorRecord();
  if (!record) record = Client::PlayerPrefsDictionary::Load(RUNES_INDICATOR_KEY);
  return *record;
}

// Drops the cached copies only; the next access loads each record again from its key.
void RunesExtensions::Forget() {
  WatchedRecord().reset();
  IndicatorRecord().reset();
}

// Writes both records, because they are cleared separately: RemoveIndicator empties one while the
// rune still counts as new in the other.
void RunesExtensions::MarkAsNew(const Inventory::RuneClientItem& runeItem) {
  WatchedRunes().Set(runeItem.ItemId, 1);
  RunesIndicator().Set(runeItem.ItemId, 1);
}

bool RunesExtensions::IsNew(const Inventory::RuneClientItem& runeItem) { return WatchedRunes().Get(runeItem.ItemId, 0) > 0; }

bool RunesExtensions::IsNeedToShowIndicator(const Inventory::RuneClientItem& runeItem) {
  return RunesIndicator().Get(runeItem.ItemId, 0) > 0;
}

// Any entry is enough here, whichever rune it belongs to.
bool RunesExtensions::IsNeedToShowIndicator() { return !RunesIndicator().Records().empty(); }

void RunesExtensions::MarkAsOld(const Inventory::RuneClientItem& runeItem, Client::PlayerPrefsDictionary& record) {
  PlayerInventory* inventory = RulesInventory();
  const int32_t self = runeItem.ItemId.SerializeTo();
  const bool removed = RemoveRecords(record, [&](const Client::PlayerPrefsDictionary::Record& r) {
    // Also weeds out runes no longer owned. With entries 5, 7 and 9, rune 5 marked and only 5 and
    // 7 in the inventory, 5 and 9 go and 7 stays. Without an inventory each entry matches and the
    // record is emptied.
    return r.id == self || inventory == nullptr || !inventory->Runes.ContainsKey(ItemID(r.id));
  });
  // Raised only when an entry really went, so marking an old rune again causes no update.
  if (removed && inventory != nullptr) inventory->RaiseItemWasUpdated(runeItem);
}

// Each record is handled on its own, so a rune present in both raises the update twice.
void RunesExtensions::MarkAsOld(const Inventory::RuneClientItem& runeItem) {
  MarkAsOld(runeItem, WatchedRunes());
  MarkAsOld(runeItem, RunesIndicator());
}

// Clears the indicator for all runes at once. The watched record is left alone, so IsNew keeps its
// answers, and no item update is raised here.
void RunesExtensions::RemoveIndicator() {
  Client::PlayerPrefsDictionary& record = RunesIndicator();
  if (record.Records().empty()) return;
  RemoveRecords(record, [](const Client::PlayerPrefsDictionary::Record&) { return true; });
}

}  // namespace ArvMeta
