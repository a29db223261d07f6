#pragma once

// The battle HUD open on a UI rig's screen with every control shown, over a
// stand-in world and owner (which holds the input store the controls
// write): what the HUD's input tests and benchmarks press
// through. No test framework here.

#include <memory>
#include <string>

#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/config/YALGameConfig.h"
#include "testing/ui/HudFakes.h"
#include "testing/ui/UiRig.h"

namespace HudTest {

struct HudOnScreen {
  explicit HudOnScreen(int32_t width = 1920, int32_t height = 1080) {
    Client::YALGameConfig::Data().useBattleJoystick = false;
    Testing::Ui::UiRig::Options o;
    o.width = width;
    o.height = height;
    o.windows = [](Client::UI::ArvWindowSettings& s) { Client::Battle::View::HudWindows::AddTo(s); };
    rig = std::make_unique<Testing::Ui::UiRig>(o);
    hud = rig->Manager().Open<Client::Battle::View::BattleHud>(Client::UI::WindowList::BattleHud);
    owner.world = &world;
    if (hud != nullptr) hud->Init(visibility, &owner);
    // The move stick, the three abilities, the jump, the attack and the special.
    for (int32_t id : {1, 2, 3, 4, 5, 6, 7}) visibility.ShowElement(id);
    rig->Frame();
  }
  ~HudOnScreen() { rig.reset(); }
  // The store the HUD's controls write (the owner's, as a session's).
  BattleInput& input() { return owner.input; }

  Client::Battle::View::ElementsVisibilityController visibility{[](const std::string&) {}};
  FakeWorldView world;
  FakeOwner owner;
  std::unique_ptr<Testing::Ui::UiRig> rig;
  Client::Battle::View::BattleHud* hud = nullptr;
};

}  // namespace HudTest
