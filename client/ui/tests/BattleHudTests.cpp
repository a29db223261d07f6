#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/QueueGamepad.h"
#include "client/ui/framework/WindowList.h"
#include "testing/ui/HudModuleFakes.h"
#include "client/app/config/YALGameConfig.h"
#include "testing/LogCapture.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using Client::Battle::JoystickButtonType;
using Client::UI::UIElement;
using Client::UI::Vec2;
using Client::UI::WindowList;
using Geom2d::Vector;
using Testing::Ui::UiRig;

UiRig::Options HudOptions() {
  UiRig::Options o;
  o.windows = [](Client::UI::ArvWindowSettings& s) { HudWindows::AddTo(s); };
  return o;
}

// The HUD on a 1920x1080 screen (one canvas unit a pixel), every control
// shown, the gamepad off unless a test installs one.
class BattleHudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client::YALGameConfig::Data().useBattleJoystick = false;
    rig = std::make_unique<UiRig>(HudOptions());
    hud = rig->Manager().Open<BattleHud>(WindowList::BattleHud);
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->arvJoysticks.size(), 7u);
    owner.world = &world;
    hud->Init(visibility, &owner);
    for (int32_t id : {1, 2, 3, 4, 5, 6, 7}) visibility.ShowElement(id);
    rig->Frame();
  }
  void TearDown() override {
    BattleHud::Gamepad() = nullptr;
    rig.reset();
    Client::YALGameConfig::Data().useBattleJoystick = false;
  }
  Vec2 Centre(const std::string& path) { return rig->ScreenCentre(*rig->Find(path)); }
  ArvJoystick& J(JoystickButtonType t) { return *hud->FindJoystick(t); }
  // What the controls wrote into the owner's (the session's) store.
  bool Pressed(JoystickButtonType b) const { return owner.input.GetButtonState(static_cast<int32_t>(b)); }
  Vector Axis(int32_t i) const { return owner.input.Axis[size_t(i)]; }

  ElementsVisibilityController visibility{[](const std::string&) {}};
  HudTest::FakeWorldView world;
  HudTest::FakeOwner owner;
  std::unique_ptr<UiRig> rig;
  BattleHud* hud = nullptr;
};

// A battle's HUD goes back to its pool and comes again for the next
// battle: the jump, a button of no ability, keeps its layout's icon.
TEST_F(BattleHudTest, TheJumpKeepsItsIconForTheNextBattle) {
  const UIElement* icon = rig->Find("BattleHud/wrapper/jump/icon");
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->sprite, "Hud/jump");
  rig->Manager().Close(hud, true);
  rig->Frame();
  hud = rig->Manager().Open<BattleHud>(WindowList::BattleHud);
  ASSERT_NE(hud, nullptr);
  hud->Init(visibility, &owner);
  rig->Frame();
  icon = rig->Find("BattleHud/wrapper/jump/icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->sprite, "Hud/jump");
}

// The move stick: a press in the dead zone says nothing; out of it the
// value is the direction times the share of the radius (150), at most 1,
// with y up; back inside it reports zero and hides the knob.
TEST_F(BattleHudTest, MoveStickFollowsTheFingerOutsideItsDeadZone) {
  const Vec2 c = Centre("BattleHud/wrapper/move/base");
  ArvJoystick& move = J(JoystickButtonType::MOVE);
  EXPECT_EQ(move.Kind(), ArvJoystick::ButtonType::Joystick);
  EXPECT_FLOAT_EQ(move.MaxMoveRadius(), 150.0f);
  owner.input.Axis[0] = Vector(0.25f, 0.25f);
  ASSERT_TRUE(rig->PointerDown(c + Vec2{10.0f, 0.0f}, 3));
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector(0.25f, 0.25f)) << "a press in the dead zone reports nothing";
  struct Step {
    Vec2 offset;
    Vector value;
    bool knob;
  };
  const Step steps[] = {
      {{75.0f, 0.0f}, {0.5f, 0.0f}, true},    {{300.0f, 0.0f}, {1.0f, 0.0f}, true},
      {{0.0f, -75.0f}, {0.0f, 0.5f}, true},   {{-90.0f, 120.0f}, {-0.6f, -0.8f}, true},
      {{5.0f, 5.0f}, {0.0f, 0.0f}, false},
  };
  for (const Step& s : steps) {
    rig->PointerMove(c + s.offset, 3);
    EXPECT_NEAR(Axis(BattleInput::MOVE).x, s.value.x, 1e-5f) << s.offset.x << "," << s.offset.y;
    EXPECT_NEAR(Axis(BattleInput::MOVE).y, s.value.y, 1e-5f) << s.offset.x << "," << s.offset.y;
    EXPECT_EQ(rig->Visible("BattleHud/wrapper/move/base/nub"), s.knob);
  }
  rig->PointerMove(c + Vec2{0.0f, 300.0f}, 3);
  // The knob sits on the rim whatever the value.
  EXPECT_FLOAT_EQ(rig->Find("BattleHud/wrapper/move/base/nub")->anchoredPosition.y, 150.0f);
  rig->PointerUp(c, 3);
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector::Zero);
  EXPECT_FALSE(Pressed(JoystickButtonType::MOVE)) << "the move stick is no button";
}

