/*
 * Answers whether an item can go up a level or grade, what that step takes and how long it still
 * runs, then hands the permitted action to the player's inventory. Lookups go through one
 * bounds-aware table reader, and a missing entry travels as null, which the duration getters turn
 * into zero and the checks into a refusal. No state is kept here: the clock and the inventory are
 * fetched anew when needed. The start calls repeat the checks themselves, so a caller need not ask
 * first. Level rules take the table as an argument, while the grade readiness test finds it
 * through the item's own description.
 */
#include "client/app/inventory/IWithLevelExtensions.h"

#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "meta/database/Prices.h"

namespace ArvMeta {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Shared::SystemTimeSpan;
using Yal::ItemLevel;

// The sign is tested before the cast because a negative step turned into size_t would become a
// huge index.
const ItemLevel* EntryAt(Shared::CommonData::Yal::PtrListView<ItemLevel> table, int32_t step) {
  return step >= 0 ? table.At(size_t(step)) : nullptr;
}

// Lets the duration getters pass on a lookup past the table's end without a test of their own.
SystemTimeSpan TimeOf(const ItemLevel* entry) { return entry != nullptr ? entry->Time : SystemTimeSpan::Zero(); }

// Step 1 of both remaining-time rules: the server-corrected time left until
// the end moment, not clamped.
bool TryRemainingUntil(int32_t upgradeEndTime, SystemTimeSpan& remaining) {
  // An end moment of -1 means none is set. On either false return the output is left untouched, so
  // the callers move on to their next rule instead of reading it.
  if (upgradeEndTime == -1) return false;
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  if (data == nullptr) return false;
  remaining = data->ServerTime().GetRemainingTime(upgradeEndTime);
  return true;
}

// An entry without a price is free, so null counts as affordable and shows no alert.
bool IsAffordable(const Yal::Price* price, bool showAlertIfFail) {
  if (price == nullptr) return true;
  return PriceExtensions::IsEnoughSync(PriceExtensions::ToValue(*price), showAlertIfFail);
}

bool RequirementsMet(const ItemLevel& entry, const Inventory::Item& item, bool showAlertIfFail) {
  return RequirementsExtensions::Check(&entry.Requirements, &item, showAlertIfFail);
}

}  // namespace

// ---------------------------------------------------------------- levels

const ItemLevel* IWithLevelExtensions::GetCurrentLevelData(const IWithLevel& itemWithLevel,
                                                           const IWithLevels& itemWithLevels) {
  return EntryAt(itemWithLevels.Levels(), itemWithLevel.Level());
}

const ItemLevel* IWithLevelExtensions::GetNextLevelData(const IWithLevel& itemWithLevel,
                                                        const IWithLevels& itemWithLevels) {
  // With five entries, level 3 gives entry 4, while level 4 asks for entry 5 and gets null.
  return EntryAt(itemWithLevels.Levels(), int32_t(itemWithLevel.Level()) + 1);
}

bool IWithLevelExtensions::IsMaxLevel(const IWithLevel& itemWithLevel, const IWithLevels& itemWithLevels) {
  // The size is made signed before the subtraction, so an empty table gives -1 rather than a huge
  // unsigned number. With five entries level 4 is the top but level 5 is not, which is why callers
  // also test the next entry for null.
  return int64_t(itemWithLevel.Level()) == int64_t(itemWithLevels.Levels().size()) - 1;
}

SystemTimeSpan IWithLevelExtensions::GetLevelUpDuration(const IWithLevel& itemWithLevel,
                                                        const IWithLevels& itemWithLevels) {
  return TimeOf(GetNextLevelData(itemWithLevel, itemWithLevels));
}

SystemTimeSpan IWithLevelExtensions::GetLevelUpRemainingTime(const IWithLevel& itemWithLevel,
                                                             const IWithLevels& itemWithLevels) {
  SystemTimeSpan remaining = SystemTimeSpan::Zero();
  // A running level-up whose time can't be read, for lack of an end moment or of core loop data,
  // falls through to the rules below and normally reports the full step.
  if (itemWithLevel.IsLevelingUp() && TryRemainingUntil(itemWithLevel.UpgradeEndTime(), remaining)) return remaining;
  if (itemWithLevel.IsWaitingLevelUpCollect()) return SystemTimeSpan::Zero();
  return GetLevelUpDuration(itemWithLevel, itemWithLevels);
}

