#pragma once

// The catalogue entries and templates of the HUD's own windows: the battle
// HUD (1), the in-battle unit UI (5) and the hero switch row (141). The
// battle view adds them beside the framework's windows before the window
// manager is made.

#include "client/ui/framework/ArvWindowSettings.h"

namespace Client::Battle::View {

struct HudWindows {
  // Registers the templates and appends the entries (ids already there stay).
  static void AddTo(UI::ArvWindowSettings& settings);
};

}  // namespace Client::Battle::View