// Bad pointer input changes nothing: another finger, an unknown pointer's
// moves and releases, positions that are no numbers or off the screen.
TEST_F(BattleHudTest, BadPointerInputChangesNothing) {
  const Vec2 c = Centre("BattleHud/wrapper/move/base");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  rig->PointerDown(c + Vec2{75.0f, 0.0f}, 1);
  ASSERT_NEAR(Axis(BattleInput::MOVE).x, 0.5f, 1e-5f);
  const Vector before = Axis(BattleInput::MOVE);
  rig->PointerMove(c + Vec2{-75.0f, 0.0f}, 42);
  rig->PointerUp(c + Vec2{-75.0f, 0.0f}, 42);
  rig->PointerMove(Vec2{nan, nan}, 1);
  rig->PointerMove(Vec2{c.x, nan}, 1);
  rig->PointerMove(Vec2{-5000.0f, c.y}, 1);
  rig->PointerMove(Vec2{c.x, 99999.0f}, 1);
  EXPECT_EQ(Axis(BattleInput::MOVE), before);
  rig->PointerDown(Vec2{nan, nan}, 7);
  rig->PointerDown(Centre("BattleHud/wrapper/move") + Vec2{-100.0f, 0.0f}, 8);
  EXPECT_EQ(Axis(BattleInput::MOVE), before) << "a second finger on the held stick";
  rig->PointerUp(c, 1);
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector::Zero);
}

// A button stick presses at once; drags below the aim threshold and inside
// the dead zone aim nothing; past them the aim follows; the release lets go
// and centres the aim.
TEST_F(BattleHudTest, ButtonStickPressesAtOnceAndAimsPastItsThreshold) {
  const Vec2 c = Centre("BattleHud/wrapper/attack");
  ArvJoystick& attack = J(JoystickButtonType::ATTACK);
  EXPECT_EQ(attack.Kind(), ArvJoystick::ButtonType::JoystickButton);
  EXPECT_FLOAT_EQ(attack.MaxMoveRadius(), (300.0f - 90.0f) / 2.0f);
  owner.input.Axis[1] = Vector(0.5f, 0.5f);
  rig->PointerDown(c, 2);
  EXPECT_TRUE(Pressed(JoystickButtonType::ATTACK));
  rig->PointerMove(c + Vec2{8.0f, 0.0f}, 2);
  rig->PointerMove(c + Vec2{16.0f, 0.0f}, 2);
  rig->PointerMove(c + Vec2{24.0f, 0.0f}, 2);
  EXPECT_EQ(Axis(BattleInput::AIM), Vector(0.5f, 0.5f)) << "below 40 moved and inside 30";
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/attack/base/nub"));
  rig->PointerMove(c + Vec2{52.5f, 0.0f}, 2);
  EXPECT_NEAR(Axis(BattleInput::AIM).x, 0.5f, 1e-5f);
  EXPECT_TRUE(rig->Visible("BattleHud/wrapper/attack/base/nub"));
  rig->PointerUp(c + Vec2{52.5f, 0.0f}, 2);
  EXPECT_FALSE(Pressed(JoystickButtonType::ATTACK));
  EXPECT_EQ(Axis(BattleInput::AIM), Vector::Zero);
  // A plain button never aims.
  const Vec2 jump = Centre("BattleHud/wrapper/jump");
  rig->PointerDown(jump, 4);
  EXPECT_TRUE(Pressed(JoystickButtonType::JUMP));
  rig->PointerMove(jump + Vec2{60.0f, 0.0f}, 4);
  EXPECT_EQ(Axis(BattleInput::AIM), Vector::Zero);
  rig->PointerUp(jump, 4);
  EXPECT_FALSE(Pressed(JoystickButtonType::JUMP));
}

