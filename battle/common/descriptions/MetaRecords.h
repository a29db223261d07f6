#pragma once

// What the descriptions need of the layers above them, declared here and
// filled there: the AI configuration a bot-played hero carries (the AI
// layer registers its reader), the meta bots' rune sets of the protocol
// models, and of the meta item database its stat record and ids, the item
// kinds, the where-to-find hint base and the database itself (the meta
// layer defines the database and registers the records' type ids).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// The AI configuration of a hero that a bot plays, written inline in the
// hero's record. Its fields belong to the AI layer, which derives the
// record and registers the maker of the form it reads.
class AiConfiguration : public Serializer::IDataStruct {
 public:
  using Maker = std::function<std::unique_ptr<AiConfiguration>()>;

  // Replaces the maker (an empty one removes it). Start-up only.
  static void SetReader(Maker maker);
  // A new configuration from the registered maker; null when there is none.
  static std::unique_ptr<AiConfiguration> Create();
  static bool HasReader();
};

// The rune set of a meta bot (type id 300).
class MetaBotRuneSet final : public Serializer::IDataStruct {
 public:
  MetaBotRuneSet() = default;
  MetaBotRuneSet(uint8_t minLevelValue, std::vector<uint8_t> runeSetValue)
      : runeSet(std::move(runeSetValue)), minLevel(minLevelValue) {}

  std::vector<uint8_t> runeSet;
  uint8_t minLevel = 0;

  // The rune set as a length-prefixed byte array, then the minimum level.
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(runeSet);
    dst.Add(minLevel);
    return true;
  }
};

}  // namespace Shared::Battle::Common

namespace Shared::CommonData::Yal {

// One meta statistic with a value (type id 405), and the stat ids of the
// meta item database that battles take over.
class RpgParam final : public Serializer::IDataStruct {
 public:
  static constexpr int16_t POWER = 1;
  static constexpr int16_t MAX_HEALTH = 2;
  static constexpr int16_t ATTACK_DAMAGE = 3;
  static constexpr int16_t ABILITY_POWER = 4;
  static constexpr int16_t ARMOR = 5;
  static constexpr int16_t CRIT_CHANCE = 6;
  static constexpr int16_t CRIT_POWER = 7;
  static constexpr int16_t CD_REDUCTION = 8;
  static constexpr int16_t VAMPIRIC = 9;
  static constexpr int16_t HEALTH_PERCENT = 10;
  static constexpr int16_t ATTACK_DAMAGE_PERCENT = 11;
  static constexpr int16_t ADDITIONAL_ITEM_POWER_PERCENT = 12;

  RpgParam() = default;
  RpgParam(int16_t rpgParamDescId, float value) : RpgParamDescId(rpgParamDescId), Value(value) {}

  int16_t RpgParamDescId = 0;
  float Value = 0;

  // Meta stat id to battle statistic (8 entries).
  static const std::unordered_map<int16_t, Battle::Common::RpgParameter>& BATTLE_PARAMS_MAP();
  // Meta stat id to its English name (10 entries; developer menus).
  static const std::unordered_map<int16_t, std::string>& PARAMS_NAMES_MAP();

