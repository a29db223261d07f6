// The meta declaration set: every declaration under its name, kind and
// models, its id by the ordinal order of the names, the factory models it
// adds, and the protocol hash the checked-in list was written with.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/app/network/MetaYalProtocol.h"
#include "core/TypeName.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "net/protocol/HashLists.h"
#include "serializer/naming/ModelNames.h"

namespace {

using Network::Core::MetaYalProtocolVersion;

// The fields are filled by position in Table(), so their order is part of the row format. All four
// are plain string pointers. Swapping two of them still compiles and shows up as a failed
// comparison in the first test.
struct DeclarationRow {
  // The full name, group prefix included where there is one: "Craft.StartCraftOrder" has a group,
  // "AcceptOffer" has none. It is also the sort key that decides where the row stands.
  const char* Name;
  // The class name without template arguments, spelled as KindOf returns it. The factory model
  // test reads this field too, to decide which declarations must add ItemsDropData.
  const char* Kind;
  // The request or message model, spelled as ShortName returns it: no namespace, and a dot between
  // an outer class and the class nested in it.
  const char* Model;
  // Empty for a message.
  const char* Reply;
};

// The whole set, in the ordinal order of the names: a row's index is the id.
const std::vector<DeclarationRow>& Table() {
  // Built on the first call and shared by later ones, which is why a reference can be returned. A
  // new row has to go in at its sorted place, because it moves the id of each row after it. A name
  // sorting between "DailyMissions.StartDailyMission" (32) and "Disconnect" (33) would make
  // Disconnect 34. The literal counts and ids in the tests below then have to change with the
  // table.
  static const std::vector<DeclarationRow> rows = {
      {"AcceptOffer", "RRDecl", "OfferAcceptRequest", "EmptyResponse"},
      {"AggregatorMissions.CompleteMission", "RRDecl", "CompleteAggregatorMissionRequest", "CompleteAggregatorMissionRequest.Response"},
      {"AggregatorMissions.GetLeaderBoard", "RRDecl", "AggregatorMissionsGetLeaderBoardRequest", "AggregatorMissionsGetLeaderBoardRequest.Response"},
      {"AggregatorMissions.StartMission", "RRDecl", "StartAggregatorMissionRequest", "EmptyResponse"},
      {"AsyncPvpArena.AsyncPvpArenaForceGenerateEnemies", "RRDecl", "ForceGenerateEnemiesRequest", "EmptyResponse"},
      {"AsyncPvpArena.BuyTicket", "RRDecl", "EmptyRequest", "EmptyResponse"},
      {"AsyncPvpArena.FinishAsyncPvpArena", "RRDecl", "FinishAsyncPvpArenaBattleRequest", "FinishAsyncPvpArenaBattleRequest.Response"},
      {"AsyncPvpArena.ForceRerollShopSlots", "RRDecl", "ForceRerollShopSlotsRequest", "EmptyResponse"},
      {"AsyncPvpArena.GetLeaderBoard", "RRDecl", "EmptyRequest", "GetLeaderBoardResponse"},
      {"AsyncPvpArena.GetPlayerInfo", "RRDecl", "GetPlayerInfoRequest", "GetPlayerInfoRequest.Response"},
      {"AsyncPvpArena.PurchaseItemInShop", "ItemWithCountRRDecl", "PurchaseItemInShopRequest", "ItemsDropData"},
      {"AsyncPvpArena.ReceiveReshuffleReward", "RRDecl", "EmptyRequest", "ReceiveReshuffleRewardResponse"},
      {"AsyncPvpArena.SetAsyncPvpArenaSelectedHeroes", "RRDecl", "SetSelectedHeroesRequest", "EmptyResponse"},
      {"AsyncPvpArena.StartAsyncPvpArenaBattle", "RRDecl", "StartAsyncPvpArenaBattleRequest", "StartAsyncPvpArenaBattleRequest.Response"},
      {"BattleFoundRequest", "S2CMessageDecl", "BattleFoundRequest", ""},
      {"BattlePass.CollectReward", "RRDecl", "BattlePassCollectRewardRequest", "BattlePassCollectRewardRequest.Response"},
      {"BattleRequest", "C2SMessageDecl", "FindBattleRequest", ""},
      {"Buildings.CompleteBuildingGradeUp", "ItemWithCountRRDecl", "CompleteBuildingGradeUpRequest", "ItemsDropData"},
      {"Buildings.ForceCompleteBuildingGradeUp", "ItemWithCountRRDecl", "ForceCompleteBuildingGradeUpRequest", "ForceCompleteBuildingGradeUpRequest.Response"},
      {"Buildings.StartBuildingGradeUp", "ItemWithCountRRDecl", "StartBuildingGradeUpRequest", "StartBuildingGradeUpRequest.Response"},
      {"Cheat", "RRDecl", "CheatData", "EmptyResponse"},
      {"CloseConnection", "S2CMessageDecl", "CloseConnection", ""},
      {"CollectAndOpenContainers", "ItemWithCountRRDecl", "CollectAndOpenRequest", "ItemsDropData"},
      {"CollectMinedResources", "RRDecl", "CollectMinedResourcesRequest", "ItemsDropData"},
      {"CollectPack", "ItemWithCountRRDecl", "CollectPackRequest", "ItemsDropData"},
      {"CoopBattle", "RRDecl", "CoopBattleRequest", "CoopBattleRequest.Response"},
      {"Craft.CancelCraftOrder", "RRDecl", "CancelCraftOrderRequest", "CancelCraftOrderRequest.Response"},
      {"Craft.CompleteCraftOrder", "ItemWithCountRRDecl", "CompleteCraftOrderRequest", "ItemsDropData"},
      {"Craft.ForceCompleteCraftOrder", "ItemWithCountRRDecl", "ForceCompleteCraftOrderRequest", "ForceCompleteCraftOrderRequest.Response"},
      {"Craft.StartCraftOrder", "RRDecl", "StartCraftOrderRequest", "EmptyResponse"},
      {"DailyMissions.CompleteDailyMission", "ItemWithCountRRDecl", "CompleteDailyMissionRequest", "CompleteDailyMissionRequest.Response"},
      {"DailyMissions.ForceAddChain", "RRDecl", "EmptyRequest", "EmptyResponse"},
      {"DailyMissions.StartDailyMission", "RRDecl", "StartDailyMissionRequest", "StartDailyMissionRequest.Response"},
      {"Disconnect", "C2SMessageDecl", "DisconnectMessage", ""},
      {"Equipment.CompleteEquipmentGradeUp", "ItemWithCountRRDecl", "CompleteEquipmentGradeUpRequest", "ItemsDropData"},
      {"Equipment.CompleteEquipmentLevelUp", "ItemWithCountRRDecl", "CompleteEquipmentLevelUpRequest", "ItemsDropData"},
      {"Equipment.ConstructEquipment", "ItemWithCountRRDecl", "ConstructEquipmentRequest", "ConstructEquipmentRequest.Response"},
      {"Equipment.DeconstructEquipment", "ItemWithCountRRDecl", "EquipmentDeconstructRequest", "ItemsDropData"},
      {"Equipment.ForceCompleteEquipmentLevelUp", "ItemWithCountRRDecl", "ForceCompleteEquipmentLevelUpRequest", "ForceCompleteEquipmentLevelUpRequest.Response"},
      {"Equipment.StartEquipmentGradeUp", "ItemWithCountRRDecl", "StartEquipmentGradeUpRequest", "StartEquipmentGradeUpRequest.Response"},
      {"Equipment.StartEquipmentLevelUp", "ItemWithCountRRDecl", "StartEquipmentLevelUpRequest", "StartEquipmentLevelUpRequest.Response"},
      {"FoundersPackSetName", "RRDecl", "FoundersPackSetNameRequest", "EmptyResponse"},
      {"GameEvents.BattlePassCollectReward", "RRDecl", "BattlePassGameEventCollectRewardRequest", "BattlePassGameEventCollectRewardRequest.Response"},
      {"GameEvents.CollectGameEvent", "ItemWithCountRRDecl", "CollectGameEventRequest", "ItemsDropData"},
      {"GameEvents.CollectRewads", "ItemWithCountRRDecl", "CollectCoopRewardsRequest", "CollectCoopRewardsRequest.Response"},
      {"GameEvents.CompleteCoopBattle", "RRDecl", "CompleteCoopBattleRequest", "CompleteCoopBattleRequest.Response"},
      {"GameEvents.CompletedGameEventsUpdate", "S2CMessageDecl", "CompletedGameEvents", ""},
      {"GameEvents.CoopBattleSearchFailed", "S2CMessageDecl", "CoopBattleSearchFailedRequest", ""},
      {"GameEvents.CoopBattleSearchStopped", "S2CMessageDecl", "CoopBattleSearchStoppedRequest", ""},
      {"GameEvents.FindCoopBattle", "RRDecl", "FindCoopBattleRequest", "FindCoopBattleRequest.Response"},
      {"GameEvents.HalloweenCompleteMission", "RRDecl", "HalloweenCompleteMissionRequest", "HalloweenCompleteMissionRequest.Response"},
      {"GameEvents.HalloweenRevive", "RRDecl", "HalloweenGameEventReviveRequest", "HalloweenGameEventReviveRequest.Response"},
      {"GameEvents.HalloweenStartMission", "RRDecl", "HalloweenStartMissionRequest", "EmptyResponse"},
      {"GameEvents.PendingGameEventsUpdate", "S2CMessageDecl", "PendingGameEvents", ""},
      {"GameEvents.ReviveHero", "RRDecl", "ReviveHeroRequest", "ReviveHeroRequest.Response"},
      {"GameEvents.StopCoopBattleSearching", "RRDecl", "StopCoopBattleSearchingRequest", "EmptyResponse"},
      {"GetPayKarmaCount", "RRDecl", "EmptyRequest", "ObjectValueInt"},
      {"GetServerTime", "RRDecl", "ServerTimeRequest", "ObjectValueLong"},
      {"GetState", "RRDecl", "EmptyRequest", "CheatPlayerState"},
      {"GetTowerMissionsLeaderBoardInfo", "RRDecl", "GetTowerLeaderBoardInfoRequest", "GetTowerLeaderBoardInfoRequest.Response"},
      {"HeroTasks.CollectRewardFromHeroTask", "ItemWithCountRRDecl", "CollectRewardFromHeroTaskRequest", "ItemsDropData"},
      {"HeroTasks.ForceCompleteHeroTask", "ItemWithCountRRDecl", "ForceCompleteHeroTaskRequest", "ForceCompleteHeroTaskRequest.ForceCompleteHeroTaskResponse"},
      {"HeroTasks.ForceReRollHeroTasks", "ItemWithCountRRDecl", "ForceReRollHeroTasksRequest", "EmptyResponse"},
      {"HeroTasks.StartExecutingHeroTask", "RRDecl", "StartExecutingHeroTaskRequest", "EmptyResponse"},
      {"Heroes.CompleteHeroLevelUp", "RRDecl", "CompleteHeroLevelUpRequest", "ItemsDropData"},
      {"Heroes.EquipHeroSkin", "RRDecl", "EquipHeroSkinRequest", "EmptyResponse"},
      {"Heroes.ForceCompleteHeroLevelUp", "ItemWithCountRRDecl", "ForceCompleteHeroLevelUpRequest", "ForceCompleteHeroLevelUpRequest.Response"},
      {"Heroes.FreeHeroBuildingSlot", "RRDecl", "FreeHeroBuildingSlotRequest", "Response<FreeHeroBuildingSlotRequest.ResulCode>"},
      {"Heroes.HeroEquip", "RRDecl", "HeroEquipEquipmentRequest", "Response<HeroEquipEquipmentRequest.ResultCode>"},
      {"Heroes.HeroUnEquip", "RRDecl", "HeroUnEquipEquipmentRequest", "EmptyResponse"},
      {"Heroes.ResetHeroLevels", "ItemWithCountRRDecl", "ResetHeroLevelRequest", "ItemsDropData"},
      {"Heroes.StartHeroGradeUp", "ItemWithCountRRDecl", "StartHeroGradeUpRequest", "StartHeroGradeUpRequest.Response"},
      {"Heroes.StartHeroLevelUp", "ItemWithCountRRDecl", "StartHeroLevelUpRequest", "StartHeroLevelUpRequest.Response"},
      {"Heroes.UnEquipSkin", "RRDecl", "UnEquipSkinRequest", "EmptyResponse"},
      {"ItemsUpdated", "ItemsUpdateS2CMessageDecl", "ItemsUpdate", ""},
      {"MailMessages.CollectReward", "RRDecl", "MailMessageCollectRewardRequest", "ItemsDropData"},
      {"MailMessages.MailMessagesUpdate", "S2CMessageDecl", "MailMessagesUpdates", ""},
      {"MailMessages.Read", "RRDecl", "MailMessageReadRequest", "EmptyResponse"},
      {"Notifications.AggregatorMissionsChestsCollected", "S2CMessageDecl", "ItemsDropData", ""},
      {"Notifications.AggregatorMissionsSeasonEnd", "S2CMessageDecl", "AggregatorMissionsSeasonEndNotification", ""},
      {"Notifications.AsyncPvpArenaBattleCompleted", "S2CMessageDecl", "ItemsDropData", ""},
      {"Notifications.AutoLevelUp", "S2CMessageDecl", "AutoLevelUpNotification", ""},
      {"Notifications.CoopBattleRewards", "S2CMessageDecl", "CoopBattleRewardsNotification", ""},
      {"Notifications.FoundersPackNameRequired", "S2CMessageDecl", "EmptyRequest", ""},
      {"Notifications.OfferWallRewards", "S2CMessageDecl", "OfferWallRewardsNotification", ""},
      {"Notifications.SoftLaunchReward", "S2CMessageDecl", "ItemsDropData", ""},
      {"Notifications.SoftLaunchRewardDidntReceived", "S2CMessageDecl", "EmptyRequest", ""},
      {"Notifications.StartMaintenance", "S2CMessageDecl", "StartMaintenanceRequest", ""},
      {"Notifications.StoreItemAutoPurchase", "S2CMessageDecl", "ItemsDropData", ""},
      {"Notifications.TowerMissionCompleted", "S2CMessageDecl", "ItemsDropData", ""},
      {"Notifications.UpdatePlayerData", "S2CMessageDecl", "PlayerDataClient", ""},
      {"OnEnterPlayer", "S2CMessageDecl", "EnterPlayerEvent", ""},
      {"OpenContainers", "ItemWithCountRRDecl", "OpenContainersRequest", "ItemsDropData"},
      {"PurchaseItemInStore", "ItemWithCountRRDecl", "PurchaseItemInStoreRequest", "ItemsDropData"},
      {"Quests.CollectQuestRewards", "ItemWithCountRRDecl", "CollectQuestRewardsRequest", "CollectQuestRewardsRequest.Response"},
      {"Quests.ForceCompleteQuest", "ItemWithCountRRDecl", "ForceCompleteQuestRequest", "ForceCompleteQuestRequest.Response"},
      {"RenamePlayer", "RRDecl", "RenamePlayerRequest", "RenamePlayerRequest.Response"},
      {"RewardBar.CollectReward", "RRDecl", "RewardBarCollectRewardRequest", "RewardBarCollectRewardRequest.Response"},
      {"RewardedVideo.FinishedWatching", "ItemWithCountRRDecl", "FinishedWatchingRewardedVideoRequest", "FinishedWatchingRewardedVideoRequest.Response"},
      {"Runes.ExtractRune", "RRDecl", "ExtractRuneRequest", "EmptyResponse"},
      {"Runes.FeedRune", "RRDecl", "FeedRuneLevelFeedRequest", "EmptyResponse"},
      {"Runes.FuseRunes", "RRDecl", "FuseRunesRequest", "FuseRunesRequest.Response"},
      {"Runes.InsertRune", "RRDecl", "InsertRuneRequest", "EmptyResponse"},
      {"StartMining", "RRDecl", "StartMiningRequest", "EmptyResponse"},
      {"SteppedContainerOpen", "RRDecl", "SteppedContainerOpenRequest", "ItemsDropData"},
      {"StopMining", "RRDecl", "StopMiningRequest", "EmptyResponse"},
      {"StoryMissions.CollectActReward", "ItemWithCountRRDecl", "CollectActRewardRequest", "CollectActRewardRequest.Response"},
      {"StoryMissions.CompleteStoryMission", "ItemWithCountRRDecl", "CompleteStoryMissionRequest", "CompleteStoryMissionRequest.Response"},
      {"StoryMissions.StartStoryMission", "RRDecl", "StartStoryMissionRequest", "StartMissionResponse"},
      {"TowerMissions.CompleteTowerMission", "ItemWithCountRRDecl", "CompleteTowerMissionRequest", "CompleteTowerMissionRequest.Response"},
      {"TowerMissions.ReviveHeroesTower", "RRDecl", "ReviveHeroesTowerMissionsRequest", "ReviveHeroesTowerMissionsRequest.Response"},
      {"TowerMissions.StartTowerMission", "RRDecl", "StartTowerMissionRequest", "StartMissionResponse"},
      {"TowerMissions.TakeTowerMissionDailyReward", "ItemWithCountRRDecl", "TakeTowerMissionDailyRewardRequest", "ItemsDropData"},
      {"TowerMissions.TakeTowerMissionOneTimeReward", "ItemWithCountRRDecl", "TakeTowerMissionOneTimeRewardRequest", "ItemsDropData"},
      {"TutorialCompleted", "C2SMessageDecl", "CompletedTutorialStageRequest", ""},
      {"UpdatePlayerClientInfo", "C2SMessageDecl", "UpdatePlayerClientInfoRequest", ""},
  };
  return rows;
}

// The class a declaration object is of, as the tables name it.
std::string KindOf(NewProtocol::IDeclaration& declaration) {
  // typeid on a reference to a polymorphic object gives the class of the object itself, not
  // IDeclaration. That is what lets one list of base pointers be told apart by kind.
  const std::string name = Shared::TypeNameOf(typeid(declaration));
  // The cut at the first '<' drops the template arguments, so a name such as "RRDecl<A, B>"
  // becomes "RRDecl". For a class that is no template, find returns npos and substr then keeps the
  // whole name.
  return name.substr(0, name.find('<'));
}

// A printed model name as the tables write it: the class path after the
// namespace, nested classes joined by dots; the generic answer by its
// argument.
std::string ShortName(const Serializer::TypeHandle& type) {
  // The lookup goes by the type index, so the text comes from the serializer's model names and not
  // from the C++ spelling of the class.
  const std::string full = Serializer::ModelNames::NameOf(type.Index());
  // The generic answer has one printed name for all its closed forms.
  using FreeSlot = Shared::ArvMeta::Items::FreeHeroBuildingSlotRequest;
  // The closed form is recognised by its C++ type, since the printed text cannot tell two result
  // codes apart. The returned string must equal the Reply of the "Heroes.FreeHeroBuildingSlot" row
  // letter for letter, "ResulCode" included. Another closed form of Response used by a declaration
  // would need a branch of its own here.
  if (type.Index() == typeid(Shared::ArvMeta::Response<FreeSlot::ResulCode>)) {
    return "Response<FreeHeroBuildingSlotRequest.ResulCode>";
  }
  // The same treatment for the reply of "Heroes.HeroEquip". This enum is spelled "ResultCode",
  // unlike the one above, and the row in the table follows that spelling.
  if (type.Index() == typeid(Shared::ArvMeta::Response<Shared::ArvMeta::Items::HeroEquipEquipmentRequest::ResultCode>)) {
    return "Response<HeroEquipEquipmentRequest.ResultCode>";
  }
  // Cuts at the last dot, which ends the namespace. A name without a dot stays whole, because
  // rfind gives npos and npos + 1 wraps to 0.
  std::string tail = full.substr(full.rfind('.') + 1);
  // The nesting signs become dots only after the namespace is cut. "X.CoopBattleRequest+Response"
  // is first cut to "CoopBattleRequest+Response" and then becomes "CoopBattleRequest.Response". In
  // the other order the last dot would be the nesting one, and just "Response" would be left,
  // which fits no row.
  std::replace(tail.begin(), tail.end(), '+', '.');
  return tail;
}

// Walks the protocol's list and the table side by side, so the position in the list is itself the
// id under test. If one declaration is out of place, the rows after it fail as well; the first
// failing id is the one to look at.
TEST(MetaYalProtocol, EveryDeclarationHasItsNameIdKindAndModels) {
  MetaYalProtocol protocol;
  const std::vector<NewProtocol::IDeclaration*>& declarations = protocol.Declarations();
  // Both counts are ASSERTs because the loop indexes the table with positions from the protocol's
  // list. A mismatch ends the test here, before Table()[id] could run past the end. A declaration
  // added to the set needs a new row and a new number in both lines.
  ASSERT_EQ(declarations.size(), 116u);
  ASSERT_EQ(Table().size(), 116u);
  for (size_t id = 0; id < declarations.size(); ++id) {
    const DeclarationRow& row = Table()[id];
    NewProtocol::IDeclaration& declaration = *declarations[id];
    // Puts the declaration's name into the message of each expectation that fails in this pass of
    // the loop. The checks on kind and models print no id themselves.
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(declaration.Name(), row.Name) << "id " << id;
    EXPECT_EQ(KindOf(declaration), row.Kind);
    // A fresh set for each declaration, so models of an earlier one cannot leak into the
    // comparison.
    NewProtocol::ModelTypeSet models;
    declaration.FillNonFactoryModels(models);
    std::vector<std::string> names;
    // The order given by Types() is kept, and the vectors are compared element by element. The
    // request therefore has to be filled in before the reply.
    for (const Serializer::TypeHandle& type : models.Types()) names.push_back(ShortName(type));
    std::vector<std::string> expected{row.Model};
    // A reply is expected as the second entry: "AcceptOffer" must list OfferAcceptRequest and then
    // EmptyResponse.
    if (row.Reply[0] != '\0') expected.emplace_back(row.Reply);
    // A request and reply of one model are listed once.
    if (expected.size() == 2 && expected[0] == expected[1]) expected.pop_back();
    // Compares the complete lists, so an extra model fails just as a missing one does. Being an
    // EXPECT, it lets the loop go on and report the remaining rows too.
    EXPECT_EQ(names, expected);
  }
}

// Checks the order without using the table, through fixed ids and pairs of neighbours. A table and
// a protocol that were both sorted by the same wrong rule would agree with each other in the first
// test but fail here.
TEST(MetaYalProtocol, IdsFollowTheOrdinalOrderOfTheNames) {
  MetaYalProtocol protocol;
  std::map<std::string, size_t> ids;
  const auto& declarations = protocol.Declarations();
  // The map is keyed by name, so a second declaration of the same name overwrites the first entry
  // and leaves the map one short.
  for (size_t i = 0; i < declarations.size(); ++i) ids[declarations[i]->Name()] = i;
  // The size has to be taken before the lookups below, because operator[] on a map inserts an
  // absent name with the value 0 and so makes the map larger.
  ASSERT_EQ(ids.size(), 116u) << "two declarations share a name";
  EXPECT_EQ(ids["AcceptOffer"], 0u);
  // A fixed point in the middle of the list. Together with the first and the last id it shows
  // whether a declaration was added or lost before or after this place.
  EXPECT_EQ(ids["Disconnect"], 33u);
  EXPECT_EQ(ids["UpdatePlayerClientInfo"], 115u);
  // Disconnect between the daily missions and the equipment; OnEnterPlayer
  // after every notification and before OpenContainers.
  EXPECT_EQ(ids["DailyMissions.StartDailyMission"] + 1, ids["Disconnect"]);
  // With the neighbour check above this pins three ids in a row: 32, 33 and 34. A name without a
  // group is sorted among the grouped ones by its letters and not set apart from them.
  EXPECT_EQ(ids["Disconnect"] + 1, ids["Equipment.CompleteEquipmentGradeUp"]);
  // The last notification has id 90, OnEnterPlayer 91 and OpenContainers 92. "No" sorts before
  // "On", and "On" before "Op".
  EXPECT_EQ(ids["Notifications.UpdatePlayerData"] + 1, ids["OnEnterPlayer"]);
  EXPECT_EQ(ids["OnEnterPlayer"] + 1, ids["OpenContainers"]);
  // One field name in several groups: distinct declarations.
  EXPECT_NE(ids["AggregatorMissions.GetLeaderBoard"], ids["AsyncPvpArena.GetLeaderBoard"]);
  // A set drops equal values, so a size of 3 proves that the three ids differ. In the present
  // order they are 15, 75 and 97.
  const std::set<size_t> collects{ids["BattlePass.CollectReward"], ids["MailMessages.CollectReward"],
                                  ids["RewardBar.CollectReward"]};
  EXPECT_EQ(collects.size(), 3u);
  // Upper case before lower case, the dot before letters.
  EXPECT_LT(ids["GetTowerMissionsLeaderBoardInfo"], ids["Heroes.CompleteHeroLevelUp"]);
  // The two names first differ after "Hero", where 'T' meets 'e'. Ordinal order compares character
  // codes and puts 'T' first, giving ids 63 and 64. A comparison that ignores case would put
  // "Heroes" before "HeroTasks" and swap the groups.
  EXPECT_LT(ids["HeroTasks.StartExecutingHeroTask"], ids["Heroes.CompleteHeroLevelUp"]);
}

// Factory models are collected separately from the request and reply models checked in the first
// test. This test first looks at what single declarations contribute and then at the merged list
// of the whole protocol.
TEST(MetaYalProtocol, DropDeclarationsAndTheForceCompletesAddTheirFactoryModels) {
  MetaYalProtocol protocol;
  const Serializer::TypeHandle drop = Serializer::TypeHandle::Of<Shared::ArvMeta::ItemsDropData>();
  const Serializer::TypeHandle price = Serializer::TypeHandle::Of<Shared::CommonData::Yal::Price>();
  for (size_t id = 0; id < protocol.Declarations().size(); ++id) {
    NewProtocol::IDeclaration& declaration = *protocol.Declarations()[id];
    SCOPED_TRACE(declaration.Name());
    NewProtocol::ModelTypeSet factory;
    declaration.FillFactoryModels(factory);
    // The kind decides, not the reply. "CollectMinedResources" answers with ItemsDropData but is
    // an RRDecl, so it must not add it as a factory model. "Buildings.StartBuildingGradeUp"
    // answers with its own Response and still must.
    const bool withDrop = std::string(Table()[id].Kind) == "ItemWithCountRRDecl";
    // Comparing two booleans checks both directions: the model is there where it is expected and
    // absent elsewhere.
    EXPECT_EQ(factory.Contains(drop.Index()), withDrop);
    // Just these two names add Price. Other force completes, such as
    // "Craft.ForceCompleteCraftOrder", must not, so the list goes by name and cannot be derived
    // from the kind.
    const bool withPrice = declaration.Name() == "Equipment.ForceCompleteEquipmentLevelUp" ||
                           declaration.Name() == "Buildings.ForceCompleteBuildingGradeUp";
    EXPECT_EQ(factory.Contains(price.Index()), withPrice);
  }
  // The whole factory list is the version record's set, index by position.
  const NewProtocol::ProtocolInfoPtr info = protocol.GetInfo(MetaYalProtocolVersion::TypeHashes());
  // The expected order comes from the version record. The position in this list is the index of a
  // factory model, so a list with the same members in another order is a failure too.
  const std::vector<Serializer::TypeHandle> sorted = MetaYalProtocolVersion::SortedFactoryTypes();
  // Stops the test on a length mismatch, since the loop below reads both lists with one index.
  ASSERT_EQ(info->FactoryModels.size(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(info->FactoryModels[i].Index(), sorted[i].Index()) << i;
  }
}

// Ties three things together: the declaration set, the model hashes of the version record and the
// checked-in list. A changed declaration or model shows up here until the list is written again.
TEST(MetaYalProtocol, TheCheckedInHashListAndProtocolHashMatchTheModels) {
  // The protocol hash written into the list is the one the declaration set
  // gives over the list's model hashes.
  const std::string hash = NewProtocol::Protocol::GetProtocolHash<MetaYalProtocol>(MetaYalProtocolVersion::TypeHashes());
  EXPECT_EQ(hash.size(), 32u);
  // The left side is computed now from the declarations, the right side is the stored constant.
  // They part as soon as an input of the hash changes without the constant being renewed.
  EXPECT_EQ(hash, MetaYalProtocolVersion::PROTOCOL_HASH);
  // Both registrations come before the walk over HashLists::All(), which has to contain the
  // MetaYalProtocol entry by then.
  Network::Core::RegisterMetaHashLists();
  Client::Network::RegisterMetaYalProtocolHashList();
  // Without this flag the test would pass when no entry has the right name, because the loop body
  // would skip them all and check nothing.
  bool found = false;
  for (const NewProtocol::HashListDescriptor& list : NewProtocol::HashLists::All()) {
    if (list.Protocol != "MetaYalProtocol") continue;
    found = true;
    EXPECT_TRUE(static_cast<bool>(list.Info)) << "the list is checked with its protocol class";
    std::string text;
    // The drift lines are joined into one text, so a failure prints all the differences at once
    // together with the command that rewrites the list. No lines means the list and the models
    // agree.
    for (const std::string& line : NewProtocol::HashLists::Drift(list)) text += line + "\n";
    EXPECT_TRUE(text.empty()) << "run model_hashes --write MetaYalProtocol:\n" << text;
  }
  EXPECT_TRUE(found);
}

}  // namespace
