// The battle's input router over the HUD of a 1920x1080 screen: events as
// a backend pushes them into the platform's queue, one by one to the
// router. Key and controller presses released inside the same poll still
// reach the next tick; controllers and keys of no use are named once; the
// wheel, a drag on free screen, two fingers and F move the camera only.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleInputRouter.h"
#include "client/ui/battle/BattleCamera.h"
#include "platform/input/InputQueue.h"
#include "testing/LogCapture.h"
#include "testing/ui/HudOnScreen.h"

namespace {

using namespace Client::Battle::View;
using Client::Battle::JoystickButtonType;
using Geom2d::Vector;
using Platform::Input::ControllerAxis;
using Platform::Input::ControllerButton;
using Platform::Input::InputEvent;
using Platform::Input::InputEventType;
using Platform::Input::InputQueue;
using Platform::Input::Key;
using Testing::Ui::UiRig;

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<HudTest::HudOnScreen>();
    hud = screen->hud;
    rig = screen->rig.get();
    ASSERT_NE(hud, nullptr);
    router = std::make_unique<BattleInputRouter>(queue);
  }
  void TearDown() override {
    router.reset();
    camera.reset();
    screen.reset();
  }
  // One poll: every event into the queue, each accepted one to the router.
  void Poll(std::initializer_list<InputEvent> events) {
    queue.BeginFrame();
    for (InputEvent e : events) {
      if (queue.Push(e)) router->Handle(queue.Events().back());
    }
  }
  static InputEvent KeyEvent(Key k, bool down) {
    InputEvent e = InputEvent::Of(down ? InputEventType::KeyDown : InputEventType::KeyUp);
    e.KeyCode = k;
    return e;
  }
  static InputEvent PadButton(ControllerButton b, bool down, int32_t id = 3) {
    InputEvent e = InputEvent::Of(down ? InputEventType::ControllerButtonDown : InputEventType::ControllerButtonUp);
    e.PadButton = b;
    e.Id = id;
    return e;
  }
  static InputEvent PadAxis(ControllerAxis a, float v, int32_t id = 3) {
    InputEvent e = InputEvent::Of(InputEventType::ControllerAxis);
    e.PadAxis = a;
    e.Value = v;
    e.Id = id;
    return e;
  }
  static InputEvent Pointer(InputEventType type, float x, float y, int32_t id = Platform::Input::MOUSE_POINTER) {
    InputEvent e = InputEvent::Of(type);
    e.X = x;
    e.Y = y;
    e.Id = id;
    e.Button = Platform::Input::MouseButton::Left;
    if (id != Platform::Input::MOUSE_POINTER) e.Pointer = Platform::Input::PointerKind::Touch;
    return e;
  }
  // What the next logic tick reads.
  struct Read {
    std::array<Vector, 2> axis{};
    std::array<bool, BattleInput::BUTTONS_COUNT> buttons{};
    bool Pressed(JoystickButtonType b) const { return buttons[size_t(b)]; }
  };
  Read Tick() {
    Read r;
    screen->input().TakeTick(r.axis, r.buttons);
    return r;
  }
  CameraModule2& Camera() {
    camera = std::make_unique<CameraModule2>(Client::CameraSettings{}, nullptr, [](std::string_view) {
      return std::make_unique<CameraRigAsset>();
    });
    return *camera;
  }

  std::unique_ptr<HudTest::HudOnScreen> screen;
  UiRig* rig = nullptr;
  BattleHud* hud = nullptr;
  InputQueue queue{1920, 1080};
  std::unique_ptr<BattleInputRouter> router;
  std::unique_ptr<CameraModule2> camera;
};

// Keys pressed and let go inside one poll are a tap for the next tick,
// through their controls; held across polls they hold.
TEST_F(RouterTest, KeyTapsInsideOnePollReachTheNextTick) {
  for (Key k : {Key::J, Key::Num1, Key::K, Key::E}) {
    Poll({KeyEvent(k, true), KeyEvent(k, false)});
  }
  const Read tapped = Tick();
  for (JoystickButtonType b : {JoystickButtonType::ATTACK, JoystickButtonType::BUTTON_1, JoystickButtonType::JUMP,
                               JoystickButtonType::SUMMON_PW}) {
    EXPECT_TRUE(tapped.Pressed(b)) << int(b);
  }
  EXPECT_FALSE(Tick().Pressed(JoystickButtonType::ATTACK)) << "one tick only";
  Poll({KeyEvent(Key::J, true)});
  EXPECT_TRUE(Tick().Pressed(JoystickButtonType::ATTACK));
  EXPECT_TRUE(Tick().Pressed(JoystickButtonType::ATTACK)) << "held";
  Poll({KeyEvent(Key::J, false), KeyEvent(Key::D, true), KeyEvent(Key::D, false)});
  const Read after = Tick();
  EXPECT_FALSE(after.Pressed(JoystickButtonType::ATTACK));
  EXPECT_EQ(after.axis[BattleInput::MOVE], Vector(1.0f, 0.0f)) << "a flick of D moves one tick";
}