// Lock groups: a press locks the other controls of its group above 0 (0
// locks nothing); a held control that gets locked keeps its flag, its
// release while locked reports nothing, and the unlock lets it go.
TEST_F(BattleHudTest, LockGroupsLockTheirOthersOnly) {
  rig->PointerDown(Centre("BattleHud/wrapper/attack"), 1);
  for (auto t : {JoystickButtonType::BUTTON_1, JoystickButtonType::BUTTON_2, JoystickButtonType::JUMP}) {
    EXPECT_FALSE(J(t).IsLocked()) << "group 0 locks nothing";
  }
  rig->PointerUp(Centre("BattleHud/wrapper/attack"), 1);

  rig->PointerDown(Centre("BattleHud/wrapper/ability2"), 5);
  ASSERT_TRUE(Pressed(JoystickButtonType::BUTTON_2));
  for (auto t : {JoystickButtonType::BUTTON_1, JoystickButtonType::BUTTON_3, JoystickButtonType::SPECIAL}) {
    EXPECT_TRUE(J(t).IsLocked()) << int(t);
  }
  EXPECT_FALSE(J(JoystickButtonType::BUTTON_2).IsLocked());
  EXPECT_FALSE(J(JoystickButtonType::ATTACK).IsLocked());
  rig->PointerDown(Centre("BattleHud/wrapper/ability1"), 6);
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_1)) << "a locked control takes no press";
  rig->PointerUp(Centre("BattleHud/wrapper/ability1"), 6);
  rig->PointerUp(Centre("BattleHud/wrapper/ability2"), 5);
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_2));
  for (ArvJoystick* j : hud->arvJoysticks) EXPECT_FALSE(j->IsLocked());

  // Locked while held (its clip ran dry): the flag stays, the release while
  // locked reports nothing, and the unlock lets it go.
  rig->PointerDown(Centre("BattleHud/wrapper/ability3"), 7);
  ASSERT_TRUE(Pressed(JoystickButtonType::BUTTON_3));
  hud->SetEnable(&J(JoystickButtonType::BUTTON_3), false);
  EXPECT_TRUE(Pressed(JoystickButtonType::BUTTON_3)) << "locked while held keeps the flag";
  rig->PointerUp(Centre("BattleHud/wrapper/ability3"), 7);
  EXPECT_TRUE(Pressed(JoystickButtonType::BUTTON_3)) << "a release while locked reports nothing";
  EXPECT_TRUE(J(JoystickButtonType::BUTTON_1).IsLocked()) << "its group stays locked while it is held";
  hud->SetEnable(&J(JoystickButtonType::BUTTON_3), true);
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_3)) << "the unlock lets it go";
  for (ArvJoystick* j : hud->arvJoysticks) EXPECT_FALSE(j->IsLocked()) << int(j->buttonType());
  for (ArvJoystick* j : hud->arvJoysticks) EXPECT_FALSE(j->IsLocked());
}

