#pragma once

// The field tables of the meta item database's records that the sample
// sources hold, and the readers of the polymorphic lists: an item of the
// items list, a shelf item and an aggregator leaderboard range name their
// class by "Kind", and so does an event's data record. A price may be
// given as a folder of entries or as a value "51:100 13:5" (description id
// and count per entry). Included by the compiler alone.

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/Drops.h"
#include "meta/database/Requirements.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/OfferDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "tools/content/RecordBindings.h"

namespace Tools::Content {

namespace Yal = Shared::CommonData::Yal;

// Whole seconds.
template <>
struct ValueReader<Shared::SystemTimeSpan> {
  static void Read(const SourceNode& node, Shared::SystemTimeSpan& v, Context& c) {
    v = Shared::SystemTimeSpan::FromTicks(ReadInteger(node, 0, INT32_MAX, c) * Shared::SystemTimeSpan::TicksPerSecond);
  }
};

// An item of the items list, by its "Kind".
template <>
struct ValueReader<std::unique_ptr<Shared::CommonData::ItemBaseDescription>> {
  static void Read(const SourceNode& node, std::unique_ptr<Shared::CommonData::ItemBaseDescription>& v, Context& c);
};

// A shelf item, by its "Kind" (Store, StoreWithList).
template <>
struct ValueReader<std::unique_ptr<Yal::ShelfItemDescription>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::ShelfItemDescription>& v, Context& c);
};

// A range of an aggregator leaderboard, by its "Kind" (Count, Percent).
template <>
struct ValueReader<std::unique_ptr<Yal::AggregatorMissionsLeaderBoardDescription::Range>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::AggregatorMissionsLeaderBoardDescription::Range>& v,
                   Context& c);
};

// An event's data record, by its "Kind" (Quest, Store).
template <>
struct ValueReader<std::unique_ptr<Yal::GameEventDescriptionData>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::GameEventDescriptionData>& v, Context& c);
};

// A requirement, by its "Kind": of the item a rule names (HeroClass,
// ItemIs, ItsGrade, ItsLevel) or of the player's state (ItemExists,
// ItemGrade, ItemLevel, ItemsCount, MaxHeroLevel, HeroMaxReachedLevel,
// StoryMissionCompleted, And, Or, Not).
template <>
struct ValueReader<std::unique_ptr<Yal::Requirement>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::Requirement>& v, Context& c);
};
// A requirement over the player's state (the combinators' entries).
template <>
struct ValueReader<std::unique_ptr<Yal::PlayerRequirement>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::PlayerRequirement>& v, Context& c);
};

// A quest of an aggregator mission's slot, by its "Kind" (Core, ByHero,
// ByHeroGrade, ByHeroRarity, ByWeapon).
template <>
struct ValueReader<std::unique_ptr<Yal::MissionQuest>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::MissionQuest>& v, Context& c);
};

// A quest's counter, by its "Kind" (HeroLevelUpCount).
template <>
struct ValueReader<std::unique_ptr<Yal::AccumulatorRequirement>> {
  static void Read(const SourceNode& node, std::unique_ptr<Yal::AccumulatorRequirement>& v, Context& c);
};

CONTENT_NAMES(Yal::RequirementOperation, "requirement operation", {"Equal", Yal::RequirementOperation::Equal},
              {"GreaterThanOrEqual", Yal::RequirementOperation::GreaterThanOrEqual},
              {"LessThanOrEqual", Yal::RequirementOperation::LessThanOrEqual})

template <>
struct Binding<Yal::Price> {
  static const Fields<Yal::Price>& Get();
  static void FromValue(const SourceNode& node, Yal::Price& price, Context& c);
};

