#pragma once

// Battle passes: a ladder of milestones climbed by collecting stars, each
// with a free-track and a pass-track reward; as a game event kind and as a
// component of the aggregator missions building. The calculators give the
// highest milestone a star count reaches.

#include <cstdint>
#include <memory>
#include <string>

#include "meta/database/Drops.h"
#include "meta/events/GameEventDescriptions.h"

namespace Shared::CommonData::Yal {

// The fields both milestone records share, in their wire order.
class BattlePassMilestoneFields : public Serializer::IDataStruct {
 public:
  // Stars needed to reach the milestone.
  int32_t StarsCount = 0;
  RecordList<Yal::FakeDrop> FakeDrop;
  std::unique_ptr<DropItems> Reward;
  RecordList<Yal::FakeDrop> BattlePassFakeDrop;
  std::unique_ptr<DropItems> BattlePassReward;
  bool IsMajor = false;

  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  BattlePassMilestoneFields() = default;
};

// The rules of a battle pass event (type id 622).
class BattlePassGameEventDescriptionData final : public GameEventDescriptionData {
 public:
  // A milestone (type id 623).
  class MilestoneDescription final : public BattlePassMilestoneFields {};

  // The pass screen's texts (type id 625).
  class VisualDescription final : public Serializer::IDataStruct {
   public:
    std::string LevelTitle;
    std::string FreePassIcon;
    std::string FreePassTitle;
    std::string PaidPassIcon;
    std::string PaidPassTitle;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // A paid pass option (type id 634): registered for the data tools, it
  // carries no fields.
  class PaidPassOption final : public Serializer::IDataStruct {
   public:
    bool Serialize(Serializer::IBinarySerializer&) override { return true; }
  };

  BattlePassGameEventDescriptionData() = default;

  // The star currency that measures progress, and the item whose possession
  // means the player holds the pass.
  int16_t StarItemDescId = 0;
  int16_t BattlePassItemDescId = 0;
  // In ascending order of StarsCount.
  RecordList<MilestoneDescription> Milestones;
  std::unique_ptr<VisualDescription> BattlePassVisual;

  GameEventType EventType() const override { return GameEventType::BattlePass; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The battle pass event (type id 621, kind BattlePassGameEvent); the wire
// form is that of the event base.
class BattlePassGameEventDescription final : public GameEventDescription {
 public:
  BattlePassGameEventDescription() = default;
  const BattlePassGameEventDescriptionData* TypedData = nullptr;

  ItemType ItemDescType2() const override { return ItemType::BattlePassGameEvent; }
  const GameEventDescriptionData* Data() const override { return TypedData; }
  void OnPostprocess(ItemsDescriptions& itemsDescriptions) override;
};

// The battle pass of the aggregator missions building (type id 648).
class BattlePassComponentDescription final : public Serializer::IDataStruct {
 public:
  // A milestone (type id 649).
  class MilestoneDescription final : public BattlePassMilestoneFields {};

  // The pass screen's texts and where the stars come from (type id 650).
  class VisualDescription final : public Serializer::IDataStruct {
   public:
    std::string LevelTitle;
    std::string FreePassIcon;
    std::string FreePassTitle;
    std::string PaidPassIcon;
    std::string PaidPassTitle;
    RecordList<WhereToFindItem> ShopButtonGoTo;
    bool Serialize(Serializer::IBinarySerializer& dst) override;
  };

  // A paid pass option (type id 651): registered for the data tools, it
  // carries no fields.
  class PaidPassOption final : public Serializer::IDataStruct {
   public:
    bool Serialize(Serializer::IBinarySerializer&) override { return true; }
  };

  int16_t StarItemDescId = 0;
  int16_t BattlePassItemDescId = 0;
  RecordList<MilestoneDescription> Milestones;
  std::unique_ptr<VisualDescription> Visual;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

namespace Detail {
// The index of the last milestone before the first one that needs more than
// `starsCount` stars (a missing entry counts as unreached); -1 for none.
template <class M>
int32_t MaxAchievedMilestoneIndex(const RecordList<M>& milestones, int32_t starsCount) {
  for (size_t i = 0; i < milestones.size(); ++i) {
    const M* m = milestones[i].get();
    if (!m || m->StarsCount > starsCount) return int32_t(i) - 1;
  }
  return int32_t(milestones.size()) - 1;
}
template <class M>
const M* MaxAchievedMilestone(const RecordList<M>& milestones, int32_t starsCount) {
  const int32_t index = MaxAchievedMilestoneIndex(milestones, starsCount);
  return index < 0 ? nullptr : milestones[size_t(index)].get();
}
}  // namespace Detail

class BattlePassGameEventMilestoneCalculator {
 public:
  using Milestones = RecordList<BattlePassGameEventDescriptionData::MilestoneDescription>;
  static int32_t GetMaxAchievedMilestoneIndex(const Milestones& milestones, int32_t starsCount) {
    return Detail::MaxAchievedMilestoneIndex(milestones, starsCount);
  }
  // Null when no milestone is reached.
  static const BattlePassGameEventDescriptionData::MilestoneDescription* GetMaxAchievedMilestone(
      const Milestones& milestones, int32_t starsCount) {
    return Detail::MaxAchievedMilestone(milestones, starsCount);
  }
};

class BattlePassMilestoneCalculator {
 public:
  using Milestones = RecordList<BattlePassComponentDescription::MilestoneDescription>;
  static int32_t GetMaxAchievedMilestoneIndex(const Milestones& milestones, int32_t starsCount) {
    return Detail::MaxAchievedMilestoneIndex(milestones, starsCount);
  }
  static const BattlePassComponentDescription::MilestoneDescription* GetMaxAchievedMilestone(
      const Milestones& milestones, int32_t starsCount) {
    return Detail::MaxAchievedMilestone(milestones, starsCount);
  }
};

}  // namespace Shared::CommonData::Yal
