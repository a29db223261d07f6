// The co-op search window against the meta-server double, ended by each of
// its four ways (cancel, the failed and stopped pushes, the battle's
// loading), and the result window's order of the two damage shares.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/events/CoopWindows.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/tests/EventScreensHost.h"
#include "client/ui/tests/MetaWalkNames.h"
#include "meta/models/CoopModels.h"
#include "meta/models/ItemUpdates.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaKinds.h"
#include "testing/ui/UiRig.h"

namespace coop_windows_test {

using namespace MetaWalkNames;
namespace Common = Shared::Meta::Common;

// Drives the co-op search and result windows from both ends: the fixture connects a client to the
// server double, gives it one event item with this id and opens the screens. A test then sends
// pushes from session 0, taps buttons or closes windows, and pumps until the interface has
// reacted, because messages need pumping to arrive. Whether the event counts as played is read
// from the preferences, so Start clears that key before any search opens.
constexpr int32_t EVENT = 820;

size_t Sent(const MetaServerDouble& server, const std::string& part) {
  return server.RequestsNaming(part);
}

struct Fixture : EventScreensTest::EventScreensHost {
  bool Start() {
    if (!meta.UseDatabase(MetaTesting::KindsContainer()) || !server.Start()) return false;
    if (!meta.ConnectTo(server)) return false;
    // A mark left by an earlier test would make Played() true before any search had run, and the
    // check after the cancel would fail.
    Platform::Prefs::Preferences().DeleteKey(ArvMeta::GameEventsExtensions::PLAYED_GAME_EVENTS_KEY);
    std::vector<std::unique_ptr<ItemUpdateContainer>> first;
    first.push_back(ItemUpdateContainer::Add(std::make_unique<Common::CoopGameEventClientItem>(
        ItemID(EVENT), int16_t(34), true, 1, 2, std::vector<int16_t>{1}, false,
        std::make_unique<Shared::CommonData::Yal::Price>(), std::vector<Common::CoopGameEventClientItem::Map>(1))));
    if (!server.PushItems(0, std::move(first), 1)) return false;
    // Waits until the pushed item is in the inventory, so the screens open with the event already
    // present.
    if (!meta.PumpUntil([&] { return meta.Inventory().GameEvents.Count() == 1; })) return false;
    OpenScreens();
    return true;
  }

  // Init ties the window to the event before the first frames run. The result is null if the
  // window did not open, so callers assert on it before going on.
  SyncPveMatchmakingSearchWindow* OpenSearch() {
    auto* w = ui->Manager().OpenExclusive<SyncPveMatchmakingSearchWindow>(WindowList::SyncPveMatchmakingSearchWindow);
    if (w != nullptr) w->Init(ItemID(EVENT));
    ui->Run(0.1f);
    return w;
  }

  bool Searching() const { return ui->Manager().IsOpened(WindowList::SyncPveMatchmakingSearchWindow); }
  // The -1 is the fallback handed to GetPlayedTime, so any other result means that a time was
  // stored for the event.
  bool Played() const { return ArvMeta::GameEventsExtensions::GetPlayedTime(ItemID(EVENT), -1) != -1; }
};

TEST(CoopSearch, EachPushAndTheCancelEndTheSearchWithoutMarkingTheEvent) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  // The stopped push: closed, one warning.
  ASSERT_NE(f.OpenSearch(), nullptr);
  {
    // The capture starts before the push goes out, so the warning cannot slip past it.
    Testing::LogCapture log;
    ASSERT_TRUE(f.server.WithSession(0, [](MetaYalProtocol& p) {
      Common::CoopBattleSearchStoppedRequest stopped;
      p.GameEvents.CoopBattleSearchStopped.Send(stopped);
    }));
    ASSERT_TRUE(f.Pump([&] { return !f.Searching(); }));
    bool warned = false;
    // The whole line has to match; one hit among the captured lines is enough, and repeats are not
    // counted.
    for (const auto& line : log.Texts()) warned = warned || line == "CoopBattleSearchStopped!";
    EXPECT_TRUE(warned);
  }
  // The failed push: closed with the server-full alert.
  ASSERT_NE(f.OpenSearch(), nullptr);
  ASSERT_TRUE(f.server.WithSession(0, [](MetaYalProtocol& p) {
    Common::CoopBattleSearchFailedRequest failed;
    p.GameEvents.CoopBattleSearchFailed.Send(failed);
  }));
  ASSERT_TRUE(f.Pump([&] { return !f.Searching(); }));
  EXPECT_TRUE(f.ui->Manager().IsOpened(WindowList::AlertWindow));
  // The alert must be gone here, or the last check of this test would find this one and not a
  // newly opened one.
  f.ui->Manager().Close(WindowList::AlertWindow, true);
  // The cancel: the stop request, then closed once it is answered.
  ASSERT_NE(f.OpenSearch(), nullptr);
  ASSERT_TRUE(f.ui->Tap("SyncPveMatchmakingSearchWindow/panel/cancel"));
  ASSERT_TRUE(f.Pump([&] { return Sent(f.server, "StopCoopBattleSearching") == 1; }));
  ASSERT_TRUE(f.Pump([&] { return !f.Searching(); }));
  // One check covers all three endings, since nothing clears the key between them.
  EXPECT_FALSE(f.Played());
  // A push while no search window is shown changes nothing.
  ASSERT_TRUE(f.server.WithSession(0, [](MetaYalProtocol& p) {
    Common::CoopBattleSearchFailedRequest failed;
    p.GameEvents.CoopBattleSearchFailed.Send(failed);
  }));
  // No change is expected, so there is no condition to wait for; a fixed amount of pumping gives
  // the push its chance to arrive.
  f.meta.Pump(5);
  EXPECT_FALSE(f.ui->Manager().IsOpened(WindowList::AlertWindow));
}