// Cooldowns: the label rounds up and is blank from maxCooldown on; a start
// lets a held button go and its end presses it again under the finger.
TEST_F(BattleHudTest, CooldownsReleaseAndPressAgainUnderTheFinger) {
  ArvJoystick& a1 = J(JoystickButtonType::BUTTON_1);
  const struct {
    float left;
    const char* label;
  } labels[] = {{2.1f, "3"}, {2.0f, "2"}, {0.01f, "1"}, {99.5f, "100"}, {100.0f, ""}, {250.0f, ""}};
  for (const auto& l : labels) {
    a1.SetCooldownLabel(l.left);
    EXPECT_EQ(rig->Text("BattleHud/wrapper/ability1/cooldownText"), l.label) << l.left;
  }
  rig->PointerDown(Centre("BattleHud/wrapper/ability1"), 3);
  ASSERT_TRUE(Pressed(JoystickButtonType::BUTTON_1));
  hud->SetButtonCooldown(&a1, 4.0f, 8.0f);
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_1));
  EXPECT_EQ(rig->Text("BattleHud/wrapper/ability1/cooldownText"), "4");
  EXPECT_FLOAT_EQ(rig->Find("BattleHud/wrapper/ability1/cooldown")->circle->FillAmount(), 0.5f);
  hud->SetButtonCooldown(&a1, 1.5f, 8.0f);
  EXPECT_EQ(rig->Text("BattleHud/wrapper/ability1/cooldownText"), "2");
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_1));
  hud->SetButtonCooldown(&a1, 0.0f, 8.0f);
  EXPECT_TRUE(Pressed(JoystickButtonType::BUTTON_1)) << "pressed again without a new touch";
  EXPECT_EQ(rig->Text("BattleHud/wrapper/ability1/cooldownText"), "");
  rig->PointerUp(Centre("BattleHud/wrapper/ability1"), 3);
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_1));
  // Without a finger the end presses nothing.
  hud->SetButtonCooldown(&a1, 3.0f, 8.0f);
  hud->SetButtonCooldown(&a1, 0.0f, 8.0f);
  EXPECT_FALSE(Pressed(JoystickButtonType::BUTTON_1));
  // Disabled (an empty clip): no press until enabled again.
  hud->SetEnable(&a1, false);
  EXPECT_EQ(a1.ButtonLockGroup, 0);
  rig->Tap("BattleHud/wrapper/ability1", 4);
  EXPECT_FALSE(a1.IsPressed());
  hud->SetEnable(&a1, true);
  EXPECT_EQ(a1.ButtonLockGroup, 1);
  EXPECT_FALSE(a1.IsLocked());
}

// A new ability resets the control (cooldown, lock, clip display); the
// same ability id again changes nothing. A highlight ends with the press
// and its stop reports once.
TEST_F(BattleHudTest, AbilityChangesAndHighlights) {
  HudTest::HudSlot clipped(Shared::Battle::Common::AbilitySlotType::Active, Shared::Battle::Common::AbilitySlotId(0), 5);
  clipped.Clip = 6;
  ArvJoystick& attack = J(JoystickButtonType::ATTACK);
  hud->ChangeAbility(JoystickButtonType::ATTACK, true, &clipped);
  EXPECT_EQ(attack.AbilityId(), 5);
  EXPECT_TRUE(rig->Find("BattleHud/wrapper/attack/ammo")->activeSelf);
  hud->SetButtonCooldown(&attack, 2.0f, 4.0f);
  hud->SetEnable(&attack, false);
  hud->ChangeAbility(JoystickButtonType::ATTACK, false, &clipped);
  EXPECT_FLOAT_EQ(attack.Cooldown(), 2.0f) << "the same ability changes nothing";
  EXPECT_TRUE(attack.IsLocked());
  EXPECT_TRUE(attack.UseJoystick());
  HudTest::HudSlot plain(Shared::Battle::Common::AbilitySlotType::Active, Shared::Battle::Common::AbilitySlotId(0), 6);
  hud->ChangeAbility(JoystickButtonType::ATTACK, false, &plain);
  EXPECT_EQ(attack.Cooldown(), 0.0f);
  EXPECT_FALSE(attack.IsLocked());
  EXPECT_FALSE(attack.UseJoystick());
  EXPECT_FALSE(rig->Find("BattleHud/wrapper/attack/ammo")->activeSelf);
  // Highlight: the finger window is not in this catalogue (said once).
  std::vector<std::string> stopped;
  ElementsVisibilityController highlights([&](const std::string& id) { stopped.push_back(id); });
  highlights.RegisterElement(&attack.visibilityHanlder(), true);
  highlights.HightlightElement(HUDElement::JoystickAttack, "first-shot");
  EXPECT_TRUE(attack.visibilityHanlder().IsHighlighted());
  rig->PointerDown(Centre("BattleHud/wrapper/attack"), 1);
  rig->PointerUp(Centre("BattleHud/wrapper/attack"), 1);
  EXPECT_FALSE(attack.visibilityHanlder().IsHighlighted());
  EXPECT_EQ(stopped, std::vector<std::string>{"first-shot"});
  rig->PointerDown(Centre("BattleHud/wrapper/attack"), 1);
  rig->PointerUp(Centre("BattleHud/wrapper/attack"), 1);
  EXPECT_EQ(stopped.size(), 1u);
  highlights.UnregisterElement(&attack.visibilityHanlder());
}

