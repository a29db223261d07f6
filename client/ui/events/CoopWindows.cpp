/*
 * Runs the windows around a co-op battle: the search with its cancel button, a passive search
 * indicator, and the result with one panel per player. Both search windows subscribe through
 * SearchEndPushes in OnShow and unsubscribe in OnHide, so a pushed end of the search closes them.
 * The search window tells a close caused by the search's end from other releases, which it takes
 * as the battle loading. The result window orders its two panels by damage share and runs its
 * submit callback after its own release.
 */
#include "client/ui/events/CoopWindows.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/rewards/RewardElement.h"
#include "log/Log.h"
#include "meta/models/CoopModels.h"

namespace Client::UI {

using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;

namespace {

ArvMeta::PlayerInventory* CoopInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

bool HoldsEvent(ItemID id) {
  ArvMeta::PlayerInventory* inventory = CoopInventory();
  return inventory != nullptr && ArvMeta::GameEventsExtensions::HasEvent(inventory->GameEvents, id);
}

// Both lists are parallel, with the player at index 0 and the ally at 1. A missing list, a short
// one or an unknown hero gives an empty string, which the result panel takes as no icon. A missing
// skin entry is no failure: the icon is then asked for with a null skin.
std::string CoopHeroIcon(const std::vector<int16_t>* heroes, const std::vector<int16_t>* skins, size_t index) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  if (heroes == nullptr || heroes->size() <= index || db == nullptr) return {};
  const Yal::HeroItemDescription* hero = nullptr;
  if (!db->Heroes.TryGetValue((*heroes)[index], hero) || hero == nullptr) return {};
  const Yal::HeroSkinItemDescription* skin = nullptr;
  if (skins != nullptr && skins->size() > index) skin = ArvMeta::HeroItemsExtensions::TryGetSkinByUnitSkinId(*hero, (*skins)[index]);
  return ArvMeta::HeroItemsExtensions::GetHeroSmallIcon(*hero, skin);
}

// The connection's game events, where the search's end is pushed.
ArvMeta::Items::GameEventsSubService* SearchEvents() {
  ArvMeta::PlayerInventory* inventory = CoopInventory();
  return inventory != nullptr ? inventory->ItemsService().GameEvents() : nullptr;
}

}  // namespace

// ---- SearchEndPushes

void SearchEndPushes::Subscribe(ArvMeta::Items::GameEventsSubService* events, Failed failed, Stopped stopped) {
  // While a subscription is held, a second call is ignored and its callbacks are dropped, so
  // showing a window twice does not make it react twice.
  if (events == nullptr || mSubscribedTo != nullptr) return;
  mSubscribedTo = events;
  mFailed = events->CoopBattleSearchFailedRequest.Add(std::move(failed));
  mStopped = events->CoopBattleSearchStoppedRequest.Add(std::move(stopped));
}

void SearchEndPushes::Unsubscribe() {
  if (mSubscribedTo == nullptr) return;
  // The stored pointer is compared with the current connection's service before it is used. If the
  // inventory is gone or has another service, the handlers are not removed through the old
  // pointer; it is just forgotten.
  if (SearchEvents() == mSubscribedTo) {
    mSubscribedTo->CoopBattleSearchFailedRequest.Remove(mFailed);
    mSubscribedTo->CoopBattleSearchStoppedRequest.Remove(mStopped);
  }
  // Clearing this makes a repeated call a no-op, which lets OnHide and the destructor both call
  // it, and permits the next Subscribe.
  mSubscribedTo = nullptr;
}

// ---- SyncPveMatchmakingSearchWindow

SyncPveMatchmakingSearchWindow::SyncPveMatchmakingSearchWindow() : ArvBaseWindow("SyncPveMatchmakingSearchWindow") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 180};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{900.0f, 500.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.2f}, Vec2{800.0f, 60.0f}, 36);
  subTitleLabel = &UITemplates::Label(panel, "subtitle", Vec2{0.5f, 0.45f}, Vec2{800.0f, 60.0f}, 26);
  cancelButton = &UITemplates::Button(*this, panel, "cancel", Vec2{0.5f, 0.8f}, UIColors::buttonRed);
}

