// The lobby's search indicator while queued for a PvP or co-op battle: its
// text for each kind of queue, a strip across the top middle of the screen
// that lets touches through to the lobby under it, gone when closed (the
// battle's loading closes every window) or when the server ends the search.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/events/CoopWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "testing/ui/UiRig.h"

using Client::UI::ArvBaseWindow;
using Client::UI::ArvButton;
using Client::UI::ArvWindowSettings;
using Client::UI::MatchmakingIndicatorWindow;
using Client::UI::Rect;
using Client::UI::UITemplates;
using Client::UI::Vec2;
using Client::UI::WindowList;
using Testing::Ui::UiRig;

namespace {

constexpr int32_t LOBBY_ID = 9001;
int32_t& LobbyTaps() {
  static int32_t taps = 0;
  return taps;
}

// A lobby of the test's own: one button where the indicator lies.
class TestLobby final : public ArvBaseWindow {
 public:
  TestLobby() : ArvBaseWindow("TestLobby") {
    root().SetStretch();
    ArvButton& b = UITemplates::Button(*this, root(), "under", Vec2{0.5f, 0.16f}, Client::UI::UIColors::buttonGreen);
    b.onClick = [] { ++LobbyTaps(); };
  }
};

class MatchmakingIndicator : public ::testing::Test {
 protected:
  void SetUp() override {
    LobbyTaps() = 0;
    UiRig::Options o;
    o.terms = {{"window/matchmaking_searching_opponent", "Searching for an opponent..."},
               {"window/matchmaking_searching_players", "Searching for players..."}};
    o.windows = [](ArvWindowSettings& s) {
      ArvWindowSettings::Entry e;
      e.id = LOBBY_ID;
      e.name = "TestLobby";
      e.windowTemplate = [] { return std::unique_ptr<ArvBaseWindow>(new TestLobby()); };
      s.data.push_back(std::move(e));
    };
    ui = std::make_unique<UiRig>(o);
    ASSERT_NE(ui->Manager().Open(LOBBY_ID), nullptr);
    ui->Run(0.2f);
  }
  std::unique_ptr<UiRig> ui;
};

}  // namespace

TEST_F(MatchmakingIndicator, ShowsTheSearchOverTheLobbyUntilClosed) {
  struct Case {
    bool coop;
    const char* text;
  };
  for (const Case c : {Case{false, "Searching for an opponent..."}, Case{true, "Searching for players..."}}) {
    ASSERT_TRUE(MatchmakingIndicatorWindow::Show(c.coop));
    ui->Run(0.2f);
    ASSERT_TRUE(ui->Visible("MatchmakingIndicator/panel/text")) << c.text;
    EXPECT_EQ(ui->Text("MatchmakingIndicator/panel/text"), c.text);
    // Over the lobby, which stays open under it.
    const auto stack = ui->Stack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], "TestLobby");
    EXPECT_EQ(stack[1], "MatchmakingIndicator");
    // 640 x 72 on the 1920 x 1080 canvas, centred across at 0.16 of the
    // height from the top: x from 640 to 1280, y from 136.8 to 208.8.
    const Rect r = ui->Find("MatchmakingIndicator/panel")->WorldRect();
    EXPECT_NEAR(r.x, 640.0f, 0.5f);
    EXPECT_NEAR(r.w, 640.0f, 0.5f);
    EXPECT_NEAR(r.y, 136.8f, 0.5f);
    EXPECT_NEAR(r.h, 72.0f, 0.5f);
    // A touch on it reaches the lobby's button beneath.
    const int32_t before = LobbyTaps();
    EXPECT_TRUE(ui->Tap("TestLobby/under"));
    ui->Run(0.1f);
    EXPECT_EQ(LobbyTaps(), before + 1);
    MatchmakingIndicatorWindow::Close();
    ui->Run(0.3f);
    EXPECT_FALSE(ui->Manager().IsOpened(WindowList::MatchmakingIndicator));
    EXPECT_FALSE(ui->Visible("MatchmakingIndicator/panel/text"));
    EXPECT_EQ(ui->Stack(), std::vector<std::string>{"TestLobby"});
  }
  // A second show while shown changes the text in place: one window.
  ASSERT_TRUE(MatchmakingIndicatorWindow::Show(false));
  ASSERT_TRUE(MatchmakingIndicatorWindow::Show(true));
  ui->Run(0.2f);
  EXPECT_EQ(ui->Text("MatchmakingIndicator/panel/text"), "Searching for players...");
  EXPECT_EQ(ui->Stack().size(), 2u);
  // Every window closed (the battle's loading): the indicator goes too.
  ui->Manager().CloseAll(true);
  ui->Run(0.3f);
  EXPECT_FALSE(ui->Manager().IsOpened(WindowList::MatchmakingIndicator));
}