bool IWithLevelExtensions::CanLevelUp(const Inventory::HeroItem& itemWithLevel, const IWithLevels& itemWithLevels) {
  if (IsMaxLevel(itemWithLevel, itemWithLevels)) return false;
  const ItemLevel* next = GetNextLevelData(itemWithLevel, itemWithLevels);
  // Catches a level beyond the table, which the top-level test lets through.
  if (next == nullptr) return false;
  return RequirementsMet(*next, itemWithLevel, false) && IsAffordable(next->Price.get(), false);
}

void IWithLevelExtensions::CheckCanLevelUp(const Inventory::HeroItem& itemWithLevel, const IWithLevels& itemWithLevels,
                                           std::function<void()> callback) {
  const ItemLevel* next = GetNextLevelData(itemWithLevel, itemWithLevels);
  // Past the table as at its top: there is no next step to pay for.
  if (IsMaxLevel(itemWithLevel, itemWithLevels) || next == nullptr) {
    Client::Hooks::MetaScreens().ShowAlert(Client::Hooks::Localize("window/max_level_header"),
                                           Client::Hooks::Localize("window/max_level_text"),
                                           Client::Hooks::Localize("button/ok"));
    return;
  }
  // Stops before the price check, so a player who fails both sees the requirements alert alone.
  if (!RequirementsMet(*next, itemWithLevel, true)) return;
  // A free step calls back at once, within this call. The callback is tested first because calling
  // an empty std::function throws.
  if (next->Price == nullptr) {
    if (callback) callback();
    return;
  }
  PriceExtensions::IsEnoughAsync(*next->Price, std::move(callback), 1);
}

bool IWithLevelExtensions::TryStartLevelUp(const Inventory::HeroItem& itemWithLevel, const IWithLevels& itemWithLevels,
                                           const Inventory::BuildingItem& buildingItem, uint8_t slotIndex) {
  const ItemLevel* next = GetNextLevelData(itemWithLevel, itemWithLevels);
  // At the top level this refuses without an alert; CheckCanLevelUp is the one that tells the
  // player.
  if (next == nullptr) return false;
  if (!RequirementsMet(*next, itemWithLevel, true)) return false;
  if (!IsAffordable(next->Price.get(), true)) return false;
  // Looked up after the checks, so their alerts appear even when there is no inventory to act on.
  PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  inventory->StartLevelUp(itemWithLevel, buildingItem, slotIndex);
  return true;
}

// ---------------------------------------------------------------- grade tables

const ItemLevel* IWithGradesExtensions::GetGradeData(const IWithGrades& itemWithGrades, int32_t selectedGrade) {
  return EntryAt(itemWithGrades.Grades(), selectedGrade);
}

int32_t IWithGradesExtensions::GetMaxGrade(const IWithGrades& itemWithGrades) {
  // An empty table gives -1, so grade 0 there does not count as the top grade.
  return int32_t(itemWithGrades.Grades().size()) - 1;
}

// ---------------------------------------------------------------- grades

const ItemLevel* IWithGradeExtensions::GetCurrentGradeData(const IWithGrade& itemWithGrade,
                                                           const IWithGrades& itemWithGrades) {
  return IWithGradesExtensions::GetGradeData(itemWithGrades, itemWithGrade.Grade());
}

const ItemLevel* IWithGradeExtensions::GetNextGradeData(const IWithGrade& itemWithGrade,
                                                        const IWithGrades& itemWithGrades) {
  return IWithGradesExtensions::GetGradeData(itemWithGrades, int32_t(itemWithGrade.Grade()) + 1);
}

bool IWithGradeExtensions::IsMaxGrade(const IWithGrade& itemWithGrade, const IWithGrades& itemWithGrades) {
  return int32_t(itemWithGrade.Grade()) == IWithGradesExtensions::GetMaxGrade(itemWithGrades);
}

