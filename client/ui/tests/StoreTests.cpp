// The store rules of shelf entries and the purchase with the currency
// exchange, against the meta-server double through the UI rig. The store
// is our own: the exchange shelf 3 sells 1000 soft (13) for 10 hard (51)
// and 50 dust (57) for 5 hard; store item 20 gives the warden skin (601)
// for 120 dust and 2500 soft; store item 21 gives nothing; the video box
// (281) stands on shelf 5.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/loop/StartUpStates.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/store/BankWindow.h"
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/CurrencyExchangeWindow.h"
#include "client/ui/store/RewardedVideo.h"
#include "client/ui/store/StoreExtensions.h"
#include "client/ui/store/StoreScreens.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/ads/AdMediation.h"
#include "platform/sdk/HalvoSdk.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/ui/UiRig.h"

using namespace MetaWalkNames;
using namespace ArvMeta::Inventory;
using PackState = ContainerPackClient::PackState;

namespace {

std::unique_ptr<Yal::StoreItemDescription> StoreItem(int16_t id, std::vector<std::pair<int16_t, int32_t>> gives,
                                                     std::vector<std::pair<int16_t, int32_t>> price) {
  auto item = std::make_unique<Yal::StoreItemDescription>();
  item->Id = id;
  item->DropItems = std::make_unique<Yal::DropItems>();
  for (auto [d, c] : gives) item->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(d, c));
  item->Price = std::make_unique<Yal::Price>();
  for (auto [d, c] : price) item->Price->Add(d, c);
  return item;
}

std::unique_ptr<Yal::StoreShelfItemDescription> Card(int16_t storeItem, const std::string& name) {
  auto card = std::make_unique<Yal::StoreShelfItemDescription>();
  card->StoreItem = storeItem;
  card->Name = name;
  return card;
}

std::unique_ptr<Yal::StoreDataContainer> OwnStore() {
  auto store = std::make_unique<Yal::StoreDataContainer>();
  store->StoreItems.push_back(StoreItem(10, {{13, 1000}}, {{51, 10}}));
  store->StoreItems.push_back(StoreItem(11, {{57, 50}}, {{51, 5}}));
  // Dust first: the rows still come by currency id.
  store->StoreItems.push_back(StoreItem(20, {{601, 1}}, {{57, 120}, {13, 2500}}));
  store->StoreItems.push_back(StoreItem(21, {}, {{51, 1}}));
  auto exchange = std::make_unique<Yal::ShelfDescription>();
  exchange->Id = 3;
  exchange->ShelfItems.push_back(Card(10, "store/soft"));
  exchange->ShelfItems.push_back(Card(11, "store/dust"));
  store->Shelfs.push_back(std::move(exchange));
  auto bank = std::make_unique<Yal::ShelfDescription>();
  bank->Id = 0;
  bank->ShelfItems.push_back(Card(20, "store/warden"));
  bank->ShelfItems.push_back(Card(21, "store/empty"));
  auto video = std::make_unique<Yal::AdsShelfItemDescription>();
  video->SteppedContainerId = 281;
  video->Name = "store/video";
  bank->ShelfItems.push_back(std::move(video));
  auto free = std::make_unique<Yal::FreeShelfItemDescription>();
  free->FreeContainerPackId = 1;
  free->Name = "store/free";
  free->DropItem = std::make_unique<Yal::ItemWithCount>(13, 100);
  bank->ShelfItems.push_back(std::move(free));
  store->Shelfs.push_back(std::move(bank));
  store->StoreItems.push_back(StoreItem(30, {{13, 5}}, {{51, 10}}));
  for (int16_t id : {int16_t(2), int16_t(5), int16_t(7)}) {
    auto shelf = std::make_unique<Yal::ShelfDescription>();
    shelf->Id = id;
    store->Shelfs.push_back(std::move(shelf));
  }
  return store;
}

const Yal::ShelfItemDescription& Entry(const MetaRig& rig, int16_t shelf, size_t index) {
  const Yal::StoreDescriptions* store = const_cast<MetaRig&>(rig).Data().StoreDescriptions();
  return *(*store->Shelfs.TryGet(shelf))->ShelfItems[index];
}

bool HasLine(const Testing::LogCapture& log, const std::string& line) {
  for (const std::string& l : log.Texts()) {
    if (l == line) return true;
  }
  return false;
}

template <class T>
void Put(MetaRig& rig, std::unique_ptr<T> item) {
  Entries batch;
  batch.push_back(ItemUpdateContainer::Update(std::move(item)));
  rig.Inventory().OnItemsUpdated(batch);
}

}  // namespace

// Drops and attention marks by entry kind and the player's video box.
TEST(StoreRules, DropsAndIndicatorsByKind) {
  MetaRig rig;
  ASSERT_TRUE(rig.LoadSample());
  ASSERT_TRUE(rig.UseStore(OwnStore()));
  const Shared::CommonData::ItemBaseDescription* d = nullptr;
  int32_t count = -1;

  // A store entry: its store item's first drop; never a mark.
  const auto& warden = Entry(rig, 0, 0);
  ASSERT_TRUE(StoreExtensions::GetDrop(warden, d, count));
  EXPECT_EQ(d->Id, 601);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(StoreExtensions::IsNeedToShowIndicator(warden));
  ASSERT_NE(StoreExtensions::GetRequirements(warden), nullptr);
  EXPECT_EQ(StoreExtensions::GetStoreItemDescription(warden)->Id, 20);

  // An empty drop list: no drop, count 0.
  const auto& empty = Entry(rig, 0, 1);
  EXPECT_FALSE(StoreExtensions::GetDrop(empty, d, count));
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(count, 0);

  // The video entry follows the player's stepped container.
  const auto& video = Entry(rig, 0, 2);
  EXPECT_EQ(StoreExtensions::GetStoreItemDescription(video), nullptr);
  EXPECT_EQ(StoreExtensions::TryGetSteppedContainerItemDescription(*StoreExtensions::AsAds(video))->Id, 281);
  struct Case {
    const char* what;
    bool has;
    std::optional<int32_t> timer;
    bool ready;
    bool mark;
  };
  const Case cases[] = {
      {"no container", false, std::nullopt, false, false},
      {"a step timer runs", true, 1000, false, false},
      {"ready to step", true, std::nullopt, false, true},
      {"ready to open", true, 1000, true, true},
  };
  int32_t id = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.has) Put(rig, std::make_unique<SteppedContainerClientItem>(ItemID(id), int16_t(281), 0, c.timer, c.ready));
    EXPECT_EQ(StoreExtensions::TryGetSteppedContainerItem(video) != nullptr, c.has);
    EXPECT_EQ(StoreExtensions::IsNeedToShowIndicator(video), c.mark);
  }
  // The store button follows any entry of any shelf.
  EXPECT_TRUE(StoreExtensions::IsNeedToShowStoreIndicator());
}

