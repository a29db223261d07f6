#pragma once

// Short names of the player-item classes the inventory and the item rules
// work with, in the namespaces the meta protocol's models live in.

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/Item.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MineModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/RuneModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"

namespace ArvMeta::Inventory {

using Item = Shared::ArvMeta::Items::Item;
using ItemID = Shared::ArvMeta::Items::ItemID;
using ItemUpdateContainer = Shared::ArvMeta::Items::ItemUpdateContainer;
using ItemUpdateType = Shared::ArvMeta::Items::ItemUpdateType;
using ItemsDropData = Shared::ArvMeta::ItemsDropData;
using ItemsDescriptions = Shared::CommonData::Yal::ItemsDescriptions;
using ItemBaseDescription = Shared::CommonData::ItemBaseDescription;
using ItemType = Shared::CommonData::ItemType;

using HeroItem = Shared::ArvMeta::Items::HeroItem;
using ShardItem = Shared::ArvMeta::Items::ShardItem;
using HeroShardItem = Shared::ArvMeta::Items::HeroShardItem;
using WeaponShardItem = Shared::ArvMeta::Items::WeaponShardItem;
using BaseEquipmentItemClient = Shared::ArvMeta::Items::BaseEquipmentItemClient;
using DefaultEquipmentItemClient = Shared::ArvMeta::Items::DefaultEquipmentItemClient;
using WeaponItem = Shared::ArvMeta::Items::WeaponItem;
using CurrencyItem = Shared::ArvMeta::Items::CurrencyItem;
using AccountClientItem = Shared::ArvMeta::Items::AccountClientItem;
using BuildingItem = Shared::ArvMeta::Items::BuildingItem;
using CoreBuildingItem = Shared::ArvMeta::Items::CoreBuildingItem;
using WeaponBuildingItem = Shared::ArvMeta::Items::WeaponBuildingItem;
using HeroBuildingItem = Shared::ArvMeta::Items::HeroBuildingItem;
using ContainerItem = Shared::ArvMeta::Items::ContainerItem;
using SteppedContainerClientItem = Shared::ArvMeta::Items::SteppedContainerClientItem;
using ContainersBuildingItem = Shared::ArvMeta::Items::ContainersBuildingItem;
using ContainerPackClient = Shared::ArvMeta::Items::ContainerPackClient;
using HeroTaskBuildingClient = Shared::ArvMeta::Items::HeroTaskBuildingClient;
using StoryMissionsBuildingItem = Shared::ArvMeta::Items::StoryMissionsBuildingItem;
using HeroSlotClient = Shared::ArvMeta::HeroSlotClient;

using RuneClientItem = Meta::Common::Yal::Rune::RuneClientItem;
using RunesBuildingClientItem = Meta::Common::Yal::Rune::RunesBuildingClientItem;
using HeroSkinClientItem = Meta::Common::Yal::HeroSkins::HeroSkinClientItem;
using DummyClientItem = Meta::Common::Yal::DummyClientItem;
using RedDiamondClientItem = Meta::Common::Yal::RedDiamondClientItem;
using QuestsListItemClient = Meta::Common::Yal::Quests::QuestsListItemClient;

using AggregatorMissionsBuildingClientItem = Shared::Meta::Common::AggregatorMissionsBuildingClientItem;
using CraftBuildingClientItem = Shared::Meta::Common::CraftBuildingClientItem;
using TowerMissionsBuildingClientItem = Shared::Meta::Common::TowerMissionsBuildingClientItem;
using GameEventClientItem = Shared::Meta::Common::GameEventClientItem;
using ShipClientItem = Shared::Meta::Common::Ships::ShipClientItem;
using OfferClientItem = Shared::Meta::Common::Offers::OfferClientItem;
using ShopBuildingClient = Shared::Meta::Common::Shop::ShopBuildingClient;
using PendingGameEvents = Shared::Meta::Common::PendingGameEvents;
using CompletedGameEvents = Shared::Meta::Common::CompletedGameEvents;

using AsyncPvpArenaBuildingClient = Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
using DailyMissionBuildingClient = Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient;
using MineBuildingClient = Shared::ArvMeta::Mine::MineBuildingClient;
using RewardedVideoClientItem = Shared::ArvMeta::RewardedVideo::RewardedVideoClientItem;
using GetLeaderBoardResponse = Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;

}  // namespace ArvMeta::Inventory

namespace ArvMeta {
using Inventory::ItemID;
}  // namespace ArvMeta
