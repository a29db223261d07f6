// The purchase of a store item for game currency against the meta server
// double: the price check first (multiplied by the count), then one request
// behind the spinner, the answer or failure handed on with the spinner still
// open, or closed by the rule itself when nobody handles it. Over the sample
// content (soft currency 13, dust 57) with a store of our own: item 30 is
// free, item 31 costs 100 soft, item 32 costs 5 dust; there is no exchange
// shelf, so a missing currency is never exchanged: missing soft offers the
// shop, missing dust only says so.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/StorePurchase.h"
#include "meta/database/Prices.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"

namespace {

using ArvMeta::StorePurchase;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using ItemID = Shared::ArvMeta::Items::ItemID;
namespace Yal = Shared::CommonData::Yal;

bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

std::unique_ptr<Yal::StoreItemDescription> StoreItem(int16_t id, std::optional<Yal::ValueItemWithCount> price) {
  auto item = std::make_unique<Yal::StoreItemDescription>();
  item->Id = id;
  item->DropItems = std::make_unique<Yal::DropItems>();
  item->DropItems->Items.push_back(std::make_unique<Yal::DropItem>(int16_t(13), 1));
  if (price.has_value()) {
    item->Price = std::make_unique<Yal::Price>();
    item->Price->Add(price->ItemDescId, price->Count);
  }
  return item;
}

class StorePurchaseRule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.LoadSample());
    auto store = std::make_unique<Yal::StoreDataContainer>();
    store->StoreItems.push_back(StoreItem(30, std::nullopt));
    store->StoreItems.push_back(StoreItem(31, Yal::ValueItemWithCount(13, 100)));
    store->StoreItems.push_back(StoreItem(32, Yal::ValueItemWithCount(57, 5)));
    ASSERT_TRUE(rig.UseStore(std::move(store)));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(rig.ConnectTo(server));
  }

  const Yal::StoreItemDescription& Item(int16_t id) {
    const Yal::StoreItemDescription* item = nullptr;
    rig.Data().StoreDescriptions()->StoreItems.TryGetValue(id, item);
    EXPECT_NE(item, nullptr) << id;
    return *item;
  }
  void Coins(int16_t desc, int32_t count) {
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
    batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(200 + desc), desc, count, int16_t(1))));
    rig.Inventory().OnItemsUpdated(batch);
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

  MetaRig rig;
  MetaServerDouble server;
};

// What each handler saw: how often it ran and how many spinners were open
// when it did; the handlers close the spinner as the screens' do.
struct Seen {
  int32_t succeeded = 0;
  int32_t failed = 0;
  int32_t spinnersAtAnswer = -1;
  std::string failure;
};

TEST_F(StorePurchaseRule, ChecksThePriceThenBuysBehindTheSpinnerAndHandsOnTheAnswer) {
  struct Case {
    const char* what;
    int16_t storeItem;
    int32_t count;
    int32_t soft;
    bool serverRefuses;
    bool sent;
    int32_t succeeded, failed;
    const char* screen;  // the first screen the price check opened, if any
  };
  const Case cases[] = {
      {"free item, no price check", 30, 2, 0, false, true, 1, 0, nullptr},
      {"enough soft for three", 31, 3, 300, false, true, 1, 0, nullptr},
      {"soft for two of three", 31, 3, 299, false, false, 0, 0, "dialog 17"},
      {"no dust at all", 32, 1, 300, false, false, 0, 0, "alert <window/not_enough_header>"},
      {"server error", 31, 1, 300, true, true, 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Coins(13, c.soft);
    rig.Screens().Lines.clear();
    if (c.serverRefuses) {
      server.ScriptFailure("PurchaseItemInStore", "NotEnough");
    } else {
      server.ClearScript("PurchaseItemInStore");
    }
    const size_t before = Purchases().size();
    Seen seen;
    StorePurchase::TryPurchase(
        Item(c.storeItem), c.count,
        [&](const Shared::ArvMeta::ItemsDropData&) {
          ++seen.succeeded;
          seen.spinnersAtAnswer = rig.Screens().OpenSpinners;
          rig.Screens().CloseSpinner();
        },
        [&](const NewProtocol::IRequestFail* fail) {
          ++seen.failed;
          seen.spinnersAtAnswer = rig.Screens().OpenSpinners;
          seen.failure = fail != nullptr ? fail->Error() : "none";
          rig.Screens().CloseSpinner();
        });
    if (c.sent) {
      ASSERT_TRUE(rig.PumpUntil([&] { return seen.succeeded + seen.failed > 0; }));
      ASSERT_EQ(Purchases().size(), before + 1);
      EXPECT_EQ(Purchases().back(), Bytes(c.storeItem, c.count));
      EXPECT_EQ(seen.spinnersAtAnswer, 1) << "the handler gets the spinner still open";
    } else {
      rig.Pump(10);
      EXPECT_EQ(Purchases().size(), before);
    }
    EXPECT_EQ(seen.succeeded, c.succeeded);
    EXPECT_EQ(seen.failed, c.failed);
    if (c.failed > 0) {
      EXPECT_EQ(seen.failure, "NotEnough");
    }
    EXPECT_EQ(rig.Screens().OpenSpinners, 0);
    if (c.screen != nullptr) {
      ASSERT_FALSE(rig.Screens().Lines.empty());
      EXPECT_EQ(rig.Screens().Lines[0].rfind(c.screen, 0), 0u) << rig.Screens().Lines[0];
    }
  }
}

TEST_F(StorePurchaseRule, WithoutHandlersOrWithoutAPlayerTheSpinnerStillCloses) {
  // No handlers: the rule closes the spinner on the answer and on a failure.
  for (bool refuses : {false, true}) {
    SCOPED_TRACE(refuses ? "refused" : "answered");
    if (refuses) {
      server.ScriptFailure("PurchaseItemInStore", "NotEnough");
    }
    const size_t before = Purchases().size();
    StorePurchase::ForcePurchase(30, 1, nullptr, nullptr);
    EXPECT_EQ(rig.Screens().OpenSpinners, 1);
    ASSERT_TRUE(rig.PumpUntil([&] { return Purchases().size() == before + 1 && rig.Screens().OpenSpinners == 0; }));
  }

  // No inventory: nothing is sent, one error line, and the error handler
  // gets no failure with the spinner open (or the rule closes it).
  Testing::LogCapture log;
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::SetCurrent(nullptr);
  const size_t before = Purchases().size();
  Seen seen;
  StorePurchase::TryPurchase(
      Item(30), 1, [&](const Shared::ArvMeta::ItemsDropData&) { ++seen.succeeded; },
      [&](const NewProtocol::IRequestFail* fail) {
        ++seen.failed;
        seen.spinnersAtAnswer = rig.Screens().OpenSpinners;
        seen.failure = fail != nullptr ? fail->Error() : "none";
        rig.Screens().CloseSpinner();
      });
  StorePurchase::ForcePurchase(30, 1, nullptr, nullptr);
  Client::CoreLoop::CoreLoopData::SetCurrent(data);
  rig.Pump(10);
  EXPECT_EQ(Purchases().size(), before);
  EXPECT_EQ(seen.succeeded, 0);
  EXPECT_EQ(seen.failed, 1);
  EXPECT_EQ(seen.failure, "none");
  EXPECT_EQ(seen.spinnersAtAnswer, 1);
  EXPECT_EQ(rig.Screens().OpenSpinners, 0);
  EXPECT_TRUE(HasLine(log, "StorePurchase: no inventory for store item 30"));
}

}  // namespace
