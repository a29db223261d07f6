#pragma once

// Battle pass progress as the server keeps it: which milestone rewards of
// each track were collected, in the battle pass event item and in the
// component the aggregator missions building carries; and the requests
// that collect one milestone reward.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "meta/models/GameEventModels.h"

namespace Shared::CommonData::Yal {
class BattlePassGameEventDescription;
class BattlePassComponentDescription;
}  // namespace Shared::CommonData::Yal

namespace Shared::Meta::Common::BattlePass {

using Shared::ArvMeta::Items::ItemID;

class BattlePassGameEventClientItem final : public GameEventClientItem {
 public:
  BattlePassGameEventClientItem() = default;
  BattlePassGameEventClientItem(ItemID itemId, int16_t descId, bool active, int32_t startTime,
                                std::optional<int32_t> endTime, std::optional<std::vector<int32_t>> collectedRewards,
                                std::optional<std::vector<int32_t>> collectedBattlePassRewards)
      : GameEventClientItem(itemId, descId, active, startTime, endTime),
        CollectedRewards(std::move(collectedRewards)),
        CollectedBattlePassRewards(std::move(collectedBattlePassRewards)) {}

  // Milestone indexes of the free track and of the pass track; null apart
  // from empty.
  std::optional<std::vector<int32_t>> CollectedRewards;
  std::optional<std::vector<int32_t>> CollectedBattlePassRewards;

  const CommonData::Yal::BattlePassGameEventDescription* battlePassGameEventDescription = nullptr;

  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::ArvMeta::Items::ItemsDescriptions& itemsDescriptions) override;
};

enum class BattlePassGameEventCollectRewardResultCode : uint8_t { Ok = 0, EventNotFound = 1 };

class BattlePassGameEventCollectRewardRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  BattlePassGameEventCollectRewardRequest() = default;
  BattlePassGameEventCollectRewardRequest(ItemID gameEventItemId, bool battlePassReward, int32_t milestoneIndex)
      : GameEventItemId(gameEventItemId), BattlePassReward(battlePassReward), MilestoneIndex(milestoneIndex) {}
  ItemID GameEventItemId;
  // False: the free track; true: the pass track.
  bool BattlePassReward = false;
  int32_t MilestoneIndex = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The code first, then the drop, whatever the code.
class BattlePassGameEventCollectRewardRequest::Response final : public Serializer::IDataStruct {
 public:
  BattlePassGameEventCollectRewardResultCode ResultCode() const {
    return BattlePassGameEventCollectRewardResultCode(mResultCode);
  }
  void SetResultCode(BattlePassGameEventCollectRewardResultCode v) { mResultCode = uint8_t(v); }
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  uint8_t mResultCode = 0;
};

class BattlePassCollectRewardRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  BattlePassCollectRewardRequest() = default;
  BattlePassCollectRewardRequest(ItemID itemId, bool battlePassReward, int32_t milestoneIndex)
      : ItemId(itemId), BattlePassReward(battlePassReward), MilestoneIndex(milestoneIndex) {}
  // The item that owns the pass.
  ItemID ItemId;
  bool BattlePassReward = false;
  int32_t MilestoneIndex = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class BattlePassCollectRewardRequest::Response final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common::BattlePass

namespace Shared::Meta::Common {

// The pass inside the aggregator missions building.
class BattlePassClientComponent final : public Serializer::IDataStruct {
 public:
  std::optional<std::vector<int32_t>> CollectedRewards;
  std::optional<std::vector<int32_t>> CollectedBattlePassRewards;

  // Set by the building's OnUpdate.
  const CommonData::Yal::BattlePassComponentDescription* description = nullptr;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