// An ability's button shows its icon (by the ability's name when its item
// names none), its cooldown as a sweep and the seconds left, and its
// charges; a slot the hero lacks takes its button away, and it comes back
// with an ability.
TEST_F(BattleHudTest, ButtonsShowTheirAbilitysIconCooldownAndChargesAndGoWithoutOne) {
  HudTest::HudSlot bash(Shared::Battle::Common::AbilitySlotType::Active, Shared::Battle::Common::AbilitySlotId(1), 9);
  bash.Name = "ShieldBash";
  bash.Clip = 3;
  ArvJoystick& a1 = J(JoystickButtonType::BUTTON_1);
  hud->ChangeAbility(JoystickButtonType::BUTTON_1, false, &bash);
  rig->Frame();
  EXPECT_EQ(rig->Sprite("BattleHud/wrapper/ability1/icon"), "Icons/Abilities/ShieldBash");
  EXPECT_TRUE(rig->Visible("BattleHud/wrapper/ability1/icon"));
  hud->SetButtonCooldown(&a1, 3.0f, 6.0f);
  EXPECT_FLOAT_EQ(rig->Find("BattleHud/wrapper/ability1/cooldown")->circle->FillAmount(), 0.5f);
  EXPECT_EQ(rig->Text("BattleHud/wrapper/ability1/cooldownText"), "3");
  EXPECT_TRUE(rig->Visible("BattleHud/wrapper/ability1/ammo"));
  hud->SetAmmo(&a1, 2, 3, -1);
  EXPECT_EQ(rig->Text("BattleHud/wrapper/ability1/ammo/current"), "2");
  // Without a slot for it: gone, though the HUD shows it.
  ArvJoystick& a2 = J(JoystickButtonType::BUTTON_2);
  ASSERT_TRUE(visibility.IsShown(HUDElement::JoystickAbility2));
  hud->ChangeAbility(JoystickButtonType::BUTTON_2, false, nullptr);
  rig->Frame();
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/ability2"));
  EXPECT_EQ(a2.AbilityId(), -1);
  HudTest::HudSlot spark(Shared::Battle::Common::AbilitySlotType::Active, Shared::Battle::Common::AbilitySlotId(2), 11);
  spark.Name = "Spark";
  hud->ChangeAbility(JoystickButtonType::BUTTON_2, false, &spark);
  rig->Frame();
  EXPECT_TRUE(rig->Visible("BattleHud/wrapper/ability2"));
  EXPECT_EQ(rig->Sprite("BattleHud/wrapper/ability2/icon"), "Icons/Abilities/Spark");
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/ability2/ammo")) << "one cast at a time: no count";
  // Hidden by the HUD, it stays hidden when its ability comes.
  hud->ChangeAbility(JoystickButtonType::BUTTON_2, false, nullptr);
  visibility.HideElement(HUDElement::JoystickAbility2);
  hud->ChangeAbility(JoystickButtonType::BUTTON_2, false, &spark);
  rig->Frame();
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/ability2"));
}