// The callbacks capture this window, so they must not stay subscribed after it, even if it goes
// away without OnHide.
SyncPveMatchmakingSearchWindow::~SyncPveMatchmakingSearchWindow() { mSearchEnd.Unsubscribe(); }

void SyncPveMatchmakingSearchWindow::Init(ItemID eventId) { _eventId = eventId; }

void SyncPveMatchmakingSearchWindow::Awake() {
  ArvBaseWindow::Awake();
  cancelButton->onClick = [this] { OnCancelClick(); };
}

void SyncPveMatchmakingSearchWindow::OnShow() {
  ArvBaseWindow::OnShow();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/sync_pve_match_making_cancel_title"));
  HelperExtension::SetText(subTitleLabel, HelperExtension::Localize("window/sync_pve_match_making_cancel_subtitle"));
  cancelButton->SetCaption(HelperExtension::Localize("button/cancel"));
  // Both pushes end in the same close; a failed search also shows the server-full alert first,
  // while a stopped one closes without a message.
  mSearchEnd.Subscribe(
      SearchEvents(),
      [this](const Shared::Meta::Common::CoopBattleSearchFailedRequest&) {
        Shared::Log::w("CoopBattleSearchFailed!");
        BasePopupWindow::ShowAlert(HelperExtension::Localize("window/sync_pve_server_full_title"),
                                   HelperExtension::Localize("window/sync_pve_server_full_text"),
                                   HelperExtension::Localize("button/ok"));
        CloseBySearchEnd();
      },
      [this](const Shared::Meta::Common::CoopBattleSearchStoppedRequest&) {
        Shared::Log::w("CoopBattleSearchStopped!");
        CloseBySearchEnd();
      });
}

void SyncPveMatchmakingSearchWindow::CloseBySearchEnd() {
  // Set before Close, because OnRelease reads the flag and would otherwise treat this as the start
  // of a battle, queue the lobby jump and mark the event as played.
  _closedByCancel = true;
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(this, false);
}

void SyncPveMatchmakingSearchWindow::OnCancelClick() {
  // With the event gone from the inventory there is no search to stop by its id, so the window
  // closes without a request.
  if (!HoldsEvent(_eventId)) {
    CloseBySearchEnd();
    return;
  }
  ArvMeta::PlayerInventory* inventory = CoopInventory();
  auto* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  if (missions == nullptr) return;
  // The window is closed from the callback rather than at the press, so it stays up until the stop
  // request has been answered.
  missions->StopCoopBattleSearching(_eventId, [this] { CloseBySearchEnd(); });
}

void SyncPveMatchmakingSearchWindow::OnHide() {
  mSearchEnd.Unsubscribe();
  ArvBaseWindow::OnHide();
}

void SyncPveMatchmakingSearchWindow::OnRelease() {
  if (!_closedByCancel) {
    // Gone with the battle's loading: back in the lobby the events window
    // shows this event, which now counts as played.
    const ItemID eventId = _eventId;
    if (auto* data = Client::CoreLoop::CoreLoopData::Current()) {
      data->EnqueueLobbyStart([eventId] {
        // Checked when the lobby starts, not when queued, as the event may have left the inventory
        // during the battle.
        if (!HoldsEvent(eventId)) return;
        Client::Hooks::EventWindows().SelectMetaEventByItemId(eventId);
      });
    }
    ArvMeta::PlayerInventory* inventory = CoopInventory();
    Shared::Meta::Common::GameEventClientItem* item = nullptr;
    if (inventory != nullptr && inventory->GameEvents.TryGetValue(eventId, item) &&
        dynamic_cast<const Shared::Meta::Common::CoopGameEventClientItem*>(item) != nullptr) {
      // Reached for co-op events alone: the dynamic_cast in the condition also rejects a null
      // item.
      ArvMeta::GameEventsMarks::MarkAsPlayed(*item);
    }
  }
  // Reset for the window's next use; a leftover true would make the next battle start look like a
  // cancelled search.
  _closedByCancel = false;
  _eventId = ItemID::Invalid;
  ArvBaseWindow::OnRelease();
}

