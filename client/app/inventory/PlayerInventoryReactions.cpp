// What the player sees of the server's notifications and game-event lists:
// reward windows, the account level-up, the founder's-pack name dialog, the
// queue of offer-wall rewards, the aggregator's missed chests and new
// season, and the popup of a completed game event that collects its
// reward. Notifications that arrive at a bad moment are kept and shown by
// the screens through the Show... operations.

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/PlatformServices.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RecordCopy.h"
#include "log/Log.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "platform/prefs/Preferences.h"

namespace ArvMeta {

namespace {

constexpr int32_t FoundersPackNameLimit = 250;

// The drop as its own copy, so that it outlives the notification.
std::shared_ptr<const Inventory::ItemsDropData> KeptDrop(const Inventory::ItemsDropData* drop) {
  if (drop == nullptr) return nullptr;
  return std::shared_ptr<const Inventory::ItemsDropData>(CopyOf(*drop));
}

// Compares by content, through the serialized bytes of both drops. Two nulls are the same, one
// null is not. The const_cast is there because Serialize cannot be called on a const drop.
bool SameDrop(const Inventory::ItemsDropData* a, const Inventory::ItemsDropData* b) {
  if (a == nullptr || b == nullptr) return a == b;
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::DataWriter left(factory);
  Serializer::DataWriter right(factory);
  const_cast<Inventory::ItemsDropData*>(a)->Serialize(left);
  const_cast<Inventory::ItemsDropData*>(b)->Serialize(right);
  return left.ToArray() == right.ToArray();
}

// The pointers are borrowed from the drop, so the list must not outlive it. Null entries are left
// out, and a missing drop or item list gives an empty result.
std::vector<const Shared::CommonData::Yal::DropItem*> DropList(const Shared::CommonData::Yal::GeneratedDropItems* drop) {
  std::vector<const Shared::CommonData::Yal::DropItem*> list;
  if (drop == nullptr || !drop->DropItems) return list;
  for (const auto& item : *drop->DropItems) {
    if (item != nullptr) list.push_back(item.get());
  }
  return list;
}

// The submit handler holds its own copy of the preset, because it can run long after the caller's
// string is gone and may have to open the dialog again. The reopened dialog starts from that
// preset.
void ShowFoundersPackNameDialog(const std::string& preset) {
  Client::Hooks::InputDialogRequest dialog;
  dialog.Title = Client::Hooks::Localize("window/founder_pack_player_name_header");
  dialog.Text = Client::Hooks::Localize("window/founder_pack_player_name_text");
  dialog.SubmitLabel = Client::Hooks::Localize("button/ok");
  dialog.InputtedText = preset;
  dialog.CharacterLimit = FoundersPackNameLimit;
  dialog.OnSubmit = [preset](const std::string& name) {
    // An empty name is never sent: the dialog comes back.
    if (name.empty()) {
      ShowFoundersPackNameDialog(preset);
      return;
    }
    // The inventory is looked up when the name is submitted, not captured when the dialog opens,
    // so a core loop or service missing by then ends in a log line and the name is not sent.
    Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
    Items::OffersSubService* offers = inventory != nullptr ? inventory->ItemsService().Offers() : nullptr;
    if (offers == nullptr) {
      Shared::Log::e("PlayerInventory.OnFoundersPackNameRequired: no offers service for the name");
      return;
    }
    offers->FoundersPackSetName(name);
  };
  Client::Hooks::DialogWindows().ShowInputDialog(dialog);
}

}  // namespace

// Switching on adds each handler and records how to remove it; switching off runs those records
// and empties the list. Switch on only once before the next switch off: a second call adds every
// handler again, and each notification would then be handled twice.
void PlayerInventory::SubscribeWhileActive(bool on) {
  if (!on) {
    for (auto& unsubscribe : mActiveUnsubscribes) unsubscribe();
    mActiveUnsubscribes.clear();
    return;
  }
  auto& n = *_notificationService;
  auto keep = [this](auto& event, auto handler) {
    const auto id = event.Add(std::move(handler));
    // The event is held by reference, so it must still exist when the subscription is ended. The
    // handlers that capture this need the same care: switch off before the inventory goes away.
    mActiveUnsubscribes.push_back([&event, id] { event.Remove(id); });
  };
  keep(n.TowerMissionCompleted, [](const ItemsDropData* drop) { ItemWithCountExtensions::ShowRewards(drop, nullptr); });
  keep(n.AsyncPvpArenaBattleCompleted,
       [](const ItemsDropData* drop) { ItemWithCountExtensions::ShowRewards(drop, nullptr); });
  keep(n.SoftLaunchRewardDidntReceived, [this] { OnSoftLaunchRewardDidntReceived(); });
  keep(n.SoftLaunchReward, [this](const ItemsDropData* drop) { OnSoftLaunchReward(drop); });
  keep(n.OfferWallRewards, [this](const ItemsDropData* drop) { OnOfferWallRewards(drop); });
  keep(n.AggregatorMissionsSeasonEnd, [this](int32_t season) { OnAggregatorMissionsSeasonEnd(season); });
  keep(n.AggregatorMissionsChestsCollected, [this](const ItemsDropData* data) { OnAggregatorMissionsChestsCollected(data); });
  // The sub-service may be absent; the game-event lists are then not followed, while the
  // subscriptions above still stand.
  if (Items::GameEventsSubService* events = _itemsService->GameEvents()) {
    keep(events->PendingGameEventsUpdate,
         [this](const Inventory::PendingGameEvents& list) { OnPendingGameEventsUpdated(list); });
    keep(events->CompletedGameEventsUpdate,
         [this](const Inventory::CompletedGameEvents& list) { OnCompletedGameEventsUpdated(list); });
  }
}

// ---------------------------------------------------------------- account

void PlayerInventory::OnAutoLevelUp(ItemID itemId, const ItemsDropData* dropData) {
  // The statistic is reported for every automatic level-up, before the check that lets only an
  // account item go on to the window.
  Client::Hooks::CommonStatistic().LevelUp();
  const std::unique_ptr<Item>* held = Items.TryGet(itemId);
  if (held == nullptr || *held == nullptr || (*held)->ItemDescType() != Shared::CommonData::ItemType::AccountId) return;
  // The window may open much later, so the closure needs a drop of its own. It is shared because
  // copies of the closure can then hold the same drop.
  std::shared_ptr<const ItemsDropData> drop = KeptDrop(dropData);
  auto present = [drop] {
    // Stands in for a missing drop, so the level-up window still opens, with no rewards in it.
    static const std::vector<Shared::ArvMeta::ItemIdWithCount> none;
    Client::Hooks::RewardWindows().OpenAccountLevelUp(drop != nullptr ? drop->Items : none);
    if (drop != nullptr) ItemWithCountExtensions::ShowReplacedRewards(&drop->ReplacedItems);
  };
  Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  // The window opens at once in the lobby, or when there is no core loop to wait for. In any other
  // state it is queued until the lobby starts.
  if (data == nullptr || data->CurrentState == Client::CoreLoop::CoreLoopState::ArvLobby) {
    present();
    return;
  }
  data->EnqueueLobbyStart(std::move(present));
}

void PlayerInventory::OnFoundersPackNameRequired() {
  ShowFoundersPackNameDialog(AccountClientItem != nullptr ? AccountClientItem->Name : std::string());
}

// ---------------------------------------------------------------- soft launch

void PlayerInventory::OnSoftLaunchRewardDidntReceived() {
  // The default is the "not seen" value, so a player without a stored entry counts as not having
  // seen the popup. Only the flag is raised here; no window opens.
  if (Platform::Prefs::Preferences().GetInt(SoftLaunchRewardPlayerPrefsKey, SoftLaunchRewardInfoPopupDidNotSeen) ==
      SoftLaunchRewardInfoPopupDidNotSeen) {
    ShowSoftLaunchRewardInfoPopup = true;
  }
}

// Clears the flag for this session and stores the mark, so a later notification does not raise the
// flag again.
void PlayerInventory::MarkSoftLaunchRewardInfoPopupAsSeen() {
  ShowSoftLaunchRewardInfoPopup = false;
  Platform::Prefs::Preferences().SetInt(SoftLaunchRewardPlayerPrefsKey, SoftLaunchRewardInfoPopupAlreadySeen);
}

// The window opens even without a drop, with an empty list, since its header and text are worth
// showing alone. Replaced items follow only when there is a drop.
void PlayerInventory::OnSoftLaunchReward(const ItemsDropData* dropData) {
  static const std::vector<Shared::ArvMeta::ItemIdWithCount> none;
  Client::Hooks::RewardWindows().OpenRewardsPopupWithButton(
      Client::Hooks::Localize("window/soft_launch_reward_header"), Client::Hooks::Localize("window/soft_launch_reward_text"),
      dropData != nullptr ? dropData->Items : none, {});
  if (dropData != nullptr) ItemWithCountExtensions::ShowReplacedRewards(&dropData->ReplacedItems);
}

// ---------------------------------------------------------------- offer wall

void PlayerInventory::OnOfferWallRewards(const ItemsDropData* dropData) {
  // Empty drops stay out of the queue; otherwise the player would get a reward window with nothing
  // in it.
  if (dropData == nullptr || ItemWithCountExtensions::IsEmpty(&dropData->Items)) return;
  _offerWallReward.push_back(dropData->Items);
  OfferWallRewardWasUpdated.Invoke();
}

// The entry point for starting the queue. The check keeps a second reward window from opening over
// the first, while ShowOfferWallReward itself has no such check because it is also the callback
// that moves on to the next reward.
void PlayerInventory::TryShowOfferWallReward() {
  if (!_isOfferWallRewardShowing) ShowOfferWallReward();
}

void PlayerInventory::ShowOfferWallReward() {
  // Cleared first, so that every early return below leaves the queue ready to be started again.
  // With rewards A and B queued, the first call shows A, its callback shows B, and the next
  // callback finds the queue empty and stops with the flag down.
  _isOfferWallRewardShowing = false;
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  Client::Hooks::IDialogWindows& dialogs = Client::Hooks::DialogWindows();
  if (stack.IsTutorialRunning()) return;
  if (!stack.HasWindowManager() || _offerWallReward.empty()) return;
  // The reward leaves the queue before its window opens, so the callback finds the next one in
  // front and not the same one again.
  std::vector<Shared::ArvMeta::ItemIdWithCount> rewards = std::move(_offerWallReward.front());
  _offerWallReward.pop_front();
  // Set before ShowRewards: if the callback ran inside that call, setting the flag afterwards
  // would overwrite the state it left.
  _isOfferWallRewardShowing = true;
  ItemWithCountExtensions::ShowRewards(rewards, [this] { ShowOfferWallReward(); });
  // Zero means that no warning is open. Once a reward is on its way the warning has no purpose, so
  // it is closed and its handle forgotten.
  if (_offerWallWarningAlert != 0) {
    dialogs.CloseAlert(_offerWallWarningAlert);
    _offerWallWarningAlert = 0;
  }
}

void PlayerInventory::ShowOfferWallWarning() {
  Client::Hooks::IWindowStack& stack = Client::Hooks::WindowStack();
  Client::Hooks::IDialogWindows& dialogs = Client::Hooks::DialogWindows();
  if (_isOfferWallRewardShowing || !stack.HasWindowManager()) return;
  Client::Hooks::DialogRequest alert;
  alert.WindowId = Client::Hooks::WindowIds::AlertWindow;
  alert.Title = Client::Hooks::Localize("window/offerwall_reward_warning_title");
  alert.Text = Client::Hooks::Localize("window/offerwall_reward_warning_text");
  alert.ConfirmCaption = Client::Hooks::Localize("button/ok");
  alert.OnConfirm = mOfferWallWarningClosed;
  // The handle is kept so that ShowOfferWallReward can close the alert when a reward is shown.
  _offerWallWarningAlert = dialogs.OpenAlert(alert);
}

// ---------------------------------------------------------------- aggregator

void PlayerInventory::OnAggregatorMissionsChestsCollected(const ItemsDropData* data) {
  // The notified drop lives only for the call: the kept copy is compared
  // by content.
  if (data == nullptr || SameDrop(data, _data.get())) return;
  // A new drop replaces one not shown yet; the two are not merged. The building item is then
  // reported as updated although only the kept drop changed, so that its listeners take notice.
  _data = CopyOf(*data);
  if (AggregatorMissionsBuildingItem != nullptr) RaiseItemWasUpdated(*AggregatorMissionsBuildingItem);
}

void PlayerInventory::ShowChestsCollectedIfNeeded() {
  if (!_data) return;
  // Moved out before the window opens, so one kept drop is shown once. The local owner keeps it
  // alive for both calls below.
  std::unique_ptr<ItemsDropData> drop = std::move(_data);
  Client::Hooks::RewardWindows().OpenRewardsPopupWithButton(Client::Hooks::Localize("aggregator/chests_missed_header"),
                                                          Client::Hooks::Localize("aggregator/chests_missed_desc"),
                                                          drop->Items, {});
  ItemWithCountExtensions::ShowReplacedRewards(&drop->ReplacedItems);
}

void PlayerInventory::OnAggregatorMissionsSeasonEnd(int32_t seasonNumber) {
  // A repeated notification of the season already waiting does nothing. Season 7 notified twice is
  // stored and reported once.
  if (seasonNumber == _seasonNumber) return;
  _seasonNumber = seasonNumber;
  if (AggregatorMissionsBuildingItem != nullptr) RaiseItemWasUpdated(*AggregatorMissionsBuildingItem);
}

void PlayerInventory::ShowAggregatorNewSeasonIfNeed() {
  // Zero means that no season is waiting. The number is copied and reset before the window opens,
  // so the next call does not open it again.
  if (_seasonNumber <= 0) return;
  const int32_t seasonNumber = _seasonNumber;
  _seasonNumber = 0;
  Client::Hooks::EventWindows().OpenAggregatorNewSeason(seasonNumber);
}

// ---------------------------------------------------------------- game events

void PlayerInventory::OnPendingGameEventsUpdated(const Inventory::PendingGameEvents& pendingGameEvents) {
  // The list is copied field by field: its entries are protocol models the
  // records' factory does not make.
  auto list = std::make_unique<Inventory::PendingGameEvents>();
  for (const auto& event : pendingGameEvents.GameEvents) {
    if (event == nullptr) continue;
    auto copy = std::make_unique<Shared::Meta::Common::PendingGameEvent>();
    copy->Type = event->Type;
    copy->DescId = event->DescId;
    copy->StartTime = event->StartTime;
    list->GameEvents.push_back(std::move(copy));
  }
  // The whole list is replaced and the former entries are destroyed, so pointers into the old list
  // must not be kept. Listeners are told only after the new list is in place.
  PendingGameEvents = std::move(list);
  PendingGameEventsWasUpdated.Invoke();
}

void PlayerInventory::OnCompletedGameEventsUpdated(const Inventory::CompletedGameEvents& completedGameEvents) {
  auto list = std::make_unique<Inventory::CompletedGameEvents>();
  for (const auto& event : completedGameEvents.GameEvents) {
    if (event == nullptr) continue;
    auto copy = std::make_unique<Shared::Meta::Common::CompletedGameEvent>();
    copy->Id = event->Id;
    copy->DescId = event->DescId;
    if (event->DropItems) {
      // If the copy fails, the event stays in the list without its drop. It can still be
      // completed, as ShowCompleteEventPopup then uses the plain alert.
      copy->DropItems = CopyOf(*event->DropItems);
      if (!copy->DropItems) Shared::Log::e("PlayerInventory.OnCompletedGameEventsUpdated: the drop of event {0} does not copy",
                                           event->Id.ToString());
    }
    list->GameEvents.push_back(std::move(copy));
  }
  CompletedGameEvents = std::move(list);
  CompletedGameEventsWasUpdated.Invoke();
}

// The flag takes the result of the attempt, so when no popup could be opened it stays down and a
// later call may try again.
void PlayerInventory::TryToShowCompleteEvent() {
  if (Client::Hooks::WindowStack().IsTutorialRunning() || _isShowingCompleteEventPopup) return;
  _isShowingCompleteEventPopup = ShowCompleteEventPopup();
}

// Returns true only when a window was opened. Events come in order of their ids, the smallest
// first. An event whose description is not found opens nothing and stays in the list.
bool PlayerInventory::ShowCompleteEventPopup() {
  const Shared::Meta::Common::CompletedGameEvent* event = GameEventsExtensions::GetEventWithMinId(CompletedGameEvents.get());
  if (event == nullptr) return false;
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  const ItemsDescriptions* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Shared::CommonData::Yal::GameEventDescription* description = nullptr;
  if (db == nullptr || !db->GameEvents.TryGetValue(event->DescId, description) || description == nullptr) return false;
  const Shared::CommonData::Yal::GameEventDescriptionData* eventData = description->Data();
  const auto* visual = eventData != nullptr ? eventData->Visual.get() : nullptr;
  const std::string title = visual != nullptr ? Client::Hooks::Localize(visual->CompletePopupTitle) : std::string();
  const std::string text = visual != nullptr ? Client::Hooks::Localize(visual->CompletePopupText) : std::string();
  const std::vector<const Shared::CommonData::Yal::DropItem*> drops = DropList(event->DropItems.get());
  Client::Hooks::IRewardWindows& windows = Client::Hooks::RewardWindows();
  // Without anything to give, a plain alert takes the place of the reward window. Its button
  // collects the event in the same way, so an event without a reward is completed too.
  if (drops.empty() || ItemWithCountExtensions::IsEmpty(&drops, false)) {
    Client::Hooks::DialogRequest alert;
    alert.WindowId = Client::Hooks::WindowIds::AlertWindow;
    alert.Title = title;
    alert.Text = text;
    alert.ConfirmCaption = Client::Hooks::Localize("button/ok");
    alert.OnConfirm = [this] { TryToCompleteEvent(); };
    Client::Hooks::MetaScreens().ShowDialog(alert);
  } else {
    // Both pointers can be dereferenced here because drops is not empty, which DropList allows
    // only when the drop and its item list exist.
    windows.OpenRewardsPopupWithButton(title, text, *event->DropItems->DropItems, [this] { TryToCompleteEvent(); });
  }
  return true;
}

// The event is looked up again and not carried over from the popup, because the list may have been
// replaced while the window was open and a kept pointer would then dangle. The id sent is
// therefore the smallest one at the time of the click.
void PlayerInventory::TryToCompleteEvent() {
  const Shared::Meta::Common::CompletedGameEvent* event = GameEventsExtensions::GetEventWithMinId(CompletedGameEvents.get());
  if (event == nullptr) return;
  Items::GameEventsSubService* events = _itemsService->GameEvents();
  if (events == nullptr) {
    Shared::Log::e("PlayerInventory.TryToCompleteEvent: no game events service");
    return;
  }
  events->CollectGameEvent(event->Id, [this](const ItemsDropData* reward) { OnCompleteEvent(reward); });
}

void PlayerInventory::OnCompleteEvent(const ItemsDropData* reward) {
  ItemWithCountExtensions::ShowRewards(reward, nullptr);
  // Must come down before the next attempt, since TryToShowCompleteEvent returns at once while it
  // is up. In this way waiting events are shown one after another, each after the reward of the
  // one before.
  _isShowingCompleteEventPopup = false;
  TryToShowCompleteEvent();
}

}  // namespace ArvMeta