SystemTimeSpan IWithGradeExtensions::GetGradeUpDuration(const IWithGrade& itemWithGrade,
                                                        const IWithGrades& itemWithGrades) {
  return TimeOf(GetNextGradeData(itemWithGrade, itemWithGrades));
}

SystemTimeSpan IWithGradeExtensions::GetGradeUpRemainingTime(const IWithGrade& itemWithGrade,
                                                             const IWithGrades& itemWithGrades) {
  SystemTimeSpan remaining = SystemTimeSpan::Zero();
  // Follows the same order as the level rule: the running timer first, then zero while waiting for
  // collection, then the full duration of the next grade.
  if (itemWithGrade.IsGradingUp() && TryRemainingUntil(itemWithGrade.UpgradeEndTime(), remaining)) return remaining;
  if (itemWithGrade.IsWaitingGradeUpCollect()) return SystemTimeSpan::Zero();
  return GetGradeUpDuration(itemWithGrade, itemWithGrades);
}

bool IWithGradeExtensions::IsReadyForGradeUp(const Inventory::Item& itemWithGrade, bool showAlertIfFail,
                                             bool ignorePrice) {
  // The grade is read from the item and the table from its description, so both must support
  // grades. A null description also ends in false, since dynamic_cast of a null pointer gives
  // null.
  const auto* grade = dynamic_cast<const IWithGrade*>(&itemWithGrade);
  if (grade == nullptr) return false;
  if (grade->IsGradingUp() || grade->IsWaitingGradeUpCollect()) return false;
  const auto* grades = dynamic_cast<const IWithGrades*>(itemWithGrade.itemDescription);
  if (grades == nullptr || IsMaxGrade(*grade, *grades)) return false;
  const ItemLevel* next = GetNextGradeData(*grade, *grades);
  if (next == nullptr) return false;
  // Price comes before requirements here, the reverse of TryStartLevelUp, so a player who fails
  // both gets the price alert.
  if (!ignorePrice && !IsAffordable(next->Price.get(), showAlertIfFail)) return false;
  return RequirementsMet(*next, itemWithGrade, showAlertIfFail);
}

bool IWithGradeExtensions::TryStartGradeUp(const Inventory::Item& itemWithGrade) {
  // Runs the full test with alerts on and the price included, so a refusal for price or
  // requirements is explained to the player; an item at its top grade or already upgrading is
  // refused silently.
  if (!IsReadyForGradeUp(itemWithGrade, true, false)) return false;
  PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  inventory->StartGradeUp(itemWithGrade);
  return true;
}

bool IWithGradeExtensions::TryCollectGradeUp(const Inventory::Item& itemWithGrade,
                                             const Inventory::BuildingItem& buildingItem) {
  const auto* grade = dynamic_cast<const IWithGrade*>(&itemWithGrade);
  // Relies on the item's own waiting state and does not compare the end moment with the clock.
  if (grade == nullptr || !grade->IsWaitingGradeUpCollect()) return false;
  PlayerInventory* inventory = RulesInventory();
  if (inventory == nullptr) return false;
  inventory->CollectGradeUp(itemWithGrade, buildingItem);
  return true;
}

void IWithGradeExtensions::ForceCompleteGradeUp(const Inventory::Item& itemWithGrade,
                                                const IWithGrades& itemWithGrades) {
  const auto* grade = dynamic_cast<const IWithGrade*>(&itemWithGrade);
  PlayerInventory* inventory = RulesInventory();
  if (grade == nullptr || inventory == nullptr) return;
  // The price rests on the same figure GetGradeUpRemainingTime gives the screens, so an item
  // waiting for collection is priced for zero time.
  const SystemTimeSpan remaining = GetGradeUpRemainingTime(*grade, itemWithGrades);
  inventory->ForceCompleteGradeUp(itemWithGrade, Yal::ForceCompletePriceCalculator::Calculate(remaining));
}

}  // namespace ArvMeta