CONTENT_BIND(Yal::ItemWithCount)
CONTENT_BIND(Yal::DropItem)
CONTENT_BIND(Yal::DropItems)
CONTENT_BIND(Yal::ItemLevel)
CONTENT_BIND(Yal::EquipmentItemLevel)
CONTENT_BIND(Yal::BuildingItemLevel)
CONTENT_BIND(Yal::HeroBuildingGradeDescription)
CONTENT_BIND(Yal::RpgParam)
CONTENT_BIND(Yal::HeroRarityDescription)
CONTENT_BIND(Yal::HeroClassDescription)
CONTENT_BIND(Yal::EquipmentRarityDescription)
CONTENT_BIND(Yal::EquipmentTypeDescription)
CONTENT_BIND(Yal::HeroSkinRarityDescription)
CONTENT_BIND(Yal::RpgParamDescription)
CONTENT_BIND(Yal::RpgParamValueDescription)
CONTENT_BIND(Yal::RpgParamTable::RpgParamInfo)
CONTENT_BIND(Yal::RpgParamTable)
CONTENT_BIND(Yal::RpgParamTableSetDescription)
CONTENT_BIND(Yal::CurrencyStageDescription)
CONTENT_BIND(Yal::RunePerkDescription::RunePerkGrade)
CONTENT_BIND(Yal::RunePerkDescription)
CONTENT_BIND(Yal::RuneLevelsDescription::RuneLevelDescription)
CONTENT_BIND(Yal::RuneLevelsDescription)
CONTENT_BIND(Yal::RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant)
CONTENT_BIND(Yal::RuneSlotsSetDescription::RuneSlot)
CONTENT_BIND(Yal::RuneSlotsSetDescription)
CONTENT_BIND(Yal::RuneGradeDescription)
CONTENT_BIND(Yal::ContainersPackDescription)
CONTENT_BIND(Yal::ContainersBuildingItemStageDescription)
CONTENT_BIND(Yal::StoryMissions::StoryMissionDropItems)
CONTENT_BIND(Yal::StoryMission)
CONTENT_BIND(Yal::StoryAct)
CONTENT_BIND(Yal::StoryMissionsBuildingDataDescription)
CONTENT_BIND(Yal::TowerMissionDescription)
CONTENT_BIND(Yal::TowerMissionsBuildingDataDescription)
CONTENT_BIND(Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription::ReshuffleRewardDescription)
CONTENT_BIND(Yal::AsyncPvpArenaBuildingItemDescription::LeagueDescription)
CONTENT_BIND(Yal::AsyncPvpArenaBuildingDataDescription)
CONTENT_BIND(Yal::AsyncPvpArenaStageDescription)
CONTENT_BIND(Yal::DailyMissionDescription)
CONTENT_BIND(Yal::DailyMissionChainDescription::MissionSettings::FullCompletedNumberSettings)
CONTENT_BIND(Yal::DailyMissionChainDescription::MissionSettings)
CONTENT_BIND(Yal::DailyMissionChainDescription)
CONTENT_BIND(Yal::DailyMissionsBuildingStageDescription)
CONTENT_BIND(Yal::DailyMissionTypes)
CONTENT_BIND(Yal::HeroTaskBuildingStageDescription)
CONTENT_BIND(Yal::ShopBuildingStageDescription)
CONTENT_BIND(Yal::CraftBuildingItemLevel)
CONTENT_BIND(Yal::CraftBuildingItemStageDescription)
CONTENT_BIND(Yal::MineBuildingLevelDescription::StarSettings)
CONTENT_BIND(Yal::MineBuildingLevelDescription::StarSettingsData)
CONTENT_BIND(Yal::MineBuildingLevelDescription)
CONTENT_BIND(Yal::BattlePassComponentDescription::MilestoneDescription)
CONTENT_BIND(Yal::BattlePassComponentDescription::VisualDescription)
CONTENT_BIND(Yal::BattlePassComponentDescription)
CONTENT_BIND(Yal::QuestListItemDataDescription::Quest::QuestVisualDescription)
CONTENT_BIND(Yal::QuestListItemDataDescription::Quest)
CONTENT_BIND(Yal::QuestListItemDataDescription)
CONTENT_BIND(Yal::RewardBarComponentPointDescription)
CONTENT_BIND(Yal::RewardBarComponentDescription)
CONTENT_BIND(Yal::AggregatorMissionsQuestSlotDescription)
CONTENT_BIND(Yal::AggregatorMissionsPointsCoeffs)
CONTENT_BIND(Yal::AggregatorMissionsMaxMissionPowerDescription)
CONTENT_BIND(Yal::AggregatorMissionsMissionDescription)
CONTENT_BIND(Yal::AggregatorMissionsMapPointDescription)
CONTENT_BIND(Yal::AggregatorMissionsLeaderBoardDescription::Range::VisualDescription)
CONTENT_BIND(Yal::AggregatorMissionsLeaderBoardDescription::CountRange)
CONTENT_BIND(Yal::AggregatorMissionsLeaderBoardDescription::PercentRange)
CONTENT_BIND(Yal::AggregatorMissionsLeaderBoardDescription)
CONTENT_BIND(Yal::AggregatorMissionsBuildingDataDescription)
CONTENT_BIND(Yal::SteppedContainerItemDescription::StepDescription)
CONTENT_BIND(Yal::ShopBuildingStageDescription::SlotDescription::SlotItemDescription)
CONTENT_BIND(Yal::ShopBuildingStageDescription::SlotDescription)
CONTENT_BIND(Yal::TutorialConfigDescription)
CONTENT_BIND(Yal::ItemsDataContainer)
CONTENT_BIND(Yal::PriceDescription)
CONTENT_BIND(Yal::PriceDataContainer)
CONTENT_BIND(Yal::StoreItemDescription)
CONTENT_BIND(Yal::ShelfDescription)
CONTENT_BIND(Yal::StoreDataContainer)
CONTENT_BIND(Yal::MailMessages::MailMessageTypeDescription)
CONTENT_BIND(Yal::MailMessages::MailMessageTemplateDescription)
CONTENT_BIND(Yal::MailMessages::MailMessagesDataContainer)
CONTENT_BIND(Yal::GameEventCompensationDescription)
CONTENT_BIND(Yal::GameEventDescription::VisualDescription)
CONTENT_BIND(Yal::StoreGameEventDescription::StoreGameEventElement)

}  // namespace Tools::Content
