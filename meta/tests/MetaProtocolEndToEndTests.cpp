// Both ends of a protocol on the meta server's base protocol over "tcp" on
// 127.0.0.1, on the meta model table: the handshake, an item update push
// with one item of each of the 36 kinds, and requests answered with drop
// data, a quest code and a co-op battle server's addresses, and a battle
// found whose key no log line shows. Both ends run transport threads: what
// their handlers touch is declared before them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/OfferModels.h"
#include "meta/tests/MetaModelsTestSupport.h"
#include "meta/models/ArenaModels.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolTestServer.h"

using namespace MetaTest;

namespace {

using namespace ProtocolTesting;
using Network::Core::MetaYalProtocolVersion;
namespace Items = Shared::ArvMeta::Items;
using Shared::ArvMeta::ItemsDropData;
using Shared::ArvMeta::Store::PurchaseItemInStoreRequest;
namespace Quests = Meta::Common::Yal::Quests;

// The server and the client are both instantiated with this one class, so the members and model
// types the two ends enumerate agree. The server installs processors on the request members, and
// the client installs them on the two pushes, ItemsUpdated and BattleFound.
class MetaTestProtocol final : public MetaServer::Protocol::MetaProtocol {
 public:
  Items::ItemsUpdateS2CMessageDecl ItemsUpdated;
  Items::ItemWithCountRRDecl<PurchaseItemInStoreRequest, ItemsDropData> PurchaseItemInStore;
  Items::ItemWithCountRRDecl<Items::StartHeroGradeUpRequest, Items::StartHeroGradeUpRequest::Response> StartHeroGradeUp;
  Items::ItemWithCountRRDecl<Quests::CollectQuestRewardsRequest, Quests::CollectQuestRewardsRequest::Response>
      CollectQuestRewards;
  NewProtocol::RRDecl<Shared::Meta::Common::CoopBattleRequest, Shared::Meta::Common::CoopBattleRequest::Response> CoopBattle;
  NewProtocol::S2CMessageDecl<Shared::Meta::Common::Pvp::BattleFoundRequest> BattleFound;

