// The event and arena screens' side of the meta windows' hooks.

#include "client/ui/events/ArenaShared.h"
#include "client/ui/framework/LobbyWindows.h"

namespace Client::UI {

using namespace ArenaParts;

// ---- EventScreens

EventScreens& EventScreens::Instance() {
  // Built on the first call and shared from then on, so Install and Uninstall act on the same
  // object.
  static EventScreens screens;
  return screens;
}

// Ties window names to factories. No window is built here: each is made when its factory runs, and
// the unique_ptr passes ownership to whoever called it. The aggregator windows are added by their
// own function at the end.
void EventScreens::RegisterTemplates() {
  WindowTemplates::Register("MainAsyncPvpWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MainAsyncPvpWindow()); });
  WindowTemplates::Register("AsyncPvpEnemiesWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpEnemiesWindow()); });
  WindowTemplates::Register("AsyncPvpEnemyInfoPopup",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpEnemyInfoPopup()); });
  WindowTemplates::Register("AsyncPvpRewardsWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpRewardsWindow()); });
  WindowTemplates::Register("NewLeagueWindow", [] { return std::unique_ptr<ArvBaseWindow>(new NewLeagueWindow()); });
  WindowTemplates::Register("NewLeaderBoardPlaceWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new NewLeaderBoardPlaceWindow()); });
  WindowTemplates::Register("AsyncPvpShopWindow", [] { return std::unique_ptr<ArvBaseWindow>(new AsyncPvpShopWindow()); });
  WindowTemplates::Register("MetaEventsWindow", [] { return std::unique_ptr<ArvBaseWindow>(new MetaEventsWindow()); });
  WindowTemplates::Register("SyncPveMatchmakingSearchWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new SyncPveMatchmakingSearchWindow()); });
  WindowTemplates::Register("MatchmakingIndicator",
                            [] { return std::unique_ptr<ArvBaseWindow>(new MatchmakingIndicatorWindow()); });
  WindowTemplates::Register("SyncPveBattleResultWindow",
                            [] { return std::unique_ptr<ArvBaseWindow>(new SyncPveBattleResultWindow()); });
  RegisterAggregatorWindowTemplates();
}

// The pattern of these hooks: take the window from the manager and fill it, or, when there is no
// manager or no such window, pass the same arguments to Next() so that the call is not lost.
void EventScreens::OpenAggregatorScore(const std::string& name, const std::string& description, int32_t points,
                                       int32_t stars) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<AggregatorScoreWindow>(WindowList::AggregatorScoreWindow) : nullptr;
  if (w == nullptr) {
    Next().OpenAggregatorScore(name, description, points, stars);
    return;
  }
  w->Init(name, description, points, stars);
}

// Get, Init, ProcessOpen: the season number is set before the window is opened, unlike the score
// window above, which is filled after OpenExclusive.
void EventScreens::OpenAggregatorNewSeason(int32_t seasonNumber) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<AggregatorNewSeasonWindow>(WindowList::AggregatorNewSeason) : nullptr;
  if (w == nullptr) {
    Next().OpenAggregatorNewSeason(seasonNumber);
    return;
  }
  w->Init(seasonNumber);
  m->ProcessOpen(w);
}

void EventScreens::OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView& view, std::function<void()> onSubmit) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // A result still on screen is closed first, so the new one goes through a full opening with its
  // own data and its own callback.
  if (m != nullptr && m->IsOpened(WindowList::SyncPveBattleResult)) m->Close(WindowList::SyncPveBattleResult, true);
  auto* w = m != nullptr ? m->Get<SyncPveBattleResultWindow>(WindowList::SyncPveBattleResult) : nullptr;
  // onSubmit is moved on either path but never on both, because this branch returns before the
  // second move.
  if (w == nullptr) {
    Next().OpenSyncPveBattleResult(view, std::move(onSubmit));
    return;
  }
  w->Init(view.HeroDescIds, view.UnitSkinIds, view.PlayerNames, view.DamagePercent, view.PlayerDrop, view.AlliesDrop,
          std::move(onSubmit));
  m->ProcessOpen(w);
}