// A game controller plugged in mid-battle works at once; each of its
// events is read by itself, so a button pressed and let go in one poll is
// a tap. A moves, B attacks, X and Y cast the first two abilities, the
// right trigger attacks too; the left stick moves and the right aims.
TEST_F(RouterTest, AControllerPluggedInWorksAtOnceAndTapsCount) {
  InputEvent added = InputEvent::Of(InputEventType::ControllerAdded);
  added.Id = 3;
  Poll({added});
  struct Row {
    ControllerButton button;
    JoystickButtonType pressed;
  } rows[] = {{ControllerButton::A, JoystickButtonType::JUMP},
              {ControllerButton::B, JoystickButtonType::ATTACK},
              {ControllerButton::X, JoystickButtonType::BUTTON_1},
              {ControllerButton::Y, JoystickButtonType::BUTTON_2},
              {ControllerButton::RightStick, JoystickButtonType::SPECIAL},
              {ControllerButton::LeftStick, JoystickButtonType::SUMMON_PW}};
  for (const Row& r : rows) {
    Poll({PadButton(r.button, true), PadButton(r.button, false)});
    const Read read = Tick();
    EXPECT_TRUE(read.Pressed(r.pressed)) << int(r.button);
    EXPECT_FALSE(screen->input().GetButtonState(int32_t(r.pressed))) << "let go " << int(r.button);
  }
  Poll({PadAxis(ControllerAxis::TriggerRight, 0.7f)});
  EXPECT_TRUE(Tick().Pressed(JoystickButtonType::ATTACK));
  Poll({PadAxis(ControllerAxis::TriggerRight, 0.0f)});
  EXPECT_FALSE(Tick().Pressed(JoystickButtonType::ATTACK));
  Poll({PadAxis(ControllerAxis::LeftX, -1.0f), PadAxis(ControllerAxis::RightY, -0.9f)});
  const Read sticks = Tick();
  EXPECT_EQ(sticks.axis[BattleInput::MOVE], Vector(-1.0f, 0.0f));
  EXPECT_EQ(sticks.axis[BattleInput::AIM], Vector(0.0f, 1.0f)) << "y up, full length";
  // Unplugged: its held stick reads centred.
  InputEvent removed = InputEvent::Of(InputEventType::ControllerRemoved);
  removed.Id = 3;
  Poll({removed, PadAxis(ControllerAxis::LeftX, 0.0f, 3)});
  EXPECT_EQ(queue.Rejected(), 1) << "the stick of a controller that is gone is dropped";
}

// A key or controller button of no use, once each; the window's own keys
// and those of the controls say nothing.
TEST_F(RouterTest, InputsOfNoUseAreNamedOnce) {
  Testing::LogCapture log;
  InputEvent added = InputEvent::Of(InputEventType::ControllerAdded);
  added.Id = 3;
  Poll({added});
  for (int i = 0; i < 3; ++i) {
    Poll({KeyEvent(Key::Z, true), KeyEvent(Key::Z, false), KeyEvent(Key::Space, true), KeyEvent(Key::J, true),
          PadButton(ControllerButton::DPadUp, true), PadButton(ControllerButton::DPadUp, false)});
  }
  int keys = 0, buttons = 0;
  for (const auto& line : log.Texts()) {
    keys += line.find("the key Z has no control in battle") != std::string::npos;
    buttons += line.find("the controller button DPadUp has no control in battle") != std::string::npos;
  }
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(log.Texts().size(), 2u);
  EXPECT_TRUE(screen->input().GetButtonState(int32_t(JoystickButtonType::ATTACK))) << "the rest goes on";
}

