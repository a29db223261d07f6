// The event models (game events, co-op, Halloween, battle pass, quest
// lists and the reward bar) and the mission models (daily, story, tower,
// aggregator, arena, battle search): bytes worked out by hand from the wire
// order, round trips of the rest, the references OnUpdate derives with its
// sorts, the failures of server data that does not fit, and text forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/StoryTowerModels.h"
#include "core/tests/AllocationProbe.h"
#include "meta/tests/MetaModelsTestSupport.h"
#include "meta/tests/MetaModelsWireSupport.h"
#include "testing/LogCapture.h"

using namespace MetaTest;

namespace {

using namespace Shared::Meta::Common;
using Meta::Common::Yal::Quests::QuestsListItemClient;
using Shared::ArvMeta::HeroSlotClient;
using Shared::ArvMeta::ItemsDropData;
using Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;
using Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero;
using Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient;
using Shared::ArvMeta::DailyMissions::DailyMissionsChainClient;
using namespace Shared::ArvMeta::Items;
using Shared::Meta::Common::BattlePass::BattlePassGameEventClientItem;

ItemID Id(int32_t v) { return ItemID(v); }


// Item id 1000 is 0x3E8, so its 32 bits go out low byte first as E8 03 00 00, and description id 8
// follows as 16 bits. The block stands at the end of the items' expected bytes because an item
// writes the fields of its own class before those of its base.
constexpr const char* BLOCK = "E8 03 00 00 08 00";
// Grade 1, no upgrade, no speed-up, state 0, then the item block.
constexpr const char* BUILDING = "01 00 00 00 00 00 00 00 E8 03 00 00 08 00";

// Gives an item the id and description that BLOCK spells out, and a building also the grade that
// BUILDING starts with, so a case only has to set the fields it is about. If the numbers here
// change, both constants have to change with them. The pointer is taken over and handed back.
template <class T>
std::unique_ptr<T> Placed(std::unique_ptr<T> item) {
  item->ItemId = Id(1000);
  item->DescId = 8;
  // With if constexpr the call is not compiled for a T that is no BuildingItem, so the helper also
  // accepts plain items without a SetGrade method.
  if constexpr (std::is_base_of_v<BuildingItem, T>) item->SetGrade(1);
  return item;
}

// Sets the three leading fields and the first of the eight trailing bytes, leaving the other seven
// zero. That is enough for sort tests that let GUIDs differ in one chosen field; a GUID that
// differs in its last byte has to be written out in full.
Serializer::Guid GuidOf(uint32_t a, uint16_t b, uint16_t c, uint8_t first) {
  return Serializer::Guid(a, b, c, {first, 0, 0, 0, 0, 0, 0, 0});
}

// Each case is a name, a factory and the expected bytes in hex. The bytes follow a few rules:
// numbers are little-endian; a list starts with its count plus one, so 00 is a null list and 01 an
// empty one; a string has the same prefix and 16-bit characters, "ab" being 03 61 00 62 00; an
// optional value has a 00 or 01 flag in front; a missing nested model is FF FF.
std::vector<WireCase> WireCases() {
  // The two plain events share one layout: the flag passed to the constructor, the number 5 as 32
  // bits, then the optional end. Without an end the last part is a lone 00, with an end of 9 it is
  // 01 09 00 00 00, and the item block follows directly in both.
  return {
      {"quest event without end", [] { return std::make_unique<QuestGameEventClientItem>(Id(1000), 8, false, 5, std::nullopt); },
       Fields({"00", "05 00 00 00", "00", BLOCK})},
      {"store event ending at 9", [] { return std::make_unique<StoreGameEventClientItem>(Id(1000), 8, true, 5, 9); },
       Fields({"01", "05 00 00 00", "01 09 00 00 00", BLOCK})},
      {"pending event on requirements",
       [] {
         // The type takes one byte, Requirements being 1, the description 16 bits (07 00) and the
         // start time 32 bits (100 is 0x64).
         auto pending = std::make_unique<PendingGameEvent>();
         pending->Type = PendingGameEventType::Requirements;
         pending->DescId = 7;
         pending->StartTime = 100;
         return pending;
       },
       "01 07 00 64 00 00 00"},
      {"collect game event", [] { return std::make_unique<CollectGameEventRequest>(Shared::ID<CompletedGameEvent>(9)); },
       "09 00 00 00"},
      {"co-op event: rewards, search, no price, one map, then the event block",
       [] {
         // Traced: 02 04 00 is a list of one 16-bit reward, 4; 01 is the search flag; FF FF is the
         // null price. The map list is 02 for one map, 03 00 for its id, 02 for Scheduled, then 01
         // 32 00 00 00 for a date of 50. The base event's flag, its number 2 and the missing end
         // close the list before the item block.
         return std::make_unique<CoopGameEventClientItem>(
             Id(1000), 8, true, 2, std::nullopt, std::vector<int16_t>{4}, true, nullptr,
             std::vector<CoopGameEventClientItem::Map>{{3, CoopGameEventClientItem::Map::MapState::Scheduled, 50}});
       },
       Fields({"02 04 00", "01", "FF FF", "02 03 00 02 01 32 00 00 00", "01 02 00 00 00 00", BLOCK})},
      {"find co-op battle for event 5 and hero 8: the hero first",
       [] { return std::make_unique<FindCoopBattleRequest>(Id(5), Id(8)); }, "08 00 00 00 05 00 00 00"},
      {"completed co-op battle answer: the code before the drop",
       [] {
         // NotEnabled is 2 in a single byte, and the drop that was never set is FF FF. A reader
         // that took the drop first would read the code as part of a type index.
         auto answer = std::make_unique<CompleteCoopBattleRequest::Response>();
         answer->ResultCode = CompleteCoopBattleResultCode::NotEnabled;
         return answer;
       },
       "02 FF FF"},
      {"co-op battle report without frags",
       [] {
         // 80 percent is 0x50 and 60 is 0x3C, each in 32 bits. The closing 01 01 is the untouched
         // frag map: it writes two lists, hero ids and their kills, and both are empty rather than
         // null.
         auto report = std::make_unique<CompleteCoopBattleRequest>();
         report->Success = true;
         report->DamagePercent = 80;
         report->Duration = 60;
         return report;
       },
       "01 50 00 00 00 3C 00 00 00 01 01"},
      {"co-op battle server answer: node and addresses, then the result",
       [] {
         // The name "n" is 02 6E 00. The addresses are a list inside which the strings keep their
         // own prefix: 02 for one entry, then 04 for the three characters of "tcp". NoServers, 1,
         // comes last, so both strings have to be read before the result is known.
         auto answer = std::make_unique<CoopBattleRequest::Response>();
         answer->NodeName = "n";
         answer->RemoteClientTransport = {"tcp"};
         answer->Result = CoopBattleRequest::ResultCode::NoServers;
         return answer;
       },
       "02 6E 00 02 04 74 00 63 00 70 00 01"},
      {"co-op rewards collect", [] { return std::make_unique<CollectCoopRewardsRequest>(3, Id(5)); }, "03 00 05 00 00 00"},
      {"Halloween event without pending restores: three false flags after the maps",
       [] { return std::make_unique<HalloweenGameEventClientItem>(Id(1000), 8, true, 10, std::nullopt); },
       Fields({"01", "00", "00", "00", "01 0A 00 00 00 00", BLOCK})},
      {"Halloween start: event, day and mission before the hero",
       [] { return std::make_unique<HalloweenStartMissionRequest>(Id(1), Id(2), 3, 4); },
       "01 00 00 00 03 00 00 00 04 00 00 00 02 00 00 00"},
      {"Halloween completed mission answer: the code before the drop",
       [] {
         // EventNotFound is 2 here, while NotStarted in the same enumeration is 1, as a later
         // Halloween case shows.
         auto answer = std::make_unique<HalloweenCompleteMissionRequest::Response>();
         answer->ResultCode = CompleteHalloweenMissionResultCode::EventNotFound;
         return answer;
       },
       "02 FF FF"},
      {"battle pass event: a null list apart from an empty one",
       [] {
         // The first list is passed as nullopt and writes 00, the second is an empty vector and
         // writes 01. The lists come before the event's own flag, number and end, which are the
         // six zero bytes. Reading both lists back as empty would lose the difference.
         return std::make_unique<BattlePassGameEventClientItem>(Id(1000), 8, false, 0, std::nullopt, std::nullopt,
                                                                std::vector<int32_t>{});
       },
       Fields({"00", "01", "00 00 00 00 00 00", BLOCK})},
      {"battle pass event collect answer: the code, then the drop",
       [] {
         // The code goes in through a setter here, unlike the public fields of the neighbouring
         // answers. EventNotFound is 1 in this enumeration but 2 in the Halloween one, so the
         // numbers cannot be shared between the two.
         auto answer = std::make_unique<BattlePass::BattlePassGameEventCollectRewardRequest::Response>();
         answer->SetResultCode(BattlePass::BattlePassGameEventCollectRewardResultCode::EventNotFound);
         return answer;
       },
       "01 FF FF"},
      {"battle pass collect", [] { return std::make_unique<BattlePass::BattlePassCollectRewardRequest>(Id(4), true, 2); },
       "04 00 00 00 01 02 00 00 00"},
      {"quest list with one completed quest",
       [] {
         // Traced: 02 for one quest, 02 67 00 for its guid "g", which is a string and not a binary
         // GUID, 01 for no accumulators, 02 00 for the description, 01 00 00 00 for Completed in
         // 32 bits, and 00 for no reset date before the item block.
         auto list = std::make_unique<QuestsListItemClient>(Id(1000), 8);
         list->Quests.emplace_back();
         list->Quests.back().Guid = "g";
         list->Quests.back().DescId = 2;
         list->Quests.back().State = Meta::Common::Yal::Quests::QuestState::Completed;
         return list;
       },
       Fields({"02", "02 67 00", "01", "02 00", "01 00 00 00", "00", BLOCK})},
      {"quest reward answer QuestNotFound: four bytes of code, then the drop",
       [] {
         // Quest answers write their code in 32 bits, where the co-op and Halloween answers use
         // one byte. The drop therefore starts at the fifth byte.
         auto answer = std::make_unique<Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response>();
         answer->Result = Meta::Common::Yal::Quests::CollectQuestRewardsRequest::Response::ResultCode::QuestNotFound;
         return answer;
       },
       "01 00 00 00 FF FF"},
      {"force-complete quest answer", [] {
         // The same 32-bit code as in the reward answer, but with no drop behind it: the message
         // is four bytes long.
         auto answer = std::make_unique<Meta::Common::Yal::Quests::ForceCompleteQuestRequest::Response>();
         answer->Result = Meta::Common::Yal::Quests::ForceCompleteQuestRequest::Response::ResultCode::QuestNotFound;
         return answer;
       },
       "01 00 00 00"},
      {"reward bar collect", [] { return std::make_unique<RewardBarCollectRewardRequest>(Id(2), 3); }, "02 00 00 00 03 00 00 00"},
      {"founders pack name", [] { return std::make_unique<Shared::Meta::Common::Offers::FoundersPackSetNameRequest>("ab"); }, "03 61 00 62 00"},
      {"start daily mission: the chain as 16 bytes",
       [] {
         // The GUID travels as a byte list, so its prefix is 0x11, sixteen plus one. The three
         // leading fields are little-endian: 0x04030201 gives 01 02 03 04, 0x0605 gives 05 06 and
         // 0x0807 gives 07 08, which is why the expected bytes simply count from 1 to 16. The
         // expiry of 1800 is 0x708, written 08 07 00 00.
         return std::make_unique<StartDailyMissionRequest>(
             Serializer::Guid(0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}), Id(2), Id(3), 1800);
       },
       "11 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 02 00 00 00 03 00 00 00 08 07 00 00"},
      {"start daily answer: a 32-bit code", [] {
         // ChainIsOld is 1 in 32 bits. The last 01 is the list of extra mobs, empty but present.
         auto answer = std::make_unique<StartDailyMissionRequest::Response>();
         answer->Result = StartDailyMissionRequest::Response::ResultCode::ChainIsOld;
         return answer;
       },
       "01 00 00 00 01"},
      {"daily completed answer", [] {
         // The answer to a completed daily mission uses a one-byte code, unlike the 32-bit code in
         // the answer to a started one, so the two cannot share a reader.
         auto answer = std::make_unique<Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest::Response>();
         answer->ResultCode = Shared::ArvMeta::DailyMissions::CompleteDailyMissionResultCode::NotStarted;
         return answer;
       },
       "01 FF FF"},
      {"chain without a next mission",
       [] {
         // The zero chain id still takes its prefix and sixteen bytes. After description 2 comes
         // FF FF for the missing next mission, then the completed count 0, the mission count 5 and
         // the collected flag. The next mission stands between the description and the counts.
         auto chain = std::make_unique<DailyMissionsChainClient>();
         chain->_chainDescId = 2;
         chain->_missionsCount = 5;
         chain->_collected = true;
         return chain;
       },
       "11 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 FF FF 00 00 00 00 05 00 00 00 01"},
      {"story building without acts", [] { return Placed(std::make_unique<StoryMissionsBuildingItem>()); },
       Fields({"01", "01", BUILDING})},
      {"player side story act", [] {
         // Reward ids of an act are single bytes, so the list of one reward is 02 02: the prefix
         // for one entry, then the id 2.
         auto act = std::make_unique<Shared::ArvMeta::StoryMissions::StoryAct>();
         act->ActUid = "a";
         act->CollectedRewardsIds = {2};
         return act;
       },
       "02 61 00 02 02"},
      {"start story mission", [] {
         // The act comes before the mission, then the hero list with 32-bit ids, the building and
         // the expiry. The hero list is 02 05 00 00 00: one entry, item 5.
         auto start = std::make_unique<StartStoryMissionRequest>();
         start->ActUid = "a";
         start->MissionUid = "b";
         start->HeroItemIds = {Id(5)};
         start->StoryMissionsBuildingItemId = Id(7);
         start->ExpireTime = 1800;
         return start;
       },
       "02 61 00 02 62 00 02 05 00 00 00 07 00 00 00 08 07 00 00"},
      {"completed story mission, no frags", [] {
         // Stars take one byte and the win flag another; the final 01 01 is the empty frag map
         // with its two empty lists.
         auto report = std::make_unique<CompleteStoryMissionRequest>();
         report->Stars = 3;
         report->IsWin = true;
         return report;
       },
       "03 01 01 01"},
      {"tower at mission 1 of 4",
       [] {
         // The mission numbers are 16 bits wide: 01 00 for the current one, 04 00 for the highest,
         // 02 00 for the daily reward. A generate time of 256 shows the byte order, 00 01 00 00.
         // After one flag and one 32-bit number left at zero come the list of available rewards,
         // 02 03 00, and the revive count, 01 00, before the building's bytes.
         auto tower = Placed(std::make_unique<TowerMissionsBuildingClientItem>());
         tower->MissionInProgress = true;
         tower->MissionId = 1;
         tower->MaxMissionId = 4;
         tower->GenerateTime = 256;
         tower->DailyRewardMissionId = 2;
         tower->AvailableRewardMissionIds = {3};
         tower->ReviveHeroesCount = 1;
         return tower;
       },
       Fields({"01", "01 00", "04 00", "00 01 00 00", "02 00", "00", "00 00 00 00", "02 03 00", "01 00", BUILDING})},
      {"one-time tower reward", [] {
         // The building id is 32 bits but the mission id only 16, so the message has six bytes.
         auto take = std::make_unique<TakeTowerMissionOneTimeRewardRequest>();
         take->BuildingItemId = Id(2);
         take->MissionId = 3;
         return take;
       },
       "02 00 00 00 03 00"},
      {"aggregator board answer without a board still writes every field", [] {
         // NoLeaderBoard is 1, the range list is empty (01), and three 32-bit numbers follow, of
         // which the place is 2. The layout does not depend on the code, so a reader must take the
         // numbers after a failure too.
         auto answer = std::make_unique<AggregatorMissionsGetLeaderBoardRequest::Response>();
         answer->ResultCode = AggregatorMissionsGetLeaderBoardResultCode::NoLeaderBoard;
         answer->Place = 2;
         return answer;
       },
       "01 01 02 00 00 00 00 00 00 00 00 00 00 00"},
      {"start aggregator mission", [] {
         // The hero comes before the building here. The last four zero bytes belong to a field the
         // case leaves at its default.
         auto start = std::make_unique<StartAggregatorMissionRequest>();
         start->HeroItemId = Id(1);
         start->BuildingItemId = Id(2);
         start->MapPointIndex = 3;
         return start;
       },
       "01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00"},
      {"equipment of an enemy hero: the indexes before the description", [] {
         // The index list has 32-bit entries (02, then 05 00 00 00), while the description, level
         // and grade are 16 bits each. The closing 01 is the empty rune list.
         auto equipment = std::make_unique<MetaPlayerHero::Equipment>();
         equipment->LevelRpgParamInfoIndexes = {5};
         equipment->DescId = 3;
         equipment->Level = 1;
         equipment->Grade = 2;
         return equipment;
       },
       "02 05 00 00 00 03 00 01 00 02 00 01"},
      {"arena without enemies or shuffle info",
       [] {
         // Enemies are null here (00), yet the selected heroes are an empty list (01), so the two
         // must not be treated alike. After league 2 come three absent optionals, the attempt
         // time, the enemies' time and the shuffle info, then two missing prices as FF FF each and
         // two flags.
         auto arena = Placed(std::make_unique<AsyncPvpArenaBuildingClient>());
         arena->_stageId = 1;
         arena->LeagueId = 2;
         return arena;
       },
       Fields({"01 00", "00", "01", "00", "02 00 00 00", "00", "00", "00", "FF FF", "FF FF", "00", "00", BUILDING})},
      {"start arena battle", [] {
         // The enemy's player id is 64 bits wide, between a 32-bit building id and a 32-bit
         // expiry.
         auto start = std::make_unique<Shared::ArvMeta::AsyncPvpArena::StartAsyncPvpArenaBattleRequest>();
         start->AsyncArenaPvpBuildingId = Id(1);
         start->EnemyPlayerId = 2;
         start->ExpireTime = 1800;
         return start;
       },
       "01 00 00 00 02 00 00 00 00 00 00 00 08 07 00 00"},
      {"battle found", [] {
         // On the wire the key goes out as it is, an ordinary string between the battle id and the
         // address. The masking tested at the end of these tests belongs to the text form and must
         // not reach this path.
         auto found = std::make_unique<Pvp::BattleFoundRequest>();
         found->GameEventItemId = Id(3);
         found->BattleId = "b";
         found->BattleSecretKey = "k";
         found->Address = "a";
         return found;
       },
       "03 00 00 00 02 62 00 02 6B 00 02 61 00"},
  };
}

