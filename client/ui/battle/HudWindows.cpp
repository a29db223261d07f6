/*
 * Describes the HUD's three windows in one local table, then walks it to publish each in two
 * places: its template under its name in the template registry, and an entry in the settings
 * passed in. An id already in the settings keeps its existing entry.
 */
#include "client/ui/battle/HudWindows.h"

#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/battle/IngameUnitUI.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"

namespace Client::Battle::View {

namespace {
// W needs a default constructor; the window is made only when the template is called.
template <class W>
UI::ArvWindowSettings::WindowTemplate Plain() {
  return [] { return std::unique_ptr<UI::ArvBaseWindow>(new W()); };
}
}  // namespace

void HudWindows::AddTo(UI::ArvWindowSettings& settings) {
  struct Made {
    int32_t id;
    const char* name;
    UI::ArvWindowSettings::WindowTemplate make;
    // Controls and panels keep out of a screen's notches and rounded
    // corners; the overhead widgets follow the units over the whole screen.
    bool safeArea;
  };
  const Made made[] = {
      {UI::WindowList::BattleHud, "BattleHud", Plain<BattleHud>(), true},
      {UI::WindowList::IngameUnitUI, "IngameUnitUI", Plain<IngameUnitUI>(), false},
      {UI::WindowList::IngameCharacterWindow, "IngameCharacterWindow", Plain<IngameCharacterWindow>(), true},
  };
  for (const Made& m : made) {
    // Done before the presence check, so the template is registered even when the entry is
    // skipped.
    UI::WindowTemplates::Register(m.name, m.make);
    bool present = false;
    // Also sees entries appended by an earlier call, so a second call adds no duplicates.
    for (const auto& have : settings.data) present = present || have.id == m.id;
    if (present) continue;
    UI::ArvWindowSettings::Entry e;
    e.id = m.id;
    e.name = m.name;
    e.windowTemplate = m.make;
    e.useSafeArea = m.safeArea;
    e.backAction = UI::ArvWindowSettings::BackAction::Skip;
    settings.data.push_back(std::move(e));
  }
}

}  // namespace Client::Battle::View