namespace {

// The lobby of the walks: the meta connection to the double, the player's
// currencies pushed, the UI rig over it.
class StoreWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(meta.LoadSample());
    ASSERT_TRUE(meta.UseStore(OwnStore()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    Coins(13, 500);
    Coins(57, 20);
    Coins(51, 1000);
    ASSERT_TRUE(meta.PumpUntil([&] { return Count(51) == 1000; }));
  }

  int32_t Count(int16_t desc) { return meta.Inventory().GetItemsCount(desc, 0); }
  void Coins(int16_t desc, int32_t count) {
    Entries e;
    e.push_back(ItemUpdateContainer::Update(
        std::make_unique<CurrencyItem>(ItemID(100 + desc), desc, count, int16_t(1))));
    ASSERT_TRUE(server.PushItems(0, std::move(e), 1));
  }
  std::vector<std::vector<uint8_t>> Purchases() {
    std::vector<std::vector<uint8_t>> of;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == "PurchaseItemInStore") of.push_back(bytes);
    }
    return of;
  }
  std::vector<uint8_t> Bytes(int16_t storeItem, int32_t count) {
    Shared::ArvMeta::Store::PurchaseItemInStoreRequest r(storeItem, count);
    return server.WriteAsRequests(r);
  }
  bool Pump(const std::function<bool()>& done) {
    return meta.PumpUntil([&] {
      ui.Frame();
      return done();
    });
  }
  const Yal::StoreItemDescription& Item(int16_t id) {
    return **meta.Data().StoreDescriptions()->StoreItems.TryGet(id);
  }

  // The containers building with our own stage: pack 1 has a free box
  // ready, pack 2 refills and sells one box (store item 30).
  ContainersBuildingItem* Building(PackState second = PackState::Generating) {
    auto b = std::make_unique<ContainersBuildingItem>();
    b->ItemId = ItemID(90);
    b->DescId = 52;
    b->SetGrade(1);
    b->SetStageId(1);
    b->ContainerPackClients.emplace();
    for (auto [id, state] : {std::pair{int16_t(1), PackState::WaitingForCollect}, std::pair{int16_t(2), second}}) {
      auto c = std::make_unique<ContainerPackClient>();
      c->PackId = id;
      c->State = state;
      if (state == PackState::Generating) c->NextCollectTime = 2000000000;
      b->ContainerPackClients->push_back(std::move(c));
    }
    ContainersBuildingItem* raw = b.get();
    Put(meta, std::move(b));
    if (mStage.ContainerPacks.empty()) {
      mStage.ContainerPacks.push_back(std::make_unique<Yal::ContainersPackDescription>(
          0, std::nullopt, std::nullopt, std::nullopt, std::vector<int16_t>{}));
      mStage.ContainerPacks.back()->Id = 1;
      mStage.ContainerPacks.back()->_name = "pack/free";
      mStage.ContainerPacks.back()->_icon = "Icons/Packs/free";
      mStage.ContainerPacks.push_back(std::make_unique<Yal::ContainersPackDescription>(
          0, std::nullopt, int16_t(30), std::nullopt, std::vector<int16_t>{}));
      mStage.ContainerPacks.back()->Id = 2;
      mStage.ContainerPacks.back()->_name = "pack/premium";
      mStage.ContainerPacks.back()->_icon = "Icons/Packs/premium";
    }
    raw->currentStage = &mStage;
    return raw;
  }
  size_t CountOf(const std::string& declaration) {
    return server.RequestCount(declaration);
  }
  void ScriptDrop(const std::string& declaration, int32_t item, int32_t count) {
    server.ScriptAnswer<Shared::ArvMeta::ItemsDropData>(declaration, [item, count] {
      auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
      drop->Items.push_back(Shared::ArvMeta::ItemIdWithCount(ItemID(item), count));
      return drop;
    });
  }
  bool Open(int32_t id) { return ui.Manager().IsOpened(id); }

  Testing::LogCapture log;
  MetaRig meta;
  MetaServerDouble server;
  UiRig ui{Terms()};
  Yal::ContainersBuildingItemStageDescription mStage;

  static UiRig::Options Terms() {
    UiRig::Options o;
    o.terms = {{"button/free", "Free"}, {"button/open_one", "Open"}, {"window/shelf_timer_not_ready", "Not yet"},
               {"window/box_rewarded_video_not_ready", "Not ready"},
               {"store/free", "Free chest"}, {"store/warden", "Warden"}, {"store/video", "Video chest"},
               {"store/empty", "Nothing"}};
    return o;
  }
};

}  // namespace

// Too little soft and dust: the exchange lists what is missing, buys both,
// and the entry's own purchase follows once; its drop shows.
TEST_F(StoreWalk, BuyWithTheExchangeWhenShort) {
  server.ScriptAnswer<Shared::ArvMeta::ItemsDropData>("PurchaseItemInStore", [] {
    auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    drop->Items.push_back(Shared::ArvMeta::ItemIdWithCount(ItemID(700), 1));
    return drop;
  });
  int32_t succeeded = 0;
  int32_t failed = 0;
  StoreExtensions::TryPurchase(
      Item(20), 1, [&](const Shared::ArvMeta::ItemsDropData&) { ++succeeded; },
      [&](const NewProtocol::IRequestFail*) { ++failed; });
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::CurrencyExchange));
  auto* w = ui.Manager().SearchWindow<CurrencyExchangeWindow>(WindowList::CurrencyExchange);
  ASSERT_NE(w, nullptr);
  // 2000 soft missing: 2 packs of 1000; 100 dust missing: 2 packs of 50.
  ASSERT_EQ(w->Rows().size(), 2u);
  EXPECT_EQ(w->Rows()[0].itemDescription->Id, 13);
  EXPECT_EQ(w->Rows()[0].count, 2000);
  EXPECT_EQ(w->Rows()[0].storeItemCount, 2);
  EXPECT_EQ(w->Rows()[1].itemDescription->Id, 57);
  EXPECT_EQ(w->Rows()[1].count, 100);
  EXPECT_EQ(w->Rows()[1].storeItemCount, 2);
  // 2 x 10 + 2 x 5 hard.
  EXPECT_EQ(w->GetPrice().SingleItem.ItemDescId, 51);
  EXPECT_EQ(w->GetPrice().SingleItem.Count, 30);
  EXPECT_EQ(ui.Text("CurrencyExchangeWindow/panel/buy/price0/value"), "30");
  EXPECT_TRUE(Purchases().empty());

  ASSERT_TRUE(ui.Tap("CurrencyExchangeWindow/panel/buy"));
  ASSERT_TRUE(Pump([&] { return Purchases().size() == 2; }));
  EXPECT_EQ(Purchases()[0], Bytes(10, 2));
  EXPECT_EQ(Purchases()[1], Bytes(11, 2));
  // The replies came before the currencies: the window waits, its spinner gone.
  ASSERT_TRUE(Pump([&] { return !ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow); }));
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::CurrencyExchange));
  EXPECT_TRUE(w->IsWaitingForResult());
  EXPECT_EQ(succeeded, 0);

  // One currency arrives: still short, nothing follows.
  Coins(13, 2500);
  ASSERT_TRUE(Pump([&] { return Count(13) == 2500; }));
  EXPECT_TRUE(w->IsWaitingForResult());
  EXPECT_EQ(Purchases().size(), 2u);
  // The other: the window closes and the entry's purchase goes once.
  Coins(57, 120);
  ASSERT_TRUE(Pump([&] { return Purchases().size() == 3; }));
  EXPECT_EQ(Purchases()[2], Bytes(20, 1));
  ASSERT_TRUE(Pump([&] { return succeeded == 1; }));
  EXPECT_EQ(failed, 0);
  ui.Run(1.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::CurrencyExchange));
  meta.Pump(5);
  EXPECT_EQ(Purchases().size(), 3u);
}

