/*
 * Answers the meta hooks by opening windows through the window manager or the popup classes.
 * UIScreens::Install puts one static object per family into the hooks, and calls then reach them
 * from there. Opening by id goes mostly through OpenById, which yields the window or null, and
 * WhenClosed ties a continuation to that result. State is small: the tutorial callback on the
 * window stack and the list of open alerts. The manager is looked up afresh on each call, so these
 * objects can exist before it does or after it is gone.
 */
#include "client/ui/framework/FrameworkWindows.h"

#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/LoadingWindows.h"
#include "client/ui/framework/CustomInput.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "client/app/text/StringBuilder.h"
#include "log/Log.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/OfferModels.h"

namespace Client::UI {

// Merges by id, with the caller's entries winning: if settings holds id 5 and the built-in
// catalogue has 5 and 7, only 7 is appended. Entries load into a local object first, so that each
// can be compared before it is moved across. The search also sees entries appended earlier in the
// loop, so an id repeated within the catalogue goes in once.
void FrameworkWindows::AddTo(ArvWindowSettings& settings) {
  // The built-in catalogue over the one table of framework templates.
  WindowTemplates::RegisterFramework();
  ArvWindowSettings builtin;
  const std::string_view text = WindowCatalogue::BuiltinText();
  WindowCatalogue::Load(text.data(), text.size(), "content/ui/ArvWindows.xml", builtin);
  for (ArvWindowSettings::Entry& e : builtin.data) {
    bool present = false;
    for (const auto& have : settings.data) present = present || have.id == e.id;
    if (!present) settings.data.push_back(std::move(e));
  }
}

void UIScreens::ShowPowerUp(float, float) { OpenWindow(WindowList::PowerUpWindow); }

void UIScreens::ShowInfoMessage(const std::string& text) { InfoPanelWindow::ShowMessage(text); }

void UIScreens::ShowDialog(const Client::Hooks::DialogRequest& dialog) {
  // A request for the alert window is an alert: a dialog of that id would
  // find no dialog there and show nothing, its action never running.
  if (dialog.WindowId == WindowList::AlertWindow) {
    // Only the confirm side is carried over: the cancel caption and OnCancel of the request are
    // not used for an alert.
    BasePopupWindow::ShowAlert(dialog.Title, dialog.Text, dialog.ConfirmCaption, dialog.OnConfirm);
    return;
  }
  BasePopupWindow::ShowDialog(dialog.Title, dialog.Text, dialog.ConfirmCaption, dialog.CancelCaption, dialog.OnConfirm,
                              dialog.OnCancel, dialog.WindowId);
}

void UIScreens::ShowAlert(const std::string& title, const std::string& text, const std::string& button) {
  BasePopupWindow::ShowAlert(title, text, button, {});
}

void UIScreens::OpenWindow(int32_t windowId) {
  // With no manager the request is dropped without a log line, unlike OpenById below.
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Open(windowId);
}

void UIScreens::OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem&, int16_t) {
  OpenWindow(WindowList::EquipmentSelectionPopup);
}

void UIScreens::OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem&) {
  OpenWindow(WindowList::BuildingUpgrade);
}

void UIScreens::OpenSpinner() { WaitingSpinnerWindow::OpenSpinner(); }
void UIScreens::CloseSpinner() { WaitingSpinnerWindow::CloseSpinner(); }
void UIScreens::ShowRewards(const Shared::ArvMeta::ItemsDropData&) { OpenWindow(WindowList::RewardsWindow); }

// The objects are function statics because the hooks keep plain pointers to them: they are built
// on the first call and stay at the same address afterwards. A layer that forwards to the one
// below records what is installed at the moment it goes in, so this has to run before such layers
// do.
void UIScreens::Install() {
  static UIScreens screens;
  Client::Hooks::SetMetaScreens(&screens);
  static UIDialogWindows dialogs;
  static UIItemInfoWindows itemInfo;
  static UIStoreWindows store;
  static UIRewardWindows rewards;
  static UIHeroWindows heroes;
  static UIItemWindows items;
  static UIEventWindows events;
  // The stack comes from Instance() and not from a local static, so that the object in the hooks
  // is the same one that carries tutorialRunning and that CloseArenaTicketDialog uses.
  Client::Hooks::SetMetaWindows(
      {&UIWindowStack::Instance(), &dialogs, &itemInfo, &store, &rewards, &heroes, &items, &events});
}

