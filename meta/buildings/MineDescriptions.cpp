/*
 * Serializes the mine and its shared production settings, and picks the pack size that a sum of
 * stars earns. A grade stores just the id of its settings, so its tick, limit and star list are
 * usable only after the pass that fills them from the table.
 */
#include "meta/buildings/MineDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool MineBuildingLevelDescription::StarSettings::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(MinSumStars);
  dst.Add(PackSize);
  return true;
}

bool MineBuildingLevelDescription::StarSettingsData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ResourcePackTickSeconds);
  dst.Add(ResourceLimit);
  if (!dst.Add(StarsDescription)) return false;
  return DescriptionBase::Serialize(dst);
}

bool MineBuildingLevelDescription::Serialize(Serializer::IBinarySerializer& dst) {
  AddNullable(dst, StarSettingsId);
  return BuildingItemLevel::Serialize(dst);
}

const MineBuildingLevelDescription::StarSettings* MineBuildingLevelDescription::StarSettingsFor(int32_t sumStars) const {
  if (!StarsDescription || StarsDescription->empty()) return nullptr;
  // Going backwards finds the highest threshold reached only if the list ascends by MinSumStars.
  // With thresholds 0, 5 and 10, a sum of 7 skips 10 and returns the entry for 5.
  for (size_t i = StarsDescription->size(); i-- > 0;) {
    const StarSettings* s = (*StarsDescription)[i].get();
    if (s && s->MinSumStars <= sumStars) return s;
  }
  return StarsDescription->front().get();
}

void MineBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  for (const auto& grade : MineBuildingGrades) {
    if (!grade || !grade->StarSettingsId) continue;
    const MineBuildingLevelDescription::StarSettingsData* settings = nullptr;
    if (!itemsDescriptions.StarSettingsData.TryGetValue(*grade->StarSettingsId, settings) || !settings) continue;
    // The two numbers are copied, but the star list is shared, so the settings record must outlive
    // the grade.
    grade->ResourcePackTickSeconds = settings->ResourcePackTickSeconds;
    grade->ResourceLimit = settings->ResourceLimit;
    grade->StarsDescription = &settings->StarsDescription;
  }
}

bool MineBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(MineBuildingGrades)) return false;
  dst.Add(ResourceType);
  return BuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