// The lobby's search indicator of a queued run ends with the server's
// stopped or failed push as well.
TEST(CoopSearch, TheServersPushesEndTheLobbysSearchIndicator) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  const auto shown = [&] { return f.ui->Manager().IsOpened(WindowList::MatchmakingIndicator); };
  // The indicator is shown once with true and once with false, so each form is ended by a
  // different push.
  ASSERT_TRUE(MatchmakingIndicatorWindow::Show(true));
  f.ui->Run(0.1f);
  ASSERT_TRUE(shown());
  ASSERT_TRUE(f.server.WithSession(0, [](MetaYalProtocol& p) {
    Common::CoopBattleSearchStoppedRequest stopped;
    p.GameEvents.CoopBattleSearchStopped.Send(stopped);
  }));
  ASSERT_TRUE(f.Pump([&] { return !shown(); }));
  ASSERT_TRUE(MatchmakingIndicatorWindow::Show(false));
  f.ui->Run(0.1f);
  ASSERT_TRUE(shown());
  ASSERT_TRUE(f.server.WithSession(0, [](MetaYalProtocol& p) {
    Common::CoopBattleSearchFailedRequest failed;
    p.GameEvents.CoopBattleSearchFailed.Send(failed);
  }));
  ASSERT_TRUE(f.Pump([&] { return !shown(); }));
}

TEST(CoopSearch, AnExpiredEventClosesAtOnceAndABattleMarksItPlayed) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  // Gone with the battle's loading: the event counts as played.
  ASSERT_NE(f.OpenSearch(), nullptr);
  // Takes the search window away with neither a push nor a cancel, the one ending here that leaves
  // the played mark.
  f.ui->Manager().CloseAll(true);
  f.ui->Run(0.2f);
  EXPECT_TRUE(f.Played());
  // The event expired: the cancel closes without a request.
  std::vector<std::unique_ptr<ItemUpdateContainer>> gone;
  gone.push_back(ItemUpdateContainer::Delete(ItemID(EVENT)));
  ASSERT_TRUE(f.server.PushItems(0, std::move(gone), 2));
  // The deletion must reach the inventory before the search opens, or the cancel would still find
  // a live event.
  ASSERT_TRUE(f.Pump([&] { return f.meta.Inventory().GameEvents.Count() == 0; }));
  auto* w = f.OpenSearch();
  ASSERT_NE(w, nullptr);
  w->OnCancelClick();
  ASSERT_TRUE(f.Pump([&] { return !f.Searching(); }));
  EXPECT_EQ(Sent(f.server, "StopCoopBattleSearching"), 0u);
}

TEST(CoopResult, TheLargerShareComesFirstAndContinueRunsTheContinuation) {
  Fixture f;
  ASSERT_TRUE(f.Start());
  const std::vector<int16_t> heroes{1, 1};
  const std::vector<int16_t> skins{0, 0};
  const std::vector<std::string> names{"me", "ally"};
  struct Case {
    int32_t share;
    const char* first;
    const char* firstShare;
    const char* second;
  };
  // The share is the percentage handed to the view for "me", and firstShare is what the upper row
  // must show. With 70, "me" leads with 70%; with 20, the ally leads with 100 - 20 = 80%; at 50
  // each, the ally comes first.
  const Case cases[] = {{70, "me", "70%", "ally"}, {50, "ally", "50%", "me"}, {20, "ally", "80%", "me"}};
  for (const Case& c : cases) {
    // Starts from zero for each case, so the wait below proves that this window's button ran its
    // own continuation once.
    int32_t continued = 0;
    Client::Hooks::SyncPveBattleResultView view;
    // The view holds pointers to the vectors, which therefore live outside the loop and outlast
    // each window.
    view.HeroDescIds = &heroes;
    view.UnitSkinIds = &skins;
    view.PlayerNames = &names;
    view.DamagePercent = c.share;
    Client::Hooks::EventWindows().OpenSyncPveBattleResult(view, [&] { ++continued; });
    f.ui->Run(0.2f);
    auto* w = f.ui->Manager().SearchWindow<SyncPveBattleResultWindow>(WindowList::SyncPveBattleResult);
    ASSERT_NE(w, nullptr) << c.share;
    EXPECT_EQ(w->playerElements[0]->playerNameLabel->text, c.first) << c.share;
    EXPECT_EQ(w->playerElements[0]->damageValueLabel->text, c.firstShare) << c.share;
    EXPECT_EQ(w->playerElements[1]->playerNameLabel->text, c.second) << c.share;
    // The highlight colour follows the player and not the place: with a share of 20 it is expected
    // on element 1.
    const bool playerFirst = std::string(c.first) == "me";
    EXPECT_EQ(w->playerElements[playerFirst ? 0 : 1]->playerNameLabel->textColor,
              FromPacked(SyncPveBattleResultPlayerElement::currentPlayerNameColorHex));
    ASSERT_TRUE(f.ui->Tap("SyncPveBattleResultWindow/continue"));
    ASSERT_TRUE(f.Pump([&] { return continued == 1; })) << c.share;
    f.ui->Run(0.2f);
  }
}

}  // namespace coop_windows_test
