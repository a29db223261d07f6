#pragma once

// The player's quest lists as the server sends them (each quest with the
// progress of its counters and its state) and the requests that collect a
// completed quest's reward and force-complete one; the reward bar's state
// and its collect request; the quest marks of an aggregator map point; and
// the request that names the founders pack.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "meta/events/QuestDescriptions.h"
#include "meta/models/CommonModels.h"

namespace Meta::Common::Yal::Quests {

using Shared::ArvMeta::Items::ItemID;

enum class QuestState : int32_t { Active = 0, Completed = 1, Collected = 2 };

class QuestsListItemClient final : public Shared::ArvMeta::Items::Item {
 public:
  struct QuestClient {
    struct AccumulatorClient {
      // The counter and its target.
      std::unique_ptr<Shared::CommonData::Yal::AccumulatorRequirement> Requirement;
      double CurrentValue = 0;
      bool Serialize(Serializer::IBinarySerializer& dst);
    };

    // The quest's identity in the list (the requests' quest id).
    std::string Guid;
    std::vector<AccumulatorClient> Accumulators;
    int16_t DescId = 0;
    QuestState State = QuestState::Active;

    // Set by the list's OnUpdate.
    const QuestsListItemClient* questsListItem = nullptr;
    const Shared::CommonData::Yal::QuestListItemDataDescription::Quest* description = nullptr;

    bool Serialize(Serializer::IBinarySerializer& dst);
  };

  QuestsListItemClient() = default;
  QuestsListItemClient(ItemID itemId, int16_t descId) : Item(itemId, descId) {}

  std::vector<QuestClient> Quests;
  std::optional<int32_t> ResetDate;

  const Shared::CommonData::Yal::QuestListItemDescription* questListItemDescription = nullptr;
  const Shared::CommonData::Yal::QuestListItemDataDescription* questListItemDataDescription = nullptr;

  uint8_t ItemDescType() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // A description of another class or a data id the database lacks raises
  // ItemUpdateException before anything changes; a quest whose id the data
  // lacks logs "QuestsListItemClient.QuestClient.SetDescription() DescId={0}
  // description not found" and keeps its description.
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;
};

class CollectQuestRewardsRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  CollectQuestRewardsRequest() = default;
  CollectQuestRewardsRequest(ItemID questListItemId, std::string questId)
      : QuestListItemId(questListItemId), QuestId(std::move(questId)) {}
  ItemID QuestListItemId;
  std::string QuestId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A 32-bit code first, then the drop.
class CollectQuestRewardsRequest::Response final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : int32_t { Ok = 0, QuestNotFound = 1 };
  ResultCode Result = ResultCode::Ok;
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteQuestRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  ForceCompleteQuestRequest() = default;
  ForceCompleteQuestRequest(ItemID questListItemId, std::string questId)
      : QuestListItemId(questListItemId), QuestId(std::move(questId)) {}
  ItemID QuestListItemId;
  std::string QuestId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ForceCompleteQuestRequest::Response final : public Serializer::IDataStruct {
 public:
  enum class ResultCode : int32_t { Ok = 0, QuestNotFound = 1 };
  ResultCode Result = ResultCode::Ok;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Meta::Common::Yal::Quests

namespace Shared::Meta::Common {

class RewardBarClientReward final : public Serializer::IDataStruct {
 public:
  bool IsCollected = false;
  // The point is reached and can be collected.
  bool IsAvailable = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// One entry per point of the bar.
class RewardBarClientComponent final : public Serializer::IDataStruct {
 public:
  std::vector<std::unique_ptr<RewardBarClientReward>> Rewards;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class AggregatorMissionsQuestClient final : public Serializer::IDataStruct {
 public:
  int32_t Index = 0;
  bool Completed = false;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class RewardBarCollectRewardRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  RewardBarCollectRewardRequest() = default;
  RewardBarCollectRewardRequest(Shared::ArvMeta::Items::ItemID itemId, int32_t rewardId) : ItemId(itemId), RewardId(rewardId) {}
  // The building that owns the bar.
  Shared::ArvMeta::Items::ItemID ItemId;
  int32_t RewardId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class RewardBarCollectRewardRequest::Response final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common

namespace Shared::Meta::Common::Offers {

class FoundersPackSetNameRequest final : public Serializer::IDataStruct {
 public:
  FoundersPackSetNameRequest() = default;
  explicit FoundersPackSetNameRequest(std::string name) : Name(std::move(name)) {}
  std::string Name;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common::Offers
