#pragma once

// Declarative conditions of the design data: the requirement family with its
// bases, every kind with its code and fields, the combinators and the shared
// operations on requirement lists. Each kind writes its own fields first and
// its base block last.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "log/Log.h"
#include "meta/database/DatabaseSupport.h"
#include "serializer/extensions/Guid.h"

namespace Shared::Meta {

// The kind of battle a counter or a requirement names.
enum class BattleType : uint8_t {
  AnyBattle = 0,
  Story = 1,
  Daily = 2,
  Tower = 3,
  AsyncPvP = 4,
  CoopPvE = 5,
  Event = 6,
  Aggregator = 7,
};

}  // namespace Shared::Meta

namespace Shared::CommonData {

using Fraction = Battle::Common::Fraction;

// The player's device platform.
enum class PlatformType : uint8_t { Unknown = 0, Android = 1, Ios = 2 };

}  // namespace Shared::CommonData

namespace Shared::CommonData::Yal {

enum class RequirementOperation : uint8_t { Equal = 0, GreaterThanOrEqual = 1, LessThanOrEqual = 2 };

namespace Offers {
enum class OfferStatus : uint8_t { Active = 0, Accepted = 1, Expired = 2 };
}  // namespace Offers

class Requirement : public Serializer::IDataStruct {
 public:
  enum class RequirementType : uint8_t {
    AggregatorMissionsCompleteCountAccumulatorRequirement = 0,
    AsyncPvpBattleCountAccumulatorRequirement = 1,
    CoopBattleCountAccumulatorRequirement = 2,
    CraftCountAccumulatorRequirement = 3,
    DailyMissionsCompleteAccumulatorRequirement = 4,
    HalloweenFailMissionInARowAccumulatorRequirement = 5,
    HalloweenStartMissionAccumulatorRequirement = 6,
    HeroLevelUpCountAccumulatorRequirement = 7,
    HeroTaskCompleteCountAccumulatorRequirement = 8,
    KilledUnitsCountAccumulatorRequirement = 10,
    OfferPurchaseCountAccumulatorRequirement = 11,
    QuestFinishCountAccumulatorRequirement = 12,
    RewardedVideoCountAccumulatorRequirement = 13,
    StorePurchaseCountAccumulatorRequirement = 14,
    StoryMissionFailInARowAccumulatorRequirement = 15,
    TowerBattleTryCountAccumulatorRequirement = 16,
    HeroClassItemRequirement = 17,
    ItemDescItemRequirement = 18,
    ItemGradeItemRequirement = 19,
    ItemLevelItemRequirement = 20,
    AlwaysFalsePlayerRequirement = 21,
    AndPlayerRequirement = 22,
    BattlePassMilestonePlayerRequirement = 23,
    CraftOrderCompleteCountPlayerRequirement = 24,
    DailyMissionChainCompletedPlayerRequirement = 25,
    HeroMaxReachedLevelRequirement = 26,
    HeroTaskCompletedPlayerRequirement = 27,
    ItemExistsPlayerRequirement = 30,
    ItemActivePlayerRequirement = 31,
    ItemGradePlayerRequirement = 32,
    ItemLevelPlayerRequirement = 33,
    ItemsCountPlayerRequirement = 34,
    ItemStagePlayerRequirement = 35,
    MaxHeroLevelRequirement = 36,
    NotPlayerRequirement = 37,
    OfferBuyCountRequirement = 38,
    OfferPlayerRequirement = 39,
    OrPlayerRequirement = 40,
    PlatformTypePlayerRequirement = 44,
    PlayerIdDividePlayerRequirement = 45,
    PlayerIdPlayerRequirement = 46,
    PlayersIdsRequirement = 47,
    RewardedVideoAvailablePlayerRequirement = 48,
    ShopSlotPurchaseCountPlayerRequirement = 49,
    StoryMissionCompletedPlayerRequirement = 50,
  };

  RequirementOperation Operation = RequirementOperation::Equal;