// Clears only the hooks. The static objects and their state live on, and a later Install puts the
// same ones back.
void UIScreens::Uninstall() {
  Client::Hooks::SetMetaScreens(nullptr);
  Client::Hooks::SetMetaWindows({});
}

// ---- the framework's windows of every family

namespace {
// Returns the window or null. An exclusive request gives back the window of that id already on the
// stack and opens a second one only if there is none. A missing manager returns null silently; a
// manager that fails to open the window leaves an error line. Callers may pass the null straight
// to WhenClosed.
ArvBaseWindow* OpenById(int32_t id, bool exclusive = false) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  if (exclusive) {
    if (ArvBaseWindow* open = m->SearchWindow(id)) return open;
  }
  ArvBaseWindow* w = m->Open(id);
  if (w == nullptr) Shared::Log::e("Window {0} ({1}) cannot be opened", id, std::string(WindowList::NameOf(id)));
  return w;
}

// Runs `done` once when `window` leaves the stack; at once when it is null.
void WhenClosed(ArvBaseWindow* window, std::function<void()> done) {
  // An empty continuation needs no subscription; this also means the handler below starts with
  // something to run.
  if (!done) return;
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (window == nullptr || m == nullptr) {
    done();
    return;
  }
  // The continuation sits behind a shared pointer because std::function copies its lambda: copies
  // of the handler then see the same slot, and once one has emptied it the others do nothing.
  auto pending = std::make_shared<std::function<void()>>(std::move(done));
  // The handler has to know its own subscription, which exists only after Add returns. It
  // therefore captures this shared slot, which starts at 0 and is filled by the assignment.
  auto id = std::make_shared<Shared::Event<ArvBaseWindow*, bool>::Subscription>(0);
  *id = m->OnWindowStackChange.Add([m, window, pending, id](ArvBaseWindow* changed, bool added) {
    // For a window w, the event (w, true) is skipped as an addition, (other, false) as another
    // window, and (w, false) goes on to run the continuation.
    if (changed != window || added || !*pending) return;
    // Moved into a local first, because removing the subscription may destroy this lambda together
    // with its captures. The continuation runs last, so it can open or close windows with this
    // handler already unsubscribed.
    std::function<void()> run = std::move(*pending);
    *pending = nullptr;
    m->OnWindowStackChange.Remove(*id);
    run();
  });
}

}  // namespace

UIWindowStack& UIWindowStack::Instance() {
  static UIWindowStack windows;
  return windows;
}

// The test comes first because calling an empty std::function throws.
bool UIWindowStack::IsTutorialRunning() { return tutorialRunning && tutorialRunning(); }

void UIStoreWindows::OpenBank(int32_t) { OpenById(WindowList::BankWindow, true); }

// The exchange's callback follows its purchase, which only that window
// makes: a window that cannot open buys nothing and calls nothing.
void UIStoreWindows::OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice&, std::function<void()>) {
  OpenById(WindowList::CurrencyExchange);
}

// The label is borrowed from the pool only for the length of the call: it goes back as soon as the
// dialog has been asked for. Any return added between Retain and Release has to release it too.
void UIDialogWindows::ShowDialogWithPrice(const Client::Hooks::DialogRequest& dialog,
                                        const Shared::CommonData::Yal::ValuePrice& price) {
  Arv::StringBuilder* label = Arv::StringBuildersPool::Retain();
  label->Append(dialog.Text);
  BasePopupWindow::ShowDialogWithPrice(dialog.Title, *label, dialog.ConfirmCaption, price, dialog.CancelCaption,
                                       dialog.OnConfirm, dialog.OnCancel);
  Arv::StringBuildersPool::Release(label);
}