TEST(MetaEventMissionWire, ModelsWriteTheirFieldsInWireOrderAndReadBack) { ExpectWireCases(WireCases()); }

// Item 5 twice, nothing replaced, nothing extra.
std::unique_ptr<ItemsDropData> DropOfItem5Twice() {
  return std::make_unique<ItemsDropData>(std::vector<Shared::ArvMeta::ItemIdWithCount>{{Id(5), 2}},
                                         std::vector<Shared::ArvMeta::ItemReplacement>{});
}

// The type's index comes first, as for any nested model here, and IndexOf looks it up so that no
// fixed number is spelled out. Then the item list: 02 for one pair, item 5 and count 2 in 32 bits
// each. The replacements are empty (01), and the last nested model is missing (FF FF).
std::string DropOfItem5TwiceBytes() {
  return Fields({IndexOf(typeid(ItemsDropData)), "02 05 00 00 00 02 00 00 00", "01", "FF FF"});
}

// Hero 3 killed unit 9 once: the hero ids, then their kills (each a
// dictionary of its own: the killed ids, then the counts).
Shared::ArvMeta::HeroFragsMap OneKill() {
  Shared::ArvMeta::HeroFragsMap map;
  Shared::Battle::Common::FragsData data;
  data.AddKill(9);
  map.Add(3, std::move(data));
  return map;
}
// Traced: 02 03 00 is a list of one hero id, 3. The next 02 says there is one kills entry, which
// in turn holds 02 09 00, one killed id, 9, and 02 01 00 00 00, one count, 1 in 32 bits. An empty
// map shrinks to 01 01.
constexpr const char* ONE_KILL = "02 03 00 02 02 09 00 02 01 00 00 00";

