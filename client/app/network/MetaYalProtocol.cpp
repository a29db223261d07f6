/*
 * Gives the declaration set its run-time shape. A visitor passed to the root's EnumerateMembers
 * receives the base's members, then the ungrouped declarations, then the groups, and each group's
 * own override lists what it contains. FillModelTypes gathers the model types in the same layered
 * way, and the registration at the end ties the class to its version record. A declaration added
 * to the header has to be added to the matching list here as well, since the lists are written by
 * hand.
 */
#include "client/app/network/MetaYalProtocol.h"

#include <mutex>

#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "net/protocol/HashLists.h"

// The two force-complete answers carry a price inside a polymorphic field.
MetaYalProtocol::EquipmentSubProtocol::EquipmentSubProtocol()
    : ForceCompleteEquipmentLevelUp(std::vector<Serializer::TypeHandle>{Serializer::TypeHandle::Of<Shared::CommonData::Yal::Price>()}) {}

// The type list can reach the declaration only through its constructor, so this group and the
// equipment group define a constructor while the others use the implicit one.
MetaYalProtocol::BuildingsSubProtocol::BuildingsSubProtocol()
    : ForceCompleteBuildingGradeUp(std::vector<Serializer::TypeHandle>{Serializer::TypeHandle::Of<Shared::CommonData::Yal::Price>()}) {}

// The body runs after the base and every member have been constructed, so no declaration's
// constructor may count on names that are registered here for the first time.
MetaYalProtocol::MetaYalProtocol() { Meta::Common::RegisterMetaModelNames(); }

MetaYalProtocol::~MetaYalProtocol() = default;

// The order of these lines does not decide the ids, which follow the ordinal order of the full
// names; the lists are kept sorted within a group so that they are easy to compare with the
// header.
void MetaYalProtocol::NotificationsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, AggregatorMissionsChestsCollected);
  PROTOCOL_MEMBER(visitor, AggregatorMissionsSeasonEnd);
  PROTOCOL_MEMBER(visitor, AsyncPvpArenaBattleCompleted);
  PROTOCOL_MEMBER(visitor, AutoLevelUp);
  PROTOCOL_MEMBER(visitor, CoopBattleRewards);
  PROTOCOL_MEMBER(visitor, FoundersPackNameRequired);
  PROTOCOL_MEMBER(visitor, OfferWallRewards);
  PROTOCOL_MEMBER(visitor, SoftLaunchReward);
  // In ordinal order a name that is a prefix of another comes first, so SoftLaunchReward precedes
  // this one.
  PROTOCOL_MEMBER(visitor, SoftLaunchRewardDidntReceived);
  PROTOCOL_MEMBER(visitor, StartMaintenance);
  PROTOCOL_MEMBER(visitor, StoreItemAutoPurchase);
  PROTOCOL_MEMBER(visitor, TowerMissionCompleted);
  PROTOCOL_MEMBER(visitor, UpdatePlayerData);
}

void MetaYalProtocol::HeroesSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CompleteHeroLevelUp);
  PROTOCOL_MEMBER(visitor, EquipHeroSkin);
  PROTOCOL_MEMBER(visitor, ForceCompleteHeroLevelUp);
  PROTOCOL_MEMBER(visitor, FreeHeroBuildingSlot);
  PROTOCOL_MEMBER(visitor, HeroEquip);
  PROTOCOL_MEMBER(visitor, HeroUnEquip);
  PROTOCOL_MEMBER(visitor, ResetHeroLevels);
  PROTOCOL_MEMBER(visitor, StartHeroGradeUp);
  PROTOCOL_MEMBER(visitor, StartHeroLevelUp);
  PROTOCOL_MEMBER(visitor, UnEquipSkin);
}

// Listing ForceCompleteEquipmentLevelUp needs no special form: its extra Price type was already
// given to it in the group's constructor.
void MetaYalProtocol::EquipmentSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CompleteEquipmentGradeUp);
  PROTOCOL_MEMBER(visitor, CompleteEquipmentLevelUp);
  PROTOCOL_MEMBER(visitor, ConstructEquipment);
  PROTOCOL_MEMBER(visitor, DeconstructEquipment);
  PROTOCOL_MEMBER(visitor, ForceCompleteEquipmentLevelUp);
  PROTOCOL_MEMBER(visitor, StartEquipmentGradeUp);
  PROTOCOL_MEMBER(visitor, StartEquipmentLevelUp);
}

void MetaYalProtocol::BuildingsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CompleteBuildingGradeUp);
  PROTOCOL_MEMBER(visitor, ForceCompleteBuildingGradeUp);
  PROTOCOL_MEMBER(visitor, StartBuildingGradeUp);
}

