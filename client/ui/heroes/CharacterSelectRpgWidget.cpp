/*
 * Shows one hero parameter as a row with an icon, a name, a value and, when it would change, a
 * second value beside it. The constructor ties the row to its layout elements, and retaining the
 * window fills in name and icon from the item descriptions. The three Init methods each work out
 * the numbers for a different comparison and pass them to Show, the one place that writes the
 * value labels. They do not use the description found on retain, only the parameter id.
 */
#include "client/ui/heroes/CharacterSelectRpgWidget.h"

#include "client/ui/framework/LayoutBinder.h"

#include <cmath>
#include <limits>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/models/HeroModels.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;

// The row keeps plain pointers to the elements and owns none of them, so they must outlive it. A
// given `value` wins, and the layout's own "value" element is then not looked up.
CharacterSelectRpgWidget::CharacterSelectRpgWidget(UIElement& root, int16_t parameterId, UIElement* value)
    : rpgParameterId(parameterId) {
  // The row's parts as its layout made them; the value may be a label of
  // the window's own.
  LayoutBinder layout(root, "ParameterRow");
  icon = &layout.Element("icon");
  nameLabel = &layout.Element("name");
  valueLabel = value != nullptr ? value : &layout.Element("value");
  nextValueGroup = &layout.Element("next");
  nextValueLabel = &layout.Element("next/value");
  // Hidden until Show finds a difference, so a row not yet initialised has no empty second value
  // on view.
  HelperExtension::SetVisible(*nextValueGroup, false);
}

void CharacterSelectRpgWidget::OnWindowRetain() {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  // Cleared first, so that without loaded data no pointer from an earlier retain is left. Name and
  // icon then stay as they were.
  _rpgParameterDescription = nullptr;
  if (db != nullptr) db->RpgParameters.TryGetValue(rpgParameterId, _rpgParameterDescription);
  if (_rpgParameterDescription != nullptr) {
    HelperExtension::SetText(nameLabel, HelperExtension::Localize(_rpgParameterDescription->Name));
    if (!_rpgParameterDescription->Icon.empty()) {
      WindowResourceHelperExtensions::LoadSprite(*icon, _rpgParameterDescription->Icon);
    }
  }
}

void CharacterSelectRpgWidget::Show(float current, bool hasNext, float next) {
  auto text = [this](float v) {
    Arv::StringBuilder b;
    Arv::StringBuilderExtensions::AppendRpgParameterValue(b, rpgParameterId, v);
    return b.ToString();
  };
  HelperExtension::SetText(valueLabel, text(current));
  // Equal within the smallest float step: nothing changes.
  const bool differs = hasNext && std::fabs(next - current) > std::numeric_limits<float>::denorm_min();
  // In effect an exact test: 100 to 100 hides the group and 100 to 105 shows it. Even neighbouring
  // floats near 100 lie about 0.0000076 apart, far above the limit. The label is emptied when
  // hidden, so no old number lingers.
  HelperExtension::SetVisible(*nextValueGroup, differs);
  HelperExtension::SetText(nextValueLabel, differs ? text(next) : std::string());
}

// `nextGradeData` only tells whether there is a next grade; the value itself comes from
// `nextGradeIndex`, so the two must describe the same grade. The level stays the hero's present
// one. With null data the index is ignored.
void CharacterSelectRpgWidget::Init(const ArvMeta::Inventory::HeroItem& heroItem, const Yal::ItemLevel* nextGradeData,
                                    int32_t nextGradeIndex) {
  const float current = ArvMeta::HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(heroItem, rpgParameterId);
  float next = current;
  if (nextGradeData != nullptr) {
    next = ArvMeta::HeroItemsExtensions::GetRpgParameter(
        heroItem, rpgParameterId, nextGradeIndex, heroItem.Level(),
        ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(heroItem), nullptr);
  }
  Show(current, nextGradeData != nullptr, next);
}

// Here the older value takes the main label and the present one the second: a hero at grade 3
// shows grade 2, then grade 3. Grade() - 1 is passed on as it is, so the hero needs a grade below
// its present one.
void CharacterSelectRpgWidget::InitAsComparisonWithPreviousGrade(const ArvMeta::Inventory::HeroItem& heroItem) {
  const float present = ArvMeta::HeroItemsExtensions::GetCurrentRpgParameterPlusEquipment(heroItem, rpgParameterId);
  const float previous = ArvMeta::HeroItemsExtensions::GetRpgParameter(
      heroItem, rpgParameterId, heroItem.Grade() - 1, heroItem.Level(),
      ArvMeta::HeroItemsExtensions::GetCurrentSkinItemDescription(heroItem), nullptr);
  Show(previous, true, present);
}

// For a hero known only by description: its start grade at level 1. The 0.0f is never shown,
// because hasNext is false.
void CharacterSelectRpgWidget::InitWithDescription(const Yal::HeroItemDescription& heroItemDescription) {
  Show(ArvMeta::HeroItemsExtensions::GetRpgParameter(heroItemDescription, rpgParameterId,
                                                      heroItemDescription.StartGrade(), 1, nullptr),
       false, 0.0f);
}

}  // namespace Client::UI