// The rest of the co-op and Halloween models, nested models included.
std::vector<WireCase> CoopAndHalloweenWireCases() {
  // Where a model holds another one, the expected bytes are put together from pieces with the
  // type's index looked up. The fixed parts stay written by hand, so a field that changes its
  // place or its width still breaks the comparison.
  return {
      {"co-op event: no rewards, a revive for 10 of 51, a current map without date, ended at 9",
       [] {
         // The price is a nested model holding a list of nested entries: its index, 02 for one
         // entry, the entry's index, then item 51 (0x33) in 16 bits and the amount 10 in 32. The
         // map has id 7, state 0 and no date. The end of 9 shows up as 01 09 00 00 00 in front of
         // the item block.
         auto price = std::make_unique<Price>();
         price->Add(51, 10);
         return std::make_unique<CoopGameEventClientItem>(Id(1000), 8, false, 2, 9, std::vector<int16_t>{}, false,
                                                          std::move(price),
                                                          std::vector<CoopGameEventClientItem::Map>{{7, {}, std::nullopt}});
       },
       Fields({"01", "00", IndexOf(typeid(Price)), "02", IndexOf(typeid(ItemWithCount)), "33 00 0A 00 00 00",
               "02 07 00 00 00", "00 02 00 00 00 01 09 00 00 00", BLOCK})},
      {"co-op search answer: event not found", [] {
         // CoopEventNotFound is 1, and that one byte is the whole message.
         auto answer = std::make_unique<FindCoopBattleRequest::Response>();
         answer->ResultCode = FindCoopBattleRequest::Response::Result::CoopEventNotFound;
         return answer;
       }, "01"},
      {"stop co-op search: no fields", [] { return std::make_unique<StopCoopBattleSearchingRequest>(); }, ""},
      {"co-op search failed: no fields", [] { return std::make_unique<CoopBattleSearchFailedRequest>(); }, ""},
      {"co-op search stopped: no fields", [] { return std::make_unique<CoopBattleSearchStoppedRequest>(); }, ""},
      {"co-op battle server request: no fields", [] { return std::make_unique<CoopBattleRequest>(); }, ""},
      {"co-op battle lost by hero 3 after one kill",
       [] {
         // Success is left at its default, so the report starts with 00 for a lost battle. Damage
         // 5 and duration 7 differ, which makes an exchange of these two equally wide numbers
         // visible.
         auto report = std::make_unique<CompleteCoopBattleRequest>();
         report->DamagePercent = 5;
         report->Duration = 7;
         report->HeroFrags = OneKill();
         return report;
       },
       Fields({"00", "05 00 00 00", "07 00 00 00", ONE_KILL})},
      {"completed co-op battle answer Ok with item 5 twice",
       [] {
         // The code is not set: a fresh answer stands for Ok and writes 00.
         auto answer = std::make_unique<CompleteCoopBattleRequest::Response>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       Fields({"00", DropOfItem5TwiceBytes()})},
      {"co-op rewards answer: the code before the drop",
       [] {
         // A failure code is combined with a drop on purpose of the layout alone: the two fields
         // are written independently, so a reader must take the drop whatever the code says.
         auto answer = std::make_unique<CollectCoopRewardsRequest::Response>();
         answer->ResultCode = CollectCoopRewardsRequest::Response::Result::CoopEventNotFound;
         answer->GivenItems = DropOfItem5Twice();
         return answer;
       },
       Fields({"01", DropOfItem5TwiceBytes()})},
      {"co-op battle rewards pushed",
       [] {
         // The notification has no code. Its bytes are the nested drop alone, starting with the
         // type index.
         auto push = std::make_unique<CoopBattleRewardsNotification>();
         push->DropItems = DropOfItem5Twice();
         return push;
       },
       DropOfItem5TwiceBytes()},
      {"co-op battle server answer Ok without addresses",
       [] {
         auto answer = std::make_unique<CoopBattleRequest::Response>();
         answer->NodeName = "";
         return answer;
       },
       "01 01 00"},
      {"Halloween event: two maps, the next map at 10 and revives at 20, no ticket restore",
       [] {
         // The prefix 03 announces two maps, each with its type index, a flag and a 32-bit
         // completed count. The three optional times have the same shape, so their order shows
         // only through their values: 10 for the next map, nothing for the tickets and 20 (0x14)
         // for the revives. The base event's flag, its number 2 and the missing end follow.
         auto item = std::make_unique<HalloweenGameEventClientItem>(Id(1000), 8, true, 2, std::nullopt);
         item->Maps.push_back(std::make_unique<HalloweenGameEventClientMap>());
         item->Maps.back()->Available = true;
         item->Maps.back()->CompletedCount = 2;
         item->Maps.push_back(std::make_unique<HalloweenGameEventClientMap>());
         item->NextMapAvailableTime = 10;
         item->RevivesRestoreTime = 20;
         return item;
       },
       Fields({"03", IndexOf(typeid(HalloweenGameEventClientMap)), "01 02 00 00 00",
               IndexOf(typeid(HalloweenGameEventClientMap)), "00 00 00 00 00", "01 0A 00 00 00", "00", "01 14 00 00 00",
               "01 02 00 00 00 00", BLOCK})},
      {"Halloween mission won by hero 3 after one kill",
       [] {
         // Unlike the co-op report, this one has no damage or duration: the frags follow the
         // success flag directly.
         auto report = std::make_unique<HalloweenCompleteMissionRequest>();
         report->Success = true;
         report->HeroFrags = OneKill();
         return report;
       },
       Fields({"01", ONE_KILL})},
      {"Halloween mission answer not started, no drop",
       [] {
         auto answer = std::make_unique<HalloweenCompleteMissionRequest::Response>();
         answer->ResultCode = CompleteHalloweenMissionResultCode::NotStarted;
         return answer;
       },
       "01 FF FF"},
      {"Halloween revive: no fields", [] { return std::make_unique<HalloweenGameEventReviveRequest>(); }, ""},
      {"Halloween revive answer: mission not started",
       [] {
         // MissionNotStarted is 1 in a single byte, with nothing behind it.
         auto answer = std::make_unique<HalloweenGameEventReviveRequest::Response>();
         answer->ResultCode = HalloweenGameEventReviveResultCode::MissionNotStarted;
         return answer;
       },
       "01"},
  };
}

TEST(MetaEventMissionWire, CoopAndHalloweenModelsWriteTheirFieldsInWireOrderAndReadBack) {
  ExpectWireCases(CoopAndHalloweenWireCases());
}

// The co-op battle's own models travel in the global model factory, not in
// the meta protocol's: their bytes alone.
TEST(MetaEventMissionWire, CoopBattleModelsOfTheGlobalFactory) {
  // The seven fields are 16 bits each and would look alike on the wire, so they get the values 1
  // to 7 in order: any two that changed places would give different bytes.
  CoopBattlePlayerParams params;
  params.HeroDescId = 1;
  params.HeroID = 2;
  params.HeroGrade = 3;
  params.HeroLevel = 4;
  params.WeaponID = 5;
  params.WeaponGrade = 6;
  params.WeaponLevel = 7;
  EXPECT_EQ(Hex(WireBytes(params)), "01 00 02 00 03 00 04 00 05 00 06 00 07 00");
  // The last and the first field are compared after reading. If one field were skipped or read too
  // wide, the last one would be wrong.
  auto paramsBack = WireRead<CoopBattlePlayerParams>(WireBytes(params));
  EXPECT_EQ(paramsBack->WeaponLevel, 7);
  EXPECT_EQ(paramsBack->HeroDescId, 1);
  CoopBattlePlayerParams::Response accepted;
  accepted.Result = true;
  EXPECT_EQ(Hex(WireBytes(accepted)), "01");
  // The player limit is 32 bits, the mission id a string and the PvP flag one byte, in the order
  // of the constructor's arguments.
  CoopBattleStartMission start(2, "m", true);
  EXPECT_EQ(Hex(WireBytes(start)), "02 00 00 00 02 6D 00 01");
  auto startBack = WireRead<CoopBattleStartMission>(WireBytes(start));
  EXPECT_EQ(startBack->MaxPlayers, 2);
  EXPECT_EQ(startBack->MissionId, "m");
  EXPECT_TRUE(startBack->IsPvP);
}

// A hero with one piece of equipment that holds one rune with a list of its own, so a single
// object passes through four levels of nesting. The fields not set here keep their defaults. The
// arena, the player info and the allocation test share it.
std::unique_ptr<MetaPlayerHero> EnemyHero() {
  auto hero = std::make_unique<MetaPlayerHero>();
  hero->HeroDescId = 1;
  hero->SkinId = 4;
  hero->Equipments.push_back(std::make_unique<MetaPlayerHero::Equipment>());
  hero->Equipments.back()->Runes.push_back(std::make_unique<MetaPlayerHero::Equipment::Rune>());
  hero->Equipments.back()->Runes.back()->RpgParamIndexes = {1, 2};
  return hero;
}

// Models go in through their common base pointer and are filled just far enough that nested
// models, list entries and optionals pass through the reader. Exact bytes are the business of the
// case lists; what counts here is that the deeper structures survive writing and reading.
TEST(MetaEventMissionWire, FullModelsRoundTrip) {
  std::vector<std::unique_ptr<Serializer::IDataStruct>> models;
  // Builds a new map on each call, because the report it goes to takes it over. Three different
  // reports use it below.
  auto frags = [] {
    Shared::ArvMeta::HeroFragsMap map;
    Shared::Battle::Common::FragsData data;
    data.AddKill(9);
    map.Add(3, std::move(data));
    return map;
  };
  auto coop = std::make_unique<CompleteCoopBattleRequest>();
  coop->HeroFrags = frags();
  models.push_back(std::move(coop));
  auto halloween = std::make_unique<HalloweenGameEventClientItem>(Id(1), 39, true, 1, 2);
  halloween->Maps.push_back(std::make_unique<HalloweenGameEventClientMap>());
  halloween->TicketsRestoreTime = 5;
  models.push_back(std::move(halloween));
  auto quests = std::make_unique<QuestsListItemClient>(Id(2), 33);
  quests->Quests.emplace_back();
  quests->Quests.back().Accumulators.emplace_back();
  // The requirement is held through a pointer to its base, so the reader has to create the
  // concrete class from the type index on the wire.
  quests->Quests.back().Accumulators.back().Requirement = std::make_unique<CraftCountAccumulatorRequirement>();
  // 2.5 has an exact binary form, so it can be compared without a tolerance.
  quests->Quests.back().Accumulators.back().CurrentValue = 2.5;
  quests->ResetDate = 7;
  models.push_back(std::move(quests));
  auto completed = std::make_unique<CompletedGameEvents>();
  completed->GameEvents.push_back(std::make_unique<CompletedGameEvent>());
  completed->GameEvents.back()->DropItems = std::make_unique<GeneratedDropItems>();
  models.push_back(std::move(completed));
  auto pending = std::make_unique<PendingGameEvents>();
  pending->GameEvents.push_back(std::make_unique<PendingGameEvent>());
  models.push_back(std::move(pending));
  auto daily = std::make_unique<DailyMissionBuildingClient>();
  // The chain list is optional, and emplace makes it present but empty. Without this step the next
  // line would reach into an optional that holds nothing.
  daily->_missionsChains.emplace();
  daily->_missionsChains->push_back(std::make_unique<DailyMissionsChainClient>());
  daily->_missionsChains->back()->_nextMission = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionClient>();
  daily->_missionsChains->back()->_nextMission->_dropItems = std::make_unique<DropItems>();
  daily->ForceAddChainPrice = std::make_unique<Price>();
  daily->NextReplaceDailyMissionsDate = 3;
  models.push_back(std::move(daily));
  auto mobs = std::make_unique<Meta::Common::Yal::StartMissionResponse>();
  mobs->ExtraMobInfos.push_back(std::make_unique<Meta::Common::Yal::ExtraMobInfo>());
  models.push_back(std::move(mobs));
  auto story = std::make_unique<StoryMissionsBuildingItem>();
  story->Acts.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryAct>());
  story->Missions.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>());
  models.push_back(std::move(story));
  auto board = std::make_unique<LeaderBoard::GetTowerLeaderBoardInfoRequest::Response>();
  board->TopPlayers.push_back(std::make_unique<LeaderBoard::LeaderBoardPlayerInfo>());
  board->TopPlayers.back()->Player = std::make_unique<PlayerShortModel>();
  models.push_back(std::move(board));
  auto aggregator = std::make_unique<AggregatorMissionsBuildingClientItem>();
  aggregator->MapPoints.push_back(std::make_unique<AggregatorMissionsMapPointClient>());
  aggregator->MapPoints.back()->MissionQuests.push_back(std::make_unique<AggregatorMissionsQuestClient>());
  aggregator->RewardBar = std::make_unique<RewardBarClientComponent>();
  aggregator->RewardBar->Rewards.push_back(std::make_unique<RewardBarClientReward>());
  aggregator->BattlePass = std::make_unique<BattlePassClientComponent>();
  // One track is filled and the other left null, so both states of the optional lists pass through
  // the nested component.
  aggregator->BattlePass->CollectedRewards = std::vector<int32_t>{1};
  aggregator->MaxMissionPowers = {1.5f};
  models.push_back(std::move(aggregator));
  auto ranges = std::make_unique<AggregatorMissionsGetLeaderBoardRequest::Response>();
  ranges->Ranges.push_back(std::make_unique<AggregatorMissionsLeaderBoardClientRange>());
  ranges->Ranges.back()->Entries.push_back(std::make_unique<AggregatorMissionsLeaderBoardClientEntry>());
  models.push_back(std::move(ranges));
  auto arena = std::make_unique<AsyncPvpArenaBuildingClient>();
  // The enemy list is optional too and has to be created before an enemy can be added.
  arena->Enemies.emplace();
  arena->Enemies->emplace_back();
  arena->Enemies->back().SelectedEnemyHeroes.push_back(EnemyHero());
  arena->SelectedHeroes = {Id(1), Id(2)};
  // The values stand in wire order; the full arena case further down shows the third one to be 64
  // bits wide and the last one a flag.
  arena->ShuffleInfo = AsyncPvpArenaBuildingClient::ShuffleInfoModel{1, 2, 3, true};
  arena->BuyTicketPrice = std::make_unique<Price>();
  arena->ReRollPrice = std::make_unique<Price>();
  models.push_back(std::move(arena));
  auto leaderBoard = std::make_unique<Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse>();
  leaderBoard->Places.emplace_back();
  leaderBoard->Places.back().Heroes.push_back({2, 5});
  leaderBoard->EnableLeagues = {1};
  models.push_back(std::move(leaderBoard));
  auto info = std::make_unique<Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response>();
  info->SelectedEnemyHeroes.push_back(EnemyHero());
  models.push_back(std::move(info));
  auto finish = std::make_unique<Shared::ArvMeta::AsyncPvpArena::FinishAsyncPvpArenaBattleRequest>();
  finish->HeroFrags = frags();
  models.push_back(std::move(finish));
  auto aggregatorReport = std::make_unique<CompleteAggregatorMissionRequest>();
  aggregatorReport->HeroFrags = frags();
  models.push_back(std::move(aggregatorReport));
  auto season = std::make_unique<AggregatorMissionsSeasonEndNotification>();
  season->GeneratedDropItems = std::make_unique<GeneratedDropItems>();
  models.push_back(std::move(season));
  // A default model belongs here as well: the defaults have to be readable too.
  models.push_back(std::make_unique<Pvp::FindBattleRequest>());
  ExpectModelsReadBack(models);
  // A chain's absent next mission reads back as none; a battle pass list
  // read back null stays null.
  auto chain = WireRead<DailyMissionsChainClient>(WireBytes(*std::make_unique<DailyMissionsChainClient>()));
  // The missing mission went out as FF FF and has to come back as a null pointer, not as a default
  // mission.
  EXPECT_EQ(chain->NextMission(), nullptr);
  BattlePassGameEventClientItem pass(Id(1), 40, true, 0, std::nullopt, std::nullopt, std::vector<int32_t>{});
  auto passBack = WireRead<BattlePassGameEventClientItem>(WireBytes(pass));
  EXPECT_FALSE(passBack->CollectedRewards.has_value());
  // ASSERT leaves the test when the list came back null, since the next line reads through the
  // optional.
  ASSERT_TRUE(passBack->CollectedBattlePassRewards.has_value());
  EXPECT_TRUE(passBack->CollectedBattlePassRewards->empty());
}

// A price of 10 of item 51, as a nested model.
std::unique_ptr<Price> TenOf51() {
  auto price = std::make_unique<Price>();
  price->Add(51, 10);
  return price;
}

// Spells out the price of TenOf51 in the layout of the co-op event's price: 33 00 is item 51, 0A
// 00 00 00 the amount 10. If the helper's numbers change, these bytes must follow.
std::string TenOf51Bytes() { return Fields({IndexOf(typeid(Price)), "02", IndexOf(typeid(ItemWithCount)), "33 00 0A 00 00 00"}); }

// Player 7 "p", second with 30 points and a pass of level 4.
std::unique_ptr<AggregatorMissionsLeaderBoardClientEntry> BoardEntry() {
  auto entry = std::make_unique<AggregatorMissionsLeaderBoardClientEntry>();
  entry->PlayerId = 7;
  entry->PlayerName = "p";
  entry->Place = 2;
  entry->Points = 30;
  entry->HasBattlePass = true;
  entry->BattlePassLevel = 4;
  return entry;
}
// The player id takes 64 bits, the name "p" is 02 70 00, then place 2, points 30 (0x1E), the pass
// flag and pass level 4. Place, points and level are 32 bits each and have different values, so an
// exchange would show.
constexpr const char* BOARD_ENTRY = "07 00 00 00 00 00 00 00 02 70 00 02 00 00 00 1E 00 00 00 01 04 00 00 00";

