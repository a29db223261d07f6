/*
 * Ties each model class of the meta protocol to its printed name and builds from that the model
 * factory's type list and the model hashes. TheTables does the naming once, on first use: network
 * stack names, client models, abstract bases, then the item database's records, whose names are
 * worked out by RegisterRecordNames. FactoryTypes and ComputeHashes both start from TheTables, so
 * the names are in place before anything is sorted or hashed. The sorted order decides the model
 * indexes, which have to agree with the server's. The item message's model list and the battle
 * model ids at the end are separate, fixed lists.
 */
#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/model/BattleModelIds.h"
#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "log/Log.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/BuildingRecords.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/DatabaseSupport.h"
#include "meta/database/Drops.h"
#include "meta/database/Items.h"
#include "meta/database/ItemsConstants.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/database/Prices.h"
#include "meta/database/Requirements.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/EventRecords.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/items/ConfigDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/HeroStatistics.h"
#include "meta/items/ItemLevels.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/OfferDescriptions.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/MissionRecords.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/MailModels.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/OfferModels.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/RuneModels.h"
#include "net/models/EmptyModels.h"
#include "net/models/TickData.h"
#include "net/models/NetModels.h"
#include "net/models/ValueWrappers.h"
#include "net/protocol/HashLists.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "serializer/naming/ModelNames.h"
namespace Network::Core {

namespace {

using Serializer::ModelNames;
using Serializer::TypeHandle;
namespace Items = Shared::ArvMeta::Items;

// The meta protocol's own models of the table, with their table names. The
// network stack names its own (EmptyRequest, CloseConnection, ...).
#define META_CLIENT_MODELS(X)                                                                        \
  X(::EnterPlayerEvent, "EnterPlayerEvent")                                                          \
  X(Meta::Common::Yal::DummyClientItem, "Meta.Common.Yal.DummyClientItem")                           \
  X(Meta::Common::Yal::RedDiamondClientItem, "Meta.Common.Yal.RedDiamondClientItem")                 \
  X(Meta::Common::Yal::HeroSkins::EquipHeroSkinRequest, "Meta.Common.Yal.HeroSkins.EquipHeroSkinRequest") \
  X(Meta::Common::Yal::HeroSkins::HeroSkinClientItem, "Meta.Common.Yal.HeroSkins.HeroSkinClientItem") \
  X(Meta::Common::Yal::HeroSkins::UnEquipSkinRequest, "Meta.Common.Yal.HeroSkins.UnEquipSkinRequest") \
  X(Meta::Common::Yal::MailMessages::MailMessageClient, "Meta.Common.Yal.MailMessages.MailMessageClient") \
  X(Meta::Common::Yal::MailMessages::MailMessageCollectRewardRequest,                               \
    "Meta.Common.Yal.MailMessages.MailMessageCollectRewardRequest")                                  \
  X(Meta::Common::Yal::MailMessages::MailMessageReadRequest, "Meta.Common.Yal.MailMessages.MailMessageReadRequest") \
  X(Meta::Common::Yal::MailMessages::MailMessagesUpdates, "Meta.Common.Yal.MailMessages.MailMessagesUpdates") \
  X(Meta::Common::Yal::Rune::ExtractRuneRequest, "Meta.Common.Yal.Rune.ExtractRuneRequest")          \
  X(Meta::Common::Yal::Rune::FeedRuneLevelFeedRequest, "Meta.Common.Yal.Rune.FeedRuneLevelFeedRequest") \
  X(Meta::Common::Yal::Rune::FuseRunesRequest, "Meta.Common.Yal.Rune.FuseRunesRequest")              \
  X(Meta::Common::Yal::Rune::FuseRunesRequest::Response, "Meta.Common.Yal.Rune.FuseRunesRequest+Response") \
  X(Meta::Common::Yal::Rune::InsertRuneRequest, "Meta.Common.Yal.Rune.InsertRuneRequest")            \
  X(Meta::Common::Yal::Rune::RuneClientItem, "Meta.Common.Yal.Rune.RuneClientItem")                  \
  X(Meta::Common::Yal::Rune::RunesBuildingClientItem, "Meta.Common.Yal.Rune.RunesBuildingClientItem") \
  X(Shared::Meta::Common::CheatPlayerState, "Shared.Meta.Common.CheatPlayerState")                   \
  X(Shared::Meta::Common::CompletedTutorialStageRequest, "Shared.Meta.Common.CompletedTutorialStageRequest") \
  X(Shared::Meta::Common::ConstructEquipmentRequest, "Shared.Meta.Common.ConstructEquipmentRequest") \
  X(Shared::Meta::Common::ConstructEquipmentRequest::Response, "Shared.Meta.Common.ConstructEquipmentRequest+Response") \
  X(Shared::Meta::Common::EquipmentDeconstructRequest, "Shared.Meta.Common.EquipmentDeconstructRequest") \
  X(Shared::Meta::Common::LocalizationsClient, "Shared.Meta.Common.LocalizationsClient")             \
  X(Shared::Meta::Common::LocalizationsClient::LanguageLocalization,                                 \
    "Shared.Meta.Common.LocalizationsClient+LanguageLocalization")                                   \
  X(Shared::Meta::Common::OfferWallRewardsNotification, "Shared.Meta.Common.OfferWallRewardsNotification") \
  X(Shared::Meta::Common::ReviveHeroRequest, "Shared.Meta.Common.ReviveHeroRequest")                 \
  X(Shared::Meta::Common::ReviveHeroRequest::Response, "Shared.Meta.Common.ReviveHeroRequest+Response") \
  X(Shared::Meta::Common::Offers::OfferAcceptRequest, "Shared.Meta.Common.Offers.OfferAcceptRequest") \
  X(Shared::Meta::Common::Offers::OfferClientItem, "Shared.Meta.Common.Offers.OfferClientItem")      \
  X(Shared::Meta::Common::Offers::OfferPrice, "Shared.Meta.Common.Offers.OfferPrice")                \
  X(Shared::Meta::Common::Offers::OfferStageClient, "Shared.Meta.Common.Offers.OfferStageClient")    \
  X(Shared::Meta::Common::Offers::VisualItemTemplateClient, "Shared.Meta.Common.Offers.VisualItemTemplateClient") \
  X(Shared::Meta::Common::Offers::VisualStageTemplateClient, "Shared.Meta.Common.Offers.VisualStageTemplateClient") \
  X(Shared::Meta::Common::Offers::VisualTemplateClient, "Shared.Meta.Common.Offers.VisualTemplateClient") \
  X(Shared::Meta::Common::Ships::ShipClientItem, "Shared.Meta.Common.Ships.ShipClientItem")          \
  X(Shared::ArvMeta::AsyncPvpArena::SetSelectedHeroesRequest, "Shared.ArvMeta.AsyncPvpArena.SetSelectedHeroesRequest") \
  X(Shared::ArvMeta::HeroSlotClient, "Shared.ArvMeta.HeroSlotClient")                                \
  X(Shared::ArvMeta::ItemsDropData, "Shared.ArvMeta.ItemsDropData")                                  \
  X(Shared::ArvMeta::RenamePlayerRequest, "Shared.ArvMeta.RenamePlayerRequest")                      \
  X(Shared::ArvMeta::RenamePlayerRequest::Response, "Shared.ArvMeta.RenamePlayerRequest+Response")   \
  X(Shared::ArvMeta::ServerTimeRequest, "Shared.ArvMeta.ServerTimeRequest")                          \
  X(Shared::ArvMeta::StartMaintenanceRequest, "Shared.ArvMeta.StartMaintenanceRequest")              \
  X(Items::AccountClientItem, "Shared.ArvMeta.Items.AccountClientItem")                              \
  X(Items::AutoLevelUpNotification, "Shared.ArvMeta.Items.AutoLevelUpNotification")                  \
  X(Items::CompleteBuildingGradeUpRequest, "Shared.ArvMeta.Items.CompleteBuildingGradeUpRequest")    \
  X(Items::CompleteEquipmentGradeUpRequest, "Shared.ArvMeta.Items.CompleteEquipmentGradeUpRequest")  \
  X(Items::CompleteEquipmentLevelUpRequest, "Shared.ArvMeta.Items.CompleteEquipmentLevelUpRequest")  \
  X(Items::CompleteHeroLevelUpRequest, "Shared.ArvMeta.Items.CompleteHeroLevelUpRequest")            \
  X(Items::CoreBuildingItem, "Shared.ArvMeta.Items.CoreBuildingItem")                                \
  X(Items::CurrencyItem, "Shared.ArvMeta.Items.CurrencyItem")                                        \
  X(Items::DefaultEquipmentItemClient, "Shared.ArvMeta.Items.DefaultEquipmentItemClient")            \
  X(Items::ForceCompleteBuildingGradeUpRequest, "Shared.ArvMeta.Items.ForceCompleteBuildingGradeUpRequest") \
  X(Items::ForceCompleteBuildingGradeUpRequest::Response,                                            \
    "Shared.ArvMeta.Items.ForceCompleteBuildingGradeUpRequest+Response")                             \
  X(Items::ForceCompleteEquipmentLevelUpRequest, "Shared.ArvMeta.Items.ForceCompleteEquipmentLevelUpRequest") \
  X(Items::ForceCompleteEquipmentLevelUpRequest::Response,                                           \
    "Shared.ArvMeta.Items.ForceCompleteEquipmentLevelUpRequest+Response")                            \
  X(Items::ForceCompleteHeroLevelUpRequest, "Shared.ArvMeta.Items.ForceCompleteHeroLevelUpRequest")  \
  X(Items::ForceCompleteHeroLevelUpRequest::Response, "Shared.ArvMeta.Items.ForceCompleteHeroLevelUpRequest+Response") \
  X(Items::FreeHeroBuildingSlotRequest, "Shared.ArvMeta.Items.FreeHeroBuildingSlotRequest")          \
  X(Items::HeroBuildingItem, "Shared.ArvMeta.Items.HeroBuildingItem")                                \
  X(Items::HeroEquipEquipmentRequest, "Shared.ArvMeta.Items.HeroEquipEquipmentRequest")              \
  X(Items::HeroItem, "Shared.ArvMeta.Items.HeroItem")                                                \
  X(Items::HeroShardItem, "Shared.ArvMeta.Items.HeroShardItem")                                      \
  X(Items::HeroUnEquipEquipmentRequest, "Shared.ArvMeta.Items.HeroUnEquipEquipmentRequest")          \
  X(Items::ItemsUpdate, "Shared.ArvMeta.Items.ItemsUpdate")                                          \
  X(Items::ItemUpdateContainer, "Shared.ArvMeta.Items.ItemUpdateContainer")                          \
  X(Items::ResetHeroLevelRequest, "Shared.ArvMeta.Items.ResetHeroLevelRequest")                      \
  X(Items::StartBuildingGradeUpRequest, "Shared.ArvMeta.Items.StartBuildingGradeUpRequest")          \
  X(Items::StartBuildingGradeUpRequest::Response, "Shared.ArvMeta.Items.StartBuildingGradeUpRequest+Response") \
  X(Items::StartEquipmentGradeUpRequest, "Shared.ArvMeta.Items.StartEquipmentGradeUpRequest")        \
  X(Items::StartEquipmentGradeUpRequest::Response, "Shared.ArvMeta.Items.StartEquipmentGradeUpRequest+Response") \
  X(Items::StartEquipmentLevelUpRequest, "Shared.ArvMeta.Items.StartEquipmentLevelUpRequest")        \
  X(Items::StartEquipmentLevelUpRequest::Response, "Shared.ArvMeta.Items.StartEquipmentLevelUpRequest+Response") \
  X(Items::StartHeroGradeUpRequest, "Shared.ArvMeta.Items.StartHeroGradeUpRequest")                  \
  X(Items::StartHeroGradeUpRequest::Response, "Shared.ArvMeta.Items.StartHeroGradeUpRequest+Response") \
  X(Items::StartHeroLevelUpRequest, "Shared.ArvMeta.Items.StartHeroLevelUpRequest")                  \
  X(Items::StartHeroLevelUpRequest::Response, "Shared.ArvMeta.Items.StartHeroLevelUpRequest+Response") \
  X(Items::WeaponBuildingItem, "Shared.ArvMeta.Items.WeaponBuildingItem")                            \
  X(Items::WeaponItem, "Shared.ArvMeta.Items.WeaponItem")                                            \
  X(Items::WeaponShardItem, "Shared.ArvMeta.Items.WeaponShardItem")                                  \
  X(Shared::ArvMeta::PlayerData::PlayerDataClient, "Shared.ArvMeta.PlayerData.PlayerDataClient")     \
  X(Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest,                                      \
    "Shared.ArvMeta.PlayerData.UpdatePlayerClientInfoRequest")                                       \
  X(Shared::ArvMeta::Store::PurchaseItemInStoreRequest, "Shared.ArvMeta.Store.PurchaseItemInStoreRequest")

// The models of the buildings with state of their own, the events and the
// missions.
#define META_THEME_MODELS(X)                                                                         \
  X(Shared::ArvMeta::Mine::CollectMinedResourcesRequest, "Shared.ArvMeta.Mine.CollectMinedResourcesRequest") \
  X(Shared::ArvMeta::Mine::MineBuildingClient, "Shared.ArvMeta.Mine.MineBuildingClient")             \
  X(Shared::ArvMeta::Mine::StartMiningRequest, "Shared.ArvMeta.Mine.StartMiningRequest")             \
  X(Shared::ArvMeta::Mine::StopMiningRequest, "Shared.ArvMeta.Mine.StopMiningRequest")               \
  X(Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest, "Shared.Meta.Common.Shop.ForceRerollShopSlotsRequest") \
  X(Shared::Meta::Common::Shop::PurchaseItemInShopRequest, "Shared.Meta.Common.Shop.PurchaseItemInShopRequest") \
  X(Shared::Meta::Common::Shop::ShopBuildingClient, "Shared.Meta.Common.Shop.ShopBuildingClient")    \
  X(Shared::Meta::Common::Shop::ShopBuildingSlotClient, "Shared.Meta.Common.Shop.ShopBuildingSlotClient") \
  X(Shared::Meta::Common::CancelCraftOrderRequest, "Shared.Meta.Common.CancelCraftOrderRequest")     \
  X(Shared::Meta::Common::CancelCraftOrderRequest::Response, "Shared.Meta.Common.CancelCraftOrderRequest+Response") \
  X(Shared::Meta::Common::CompleteCraftOrderRequest, "Shared.Meta.Common.CompleteCraftOrderRequest") \
  X(Shared::Meta::Common::CraftBuildingClientItem, "Shared.Meta.Common.CraftBuildingClientItem")     \
  X(Shared::Meta::Common::ForceCompleteCraftOrderRequest, "Shared.Meta.Common.ForceCompleteCraftOrderRequest") \
  X(Shared::Meta::Common::ForceCompleteCraftOrderRequest::Response,                                  \
    "Shared.Meta.Common.ForceCompleteCraftOrderRequest+Response")                                    \
  X(Shared::Meta::Common::StartCraftOrderRequest, "Shared.Meta.Common.StartCraftOrderRequest")       \
  X(Shared::Meta::Common::FinishedWatchingRewardedVideoRequest, "Shared.Meta.Common.FinishedWatchingRewardedVideoRequest") \
  X(Shared::Meta::Common::FinishedWatchingRewardedVideoRequest::Response,                            \
    "Shared.Meta.Common.FinishedWatchingRewardedVideoRequest+Response")                              \
  X(Items::CollectAndOpenRequest, "Shared.ArvMeta.Items.CollectAndOpenRequest")                      \
  X(Items::CollectPackRequest, "Shared.ArvMeta.Items.CollectPackRequest")                            \
  X(Items::ContainerItem, "Shared.ArvMeta.Items.ContainerItem")                                      \
  X(Items::ContainerPackClient, "Shared.ArvMeta.Items.ContainerPackClient")                          \
  X(Items::ContainersBuildingItem, "Shared.ArvMeta.Items.ContainersBuildingItem")                    \
  X(Items::OpenContainersRequest, "Shared.ArvMeta.Items.OpenContainersRequest")                      \
  X(Items::SteppedContainerClientItem, "Shared.ArvMeta.Items.SteppedContainerClientItem")            \
  X(Items::SteppedContainerOpenRequest, "Shared.ArvMeta.Items.SteppedContainerOpenRequest")          \
  X(Items::HeroTaskBuildingClient, "Shared.ArvMeta.Items.HeroTaskBuildingClient")                    \
  X(Shared::ArvMeta::HeroTasks::CollectRewardFromHeroTaskRequest,                                    \
    "Shared.ArvMeta.HeroTasks.CollectRewardFromHeroTaskRequest")                                     \
  X(Shared::ArvMeta::HeroTasks::ForceCompleteHeroTaskRequest, "Shared.ArvMeta.HeroTasks.ForceCompleteHeroTaskRequest") \
  X(Shared::ArvMeta::HeroTasks::ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse,         \
    "Shared.ArvMeta.HeroTasks.ForceCompleteHeroTaskRequest+ForceCompleteHeroTaskResponse")           \
  X(Shared::ArvMeta::HeroTasks::ForceReRollHeroTasksRequest, "Shared.ArvMeta.HeroTasks.ForceReRollHeroTasksRequest") \
  X(Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient, "Shared.ArvMeta.HeroTasks.PlayerHeroTaskClient") \
  X(Shared::ArvMeta::HeroTasks::StartExecutingHeroTaskRequest, "Shared.ArvMeta.HeroTasks.StartExecutingHeroTaskRequest") \
  X(Shared::ArvMeta::HeroTasks::StartExecutingHeroTaskRequest::TaskSlot,                             \
    "Shared.ArvMeta.HeroTasks.StartExecutingHeroTaskRequest+TaskSlot")                               \
  X(Shared::ArvMeta::RewardedVideo::RewardedVideoClientItem, "Shared.ArvMeta.RewardedVideo.RewardedVideoClientItem")

// Each row hands a class and its table name to the macro X, and TheTables chooses what X does with
// them. A row here is enough to name the model, put it into the factory and have it hashed. A plus
// sign in the name marks a nested class, so CoopBattleRequest::Response is written
// "CoopBattleRequest+Response". Every row but the last ends in a backslash; without it the macro
// would stop early and the rows after it would be compiled as ordinary code.
#define META_EVENT_MISSION_MODELS(X) \
  X(Shared::Meta::Common::QuestGameEventClientItem, "Shared.Meta.Common.QuestGameEventClientItem") \
  X(Shared::Meta::Common::StoreGameEventClientItem, "Shared.Meta.Common.StoreGameEventClientItem") \
  X(Shared::Meta::Common::PendingGameEvent, "Shared.Meta.Common.PendingGameEvent") \
  X(Shared::Meta::Common::PendingGameEvents, "Shared.Meta.Common.PendingGameEvents") \
  X(Shared::Meta::Common::CompletedGameEvent, "Shared.Meta.Common.CompletedGameEvent") \
  X(Shared::Meta::Common::CompletedGameEvents, "Shared.Meta.Common.CompletedGameEvents") \
  X(Shared::Meta::Common::CollectGameEventRequest, "Shared.Meta.Common.CollectGameEventRequest") \
  X(Shared::Meta::Common::CoopGameEventClientItem, "Shared.Meta.Common.CoopGameEventClientItem") \
  X(Shared::Meta::Common::FindCoopBattleRequest, "Shared.Meta.Common.FindCoopBattleRequest") \
  X(Shared::Meta::Common::FindCoopBattleRequest::Response, "Shared.Meta.Common.FindCoopBattleRequest+Response") \
  X(Shared::Meta::Common::StopCoopBattleSearchingRequest, "Shared.Meta.Common.StopCoopBattleSearchingRequest") \
  X(Shared::Meta::Common::CoopBattleSearchFailedRequest, "Shared.Meta.Common.CoopBattleSearchFailedRequest") \
  X(Shared::Meta::Common::CoopBattleSearchStoppedRequest, "Shared.Meta.Common.CoopBattleSearchStoppedRequest") \
  X(Shared::Meta::Common::CompleteCoopBattleRequest, "Shared.Meta.Common.CompleteCoopBattleRequest") \
  X(Shared::Meta::Common::CompleteCoopBattleRequest::Response, "Shared.Meta.Common.CompleteCoopBattleRequest+Response") \
  X(Shared::Meta::Common::CollectCoopRewardsRequest, "Shared.Meta.Common.CollectCoopRewardsRequest") \
  X(Shared::Meta::Common::CollectCoopRewardsRequest::Response, "Shared.Meta.Common.CollectCoopRewardsRequest+Response") \
  X(Shared::Meta::Common::CoopBattleRewardsNotification, "Shared.Meta.Common.CoopBattleRewardsNotification") \
  X(Shared::Meta::Common::CoopBattleRequest, "Shared.Meta.Common.CoopBattleRequest") \
  X(Shared::Meta::Common::CoopBattleRequest::Response, "Shared.Meta.Common.CoopBattleRequest+Response") \
  X(Shared::Meta::Common::HalloweenGameEventClientItem, "Shared.Meta.Common.HalloweenGameEventClientItem") \
  X(Shared::Meta::Common::HalloweenGameEventClientMap, "Shared.Meta.Common.HalloweenGameEventClientMap") \
  X(Shared::Meta::Common::HalloweenStartMissionRequest, "Shared.Meta.Common.HalloweenStartMissionRequest") \
  X(Shared::Meta::Common::HalloweenCompleteMissionRequest, "Shared.Meta.Common.HalloweenCompleteMissionRequest") \
  X(Shared::Meta::Common::HalloweenCompleteMissionRequest::Response, "Shared.Meta.Common.HalloweenCompleteMissionRequest+Response") \
  X(Shared::Meta::Common::HalloweenGameEventReviveRequest, "Shared.Meta.Common.HalloweenGameEventReviveRequest") \
  X(Shared::Meta::Common::HalloweenGameEventReviveRequest::Response, "Shared.Meta.Common.HalloweenGameEventReviveRequest+Response") \
  X(Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem, "Shared.Meta.Common.BattlePass.BattlePassGameEventClientItem") \
  X(Shared::Meta::Common::BattlePass::BattlePassGameEventCollectRewardRequest, "Shared.Meta.Common.BattlePass.BattlePassGameEventCollectRewardRequest") \
  X(Shared::Meta::Common::BattlePass::BattlePassGameEventCollectRewardRequest::Response, "Shared.Meta.Common.BattlePass.BattlePassGameEventCollectRewardRequest+Response") \
  X(Shared::Meta::Common::BattlePass::BattlePassCollectRewardRequest, "Shared.Meta.Common.BattlePass.BattlePassCollectRewardRequest") \
  X(Shared::Meta::Common::BattlePass::BattlePassCollectRewardRequest::Response, "Shared.Meta.Common.BattlePass.BattlePassCollectRewardRequest+Response") \
  X(Shared::Meta::Common::BattlePassClientComponent, "Shared.Meta.Common.BattlePassClientComponent") \
  X(Meta::Common::Yal::Quests::QuestsListItemClient, "Meta.Common.Yal.Quests.QuestsListItemClient") \
  X(Meta::Common::Yal::Quests::CollectQuestRewardsRequest, "Meta.Common.Yal.Quests.CollectQuestRewardsRequest") \
  X(Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response, "Meta.Common.Yal.Quests.CollectQuestRewardsRequest+Response") \
  X(Meta::Common::Yal::Quests::ForceCompleteQuestRequest, "Meta.Common.Yal.Quests.ForceCompleteQuestRequest") \
  X(Meta::Common::Yal::Quests::ForceCompleteQuestRequest::Response, "Meta.Common.Yal.Quests.ForceCompleteQuestRequest+Response") \
  X(Shared::Meta::Common::RewardBarClientReward, "Shared.Meta.Common.RewardBarClientReward") \
  X(Shared::Meta::Common::RewardBarClientComponent, "Shared.Meta.Common.RewardBarClientComponent") \
  X(Shared::Meta::Common::AggregatorMissionsQuestClient, "Shared.Meta.Common.AggregatorMissionsQuestClient") \
  X(Shared::Meta::Common::RewardBarCollectRewardRequest, "Shared.Meta.Common.RewardBarCollectRewardRequest") \
  X(Shared::Meta::Common::RewardBarCollectRewardRequest::Response, "Shared.Meta.Common.RewardBarCollectRewardRequest+Response") \
  X(Shared::Meta::Common::Offers::FoundersPackSetNameRequest, "Shared.Meta.Common.Offers.FoundersPackSetNameRequest") \
  X(Meta::Common::Yal::ExtraMobInfo, "Meta.Common.Yal.ExtraMobInfo") \
  X(Meta::Common::Yal::StartMissionResponse, "Meta.Common.Yal.StartMissionResponse") \
  X(Shared::ArvMeta::DailyMissions::DailyMissionClient, "Shared.ArvMeta.DailyMissions.DailyMissionClient") \
  X(Shared::ArvMeta::DailyMissions::DailyMissionsChainClient, "Shared.ArvMeta.DailyMissions.DailyMissionsChainClient") \
  X(Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient, "Shared.ArvMeta.DailyMissions.DailyMissionBuildingClient") \
  X(Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest, "Shared.ArvMeta.DailyMissions.CompleteDailyMissionRequest") \
  X(Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest::Response, "Shared.ArvMeta.DailyMissions.CompleteDailyMissionRequest+Response") \
  X(Shared::Meta::Common::StartDailyMissionRequest, "Shared.Meta.Common.StartDailyMissionRequest") \
  X(Shared::Meta::Common::StartDailyMissionRequest::Response, "Shared.Meta.Common.StartDailyMissionRequest+Response") \
  X(Shared::ArvMeta::StoryMissions::StoryAct, "Shared.ArvMeta.StoryMissions.StoryAct") \
  X(Shared::ArvMeta::StoryMissions::StoryMission, "Shared.ArvMeta.StoryMissions.StoryMission") \
  X(Items::StoryMissionsBuildingItem, "Shared.ArvMeta.Items.StoryMissionsBuildingItem") \
  X(Shared::Meta::Common::TowerMissionsBuildingClientItem, "Shared.Meta.Common.TowerMissionsBuildingClientItem") \
  X(Shared::Meta::Common::PlayerShortModel, "Shared.Meta.Common.PlayerShortModel") \
  X(Shared::Meta::Common::StartStoryMissionRequest, "Shared.Meta.Common.StartStoryMissionRequest") \
  X(Shared::Meta::Common::CompleteStoryMissionRequest, "Shared.Meta.Common.CompleteStoryMissionRequest") \
  X(Shared::Meta::Common::CompleteStoryMissionRequest::Response, "Shared.Meta.Common.CompleteStoryMissionRequest+Response") \
  X(Shared::Meta::Common::CollectActRewardRequest, "Shared.Meta.Common.CollectActRewardRequest") \
  X(Shared::Meta::Common::CollectActRewardRequest::Response, "Shared.Meta.Common.CollectActRewardRequest+Response") \
  X(Shared::Meta::Common::StartTowerMissionRequest, "Shared.Meta.Common.StartTowerMissionRequest") \
  X(Shared::Meta::Common::CompleteTowerMissionRequest, "Shared.Meta.Common.CompleteTowerMissionRequest") \
  X(Shared::Meta::Common::CompleteTowerMissionRequest::Response, "Shared.Meta.Common.CompleteTowerMissionRequest+Response") \
  X(Shared::Meta::Common::TakeTowerMissionDailyRewardRequest, "Shared.Meta.Common.TakeTowerMissionDailyRewardRequest") \
  X(Shared::Meta::Common::TakeTowerMissionOneTimeRewardRequest, "Shared.Meta.Common.TakeTowerMissionOneTimeRewardRequest") \
  X(Shared::Meta::Common::ReviveHeroesTowerMissionsRequest, "Shared.Meta.Common.ReviveHeroesTowerMissionsRequest") \
  X(Shared::Meta::Common::ReviveHeroesTowerMissionsRequest::Response, "Shared.Meta.Common.ReviveHeroesTowerMissionsRequest+Response") \
  X(Shared::Meta::Common::LeaderBoard::LeaderBoardPlayerInfo, "Shared.Meta.Common.LeaderBoard.LeaderBoardPlayerInfo") \
  X(Shared::Meta::Common::LeaderBoard::GetTowerLeaderBoardInfoRequest, "Shared.Meta.Common.LeaderBoard.GetTowerLeaderBoardInfoRequest") \
  X(Shared::Meta::Common::LeaderBoard::GetTowerLeaderBoardInfoRequest::Response, "Shared.Meta.Common.LeaderBoard.GetTowerLeaderBoardInfoRequest+Response") \
  X(Shared::Meta::Common::AggregatorMissionsMapPointClient, "Shared.Meta.Common.AggregatorMissionsMapPointClient") \
  X(Shared::Meta::Common::AggregatorMissionsBuildingClientItem, "Shared.Meta.Common.AggregatorMissionsBuildingClientItem") \
  X(Shared::Meta::Common::AggregatorMissionsLeaderBoardClientEntry, "Shared.Meta.Common.AggregatorMissionsLeaderBoardClientEntry") \
  X(Shared::Meta::Common::AggregatorMissionsLeaderBoardClientRange, "Shared.Meta.Common.AggregatorMissionsLeaderBoardClientRange") \
  X(Shared::Meta::Common::AggregatorMissionsSeasonEndNotification, "Shared.Meta.Common.AggregatorMissionsSeasonEndNotification") \
  X(Shared::Meta::Common::StartAggregatorMissionRequest, "Shared.Meta.Common.StartAggregatorMissionRequest") \
  X(Shared::Meta::Common::CompleteAggregatorMissionRequest, "Shared.Meta.Common.CompleteAggregatorMissionRequest") \
  X(Shared::Meta::Common::CompleteAggregatorMissionRequest::Response, "Shared.Meta.Common.CompleteAggregatorMissionRequest+Response") \
  X(Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest, "Shared.Meta.Common.AggregatorMissionsGetLeaderBoardRequest") \
  X(Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest::Response, "Shared.Meta.Common.AggregatorMissionsGetLeaderBoardRequest+Response") \
  X(Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero, "Shared.ArvMeta.AsyncPvpArena.MetaPlayerHero") \
  X(Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment, "Shared.ArvMeta.AsyncPvpArena.MetaPlayerHero+Equipment") \
  X(Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero::Equipment::Rune, "Shared.ArvMeta.AsyncPvpArena.MetaPlayerHero+Equipment+Rune") \
  X(Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient, "Shared.ArvMeta.AsyncPvpArena.AsyncPvpArenaBuildingClient") \
  X(Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest, "Shared.ArvMeta.AsyncPvpArena.StartAsyncPvpArenaBattleRequest") \
  X(Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response, "Shared.ArvMeta.AsyncPvpArena.StartAsyncPvpArenaBattleRequest+Response") \
  X(Shared::ArvMeta::AsyncPvpArena::FinishAsyncPvpArenaBattleRequest, "Shared.ArvMeta.AsyncPvpArena.FinishAsyncPvpArenaBattleRequest") \
  X(Shared::ArvMeta::AsyncPvpArena::FinishAsyncPvpArenaBattleRequest::Response, "Shared.ArvMeta.AsyncPvpArena.FinishAsyncPvpArenaBattleRequest+Response") \
  X(Shared::ArvMeta::AsyncPvpArena::ForceGenerateEnemiesRequest, "Shared.ArvMeta.AsyncPvpArena.ForceGenerateEnemiesRequest") \
  X(Shared::ArvMeta::AsyncPvpArena::ReceiveReshuffleRewardResponse, "Shared.ArvMeta.AsyncPvpArena.ReceiveReshuffleRewardResponse") \
  X(Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest, "Meta.Common.Yal.AsyncPvpArena.GetPlayerInfoRequest") \
  X(Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response, "Meta.Common.Yal.AsyncPvpArena.GetPlayerInfoRequest+Response") \
  X(Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse, "Meta.ArvMeta.AsyncPvpArena.GetLeaderBoardResponse") \
  X(Shared::Meta::Common::Pvp::FindBattleRequest, "Shared.Meta.Common.Pvp.FindBattleRequest") \
  X(Shared::Meta::Common::Pvp::BattleFoundRequest, "Shared.Meta.Common.Pvp.BattleFoundRequest")

// The network stack's models that the table lists.
#define META_NET_MODELS(X)                                             \
  X(NewProtocol::DisconnectMessage, "NewProtocol.DisconnectMessage")   \
  X(Shared::ArvMeta::EmptyRequest, "Shared.ArvMeta.EmptyRequest")      \
  X(Shared::ArvMeta::EmptyResponse, "Shared.ArvMeta.EmptyResponse")    \
  X(Shared::Protocol::CheatData, "Shared.Protocol.CheatData")          \
  X(Shared::Protocol::CloseConnection, "Shared.Protocol.CloseConnection") \
  X(Shared::Protocol::ObjectValueInt, "Shared.Protocol.ObjectValueInt") \
  X(Shared::Protocol::ObjectValueLong, "Shared.Protocol.ObjectValueLong")

using FreeSlotAnswer = Shared::ArvMeta::Response<Items::FreeHeroBuildingSlotRequest::ResulCode>;
using HeroEquipAnswer = Shared::ArvMeta::Response<Items::HeroEquipEquipmentRequest::ResultCode>;
// The name of the generic answer without its argument, where `1 is the .NET notation for one type
// parameter. Both answer types above are registered under it, and ComputeHashes lists it once.
constexpr const char* RESPONSE_NAME = "Shared.ArvMeta.Response`1[TResult]";

// The item database's records: a record's row name ("Outer.Inner") is the
// class path of its table name, under a namespace of the database
// ("Shared.CommonData."); where two namespaces hold the same class path, the
// longer one that the C++ class lives in. Records the table does not list
// are named after their C++ namespace and row, so that the hashes of the
// listed ones can name them.
constexpr std::string_view RECORD_NAMESPACE = "Shared.CommonData.";

// One row of the tables: the type for the factory and the hash recorder, and the name under which
// its hash is listed.
struct TableModel {
  std::string Name;
  TypeHandle Type;
};

// Rewrites a dotted namespace in C++ form, so "Shared.CommonData.Yal." becomes
// "Shared::CommonData::Yal::". The separator at the end is kept on purpose: when the result is
// used as a prefix, it can match only at a whole namespace and not at a longer word that begins
// with the same letters.
std::string CppNamespaceOf(std::string_view dottedNamespace) {
  std::string out;
  for (char c : dottedNamespace) {
    if (c == '.') out += "::";
    else out += c;
  }
  return out;
}

// Client holds the protocol's own models together with those of the network stack, and Records
// holds the item database's. FactoryTypes and ComputeHashes go through Client first and Records
// second, so both see the models in the same order.
struct Tables {
  std::vector<TableModel> Client;
  std::vector<TableModel> Records;
};

// A record class and its number in the resource type table. The number leads to the row whose name
// RegisterRecordNames turns into a class path.
struct RecordType {
  TypeHandle Type;
  uint16_t Id;
};

// The record classes with their ids, built on the first call and shared from then on. The list
// says nothing about names: a record gets into the factory only if RegisterRecordNames finds a
// table name for it.
const std::vector<RecordType>& RecordTypes() {
  // The initializer runs as a lambda so that the using directive stays local to it, while the rows
  // of the included list may name the types of that namespace without a qualifier.
  static const std::vector<RecordType> types = [] {
    using namespace Shared::CommonData::Yal;
    // The macro turns each META_RECORD row of the included list into an element with a comma
    // behind it, so the two rows written by hand can follow directly. Those two are classes of the
    // battle code and lie outside the database's C++ namespace, which matters when their names are
    // chosen.
    std::vector<RecordType> out = {
#define META_RECORD(Type, Id) RecordType{TypeHandle::Of<Type>(), Id},
#include "meta/models/MetaRecordTypes.inc"
#undef META_RECORD
        RecordType{TypeHandle::Of<Shared::Battle::Common::AbilitySlotData>(), 51},
        RecordType{TypeHandle::Of<Shared::Battle::Common::AbilitySlotItemData>(), 52},
    };
    return out;
  }();
  return types;
}

// Finds the printed name of each record in two passes. The first groups the table names by class
// path, that is the name without its namespace. The second takes each record's row name, looks up
// the same path and chooses among the candidates by the C++ namespace. A record with a table name
// goes into `records`, provided that its registration succeeds. One without gets a name made from
// its C++ namespace, but no place in the list.
void RegisterRecordNames(std::vector<TableModel>& records) {
  // Table names under the database's namespaces, by class path ("A+B").
  std::unordered_map<std::string, std::vector<std::string>> byPath;
  for (const std::string& name : MetaYalProtocolVersion::TableNames()) {
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix. Client models and network models, whose names begin differently, are left out.
    if (name.rfind(RECORD_NAMESPACE, 0) != 0) continue;
    // Nested classes are joined with a plus, so the last dot is the end of the namespace:
    // "Shared.CommonData.Yal.AggregatorMissions.AggregatorMissionsLeaderBoardDescription+Range" is
    // filed under "AggregatorMissionsLeaderBoardDescription+Range". Several namespaces may hold
    // the same path, hence a list for each key.
    byPath[name.substr(name.rfind('.') + 1)].push_back(name);
  }
  for (const RecordType& record : RecordTypes()) {
    const Shared::Battle::Common::ResourceTypeRow* row = Shared::Battle::Common::FindResourceTypeRow(record.Id);
    // An id without a resource row leaves the record with no row name to search by. It is passed
    // over here and gets neither a name nor a place in the factory from this function.
    if (row == nullptr) continue;
    const TypeHandle& type = record.Type;
    std::string path(row->Name);
    // The rows separate nested classes with a dot and the table names with a plus, so
    // "Outer.Inner" has to become "Outer+Inner" before it can be found in the map.
    std::replace(path.begin(), path.end(), '.', '+');
    const std::string cpp = type.FullName();
    std::string chosen;
    const auto it = byPath.find(path);
    if (it != byPath.end()) {
      // The length of the longest matching namespace so far. Because a candidate must be strictly
      // longer to replace the current one, the first of two equal matches stays.
      size_t best = 0;
      for (const std::string& name : it->second) {
        // Cutting the path off the end leaves the namespace with its last dot. For
        // "Shared.CommonData.Yal.DropItems", 31 characters less the 9 of "DropItems" leave the 22
        // of "Shared.CommonData.Yal.", which become the 25 of "Shared::CommonData::Yal::".
        const std::string ns = CppNamespaceOf(std::string_view(name).substr(0, name.size() - path.size()));
        // The namespace must be a prefix of the class's full C++ name. A class in
        // Shared::CommonData::Yal matches both "Shared::CommonData::" with 20 characters and
        // "Shared::CommonData::Yal::" with 25, and the longer one wins because it is the closer
        // fit.
        if (cpp.rfind(ns, 0) == 0 && ns.size() > best) {
          best = ns.size();
          chosen = name;
        }
      }
      // The path is in the table, but no candidate's namespace contains the C++ class. That is the
      // case for AbilitySlotData, which lives in Shared::Battle::Common while its table name
      // starts with "Shared.CommonData.". The first candidate is taken then, so the order of the
      // names list decides if there are several.
      if (chosen.empty()) chosen = it->second.front();
    }
    if (!chosen.empty()) {
      // The record joins the list only when Register reports success, which ties its place in the
      // factory to the registration of its name.
      if (ModelNames::Register(type.Index(), chosen)) records.push_back(TableModel{chosen, type});
      continue;
    }
    // From here on the record has no table name. If its type was named by an earlier step, that
    // name stays and nothing is made up for it.
    if (ModelNames::Find(type.Index())) continue;
    // The C++ namespace in front of the row's class path.
    std::string rowCpp(row->Name);
    // Turns "Outer.Inner" into "Outer::Inner". The dot at position 5 becomes two colons at 5 and
    // 6, so the search goes on at 7, two further on.
    for (size_t at = rowCpp.find('.'); at != std::string::npos; at = rowCpp.find('.', at + 2)) rowCpp.replace(at, 1, "::");
    // The C++ name must end in the row's class path and have something in front of it to serve as
    // the namespace. The sizes are compared first because they are unsigned, and subtracting the
    // larger from the smaller would wrap around. A class that does not fit stays without a name.
    if (cpp.size() <= rowCpp.size() || cpp.compare(cpp.size() - rowCpp.size(), rowCpp.size(), rowCpp) != 0) continue;
    // What is left in front of the class path is the namespace with its closing colons, so that
    // after the rewriting below it ends in a dot and the path can be appended directly.
    std::string ns = cpp.substr(0, cpp.size() - rowCpp.size());
    // The reverse of CppNamespaceOf: "Shared::CommonData::Yal::" becomes "Shared.CommonData.Yal.".
    // Two characters shrink to one here, so the search goes on just one position later.
    for (size_t at = ns.find("::"); at != std::string::npos; at = ns.find("::", at + 1)) ns.replace(at, 2, ".");
    // Only the name is registered. The type is not added to `records`, so it gets no factory index
    // and no hash row of its own, and the indexes of the listed models stay as they are.
    ModelNames::Register(type.Index(), ns + path);
  }
}

// Abstract bases that records and items name as the declared type of their
// reference fields.
void RegisterBaseNames() {
  namespace Yal = Shared::CommonData::Yal;
  // These calls give names and nothing else: they add no row to Client or Records, so naming a
  // base here does not make the factory list it or ComputeHashes hash it.
  ModelNames::Register<Items::Item>("Shared.ArvMeta.Items.Item");
  ModelNames::Register<Items::ShardItem>("Shared.ArvMeta.Items.ShardItem");
  ModelNames::Register<Items::BuildingItem>("Shared.ArvMeta.Items.BuildingItem");
  ModelNames::Register<Items::BaseEquipmentItemClient>("Shared.ArvMeta.Items.BaseEquipmentItemClient");
  ModelNames::Register<Shared::Meta::Common::GameEventClientItem>("Shared.Meta.Common.GameEventClientItem");
  ModelNames::Register<Yal::Requirement>("Shared.CommonData.Yal.Requirement");
  ModelNames::Register<Yal::PlayerRequirement>("Shared.CommonData.Yal.PlayerRequirement");
  ModelNames::Register<Yal::ItemRequirement>("Shared.CommonData.Yal.ItemRequirement");
  ModelNames::Register<Yal::AccumulatorRequirement>("Shared.CommonData.Yal.AccumulatorRequirement");
  ModelNames::Register<Yal::ExternalDropSource>("Shared.CommonData.Yal.ExternalDropSource");
  ModelNames::Register<Yal::FakeDrop>("Shared.CommonData.Yal.FakeDrop");
  ModelNames::Register<Yal::GameEventDescription>("Shared.CommonData.Yal.GameEventDescription");
  ModelNames::Register<Yal::GameEventDescriptionData>("Shared.CommonData.Yal.GameEventDescriptionData");
  ModelNames::Register<Yal::MissionQuest>("Shared.CommonData.Yal.MissionQuest");
  ModelNames::Register<Yal::ShelfItemDescription>("Shared.CommonData.Yal.ShelfItemDescription");
  // The name is spelled out because it cannot be derived from the class: the table has a namespace
  // AggregatorMissions between Yal and the class, while the C++ class lies directly in Yal.
  ModelNames::Register<Yal::AggregatorMissionsLeaderBoardDescription::Range>(
      "Shared.CommonData.Yal.AggregatorMissions.AggregatorMissionsLeaderBoardDescription+Range");
  ModelNames::Register<Yal::DropItemParams>("Shared.CommonData.Yal.DropItemParams");
  ModelNames::Register<Yal::ActionDropItem>("Shared.CommonData.Yal.ActionDropItem");
  ModelNames::Register<Yal::WhereToFindItem>("Shared.CommonData.Yal.WhereToFindItem");
  ModelNames::Register<Shared::CommonData::ItemBaseDescription>("Shared.CommonData.ItemBaseDescription");
  // The names of the two result enumerations, which serve as type arguments of the generic answers
  // registered below. The text follows the enumerator type's own spelling, ResulCode in the first
  // and ResultCode in the second, so a rename in C++ should leave these strings alone.
  ModelNames::Register(typeid(Items::FreeHeroBuildingSlotRequest::ResulCode),
                       "Shared.ArvMeta.Items.FreeHeroBuildingSlotRequest+ResulCode");
  ModelNames::Register(typeid(Items::HeroEquipEquipmentRequest::ResultCode),
                       "Shared.ArvMeta.Items.HeroEquipEquipmentRequest+ResultCode");
  // The two answers are different C++ types with one generic name, and only the type argument
  // tells them apart. That is why they are registered through RegisterGeneric and not as rows of
  // the macros above.
  ModelNames::RegisterGeneric(typeid(FreeSlotAnswer), RESPONSE_NAME,
                              {typeid(Items::FreeHeroBuildingSlotRequest::ResulCode)});
  ModelNames::RegisterGeneric(typeid(HeroEquipAnswer), RESPONSE_NAME,
                              {typeid(Items::HeroEquipEquipmentRequest::ResultCode)});
}

// Builds both tables and registers the names on the first call; later calls only return the
// result. C++ lets one thread run the initializer while others wait for it. Nothing called from
// inside the initializer may call TheTables again, since entering the initialization of a static a
// second time is undefined; RecordTypes and TableNames can be used there because they rest on
// statics of their own.
const Tables& TheTables() {
  static const Tables* tables = [] {
    // The object is never deleted, so the tables are still there for code that runs while the
    // program's statics are being destroyed.
    auto* t = new Tables();
    // This has to run in any case: the META_NET rows further down only add the network stack's
    // models to the list and rely on this call for their names.
    Shared::Protocol::RegisterNetModelNames();
// Expands a row into two statements, one that registers the name and one that adds the model to
// Client. Both use the same text, so the registered name and the listed one cannot drift apart.
#define META_NAME(Type, Name)                  \
  ModelNames::Register<Type>(Name);            \
  t->Client.push_back(TableModel{Name, TypeHandle::Of<Type>()});
    // The client models are listed in the order of these three lists, followed by the network
    // models. That order shows in the result of ComputeHashes, while the factory sorts its types
    // anew.
    META_CLIENT_MODELS(META_NAME)
    META_THEME_MODELS(META_NAME)
    META_EVENT_MISSION_MODELS(META_NAME)
#undef META_NAME
#define META_NET(Type, Name) t->Client.push_back(TableModel{Name, TypeHandle::Of<Type>()});
    META_NET_MODELS(META_NET)
#undef META_NET
    RegisterBaseNames();
    // The records come after the client models and the bases because a record without a table name
    // keeps a name it already has; run earlier, this step could give such a type a made-up name
    // first.
    RegisterRecordNames(t->Records);
    // Models of the item database that no data file holds.
    {
      namespace Yal = Shared::CommonData::Yal;
// The macro puts Yal:: in front of the class, so a row gives the bare class name and the full
// printed name. Unlike RegisterRecordNames it adds the model without looking at what Register
// returns. A class that already came in through RecordTypes must therefore not get a row here, or
// the factory's list would hold it twice.
#define META_EXTRA(Type, Name)                 \
  ModelNames::Register<Yal::Type>(Name);       \
  t->Records.push_back(TableModel{Name, TypeHandle::Of<Yal::Type>()});
      META_EXTRA(GeneratedDropItems, "Shared.CommonData.Yal.GeneratedDropItems")
      META_EXTRA(BattlePassMilestonePlayerRequirement, "Shared.CommonData.Yal.BattlePassMilestonePlayerRequirement")
      META_EXTRA(HalloweenFailMissionInARowAccumulatorRequirement,
                 "Shared.CommonData.Yal.HalloweenFailMissionInARowAccumulatorRequirement")
      META_EXTRA(OfferPurchaseCountAccumulatorRequirement, "Shared.CommonData.Yal.OfferPurchaseCountAccumulatorRequirement")
      META_EXTRA(PlayerIdPlayerRequirement, "Shared.CommonData.Yal.PlayerIdPlayerRequirement")
      META_EXTRA(PlayersIdsRequirement, "Shared.CommonData.Yal.PlayersIdsRequirement")
      META_EXTRA(RewardedVideoAvailablePlayerRequirement, "Shared.CommonData.Yal.RewardedVideoAvailablePlayerRequirement")
      META_EXTRA(StorePurchaseCountAccumulatorRequirement, "Shared.CommonData.Yal.StorePurchaseCountAccumulatorRequirement")
      META_EXTRA(StoryMissionFailInARowAccumulatorRequirement,
                 "Shared.CommonData.Yal.StoryMissionFailInARowAccumulatorRequirement")
      // No wire form (it raises when read or written), but a factory model
      // all the same, so that the indexes after it agree with the server's.
      META_EXTRA(RuneDropItem, "Shared.CommonData.Yal.RuneDropItem")
#undef META_EXTRA
    }
    return t;
  }();
  return *tables;
}

}  // namespace

// The hash list is included twice with different meanings for its two macros. Here the protocol's
// row becomes the definition of PROTOCOL_HASH and the model rows expand to nothing. In TypeHashes
// it is the other way round.
#define MODEL_HASHES_PROTOCOL(hash) const char* const MetaYalProtocolVersion::PROTOCOL_HASH = hash;
#define MODEL_HASH(name, hash)
#include "meta/models/hashes/MetaYalProtocol.hashes.inc"
#undef MODEL_HASH
#undef MODEL_HASHES_PROTOCOL

// Has to name the same list that the include directives use: the compiled hashes come from the
// include, while RegisterMetaHashLists passes this string on as the list's path.
const char* const MetaYalProtocolVersion::LIST_PATH = "meta/models/hashes/MetaYalProtocol.hashes.inc";
// Likewise the path of the names list that TableNames includes.
const char* const MetaYalProtocolVersion::NAMES_PATH = "meta/models/hashes/MetaYalProtocol.names.inc";

// The model table's printed names, compiled in from the names list and kept in its order.
// RegisterRecordNames searches them, and where no namespace fits a record it takes the first name
// with the right class path, so moving rows can change what a record is called.
const std::vector<std::string>& MetaYalProtocolVersion::TableNames() {
  static const std::vector<std::string> names = {
#define MODEL_NAME(name) name,
#include "meta/models/hashes/MetaYalProtocol.names.inc"
#undef MODEL_NAME
  };
  return names;
}

// The hashes as they stand in the checked-in list, read without touching the model classes.
// ComputeHashes gives the counterpart worked out from the classes themselves. The table is built
// on the first call, and callers share one object that is never deleted.
const NewProtocol::ModelsHashDB& MetaYalProtocolVersion::TypeHashes() {
  static const NewProtocol::ModelsHashDB* table = [] {
    auto* db = new NewProtocol::ModelsHashDB();
// The protocol's row is blanked out this time, since a definition of PROTOCOL_HASH could not stand
// inside this function.
#define MODEL_HASHES_PROTOCOL(hash)
// Each model row of the list becomes one call that adds the name and its hash.
#define MODEL_HASH(name, hash) db->Add(name, hash);
#include "meta/models/hashes/MetaYalProtocol.hashes.inc"
#undef MODEL_HASH
#undef MODEL_HASHES_PROTOCOL
    return db;
  }();
  return *table;
}

// The types the factory has to know, in table order and not yet in index order: client models,
// records, then the two generic answers. Calling TheTables here also registers the names, and
// SortedFactoryTypes depends on that. The list is built once and handed out by reference.
const std::vector<TypeHandle>& MetaYalProtocolVersion::FactoryTypes() {
  static const std::vector<TypeHandle> types = [] {
    std::vector<TypeHandle> out;
    const Tables& tables = TheTables();
    for (const TableModel& m : tables.Client) out.push_back(m.Type);
    for (const TableModel& m : tables.Records) out.push_back(m.Type);
    // The answers are added by hand because TheTables has no rows for them. Both are needed, since
    // each instantiation is a type of its own with its own factory entry, although they share one
    // row among the hashes.
    out.push_back(TypeHandle::Of<FreeSlotAnswer>());
    out.push_back(TypeHandle::Of<HeroEquipAnswer>());
    return out;
  }();
  return types;
}

// Puts the factory types in the order that gives them their model indexes. Each type is paired
// with the sort key of its name, the pairs are sorted, and the keys are dropped again. An index is
// a place in this list, so one model more or less, or one with another name, moves those behind
// it: with A, C and D, a new B pushes C and D back by one. Both sides of a connection must
// therefore list the same models under the same names.
std::vector<TypeHandle> MetaYalProtocolVersion::SortedFactoryTypes() {
  // A copy, so the shared list inside FactoryTypes keeps its own order. The call must come before
  // any sort key is asked for, because it is what makes sure the names are registered.
  std::vector<TypeHandle> types = FactoryTypes();
  std::vector<std::pair<std::string, TypeHandle>> keyed;
  keyed.reserve(types.size());
  // The keys are worked out once for each type here, instead of twice in every comparison of the
  // sort.
  for (const TypeHandle& t : types) keyed.emplace_back(ModelNames::SortKeyOf(t.Index()), t);
  // The sort is stable, so types with equal keys stay in the order of FactoryTypes. With an
  // ordinary sort their order, and with it their indexes, would not be fixed.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return ModelNames::OrdinalLess(a.first, b.first); });
  std::vector<TypeHandle> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, t] : keyed) sorted.push_back(t);
  return sorted;
}