void UIWindowStack::GoToBaseBuilding(int16_t) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // Not forced, unlike CloseArenaTicketDialog, which closes the same window id with force.
  m->Close(WindowList::DialogWindow, false);
  m->CloseAllFullScreenWindows();
}

void UIItemInfoWindows::OpenWhereToFind(const Shared::CommonData::ItemBaseDescription&) {
  OpenById(WindowList::WhereToFindItem);
}

void UIItemInfoWindows::ShowTooltip(const Shared::CommonData::ItemBaseDescription& description) {
  BaseTooltipWindow::Show(description);
}

void UIItemInfoWindows::ShowTooltip(const Shared::CommonData::Yal::DropItem& dropItem) {
  BaseTooltipWindow::ShowDropItem(dropItem);
}

void UIRewardWindows::OpenRewardsPopup(const std::string&, const std::string&, const Shared::CommonData::Yal::DropItems&) {
  OpenById(WindowList::RewardsPopup);
}

void UIRewardWindows::OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>&, std::function<void()> onFinish) {
  // When the window cannot be opened, OpenById gives null and onFinish runs before this method
  // returns, so a caller must have its own state ready before calling.
  WhenClosed(OpenById(WindowList::RewardsWindow), std::move(onFinish));
}

void UIStoreWindows::OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem&,
                                         const Shared::CommonData::Yal::ContainersPackDescription&,
                                         const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                                         std::function<void()> onFinish) {
  WhenClosed(OpenById(WindowList::BoxRewards), std::move(onFinish));
}

void UIRewardWindows::OpenReplacedReward(const std::string&, const std::string&, const Shared::ArvMeta::ItemIdWithCount&,
                                       const std::vector<Shared::ArvMeta::ItemIdWithCount>&) {
  OpenById(WindowList::ReplacedRewardsWindow);
}

void UIRewardWindows::OpenRewardedVideoRewardsPopup(const std::string&, const std::string&,
                                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>&,
                                                  const Client::Hooks::RewardedVideoContext&) {
  OpenById(WindowList::RewardsPopup);
}

void UIEventWindows::OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse*, int16_t) {
  OpenById(WindowList::NewLeaderBoardPlace);
}

// Does nothing unless the window is on the stack, has an animation machine, and that machine has a
// current state to sample.
void UIEventWindows::FinishLeaderBoardPlaceAnimation() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  ArvBaseWindow* w = m != nullptr ? m->SearchWindow(WindowList::NewLeaderBoardPlace) : nullptr;
  if (w == nullptr || !w->animationMachine || w->animationMachine->CurrentState() == nullptr) return;
  w->animationMachine->SampleState(1.0f, true);
}

// If the result window is already open it is reused, and this onSubmit is added to those waiting
// on it: two calls during one showing make two subscriptions, and both continuations run when that
// window closes.
void UIEventWindows::OpenSyncPveBattleResult(const Client::Hooks::SyncPveBattleResultView&, std::function<void()> onSubmit) {
  // Its button is the only way on: closing the window counts as pressing it.
  WhenClosed(OpenById(WindowList::SyncPveBattleResult, true), std::move(onSubmit));
}

void UIEventWindows::OpenAggregatorScore(const std::string&, const std::string&, int32_t, int32_t) {
  OpenById(WindowList::AggregatorScoreWindow, true);
}

void UIItemWindows::OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem&,
                                          const Meta::Common::Yal::Rune::RuneClientItem&,
                                          const Meta::Common::Yal::Rune::RuneClientItem&) {
  OpenById(WindowList::RunesMergeWindow);
}

void UIItemWindows::OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem&,
                                       const Meta::Common::Yal::Rune::RuneClientItem&,
                                       const Meta::Common::Yal::Rune::RuneClientItem*,
                                       const Meta::Common::Yal::Rune::RuneClientItem*) {
  OpenById(WindowList::RunesMergeWindow);
}

