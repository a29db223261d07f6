#pragma once

// The battle's windows in the window catalogue: their templates registered
// under their class names and the entries of the built-in catalogue's
// "BattleWindows" folder (content/ui/ArvWindows.xml).

#include "client/ui/framework/ArvWindowSettings.h"

namespace Client::Battle::View {

struct BattleWindowCatalogue {
  static constexpr const char* FOLDER = "BattleWindows";
  // Registers the templates (idempotent).
  static void RegisterTemplates();
  // Registers the templates and appends the battle's entries to `settings`
  // (ids already there stay).
  static void AddTo(Client::UI::ArvWindowSettings& settings);
};

}  // namespace Client::Battle::View
