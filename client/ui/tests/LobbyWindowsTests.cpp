// The lobby's main menu, rate-us, language and account selection windows
// over the sample content; the equipment counts and mail of our own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/localization/LocalizationController.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/LobbyWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/mail/MailWindow.h"
#include "client/ui/mail/PlayerMail.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

using namespace Client::UI;
using namespace ArvMeta::Inventory;
using Testing::App::MetaRig;
using Testing::Ui::UiRig;

namespace {

// Gives each test its own sample content and UI. The rig for the content is declared before the
// one for the UI, so it is destroyed after it and the windows go away while the inventory still
// exists.
class Lobby : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on missing content.
  void SetUp() override { ASSERT_TRUE(meta.LoadSample()); }
  // Sends one item as a batch through OnItemsUpdated, the way updates reach the inventory, so an
  // open menu reacts to it as well.
  template <class T>
  void Put(std::unique_ptr<T> item) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Update(std::move(item)));
    meta.Inventory().OnItemsUpdated(batch);
  }
  // Adds weapons with the consecutive ids first to first + count - 1. With the default owner they
  // are loose; any other id marks them as worn by that hero. A count of 0 sends an empty batch.
  void Weapons(int32_t first, int32_t count, ItemID on = ItemID::Invalid) {
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    for (int32_t i = 0; i < count; ++i) {
      batch.push_back(ItemUpdateContainer::Update(
          std::make_unique<WeaponItem>(ItemID(first + i), int16_t(201), int16_t(1), int16_t(1), on, std::nullopt, 0)));
    }
    meta.Inventory().OnItemsUpdated(batch);
  }
  // Opens the menu and gives it 0.3 seconds to appear. The result is null when the window is not
  // found, so callers assert it before use.
  MainMenuWindow* Menu() {
    ui.Manager().Open(WindowList::MainMenuWindow);
    ui.Run(0.3f);
    return ui.Manager().SearchWindow<MainMenuWindow>(WindowList::MainMenuWindow);
  }

  MetaRig meta;
  UiRig ui;
};

}  // namespace

// The count badge counts weapons no hero wears, at most 99.
TEST_F(Lobby, TheEquipmentBadgeCountsUnequippedUpTo99) {
  struct Case {
    int32_t loose;
    int32_t worn;
    bool shown;
    const char* text;
  };
  const Case cases[] = {{0, 3, false, ""}, {12, 1, true, "12"}, {150, 0, true, "99"}};
  // Runs on through the cases so that ids are not used twice: the first case takes 1000 to 1002,
  // the second 1003 to 1015, the third 1016 to 1165.
  int32_t id = 1000;
  for (const Case& c : cases) {
    meta.Inventory().Clear();
    Weapons(id, c.loose);
    id += c.loose;
    Weapons(id, c.worn, ItemID(5));
    id += c.worn;
    MainMenuWindow* menu = Menu();
    ASSERT_NE(menu, nullptr);
    // Refreshed by hand so that the badge shows the inventory as it is now, whichever of the
    // updates above the menu has already reacted to.
    menu->RefreshWeapons();
    EXPECT_EQ(ui.Visible("MainMenuWindow/bar/weapons/count"), c.shown) << c.loose;
    if (c.shown) {
      EXPECT_EQ(ui.Text("MainMenuWindow/bar/weapons/count/value"), c.text);
    }
  }
}

// Each update refreshes only the indicators its items concern; the store
// mark stays hidden while a tutorial runs.
TEST_F(Lobby, UpdatesRefreshOnlyWhatTheyConcern) {
  MainMenuWindow* menu = Menu();
  ASSERT_NE(menu, nullptr);
  // A copy of the counters after opening, when each indicator checked has been refreshed once. The
  // later checks read the live counters through the menu.
  const MainMenuWindow::Refreshes start = menu->refreshes;
  EXPECT_EQ(start.weapons, 1);
  EXPECT_EQ(start.mail, 1);
  // A currency change concerns the weapons and store marks, so those two go from 1 to 2 while the
  // other five stay at 1.
  Put(std::make_unique<CurrencyItem>(ItemID(113), int16_t(13), 50, int16_t(1)));
  EXPECT_EQ(menu->refreshes.weapons, 2);
  EXPECT_EQ(menu->refreshes.store, 2);
  EXPECT_EQ(menu->refreshes.heroes, 1);
  EXPECT_EQ(menu->refreshes.mission, 1);
  EXPECT_EQ(menu->refreshes.events, 1);
  EXPECT_EQ(menu->refreshes.blackMarket, 1);
  EXPECT_EQ(menu->refreshes.mail, 1);

  bool tutorial = true;
  UIWindowStack::Instance().tutorialRunning = [&] { return tutorial; };
  // The store mark's own condition is true throughout, so the tutorial flag alone decides whether
  // it shows.
  MainMenuWindow::Installed().storeIndicator = [] { return true; };
  menu->RefreshStore();
  EXPECT_FALSE(ui.Visible("MainMenuWindow/bar/store/indicator"));
  tutorial = false;
  menu->RefreshStore();
  EXPECT_TRUE(ui.Visible("MainMenuWindow/bar/store/indicator"));
  // The stack is shared beyond this test and the function refers to the local flag, so it must be
  // cleared before the flag goes out of scope.
  UIWindowStack::Instance().tutorialRunning = nullptr;
}

