/*
 * Shows the chests of the aggregator building's reward bar as a list under a progress bar, and
 * lets the player collect or preview each one. Neither the popup nor its rows keep the building: a
 * row remembers only its reward index, and both look the building up again whenever they draw or
 * react to a click. While the popup is shown, inventory updates rebind the bar and the rows; the
 * reply to a collect request only presents the items and does not touch the rows.
 */
#include "client/ui/events/RewardProgressBarPopup.h"

#include <utility>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/rewards/RewardWindows.h"
#include "log/Log.h"

namespace Client::UI {

using Rules = ArvMeta::AggregatorItemExtensions;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;

namespace {

ArvMeta::PlayerInventory* ChestInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// Null covers both a missing inventory and an inventory without the building, so callers need a
// single test.
const Rules::Item* ChestBuilding() {
  ArvMeta::PlayerInventory* inventory = ChestInventory();
  return inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
}

// A building without a reward bar counts as having no chests, which gives an empty list.
int32_t ChestRewardCount(const Rules::Item& item) {
  return item.RewardBar != nullptr ? int32_t(item.RewardBar->Rewards.size()) : 0;
}

}  // namespace

// ---- RewardProgressBarScrollItem

RewardProgressBarScrollItem::RewardProgressBarScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{900.0f, 140.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  cell.raycastTarget = true;
  icon = &UITemplates::Image(cell, "icon", Vec2{0.15f, 0.5f}, Vec2{120.0f, 120.0f}, UIColors::white);
  // Icon and label ignore raycasts so that a tap on them reaches the cell, which handles the
  // click.
  icon->raycastTarget = false;
  resourceCountLabel = &UITemplates::Label(cell, "count", Vec2{0.6f, 0.5f}, Vec2{300.0f, 60.0f}, 30);
  resourceCountLabel->raycastTarget = false;
}

void RewardProgressBarScrollItem::Init(const Item& item, int32_t rewardIndex) {
  const Rules::RewardData* reward = nullptr;
  const Rules::RewardPoint* point = nullptr;
  // On a failed lookup the row keeps its earlier look and index.
  if (!Rules::TryGetRewardBarElement(item, rewardIndex, reward, point) || point == nullptr) return;
  // A point without its client entry counts as not collected.
  Init(rewardIndex, point->Icon, point->MinStars, Rules::IsRewardForStarsLocked(item, rewardIndex, false),
       reward != nullptr && reward->IsCollected, Rules::IsRewardForStarsReadyToCollect(item, rewardIndex, false));
}

void RewardProgressBarScrollItem::Init(int32_t index, const std::string& iconPath, int32_t resourceCount, bool isLocked,
                                       bool isCollected, bool isReadyToCollect) {
  _index = index;
  WindowResourceHelperExtensions::LoadSprite(*icon, iconPath);
  HelperExtension::SetText(resourceCountLabel, std::to_string(resourceCount));
  // The order decides when several flags are set: collected beats locked, and locked beats ready.
  // A chest that is both collected and ready shows AlreadyCollected; with all three flags false it
  // shows Default.
  state = isCollected        ? Tags::AlreadyCollected
          : isLocked         ? Tags::CannotBeCollected
          : isReadyToCollect ? Tags::ReadyToCollect
                             : Tags::Default;
  // The state is stored even without an animation machine, so it can be read either way.
  if (animationMachine != nullptr) animationMachine->PlayByTag(state);
}

// A click ends in one of four ways: a message for a collected chest, a stop for a locked one, a
// collect request for a ready one, and a preview for the rest. The checks use the building as it
// is now, not as it was when the row was drawn.
void RewardProgressBarScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  const Item* item = ChestBuilding();
  // With 5 rewards the indices 0 to 4 pass; with no reward bar the count is 0 and every index is
  // refused.
  if (item == nullptr || _index < 0 || _index >= ChestRewardCount(*item)) {
    Shared::Log::e("RewardsProgressBarElement.OnPointerClick(index={0}) Unexpected index value!", _index);
    return;
  }
  const Rules::RewardData* reward = nullptr;
  const Rules::RewardPoint* point = nullptr;
  if (!Rules::TryGetRewardBarElement(*item, _index, reward, point) || point == nullptr) return;
  if (reward != nullptr && reward->IsCollected) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/reward_already_collected"));
    return;
  }
  if (Rules::IsRewardForStarsLocked(*item, _index, true)) return;
  const std::string title = HelperExtension::Localize("aggregator/chests_header");
  const std::string text = HelperExtension::Localize("aggregator/chests_desc");
  if (Rules::IsRewardForStarsReadyToCollect(*item, _index, false)) {
    ArvMeta::PlayerInventory* inventory = ChestInventory();
    // A point without a drop needs 0 slots. Room is checked before the request goes out, so a full
    // inventory stops the collect here.
    const int32_t slots =
        point->Drop != nullptr ? ArvMeta::ItemWithCountExtensions::CountInventoryItems(&point->Drop->Items) : 0;
    if (inventory == nullptr || !inventory->CanAddItemToInventory(slots, true)) return;
    MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
    if (protocol == nullptr) {
      // With no protocol there is nothing to send, so a failure is built on the spot and given to
      // the error handler directly.
      NewProtocol::RequestFail fail("no meta protocol for RewardBar.CollectReward");
      Client::Hooks::RequestsExtensions::OnErrorResponse(&fail);
      return;
    }
    Common::RewardBarCollectRewardRequest request(item->ItemId, _index);
    // Copied because the reply comes later, when the row may show another chest and point may be
    // gone. The callback captures this string alone, not the row.
    const std::string boxImage = point->Icon;
    using Response = Common::RewardBarCollectRewardRequest::Response;
    Client::Hooks::RequestsExtensions::RequestWithSpinner(
        protocol->RewardBar.CollectReward, request,
        std::function<void(NewProtocol::IRequestSuccess<Response>&)>(
            [boxImage](NewProtocol::IRequestSuccess<Response>& success) {
              const Response* reply = success.Response();
              if (reply == nullptr || reply->GivenItems == nullptr) return;
              // The opener is optional: if none is installed, the same items go to the plain
              // rewards window.
              if (RewardProgressBarPopup::OpenBox()) {
                RewardProgressBarPopup::OpenBox()(boxImage, *reply->GivenItems);
              } else {
                Client::Hooks::RewardWindows().OpenRewardsWindow(reply->GivenItems->Items, {});
              }
            }));
    return;
  }
  // Reached only by a chest that is neither collected, locked nor ready. The fake drops are
  // offered first, and the real drop items are used only if that call returns false. Both lists
  // borrow pointers from the point and skip null entries.
  std::vector<const Yal::FakeDrop*> fakeDrops;
  for (const auto& f : point->FakeDrop) {
    if (f != nullptr) fakeDrops.push_back(f.get());
  }
  if (RewardsPopup::OpenWithFakeDrop(title, text, &fakeDrops)) return;
  std::vector<const Yal::DropItem*> drops;
  if (point->Drop != nullptr) {
    for (const auto& d : point->Drop->Items) {
      if (d != nullptr) drops.push_back(d.get());
    }
  }
  RewardsPopup::OpenWithDropItems(title, text, &drops);
}

