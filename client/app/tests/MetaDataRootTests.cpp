// The data root (26.102: the lobby-start queue, Clear, the first session,
// the meta services following the connection, the client info with the
// device id of the data folder), the server time watcher (26.108), the
// whole path on the meta server double (connect, enter, a three-part push
// of every kind, the sessionId tag, a dropped connection) and the offline
// sample inventory (27.122) on the compiled sample content. The double and
// the transports run threads of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/core/PlayerData.h"
#include "client/app/core/ServerTimeWatcher.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/app/network/PlayerDataService.h"
#include "core/time/UnixTime.h"
#include "log/setup/PersistentDataPath.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/QuestModels.h"
#include "net/models/ValueWrappers.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace ArvMeta::Inventory;
using Client::Network::MetaProtocol;
using State = Meta2ClientProtocol::ClientToMetaServerProtocol::State;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;

// Plain case-sensitive substring search over the captured lines. It stops at the first match, and
// an empty part matches whatever line comes first, so callers pass a piece of text that is
// specific to the message they expect.
bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// ------------------------------------------------------------------ root

TEST(DataRoot, TheLobbyQueueRunsInOrderWithWhatIsQueuedMeanwhileAndSurvivesAThrow) {
  // The capture stands before the rig because locals are destroyed in reverse order: it is still
  // there when the rig goes down and logs its last lines.
  Testing::LogCapture log;
  MetaRig rig;
  Client::CoreLoop::CoreLoopData& data = rig.Data();
  std::vector<std::string> ran;
  // The first action queues another one while the queue is being worked off. "c" lands behind what
  // already waits, so the run order is a, the throwing action, b, c, all within one processing
  // call.
  data.EnqueueLobbyStart([&] {
    ran.push_back("a");
    data.EnqueueLobbyStart([&] { ran.push_back("c"); });
  });
  data.EnqueueLobbyStart({});
  // The throw sits between two good actions on purpose: "b" runs only if the exception is caught
  // per action, and its text must reach the log.
  data.EnqueueLobbyStart([] { throw std::runtime_error("broken action"); });
  data.EnqueueLobbyStart([&] { ran.push_back("b"); });
  EXPECT_EQ(data.LobbyStartActionsCount(), 3u) << "the empty action is not queued";
  data.ProcessLobbyStartActions();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(data.LobbyStartActionsCount(), 0u);
  EXPECT_TRUE(HasLine(log, "broken action"));
  // Clearing drops the queued action without running it, so the processing that follows finds
  // nothing and the list stays at three entries.
  data.EnqueueLobbyStart([&] { ran.push_back("d"); });
  data.ClearLobbyStartActions();
  data.ProcessLobbyStartActions();
  EXPECT_EQ(ran.size(), 3u);
}

TEST(DataRoot, TheFirstSessionLastsTheRunAndClearEndsIt) {
  MetaRig rig;
  // Asked twice because reading the flag must not use it up; Clear is what ends the first session
  // here.
  EXPECT_TRUE(rig.Data().IsFirstSession());
  EXPECT_TRUE(rig.Data().IsFirstSession()) << "the whole run";
  rig.Data().Clear();
  EXPECT_FALSE(rig.Data().IsFirstSession());
  // A newly constructed root has seen no session itself. It can answer false only from state kept
  // outside the first root object.
  Client::CoreLoop::CoreLoopData next;
  EXPECT_FALSE(next.IsFirstSession()) << "the next run on the same preferences";
}

TEST(DataRoot, ClearForgetsTheInventoryAndUnfreezesBattles) {
  MetaRig rig;
  ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
  Entries entries;
  entries.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(1), 6, 10, 50)));
  rig.Inventory().OnItemsUpdated(entries);
  // The freeze is switched on by hand first, so the false after Clear shows a reset and not merely
  // the starting value.
  rig.Data().SetFreezeBattle(true);
  rig.Data().Clear();
  EXPECT_EQ(rig.Inventory().Items.Count(), 0);
  EXPECT_FALSE(rig.Data().FreezeBattle());
}

