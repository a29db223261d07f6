/*
 * Fixes at compile time which payload types travel under each meta declaration and in which
 * direction. S2CMessageDecl and C2SMessageDecl carry one type one way, RRDecl pairs a request with
 * its reply, and ItemWithCountRRDecl is the item layer's own request and reply form. Callers reach
 * a declaration as a plain field, through its group where it has one, while the protocol layer
 * reaches the same field through EnumerateMembers. A field and its line in that method therefore
 * have to change together.
 */
#pragma once

// The meta protocol's whole vocabulary: every one-way message and request
// with its reply that the client and the meta server exchange, grouped into
// eighteen sub-protocols. A declaration's name is its member name, inside a
// group "Group.Member"; its id is its position in the ordinal order of all
// names, so adding, removing or renaming one shifts the ids after it and
// changes the protocol hash: client and server are built from this one set.

#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CommonModels.h"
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
#include "meta/models/ItemUpdates.h"
#include "meta/models/MailModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/RuneModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "net/models/EmptyModels.h"
#include "net/models/TickData.h"
#include "net/models/ValueWrappers.h"
#include "net/protocol/Protocol.h"

// Owns every declaration by value, so a pointer or reference to one is good only as long as this
// object. The connection keeps a plain pointer to the set and hands it out through Protocol(),
// which means that callers must not hold on to a declaration across a reconnect.
class MetaYalProtocol final : public MetaServer::Protocol::MetaProtocol {
 public:
  // Thirteen messages that the server sends unasked. None has a reply type, so a handler has no
  // way to answer through the declaration itself. Several share one payload type, so it is the
  // member that tells what happened.
  class NotificationsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    // ItemsDropData is the payload of five messages in this group; a handler written for one fits
    // the others by type, so the compiler will not notice one attached to the wrong member.
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::ItemsDropData> AggregatorMissionsChestsCollected;
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::AggregatorMissionsSeasonEndNotification> AggregatorMissionsSeasonEnd;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::ItemsDropData> AsyncPvpArenaBattleCompleted;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::Items::AutoLevelUpNotification> AutoLevelUp;
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::CoopBattleRewardsNotification> CoopBattleRewards;
    // The payload type is called a request, but the message is one-way like its neighbours and
    // nothing is sent back for it.
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::EmptyRequest> FoundersPackNameRequired;
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::OfferWallRewardsNotification> OfferWallRewards;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::ItemsDropData> SoftLaunchReward;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::EmptyRequest> SoftLaunchRewardDidntReceived;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::StartMaintenanceRequest> StartMaintenance;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::ItemsDropData> StoreItemAutoPurchase;
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::ItemsDropData> TowerMissionCompleted;
    // The payload is the client's form of the player data, PlayerDataClient, whereas the ungrouped
    // UpdatePlayerClientInfo goes the other way with a different type.
    NewProtocol::S2CMessageDecl<Shared::ArvMeta::PlayerData::PlayerDataClient> UpdatePlayerData;

