// The buildings with state of their own (mine, shop, craft, containers,
// hero tasks) and the rewarded video models: bytes worked out by hand from
// the wire order, round trips of the rest, the references OnUpdate derives,
// the failures of server data that does not fit, helpers and text forms.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meta/models/ContainerModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"
#include "meta/tests/MetaModelsTestSupport.h"
#include "meta/tests/MetaModelsWireSupport.h"
#include "testing/LogCapture.h"

using namespace MetaTest;

namespace {

using namespace Shared::ArvMeta;
using namespace Shared::ArvMeta::Items;
using namespace Shared::ArvMeta::HeroTasks;
using Shared::ArvMeta::Mine::MineBuildingClient;
using Shared::ArvMeta::RewardedVideo::RewardedVideoClientItem;
using Shared::ArvMeta::RewardedVideo::RewardedVideoKeyResolver;
using Shared::Meta::Common::CraftBuildingClientItem;
using Shared::Meta::Common::FinishedWatchingRewardedVideoRequest;
using Shared::Meta::Common::Shop::ShopBuildingClient;
using Shared::Meta::Common::Shop::ShopBuildingSlotClient;

ItemID Id(int32_t v) { return ItemID(v); }

// Item id 1000 and description id 8 close every item below; a building
// block of grade 1, no upgrade, no speed-up, state 0 comes before them.
constexpr const char* BLOCK = "E8 03 00 00 08 00";
// Eight bytes of building state, then the six of BLOCK. Numbers are little-endian: E8 03 00 00 is
// 0x3E8, item id 1000, and 08 00 is the 16-bit description id 8.
constexpr const char* BUILDING = "01 00 00 00 00 00 00 00 E8 03 00 00 08 00";

// A building of that block at the given stage.
template <class T>
std::unique_ptr<T> StagedBuilding(int16_t stageId) {
  // The values set here are the ones BUILDING spells out, so the two must change together. The
  // stage is not part of that block; cases write it as their own leading bytes, such as 46 00 for
  // 70.
  auto item = std::make_unique<T>();
  item->ItemId = Id(1000);
  item->DescId = 8;
  item->SetGrade(1);
  item->SetStageId(stageId);
  return item;
}

// Each case is a name, a maker and the expected bytes. An optional value is a 00 or 01 flag
// followed by the value if present. A list starts with its count plus one, so 01 is an empty list
// and 02 a list of one. A polymorphic field starts with its type index, and FF FF stands for an
// absent object. A string is its length plus one, then two bytes per character: "a" is 02 61 00.
std::vector<WireCase> WireCases() {
  return {
      {"start mining: the hero before the mine",
       [] { return std::make_unique<Mine::StartMiningRequest>(Id(7), Id(9), 2); }, "09 00 00 00 07 00 00 00 02"},
      {"stop mining: the mine first", [] { return std::make_unique<Mine::StopMiningRequest>(Id(7), Id(9)); },
       "07 00 00 00 09 00 00 00"},
      {"mine without slots, next pack at 1000",
       [] {
         // The fields of the mine itself come first: 5 generated, an empty slot list (01) and the
         // present time 1000. The inherited building block closes the item, which is the order for
         // the other buildings as well.
         return std::make_unique<MineBuildingClient>(Id(1000), 8, 1, 0, std::nullopt, false, 5,
                                                     std::vector<std::unique_ptr<HeroSlotClient>>{}, 1000);
       },
       Fields({"05 00 00 00", "01", "01 E8 03 00 00", BUILDING})},
      {"purchase in shop", [] { return std::make_unique<Shared::Meta::Common::Shop::PurchaseItemInShopRequest>(Id(3), 4, 5); },
       "03 00 00 00 04 00 05 00"},
      {"idle craft building: three absent values, no drop",
       [] {
         // The last flag is set while the replace flag before it stays false, so swapping the two
         // on the wire would change the bytes 00 01 and fail the case.
         auto item = StagedBuilding<CraftBuildingClientItem>(70);
         item->CanSpeedupCraftingOrder = true;
         return item;
       },
       Fields({"46 00", "00", "00", "00", "00", "FF FF", "00", "01", BUILDING})},
      {"craft building crafting order 4 with hero 9 until 300",
       [] {
         // 300 is 0x12C, hence 2C 01 00 00 after its presence flag. The hero id takes four bytes
         // and the order id two, so each of the three optional values has its own width or value
         // to be told apart by.
         auto item = StagedBuilding<CraftBuildingClientItem>(71);
         item->CraftCompleteTime = 300;
         item->CraftingHeroItemId = Id(9);
         item->CraftingOrderDescId = 4;
         return item;
       },
       Fields({"47 00", "00", "01 2C 01 00 00", "01 09 00 00 00", "01 04 00", "FF FF", "00", "00", BUILDING})},
      {"start craft order", [] { return std::make_unique<Shared::Meta::Common::StartCraftOrderRequest>(Id(1), Id(2), 3); },
       "01 00 00 00 02 00 00 00 03 00"},
      {"cancel craft answer: its code alone",
       [] {
         // The result is a single byte, and no item list goes with it, unlike the force-complete
         // answer below.
         auto answer = std::make_unique<Shared::Meta::Common::CancelCraftOrderRequest::Response>();
         answer->Result = Shared::Meta::Common::CancelCraftOrderRequest::ResultCode::AlreadyExecuted;
         return answer;
       },
       "01"},
      {"force-complete craft answer: the items, then the code",
       [] {
         // One entry makes the list count 02; item 5 and count 2 follow as four bytes each without
         // a type index, because the entries are plain values and not polymorphic objects.
         auto answer = std::make_unique<Shared::Meta::Common::ForceCompleteCraftOrderRequest::Response>();
         answer->GivenItems.emplace_back(Id(5), 2);
         answer->Result = Shared::Meta::Common::ForceCompleteCraftOrderRequest::ResultCode::AlreadyExecuted;
         return answer;
       },
       "02 05 00 00 00 02 00 00 00 01"},
      {"container stack of 3", [] { return std::make_unique<ContainerItem>(Id(1000), 8, 3); }, Fields({"03 00 00 00", BLOCK})},
      {"stepped container at step 2 cooling down until 256",
       [] { return std::make_unique<SteppedContainerClientItem>(Id(1000), 8, 2, 256, false); },
       Fields({"02 00 00 00", "01 00 01 00 00", "00", BLOCK})},
      {"pack waiting for collect, no time",
       [] {
         // Reads as state 02, pack id 03 00 and the flag 00 of the absent time.
         auto pack = std::make_unique<ContainerPackClient>();
         pack->State = ContainerPackClient::PackState::WaitingForCollect;
         pack->PackId = 3;
         return pack;
       },
       "02 03 00 00"},
      {"containers building without a pack list",
       [] { return StagedBuilding<ContainersBuildingItem>(60); },
       Fields({"3C 00", "00", BUILDING})},
      {"collect and open without collection: the flag, then the list",
       [] {
         // The leading 00 is the absent collect info. The list follows directly: 02 for one entry,
         // then stack 4 and count 2.
         return std::make_unique<CollectAndOpenRequest>(std::nullopt, std::vector<OpenContainer>{OpenContainer(Id(4), 2)});
       },
       "00 02 04 00 00 00 02 00 00 00"},
      {"collect and open with pack 1 of building 6",
       [] {
         // After the flag 01 come building 6 and the pack list, 02 01 00 for the single 16-bit id
         // 1. The final 01 is the empty list of containers to open.
         return std::make_unique<CollectAndOpenRequest>(CollectAndOpenRequest::CollectInfo{Id(6), {1}},
                                                        std::vector<OpenContainer>{});
       },
       "01 06 00 00 00 02 01 00 01"},
      {"collect pack", [] { return std::make_unique<CollectPackRequest>(Id(6), 2); }, "06 00 00 00 02 00"},
      {"start hero task: the slots first, the task last",
       [] {
         // The slots are held by pointer, so the type index precedes each one, and the slot number
         // 1 goes out as 16 bits before hero 9. The vector is moved into the request because its
         // elements cannot be copied.
         std::vector<std::unique_ptr<HeroTasks::StartExecutingHeroTaskRequest::TaskSlot>> slots;
         slots.push_back(std::make_unique<HeroTasks::StartExecutingHeroTaskRequest::TaskSlot>(1, Id(9)));
         return std::make_unique<HeroTasks::StartExecutingHeroTaskRequest>(std::move(slots), Id(4), HeroTaskID(7));
       },
       Fields({"02", IndexOf(typeid(HeroTasks::StartExecutingHeroTaskRequest::TaskSlot)), "01 00 09 00 00 00",
               "04 00 00 00", "07 00 00 00"})},
      {"collect hero task reward: the task first",
       [] { return std::make_unique<HeroTasks::CollectRewardFromHeroTaskRequest>(HeroTaskID(7), Id(4)); },
       "07 00 00 00 04 00 00 00"},
      {"a task of the list",
       [] {
         // After the id and the three strings, the duration 60 takes eight bytes and 1.5f is 0x3F
         // C0 00 00 in reverse byte order. Then come an empty slot list, the absent drop, the
         // state byte 01 and the end date 9 with its flag.
         auto task = std::make_unique<PlayerHeroTaskClient>();
         task->TaskId = HeroTaskID(2);
         task->Tag = "a";
         task->Duration = 60;
         task->PowerRequirement = 1.5f;
         task->PlayerHeroTaskState = PlayerHeroTaskState::Executing;
         task->SetExecutingEndDate(9);
         return task;
       },
       Fields({"02 00 00 00", "02 61 00", "01", "01", "3C 00 00 00 00 00 00 00", "00 00 C0 3F", "01", "FF FF", "01",
               "01 09 00 00 00"})},
      {"force-complete hero task answer: the drop, then the code",
       [] {
         // The drop is absent here, so FF FF comes before the code even though no item was given.
         auto answer = std::make_unique<HeroTasks::ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse>();
         answer->Result = HeroTasks::ForceCompleteHeroTaskRequest::ResultCode::AlreadyExecuted;
         return answer;
       },
       "FF FF 01"},
      {"rewarded video item: the item block alone", [] { return std::make_unique<RewardedVideoClientItem>(Id(1000), 8); },
       BLOCK},
      {"video watched for a quest",
       [] {
         // Video id 8 is the one the key "ads_quest" resolves to in the key test below. INT32_MIN
         // as the task id puts the sign bit into the last of its four bytes, 00 00 00 80.
         return std::make_unique<FinishedWatchingRewardedVideoRequest>(8, Id(5), HeroTaskID(INT32_MIN), "q");
       },
       "08 00 00 00 05 00 00 00 00 00 00 80 02 71 00"},
      {"empty video answer: type 2 and an absent drop",
       [] { return FinishedWatchingRewardedVideoRequest::Response::CreateAsEmpty(); }, "02 FF FF"},
  };
}

// Item 5 twice, nothing replaced, nothing extra.
std::unique_ptr<ItemsDropData> DropOfItem5Twice() {
  // "Twice" is one entry with count 2, not two entries, which is why the expected list count below
  // is 02.
  return std::make_unique<ItemsDropData>(std::vector<ItemIdWithCount>{ItemIdWithCount(Id(5), 2)},
                                         std::vector<ItemReplacement>{});
}

// The type index leads because answers hold the drop as a polymorphic field. After the entry, 01
// is the empty replacement list and FF FF the absent extra part.
std::string DropOfItem5TwiceBytes() {
  return Fields({IndexOf(typeid(ItemsDropData)), "02 05 00 00 00 02 00 00 00", "01", "FF FF"});
}

// The rest of the models of these buildings, nested models included.
std::vector<WireCase> NestedWireCases() {
  // Type indexes are looked up through typeid instead of being written as numbers, so a change in
  // type numbering does not break these expectations, while a change in field order does.
  return {
      {"collect mined resources", [] { return std::make_unique<Mine::CollectMinedResourcesRequest>(Id(7)); }, "07 00 00 00"},
      {"mine with hero 4 in slot 1, not producing",
       [] {
         // The slot is written as hero 4 with its flag, slot number 01 and an empty requirement
         // list, 01. The trailing 00 is the next pack time, absent because the mine does not
         // produce.
         std::vector<std::unique_ptr<HeroSlotClient>> slots;
         slots.push_back(std::make_unique<HeroSlotClient>());
         slots.back()->HeroId = Id(4);
         slots.back()->SlotIndex = 1;
         return std::make_unique<MineBuildingClient>(Id(1000), 8, 1, 0, std::nullopt, false, 5, std::move(slots),
                                                     std::nullopt);
       },
       Fields({"05 00 00 00", "02", IndexOf(typeid(HeroSlotClient)), "01 04 00 00 00", "01", "01", "00", BUILDING})},
      {"shop slot 3 with candidate 4, an empty drop, 2 left",
       [] {
         // A default GeneratedDropItems is present but holds nothing: its type index is followed
         // by two zero bytes. That differs from an absent drop, which is FF FF alone.
         auto slot = std::make_unique<ShopBuildingSlotClient>();
         slot->SlotDescId = 3;
         slot->SlotItemId = 4;
         slot->DropItems = std::make_unique<GeneratedDropItems>();
         slot->RemainingCount = 2;
         return slot;
       },
       Fields({"03 00", "04 00", IndexOf(typeid(GeneratedDropItems)), "00 00", "02 00 00 00"})},
      {"shop at stage 61, reroll at 77 after 3, one sold-out slot, reroll for 100 of 6",
       [] {
         // The sold-out slot is a default one: ids 00 00 and 00 00, an absent drop FF FF, and 0
         // remaining in four bytes. The price then lists one entry, item 6 (06 00) for 100 (64 00
         // 00 00); Add takes the item before the amount.
         auto shop = StagedBuilding<ShopBuildingClient>(61);
         shop->NextRerollTime = 77;
         shop->RerollCount = 3;
         shop->Slots.push_back(std::make_unique<ShopBuildingSlotClient>());
         shop->ReRollPrice = std::make_unique<Price>();
         shop->ReRollPrice->Add(6, 100);
         return shop;
       },
       Fields({"3D 00", "01 4D 00 00 00", "03 00 00 00", "02", IndexOf(typeid(ShopBuildingSlotClient)),
               "00 00 00 00 FF FF 00 00 00 00", IndexOf(typeid(Price)), "02", IndexOf(typeid(ItemWithCount)),
               "06 00 64 00 00 00", BUILDING})},
      {"force shop reroll for 5 of 51",
       [] {
         // 51 is 33 in hex. The price passes into the request as an owned object and so carries a
         // type index; the next case shows a null one written as FF FF.
         auto price = std::make_unique<Price>();
         price->Add(51, 5);
         return std::make_unique<Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest>(Id(2), std::move(price));
       },
       Fields({"02 00 00 00", IndexOf(typeid(Price)), "02", IndexOf(typeid(ItemWithCount)), "33 00 05 00 00 00"})},
      {"force shop reroll without a price",
       [] { return std::make_unique<Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest>(Id(2), nullptr); },
       "02 00 00 00 FF FF"},
      {"completed craft order waiting with an empty drop, replaceable",
       [] {
         // Mirrors the idle case: completed and replaceable are set while the speed-up flag is
         // not, so the flags around the drop read 01 and 00 here and 00 and 01 there.
         auto item = StagedBuilding<CraftBuildingClientItem>(71);
         item->CraftCompleted = true;
         item->CraftedDrop = std::make_unique<GeneratedDropItems>();
         item->CanReplaceCraftedDrop = true;
         return item;
       },
       Fields({"47 00", "01", "00", "00", "00", IndexOf(typeid(GeneratedDropItems)), "00 00", "01", "00", BUILDING})},
      {"complete craft order", [] { return std::make_unique<Shared::Meta::Common::CompleteCraftOrderRequest>(Id(3)); },
       "03 00 00 00"},
      {"cancel craft order", [] { return std::make_unique<Shared::Meta::Common::CancelCraftOrderRequest>(Id(3)); },
       "03 00 00 00"},
      {"force-complete craft order for 30 of 51: the single item, no list",
       [] {
         // ValuePrice is written in place, without a type index: item 51, amount 30 (1E), then 00
         // for the list it does not have. A free price is therefore seven zero bytes, as in the
         // hero task case further down.
         return std::make_unique<Shared::Meta::Common::ForceCompleteCraftOrderRequest>(Id(2), ValuePrice(ValueItemWithCount(51, 30)));
       },
       "02 00 00 00 33 00 1E 00 00 00 00"},
      {"force-complete craft answer Ok without items",
       [] { return std::make_unique<Shared::Meta::Common::ForceCompleteCraftOrderRequest::Response>(); }, "01 00"},
      {"pack 2 generating until 99",
       [] {
         // State 01, pack id 02 00, then the present time 99, which is 63 in hex.
         auto pack = std::make_unique<ContainerPackClient>();
         pack->State = ContainerPackClient::PackState::Generating;
         pack->PackId = 2;
         pack->NextCollectTime = 99;
         return pack;
       },
       "01 02 00 01 63 00 00 00"},
      {"containers building at stage 60 with one idle pack",
       [] {
         // emplace creates the optional list before anything can be added to it. The idle pack is
         // four zero bytes: state, a 16-bit id and the flag of its missing time.
         auto item = StagedBuilding<ContainersBuildingItem>(60);
         item->ContainerPackClients.emplace();
         item->ContainerPackClients->push_back(std::make_unique<ContainerPackClient>());
         return item;
       },
       Fields({"3C 00", "02", IndexOf(typeid(ContainerPackClient)), "00 00 00 00", BUILDING})},
      {"containers building with an empty pack list",
       [] {
         // The list exists but is empty, which gives 01. WireCases has the same building without a
         // list, which gives 00; the count plus one leaves 0 free to mean absent.
         auto item = StagedBuilding<ContainersBuildingItem>(60);
         item->ContainerPackClients.emplace();
         return item;
       },
       Fields({"3C 00", "01", BUILDING})},
      {"open 2 of stack 1 and 4 of stack 3",
       [] {
         // Two entries give the count byte 03.
         return std::make_unique<OpenContainersRequest>(std::vector<OpenContainer>{OpenContainer(Id(1), 2), OpenContainer(Id(3), 4)});
       },
       "03 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"},
      {"open a stepped container", [] { return std::make_unique<SteppedContainerOpenRequest>(Id(5)); }, "05 00 00 00"},
      {"stepped container ready to open, no cooldown",
       [] { return std::make_unique<SteppedContainerClientItem>(Id(1000), 8, 0, std::nullopt, true); },
       Fields({"00 00 00 00", "00", "01", BLOCK})},
      {"hero-task building: one fresh task, refresh at 12, stage 80, no reroll price",
       [] {
         // The whole task is nested ahead of the building's own values. Its last two zero bytes
         // are the state and the missing end date; then come the refresh time 12 (0C), stage 80
         // (50 00) and FF FF for the price.
         auto item = StagedBuilding<HeroTaskBuildingClient>(80);
         item->NextTaskListUpdateDate = 12;
         item->PlayerHeroTasksClient.push_back(std::make_unique<PlayerHeroTaskClient>());
         item->PlayerHeroTasksClient.back()->TaskId = HeroTaskID(1);
         return item;
       },
       Fields({"02", IndexOf(typeid(PlayerHeroTaskClient)), "01 00 00 00", "01", "01", "01", "00 00 00 00 00 00 00 00",
               "00 00 00 00", "01", "FF FF", "00", "00", "01 0C 00 00 00", "50 00", "FF FF", BUILDING})},
      {"task with hero 6 in slot 0 and an empty drop, completed",
       [] {
         // Tag is left empty on purpose of the position: the bytes 01, 02 6E 00 and 02 62 00 show
         // that the tag comes first, the name second and the banner third.
         auto task = std::make_unique<PlayerHeroTaskClient>();
         task->TaskId = HeroTaskID(3);
         task->Name = "n";
         task->BannerImageUrl = "b";
         task->HeroTaskSlots.push_back(std::make_unique<HeroSlotClient>());
         task->HeroTaskSlots.back()->HeroId = Id(6);
         task->DropItems = std::make_unique<GeneratedDropItems>();
         task->PlayerHeroTaskState = PlayerHeroTaskState::Completed;
         return task;
       },
       Fields({"03 00 00 00", "01", "02 6E 00", "02 62 00", "00 00 00 00 00 00 00 00", "00 00 00 00", "02",
               IndexOf(typeid(HeroSlotClient)), "01 06 00 00 00", "00", "01", IndexOf(typeid(GeneratedDropItems)), "00 00",
               "02", "00"})},
      {"force-complete hero task for the free price",
       [] { return std::make_unique<HeroTasks::ForceCompleteHeroTaskRequest>(HeroTaskID(1), Id(2), ValuePrice()); },
       "01 00 00 00 02 00 00 00 00 00 00 00 00 00 00"},
      {"force-complete hero task answer Ok with item 5 twice",
       [] {
         // Result is not set, so the default Ok is written as 00 after the drop.
         auto answer = std::make_unique<HeroTasks::ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse>();
         answer->DropItems = DropOfItem5Twice();
         return answer;
       },
       Fields({DropOfItem5TwiceBytes(), "00"})},
      {"reroll hero tasks: no fields", [] { return std::make_unique<HeroTasks::ForceReRollHeroTasksRequest>(); }, ""},
      {"video watched to speed up task 4 of building 10",
       [] { return std::make_unique<FinishedWatchingRewardedVideoRequest>(3, Id(10), HeroTaskID(4), ""); },
       "03 00 00 00 0A 00 00 00 04 00 00 00 01"},
      {"video answer with item 5 twice",
       [] { return FinishedWatchingRewardedVideoRequest::Response::CreateAsItems(DropOfItem5Twice()); },
       Fields({"01", DropOfItem5TwiceBytes()})},
  };
}

TEST(MetaBuildingStateWire, ModelsWriteTheirFieldsInWireOrderAndReadBack) { ExpectWireCases(WireCases()); }

TEST(MetaBuildingStateWire, NestedModelsWriteTheirFieldsInWireOrderAndReadBack) { ExpectWireCases(NestedWireCases()); }

TEST(MetaBuildingStateWire, FullItemsRoundTrip) {
  // These models have no expected bytes; they only have to survive writing and reading. Keep the
  // mine first, because the checks at the end read it back as models[0].
  std::vector<std::unique_ptr<Serializer::IDataStruct>> models;
  auto slot = std::make_unique<HeroSlotClient>();
  slot->HeroId = Id(4);
  slot->SlotIndex = 1;
  std::vector<std::unique_ptr<HeroSlotClient>> slots;
  slots.push_back(std::move(slot));
  models.push_back(std::make_unique<MineBuildingClient>(Id(1), 21, 0, 4, 50, true, 7, std::move(slots), std::nullopt));
  auto shop = std::make_unique<ShopBuildingClient>();
  shop->SetStageId(61);
  shop->NextRerollTime = 77;
  shop->RerollCount = 3;
  shop->Slots.push_back(std::make_unique<ShopBuildingSlotClient>());
  shop->Slots.back()->DropItems = std::make_unique<GeneratedDropItems>();
  shop->Slots.back()->RemainingCount = 2;
  shop->ReRollPrice = std::make_unique<Price>();
  shop->ReRollPrice->Add(6, 100);
  models.push_back(std::move(shop));
  auto craft = std::make_unique<CraftBuildingClientItem>();
  craft->CraftedDrop = std::make_unique<GeneratedDropItems>();
  craft->CraftedDrop->DropItems.emplace();
  // A default DropItem inside the optional list, so the nested list is read back with content and
  // not merely as present or absent.
  craft->CraftedDrop->DropItems->push_back(std::make_unique<DropItem>());
  models.push_back(std::move(craft));
  auto containers = std::make_unique<ContainersBuildingItem>();
  containers->ContainerPackClients.emplace();
  containers->ContainerPackClients->push_back(std::make_unique<ContainerPackClient>());
  containers->ContainerPackClients->back()->NextCollectTime = 5;
  models.push_back(std::move(containers));
  auto tasks = std::make_unique<HeroTaskBuildingClient>();
  tasks->PlayerHeroTasksClient.push_back(std::make_unique<PlayerHeroTaskClient>());
  tasks->PlayerHeroTasksClient.back()->HeroTaskSlots.push_back(std::make_unique<HeroSlotClient>());
  tasks->NextTaskListUpdateDate = 12;
  tasks->ReRollPrice = std::make_unique<Price>();
  models.push_back(std::move(tasks));
  models.push_back(std::make_unique<OpenContainersRequest>(std::vector<OpenContainer>{OpenContainer(Id(1), 2)}));
  models.push_back(std::make_unique<Shared::Meta::Common::Shop::ForceRerollShopSlotsRequest>(Id(2), std::make_unique<Price>()));
  models.push_back(std::make_unique<Shared::Meta::Common::ForceCompleteCraftOrderRequest>(Id(2), ValuePrice()));
  models.push_back(FinishedWatchingRewardedVideoRequest::Response::CreateAsItems(std::make_unique<ItemsDropData>()));
  models.push_back(std::make_unique<HeroTasks::ForceCompleteHeroTaskRequest>(HeroTaskID(1), Id(2), ValuePrice()));
  ExpectModelsReadBack(models);
  // Checks a few fields by value as well, among them an id inside a nested slot, the absent next
  // pack time and state 4.
  auto mine = WireRead<MineBuildingClient>(WireBytes(*models[0]));
  ASSERT_EQ(mine->Slots.size(), 1u);
  EXPECT_EQ(mine->Slots[0]->HeroId, Id(4));
  EXPECT_EQ(mine->GeneratedResourceCount, 7);
  EXPECT_FALSE(mine->NextPackGenerateTime.has_value());
  EXPECT_EQ(mine->State, 4);
  // An absent pack list stays apart from an empty one.
  ContainersBuildingItem none;
  // Absence must survive the trip: the list comes back without a value here, while the emplaced
  // one below comes back present and empty.
  EXPECT_FALSE(WireRead<ContainersBuildingItem>(WireBytes(none))->ContainerPackClients.has_value());
  ContainersBuildingItem empty;
  empty.ContainerPackClients.emplace();
  auto readEmpty = WireRead<ContainersBuildingItem>(WireBytes(empty));
  ASSERT_TRUE(readEmpty->ContainerPackClients.has_value());
  EXPECT_TRUE(readEmpty->ContainerPackClients->empty());
}

// ---------------------------------------------------------------- OnUpdate

TEST(MetaBuildingStateDescriptions, TheMineTakesCapTickAndLastPackFromItsGrade) {
  // Limit and Tick are what the grade's row should supply, and Last is the next pack time minus
  // the tick, so 1000 with a tick of 600 gives 400. Without a next time, or with tick 0, there is
  // no last pack.
  struct Case {
    const char* Name;
    int16_t Grade;
    std::optional<int32_t> Next;
    int32_t Limit, Tick;
    std::optional<int32_t> Last;
  };
  // In the wrapping case the next time is -2147483548. Taking off 600 gives -2147484148, below the
  // 32-bit range, and adding 2^32 yields the expected 2147483148.
  const Case cases[] = {
      {"next 1000, tick 600", 0, 1000, 5000, 600, 400},
      {"not producing", 0, std::nullopt, 5000, 600, std::nullopt},
      {"tick 0 gives no last pack", 1, 1000, 0, 0, std::nullopt},
      // The server's 32-bit seconds wrap; no overflow on the way.
      {"next pack near the 32-bit floor", 0, INT32_MIN + 100, 5000, 600, 2147483148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MineBuildingClient mine(Id(3), 21, c.Grade, 0, std::nullopt, false, 0, {}, c.Next);
    // Seeded with a value that no case expects. Where Last is empty, the check then proves that
    // OnUpdate cleared the field and did not merely leave it at its default.
    mine.lastPackGenerateTime = 1;
    mine.OnUpdate(KindsDb());
    ASSERT_NE(mine.mineBuildingItemDescription, nullptr);
    // The typed reference and the one of the building base must point at the same description.
    EXPECT_EQ(mine.buildingItemDescription, mine.mineBuildingItemDescription);
    EXPECT_EQ(mine.currentResourceLimit, c.Limit);
    EXPECT_EQ(mine.currentResourcePackTickSeconds, c.Tick);
    EXPECT_EQ(mine.lastPackGenerateTime, c.Last);
  }
}

TEST(MetaBuildingStateDescriptions, ServerDataThatDoesNotFitRaisesAndKeepsEarlierReferences) {
  const ItemsDescriptions& db = KindsDb();
  // Each model starts with data that fits, and Spoil then breaks one thing. Value is the offending
  // number the exception must report: the grade for grade failures, the description id for the
  // others.
  struct Case {
    const char* Name;
    std::unique_ptr<BuildingItem> Model;
    std::function<void(BuildingItem&)> Spoil;
    int64_t Value;
  };
  std::vector<Case> cases;
  // Grades 0 and 1 exist for mine 21, as the test above uses them, so 2 is the first one past the
  // end.
  cases.push_back({"mine grade past its table", std::make_unique<MineBuildingClient>(Id(5), 21, 0, 0, std::nullopt, false, 0,
                                                                                    std::vector<std::unique_ptr<HeroSlotClient>>{}, 900),
                   [](BuildingItem& b) { b.SetGrade(2); }, 2});
  cases.push_back({"mine grade -1", std::make_unique<MineBuildingClient>(Id(5), 21, 0, 0, std::nullopt, false, 0,
                                                                        std::vector<std::unique_ptr<HeroSlotClient>>{}, 900),
                   [](BuildingItem& b) { b.SetGrade(-1); }, -1});
  // Here the id exists in the database but belongs to another kind of building, so the lookup
  // finds a description of the wrong type. The exception carries the id, 23, and not the grade.
  cases.push_back({"mine under the shop", std::make_unique<MineBuildingClient>(Id(5), 21, 0, 0, std::nullopt, false, 0,
                                                                              std::vector<std::unique_ptr<HeroSlotClient>>{}, 900),
                   [](BuildingItem& b) { b.DescId = 23; }, 23});
  cases.push_back({"shop under the mine", std::make_unique<ShopBuildingClient>(), [](BuildingItem& b) { b.DescId = 21; }, 21});
  // The default constructor takes no description id, so a fitting one is set before the first
  // update; otherwise the model would fail before it is spoiled.
  cases.back().Model->DescId = 23;
  cases.push_back({"craft under the mine", std::make_unique<CraftBuildingClientItem>(), [](BuildingItem& b) { b.DescId = 21; }, 21});
  cases.back().Model->DescId = 26;
  cases.push_back({"containers under a core building", std::make_unique<ContainersBuildingItem>(),
                   [](BuildingItem& b) { b.DescId = 12; }, 12});
  cases.back().Model->DescId = 16;
  cases.push_back({"hero tasks under the craft building", std::make_unique<HeroTaskBuildingClient>(),
                   [](BuildingItem& b) { b.DescId = 26; }, 26});
  cases.back().Model->DescId = 10;
  // Nothing at all is found under 999, yet the failure has the same form as that of a wrong kind.
  cases.push_back({"a building id the database lacks", std::make_unique<ShopBuildingClient>(),
                   [](BuildingItem& b) { b.DescId = 999; }, 999});
  cases.back().Model->DescId = 23;
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // This first update has to succeed, since it supplies the references that the second one must
    // leave alone. The null check after it keeps the later comparison from passing on two null
    // pointers.
    c.Model->OnUpdate(db);
    const ItemBaseDescription* before = c.Model->itemDescription;
    ASSERT_NE(before, nullptr);
    const auto* building = c.Model->buildingItemDescription;
    c.Spoil(*c.Model);
    try {
      c.Model->OnUpdate(db);
      // Reached only when the spoiled update does not throw.
      ADD_FAILURE() << "no failure";
    } catch (const ItemUpdateException& e) {
      EXPECT_EQ(e.Kind(), c.Model->ItemDescType());
      EXPECT_EQ(e.ItemId(), c.Model->ItemId);
      EXPECT_EQ(e.Value(), c.Value);
    }
    // The failed update must not leave the model half changed: both references still point where
    // the first update put them.
    EXPECT_EQ(c.Model->itemDescription, before);
    EXPECT_EQ(c.Model->buildingItemDescription, building);
  }
  // The derived numbers are kept as well. The first update gives limit 5000 and last pack 900 -
  // 600 = 300, and the failure at grade 7 must not touch either.
  MineBuildingClient mine(Id(5), 21, 0, 0, std::nullopt, false, 0, {}, 900);
  mine.OnUpdate(db);
  mine.SetGrade(7);
  EXPECT_THROW(mine.OnUpdate(db), ItemUpdateException);
  EXPECT_EQ(mine.currentResourceLimit, 5000);
  EXPECT_EQ(mine.lastPackGenerateTime, 300);
}

TEST(MetaBuildingStateDescriptions, CurrentStagesByIdKeepThePreviousWhenNoneMatches) {
  const ItemsDescriptions& db = KindsDb();
  ShopBuildingClient shop;
  shop.DescId = 23;
  shop.SetStageId(61);
  shop.OnUpdate(db);
  ASSERT_NE(shop.ShopBuildingItemDescription, nullptr);
  ASSERT_NE(shop.CurrentStageDescription, nullptr);
  EXPECT_EQ(shop.CurrentStageDescription->Id, 61);
  // 99 is listed by the shop but missing from the stage table: a hole.
  for (int16_t unknown : {int16_t(99), int16_t(5)}) {
    // Neither 99 nor 5 yields a stage, and neither raises. In contrast to a wrong description id,
    // an unknown stage leaves the previous stage in place, here 61.
    shop.SetStageId(unknown);
    shop.OnUpdate(db);
    ASSERT_NE(shop.CurrentStageDescription, nullptr);
    EXPECT_EQ(shop.CurrentStageDescription->Id, 61);
  }

  CraftBuildingClientItem craft;
  craft.DescId = 26;
  craft.SetStageId(71);
  craft.OnUpdate(db);
  ASSERT_NE(craft.currentStage, nullptr);
  EXPECT_EQ(craft.currentStage->Id, 71);
  // Stage 1 is not found for the craft building, so 71 stays current although the stage id already
  // reads 1.
  craft.SetStageId(1);
  craft.OnUpdate(db);
  EXPECT_EQ(craft.currentStage->Id, 71);
  EXPECT_NE(craft.craftBuildingItemDescription, nullptr);

  ContainersBuildingItem containers;
  containers.DescId = 16;
  // The comma operator runs the update first and then reads the field. No stage has been found so
  // far, so there is no earlier one to keep and the result is null.
  EXPECT_EQ((containers.OnUpdate(db), containers.currentStage), nullptr);
  containers.SetStageId(60);
  containers.OnUpdate(db);
  ASSERT_NE(containers.currentStage, nullptr);
  EXPECT_EQ(containers.currentStage->Id, 60);
  EXPECT_NE(containers.containersBuildingItemDescription, nullptr);
  // With stage 60 found before, the same kind of miss now keeps it instead of giving null.
  containers.SetStageId(62);
  containers.OnUpdate(db);
  EXPECT_EQ(containers.currentStage->Id, 60);

  // The hero-task building goes on finding its tasks in the stage it kept.
  HeroTaskBuildingClient tasks;
  tasks.DescId = 10;
  tasks.SetStageId(80);
  tasks.PlayerHeroTasksClient.push_back(std::make_unique<PlayerHeroTaskClient>());
  tasks.PlayerHeroTasksClient.back()->Tag = "dig";
  tasks.OnUpdate(db);
  const auto* stage = tasks.currentStageDescription;
  ASSERT_NE(stage, nullptr);
  tasks.SetStageId(81);
  // Cleared by hand, so that a description found after the next update proves a new search in the
  // kept stage and not a leftover from the first update.
  tasks.PlayerHeroTasksClient.back()->heroTaskDescription = nullptr;
  tasks.OnUpdate(db);
  EXPECT_EQ(tasks.currentStageDescription, stage);
  ASSERT_NE(tasks.PlayerHeroTasksClient.back()->heroTaskDescription, nullptr);
  EXPECT_EQ(tasks.PlayerHeroTasksClient.back()->heroTaskDescription->Tag, "dig");
}

TEST(MetaBuildingStateDescriptions, HeroTasksFindTheirDescriptionsByTag) {
  Testing::LogCapture log;
  HeroTaskBuildingClient building;
  building.DescId = 10;
  building.SetStageId(80);
  // "fly" is the tag without a description and stands between two that have one, which shows that
  // a miss does not stop the search for the tasks after it.
  for (const char* tag : {"scout", "fly", "dig"}) {
    building.PlayerHeroTasksClient.push_back(std::make_unique<PlayerHeroTaskClient>());
    building.PlayerHeroTasksClient.back()->Tag = tag;
  }
  building.OnUpdate(KindsDb());
  ASSERT_NE(building.currentStageDescription, nullptr);
  ASSERT_NE(building.heroTaskBuildingItemDescription, nullptr);
  const auto& tasks = building.PlayerHeroTasksClient;
  ASSERT_NE(tasks[0]->heroTaskDescription, nullptr);
  EXPECT_EQ(tasks[0]->heroTaskDescription->Tag, "scout");
  EXPECT_EQ(tasks[1]->heroTaskDescription, nullptr);
  ASSERT_NE(tasks[2]->heroTaskDescription, nullptr);
  EXPECT_EQ(tasks[2]->heroTaskDescription->Tag, "dig");
  // The lines are taken before the "Dig" lookup at the end, which misses too, so the count of one
  // covers the update alone.
  const std::vector<std::string> lines = log.Formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ERROR HeroTaskBuildingClient.GetHeroTaskDescription(tag=fly) HeroTaskDescription not found!");
  // Tags compare exactly.
  EXPECT_EQ(building.GetHeroTaskDescription("Dig"), nullptr);
}

TEST(MetaBuildingStateDescriptions, PlainKindsKeepTheirTypedDescriptionOrNone) {
  const ItemsDescriptions& db = KindsDb();
  // Stepped containers are more lenient than the buildings above. With id 18, which the database
  // holds as another kind, the update does not throw; it sets the typed reference back to null.
  SteppedContainerClientItem stepped(Id(1), 28, 0, std::nullopt, false);
  stepped.OnUpdate(db);
  EXPECT_NE(stepped.steppedContainerItemDescription, nullptr);
  stepped.DescId = 18;
  stepped.OnUpdate(db);
  EXPECT_EQ(stepped.steppedContainerItemDescription, nullptr);
  RewardedVideoClientItem video(Id(2), 27);
  video.OnUpdate(db);
  // The reference is the database's single rewarded video description. Equality alone would also
  // hold for two null pointers, hence the check that follows.
  EXPECT_EQ(video.rewardedVideoItemDescription, db.RewardedVideoItemDescription);
  EXPECT_NE(video.rewardedVideoItemDescription, nullptr);
  ContainerItem stack(Id(3), 18, 4);
  stack.OnUpdate(db);
  EXPECT_NE(stack.itemDescription, nullptr);
}

// ---------------------------------------------------------------- helpers

TEST(MetaBuildingStateHelpers, PredicatesAndPacks) {
  // Zero and anything below count as sold out, so a negative count is covered too.
  const std::pair<int32_t, bool> soldOut[] = {{0, true}, {-3, true}, {1, false}, {5, false}};
  for (const auto& [remaining, expected] : soldOut) {
    ShopBuildingSlotClient slot;
    slot.RemainingCount = remaining;
    EXPECT_EQ(slot.SoldOut(), expected) << remaining;
  }
  // A step is possible only with no cooldown and nothing ready to open. IsReadyToStep is not given
  // the current time, so a cooldown that is set blocks the step whatever its value, even 5.
  struct Stepped {
    std::optional<int32_t> Next;
    bool Ready;
    bool ReadyToStep;
  };
  const Stepped stepped[] = {{std::nullopt, false, true}, {std::nullopt, true, false}, {5, false, false}, {5, true, false}};
  for (const Stepped& c : stepped) {
    EXPECT_EQ(SteppedContainerClientItem(Id(1), 2, 0, c.Next, c.Ready).IsReadyToStep(), c.ReadyToStep);
  }
  using Owned = std::vector<std::pair<ItemID, int32_t>>;
  // ForPack walks the stacks in order until the wanted number is reached: 5 takes all 3 of the
  // first stack and 2 of the 4 in the second.
  EXPECT_EQ(OpenContainersRequest::ForPack(Owned{{Id(1), 3}, {Id(2), 4}}, 5),
            (std::vector<OpenContainer>{OpenContainer(Id(1), 3), OpenContainer(Id(2), 2)}));
  // An empty stack gets no entry, and the last stack used is cut to what is still needed, here 2
  // of 9.
  EXPECT_EQ(OpenContainersRequest::ForPack(Owned{{Id(1), 0}, {Id(2), 9}}, 2), (std::vector<OpenContainer>{OpenContainer(Id(2), 2)}));
  EXPECT_TRUE(OpenContainersRequest::ForPack(Owned{{Id(1), 0}}, 2).empty());
  // A shortage is no failure: 5 are wanted, 2 are owned, and the request asks for those 2.
  EXPECT_EQ(OpenContainersRequest::ForPack(Owned{{Id(1), 2}}, 5), (std::vector<OpenContainer>{OpenContainer(Id(1), 2)}));
}

TEST(MetaBuildingStateHelpers, MatchCallsOnlyTheFunctionOfTheState) {
  using Shared::ArvMeta::HeroTasks::PlayerHeroTaskStateExtensions;
  // Each function bumps its own counter and returns 10 plus its index through the comma operator.
  // The result thus shows which one ran, and the counters show that the other three were not
  // called.
  for (int state = 0; state < 4; ++state) {
    int calls[4] = {0, 0, 0, 0};
    const int result = PlayerHeroTaskStateExtensions::Match(
        PlayerHeroTaskState(state), [&] { return ++calls[0], 10; }, [&] { return ++calls[1], 11; },
        [&] { return ++calls[2], 12; }, [&] { return ++calls[3], 13; });
    EXPECT_EQ(result, 10 + state);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(calls[i], i == state ? 1 : 0) << state << " " << i;
  }
  try {
    // 4 is the first value past the four states. It must raise and name the argument, not fall
    // through to one of the functions.
    PlayerHeroTaskStateExtensions::Match(PlayerHeroTaskState(4), [] { return 0; }, [] { return 1; }, [] { return 2; },
                                         [] { return 3; });
    ADD_FAILURE() << "no failure";
  } catch (const Shared::ArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.ParamName(), "state");
  }
}