TEST(DataRoot, TheDeviceIdIsRandomAndKeptInTheDataFolder) {
  MetaRig rig;
  const std::string id = Client::CoreLoop::PlayerData::DeviceId();
  // The id is 32 lowercase hex digits, the text form of 16 bytes. The search for a character
  // outside that alphabet finds nothing when the shape is right.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  // A second call has to give the same id; one made afresh on each call would differ here.
  EXPECT_EQ(Client::CoreLoop::PlayerData::DeviceId(), id);
  // The file is read directly, past the code under test, to show that its first line is exactly
  // the id that was returned.
  std::ifstream file(std::filesystem::path(rig.App().DataFolder()) / Client::CoreLoop::PlayerData::DEVICE_ID_FILE);
  std::string stored;
  std::getline(file, stored);
  EXPECT_EQ(stored, id);
  // On Linux with systemd this file holds an id of the same shape, 32 lowercase hex digits, so the
  // shape checks above could not tell the two apart. Where the file is missing or empty the read
  // fails and the comparison is skipped.
  std::ifstream machine("/etc/machine-id");
  std::string machineId;
  if (std::getline(machine, machineId)) {
    EXPECT_NE(machineId, id);
  }
}

// ---------------------------------------------------------- server time

class FixedClock final : public Shared::IDateTimeProvider {
 public:
  // The moment is converted once and never advances, so an offset worked out against this clock is
  // exact and can be compared without a tolerance.
  explicit FixedClock(int64_t unixSeconds) : mNow(Shared::UnixTime::UnixTimeToDateTime(unixSeconds)) {}
  Shared::DateTime Now() const override { return mNow; }

 private:
  Shared::DateTime mNow;
};

TEST(ServerTime, TheOffsetComesFromTheServerAndAFailureKeepsIt) {
  MetaRig rig;
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  constexpr int64_t DEVICE = 1700000000;
  // The answer is in milliseconds: the device second times 1000 plus 90400 puts the server 90.4 s
  // ahead of the fixed clock.
  server.ScriptAnswer<Shared::Protocol::ObjectValueLong>("GetServerTime", [] {
    auto value = std::make_unique<Shared::Protocol::ObjectValueLong>();
    value->value = DEVICE * 1000 + 90400;
    return value;
  });
  // No state callback is passed, so this test does not report the connection to the data root and
  // drives a watcher of its own by hand.
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), {}));
  ASSERT_TRUE(rig.PumpUntil([] { return MetaProtocol::IsConnected(); }));
  FixedClock clock(DEVICE);
  Client::ServerTimeWatcher watcher(clock);
  EXPECT_EQ(watcher.Offset().Ticks(), 0);
  // Activation asks for the time by itself; no explicit sync comes before the wait. Until the
  // answer is in, the offset stays zero, which is what the wait relies on.
  watcher.Activate(*MetaProtocol::Protocol());
  ASSERT_TRUE(rig.PumpUntil([&] { return watcher.Offset().Ticks() != 0; }));
  EXPECT_DOUBLE_EQ(watcher.Offset().TotalSeconds(), 90.4);
  // From the server's present moment cut to whole seconds (device + 90).
  EXPECT_DOUBLE_EQ(watcher.GetRemainingTime(DEVICE + 100).TotalSeconds(), 10.0);
  // A moment already past gives a negative span, 50 - 90 = -40, and is not held at zero.
  EXPECT_DOUBLE_EQ(watcher.GetRemainingTime(DEVICE + 50).TotalSeconds(), -40.0);
  server.ScriptFailure("GetServerTime", "clock is down");
  watcher.SyncServerTime();
  // A failed sync leaves nothing to see in the watcher, so the test waits on the double's journal
  // instead: one request from the activation and one from the explicit sync make two.
  ASSERT_TRUE(server.Changes().WaitFor([&] {
    size_t asked = 0;
    for (const std::string& line : server.Journal()) asked += line == "request GetServerTime" ? 1 : 0;
    return asked >= 2;
  }));
  // The journal only proves that the request arrived. Pumping on gives the failure time to reach
  // the watcher before the offset is found unchanged.
  rig.Pump(30);
  EXPECT_DOUBLE_EQ(watcher.Offset().TotalSeconds(), 90.4);
  // An answer of no moment (0) keeps the offset too: the present never
  // falls back to the year 1, a countdown of 100 s never reads 739,000 days.
  server.ScriptAnswer<Shared::Protocol::ObjectValueLong>("GetServerTime", [] {
    return std::make_unique<Shared::Protocol::ObjectValueLong>();
  });
  watcher.SyncServerTime();
  ASSERT_TRUE(server.Changes().WaitFor([&] {
    size_t asked = 0;
    for (const std::string& line : server.Journal()) asked += line == "request GetServerTime" ? 1 : 0;
    return asked >= 3;
  }));
  rig.Pump(30);
  EXPECT_DOUBLE_EQ(watcher.Offset().TotalSeconds(), 90.4);
  EXPECT_DOUBLE_EQ(watcher.GetRemainingTime(DEVICE + 100).TotalSeconds(), 10.0);
  // Deactivation does reset the offset, unlike a failed or empty answer, which leaves the last
  // good one in place.
  watcher.Deactivate();
  EXPECT_EQ(watcher.Offset().Ticks(), 0);
  EXPECT_FALSE(watcher.IsActivated());
}

