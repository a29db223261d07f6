// The battle's windows in the built-in catalogue: every entry loads, every
// template builds its layout with every element its code binds.

#include <gtest/gtest.h>

#include <set>

#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/BattleWindowsTestHost.h"
#include "testing/LogCapture.h"

namespace battle_window_catalogue_test {

using namespace Client::UI;
using Client::Battle::View::BattleWindowCatalogue;

// Fills an empty settings object from the catalogue, then builds each entry's window from its
// template and wakes it. The ids met on the way are gathered and compared with a fixed list, so a
// missing window fails as surely as an unexpected one. The log capture starts before the catalogue
// is read, so a message it catches from loading or building also fails the test.
TEST(BattleWindowCatalogue, EveryEntryLoadsAndBuildsWithoutAnError) {
  Testing::Ui::UiRig rig(BattleWindowsTest::RigOptions());
  Testing::LogCapture log;
  ArvWindowSettings settings;
  BattleWindowCatalogue::AddTo(settings);
  const std::set<int32_t> expected = {
      WindowList::IngameAnnounce,         WindowList::IngameSettings,        WindowList::IngameSideQuests,
      WindowList::IngameDialog,           WindowList::AfterBattleWindow,     WindowList::ControlHelp,
      WindowList::IngameLocalizedAnimation, WindowList::GameOverPopup,       WindowList::IngameTowerWindow,
      WindowList::AfterBattleTowerWindow, WindowList::IngameTowerPopup,      WindowList::IngameAsyncPVPWindow,
      WindowList::AfterBattleAsyncPvp,    WindowList::FightStart,            WindowList::IngameSyncPveDamageWindow,
      WindowList::IngameSyncPvePopupWindow, WindowList::IngameCoopCountdown, WindowList::IngameMapProgressWindow,
      WindowList::IngameHalloweenPopupWindow, WindowList::CutsceneSkipWindow};
  std::set<int32_t> loaded;
  for (const auto& e : settings.data) {
    SCOPED_TRACE(e.name);
    loaded.insert(e.id);
    // The assertion leaves the test here, because the next line calls the template.
    ASSERT_TRUE(e.windowTemplate);
    std::unique_ptr<ArvBaseWindow> w = e.windowTemplate();
    ASSERT_NE(w, nullptr);
    w->Awake();
    EXPECT_EQ(w->root().name(), e.name);
  }
  EXPECT_EQ(loaded, expected);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
  // Added again, the entries already there stay and nothing doubles.
  BattleWindowCatalogue::AddTo(settings);
  // The set above would hide an id listed twice; comparing the entry count with the set's size
  // reveals it.
  EXPECT_EQ(settings.data.size(), expected.size());
  EXPECT_TRUE(settings.Initialize());
}

}  // namespace battle_window_catalogue_test
