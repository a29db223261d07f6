#pragma once

// Level and grade rules of every item with levels or grades (heroes,
// equipment, buildings). The tables are indexed by the step itself: entry i
// describes step i, and reaching i + 1 costs entry i + 1's price,
// requirements and time. A lookup outside a table gives no entry.

#include <cstdint>
#include <functional>

#include "client/app/inventory/InventoryTypes.h"
#include "core/time/DateTime.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/ItemLevels.h"

namespace ArvMeta {

class IWithLevelExtensions {
 public:
  using IWithLevel = Shared::CommonData::Yal::IWithLevel;
  using IWithLevels = Shared::CommonData::Yal::IWithLevels;
  using ItemLevel = Shared::CommonData::Yal::ItemLevel;

  static const ItemLevel* GetCurrentLevelData(const IWithLevel& itemWithLevel, const IWithLevels& itemWithLevels);
  static const ItemLevel* GetNextLevelData(const IWithLevel& itemWithLevel, const IWithLevels& itemWithLevels);
  // Level equals the table's last index: an item past the table is not at
  // the top.
  static bool IsMaxLevel(const IWithLevel& itemWithLevel, const IWithLevels& itemWithLevels);
  // The next entry's time; zero without one.
  static Shared::SystemTimeSpan GetLevelUpDuration(const IWithLevel& itemWithLevel, const IWithLevels& itemWithLevels);
  // A running level-up with an end moment: the server time left, negative
  // once passed; waiting for collection: zero; otherwise (also leveling up
  // without an end moment) the full duration of the next step.
  static Shared::SystemTimeSpan GetLevelUpRemainingTime(const IWithLevel& itemWithLevel,
                                                        const IWithLevels& itemWithLevels);
  // Not at the top, the next entry's requirements met and its price
  // affordable; silent.
  static bool CanLevelUp(const Inventory::HeroItem& itemWithLevel, const IWithLevels& itemWithLevels);
  // The top-level alert, else the requirements with their alert, else the
  // price through the asynchronous check (exchange and approval), which
  // calls callback when the player can pay.
  static void CheckCanLevelUp(const Inventory::HeroItem& itemWithLevel, const IWithLevels& itemWithLevels,
                              std::function<void()> callback);
  // Requirements then price, each with its alert; when both pass the
  // level-up starts in the building's slot. True when it was sent.
  static bool TryStartLevelUp(const Inventory::HeroItem& itemWithLevel, const IWithLevels& itemWithLevels,
                              const Inventory::BuildingItem& buildingItem, uint8_t slotIndex);
};

class IWithGradesExtensions {
 public:
  using IWithGrades = Shared::CommonData::Yal::IWithGrades;
  using ItemLevel = Shared::CommonData::Yal::ItemLevel;

  static const ItemLevel* GetGradeData(const IWithGrades& itemWithGrades, int32_t selectedGrade);
  static int32_t GetMaxGrade(const IWithGrades& itemWithGrades);
};

class IWithGradeExtensions {
 public:
  using IWithGrade = Shared::CommonData::Yal::IWithGrade;
  using IWithGrades = Shared::CommonData::Yal::IWithGrades;
  using ItemLevel = Shared::CommonData::Yal::ItemLevel;

  static const ItemLevel* GetCurrentGradeData(const IWithGrade& itemWithGrade, const IWithGrades& itemWithGrades);
  static const ItemLevel* GetNextGradeData(const IWithGrade& itemWithGrade, const IWithGrades& itemWithGrades);
  static bool IsMaxGrade(const IWithGrade& itemWithGrade, const IWithGrades& itemWithGrades);
  static Shared::SystemTimeSpan GetGradeUpDuration(const IWithGrade& itemWithGrade, const IWithGrades& itemWithGrades);
  static Shared::SystemTimeSpan GetGradeUpRemainingTime(const IWithGrade& itemWithGrade,
                                                        const IWithGrades& itemWithGrades);
  // Not grading up nor waiting to collect, not at the top of the item's own
  // grade table, the next grade's price affordable (unless ignorePrice; a
  // failed price ends the test) and its requirements met. With
  // showAlertIfFail the failing check shows its alert.
  static bool IsReadyForGradeUp(const Inventory::Item& itemWithGrade, bool showAlertIfFail, bool ignorePrice);
  static bool TryStartGradeUp(const Inventory::Item& itemWithGrade);
  static bool TryCollectGradeUp(const Inventory::Item& itemWithGrade, const Inventory::BuildingItem& buildingItem);
  // Finishes the running grade-up for the force-complete price of its
  // remaining time; no affordability check here.
  static void ForceCompleteGradeUp(const Inventory::Item& itemWithGrade, const IWithGrades& itemWithGrades);
};

}  // namespace ArvMeta
