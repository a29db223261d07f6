/*
 * Serializes the tower's floors and data record, then links the building to that record. The
 * building itself carries an id, and post-processing turns it into floors, periods and revive
 * prices.
 */
#include "meta/missions/TowerMissionDescriptions.h"

#include "meta/database/ItemsDescriptions.h"

namespace Shared::CommonData::Yal {

bool TowerMissionDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_missionUid);
  dst.Add(_requiredPower);
  dst.Add(_checkpoint);
  if (!dst.Add(_dropItems)) return false;
  if (!dst.Add(_oneTimeDropItems)) return false;
  if (!dst.Add(_dailyRewardDropItems)) return false;
  if (!dst.Add(AdditionalRewardDropItems)) return false;
  if (!dst.Add(_price)) return false;
  dst.Add(_mainImage);
  return true;
}

bool TowerMissionsBuildingDataDescription::Serialize(Serializer::IBinarySerializer& dst) {
  if (!DescriptionBase::Serialize(dst)) return false;
  if (!dst.Add(missions)) return false;
  dst.Add(generateCurrencyTime);
  dst.Add(generateCurrencyCount);
  dst.Add(generateDailyRewardTime);
  // The last step's result is the record's result; the three numbers before it are not checked.
  return dst.Add(reviveHeroesPrices);
}

// Numbers are copied but the two lists are borrowed, so the data record must stay alive. With
// three revive prices, revivesMade 0 to 2 yields a price and 3 yields null.
void TowerMissionsBuildingItemDescription::OnPostprocess(ItemsDescriptions& itemsDescriptions) {
  const TowerMissionsBuildingDataDescription* data = nullptr;
  if (!itemsDescriptions.TowerMissionsBuildingDataDescription.TryGetValue(_towerMissionData, data) || !data) return;
  _missions = &data->missions;
  _generateCurrencyTime = data->generateCurrencyTime;
  _generateCurrencyCount = data->generateCurrencyCount;
  _generateDailyRewardTime = data->generateDailyRewardTime;
  _reviveHeroesPrices = &data->reviveHeroesPrices;
}

bool TowerMissionsBuildingItemDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(_towerMissionData);
  return DefaultBuildingItemDescription::Serialize(dst);
}

}  // namespace Shared::CommonData::Yal
