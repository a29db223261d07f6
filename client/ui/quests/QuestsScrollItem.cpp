/*
 * Builds one quest row and shows a quest in it: icon and texts, progress, rewards, and the buttons
 * that fit the quest's state. The widgets and reward cells are created once in the constructor,
 * and Init refills them each time the row gets a quest. The row borrows the quest by pointer from
 * Init until OnRelease, and the click handlers read the list id and quest guid through it when
 * they send a request. mRetained records which reward cells are in use, so that their retain and
 * release calls stay paired.
 */
#include "client/ui/quests/QuestsScrollItem.h"

#include <algorithm>
#include <cmath>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/SubServices.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/rewards/RewardWindows.h"
#include "log/Log.h"
#include "meta/events/QuestDescriptions.h"

namespace Client::UI {

namespace Yal = Shared::CommonData::Yal;
using QuestState = ::Meta::Common::Yal::Quests::QuestState;

namespace {

// Looked up anew for each request; null when there is no core data or no inventory, which callers
// have to check.
ArvMeta::Items::QuestsService* QuestRequests() {
  const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
  ArvMeta::PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  return inventory != nullptr ? inventory->ItemsService().Quests() : nullptr;
}

// Red is the highest byte and alpha the lowest: 0x11223344 gives red 0x11, green 0x22, blue 0x33,
// alpha 0x44.
Color QuestColor(uint32_t rgba) { return Color{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)}; }

// Whole numbers of a counter; out of range and NaN give 0.
int64_t WholeOf(double v) {
  // NaN fails both comparisons, so the negated test catches it too. The bounds lie just inside the
  // int64_t range (about 9.22e18), beyond which the cast would be undefined.
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return int64_t(std::trunc(v));
}

}  // namespace

QuestsScrollItem::QuestsScrollItem(UIElement& content, const std::string& name, ArvBaseWindow& window,
                                   int32_t rewardCells)
    : ArvAbstractScrollItem(content, name, SIZE) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  iconBackGraphic = &UITemplates::Image(cell, "iconBack", Vec2{0.07f, 0.5f}, Vec2{160.0f, 160.0f}, UIColors::white);
  iconImage = &UITemplates::Image(*iconBackGraphic, "icon", Vec2{0.5f, 0.5f}, Vec2{140.0f, 140.0f}, UIColors::white);
  titleLabel = &UITemplates::Label(cell, "title", Vec2{0.3f, 0.2f}, Vec2{440.0f, 50.0f}, 30);
  descriptionLabel = &UITemplates::Label(cell, "description", Vec2{0.3f, 0.45f}, Vec2{440.0f, 50.0f}, 22);
  progressGroup = &cell.AddChild("progress");
  progressGroup->SetFixed(Vec2{0.3f, 0.78f}, Vec2{440.0f, 40.0f});
  progressGroup->AddCanvasGroup();
  UIElement& fill = UITemplates::Image(*progressGroup, "fill", Vec2{0.5f, 0.5f}, Vec2{440.0f, 30.0f}, UIColors::progressBarBlue);
  progressBarWidget = std::make_unique<ArvProgressBarWidget>(&fill);
  progressBarLabel = &UITemplates::Label(*progressGroup, "label", Vec2{0.5f, 0.5f}, Vec2{440.0f, 30.0f}, 22);
  rewardGroup = &cell.AddChild("rewards");
  rewardGroup->SetFixed(Vec2{0.64f, 0.5f}, Vec2{520.0f, 200.0f});
  rewardLabel = &UITemplates::Label(*rewardGroup, "label", Vec2{0.5f, 0.1f}, Vec2{500.0f, 36.0f}, 22);
  UIElement& cells = rewardGroup->AddChild("cells");
  rewardRow = &cells;
  cells.SetFixed(Vec2{0.5f, 0.6f}, Vec2{500.0f, 160.0f});
  cells.layoutGroup.kind = UIElement::LayoutGroup::Kind::Horizontal;
  cells.layoutGroup.spacing = 10.0f;
  // rewardCells caps how many rewards the row can ever show; the cells start hidden and
  // unretained.
  for (int32_t i = 0; i < rewardCells; ++i) {
    rewardElements.push_back(std::make_unique<RewardElement>(cells, "reward" + std::to_string(i)));
    HelperExtension::SetVisible(rewardElements.back()->RectTransform(), false);
  }
  // Must stay the same length as rewardElements, since ReleaseRewards and Init use one index for
  // both.
  mRetained.assign(rewardElements.size(), false);
  goToButton = &UITemplates::Button(window, cell, "goTo", Vec2{0.9f, 0.3f}, UIColors::buttonGreen);
  skipButton = &PriceDialogs::Button(window, cell, "skip", Vec2{0.9f, 0.7f}, UIColors::buttonGreen);
  completeButton = &UITemplates::Button(window, cell, "collect", Vec2{0.9f, 0.5f}, UIColors::buttonGreen);
  rewardedVideoButton = &UITemplates::Button(window, cell, "video", Vec2{0.9f, 0.5f}, UIColors::buttonGreen);
  collectedGroup = &cell.AddChild("collected");
  collectedGroup->SetStretch();
  collectedGroup->AddCanvasGroup();
  UITemplates::Image(*collectedGroup, "mark", Vec2{0.9f, 0.5f}, Vec2{120.0f, 120.0f}, UIColors::green);

  goToButton->onClick = [this] { OnGoToClick(); };
  completeButton->onClick = [this] { OnCollectClick(); };
  skipButton->onClick = [this] { OnSkipClick(); };
  rewardedVideoButton->onClick = [this] { OnVideoClick(); };
}