  // The stat id, then the value.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The item kind of a meta item description or player item: one byte, one
// shared value per kind, compared by value.
class ItemType {
 public:
  static constexpr uint8_t HeroId = 1;
  static constexpr uint8_t HeroShardId = 2;
  static constexpr uint8_t WeaponId = 3;
  static constexpr uint8_t WeaponShardId = 4;
  static constexpr uint8_t CurrencyId = 6;
  static constexpr uint8_t StaticContainerId = 7;
  static constexpr uint8_t HeroBuildingId = 8;
  static constexpr uint8_t WeaponBuildingId = 9;
  static constexpr uint8_t HeroTasksBuildingId = 10;
  static constexpr uint8_t StoryMissionsBuildingId = 11;
  static constexpr uint8_t CoreBuildingId = 12;
  static constexpr uint8_t AccountId = 13;
  static constexpr uint8_t DailyMissionBuildingId = 14;
  static constexpr uint8_t CompoundId = 15;
  static constexpr uint8_t ContainersBuildingId = 16;
  static constexpr uint8_t ConditionContainerId = 17;
  static constexpr uint8_t ContainerId = 18;
  static constexpr uint8_t OfferId = 19;
  static constexpr uint8_t ShipId = 20;
  static constexpr uint8_t MineBuildingId = 21;
  static constexpr uint8_t TowerMissionsBuildingId = 22;
  static constexpr uint8_t ShopBuildingId = 23;
  static constexpr uint8_t AsyncPvpArenaBuildingId = 24;
  static constexpr uint8_t EquipmentId = 25;
  static constexpr uint8_t CraftBuildingId = 26;
  static constexpr uint8_t RewardedVideoId = 27;
  static constexpr uint8_t SteppedContainerId = 28;
  static constexpr uint8_t RedDiamondId = 32;
  static constexpr uint8_t QuestsListId = 33;
  static constexpr uint8_t CoopGameEventId = 34;
  static constexpr uint8_t QuestGameEventId = 35;
  static constexpr uint8_t StoreGameEventId = 36;
  static constexpr uint8_t HeroSkinId = 37;
  static constexpr uint8_t RuneId = 38;
  static constexpr uint8_t HalloweenGameEventId = 39;
  static constexpr uint8_t BattlePassGameEventId = 40;
  static constexpr uint8_t DummyId = 41;
  static constexpr uint8_t AggregatorMissionsBuildingId = 42;
  static constexpr uint8_t RunesBuildingId = 43;

  static const ItemType Hero;
  static const ItemType HeroShard;
  static const ItemType Weapon;
  static const ItemType WeaponShard;
  static const ItemType Currency;
  static const ItemType StaticContainer;
  static const ItemType HeroBuilding;
  static const ItemType WeaponBuilding;
  static const ItemType HeroTasksBuilding;
  static const ItemType StoryMissionsBuilding;
  static const ItemType CoreBuilding;
  static const ItemType Account;
  static const ItemType DailyMissionBuilding;
  static const ItemType Compound;
  static const ItemType ContainersBuilding;
  static const ItemType ConditionContainer;
  static const ItemType Container;
  static const ItemType Offer;
  static const ItemType Ship;
  static const ItemType MineBuilding;
  static const ItemType TowerMissionsBuilding;
  static const ItemType ShopBuilding;
  static const ItemType AsyncPvpArenaBuilding;
  static const ItemType Equipment;
  static const ItemType CraftBuilding;
  static const ItemType RewardedVideo;
  static const ItemType SteppedContainer;
  static const ItemType RedDiamond;
  static const ItemType QuestsList;
  static const ItemType CoopGameEvent;
  static const ItemType QuestGameEvent;
  static const ItemType StoreGameEvent;
  static const ItemType HeroSkin;
  static const ItemType Rune;
  static const ItemType HalloweenGameEvent;
  static const ItemType BattlePassGameEvent;
  static const ItemType Dummy;
  static const ItemType AggregatorMissionsBuilding;
  static const ItemType RunesBuilding;

  constexpr ItemType() = default;
  constexpr explicit ItemType(uint8_t value) : Value(value) {}

  uint8_t Value = 0;

