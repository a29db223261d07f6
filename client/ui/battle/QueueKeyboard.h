#pragma once

// The keyboard on the open battle HUD's controls: WASD and the arrows steer
// the move stick, J is the attack, 1 to 4 the abilities, Q the ultimate, E
// the summoner's power and K the jump, each pressed through its control as
// a finger would (the same reports, locks and cooldowns; a button with no
// control of its own sets its flag alone). Tab and Shift+Tab pick the next
// and the previous hero in the hero switch window. Keys held when the
// window loses focus are let go.

#include <bitset>
#include <cstdint>
#include <span>

#include "client/battle/world/UserStrategy.h"
#include "platform/input/InputEvents.h"

namespace Client::Battle::View {

class BattleHud;

class QueueKeyboard {
 public:
  struct Binding {
    Platform::Input::Key key;
    JoystickButtonType button;
  };
  // The keys of the buttons.
  static std::span<const Binding> Buttons();
  // Whether the key steers or presses a control.
  static bool Controls(Platform::Input::Key key);

  // One accepted event of the platform's queue; other events than keys and
  // focus change nothing. `hud` none: the HUD window that is open, if any.
  // True when the event was a key of the battle's controls.
  bool OnEvent(const Platform::Input::InputEvent& e, BattleHud* hud = nullptr);
  // Every key let go.
  void ReleaseAll(BattleHud* hud = nullptr);

 private:
  enum Way : uint8_t { LEFT = 0, RIGHT, UP, DOWN, WAY_COUNT };
  static int32_t WayOf(Platform::Input::Key key);
  static void SwitchHero(bool next, BattleHud* hud);
  void Steer(BattleHud& hud);
  // Two keys per way.
  std::bitset<size_t(WAY_COUNT) * 2> mHeld;
  std::bitset<size_t(JoystickButtonType::_COUNT)> mPressed;
};

}  // namespace Client::Battle::View
