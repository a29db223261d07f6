#pragma once

// Quest lists (an item whose data record lists quests with their
// requirements, rewards, looks and force-complete prices), the mission
// quests of aggregator missions, and the reward bar.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/descriptions/DescriptionBase.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Drops.h"
#include "meta/database/Prices.h"
#include "meta/database/Requirements.h"

namespace Shared::CommonData::Yal {

// A quest list item (type id 560, kind QuestsList).
class QuestListItemDescription final : public ItemBaseDescription {
 public:
  QuestListItemDescription() = default;
  QuestListItemDescription(int16_t id, std::string tag) {
    Id = id;
    Tag = std::move(tag);
  }

  // Id of the list's QuestListItemDataDescription.
  int16_t Data = 0;

  ItemType ItemDescType2() const override { return ItemType::QuestsList; }
  // Data, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The quests of a list (type id 568).
class QuestListItemDataDescription final : public DescriptionBase {
 public:
  // One quest (type id 561).
  class Quest final : public DescriptionBase {
   public:
    // How the quest card looks (type id 569).
    class QuestVisualDescription final : public Serializer::IDataStruct {
     public:
      std::string Title;
      std::string Description;
      uint32_t IconBackColor = 0;
      std::string IconImage;
      // Where the player can work on the quest.
      RecordList<WhereToFindItem> GoTo;
      bool Serialize(Serializer::IBinarySerializer& dst) override;
    };

    Quest() = default;
    // The sort number is not stored.
    Quest(int16_t id, std::string tag, RecordList<PlayerRequirement> playerRequirements,
          RecordList<AccumulatorRequirement> accumulatorRequirements, std::unique_ptr<Yal::DropItems> dropItems,
          RecordList<PlayerRequirement> giveRequirements, int32_t sortNumber, bool isAdvertisementQuest,
          std::unique_ptr<Yal::Price> forceCompletePrice);

    RecordList<PlayerRequirement> PlayerRequirements;
    // Counters with a target count.
    RecordList<AccumulatorRequirement> AccumulatorRequirements;
    std::unique_ptr<Yal::DropItems> DropItems;
    // When the quest is given.
    RecordList<PlayerRequirement> GiveRequirements;
    float Order = 0;
    std::unique_ptr<QuestVisualDescription> Visual;
    // The active quest offers a rewarded video ("ads_quest") instead of the
    // go-to and force-complete actions.
    bool IsAdvertisementQuest = false;
    // A free price: the quest cannot be skipped for a price.
    std::unique_ptr<Yal::Price> ForceCompletePrice;

    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  QuestListItemDataDescription() = default;

  RecordList<Quest> Quests;
  // The list resets every day, at DailyResetHour (written either way).
  bool DailyQuest = false;
  int32_t DailyResetHour = 0;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// An extra condition of an aggregator mission. Its kind is fixed by the
// class and not on the wire; the base writes nothing.
class MissionQuest : public Serializer::IDataStruct {
 public:
  enum class Types : uint8_t {
    None = 0,
    CompleteByHero = 1,
    CompleteByHeroWithGrade = 2,
    CompleteByHeroWithRarity = 3,
    CompleteByWeapon = 4,
    Core = 5,
  };

  Types Type() const { return mType; }
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }

 protected:
  explicit MissionQuest(Types type) : mType(type) {}

 private:
  Types mType;
};

// The kinds that test the player's heroes and weapons.
class MetaMissionQuest : public MissionQuest {
 protected:
  using MissionQuest::MissionQuest;
};

// Type id 660.
class CompleteByHeroMissionQuest final : public MetaMissionQuest {
 public:
  CompleteByHeroMissionQuest() : MetaMissionQuest(Types::CompleteByHero) {}
  int16_t HeroItemDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type id 661.
class CompleteByHeroWithGradeMissionQuest final : public MetaMissionQuest {
 public:
  CompleteByHeroWithGradeMissionQuest() : MetaMissionQuest(Types::CompleteByHeroWithGrade) {}
  int16_t Grade = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type id 662.
class CompleteByHeroWithRarityMissionQuest final : public MetaMissionQuest {
 public:
  CompleteByHeroWithRarityMissionQuest() : MetaMissionQuest(Types::CompleteByHeroWithRarity) {}
  explicit CompleteByHeroWithRarityMissionQuest(Types type) : MetaMissionQuest(type) {}
  int16_t RarityDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Type id 663.
class CompleteByWeaponMissionQuest final : public MetaMissionQuest {
 public:
  CompleteByWeaponMissionQuest() : MetaMissionQuest(Types::CompleteByWeapon) {}
  int16_t WeaponItemDescId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One of the mission's own objectives (type id 658).
class CoreMissionQuest final : public MissionQuest {
 public:
  CoreMissionQuest() : MissionQuest(Types::Core) {}
  int32_t MissionObjectiveIndex = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A quest slot of an aggregator mission: the pool it draws from (type id 657).
class AggregatorMissionsQuestSlotDescription final : public Serializer::IDataStruct {
 public:
  RecordList<MissionQuest> QuestsPool;
  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(QuestsPool); }
};

// A point of the reward bar (type id 647).
class RewardBarComponentPointDescription final : public Serializer::IDataStruct {
 public:
  int32_t MinStars = 0;
  RecordList<Requirement> Requirements;
  std::unique_ptr<DropItems> Drop;
  RecordList<Yal::FakeDrop> FakeDrop;
  std::string Icon;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A row of reward points unlocked by collecting stars (type id 646).
class RewardBarComponentDescription final : public Serializer::IDataStruct {
 public:
  int16_t StarItemDescId = 0;
  RecordList<RewardBarComponentPointDescription> Points;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::CommonData::Yal