void UIWindowStack::OpenExclusive(int32_t windowId) { OpenById(windowId, true); }

bool UIWindowStack::IsWindowOpen(int32_t windowId) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  return m != nullptr && m->IsOpened(windowId);
}

// True means the window was open and a close was requested; the outcome of Close itself is not
// looked at. False covers both a missing manager and a window that is not open.
bool UIWindowStack::CloseWindow(int32_t windowId, bool forced) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr || !m->IsOpened(windowId)) return false;
  m->Close(windowId, forced);
  return true;
}

// The building's own windows read it from the inventory when they show.
void UIWindowStack::OpenWithBuilding(int32_t windowId, const Shared::ArvMeta::Items::BuildingItem&) {
  OpenById(windowId);
}

// Goes to the framework's own stack directly, so a window stack installed over it does not see
// this close.
void UIEventWindows::CloseArenaTicketDialog() { UIWindowStack::Instance().CloseWindow(WindowList::DialogWindow, true); }

void UIHeroWindows::OpenNewHero(const Shared::ArvMeta::Items::HeroItem&) {
  OpenById(Client::Hooks::MoreWindowIds::NewHeroWindow, true);
}

void UIItemWindows::OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem&) {
  OpenById(Client::Hooks::MoreWindowIds::NewWeaponWindow, true);
}

void UIItemWindows::OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription&) {
  OpenById(Client::Hooks::MoreWindowIds::NewShip, true);
}

void UIHeroWindows::OpenNewHeroSkin(int16_t) { OpenById(Client::Hooks::MoreWindowIds::NewHeroSkin, true); }

void UIItemWindows::OpenNewItem(const Client::Hooks::NewItemView& view) {
  // The view is const, so OnClose is copied and the continuation does not depend on the view
  // living until the window closes. An empty OnClose just opens the window.
  WhenClosed(OpenById(Client::Hooks::MoreWindowIds::NewItem), view.OnClose);
}

void UIHeroWindows::ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) {
  if (hero.itemDescription != nullptr) BasePopupWindow::ShowCompleteGradeUp(*hero.itemDescription, hero.Grade());
}

// The grade is not part of Item, so it is reached by a cast across to IWithGrade. An item without
// that interface, or without a description, shows nothing.
void UIHeroWindows::ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) {
  const auto* graded = dynamic_cast<const Shared::CommonData::Yal::IWithGrade*>(&item);
  if (graded != nullptr && item.itemDescription != nullptr) {
    BasePopupWindow::ShowCompleteGradeUp(*item.itemDescription, graded->Grade());
  }
}

void UIHeroWindows::ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) {
  if (item.itemDescription != nullptr) BasePopupWindow::ShowNewItem(*item.itemDescription);
}

void UIEventWindows::SelectMetaEventByDescriptionId(int16_t) {
  OpenById(Client::Hooks::MoreWindowIds::MetaEvents, true);
}

void UIEventWindows::SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID) {
  OpenById(Client::Hooks::MoreWindowIds::MetaEvents, true);
}

void UIRewardWindows::OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>&) {
  OpenById(Client::Hooks::MoreWindowIds::AccountLevelUpWindow);
}

// This and the next overload differ only in the type of the rewards; both open the same popup and
// run the callback once when it leaves the stack.
void UIRewardWindows::OpenRewardsPopupWithButton(const std::string&, const std::string&,
                                               const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                                               std::function<void()> callback) {
  WhenClosed(OpenById(WindowList::RewardsPopup), std::move(callback));
}

void UIRewardWindows::OpenRewardsPopupWithButton(
    const std::string&, const std::string&, const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>&,
    std::function<void()> callback) {
  WhenClosed(OpenById(WindowList::RewardsPopup), std::move(callback));
}

void UIDialogWindows::ShowInputDialog(const Client::Hooks::InputDialogRequest& dialog) {
  BasePopupWindow::ShowInputDialog(dialog.Title, dialog.Text, dialog.SubmitLabel, dialog.InputtedText, dialog.OnSubmit,
                                   dialog.CharacterLimit);
}

