/*
 * Fills and orders the quest rows of one selected event and runs the countdown to the list's
 * reset. Refresh stores the event id and RefreshQuests looks its quest list up in the player's
 * inventory, keeps pointers to the quests that have a description, sorts them and has the scroll
 * refill. The scroll then calls back for pooled rows and for their content by index. The countdown
 * ticks through UIUpdater while a timed list is shown. An empty result takes the same path as
 * releasing the window.
 */
#include "client/ui/quests/QuestsMetaEventWidget.h"

#include <algorithm>
#include <string>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/GameEventsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UITemplates.h"
#include "meta/events/GameEventDescriptions.h"

namespace Client::UI {

using Shared::ArvMeta::Items::ItemID;
using QuestState = ::Meta::Common::Yal::Quests::QuestState;

namespace {

// Lower ranks sort nearer the top; a state outside the three named ones gets 3 and lands last.
int32_t StateRank(QuestState s) {
  switch (s) {
    case QuestState::Completed:
      return 0;
    case QuestState::Active:
      return 1;
    case QuestState::Collected:
      return 2;
  }
  return 3;
}

// Prefers the description attached to the quest and otherwise searches the quest's own list by
// DescId; null when neither gives one.
const QuestsMetaEventWidget::QuestDescription* DescriptionOf(const QuestClient& q) {
  if (q.description != nullptr) return q.description;
  return q.questsListItem != nullptr ? ArvMeta::GameEventsExtensions::GetQuestDescription(*q.questsListItem, q.DescId) : nullptr;
}

ArvMeta::PlayerInventory* Inventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

}  // namespace

// A missing description counts as order 0 and id 0. std::sort doesn't keep equal elements in
// place, so the guid as last key gives two quests of the same description a fixed order between
// refreshes.
bool QuestsMetaEventWidget::QuestScrollItemDataComparer::operator()(const QuestClient* a, const QuestClient* b) const {
  const int32_t ra = StateRank(a->State), rb = StateRank(b->State);
  if (ra != rb) return ra < rb;
  const QuestDescription* da = DescriptionOf(*a);
  const QuestDescription* db = DescriptionOf(*b);
  const float oa = da != nullptr ? da->Order : 0.0f, ob = db != nullptr ? db->Order : 0.0f;
  if (oa != ob) return oa < ob;
  const int16_t ia = da != nullptr ? da->Id : int16_t(0), ib = db != nullptr ? db->Id : int16_t(0);
  if (ia != ib) return ia < ib;
  return a->Guid.compare(b->Guid) < 0;
}

// The pool's factory reads questsScroll and mMade, so no row may be retained before the body has
// set questsScroll. Rows are named quest0, quest1 and so on, by creation and not by list position.
QuestsMetaEventWidget::QuestsMetaEventWidget(ArvBaseWindow& window, UIElement& parent)
    : mWindow(window),
      _questsItemsScrollPool([this] {
        return std::make_unique<QuestsScrollItem>(questsScroll->content(), "quest" + std::to_string(mMade++), mWindow);
      }),
      _questsScrollDataProvider(this) {
  questsScroll = &UITemplates::GroupedVerticalList(window, parent, "quests", Vec2{0.5f, 0.62f},
                                                   Vec2{QuestsScrollItem::SIZE.x + 20.0f, 620.0f}, 8.0f, questsGroup);
  questsScroll->dataProvider = &_questsScrollDataProvider;
  HelperExtension::SetVisibleAndInteractable(*questsGroup, false, false);
  // One line under the event's own "ends in" line (0.22 of the side,
  // 50 high), laid out as it is, and above the list (from 0.31 down).
  timerGroup = &parent.AddChild("questsTimer");
  timerGroup->SetFixed(Vec2{0.4f, 0.275f}, Vec2{700.0f, 50.0f});
  timerGroup->AddCanvasGroup();
  timerTextLabel = &UITemplates::Label(*timerGroup, "text", Vec2{0.3f, 0.5f}, Vec2{400.0f, 50.0f}, 24);
  timerValueLabel.label = &UITemplates::Label(*timerGroup, "value", Vec2{0.8f, 0.5f}, Vec2{260.0f, 50.0f}, 26);
  HelperExtension::SetVisibleAndInteractable(*timerGroup, false, false);
}

// The updater is given a raw pointer to this widget, so it has to be withdrawn before the widget
// is gone.
QuestsMetaEventWidget::~QuestsMetaEventWidget() { UIUpdater::Remove(this); }

void QuestsMetaEventWidget::OnWindowRetain() {
  HelperExtension::SetText(timerTextLabel, HelperExtension::Localize("window/meta_event_quests_reroll_timer"));
}

void QuestsMetaEventWidget::Refresh(ItemID selectedEventId, bool resetScroll) {
  _selectedEventId = selectedEventId;
  RefreshQuests(resetScroll);
}

// Can be called alone to reread the event already selected, for example after its quests changed
// state.
void QuestsMetaEventWidget::RefreshQuests(bool resetScroll) {
  _questsData.clear();
  const QuestsList* list = nullptr;
  ArvMeta::PlayerInventory* inventory = Inventory();
  Shared::Meta::Common::GameEventClientItem* item = nullptr;
  if (inventory != nullptr && _selectedEventId.IsValid() && inventory->GameEvents.TryGetValue(_selectedEventId, item) &&
      item != nullptr) {
    list = ArvMeta::GameEventsExtensions::GetQuestsListItem(*item);
  }
  if (list != nullptr) {
    for (const QuestClient& q : list->Quests) {
      // Stores the address of the list's own quest, not a copy: the entries hold only while the
      // inventory keeps that quest in place, and must be rebuilt after the list is replaced.
      if (ArvMeta::GameEventsExtensions::GetQuestDescription(*list, q.DescId) != nullptr) _questsData.push_back(&q);
    }
    std::sort(_questsData.begin(), _questsData.end(), _questScrollItemDataComparer);
  }
  // An event with a reset date but no quest to show gets no countdown.
  const bool timed = list != nullptr && !_questsData.empty() && list->ResetDate.has_value();
  HelperExtension::SetVisibleAndInteractable(*timerGroup, timed, false);
  if (timed) {
    _resetDateSeconds = *list->ResetDate;
    HelperExtension::SetText(timerTextLabel, HelperExtension::Localize("window/meta_event_quests_reroll_timer"));
    UIUpdater::Add(this);
    // Writes the remaining time at once, so the label doesn't show an old value until the next
    // tick.
    UIUpdate();
  } else {
    _resetDateSeconds = 0;
    UIUpdater::Remove(this);
    timerValueLabel.Clear();
  }
  if (_questsData.empty()) {
    // This also forgets the selected event, so a later RefreshQuests finds nothing until Refresh
    // passes a valid id again.
    OnWindowRelease();
    return;
  }
  HelperExtension::SetVisibleAndInteractable(*questsGroup, true, true);
  questsScroll->RefillCells(0, resetScroll);
}

void QuestsMetaEventWidget::ReleaseScrollItems(int32_t startIndex) {
  // itemEndIndex is one past the last shown row. With rows 2 to 6 shown (start 2, end 7) and
  // startIndex 4, rows 6, 5 and 4 go and the end becomes 4. A startIndex below the first shown row
  // releases all shown ones.
  const int32_t from = std::max(startIndex, _questsScrollDataProvider.itemStartIndex);
  while (!_questsScrollDataProvider.Data().empty() && _questsScrollDataProvider.itemEndIndex > from) {
    _questsScrollDataProvider.RemoveLast();
    --_questsScrollDataProvider.itemEndIndex;
  }
}

void QuestsMetaEventWidget::Refresh(QuestsScrollItem& item, int32_t index) {
  if (index < 0 || size_t(index) >= _questsData.size()) return;
  item.Init(*_questsData[size_t(index)]);
}

void QuestsMetaEventWidget::UIUpdate() {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  Shared::SystemTimeSpan left =
      data != nullptr ? data->ServerTime().GetRemainingTime(_resetDateSeconds) : Shared::SystemTimeSpan::Zero();
  // Once the reset date has passed the label stays at zero instead of counting into negative time.
  if (left < Shared::SystemTimeSpan::Zero()) left = Shared::SystemTimeSpan::Zero();
  timerValueLabel.SetTextWithTest(left, true);
}

void QuestsMetaEventWidget::OnWindowRelease() {
  UIUpdater::Remove(this);
  questsScroll->ClearCells();
  HelperExtension::SetVisibleAndInteractable(*questsGroup, false, false);
  HelperExtension::SetVisibleAndInteractable(*timerGroup, false, false);
  _selectedEventId = ItemID::Invalid;
  _resetDateSeconds = 0;
  _questsData.clear();
}

}  // namespace Client::UI
