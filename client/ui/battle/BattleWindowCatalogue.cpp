/*
 * Ties template names to functions that build the battle's window classes, then merges the
 * battle's part of the built-in catalogue text into the caller's settings. Registration hands over
 * factories, so no window is built until one of them is called. The merge parses into a local
 * settings object first and compares by id, so an entry the caller already holds is not
 * overwritten.
 */
#include "client/ui/battle/BattleWindowCatalogue.h"

#include <memory>
#include <string>

#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/battle/IngameAnnounce.h"
#include "client/ui/battle/IngameDialogWindow.h"
#include "client/ui/battle/IngameReviveWindow.h"
#include "client/ui/battle/IngameSettingsWindow.h"
#include "client/ui/battle/IngameSideQuestsWindow.h"
#include "client/ui/battle/IngameSyncPveDamageWindow.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/battle/SmallBattleWindows.h"
#include "client/ui/framework/WindowCatalogue.h"

namespace Client::Battle::View {

using Client::UI::ArvBaseWindow;
using Client::UI::ArvWindowSettings;
using Client::UI::WindowTemplates;

namespace {
// W must have a default constructor and convert to ArvBaseWindow, or this does not compile. The
// lambda captures nothing, so it depends on no object's lifetime; each call makes a new window
// that the caller owns.
template <class W>
ArvWindowSettings::WindowTemplate Plain() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}
}  // namespace

void BattleWindowCatalogue::RegisterTemplates() {
  WindowTemplates::Register("IngameDialogWindow", Plain<IngameDialogWindow>());
  WindowTemplates::Register("IngameAnnounce", Plain<IngameAnnounce>());
  WindowTemplates::Register("CutsceneSkipWindow", Plain<CutsceneSkipWindow>());
  WindowTemplates::Register("IngameLocalizedAnimationWindow", Plain<IngameLocalizedAnimationWindow>());
  WindowTemplates::Register("IngamePlayAnimationMachine", Plain<IngamePlayAnimationMachine>());
  WindowTemplates::Register("ControlHelpWindow", Plain<ControlHelpWindow>());
  WindowTemplates::Register("FightStartWindow", Plain<FightStartWindow>());
  WindowTemplates::Register("GameOverPopup", Plain<GameOverPopup>());
  WindowTemplates::Register("AfterBattleWindow", Plain<AfterBattleWindow>());
  WindowTemplates::Register("AfterBattleTowerWindow", Plain<AfterBattleTowerWindow>());
  WindowTemplates::Register("AfterBattleAsyncPvpWindow", Plain<AfterBattleAsyncPvpWindow>());
  WindowTemplates::Register("IngameSideQuestsWindow", Plain<IngameSideQuestsWindow>());
  WindowTemplates::Register("IngameMapProgressWindow", Plain<IngameMapProgressWindow>());
  WindowTemplates::Register("IngameSettingsWindow", Plain<IngameSettingsWindow>());
  WindowTemplates::Register("IngameTowerWindow", Plain<IngameTowerWindow>());
  WindowTemplates::Register("IngameTowerPopup", Plain<IngameTowerPopup>());
  WindowTemplates::Register("IngameSyncPveDamageWindow", Plain<IngameSyncPveDamageWindow>());
  WindowTemplates::Register("IngameCoopCountdown", Plain<IngameCoopCountdown>());
  WindowTemplates::Register("IngameAsyncPVPWindow", Plain<IngameAsyncPVPWindow>());
  WindowTemplates::Register("IngameHalloweenPopupWindow", Plain<IngameHalloweenPopupWindow>());
  WindowTemplates::Register("IngameSyncPvePopupWindow", Plain<IngameSyncPvePopupWindow>());
}

void BattleWindowCatalogue::AddTo(ArvWindowSettings& settings) {
  RegisterTemplates();
  ArvWindowSettings battle;
  const std::string_view text = Client::UI::WindowCatalogue::BuiltinText();
  Client::UI::WindowCatalogue::Load(text.data(), text.size(), "content/ui/ArvWindows.xml", battle, FOLDER);
  // The check runs against `settings` as it grows, so a repeated id among the battle's own entries
  // is dropped too and the first one wins. With ids 3 and 5 in `settings` and 5, 8, 8 in `battle`,
  // only the first 8 is appended.
  for (ArvWindowSettings::Entry& e : battle.data) {
    bool present = false;
    for (const auto& have : settings.data) present = present || have.id == e.id;
    // `battle` is a local that goes away on return, so its entries can be moved out; a moved entry
    // is not read again.
    if (!present) settings.data.push_back(std::move(e));
  }
}

}  // namespace Client::Battle::View