// The rest of the quest, game event, battle pass, daily, story, tower,
// aggregator and arena models, nested models included.
std::vector<WireCase> QuestEventAndMissionWireCases() {
  namespace Quests = Meta::Common::Yal::Quests;
  namespace Arena = Shared::ArvMeta::AsyncPvpArena;
  return {
      {"quest list: one active quest with a craft counter at 2.5 of 3, reset at 7",
       [] {
         // After the guid "q" comes a list of one accumulator: the requirement as a nested model,
         // then the current value. The description, the state (0 for an active quest) and the
         // reset date, 01 07 00 00 00, follow the accumulators.
         auto list = std::make_unique<QuestsListItemClient>(Id(1000), 8);
         list->Quests.emplace_back();
         list->Quests.back().Guid = "q";
         list->Quests.back().DescId = 2;
         auto counter = std::make_unique<CraftCountAccumulatorRequirement>();
         // The count is a double: 3.0 is 0x4008000000000000, so little-endian its last two bytes
         // are 08 40. The current value 2.5 ends in 04 40 for the same reason. The Uid is written
         // like any GUID here, behind 0x11, and GreaterThanOrEqual is 1 in one byte.
         counter->Count = 3;
         counter->Uid = Serializer::Guid(1, 0, 0, {});
         counter->Operation = RequirementOperation::GreaterThanOrEqual;
         list->Quests.back().Accumulators.emplace_back();
         list->Quests.back().Accumulators.back().Requirement = std::move(counter);
         list->Quests.back().Accumulators.back().CurrentValue = 2.5;
         list->ResetDate = 7;
         return list;
       },
       Fields({"02", "02 71 00", "02", IndexOf(typeid(CraftCountAccumulatorRequirement)), "00 00 00 00 00 00 08 40",
               "11 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "01", "00 00 00 00 00 00 04 40", "02 00",
               "00 00 00 00", "01 07 00 00 00", BLOCK})},
      {"collect quest rewards: the list item, then the quest guid",
       [] { return std::make_unique<Quests::CollectQuestRewardsRequest>(Id(4), "g1"); }, "04 00 00 00 03 67 00 31 00"},
      {"force-complete quest", [] { return std::make_unique<Quests::ForceCompleteQuestRequest>(Id(4), "g"); },
       "04 00 00 00 02 67 00"},
      {"quest reward answer Ok with item 5 twice",
       [] {
         // Ok is zero but still takes 32 bits, so four zero bytes stand before the drop.
         auto answer = std::make_unique<Quests::CollectQuestRewardsRequest::Response>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       Fields({"00 00 00 00", DropOfItem5TwiceBytes()})},
      {"reward bar: a collected point, then an available one",
       [] {
         // The two points set one flag each, giving 01 00 and 00 01. That pins the order,
         // collected before available, which a point with both flags set could not do.
         auto bar = std::make_unique<RewardBarClientComponent>();
         bar->Rewards.push_back(std::make_unique<RewardBarClientReward>());
         bar->Rewards.back()->IsCollected = true;
         bar->Rewards.push_back(std::make_unique<RewardBarClientReward>());
         bar->Rewards.back()->IsAvailable = true;
         return bar;
       },
       Fields({"03", IndexOf(typeid(RewardBarClientReward)), "01 00", IndexOf(typeid(RewardBarClientReward)), "00 01"})},
      {"map point quest 3 completed",
       [] {
         // The index takes 32 bits and the completed flag one byte.
         auto quest = std::make_unique<AggregatorMissionsQuestClient>();
         quest->Index = 3;
         quest->Completed = true;
         return quest;
       },
       "03 00 00 00 01"},
      {"reward bar collect answer",
       [] {
         auto answer = std::make_unique<RewardBarCollectRewardRequest::Response>();
         answer->GivenItems = DropOfItem5Twice();
         return answer;
       },
       DropOfItem5TwiceBytes()},
      {"pending events: one of description 7 starting at 100",
       [] {
         // The type is left at its default and writes 00 before the description; the single event
         // above has 01 for Requirements in that place.
         auto pending = std::make_unique<PendingGameEvents>();
         pending->GameEvents.push_back(std::make_unique<PendingGameEvent>());
         pending->GameEvents.back()->DescId = 7;
         pending->GameEvents.back()->StartTime = 100;
         return pending;
       },
       Fields({"02", IndexOf(typeid(PendingGameEvent)), "00 07 00 64 00 00 00"})},
      {"completed events: event 9 of description 7 with a drop of two null lists",
       [] {
         // The nested drop is created but not filled, so it writes its type index and then 00 for
         // each of its two lists. This differs from a missing drop, which would be FF FF with
         // nothing behind it.
         auto completed = std::make_unique<CompletedGameEvents>();
         completed->GameEvents.push_back(std::make_unique<CompletedGameEvent>());
         completed->GameEvents.back()->Id = Shared::ID<CompletedGameEvent>(9);
         completed->GameEvents.back()->DescId = 7;
         completed->GameEvents.back()->DropItems = std::make_unique<GeneratedDropItems>();
         return completed;
       },
       Fields({"02", IndexOf(typeid(CompletedGameEvent)), "09 00 00 00", "07 00", IndexOf(typeid(GeneratedDropItems)), "00",
               "00"})},
      {"battle pass event with milestone 0 of the free track and 2 of the pass track, ending at 9",
       [] {
         // Milestone 0 is a real entry: 02 00 00 00 00 is a list of one element with the value 0,
         // not an empty list. The free track comes first and the pass track second, and 0 against
         // 2 tells them apart.
         return std::make_unique<BattlePassGameEventClientItem>(Id(1000), 8, true, 5, 9, std::vector<int32_t>{0},
                                                                std::vector<int32_t>{2});
       },
       Fields({"02 00 00 00 00", "02 02 00 00 00", "01", "05 00 00 00", "01 09 00 00 00", BLOCK})},
      {"battle pass event collect: event 4, free track, milestone 2",
       [] { return std::make_unique<BattlePass::BattlePassGameEventCollectRewardRequest>(Id(4), false, 2); },
       "04 00 00 00 00 02 00 00 00"},
      {"battle pass event collect answer Ok with item 5 twice",
       [] {
         auto answer = std::make_unique<BattlePass::BattlePassGameEventCollectRewardRequest::Response>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       Fields({"00", DropOfItem5TwiceBytes()})},
      {"battle pass collect answer",
       [] {
         // This answer has no result code, unlike the answer for the battle pass event: its bytes
         // are the drop alone.
         auto answer = std::make_unique<BattlePass::BattlePassCollectRewardRequest::Response>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       DropOfItem5TwiceBytes()},
      {"battle pass component: milestones 1 and 4 of the free track, a null pass track",
       [] {
         // Two milestones give the prefix 03. The pass track was never set and writes a lone 00
         // for null.
         auto pass = std::make_unique<BattlePassClientComponent>();
         pass->CollectedRewards = std::vector<int32_t>{1, 4};
         return pass;
       },
       "03 01 00 00 00 04 00 00 00 00"},
      {"daily building: listed until 50, one chain with its next mission, stage 90, no replace date, 10 of 51 to add a chain",
       [] {
         // In wire order: the list date as 01 32 00 00 00, one chain with its nested mission,
         // stage 90 (0x5A) in 16 bits, 00 for no replace date, the price for an extra chain, then
         // the building's bytes.
         auto daily = Placed(std::make_unique<DailyMissionBuildingClient>());
         daily->_nextDailyMissionsListUpdateDate = 50;
         daily->_missionsChains.emplace();
         auto chain = std::make_unique<DailyMissionsChainClient>();
         chain->_chainId = Serializer::Guid(0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16});
         chain->_chainDescId = 2;
         chain->_nextMission = std::make_unique<Shared::ArvMeta::DailyMissions::DailyMissionClient>();
         // A recommended power of 300 is 0x12C, written 2C 01 00 00. The description and the
         // mission id follow in 16 bits each, 5 and 6, and FF FF says that the mission shows no
         // drop. The chain's own counts come after the whole mission.
         chain->_nextMission->_recommendedPower = 300;
         chain->_nextMission->_missionDescId = 5;
         chain->_nextMission->_missionId = 6;
         chain->_completedMissionsCount = 1;
         chain->_missionsCount = 5;
         daily->_missionsChains->push_back(std::move(chain));
         daily->_stageId = 90;
         daily->ForceAddChainPrice = TenOf51();
         return daily;
       },
       Fields({"01 32 00 00 00", "02", IndexOf(typeid(DailyMissionsChainClient)),
               "11 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10", "02 00",
               IndexOf(typeid(Shared::ArvMeta::DailyMissions::DailyMissionClient)), "2C 01 00 00", "05 00", "06 00", "FF FF",
               "01 00 00 00", "05 00 00 00", "00", "5A 00", "00", TenOf51Bytes(), BUILDING})},
      {"extra mobs: unit 3 in skin 4 on template 5",
       [] {
         // The unit and its skin are 16-bit ids, the template a 32-bit number, so one mob takes
         // eight bytes after its type index.
         auto mobs = std::make_unique<Meta::Common::Yal::StartMissionResponse>();
         mobs->ExtraMobInfos.push_back(std::make_unique<Meta::Common::Yal::ExtraMobInfo>());
         mobs->ExtraMobInfos.back()->DescId = 3;
         mobs->ExtraMobInfos.back()->SkinDescId = 4;
         mobs->ExtraMobInfos.back()->TemplateStrategyId = 5;
         return mobs;
       },
       Fields({"02", IndexOf(typeid(Meta::Common::Yal::ExtraMobInfo)), "03 00 04 00 05 00 00 00"})},
      {"start daily answer Ok with one extra mob",
       [] {
         // The same list as in the case before, now behind the 32-bit code of the start answer.
         auto answer = std::make_unique<StartDailyMissionRequest::Response>();
         answer->ExtraMobInfos.push_back(std::make_unique<Meta::Common::Yal::ExtraMobInfo>());
         answer->ExtraMobInfos.back()->DescId = 3;
         answer->ExtraMobInfos.back()->SkinDescId = 4;
         answer->ExtraMobInfos.back()->TemplateStrategyId = 5;
         return answer;
       },
       Fields({"00 00 00 00", "02", IndexOf(typeid(Meta::Common::Yal::ExtraMobInfo)), "03 00 04 00 05 00 00 00"})},
      {"daily mission won by hero 3 after one kill",
       [] {
         // The success flag and the frags make up the whole report; a daily mission sends no
         // stars.
         auto report = std::make_unique<Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest>();
         report->Success = true;
         report->HeroFrags = OneKill();
         return report;
       },
       Fields({"01", ONE_KILL})},
      {"daily completed answer Ok with item 5 twice",
       [] {
         auto answer = std::make_unique<Shared::ArvMeta::DailyMissions::CompleteDailyMissionRequest::Response>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       Fields({"00", DropOfItem5TwiceBytes()})},
      {"story building: act a with rewards 1 and 2, mission m of act a with 3 stars",
       [] {
         // The acts come before the missions. The two reward ids are single bytes, 03 01 02. A
         // mission names its act first and then itself, and "a" against "m" makes that order
         // visible; its stars take one byte.
         auto story = Placed(std::make_unique<StoryMissionsBuildingItem>());
         story->Acts.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryAct>());
         story->Acts.back()->ActUid = "a";
         story->Acts.back()->CollectedRewardsIds = {1, 2};
         story->Missions.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>());
         story->Missions.back()->ActUid = "a";
         story->Missions.back()->MissionUid = "m";
         story->Missions.back()->Stars = 3;
         return story;
       },
       Fields({"02", IndexOf(typeid(Shared::ArvMeta::StoryMissions::StoryAct)), "02 61 00", "03 01 02", "02",
               IndexOf(typeid(Shared::ArvMeta::StoryMissions::StoryMission)), "02 61 00", "02 6D 00", "03", BUILDING})},
      {"completed story answer not started, reward item 5 twice",
       [] {
         // NotStarted is 1 in one byte. The reward is written behind it even though the code
         // reports a failure.
         auto answer = std::make_unique<CompleteStoryMissionRequest::Response>();
         answer->ResultCode = CompleteStoryMissionResultCode::NotStarted;
         answer->Reward = DropOfItem5Twice();
         return answer;
       },
       Fields({"01", DropOfItem5TwiceBytes()})},
      {"collect act reward: building 7, act a, reward 2",
       [] {
         // The reward id is a single byte, as in the act's list of collected rewards.
         auto collect = std::make_unique<CollectActRewardRequest>();
         collect->StoryMissionsBuildingItemId = Id(7);
         collect->ActId = "a";
         collect->RewardId = 2;
         return collect;
       },
       "07 00 00 00 02 61 00 02"},
      {"act reward answer",
       [] {
         auto answer = std::make_unique<CollectActRewardRequest::Response>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       DropOfItem5TwiceBytes()},
      {"start tower mission: building 7, heroes 5 and 6, expiring in 1800",
       [] {
         // Here the building comes before the heroes, the reverse of the story mission's request.
         // Two heroes give the prefix 03.
         auto start = std::make_unique<StartTowerMissionRequest>();
         start->BuildingItemId = Id(7);
         start->HeroItemIds = {Id(5), Id(6)};
         start->ExpireTime = 1800;
         return start;
       },
       "07 00 00 00 03 05 00 00 00 06 00 00 00 08 07 00 00"},
      {"tower mission lost by hero 3 after one kill",
       [] {
         // The win flag keeps its default, so the report starts with 00 and the frags follow at
         // once.
         auto report = std::make_unique<CompleteTowerMissionRequest>();
         report->HeroFrags = OneKill();
         return report;
       },
       Fields({"00", ONE_KILL})},
      {"completed tower answer Ok with item 5 twice",
       [] {
         auto answer = std::make_unique<CompleteTowerMissionRequest::Response>();
         answer->Reward = DropOfItem5Twice();
         return answer;
       },
       Fields({"00", DropOfItem5TwiceBytes()})},
      {"daily tower reward of building 7",
       [] {
         auto take = std::make_unique<TakeTowerMissionDailyRewardRequest>();
         take->BuildingItemId = Id(7);
         return take;
       },
       "07 00 00 00"},
      {"revive in tower 7 for 10 of 51",
       [] {
         // The price is sent as a nested model, with its type index, behind the building id.
         auto revive = std::make_unique<ReviveHeroesTowerMissionsRequest>();
         revive->BuildingItemId = Id(7);
         revive->Price = TenOf51();
         return revive;
       },
       Fields({"07 00 00 00", TenOf51Bytes()})},
      {"revive answer: no fields", [] { return std::make_unique<ReviveHeroesTowerMissionsRequest::Response>(); }, ""},
      {"tower board query: top 10, 2 around",
       [] {
         auto query = std::make_unique<LeaderBoard::GetTowerLeaderBoardInfoRequest>();
         query->TopPlayersCount = 10;
         query->PlayersAroundCount = 2;
         return query;
       },
       "0A 00 00 00 02 00 00 00"},
      {"tower board: player 7 \"p\" of level 12 first, none around",
       [] {
         // Two nested levels precede the first field: the board row and the short player model
         // within it. The player id and the place are 64 bits wide and the level 16, so 12 is 0C
         // 00. The final 01 is the empty list of players around.
         auto board = std::make_unique<LeaderBoard::GetTowerLeaderBoardInfoRequest::Response>();
         board->TopPlayers.push_back(std::make_unique<LeaderBoard::LeaderBoardPlayerInfo>());
         board->TopPlayers.back()->Player = std::make_unique<PlayerShortModel>();
         board->TopPlayers.back()->Player->PlayerId = 7;
         board->TopPlayers.back()->Player->PlayerName = "p";
         board->TopPlayers.back()->Player->PlayerLevel = 12;
         board->TopPlayers.back()->Place = 1;
         return board;
       },
       Fields({"02", IndexOf(typeid(LeaderBoard::LeaderBoardPlayerInfo)), IndexOf(typeid(PlayerShortModel)),
               "07 00 00 00 00 00 00 00", "02 70 00", "0C 00", "01 00 00 00 00 00 00 00", "01"})},
      {"aggregator building: one map point, an empty bar, a pass, times, one power cap, season 3 and the sums",
       [] {
         // The map point holds a nested quest between its mission index and its power of 1.5,
         // which as a float is 00 00 C0 3F; 40 points are 0x28. The bar is present with an empty
         // list. The pass has milestone 0 on the free track and a null pass track.
         auto building = Placed(std::make_unique<AggregatorMissionsBuildingClientItem>());
         building->MapPoints.push_back(std::make_unique<AggregatorMissionsMapPointClient>());
         building->MapPoints.back()->Index = 1;
         building->MapPoints.back()->MissionIndex = 2;
         building->MapPoints.back()->MissionQuests.push_back(std::make_unique<AggregatorMissionsQuestClient>());
         building->MapPoints.back()->MissionQuests.back()->Index = 3;
         building->MapPoints.back()->MissionQuests.back()->Completed = true;
         building->MapPoints.back()->RequiredPower = 1.5f;
         building->MapPoints.back()->Points = 40;
         building->RewardBar = std::make_unique<RewardBarClientComponent>();
         building->BattlePass = std::make_unique<BattlePassClientComponent>();
         building->BattlePass->CollectedRewards = std::vector<int32_t>{0};
         // The two times are 100 (0x64) and 200 (0xC8), followed by a list of one float, 2.0,
         // written 00 00 00 40. After season 3 come two flags, the daily board's set and the next
         // one left false, and then the sums 5 and 6.
         building->NextGenerateTime = 100;
         building->NextBattlePassResetTime = 200;
         building->MaxMissionPowers = {2.0f};
         building->SeasonNumber = 3;
         building->HasDailyLeaderBoard = true;
         building->GenerationPointsSum = 5;
         building->SeasonPointsSum = 6;
         return building;
       },
       Fields({"02", IndexOf(typeid(AggregatorMissionsMapPointClient)), "01 00 00 00", "02 00 00 00", "02",
               IndexOf(typeid(AggregatorMissionsQuestClient)), "03 00 00 00 01", "00 00 C0 3F", "28 00 00 00",
               IndexOf(typeid(RewardBarClientComponent)), "01", IndexOf(typeid(BattlePassClientComponent)), "02 00 00 00 00",
               "00", "64 00 00 00", "C8 00 00 00", "02 00 00 00 40", "03 00 00 00", "01", "00", "05 00 00 00",
               "06 00 00 00", BUILDING})},
      {"aggregator board entry", [] { return BoardEntry(); }, BOARD_ENTRY},
      {"aggregator season board query of building 7",
       [] {
         // Season is 1 and takes one byte after the building id.
         auto query = std::make_unique<AggregatorMissionsGetLeaderBoardRequest>();
         query->BuildingId = Id(7);
         query->LeaderBoardType = AggregatorMissionsGetLeaderBoardType::Season;
         return query;
       },
       "07 00 00 00 01"},
      {"aggregator board answer Ok: one range of one entry, place 2, generation 5, reset at 100",
       [] {
         // The ranges are nested models that hold nested entries, so two type indexes and two list
         // prefixes precede the entry's bytes. Place 2, generation 5 and reset time 100 differ,
         // which fixes their order.
         auto answer = std::make_unique<AggregatorMissionsGetLeaderBoardRequest::Response>();
         answer->Ranges.push_back(std::make_unique<AggregatorMissionsLeaderBoardClientRange>());
         answer->Ranges.back()->Entries.push_back(BoardEntry());
         answer->Place = 2;
         answer->GenNumber = 5;
         answer->ResetTime = 100;
         return answer;
       },
       Fields({"00", "02", IndexOf(typeid(AggregatorMissionsLeaderBoardClientRange)), "02",
               IndexOf(typeid(AggregatorMissionsLeaderBoardClientEntry)), BOARD_ENTRY, "02 00 00 00", "05 00 00 00",
               "64 00 00 00"})},
      {"aggregator mission won with 2 stars at half health by hero 3 after one kill",
       [] {
         // Half health is the float 0.5, written 00 00 00 3F. Damage 100, heal 20 and duration 60
         // are 32 bits each (0x64, 0x14, 0x3C) and all different, so their order is checked; the
         // stars take one byte.
         auto report = std::make_unique<CompleteAggregatorMissionRequest>();
         report->Stars = 2;
         report->RemainingHp = 0.5f;
         report->TotalDamage = 100;
         report->TotalHeal = 20;
         report->Duration = 60;
         report->IsWin = true;
         report->HeroFrags = OneKill();
         return report;
       },
       Fields({"02", "00 00 00 3F", "64 00 00 00", "14 00 00 00", "3C 00 00 00", "01", ONE_KILL})},
      {"aggregator mission answer rerolled: the code, the drop, then stars and points",
       [] {
         // Rerolled is 2. The stars take 32 bits in the answer but a single byte in the report, so
         // the two fields cannot be read the same way.
         auto answer = std::make_unique<CompleteAggregatorMissionRequest::Response>();
         answer->ResultCode = CompleteAggregatorMissionResultCode::Rerolled;
         answer->DropItems = DropOfItem5Twice();
         answer->Stars = 2;
         answer->Points = 40;
         return answer;
       },
       Fields({"02", DropOfItem5TwiceBytes(), "02 00 00 00", "28 00 00 00"})},
      {"season 3 ended without a reward",
       [] {
         auto season = std::make_unique<AggregatorMissionsSeasonEndNotification>();
         season->SeasonNumber = 3;
         return season;
       },
       "03 00 00 00 FF FF"},
      {"enemy hero 1 of level 10, grade 2 in skin 4, with one piece of equipment holding one rune",
       [] {
         // Hero description, level and grade take 16 bits each, then the equipment list and, last,
         // the optional skin as 01 04 00. The skin comes after the equipment although it is set
         // before it here.
         auto hero = std::make_unique<MetaPlayerHero>();
         hero->HeroDescId = 1;
         hero->HeroLevel = 10;
         hero->HeroGrade = 2;
         hero->SkinId = 4;
         hero->Equipments.push_back(std::make_unique<MetaPlayerHero::Equipment>());
         // The reference points at the object the pointer owns, so it would stay good even if the
         // equipment list grew.
         auto& equipment = *hero->Equipments.back();
         equipment.LevelRpgParamInfoIndexes = {5};
         equipment.DescId = 3;
         equipment.Level = 1;
         equipment.Grade = 2;
         equipment.Runes.push_back(std::make_unique<MetaPlayerHero::Equipment::Rune>());
         // Rune description 38 is 0x26. Level 1 follows, then a 16-bit field left at zero, then
         // the list of two 32-bit indexes with the prefix 03.
         equipment.Runes.back()->RuneDescId = 38;
         equipment.Runes.back()->Level = 1;
         equipment.Runes.back()->RpgParamIndexes = {1, 2};
         return hero;
       },
       Fields({"01 00", "0A 00", "02 00", "02", IndexOf(typeid(MetaPlayerHero::Equipment)), "02 05 00 00 00", "03 00",
               "01 00", "02 00", "02", IndexOf(typeid(MetaPlayerHero::Equipment::Rune)), "26 00", "01 00", "00 00",
               "03 01 00 00 00 02 00 00 00", "01 04 00"})},
      {"arena: stage 1, one enemy, hero 5 selected, reshuffling in league 2, an attempt at 10, shuffle info, a ticket price",
       [] {
         // The full counterpart of the arena without enemies. An enemy writes its 64-bit player
         // id, its hero list (empty, 01), the power 1.5 as a float, the 64-bit place 3 and the
         // 32-bit win points 12 (0x0C), without a type index in front.
         auto arena = Placed(std::make_unique<AsyncPvpArenaBuildingClient>());
         arena->_stageId = 1;
         arena->Enemies.emplace();
         arena->Enemies->emplace_back();
         arena->Enemies->back().PlayerId = 9;
         arena->Enemies->back().TotalPower = 1.5f;
         arena->Enemies->back().Place = 3;
         arena->Enemies->back().PointsForWin = 12;
         arena->SelectedHeroes = {Id(5)};
         arena->Reshuffling = true;
         arena->LeagueId = 2;
         arena->NextBattleAttemptGenerateTime = 10;
         // Behind the 01 that marks it present, the shuffle info writes 2 and 1 in 32 bits each,
         // 17 (0x11) in 64 bits and the flag. The ticket price comes next, while the re-roll price
         // stays missing as FF FF.
         arena->ShuffleInfo = AsyncPvpArenaBuildingClient::ShuffleInfoModel{2, 1, 17, true};
         arena->BuyTicketPrice = TenOf51();
         arena->BattleInProgress = true;
         return arena;
       },
       Fields({"01 00", "02", "09 00 00 00 00 00 00 00", "01", "00 00 C0 3F", "03 00 00 00 00 00 00 00", "0C 00 00 00",
               "02 05 00 00 00", "01", "02 00 00 00", "01 0A 00 00 00", "00",
               "01 02 00 00 00 01 00 00 00 11 00 00 00 00 00 00 00 01", TenOf51Bytes(), "FF FF", "01", "00", BUILDING})},
      {"league board: league 2, reshuffled at 100, player 7 \"p\" first with one hero, leagues 1 and 2",
       [] {
         // The place row mixes widths: 64 bits for the player and the place, 32 for the 30 points
         // and for the power of 900, which is 0x384 and writes 84 03 00 00. The hero is 02 00 and
         // an optional 16-bit value, 01 05 00. One 00 stands between the played flag and the
         // league list.
         auto board = std::make_unique<Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse>();
         board->LeagueId = 2;
         board->ReShuffleDate = 100;
         board->Places.emplace_back();
         board->Places.back().PlayerId = 7;
         board->Places.back().Place = 1;
         board->Places.back().RatingPoints = 30;
         board->Places.back().Heroes.push_back({2, 5});
         board->Places.back().Power = 900;
         board->Places.back().PlayerName = "p";
         board->Places.back().Played = true;
         board->EnableLeagues = {1, 2};
         return board;
       },
       Fields({"02 00 00 00", "64 00 00 00", "02", "07 00 00 00 00 00 00 00", "01 00 00 00 00 00 00 00", "1E 00 00 00", "02",
               "02 00", "01 05 00", "84 03 00 00", "02 70 00", "01", "00", "03 01 00 00 00 02 00 00 00"})},
      {"player info query",
       [] {
         auto query = std::make_unique<Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest>();
         query->PlayerId = 7;
         return query;
       },
       "07 00 00 00 00 00 00 00"},
      {"player info without heroes",
       [] {
         // The heroes are an empty list, 01, right after the name. The place is 64 bits wide,
         // while the power before it and the points behind it take 32.
         auto info = std::make_unique<Meta::Common::Yal::AsyncPvpArena::GetPlayerInfoRequest::Response>();
         info->PlayerName = "p";
         info->TotalPower = 900;
         info->Place = 3;
         info->RatingPoints = 30;
         info->BattlePlayed = true;
         return info;
       },
       "02 70 00 01 84 03 00 00 03 00 00 00 00 00 00 00 1E 00 00 00 01"},
      {"arena battle start answer Success",
       [] {
         // Success is 2, so a zero byte must not be taken for success as in the answers whose Ok
         // is 0.
         auto answer = std::make_unique<Arena::StartAsyncPvpArenaBattleRequest::Response>();
         answer->Status = Arena::BattleStatus::Success;
         return answer;
       },
       "02"},
      {"arena battle won in building 7 by hero 3 after one kill",
       [] {
         auto finish = std::make_unique<Arena::FinishAsyncPvpArenaBattleRequest>();
         finish->AsyncPvpArenaBuilding = Id(7);
         finish->Win = true;
         finish->HeroFrags = OneKill();
         return finish;
       },
       Fields({"07 00 00 00", "01", ONE_KILL})},
      {"arena battle answer: 35 points, item 5 twice, actual results",
       [] {
         // The rating points are 16 bits wide: 35 is 0x23, written 23 00. The flag for actual
         // results comes after the whole drop.
         auto answer = std::make_unique<Arena::FinishAsyncPvpArenaBattleRequest::Response>();
         answer->NewRatingRatingPoints = 35;
         answer->Reward = DropOfItem5Twice();
         answer->ActualResults = true;
         return answer;
       },
       Fields({"23 00", DropOfItem5TwiceBytes(), "01"})},
      {"force new enemies in building 7 for 10 of 51",
       [] {
         auto force = std::make_unique<Arena::ForceGenerateEnemiesRequest>();
         force->AsyncPvpArenaBuildingId = Id(7);
         force->Price = TenOf51();
         return force;
       },
       Fields({"07 00 00 00", TenOf51Bytes()})},
      {"reshuffle reward",
       [] {
         auto answer = std::make_unique<Arena::ReceiveReshuffleRewardResponse>();
         answer->GivenItems = DropOfItem5Twice();
         return answer;
       },
       DropOfItem5TwiceBytes()},
      {"battle search: hero 3 on mission m with 2 bots, started, not co-op, power 500",
       [] {
         // The hero is named by its 16-bit description, not by a 32-bit item id. Two flags follow
         // the bot count, start set and co-op unset, and a power of 500 (0x1F4) ends the message
         // as F4 01 00 00.
         auto find = std::make_unique<Pvp::FindBattleRequest>();
         find->HeroItemDescId = 3;
         find->MissionId = "m";
         find->BotsCount = 2;
         find->StartBattle = true;
         find->Power = 500;
         return find;
       },
       "03 00 02 6D 00 02 00 00 00 01 00 F4 01 00 00"},
  };
}

TEST(MetaEventMissionWire, QuestEventAndMissionModelsWriteTheirFieldsInWireOrderAndReadBack) {
  ExpectWireCases(QuestEventAndMissionWireCases());
}

// ---------------------------------------------------------------- OnUpdate

TEST(MetaEventMissionDescriptions, EventKindsResolveTheirTypedDescriptions) {
  // In this database 34 is the co-op event, 35 the quest event, 36 the store event, 39 Halloween
  // and 40 the battle pass; 41 is no event at all. OnUpdate follows DescId to the description and
  // keeps it under the general event type and under the item's own.
  const ItemsDescriptions& db = KindsDb();
  QuestGameEventClientItem quest(Id(1), 35, true, 0, std::nullopt);
  quest.OnUpdate(db);
  EXPECT_NE(quest.questGameEventDescription, nullptr);
  // Both pointers have to lead to the same record, one through the base class and one through the
  // derived class.
  EXPECT_EQ(quest.gameEventDescription, quest.questGameEventDescription);
  EXPECT_TRUE(quest.isEvent);
  StoreGameEventClientItem store(Id(2), 36, true, 0, std::nullopt);
  store.OnUpdate(db);
  EXPECT_NE(store.storeGameEventDescription, nullptr);
  CoopGameEventClientItem coop(Id(3), 34, true, 0, std::nullopt, {}, false, nullptr, {});
  coop.OnUpdate(db);
  EXPECT_NE(coop.coopGameEventDescription, nullptr);
  EXPECT_TRUE(coop.isEvent);
  HalloweenGameEventClientItem halloween(Id(4), 39, true, 0, std::nullopt);
  halloween.OnUpdate(db);
  EXPECT_NE(halloween.halloweenGameEventDescription, nullptr);
  EXPECT_FALSE(halloween.isEvent);
  BattlePassGameEventClientItem pass(Id(5), 40, true, 0, std::nullopt, std::nullopt, std::nullopt);
  pass.OnUpdate(db);
  EXPECT_NE(pass.battlePassGameEventDescription, nullptr);
  EXPECT_FALSE(pass.isEvent);
  // Another class leaves the typed description empty, no failure.
  QuestGameEventClientItem misplaced(Id(6), 36, true, 0, std::nullopt);
  // Description 36 belongs to a store event: still an event, so the general pointer is set, but
  // not a quest event, so the typed one stays null. Code that uses the typed pointer has to expect
  // null after an update that reported nothing.
  misplaced.OnUpdate(db);
  EXPECT_NE(misplaced.gameEventDescription, nullptr);
  EXPECT_EQ(misplaced.questGameEventDescription, nullptr);
  QuestGameEventClientItem notAnEvent(Id(7), 41, true, 0, std::nullopt);
  notAnEvent.OnUpdate(db);
  // Description 41 is not even an event, so the general pointer is null as well. Events put up
  // with this silently; quest lists, given the same id, throw.
  EXPECT_EQ(notAnEvent.gameEventDescription, nullptr);
}

TEST(MetaEventMissionDescriptions, QuestListsResolveEachQuestAndLogTheMissingOnes) {
  const ItemsDescriptions& db = KindsDb();
  QuestsListItemClient list(Id(9), 33);
  // The ids are added as 2 and then 1, so a look-up by position in the list instead of by DescId
  // would give the wrong descriptions.
  for (int16_t id : {int16_t(2), int16_t(1)}) {
    list.Quests.emplace_back();
    list.Quests.back().DescId = id;
  }
  list.OnUpdate(db);
  ASSERT_NE(list.questListItemDescription, nullptr);
  ASSERT_NE(list.questListItemDataDescription, nullptr);
  ASSERT_NE(list.Quests[0].description, nullptr);
  EXPECT_EQ(list.Quests[0].description->Id, 2);
  EXPECT_EQ(list.Quests[1].description->Id, 1);
  // Each quest points back at its list, so the pointer is good only as long as the list object
  // stays where it is.
  EXPECT_EQ(list.Quests[1].questsListItem, &list);
  const auto* kept = list.Quests[0].description;
  // Id 5 is unknown to the list's data. The capture starts after the good update, so the log holds
  // the lines of the second one alone.
  list.Quests[0].DescId = 5;
  Testing::LogCapture log;
  list.OnUpdate(db);
  // A quest that cannot be resolved keeps its former description and does not stop the others: the
  // second quest is still resolved, and one log line names the missing id.
  EXPECT_EQ(list.Quests[0].description, kept);
  EXPECT_EQ(list.Quests[1].description->Id, 1);
  EXPECT_EQ(log.Formatted(),
            std::vector<std::string>{"ERROR QuestsListItemClient.QuestClient.SetDescription() DescId=5 description not found"});
  // A description of another class fails and keeps the references.
  list.DescId = 41;
  // The list's own description is treated more strictly than that of a quest: a record of another
  // class raises an exception, and the references stay on the records of list 33.
  EXPECT_THROW(list.OnUpdate(db), ItemUpdateException);
  EXPECT_NE(list.questListItemDataDescription, nullptr);
  // TryGet gives a pointer to the stored entry, so it is dereferenced only when it was found. The
  // base pointer, too, has to stay on 33 although DescId now says 41.
  EXPECT_EQ(list.itemDescription, db.Items.TryGet(33) ? *db.Items.TryGet(33) : nullptr);
}

// Builds a daily building on description 14 and stage 90 with one chain per pair of GUID and
// collected flag. An empty argument gives a list that is present but empty, which is not the same
// as an absent one: OnUpdate throws on the latter.
DailyMissionBuildingClient DailyWith(std::vector<std::pair<Serializer::Guid, bool>> chains) {
  DailyMissionBuildingClient daily;
  daily.ItemId = Id(4);
  daily.DescId = 14;
  daily._stageId = 90;
  daily._missionsChains.emplace();
  int16_t descId = 1;
  for (const auto& [guid, collected] : chains) {
    auto chain = std::make_unique<DailyMissionsChainClient>();
    chain->_chainId = guid;
    chain->_collected = collected;
    // The ids count up from 1 in the order given, so after a sort they still tell where a chain
    // started.
    chain->_chainDescId = descId++;
    daily._missionsChains->push_back(std::move(chain));
  }
  return daily;
}

TEST(MetaEventMissionDescriptions, DailyChainsSortUncollectedFirstThenByGuid) {
  const ItemsDescriptions& db = KindsDb();
  // The uncollected chain first whatever its GUID.
  DailyMissionBuildingClient two = DailyWith({{GuidOf(1, 0, 0, 0), true}, {GuidOf(9, 0, 0, 0), false}});
  two.OnUpdate(db);
  EXPECT_EQ(two.MissionsChains()->at(0)->ChainId(), GuidOf(9, 0, 0, 0));
  // Then each field in turn, unsigned.
  DailyMissionBuildingClient many = DailyWith({{GuidOf(0x80000000u, 0, 0, 0), false},
                                               {GuidOf(1, 0, 0, 0xFF), false},
                                               {GuidOf(1, 0, 0x8000, 0), false},
                                               {GuidOf(1, 2, 0, 0), false},
                                               {GuidOf(1, 0, 0, 1), false},
                                               {Serializer::Guid(1, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0x80}), false},
                                               {Serializer::Guid(1, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0x01}), false}});
  many.OnUpdate(db);
  // GUIDs compare by first field, then second, third and the trailing bytes in turn. As signed
  // numbers 0x80000000, 0x8000 and 0xFF would come out first. (1, 2, 0) after (1, 0, 0x8000) shows
  // that the second field outranks the third, and the two GUIDs that share the first trailing byte
  // are decided by the last one, 01 before 80.
  const std::vector<Serializer::Guid> order = {GuidOf(1, 0, 0, 1),
                                               Serializer::Guid(1, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0x01}),
                                               Serializer::Guid(1, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0x80}),
                                               GuidOf(1, 0, 0, 0xFF),
                                               GuidOf(1, 0, 0x8000, 0),
                                               GuidOf(1, 2, 0, 0),
                                               GuidOf(0x80000000u, 0, 0, 0)};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(many.MissionsChains()->at(i)->ChainId(), order[i]) << i;
  ASSERT_NE(many.currentStageDescription, nullptr);
  EXPECT_NE(many.dailyMissionsBuildingItemDescription, nullptr);
  // Chain descriptions by id within the stage: 1 and 2 found, 3 to 5 not.
  int found = 0;
  for (const auto& chain : *many.MissionsChains()) {
    if (chain->dailyMissionChainDescription) {
      ++found;
      EXPECT_EQ(chain->dailyMissionChainDescription->Id, chain->ChainDescId());
    }
  }
  // The seven chains carry ids 1 to 7 and the stage knows two of them. The others are left with a
  // null description, and the update still succeeds.
  EXPECT_EQ(found, 2);
  // An absent list and a description of another class fail and change nothing.
  DailyMissionBuildingClient absent = DailyWith({});
  absent._missionsChains.reset();
  EXPECT_THROW(absent.OnUpdate(db), ItemUpdateException);
  // Even the base pointer is still null, so the missing list has to be noticed before anything is
  // written to the item.
  EXPECT_EQ(absent.itemDescription, nullptr);
  EXPECT_EQ(absent.currentStageDescription, nullptr);
  // 22 is the tower's description in this database. The building keeps the daily description it
  // found before.
  two.DescId = 22;
  EXPECT_THROW(two.OnUpdate(db), ItemUpdateException);
  EXPECT_NE(two.dailyMissionsBuildingItemDescription, nullptr);
}

