/*
 * Turns key events into calls on the battle HUD's controls. OnEvent sorts a key into steering,
 * hero switching or a button, and keeps the held state in two bit sets: mHeld for the steering
 * keys and mPressed for the buttons. Steer works out the stick from the whole of mHeld each time,
 * while buttons report only changes of their bit. ReleaseAll brings both sets and the controls
 * back to rest.
 */
#include "client/ui/battle/QueueKeyboard.h"

#include <cmath>

#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"

namespace Client::Battle::View {

using Platform::Input::InputEventType;
using Platform::Input::Key;

namespace {

constexpr QueueKeyboard::Binding BUTTONS[] = {
    {Key::J, JoystickButtonType::ATTACK},      {Key::Num1, JoystickButtonType::BUTTON_1},
    {Key::Num2, JoystickButtonType::BUTTON_2}, {Key::Num3, JoystickButtonType::BUTTON_3},
    {Key::Num4, JoystickButtonType::BUTTON_4}, {Key::Q, JoystickButtonType::SPECIAL},
    {Key::E, JoystickButtonType::SUMMON_PW},   {Key::K, JoystickButtonType::JUMP},
};

// Per way, the letter and the arrow.
constexpr Key WAYS[4][2] = {{Key::A, Key::Left}, {Key::D, Key::Right}, {Key::W, Key::Up}, {Key::S, Key::Down}};

// The caller's HUD is preferred; without one the window manager is searched, and the result is
// null when there is no manager or no such window.
BattleHud* OpenHud(BattleHud* hud) {
  if (hud != nullptr) return hud;
  UI::ArvWindowManager* manager = UI::ArvWindowManager::Instance();
  return manager != nullptr ? manager->SearchWindow<BattleHud>(UI::WindowList::BattleHud) : nullptr;
}

}  // namespace

std::span<const QueueKeyboard::Binding> QueueKeyboard::Buttons() { return BUTTONS; }

// Gives the key's bit in mHeld, way * 2 + k, or -1 for a key that does not steer. D is way 1,
// letter 0, so bit 2; the right arrow is bit 3.
int32_t QueueKeyboard::WayOf(Key key) {
  for (int32_t way = 0; way < WAY_COUNT; ++way) {
    for (int32_t k = 0; k < 2; ++k) {
      if (WAYS[way][k] == key) return way * 2 + k;
    }
  }
  return -1;
}

bool QueueKeyboard::Controls(Key key) {
  if (WayOf(key) >= 0 || key == Key::Tab) return true;
  for (const Binding& b : BUTTONS) {
    if (b.key == key) return true;
  }
  return false;
}

bool QueueKeyboard::OnEvent(const Platform::Input::InputEvent& e, BattleHud* hud) {
  // A focus event with X at 0 means the focus was lost. Key-ups may then go elsewhere, so
  // everything is let go here.
  if (e.Type == InputEventType::WindowFocus && e.X == 0.0f) {
    ReleaseAll(hud);
    return false;
  }
  if (e.Type != InputEventType::KeyDown && e.Type != InputEventType::KeyUp) return false;
  if (!Controls(e.KeyCode)) return false;
  const bool down = e.Type == InputEventType::KeyDown;
  // Auto-repeat is still claimed as a battle key but changes nothing; otherwise a held Tab would
  // run through the heroes.
  if (down && e.Repeat) return true;
  BattleHud* open = OpenHud(hud);
  if (const int32_t way = WayOf(e.KeyCode); way >= 0) {
    // The bit is kept even with no HUD open, so a later Steer still knows the key is down.
    mHeld.set(size_t(way), down);
    if (open != nullptr) Steer(*open);
    return true;
  }
  if (e.KeyCode == Key::Tab) {
    if (down) SwitchHero((e.Modifiers & Platform::Input::MOD_SHIFT) == 0, open);
    return true;
  }
  for (const Binding& b : BUTTONS) {
    if (b.key != e.KeyCode) continue;
    const size_t bit = size_t(b.button);
    // Only a change goes on to the control. After ReleaseAll the bit is clear, so the late key-up
    // of a key held through the focus loss does not release the control twice.
    if (mPressed.test(bit) == down) return true;
    mPressed.set(bit, down);
    if (open == nullptr) return true;
    ArvJoystick* joystick = open->FindJoystick(b.button);
    if (joystick == nullptr) {
      open->PressButton(b.button, down);
    } else if (down) {
      joystick->OnKeyDown();
    } else {
      joystick->OnKeyUp();
    }
    return true;
  }
  return true;
}

void QueueKeyboard::SwitchHero(bool next, BattleHud* hud) {
  UI::ArvWindowManager* manager = hud != nullptr && hud->windowManager != nullptr ? hud->windowManager
                                                                                  : UI::ArvWindowManager::Instance();
  if (manager == nullptr) return;
  auto* heroes = manager->SearchWindow<IngameCharacterWindow>(UI::WindowList::IngameCharacterWindow);
  if (heroes != nullptr) heroes->OnSelect(next);
}

void QueueKeyboard::ReleaseAll(BattleHud* hud) {
  BattleHud* open = OpenHud(hud);
  // Cleared before Steer runs, so that the stick is sent to its centre.
  mHeld.reset();
  if (open == nullptr) {
    mPressed.reset();
    return;
  }
  Steer(*open);
  for (const Binding& b : BUTTONS) {
    if (!mPressed.test(size_t(b.button))) continue;
    mPressed.reset(size_t(b.button));
    if (ArvJoystick* joystick = open->FindJoystick(b.button)) {
      joystick->OnKeyUp();
    } else {
      open->PressButton(b.button, false);
    }
  }
}

void QueueKeyboard::Steer(BattleHud& hud) {
  ArvJoystick* move = hud.FindJoystick(JoystickButtonType::MOVE);
  if (move == nullptr) return;
  // A way counts as held while either of its two keys is down, so letting go of D while the right
  // arrow is held keeps steering right.
  auto held = [this](Way way) { return mHeld.test(size_t(way) * 2) || mHeld.test(size_t(way) * 2 + 1); };
  // The stick runs y up.
  const float x = float(held(RIGHT)) - float(held(LEFT));
  const float y = float(held(UP)) - float(held(DOWN));
  const float length = std::sqrt(x * x + y * y);
  // Diagonals are scaled to length 1: D with W gives (1, 1), length about 1.414, so about (0.707,
  // 0.707). Opposite keys cancel, and the zero length is caught before the division.
  move->SteerByKeys(length > 0.0f ? Geom2d::Vector(x / length, y / length) : Geom2d::Vector::Zero);
}

}  // namespace Client::Battle::View
