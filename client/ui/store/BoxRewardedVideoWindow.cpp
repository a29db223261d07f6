/*
 * Shows a stepped box whose steps are paid for by rewarded videos, and lets the player collect it
 * once it is ready. The window follows the box in the inventory and hands each new state to its
 * layout, which chooses between collecting, waiting on a countdown and watching a video. Both
 * classes hold a bare pointer to the same container, so SetContainer moves the two together. The
 * inventory subscription lasts from OnShow to OnHide, and the countdown runs only while the layout
 * is waiting.
 */
#include "client/ui/store/BoxWindows.h"
#include "client/ui/store/BoxWindowsSupport.h"

namespace Client::UI {

using namespace BoxWindowsSupport;

// ---- BoxRewardedVideoLayout

BoxRewardedVideoLayout::BoxRewardedVideoLayout(ArvBaseWindow& window, UIElement& parent, const std::string& name,
                                               Vec2 anchor, bool nested) {
  // The layout keeps plain pointers to the elements it builds here, so it must not be used after
  // the parent's element tree is gone.
  root = &parent.AddChild(name);
  root->SetFixed(anchor, Vec2{700.0f, 420.0f});
  root->hasImage = true;
  root->color = UIColors::darkA;
  boxImage = &UITemplates::Image(*root, "box", Vec2{0.25f, 0.4f}, Vec2{200.0f, 200.0f}, UIColors::white);
  rewardLabel = &UITemplates::Label(*root, "reward", Vec2{0.7f, 0.1f}, Vec2{380.0f, 40.0f}, 22);
  UIElement& rewards = root->AddChild("rewards");
  rewards.SetFixed(Vec2{0.7f, 0.28f}, Vec2{380.0f, 90.0f});
  for (int32_t i = 0; i < REWARD_WIDGETS; ++i) {
    RewardWidget w;
    w.canvasGroup = &rewards.AddChild("reward" + std::to_string(i));
    // Slots 0, 1 and 2 get the x anchors 0.17, 0.50 and 0.83. A fourth would get 1.16, so a larger
    // REWARD_WIDGETS needs a smaller step than 0.33.
    w.canvasGroup->SetFixed(Vec2{0.17f + 0.33f * float(i), 0.5f}, Vec2{120.0f, 90.0f});
    w.iconImage = &UITemplates::Image(*w.canvasGroup, "icon", Vec2{0.5f, 0.35f}, Vec2{60.0f, 60.0f}, UIColors::white);
    w.countLabel = &UITemplates::Label(*w.canvasGroup, "count", Vec2{0.5f, 0.85f}, Vec2{120.0f, 30.0f}, 20);
    rewardWidgets.push_back(w);
  }
  UIElement& bar = UITemplates::Image(*root, "progress", Vec2{0.25f, 0.8f}, Vec2{300.0f, 24.0f}, UIColors::darkBlue);
  UIElement& fill = UITemplates::Image(bar, "fill", Vec2{0.5f, 0.5f}, Vec2{300.0f, 24.0f}, UIColors::progressBarBlue);
  fill.SetStretch();
  progressBarWidget = std::make_unique<ArvProgressBarWidget>(&fill);
  progressBarLabel = &UITemplates::Label(bar, "label", Vec2{0.5f, 0.5f}, Vec2{300.0f, 24.0f}, 18);
  timerCanvasGroup = &root->AddChild("timer");
  timerCanvasGroup->SetFixed(Vec2{0.7f, 0.55f}, Vec2{380.0f, 80.0f});
  timerHeaderLabel = &UITemplates::Label(*timerCanvasGroup, "header", Vec2{0.5f, 0.25f}, Vec2{380.0f, 36.0f}, 20);
  timerLabel = &UITemplates::Label(*timerCanvasGroup, "value", Vec2{0.5f, 0.75f}, Vec2{380.0f, 40.0f}, 24);
  collectButton = &UITemplates::Button(window, *root, "collect", Vec2{0.7f, 0.85f}, UIColors::buttonGreen);
  collectButtonIndicatorCanvasGroup =
      &UITemplates::Image(collectButton->element(), "indicator", Vec2{0.95f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow);
  // This button has the same anchor as the collect button, so Init must show exactly one of the
  // two.
  rewardedVideoButton = &UITemplates::Button(window, *root, "video", Vec2{0.7f, 0.85f}, UIColors::buttonGreen);
  collectButton->onClick = [this] { OnCollectClick(); };
  // Init disables the button only while the box waits for its next time, so a tap then explains
  // why nothing can be collected.
  collectButton->onClickDisabled = [] {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/box_rewarded_video_not_ready"));
  };
  rewardedVideoButton->onClick = [this] { OnRewardedVideoClick(); };
  // The list receives a bare pointer, so a nested layout has to live for as long as the window
  // goes through its nested widgets.
  if (nested) window.nestedWidgets.push_back(this);
}

// The updater was given a bare pointer, so it must be told to drop it even if the countdown is
// still running.
BoxRewardedVideoLayout::~BoxRewardedVideoLayout() { UIUpdater::Remove(this); }

// The flag and the updater registration change together. UIUpdate tests the flag too, so a direct
// call has no effect while no countdown is running.
void BoxRewardedVideoLayout::SetCountdown(bool on) {
  mCountdown = on;
  if (on) {
    UIUpdater::Add(this);
  } else {
    UIUpdater::Remove(this);
  }
}

// Redraws the layout for one state of the box. The reference is kept as a pointer, so the
// container must stay alive until the next Init or OnWindowRelease.
void BoxRewardedVideoLayout::Init(const ArvMeta::Inventory::SteppedContainerClientItem& container) {
  _steppedContainerClientItem = &container;
  // The fallback 0 never reaches the timer through Init, because the countdown starts only in the
  // branch where NextUpdateTime has a value.
  _nextRewardedVideoTime = container.NextUpdateTime.value_or(0);
  const Yal::SteppedContainerItemDescription* description = container.steppedContainerItemDescription;
  // The description attached to the item is preferred. Otherwise the table is searched by DescId,
  // and since TryGet gives a pointer to the stored pointer, the result is dereferenced once more.
  if (description == nullptr) {
    const Yal::ItemsDescriptions* items = BoxItems();
    const Yal::SteppedContainerItemDescription* const* found =
        items != nullptr ? items->SteppedContainers.TryGet(container.DescId) : nullptr;
    description = found != nullptr ? *found : nullptr;
  }
  if (description == nullptr) {
    Shared::Log::e("BoxRewardedVideoLayout.Init: no stepped container description {0}", container.DescId);
    return;
  }
  WindowResourceHelperExtensions::LoadSprite(*boxImage, description->Icon().value_or(std::string()));
  // With 5 steps, Step 0 to 4 picks its own entry and Step 5 picks entry 0. Any other number gives
  // no step, which leaves the reward row empty.
  const int32_t steps = description->StepsCount();
  // A box that made every step shows its first step's rewards again.
  const Yal::SteppedContainerItemDescription::StepDescription* step =
      container.Step >= 0 && container.Step < steps ? description->Steps[size_t(container.Step)].get()
      : container.Step == steps && steps > 0        ? description->Steps[0].get()
                                                    : nullptr;
  // Counts the filled slots and is also where the hiding loop starts. With 3 slots and 2 drops,
  // slots 0 and 1 are filled and slot 2 is hidden; drops beyond the last slot are not shown.
  size_t shown = 0;
  if (step != nullptr && step->DropItems != nullptr) {
    const auto& drops = step->DropItems->Items;
    for (; shown < rewardWidgets.size() && shown < drops.size(); ++shown) {
      const RewardWidget& w = rewardWidgets[shown];
      const Yal::DropItem& drop = *drops[shown];
      const Shared::CommonData::ItemBaseDescription* d = ArvMeta::ItemsExtensions::TryGetDescription(drop.ItemDescId);
      if (d != nullptr) {
        WindowResourceHelperExtensions::LoadSprite(*w.iconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
      }
      HelperExtension::SetText(w.countLabel, std::to_string(drop.Count));
      HelperExtension::SetVisible(*w.canvasGroup, true);
    }
  }
  for (size_t i = shown; i < rewardWidgets.size(); ++i) HelperExtension::SetVisible(*rewardWidgets[i].canvasGroup, false);
  HelperExtension::SetText(progressBarLabel, std::to_string(container.Step) + "/" + std::to_string(steps));
  // Step 2 of 5 reads "2/5" and fills 0.4 of the bar. A box without steps gets 0, which avoids
  // dividing by zero.
  progressBarWidget->SetProgressValue(steps > 0 ? float(container.Step) / float(steps) : 0.0f);

  // Readiness is tested first, so a ready box can be collected even if it also carries a next
  // update time.
  if (container.ReadyToOpen) {
    collectButton->SetVisible(true);
    collectButton->SetEnable(true);
    rewardedVideoButton->SetVisible(false);
    HelperExtension::SetVisible(*collectButtonIndicatorCanvasGroup, true);
    HelperExtension::SetVisible(*timerCanvasGroup, false);
    SetCountdown(false);
  } else if (container.NextUpdateTime.has_value()) {
    collectButton->SetVisible(true);
    collectButton->SetEnable(false);
    rewardedVideoButton->SetVisible(false);
    HelperExtension::SetVisible(*collectButtonIndicatorCanvasGroup, false);
    HelperExtension::SetVisible(*timerCanvasGroup, true);
    SetCountdown(true);
    // Writes the remaining time at once instead of leaving the old text until the updater's next
    // call. It has to follow SetCountdown(true), as UIUpdate returns early while the flag is off.
    UIUpdate();
  } else {
    collectButton->SetVisible(false);
    rewardedVideoButton->SetVisible(true);
    SetCountdown(false);
  }
}

void BoxRewardedVideoLayout::UIUpdate() {
  if (!mCountdown) return;
  TimerLabel label(timerLabel);
  label.SetTextWithTest(RemainingTo(_nextRewardedVideoTime), true);
}

// Nothing here waits for the video to end. The layout changes only when Init is called again with
// the new state of the box.
void BoxRewardedVideoLayout::OnRewardedVideoClick() {
  if (_steppedContainerClientItem == nullptr) return;
  IronSourceHelper::Instance().ShowRewardVideo(0, _steppedContainerClientItem->ItemId,
                                               Shared::ArvMeta::HeroTasks::HeroTaskID::Invalid, std::string(), {});
}

void BoxRewardedVideoLayout::OnCollectClick() {
  if (_steppedContainerClientItem == nullptr) return;
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  // Room for one more item is checked before the request to open is made.
  if (inventory == nullptr || !inventory->CanAddItemToInventory(1, true)) return;
  if (auto* containers = BoxContainers()) containers->OpenSteppedContainer(_steppedContainerClientItem->ItemId);
}

// Texts that do not depend on the container are set here, so Init has only the changing parts to
// handle.
void BoxRewardedVideoLayout::OnWindowRetain() {
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/box_rewarded_video_every_watch_reward"));
  if (timerHeaderLabel != nullptr) {
    HelperExtension::SetText(timerHeaderLabel, HelperExtension::Localize("window/box_rewarded_video_timer"));
  }
  collectButton->SetCaption(HelperExtension::Localize("button/collect"));
  rewardedVideoButton->SetCaption(HelperExtension::Localize("button/watch_rewarded_video"));
}

// Stops everything that could still write to the layout: the countdown first, then the pending
// sprite loads. With the pointer cleared, a later click returns without doing anything.
void BoxRewardedVideoLayout::OnWindowRelease() {
  SetCountdown(false);
  WindowResourceHelperExtensions::CancelLoading(*boxImage);
  for (const RewardWidget& w : rewardWidgets) WindowResourceHelperExtensions::CancelLoading(*w.iconImage);
  _steppedContainerClientItem = nullptr;
  _nextRewardedVideoTime = 0;
}

// ---- BoxRewardedVideoWindow

BoxRewardedVideoWindow::BoxRewardedVideoWindow() : ArvBaseWindow("BoxRewardedVideoWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  boxRewardedVideoLayout = &Own<BoxRewardedVideoLayout>(*this, root(), "layout", Vec2{0.25f, 0.45f});
  boxRewardedVideoDescriptionLabel =
      &UITemplates::Label(root(), "description", Vec2{0.25f, 0.75f}, Vec2{700.0f, 120.0f}, 22);
  listTitleLabel = &UITemplates::Label(root(), "listTitle", Vec2{0.72f, 0.12f}, Vec2{800.0f, 50.0f}, 32);
  scroll = &Own<ContentGrid>(*this, root(), Vec2{0.72f, 0.55f}, Vec2{600.0f, 760.0f});
  descriptionButton = &UITemplates::Button(*this, root(), "info", Vec2{0.1f, 0.88f}, UIColors::white);
  closeButton = &UITemplates::Button(*this, root(), "close", Vec2{0.93f, 0.06f}, UIColors::buttonGreen);
}

// The update handler captures this window, so it must be removed before the window goes away.
BoxRewardedVideoWindow::~BoxRewardedVideoWindow() { Unsubscribe(); }

void BoxRewardedVideoWindow::Awake() {
  ArvBaseWindow::Awake();
  // The container is read at the moment of the click, so the button follows later SetContainer
  // calls without being bound again.
  descriptionButton->onClick = [this] {
    const auto* d = _steppedContainerClientItem != nullptr ? _steppedContainerClientItem->steppedContainerItemDescription
                                                           : nullptr;
    if (d != nullptr) DescriptionAlert(d->Description().value_or(std::string()));
  };
  closeButton->onClick = [this] { OnCloseClick(); };
}

void BoxRewardedVideoWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(listTitleLabel, HelperExtension::Localize("window/container_content_list_header"));
  HelperExtension::SetText(boxRewardedVideoDescriptionLabel,
                           HelperExtension::Localize("window/box_rewarded_video_description"));
}

// Only remembers the box. Drawing waits for OnShow, which takes the inventory's current box in its
// place.
void BoxRewardedVideoWindow::Init(const ArvMeta::Inventory::SteppedContainerClientItem& container) {
  _steppedContainerClientItem = &container;
}

// A missing inventory, building or pack gives null, which SetContainer treats as an empty content
// list.
const Yal::ContainersPackDescription* BoxRewardedVideoWindow::GetContainerDescription() {
  const ArvMeta::PlayerInventory* inventory = BoxInventory();
  const auto* building = inventory != nullptr ? inventory->ContainersBuildingItem : nullptr;
  return building != nullptr ? ContainersExtensions::TryGetContainersPackDescription(*building, 3) : nullptr;
}

// Shared by the first display and by later updates, so it has to set every part that depends on
// the box, including clearing the list when there is no pack.
void BoxRewardedVideoWindow::SetContainer(const ArvMeta::Inventory::SteppedContainerClientItem& container) {
  _steppedContainerClientItem = &container;
  boxRewardedVideoLayout->Init(container);
  if (topPanel != nullptr) {
    HelperExtension::SetText(topPanel->headerLabel, ArvMeta::ItemsExtensions::GetLocalizedName(container.DescId));
  }
  const Yal::ContainersPackDescription* pack = GetContainerDescription();
  if (pack != nullptr) {
    FakeDropEquipment(*pack, _scrollItemsList);
  } else {
    _scrollItemsList.clear();
  }
  // The grid reads its own items by index while cells are refilled, so the new list must be in
  // place before RefillCells.
  scroll->items = _scrollItemsList;
  scroll->scroll->RefillCells(0, true);
  const auto* d = container.steppedContainerItemDescription;
  const bool hasDescription = d != nullptr && d->Description().has_value() && !d->Description()->empty();
  descriptionButton->SetVisible(hasDescription);
}

void BoxRewardedVideoWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Drops an earlier subscription first, so showing the window twice does not leave two handlers
  // behind.
  Unsubscribe();
  mInventory = BoxInventory();
  if (mInventory == nullptr) return;
  mUpdates = mInventory->ItemWasUpdated.Add([this](const ArvMeta::Inventory::Item* o, const ArvMeta::Inventory::Item* n) {
    // Updates for other items are ignored, and so are newly added items, which have no old item to
    // compare with.
    if (_steppedContainerClientItem == nullptr || o == nullptr || o->ItemId != _steppedContainerClientItem->ItemId) return;
    // The cast gives null both when the item was removed and when the new item is of another type.
    // Either way the window closes.
    const auto* fresh = dynamic_cast<const ArvMeta::Inventory::SteppedContainerClientItem*>(n);
    if (fresh != nullptr) {
      SetContainer(*fresh);
      return;
    }
    // The box is gone (opened and taken away): nothing is left to show.
    boxRewardedVideoLayout->OnWindowRelease();
    _steppedContainerClientItem = nullptr;
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::BoxRewardedVideo, false);
  });
  // The inventory's own box: the one held may have been replaced since Init.
  const ArvMeta::Inventory::SteppedContainerClientItem* now = mInventory->RewardedVideoSteppedContainerItem;
  if (now != nullptr) {
    SetContainer(*now);
  } else {
    _steppedContainerClientItem = nullptr;
  }
}

// An id of 0 means there is no subscription, so repeated calls do nothing. The inventory is
// remembered so that the handler is removed from the same object it was added to.
void BoxRewardedVideoWindow::Unsubscribe() {
  if (mInventory != nullptr && mUpdates != 0) mInventory->ItemWasUpdated.Remove(mUpdates);
  mUpdates = 0;
  mInventory = nullptr;
}

void BoxRewardedVideoWindow::OnHide() {
  // Done before the base class hides the window, so an item update during hiding cannot refill it.
  Unsubscribe();
  ArvBaseWindow::OnHide();
}

void BoxRewardedVideoWindow::OnRelease() {
  // The container pointer and both item lists refer to objects the window does not own, so none of
  // them is kept past release.
  _steppedContainerClientItem = nullptr;
  _scrollItemsList.clear();
  scroll->items.clear();
  scroll->scroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