// ---- MatchmakingIndicatorWindow

MatchmakingIndicatorWindow::MatchmakingIndicatorWindow() : ArvBaseWindow("MatchmakingIndicator") {
  root().SetStretch();
  // Neither the root nor the panel takes presses, so the full-size indicator does not block the
  // windows beneath it.
  root().raycastTarget = false;
  panel = &root().AddChild("panel");
  panel->SetFixed(Vec2{0.5f, 0.16f}, Vec2{640.0f, 72.0f});
  panel->hasImage = true;
  panel->sprite = "UI/panel";
  panel->color = Color{0, 0, 0, 190};
  panel->raycastTarget = false;
  textLabel = &UITemplates::Quiet(UITemplates::Label(*panel, "text", Vec2{0.5f, 0.5f}, Vec2{600.0f, 60.0f}, 30));
}

MatchmakingIndicatorWindow::~MatchmakingIndicatorWindow() { mSearchEnd.Unsubscribe(); }

void MatchmakingIndicatorWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ShowText();
  mSearchEnd.Subscribe(
      SearchEvents(),
      [](const Shared::Meta::Common::CoopBattleSearchFailedRequest&) { MatchmakingIndicatorWindow::Close(); },
      [](const Shared::Meta::Common::CoopBattleSearchStoppedRequest&) { MatchmakingIndicatorWindow::Close(); });
}

void MatchmakingIndicatorWindow::ShowText() {
  HelperExtension::SetText(textLabel, HelperExtension::Localize(_coop ? "window/matchmaking_searching_players"
                                                                      : "window/matchmaking_searching_opponent"));
}

void MatchmakingIndicatorWindow::OnHide() {
  mSearchEnd.Unsubscribe();
  ArvBaseWindow::OnHide();
}

// Returns true if the indicator is open or has been handed over for opening, false without a
// window manager or window.
bool MatchmakingIndicatorWindow::Show(bool coop) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return false;
  // One indicator: a second show gives the open one this queue's text.
  if (auto* open = m->SearchWindow<MatchmakingIndicatorWindow>(WindowList::MatchmakingIndicator)) {
    open->Init(coop);
    open->ShowText();
    return true;
  }
  auto* w = m->Get<MatchmakingIndicatorWindow>(WindowList::MatchmakingIndicator);
  if (w == nullptr) return false;
  // The queue kind has to be given before ProcessOpen, since OnShow writes the text that depends
  // on it.
  w->Init(coop);
  m->ProcessOpen(w);
  return true;
}

void MatchmakingIndicatorWindow::Close() {
  ArvWindowManager* m = ArvWindowManager::Instance();
  // Looked up first, so closing is harmless when no indicator is open, for example when both queue
  // pushes arrive.
  if (m != nullptr && m->SearchWindow(WindowList::MatchmakingIndicator) != nullptr) {
    m->Close(WindowList::MatchmakingIndicator, false);
  }
}

// ---- SyncPveBattleResultPlayerElement

SyncPveBattleResultPlayerElement::SyncPveBattleResultPlayerElement(UIElement& parent, const std::string& name, Vec2 anchor) {
  canvasGroup = &UITemplates::Image(parent, name, anchor, Vec2{700.0f, 600.0f}, UIColors::darkBlue);
  canvasGroup->AddCanvasGroup();
  heroIconImage = &UITemplates::Image(*canvasGroup, "hero", Vec2{0.5f, 0.25f}, Vec2{200.0f, 200.0f}, UIColors::white);
  playerNameLabel = &UITemplates::Label(*canvasGroup, "name", Vec2{0.5f, 0.48f}, Vec2{600.0f, 50.0f}, 30);
  damageTextLabel = &UITemplates::Label(*canvasGroup, "damageText", Vec2{0.35f, 0.58f}, Vec2{300.0f, 40.0f}, 24);
  damageValueLabel = &UITemplates::Label(*canvasGroup, "damage", Vec2{0.7f, 0.58f}, Vec2{200.0f, 40.0f}, 28);
  for (int32_t i = 0; i < REWARDS; ++i) {
    UIElement& slot = canvasGroup->AddChild("reward" + std::to_string(i));
    // The first slots stand at 0.25, 0.5 and 0.75 of the panel's width, matching a step of 0.25
    // per index.
    slot.SetFixed(Vec2{0.25f + 0.25f * static_cast<float>(i), 0.8f}, Vec2{160.0f, 160.0f});
    rewardElements.push_back(std::make_unique<RewardElement>(slot, "cell"));
  }
}