// Cancelling drops the action: nothing is bought.
TEST_F(StoreWalk, CancelBuysNothing) {
  bool ran = false;
  StoreExtensions::TryPurchase(
      Item(20), 1, [&](const Shared::ArvMeta::ItemsDropData&) { ran = true; }, [&](const NewProtocol::IRequestFail*) {});
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Tap("CurrencyExchangeWindow/panel/cancel"));
  ui.Run(1.0f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::CurrencyExchange));
  meta.Pump(5);
  EXPECT_TRUE(Purchases().empty());
  EXPECT_FALSE(ran);
}

// Count 3 checks three times the price and sends count 3; a failure closes
// the spinner and says so.
TEST_F(StoreWalk, CountMultipliesThePriceAndFailuresCloseTheSpinner) {
  Coins(13, 7500);
  Coins(57, 360);
  ASSERT_TRUE(Pump([&] { return Count(57) == 360; }));
  server.ScriptFailure("PurchaseItemInStore", "NotEnough");
  int32_t failed = 0;
  StoreExtensions::TryPurchase(
      Item(20), 3, [](const Shared::ArvMeta::ItemsDropData&) {},
      [&](const NewProtocol::IRequestFail* f) {
        ++failed;
        ArvMeta::ItemsExtensions::OnErrorResponse(f);
      });
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::CurrencyExchange));
  ASSERT_TRUE(Pump([&] { return failed == 1; }));
  EXPECT_EQ(Purchases().back(), Bytes(20, 3));
  ui.Run(1.2f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow));
  EXPECT_TRUE(HasLine(log, "Request to 'PurchaseItemInStore' failed with result 'NotEnough'"));
}

// The bank lists shelf 0 by name; the free entry collects its pack, the
// video entry counts down and then opens itself, the store entry buys.
TEST_F(StoreWalk, TheBankShowsAndActsOnItsEntries) {
  Building();
  Put(meta, std::make_unique<SteppedContainerClientItem>(ItemID(281), int16_t(281), 1, 2000000000, false));
  Client::Hooks::StoreWindows().OpenBank(1);
  ui.Run(0.5f);
  ASSERT_TRUE(Open(WindowList::BankWindow));
  auto* bank = ui.Manager().SearchWindow<BankWindow>(WindowList::BankWindow);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->SelectedTabIndex(), 1);
  std::vector<std::string> names;
  for (const auto* e : bank->ShelfItems()) names.push_back(e->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"store/empty", "store/free", "store/video", "store/warden"}));
  const std::string list = "BankWindow/list/content/";
  auto path = [&](size_t index) { return list + bank->FindItem(*bank->ShelfItems()[index])->RectTransform().name(); };

  // Each entry of a price in a widget of its own: the warden's 120 dust
  // and 2500 coins both, the empty entry's one gem alone, the free entry
  // none.
  const std::set<std::string> warden = {ui.Text(path(3) + "/price/price0/value"), ui.Text(path(3) + "/price/price1/value")};
  EXPECT_EQ(warden, (std::set<std::string>{"120", "2500"}));
  EXPECT_TRUE(ui.Visible(path(3) + "/price/price0/value"));
  EXPECT_TRUE(ui.Visible(path(3) + "/price/price1/value"));
  EXPECT_EQ(ui.Text(path(0) + "/price/price0/value"), "1");
  EXPECT_TRUE(ui.Visible(path(0) + "/price/price0/value"));
  EXPECT_FALSE(ui.Visible(path(0) + "/price/price1/value"));
  EXPECT_FALSE(ui.Visible(path(1) + "/price/price0/value"));
  EXPECT_FALSE(ui.Visible(path(1) + "/price/price1/value"));

  // The free entry: its pack waits, so it is marked and says "Free".
  EXPECT_EQ(ui.Text(path(1) + "/title"), "Free chest");
  EXPECT_EQ(ui.Text(path(1) + "/price/caption"), "Free");
  EXPECT_TRUE(ui.Visible(path(1) + "/indicator"));
  // The video entry counts down: its price button is disabled and says so.
  EXPECT_TRUE(ui.Visible(path(2) + "/timer"));
  EXPECT_FALSE(ui.Visible(path(2) + "/indicator"));
  ASSERT_TRUE(ui.Tap(path(2) + "/price"));
  ui.Frame();
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Not yet");
  // Tab 1 (shelf 0) holds the marked entry; tab 2 (shelf 2) nothing.
  EXPECT_TRUE(ui.Visible("BankWindow/tabs/tab1/indicator"));
  EXPECT_FALSE(ui.Visible("BankWindow/tabs/tab2/indicator"));

  // Collecting the free pack shows its drop.
  ScriptDrop("CollectPack", 113, 100);
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Tap(path(1) + "/price"));
  ASSERT_TRUE(Pump([&] { return Open(WindowList::RewardsWindow); }));
  EXPECT_EQ(CountOf("CollectPack"), 1u);

  // The video box becomes ready: the entry opens it without a click.
  Entries e;
  e.push_back(ItemUpdateContainer::Update(
      std::make_unique<SteppedContainerClientItem>(ItemID(281), int16_t(281), 3, std::nullopt, true)));
  ASSERT_TRUE(server.PushItems(0, std::move(e), 1));
  ASSERT_TRUE(Pump([&] { return CountOf("SteppedContainerOpen") == 1; }));
}