  virtual RequirementType Type() const = 0;
  // Operation as one uint8.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // The shared rule of the comparing kinds: Equal when the values are equal,
  // GreaterThanOrEqual when current >= required, LessThanOrEqual when
  // current <= required; another operation value logs an error and fails.
  template <class T>
  static bool Compare(RequirementOperation operation, T required, T current) {
    switch (operation) {
      case RequirementOperation::Equal:
        return current == required;
      case RequirementOperation::GreaterThanOrEqual:
        return current >= required;
      case RequirementOperation::LessThanOrEqual:
        return current <= required;
    }
    Log::e("Requirement: unknown operation {0}", int32_t(operation));
    return false;
  }
  template <class T>
  bool Compare(T required, T current) const {
    return Compare(Operation, required, current);
  }

 protected:
  Requirement() = default;
};

// Tested against the player's whole state.
class PlayerRequirement : public Requirement {
 protected:
  PlayerRequirement() = default;
};

// Tested against one given player item.
class ItemRequirement : public Requirement {
 protected:
  ItemRequirement() = default;
};

// A combinator over a list of player requirements.
class ContainerPlayerRequirement : public PlayerRequirement {
 public:
  RecordList<PlayerRequirement> Requirements;

  // Whether the combinator holds when each (non-null) entry holds as
  // `check` says; entries are tested without a given item.
  virtual bool Combine(const std::function<bool(const PlayerRequirement&)>& check) const = 0;
  // Requirements, then Operation.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  ContainerPlayerRequirement() = default;
};

// A counter the server keeps per player and Uid.
class AccumulatorRequirement : public Requirement {
 public:
  Serializer::Guid Uid;
  // Uid (its 16 bytes as one array), then Operation.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  AccumulatorRequirement() = default;
};

// A counter with its target value.
class DefaultAccumulatorRequirement : public AccumulatorRequirement {
 public:
  double Count = 0;
  // Count, Uid, then Operation.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  DefaultAccumulatorRequirement() = default;
};

#define META_REQUIREMENT_KIND_TYPE(Kind) \
  RequirementType Type() const override { return RequirementType::Kind; }

#define META_PLAIN_ACCUMULATOR(Kind)                          \
  class Kind final : public DefaultAccumulatorRequirement {   \
   public:                                                    \
    Kind() = default;                                         \
    META_REQUIREMENT_KIND_TYPE(Kind)                          \
  };

META_PLAIN_ACCUMULATOR(AggregatorMissionsCompleteCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(AsyncPvpBattleCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(CoopBattleCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(CraftCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(DailyMissionsCompleteAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(HalloweenStartMissionAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(HeroLevelUpCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(HeroTaskCompleteCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(RewardedVideoCountAccumulatorRequirement)
META_PLAIN_ACCUMULATOR(TowerBattleTryCountAccumulatorRequirement)

#undef META_PLAIN_ACCUMULATOR

// Failures in a row of one mission of one event day (server side only).
class HalloweenFailMissionInARowAccumulatorRequirement final : public DefaultAccumulatorRequirement {
 public:
  int32_t DayIndex = 0;
  int32_t MissionIndex = 0;
  META_REQUIREMENT_KIND_TYPE(HalloweenFailMissionInARowAccumulatorRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Units killed, filtered by battle kind, killer, target and its fraction.
class KilledUnitsCountAccumulatorRequirement final : public DefaultAccumulatorRequirement {
 public:
  Meta::BattleType BattleType = Meta::BattleType::AnyBattle;
  int16_t HeroId = 0;
  int16_t TargetId = 0;
  Fraction TargetFraction = Fraction::Undefined;
  bool IsWinOnly = false;
  META_REQUIREMENT_KIND_TYPE(KilledUnitsCountAccumulatorRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Offers of an offer type bought (server side only).
class OfferPurchaseCountAccumulatorRequirement final : public DefaultAccumulatorRequirement {
 public:
  int16_t OfferTypeId = 0;
  META_REQUIREMENT_KIND_TYPE(OfferPurchaseCountAccumulatorRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Quests of a quest list finished (completed only, when CompleteOnly).
class QuestFinishCountAccumulatorRequirement final : public DefaultAccumulatorRequirement {
 public:
  int16_t QuestListDescId = 0;
  bool CompleteOnly = false;
  META_REQUIREMENT_KIND_TYPE(QuestFinishCountAccumulatorRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Purchases of the listed store items (server side only).
class StorePurchaseCountAccumulatorRequirement final : public DefaultAccumulatorRequirement {
 public:
  std::vector<int16_t> StoreItemIds;
  META_REQUIREMENT_KIND_TYPE(StorePurchaseCountAccumulatorRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Failures in a row of a story mission (server side only); the mission is
// given by the constructor and is not on the wire.
class StoryMissionFailInARowAccumulatorRequirement final : public DefaultAccumulatorRequirement {
 public:
  StoryMissionFailInARowAccumulatorRequirement() = default;
  explicit StoryMissionFailInARowAccumulatorRequirement(std::string missionUid) : MissionUid(std::move(missionUid)) {}
  std::string MissionUid;
  META_REQUIREMENT_KIND_TYPE(StoryMissionFailInARowAccumulatorRequirement)
};

// The item is a hero whose class list holds the class.
class HeroClassItemRequirement final : public ItemRequirement {
 public:
  int16_t HeroClassDescId = 0;
  META_REQUIREMENT_KIND_TYPE(HeroClassItemRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The item's description id is ItemDescId.
class ItemDescItemRequirement final : public ItemRequirement {
 public:
  int16_t ItemDescId = 0;
  META_REQUIREMENT_KIND_TYPE(ItemDescItemRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The item has a grade, compared with Grade.
class ItemGradeItemRequirement final : public ItemRequirement {
 public:
  int16_t Grade = 0;
  META_REQUIREMENT_KIND_TYPE(ItemGradeItemRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The item has a level, compared with Level.
class ItemLevelItemRequirement final : public ItemRequirement {
 public:
  int16_t Level = 0;
  META_REQUIREMENT_KIND_TYPE(ItemLevelItemRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Never met; carries the message shown when it blocks an action.
class AlwaysFalsePlayerRequirement final : public PlayerRequirement {
 public:
  std::string Text;
  bool ShowAlertWindow = false;
  std::string Title;
  std::string Button;
  META_REQUIREMENT_KIND_TYPE(AlwaysFalsePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Every listed requirement is met (an empty list is met).
class AndPlayerRequirement final : public ContainerPlayerRequirement {
 public:
  META_REQUIREMENT_KIND_TYPE(AndPlayerRequirement)
  bool Combine(const std::function<bool(const PlayerRequirement&)>& check) const override;
};

// At least one listed requirement is met (an empty list is not).
class OrPlayerRequirement final : public ContainerPlayerRequirement {
 public:
  META_REQUIREMENT_KIND_TYPE(OrPlayerRequirement)
  bool Combine(const std::function<bool(const PlayerRequirement&)>& check) const override;
};

// None of the listed requirements is met (an empty list is met).
class NotPlayerRequirement final : public ContainerPlayerRequirement {
 public:
  META_REQUIREMENT_KIND_TYPE(NotPlayerRequirement)
  bool Combine(const std::function<bool(const PlayerRequirement&)>& check) const override;
};

// A milestone of a battle pass (server side only).
class BattlePassMilestonePlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  int16_t Milestone = 0;
  META_REQUIREMENT_KIND_TYPE(BattlePassMilestonePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class CraftOrderCompleteCountPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t OrderDescId = 0;
  int32_t Count = 0;
  META_REQUIREMENT_KIND_TYPE(CraftOrderCompleteCountPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class DailyMissionChainCompletedPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ChainId = 0;
  int32_t Count = 0;
  META_REQUIREMENT_KIND_TYPE(DailyMissionChainCompletedPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HeroMaxReachedLevelRequirement final : public PlayerRequirement {
 public:
  int16_t HeroDescId = 0;
  int16_t Level = 0;
  META_REQUIREMENT_KIND_TYPE(HeroMaxReachedLevelRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class HeroTaskCompletedPlayerRequirement final : public PlayerRequirement {
 public:
  std::string TaskTag;
  int32_t Count = 0;
  META_REQUIREMENT_KIND_TYPE(HeroTaskCompletedPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemExistsPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  META_REQUIREMENT_KIND_TYPE(ItemExistsPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemActivePlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  META_REQUIREMENT_KIND_TYPE(ItemActivePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemGradePlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  int16_t Grade = 0;
  META_REQUIREMENT_KIND_TYPE(ItemGradePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemLevelPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  int16_t Level = 0;
  META_REQUIREMENT_KIND_TYPE(ItemLevelPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemsCountPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  int32_t Count = 0;
  META_REQUIREMENT_KIND_TYPE(ItemsCountPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemStagePlayerRequirement final : public PlayerRequirement {
 public:
  int16_t ItemDescId = 0;
  int16_t Stage = 0;
  META_REQUIREMENT_KIND_TYPE(ItemStagePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The highest level among the player's heroes (0 without heroes).
class MaxHeroLevelRequirement final : public PlayerRequirement {
 public:
  int32_t MaxLevel = 0;
  META_REQUIREMENT_KIND_TYPE(MaxHeroLevelRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class OfferBuyCountRequirement final : public PlayerRequirement {
 public:
  int32_t BuyCount = 0;
  int32_t InLastDaysCount = 0;
  META_REQUIREMENT_KIND_TYPE(OfferBuyCountRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class OfferPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t OfferItemDescId = 0;
  int16_t OfferTypeId = 0;
  Offers::OfferStatus Status = Offers::OfferStatus::Active;
  META_REQUIREMENT_KIND_TYPE(OfferPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlatformTypePlayerRequirement final : public PlayerRequirement {
 public:
  PlatformType Platform = PlatformType::Unknown;
  META_REQUIREMENT_KIND_TYPE(PlatformTypePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlayerIdDividePlayerRequirement final : public PlayerRequirement {
 public:
  int32_t Number = 0;
  int32_t Remainder = 0;
  META_REQUIREMENT_KIND_TYPE(PlayerIdDividePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlayerIdPlayerRequirement final : public PlayerRequirement {
 public:
  int64_t PlayerId = 0;
  META_REQUIREMENT_KIND_TYPE(PlayerIdPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class PlayersIdsRequirement final : public PlayerRequirement {
 public:
  std::vector<int64_t> PlayersIds;
  META_REQUIREMENT_KIND_TYPE(PlayersIdsRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class RewardedVideoAvailablePlayerRequirement final : public PlayerRequirement {
 public:
  bool Value = false;
  META_REQUIREMENT_KIND_TYPE(RewardedVideoAvailablePlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ShopSlotPurchaseCountPlayerRequirement final : public PlayerRequirement {
 public:
  int16_t SlotDescId = 0;
  int16_t Count = 0;
  META_REQUIREMENT_KIND_TYPE(ShopSlotPurchaseCountPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The player's best stars in the story mission are at least Stars.
class StoryMissionCompletedPlayerRequirement final : public PlayerRequirement {
 public:
  std::string MissionUid;
  uint8_t Stars = 0;
  META_REQUIREMENT_KIND_TYPE(StoryMissionCompletedPlayerRequirement)
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

#undef META_REQUIREMENT_KIND_TYPE

class RequirementsExtensions {
 public:
  // The HeroClassDescId of the first class requirement in list order (absent
  // entries skipped); none without one.
  template <class R>
  static std::optional<int16_t> TryGetHeroClassDescId(const RecordList<R>* requirements) {
    if (!requirements) return std::nullopt;
    for (const auto& r : *requirements) {
      if (const auto* c = dynamic_cast<const HeroClassItemRequirement*>(r.get())) return c->HeroClassDescId;
    }
    return std::nullopt;
  }
  template <class R>
  static std::optional<int16_t> TryGetHeroClassDescId(const RecordList<R>& requirements) {
    return TryGetHeroClassDescId(&requirements);
  }
  // The same; Shared::InvalidOperationException "ClassId not found" without one.
  template <class R>
  static int16_t GetHeroClassDescId(const RecordList<R>& requirements) {
    const std::optional<int16_t> id = TryGetHeroClassDescId(&requirements);
    if (!id) ThrowClassIdNotFound();
    return *id;
  }

 private:
  [[noreturn]] static void ThrowClassIdNotFound();
};

}  // namespace Shared::CommonData::Yal