// Each call sorts the types and makes a new factory, which belongs to the caller. The factory
// receives the types in index order, so it must not be given the plain list of FactoryTypes.
std::unique_ptr<Serializer::RegularModelFactory> MetaYalProtocolVersion::CreateModelFactory() {
  return std::make_unique<Serializer::RegularModelFactory>(SortedFactoryTypes());
}

// All record classes with their ids, the id first, including those that found no table name and so
// are missing from the factory. Each call returns a fresh copy.
std::vector<std::pair<uint16_t, TypeHandle>> MetaYalProtocolVersion::RecordTypes() {
  std::vector<std::pair<uint16_t, TypeHandle>> out;
  // The qualifier is needed: inside this member function the plain name RecordTypes means the
  // function itself, not the list of the same name in the namespace.
  for (const RecordType& r : Network::Core::RecordTypes()) out.emplace_back(r.Id, r.Type);
  return out;
}

// Works out the hash of every listed model from its class, in table order. A model that fails does
// not end the run: its message is noted and the others are still tried, so a single run names all
// the models that need attention.
std::vector<std::pair<std::string, std::string>> MetaYalProtocolVersion::ComputeHashes() {
  // Apart from giving the rows, this registers the names, including those of records that have no
  // row of their own but may be named in the hash of one that does.
  const Tables& tables = TheTables();
  std::vector<std::pair<std::string, std::string>> out;
  std::string errors;
  auto add = [&](const std::string& name, const TypeHandle& type) {
    try {
      // The hash is computed before the element is added, so a model whose hashing throws leaves
      // no half-filled row behind.
      out.emplace_back(name, NewProtocol::ModelHashRecorder::Hash(type));
    } catch (const std::exception& e) {
      // Each failure adds a line of its own with the model's name and the reason, to be joined
      // into the one message thrown at the end.
      errors += "\n  the hash of " + name + ": " + e.what();
    }
  };
  for (const TableModel& m : tables.Client) add(m.Name, m.Type);
  for (const TableModel& m : tables.Records) add(m.Name, m.Type);
  // The generic answer gets one row under its name without the argument, with HeroEquipAnswer
  // standing for both. A row for FreeSlotAnswer as well would repeat the same name.
  add(RESPONSE_NAME, TypeHandle::Of<HeroEquipAnswer>());
  // An incomplete list is never returned: a single failure is enough to throw, and the caller gets
  // either the hashes of all the rows or the exception.
  if (!errors.empty()) throw Shared::InvalidOperationException("Models without a hash:" + errors);
  return out;
}

