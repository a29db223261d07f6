/*
 * Hands the building records to a binary serializer, each class adding its own fields first and
 * then calling its base class for the rest. The order of the Add calls is the layout of the
 * record, so moving one changes the format.
 */
#include "meta/buildings/BuildingDescriptions.h"

namespace Shared::CommonData::Yal {

bool BuildingItemLevel::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(BuildingAsset);
  dst.Add(HeroSlots);
  return ItemLevel::Serialize(dst);
}

BuildingItemDescription::BuildingItemDescription(const std::string& /*name*/, std::string text, int16_t position,
                                                 int16_t startGrade, std::string buttonText)
    : Text(std::move(text)), Position(position), mBuildingStartGrade(startGrade), ButtonText(std::move(buttonText)) {}

bool BuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Text);
  dst.Add(Position);
  dst.Add(mBuildingStartGrade);
  dst.Add(ButtonText);
  dst.Add(ShowIdleAnimation);
  return ItemBaseDescription::Serialize(dst);
}

bool DefaultBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  // When the grade table reports false, the call ends here and the base block is not processed.
  if (!dst.Add(mBuildingGrades)) return false;
  return BuildingItemDescription::Serialize(dst);
}

bool HeroBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.Add(mBuildingGrades)) return false;
  // The grades have already been added by the time a price failure ends the call.
  if (!dst.Add(HeroLevelResetPrice)) return false;
  dst.Add(HeroLevelsResetTimeOutMinutes);
  return BuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