// With "dynamicJoystick" the move stick's base jumps to the first touch and
// goes home on release; without it the base stays.
TEST_F(BattleHudTest, DynamicStickBaseJumpsToTheTouch) {
  Client::YALGameConfig::Data().dynamicJoystick.SetValue(true);
  hud->OnDynamicJoystickValueChanged();
  ArvJoystick& move = J(JoystickButtonType::MOVE);
  ASSERT_TRUE(move.IsDynamic());
  const Vec2 home = rig->Find("BattleHud/wrapper/move/base")->anchoredPosition;
  const Vec2 touch = Centre("BattleHud/wrapper/move") + Vec2{200.0f, -100.0f};
  rig->PointerDown(touch, 1);
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector::Zero) << "the touch is the new centre";
  const Vec2 moved = Centre("BattleHud/wrapper/move/base");
  EXPECT_NEAR(moved.x, touch.x, 1e-3f);
  EXPECT_NEAR(moved.y, touch.y, 1e-3f);
  rig->PointerMove(touch + Vec2{150.0f, 0.0f}, 1);
  EXPECT_NEAR(Axis(BattleInput::MOVE).x, 1.0f, 1e-5f);
  rig->PointerUp(touch, 1);
  EXPECT_EQ(rig->Find("BattleHud/wrapper/move/base")->anchoredPosition, home);
  Client::YALGameConfig::Data().dynamicJoystick.SetValue(false);
  hud->OnDynamicJoystickValueChanged();
  EXPECT_FALSE(move.IsDynamic());
}

// The settings button opens window 3 and lets every control go.
TEST_F(BattleHudTest, SettingsResetTheControls) {
  Testing::LogCapture log;
  rig->PointerDown(Centre("BattleHud/wrapper/attack"), 1);
  ASSERT_TRUE(Pressed(JoystickButtonType::ATTACK));
  rig->Run(0.5f);
  hud->OpenSettingsWindow();
  EXPECT_FALSE(Pressed(JoystickButtonType::ATTACK));
  EXPECT_EQ(owner.shakeResets, 1);
  // Not in this catalogue: said once, and the HUD goes on.
  hud->OpenSettingsWindow();
  int lines = 0;
  for (const auto& l : log.Texts()) lines += l.find("Window 3 cannot be opened") != std::string::npos;
  EXPECT_LE(lines, 1);
}

// The gamepad with `useBattleJoystick`: sticks leave touch alone until one
// is first moved, then write every frame (normalised, y up); buttons keep a
// touch press; the trigger presses while above 0 and releases once; values
// that are no numbers read as centred.
TEST_F(BattleHudTest, GamepadStepsWriteBattleInput) {
  rig->Manager().Close(hud, true);
  Client::YALGameConfig::Data().useBattleJoystick = true;
  hud = rig->Manager().Open<BattleHud>(WindowList::BattleHud);
  ASSERT_TRUE(hud->UpdateEnabled());
  hud->Init(visibility, &owner);
  HudTest::FakePad pad;
  BattleHud::Gamepad() = &pad;
  owner.input.Axis[0] = Vector(0.3f, 0.0f);
  rig->Frame();
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector(0.3f, 0.0f)) << "no stick touched yet";
  pad.axes["allJaH"] = 3.0f;
  pad.axes["allJaV"] = 4.0f;
  rig->Frame();
  EXPECT_NEAR(Axis(BattleInput::MOVE).x, 0.6f, 1e-6f);
  EXPECT_NEAR(Axis(BattleInput::MOVE).y, -0.8f, 1e-6f);
  pad.axes.clear();
  owner.input.Axis[0] = Vector(0.3f, 0.0f);
  rig->Frame();
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector::Zero) << "a centred stick writes zero once used";
  pad.axes["allJaH"] = std::numeric_limits<float>::quiet_NaN();
  rig->Frame();
  EXPECT_EQ(Axis(BattleInput::MOVE), Vector::Zero);

  // Buttons.
  pad.held.insert("allJ0");
  rig->Frame();
  EXPECT_TRUE(Pressed(JoystickButtonType::JUMP));
  pad.held.clear();
  pad.released.insert("allJ0");
  rig->Frame();
  EXPECT_FALSE(Pressed(JoystickButtonType::JUMP));
  pad.released.clear();
  owner.input.SetButtonState(int32_t(JoystickButtonType::BUTTON_4), true);
  rig->Frame();
  EXPECT_TRUE(Pressed(JoystickButtonType::BUTTON_4)) << "a touch press stays";
  // The trigger as a button.
  owner.input.SetButtonState(0, true);
  rig->Frame();
  EXPECT_TRUE(Pressed(JoystickButtonType::ATTACK)) << "a trigger never pulled leaves touch alone";
  owner.input.SetButtonState(0, false);
  pad.axes["allJa12"] = 0.5f;
  rig->Frame();
  EXPECT_TRUE(Pressed(JoystickButtonType::ATTACK));
  pad.axes["allJa12"] = 0.0f;
  rig->Frame();
  EXPECT_FALSE(Pressed(JoystickButtonType::ATTACK));
  owner.input.SetButtonState(0, true);
  rig->Frame();
  EXPECT_TRUE(Pressed(JoystickButtonType::ATTACK)) << "released once only";
  pad.axes["allJa12"] = std::numeric_limits<float>::quiet_NaN();
  rig->Frame();
  EXPECT_TRUE(Pressed(JoystickButtonType::ATTACK));
}

