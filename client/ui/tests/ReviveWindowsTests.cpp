// The revive popups without a price to pay: offline they wait and can be
// declined; without a HUD module or a matching event they decline; the
// co-operative one reports the loss with every decline.

#include <gtest/gtest.h>

#include "client/ui/battle/IngameReviveWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/network/MetaProtocol.h"
#include "client/ui/tests/BattleWindowsTestHost.h"
#include "meta/models/CoopModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "testing/app/MetaServerDouble.h"

namespace revive_windows_test {

using namespace Client::UI;
using namespace Client::Battle::View;
using BattleWindowsTest::Answer;
using BattleWindowsTest::FakeHud;
using Testing::Ui::UiRig;

const std::vector<std::pair<std::string, std::string>> TERMS = {
    {"window/sync_pve_revive", "Revive"}, {"window/halloween_revive", "Revive!"},
    {"window/alert_no_event_found_text", "No event"}, {"button/ok", "OK"}};

class ReviveTest : public ::testing::Test {
 protected:
  ReviveTest() : rig(BattleWindowsTest::RigOptions(TERMS)) {}
  Testing::App::MetaRig meta;
  FakeHud hud;
  UiRig rig;
};

TEST_F(ReviveTest, TheCoopPopupExplainsAMissingEventAndDeclinesWhenTheAlertCloses) {
  auto* w = rig.Manager().Open<IngameSyncPvePopupWindow>(WindowList::IngameSyncPvePopupWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->confirm->captionLabel->text, "Revive");
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameSyncPvePopupWindow));
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_EQ(rig.Text("AlertWindow/panel/label"), "No event");
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::IngameSyncPvePopupWindow));
  EXPECT_TRUE(hud.handler.answers.empty());
  rig.Run(0.5f);
  ASSERT_TRUE(rig.Tap("AlertWindow/panel/submit"));
  rig.Run(0.5f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameSyncPvePopupWindow));
  EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameSyncPvePopupWindow, false, 0}}));
  EXPECT_EQ(hud.coopLosses, 1);
  EXPECT_EQ(hud.respawns, 0);
}

TEST_F(ReviveTest, TheSeasonalPopupDeclinesAtOnceWithoutItsEvent) {
  auto* w = rig.Manager().Open<IngameHalloweenPopupWindow>(WindowList::IngameHalloweenPopupWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->confirm->captionLabel->text, "Revive!");
  w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameHalloweenPopupWindow));
  rig.Run(0.5f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameHalloweenPopupWindow));
  EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameHalloweenPopupWindow, false, 0}}));
  EXPECT_EQ(hud.coopLosses, 0);
}

// Offline with a price: the popup waits without showing it; a confirm does
// nothing it cannot pay for, the decline answers once.
TEST_F(ReviveTest, OfflineThePopupWaitsAndTheDeclineAnswersOnce) {
  auto* w = rig.Manager().Open<IngameHalloweenPopupWindow>(WindowList::IngameHalloweenPopupWindow);
  w->revivePrice = Shared::CommonData::Yal::ValuePrice(Shared::CommonData::Yal::ValueItemWithCount{6, 3});
  // Straight to the base: a price is known, but the meta connection is down.
  w->IngameReviveWindow::Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameHalloweenPopupWindow));
  rig.Run(0.5f);
  EXPECT_TRUE(rig.Manager().IsOpened(WindowList::IngameHalloweenPopupWindow));
  EXPECT_EQ(w->priceWidget.priceLabel->text, "");
  rig.Run(0.2f);
  ASSERT_TRUE(rig.Tap("IngameHalloweenPopupWindow/panel/cancel"));
  rig.Run(0.5f);
  rig.Manager().CloseAll(true);
  EXPECT_EQ(hud.handler.answers, (std::vector<Answer>{{WindowList::IngameHalloweenPopupWindow, false, 0}}));
  // Released: the price and the terms are gone for the next popup.
  EXPECT_FALSE(w->revivePrice.has_value());
  EXPECT_TRUE(w->notEnoughText.empty());
}