// Where no window takes the pointer, the camera's: the wheel zooms, a drag
// past the threshold pans (the level follows the finger), two fingers
// pinch, F goes back to the hero. A press on a control stays the
// control's, and none of it reaches BattleInput.
TEST_F(RouterTest, TheCameraTakesWhatNoWindowTakes) {
  CameraModule2& cam = Camera();
  SceneNode hero("Hero");
  cam.SetPlayerTransform(&hero);
  cam.MoveToPlayer(0.0f);
  cam.LateUpdate();
  Poll({InputEvent::Of(InputEventType::Wheel)});
  InputEvent wheel = InputEvent::Of(InputEventType::Wheel);
  wheel.Y = 1.0f;
  Poll({Pointer(InputEventType::PointerMove, 960, 300), wheel});
  EXPECT_NEAR(cam.ZoomFactor(), 1.0f / 1.15f, 1e-5f) << "a step nearer";
  const Vector3 before = cam.CurrentPoint();
  const float k = cam.UnitsPerPixel(1080.0f);
  ASSERT_GT(k, 0.0f);
  Poll({Pointer(InputEventType::PointerDown, 960, 200), Pointer(InputEventType::PointerMove, 964, 200)});
  EXPECT_EQ(CameraModule2::State(), CameraModule2::CameraState::Player) << "inside the drag threshold";
  Poll({Pointer(InputEventType::PointerMove, 1060, 150), Pointer(InputEventType::PointerUp, 1060, 150)});
  EXPECT_TRUE(cam.PlayerLooks());
  EXPECT_NEAR(cam.CurrentPoint().x, before.x - 96.0f * k, 1e-3f) << "dragged right: the camera goes left";
  EXPECT_NEAR(cam.CurrentPoint().y, before.y - 50.0f * k, 1e-3f) << "dragged up: the camera goes down";
  // Two fingers brought to half their distance: twice as far; spread
  // again, back.
  const float zoom = cam.ZoomFactor();
  Poll({Pointer(InputEventType::PointerDown, 900, 300, 0), Pointer(InputEventType::PointerDown, 1000, 300, 1),
        Pointer(InputEventType::PointerMove, 950, 300, 1)});
  EXPECT_NEAR(cam.ZoomFactor(), zoom * 2.0f, 1e-5f);
  Poll({Pointer(InputEventType::PointerMove, 1000, 300, 1), Pointer(InputEventType::PointerUp, 900, 300, 0),
        Pointer(InputEventType::PointerUp, 1000, 300, 1)});
  EXPECT_NEAR(cam.ZoomFactor(), zoom, 1e-5f);
  Poll({KeyEvent(Key::F, true), KeyEvent(Key::F, false)});
  EXPECT_EQ(CameraModule2::State(), CameraModule2::CameraState::PositionToPlayerAnimation);
  EXPECT_FALSE(screen->input().AnyInput()) << "the camera is no battle input";

  // A press on the attack button is the button's, not the camera's.
  const Client::UI::Vec2 attack = rig->ScreenCentre(*hud->FindJoystick(JoystickButtonType::ATTACK)->settings().canvasGroup);
  Poll({Pointer(InputEventType::PointerDown, attack.x, attack.y),
        Pointer(InputEventType::PointerMove, attack.x - 100, attack.y)});
  EXPECT_TRUE(screen->input().GetButtonState(int32_t(JoystickButtonType::ATTACK)));
  EXPECT_EQ(CameraModule2::State(), CameraModule2::CameraState::PositionToPlayerAnimation) << "no pan";
  Poll({Pointer(InputEventType::PointerUp, attack.x - 100, attack.y)});
  EXPECT_FALSE(screen->input().GetButtonState(int32_t(JoystickButtonType::ATTACK)));
}

// The script's hand: controls pressed as keys would, the move stick
// steered, an ability held and aimed through its control.
TEST_F(RouterTest, ScriptedControlsGoThroughTheirControls) {
  router->Control(JoystickButtonType::BUTTON_1, true);
  EXPECT_TRUE(hud->FindJoystick(JoystickButtonType::BUTTON_1)->IsPressed());
  EXPECT_TRUE(hud->FindJoystick(JoystickButtonType::BUTTON_2)->IsLocked()) << "its lock group";
  router->Aim(Vector(0.0f, 1.0f));
  EXPECT_EQ(screen->input().Axis[BattleInput::AIM], Vector(0.0f, 1.0f));
  router->SteerMove(Vector(-0.5f, 0.0f));
  EXPECT_EQ(screen->input().Axis[BattleInput::MOVE], Vector(-0.5f, 0.0f));
  const Read held = Tick();
  EXPECT_TRUE(held.Pressed(JoystickButtonType::BUTTON_1));
  router->Control(JoystickButtonType::BUTTON_1, false);
  EXPECT_FALSE(screen->input().GetButtonState(int32_t(JoystickButtonType::BUTTON_1)));
  EXPECT_EQ(screen->input().Axis[BattleInput::AIM], Vector::Zero) << "let go, the aim goes too";
  router->Control(JoystickButtonType::SUMMON_PW, true);
  EXPECT_TRUE(screen->input().GetButtonState(int32_t(JoystickButtonType::SUMMON_PW))) << "no control: the flag";
  router->ReleaseAll();
  EXPECT_FALSE(screen->input().GetButtonState(int32_t(JoystickButtonType::SUMMON_PW)));
}

}  // namespace
