#include "client/ui/screens/ClientScreens.h"

#include "client/ui/base/CampaignWindows.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/events/RewardProgressBarPopup.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/InventoryPanels.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/mail/MailWindow.h"
#include "client/ui/quests/DailyMissionsWindow.h"
#include "client/ui/quests/QuestsMetaEventWidget.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/StoreScreens.h"
#include "client/ui/framework/WindowList.h"

namespace Client::UI {

namespace {

// The quest widget as the events window's kind widget.
class QuestsKindWidget final : public IMetaEventKindWidget {
 public:
  explicit QuestsKindWidget(QuestsMetaEventWidget& widget) : mWidget(widget) {}
  void Refresh(Shared::ArvMeta::Items::ItemID selectedEventId, bool resetScroll) override {
    mWidget.Refresh(selectedEventId, resetScroll);
  }
  void OnWindowRelease() override { mWidget.OnWindowRelease(); }

 private:
  QuestsMetaEventWidget& mWidget;
};

}  // namespace

void ClientScreens::AddTo(ArvWindowSettings& settings) {
  // The templates first: the catalogue refuses an entry whose template is unknown.
  RewardScreens::RegisterTemplates();
  HeroScreens::RegisterTemplates();
  StoreScreens::RegisterTemplates();
  MailScreens::RegisterTemplates();
  BaseScreens::RegisterTemplates();
  EventScreens::RegisterTemplates();
  QuestScreens::RegisterTemplates();
  FrameworkWindows::AddTo(settings);
}

void ClientScreens::Install() {
  UIScreens::Install();
  // The top bar's level and wallet read the player's inventory.
  InventoryPanels::Install();
  RewardScreens::Install();
  HeroScreens::Install();
  // The event screens answer the window interface's event, arena and
  // seasonal calls with their data (score, new season, place, league).
  EventScreens::Install();
  StoreScreens::Install();
  // The tower's in-battle revive and the run's next floor.
  BaseScreens::Install();
  MailScreens::Install();
  MetaEventsWindow::QuestsWidget() = [](ArvBaseWindow& window, UIElement& parent) -> IMetaEventKindWidget* {
    QuestsMetaEventWidget& widget = window.AddWidget<QuestsMetaEventWidget>(window, parent);
    return &window.Own<QuestsKindWidget>(widget);
  };
  RewardProgressBarPopup::OpenBox() = [](const std::string& boxImagePath, const Shared::ArvMeta::ItemsDropData& drop) {
    OpenBoxWindow::Show(boxImagePath, drop, WindowList::OpenBox);
  };
  AsyncPvpEnemiesScrollItem::OpenSquad() = [](int64_t enemyPlayerId) {
    ArvWindowManager* m = ArvWindowManager::Instance();
    auto* start = m != nullptr ? m->Get<TowerMissionStartWindow>(WindowList::TowerMissionStart) : nullptr;
    if (start == nullptr) return false;
    start->InitWithAsyncPvp(enemyPlayerId);
    m->ProcessOpen(start);
    return true;
  };
}

void ClientScreens::Uninstall() {
  AsyncPvpEnemiesScrollItem::OpenSquad() = nullptr;
  RewardProgressBarPopup::OpenBox() = nullptr;
  MetaEventsWindow::QuestsWidget() = nullptr;
  MailScreens::Uninstall();
  BaseScreens::Uninstall();
  StoreScreens::Uninstall();
  EventScreens::Uninstall();
  HeroScreens::Uninstall();
  RewardScreens::Uninstall();
  InventoryPanels::Uninstall();
  UIScreens::Uninstall();
}

}  // namespace Client::UI