QuestsScrollItem::~QuestsScrollItem() { ReleaseRewards(0); }

// Releases the retained cells from index `from` on and skips the others, so repeated calls are
// harmless: Init passes the number shown to drop the tail, while OnRelease and the destructor pass
// 0.
void QuestsScrollItem::ReleaseRewards(size_t from) {
  for (size_t i = from; i < rewardElements.size(); ++i) {
    if (!mRetained[i]) continue;
    rewardElements[i]->OnRelease();
    HelperExtension::SetVisible(rewardElements[i]->RectTransform(), false);
    mRetained[i] = false;
  }
}

// May be called again on a row that already shows a quest, so what the former quest left behind
// has to be overwritten or hidden here. The quest is kept by address and must outlive its stay in
// the row.
void QuestsScrollItem::Init(const QuestClient& questScrollItemData) {
  _questScrollItemData = &questScrollItemData;
  const Yal::QuestListItemDataDescription::Quest* description = questScrollItemData.description;
  _forceCompletePrice = description != nullptr ? description->ForceCompletePrice.get() : nullptr;
  const auto* visual = description != nullptr ? description->Visual.get() : nullptr;
  if (visual != nullptr) {
    iconBackGraphic->color = QuestColor(visual->IconBackColor);
    WindowResourceHelperExtensions::LoadSprite(*iconImage, visual->IconImage);
    HelperExtension::SetText(titleLabel, HelperExtension::Localize(visual->Title));
    HelperExtension::SetText(descriptionLabel, HelperExtension::Localize(visual->Description));
  }

  // Only the first accumulator drives the progress bar. The cast gives null for another kind of
  // requirement, and the bar is then hidden, as it is for a quest with no accumulators.
  const auto* target = !questScrollItemData.Accumulators.empty()
                           ? dynamic_cast<const Yal::DefaultAccumulatorRequirement*>(
                                 questScrollItemData.Accumulators.front().Requirement.get())
                           : nullptr;
  if (target != nullptr) {
    const double current = questScrollItemData.Accumulators.front().CurrentValue;
    const int64_t whole = WholeOf(target->Count);
    // The label never counts past the target: 12.6 of 10 reads 10/10, and a negative value reads
    // 0. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // doesn't allow.
    const int64_t done = std::clamp<int64_t>(WholeOf(current), 0, std::max<int64_t>(whole, 0));
    HelperExtension::SetText(progressBarLabel, std::to_string(done) + "/" + std::to_string(whole));
    // The bar uses the unrounded values, so 2.5 of 4 gives 0.625 while the label reads 2/4. A
    // target of zero or less counts as full, which also avoids dividing by zero.
    progressBarWidget->SetProgressValue(target->Count > 0.0 ? float(current / target->Count) : 1.0f);
    HelperExtension::SetVisibleAndInteractable(*progressGroup, true, true);
  } else {
    HelperExtension::SetVisibleAndInteractable(*progressGroup, false, false);
  }

  const Yal::DropItems* drop = description != nullptr ? description->DropItems.get() : nullptr;
  const size_t items = drop != nullptr ? drop->Items.size() : 0;
  HelperExtension::SetVisible(*rewardGroup, items > 0);
  if (items > 0) {
    // Drops beyond the number of cells are left out: six drops in a row of four cells show the
    // first four.
    const size_t shown = std::min(rewardElements.size(), items);
    for (size_t i = 0; i < shown; ++i) {
      // A cell still retained from the previous Init is only refilled; a second OnRetain would
      // have no matching OnRelease.
      if (!mRetained[i]) {
        rewardElements[i]->OnRetain();
        mRetained[i] = true;
      }
      HelperExtension::SetVisible(rewardElements[i]->RectTransform(), true);
      if (drop->Items[i] != nullptr) rewardElements[i]->Init(*drop->Items[i]);
    }
    // Drops the cells that a former quest with more rewards left in use: going from four rewards
    // to two releases cells 2 and 3.
    ReleaseRewards(shown);
    // The retained cells join the row's layout: placed side by side at
    // their size (left unplaced, a cell stretched over the whole row).
    rewardRow->RebuildLayout();
  }

  const bool video = description != nullptr && description->IsAdvertisementQuest;
  // A free price counts as no price, so such a quest gets no skip button.
  const bool priced = _forceCompletePrice != nullptr && !_forceCompletePrice->IsFree();
  // Rows are reused, so each of the three states sets all four buttons and the collected mark.
  // Setting just the ones that should appear would let those of the former quest show through.
  switch (questScrollItemData.State) {
    case QuestState::Active: {
      rewardedVideoButton->SetVisible(video);
      // An advertisement quest can be advanced from the row by its video button only, even when it
      // has a target to go to or a skip price.
      if (video) {
        goToButton->SetVisible(false);
        skipButton->SetVisible(false);
      } else {
        const bool hasGoTo = visual != nullptr && !visual->GoTo.empty();
        goToButton->SetEnable(hasGoTo);
        // With a skip price but nowhere to go, the button stays visible but disabled above the
        // skip button; with neither, both are hidden.
        goToButton->SetVisible(hasGoTo || priced);
        skipButton->SetVisible(priced);
        if (priced) skipButton->SetValuePrice(Yal::ValuePrice(*_forceCompletePrice), false);
      }
      completeButton->SetVisible(false);
      HelperExtension::SetVisible(*collectedGroup, false);
      break;
    }
    case QuestState::Completed:
      completeButton->SetVisible(true);
      HelperExtension::SetVisible(*collectedGroup, false);
      goToButton->SetVisible(false);
      skipButton->SetVisible(false);
      rewardedVideoButton->SetVisible(false);
      break;
    case QuestState::Collected:
      completeButton->SetVisible(false);
      HelperExtension::SetVisibleAndInteractable(*collectedGroup, true, true);
      goToButton->SetVisible(false);
      skipButton->SetVisible(false);
      rewardedVideoButton->SetVisible(false);
      break;
    default:
      break;
  }
}