// --------------------------------------------------------- end to end

struct Connection {
  // Each state the callback reported, in order of arrival and with repeats. Entries stay until a
  // test clears the list.
  std::vector<State> States;
  // Answers whether the state was ever reported, not whether it is the present one. A state passed
  // through between two looks is still found, but a second connection needs a fresh or cleared
  // list, or the old entries would satisfy its waits at once.
  bool Saw(State s) const {
    for (State seen : States) {
      if (seen == s) return true;
    }
    return false;
  }
};

TEST(MetaEndToEnd, ConnectEnterAPushOfEveryKindAndADroppedConnection) {
  // Declared before the rig: the callbacks run until the rig shuts the connection.
  Connection connection;
  Connection again;
  Testing::LogCapture log;
  MetaRig rig;
  // A location recorded before the connection makes the client info pending.
  rig.Data().PlayerData->SetDeviceLocation("EU", "DE", "Germany", "Europe/Berlin", 52.5f, 13.4f, "");
  ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
  MetaServerDouble server(MetaServerDouble::Options{"zip|reconnectable|30:tcp", false});
  ASSERT_TRUE(server.Start());
  const int64_t deviceMs = Shared::UnixTime::UnixTimeNowMs();
  server.ScriptAnswer<Shared::Protocol::ObjectValueLong>("GetServerTime", [deviceMs] {
    auto value = std::make_unique<Shared::Protocol::ObjectValueLong>();
    value->value = deviceMs + 90400;
    return value;
  });
  // Kept in a variable because the end of the test searches the log and the journal for it.
  const std::string key = server.IssueKey();
  // The test itself forwards each state to the data root. That call is how the root learns of the
  // connection and starts or stops its services, so the activity checks below depend on it.
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), key, [&](State s) {
    connection.States.push_back(s);
    rig.Data().OnMetaStateChanged(int32_t(s));
  }));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Connected); }));
  EXPECT_TRUE(HasLine(log, "Network state changed to 'Connected'"));
  ArvMeta::PlayerInventory& inventory = rig.Inventory();
  // The services are up at Connected already, before the player has entered; Active is reported
  // only after the enter further down.
  EXPECT_TRUE(inventory.IsActive());
  EXPECT_TRUE(inventory.ItemsService().IsActive());
  EXPECT_TRUE(inventory.StoreService().IsActive());
  EXPECT_TRUE(inventory.NotificationService().IsActive());
  EXPECT_TRUE(rig.Data().PlayerDataService().IsActive());
  EXPECT_TRUE(rig.Data().ServerTime().IsActivated());
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.Data().ServerTime().Offset().Ticks() != 0; }));
  // The device clock ran on between the script and the answer: 90.4 s less that.
  EXPECT_NEAR(rig.Data().ServerTime().Offset().TotalSeconds(), 90.4, 5.0);
  // The target is 100 s after the device's whole second. If the script was set at .0 of a second,
  // the server's present is 90 whole seconds on and 10 s remain; at .7 the extra 0.4 s carries
  // into the next second and 9 s remain. Time that has run since the answer takes off more, hence
  // a range from 4 to 10.
  const Shared::SystemTimeSpan remaining = rig.Data().ServerTime().GetRemainingTime(deviceMs / 1000 + 100);
  EXPECT_GE(remaining.TotalSeconds(), 4.0);
  EXPECT_LE(remaining.TotalSeconds(), 10.0);

  // Enter: Active, and the client info goes out with the data folder's device id.
  ASSERT_TRUE(server.WaitConnected(0));
  ASSERT_TRUE(server.EnterPlayer(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Active); }));
  // The client info is received by the double, which runs threads of its own, so the wait is on
  // its changes and not on the rig's pump.
  ASSERT_TRUE(server.Changes().WaitFor([&] { return !server.ClientInfos().empty(); }));
  EXPECT_EQ(server.ClientInfos().back().DeviceId.value_or(""), Client::CoreLoop::PlayerData::DeviceId());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(rig.App().DataFolder()) / Client::CoreLoop::PlayerData::DEVICE_ID_FILE));

  // The sessionId tag follows the player data push, replaced, never doubled.
  for (int32_t order : {7, 8}) {
    ASSERT_TRUE(server.WithSession(0, [order](MetaYalProtocol& p) {
      Shared::ArvMeta::PlayerData::PlayerDataClient data;
      data.ConnectedOrderId = order;
      p.Notifications.UpdatePlayerData.Send(data);
    }));
    // Each order id must have arrived before the next is sent; otherwise the service might be seen
    // with 8 only and a doubled tag could not be told from a replaced one.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Data().PlayerDataService().sessionId == order; }));
  }
  // Counted over the whole snapshot and not just looked up, since a lookup would stop at the first
  // tag and miss a second of the same name.
  size_t tags = 0;
  for (const auto& tag : Shared::Log::Tags().Snapshot()) {
    if (tag.Tag == ArvMeta::PlayerData::PlayerDataService::SESSION_ID_TAG) {
      ++tags;
      EXPECT_EQ(tag.Value.value_or(""), "8");
    }
  }
  EXPECT_EQ(tags, 1u);

  // A three-part push of every kind.
  int32_t itemEvents = 0;
  int32_t batches = 0;
  size_t records = 0;
  inventory.ItemWasUpdated.Add([&](const Item*, const Item*) { ++itemEvents; });
  inventory.InventoryWasUpdated.Add([&](const std::vector<ArvMeta::UpdatedItem>& list) {
    ++batches;
    records = list.size();
  });
  std::vector<std::unique_ptr<Item>> items = MetaTesting::OneOfEachKind(1);
  const int32_t count = int32_t(items.size());
  Entries entries;
  for (auto& item : items) entries.push_back(ItemUpdateContainer::Add(std::move(item)));
  // Three parts make one push: the entries are held back until the last part is in, and listeners
  // then hear of one batch and not of three.
  ASSERT_TRUE(server.PushItems(0, std::move(entries), 3));
  ASSERT_TRUE(rig.PumpUntil([&] { return batches == 1; }));
  // Each item raises its own event, while the batch event comes once and carries a record for each
  // item.
  EXPECT_EQ(itemEvents, count);
  EXPECT_EQ(records, size_t(count));
  EXPECT_EQ(inventory.Items.Count(), count);
  EXPECT_EQ(inventory.Heroes.Count(), 1);
  EXPECT_NE(inventory.CoreBuildingItem, nullptr);
  EXPECT_NE(inventory.AccountClientItem, nullptr);
  EXPECT_EQ(inventory.HeroItemIdToPower.Count(), 1) << "the hero's power was computed";
  // The wait above ended as soon as the first batch was seen; the extra pumping gives a wrong
  // second one time to show.
  rig.Pump(10);
  EXPECT_EQ(batches, 1) << "the push is applied once";

  // A dropped connection: Stopped, the services deactivated, the tables kept.
  ASSERT_TRUE(server.DropConnection(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Stopped); }));
  EXPECT_FALSE(inventory.IsActive());
  EXPECT_FALSE(inventory.ItemsService().IsActive());
  EXPECT_FALSE(rig.Data().PlayerDataService().IsActive());
  EXPECT_FALSE(rig.Data().ServerTime().IsActivated());
  EXPECT_EQ(inventory.Items.Count(), count);
  EXPECT_TRUE(HasLine(log, "Network state changed to 'Stopped'"));
  EXPECT_FALSE(MetaProtocol::IsConnected());

  // Reconnecting: the services follow the new protocol, the items stay.
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), [&](State s) {
    again.States.push_back(s);
    // A separate list takes the states of this connection, so the Connected that the first one
    // left behind cannot end the wait below.
    rig.Data().OnMetaStateChanged(int32_t(s));
  }));
  ASSERT_TRUE(rig.PumpUntil([&] { return again.Saw(State::Connected); }));
  EXPECT_TRUE(inventory.IsActive());
  // Being active is not enough here: a service still holding the protocol of the dropped
  // connection would be active too, so the pointer itself is compared.
  EXPECT_EQ(inventory.ItemsService().CurrentProtocol(), MetaProtocol::Protocol());
  EXPECT_EQ(inventory.Items.Count(), count);
  // Both ends are stopped before the texts are scanned, so that lines written during the shutdown
  // are searched as well.
  MetaProtocol::Shutdown();
  server.Stop();
  for (const std::string& line : log.Formatted()) {
    EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
  for (const std::string& line : server.Journal()) {
    EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
}

TEST(MetaEndToEnd, AnUnfinishedPushOfADeadConnectionIsNotAppliedAfterClear) {
  Connection connection;
  MetaRig rig;
  ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  // One callback serves both connections and fills the same list, which is why the list is emptied
  // before the second connect.
  auto callback = [&](State s) {
    connection.States.push_back(s);
    rig.Data().OnMetaStateChanged(int32_t(s));
  };
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), callback));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Connected); }));
  ASSERT_TRUE(server.WaitConnected(0));
  Entries first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(1), 6, 10, 50)));
  // With 1 as its second argument the part announces that more follows, so its entry stays
  // pending; the part further down has 0 there and ends the push.
  Shared::ArvMeta::Items::ItemsUpdate part(0, 1, std::move(first));
  ASSERT_TRUE(server.PushPart(0, part));
  // The part must have arrived before the connection is dropped. Without this wait nothing might
  // be pending and the test would prove nothing.
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.Inventory().ItemsService().PendingEntries() == 1; }));
  ASSERT_TRUE(server.DropConnection(0));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Stopped); }));
  // Clear has to discard the pending entry along with the tables, because the services are used
  // again by the next connection.
  rig.Data().Clear();
  connection.States.clear();
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), callback));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Connected); }));
  // The double numbers its connections in order of arrival, so the second one is index 1 and the
  // push below goes there.
  ASSERT_TRUE(server.WaitConnected(1));
  Entries last;
  // Another item id than in the first part: if the pending entry had survived, this final part
  // would apply both and the inventory would hold items 1 and 2.
  last.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(2), 6, 20, 50)));
  Shared::ArvMeta::Items::ItemsUpdate end(0, 0, std::move(last));
  ASSERT_TRUE(server.PushPart(1, end));
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.Inventory().Items.Count() > 0; }));
  EXPECT_EQ(rig.Inventory().Items.Count(), 1);
  EXPECT_FALSE(rig.Inventory().Items.ContainsKey(ItemID(1)));
}