// Box packs: a free box opens with its animation and then the pack's
// rewards; a pack with nothing owned buys one.
TEST_F(StoreWalk, OpenABoxPackForFreeAndBuyOne) {
  Building(PackState::Idle);
  ui.Manager().Open(WindowList::Boxes);
  ui.Run(0.5f);
  auto* boxes = ui.Manager().SearchWindow<BoxesWindow>(WindowList::Boxes);
  ASSERT_NE(boxes, nullptr);
  ASSERT_EQ(boxes->Packs().size(), 2u) << "packs 3 and 4 are not in this stage";
  BoxScrollItem* free = boxes->GetScrollItem(1);
  BoxScrollItem* premium = boxes->GetScrollItem(2);
  ASSERT_NE(free, nullptr);
  ASSERT_NE(premium, nullptr);
  const std::string freePath = "BoxesWindow/list/content/" + free->RectTransform().name() + "/box/layout";
  const std::string premiumPath = "BoxesWindow/list/content/" + premium->RectTransform().name() + "/box/layout";
  EXPECT_EQ(ui.Text(freePath + "/openOne/caption"), "Free");
  EXPECT_EQ(ui.Text(freePath + "/count"), "1");
  EXPECT_TRUE(ui.Visible(freePath + "/free"));
  // Nothing owned and a box on sale: buy one instead of open one.
  EXPECT_EQ(ui.Text(premiumPath + "/count"), "0");
  EXPECT_FALSE(ui.Visible(premiumPath + "/openOne"));
  EXPECT_TRUE(ui.Visible(premiumPath + "/buyOne"));
  EXPECT_EQ(ui.Text(premiumPath + "/buyOne/price0/value"), "10");

  ScriptDrop("CollectPack", 113, 100);
  ASSERT_TRUE(ui.Tap(freePath + "/openOne"));
  ASSERT_TRUE(Pump([&] { return Open(WindowList::OpenBox); }));
  EXPECT_FALSE(Open(WindowList::BoxRewards)) << "the animation first";
  ui.Run(OpenBoxWindow::OPEN_SECONDS + 0.5f);
  EXPECT_FALSE(Open(WindowList::OpenBox));
  ASSERT_TRUE(Open(WindowList::BoxRewards));
  ui.Manager().Close(WindowList::BoxRewards, false);
  ui.Run(0.5f);

  ScriptDrop("PurchaseItemInStore", 113, 5);
  ASSERT_TRUE(ui.Tap(premiumPath + "/buyOne"));
  ASSERT_TRUE(Pump([&] { return Purchases().size() == 1; }));
  EXPECT_EQ(Purchases()[0], Bytes(30, 1));
  ASSERT_TRUE(Pump([&] { return Open(WindowList::OpenBox); }));
  ui.Run(OpenBoxWindow::OPEN_SECONDS + 0.5f);
  EXPECT_TRUE(Open(WindowList::BoxRewards));
  ui.Run(1.2f);
  EXPECT_FALSE(Open(WindowList::WaitingSpinnerWindow));
}

namespace {

// The ad service as the tests script it, with the configuration's key and
// server name, and the SDK's video module back to its first state.
class Videos {
 public:
  Videos() {
    Platform::Sdk::HalvoSdk::Reset();
    IronSourceHelper::Instance().Reset();
    mKey = Client::YALGameConfig::Data().adMediationAppKey;
    mServer = Client::YALGameConfig::Data().serverName;
    Client::YALGameConfig::Data().adMediationAppKey = "0A1B2C3D";
    Client::YALGameConfig::Data().serverName = "eu-7";
    IronSourceHelper::SetService(&ads);
  }
  ~Videos() {
    IronSourceHelper::SetService(nullptr);
    IronSourceHelper::Instance().Reset();
    Client::YALGameConfig::Data().adMediationAppKey = mKey;
    Client::YALGameConfig::Data().serverName = mServer;
    Platform::Sdk::HalvoSdk::Reset();
  }
  IronSourceHelper& video = IronSourceHelper::Instance();
  Platform::Ads::FakeAdMediation ads;

 private:
  std::string mKey, mServer;
};

using Calls = std::vector<Platform::Ads::AdCall>;

}  // namespace

// The service is initialised once per user, in the order it needs, with
// the configuration's key (never written out) and server; every Init makes
// the helper the SDK video's listener and loads a video.
TEST(RewardedVideo, InitialisesTheServiceOncePerUser) {
  Testing::LogCapture log;
  MetaRig meta;
  Videos v;
  v.video.Init("77");
  v.video.Init("77");
  const Calls once{{"SetClientSideCallbacks", {"false"}},
                   {"SetUserId", {"77"}},
                   {"Init", {"***", "REWARDED_VIDEO", "OFFERWALL"}},
                   {"ShouldTrackNetworkState", {"true"}},
                   {"SetRewardedVideoServerParameters", {"targetServer=eu-7"}},
                   {"SetOfferwallCustomParams", {"targetServer=eu-7"}}};
  EXPECT_EQ(v.ads.Calls(), once);
  EXPECT_TRUE(v.ads.KeyMatches("0A1B2C3D"));
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoVideo", "loadContent").size(), 2u);
  EXPECT_EQ(Platform::Sdk::HalvoAdvertising::getVideo().Delegate(), &v.video);
  // Another player: the service hears of it.
  v.video.Init("78");
  EXPECT_EQ(v.ads.CallsOf("SetUserId"), (Calls{{"SetUserId", {"77"}}, {"SetUserId", {"78"}}}));
  // The availability the service reports after its start.
  EXPECT_FALSE(v.video.IsAvailableOfferwall());
  v.ads.SetScript({true, {"tower_reward"}, Platform::Ads::AdShowOutcome::Rewarded, "", 2, true});
  v.ads.ReportAvailability(true);
  meta.Pump(2);
  EXPECT_TRUE(v.video.IsAvailable("chest_step"));
  EXPECT_FALSE(v.video.IsAvailable("tower_reward"));
  EXPECT_TRUE(HasLine(log, "_isAvailable: True, isRewardedVideoAvailable: True, isRewardVideoPlacementCapped: True"));
  v.ads.ReportAvailability(false);
  meta.Pump(2);
  EXPECT_FALSE(v.video.IsAvailable("chest_step"));
  EXPECT_TRUE(HasLine(log, "_isAvailable: False, isRewardedVideoAvailable: True, isRewardVideoPlacementCapped: False"));
  // Pause and resume reach the service; the resume loads the next SDK video.
  v.video.OnPause(true);
  EXPECT_TRUE(v.ads.Paused());
  v.video.OnPause(false);
  EXPECT_FALSE(v.ads.Paused());
  EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoVideo", "loadContent").size(), 4u);
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("0A1B2C3D"), std::string::npos) << line;
}

// Placements resolve ignoring case; the offerwall is no placement of a video.
TEST(RewardedVideo, PlacementKeys) {
  const struct {
    const char* key;
    bool found;
    int32_t id;
  } cases[] = {{"chest_step", true, 0},  {"ADS_QUEST", true, 8},       {"Collect_Pack_Reward", true, 5},
               {"OfferWall", false, -1}, {"", false, -1},              {"chest_step ", false, -1},
               {"craft_speedup", true, 7}, {"reroll_craft_drop", true, 6}};
  for (const auto& c : cases) {
    int32_t id = 42;
    EXPECT_EQ(RewardedVideoKeys::TryResolveId(c.key, id), c.found) << c.key;
    EXPECT_EQ(id, c.id) << c.key;
  }
  EXPECT_STREQ(RewardedVideoKeys::KeyOf(4), "async_pvp_arena_reward");
  EXPECT_STREQ(RewardedVideoKeys::KeyOf(9), "");
  EXPECT_STREQ(RewardedVideoKeys::KeyOf(-1), "");
}