TEST(MetaBuildingStateHelpers, RewardedVideoKeys) {
  // Id is what the output must hold afterwards, with -1 for a miss. Keys match without regard to
  // case, but a hyphen in place of the underscore or a trailing space is a miss.
  struct Case {
    const char* Key;
    bool Found;
    int32_t Id;
  };
  const Case cases[] = {
      {"craft_speedup", true, 7}, {"Craft_Speedup", true, 7}, {"CRAFT_SPEEDUP", true, 7}, {"craft-speedup", false, -1},
      {"chest_step", true, 0},    {"ads_quest", true, 8},     {"", false, -1},          {"ads_quest ", false, -1},
      // Letters fold as ASCII whatever the process locale says of 'I'.
      {"BUILDING_GRADEUP_SPEEDUP", true, 2}, {"Hero_Task_SpeedUp", true, 3},
  };
  for (const Case& c : cases) {
    // Starts at 55, a value no case expects, so the -1 of a miss proves that the output is written
    // on failure as well.
    int32_t id = 55;
    EXPECT_EQ(RewardedVideoKeyResolver::TryResolveId(c.Key, id), c.Found) << c.Key;
    EXPECT_EQ(id, c.Id) << c.Key;
  }
  const char* key = "x";
  EXPECT_TRUE(RewardedVideoKeyResolver::TryResolveKey(6, key));
  EXPECT_STREQ(key, "reroll_craft_drop");
  for (int32_t id : {9, 100, -1}) {
    // Reset before each call for the same reason: the null afterwards has to come from the failed
    // lookup. 9 lies just past the id 8 of "ads_quest".
    key = "x";
    EXPECT_FALSE(RewardedVideoKeyResolver::TryResolveKey(id, key)) << id;
    EXPECT_EQ(key, nullptr);
  }
  EXPECT_STREQ(RewardedVideoKeyResolver::ResolveKey(1), "tower_reward");
  try {
    // Where the Try form returns false, this one throws and puts the id into its message.
    RewardedVideoKeyResolver::ResolveKey(9);
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unknown RewardedVideoKeyId = 9");
  }
  auto items = FinishedWatchingRewardedVideoRequest::Response::CreateAsItems(std::make_unique<ItemsDropData>());
  EXPECT_EQ(items->RewardType, FinishedWatchingRewardedVideoRequest::Response::REWARD_TYPE_ITEMS);
  EXPECT_NE(items->GivenItems, nullptr);
}