TEST(MetaEndToEnd, OnlyCompletedAdvertisementQuestsAreCollected) {
  Connection connection;
  MetaRig rig;
  std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> container = MetaTesting::KindsContainer();
  // Quest 1 of the list's data is an advertisement quest, quest 2 is not.
  container->QuestListData[0]->Quests[0]->IsAdvertisementQuest = true;
  // The flag is set before this line because the container is moved into the rig and the local
  // pointer is empty afterwards.
  ASSERT_TRUE(rig.UseDatabase(std::move(container)));
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), [&](State s) {
    connection.States.push_back(s);
    rig.Data().OnMetaStateChanged(int32_t(s));
  }));
  ASSERT_TRUE(rig.PumpUntil([&] { return connection.Saw(State::Connected); }));
  ASSERT_TRUE(server.WaitConnected(0));
  using Quests = Meta::Common::Yal::Quests::QuestsListItemClient;
  using QuestState = Meta::Common::Yal::Quests::QuestState;
  auto list = std::make_unique<Quests>(ItemID(1), 33);
  // One quest per way to qualify or fail: "ad-done" has both the flag and the completed state,
  // "plain-done" lacks the flag, and the last two have the flag but the wrong state. So one
  // collect request is expected.
  for (const auto& [guid, desc, state] : {std::tuple<const char*, int16_t, QuestState>{"ad-done", 1, QuestState::Completed},
                                          {"plain-done", 2, QuestState::Completed},
                                          {"ad-active", 1, QuestState::Active},
                                          {"ad-collected", 1, QuestState::Collected}}) {
    list->Quests.emplace_back();
    list->Quests.back().Guid = guid;
    list->Quests.back().DescId = desc;
    list->Quests.back().State = state;
  }
  Entries entries;
  entries.push_back(ItemUpdateContainer::Add(std::move(list)));
  ASSERT_TRUE(server.PushItems(0, std::move(entries), 1));
  // Counts requests by their exact journal line. The wait below asks for at least one, and the
  // exact number is checked at the end, when surplus requests have had time to arrive.
  auto collects = [&] {
    size_t count = 0;
    for (const std::string& line : server.Journal()) count += line == "request Quests.CollectQuestRewards" ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(rig.PumpUntil([&] { return collects() >= 1; }));
  // A deleted list is ignored.
  Entries deletes;
  deletes.push_back(ItemUpdateContainer::Delete(ItemID(1)));
  ASSERT_TRUE(server.PushItems(0, std::move(deletes), 1));
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.Inventory().Items.Count() == 0; }));
  // The deletion is applied by now; a request it wrongly caused could still be under way.
  rig.Pump(20);
  EXPECT_EQ(collects(), 1u) << "one completed advertisement quest";
}