void QuestsScrollItem::OnGoToClick() {
  const auto* description = _questScrollItemData != nullptr ? _questScrollItemData->description : nullptr;
  const auto* visual = description != nullptr ? description->Visual.get() : nullptr;
  // Only the first place listed in GoTo is opened.
  if (visual == nullptr || visual->GoTo.empty() || visual->GoTo.front() == nullptr) return;
  ArvMeta::WhereToFindItemExtensions::TryToOpen(*visual->GoTo.front());
}

// Only sends the request; the row's own look doesn't change until Init runs again with the quest's
// new state.
void QuestsScrollItem::OnCollectClick() {
  if (_questScrollItemData == nullptr || _questScrollItemData->questsListItem == nullptr) return;
  if (auto* quests = QuestRequests()) {
    quests->CollectRewards(_questScrollItemData->questsListItem->ItemId, _questScrollItemData->Guid);
  }
}

void QuestsScrollItem::OnSkipClick() {
  if (_questScrollItemData == nullptr || _questScrollItemData->questsListItem == nullptr || _forceCompletePrice == nullptr)
    return;
  // The callback may run after the row was released or given another quest, so it captures copies
  // of the ids and not `this`. It also fetches the service again instead of holding a pointer to
  // it.
  const ArvMeta::Inventory::ItemID list = _questScrollItemData->questsListItem->ItemId;
  const std::string quest = _questScrollItemData->Guid;
  ArvMeta::PriceExtensions::IsEnoughAsync(
      *_forceCompletePrice,
      [list, quest] {
        if (auto* quests = QuestRequests()) quests->SkipQuest(list, quest);
      },
      1);
}

void QuestsScrollItem::OnVideoClick() {
  if (_questScrollItemData == nullptr || _questScrollItemData->questsListItem == nullptr) return;
  Client::Hooks::RewardedVideoContext context;
  context.PlacementIndex = QUEST_VIDEO_PLACEMENT;
  // The context identifies the quest by list id and guid; no hero task is involved, so that id is
  // set to Invalid.
  context.BuildingItemId = _questScrollItemData->questsListItem->ItemId;
  context.HeroTaskId = ArvMeta::Inventory::ItemID::Invalid;
  context.QuestId = _questScrollItemData->Guid;
  // The video handler is a replaceable hook and may be unset, in which case the click just leaves
  // an error in the log.
  if (RewardsPopup::RewardedVideo()) {
    RewardsPopup::RewardedVideo()(context, nullptr);
  } else {
    Shared::Log::e("No rewarded video for placement {0}", context.PlacementIndex);
  }
}

// Captions are looked up at every retain and not in the constructor, so a pooled row doesn't keep
// text from an earlier use.
void QuestsScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  HelperExtension::SetText(rewardLabel, HelperExtension::Localize("window/rewards"));
  goToButton->SetCaption(HelperExtension::Localize("button/go_to"));
  completeButton->SetCaption(HelperExtension::Localize("button/collect"));
  skipButton->SetCaption(HelperExtension::Localize("window/meta_event_quests_skip"));
  rewardedVideoButton->SetCaption(HelperExtension::Localize("button/watch_rewarded_video"));
}

// Cancels the icon load first, so that a late sprite can't land on a row already reused for
// another quest. With the quest and price pointers cleared, the click handlers return early until
// the next Init.
void QuestsScrollItem::OnRelease() {
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  _questScrollItemData = nullptr;
  _forceCompletePrice = nullptr;
  ReleaseRewards(0);
  ArvAbstractScrollItem::OnRelease();
}

}  // namespace Client::UI