// The timer's four forms, and a countdown that never goes below zero.
TEST_F(BattleHudTest, TimerFormsAndCountdown) {
  const struct {
    int32_t seconds;
    const char* text;
  } forms[] = {{0, "00:00"}, {9, "00:09"}, {59, "00:59"}, {61, "01:01"}, {599, "09:59"},
               {600, "10:00"}, {605, "10:05"}, {671, "11:11"}, {3599, "59:59"}, {6000, "100:00"}};
  std::string out;
  for (const auto& f : forms) {
    ScoreBoardWidget::Format(f.seconds, out);
    EXPECT_EQ(out, f.text) << f.seconds;
  }
  world.gameTime = Shared::Time::FromSeconds(599.4);
  rig->Frame();
  EXPECT_EQ(rig->Text("BattleHud/timer/label"), "09:59");
  world.gameTime = Shared::Time::FromSeconds(599.5);
  rig->Frame();
  EXPECT_EQ(rig->Text("BattleHud/timer/label"), "10:00") << "halves to even";
  hud->scoreboardWidget->SetMaxRemainingTime(900);
  EXPECT_EQ(rig->Text("BattleHud/timer/label"), "05:00");
  world.gameTime = Shared::Time::FromSeconds(1000.0);
  rig->Frame();
  EXPECT_EQ(rig->Text("BattleHud/timer/label"), "00:00");
  // The timer is a HUD element.
  EXPECT_TRUE(visibility.IsShown(HUDElement::TimerWidget));
  visibility.HideElement(HUDElement::TimerWidget);
  EXPECT_FALSE(rig->Visible("BattleHud/timer/label"));
}

// Clip counts: red at 0 and below 0.3 of the clip, "/n" after the slash,
// blank for a negative clip; the first value is always drawn.
TEST(AmmoWidget, ColoursAndCounts) {
  UIElement current("current"), total("total");
  current.hasLabel = total.hasLabel = true;
  current.textColor = Client::UI::Color{10, 20, 30, 255};
  AmmoWidget ammo(&current, &total);
  const Client::UI::Color red{255, 0, 0, 255}, normal{10, 20, 30, 255};
  const struct {
    int32_t value, max;
    const char* text;
    bool alert;
  } rows[] = {{0, 5, "0", true}, {0, 0, "0", true}, {2, 10, "2", true}, {3, 10, "3", false},
              {1, 3, "1", false}, {7, 10, "7", false}, {-1, 10, "-1", true}};
  for (const auto& r : rows) {
    AmmoWidget fresh(&current, &total);
    fresh.SetCurrent(r.value, r.max);
    EXPECT_EQ(current.text, r.text) << r.value << "/" << r.max;
    EXPECT_EQ(current.textColor, r.alert ? red : normal) << r.value << "/" << r.max;
    current.textColor = normal;
  }
  ammo.SetMax(12);
  EXPECT_EQ(total.text, "/12");
  ammo.SetMax(-1);
  EXPECT_EQ(total.text, "");
  ammo.SetTotal(4, 10);
  EXPECT_EQ(total.text, "/6");
  ammo.SetTotal(12, 10);
  EXPECT_EQ(total.text, "/0");
}

}  // namespace