// ------------------------------------------------------------ offline sample

TEST(OfflineSample, TheSampleDataGivesOneBatchWithIdsFromOneAndEveryItemAccepted) {
  Testing::LogCapture log;
  MetaRig rig;
  ASSERT_TRUE(rig.LoadSample()) << "the compiled sample content in " << MetaRig::SampleContentDir();
  ArvMeta::PlayerInventory& inventory = rig.Inventory();
  int32_t batches = 0;
  std::vector<ArvMeta::UpdatedItem> records;
  // The listener must be in place before the sample is created, because the batch is raised inside
  // that call. The checks follow it without any pumping, and no connection is involved.
  inventory.InventoryWasUpdated.Add([&](const std::vector<ArvMeta::UpdatedItem>& list) {
    ++batches;
    records = list;
  });
  inventory.CreateFakeData();
  EXPECT_EQ(batches, 1);
  ASSERT_FALSE(records.empty());
  std::set<int32_t> ids;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_TRUE(records[i].isUpdating) << "the sample is a batch of updates";
    // Record 0 must carry id 1, record 1 id 2 and so on, so the order of the batch is the order of
    // creation, without gaps.
    EXPECT_EQ(records[i].itemId.SerializeTo(), int32_t(i) + 1) << "ids count from 1 in creation order";
    ids.insert(records[i].itemId.SerializeTo());
  }
  EXPECT_EQ(ids.size(), records.size());
  EXPECT_EQ(inventory.Items.Count(), int32_t(records.size())) << "no item was refused";
  // Besides the counts the log is searched, for a problem that was reported but left the number of
  // items right.
  for (const std::string& line : log.Formatted()) {
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    EXPECT_EQ(line.find("skipped"), std::string::npos) << line;
  }
  EXPECT_EQ(inventory.Heroes.Count(), 3);
  EXPECT_GE(inventory.Runes.Count(), 8) << "four of each kind";
  for (int currency : {13, 51, 57, 636, 48, 106}) {
    EXPECT_NE(inventory.TryGetFirstItem(int16_t(currency)), nullptr) << currency;
  }
  EXPECT_NE(inventory.AccountClientItem, nullptr);
  EXPECT_NE(inventory.RewardedVideoSteppedContainerItem, nullptr);
  EXPECT_NE(inventory.BlackMarketShopBuildingItem, nullptr);
  EXPECT_NE(inventory.AsyncPvpShopBuildingItem, nullptr);
  EXPECT_NE(inventory.CoreBuildingItem, nullptr);
  EXPECT_NE(inventory.StoryMissions, nullptr);
  EXPECT_NE(inventory.TowerBuildingItem, nullptr);
  EXPECT_NE(inventory.AsyncPvpBuildingItem, nullptr);
  EXPECT_NE(inventory.RunesBuildingItem, nullptr);
  EXPECT_EQ(inventory.Offers.Count(), 1);
  // One computed power for each of the three heroes.
  EXPECT_EQ(inventory.HeroItemIdToPower.Count(), 3);
}

}  // namespace