  // The factory's types go in as a whole list because the members do not name every class that
  // travels: an ItemsUpdate carries items of 36 concrete classes, and none of those appears in a
  // declaration above.
  void FillModelTypes(NewProtocol::ModelTypeSet& types) override {
    types.AddAll(MetaYalProtocolVersion::FactoryTypes());
    MetaProtocol::FillModelTypes(types);
  }
  // The base's members come first, then one line for each declaration above in the same order.
  // Both ends run this same list.
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override {
    MetaProtocol::EnumerateMembers(visitor);
    PROTOCOL_MEMBER(visitor, ItemsUpdated);
    PROTOCOL_MEMBER(visitor, PurchaseItemInStore);
    PROTOCOL_MEMBER(visitor, StartHeroGradeUp);
    PROTOCOL_MEMBER(visitor, CollectQuestRewards);
    PROTOCOL_MEMBER(visitor, CoopBattle);
    PROTOCOL_MEMBER(visitor, BattleFound);
  }
};

// Models are compared through these bytes, since equal bytes mean equal fields on the wire. State
// that Serialize does not write is not covered by such a comparison and needs its own check.
std::vector<uint8_t> BytesOf(Serializer::IDataStruct& model) {
  // The factory is built on the first call and kept. BytesOf runs on the test's thread and also
  // inside answer callbacks, and C++ runs the initialiser of a function static once even when
  // threads reach it together.
  static auto factory = MetaYalProtocolVersion::CreateModelFactory();
  Serializer::DataWriter writer(*factory);
  // EXPECT rather than ASSERT, because the fatal macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_TRUE(model.Serialize(writer));
  return writer.ToArray();
}

// Fills each level of a drop so that nested models, lists and the optional list all cross the
// wire: the requested item, a replacement of item 1 x 2 by item 3 x 4, and one default additional
// item. Equal arguments give equal bytes, which lets the test rebuild the expected answer, as with
// Drop(100, 1).
std::unique_ptr<ItemsDropData> Drop(int32_t itemId, int32_t count) {
  auto drop = std::make_unique<ItemsDropData>();
  drop->Items.emplace_back(Items::ItemID(itemId), count);
  drop->ReplacedItems.push_back(Shared::ArvMeta::ItemReplacement{
      Shared::ArvMeta::ItemIdWithCount(Items::ItemID(1), 2), {Shared::ArvMeta::ItemIdWithCount(Items::ItemID(3), 4)}});
  drop->AdditionalDropItems = std::make_unique<GeneratedDropItems>();
  // The list is optional, so it has to be engaged before the push below. Going through an unset
  // optional is undefined behaviour.
  drop->AdditionalDropItems->DropItems.emplace();
  drop->AdditionalDropItems->DropItems->push_back(std::make_unique<DropItem>());
  return drop;
}

// Sends a request; the answer goes to onAnswer, a failure fails the test,
// and either way done() runs.
template <class TRequest, class TResponse, class OnAnswer>
void Ask(NewProtocol::IRequester<TRequest, TResponse>& decl, TRequest& request, std::function<void()> done,
         OnAnswer onAnswer) {
  // The callbacks can run after Ask has returned, so they hold done and onAnswer by value. What
  // onAnswer itself refers to still has to outlive the request.
  decl.Request(
      request,
      [done, onAnswer](NewProtocol::IRequestSuccess<TResponse>& ok) {
        // The answer is stored before done() counts it. The other order would let the waiting test
        // read results that are still being written.
        onAnswer(*ok.Response());
        done();
      },
      [done](NewProtocol::IRequestFail& fail) {
        // A failed request is still counted, so the test's wait for four answers ends with this
        // error reported instead of running into its time limit.
        ADD_FAILURE() << fail.Error();
        done();
      });
}

// Filled by the client's push handlers and emptied or read by the test's thread. Updates and Found
// are both touched under Lock.
struct Received {
  std::mutex Lock;
  std::vector<std::unique_ptr<Items::ItemsUpdate>> Updates;
  std::unique_ptr<Shared::Meta::Common::Pvp::BattleFoundRequest> Found;
};

TEST(MetaProtocolEndToEnd, HandshakePushAndRequestsOnTheMetaTable) {
  // Everything both ends log, at every level, to look for the battle key.
  Testing::LogCapture log;
  Meta::Common::RegisterMetaModelNames();
  const NewProtocol::ModelsHashDB* table = &MetaYalProtocolVersion::TypeHashes();
  // What the handlers on either end touch lives longer than both ends.
  const std::unique_ptr<ItemsDropData> purchaseAnswer = Drop(1000, 5);
  Received received;
  // The result variables below are plain and rely on this counter for their ordering: each answer
  // callback writes its own results and then increments it, and the test reads them after it has
  // seen the count reach 4.
  std::atomic<int> answered{0};
  std::vector<uint8_t> purchaseBytes;
  std::vector<uint8_t> gradeBytes;
  Items::StartHeroGradeUpRequest::ResultCode gradeResult{};
  Quests::CollectQuestRewardsRequest::Response::ResultCode questResult{};
  std::vector<uint8_t> questDrop;
  std::string node;
  std::vector<std::string> addresses;
  ProtocolTestServer host("tcp|127.0.0.1:{port}");
  auto& factory = host.Serve<MetaTestProtocol>(table, [&](MetaTestProtocol& p, auto&) {
    p.PurchaseItemInStore.SetProcessor([&](auto request) {
      // Item 7 and count 2 are what the test asks for below. Swapped or lost arguments turn into a
      // failed request, which Ask reports as a test failure.
      if (request->Data().StoreItemId != 7 || request->Data().Count != 2) {
        request->Fail("unexpected request");
        return;
      }
      request->Response(purchaseAnswer.get());
    });
    p.CollectQuestRewards.SetProcessor([](auto request) {
      Quests::CollectQuestRewardsRequest::Response answer;
      // The test sends "q1", so its answer carries QuestNotFound together with drop items. A
      // result code other than Ok does not stop the rest of the answer from arriving.
      answer.Result = request->Data().QuestId == "q1" ? Quests::CollectQuestRewardsRequest::Response::ResultCode::QuestNotFound
                                                      : Quests::CollectQuestRewardsRequest::Response::ResultCode::Ok;
      // The item id comes from the request, which ties the answer to it: list item 133 gives
      // Drop(133, 3).
      answer.DropItems = Drop(request->Data().QuestListItemId.mId, 3);
      request->Response(&answer);
    });
    p.CoopBattle.SetProcessor([](auto request) {
      Shared::Meta::Common::CoopBattleRequest::Response answer;
      answer.NodeName = "node-7";
      answer.RemoteClientTransport = {"rudp|10.1.2.3:7100", "tcp|10.1.2.3:7101"};
      request->Response(&answer);
    });
    p.StartHeroGradeUp.SetProcessor([](auto request) {
      Items::StartHeroGradeUpRequest::Response answer;
      answer.Result = Items::StartHeroGradeUpRequest::ResultCode::OkCompleted;
      answer.GivenItems = Drop(request->Data().HeroItemId.mId, 1);
      request->Response(&answer);
    });
  });
  ASSERT_TRUE(host.Start());

  // The handlers capture client inside its own initialiser. That holds because they use it when a
  // message arrives, after Run() below, and not while the object is being constructed.
  TestClient<MetaTestProtocol> client(ClientTransport(host.ClientAddress()), table, [&](MetaTestProtocol& p) {
    p.BattleFound.SetProcessor([&](std::unique_ptr<Shared::Meta::Common::Pvp::BattleFoundRequest> found) {
      {
        // The inner block releases the lock before Notify, since the predicate of the woken wait
        // takes the same lock.
        std::lock_guard<std::mutex> guard(received.Lock);
        received.Found = std::move(found);
      }
      client.Changes.Notify();
    });
    p.ItemsUpdated.SetProcessor([&](std::unique_ptr<Items::ItemsUpdate> update) {
      {
        std::lock_guard<std::mutex> guard(received.Lock);
        received.Updates.push_back(std::move(update));
      }
      client.Changes.Notify();
    });
  });
  ASSERT_TRUE(client.Run());
  ASSERT_TRUE(client.WaitConnected());
  // Pushes leave through the server's session, which is a separate object from the client's
  // connection and so has its own wait. Index 0 is the one client of this test.
  auto session = factory.Sessions.WaitConnected(0);
  ASSERT_NE(session, nullptr);

  // One item of each kind here, and a deletion.
  Items::ItemsUpdate update;
  for (auto& item : OneOfEachKind(100)) update.Items.push_back(Items::ItemUpdateContainer::Add(std::move(item)));
  update.Items.push_back(Items::ItemUpdateContainer::Delete(Items::ItemID(55)));
  // Taken before the send, so the comparison is with what was handed over.
  const std::vector<uint8_t> sent = BytesOf(update);
  session->Declarations()->ItemsUpdated.Send(update);
  ASSERT_TRUE(client.Changes.WaitFor([&] {
    std::lock_guard<std::mutex> guard(received.Lock);
    return !received.Updates.empty();
  }));
  std::unique_ptr<Items::ItemsUpdate> got;
  {
    std::lock_guard<std::mutex> guard(received.Lock);
    got = std::move(received.Updates.front());
  }
  // Compared before the loop below calls OnUpdate, so these are the items exactly as they were
  // read.
  EXPECT_EQ(BytesOf(*got), sent);
  // 36 items and the deletion. The check is fatal because the lines below index into the list.
  ASSERT_EQ(got->Items.size(), 37u);
  EXPECT_EQ(got->Items.back()->UpdateType(), Items::ItemUpdateType::Delete);
  EXPECT_EQ(got->Items.back()->Item, nullptr);
  // Stops one short of the end: the last entry is the deletion, whose Item is null and would fail
  // the check inside.
  for (size_t i = 0; i + 1 < got->Items.size(); ++i) {
    Items::Item* item = got->Items[i]->Item.get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(got->Items[i]->ItemId, item->ItemId);
    // Links the received item to the database. The link is then checked by identity:
    // itemDescription must be the very record the database returns for DescId, not an equal copy.
    item->OnUpdate(KindsDb());
    const ItemBaseDescription* expected = nullptr;
    ASSERT_TRUE(KindsDb().Items.TryGetValue(item->DescId, expected));
    EXPECT_EQ(item->itemDescription, expected) << item->ToString();
  }
  // This cast and the next are unchecked and rely on the order of OneOfEachKind: a hero at 0 and
  // an offer at 9. Reordering the rig's kinds means changing these indexes too.
  EXPECT_NE(static_cast<Items::HeroItem*>(got->Items[0]->Item.get())->heroItemDescription, nullptr);
  EXPECT_NE(static_cast<Shared::Meta::Common::Offers::OfferClientItem*>(got->Items[9]->Item.get())->offerItemDescription,
            nullptr);
  // The kinds with derived state resolve it too.
  auto itemOfKind = [&](uint8_t kind) -> Items::Item* {
    // Passes over the deletion, which has no item. With no match the result is null, and
    // dynamic_cast of null is null, so one check after the cast catches both a missing kind and a
    // wrong class.
    for (auto& entry : got->Items) {
      if (entry->Item && entry->Item->ItemDescType() == kind) return entry->Item.get();
    }
    return nullptr;
  };
  std::set<uint8_t> kinds;
  for (size_t i = 0; i + 1 < got->Items.size(); ++i) kinds.insert(got->Items[i]->Item->ItemDescType());
  // 36 different kinds among 36 items means that no kind is repeated.
  EXPECT_EQ(kinds.size(), 36u);
  auto* mine = dynamic_cast<Shared::ArvMeta::Mine::MineBuildingClient*>(itemOfKind(21));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->lastPackGenerateTime, 400);
  auto* arena = dynamic_cast<Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient*>(itemOfKind(24));
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(arena->nextLeagueDescription, nullptr);
  EXPECT_EQ(arena->nextLeagueDescription->LeagueId, 3);
  EXPECT_EQ(arena->Enemies->front().Place, 2);
  auto* daily = dynamic_cast<Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient*>(itemOfKind(14));
  ASSERT_NE(daily, nullptr);
  EXPECT_EQ(daily->MissionsChains()->front()->ChainDescId(), 1);
  EXPECT_NE(daily->MissionsChains()->front()->dailyMissionChainDescription, nullptr);
  auto* quests = dynamic_cast<Quests::QuestsListItemClient*>(itemOfKind(33));
  ASSERT_NE(quests, nullptr);
  EXPECT_NE(quests->Quests.front().description, nullptr);
  auto* tasks = dynamic_cast<Items::HeroTaskBuildingClient*>(itemOfKind(10));
  ASSERT_NE(tasks, nullptr);
  EXPECT_NE(tasks->PlayerHeroTasksClient.front()->heroTaskDescription, nullptr);
  auto* tower = dynamic_cast<Shared::Meta::Common::TowerMissionsBuildingClientItem*>(itemOfKind(22));
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->slots.size(), 3u);
  EXPECT_NE(dynamic_cast<Shared::Meta::Common::AggregatorMissionsBuildingClientItem*>(itemOfKind(42))->BattlePass->description,
            nullptr);

  // Requests answered with drop data.
  auto done = [&] {
    // Counted before the notification, because the woken wait tests the count again. Notifying
    // first could wake it while the count is still 3.
    ++answered;
    client.Changes.Notify();
  };
  // The four requests go out without waiting for one another, and their answers may come back in
  // another order. Each callback therefore writes to variables of its own.
  PurchaseItemInStoreRequest purchase(7, 2);
  Ask(client.Declarations()->PurchaseItemInStore, purchase, done,
      [&](ItemsDropData& answer) { purchaseBytes = BytesOf(answer); });
  // The processor echoes this id into the given items, so 100 comes back as Drop(100, 1).
  Items::StartHeroGradeUpRequest grade(Items::ItemID(100));
  Ask(client.Declarations()->StartHeroGradeUp, grade, done, [&](Items::StartHeroGradeUpRequest::Response& answer) {
    gradeResult = answer.Result;
    gradeBytes = BytesOf(*answer.GivenItems);
  });
  Quests::CollectQuestRewardsRequest collect(Items::ItemID(133), "q1");
  Ask(client.Declarations()->CollectQuestRewards, collect, done,
      [&](Quests::CollectQuestRewardsRequest::Response& answer) {
        questResult = answer.Result;
        questDrop = BytesOf(*answer.DropItems);
      });
  Shared::Meta::Common::CoopBattleRequest coop;
  Ask(client.Declarations()->CoopBattle, coop, done, [&](Shared::Meta::Common::CoopBattleRequest::Response& answer) {
    node = answer.NodeName;
    addresses = answer.RemoteClientTransport;
  });
  // Four is the number of Ask calls above, and another request has to raise it. The check is
  // fatal, so the results are not read while an answer is outstanding.
  ASSERT_TRUE(client.Changes.WaitFor([&] { return answered.load() == 4; }));
  EXPECT_EQ(questResult, Quests::CollectQuestRewardsRequest::Response::ResultCode::QuestNotFound);
  EXPECT_EQ(questDrop, BytesOf(*Drop(133, 3)));
  EXPECT_EQ(node, "node-7");
  EXPECT_EQ(addresses, (std::vector<std::string>{"rudp|10.1.2.3:7100", "tcp|10.1.2.3:7101"}));
  EXPECT_EQ(purchaseBytes, BytesOf(*purchaseAnswer));
  EXPECT_EQ(gradeResult, Items::StartHeroGradeUpRequest::ResultCode::OkCompleted);
  EXPECT_EQ(gradeBytes, BytesOf(*Drop(100, 1)));

  // A battle found: the key arrives whole and no log line of either end,
  // nor the message's text, shows it.
  const std::string key = "k3y-0f-th3-b4ttl3";
  Shared::Meta::Common::Pvp::BattleFoundRequest found;
  found.GameEventItemId = Items::ItemID(134);
  found.BattleId = "battle-1";
  found.BattleSecretKey = key;
  found.Address = "rudp|10.1.2.3:7100";
  session->Declarations()->BattleFound.Send(found);
  ASSERT_TRUE(client.Changes.WaitFor([&] {
    std::lock_guard<std::mutex> guard(received.Lock);
    return received.Found != nullptr;
  }));
  {
    std::lock_guard<std::mutex> guard(received.Lock);
    EXPECT_EQ(received.Found->BattleSecretKey, key);
    EXPECT_EQ(received.Found->BattleId, "battle-1");
    EXPECT_EQ(received.Found->Address, "rudp|10.1.2.3:7100");
    EXPECT_EQ(received.Found->GameEventItemId, Items::ItemID(134));
    EXPECT_EQ(received.Found->ToString().find(key), std::string::npos);
  }
  // Both ends are stopped before the log is read, so that lines from their transport threads are
  // already in it.
  client.StopAndJoin();
  host.Stop();
  for (const std::string& line : log.Formatted()) EXPECT_EQ(line.find(key), std::string::npos) << line;
}

}  // namespace