  constexpr explicit operator uint8_t() const { return Value; }
  constexpr bool operator==(const ItemType&) const = default;
  // The kind's name ("Hero"), or its number for a value without a kind.
  std::string ToString() const;
};

inline constexpr ItemType ItemType::Hero{HeroId};
inline constexpr ItemType ItemType::HeroShard{HeroShardId};
inline constexpr ItemType ItemType::Weapon{WeaponId};
inline constexpr ItemType ItemType::WeaponShard{WeaponShardId};
inline constexpr ItemType ItemType::Currency{CurrencyId};
inline constexpr ItemType ItemType::StaticContainer{StaticContainerId};
inline constexpr ItemType ItemType::HeroBuilding{HeroBuildingId};
inline constexpr ItemType ItemType::WeaponBuilding{WeaponBuildingId};
inline constexpr ItemType ItemType::HeroTasksBuilding{HeroTasksBuildingId};
inline constexpr ItemType ItemType::StoryMissionsBuilding{StoryMissionsBuildingId};
inline constexpr ItemType ItemType::CoreBuilding{CoreBuildingId};
inline constexpr ItemType ItemType::Account{AccountId};
inline constexpr ItemType ItemType::DailyMissionBuilding{DailyMissionBuildingId};
inline constexpr ItemType ItemType::Compound{CompoundId};
inline constexpr ItemType ItemType::ContainersBuilding{ContainersBuildingId};
inline constexpr ItemType ItemType::ConditionContainer{ConditionContainerId};
inline constexpr ItemType ItemType::Container{ContainerId};
inline constexpr ItemType ItemType::Offer{OfferId};
inline constexpr ItemType ItemType::Ship{ShipId};
inline constexpr ItemType ItemType::MineBuilding{MineBuildingId};
inline constexpr ItemType ItemType::TowerMissionsBuilding{TowerMissionsBuildingId};
inline constexpr ItemType ItemType::ShopBuilding{ShopBuildingId};
inline constexpr ItemType ItemType::AsyncPvpArenaBuilding{AsyncPvpArenaBuildingId};
inline constexpr ItemType ItemType::Equipment{EquipmentId};
inline constexpr ItemType ItemType::CraftBuilding{CraftBuildingId};
inline constexpr ItemType ItemType::RewardedVideo{RewardedVideoId};
inline constexpr ItemType ItemType::SteppedContainer{SteppedContainerId};
inline constexpr ItemType ItemType::RedDiamond{RedDiamondId};
inline constexpr ItemType ItemType::QuestsList{QuestsListId};
inline constexpr ItemType ItemType::CoopGameEvent{CoopGameEventId};
inline constexpr ItemType ItemType::QuestGameEvent{QuestGameEventId};
inline constexpr ItemType ItemType::StoreGameEvent{StoreGameEventId};
inline constexpr ItemType ItemType::HeroSkin{HeroSkinId};
inline constexpr ItemType ItemType::Rune{RuneId};
inline constexpr ItemType ItemType::HalloweenGameEvent{HalloweenGameEventId};
inline constexpr ItemType ItemType::BattlePassGameEvent{BattlePassGameEventId};
inline constexpr ItemType ItemType::Dummy{DummyId};
inline constexpr ItemType ItemType::AggregatorMissionsBuilding{AggregatorMissionsBuildingId};
inline constexpr ItemType ItemType::RunesBuilding{RunesBuildingId};

// A hint where an item can be found (type id 493, kind Common). The meta
// item database derives the other kinds; each writes its own fields, then
// these. The kind is fixed by the class and not on the wire.
class WhereToFindItem : public Serializer::IDataStruct {
 public:
  struct WhereToFindItemTypes {
    static constexpr uint8_t Common = 0;
    static constexpr uint8_t Event = 1;
    static constexpr uint8_t Shelf = 3;
    static constexpr uint8_t Offer = 4;
    static constexpr uint8_t ComingSoon = 5;
  };

  WhereToFindItem() = default;

  uint8_t Type() const { return mType; }

  // Window id to open.
  int16_t Window = 0;
  uint8_t TabId = 0;
  std::optional<int16_t> BuildingDescriptionId;
  std::string Text;
  // Sort key among hints.
  float Order = 0;
  std::string MissionUid;
  bool HideAfterComplete = false;

  // "[WhereToFind: Window={0}, TabId={6}, BuildingDescriptionId={1} Text={2}
  // Order={3} MissionUid={4} HideAfterComplete={5}]"
  virtual std::string ToString() const;
  // Window, TabId, BuildingDescriptionId (presence flag, value), Text,
  // Order, MissionUid, HideAfterComplete.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  explicit WhereToFindItem(uint8_t type) : mType(type) {}

 private:
  uint8_t mType = WhereToFindItemTypes::Common;
};

// The loaded meta item database (defined by the meta layer).
class ItemsDescriptions;

}  // namespace Shared::CommonData::Yal

namespace Shared::CommonData {

using Yal::ItemsDescriptions;
using Yal::ItemType;
using Yal::RpgParam;
using Yal::WhereToFindItem;

}  // namespace Shared::CommonData