TEST_F(ReviveTest, WithoutAHudModuleThePopupDeclines) {
  auto* w = rig.Manager().Open<IngameSyncPvePopupWindow>(WindowList::IngameSyncPvePopupWindow);
  w->IngameReviveWindow::Initialize(nullptr, BattleWindowsTest::Request(WindowList::IngameSyncPvePopupWindow));
  rig.Run(0.5f);
  EXPECT_FALSE(rig.Manager().IsOpened(WindowList::IngameSyncPvePopupWindow));
  // No module: no one to answer and no loss to report.
  EXPECT_TRUE(hud.handler.answers.empty());
  EXPECT_EQ(hud.coopLosses, 0);
}

}  // namespace revive_windows_test

namespace revive_windows_test {

// Against the meta-server double: a player who owns the revive price sees
// it on the button and no purchase offer; the confirm sends the revive
// request, and the server's answer revives and respawns.
TEST(ReviveOverTheMetaDouble, APlayerWhoCanPayRevivesDirectlyAndTheAnswerDecides) {
  using Response = Shared::Meta::Common::ReviveHeroRequest::Response;
  for (Response::Result result : {Response::Result::Success}) {
    const bool success = result == Response::Result::Success;
    SCOPED_TRACE(success);
    Testing::App::MetaRig meta;
    ASSERT_TRUE(meta.UseDatabase(MetaTesting::KindsContainer()));
    Testing::App::MetaServerDouble server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(meta.ConnectTo(server));
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> items;
    using Shared::ArvMeta::Items::ItemID;
    items.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Add(
        std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(70), 6, 25, 50)));
    auto price = std::make_unique<Shared::CommonData::Yal::Price>();
    price->Add(6, 10);
    items.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Add(std::make_unique<Shared::Meta::Common::CoopGameEventClientItem>(
        ItemID(71), 34, true, 0, std::nullopt, std::vector<int16_t>{}, false, std::move(price),
        std::vector<Shared::Meta::Common::CoopGameEventClientItem::Map>{})));
    ASSERT_TRUE(server.PushItems(0, std::move(items), 1));
    ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().GameEvents.Count() == 1; }));
    meta.Inventory().ItemsService().Missions()->StartCoopMission(ItemID(71));
    server.ScriptAnswer<Response>("GameEvents.ReviveHero", [result] {
      auto reply = std::make_unique<Response>();
      reply->ResultCode = result;
      return reply;
    });

    FakeHud hud;
    UiRig rig(BattleWindowsTest::RigOptions(TERMS));
    auto* w = rig.Manager().Open<IngameSyncPvePopupWindow>(WindowList::IngameSyncPvePopupWindow);
    ASSERT_NE(w, nullptr);
    w->Initialize(&hud, BattleWindowsTest::Request(WindowList::IngameSyncPvePopupWindow));
    ASSERT_TRUE(w->revivePrice.has_value());
    EXPECT_EQ(w->confirm->priceWidgets[0].priceLabel->text, "10");
    // The owned count of the revive currency.
    EXPECT_EQ(w->priceWidget.priceLabel->text, "25");
    rig.Run(0.2f);
    ASSERT_TRUE(rig.Tap("IngameSyncPvePopupWindow/panel/confirm"));
    EXPECT_FALSE(rig.Manager().IsOpened(WindowList::DialogWithPriceWindow));
    ASSERT_TRUE(meta.PumpUntil([&] { return !rig.Manager().IsOpened(WindowList::IngameSyncPvePopupWindow); }));
    EXPECT_EQ(hud.handler.answers,
              (std::vector<Answer>{{WindowList::IngameSyncPvePopupWindow, false, success ? 1 : 0}}));
    EXPECT_EQ(hud.respawns, success ? 1 : 0);
    EXPECT_EQ(hud.coopLosses, success ? 0 : 1);
    rig.Manager().CloseAll(true);
  }
}

}  // namespace revive_windows_test