void RewardProgressBarScrollItem::OnRelease() {
  _index = 0;
  state = 0;
  // Stops a sprite still loading for this chest from turning up in the row after it has been
  // reused for another.
  WindowResourceHelperExtensions::CancelLoading(*icon);
  ArvAbstractScrollItem::OnRelease();
}

// ---- RewardProgressBarPopup

RewardProgressBarPopup::BoxOpener& RewardProgressBarPopup::OpenBox() {
  // One opener shared by the whole program, created on the first call. It is returned by
  // reference, so assigning to OpenBox() installs it.
  static BoxOpener opener;
  return opener;
}

RewardProgressBarPopup::RewardProgressBarPopup() : ArvBaseWindow("RewardProgressBarPopup") {
  root().hasImage = true;
  root().color = Color{0, 0, 0, 160};
  root().raycastTarget = true;
  UIElement& panel = UITemplates::Panel(root(), Vec2{1000.0f, 900.0f}, UIColors::darkB);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.06f}, Vec2{900.0f, 60.0f}, 36);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.13f}, Vec2{900.0f, 50.0f}, 24);
  UIElement& bar = UITemplates::Image(panel, "bar", Vec2{0.5f, 0.2f}, Vec2{800.0f, 30.0f}, UIColors::darkBlue);
  progressBarFill = &UITemplates::Image(bar, "fill", Vec2{0.5f, 0.5f}, Vec2{800.0f, 30.0f}, UIColors::yellow);
  progressBarFill->SetStretch();
  progressBar = std::make_unique<ArvProgressBarWidget>(progressBarFill);
  progressBarLabel = &UITemplates::Label(bar, "label", Vec2{0.5f, 0.5f}, Vec2{300.0f, 30.0f}, 22);
  rewardsScroll = &UITemplates::VerticalList(*this, panel, "chests", Vec2{0.5f, 0.6f}, Vec2{920.0f, 640.0f}, 6.0f);
  ArvButton& close = UITemplates::CloseButton(*this, panel, "close", Vec2{20.0f, 20.0f});
  closeButtons.push_back(&close);
}

