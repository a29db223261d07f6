#pragma once

// One parameter row of the hero panel: the parameter's total for the hero
// as it is, and beside it the total after the next grade when that differs.

#include <cstdint>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/UIElement.h"

namespace Shared::CommonData::Yal {
class ItemLevel;
class RpgParamDescription;
}  // namespace Shared::CommonData::Yal

namespace Client::UI {

class CharacterSelectRpgWidget final : public ArvWindowNestedWidget {
 public:
  // Builds the row's views under `root` (the value label may be given).
  CharacterSelectRpgWidget(UIElement& root, int16_t rpgParameterId, UIElement* valueLabel = nullptr);
  int16_t rpgParameterId = 0;
  UIElement* icon = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* valueLabel = nullptr;
  UIElement* nextValueGroup = nullptr;
  UIElement* nextValueLabel = nullptr;

  // The total now and at `nextGradeIndex` (same level, skin and
  // equipment); the next value shows when there is a next entry and the
  // two differ.
  void Init(const ArvMeta::Inventory::HeroItem& heroItem, const Shared::CommonData::Yal::ItemLevel* nextGradeData,
            int32_t nextGradeIndex);
  // The total one grade lower, and the present one beside it.
  void InitAsComparisonWithPreviousGrade(const ArvMeta::Inventory::HeroItem& heroItem);
  // A hero not owned: its description's total at the start grade, level 1.
  void InitWithDescription(const Shared::CommonData::Yal::HeroItemDescription& heroItemDescription);
  void OnWindowRetain() override;

 private:
  void Show(float current, bool hasNext, float next);
  const Shared::CommonData::Yal::RpgParamDescription* _rpgParameterDescription = nullptr;
};

}  // namespace Client::UI
