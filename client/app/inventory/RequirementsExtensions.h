#pragma once

// The client's judgement of the design data's requirement lists against
// the inventory mirror, before the player may act: one test per kind the
// client can judge (the server-only kinds are never met here and explain
// nothing), the combined check of a list, and the alerts and texts that
// explain a failure. Nothing here changes state or talks to the server.

#include <cstdint>
#include <string>

#include "client/app/inventory/InventoryTypes.h"
#include "meta/database/Requirements.h"

namespace ArvMeta {

class RequirementsExtensions {
 public:
  using Requirement = Shared::CommonData::Yal::Requirement;
  using RequirementOperation = Shared::CommonData::Yal::RequirementOperation;
  template <class R>
  using List = Shared::CommonData::Yal::RecordList<R>;

  // Every requirement met; a null list is met. With the flag, CheckWithAlert.
  static bool Check(const List<Requirement>* requirements, const Inventory::Item* item, bool showAlertIfFail);
  static bool Check(const List<Shared::CommonData::Yal::PlayerRequirement>* requirements, const Inventory::Item* item,
                    bool showAlertIfFail);
  // One failure shows its kind's alert; two or more the combined alert
  // naming the first two.
  static bool CheckWithAlert(const List<Requirement>* requirements, const Inventory::Item* item);
  static bool CheckWithAlert(const List<Shared::CommonData::Yal::PlayerRequirement>* requirements,
                             const Inventory::Item* item);
  // One requirement, by its kind code; a null one is not met.
  static bool Check(const Requirement* requirement, const Inventory::Item* item, bool showAlertIfFail);
  // Inline: a list row compares once per requirement.
  [[gnu::always_inline]] static bool CheckValue(RequirementOperation operation, int32_t requiredCount,
                                                int32_t currentCount) {
    switch (operation) {
      case RequirementOperation::Equal:
        return requiredCount == currentCount;
      case RequirementOperation::GreaterThanOrEqual:
        return currentCount >= requiredCount;
      case RequirementOperation::LessThanOrEqual:
        return currentCount <= requiredCount;
    }
    return RefuseOperation(operation);
  }

  // The localized explanation of one requirement; empty for the kinds
  // without one and for null.
  static std::string GetText(const Requirement* requirement);
  static std::string GetHeader(const Shared::CommonData::Yal::HeroClassItemRequirement& requirement);
  static std::string GetHeader(const Shared::CommonData::Yal::ItemDescItemRequirement& requirement);
  // The class of the first class requirement; -1 without one.
  static int16_t TryGetHeroClassDescriptionId(const List<Requirement>* requirements);
  static const Shared::CommonData::Yal::HeroClassDescription* TryGetHeroClassDescription(
      const List<Requirement>* requirements);

  // The story mission alert; nothing when the catalogue lacks the mission.
  static void ShowAlertForStoryMissionCompletedPlayerRequirement(const std::string& missionUid);

 private:
  // Logs an operation the enum does not name; false.
  [[gnu::cold, gnu::noinline]] static bool RefuseOperation(RequirementOperation operation);
  template <class R>
  static bool CheckList(const List<R>* requirements, const Inventory::Item* item, bool showAlertIfFail);
  template <class R>
  static bool CheckListWithAlert(const List<R>* requirements, const Inventory::Item* item);
};

}  // namespace ArvMeta
