#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/QueueKeyboard.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/input/InputQueue.h"
#include "testing/ui/HudOnScreen.h"

namespace {

using namespace Client::Battle::View;
using Client::Battle::JoystickButtonType;
using Client::UI::Vec2;
using Client::UI::WindowList;
using Geom2d::Vector;
using Platform::Input::InputEvent;
using Platform::Input::InputEventType;
using Platform::Input::InputQueue;
using Platform::Input::Key;
using Testing::Ui::UiRig;

// The HUD on a 1920x1080 screen, every control shown; keys go through the
// platform's queue as a backend pushes them, and the keyboard takes the
// queue's accepted events.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<HudTest::HudOnScreen>();
    rig = screen->rig.get();
    hud = screen->hud;
    ASSERT_NE(hud, nullptr);
  }
  void TearDown() override { screen.reset(); }
  // What the keys wrote into the session's store.
  bool Pressed(JoystickButtonType b) const { return screen->input().GetButtonState(static_cast<int32_t>(b)); }
  Vector Move() const { return screen->input().Axis[size_t(BattleInput::MOVE)]; }
  // One frame of key events: down for a key, up for its negation.
  struct K {
    Key key;
    bool down = true;
  };
  void Frame(std::initializer_list<K> keys) {
    queue.BeginFrame();
    for (const K& k : keys) {
      InputEvent e = InputEvent::Of(k.down ? InputEventType::KeyDown : InputEventType::KeyUp);
      e.KeyCode = k.key;
      queue.Push(e);
    }
    for (const InputEvent& e : queue.Events()) keyboard.OnEvent(e);
  }
  bool Knob() { return rig->Visible("BattleHud/wrapper/move/base/nub"); }
  ArvJoystick& J(JoystickButtonType t) { return *hud->FindJoystick(t); }

  std::unique_ptr<HudTest::HudOnScreen> screen;
  UiRig* rig = nullptr;
  BattleHud* hud = nullptr;
  InputQueue queue{1920, 1080};
  QueueKeyboard keyboard;
};

// WASD and the arrows steer the move stick by the keys held: one way at
// full length, two ways at the diagonal's unit length, opposite ways
// cancel; the knob shows while steered, and the last key up lets go.
TEST_F(KeyboardTest, LettersAndArrowsSteerTheMoveStick) {
  const float d = std::sqrt(0.5f);
  struct Step {
    K key;
    Vector move;
    bool knob;
  };
  const Step steps[] = {
      {{Key::D}, {1.0f, 0.0f}, true},         {{Key::W}, {d, d}, true},
      {{Key::D, false}, {0.0f, 1.0f}, true},  {{Key::Down}, {0.0f, 0.0f}, false},
      {{Key::W, false}, {0.0f, -1.0f}, true}, {{Key::Left}, {-d, -d}, true},
      {{Key::A}, {-d, -d}, true},             {{Key::Left, false}, {-d, -d}, true},
      {{Key::Right}, {0.0f, -1.0f}, true},    {{Key::A, false}, {d, -d}, true},
      {{Key::Down, false}, {1.0f, 0.0f}, true}, {{Key::Right, false}, {0.0f, 0.0f}, false},
  };
  for (const Step& s : steps) {
    Frame({s.key});
    EXPECT_NEAR(Move().x, s.move.x, 1e-6f) << int(s.key.key) << (s.key.down ? " down" : " up");
    EXPECT_NEAR(Move().y, s.move.y, 1e-6f) << int(s.key.key) << (s.key.down ? " down" : " up");
    EXPECT_EQ(Knob(), s.knob) << int(s.key.key);
  }
  EXPECT_FALSE(Pressed(JoystickButtonType::MOVE)) << "the move stick is no button";
  // A press and release inside one frame moves and lets go.
  Frame({{Key::W}, {Key::W, false}});
  EXPECT_EQ(Move(), Vector::Zero);
  EXPECT_FALSE(J(JoystickButtonType::MOVE).IsPressed());
}

