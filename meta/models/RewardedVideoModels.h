#pragma once

// Rewarded videos: the purposes a video is shown for, each with its key
// (the placement name the video service plays under) and id, the resolver
// between the two, the player's rewarded video item, and the request that
// tells the server a video was watched, with its answer.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "meta/models/HeroTaskModels.h"

namespace Shared::CommonData::Yal {
class RewardedVideoItemDescription;
}

namespace Shared::ArvMeta::RewardedVideo {

class RewardedVideoKeys {
 public:
  static constexpr int32_t CHEST_STEP_ID = 0;
  static constexpr int32_t TOWER_REWARD_ID = 1;
  static constexpr int32_t BUILDING_GRADEUP_SPEEDUP_ID = 2;
  static constexpr int32_t HERO_TASK_SPEEDUP_ID = 3;
  static constexpr int32_t ASYNC_PVP_ARENA_REWARD_ID = 4;
  static constexpr int32_t COLLECT_PACK_REWARD_ID = 5;
  static constexpr int32_t REROLL_CRAFT_DROP_ID = 6;
  static constexpr int32_t CRAFT_SPEEDUP_ID = 7;
  static constexpr int32_t ADS_QUEST_ID = 8;
  // The offer wall: no key.
  static constexpr int32_t OFFER_WALL_ID = 100;

  static constexpr const char* CHEST_STEP = "chest_step";
  static constexpr const char* TOWER_REWARD = "tower_reward";
  static constexpr const char* BUILDING_GRADEUP_SPEEDUP = "building_gradeup_speedup";
  static constexpr const char* HERO_TASK_SPEEDUP = "hero_task_speedup";
  static constexpr const char* ASYNC_PVP_ARENA_REWARD = "async_pvp_arena_reward";
  static constexpr const char* COLLECT_PACK_REWARD = "collect_pack_reward";
  static constexpr const char* REROLL_CRAFT_DROP = "reroll_craft_drop";
  static constexpr const char* CRAFT_SPEEDUP = "craft_speedup";
  static constexpr const char* ADS_QUEST = "ads_quest";

  static constexpr int32_t COUNT = 9;
  // The keys in id order.
  static constexpr std::array<const char*, COUNT> ARRAY = {CHEST_STEP,          TOWER_REWARD,      BUILDING_GRADEUP_SPEEDUP,
                                                           HERO_TASK_SPEEDUP,   ASYNC_PVP_ARENA_REWARD, COLLECT_PACK_REWARD,
                                                           REROLL_CRAFT_DROP,   CRAFT_SPEEDUP,     ADS_QUEST};
};

class RewardedVideoKeyResolver {
 public:
  // The id of the first key equal to `key` ignoring letter case (ordinal);
  // false with -1 otherwise.
  static bool TryResolveId(std::string_view key, int32_t& id);
  // The key of an id from 0 to COUNT - 1; false with null otherwise.
  static bool TryResolveKey(int32_t id, const char*& key);
  // Shared::ArgumentException "Unknown RewardedVideoKeyId = {0}" for an id
  // without a key.
  static const char* ResolveKey(int32_t id);
};

class RewardedVideoClientItem final : public Items::Item {
 public:
  RewardedVideoClientItem() = default;
  RewardedVideoClientItem(Items::ItemID itemId, int16_t descId) : Item(itemId, descId) {}

  const CommonData::Yal::RewardedVideoItemDescription* rewardedVideoItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  void OnUpdate(const Items::ItemsDescriptions& itemsDescriptions) override;
};

}  // namespace Shared::ArvMeta::RewardedVideo

namespace Shared::Meta::Common {

class FinishedWatchingRewardedVideoRequest final : public Serializer::IDataStruct {
 public:
  class Response;
  FinishedWatchingRewardedVideoRequest() = default;
  FinishedWatchingRewardedVideoRequest(int32_t keyId, Shared::ArvMeta::Items::ItemID itemId,
                                       Shared::ArvMeta::HeroTasks::HeroTaskID taskId, std::string questId)
      : KeyId(keyId), ItemId(itemId), TaskId(taskId), QuestId(std::move(questId)) {}

  // The purpose id.
  int32_t KeyId = 0;
  Shared::ArvMeta::Items::ItemID ItemId;
  // The invalid task id unless the video was for a hero task.
  Shared::ArvMeta::HeroTasks::HeroTaskID TaskId;
  // Empty unless the video was for a quest.
  std::string QuestId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class FinishedWatchingRewardedVideoRequest::Response final : public Serializer::IDataStruct {
 public:
  static constexpr uint8_t REWARD_TYPE_ITEMS = 1;
  static constexpr uint8_t REWARD_TYPE_EMPTY = 2;

  static std::unique_ptr<Response> CreateAsItems(std::unique_ptr<Shared::ArvMeta::ItemsDropData> items);
  static std::unique_ptr<Response> CreateAsEmpty();

  uint8_t RewardType = REWARD_TYPE_EMPTY;
  // Absent for an empty answer.
  std::unique_ptr<Shared::ArvMeta::ItemsDropData> GivenItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::Meta::Common