// The mail mark follows the mailbox's pushes while the menu is shown.
TEST_F(Lobby, TheMailMarkFollowsTheMailbox) {
  MainMenuWindow* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(ui.Visible("MainMenuWindow/bar/mail/indicator"));
  Meta::Common::Yal::MailMessages::MailMessagesUpdates push;
  push.List.emplace_back(Meta::Common::Yal::Updates::UpdateType::Add,
                         std::make_unique<MailMessageClient>(MailMessageID(1), int16_t(1), int16_t(1), MailMessageStatus::New,
                                                             std::string("Hi"), std::string("there"), 100, std::nullopt,
                                                             nullptr));
  // The push goes to the mailbox and not to the menu; the mark appears without any refresh call
  // from the test, so the menu must be listening.
  MailScreens::Mail().OnMailMessagesUpdate(push);
  EXPECT_TRUE(ui.Visible("MainMenuWindow/bar/mail/indicator"));
  EXPECT_EQ(menu->refreshes.mail, 2);
  EXPECT_EQ(menu->refreshes.store, 1) << "mail concerns only the mail mark";
}

// With no events the events button is disabled and explains why.
TEST_F(Lobby, ADisabledEventsButtonSaysThereAreNoEvents) {
  MainMenuWindow* menu = Menu();
  ASSERT_NE(menu, nullptr);
  // The tap has to land although the button is disabled: it still takes the click, but opens the
  // alert in place of the events window.
  ASSERT_TRUE(ui.Tap("MainMenuWindow/bar/events"));
  ui.Run(0.3f);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::AlertWindow));
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::MetaEvents));
}

// Rate us: cancel at the start offers support; a second opening starts over.
TEST_F(Lobby, RateUsStagesAndRestart) {
  ui.Manager().Open(WindowList::RateUsWindow);
  ui.Run(0.5f);
  auto* w = ui.Manager().SearchWindow<RateUsWindow>(WindowList::RateUsWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->CurrentStage(), RateUsWindow::Stage::Start);
  // At the start stage cancel does not close the window but moves on to support; the same button
  // closes it from there. The animation tag follows the stage, 3 for support and 2 for rating.
  ASSERT_TRUE(ui.Tap("RateUsWindow/panel/cancel"));
  EXPECT_EQ(w->CurrentStage(), RateUsWindow::Stage::Support);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::RateUsWindow));
  EXPECT_EQ(w->animationTag, 3);
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Tap("RateUsWindow/panel/cancel"));
  ui.Run(0.5f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::RateUsWindow));
  ui.Manager().Open(WindowList::RateUsWindow);
  ui.Run(0.5f);
  // Looked up again after the close and reopening, since the earlier pointer need not refer to the
  // window now shown. The stage must be back at the start, not at support where the last visit
  // ended.
  auto* again = ui.Manager().SearchWindow<RateUsWindow>(WindowList::RateUsWindow);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->CurrentStage(), RateUsWindow::Stage::Start);
  ASSERT_TRUE(ui.Tap("RateUsWindow/panel/submit"));
  EXPECT_EQ(again->CurrentStage(), RateUsWindow::Stage::Rate);
  EXPECT_EQ(again->animationTag, 2);
}

// The account choice closes the window first and calls exactly one callback.
TEST_F(Lobby, AccountSelectionCallsExactlyOneCallback) {
  int current = 0;
  int another = 0;
  bool closingWhenCalled = false;
  AccountSelectionWindow* w = AccountSelectionWindow::Show(
      "Knight", 7, 1500, "Rook", 3, 20, [&] { ++current; },
      [&] {
        ++another;
        auto* open = ui.Manager().SearchWindow<AccountSelectionWindow>(WindowList::AccountSelection);
        // Read inside the callback, because afterwards the window is closed either way. A window
        // already gone and one still playing its close both count as closed first.
        closingWhenCalled = open == nullptr || open->isClosing();
      });
  ASSERT_NE(w, nullptr);
  ui.Run(0.5f);
  EXPECT_EQ(ui.Text("AccountSelectionWindow/panel/current/name"), "Knight");
  EXPECT_EQ(ui.Text("AccountSelectionWindow/panel/another/name"), "Rook");
  ASSERT_TRUE(ui.Tap("AccountSelectionWindow/panel/chooseAnother"));
  // The result is ignored on purpose: whether or not this tap lands on the closing window, the
  // other callback must not run.
  ui.Tap("AccountSelectionWindow/panel/chooseCurrent");
  ui.Run(0.5f);
  EXPECT_EQ(another, 1);
  EXPECT_EQ(current, 0);
  EXPECT_TRUE(closingWhenCalled);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::AccountSelection));
}