void RewardProgressBarPopup::Awake() {
  ArvBaseWindow::Awake();
  // The counter numbers the rows as they are built (chest0, chest1 and so on). Rows are reused, so
  // the number in a name is not the reward index. The lambda is mutable because it advances its
  // own counter.
  mRows = &ArvAbstractScrollInitializer<RewardProgressBarScrollItem>::OnAwake(
      *this, this, *rewardsScroll, [this, made = 0]() mutable {
        return std::make_unique<RewardProgressBarScrollItem>(rewardsScroll->content(), "chest" + std::to_string(made++));
      });
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
}

void RewardProgressBarPopup::OnShow() {
  ArvBaseWindow::OnShow();
  // Held from here until OnHide drops it, so updates reach the popup only while it is shown.
  mEvents.Hold(ChestInventory(), [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    for (const auto& item : items) {
      if (item.itemDescriptionType == 42) {
        InitWithAggregatorBuilding();
        // One rebind covers the whole list, so a batch with three matching items still causes just
        // one.
        return;
      }
    }
  });
  InitWithAggregatorBuilding();
}

void RewardProgressBarPopup::InitWithAggregatorBuilding() {
  const Rules::Item* item = ChestBuilding();
  // Without a building the texts, bar and rows stay as they were.
  if (item == nullptr) return;
  const int32_t current = Rules::GetAllCompletedQuestCount(*item);
  const Rules::RewardPoint* top =
      item->aggregatorMissionsBuildingDescription != nullptr
          ? Rules::GetMaxRewardForStars(*item->aggregatorMissionsBuildingDescription)
          : nullptr;
  // The reset flag is true on this path for inventory updates as well as for the first show.
  // Without a top reward the maximum is 0.
  Init(HelperExtension::Localize("aggregator/chests_header"), HelperExtension::Localize("aggregator/chests_desc"), true,
       current, top != nullptr ? top->MinStars : 0);
}

void RewardProgressBarPopup::Init(const std::string& title, const std::string& text, bool resetScroll,
                                  int32_t currentCount, int32_t maxCount) {
  HelperExtension::SetText(titleLabel, title);
  HelperExtension::SetText(textLabel, text);
  rewardsScroll->RefreshVisible(resetScroll);
  HelperExtension::SetText(progressBarLabel, std::to_string(currentCount) + "/" + std::to_string(maxCount));
  // The casts keep the fraction: 15 of 60 gives 0.25, where integer division would give 0. A
  // maximum of 0 gives an empty bar instead of a division by zero. The ratio is not clamped here,
  // so 75 of 60 is passed on as 1.25.
  progressBar->SetProgressValue(maxCount > 0 ? float(currentCount) / float(maxCount) : 0.0f);
}

const std::vector<RewardProgressBarScrollItem*>& RewardProgressBarPopup::Cells() const { return mRows->provider().Data(); }

int32_t RewardProgressBarPopup::GetCount() {
  const Rules::Item* item = ChestBuilding();
  return item != nullptr ? ChestRewardCount(*item) : 0;
}

// The list index is the reward index, with no header row to skip.
void RewardProgressBarPopup::Refresh(RewardProgressBarScrollItem& item, int32_t index) {
  if (const Rules::Item* building = ChestBuilding()) item.Init(*building, index);
}

void RewardProgressBarPopup::OnHide() {
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void RewardProgressBarPopup::OnRelease() {
  // The rows are cleared before the base class releases the window they belong to.
  rewardsScroll->ClearCells();
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
