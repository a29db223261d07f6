/*
 * Shows a Halloween event as a list of day rows and leads a tap on an open day to hero selection.
 * The widget keeps the selected event's id and binds rows to it by day index; each row then shows
 * its day as locked, open or completed, judged from the event's map state and the day's
 * description. Widget and rows keep ids, not item pointers, and look the event up again on each
 * use. A locked row with a known opening time is registered with UIUpdater for its countdown, and
 * must be removed when it is bound to another state, released or destroyed.
 */
#include "client/ui/events/HalloweenMetaEventWidget.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/HalloweenGameEventExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/events/EventPrecombatModes.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "client/ui/rewards/RewardElement.h"
#include "meta/events/HalloweenEventDescriptions.h"

namespace Client::UI {

using Shared::ArvMeta::Items::ItemID;
namespace Yal = Shared::CommonData::Yal;
using Rules = ArvMeta::HalloweenGameEventExtensions;

namespace {

constexpr uint8_t HALLOWEEN_EVENT_TYPE = 39;

ArvMeta::PlayerInventory* HalloweenInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null for an invalid id, an event no longer held or an event of another type. The description
// type is compared first, then the cast confirms the class. The inventory keeps the item, so the
// pointer is for immediate use and not for storing.
const HalloweenMetaEventScrollItem::Item* HalloweenItem(ItemID id) {
  ArvMeta::PlayerInventory* inventory = HalloweenInventory();
  Shared::Meta::Common::GameEventClientItem* item = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->GameEvents.TryGetValue(id, item) || item == nullptr) return nullptr;
  if (item->ItemDescType() != HALLOWEEN_EVENT_TYPE) return nullptr;
  return dynamic_cast<const HalloweenMetaEventScrollItem::Item*>(item);
}

// The days' descriptions, or null when any part of the chain is missing. The result still belongs
// to the event's description.
const Yal::HalloweenGameEventMissionsDescription* DaysOf(const HalloweenMetaEventScrollItem::Item& item) {
  const auto* d = item.halloweenGameEventDescription;
  return d != nullptr && d->TypedData != nullptr ? d->TypedData->Missions.get() : nullptr;
}

// Accepts any index: a released row's -1 and a day past the end both give null.
const Yal::HalloweenGameEventDayDescription* DayOf(const HalloweenMetaEventScrollItem::Item& item, int32_t day) {
  const auto* days = DaysOf(item);
  if (days == nullptr || day < 0 || size_t(day) >= days->Days.size()) return nullptr;
  return days->Days[size_t(day)].get();
}

// The player's state for a day, as opposed to its description from DayOf. The two lists are
// separate and may differ in length, so each has its own bounds check.
const Shared::Meta::Common::HalloweenGameEventClientMap* MapOf(const HalloweenMetaEventScrollItem::Item& item, int32_t day) {
  if (day < 0 || size_t(day) >= item.Maps.size()) return nullptr;
  return item.Maps[size_t(day)].get();
}

// A layer stretched over its parent, with a canvas group so that everything in it is shown or
// hidden together. It takes no raycasts itself, so it does not stand between a touch and the row's
// button.
UIElement& Group(UIElement& parent, const char* name) {
  UIElement& g = parent.AddChild(name);
  g.SetStretch();
  g.AddCanvasGroup();
  g.raycastTarget = false;
  return g;
}

void ShowGroup(UIElement* g, bool visible) {
  if (g != nullptr) HelperExtension::SetVisibleAndInteractable(*g, visible, visible);
}

// Adds up all entries with this id, since a drop may list an item more than once: entries of 2 and
// 3 give 5.
int32_t CountOf(const Yal::DropItems* drop, int16_t id) {
  if (drop == nullptr) return 0;
  int32_t n = 0;
  for (const auto& item : drop->Items) {
    if (item != nullptr && item->ItemDescId == id) n += item->Count;
  }
  return n;
}

}  // namespace

// ---- HalloweenMetaEventScrollItem