TEST(MetaBuildingStateText, TextForms) {
  // The first slot gets a number while the second stays at its defaults, so the text shows which
  // is which: SlotIndex 1, then 0.
  auto slot = std::make_unique<HeroSlotClient>();
  slot->SlotIndex = 1;
  std::vector<std::unique_ptr<HeroSlotClient>> slots;
  slots.push_back(std::move(slot));
  slots.push_back(std::make_unique<HeroSlotClient>());
  // Absent values print in two ways: the upgrade end time as -1, the next pack time and hero id as
  // nothing. The slots follow one another without a separator.
  EXPECT_EQ(MineBuildingClient(Id(1), 2, 3, 0, std::nullopt, false, 40, std::move(slots), std::nullopt).ToString(),
            "Type: 'MineBuildingClient', ID: 1, DescId: 2, Grade: 3, State: 0, UpgradeEndTime: -1, CanSpeedup: False, "
            "GeneratedResourceCount: 40, NextPackGenerateTime: , Slots: [{Type: 'HeroSlotClient', HeroId: , SlotIndex: 1 "
            "Requirements: []}{Type: 'HeroSlotClient', HeroId: , SlotIndex: 0 Requirements: []}]");
  CraftBuildingClientItem craft;
  craft.ItemId = Id(1);
  craft.DescId = 2;
  craft.SetStageId(70);
  craft.CraftCompleteTime = 5;
  // An absent hero, order or drop leaves its label with nothing after it, while the completion
  // time 5 is shown.
  EXPECT_EQ(craft.ToString(),
            "Type: 'CraftBuildingClientItem', ID: 1, DescId: 2, Grade: 0, State: 0, UpgradeEndTime: -1, CanSpeedup: False, "
            "StageId: 70, CraftCompleted: False, CraftCompleteTime: 5, CraftingHeroItemId: , CraftingOrderDescId: , "
            "CraftedDrop: , CanReplaceCraftedDrop: False, CanSpeedupCraftingOrder: False");
  // A running order: hero 9 on order 4, its drop of 3 of item 51 and 1 of item 6.
  craft.CraftingHeroItemId = Id(9);
  craft.CraftingOrderDescId = 4;
  craft.CanSpeedupCraftingOrder = true;
  craft.CraftedDrop = std::make_unique<GeneratedDropItems>();
  craft.CraftedDrop->DropItems.emplace();
  // Two entries, to show that the drop is joined with ", " and keeps the order in which the items
  // were added.
  for (const auto& [descId, count] : {std::pair<int16_t, int32_t>{51, 3}, {6, 1}}) {
    craft.CraftedDrop->DropItems->push_back(std::make_unique<DropItem>());
    craft.CraftedDrop->DropItems->back()->ItemDescId = descId;
    craft.CraftedDrop->DropItems->back()->Count = count;
  }
  EXPECT_EQ(craft.ToString(),
            "Type: 'CraftBuildingClientItem', ID: 1, DescId: 2, Grade: 0, State: 0, UpgradeEndTime: -1, CanSpeedup: False, "
            "StageId: 70, CraftCompleted: False, CraftCompleteTime: 5, CraftingHeroItemId: 9, CraftingOrderDescId: 4, "
            "CraftedDrop: DescId=51 Count=3, DescId=6 Count=1, CanReplaceCraftedDrop: False, CanSpeedupCraftingOrder: True");
  // A drop without an item list shows as empty too.
  craft.CraftedDrop->DropItems.reset();
  // Only the fragment is searched for, as the rest of the text is covered by the full comparison
  // above.
  EXPECT_NE(craft.ToString().find("CraftedDrop: , "), std::string::npos);
  // A producing mine shows its next pack time.
  EXPECT_EQ(MineBuildingClient(Id(1), 2, 0, 0, std::nullopt, false, 0, {}, 1000).ToString(),
            "Type: 'MineBuildingClient', ID: 1, DescId: 2, Grade: 0, State: 0, UpgradeEndTime: -1, CanSpeedup: False, "
            "GeneratedResourceCount: 0, NextPackGenerateTime: 1000, Slots: []");
  EXPECT_EQ(ContainerItem(Id(4), 18, 6).ToString(), "Type: 'ContainerItem', ID: 4, DescId: 18, Count: 6");
  ContainersBuildingItem containers;
  containers.ItemId = Id(1);
  containers.DescId = 2;
  const std::string building =
      "Type: 'ContainersBuildingItem', ID: 1, DescId: 2, Grade: 0, State: 0, UpgradeEndTime: -1, CanSpeedup: False";
  // With neither a stage nor a pack list set, the text ends after the building part and has no
  // StageId label.
  EXPECT_EQ(containers.ToString(), building);
  containers.SetStageId(60);
  containers.ContainerPackClients.emplace();
  containers.ContainerPackClients->push_back(std::make_unique<ContainerPackClient>());
  containers.ContainerPackClients->push_back(std::make_unique<ContainerPackClient>());
  containers.ContainerPackClients->back()->State = ContainerPackClient::PackState::Generating;
  containers.ContainerPackClients->back()->PackId = 2;
  containers.ContainerPackClients->back()->NextCollectTime = 99;
  // Packs are numbered from #0 by their position, not by PackId, and a missing collect time prints
  // as nothing.
  EXPECT_EQ(containers.ToString(), building +
                                       ", StageId=60, ContainerPackClients: #0) ContainerPackClient State=Idle PackId=0 "
                                       "NextCollectTime= #1) ContainerPackClient State=Generating PackId=2 NextCollectTime=99");
  HeroTaskBuildingClient tasks;
  tasks.ItemId = Id(1);
  tasks.DescId = 2;
  tasks.SetStageId(80);
  // The missing refresh date prints as -1 here, unlike the collect time of a pack.
  EXPECT_EQ(tasks.ToString(), "Type: 'HeroTaskBuildingClient', ID: 1, DescId: 2, Grade: 0, State: 0, UpgradeEndTime: -1, "
                              "CanSpeedup: False, NextTaskListUpdateDate: -1, StageId: 80");
  tasks.NextTaskListUpdateDate = 600;
  EXPECT_EQ(tasks.ToString(), "Type: 'HeroTaskBuildingClient', ID: 1, DescId: 2, Grade: 0, State: 0, UpgradeEndTime: -1, "
                              "CanSpeedup: False, NextTaskListUpdateDate: 600, StageId: 80");
}

}  // namespace
