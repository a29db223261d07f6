/*
 * Fills the list of co-op event maps and reacts to presses on its entries. Refresh stores an event
 * id, RefreshMaps resolves it to the inventory item, then collects and sorts the map descriptions,
 * and the scroll has its cells bound through Init. A cell keeps the event's id and a copy of the
 * map's data, and looks the item up again on a press. Cells with an opening date register with
 * UIUpdater, so the paths that end their use must take them out again.
 */
#include "client/ui/events/CoopMetaEventWidget.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/events/EventPrecombatModes.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/heroes/CharacterSelectWindow.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"

namespace Client::UI {

using Shared::ArvMeta::Items::ItemID;
using MapState = CoopMetaEventScrollItem::Item::Map::MapState;
namespace Yal = Shared::CommonData::Yal;

namespace {

// Yields null on every miss: no core data, no inventory, an invalid or unknown id, another item
// type or another class. Callers read null as nothing to show or open. The caller does not own the
// pointer.
const CoopMetaEventScrollItem::Item* CoopEventOf(ItemID id) {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  Shared::Meta::Common::GameEventClientItem* item = nullptr;
  if (inventory == nullptr || !id.IsValid() || !inventory->GameEvents.TryGetValue(id, item) || item == nullptr) return nullptr;
  if (item->ItemDescType() != 34) return nullptr;
  return dynamic_cast<const CoopMetaEventScrollItem::Item*>(item);
}

}  // namespace

// ---- CoopMetaEventScrollItem

CoopMetaEventScrollItem::CoopMetaEventScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{900.0f, 180.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  // The face covers the whole cell with an all-zero colour and takes the presses, while the cell
  // behind it supplies the dark blue background.
  UIElement& face = UITemplates::Image(cell, "button", Vec2{0.5f, 0.5f}, Vec2{900.0f, 180.0f}, Color{0, 0, 0, 0});
  face.raycastTarget = true;
  button = &Own(face);
  iconImage = &UITemplates::Quiet(UITemplates::Image(face, "icon", Vec2{0.1f, 0.5f}, Vec2{150.0f, 150.0f}, UIColors::white));
  titleLabel = &UITemplates::Quiet(UITemplates::Label(face, "title", Vec2{0.45f, 0.2f}, Vec2{500.0f, 50.0f}, 30));
  completeLabel = &UITemplates::Quiet(UITemplates::Label(face, "complete", Vec2{0.45f, 0.5f}, Vec2{500.0f, 40.0f}, 24));
  rewardGroup = &UITemplates::Quiet(face.AddChild("reward"));
  rewardGroup->SetFixed(Vec2{0.7f, 0.7f}, Vec2{500.0f, 80.0f});
  rewardLabel = &UITemplates::Quiet(UITemplates::Label(*rewardGroup, "label", Vec2{0.15f, 0.5f}, Vec2{150.0f, 40.0f}, 22));
  for (int32_t i = 0; i < REWARDS; ++i) {
    // The slots sit at 0.4, 0.6 and 0.8 of the group's width, right of the label at 0.15. Init
    // fills them in this order.
    RewardWidget w;
    w.canvasGroup = &UITemplates::Quiet(rewardGroup->AddChild("reward" + std::to_string(i)));
    w.canvasGroup->SetFixed(Vec2{0.4f + 0.2f * float(i), 0.5f}, Vec2{100.0f, 80.0f});
    w.iconImage = &UITemplates::Quiet(UITemplates::Image(*w.canvasGroup, "icon", Vec2{0.35f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::white));
    w.countLabel = &UITemplates::Quiet(UITemplates::Label(*w.canvasGroup, "count", Vec2{0.8f, 0.5f}, Vec2{50.0f, 40.0f}, 20));
    rewardWidgets.push_back(w);
  }
  timerTextLabel = &UITemplates::Quiet(UITemplates::Label(face, "timerText", Vec2{0.8f, 0.2f}, Vec2{300.0f, 36.0f}, 20));
  timerValueLabel = &UITemplates::Quiet(UITemplates::Label(face, "timer", Vec2{0.8f, 0.4f}, Vec2{300.0f, 36.0f}, 22));
  indicatorGroup = &UITemplates::Quiet(UITemplates::Image(face, "indicator", Vec2{0.97f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  button->onClick = [this] { OnButtonClick(); };
}

// The updater was given a pointer to this cell, so the cell is taken out here too, in case it dies
// without OnRelease.
CoopMetaEventScrollItem::~CoopMetaEventScrollItem() { UIUpdater::Remove(this); }

ArvButton& CoopMetaEventScrollItem::Own(UIElement& face) {
  mButton = std::make_unique<ArvButton>(face);
  return *mButton;
}

// Captions that are the same for every map are set on retain; Init writes what differs from map to
// map.
void CoopMetaEventScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(completeLabel, HelperExtension::Localize("window/meta_event_coop_mission_complete"));
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/meta_event_coop_reward"));
  HelperExtension::SetText(timerTextLabel, HelperExtension::Localize("window/meta_event_coop_mission_timer"));
}

void CoopMetaEventScrollItem::Init(const Item& item, const MapDescription& mapDescription) {
  _coopGameEventItem = item.ItemId;
  // A failed lookup puts _map back to its default, so a reused cell does not keep the date or
  // state of the map it showed before.
  if (!ArvMeta::GameEventsMarks::GetMap(item, mapDescription, _map)) _map = Item::Map{};
  HelperExtension::SetText(titleLabel, HelperExtension::Localize(mapDescription.Name));
  WindowResourceHelperExtensions::LoadSprite(*iconImage, mapDescription.Icon);
  if (_map.ActivateDate.has_value()) {
    _nextTimeSeconds = *_map.ActivateDate;
    UIUpdater::Add(this);
    // Called by hand once so the countdown is right immediately, without waiting for the updater's
    // next pass.
    UIUpdate();
  } else {
    // The cell may have been counting down for another map, so both the registration and the old
    // text have to go.
    _nextTimeSeconds = 0;
    UIUpdater::Remove(this);
    HelperExtension::Clear(timerValueLabel);
  }
  switch (_map.State) {
    case MapState::Scheduled:
      state = Tags::CannotBeCollected;
      break;
    case MapState::Completed:
      state = Tags::AlreadyCollected;
      break;
    case MapState::Current:
      state = Tags::ReadyToCollect;
      break;
    default:
      Shared::Log::e("CoopMetaEventScrollItem.Init() Unexpected mapData.State={0}", int32_t(_map.State));
      break;
  }
  if (animationMachine != nullptr) animationMachine->PlayByTag(state);
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  // At most three drops are read, one per widget. The used counter advances for non-null drops
  // only, so widgets fill without gaps: drops A, null, B put A in widget 0 and B in widget 1, and
  // widget 2 is hidden after the loop.
  const size_t shown = std::min(rewardWidgets.size(), mapDescription.FakeDropItems.size());
  size_t used = 0;
  for (size_t i = 0; i < shown; ++i) {
    const Yal::DropItem* drop = mapDescription.FakeDropItems[i].get();
    if (drop == nullptr) continue;
    RewardWidget& w = rewardWidgets[used++];
    const Shared::CommonData::ItemBaseDescription* d = nullptr;
    if (db != nullptr && db->Items.TryGetValue(drop->ItemDescId, d) && d != nullptr) {
      WindowResourceHelperExtensions::LoadSprite(*w.iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
    } else {
      // Without a description there is no icon path; cancelling keeps a load begun for an earlier
      // map from ending up in this slot.
      WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
    }
    HelperExtension::SetText(w.countLabel, std::to_string(drop->Count));
    HelperExtension::SetVisibleAndInteractable(*w.canvasGroup, true, false);
  }
  for (size_t i = used; i < rewardWidgets.size(); ++i) HelperExtension::SetVisible(*rewardWidgets[i].canvasGroup, false);
  HelperExtension::SetVisible(*rewardGroup, used > 0);
  // The mark needs both conditions: this map is the current one and the event still asks to be
  // played.
  HelperExtension::SetVisible(*indicatorGroup,
                              _map.State == MapState::Current && ArvMeta::GameEventsMarks::IsNeedToPlay(item));
}

// The remaining time is computed from server time on each call rather than counted down, so
// skipped updates cause no drift.
void CoopMetaEventScrollItem::UIUpdate() {
  auto* data = Client::CoreLoop::CoreLoopData::Current();
  Shared::SystemTimeSpan left =
      data != nullptr ? data->ServerTime().GetRemainingTime(_nextTimeSeconds) : Shared::SystemTimeSpan::Zero();
  // Once the opening date has passed the difference is negative; at 20 seconds overdue the label
  // still shows zero.
  if (left < Shared::SystemTimeSpan::Zero()) left = Shared::SystemTimeSpan::Zero();
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilderExtensions::Append(*b, left, true);
  const std::string text = b->ToString();
  // The text is a separate string by now, so the builder can return to the pool before the label
  // is written.
  Arv::StringBuildersPool::Release(b);
  if (timerValueLabel->text != text) HelperExtension::SetText(timerValueLabel, text);
}

void CoopMetaEventScrollItem::OnButtonClick() {
  // Looked up by id again because the event may have left the inventory since Init, in which case
  // the press does nothing. The map state tested below is the copy taken by the last Init.
  const Item* item = CoopEventOf(_coopGameEventItem);
  if (item == nullptr) return;
  switch (_map.State) {
    case MapState::Scheduled:
      InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/sync_pvp_mission_scheduled"));
      return;
    case MapState::Completed:
      InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/sync_pvp_mission_completed"));
      return;
    case MapState::Current: {
      ArvWindowManager* m = ArvWindowManager::Instance();
      auto* heroes = m != nullptr ? m->Get<CharacterSelectWindow>(WindowList::CharacterSelectWindow) : nullptr;
      if (heroes == nullptr) return;
      // The event is registered and the mode set before ProcessOpen, so the hero window is already
      // prepared for this event when it opens.
      EventPrecombatModes::RegisterCoop(item->ItemId);
      heroes->InitWithMode(EventPrecombatModes::Coop);
      m->ProcessOpen(heroes);
      return;
    }
    default:
      Shared::Log::e("CoopMetaEventScrollItem.OnButtonClick Unexpected={0}", int32_t(_map.State));
      return;
  }
}

// Undoes what Init started: the timer registration, the sprite loads and the event id. With the id
// invalid, CoopEventOf returns null and a late press is ignored.
void CoopMetaEventScrollItem::OnRelease() {
  UIUpdater::Remove(this);
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  for (RewardWidget& w : rewardWidgets) WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
  _coopGameEventItem = ItemID::Invalid;
  _nextTimeSeconds = 0;
  state = 0;
  ArvAbstractScrollItem::OnRelease();
}

// ---- CoopMetaEventWidget

CoopMetaEventWidget::CoopMetaEventWidget(ArvBaseWindow& window, UIElement& parent)
    : mPool([this] { return std::make_unique<CoopMetaEventScrollItem>(scroll->content(), "map" + std::to_string(mMade++)); }),
      mProvider(this) {
  // This call sets canvasGroup, which is null until then and is dereferenced below. The pool's
  // factory reads scroll when it makes a cell, so no cell may be requested before this assignment.
  scroll = &UITemplates::GroupedVerticalList(window, parent, "coop", Vec2{0.5f, 0.62f}, Vec2{920.0f, 620.0f}, 8.0f,
                                             canvasGroup);
  scroll->dataProvider = &mProvider;
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, false, false);
}

void CoopMetaEventWidget::Refresh(ItemID selectedEventId, bool resetScroll) {
  _selectedEventId = selectedEventId;
  RefreshMaps(resetScroll);
}

void CoopMetaEventWidget::RefreshMaps(bool resetScroll) {
  _mapsData.clear();
  _coopGameEventItem = CoopEventOf(_selectedEventId);
  if (_coopGameEventItem != nullptr && _coopGameEventItem->coopGameEventDescription != nullptr) {
    for (const auto& map : _coopGameEventItem->Maps) {
      // A map the description lacks is logged there and left out.
      const MapDescription* d = ArvMeta::GameEventsMarks::GetMapDescription(*_coopGameEventItem->coopGameEventDescription, map);
      if (d != nullptr) _mapsData.push_back(d);
    }
    // Sorted by Order, then by Id: entries with Order 2 Id 5, Order 1 Id 9 and Order 1 Id 3 come
    // out as Ids 3, 9, 5.
    std::stable_sort(_mapsData.begin(), _mapsData.end(), [](const MapDescription* a, const MapDescription* b) {
      if (a->Order != b->Order) return a->Order < b->Order;
      return a->Id < b->Id;
    });
  }
  // With no event or no usable map the widget hides itself. OnWindowRelease also forgets the
  // selected id, so bringing the list back takes a Refresh with an id, not RefreshMaps alone.
  if (_mapsData.empty()) {
    scroll->ClearCells();
    OnWindowRelease();
    return;
  }
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, true, true);
  scroll->RefillCells(0, resetScroll);
}

void CoopMetaEventWidget::Refresh(CoopMetaEventScrollItem& item, int32_t index) {
  // A request that no longer fits the list, such as index 4 when there are four maps, leaves the
  // cell as it is.
  if (_coopGameEventItem == nullptr || index < 0 || size_t(index) >= _mapsData.size()) return;
  item.Init(*_coopGameEventItem, *_mapsData[size_t(index)]);
}

void CoopMetaEventWidget::OnWindowRelease() {
  HelperExtension::SetVisibleAndInteractable(*canvasGroup, false, false);
  _coopGameEventItem = nullptr;
  _selectedEventId = ItemID::Invalid;
  _mapsData.clear();
}

}  // namespace Client::UI
