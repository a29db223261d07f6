/*
 * Walks the battle's unit descriptions, logs an error for each one whose skin 0 names no model
 * template, and returns how many were logged.
 */
#include "client/ui/battle/ViewSkins.h"

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "log/Log.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;

int32_t ViewSkins::ReportUnitsWithoutSkins(const Common::Descriptions& descriptions) {
  int32_t missing = 0;
  for (const auto& [id, description] : descriptions.UnitDescriptions()) {
    // A null entry is neither logged nor counted, while a description with no skin set counts like
    // one whose template is empty.
    if (description == nullptr) continue;
    const Common::UnitSkinSetData* skins = description->SkinData();
    // Skin 0 is what every other skin falls back to.
    if (skins != nullptr && !skins->GetData(Common::UnitSkinDataKind::Model, 0, false).empty()) continue;
    Shared::Log::e("The unit {0} ({1}) has no skin with a template: the view cannot show it", description->Name(),
                   description->DescriptionId());
    ++missing;
  }
  return missing;
}

}  // namespace Client::Battle::View