HalloweenMetaEventScrollItem::HalloweenMetaEventScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{900.0f, 180.0f}) {
  // The row's widgets are all built once; Init later switches between the layers for the locked,
  // ready, completed and progress states instead of building anything anew.
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  iconImage = &UITemplates::Quiet(UITemplates::Image(cell, "icon", Vec2{0.08f, 0.5f}, Vec2{120.0f, 120.0f}, UIColors::white));
  titleLabel = &UITemplates::Quiet(UITemplates::Label(cell, "title", Vec2{0.3f, 0.2f}, Vec2{350.0f, 44.0f}, 28));
  lockedByTimerGroup = &Group(cell, "locked");
  timerTextLabel = &UITemplates::Quiet(UITemplates::Label(*lockedByTimerGroup, "text", Vec2{0.75f, 0.35f}, Vec2{300.0f, 40.0f}, 22));
  timerValueLabel = &UITemplates::Quiet(UITemplates::Label(*lockedByTimerGroup, "time", Vec2{0.75f, 0.65f}, Vec2{300.0f, 40.0f}, 26));
  readyGroup = &Group(cell, "ready");
  startLabel = &UITemplates::Quiet(UITemplates::Label(*readyGroup, "start", Vec2{0.85f, 0.35f}, Vec2{200.0f, 40.0f}, 26));
  priceIconImage = &UITemplates::Quiet(UITemplates::Image(*readyGroup, "priceIcon", Vec2{0.8f, 0.7f}, Vec2{40.0f, 40.0f}, UIColors::white));
  priceValueImage = &UITemplates::Quiet(UITemplates::Label(*readyGroup, "price", Vec2{0.88f, 0.7f}, Vec2{120.0f, 40.0f}, 24));
  collectProgressImage =
      &UITemplates::Quiet(UITemplates::Image(*readyGroup, "collectIcon", Vec2{0.3f, 0.8f}, Vec2{36.0f, 36.0f}, UIColors::white));
  collectProgressLabel =
      &UITemplates::Quiet(UITemplates::Label(*readyGroup, "collect", Vec2{0.38f, 0.8f}, Vec2{120.0f, 36.0f}, 22));
  completedGroup = &Group(cell, "completed");
  completeLabel = &UITemplates::Quiet(UITemplates::Label(*completedGroup, "label", Vec2{0.85f, 0.5f}, Vec2{250.0f, 40.0f}, 26));
  progressGroup = &Group(cell, "progress");
  progressLabel = &UITemplates::Quiet(UITemplates::Label(*progressGroup, "label", Vec2{0.3f, 0.5f}, Vec2{200.0f, 40.0f}, 26));
  indicatorGroup = &UITemplates::Quiet(UITemplates::Image(cell, "indicator", Vec2{0.97f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  indicatorGroup->AddCanvasGroup();
  rewardGroup = &Group(cell, "rewards");
  rewardLabel = &UITemplates::Quiet(UITemplates::Label(*rewardGroup, "label", Vec2{0.56f, 0.15f}, Vec2{250.0f, 36.0f}, 22));
  for (int32_t i = 0; i < REWARDS; ++i) {
    UIElement& slot = rewardGroup->AddChild("reward" + std::to_string(i));
    // 9 apart (a tenth of the row apart, the 90-unit cells touched), under
    // the rewards' caption.
    slot.SetFixed(Vec2{0.45f + 0.11f * static_cast<float>(i), 0.6f}, Vec2{90.0f, 90.0f});
    rewardElements.push_back(std::make_unique<RewardElement>(slot, "cell"));
  }
  // The image is fully transparent and only gives the button its area. The same button serves all
  // states of the row; OnButtonClick decides what a tap means.
  UIElement& b = UITemplates::Image(cell, "button", Vec2{0.85f, 0.5f}, Vec2{260.0f, 170.0f}, Color{0, 0, 0, 0});
  button = std::make_unique<ArvButton>(b);
  button->onClick = [this] { OnButtonClick(); };
}

// The updater is given the bare pointer, so a row destroyed during its countdown must be taken out
// first.
HalloweenMetaEventScrollItem::~HalloweenMetaEventScrollItem() { UIUpdater::Remove(this); }

// Looked up on every call, so the result is null once the event has left the inventory.
const HalloweenMetaEventScrollItem::Item* HalloweenMetaEventScrollItem::Event() const { return HalloweenItem(_gameEventItem); }

// Argument 0 is the colour, 1 the current count and 2 the maximum. For 2 of 5 only the maximum is
// coloured, "2/<color=#6fe2ff>5</color>"; for 5 of 5 the colour tag encloses the whole "5/5". The
// text is copied out before the builder goes back to the pool.
std::string HalloweenMetaEventScrollItem::ProgressText(int32_t current, int32_t max) {
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  b->Append(current < max ? std::string_view("{1}/<color={0}>{2}</color>") : std::string_view("<color={0}>{1}/{2}</color>"));
  b->ReplaceArgument(std::string_view("#6fe2ff"), 0);
  b->ReplaceArgument(current, 1);
  b->ReplaceArgument(max, 2);
  std::string out = b->ToString();
  Arv::StringBuildersPool::Release(b);
  return out;
}

// Sets the captions that are the same for every day. What depends on the day is left to Init.
void HalloweenMetaEventScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(completeLabel, HelperExtension::Localize("window/meta_event_halloween_mission_complete"));
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/meta_event_halloween_reward"));
  HelperExtension::SetText(timerTextLabel, HelperExtension::Localize("window/meta_event_halloween_mission_timer"));
  HelperExtension::SetText(startLabel, HelperExtension::Localize("button/start"));
}

// Makes the row ready for reuse: the countdown stops, icon loads under way are cancelled so that
// they do not end in a row bound to another day, and the id and index are set to values for which
// the lookups give null. The base class is released last, mirroring OnRetain, where it comes
// first.
void HalloweenMetaEventScrollItem::OnRelease() {
  UIUpdater::Remove(this);
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  WindowResourceHelperExtensions::CancelLoading(*collectProgressImage);
  WindowResourceHelperExtensions::CancelLoading(*priceIconImage);
  startState = 0;
  _gameEventItem = ItemID::Invalid;
  _dayIndex = -1;
  _nextTimeSeconds = 0;
  for (auto& r : rewardElements) r->OnRelease();
  ArvAbstractScrollItem::OnRelease();
}

// Binds the row to a day. A map that is missing or not available means locked, 2 of 5 maps done
// means open, and 5 of 5 means completed. An available day without a description has a total of 0
// and so counts as completed.
void HalloweenMetaEventScrollItem::Init(const Item& item, int32_t dayIndex) {
  // Rows are reused, so every state layer is hidden first; the InitAs methods then only switch on
  // what their state needs.
  for (UIElement* g : {lockedByTimerGroup, readyGroup, completedGroup, progressGroup, indicatorGroup}) ShowGroup(g, false);
  startState = 0;
  _gameEventItem = item.ItemId;
  _dayIndex = dayIndex;
  const auto* map = MapOf(item, dayIndex);
  const auto* day = DayOf(item, dayIndex);
  const int32_t done = map != nullptr ? map->CompletedCount : 0;
  const int32_t total = day != nullptr ? int32_t(day->Maps.size()) : 0;
  if (map == nullptr || !map->Available) {
    InitAsNotReady(item);
  } else if (done < total) {
    InitAsOpened(item, done, total);
  } else {
    InitAsCompleted(done, total);
  }
  if (day != nullptr) {
    HelperExtension::SetText(titleLabel, HelperExtension::Localize(day->Name));
    WindowResourceHelperExtensions::LoadSprite(*iconImage, day->Icon);
  }
  size_t shown = 0;
  if (day != nullptr && total > 0) {
    // The rewards shown are those of the next map to play: with 2 of 5 done, index 2. Once all 5
    // are done the clamp keeps index 4, so a completed day goes on showing its last map's reward.
    const auto* rewardMap = day->Maps[size_t(std::clamp(done, 0, total - 1))].get();
    if (rewardMap != nullptr && rewardMap->Reward != nullptr) {
      for (const auto& reward : rewardMap->Reward->Items) {
        // Rewards beyond the number of cells are dropped. An empty entry is skipped without using
        // up a cell, so the shown ones stay side by side.
        if (shown >= rewardElements.size()) break;
        if (reward == nullptr) continue;
        rewardElements[shown]->OnRetain();
        rewardElements[shown]->Init(*reward);
        ++shown;
      }
    }
  }
  // Cells left over from a day with more rewards are released, or they would keep their old
  // content.
  for (size_t i = shown; i < rewardElements.size(); ++i) rewardElements[i]->OnRelease();
  ShowGroup(rewardGroup, shown > 0);
}

void HalloweenMetaEventScrollItem::InitAsNotReady(const Item& item) {
  ShowGroup(lockedByTimerGroup, true);
  WindowResourceHelperExtensions::CancelLoading(*priceIconImage);
  // The day's own index decides how many days after the first closed one
  // it opens.
  const std::optional<int64_t> at = Rules::GetNextTimeSeconds(item, _dayIndex);
  // The first UIUpdate is called by hand so that the label is right at once and does not wait for
  // the next tick. Without a known time the row leaves the updater, where an earlier binding may
  // have put it.
  if (at) {
    _nextTimeSeconds = *at;
    UIUpdater::Add(this);
    UIUpdate();
  } else {
    _nextTimeSeconds = 0;
    UIUpdater::Remove(this);
  }
  WindowResourceHelperExtensions::CancelLoading(*collectProgressImage);
  HelperExtension::SetText(collectProgressLabel, "");
}

// Called only with done below total, so the day has a description and at least one map left to
// play.
void HalloweenMetaEventScrollItem::InitAsOpened(const Item& item, int32_t done, int32_t total) {
  ShowGroup(readyGroup, true);
  ShowGroup(progressGroup, true);
  startState = AnimationMachineStateTag::OnEnabled;
  const Yal::ValuePrice price = Rules::GetStartMissionPrice(item, _dayIndex);
  // Only the first element of the price is shown, for both the icon and the amount.
  const Yal::ValueItemWithCount first = ArvMeta::PriceExtensions::TryGetElement(price, 0);
  if (const auto* currency = [&]() -> const Shared::CommonData::ItemBaseDescription* {
        // The search for the currency's description gives null when the descriptions are not
        // loaded or do not hold the id, and no icon is then requested.
        auto* data = Client::CoreLoop::CoreLoopData::Current();
        const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
        const Shared::CommonData::ItemBaseDescription* found = nullptr;
        return db != nullptr && db->Items.TryGetValue(first.ItemDescId, found) ? found : nullptr;
      }()) {
    WindowResourceHelperExtensions::LoadSprite(*priceIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*currency));
  }
  HelperExtension::SetPrice(priceValueImage, first.Count, true, true);
  // The row may have been counting down for its previous binding; an open day has no timer.
  UIUpdater::Remove(this);
  _nextTimeSeconds = 0;
  // The dot needs both: this day is at index 0 of the availability order, and the event itself
  // calls for a notification. Rows at another index never show it.
  ShowGroup(indicatorGroup,
            Rules::GetAvailabilityIndex(item, _dayIndex) == 0 && ArvMeta::GameEventsMarks::IsNeedToShowNotification(item));
  HelperExtension::SetText(progressLabel, ProgressText(done, total));
  const auto* day = DayOf(item, _dayIndex);
  // With done maps completed, the next one stands at index done, which is in range because done is
  // below total.
  const auto* next = day != nullptr && done < total ? day->Maps[size_t(done)].get() : nullptr;
  if (next != nullptr && next->Reward != nullptr && !next->Reward->Items.empty() && next->Reward->Items.front() != nullptr) {
    // The first reward of the next map decides which item the collect counter follows.
    const int16_t id = next->Reward->Items.front()->ItemDescId;
    auto* data = Client::CoreLoop::CoreLoopData::Current();
    const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
    const Shared::CommonData::ItemBaseDescription* found = nullptr;
    if (db != nullptr && db->Items.TryGetValue(id, found) && found != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*collectProgressImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*found));
    }
    // Counts that item over all maps of the day. If three maps give 5, 5 and 10 of it and two are
    // done, the label reads "10/20". The day cannot be null here, since the next map was taken
    // from it.
    int32_t all = 0;
    int32_t got = 0;
    for (int32_t m = 0; m < total; ++m) {
      const auto* mapDescription = day->Maps[size_t(m)].get();
      const int32_t n = mapDescription != nullptr ? CountOf(mapDescription->Reward.get(), id) : 0;
      all += n;
      if (m < done) got += n;
    }
    HelperExtension::SetText(collectProgressLabel, std::to_string(got) + "/" + std::to_string(all));
  } else {
    // With no reward to follow, the icon's load is cancelled and the counter emptied, so nothing
    // from an earlier binding is written later.
    WindowResourceHelperExtensions::CancelLoading(*collectProgressImage);
    HelperExtension::SetText(collectProgressLabel, "");
  }
}