void MetaYalProtocol::HeroTasksSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CollectRewardFromHeroTask);
  PROTOCOL_MEMBER(visitor, ForceCompleteHeroTask);
  PROTOCOL_MEMBER(visitor, ForceReRollHeroTasks);
  PROTOCOL_MEMBER(visitor, StartExecutingHeroTask);
}

void MetaYalProtocol::StoryMissionsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CollectActReward);
  PROTOCOL_MEMBER(visitor, CompleteStoryMission);
  PROTOCOL_MEMBER(visitor, StartStoryMission);
}

void MetaYalProtocol::DailyMissionsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CompleteDailyMission);
  PROTOCOL_MEMBER(visitor, ForceAddChain);
  PROTOCOL_MEMBER(visitor, StartDailyMission);
}

void MetaYalProtocol::TowerMissionsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CompleteTowerMission);
  PROTOCOL_MEMBER(visitor, ReviveHeroesTower);
  PROTOCOL_MEMBER(visitor, StartTowerMission);
  PROTOCOL_MEMBER(visitor, TakeTowerMissionDailyReward);
  PROTOCOL_MEMBER(visitor, TakeTowerMissionOneTimeReward);
}

void MetaYalProtocol::CraftSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CancelCraftOrder);
  PROTOCOL_MEMBER(visitor, CompleteCraftOrder);
  PROTOCOL_MEMBER(visitor, ForceCompleteCraftOrder);
  PROTOCOL_MEMBER(visitor, StartCraftOrder);
}

// A group of one still contributes its prefix, which makes the full name
// "RewardedVideo.FinishedWatching".
void MetaYalProtocol::RewardedVideoSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, FinishedWatching);
}

void MetaYalProtocol::AsyncPvpArenaSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, AsyncPvpArenaForceGenerateEnemies);
  PROTOCOL_MEMBER(visitor, BuyTicket);
  PROTOCOL_MEMBER(visitor, FinishAsyncPvpArena);
  PROTOCOL_MEMBER(visitor, ForceRerollShopSlots);
  // AggregatorMissions has a member of the same name; the group prefix keeps the two full names
  // apart.
  PROTOCOL_MEMBER(visitor, GetLeaderBoard);
  PROTOCOL_MEMBER(visitor, GetPlayerInfo);
  PROTOCOL_MEMBER(visitor, PurchaseItemInShop);
  PROTOCOL_MEMBER(visitor, ReceiveReshuffleReward);
  PROTOCOL_MEMBER(visitor, SetAsyncPvpArenaSelectedHeroes);
  PROTOCOL_MEMBER(visitor, StartAsyncPvpArenaBattle);
}

void MetaYalProtocol::QuestsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CollectQuestRewards);
  PROTOCOL_MEMBER(visitor, ForceCompleteQuest);
}

// One-way messages and requests are visited alike here; the direction lies in each declaration's
// type, not in this list.
void MetaYalProtocol::GameEventsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, BattlePassCollectReward);
  PROTOCOL_MEMBER(visitor, CollectGameEvent);
  // The spelling is part of the full name "GameEvents.CollectRewads", so it has to stay equal on
  // client and server.
  PROTOCOL_MEMBER(visitor, CollectRewads);
  PROTOCOL_MEMBER(visitor, CompleteCoopBattle);
  PROTOCOL_MEMBER(visitor, CompletedGameEventsUpdate);
  PROTOCOL_MEMBER(visitor, CoopBattleSearchFailed);
  PROTOCOL_MEMBER(visitor, CoopBattleSearchStopped);
  PROTOCOL_MEMBER(visitor, FindCoopBattle);
  PROTOCOL_MEMBER(visitor, HalloweenCompleteMission);
  PROTOCOL_MEMBER(visitor, HalloweenRevive);
  PROTOCOL_MEMBER(visitor, HalloweenStartMission);
  PROTOCOL_MEMBER(visitor, PendingGameEventsUpdate);
  PROTOCOL_MEMBER(visitor, ReviveHero);
  PROTOCOL_MEMBER(visitor, StopCoopBattleSearching);
}

void MetaYalProtocol::RuneSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, ExtractRune);
  PROTOCOL_MEMBER(visitor, FeedRune);
  PROTOCOL_MEMBER(visitor, FuseRunes);
  PROTOCOL_MEMBER(visitor, InsertRune);
}

void MetaYalProtocol::AggregatorMissionsSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CompleteMission);
  PROTOCOL_MEMBER(visitor, GetLeaderBoard);
  PROTOCOL_MEMBER(visitor, StartMission);
}

// CollectReward occurs in this group, in BattlePass and in MailMessages, each time with a
// different request type.
void MetaYalProtocol::RewardBarSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CollectReward);
}

void MetaYalProtocol::BattlePassSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CollectReward);
}