SyncPveBattleResultPlayerElement::~SyncPveBattleResultPlayerElement() = default;

// The part shared by the two reward overloads below. It also makes the panel visible, which undoes
// an earlier Hide.
void SyncPveBattleResultPlayerElement::Init(const std::string& heroIcon, const std::string& playerName, int32_t damage) {
  if (!heroIcon.empty()) {
    WindowResourceHelperExtensions::LoadSprite(*heroIconImage, heroIcon);
  } else {
    // Stops a load from an earlier battle from putting another hero's picture here.
    WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  }
  HelperExtension::SetText(playerNameLabel, playerName);
  HelperExtension::SetText(damageValueLabel, std::to_string(damage) + "%");
  HelperExtension::SetVisible(*canvasGroup, true);
}

// The overload for the player's own drop, given as item ids with counts. Cells fill without gaps:
// if the first of two rewards is not visible, the second takes cell 0. Cells left over are
// released, and the name gets the current player's colour.
void SyncPveBattleResultPlayerElement::Init(const std::string& heroIcon, const std::string& playerName, int32_t damage,
                                            const std::vector<Shared::ArvMeta::ItemIdWithCount>* rewardItems) {
  Init(heroIcon, playerName, damage);
  shownRewards = 0;
  // Caps the entries read, not the cells filled; a null list gives 0, and so every cell is
  // released below.
  const size_t n = rewardItems != nullptr ? std::min(rewardElements.size(), rewardItems->size()) : 0;
  for (size_t i = 0; i < n; ++i) {
    const ArvMeta::Inventory::Item* item = nullptr;
    if (!ArvMeta::ItemWithCountExtensions::IsVisibleAsReward((*rewardItems)[i], item) || item == nullptr) continue;
    RewardElement& cell = *rewardElements[size_t(shownRewards++)];
    cell.OnRetain();
    cell.Init(*item, (*rewardItems)[i].Count);
  }
  for (size_t i = size_t(shownRewards); i < rewardElements.size(); ++i) rewardElements[i]->OnRelease();
  playerNameLabel->textColor = FromPacked(currentPlayerNameColorHex);
}

// The ally's overload works the same way from drop descriptions, which are first turned into a
// pooled view the cell can show. The name gets the other player's colour.
void SyncPveBattleResultPlayerElement::Init(const std::string& heroIcon, const std::string& playerName, int32_t damage,
                                            const std::vector<std::unique_ptr<Yal::DropItem>>* rewardItems) {
  Init(heroIcon, playerName, damage);
  shownRewards = 0;
  const size_t n = rewardItems != nullptr ? std::min(rewardElements.size(), rewardItems->size()) : 0;
  for (size_t i = 0; i < n; ++i) {
    if ((*rewardItems)[i] == nullptr) continue;
    ArvMeta::ItemWithCountNanoPoolObject* view = ArvMeta::ItemWithCountNanoPoolObject::Retain();
    if (ArvMeta::ItemWithCountExtensions::IsVisibleAsReward(*(*rewardItems)[i], *view, false)) {
      RewardElement& cell = *rewardElements[size_t(shownRewards++)];
      cell.OnRetain();
      cell.Init(*view);
    }
    // Stands outside the visibility test, so the view goes back to the pool for hidden rewards as
    // well.
    ArvMeta::ItemWithCountNanoPoolObject::Release(view);
  }
  for (size_t i = size_t(shownRewards); i < rewardElements.size(); ++i) rewardElements[i]->OnRelease();
  playerNameLabel->textColor = FromPacked(anotherPlayerNameColorHex);
}