TEST(MetaEventMissionDescriptions, TowerSlotsAndCurrentMission) {
  const ItemsDescriptions& db = KindsDb();
  TowerMissionsBuildingClientItem tower;
  tower.ItemId = Id(6);
  tower.DescId = 22;
  tower.OnUpdate(db);
  ASSERT_NE(tower.towerBuildingItemDescription, nullptr);
  // The item starts at grade 0, which has three slots in this database; their numbers run from 0
  // without gaps.
  ASSERT_EQ(tower.slots.size(), 3u);
  for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(tower.slots[i]->SlotIndex, i);
  // MissionId is a zero-based index into the description's mission list, so the default 0 is the
  // first mission.
  EXPECT_EQ(tower.currentMission, tower.towerBuildingItemDescription->Missions()[0]);
  tower.SetGrade(1);
  tower.MissionId = 1;
  tower.OnUpdate(db);
  // Grade 1 has a single slot, so the slot list has to shrink when the grade changes.
  EXPECT_EQ(tower.slots.size(), 1u);
  EXPECT_EQ(tower.currentMission, tower.towerBuildingItemDescription->Missions()[1]);
  // A grade outside the list keeps the slots.
  tower.SetGrade(5);
  tower.OnUpdate(db);
  EXPECT_EQ(tower.slots.size(), 1u);
  // A mission outside the tower's list fails, keeping the current one.
  const auto* current = tower.currentMission;
  // The list has two missions, so 2 is the first index past its end, and -1 checks the lower
  // bound. A check against the upper bound alone would let -1 through to the look-up.
  for (int16_t bad : {int16_t(2), int16_t(-1)}) {
    tower.MissionId = bad;
    // The exception is caught by hand because its kind, item and value are checked; reaching
    // ADD_FAILURE means that nothing was thrown.
    try {
      tower.OnUpdate(db);
      ADD_FAILURE() << "no failure";
    } catch (const ItemUpdateException& e) {
      EXPECT_EQ(e.Kind(), 22);
      EXPECT_EQ(e.ItemId(), Id(6));
      EXPECT_EQ(e.Value(), bad);
    }
    EXPECT_EQ(tower.currentMission, current);
  }
  // The mission is made valid again, so what fails now is the description: 24 belongs to the
  // arena.
  tower.MissionId = 0;
  tower.DescId = 24;
  EXPECT_THROW(tower.OnUpdate(db), ItemUpdateException);
  EXPECT_EQ(tower.currentMission, current);
}

