// The "Debug Input" row's input debugger: the text it makes of the battle's
// raw input, the object the row makes and takes away on the UI's root, the
// input it shows each frame, taps going through it to the windows below,
// and a UI that goes first.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "client/battle/world/BattleInput.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UITime.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/battletests/InputDebugger.h"
#include "devtools/battletests/PerformanceMonitoring.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "testing/LogCapture.h"
#include "testing/ui/HudOnScreen.h"
#include "testing/ui/UiRig.h"

namespace {

using Devtools::BattleTests::InputDebugger;
using Devtools::BattleTests::PerformanceMonitoringCheats;
using Buttons = std::array<bool, BattleInput::BUTTONS_COUNT>;
using Axes = std::array<Geom2d::Vector, 2>;

Buttons Held(std::initializer_list<int32_t> ids) {
  Buttons b{};
  for (int32_t id : ids) b[size_t(id)] = true;
  return b;
}

// The children of the UI's root named as the debugger's object.
size_t DebuggerObjects() {
  size_t n = 0;
  for (const auto& child : Client::UI::ArvWindowManager::Instance()->rootCanvas().children()) {
    n += child->name() == InputDebugger::OBJECT_NAME ? 1 : 0;
  }
  return n;
}

struct DebugInput : ::testing::Test {
  ~DebugInput() override { InputDebugger::Destroy(); }
  void Click() {
    const Devtools::Cheats::CheatList page = PerformanceMonitoringCheats::GetElements(window);
    for (const auto& e : *page) {
      if (e.Name() == "Debug Input") {
        e.OnClick();
        return;
      }
    }
    ADD_FAILURE() << "no Debug Input row";
  }
  Devtools::Cheats::LobbyCheatsWindow window;
};

TEST(InputDebuggerText, SticksWithTwoDecimalsThenTheHeldButtons) {
  struct Case {
    Axes axis;
    Buttons buttons;
    const char* text;
  };
  const Case cases[] = {
      {{}, {}, "Move (0.00, 0.00) Aim (0.00, 0.00) Buttons: none"},
      {{Geom2d::Vector(0.25f, -1.0f), Geom2d::Vector(0.0f, 0.5f)}, Held({0}),
       "Move (0.25, -1.00) Aim (0.00, 0.50) Buttons: 0"},
      // Rounded to two places, the last button too.
      {{Geom2d::Vector(0.126f, 0.996f), Geom2d::Vector(-0.704f, 0.0f)}, Held({3, 7, 15}),
       "Move (0.13, 1.00) Aim (-0.70, 0.00) Buttons: 3 7 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(InputDebugger::Describe(c.axis, c.buttons), c.text);
}

TEST_F(DebugInput, TheRowMakesTheObjectThenTakesItAway) {
  // The battle HUD open over its session's store.
  HudTest::HudOnScreen screen;
  ASSERT_NE(screen.hud, nullptr);
  Testing::Ui::UiRig& ui = *screen.rig;
  BattleInput& input = screen.owner.input;
  EXPECT_EQ(InputDebugger::Current(), nullptr);
  Click();
  ASSERT_NE(InputDebugger::Current(), nullptr);
  EXPECT_EQ(DebuggerObjects(), 1u);
  Client::UI::UIElement& root = ui.Manager().rootCanvas();
  // Last on the root: drawn over every window.
  EXPECT_EQ(root.children().back()->name(), "InputDebugger");
  Client::UI::UIElement* label = root.Find("InputDebugger/label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Move (0.00, 0.00) Aim (0.00, 0.00) Buttons: none");
  // Each frame shows the input as it stands.
  input.Axis[BattleInput::MOVE] = Geom2d::Vector(1.0f, 0.0f);
  input.SetButtonState(2, true);
  ui.Frame();
  EXPECT_EQ(label->text, "Move (1.00, 0.00) Aim (0.00, 0.00) Buttons: 2");
  input.SetButtonState(2, false);
  ui.Frame();
  EXPECT_EQ(label->text, "Move (1.00, 0.00) Aim (0.00, 0.00) Buttons: none");
  // Without the battle HUD there is no session's input to show.
  screen.rig->Manager().Close(Client::UI::WindowList::BattleHud, true);
  ui.Frame();
  EXPECT_EQ(label->text, "Move (0.00, 0.00) Aim (0.00, 0.00) Buttons: none");

  Click();
  EXPECT_EQ(InputDebugger::Current(), nullptr);
  EXPECT_EQ(DebuggerObjects(), 0u);
  ui.Frame();
  // And a new one the next time.
  Click();
  ASSERT_NE(InputDebugger::Current(), nullptr);
  EXPECT_EQ(DebuggerObjects(), 1u);
}

// Laid right over a button, the debugger lets the tap through to it.
TEST_F(DebugInput, TapsGoThroughToTheWindowsBelow) {
  Testing::Ui::UiRig ui;
  bool submitted = false;
  ASSERT_NE(Client::UI::BasePopupWindow::ShowAlert("title", "text", "ok", [&] { submitted = true; }), nullptr);
  ui.Run(0.5f);
  Client::UI::UIElement* button = ui.Find("AlertWindow/panel/submit");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(InputDebugger::Toggle());
  Client::UI::UIElement* object = InputDebugger::Current()->Object();
  ASSERT_NE(object, nullptr);
  const Client::UI::Rect over = button->WorldRect();
  const Client::UI::Rect root = ui.Manager().rootCanvas().WorldRect();
  object->anchorMin = object->anchorMax = object->pivot = Client::UI::Vec2{0.0f, 0.0f};
  object->anchoredPosition = Client::UI::Vec2{over.x - root.x, over.y - root.y};
  object->sizeDelta = Client::UI::Vec2{over.w, over.h};
  ui.Frame();
  const Client::UI::Rect laid = object->WorldRect();
  EXPECT_FLOAT_EQ(laid.x, over.x);
  EXPECT_FLOAT_EQ(laid.y, over.y);
  ASSERT_TRUE(ui.Tap("AlertWindow/panel/submit"));
  ui.Run(0.5f);
  EXPECT_TRUE(submitted);
}

TEST_F(DebugInput, WithoutAUiTheRowSaysSoAndAUiGoingFirstTakesTheDebuggerAlong) {
  {
    Testing::LogCapture log;
    Click();
    EXPECT_EQ(InputDebugger::Current(), nullptr);
    bool said = false;
    for (const std::string& line : log.Texts()) said = said || line == "Debug Input: no UI to show the input debugger on";
    EXPECT_TRUE(said);
  }
  {
    Testing::Ui::UiRig ui;
    Click();
    ASSERT_NE(InputDebugger::Current(), nullptr);
  }
  // The UI went with its root: frames and the row carry on without it.
  Client::UI::UITime::Frame(0.1f);
  EXPECT_EQ(InputDebugger::Current(), nullptr);
  Testing::Ui::UiRig again;
  Click();
  ASSERT_NE(InputDebugger::Current(), nullptr);
  EXPECT_EQ(DebuggerObjects(), 1u);
}

}  // namespace