void SyncPveBattleResultPlayerElement::Hide() { HelperExtension::SetVisible(*canvasGroup, false); }

void SyncPveBattleResultPlayerElement::OnWindowRetain() {
  for (auto& r : rewardElements) r->OnRetain();
  HelperExtension::SetText(damageTextLabel, HelperExtension::Localize("window/sync_pve_damage_title"));
}

// Ends the icon load and releases all cells, including those Init had already released.
void SyncPveBattleResultPlayerElement::OnWindowRelease() {
  WindowResourceHelperExtensions::CancelLoading(*heroIconImage);
  for (auto& r : rewardElements) r->OnRelease();
  shownRewards = 0;
}

// ---- SyncPveBattleResultWindow

SyncPveBattleResultWindow::SyncPveBattleResultWindow() : ArvBaseWindow("SyncPveBattleResultWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  titleLabel = &UITemplates::Label(root(), "title", Vec2{0.5f, 0.08f}, Vec2{1000.0f, 70.0f}, 44);
  playerElements[0] = &AddWidget<SyncPveBattleResultPlayerElement>(root(), "first", Vec2{0.28f, 0.5f});
  playerElements[1] = &AddWidget<SyncPveBattleResultPlayerElement>(root(), "second", Vec2{0.72f, 0.5f});
  continueButton = &UITemplates::Button(*this, root(), "continue", Vec2{0.5f, 0.92f}, UIColors::buttonGreen);
}

void SyncPveBattleResultWindow::Awake() {
  ArvBaseWindow::Awake();
  continueButton->onClick = [this] { OnCloseClick(); };
}

void SyncPveBattleResultWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(titleLabel, HelperExtension::Localize("window/sync_pve_battle_result_title"));
  continueButton->SetCaption(HelperExtension::Localize("button/continue"));
}

// Lists may be null or short: a missing name becomes an empty string and a missing icon an empty
// path. The ally's share is not passed in but derived as the rest of 100.
void SyncPveBattleResultWindow::Init(const std::vector<int16_t>* heroDescriptionsIds, const std::vector<int16_t>* unitSkinIds,
                                     const std::vector<std::string>* playerNames, int32_t playerDamagePercent,
                                     const std::vector<Shared::ArvMeta::ItemIdWithCount>* playerDrop,
                                     const std::vector<std::unique_ptr<Yal::DropItem>>* allyDrop,
                                     std::function<void()> onSubmit) {
  _onSubmit = std::move(onSubmit);
  const std::string playerIcon = CoopHeroIcon(heroDescriptionsIds, unitSkinIds, 0);
  const std::string allyIcon = CoopHeroIcon(heroDescriptionsIds, unitSkinIds, 1);
  const std::string playerName = playerNames != nullptr && !playerNames->empty() ? (*playerNames)[0] : std::string();
  const std::string allyName = playerNames != nullptr && playerNames->size() > 1 ? (*playerNames)[1] : std::string();
  const int32_t p = playerDamagePercent;
  // The larger share first; a tie puts the ally first.
  const bool playerFirst = 100 - p < p;
  SyncPveBattleResultPlayerElement& mine = *playerElements[playerFirst ? 0 : 1];
  SyncPveBattleResultPlayerElement& ally = *playerElements[playerFirst ? 1 : 0];
  // The type of the drop list selects the overload, and with it the name colour, so the colour
  // follows the person and not the panel.
  mine.Init(playerIcon, playerName, p, playerDrop);
  ally.Init(allyIcon, allyName, 100 - p, allyDrop);
}

void SyncPveBattleResultWindow::OnRelease() {
  // The callback is moved out and the member cleared before anything else, so it runs once per
  // Init. It is called last, after the base release, so it may open this window again without its
  // new callback being wiped here.
  std::function<void()> next = std::move(_onSubmit);
  _onSubmit = nullptr;
  ArvBaseWindow::OnRelease();
  if (next) next();
}

}  // namespace Client::UI