TEST(MetaEventMissionDescriptions, ArenaLeaguesSlotsAndEnemies) {
  const ItemsDescriptions& db = KindsDb();
  // The league the server names, and the ids expected for the current and the next league.
  struct Case {
    int32_t League;
    int32_t Current, Next;
  };
  // League 3 is the highest, so it is its own next league. The unknown league 9 falls back to the
  // highest for both, so neither pointer is ever null in these cases.
  const Case cases[] = {{1, 1, 2}, {2, 2, 3}, {3, 3, 3}, {9, 3, 3}};
  AsyncPvpArenaBuildingClient arena;
  arena.ItemId = Id(8);
  arena.DescId = 24;
  // One arena goes through all the cases, so each update also has to replace what the previous
  // league left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.League);
    arena.LeagueId = c.League;
    arena.OnUpdate(db);
    ASSERT_NE(arena.currentLeagueDescription, nullptr);
    EXPECT_EQ(arena.currentLeagueDescription->LeagueId, c.Current);
    EXPECT_EQ(arena.nextLeagueDescription->LeagueId, c.Next);
  }
  ASSERT_EQ(arena.slots.size(), 2u);
  EXPECT_EQ(arena.slots[1]->SlotIndex, 1);
  arena.Enemies.emplace();
  // The enemies arrive out of order, two of them sharing place 3 with the higher player id first.
  // The expected result sorts by place and settles the tie by player id: 10 before 20.
  for (const auto& [place, player] : std::vector<std::pair<int64_t, int64_t>>{{7, 1}, {3, 20}, {3, 10}}) {
    arena.Enemies->emplace_back();
    arena.Enemies->back().Place = place;
    arena.Enemies->back().PlayerId = player;
  }
  arena.OnUpdate(db);
  const std::vector<std::pair<int64_t, int64_t>> sorted = {{3, 10}, {3, 20}, {7, 1}};
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(arena.Enemies->at(i).Place, sorted[i].first);
    EXPECT_EQ(arena.Enemies->at(i).PlayerId, sorted[i].second);
  }
  // 22 is the tower's description: the update throws and the arena's own description stays.
  arena.DescId = 22;
  EXPECT_THROW(arena.OnUpdate(db), ItemUpdateException);
  EXPECT_NE(arena.asyncPvpItemDescription, nullptr);
}