// A video through the fake ad service: opened, watched, rewarded by the
// server (its items shown), the success action run once; a later reward
// event naming its placement is claimed again with the pending ids, one
// without a placement finds nothing pending.
TEST_F(StoreWalk, WatchAVideoThroughTheAdServiceAndTheServerRewards) {
  Videos v;
  server.ScriptAnswer<Shared::Meta::Common::FinishedWatchingRewardedVideoRequest::Response>(
      "RewardedVideo.FinishedWatching", [] {
        auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
        drop->Items.push_back(Shared::ArvMeta::ItemIdWithCount(ItemID(113), 300));
        drop->Items.push_back(Shared::ArvMeta::ItemIdWithCount(ItemID(157), 40));
        return Shared::Meta::Common::FinishedWatchingRewardedVideoRequest::Response::CreateAsItems(std::move(drop));
      });
  v.video.Init("77");
  ASSERT_TRUE(Pump([&] { return v.ads.Pending() == 0; }));
  ASSERT_TRUE(v.video.IsAvailable("chest_step"));
  int done = 0;
  v.video.ShowRewardVideo(0, ItemID(281), Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, std::string(), [&] { ++done; });
  EXPECT_EQ(v.ads.CallsOf("ShowRewardedVideo"), (Calls{{"ShowRewardedVideo", {"chest_step"}}}));
  EXPECT_EQ(v.video.PendingPlacement(), "chest_step");
  ASSERT_TRUE(Pump([&] { return CountOf("RewardedVideo.FinishedWatching") == 1; }));
  const auto asked = [&] {
    std::vector<std::vector<uint8_t>> of;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == "RewardedVideo.FinishedWatching") of.push_back(bytes);
    }
    return of;
  };
  Shared::Meta::Common::FinishedWatchingRewardedVideoRequest step(0, ItemID(281),
                                                                 Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, "");
  EXPECT_EQ(asked().at(0), server.WriteAsRequests(step));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(v.video.PendingPlacement(), "");
  ASSERT_TRUE(Pump([&] { return Open(WindowList::RewardsWindow); }));
  ASSERT_TRUE(Pump([&] { return !Open(WindowList::WaitingSpinnerWindow) && v.ads.Pending() == 0; }));
  ui.Manager().Close(WindowList::RewardsWindow, false);
  ui.Run(0.5f);

  // Without placement information nothing is pending any more.
  v.ads.ReportReward(std::nullopt);
  meta.Pump(5);
  EXPECT_EQ(CountOf("RewardedVideo.FinishedWatching"), 1u);
  // With its own placement it is claimed again, with the same ids.
  v.ads.ReportReward(std::string("chest_step"));
  ASSERT_TRUE(Pump([&] { return CountOf("RewardedVideo.FinishedWatching") == 2; }));
  EXPECT_EQ(asked().at(1), server.WriteAsRequests(step));
  EXPECT_EQ(done, 1);
  ASSERT_TRUE(Pump([&] { return !Open(WindowList::WaitingSpinnerWindow); }));
}

// How a video ends, by source: the SDK's ready video goes first (the ad
// service is not asked); watched to the end it claims the pending
// placement, skipped it claims nothing; the ad service's failure shows the
// video error and grants nothing; a video closed early grants nothing.
TEST_F(StoreWalk, TheSdkVideoFirstThenTheAdService) {
  const struct {
    const char* what;
    int32_t sdkVideos;
    bool skipped;
    Platform::Ads::AdShowOutcome outcome;
    bool serviceAsked;
    size_t claims;
    bool errorAlert;
  } cases[] = {
      {"the SDK's video watched", 1, false, Platform::Ads::AdShowOutcome::Rewarded, false, 1, false},
      {"the SDK's video skipped", 1, true, Platform::Ads::AdShowOutcome::Rewarded, false, 0, false},
      {"the ad service's video", 0, false, Platform::Ads::AdShowOutcome::Rewarded, true, 1, false},
      {"no placement in the event", 0, false, Platform::Ads::AdShowOutcome::RewardedWithoutPlacement, true, 1, false},
      {"closed early", 0, false, Platform::Ads::AdShowOutcome::Closed, true, 0, false},
      {"the show fails", 0, false, Platform::Ads::AdShowOutcome::Failed, true, 0, true},
  };
  size_t claimed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Videos v;
    Platform::Sdk::HalvoSdkScript sdk;
    sdk.Videos = c.sdkVideos;
    sdk.VideoSkipped = c.skipped;
    Platform::Sdk::HalvoSdk::SetScript(sdk);
    v.ads.SetScript({true, {}, c.outcome, "no fill", 2, false});
    v.video.Init("77");
    ASSERT_TRUE(Pump([&] { return v.ads.Pending() == 0; }));
    int done = 0;
    v.video.ShowRewardVideo(8, ItemID(55), Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, std::string("q-1"),
                            [&] { ++done; });
    EXPECT_EQ(v.ads.CallsOf("ShowRewardedVideo").size(), c.serviceAsked ? 1u : 0u);
    EXPECT_EQ(Platform::Sdk::HalvoSdk::CallsOf("HalvoVideo", "showContent").size(), c.serviceAsked ? 0u : 1u);
    // Ten frames see every outcome through.
    for (int i = 0; i < 10; ++i) {
      meta.Pump(1);
      ui.Frame();
    }
    claimed += c.claims;
    ASSERT_TRUE(Pump([&] { return CountOf("RewardedVideo.FinishedWatching") == claimed; }));
    meta.Pump(5);
    EXPECT_EQ(CountOf("RewardedVideo.FinishedWatching"), claimed);
    EXPECT_EQ(done, int(c.claims));
    EXPECT_EQ(v.video.PendingPlacement(), c.claims == 1 ? "" : "ads_quest");
    EXPECT_EQ(Open(WindowList::AlertWindow), c.errorAlert);
    if (c.errorAlert) ui.Manager().Close(WindowList::AlertWindow, false);
    ASSERT_TRUE(Pump([&] { return !Open(WindowList::WaitingSpinnerWindow); }));
    ui.Run(0.5f);
  }
  Shared::Meta::Common::FinishedWatchingRewardedVideoRequest forQuest(
      8, ItemID(55), Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, "q-1");
  const std::vector<uint8_t> quest = server.WriteAsRequests(forQuest);
  for (const auto& [name, bytes] : server.Requests()) {
    if (name == "RewardedVideo.FinishedWatching") {
      EXPECT_EQ(bytes, quest);
    }
  }
}

