#pragma once

// The tower: an ordered list of battle missions (a mission's index is its
// id), a currency and a daily reward generated on fixed periods, and hero
// revives each at its own price. The building names a data record whose
// contents post-processing copies in.

#include <cstdint>
#include <memory>
#include <string>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"

namespace Shared::CommonData::Yal {

// One floor of the tower (type id 464).
class TowerMissionDescription final : public Serializer::IDataStruct {
 public:
  std::string _missionUid;
  int32_t _requiredPower = 0;
  bool _checkpoint = false;
  std::unique_ptr<Yal::DropItems> _dropItems;
  std::unique_ptr<Yal::DropItems> _oneTimeDropItems;
  std::unique_ptr<Yal::DropItems> _dailyRewardDropItems;
  std::unique_ptr<Yal::DropItems> AdditionalRewardDropItems;
  std::unique_ptr<Yal::Price> _price;
  std::string _mainImage;

  const std::string& MissionUid() const { return _missionUid; }
  int32_t RequiredPower() const { return _requiredPower; }
  bool Checkpoint() const { return _checkpoint; }
  const Yal::DropItems* DropItems() const { return _dropItems.get(); }
  const Yal::DropItems* OneTimeDropItems() const { return _oneTimeDropItems.get(); }
  const Yal::DropItems* DailyRewardDropItems() const { return _dailyRewardDropItems.get(); }
  const Yal::Price* Price() const { return _price.get(); }
  const std::string& MainImage() const { return _mainImage; }

  // The additional reward comes before the price on the wire, though it is
  // declared last.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The tower's data (type id 544); the id and tag come first.
class TowerMissionsBuildingDataDescription final : public DescriptionBase {
 public:
  TowerMissionsBuildingDataDescription() = default;
  RecordList<TowerMissionDescription> missions;
  // Hours.
  int32_t generateCurrencyTime = 0;
  int32_t generateCurrencyCount = 0;
  // Hours.
  int32_t generateDailyRewardTime = 0;
  RecordList<Yal::Price> reviveHeroesPrices;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The tower building (type id 451, kind TowerMissionsBuilding).
class TowerMissionsBuildingItemDescription final : public DefaultBuildingItemDescription {
 public:
  TowerMissionsBuildingItemDescription() = default;

  // The data record's id.
  int16_t _towerMissionData = 0;

  // Copied from the data record at post-processing (lists shared).
  const RecordList<TowerMissionDescription>* _missions = nullptr;
  int32_t _generateCurrencyTime = 0;
  int32_t _generateCurrencyCount = 0;
  int32_t _generateDailyRewardTime = 0;
  const RecordList<Yal::Price>* _reviveHeroesPrices = nullptr;

  // Index = mission id.
  PtrListView<TowerMissionDescription> Missions() const { return _missions; }
  SystemTimeSpan GenerateCurrencyTime() const { return HoursSpan(_generateCurrencyTime); }
  int32_t GenerateCurrencyCount() const { return _generateCurrencyCount; }
  SystemTimeSpan GenerateDailyRewardTime() const { return HoursSpan(_generateDailyRewardTime); }
  PtrListView<Yal::Price> ReviveHeroesPrices() const { return _reviveHeroesPrices; }
  int32_t MaxReviveHeroesCount() const { return int32_t(ReviveHeroesPrices().size()); }
  // Whether another revive is possible after `revivesMade`, and its price
  // (null when none is possible).
  bool CanReviveHeroes(int32_t revivesMade) const { return revivesMade >= 0 && revivesMade < MaxReviveHeroesCount(); }
  const Yal::Price* NextReviveHeroesPrice(int32_t revivesMade) const {
    return CanReviveHeroes(revivesMade) ? ReviveHeroesPrices()[size_t(revivesMade)] : nullptr;
  }

  ItemType ItemDescType2() const override { return ItemType::TowerMissionsBuilding; }
  // Copies the data record's contents; a missing record leaves them as they
  // are.
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal
