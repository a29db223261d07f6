/*
 * Walks a player's rename from the tap on the level block to the name shown in the panel, with a
 * scripted server double answering each request. Two clocks are driven by hand: PumpUntil moves
 * the network side, while Run and Frame move the UI, and windows and the spinner change with the
 * latter. The three rounds (busy, success, failure) share one UI and one account, so each starts
 * from what the last one left. The panel's nick comes from account pushes, not from the rename
 * answer.
 */
#include <gtest/gtest.h>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/framework/PointerProxies.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/TopPanelWindow.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/PlayerModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

using namespace ArvMeta::Inventory;
using namespace MetaWalkNames;
using RenameResponse = Shared::ArvMeta::RenamePlayerRequest::Response;

namespace {

// A lobby-like window: a top panel with the level block and two counters.
class PanelWindow final : public ArvBaseWindow {
 public:
  // Builds by hand the elements that the panel's fields point at. The element names matter, since
  // the test finds them by path, such as "Lobby/top/level/nick".
  PanelWindow() : ArvBaseWindow("Lobby") {
    root().SetStretch();
    UIElement& bar = root().AddChild("top");
    // Equal y anchors and differing x anchors stretch the bar across the full width with a fixed
    // height of 120; a sizeDelta.x of 0 adds nothing to that width.
    bar.anchorMin = Vec2{0.0f, 0.0f};
    bar.anchorMax = Vec2{1.0f, 0.0f};
    bar.pivot = Vec2{0.5f, 0.0f};
    bar.sizeDelta = Vec2{0.0f, 120.0f};
    bar.hasImage = true;
    bar.color = UIColors::darkB;
    TopPanelWindow& panel = AddWidget<TopPanelWindow>(bar);
    UIElement& level = UITemplates::Image(bar, "level", Vec2{0.1f, 0.5f}, Vec2{300.0f, 100.0f}, UIColors::darkBlue);
    panel.levelRootObject = &level;
    panel.levelLabel = &UITemplates::Label(level, "caption", Vec2{0.3f, 0.3f}, Vec2{150.0f, 40.0f}, 24);
    panel.currentLevelLabel = &UITemplates::Label(level, "value", Vec2{0.3f, 0.7f}, Vec2{150.0f, 40.0f}, 30);
    panel.playerNickLabel = &UITemplates::Label(level, "nick", Vec2{0.75f, 0.5f}, Vec2{150.0f, 40.0f}, 30);
    // The proxy sits on the whole level block, so a tap anywhere on it counts, not only one on the
    // nick.
    panel.clickProxy = std::make_unique<UIClickProxy>(level);
    for (int16_t id : {int16_t{51}, int16_t{57}}) {
      UIElement& c = UITemplates::Image(bar, "currency" + std::to_string(id), Vec2{id == 51 ? 0.7f : 0.85f, 0.5f},
                                        Vec2{200.0f, 80.0f}, UIColors::darkA);
      TopPanelCurrencyWidget& w = AddWidget<TopPanelCurrencyWidget>(c);
      w.currencyItemDescriptionId = id;
      w.valueLabel = &UITemplates::Label(c, "value", Vec2{0.6f, 0.5f}, Vec2{120.0f, 60.0f}, 30);
      w.iconImage = &UITemplates::Image(c, "icon", Vec2{0.15f, 0.5f}, Vec2{50.0f, 50.0f}, UIColors::white);
      panel.currencyWidgets.push_back(&w);
    }
    topPanel = &panel;
    // Called last, once the labels, the click proxy and the currency widgets are all in place for
    // it to use.
    panel.Awake();
  }
};

// The item id is fixed at 1, so a later Update built here addresses the same account that the
// first Add created.
std::unique_ptr<AccountClientItem> Account(const std::string& name, int16_t level) {
  auto a = std::make_unique<AccountClientItem>();
  a->ItemId = ItemID(1);
  a->DescId = 13;
  a->Name = name;
  a->SetLevel(level);
  return a;
}

// Compares whole lines, so a message with anything before or after the expected text does not
// count.
bool HasLine(const Testing::LogCapture& log, const std::string& line) {
  for (const std::string& l : log.Texts()) {
    if (l == line) return true;
  }
  return false;
}

}  // namespace

// The player taps the level block, types a name, and the spinner and the
// server's answers decide what the window and the panel show.
TEST(RenameWalk, TopPanelRenameAgainstTheMetaServerDouble) {
  Testing::LogCapture log;
  MetaRig meta;
  ASSERT_TRUE(meta.UseDatabase(MetaTesting::KindsContainer()));
  MetaServerDouble server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(meta.ConnectTo(server));
  Entries first;
  first.push_back(ItemUpdateContainer::Add(Account("Knight", 7)));
  ASSERT_TRUE(server.PushItems(0, std::move(first), 1));
  // The account has to be in the inventory before the lobby opens, because the first checks read
  // its name and level after a single frame.
  ASSERT_TRUE(meta.PumpUntil([&] { return meta.Inventory().AccountClientItem != nullptr; }));

  UiRig::Options o;
  o.terms = {{"window/change_nick_busy_text", "That name is taken"},
             {"window/change_nick_incorrect_text", "That name will not do"},
             {"upgrade/level", "Level"}};
  o.windows = [](ArvWindowSettings& s) {
    ArvWindowSettings::Entry e;
    e.id = 600;
    e.name = "Lobby";
    e.isFullscreen = true;
    e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new PanelWindow()); };
    s.data.push_back(std::move(e));
  };
  UiRig ui(o);
  InventoryPanels::Install();
  ui.Manager().Open(600);
  ui.Frame();
  EXPECT_EQ(ui.Text("Lobby/top/level/value"), "7");
  EXPECT_EQ(ui.Text("Lobby/top/level/nick"), "Knight");
  EXPECT_EQ(ui.Text("Lobby/top/level/caption"), "Level");
  // No currency item was pushed, so the counter falls back to zero.
  EXPECT_EQ(ui.Text("Lobby/top/currency51/value"), "0");

  // Busy: the spinner holds its second, the window stays with the error.
  server.ScriptAnswer<RenameResponse>("RenamePlayer", [] {
    auto r = std::make_unique<RenameResponse>();
    r->SetStatus(RenameResponse::RenameStatus::Busy);
    return r;
  });
  ASSERT_TRUE(ui.Tap("Lobby/top/level"));
  ui.Run(0.3f);
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::InputRename));
  EXPECT_EQ(ui.Text("InputRename/panel/input/text"), "Knight");
  // The field opens filled with the current nick, and "Knight" has six letters, so six backspaces
  // empty it.
  for (int i = 0; i < 6; ++i) ui.Backspace();
  ui.Type("Rook");
  ui.Frame();
  ASSERT_TRUE(ui.Tap("InputRename/panel/submit"));
  ASSERT_TRUE(ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow));
  EXPECT_EQ(ui.Stack().back(), "WaitingSpinnerWindow");
  // This condition runs no UI frames, so waiting for the answer does not use up the spinner's
  // second; the timing below starts from the tap.
  ASSERT_TRUE(meta.PumpUntil([&] { return ui.Text("InputRename/panel/label") == "That name is taken"; }));
  EXPECT_EQ(ui.TextColorOf("InputRename/panel/label"), InputRenameWindow::errorLabelColor);
  ui.Run(0.9f);
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow)) << "the spinner keeps its second";
  // 0.9 + 0.15 = 1.05 seconds, just past the second for which the spinner is held.
  ui.Run(0.15f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow));
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::InputRename));

  // Success: the window closes; the account push renames the panel.
  server.ScriptAnswer<RenameResponse>("RenamePlayer", [] {
    auto r = std::make_unique<RenameResponse>();
    r->SetStatus(RenameResponse::RenameStatus::Success);
    return r;
  });
  // The field still holds "Rook" after the refusal, so this makes it "Rook2".
  ui.Type("2");
  ui.Frame(0.2f);
  ASSERT_TRUE(ui.Tap("InputRename/panel/submit"));
  // The window closes on the answer (its hide runs on the UI's frames).
  ASSERT_TRUE(meta.PumpUntil([&] {
    ui.Frame();
    return !ui.Manager().IsOpened(WindowList::InputRename);
  }));
  Entries renamed;
  // The update carries the new name with the same level, and the panel must pick it up without
  // being reopened.
  renamed.push_back(ItemUpdateContainer::Update(Account("Rook2", 7)));
  ASSERT_TRUE(server.PushItems(0, std::move(renamed), 1));
  ASSERT_TRUE(meta.PumpUntil([&] { return ui.Text("Lobby/top/level/nick") == "Rook2"; }));
  ui.Run(1.1f);
  EXPECT_EQ(ui.Stack(), (std::vector<std::string>{"Lobby"}));

  // A failed request closes the spinner and logs; the window stays as it was.
  server.ScriptFailure("RenamePlayer", "ServerError");
  ASSERT_TRUE(ui.Tap("Lobby/top/level"));
  ui.Run(0.3f);
  ui.Type("X");
  ui.Frame();
  ASSERT_TRUE(ui.Tap("InputRename/panel/submit"));
  // Waits for any line with this prefix (rfind at position 0 matches only the start) and leaves
  // the exact text to the check after it, so a wrong result name fails there instead of by running
  // out of time.
  ASSERT_TRUE(meta.PumpUntil([&] {
    for (const std::string& l : log.Texts()) {
      if (l.rfind("Request to '", 0) == 0) return true;
    }
    return false;
  }));
  EXPECT_TRUE(HasLine(log, "Request to 'RenamePlayer' failed with result 'ServerError'"));
  // Gives the spinner its full second again, so that it is gone because of the failed answer while
  // the rename window stays open.
  ui.Run(1.1f);
  EXPECT_FALSE(ui.Manager().IsOpened(WindowList::WaitingSpinnerWindow));
  EXPECT_TRUE(ui.Manager().IsOpened(WindowList::InputRename));
  InventoryPanels::Uninstall();
}