TEST(MetaEventMissionDescriptions, StoryAndAggregatorBuildings) {
  const ItemsDescriptions& db = KindsDb();
  StoryMissionsBuildingItem story;
  story.DescId = 11;
  story.OnUpdate(db);
  EXPECT_NE(story.storyMissionsBuildingItemDescription, nullptr);
  story.DescId = 12;
  // Description 12 is not a story building, yet the update does not throw: the typed pointer is
  // cleared instead. The daily, tower, arena and aggregator buildings throw in the same position
  // and keep the old pointer.
  story.OnUpdate(db);
  EXPECT_EQ(story.storyMissionsBuildingItemDescription, nullptr);
  AggregatorMissionsBuildingClientItem aggregator;
  aggregator.DescId = 42;
  // The component gets its description from the building that holds it, so it has to be attached
  // before the update.
  aggregator.BattlePass = std::make_unique<BattlePassClientComponent>();
  aggregator.OnUpdate(db);
  ASSERT_NE(aggregator.aggregatorMissionsBuildingDescription, nullptr);
  ASSERT_NE(aggregator.aggregatorMissionsBuildingDescription->Data, nullptr);
  // The component's pointer leads into the data the building's description owns, so the
  // description has to outlive the component. The null check that follows keeps two null pointers
  // from passing as equal.
  EXPECT_EQ(aggregator.BattlePass->description, aggregator.aggregatorMissionsBuildingDescription->Data->BattlePass.get());
  EXPECT_NE(aggregator.BattlePass->description, nullptr);
  aggregator.DescId = 11;
  EXPECT_THROW(aggregator.OnUpdate(db), ItemUpdateException);
  EXPECT_NE(aggregator.aggregatorMissionsBuildingDescription, nullptr);
}

// The rig's database with quest list 33 naming a data record it lacks.
const ItemsDescriptions& KindsDbWithoutQuestData() {
  // The static is set up once, on the first call, and later calls reuse it. The database is never
  // deleted, so pointers that models took from it stay good until the process ends.
  static ItemsDescriptions* loaded = [] {
    auto container = KindsContainer();
    for (auto& item : container->Items) {
      // Only the link from the list to its data is changed. The list's description is still found
      // and of the right class, so the update gets as far as the data look-up before it fails.
      if (auto* list = dynamic_cast<QuestListItemDescription*>(item.get())) list->Data = 99;
    }
    auto* db = new ItemsDescriptions();
    TempFolder folder;
    folder.WriteDatabase("ItemsDb", BlobFile(std::move(container)));
    // A fatal ASSERT needs a function returning void, and this lambda returns a pointer, so the
    // load is checked with EXPECT and the database is returned either way.
    EXPECT_TRUE(db->Load(folder.Root().string())) << db->LoadError();
    return db;
  }();
  return *loaded;
}

// Server data the update cannot resolve: the named failure with the kind,
// the item and the offending value, and every reference of the last good
// update left as it was.
TEST(MetaEventMissionDescriptions, UpdatesThatCannotResolveRaiseAndKeepTheirReferences) {
  const ItemsDescriptions& db = KindsDb();
  // One failing update. The model is first updated against the good database, then spoiled and
  // updated against the database named here; the exception has to carry Value, and what References
  // reads must be the same before and after.
  struct Case {
    const char* Name;
    std::unique_ptr<Item> Model;
    std::function<void(Item&)> Spoil;
    // The good database where the model itself is spoiled; another one where the model stays
    // intact and the descriptions are what does not fit.
    const ItemsDescriptions* Against;
    // The number the server data got wrong: a description id, a mission index or a data id, and -1
    // for an absent list, which has no number to report.
    int64_t Value;
    // The references the kind derives, read back to compare.
    std::function<std::vector<const void*>(const Item&)> References;
  };
  auto daily = [] {
    auto item = std::make_unique<DailyMissionBuildingClient>(DailyWith({{GuidOf(1, 0, 0, 0), false}}));
    // The models get the ids 21 to 25, so the id in the exception tells which item failed.
    item->ItemId = Id(21);
    return item;
  };
  auto dailyRefs = [](const Item& i) -> std::vector<const void*> {
    const auto& d = static_cast<const DailyMissionBuildingClient&>(i);
    // Reads through the chain list, so it must not be used once that list has been removed.
    return {d.dailyMissionsBuildingItemDescription, d.currentStageDescription,
            d.MissionsChains()->front()->dailyMissionChainDescription};
  };
  auto questList = [] {
    auto list = std::make_unique<QuestsListItemClient>(Id(22), 33);
    list->Quests.emplace_back();
    list->Quests.back().DescId = 2;
    return list;
  };
  auto questRefs = [](const Item& i) -> std::vector<const void*> {
    const auto& q = static_cast<const QuestsListItemClient&>(i);
    return {q.questListItemDescription, q.questListItemDataDescription, q.Quests.front().description};
  };
  auto tower = [] {
    auto item = std::make_unique<TowerMissionsBuildingClientItem>();
    item->ItemId = Id(23);
    item->DescId = 22;
    // Starts on the second mission, so that a pointer reset to the first one would be noticed.
    item->MissionId = 1;
    return item;
  };
  auto towerRefs = [](const Item& i) -> std::vector<const void*> {
    const auto& t = static_cast<const TowerMissionsBuildingClientItem&>(i);
    // Takes the address of the first slot, so a failed update that rebuilt an equal set of slots
    // would be noticed as well.
    return {t.towerBuildingItemDescription, t.currentMission, t.slots.empty() ? nullptr : t.slots.front().get()};
  };
  auto arena = [] {
    auto item = std::make_unique<AsyncPvpArenaBuildingClient>();
    item->ItemId = Id(24);
    item->DescId = 24;
    // In league 2 the current and the next league are different records, so the two pointers are
    // told apart.
    item->LeagueId = 2;
    return item;
  };
  auto arenaRefs = [](const Item& i) -> std::vector<const void*> {
    const auto& a = static_cast<const AsyncPvpArenaBuildingClient&>(i);
    return {a.asyncPvpItemDescription, a.currentLeagueDescription, a.nextLeagueDescription};
  };
  auto aggregator = [] {
    auto item = std::make_unique<AggregatorMissionsBuildingClientItem>();
    item->ItemId = Id(25);
    item->DescId = 42;
    item->BattlePass = std::make_unique<BattlePassClientComponent>();
    return item;
  };
  auto aggregatorRefs = [](const Item& i) -> std::vector<const void*> {
    const auto& a = static_cast<const AggregatorMissionsBuildingClientItem&>(i);
    return {a.aggregatorMissionsBuildingDescription, a.BattlePass->description};
  };
  // Makes a Spoil step that changes the description id. The id is captured by value, because the
  // step runs long after this call has returned.
  auto descId = [](int16_t id) { return [id](Item& i) { i.DescId = id; }; };
  // The cases are pushed one by one: a braced list would have to copy its elements, and the
  // unique_ptr in a case cannot be copied.
  std::vector<Case> cases;
  cases.push_back({"daily building under the tower", daily(), descId(22), &db, 22, dailyRefs});
  cases.push_back({"daily building without a chain list", daily(),
                   [](Item& i) { static_cast<DailyMissionBuildingClient&>(i)._missionsChains.reset(); }, &db, -1,
                   [](const Item& i) -> std::vector<const void*> {
                     // Stops at the building's own references, because the list that dailyRefs
                     // reads through is gone after this case's spoiling.
                     const auto& d = static_cast<const DailyMissionBuildingClient&>(i);
                     return {d.dailyMissionsBuildingItemDescription, d.currentStageDescription};
                   }});
  cases.push_back({"quest list under a dummy", questList(), descId(41), &db, 41, questRefs});
  // Nothing in the model changes. It was resolved in one database and now fails in the other, so
  // its pointers must still be those of the first, even for the list description, which the second
  // one also has.
  cases.push_back({"quest list naming missing data", questList(), [](Item&) {}, &KindsDbWithoutQuestData(), 99, questRefs});
  cases.push_back({"tower under the arena", tower(), descId(24), &db, 24, towerRefs});
  cases.push_back({"tower mission past the list", tower(),
                   [](Item& i) { static_cast<TowerMissionsBuildingClientItem&>(i).MissionId = 2; }, &db, 2, towerRefs});
  cases.push_back({"arena under the tower", arena(), descId(22), &db, 22, arenaRefs});
  cases.push_back({"aggregator under the story building", aggregator(), descId(11), &db, 11, aggregatorRefs});
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Model->OnUpdate(db);
    const ItemBaseDescription* before = c.Model->itemDescription;
    ASSERT_NE(before, nullptr);
    const std::vector<const void*> references = c.References(*c.Model);
    // References that were null from the start would compare equal afterwards and prove nothing.
    for (const void* reference : references) EXPECT_NE(reference, nullptr);
    c.Spoil(*c.Model);
    try {
      c.Model->OnUpdate(*c.Against);
      ADD_FAILURE() << "no failure";
    } catch (const ItemUpdateException& e) {
      EXPECT_EQ(e.Kind(), c.Model->ItemDescType());
      EXPECT_EQ(e.ItemId(), c.Model->ItemId);
      EXPECT_EQ(e.Value(), c.Value);
    }
    EXPECT_EQ(c.Model->itemDescription, before);
    // The comparison is by address: an equal record elsewhere would not do.
    EXPECT_EQ(c.References(*c.Model), references);
  }
}