// A reward reported while the client reloads (no window manager) waits and
// is claimed once when the connection is up again, and only once.
TEST(RewardedVideo, ARewardDuringAReloadIsClaimedOnceLater) {
  Testing::LogCapture log;
  MetaRig meta;
  ASSERT_TRUE(meta.LoadSample());
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  Videos v;
  v.video.Init("77");
  v.video.ShowRewardVideo(8, ItemID(60), Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, std::string("q-9"), {});
  // The service reports the reward while nothing is up.
  ASSERT_TRUE(meta.PumpUntil([&] { return v.ads.Pending() == 0; }));
  EXPECT_EQ(v.video.Claims(), 0);
  EXPECT_EQ(v.video.PendingPlacement(), "ads_quest");
  auto count = [&] { return server.RequestCount("RewardedVideo.FinishedWatching"); };
  {
    UiRig ui;
    ASSERT_TRUE(MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(),
                                      [&](MetaProtocol::State s) { meta.Data().OnMetaStateChanged(int32_t(s)); }));
    ASSERT_TRUE(meta.PumpUntil([] { return MetaProtocol::IsConnected(); }));
    ASSERT_TRUE(server.WaitConnected(0));
    EXPECT_EQ(v.video.Claims(), 1) << "claimed as the connection came up";
    ASSERT_TRUE(meta.PumpUntil([&] {
      ui.Frame();
      return count() == 1;
    }));
    v.video.OnMetaActive();
    meta.Pump(5);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(v.video.Claims(), 1);
    Shared::Meta::Common::FinishedWatchingRewardedVideoRequest held(
        8, ItemID(60), Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, "q-9");
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == "RewardedVideo.FinishedWatching") {
        EXPECT_EQ(bytes, server.WriteAsRequests(held));
      }
    }
  }
}

// The where-to-find popup lists the usable entries of its shelf in shelf
// order; a shelf the store lacks closes it at once.
TEST_F(StoreWalk, TheWhereToFindPopupListsItsShelf) {
  Yal::WhereToFindItemOnShelf entry;
  entry.Title = "store/warden";
  entry.Shelf = 3;
  Client::Hooks::WindowStack().ShowWhereToFindEntry(WindowList::BankPopup, entry, true);
  ui.Run(0.5f);
  auto* popup = ui.Manager().SearchWindow<BankPopup>(WindowList::BankPopup);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->Elements().size(), 2u);
  EXPECT_EQ(popup->Elements()[0].shelfItemDescription->Name, "store/soft");
  EXPECT_EQ(popup->Elements()[1].shelfItemDescription->Name, "store/dust");
  EXPECT_EQ(ui.Text("BankPopup/panel/title"), "Warden");
  ui.Manager().Close(WindowList::BankPopup, false);
  ui.Run(0.5f);

  entry.Shelf = 42;
  Client::Hooks::WindowStack().ShowWhereToFindEntry(WindowList::BankPopup, entry, true);
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::BankPopup));
}

namespace {
// A video box of our own: three steps, the first with four rewards, the
// second with two, the third with none.
std::unique_ptr<Yal::SteppedContainerItemDescription> VideoBox() {
  auto box = std::make_unique<Yal::SteppedContainerItemDescription>();
  box->Id = 281;
  box->SetIcon("Icons/Items/Boxes/video");
  const std::vector<std::vector<std::pair<int16_t, int32_t>>> steps = {
      {{13, 100}, {57, 5}, {51, 2}, {13, 7}}, {{57, 20}, {13, 300}}, {}};
  for (const auto& drops : steps) {
    auto step = std::make_unique<Yal::SteppedContainerItemDescription::StepDescription>();
    step->DropItems = std::make_unique<Yal::DropItems>();
    for (auto [d, c] : drops) step->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(d, c));
    box->Steps.push_back(std::move(step));
  }
  return box;
}
}  // namespace