// Also clears what the other two states may have left in a reused row: the price icon's load, the
// countdown and the collect counter.
void HalloweenMetaEventScrollItem::InitAsCompleted(int32_t done, int32_t total) {
  ShowGroup(completedGroup, true);
  ShowGroup(progressGroup, true);
  WindowResourceHelperExtensions::CancelLoading(*priceIconImage);
  UIUpdater::Remove(this);
  _nextTimeSeconds = 0;
  HelperExtension::SetText(progressLabel, ProgressText(done, total));
  WindowResourceHelperExtensions::CancelLoading(*collectProgressImage);
  HelperExtension::SetText(collectProgressLabel, "");
}

// Runs on the updater's ticks and once directly from InitAsNotReady. A time of 0 means no
// countdown, and the label is left alone.
void HalloweenMetaEventScrollItem::UIUpdate() {
  if (_nextTimeSeconds <= 0) return;
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  Shared::SystemTimeSpan left = data != nullptr ? data->ServerTime().GetRemainingTime(_nextTimeSeconds)
                                                : Shared::SystemTimeSpan::Zero();
  // Once the opening time has passed, the label stays at zero instead of going negative. The row
  // does not change its state here; that takes a new Init.
  if (left < Shared::SystemTimeSpan::Zero()) left = Shared::SystemTimeSpan::Zero();
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilderExtensions::Append(*b, left, true);
  const std::string text = b->ToString();
  Arv::StringBuildersPool::Release(b);
  // The text is set only when it differs, so ticks that give the same text do not touch the label.
  if (timerValueLabel->text != text) HelperExtension::SetText(timerValueLabel, text);
}