// The keys of the buttons press their controls as a finger does: the flag
// while held, the lock group's others locked (a locked control takes no
// key), key repeats change nothing, and nothing while cooling down.
TEST_F(KeyboardTest, ButtonKeysPressTheirControls) {
  for (const QueueKeyboard::Binding& b : QueueKeyboard::Buttons()) {
    Frame({{b.key}});
    EXPECT_TRUE(Pressed(b.button)) << int(b.key);
    Frame({{b.key, false}});
    EXPECT_FALSE(Pressed(b.button)) << int(b.key);
  }
  Frame({{Key::Num1}});
  EXPECT_TRUE(J(JoystickButtonType::BUTTON_2).IsLocked()) << "ability 1 shares group 1";
  EXPECT_FALSE(J(JoystickButtonType::ATTACK).IsLocked()) << "group 0 locks nothing";
  Frame({{Key::Num2}});
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_2)) << "locked by ability 1";
  InputEvent repeat = InputEvent::Of(InputEventType::KeyDown);
  repeat.KeyCode = Key::Num1;
  repeat.Repeat = true;
  keyboard.OnEvent(repeat);
  Frame({{Key::Num1, false}, {Key::Num2, false}});
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_1));
  EXPECT_FALSE(J(JoystickButtonType::BUTTON_2).IsLocked());

  hud->SetButtonCooldown(&J(JoystickButtonType::BUTTON_3), 3.0f, 8.0f);
  Frame({{Key::Num3}});
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_3)) << "cooling down";
  EXPECT_EQ(J(JoystickButtonType::BUTTON_3).Refusals(), 1) << "the refused press shows";
  hud->SetButtonCooldown(&J(JoystickButtonType::BUTTON_3), 0.0f, 8.0f);
  EXPECT_TRUE(Pressed(JoystickButtonType::BUTTON_3)) << "the held key presses when the cooldown ends";
  Frame({{Key::Num3, false}});
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_3));
}

// Keys leave a control to the finger holding it and take no hidden
// control; losing the window's focus lets every key go.
TEST_F(KeyboardTest, FingersHiddenControlsAndFocus) {
  const Vec2 c = rig->ScreenCentre(*rig->Find("BattleHud/wrapper/move/base"));
  rig->PointerDown(c + Vec2{75.0f, 0.0f}, 2);
  ASSERT_NEAR(Move().x, 0.5f, 1e-5f);
  Frame({{Key::A}});
  EXPECT_NEAR(Move().x, 0.5f, 1e-5f) << "the finger steers";
  Frame({{Key::A, false}});
  EXPECT_NEAR(Move().x, 0.5f, 1e-5f) << "a key up does not let the finger's stick go";
  rig->PointerUp(c, 2);
  ASSERT_EQ(Move(), Vector::Zero);

  screen->visibility.HideElement(HUDElement::JoystickJump);
  Frame({{Key::K}});
  EXPECT_FALSE(Pressed(JoystickButtonType::JUMP)) << "hidden";
  Frame({{Key::K, false}});

  Frame({{Key::S}, {Key::J}});
  ASSERT_EQ(Move(), Vector(0.0f, -1.0f));
  ASSERT_TRUE(Pressed(JoystickButtonType::ATTACK));
  InputEvent blur = InputEvent::Of(InputEventType::WindowFocus);
  blur.X = 0.0f;
  keyboard.OnEvent(blur);
  EXPECT_EQ(Move(), Vector::Zero);
  EXPECT_FALSE(Pressed(JoystickButtonType::ATTACK));
  // The keys' ups after it change nothing, and new presses work again.
  Frame({{Key::S, false}, {Key::J, false}, {Key::D}});
  EXPECT_EQ(Move(), Vector(1.0f, 0.0f));
  EXPECT_FALSE(Pressed(JoystickButtonType::ATTACK));
}

}  // namespace