// The video box panel by the box's state: which button shows, the timer,
// the steps made and the rewards of the current step (the first again once
// every step is made).
TEST_F(StoreWalk, TheVideoBoxPanelByItsState) {
  const std::unique_ptr<Yal::SteppedContainerItemDescription> description = VideoBox();
  auto* w = ui.Manager().Open<BoxRewardedVideoWindow>(WindowList::BoxRewardedVideo);
  ASSERT_NE(w, nullptr);
  ui.Frame();
  BoxRewardedVideoLayout& layout = *w->boxRewardedVideoLayout;
  const std::string path = "BoxRewardedVideoWindow/layout/";
  const struct {
    const char* what;
    int32_t step;
    std::optional<int32_t> next;
    bool ready;
    bool collect, collectEnabled, video, timer, countdown;
    const char* progress;
    float bar;
    std::vector<std::string> counts;
  } cases[] = {
      {"ready to step", 1, std::nullopt, false, false, true, true, false, false, "1/3", 1.0f / 3.0f, {"20", "300"}},
      {"a step timer runs", 2, 2000000000, false, true, false, false, true, true, "2/3", 2.0f / 3.0f, {}},
      {"ready to open", 3, std::nullopt, true, true, true, false, false, false, "3/3", 1.0f, {"100", "5", "2"}},
      {"the first step", 0, std::nullopt, false, false, true, true, false, false, "0/3", 0.0f, {"100", "5", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SteppedContainerClientItem box(ItemID(281), int16_t(281), c.step, c.next, c.ready);
    box.steppedContainerItemDescription = description.get();
    layout.Init(box);
    ui.Frame();
    EXPECT_EQ(ui.Visible(path + "collect"), c.collect);
    if (c.collect) {
      EXPECT_EQ(layout.collectButton->Enable(), c.collectEnabled);
      EXPECT_EQ(ui.Visible(path + "collect/indicator"), c.ready);
    }
    EXPECT_EQ(ui.Visible(path + "video"), c.video);
    if (!c.video) {
      EXPECT_EQ(ui.Visible(path + "timer"), c.timer);
    }
    EXPECT_EQ(layout.IsCountingDown(), c.countdown);
    EXPECT_EQ(layout.NextRewardedVideoTime(), c.next.value_or(0));
    EXPECT_EQ(ui.Text(path + "progress/label"), c.progress);
    EXPECT_FLOAT_EQ(layout.progressBarWidget->Progress(), c.bar);
    // Step 2 has no rewards: all cells hidden.
    for (size_t i = 0; i < 3; ++i) {
      const std::string cell = path + "rewards/reward" + std::to_string(i);
      const bool shown = i < c.counts.size();
      EXPECT_EQ(ui.Visible(cell), shown) << i;
      if (shown) {
        EXPECT_EQ(ui.Text(cell + "/count"), c.counts[i]) << i;
      }
    }
  }
}

// The panel's buttons: the video for the box's step, the disabled collect
// says it is not ready, the ready box is opened.
TEST_F(StoreWalk, TheVideoBoxPanelWatchesAndCollects) {
  Videos v;
  v.video.Init("77");
  const std::unique_ptr<Yal::SteppedContainerItemDescription> description = VideoBox();
  auto* w = ui.Manager().Open<BoxRewardedVideoWindow>(WindowList::BoxRewardedVideo);
  ASSERT_NE(w, nullptr);
  ui.Frame();
  BoxRewardedVideoLayout& layout = *w->boxRewardedVideoLayout;
  const std::string path = "BoxRewardedVideoWindow/layout/";
  SteppedContainerClientItem box(ItemID(281), int16_t(281), 1, std::nullopt, false);
  box.steppedContainerItemDescription = description.get();
  layout.Init(box);
  ui.Frame();
  ASSERT_TRUE(ui.Tap(path + "video"));
  EXPECT_EQ(v.ads.CallsOf("ShowRewardedVideo"), (Calls{{"ShowRewardedVideo", {"chest_step"}}}));
  ASSERT_TRUE(Pump([&] { return CountOf("RewardedVideo.FinishedWatching") == 1; }));
  Shared::Meta::Common::FinishedWatchingRewardedVideoRequest step(0, ItemID(281),
                                                                 Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, "");
  for (const auto& [name, bytes] : server.Requests()) {
    if (name == "RewardedVideo.FinishedWatching") {
      EXPECT_EQ(bytes, server.WriteAsRequests(step));
    }
  }
  ASSERT_TRUE(Pump([&] { return !Open(WindowList::WaitingSpinnerWindow); }));

  SteppedContainerClientItem waiting(ItemID(281), int16_t(281), 2, 2000000000, false);
  waiting.steppedContainerItemDescription = description.get();
  layout.Init(waiting);
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Tap(path + "collect"));
  ui.Frame();
  EXPECT_EQ(ui.Text("InfoPanelWindow/hint"), "Not ready");
  EXPECT_EQ(CountOf("SteppedContainerOpen"), 0u);

  SteppedContainerClientItem ready(ItemID(281), int16_t(281), 3, std::nullopt, true);
  ready.steppedContainerItemDescription = description.get();
  layout.Init(ready);
  ui.Run(0.5f);
  ASSERT_TRUE(ui.Tap(path + "collect"));
  ASSERT_TRUE(Pump([&] { return CountOf("SteppedContainerOpen") == 1; }));
}

// The video box's window from its entry in the boxes list: the box's panel,
// the equipment pack 3 may give (an id that is no equipment left out with
// an error line) and the box's description; a pushed step shows at once.
TEST_F(StoreWalk, TheVideoBoxWindowFromTheBoxesList) {
  Building(PackState::Idle);
  mStage.ContainerPacks.push_back(std::make_unique<Yal::ContainersPackDescription>(
      0, std::nullopt, std::nullopt, std::nullopt, std::vector<int16_t>{}));
  mStage.ContainerPacks.back()->mFakeDropItems = {301, 9999, 302};
  mStage.ContainerPacks.back()->Id = 3;
  mStage.ContainerPacks.back()->_name = "pack/video";
  Put(meta, std::make_unique<SteppedContainerClientItem>(ItemID(281), int16_t(281), 1, std::nullopt, false));
  ui.Manager().Open(WindowList::Boxes);
  ui.Run(0.5f);
  auto* boxes = ui.Manager().SearchWindow<BoxesWindow>(WindowList::Boxes);
  ASSERT_NE(boxes, nullptr);
  BoxScrollItem* entry = boxes->GetScrollItem(3);
  ASSERT_NE(entry, nullptr);
  const std::string entryPath = "BoxesWindow/list/content/" + entry->RectTransform().name();
  EXPECT_TRUE(ui.Visible(entryPath + "/video"));
  EXPECT_FALSE(ui.Visible(entryPath + "/box"));
  EXPECT_EQ(ui.Text(entryPath + "/video/layout/progress/label"), "1/3");
  EXPECT_TRUE(ui.Visible(entryPath + "/video/layout/video"));

  // The third entry starts below the list's view: a tap there reaches
  // nothing until the list is dragged up to show it.
  EXPECT_FALSE(ui.Tap(entryPath + "/info"));
  ui.Drag("BoxesWindow/list", Vec2{0.0f, -700.0f});
  ui.Run(1.0f);
  entry = boxes->GetScrollItem(3);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(ui.Tap("BoxesWindow/list/content/" + entry->RectTransform().name() + "/info"));
  ui.Run(0.5f);
  ASSERT_TRUE(Open(WindowList::BoxRewardedVideo));
  auto* w = ui.Manager().SearchWindow<BoxRewardedVideoWindow>(WindowList::BoxRewardedVideo);
  ASSERT_NE(w, nullptr);
  std::vector<int16_t> ids;
  for (const auto* d : w->Items()) ids.push_back(d->Id);
  EXPECT_EQ(ids, (std::vector<int16_t>{301, 302}));
  EXPECT_TRUE(HasLine(log, "Box pack 3: fake drop 9999 is no equipment"));
  // Two items and a spare row: two whole rows of three cells.
  EXPECT_EQ(w->scroll->GetCount(), 6);
  // Equipment cells: the items' icons without a level, then the empty look.
  const std::string grid = "BoxRewardedVideoWindow/grid/content/";
  const std::vector<WeaponScrollItem*>& cells = w->scroll->Cells();
  ASSERT_EQ(cells.size(), 6u);
  const char* const sprites[] = {"Icons/Items/Gear/iron_boots", "Icons/Items/Gear/feather_hat"};
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string at = grid + cells[i]->RectTransform().name();
    const bool item = i < 2;
    EXPECT_EQ(ui.Visible(at + "/body"), item);
    EXPECT_EQ(ui.Visible(at + "/empty"), !item);
    EXPECT_FALSE(ui.Visible(at + "/level"));
    EXPECT_FALSE(ui.Visible(at + "/indicator"));
    EXPECT_EQ(cells[i]->ItemDescription() != nullptr ? cells[i]->ItemDescription()->Id : int16_t(0),
              item ? ids[i] : int16_t(0));
    if (item) {
      EXPECT_EQ(cells[i]->weaponImage->sprite, sprites[i]);
    }
  }
  // A tapped item shows its tooltip; an empty cell, also one that showed an
  // item before, and a selected one show none.
  ASSERT_TRUE(ui.Tap(grid + cells[1]->RectTransform().name()));
  ui.Run(0.3f);
  EXPECT_TRUE(Open(WindowList::Tooltip));
  ui.Manager().Close(WindowList::Tooltip, true);
  ui.Run(0.3f);
  ASSERT_FALSE(Open(WindowList::Tooltip));
  cells[1]->InitEmpty();
  cells[0]->SetSelected(true);
  for (size_t i : {size_t(0), size_t(1), size_t(4)}) {
    ui.Tap(grid + cells[i]->RectTransform().name());
    ui.Run(0.3f);
    EXPECT_FALSE(Open(WindowList::Tooltip)) << "cell " << i;
  }
  cells[0]->SetSelected(false);
  EXPECT_TRUE(ui.Visible("BoxRewardedVideoWindow/info"));
  EXPECT_EQ(ui.Text("BoxRewardedVideoWindow/layout/progress/label"), "1/3");

  // A watched video moved the box on: its step timer runs.
  Entries e;
  e.push_back(ItemUpdateContainer::Update(
      std::make_unique<SteppedContainerClientItem>(ItemID(281), int16_t(281), 2, 2000000000, false)));
  ASSERT_TRUE(server.PushItems(0, std::move(e), 1));
  ASSERT_TRUE(Pump([&] { return ui.Text("BoxRewardedVideoWindow/layout/progress/label") == "2/3"; }));
  EXPECT_TRUE(w->boxRewardedVideoLayout->IsCountingDown());
  EXPECT_FALSE(ui.Visible("BoxRewardedVideoWindow/layout/video"));
  EXPECT_EQ(w->Container()->Step, 2);

  // The box is taken away: its window closes and the list's entry, shown
  // again, lets go of it.
  Entries gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(281)));
  ASSERT_TRUE(server.PushItems(0, std::move(gone), 1));
  ASSERT_TRUE(Pump([&] { return !Open(WindowList::BoxRewardedVideo); }));
  EXPECT_EQ(meta.Inventory().RewardedVideoSteppedContainerItem, nullptr);
  ui.Run(0.5f);
  BoxScrollItem* after = boxes->GetScrollItem(3);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->boxRewardedVideoLayout->Container(), nullptr);
}