// Works out the day's state anew from the inventory instead of relying on what the row showed, as
// the event may have changed since Init.
void HalloweenMetaEventScrollItem::OnButtonClick() {
  const Item* item = Event();
  if (item == nullptr) return;
  const auto* map = MapOf(*item, _dayIndex);
  const auto* day = DayOf(*item, _dayIndex);
  const int32_t done = map != nullptr ? map->CompletedCount : 0;
  const int32_t total = day != nullptr ? int32_t(day->Maps.size()) : 0;
  if (map != nullptr && map->Available && done < total) {
    // The price check may answer later, when this row has been released or bound to another day.
    // The callback therefore captures the id and the day by value, not the row, and looks the
    // event up again.
    const ItemID id = _gameEventItem;
    const int32_t dayIndex = _dayIndex;
    ArvMeta::PriceExtensions::IsEnoughAsync(Rules::GetStartMissionPrice(*item, _dayIndex), [id, dayIndex] {
      // The day's start: hero selection in the Halloween mode for this day.
      if (HalloweenItem(id) == nullptr) return;
      // The mode must be registered before InitWithMode refers to it by name, and the heroes
      // window is set up before ProcessOpen shows it.
      EventPrecombatModes::RegisterHalloween(id, dayIndex);
      ArvWindowManager* m = ArvWindowManager::Instance();
      auto* heroes = m != nullptr ? m->Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
      if (heroes == nullptr) return;
      heroes->InitWithMode(EventPrecombatModes::Halloween);
      m->ProcessOpen(heroes);
    });
  } else if (map != nullptr && map->Available) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/halloween_mission_completed"));
  } else {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/halloween_mission_scheduled"));
  }
}