// Registers the meta protocol's hash list, and the network stack's on the way, so a caller needs
// only this function. It may be called repeatedly and from several threads: the first call does
// the work and the others wait for it. If that call throws, the flag stays open and the next one
// tries again.
void RegisterMetaHashLists() {
  static std::once_flag once;
  std::call_once(once, [] {
    NewProtocol::RegisterNetHashLists();
    NewProtocol::HashListDescriptor list;
    list.Protocol = "MetaYalProtocol";
    list.ListPath = MetaYalProtocolVersion::LIST_PATH;
    // The lambda returns a reference wrapper, because with a plain return its result type would be
    // deduced as a value and the whole hash table would be copied.
    list.CheckedIn = [] { return std::cref(MetaYalProtocolVersion::TypeHashes()); };
    list.CheckedInProtocolHash = MetaYalProtocolVersion::PROTOCOL_HASH;
    // The hashes are not computed during registration but whenever this function is called. A
    // model without a hash therefore throws at that point and does not disturb the registration.
    list.Models = [] { return MetaYalProtocolVersion::ComputeHashes(); };
    NewProtocol::HashLists::Register(std::move(list));
  });
}

}  // namespace Network::Core

namespace Shared::ArvMeta::Items {

// The types that ItemS2CMessageDecl adds to its factory models. The repeated ones are
// DailyMissionBuildingClient, in places 3 and 23, and ContainerPackClient, in places 6 and 20, so
// the 79 rows hold 77 different types. The order is written by hand and does not follow the sorted
// order of the protocol's factory. A new kind of item that an ItemMessage may carry needs a row
// here besides its row in the model macros, because neither list is derived from the other.
const std::vector<Serializer::TypeHandle>& ItemMessageModelTypes() {
  using Serializer::TypeHandle;
  namespace Yal = Shared::CommonData::Yal;
  // The last two rows start with a double colon because this code stands inside the namespace
  // Shared: a plain Meta would be found as Shared::Meta, where those classes do not live.
  static const std::vector<TypeHandle> types = {
      TypeHandle::Of<Shared::ArvMeta::ItemsDropData>(),
      TypeHandle::Of<Shared::CommonData::Yal::ItemWithCount>(),
      TypeHandle::Of<Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient>(),
      TypeHandle::Of<Items::AccountClientItem>(),
      TypeHandle::Of<Items::ContainerItem>(),
      TypeHandle::Of<Items::ContainerPackClient>(),
      TypeHandle::Of<Items::ContainersBuildingItem>(),
      TypeHandle::Of<Items::CoreBuildingItem>(),
      TypeHandle::Of<Items::CurrencyItem>(),
      TypeHandle::Of<Items::HeroBuildingItem>(),
      TypeHandle::Of<Items::HeroItem>(),
      TypeHandle::Of<Items::HeroShardItem>(),
      TypeHandle::Of<Items::HeroTaskBuildingClient>(),
      TypeHandle::Of<Items::StoryMissionsBuildingItem>(),
      TypeHandle::Of<Items::WeaponBuildingItem>(),
      TypeHandle::Of<Items::WeaponItem>(),
      TypeHandle::Of<Items::DefaultEquipmentItemClient>(),
      TypeHandle::Of<Items::WeaponShardItem>(),
      TypeHandle::Of<Shared::Meta::Common::Ships::ShipClientItem>(),
      TypeHandle::Of<Items::ContainerPackClient>(),
      TypeHandle::Of<Shared::ArvMeta::HeroSlotClient>(),
      TypeHandle::Of<Yal::GeneratedDropItems>(),
      TypeHandle::Of<Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient>(),
      TypeHandle::Of<Shared::ArvMeta::DailyMissions::DailyMissionsChainClient>(),
      TypeHandle::Of<Shared::ArvMeta::DailyMissions::DailyMissionClient>(),
      TypeHandle::Of<Yal::DropItems>(),
      TypeHandle::Of<Yal::DropItem>(),
      TypeHandle::Of<Yal::DropItemWithGradeParams>(),
      TypeHandle::Of<Yal::DropItemWithLevelParams>(),
      TypeHandle::Of<Yal::DropItemWithGradeRpgParams>(),
      TypeHandle::Of<Yal::DropItemWithLevelRpgParams>(),
      TypeHandle::Of<Yal::DropContainerParams>(),
      TypeHandle::Of<Yal::Offers::DropOfferParams>(),
      TypeHandle::Of<Yal::HeroLevelUpActionDropItem>(),
      TypeHandle::Of<Yal::DropRuneItemParams>(),
      TypeHandle::Of<Yal::LootTable>(),
      TypeHandle::Of<Yal::LootItem>(),
      TypeHandle::Of<Shared::Meta::Common::Offers::VisualTemplateClient>(),
      TypeHandle::Of<Shared::Meta::Common::Offers::VisualStageTemplateClient>(),
      TypeHandle::Of<Shared::Meta::Common::Offers::VisualItemTemplateClient>(),
      TypeHandle::Of<Shared::Meta::Common::LocalizationsClient>(),
      TypeHandle::Of<Shared::Meta::Common::LocalizationsClient::LanguageLocalization>(),
      TypeHandle::Of<Shared::Meta::Common::Offers::OfferPrice>(),
      TypeHandle::Of<Shared::Meta::Common::Offers::OfferClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::Offers::OfferStageClient>(),
      TypeHandle::Of<Shared::ArvMeta::HeroTasks::PlayerHeroTaskClient>(),
      TypeHandle::Of<Yal::HeroClassItemRequirement>(),
      TypeHandle::Of<Yal::ItemDescItemRequirement>(),
      TypeHandle::Of<Yal::ItemGradeItemRequirement>(),
      TypeHandle::Of<Yal::ItemLevelItemRequirement>(),
      TypeHandle::Of<Yal::ItemGradePlayerRequirement>(),
      TypeHandle::Of<Yal::ItemLevelPlayerRequirement>(),
      TypeHandle::Of<Yal::ItemStagePlayerRequirement>(),
      TypeHandle::Of<Yal::ItemsCountPlayerRequirement>(),
      TypeHandle::Of<Yal::OfferPlayerRequirement>(),
      TypeHandle::Of<Yal::StoryMissionCompletedPlayerRequirement>(),
      TypeHandle::Of<Yal::DailyMissionChainCompletedPlayerRequirement>(),
      TypeHandle::Of<Yal::ShopSlotPurchaseCountPlayerRequirement>(),
      TypeHandle::Of<Yal::CraftOrderCompleteCountPlayerRequirement>(),
      TypeHandle::Of<Yal::MaxHeroLevelRequirement>(),
      TypeHandle::Of<Yal::AlwaysFalsePlayerRequirement>(),
      TypeHandle::Of<Shared::ArvMeta::StoryMissions::StoryAct>(),
      TypeHandle::Of<Shared::ArvMeta::StoryMissions::StoryMission>(),
      TypeHandle::Of<Shared::ArvMeta::Mine::MineBuildingClient>(),
      TypeHandle::Of<Shared::Meta::Common::TowerMissionsBuildingClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::Shop::ShopBuildingClient>(),
      TypeHandle::Of<Shared::Meta::Common::Shop::ShopBuildingSlotClient>(),
      TypeHandle::Of<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient>(),
      TypeHandle::Of<Shared::Meta::Common::CraftBuildingClientItem>(),
      TypeHandle::Of<Shared::ArvMeta::RewardedVideo::RewardedVideoClientItem>(),
      TypeHandle::Of<Items::SteppedContainerClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::QuestGameEventClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::StoreGameEventClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::CoopGameEventClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::HalloweenGameEventClientItem>(),
      TypeHandle::Of<Shared::Meta::Common::HalloweenGameEventClientMap>(),
      TypeHandle::Of<Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem>(),
      TypeHandle::Of<::Meta::Common::Yal::RedDiamondClientItem>(),
      TypeHandle::Of<::Meta::Common::Yal::DummyClientItem>(),
  };
  return types;
}

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common {

// Called only for its effect: the first use of TheTables registers the names, and the cast marks
// the unused result as intended. Repeated calls find the tables ready and register nothing again.
void RegisterMetaModelNames() { (void)Network::Core::TheTables(); }

// Gives the meta models that the battle code also knows their numbers in the battle model table.
// Unlike the indexes from SortedFactoryTypes, these numbers are written out, so adding or renaming
// a model of the meta protocol does not move them. The printed names are a separate matter:
// nothing here builds the name tables, which is what RegisterMetaModelNames is for.
void RegisterMetaBattleModels() {
  static std::once_flag once;
  // With the flag, a second caller, on whatever thread, does not register the same numbers again,
  // and it returns only after the first has finished.
  std::call_once(once, [] {
    using Shared::Battle::Common::BattleModelIds;
    namespace Items = Shared::ArvMeta::Items;
    // Each row binds a class to its fixed number. The number belongs to the class and not to the
    // position of the row, so rows may be moved, but a number must not be given to another class.
    BattleModelIds::RegisterPlain<Items::ItemsUpdate>(3256);
    BattleModelIds::RegisterPlain<Items::HeroItem>(3257);
    BattleModelIds::RegisterPlain<Items::HeroShardItem>(3258);
    BattleModelIds::RegisterPlain<Items::WeaponItem>(3259);
    BattleModelIds::RegisterPlain<Items::WeaponShardItem>(3260);
    BattleModelIds::RegisterPlain<Items::CoreBuildingItem>(3261);
    BattleModelIds::RegisterPlain<Items::CurrencyItem>(3262);
    BattleModelIds::RegisterPlain<Items::StoryMissionsBuildingItem>(3263);
    BattleModelIds::RegisterPlain<Shared::ArvMeta::StoryMissions::StoryAct>(3264);
    BattleModelIds::RegisterPlain<Shared::ArvMeta::StoryMissions::StoryMission>(3265);
    // The numbers go on at 3267 because 3266 is not among the meta rows. The gap has to stay:
    // closing it would shift the five classes from here to the end by one.
    BattleModelIds::RegisterPlain<Items::HeroBuildingItem>(3267);
    BattleModelIds::RegisterPlain<Items::WeaponBuildingItem>(3268);
    BattleModelIds::RegisterPlain<Items::ContainerItem>(3269);
    BattleModelIds::RegisterPlain<Items::AccountClientItem>(3270);
    BattleModelIds::RegisterPlain<Shared::ArvMeta::PlayerData::PlayerDataClient>(3271);
  });
}

}  // namespace Meta::Common