// Updates of items already resolved once, their lists shuffled again by a
// new push: the sorts and look-ups take nothing from the heap (a sort that
// needed a buffer, or a reference found through a copied list, would).
TEST(MetaEventMissionDescriptions, RepeatedUpdatesSortAndResolveWithoutAllocating) {
  const ItemsDescriptions& db = KindsDb();
  AsyncPvpArenaBuildingClient arena;
  arena.ItemId = Id(8);
  arena.DescId = 24;
  arena.LeagueId = 2;
  arena.Enemies.emplace();
  for (int32_t i = 0; i < 20; ++i) {
    arena.Enemies->emplace_back();
    // Twenty enemies share five places, four on each, so the sort has to settle many ties. Player
    // ids fall from 100 to 81, which puts the ties in the opposite of the wanted order.
    arena.Enemies->back().Place = (i * 7) % 5;
    arena.Enemies->back().PlayerId = 100 - i;
    for (int hero = 0; hero < 3; ++hero) arena.Enemies->back().SelectedEnemyHeroes.push_back(EnemyHero());
  }
  std::vector<std::pair<Serializer::Guid, bool>> chains;
  // 5 * i modulo 8 runs through 0, 5, 2, 7, 4, 1, 6, 3, so the GUIDs are distinct and out of
  // order. Chains 0, 3 and 6 are collected, so both keys of the sort have work to do.
  for (uint32_t i = 0; i < 8; ++i) chains.push_back({GuidOf((5 * i) % 8, 0, 0, uint8_t(i)), i % 3 == 0});
  DailyMissionBuildingClient daily = DailyWith(chains);
  QuestsListItemClient quests(Id(9), 33);
  for (int i = 0; i < 50; ++i) {
    quests.Quests.emplace_back();
    quests.Quests.back().DescId = int16_t(1 + i % 2);
  }
  TowerMissionsBuildingClientItem tower;
  tower.DescId = 22;
  tower.MissionId = 1;
  // The first updates are left out of the measurement: they may allocate, for instance to create
  // the tower's slots.
  arena.OnUpdate(db);
  daily.OnUpdate(db);
  quests.OnUpdate(db);
  tower.OnUpdate(db);
  ASSERT_EQ(tower.slots.size(), 3u);
  const auto* firstSlot = tower.slots.front().get();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The order has to be disturbed in each round, or the sorts would meet sorted lists. The extra
    // swap keeps the enemies from being a plain reversal.
    std::reverse(arena.Enemies->begin(), arena.Enemies->end());
    std::swap(arena.Enemies->front(), arena.Enemies->at(10));
    std::reverse(daily._missionsChains->begin(), daily._missionsChains->end());
    uint64_t allocations = 0;
    {
      // The probe covers the four updates and nothing else. The count is copied to a variable
      // outside the block so that the checks, which may allocate themselves, run after the scope
      // has ended.
      AllocationProbe::Scope probe;
      arena.OnUpdate(db);
      daily.OnUpdate(db);
      quests.OnUpdate(db);
      tower.OnUpdate(db);
      allocations = probe.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(std::is_sorted(arena.Enemies->begin(), arena.Enemies->end(),
                               AsyncPvpArenaBuildingClient::EnemiesComparer::Instance));
    EXPECT_TRUE(std::is_sorted(daily._missionsChains->begin(), daily._missionsChains->end(),
                               DailyMissionBuildingClient::MissionsChainsComparer::Instance));
    // Reversing a sorted list puts the collected chains in front, so an uncollected one at the
    // front shows that the sort ran.
    EXPECT_FALSE(daily.MissionsChains()->front()->Collected());
    EXPECT_NE(quests.Quests.back().description, nullptr);
    // The tower's slots are the same objects, numbered again.
    EXPECT_EQ(tower.slots.front().get(), firstSlot);
  }
}

TEST(MetaEventMissionDescriptions, TheDailyStageStaysWhenTheServerNamesAnUnknownOne) {
  const ItemsDescriptions& db = KindsDb();
  DailyMissionBuildingClient daily = DailyWith({{GuidOf(1, 0, 0, 0), false}});
  daily.OnUpdate(db);
  const auto* stage = daily.currentStageDescription;
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->Id, 90);
  daily._stageId = 91;
  // An unknown stage is no failure: the update passes and the last good stage stays. A tower with
  // an unknown mission throws instead.
  daily.OnUpdate(db);
  EXPECT_EQ(daily.currentStageDescription, stage);
  // A fresh building with an unknown stage has none, and its chains none.
  DailyMissionBuildingClient fresh = DailyWith({{GuidOf(1, 0, 0, 0), false}});
  fresh._stageId = 91;
  fresh.OnUpdate(db);
  // With no earlier stage to keep, the pointer stays null and no exception is raised, so readers
  // have to check it. Chain descriptions are looked up within the stage, so they are missing too.
  EXPECT_EQ(fresh.currentStageDescription, nullptr);
  EXPECT_EQ(fresh.MissionsChains()->front()->dailyMissionChainDescription, nullptr);
}

// ---------------------------------------------------------------- helpers

TEST(MetaEventMissionHelpers, CoopPlayerParamsValidity) {
  auto valid = [] {
    CoopBattlePlayerParams p;
    // Starts from parameters in which each field is valid, so that a single bad field is the sole
    // cause of a refusal.
    p.HeroDescId = p.HeroID = p.HeroGrade = p.HeroLevel = p.WeaponID = p.WeaponGrade = p.WeaponLevel = 1;
    return p;
  };
  EXPECT_TRUE(valid().IsValid());
  // Pointers to members let the loop spoil one field at a time. A field added to the parameters
  // has to be added here as well, or its check goes untested.
  int16_t CoopBattlePlayerParams::*fields[] = {&CoopBattlePlayerParams::HeroDescId, &CoopBattlePlayerParams::HeroID,
                                               &CoopBattlePlayerParams::HeroGrade,  &CoopBattlePlayerParams::HeroLevel,
                                               &CoopBattlePlayerParams::WeaponID,   &CoopBattlePlayerParams::WeaponGrade,
                                               &CoopBattlePlayerParams::WeaponLevel};
  for (auto field : fields) {
    // Zero and a negative value are both refused, so a valid field has to be positive.
    for (int16_t bad : {int16_t(0), int16_t(-2)}) {
      CoopBattlePlayerParams p = valid();
      p.*field = bad;
      EXPECT_FALSE(p.IsValid());
    }
  }
}

TEST(MetaEventMissionText, TextFormsKeepTheBattleKeyOut) {
  Pvp::BattleFoundRequest found;
  found.GameEventItemId = Id(3);
  found.BattleId = "b1";
  found.BattleSecretKey = "s3cr3t";
  found.Address = "tcp|10.0.0.1:7000";
  const std::string text = found.ToString();
  // Checked apart from the full text, so that the key stays out of the text even if the expected
  // form below is changed later.
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(text, "GameEventItemId: 3, BattleId: b1, BattleSecretKey: ***, Address: tcp|10.0.0.1:7000");

  DailyMissionBuildingClient daily;
  daily.ItemId = Id(1);
  daily.DescId = 2;
  daily._stageId = 90;
  daily.NextReplaceDailyMissionsDate = 8;
  // The part that the building kinds share, for a building left at its defaults: a missing upgrade
  // end prints as -1, and flags print as True or False.
  const std::string building = "Grade: 0, State: 0, UpgradeEndTime: -1, CanSpeedup: False";
  // The unset list date prints as -1, like the upgrade end, while the set replace date prints its
  // value 8.
  EXPECT_EQ(daily.ToString(), "Type: 'DailyMissionBuildingClient', ID: 1, DescId: 2, " + building +
                                  ", NextDailyMissionsListUpdateDate: -1, StageId: 90, NextReplaceDailyMissionsDate: 8");
  StoryMissionsBuildingItem story;
  story.ItemId = Id(1);
  story.DescId = 2;
  // The text gives the number of acts and missions, not their contents, so one default mission is
  // enough to see "Missions: 1".
  story.Missions.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>());
  EXPECT_EQ(story.ToString(), "Type: 'StoryMissionsBuildingItem', ID: 1, DescId: 2, " + building + ", Acts: 0, Missions: 1");
  TowerMissionsBuildingClientItem tower;
  tower.ItemId = Id(1);
  tower.DescId = 2;
  tower.MissionId = 3;
  // Two ids are set and the text says "AvailableRewards: 2": that is their number, not an id.
  tower.AvailableRewardMissionIds = {1, 2};
  EXPECT_EQ(tower.ToString(), "Type: 'TowerMissionsBuildingClientItem', ID: 1, DescId: 2, " + building +
                                  ", MissionInProgress: False, MissionId: 3, MaxMissionId: 0, GenerateTime: 0, "
                                  "DailyRewardMissionId: 0, DailyRewardAvailable: False, AvailableRewards: 2, "
                                  "DailyRewardGenerateTime: 0, ReviveHeroesCount: 0");
  AsyncPvpArenaBuildingClient arena;
  arena.ItemId = Id(1);
  arena.DescId = 2;
  arena.NextEnemiesGenerateTime = 40;
  // The old place in the text comes from the third value, 17, not from the 2 or the 1.
  arena.ShuffleInfo = AsyncPvpArenaBuildingClient::ShuffleInfoModel{2, 1, 17, false};
  // The arena's text parts its own fields with spaces and equals signs instead of commas and
  // colons. A missing attempt time leaves nothing after the equals sign, where the daily building
  // prints -1, and a missing re-roll price prints as Free.
  EXPECT_EQ(arena.ToString(), "Type: 'AsyncPvpArenaBuildingClient', ID: 1, DescId: 2, " + building +
                                  " ShuffleInfo exists=True NextEnemiesGenerateTime=40 NextBattleAttemptGenerateTime= "
                                  "BattleInProgress=False ReRollPrice=Free OldPlace=17");
  // No shuffle info: place 0; a set attempt time and a fight under way.
  arena.ShuffleInfo.reset();
  arena.NextBattleAttemptGenerateTime = 12;
  arena.BattleInProgress = true;
  EXPECT_EQ(arena.ToString(), "Type: 'AsyncPvpArenaBuildingClient', ID: 1, DescId: 2, " + building +
                                  " ShuffleInfo exists=False NextEnemiesGenerateTime=40 NextBattleAttemptGenerateTime=12 "
                                  "BattleInProgress=True ReRollPrice=Free OldPlace=0");
  // The list date when set.
  daily._nextDailyMissionsListUpdateDate = 30;
  EXPECT_EQ(daily.ToString(), "Type: 'DailyMissionBuildingClient', ID: 1, DescId: 2, " + building +
                                  ", NextDailyMissionsListUpdateDate: 30, StageId: 90, NextReplaceDailyMissionsDate: 8");
}

}  // namespace