void MetaYalProtocol::MailMessagesSubProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, CollectReward);
  PROTOCOL_MEMBER(visitor, MailMessagesUpdate);
  PROTOCOL_MEMBER(visitor, Read);
}

void MetaYalProtocol::FillModelTypes(NewProtocol::ModelTypeSet& types) {
  types.AddAll(::Network::Core::MetaYalProtocolVersion::FactoryTypes());
  // The qualified name calls the base version directly; an unqualified call would be virtual and
  // come back to this override without end. MetaProtocol here is the base class, not the
  // connection holder in Client::Network.
  MetaProtocol::FillModelTypes(types);
}

void MetaYalProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  // Without this call the declarations inherited from the base would be missing from the visit,
  // and with them their share of the ids.
  MetaProtocol::EnumerateMembers(visitor);
  PROTOCOL_MEMBER(visitor, AcceptOffer);
  PROTOCOL_MEMBER(visitor, BattleFoundRequest);
  PROTOCOL_MEMBER(visitor, BattleRequest);
  PROTOCOL_MEMBER(visitor, Cheat);
  PROTOCOL_MEMBER(visitor, CollectAndOpenContainers);
  PROTOCOL_MEMBER(visitor, CollectMinedResources);
  PROTOCOL_MEMBER(visitor, CollectPack);
  PROTOCOL_MEMBER(visitor, CoopBattle);
  PROTOCOL_MEMBER(visitor, FoundersPackSetName);
  PROTOCOL_MEMBER(visitor, GetPayKarmaCount);
  PROTOCOL_MEMBER(visitor, GetServerTime);
  PROTOCOL_MEMBER(visitor, GetState);
  PROTOCOL_MEMBER(visitor, GetTowerMissionsLeaderBoardInfo);
  PROTOCOL_MEMBER(visitor, ItemsUpdated);
  PROTOCOL_MEMBER(visitor, OpenContainers);
  PROTOCOL_MEMBER(visitor, PurchaseItemInStore);
  PROTOCOL_MEMBER(visitor, RenamePlayer);
  PROTOCOL_MEMBER(visitor, StartMining);
  PROTOCOL_MEMBER(visitor, SteppedContainerOpen);
  PROTOCOL_MEMBER(visitor, StopMining);
  PROTOCOL_MEMBER(visitor, TutorialCompleted);
  PROTOCOL_MEMBER(visitor, UpdatePlayerClientInfo);
  // From here on whole groups are handed over, each as one member. Visit order and id order
  // differ: Heroes is visited before HeroTasks, yet "HeroTasks." sorts before "Heroes." because
  // 'T' (84) is less than 'e' (101).
  PROTOCOL_MEMBER(visitor, Notifications);
  PROTOCOL_MEMBER(visitor, Heroes);
  PROTOCOL_MEMBER(visitor, Equipment);
  PROTOCOL_MEMBER(visitor, Buildings);
  PROTOCOL_MEMBER(visitor, HeroTasks);
  PROTOCOL_MEMBER(visitor, StoryMissions);
  PROTOCOL_MEMBER(visitor, DailyMissions);
  PROTOCOL_MEMBER(visitor, TowerMissions);
  PROTOCOL_MEMBER(visitor, Craft);
  PROTOCOL_MEMBER(visitor, RewardedVideo);
  PROTOCOL_MEMBER(visitor, AsyncPvpArena);
  PROTOCOL_MEMBER(visitor, Quests);
  PROTOCOL_MEMBER(visitor, GameEvents);
  // The prefix comes from this member, not from its class RuneSubProtocol, so a full name reads
  // "Runes.FuseRunes".
  PROTOCOL_MEMBER(visitor, Runes);
  PROTOCOL_MEMBER(visitor, AggregatorMissions);
  PROTOCOL_MEMBER(visitor, RewardBar);
  // Groups and ungrouped names share one sequence: "BattlePass.CollectReward" sorts between
  // BattleFoundRequest and BattleRequest, since 'F' < 'P' < 'R'.
  PROTOCOL_MEMBER(visitor, BattlePass);
  PROTOCOL_MEMBER(visitor, MailMessages);
}

namespace Client::Network {

void RegisterMetaYalProtocolHashList() {
  static std::once_flag once;
  // Concurrent callers wait until the first has finished; if the registration throws, the flag
  // stays unset and the next call tries again. The leading :: inside is needed because a bare
  // Network would name Client::Network here.
  std::call_once(once, [] {
    using ::Network::Core::MetaYalProtocolVersion;
    NewProtocol::HashLists::Register(
        NewProtocol::HashLists::Describe<MetaYalProtocol, MetaYalProtocolVersion>("MetaYalProtocol"));
  });
}

}  // namespace Client::Network