// The lobby's entry initialises the videos for its player through the
// store screens.
TEST_F(StoreWalk, TheLobbyEntryInitialisesTheVideos) {
  Videos v;
  auto& initAds = Client::CoreLoop::TheStartUpServices().InitAds;
  ASSERT_TRUE(bool(initAds));
  initAds("4242");
  EXPECT_EQ(v.ads.UserId(), "4242");
  EXPECT_EQ(Platform::Sdk::HalvoAdvertising::getVideo().Delegate(), &v.video);
  // One installed over it stays when the store screens go.
  bool theirs = false;
  initAds = [&theirs](const std::string&) { theirs = true; };
  StoreScreens::Uninstall();
  ASSERT_TRUE(bool(initAds));
  initAds("1");
  EXPECT_TRUE(theirs);
  EXPECT_EQ(v.ads.UserId(), "4242");
  // None installed: the store screens' comes back and goes with them.
  initAds = nullptr;
  StoreScreens::Install();
  ASSERT_TRUE(bool(initAds));
  StoreScreens::Uninstall();
  EXPECT_FALSE(bool(initAds));
  StoreScreens::Install();
}

// The application's pause and resume reach the ad service through the
// hook the store screens install, in order; only the resume loads the next
// video of the publisher SDK. Without the store screens nothing reaches it.
TEST_F(StoreWalk, TheApplicationsPauseAndResumeReachTheAdService) {
  Videos v;
  Platform::Sdk::HalvoSdkScript script;
  script.Videos = 1;
  Platform::Sdk::HalvoSdk::SetScript(script);
  Platform::Sdk::HalvoVideo& sdkVideo = Platform::Sdk::HalvoAdvertising::getVideo();
  Client::Hooks::AdsOnPause(true);
  EXPECT_TRUE(v.ads.Paused());
  EXPECT_FALSE(sdkVideo.canShowContent());
  Client::Hooks::AdsOnPause(false);
  EXPECT_FALSE(v.ads.Paused());
  EXPECT_TRUE(sdkVideo.canShowContent());
  EXPECT_EQ(v.ads.CallsOf("OnApplicationPause"),
            (Calls{{"OnApplicationPause", {"true"}}, {"OnApplicationPause", {"false"}}}));
  StoreScreens::Uninstall();
  v.ads.ClearCalls();
  Client::Hooks::AdsOnPause(true);
  EXPECT_TRUE(v.ads.CallsOf("OnApplicationPause").empty());
  StoreScreens::Install();
  Client::Hooks::AdsOnPause(false);
  EXPECT_EQ(v.ads.CallsOf("OnApplicationPause"), (Calls{{"OnApplicationPause", {"false"}}}));
}

// The bank keeps its entries' texts while it is open (a tab switched away
// and back shows the same) and reads them again when it opens anew, so a
// language chosen in between shows.
TEST_F(StoreWalk, TheBankReadsItsTextsAgainEachTimeItOpens) {
  auto titleOf = [&](const char* name) -> std::string {
    auto* bank = ui.Manager().SearchWindow<BankWindow>(WindowList::BankWindow);
    if (bank == nullptr) return "no bank";
    for (const auto* e : bank->ShelfItems()) {
      if (e->Name != name) continue;
      BankItem* cell = bank->FindItem(*e);
      return cell != nullptr ? ui.Text("BankWindow/list/content/" + cell->RectTransform().name() + "/title") : "no cell";
    }
    return "no entry";
  };
  Client::Hooks::StoreWindows().OpenBank(1);
  ui.Run(0.5f);
  EXPECT_EQ(titleOf("store/warden"), "Warden");
  auto* bank = ui.Manager().SearchWindow<BankWindow>(WindowList::BankWindow);
  ASSERT_NE(bank, nullptr);
  bank->ForceSelectTab(2);
  bank->ForceSelectTab(1);
  EXPECT_EQ(titleOf("store/warden"), "Warden");
  ui.Manager().Close(WindowList::BankWindow, false);
  ui.Run(1.0f);
  ASSERT_FALSE(Open(WindowList::BankWindow));

  Client::Hooks::SetLocalizer([](std::string_view term) -> std::string {
    if (term == "store/warden") return "Hüter";
    if (term == "store/empty") return "Nichts";
    return std::string(term);
  });
  Client::Hooks::StoreWindows().OpenBank(1);
  ui.Run(0.5f);
  EXPECT_EQ(titleOf("store/warden"), "Hüter");
  EXPECT_EQ(titleOf("store/empty"), "Nichts");
}

// The funnel of a video through the ad service by how it ends; the SDK's
// video reports only its reward.
TEST_F(StoreWalk, TheVideoFunnelByOutcome) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* what;
    int32_t sdkVideos;
    Platform::Ads::AdShowOutcome outcome;
    Lines funnel;
  } cases[] = {
      {"rewarded",
       0,
       Platform::Ads::AdShowOutcome::Rewarded,
       {"tower_reward start success ", "tower_reward ad_opened success ", "tower_reward reward success ",
        " ad_closed success "}},
      {"closed early",
       0,
       Platform::Ads::AdShowOutcome::Closed,
       {"tower_reward start success ", "tower_reward ad_opened success ", "tower_reward ad_closed success "}},
      {"failed",
       0,
       Platform::Ads::AdShowOutcome::Failed,
       {"tower_reward start success ", "tower_reward ad_failed error no fill"}},
      {"the SDK's video", 1, Platform::Ads::AdShowOutcome::Rewarded, {"tower_reward reward success "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Videos v;
    Platform::Sdk::HalvoSdkScript sdk;
    sdk.Videos = c.sdkVideos;
    Platform::Sdk::HalvoSdk::SetScript(sdk);
    v.ads.SetScript({true, {}, c.outcome, "no fill", 2, false});
    v.video.Init("77");
    ASSERT_TRUE(Pump([&] { return v.ads.Pending() == 0; }));
    Testing::App::StatisticRecorder funnel;
    v.video.ShowRewardVideo(1, ItemID(12), Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, std::nullopt, {});
    for (int i = 0; i < 10; ++i) {
      meta.Pump(1);
      ui.Frame();
    }
    EXPECT_EQ(funnel.VideoFunnel, c.funnel);
    if (Open(WindowList::AlertWindow)) ui.Manager().Close(WindowList::AlertWindow, false);
    ASSERT_TRUE(Pump([&] { return !Open(WindowList::WaitingSpinnerWindow); }));
    ui.Run(0.5f);
  }
}