namespace {

using Client::Battle::View::QueueGamepad;
using Platform::Input::ControllerAxis;
using Platform::Input::ControllerButton;
using Platform::Input::InputEvent;
using Platform::Input::InputEventType;
using Platform::Input::InputQueue;

InputEvent Pad(InputEventType type, int32_t id) {
  InputEvent e = InputEvent::Of(type);
  e.Id = id;
  return e;
}

// The engine's names over the platform's controller: sticks and trigger by
// value, buttons held, buttons released this frame only; unknown names,
// values that are no numbers and a missing pad read as nothing.
TEST(QueueGamepad, NamesReadThePlatformsController) {
  InputQueue queue(1280, 720);
  QueueGamepad pad(queue);
  EXPECT_EQ(pad.GetAxis("allJaH"), 0.0f) << "no controller";
  queue.BeginFrame();
  queue.Push(Pad(InputEventType::ControllerAdded, 7));
  InputEvent x = Pad(InputEventType::ControllerAxis, 7);
  x.PadAxis = ControllerAxis::LeftX;
  x.Value = 0.5f;
  queue.Push(x);
  InputEvent rt = Pad(InputEventType::ControllerAxis, 7);
  rt.PadAxis = ControllerAxis::TriggerRight;
  rt.Value = 0.75f;
  queue.Push(rt);
  InputEvent nan = Pad(InputEventType::ControllerAxis, 7);
  nan.PadAxis = ControllerAxis::LeftY;
  nan.Value = std::numeric_limits<float>::quiet_NaN();
  queue.Push(nan);
  InputEvent a = Pad(InputEventType::ControllerButtonDown, 7);
  a.PadButton = ControllerButton::A;
  queue.Push(a);
  EXPECT_FLOAT_EQ(pad.GetAxis("allJaH"), 0.5f);
  EXPECT_FLOAT_EQ(pad.GetAxis("allJa12"), 0.75f);
  EXPECT_EQ(pad.GetAxis("allJaV"), 0.0f);
  EXPECT_EQ(pad.GetAxis("nothing"), 0.0f);
  EXPECT_TRUE(pad.GetButton("allJ0"));
  EXPECT_FALSE(pad.GetButtonUp("allJ0"));
  queue.BeginFrame();
  InputEvent up = Pad(InputEventType::ControllerButtonUp, 7);
  up.PadButton = ControllerButton::A;
  queue.Push(up);
  EXPECT_FALSE(pad.GetButton("allJ0"));
  EXPECT_TRUE(pad.GetButtonUp("allJ0"));
  queue.BeginFrame();
  EXPECT_FALSE(pad.GetButtonUp("allJ0")) << "released in the frame before";
  // A stick resting a little off the centre reads centred; past the dead
  // zone it reads as it is, either way.
  const struct {
    float raw;
    float read;
  } drifts[] = {{0.1f, 0.0f}, {-0.14f, 0.0f}, {0.15f, 0.15f}, {-0.2f, -0.2f}, {1.0f, 1.0f}};
  for (const auto& d : drifts) {
    queue.BeginFrame();
    InputEvent drift = Pad(InputEventType::ControllerAxis, 7);
    drift.PadAxis = ControllerAxis::RightY;
    drift.Value = d.raw;
    queue.Push(drift);
    EXPECT_FLOAT_EQ(pad.GetAxis("allJa14"), d.read) << d.raw;
  }
  const struct {
    const char* name;
    ControllerButton button;
  } buttons[] = {{"allJ0", ControllerButton::A},           {"allJ2", ControllerButton::X},
                 {"allJ3", ControllerButton::Y},           {"allJ4", ControllerButton::LeftShoulder},
                 {"allJ5", ControllerButton::RightShoulder}, {"allJ10", ControllerButton::Back}};
  for (const auto& b : buttons) {
    ControllerButton got = ControllerButton::Count;
    EXPECT_TRUE(QueueGamepad::ButtonOf(b.name, got));
    EXPECT_EQ(got, b.button) << b.name;
  }
}

}  // namespace
