#pragma once

// The story campaign: acts and missions identified by text uids, act
// rewards by stars gathered, and story hero slots. The building names a data
// record whose lists post-processing shares into it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "meta/database/Requirements.h"
#include "meta/items/HeroDescriptions.h"

namespace Shared::CommonData::Yal {

// A reward of an act (type id 549).
class StoryActReward final : public Serializer::IDataStruct {
 public:
  // The reward's id within its act (sent to collect it).
  uint8_t RewardId = 0;
  int16_t MinStarsCount = 0;
  std::unique_ptr<Yal::DropItems> DropItems;
  std::string Icon;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An act of the campaign (type id 422).
class StoryAct final : public Serializer::IDataStruct {
 public:
  std::string _actUid;
  RecordList<Requirement> _requirements;
  RecordList<StoryActReward> _rewards;
  // When the act shows its new badge.
  RecordList<Requirement> _newBadgeRequirements;

  const std::string& ActUid() const { return _actUid; }
  const RecordList<Requirement>& Requirements() const { return _requirements; }
  const RecordList<StoryActReward>& Rewards() const { return _rewards; }
  const RecordList<Requirement>& NewBadgeRequirements() const { return _newBadgeRequirements; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A mission of the campaign (type id 419).
class StoryMission final : public Serializer::IDataStruct {
 public:
  std::string _missionUid;
  int32_t _requiredPower = 0;
  bool _sideMission = false;
  RecordList<Requirement> _requirements;
  std::unique_ptr<Yal::Price> _price;
  std::unique_ptr<StoryMissions::StoryMissionDropItems> _firstCompleteDropItems;
  std::unique_ptr<StoryMissions::StoryMissionDropItems> _secondCompleteDropItems;
  // The item shown as the mission's headline reward.
  std::optional<int16_t> _previewItemDescriptionId;

  const std::string& MissionUid() const { return _missionUid; }
  int32_t RequiredPower() const { return _requiredPower; }
  bool SideMission() const { return _sideMission; }
  const RecordList<Requirement>& Requirements() const { return _requirements; }
  const Yal::Price* Price() const { return _price.get(); }
  const StoryMissions::StoryMissionDropItems* FirstCompleteDropItems() const { return _firstCompleteDropItems.get(); }
  const StoryMissions::StoryMissionDropItems* SecondCompleteDropItems() const {
    return _secondCompleteDropItems.get();
  }
  std::optional<int16_t> PreviewItemDescriptionId() const { return _previewItemDescriptionId; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The campaign's data (type id 543); the id and tag come first.
class StoryMissionsBuildingDataDescription final : public DescriptionBase {
 public:
  StoryMissionsBuildingDataDescription() = default;
  RecordList<StoryAct> acts;
  RecordList<StoryMission> missions;
  RecordList<HeroStorySlotDescription> heroSlots;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The story building (type id 455, kind StoryMissionsBuilding).
class StoryMissionsBuildingItemDescription final : public DefaultBuildingItemDescription {
 public:
  StoryMissionsBuildingItemDescription() = default;
  StoryMissionsBuildingItemDescription(const std::string& name, std::string text, int16_t position,
                                       RecordList<BuildingItemLevel> grades, int16_t startGrade,
                                       std::string buttonText, RecordList<StoryAct> acts,
                                       RecordList<StoryMission> missions);
  StoryMissionsBuildingItemDescription(const StoryMissionsBuildingItemDescription&) = delete;
  StoryMissionsBuildingItemDescription& operator=(const StoryMissionsBuildingItemDescription&) = delete;

  // The data record's id.
  int16_t _storyMissionData = 0;

  PtrListView<StoryAct> Acts() const { return _acts; }
  PtrListView<StoryMission> Missions() const { return _missions; }
  PtrListView<HeroStorySlotDescription> HeroSlots() const { return _heroSlots; }

  ItemType ItemDescType2() const override { return ItemType::StoryMissionsBuilding; }
  // Shares the data record's lists; a missing record leaves them as they are.
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  // Given to the constructor; the lists in force may be the data record's.
  RecordList<StoryAct> mOwnActs;
  RecordList<StoryMission> mOwnMissions;
  const RecordList<StoryAct>* _acts = nullptr;
  const RecordList<StoryMission>* _missions = nullptr;
  const RecordList<HeroStorySlotDescription>* _heroSlots = nullptr;
};

}  // namespace Shared::CommonData::Yal