// Opens the events window first and then asks it to select. The selection is a try, and its
// outcome is not looked at here.
void EventScreens::SelectMetaEventByDescriptionId(int16_t descriptionId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<MetaEventsWindow>(WindowList::MetaEvents) : nullptr;
  if (w == nullptr) {
    Next().SelectMetaEventByDescriptionId(descriptionId);
    return;
  }
  w->TrySelectEventByDescriptionId(descriptionId);
}

// As above, but by the held item's id instead of the description's; the two ids are of different
// types and must not be mixed.
void EventScreens::SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID itemId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->OpenExclusive<MetaEventsWindow>(WindowList::MetaEvents) : nullptr;
  if (w == nullptr) {
    Next().SelectMetaEventByItemId(itemId);
    return;
  }
  w->TrySelectEventByItemId(itemId);
}

// Puts two hook layers in place, the window calls and the window stack, both belonging to the one
// instance.
void EventScreens::Install() {
  Instance().WindowsOver::Install();
  Instance().stack.Install();
  // The main menu's events button opens the events screen while there is
  // an event or a pending one to show.
  MainMenuWindow::Installed().canOpenMetaEvents = [] { return MetaEventsWindow::CanOpen(); };
}

// Undoes Install in reverse order: the menu's callback first, then the stack, then the window
// calls.
void EventScreens::Uninstall() {
  MainMenuWindow::Installed().canOpenMetaEvents = nullptr;
  Instance().stack.Uninstall();
  Instance().WindowsOver::Uninstall();
}

void EventScreens::OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse* leaderBoard,
                                           int16_t points) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<NewLeaderBoardPlaceWindow>(WindowList::NewLeaderBoardPlace) : nullptr;
  if (w == nullptr) {
    Next().OpenNewLeaderBoardPlace(leaderBoard, points);
    return;
  }
  w->Init(leaderBoard, points);
  m->ProcessOpen(w);
}

// The arena shop is handled here only if both the window id and the building's actual type match.
// In every other case, including a shop window that cannot be got, control falls through to the
// next hook.
void EventScreens::Stack::OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem& building) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  const auto* shop = dynamic_cast<const AsyncPvpShopWindow::Shop*>(&building);
  if (windowId == WindowList::AsyncPvpShop && shop != nullptr && m != nullptr) {
    if (auto* w = m->Get<AsyncPvpShopWindow>(windowId)) {
      w->Init(*shop);
      m->ProcessOpen(w);
      return;
    }
  }
  Next().OpenWithBuilding(windowId, building);
}

void EventScreens::Stack::OpenExclusive(int32_t windowId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // An arena window that is not open yet goes through its own TryOpenWindow, and the next hook is
  // not called. One that is already open takes the usual way at the end.
  if (windowId == WindowList::MainAsyncPvp && m != nullptr && !m->IsOpened(windowId)) {
    MainAsyncPvpWindow::TryOpenWindow();
    return;
  }
  // The manager is checked before the return point is taken, so the point is not asked for when
  // there is nothing to show it in.
  if (windowId == WindowList::AggregatorMissions && m != nullptr) {
    // Back from a map point's battle: the window shows that point.
    if (const std::optional<int32_t> point = ArvMeta::AggregatorItemExtensions::TakeReturnMapPoint()) {
      // A window already there is pointed to the map point in place; otherwise one is got, given
      // the point and then opened. Without a return point the request goes on to the next hook
      // like any other.
      if (auto* shown = m->SearchWindow<AggregatorMissionsWindow>(windowId)) {
        shown->Init(*point);
        return;
      }
      if (auto* w = m->Get<AggregatorMissionsWindow>(windowId)) {
        w->Init(*point);
        m->ProcessOpen(w);
        return;
      }
    }
  }
  Next().OpenExclusive(windowId);
}

// Nothing is opened for this: the arena window is only searched for, and if none is found the call
// is passed on.
void EventScreens::CloseArenaTicketDialog() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (auto* w = m != nullptr ? m->SearchWindow<MainAsyncPvpWindow>(WindowList::MainAsyncPvp) : nullptr) {
    w->TryCloseBuyTicketDialog();
    return;
  }
  Next().CloseArenaTicketDialog();
}

}  // namespace Client::UI