    // Must name each of the thirteen fields above; a field that is left out still compiles but is
    // never shown to the visitor.
    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Mixes both request forms: four of the ten use ItemWithCountRRDecl, the others the plain
  // RRDecl. The form belongs to the declaration's type, so moving a request from one to the other
  // also affects the code that uses the field.
  class HeroesSubProtocol final : public NewProtocol::SubProtocol {
   public:
    // Replies with ItemsDropData through the plain form, while CompleteEquipmentLevelUp returns
    // the same type through ItemWithCountRRDecl; the reply type alone does not tell which form is
    // used.
    NewProtocol::RRDecl<Shared::ArvMeta::Items::CompleteHeroLevelUpRequest, Shared::ArvMeta::ItemsDropData>
        CompleteHeroLevelUp;
    NewProtocol::RRDecl<Meta::Common::Yal::HeroSkins::EquipHeroSkinRequest, Shared::ArvMeta::EmptyResponse> EquipHeroSkin;
    // The reply is a type nested in the request, a pattern repeated throughout this class: it
    // keeps the two halves of an exchange together in the model.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::ForceCompleteHeroLevelUpRequest,
                                                Shared::ArvMeta::Items::ForceCompleteHeroLevelUpRequest::Response>
        ForceCompleteHeroLevelUp;
    // The reply is the generic Response over a code type nested in the request. That nested name
    // is ResulCode here and ResultCode in HeroEquip, and each has to match its own request type.
    NewProtocol::RRDecl<Shared::ArvMeta::Items::FreeHeroBuildingSlotRequest,
                        Shared::ArvMeta::Response<Shared::ArvMeta::Items::FreeHeroBuildingSlotRequest::ResulCode>>
        FreeHeroBuildingSlot;
    NewProtocol::RRDecl<Shared::ArvMeta::Items::HeroEquipEquipmentRequest,
                        Shared::ArvMeta::Response<Shared::ArvMeta::Items::HeroEquipEquipmentRequest::ResultCode>>
        HeroEquip;
    // Unlike HeroEquip, whose reply is typed over a result code, this one answers with
    // EmptyResponse, so the two replies cannot share a handler.
    NewProtocol::RRDecl<Shared::ArvMeta::Items::HeroUnEquipEquipmentRequest, Shared::ArvMeta::EmptyResponse> HeroUnEquip;
    // The full name follows the member, "Heroes.ResetHeroLevels", even though the request type has
    // the singular form; renaming the type alone leaves that name as it is.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::ResetHeroLevelRequest,
                                                Shared::ArvMeta::ItemsDropData>
        ResetHeroLevels;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::StartHeroGradeUpRequest,
                                                Shared::ArvMeta::Items::StartHeroGradeUpRequest::Response>
        StartHeroGradeUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::StartHeroLevelUpRequest,
                                                Shared::ArvMeta::Items::StartHeroLevelUpRequest::Response>
        StartHeroLevelUp;
    NewProtocol::RRDecl<Meta::Common::Yal::HeroSkins::UnEquipSkinRequest, Shared::ArvMeta::EmptyResponse> UnEquipSkin;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Seven requests, all in the ItemWithCountRRDecl form. Starting and force-completing have
  // replies of their own, while the two completions and the deconstruction answer with
  // ItemsDropData.
  class EquipmentSubProtocol final : public NewProtocol::SubProtocol {
   public:
    // Needed because ForceCompleteEquipmentLevelUp takes a list of extra model types; the other
    // six fields are default-constructed.
    EquipmentSubProtocol();

    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::CompleteEquipmentGradeUpRequest,
                                                Shared::ArvMeta::ItemsDropData>
        CompleteEquipmentGradeUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::CompleteEquipmentLevelUpRequest,
                                                Shared::ArvMeta::ItemsDropData>
        CompleteEquipmentLevelUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::ConstructEquipmentRequest,
                                                Shared::Meta::Common::ConstructEquipmentRequest::Response>
        ConstructEquipment;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::EquipmentDeconstructRequest,
                                                Shared::ArvMeta::ItemsDropData>
        DeconstructEquipment;
    // Its reply can hold a Price in a polymorphic field, a type that the template arguments do not
    // reveal. The constructor therefore names Price explicitly, and a further type in that field
    // would have to join the same list.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::ForceCompleteEquipmentLevelUpRequest,
                                                Shared::ArvMeta::Items::ForceCompleteEquipmentLevelUpRequest::Response>
        ForceCompleteEquipmentLevelUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::StartEquipmentGradeUpRequest,
                                                Shared::ArvMeta::Items::StartEquipmentGradeUpRequest::Response>
        StartEquipmentGradeUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::StartEquipmentLevelUpRequest,
                                                Shared::ArvMeta::Items::StartEquipmentLevelUpRequest::Response>
        StartEquipmentLevelUp;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // The same start, complete and force-complete steps as for equipment, for building grades only;
  // here too the plain completion is the one that answers with ItemsDropData.
  class BuildingsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    // Passes the Price type to ForceCompleteBuildingGradeUp, for the same reason as in the
    // equipment group.
    BuildingsSubProtocol();

    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::CompleteBuildingGradeUpRequest,
                                                Shared::ArvMeta::ItemsDropData>
        CompleteBuildingGradeUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::ForceCompleteBuildingGradeUpRequest,
                                                Shared::ArvMeta::Items::ForceCompleteBuildingGradeUpRequest::Response>
        ForceCompleteBuildingGradeUp;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::StartBuildingGradeUpRequest,
                                                Shared::ArvMeta::Items::StartBuildingGradeUpRequest::Response>
        StartBuildingGradeUp;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Three of the four requests use the counted item form; starting a task is the plain one and
  // answers with EmptyResponse.
  class HeroTasksSubProtocol final : public NewProtocol::SubProtocol {
   public:
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::HeroTasks::CollectRewardFromHeroTaskRequest,
                                                Shared::ArvMeta::ItemsDropData>
        CollectRewardFromHeroTask;
    // The nested reply is named ForceCompleteHeroTaskResponse rather than Response, so code that
    // is generic over Request::Response does not fit this request.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<
        Shared::ArvMeta::HeroTasks::ForceCompleteHeroTaskRequest,
        Shared::ArvMeta::HeroTasks::ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse>
        ForceCompleteHeroTask;
    // Pairs ItemWithCountRRDecl with an EmptyResponse: the form does not imply that the reply
    // brings any items.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::HeroTasks::ForceReRollHeroTasksRequest,
                                                Shared::ArvMeta::EmptyResponse>
        ForceReRollHeroTasks;
    NewProtocol::RRDecl<Shared::ArvMeta::HeroTasks::StartExecutingHeroTaskRequest, Shared::ArvMeta::EmptyResponse>
        StartExecutingHeroTask;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  class StoryMissionsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::CollectActRewardRequest,
                                                Shared::Meta::Common::CollectActRewardRequest::Response>
        CollectActReward;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::CompleteStoryMissionRequest,
                                                Shared::Meta::Common::CompleteStoryMissionRequest::Response>
        CompleteStoryMission;
    // Shares StartMissionResponse with StartTowerMission, so a change to that model touches both
    // story and tower missions.
    NewProtocol::RRDecl<Shared::Meta::Common::StartStoryMissionRequest, Meta::Common::Yal::StartMissionResponse>
        StartStoryMission;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  class DailyMissionsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest,
                                                Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest::Response>
        CompleteDailyMission;
    // Neither half has a type of its own: this and BuyTicket in the arena group are the two
    // requests that pair EmptyRequest with EmptyResponse, and the declaration is what tells them
    // apart.
    NewProtocol::RRDecl<Shared::ArvMeta::EmptyRequest, Shared::ArvMeta::EmptyResponse> ForceAddChain;
    // Daily missions have their own start reply instead of the StartMissionResponse used by story
    // and tower missions.
    NewProtocol::RRDecl<Shared::Meta::Common::StartDailyMissionRequest,
                        Shared::Meta::Common::StartDailyMissionRequest::Response>
        StartDailyMission;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Completing a mission and taking either reward use the counted item form; starting and reviving
  // are plain requests.
  class TowerMissionsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::CompleteTowerMissionRequest,
                                                Shared::Meta::Common::CompleteTowerMissionRequest::Response>
        CompleteTowerMission;
    NewProtocol::RRDecl<Shared::Meta::Common::ReviveHeroesTowerMissionsRequest,
                        Shared::Meta::Common::ReviveHeroesTowerMissionsRequest::Response>
        ReviveHeroesTower;
    NewProtocol::RRDecl<Shared::Meta::Common::StartTowerMissionRequest, Meta::Common::Yal::StartMissionResponse>
        StartTowerMission;
    // The daily and the one-time reward have separate request types but the same reply type, so
    // one routine can show both results while the requests cannot be swapped by mistake.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::TakeTowerMissionDailyRewardRequest,
                                                Shared::ArvMeta::ItemsDropData>
        TakeTowerMissionDailyReward;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::TakeTowerMissionOneTimeRewardRequest,
                                                Shared::ArvMeta::ItemsDropData>
        TakeTowerMissionOneTimeReward;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Orders are started and cancelled through plain requests, and completed or force-completed
  // through the counted item form. Cancelling has a reply of its own, while starting answers with
  // EmptyResponse.
  class CraftSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Shared::Meta::Common::CancelCraftOrderRequest,
                        Shared::Meta::Common::CancelCraftOrderRequest::Response>
        CancelCraftOrder;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::CompleteCraftOrderRequest,
                                                Shared::ArvMeta::ItemsDropData>
        CompleteCraftOrder;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::ForceCompleteCraftOrderRequest,
                                                Shared::Meta::Common::ForceCompleteCraftOrderRequest::Response>
        ForceCompleteCraftOrder;
    NewProtocol::RRDecl<Shared::Meta::Common::StartCraftOrderRequest, Shared::ArvMeta::EmptyResponse> StartCraftOrder;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  class RewardedVideoSubProtocol final : public NewProtocol::SubProtocol {
   public:
    // The single member of its group, yet still a group: moving it to the top level would drop the
    // "RewardedVideo." prefix and so change its full name, its id and the protocol hash.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::FinishedWatchingRewardedVideoRequest,
                                                Shared::Meta::Common::FinishedWatchingRewardedVideoRequest::Response>
        FinishedWatching;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Ten requests, of which PurchaseItemInShop alone uses the counted item form. Some members
  // repeat the group's name, which gives full names such as
  // "AsyncPvpArena.AsyncPvpArenaForceGenerateEnemies".
  class AsyncPvpArenaSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Shared::ArvMeta::AsyncPvpArena::ForceGenerateEnemiesRequest, Shared::ArvMeta::EmptyResponse>
        AsyncPvpArenaForceGenerateEnemies;
    NewProtocol::RRDecl<Shared::ArvMeta::EmptyRequest, Shared::ArvMeta::EmptyResponse> BuyTicket;
    NewProtocol::RRDecl<Shared::ArvMeta::AsyncPvpArena::FinishAsyncPvpArenaBattleRequest,
                        Shared::ArvMeta::AsyncPvpArena::FinishAsyncPvpArenaBattleRequest::Response>
        FinishAsyncPvpArena;
    NewProtocol::RRDecl<Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest, Shared::ArvMeta::EmptyResponse>
        ForceRerollShopSlots;
    // The request carries no type of its own, and the reply comes from Meta::ArvMeta, a different
    // namespace from Shared::ArvMeta, which most of this group uses.
    NewProtocol::RRDecl<Shared::ArvMeta::EmptyRequest, Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse>
        GetLeaderBoard;
    NewProtocol::RRDecl<Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest,
                        Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response>
        GetPlayerInfo;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::Shop::PurchaseItemInShopRequest,
                                                Shared::ArvMeta::ItemsDropData>
        PurchaseItemInShop;
    // Here only the reply is specific; the request is the shared EmptyRequest, so there is nothing
    // for the caller to choose.
    NewProtocol::RRDecl<Shared::ArvMeta::EmptyRequest, Shared::ArvMeta::AsyncPvpArena::ReceiveReshuffleRewardResponse>
        ReceiveReshuffleReward;
    NewProtocol::RRDecl<Shared::ArvMeta::AsyncPvpArena::SetSelectedHeroesRequest, Shared::ArvMeta::EmptyResponse>
        SetAsyncPvpArenaSelectedHeroes;
    NewProtocol::RRDecl<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest,
                        Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest::Response>
        StartAsyncPvpArenaBattle;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Both requests use the counted item form, each with a Response nested in its request.
  class QuestsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Meta::Common::Yal::Quests::CollectQuestRewardsRequest,
                                                Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response>
        CollectQuestRewards;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Meta::Common::Yal::Quests::ForceCompleteQuestRequest,
                                                Meta::Common::Yal::Quests::ForceCompleteQuestRequest::Response>
        ForceCompleteQuest;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Ten requests and four server messages in one group. A search for a co-op battle uses both
  // kinds: FindCoopBattle gets its direct reply, while the failed and stopped notices arrive as
  // separate messages that a caller has to handle on their own.
  class GameEventsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    // Its request type differs from that of BattlePass.CollectReward, although the names are
    // close; the two declarations are not interchangeable.
    NewProtocol::RRDecl<Shared::Meta::Common::BattlePass::BattlePassGameEventCollectRewardRequest,
                        Shared::Meta::Common::BattlePass::BattlePassGameEventCollectRewardRequest::Response>
        BattlePassCollectReward;
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::CollectGameEventRequest,
                                                Shared::ArvMeta::ItemsDropData>
        CollectGameEvent;
    // The member name has to match its line in EnumerateMembers letter for letter, and it enters
    // the full name in this spelling.
    Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::Meta::Common::CollectCoopRewardsRequest,
                                                Shared::Meta::Common::CollectCoopRewardsRequest::Response>
        CollectRewads;
    NewProtocol::RRDecl<Shared::Meta::Common::CompleteCoopBattleRequest,
                        Shared::Meta::Common::CompleteCoopBattleRequest::Response>
        CompleteCoopBattle;
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::CompletedGameEvents> CompletedGameEventsUpdate;
    // One-way from the server in spite of the payload's name; the same holds for
    // CoopBattleSearchStopped.
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::CoopBattleSearchFailedRequest> CoopBattleSearchFailed;
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::CoopBattleSearchStoppedRequest> CoopBattleSearchStopped;
    NewProtocol::RRDecl<Shared::Meta::Common::FindCoopBattleRequest, Shared::Meta::Common::FindCoopBattleRequest::Response>
        FindCoopBattle;
    NewProtocol::RRDecl<Shared::Meta::Common::HalloweenCompleteMissionRequest,
                        Shared::Meta::Common::HalloweenCompleteMissionRequest::Response>
        HalloweenCompleteMission;
    NewProtocol::RRDecl<Shared::Meta::Common::HalloweenGameEventReviveRequest,
                        Shared::Meta::Common::HalloweenGameEventReviveRequest::Response>
        HalloweenRevive;
    NewProtocol::RRDecl<Shared::Meta::Common::HalloweenStartMissionRequest, Shared::ArvMeta::EmptyResponse>
        HalloweenStartMission;
    NewProtocol::S2CMessageDecl<Shared::Meta::Common::PendingGameEvents> PendingGameEventsUpdate;
    NewProtocol::RRDecl<Shared::Meta::Common::ReviveHeroRequest, Shared::Meta::Common::ReviveHeroRequest::Response>
        ReviveHero;
    // The reply belongs to this request alone. CoopBattleSearchStopped is a declaration of its
    // own, so receiving the one does not stand for the other.
    NewProtocol::RRDecl<Shared::Meta::Common::StopCoopBattleSearchingRequest, Shared::ArvMeta::EmptyResponse>
        StopCoopBattleSearching;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // The class name is singular but the member is Runes, and the member supplies the prefix of the
  // full names. FuseRunes is the one request here with a specific reply; the other three answer
  // with EmptyResponse.
  class RuneSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Meta::Common::Yal::Rune::ExtractRuneRequest, Shared::ArvMeta::EmptyResponse> ExtractRune;
    NewProtocol::RRDecl<Meta::Common::Yal::Rune::FeedRuneLevelFeedRequest, Shared::ArvMeta::EmptyResponse> FeedRune;
    NewProtocol::RRDecl<Meta::Common::Yal::Rune::FuseRunesRequest, Meta::Common::Yal::Rune::FuseRunesRequest::Response>
        FuseRunes;
    NewProtocol::RRDecl<Meta::Common::Yal::Rune::InsertRuneRequest, Shared::ArvMeta::EmptyResponse> InsertRune;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Inside the group the names are short, such as CompleteMission, because the prefix already
  // separates them from the story, daily and tower missions.
  class AggregatorMissionsSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Shared::Meta::Common::CompleteAggregatorMissionRequest,
                        Shared::Meta::Common::CompleteAggregatorMissionRequest::Response>
        CompleteMission;
    // Has its own request type, whereas the arena's GetLeaderBoard sends an EmptyRequest; the two
    // share nothing but the member name.
    NewProtocol::RRDecl<Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest,
                        Shared::Meta::Common::AggregatorMissionsGetLeaderBoardRequest::Response>
        GetLeaderBoard;
    NewProtocol::RRDecl<Shared::Meta::Common::StartAggregatorMissionRequest, Shared::ArvMeta::EmptyResponse> StartMission;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // RewardBar sorts before RewardedVideo in the ordinal order of names, since 'B' (66) is less
  // than 'e' (101), although it is declared after it.
  class RewardBarSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Shared::Meta::Common::RewardBarCollectRewardRequest,
                        Shared::Meta::Common::RewardBarCollectRewardRequest::Response>
        CollectReward;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  class BattlePassSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Shared::Meta::Common::BattlePass::BattlePassCollectRewardRequest,
                        Shared::Meta::Common::BattlePass::BattlePassCollectRewardRequest::Response>
        CollectReward;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Two requests around one server message: the updates arrive through MailMessagesUpdate, while
  // collecting a reward and marking as read are started by the client.
  class MailMessagesSubProtocol final : public NewProtocol::SubProtocol {
   public:
    NewProtocol::RRDecl<Meta::Common::Yal::MailMessages::MailMessageCollectRewardRequest, Shared::ArvMeta::ItemsDropData>
        CollectReward;
    NewProtocol::S2CMessageDecl<Meta::Common::Yal::MailMessages::MailMessagesUpdates> MailMessagesUpdate;
    NewProtocol::RRDecl<Meta::Common::Yal::MailMessages::MailMessageReadRequest, Shared::ArvMeta::EmptyResponse> Read;

    void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
  };

  // Besides building the declarations it registers the meta model names.
  MetaYalProtocol();
  // Out of line: destroying the hundreds of declarations inline would
  // instantiate every one of their virtual members in each includer.
  ~MetaYalProtocol() override;
  // Declaring the copy operations as deleted also suppresses the implicit moves, so the set stays
  // at one address and pointers to it or its fields cannot be left behind by a move.
  MetaYalProtocol(const MetaYalProtocol&) = delete;
  MetaYalProtocol& operator=(const MetaYalProtocol&) = delete;

  // Outside the sub-protocols.
  NewProtocol::RRDecl<Shared::Meta::Common::Offers::OfferAcceptRequest, Shared::ArvMeta::EmptyResponse> AcceptOffer;
  // Within the class this name now means the field; the payload type of the same name has to be
  // written with its namespace. The message goes from server to client.
  NewProtocol::S2CMessageDecl<Shared::Meta::Common::Pvp::BattleFoundRequest> BattleFoundRequest;
  // A one-way message, so there is no reply to wait for. BattleFoundRequest travels the other way
  // as an independent message.
  NewProtocol::C2SMessageDecl<Shared::Meta::Common::Pvp::FindBattleRequest> BattleRequest;
  NewProtocol::RRDecl<Shared::Protocol::CheatData, Shared::ArvMeta::EmptyResponse> Cheat;
  Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::CollectAndOpenRequest, Shared::ArvMeta::ItemsDropData>
      CollectAndOpenContainers;
  NewProtocol::RRDecl<Shared::ArvMeta::Mine::CollectMinedResourcesRequest, Shared::ArvMeta::ItemsDropData>
      CollectMinedResources;
  Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::CollectPackRequest, Shared::ArvMeta::ItemsDropData>
      CollectPack;
  NewProtocol::RRDecl<Shared::Meta::Common::CoopBattleRequest, Shared::Meta::Common::CoopBattleRequest::Response>
      CoopBattle;
  NewProtocol::RRDecl<Shared::Meta::Common::Offers::FoundersPackSetNameRequest, Shared::ArvMeta::EmptyResponse>
      FoundersPackSetName;
  // A single number is returned in a wrapper model: ObjectValueInt here, ObjectValueLong for
  // GetServerTime. They are different model types, so widening one is a protocol change.
  NewProtocol::RRDecl<Shared::ArvMeta::EmptyRequest, Shared::Protocol::ObjectValueInt> GetPayKarmaCount;
  NewProtocol::RRDecl<Shared::ArvMeta::ServerTimeRequest, Shared::Protocol::ObjectValueLong> GetServerTime;
  NewProtocol::RRDecl<Shared::ArvMeta::EmptyRequest, Shared::Meta::Common::CheatPlayerState> GetState;
  NewProtocol::RRDecl<Shared::Meta::Common::LeaderBoard::GetTowerLeaderBoardInfoRequest,
                      Shared::Meta::Common::LeaderBoard::GetTowerLeaderBoardInfoRequest::Response>
      GetTowerMissionsLeaderBoardInfo;
  // The payload does not appear here because ItemsUpdateS2CMessageDecl is a complete type, not a
  // template that takes the payload as an argument.
  Shared::ArvMeta::Items::ItemsUpdateS2CMessageDecl ItemsUpdated;
  Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Items::OpenContainersRequest, Shared::ArvMeta::ItemsDropData>
      OpenContainers;
  Shared::ArvMeta::Items::ItemWithCountRRDecl<Shared::ArvMeta::Store::PurchaseItemInStoreRequest,
                                              Shared::ArvMeta::ItemsDropData>
      PurchaseItemInStore;
  NewProtocol::RRDecl<Shared::ArvMeta::RenamePlayerRequest, Shared::ArvMeta::RenamePlayerRequest::Response> RenamePlayer;
  NewProtocol::RRDecl<Shared::ArvMeta::Mine::StartMiningRequest, Shared::ArvMeta::EmptyResponse> StartMining;
  // Answers with ItemsDropData like OpenContainers, but in the plain form, so code written for the
  // counted item form does not apply to it.
  NewProtocol::RRDecl<Shared::ArvMeta::Items::SteppedContainerOpenRequest, Shared::ArvMeta::ItemsDropData>
      SteppedContainerOpen;
  NewProtocol::RRDecl<Shared::ArvMeta::Mine::StopMiningRequest, Shared::ArvMeta::EmptyResponse> StopMining;
  // With UpdatePlayerClientInfo and BattleRequest this makes up the class's own client-to-server
  // messages: they are sent without a typed answer, so the sender learns nothing from the
  // declaration about the outcome.
  NewProtocol::C2SMessageDecl<Shared::Meta::Common::CompletedTutorialStageRequest> TutorialCompleted;
  NewProtocol::C2SMessageDecl<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> UpdatePlayerClientInfo;

  // The groups are direct members and live exactly as long as the set. Their names are the
  // prefixes of the full names, so renaming one of these fields renames every declaration inside
  // it, while renaming its class does not.
  NotificationsSubProtocol Notifications;
  HeroesSubProtocol Heroes;
  EquipmentSubProtocol Equipment;
  BuildingsSubProtocol Buildings;
  HeroTasksSubProtocol HeroTasks;
  StoryMissionsSubProtocol StoryMissions;
  DailyMissionsSubProtocol DailyMissions;
  TowerMissionsSubProtocol TowerMissions;
  CraftSubProtocol Craft;
  RewardedVideoSubProtocol RewardedVideo;
  AsyncPvpArenaSubProtocol AsyncPvpArena;
  QuestsSubProtocol Quests;
  GameEventsSubProtocol GameEvents;
  RuneSubProtocol Runes;
  AggregatorMissionsSubProtocol AggregatorMissions;
  RewardBarSubProtocol RewardBar;
  BattlePassSubProtocol BattlePass;
  MailMessagesSubProtocol MailMessages;

  // The version record's factory types, then the base's.
  void FillModelTypes(NewProtocol::ModelTypeSet& types) override;
  // Hands over the base's members, then the twenty-two ungrouped declarations, then the eighteen
  // groups. A new group needs both a field above and a line there, or none of its declarations are
  // reached.
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

namespace Client::Network {

// Registers the meta protocol's checked-in hash list with the protocol class
// itself, so that its protocol hash is computed and checked too (the meta
// layer alone can only check the model hashes); idempotent.
void RegisterMetaYalProtocolHashList();

}  // namespace Client::Network