// ---- HalloweenMetaEventWidget

HalloweenMetaEventWidget::HalloweenMetaEventWidget(ArvBaseWindow& window, UIElement& parent)
    : mPool([this] { return std::make_unique<HalloweenMetaEventScrollItem>(scroll->content(), "day" + std::to_string(mMade++)); }),
      mProvider(this) {
  // The pool's callback reads scroll when it makes a row, so the list must exist before the first
  // fill. That holds because the callback is only stored in the initializer list.
  scroll = &UITemplates::GroupedVerticalList(window, parent, "halloween", Vec2{0.5f, 0.62f}, Vec2{920.0f, 620.0f}, 8.0f,
                                             canvasGroup);
  scroll->dataProvider = &mProvider;
}

// Forgets the event as well as hiding the list, so a later binding finds no item and leaves its
// cell alone.
void HalloweenMetaEventWidget::Hide() {
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, false, false);
  _halloweenGameEventItem = ItemID::Invalid;
  _scrollItemsCount = 0;
  scroll->ClearCells();
}

// Shows the given event, or hides the widget if it is not a held Halloween event with described
// days. With resetScroll the list also moves to the day the player should go on with.
void HalloweenMetaEventWidget::Refresh(ItemID selectedEventId, bool resetScroll) {
  const HalloweenMetaEventScrollItem::Item* item = HalloweenItem(selectedEventId);
  const auto* days = item != nullptr ? DaysOf(*item) : nullptr;
  if (item == nullptr || days == nullptr) {
    Hide();
    return;
  }
  _halloweenGameEventItem = item->ItemId;
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, true, true);
  _scrollItemsCount = int32_t(days->Days.size());
  int32_t d = -1;
  if (resetScroll) {
    // First finds the last available day, then walks back to the nearest one with maps left. If
    // days 0 to 3 are available, day 3 is done and day 2 is not, the result is 2. If every day on
    // the way is done, it stays at the last available one.
    int32_t a = 0;
    for (size_t i = 0; i < item->Maps.size(); ++i) {
      if (item->Maps[i] != nullptr && item->Maps[i]->Available) a = int32_t(i);
    }
    d = a;
    for (int32_t k = a; k >= 0; --k) {
      // With an empty map list the walk still starts at day 0, so the index is checked here too.
      const auto* map = k < int32_t(item->Maps.size()) ? item->Maps[size_t(k)].get() : nullptr;
      const auto* day = size_t(k) < days->Days.size() ? days->Days[size_t(k)].get() : nullptr;
      const int32_t total = day != nullptr ? int32_t(day->Maps.size()) : 0;
      if (map != nullptr && map->CompletedCount < total) {
        d = k;
        break;
      }
    }
  }
  // The list starts one row earlier, so day 2 appears with day 1 above it. Day 0 has no row before
  // it and goes the other way, as does a refresh without a reset.
  if (resetScroll && d - 1 >= 0) {
    scroll->RefillCells(d - 1, true);
  } else {
    // A negative offset keeps the list where it is; its days are bound anew.
    scroll->RefreshVisible(false);
    // With no data in the provider there are no rows to bind anew, so the list is filled from the
    // first day.
    if (mProvider.Data().empty()) scroll->RefillCells(0, false);
  }
}

// Binds one row, with the list index serving as the day index. The event is looked up for each
// row, and none is bound when it is no longer held.
void HalloweenMetaEventWidget::Refresh(HalloweenMetaEventScrollItem& cell, int32_t index) {
  const HalloweenMetaEventScrollItem::Item* item = HalloweenItem(_halloweenGameEventItem);
  if (item != nullptr) cell.Init(*item, index);
}

// Drops the selection when the window is released; the next Refresh sets the event and the day
// count again.
void HalloweenMetaEventWidget::OnWindowRelease() {
  _halloweenGameEventItem = ItemID::Invalid;
  _scrollItemsCount = 0;
}

}  // namespace Client::UI