void UIEventWindows::OpenAggregatorNewSeason(int32_t) {
  OpenById(Client::Hooks::MoreWindowIds::AggregatorNewSeason, true);
}

// Returns a handle by which CloseAlert finds the window again, or 0 when no window opened. Handles
// count up from 1 and are not handed out again: with alerts 1 and 2 open, closing 1 leaves only 2
// in the list, and a late CloseAlert(1) finds nothing.
int32_t UIDialogWindows::OpenAlert(const Client::Hooks::DialogRequest& alert) {
  ArvBaseWindow* window = BasePopupWindow::ShowAlert(alert.Title, alert.Text, alert.ConfirmCaption, alert.OnConfirm);
  if (window == nullptr) return 0;
  const int32_t handle = ++mLastAlertHandle;
  // Recorded before WhenClosed is called, because WhenClosed may run its continuation at once and
  // that has to find the entry to erase it. The lambda keeps `this`, so this object must outlive
  // the alert; the static one from Install does.
  mAlerts.emplace_back(handle, window);
  // A closed alert's window goes back to its pool: forget it then.
  WhenClosed(window, [this, handle] {
    // Matched by handle and not by window pointer, since a pooled window may serve a later alert
    // under the same address.
    for (size_t i = 0; i < mAlerts.size(); ++i) {
      if (mAlerts[i].first != handle) continue;
      mAlerts.erase(mAlerts.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  });
  return handle;
}

void UIDialogWindows::CloseAlert(int32_t handle) {
  for (const auto& [h, window] : mAlerts) {
    if (h != handle) continue;
    // Closed by pointer, because several alerts can share one window id and only this one is
    // meant.
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(window, true);
    // Leaves at once: the close can erase this entry from mAlerts through the continuation set in
    // OpenAlert, after which the loop's iterator must not be used.
    return;
  }
}

bool UIWindowStack::HasWindowManager() { return ArvWindowManager::Instance() != nullptr; }

// Ids come in the manager's own order, one per open window, so an id open twice appears twice. A
// window without settings is listed as 0, which keeps the count equal to the number of open
// windows.
std::vector<int32_t> UIWindowStack::OpenWindowIds() {
  std::vector<int32_t> ids;
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return ids;
  ids.reserve(m->OpenedWindows().size());
  for (const ArvBaseWindow* w : m->OpenedWindows()) ids.push_back(w->settings != nullptr ? w->settings->id : 0);
  return ids;
}

void UIWindowStack::CloseAllFullScreenWindows() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->CloseAllFullScreenWindows();
}

void UIWindowStack::SelectTab(int32_t windowId, int32_t tab) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // dynamic_cast of a null pointer gives null, so a window that is not open and one that has no
  // tabs both end here quietly.
  if (auto* tabbed = dynamic_cast<ITabbedWindow*>(m->SearchWindow(windowId))) tabbed->ForceSelectTab(tab);
}

void UIWindowStack::ShowWhereToFindEntry(int32_t windowId, const Shared::CommonData::Yal::WhereToFindItem& entry,
                                         bool open) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  // With `open` false only a window already on the stack gets the entry, and none is opened for
  // it. With `open` true an existing one is reused. A null needs no message here, as OpenById has
  // logged a failed open itself.
  ArvBaseWindow* w = open ? OpenById(windowId, true) : m->SearchWindow(windowId);
  if (w == nullptr) return;
  if (auto* target = dynamic_cast<IWhereToFindTarget*>(w)) {
    target->ShowWhereToFindEntry(entry);
  } else {
    // The window is left as it is, open but without the entry; only the log tells that its class
    // does not implement IWhereToFindTarget.
    Shared::Log::e("Window {0} ({1}) takes no where-to-find entry", windowId, std::string(WindowList::NameOf(windowId)));
  }
}

void UIStoreWindows::ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem& offer) {
  Shared::Log::e("Offer {0} cannot be shown", offer.ItemId.ToString());
}

}  // namespace Client::UI
