/*
 * Drives the events screen: a list of active and announced events on the left, and the chosen
 * event's banner, timers, progress bars and kind-specific widget on the right. RefreshGameEvents
 * rebuilds the entries, finds the selected one by its description id and hands it to
 * ForceSelectEvent, where clicks end up as well. Battle-pass cells and reward points keep item ids
 * and look the item up in the current inventory when they act. The handlers that OnShow adds
 * capture the window, so Unsubscribe must run before the window goes.
 */
#include "client/ui/events/MetaEventsWindow.h"

#include <algorithm>

#include "battle/common/descriptions/MissionsData.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/hooks/Texts.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "client/app/inventory/BattlePassExtensions.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/WhereToFindItemExtensions.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/events/CoopMetaEventWidget.h"
#include "client/ui/events/EventEntryRules.h"
#include "client/ui/events/StoreMetaEventWidget.h"
#include "client/ui/rewards/RewardElement.h"
#include "client/ui/rewards/RewardWindows.h"
#include "client/app/inventory/PriceExtensions.h"
#include "log/Log.h"
#include "meta/database/Requirements.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"

namespace Client::UI {

using ArvMeta::Inventory::ItemID;
namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using PassItem = Common::BattlePass::BattlePassGameEventClientItem;
using PassRules = ArvMeta::BattlePassGameEventExtensions;

namespace {

constexpr Color EVENTS_CLEAR{0, 0, 0, 0};
// Description id of the player's account item, the one item whose level requirement
// RequirementText can put into words.
constexpr int16_t ACCOUNT_ITEM = 49;
// Checked before a cast to PassItem; an inventory update with an item of this type also refreshes
// the window.
constexpr uint8_t BATTLE_PASS_EVENT_TYPE = 40;

Client::CoreLoop::CoreLoopData* EventsData() { return Client::CoreLoop::CoreLoopData::Current(); }

// Null without core loop data. It is fetched anew at each use, because the inventory may be
// replaced while the window lives, a case Unsubscribe allows for.
ArvMeta::PlayerInventory* EventsInventory() {
  auto* data = EventsData();
  return data != nullptr ? data->PlayerInventory() : nullptr;
}

// Looks an item up at the moment of use. Null stands for an invalid id, an absent inventory or an
// event no longer held, so callers can keep an ItemID across inventory updates and test just the
// result.
const Common::GameEventClientItem* EventItem(ItemID id) {
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  Common::GameEventClientItem* item = nullptr;
  return inventory != nullptr && id.IsValid() && inventory->GameEvents.TryGetValue(id, item) ? item : nullptr;
}

// Null unless the item is held, has the battle-pass type and really is a PassItem: the type is
// tested first, and the dynamic_cast still guards against an object of another class.
const PassItem* PassItemOf(ItemID id) {
  const Common::GameEventClientItem* item = EventItem(id);
  if (item == nullptr || item->ItemDescType() != BATTLE_PASS_EVENT_TYPE) return nullptr;
  return dynamic_cast<const PassItem*>(item);
}

// A non-null result also proves that battlePassGameEventDescription is not null. InitHeader,
// InitStage and the widget's Refresh dereference the description on that ground.
const Yal::BattlePassGameEventDescriptionData* PassData(const PassItem& item) {
  return item.battlePassGameEventDescription != nullptr ? item.battlePassGameEventDescription->TypedData : nullptr;
}

// The aggregator building's pass is no event item: it hangs on the description of the building in
// the current inventory. A missing link anywhere in that chain gives null, which the callers take
// as no pass.
const Yal::BattlePassComponentDescription* AggregatorPassDescription() {
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  const auto* building = inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
  const auto* description = building != nullptr ? building->aggregatorMissionsBuildingDescription : nullptr;
  return description != nullptr && description->Data != nullptr ? description->Data->BattlePass.get() : nullptr;
}

// Collects a milestone of the aggregator building's pass behind the spinner.
void CollectAggregatorPass(bool battlePassReward, int32_t milestoneIndex) {
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  const auto* building = inventory != nullptr ? inventory->AggregatorMissionsBuildingItem : nullptr;
  const auto* description = AggregatorPassDescription();
  // A bad index or an empty slot stops here, before the milestone is read. The index is the
  // zero-based one the cell keeps: with 10 milestones 0 to 9 pass, and -1, the value of a released
  // cell, does not.
  if (building == nullptr || description == nullptr || milestoneIndex < 0 ||
      size_t(milestoneIndex) >= description->Milestones.size() || description->Milestones[size_t(milestoneIndex)] == nullptr) {
    return;
  }
  const auto& milestone = *description->Milestones[size_t(milestoneIndex)];
  const Yal::DropItems* drop = battlePassReward ? milestone.BattlePassReward.get() : milestone.Reward.get();
  // Room is checked before the request, so a refusal sends nothing to the server. A milestone
  // without a drop counts as 0 items.
  const int32_t count = drop != nullptr ? ArvMeta::ItemWithCountExtensions::CountInventoryItems(&drop->Items) : 0;
  if (!inventory->CanAddItemToInventory(count, true)) return;
  MetaYalProtocol* protocol = Client::Network::MetaProtocol::Protocol();
  // With no protocol there is nobody to answer, so a failure is made here and passed to the error
  // handler; otherwise the click would vanish without a word.
  if (protocol == nullptr) {
    NewProtocol::RequestFail fail("no meta protocol for BattlePass.CollectReward");
    Client::Hooks::RequestsExtensions::OnErrorResponse(&fail);
    return;
  }
  using Request = Common::BattlePass::BattlePassCollectRewardRequest;
  Request request(building->ItemId, battlePassReward, milestoneIndex);
  Client::Hooks::RequestsExtensions::RequestWithSpinner(
      protocol->BattlePass.CollectReward, request,
      std::function<void(NewProtocol::IRequestSuccess<Request::Response>&)>(
          [](NewProtocol::IRequestSuccess<Request::Response>& success) {
            const Request::Response* reply = success.Response();
            // A reply may come without drop items; then no rewards are shown.
            if (reply != nullptr && reply->DropItems != nullptr) {
              ArvMeta::ItemsExtensions::OnCompleteResponseShowRewards(reply->DropItems.get());
            }
          }));
}

// Null when the description, its data or the visual is missing, so one test in the caller covers
// all three.
const Yal::GameEventDescription::VisualDescription* VisualOf(const Yal::GameEventDescription* description) {
  const auto* data = description != nullptr ? description->Data() : nullptr;
  return data != nullptr ? data->Visual.get() : nullptr;
}

const Shared::CommonData::ItemBaseDescription* EventsItemDescription(int16_t id) {
  auto* data = EventsData();
  const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
  const Shared::CommonData::ItemBaseDescription* found = nullptr;
  return db != nullptr && db->Items.TryGetValue(id, found) ? found : nullptr;
}

// A moment already past gives zero and not a negative span, so the timer of an expired event
// stands at zero.
Shared::SystemTimeSpan EventsRemaining(int32_t seconds) {
  auto* data = EventsData();
  Shared::SystemTimeSpan left = data != nullptr ? data->ServerTime().GetRemainingTime(seconds) : Shared::SystemTimeSpan::Zero();
  return left < Shared::SystemTimeSpan::Zero() ? Shared::SystemTimeSpan::Zero() : left;
}

// Writes the time left until the given server time. The builder is borrowed from a pool and goes
// back as soon as its text is copied out. The label is set only when the text differs, as this is
// called from UIUpdate over and over.
void EventsTimerText(UIElement* label, int32_t until) {
  Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
  Arv::StringBuilderExtensions::Append(*b, EventsRemaining(until), true);
  const std::string text = b->ToString();
  Arv::StringBuildersPool::Release(b);
  if (label != nullptr && label->text != text) HelperExtension::SetText(label, text);
}

// A fill bar: a back image with a child stretched from the left by `fill`.
UIElement* EventsBar(UIElement& parent, const char* name, Vec2 anchor, Vec2 size) {
  UIElement& back = UITemplates::Quiet(UITemplates::Image(parent, name, anchor, size, UIColors::darkA));
  UIElement& fill = UITemplates::Quiet(back.AddChild("fill"));
  // Both horizontal anchors start at 0, so the bar is empty until SetFill moves the right one. The
  // caller gets the fill child and not the back image, and the child is what SetFill expects.
  fill.anchorMin = Vec2{0.0f, 0.0f};
  fill.anchorMax = Vec2{0.0f, 1.0f};
  fill.hasImage = true;
  fill.color = UIColors::progressBarGreen;
  return &fill;
}

// The right anchor is the share of the back image that is covered, so 0.25 fills a quarter.
// Callers pass raw ratios, which they also keep in fields such as leftFill; values like -0.4 or
// 1.6 are cut to 0 and 1 here.
void SetFill(UIElement* fill, float value) {
  if (fill == nullptr) return;
  fill->anchorMax.x = std::clamp(value, 0.0f, 1.0f);
}

// The caller owns the returned ArvButton, while the element it drives is made under the parent.
std::unique_ptr<ArvButton> EventsButton(UIElement& parent, const char* name, Vec2 anchor, Vec2 size, Color color) {
  UIElement& e = UITemplates::Image(parent, name, anchor, size, color);
  e.sprite = "UI/button";
  UIElement& caption = UITemplates::Quiet(UITemplates::Label(e, "caption", Vec2{0.5f, 0.5f}, size, 22));
  caption.textColor = UIColors::black;
  auto b = std::make_unique<ArvButton>(e);
  b->captionLabel = &caption;
  b->canvasGroup = &e;
  return b;
}

// Either part may be absent, so each is tested. BindStage uses this to give a reward the same
// colour as the back mesh of its stage.
void TintElement(RewardElement* element, Color color) {
  if (element == nullptr) return;
  if (element->itemWithLevelWidget.itemImage != nullptr) element->itemWithLevelWidget.itemImage->color = color;
  if (element->itemWithLevelWidget.levelLabel != nullptr) element->itemWithLevelWidget.levelLabel->textColor = color;
}

}  // namespace

// ---- BattlePassRewardWidget

void BattlePassRewardWidget::SetReward(const Yal::FakeDrop& fakeDrop) {
  // Undoes Release, which BindStage calls on the golden widgets first: the element is retained
  // again before Init binds it, and then the element and its button are shown.
  rewardElement->OnRetain();
  rewardElement->Init(fakeDrop);
  HelperExtension::SetVisible(rewardElement->RectTransform(), true);
  HelperExtension::SetVisibleAndInteractable(rewardButton->element(), true, true);
}

// The same steps for a real drop. BindStage comes here only when the paid side of the milestone
// has no fake drops.
void BattlePassRewardWidget::SetReward(const Yal::DropItem& dropItem) {
  rewardElement->OnRetain();
  rewardElement->Init(dropItem);
  HelperExtension::SetVisible(rewardElement->RectTransform(), true);
  HelperExtension::SetVisibleAndInteractable(rewardButton->element(), true, true);
}

// Derives the look and the click behaviour from the stage's facts. The button is enabled for a
// reached, uncollected stage even without the pass, so that a click can lead to the shop; the
// indicator and ReadyToCollect need the pass as well. A reached stage with a paid reward but no
// pass gets CannotBeCollected, and the remaining cases get Default.
void BattlePassRewardWidget::SetParameters(bool goldenReadyToCollect, bool hasPaidReward, bool hasBattlePass,
                                           bool isPaidCollected, Color graphicsColor) {
  hasReward = hasPaidReward;
  rewardButton->SetDisable(!goldenReadyToCollect);
  HelperExtension::SetVisible(*indicatorGroup, hasPaidReward && hasBattlePass && goldenReadyToCollect);
  if (goldenReadyToCollect && hasPaidReward && hasBattlePass) {
    state = AnimationMachineStateTag::ReadyToCollect;
  } else if (goldenReadyToCollect && hasPaidReward) {
    state = AnimationMachineStateTag::CannotBeCollected;
  } else {
    state = AnimationMachineStateTag::Default;
  }
  HelperExtension::SetVisible(*notPurchasedGroup, !hasBattlePass);
  HelperExtension::SetVisible(*collectedGroup, isPaidCollected);
  backMesh->color = graphicsColor;
  TintElement(rewardElement.get(), graphicsColor);
}

void BattlePassRewardWidget::Retain() { rewardElement->OnRetain(); }

// Turns the widget into an empty slot: hidden, not clickable, without a reward and in the Default
// state. SetReward is the way back.
void BattlePassRewardWidget::Release() {
  state = AnimationMachineStateTag::Default;
  hasReward = false;
  HelperExtension::SetVisibleAndInteractable(rewardButton->element(), false, false);
  rewardElement->OnRelease();
  HelperExtension::SetVisible(rewardElement->RectTransform(), false);
}

// ---- BattlePassMetaEventScrollItem

BattlePassMetaEventScrollItem::BattlePassMetaEventScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{900.0f, 200.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = EVENTS_CLEAR;
  // Header and stage are two stretched layers of one cell, and InitHeader or InitStage shows one
  // and hides the other. A pooled cell can thus serve as either kind, and the canvas group lets a
  // layer be hidden as a whole.
  headerGroup = &cell.AddChild("header");
  headerGroup->SetStretch();
  headerGroup->AddCanvasGroup();
  freePassIconImage = &UITemplates::Quiet(UITemplates::Image(*headerGroup, "freeIcon", Vec2{0.1f, 0.3f}, Vec2{80.0f, 80.0f}, UIColors::white));
  freePassNameLabel = &UITemplates::Quiet(UITemplates::Label(*headerGroup, "freeName", Vec2{0.1f, 0.75f}, Vec2{200.0f, 40.0f}, 22));
  resourceIconImage = &UITemplates::Quiet(UITemplates::Image(*headerGroup, "star", Vec2{0.3f, 0.5f}, Vec2{50.0f, 50.0f}, UIColors::white));
  headerProgressFill = EventsBar(*headerGroup, "bar", Vec2{0.5f, 0.5f}, Vec2{260.0f, 20.0f});
  goldenPassInfoButton = EventsButton(*headerGroup, "goldenInfo", Vec2{0.8f, 0.3f}, Vec2{120.0f, 90.0f}, UIColors::yellow);
  goldenPassIconImage = &UITemplates::Quiet(UITemplates::Image(goldenPassInfoButton->element(), "icon", Vec2{0.5f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  goldenPassNameLabel = &UITemplates::Quiet(UITemplates::Label(*headerGroup, "goldenName", Vec2{0.8f, 0.75f}, Vec2{200.0f, 40.0f}, 22));
  headerGoldenPassNotPurchasedGroup =
      &UITemplates::Quiet(UITemplates::Image(*headerGroup, "notPurchased", Vec2{0.92f, 0.2f}, Vec2{40.0f, 40.0f}, UIColors::gray));
  stageGroup = &cell.AddChild("stage");
  stageGroup->SetStretch();
  stageGroup->AddCanvasGroup();
  freePassBackMesh = &UITemplates::Quiet(UITemplates::Image(*stageGroup, "freeBack", Vec2{0.15f, 0.5f}, Vec2{180.0f, 180.0f}, graphicsEnabledColor));
  freePassRewardButton = EventsButton(*stageGroup, "free", Vec2{0.15f, 0.5f}, Vec2{170.0f, 170.0f}, UIColors::darkBlue);
  freePassRewardElement = std::make_unique<RewardElement>(freePassRewardButton->element(), "reward");
  stageFreePassCollectedGroup =
      &UITemplates::Quiet(UITemplates::Image(*stageGroup, "freeCollected", Vec2{0.22f, 0.2f}, Vec2{40.0f, 40.0f}, UIColors::green));
  stageFreeIndicatorGroup =
      &UITemplates::Quiet(UITemplates::Image(*stageGroup, "freeIndicator", Vec2{0.08f, 0.2f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
  stageNoRewardGroup = &UITemplates::Quiet(UITemplates::Label(*stageGroup, "noReward", Vec2{0.15f, 0.5f}, Vec2{170.0f, 40.0f}, 22));
  majorGroup = &UITemplates::Quiet(UITemplates::Image(*stageGroup, "major", Vec2{0.4f, 0.15f}, Vec2{40.0f, 40.0f}, UIColors::yellow));
  // The progress line is split at the index badge: the left bar stands for the half gap before
  // this milestone and the right bar for the half gap after it. BindStage computes both, and the
  // bars of neighbouring cells join into one line.
  stageLeftProgressGroup = &UITemplates::Quiet(stageGroup->AddChild("left"));
  stageLeftProgressGroup->SetFixed(Vec2{0.4f, 0.35f}, Vec2{20.0f, 100.0f});
  stageLeftProgressFill = EventsBar(*stageLeftProgressGroup, "bar", Vec2{0.5f, 0.5f}, Vec2{20.0f, 100.0f});
  stageRightProgressGroup = &UITemplates::Quiet(stageGroup->AddChild("right"));
  stageRightProgressGroup->SetFixed(Vec2{0.4f, 0.75f}, Vec2{20.0f, 100.0f});
  stageRightProgressFill = EventsBar(*stageRightProgressGroup, "bar", Vec2{0.5f, 0.5f}, Vec2{20.0f, 100.0f});
  indexBackGraphic = &UITemplates::Quiet(UITemplates::Image(*stageGroup, "indexBack", Vec2{0.4f, 0.5f}, Vec2{70.0f, 70.0f}, indexBackClosedColor));
  indexLabel = &UITemplates::Quiet(UITemplates::Label(*indexBackGraphic, "index", Vec2{0.5f, 0.5f}, Vec2{70.0f, 50.0f}, 30));
  for (int32_t k = 0; k < GOLDEN_WIDGETS; ++k) {
    BattlePassRewardWidget& w = goldenPassRewardWidgets[k];
    // The golden slots sit side by side: slot 0 at 0.62 of the width, slot 1 at 0.84.
    const Vec2 at{0.62f + 0.22f * static_cast<float>(k), 0.5f};
    w.backMesh = &UITemplates::Quiet(UITemplates::Image(*stageGroup, "goldenBack" + std::to_string(k), at, Vec2{180.0f, 180.0f},
                                                 graphicsEnabledColor));
    w.rewardButton = EventsButton(*stageGroup, k == 0 ? "golden0" : "golden1", at, Vec2{170.0f, 170.0f}, UIColors::darkBlue);
    w.rewardElement = std::make_unique<RewardElement>(w.rewardButton->element(), "reward");
    w.notPurchasedGroup = &UITemplates::Quiet(UITemplates::Image(w.rewardButton->element(), "notPurchased", Vec2{0.85f, 0.15f},
                                                          Vec2{36.0f, 36.0f}, UIColors::gray));
    w.collectedGroup = &UITemplates::Quiet(UITemplates::Image(w.rewardButton->element(), "collected", Vec2{0.85f, 0.85f},
                                                       Vec2{36.0f, 36.0f}, UIColors::green));
    w.indicatorGroup = &UITemplates::Quiet(UITemplates::Image(w.rewardButton->element(), "indicator", Vec2{0.15f, 0.15f},
                                                       Vec2{30.0f, 30.0f}, UIColors::yellow));
    // Both callbacks lead to one handler, which asks the button itself whether it is disabled. k
    // is captured by value, because the loop variable is gone by the time of a click.
    w.rewardButton->onClick = [this, k] { OnGoldenClick(k); };
    w.rewardButton->onClickDisabled = [this, k] { OnGoldenClick(k); };
  }
  goldenPassInfoButton->onClick = [this] { OpenPassShop(); };
  freePassRewardButton->onClick = [this] { OnFreeClick(); };
  freePassRewardButton->onClickDisabled = [this] { OnFreeClick(); };
}

BattlePassMetaEventScrollItem::~BattlePassMetaEventScrollItem() = default;

// Null for an aggregator stage, whose id is Invalid, and for a cell whose event is no longer held.
const BattlePassMetaEventScrollItem::Item* BattlePassMetaEventScrollItem::BoundItem() const {
  return PassItemOf(_battlePassGameEventItem);
}

void BattlePassMetaEventScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  freePassRewardElement->OnRetain();
  for (auto& w : goldenPassRewardWidgets) w.Retain();
}

// Clears the whole binding: with the index at -1 and the id Invalid, a late click on a pooled cell
// finds nothing to collect. InitHeader does not touch mAggregator, so the flag has to be false
// again before the cell is reused. The parts are released before the base class, the reverse of
// OnRetain.
void BattlePassMetaEventScrollItem::OnRelease() {
  for (auto& w : goldenPassRewardWidgets) w.Release();
  WindowResourceHelperExtensions::CancelLoading(*resourceIconImage);
  _milestoneIndex = -1;
  _battlePassGameEventItem = ItemID::Invalid;
  mAggregator = false;
  freePassRewardElement->OnRelease();
  ArvAbstractScrollItem::OnRelease();
}

// Binds the cell to the pass as a whole: icons, titles, the star and the first stretch of
// progress. The item's id is stored and not the item, so a click looks it up again. Without typed
// data the method stops once the layers are switched.
void BattlePassMetaEventScrollItem::InitHeader(const Item& item) {
  const auto* data = PassData(item);
  freeRewardState = AnimationMachineStateTag::Default;
  for (auto& w : goldenPassRewardWidgets) w.state = AnimationMachineStateTag::Default;
  _battlePassGameEventItem = item.ItemId;
  _milestoneIndex = 0;
  HelperExtension::SetVisible(*headerGroup, true);
  HelperExtension::SetVisible(*stageGroup, false);
  if (data == nullptr) return;
  if (data->BattlePassVisual != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*freePassIconImage, data->BattlePassVisual->FreePassIcon);
    HelperExtension::SetText(freePassNameLabel, HelperExtension::Localize(data->BattlePassVisual->FreePassTitle));
    WindowResourceHelperExtensions::LoadSprite(*goldenPassIconImage, data->BattlePassVisual->PaidPassIcon);
    HelperExtension::SetText(goldenPassNameLabel, HelperExtension::Localize(data->BattlePassVisual->PaidPassTitle));
  }
  if (const auto* star = EventsItemDescription(data->StarItemDescId)) {
    WindowResourceHelperExtensions::LoadSprite(*resourceIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*star));
  }
  const int32_t stars = PassRules::GetStarCount(*item.battlePassGameEventDescription);
  const int32_t target = PassRules::GetMilestoneScore(*item.battlePassGameEventDescription, 0);
  const int32_t score = stars - target;
  // The raw ratio stays in headerFill, and SetFill clamps it for the bar. A first milestone at 0
  // stars gives an empty bar and not a division by zero.
  headerFill = target != 0 ? 2.0f * static_cast<float>(score) / static_cast<float>(target) : 0.0f;
  SetFill(headerProgressFill, headerFill);
  HelperExtension::SetVisible(*headerGoldenPassNotPurchasedGroup, !PassRules::HasBattlePass(item));
}

// Gathers the stars, scores and collected flags of milestone i into StageFacts and leaves the
// drawing to BindStage, which the aggregator variant shares. A bad index or a null milestone
// returns before anything is bound.
void BattlePassMetaEventScrollItem::InitStage(const Item& item, int32_t i) {
  const auto* data = PassData(item);
  mAggregator = false;
  _battlePassGameEventItem = item.ItemId;
  _milestoneIndex = i;
  // The cell may have been a header before, so loads still running for its icons are dropped.
  WindowResourceHelperExtensions::CancelLoading(*freePassIconImage);
  WindowResourceHelperExtensions::CancelLoading(*goldenPassIconImage);
  WindowResourceHelperExtensions::CancelLoading(*resourceIconImage);
  HelperExtension::SetVisible(*headerGroup, false);
  HelperExtension::SetVisible(*stageGroup, true);
  if (data == nullptr || i < 0 || size_t(i) >= data->Milestones.size() || data->Milestones[size_t(i)] == nullptr) return;
  const auto& description = *item.battlePassGameEventDescription;
  StageFacts facts;
  facts.stars = PassRules::GetStarCount(description);
  // The neighbours' scores mark the far ends of the two gaps around this milestone. The first
  // milestone measures from 0; the last has no next score, so BindStage draws no right bar for it.
  facts.previousScore = i > 0 ? PassRules::GetMilestoneScore(description, i - 1) : 0;
  facts.hasNext = size_t(i) + 1 < data->Milestones.size();
  facts.nextScore = facts.hasNext ? PassRules::GetMilestoneScore(description, i + 1) : 0;
  facts.held = PassRules::HasBattlePass(item);
  facts.freeCollected = PassRules::IsFreeCollected(item, i);
  facts.paidCollected = PassRules::IsPaidCollected(item, i);
  BindStage(*data->Milestones[size_t(i)], i, facts, true, true, true);
}

// The form for a whole list of stages: just the first milestone goes without the bar leading up to
// it, and the other parts are allowed throughout.
void BattlePassMetaEventScrollItem::InitStage(const AggregatorPass& battlePassData, int32_t i) {
  InitStage(battlePassData, i, i > 0, true, true);
}

void BattlePassMetaEventScrollItem::InitStage(const AggregatorPass& battlePassData, int32_t i,
                                              bool showPreviousMilestoneProgress, bool showNextMilestoneExists,
                                              bool showIsMajor) {
  // An aggregator stage has no event item, so this flag tells HeldPass, Collect and OpenPassShop
  // where to look. The id is made Invalid so that an event bound to the cell earlier cannot be
  // acted on by mistake.
  mAggregator = true;
  _battlePassGameEventItem = ItemID::Invalid;
  _milestoneIndex = i;
  WindowResourceHelperExtensions::CancelLoading(*freePassIconImage);
  WindowResourceHelperExtensions::CancelLoading(*goldenPassIconImage);
  WindowResourceHelperExtensions::CancelLoading(*resourceIconImage);
  HelperExtension::SetVisible(*headerGroup, false);
  HelperExtension::SetVisible(*stageGroup, true);
  const auto* description = AggregatorPassDescription();
  if (description == nullptr || i < 0 || size_t(i) >= description->Milestones.size() ||
      description->Milestones[size_t(i)] == nullptr) {
    return;
  }
  StageFacts facts;
  // BattlePassExtensions takes the place of PassRules here but fills the same StageFacts. The
  // collected flags are read from the battlePassData handed in, the rest from the building's
  // description.
  facts.stars = ArvMeta::BattlePassExtensions::GetStarCount(*description);
  facts.previousScore = i > 0 ? ArvMeta::BattlePassExtensions::GetMilestoneScore(*description, i - 1) : 0;
  facts.hasNext = size_t(i) + 1 < description->Milestones.size();
  facts.nextScore = facts.hasNext ? ArvMeta::BattlePassExtensions::GetMilestoneScore(*description, i + 1) : 0;
  facts.held = ArvMeta::BattlePassExtensions::HasBattlePass(*description);
  facts.freeCollected = ArvMeta::BattlePassExtensions::IsFreeCollected(battlePassData, i);
  facts.paidCollected = ArvMeta::BattlePassExtensions::IsPaidCollected(battlePassData, i);
  BindStage(*description->Milestones[size_t(i)], i, facts, showPreviousMilestoneProgress, showNextMilestoneExists,
            showIsMajor);
}

// Asked again at the click and not taken from the last binding, since the pass may have been
// obtained while the cell was on screen.
bool BattlePassMetaEventScrollItem::HeldPass() const {
  if (mAggregator) {
    const auto* description = AggregatorPassDescription();
    return description != nullptr && ArvMeta::BattlePassExtensions::HasBattlePass(*description);
  }
  const Item* item = BoundItem();
  return item != nullptr && PassRules::HasBattlePass(*item);
}

// Draws a milestone from the facts alone, so both kinds of pass look and behave alike.
// mFreeCollected and mPaidCollected are kept for the click handlers. A collected flag counts only
// for a reached stage, and the paid one only with the pass held as well.
void BattlePassMetaEventScrollItem::BindStage(const Yal::BattlePassMilestoneFields& milestone, int32_t i,
                                              const StageFacts& facts, bool showPreviousMilestoneProgress,
                                              bool showNextMilestoneExists, bool showIsMajor) {
  // Distances are measured from this milestone. With milestones at 10, 20 and 30 and 23 stars, the
  // stage at 20 has previous = 10, current = 3 and next = 10. A current of 0 or more means the
  // stage is reached.
  const int32_t at = milestone.StarsCount;
  const int32_t previous = at - facts.previousScore;
  const int32_t current = facts.stars - at;
  const int32_t next = facts.hasNext ? facts.nextScore - at : 0;
  const bool reached = current >= 0;
  mFreeCollected = reached && facts.freeCollected;
  const bool held = facts.held;
  mPaidCollected = held && reached && facts.paidCollected;

  HelperExtension::SetVisible(*stageLeftProgressGroup, showPreviousMilestoneProgress);
  // The left bar covers the second half of the gap before the milestone. For a milestone at 20,
  // the one before it at 10 and 18 stars, it is 1 + 2 * -2 / 10 = 0.6; at 15 stars it is empty and
  // at 20 full. A gap below 1 counts as full, which also avoids dividing by zero.
  leftFill = showPreviousMilestoneProgress
                 ? (previous < 1 ? 1.0f : 1.0f + 2.0f * static_cast<float>(current) / static_cast<float>(previous))
                 : 0.0f;
  SetFill(stageLeftProgressFill, leftFill);
  // The right bar covers the first half of the gap to the next milestone. For a milestone at 10,
  // the next at 20 and 13 stars, it is 2 * 3 / 10 = 0.6; at 15 stars it is full and the next
  // cell's left bar takes over. Without a next milestone, or with one that needs no more stars
  // than this, the bar is hidden.
  const bool right = showNextMilestoneExists && next > 0;
  HelperExtension::SetVisible(*stageRightProgressGroup, right);
  rightFill = right ? 2.0f * static_cast<float>(current) / static_cast<float>(next) : 0.0f;
  SetFill(stageRightProgressFill, rightFill);
  indexBackGraphic->color = reached ? indexBackOpenedColor : indexBackClosedColor;
  indexLabel->textColor = reached ? indexLabelOpenedColor : indexLabelClosedColor;
  // The player sees stages counted from 1, while the code counts from 0: index 4 reads 5.
  HelperExtension::SetText(indexLabel, std::to_string(i + 1));

  bool hasFree = true;
  // A fake drop is shown in preference to the real reward. Just the front element counts on the
  // free side, so an empty list or a null in front falls through to the real reward, and after
  // that to the no-reward label.
  if (!milestone.FakeDrop.empty() && milestone.FakeDrop.front() != nullptr) {
    freePassRewardElement->OnRetain();
    freePassRewardElement->Init(*milestone.FakeDrop.front());
  } else if (milestone.Reward != nullptr && !milestone.Reward->Items.empty() && milestone.Reward->Items.front() != nullptr) {
    freePassRewardElement->OnRetain();
    freePassRewardElement->Init(*milestone.Reward->Items.front());
  } else {
    hasFree = false;
  }
  if (hasFree) {
    HelperExtension::SetVisible(freePassRewardElement->RectTransform(), true);
    HelperExtension::SetVisibleAndInteractable(freePassRewardButton->element(), true, true);
    HelperExtension::SetVisible(*stageNoRewardGroup, false);
  } else {
    freePassRewardElement->OnRelease();
    HelperExtension::SetVisibleAndInteractable(freePassRewardButton->element(), false, false);
    HelperExtension::SetVisible(*stageNoRewardGroup, true);
  }
  bool hasPaid = false;
  // Every golden slot is emptied first, because a milestone with a single paid reward fills slot 0
  // alone and the others would keep what the cell showed before. Release also resets the state, so
  // SetParameters has to come after it.
  for (int32_t k = 0; k < GOLDEN_WIDGETS; ++k) goldenPassRewardWidgets[k].Release();
  if (!milestone.BattlePassFakeDrop.empty()) {
    // A list that is not empty counts as a paid reward, even when it is shorter than the row of
    // slots or holds a null. A slot without an entry of its own gets no SetReward.
    hasPaid = true;
    for (int32_t k = 0; k < GOLDEN_WIDGETS; ++k) {
      if (size_t(k) < milestone.BattlePassFakeDrop.size() && milestone.BattlePassFakeDrop[size_t(k)] != nullptr) {
        goldenPassRewardWidgets[k].SetReward(*milestone.BattlePassFakeDrop[size_t(k)]);
      }
    }
  } else if (milestone.BattlePassReward != nullptr && !milestone.BattlePassReward->Items.empty()) {
    hasPaid = true;
    const auto& items = milestone.BattlePassReward->Items;
    for (int32_t k = 0; k < GOLDEN_WIDGETS; ++k) {
      if (size_t(k) < items.size() && items[size_t(k)] != nullptr) goldenPassRewardWidgets[k].SetReward(*items[size_t(k)]);
    }
  }
  // Ready means reached and not yet taken, and it alone enables the button. The indicator and the
  // ReadyToCollect state also need a reward to be there.
  const bool freeReady = reached && !mFreeCollected;
  freePassRewardButton->SetDisable(!freeReady);
  HelperExtension::SetVisible(*stageFreeIndicatorGroup, freeReady && hasFree);
  freeRewardState = freeReady && hasFree ? AnimationMachineStateTag::ReadyToCollect : AnimationMachineStateTag::Default;
  HelperExtension::SetVisible(*stageFreePassCollectedGroup, mFreeCollected);
  const Color graphics = reached ? graphicsEnabledColor : graphicsDisabledColor;
  freePassBackMesh->color = graphics;
  TintElement(freePassRewardElement.get(), graphics);
  for (int32_t k = 0; k < GOLDEN_WIDGETS; ++k) {
    // Readiness is passed without regard to the pass. SetParameters weighs held itself, so a
    // player without the pass still gets an enabled button on a reached stage.
    goldenPassRewardWidgets[k].SetParameters(reached && !mPaidCollected, hasPaid, held, mPaidCollected, graphics);
  }
  HelperExtension::SetVisible(*majorGroup, showIsMajor && milestone.IsMajor);
}

// An aggregator pass opens its own shop; an event pass goes to the first available place in its
// visual's shop list, and nothing happens if there is none. The header's info button comes here,
// and so does a golden click without the pass.
void BattlePassMetaEventScrollItem::OpenPassShop() {
  if (mAggregator) {
    if (const auto* description = AggregatorPassDescription()) ArvMeta::BattlePassExtensions::OpenShop(*description);
    return;
  }
  const Item* item = BoundItem();
  if (item == nullptr) return;
  const auto* visual = VisualOf(item->gameEventDescription);
  if (visual == nullptr) return;
  const auto* entry = ArvMeta::WhereToFindItemExtensions::GetFirstAvailable(&visual->ShopButtonGoTo);
  if (entry != nullptr) ArvMeta::WhereToFindItemExtensions::TryToOpen(*entry);
}

// An enabled button means ready to collect. A disabled one has two meanings, told apart by
// mFreeCollected: a reward already taken gives a message, and one not yet reached passes the click
// on to the reward element.
void BattlePassMetaEventScrollItem::OnFreeClick() {
  if (!freePassRewardButton->Disable()) {
    Collect(false);
  } else if (mFreeCollected) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/battle_pass_reward_already_collected"));
  } else {
    PointerEventData e;
    freePassRewardElement->OnItemClick(e);
  }
}

// A cell whose event is gone ignores the click; aggregator stages are let through, as they have no
// item. An enabled button collects if the pass is held and otherwise opens the shop, and a
// disabled one gives the message or hands the click to the reward of slot k.
void BattlePassMetaEventScrollItem::OnGoldenClick(int32_t k) {
  if ((!mAggregator && BoundItem() == nullptr) || k < 0 || k >= GOLDEN_WIDGETS) return;
  BattlePassRewardWidget& w = goldenPassRewardWidgets[k];
  if (!w.rewardButton->Disable()) {
    if (!HeldPass()) {
      OpenPassShop();
    } else {
      // The slot number is not passed on: the paid side of a milestone is claimed as a whole,
      // whichever slot was clicked.
      Collect(true);
    }
  } else if (mPaidCollected) {
    InfoPanelWindow::ShowMessage(HelperExtension::Localize("window/battle_pass_reward_already_collected"));
  } else {
    PointerEventData e;
    w.rewardElement->OnItemClick(e);
  }
}

// Sends the claim for the bound milestone and changes nothing in the cell itself. An event pass is
// redrawn when an inventory update makes the window refresh its widgets.
void BattlePassMetaEventScrollItem::Collect(bool battlePassReward) {
  if (mAggregator) {
    CollectAggregatorPass(battlePassReward, _milestoneIndex);
    return;
  }
  const Item* item = BoundItem();
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  if (item == nullptr || inventory == nullptr) return;
  const auto* data = PassData(*item);
  if (data == nullptr || _milestoneIndex < 0 || size_t(_milestoneIndex) >= data->Milestones.size()) return;
  const auto& milestone = *data->Milestones[size_t(_milestoneIndex)];
  const Yal::DropItems* drop = battlePassReward ? milestone.BattlePassReward.get() : milestone.Reward.get();
  const int32_t count = drop != nullptr ? ArvMeta::ItemWithCountExtensions::CountInventoryItems(&drop->Items) : 0;
  // The count covers the items of the chosen side, with a missing drop counting as 0, and a
  // refusal ends the claim before the service is asked.
  if (!inventory->CanAddItemToInventory(count, true)) return;
  auto* service = inventory->ItemsService().GameEvents();
  if (service != nullptr) service->BattlePassCollectReward(item->ItemId, battlePassReward, _milestoneIndex);
}

// ---- BattlePassMetaEventWidget

BattlePassMetaEventWidget::BattlePassMetaEventWidget(ArvBaseWindow& window, UIElement& parent)
    : mPool([this] { return std::make_unique<BattlePassMetaEventScrollItem>(scroll->content(), "cell" + std::to_string(mMade++)); }),
      mProvider(this) {
  // The pool's factory uses scroll, which is set only here, so no cell may be made earlier. The
  // provider is attached afterwards, once there is a scroll to serve.
  scroll = &UITemplates::GroupedVerticalList(window, parent, "battlePass", Vec2{0.5f, 0.62f}, Vec2{920.0f, 620.0f}, 8.0f,
                                             canvasGroup);
  scroll->dataProvider = &mProvider;
}

const BattlePassMetaEventScrollItem::Item* BattlePassMetaEventWidget::Shown() const {
  return PassItemOf(_battlePassGameEventItem);
}

// The id and the count are reset before the cells are cleared, so that no event is left for a cell
// to be bound to.
void BattlePassMetaEventWidget::Hide() {
  HelperExtension::SetVisible(*canvasGroup, false);
  _battlePassGameEventItem = ItemID::Invalid;
  _scrollItemsCount = 0;
  scroll->ClearCells();
}

// Shows the pass, or hides the widget when the item is not a battle pass; the window calls this
// for whatever active event is selected and relies on that. Cell 0 is the header and milestone n
// is cell n + 1, hence one cell more than there are milestones. With resetScroll false the list
// keeps its place.
void BattlePassMetaEventWidget::Refresh(ItemID selectedEventId, bool resetScroll) {
  const PassItem* item = PassItemOf(selectedEventId);
  const auto* data = item != nullptr ? PassData(*item) : nullptr;
  if (item == nullptr || data == nullptr) {
    Hide();
    return;
  }
  HelperExtension::SetVisible(*canvasGroup, true);
  _battlePassGameEventItem = item->ItemId;
  _scrollItemsCount = int32_t(data->Milestones.size()) + 1;
  if (!resetScroll) {
    scroll->RefreshVisible(false);
    // With no cells on screen there is nothing to rebind, so the list is filled from the top.
    if (mProvider.Data().empty()) scroll->RefillCells(0, false);
    return;
  }
  const int32_t stars = PassRules::GetStarCount(*item->battlePassGameEventDescription);
  const int32_t h = Yal::Detail::MaxAchievedMilestoneIndex(data->Milestones, stars);
  const bool held = PassRules::HasBattlePass(*item);
  int32_t i = h;
  bool found = false;
  // Runs down from the highest reached milestone and stops at the first with something left to
  // collect; the paid side counts only when the pass is held. With 0 to 4 reached and 2 and 3
  // uncollected, i becomes 3. With everything collected it stays at h, and a negative h skips the
  // loop.
  for (int32_t k = h; k >= 0 && !found; --k) {
    if (!PassRules::IsFreeCollected(*item, k) || (held && !PassRules::IsPaidCollected(*item, k))) {
      i = k;
      found = true;
    }
  }
  // Milestone i is cell i + 1, so the cell asked for lies two before it: for i = 3 the refill goes
  // to cell 2 and the milestone is cell 4. For i = 0 the result would be -1, which takes the other
  // branch.
  if (i - 1 >= 0) {
    scroll->RefillCells(i - 1, true);
  } else {
    // A negative cell keeps the list where it is; its cells are bound anew.
    scroll->RefreshVisible(false);
    if (mProvider.Data().empty()) scroll->RefillCells(0, false);
  }
}

// Binds a cell by its place in the list: index 0 becomes the header and index n the milestone n -
// 1, matching the count set in the other Refresh. If the event is gone the cell is left as it is.
void BattlePassMetaEventWidget::Refresh(BattlePassMetaEventScrollItem& cell, int32_t index) {
  const PassItem* item = Shown();
  if (item == nullptr) return;
  if (index == 0) {
    cell.InitHeader(*item);
  } else {
    cell.InitStage(*item, index - 1);
  }
}

// Asks for at least three live cells and gives the second, which is the first milestone when the
// list stands at its top.
BattlePassMetaEventScrollItem* BattlePassMetaEventWidget::TutorialRewardElement() {
  return mProvider.Data().size() < 3 ? nullptr : mProvider.Data()[1];
}

void BattlePassMetaEventWidget::OnWindowRelease() {
  _battlePassGameEventItem = ItemID::Invalid;
  _scrollItemsCount = 0;
}

// ---- MetaEventsProgressBarElement

MetaEventsProgressBarElement::MetaEventsProgressBarElement(UIElement& parent, const std::string& name)
    : ArvAbstractScrollItem(parent, name, Vec2{90.0f, 120.0f}) {
  UIElement& cell = RectTransform();
  // Kept out of the parent's layout, because Init places the point along the bar through its
  // anchors.
  cell.ignoreLayout = true;
  cell.hasImage = true;
  cell.color = EVENTS_CLEAR;
  rewardIconImage = &UITemplates::Quiet(UITemplates::Image(cell, "reward", Vec2{0.5f, 0.35f}, Vec2{80.0f, 80.0f}, UIColors::white));
  resourceIconImage = &UITemplates::Quiet(UITemplates::Image(cell, "resource", Vec2{0.3f, 0.85f}, Vec2{30.0f, 30.0f}, UIColors::white));
  resourceCountLabel = &UITemplates::Quiet(UITemplates::Label(cell, "count", Vec2{0.7f, 0.85f}, Vec2{60.0f, 30.0f}, 20));
  // The button is transparent and lies over the reward icon. Whether it is enabled decides between
  // collecting and previewing.
  button = EventsButton(cell, "button", Vec2{0.5f, 0.35f}, Vec2{90.0f, 90.0f}, EVENTS_CLEAR);
  button->onClick = [this] { OnClick(); };
  button->onClickDisabled = [this] { OnClickDisabled(); };
}

// Binds a reward tier to its point on the bar. The reward is kept as a bare pointer into the
// event's description, so OnRelease has to clear it; the event itself is kept as an id.
void MetaEventsProgressBarElement::Init(const Coop& item, const Reward& reward, const std::string& resourceItemIcon,
                                        int32_t current, int32_t max) {
  _rewardDescription = &reward;
  _coopGameEventClientItem = item.ItemId;
  // The icon comes from the first real drop. A tier without one is logged, and the method stops
  // before the count, button and place are set.
  if (reward.Drop == nullptr || reward.Drop->Items.empty() || reward.Drop->Items.front() == nullptr) {
    Shared::Log::e("MetaEventsProgressBarElement.Init rewardDescription={0}", reward.Id);
    return;
  }
  if (const auto* d = EventsItemDescription(reward.Drop->Items.front()->ItemDescId)) {
    WindowResourceHelperExtensions::LoadSprite(*rewardIconImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*d));
  }
  WindowResourceHelperExtensions::LoadSprite(*resourceIconImage, resourceItemIcon);
  HelperExtension::SetText(resourceCountLabel, std::to_string(reward.MinStars));
  // The collected mark counts only while the stars reach the tier, so with 20 stars a tier of 30
  // is not shown as collected. RewardPointView then turns the numbers into the button's state and
  // the animation tag.
  const bool collected = current >= reward.MinStars && ArvMeta::GameEventsMarks::IsMapRewardCollected(item, reward);
  const RewardPointView view = RewardPointView::From(current, reward.MinStars, collected, max);
  button->SetDisable(!view.buttonEnabled);
  state = view.stateTag;
  if (animationMachine != nullptr) animationMachine->PlayByTag(state);
  // Both horizontal anchors at the tier's share of the bar.
  anchor = max != 0 ? static_cast<float>(reward.MinStars) / static_cast<float>(max) : 1.0f;
  // Equal left and right anchors keep the cell at its own width and move it along the bar: a tier
  // of 30 with a maximum of 120 stands at 0.25, the top tier at 1.
  RectTransform().anchorMin.x = anchor;
  RectTransform().anchorMax.x = anchor;
}

// The event may have gone since Init, so it is looked up again. The cast of a null item gives
// null, so one test covers a missing item and one of another kind.
void MetaEventsProgressBarElement::OnClick() {
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  const Common::GameEventClientItem* item = EventItem(_coopGameEventClientItem);
  const auto* coop = dynamic_cast<const Coop*>(item);
  auto* service = inventory != nullptr ? inventory->ItemsService().GameEvents() : nullptr;
  if (coop == nullptr || _rewardDescription == nullptr || service == nullptr) return;
  service->CollectReward(*_rewardDescription, *coop);
}

// A tier whose button is disabled shows its fake drops in a preview popup. Null entries are
// filtered out first, and without a visual the popup gets an empty title and text.
void MetaEventsProgressBarElement::OnClickDisabled() {
  const auto* coop = dynamic_cast<const Coop*>(EventItem(_coopGameEventClientItem));
  if (coop == nullptr || _rewardDescription == nullptr || _rewardDescription->FakeDrop.empty()) return;
  const auto* visual = VisualOf(coop->gameEventDescription);
  std::vector<const Yal::FakeDrop*> drops;
  for (const auto& d : _rewardDescription->FakeDrop) {
    if (d != nullptr) drops.push_back(d.get());
  }
  RewardsPopup::OpenWithFakeDrop(visual != nullptr ? HelperExtension::Localize(visual->RewardPreviewTitle) : std::string(),
                                 visual != nullptr ? HelperExtension::Localize(visual->RewardPreviewText) : std::string(),
                                 &drops);
}

// Also runs in the window's constructor and for points left unused by a refresh, so it has to cope
// with a point that was not bound.
void MetaEventsProgressBarElement::OnRelease() {
  _rewardDescription = nullptr;
  _coopGameEventClientItem = ItemID::Invalid;
  WindowResourceHelperExtensions::CancelLoading(*rewardIconImage);
  WindowResourceHelperExtensions::CancelLoading(*resourceIconImage);
  ArvAbstractScrollItem::OnRelease();
}

// ---- MetaEventsScrollItem

MetaEventsScrollItem::MetaEventsScrollItem(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{300.0f, 160.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  // The chosen entry is framed in yellow: a filled mark would hide its
  // timer's text.
  selectedGroup = &UITemplates::Quiet(UITemplates::Image(cell, "selected", Vec2{0.5f, 0.5f}, Vec2{300.0f, 160.0f}, UIColors::yellow));
  selectedGroup->hasImage = false;
  selectedGroup->borderWidth = 6.0f;
  selectedGroup->borderColor = UIColors::yellow;
  iconImage = &UITemplates::Quiet(UITemplates::Image(cell, "icon", Vec2{0.5f, 0.45f}, Vec2{260.0f, 120.0f}, UIColors::white));
  timerGroup = &UITemplates::Quiet(cell.AddChild("timer"));
  timerGroup->SetFixed(Vec2{0.5f, 0.88f}, Vec2{280.0f, 34.0f});
  timerGroup->AddCanvasGroup();
  timerText = &UITemplates::Quiet(UITemplates::Label(*timerGroup, "value", Vec2{0.5f, 0.5f}, Vec2{280.0f, 34.0f}, 22));
  indicatorGroup = &UITemplates::Quiet(UITemplates::Image(cell, "indicator", Vec2{0.92f, 0.1f}, Vec2{30.0f, 30.0f}, UIColors::yellow));
}

// The updater was given a pointer to this item, which must be taken back before the item goes.
MetaEventsScrollItem::~MetaEventsScrollItem() { UIUpdater::Remove(this); }

// The entry is copied, since the window rebuilds its list while the cells live on. The window
// pointer is kept so that a click can report back.
void MetaEventsScrollItem::Init(const MetaEventScrollItemData& entry, bool isSelected, MetaEventsWindow& window) {
  _window = &window;
  _gameEventData = entry;
  const auto* visual = VisualOf(entry.description);
  if (visual != nullptr) WindowResourceHelperExtensions::LoadSprite(*iconImage, visual->IconImage);
  // The timer aims at the end of an active event or at the announced start of a pending one. An
  // active event without an end time, or a pending one that waits on requirements, leaves 0 and
  // hides the timer.
  int32_t target = 0;
  if (entry.hasEvent && entry.clientData != nullptr) {
    target = entry.clientData->EndTime.value_or(0);
  } else if (entry.pendingGameEvent != nullptr && entry.pendingGameEvent->Type == Common::PendingGameEventType::StartTime) {
    target = entry.pendingGameEvent->StartTime;
  }
  // Despite its name the field holds the target moment itself, not the time left; EventsTimerText
  // works out the difference at each update.
  _remainingTimeSeconds = target > 0 ? target : 0;
  HelperExtension::SetVisible(*timerGroup, _remainingTimeSeconds > 0);
  if (_remainingTimeSeconds > 0) {
    UIUpdater::Add(this);
    // Writes the text at once, so a reused cell does not show another event's time until the
    // updater's next call.
    UIUpdate();
  } else {
    UIUpdater::Remove(this);
  }
  HelperExtension::SetVisibleAndInteractable(*selectedGroup, isSelected, false);
  // An announced event takes the disabled look, yet a click on it still selects it.
  lookState = entry.hasEvent ? OnEnabled : OnDisalbed;
  if (animationMachine != nullptr) animationMachine->PlayByTag(lookState);
  // Only a held event can ask for attention, so a pending one never shows the mark.
  HelperExtension::SetVisible(*indicatorGroup, entry.hasEvent && entry.clientData != nullptr &&
                                                   ArvMeta::GameEventsMarks::IsNeedToShowNotification(*entry.clientData));
}

void MetaEventsScrollItem::UIUpdate() {
  if (_remainingTimeSeconds > 0) EventsTimerText(timerText, _remainingTimeSeconds);
}

// Hands over the cell's own entry by reference, although the selection may bind this very cell
// again; TrySelectEvent has to copy it.
void MetaEventsScrollItem::OnItemClick(PointerEventData& e) {
  ArvAbstractScrollItem::OnItemClick(e);
  if (_window != nullptr) _window->TrySelectEvent(_gameEventData);
}

void MetaEventsScrollItem::OnRetain() {
  ArvAbstractScrollItem::OnRetain();
  UIUpdater::Add(this);
}

// With the window pointer gone a click on a pooled cell selects nothing, and with the time at 0 an
// update writes nothing.
void MetaEventsScrollItem::OnRelease() {
  _window = nullptr;
  _gameEventData = MetaEventScrollItemData{};
  _remainingTimeSeconds = 0;
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  UIUpdater::Remove(this);
  ArvAbstractScrollItem::OnRelease();
}

// ---- MetaEventsWindow

MetaEventKindWidgetFactory& MetaEventsWindow::QuestsWidget() {
  // Holds the optional factory of the quests widget. It must be set before a window is built, as
  // the constructor reads it there and then. An empty factory leaves questsMetaEventWidget null,
  // so each use tests the pointer.
  static MetaEventKindWidgetFactory factory;
  return factory;
}

// Builds the whole element tree once; later refreshes just fill it and switch its parts on and
// off. The pool's factory needs eventsScroll, which the first block of the body sets, so no cell
// may be made before that.
MetaEventsWindow::MetaEventsWindow()
    : ArvBaseWindow("MetaEventsWindow"),
      mPool([this] { return std::make_unique<MetaEventsScrollItem>(eventsScroll->content(), "event" + std::to_string(mMade++)); }),
      mProvider(this) {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  {
    UIElement& view = root().AddChild("events");
    view.SetFixed(Vec2{0.1f, 0.55f}, Vec2{320.0f, 900.0f});
    view.hasImage = true;
    view.color = EVENTS_CLEAR;
    eventsScroll = &AddWidget<ArvVerticalScroll>(view);
    eventsScroll->content().layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
    eventsScroll->content().layoutGroup.spacing = 8.0f;
    eventsScroll->movementType = ArvAbstractScroll::MovementType::Clamped;
    eventsScroll->dataProvider = &mProvider;
  }
  UIElement& right = root().AddChild("event");
  right.SetFixed(Vec2{0.6f, 0.5f}, Vec2{1400.0f, 1000.0f});
  eventBannerImage = &UITemplates::Quiet(UITemplates::Image(right, "banner", Vec2{0.5f, 0.1f}, Vec2{1300.0f, 180.0f}, UIColors::white));
  eventNameLabel = &UITemplates::Label(right, "name", Vec2{0.4f, 0.06f}, Vec2{800.0f, 60.0f}, 40);
  eventInfoButton = &UITemplates::Button(*this, right, "info", Vec2{0.85f, 0.06f}, UIColors::gray);
  eventInfoButton->element().sizeDelta = Vec2{70.0f, 70.0f};
  eventDescriptionLabel = &UITemplates::Label(right, "description", Vec2{0.4f, 0.14f}, Vec2{1000.0f, 50.0f}, 24);
  timerGroup = &right.AddChild("timer");
  timerGroup->SetFixed(Vec2{0.4f, 0.22f}, Vec2{700.0f, 50.0f});
  timerGroup->AddCanvasGroup();
  timerTextLabel = &UITemplates::Label(*timerGroup, "text", Vec2{0.3f, 0.5f}, Vec2{400.0f, 50.0f}, 24);
  timerValueLabel = &UITemplates::Label(*timerGroup, "value", Vec2{0.8f, 0.5f}, Vec2{260.0f, 50.0f}, 26);
  shopButton = &UITemplates::Button(*this, right, "shop", Vec2{0.9f, 0.22f}, UIColors::buttonGreen);
  shopButtonIconImage = &UITemplates::Quiet(UITemplates::Image(shopButton->element(), "icon", Vec2{0.1f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::white));
  topProgressBarButton = &UITemplates::Button(*this, right, "topBar", Vec2{0.5f, 0.3f}, UIColors::darkBlue);
  topProgressBarButton->element().sizeDelta = Vec2{900.0f, 80.0f};
  UIElement& top = topProgressBarButton->element();
  topProgressBarTitleLabel = &UITemplates::Quiet(UITemplates::Label(top, "title", Vec2{0.15f, 0.5f}, Vec2{250.0f, 50.0f}, 24));
  topProgressBarResourceImage = &UITemplates::Quiet(UITemplates::Image(top, "star", Vec2{0.32f, 0.5f}, Vec2{50.0f, 50.0f}, UIColors::white));
  topProgressBarFill = EventsBar(top, "bar", Vec2{0.55f, 0.5f}, Vec2{300.0f, 24.0f});
  topProgressBarValueLabel = &UITemplates::Quiet(UITemplates::Label(top, "value", Vec2{0.55f, 0.5f}, Vec2{300.0f, 40.0f}, 22));
  topProgressBarRewardIcon = &UITemplates::Quiet(UITemplates::Image(top, "reward", Vec2{0.88f, 0.5f}, Vec2{70.0f, 70.0f}, UIColors::white));
  topProgressBarRewardCount = &UITemplates::Quiet(UITemplates::Label(top, "rewardCount", Vec2{0.95f, 0.75f}, Vec2{60.0f, 30.0f}, 22));
  progressBarGroup = &right.AddChild("bottomBar");
  progressBarGroup->SetFixed(Vec2{0.5f, 0.96f}, Vec2{1000.0f, 120.0f});
  progressBarGroup->AddCanvasGroup();
  progressBarResourceIconImage =
      &UITemplates::Quiet(UITemplates::Image(*progressBarGroup, "resource", Vec2{0.02f, 0.7f}, Vec2{40.0f, 40.0f}, UIColors::white));
  progressBarFill = EventsBar(*progressBarGroup, "bar", Vec2{0.5f, 0.7f}, Vec2{900.0f, 20.0f});
  progressBarLabel = &UITemplates::Quiet(UITemplates::Label(*progressBarGroup, "label", Vec2{0.5f, 0.7f}, Vec2{300.0f, 30.0f}, 20));
  UIElement& points = UITemplates::Quiet(progressBarGroup->AddChild("points"));
  points.SetFixed(Vec2{0.5f, 0.35f}, Vec2{900.0f, 80.0f});
  // The points are made once and reused, so the bottom bar shows five tiers at most. They start
  // out released, the state to which RefreshProgressBar returns the unused ones.
  for (int32_t i = 0; i < 5; ++i) {
    progressBarElements.push_back(std::make_unique<MetaEventsProgressBarElement>(points, "point" + std::to_string(i)));
    progressBarElements.back()->OnRelease();
  }
  battlePassMetaEventWidget = &AddWidget<BattlePassMetaEventWidget>(*this, right);
  halloweenMetaEventWidget = &AddWidget<HalloweenMetaEventWidget>(*this, right);
  coopMetaEventWidget = &AddWidget<CoopMetaEventWidget>(*this, right);
  storeMetaEventWidget = &AddWidget<StoreMetaEventWidget>(*this, right);
  if (QuestsWidget()) questsMetaEventWidget = QuestsWidget()(*this, right);
  pendingTimerGroup = &right.AddChild("pendingTimer");
  pendingTimerGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{800.0f, 100.0f});
  pendingTimerGroup->AddCanvasGroup();
  pendingTimerTextLabel = &UITemplates::Label(*pendingTimerGroup, "text", Vec2{0.5f, 0.25f}, Vec2{800.0f, 50.0f}, 26);
  pendingTimerValueLabel = &UITemplates::Label(*pendingTimerGroup, "value", Vec2{0.5f, 0.75f}, Vec2{800.0f, 50.0f}, 30);
  pendingRequirementsGroup = &right.AddChild("pendingRequirements");
  pendingRequirementsGroup->SetFixed(Vec2{0.5f, 0.5f}, Vec2{800.0f, 140.0f});
  pendingRequirementsGroup->AddCanvasGroup();
  pendingRequirementsTitleLabel = &UITemplates::Label(*pendingRequirementsGroup, "title", Vec2{0.5f, 0.25f}, Vec2{800.0f, 50.0f}, 26);
  pendingRequirementsTextLabel = &UITemplates::Label(*pendingRequirementsGroup, "text", Vec2{0.5f, 0.7f}, Vec2{800.0f, 80.0f}, 24);
  // The close button of every screen, whole in the top right corner.
  closeButton = &UITemplates::CloseButton(*this, root(), "close", Vec2{28.0f, 12.0f});
  // The info button: the round "i" of our art.
  UIElement& info = eventInfoButton->element();
  info.sprite = "UI/info";
  info.color = UIColors::white;
}

// The updater and the inventory's events both hold on to this window, so both are detached here
// even if Hide has not run.
MetaEventsWindow::~MetaEventsWindow() {
  UIUpdater::Remove(this);
  Unsubscribe();
}

// One event of either sort is enough. RefreshGameEvents still makes its own check, since Build
// leaves out events without a description and may end up with an empty list.
bool MetaEventsWindow::CanOpen() {
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  return inventory != nullptr && (ArvMeta::GameEventsMarks::HasEvents(inventory->GameEvents) ||
                                  ArvMeta::GameEventsMarks::HasEvents(inventory->PendingGameEvents.get()));
}

void MetaEventsWindow::ShowNoEventsAlert(std::function<void()> onSubmit) {
  BasePopupWindow::ShowAlert(HelperExtension::Localize("window/no_meta_events_title"),
                             HelperExtension::Localize("window/no_meta_events_text"), HelperExtension::Localize("button/ok"),
                             std::move(onSubmit));
}

// The result tells whether there was something to show: false comes with the alert, true means the
// window manager, if there is one, was asked to open the window.
bool MetaEventsWindow::TryToOpen() {
  if (!CanOpen()) {
    ShowNoEventsAlert({});
    return false;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m != nullptr) m->Open(WindowList::MetaEvents);
  return true;
}

void MetaEventsWindow::Awake() {
  ArvBaseWindow::Awake();
  closeButton->onClick = [this] { OnCloseClick(); };
  shopButton->onClick = [this] { OnShopClick(); };
  eventInfoButton->onClick = [this] { OnEventInfoClick(); };
  topProgressBarButton->onClick = [this] { OnTopProgressBarClick(); };
}

// These texts do not depend on the selected event, so they are set here once; the event's own
// texts are set in ForceSelectEvent.
void MetaEventsWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  HelperExtension::SetText(timerTextLabel, HelperExtension::Localize("events/tech_timeLeft"));
  HelperExtension::SetText(pendingTimerTextLabel, HelperExtension::Localize("window/meta_event_coop_mission_timer"));
  HelperExtension::SetText(pendingRequirementsTitleLabel, HelperExtension::Localize("window/requirement_header"));
}

// Subscribes to the current inventory unless a subscription is already held: a second OnShow
// without a Hide between them would otherwise make every handler run twice. The refresh at the end
// sends the left list to its top, while refreshes caused by updates keep its place.
void MetaEventsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  if (inventory != nullptr && mSubscribedTo == nullptr) {
    mSubscribedTo = inventory;
    _inventoryWasUpdatedAction = inventory->InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>& items) {
      if (items.empty()) return;
      // One refresh serves the whole batch; the loop just finds out whether an item in it matters
      // here.
      bool events = false;
      // Halloween and battle-pass items are not flagged as events, yet their
      // updates carry what the ladder and the top bar show.
      for (const auto& item : items) {
        events = events || item.isEvent || item.itemDescriptionType == 39 || item.itemDescriptionType == BATTLE_PASS_EVENT_TYPE;
      }
      if (events) RefreshGameEvents(false);
    });
    _pendingGameEventsWasUpdated = inventory->PendingGameEventsWasUpdated.Add([this] { RefreshGameEvents(false); });
    // This handler needs no window: it asks whatever inventory is current to show a finished
    // event.
    _completedGameEventsWasUpdated = inventory->CompletedGameEventsWasUpdated.Add([] {
      if (ArvMeta::PlayerInventory* inv = EventsInventory()) inv->TryToShowCompleteEvent();
    });
  }
  RefreshGameEvents(true);
}

// Runs from both Hide and the destructor, and the null pointer makes the second call do nothing.
// The handlers are removed only if the inventory is still the current one, because a replaced one
// may be gone and its pointer must not be followed.
void MetaEventsWindow::Unsubscribe() {
  if (mSubscribedTo == nullptr) return;
  if (EventsInventory() == mSubscribedTo) {
    mSubscribedTo->InventoryWasUpdated.Remove(_inventoryWasUpdatedAction);
    mSubscribedTo->PendingGameEventsWasUpdated.Remove(_pendingGameEventsWasUpdated);
    mSubscribedTo->CompletedGameEventsWasUpdated.Remove(_completedGameEventsWasUpdated);
  }
  mSubscribedTo = nullptr;
}

// Subscriptions and timer updates stop before the base class starts to hide, so no inventory
// update can refresh a window on its way out.
void MetaEventsWindow::Hide(bool close, bool force) {
  Unsubscribe();
  UIUpdater::Remove(this);
  ArvBaseWindow::Hide(close, force);
}

void MetaEventsWindow::OnHide() {
  WindowResourceHelperExtensions::CancelLoading(*eventBannerImage);
  WindowResourceHelperExtensions::CancelLoading(*shopButtonIconImage);
  WindowResourceHelperExtensions::CancelLoading(*topProgressBarResourceImage);
  // With both times at 0 a further UIUpdate would write nothing.
  _selectedEventExpirationTimeSeconds = 0;
  _selectedEventStartTimeSeconds = 0;
  ArvBaseWindow::OnHide();
}

// Forgets the selection, so that the next show falls back to the first entry. With _eventsData
// empty, a late call to select an event by id is ignored.
void MetaEventsWindow::OnRelease() {
  _selectedEventDescriptionId = -1;
  _eventsData.clear();
  eventsScroll->ClearCells();
  battlePassMetaEventWidget->Hide();
  halloweenMetaEventWidget->Hide();
  coopMetaEventWidget->OnWindowRelease();
  storeMetaEventWidget->OnWindowRelease();
  if (questsMetaEventWidget != nullptr) questsMetaEventWidget->OnWindowRelease();
  ArvBaseWindow::OnRelease();
}

// Binds a cell of the left list. The frame goes to the entry whose description id is the selected
// one, so _selectedEventDescriptionId has to be set before the list is refreshed.
void MetaEventsWindow::Refresh(MetaEventsScrollItem& item, int32_t index) {
  if (index < 0 || size_t(index) >= _eventsData.size()) return;
  const MetaEventScrollItemData& entry = _eventsData[size_t(index)];
  item.Init(entry, entry.description != nullptr && entry.description->Id == _selectedEventDescriptionId, *this);
}

void MetaEventsWindow::RefreshGameEvents(bool resetLeftScroll) {
  ArvMeta::PlayerInventory* inventory = EventsInventory();
  auto* data = EventsData();
  if (inventory == nullptr) return;
  // The selection is kept by description id, which stays the same when an announced event becomes
  // an active one. If the selected event is gone, the first entry takes over and the right side
  // starts from a fresh scroll position; otherwise it keeps its place.
  const int32_t found = MetaEventsList::Build(_eventsData, inventory->GameEvents, inventory->PendingGameEvents.get(),
                                              data != nullptr ? data->ItemsDescriptions() : nullptr,
                                              _selectedEventDescriptionId);
  bool resetRightScroll = false;
  size_t chosen = 0;
  if (found >= 0) {
    chosen = size_t(found);
  } else if (_eventsData.empty()) {
    // A finished event is shown once the alert is confirmed, through the inventory that is current
    // at that time.
    ShowNoEventsAlert([] {
      if (ArvMeta::PlayerInventory* inv = EventsInventory()) inv->TryToShowCompleteEvent();
    });
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(this, false);
    return;
  } else {
    resetRightScroll = true;
  }
  // A copy and not a reference, so the entry stays valid if _eventsData is rebuilt or cleared in
  // the course of the selection.
  const MetaEventScrollItemData entry = _eventsData[chosen];
  ForceSelectEvent(entry, resetLeftScroll, resetRightScroll);
  inventory->TryToShowCompleteEvent();
}

// Words the first requirement it can explain and ignores the rest, without checking whether that
// one is already met. An item-level requirement counts only for the account item. With nothing to
// explain the text is empty.
std::string MetaEventsWindow::RequirementText(const Yal::GameEventDescription& description) const {
  const auto* data = description.Data();
  if (data == nullptr) return {};
  for (const auto& requirement : data->Requirements) {
    if (requirement == nullptr) continue;
    if (const auto* level = dynamic_cast<const Yal::ItemLevelPlayerRequirement*>(requirement.get())) {
      if (level->ItemDescId != ACCOUNT_ITEM) continue;
      const auto* account = EventsItemDescription(ACCOUNT_ITEM);
      ArvMeta::PlayerInventory* inventory = EventsInventory();
      // Arguments 0 to 2 are the item's name, the level needed and the present level; without an
      // account item the present level reads 0.
      const int32_t current = inventory != nullptr && inventory->AccountClientItem != nullptr ? inventory->AccountClientItem->Level() : 0;
      std::string text = HelperExtension::Localize("window/item_level_requirement_text");
      text = Client::Hooks::ReplaceArgument(std::move(text), 0,
                                            account != nullptr ? ArvMeta::ItemsExtensions::GetLocalizedName(*account) : "");
      text = Client::Hooks::ReplaceArgument(std::move(text), 1, std::to_string(level->Level));
      return Client::Hooks::ReplaceArgument(std::move(text), 2, std::to_string(current));
    }
    if (const auto* story = dynamic_cast<const Yal::StoryMissionCompletedPlayerRequirement*>(requirement.get())) {
      auto* root = EventsData();
      const auto* missions = root != nullptr ? root->MissionsData() : nullptr;
      int32_t chapter = 0;
      int32_t mission = 0;
      std::string name;
      // A mission that the data does not know moves the loop on to the next requirement, so the
      // player sees no sentence with gaps.
      if (missions == nullptr || !missions->GetChapterNumberAndMissionName(story->MissionUid, chapter, mission, name)) continue;
      std::string text = HelperExtension::Localize("window/story_mission_complete_requirement_text");
      text = Client::Hooks::ReplaceArgument(std::move(text), 0, std::to_string(chapter));
      text = Client::Hooks::ReplaceArgument(std::move(text), 1, std::to_string(mission));
      return Client::Hooks::ReplaceArgument(std::move(text), 2, HelperExtension::Localize(name));
    }
  }
  return {};
}

// The one place that binds the right side to an event. The pending groups and both times are reset
// first, so a switch between a pending and an active event leaves no old block or countdown
// behind. resetLeftScroll sends the event list to its top, and resetRightScroll lets the event's
// widget choose its scroll position again.
void MetaEventsWindow::ForceSelectEvent(const MetaEventScrollItemData& entry, bool resetLeftScroll, bool resetRightScroll) {
  HelperExtension::SetVisible(*pendingTimerGroup, false);
  HelperExtension::SetVisible(*pendingRequirementsGroup, false);
  _selectedEventExpirationTimeSeconds = 0;
  _selectedEventStartTimeSeconds = 0;
  _selectedEventDescriptionId = entry.description != nullptr ? entry.description->Id : -1;
  const bool active = entry.hasEvent && entry.clientData != nullptr;
  // Marked before the left list is bound again, so that the cell works out its indicator after the
  // event has been viewed.
  if (active) ArvMeta::GameEventsMarks::MarkAsViewed(*entry.clientData);
  const auto* visual = VisualOf(entry.description);
  if (visual != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*eventBannerImage, visual->BannerImage);
    HelperExtension::SetText(eventNameLabel, HelperExtension::Localize(visual->Name));
    HelperExtension::SetText(eventDescriptionLabel, HelperExtension::Localize(visual->Description));
  }
  // The button needs an active event, a visual that asks for it and at least one available place,
  // so that a click has somewhere to go.
  const bool shop = active && visual != nullptr && visual->ShowShopButton &&
                    ArvMeta::WhereToFindItemExtensions::IsAvailable(&visual->ShopButtonGoTo);
  HelperExtension::SetVisible(shopButton->element(), shop);
  if (shop) {
    WindowResourceHelperExtensions::LoadSprite(*shopButtonIconImage, visual->ShopButtonIcon);
    shopButton->SetCaption(HelperExtension::Localize(visual->ShopButtonText));
  } else {
    WindowResourceHelperExtensions::CancelLoading(*shopButtonIconImage);
  }
  if (active) {
    // A missing end time and an end time of 0 both mean an event without a countdown.
    const int32_t end = entry.clientData->EndTime.value_or(0);
    if (end > 0) {
      mTimerState = During;
      _selectedEventExpirationTimeSeconds = end;
    } else {
      mTimerState = TimerHidden;
    }
    HelperExtension::SetVisible(*timerGroup, mTimerState == During);
    RefreshProgressBar(*entry.clientData);
    RefreshTopProgressBar(*entry.clientData);
  } else {
    mTimerState = TimerHidden;
    HelperExtension::SetVisible(*timerGroup, false);
    // A pending event shows one of two blocks: the countdown to its start or the requirement to
    // meet. Another type is logged and leaves both hidden.
    const Common::PendingGameEvent* pending = entry.pendingGameEvent;
    if (pending != nullptr && pending->Type == Common::PendingGameEventType::StartTime) {
      HelperExtension::SetVisible(*pendingTimerGroup, true);
      _selectedEventStartTimeSeconds = pending->StartTime;
    } else if (pending != nullptr && pending->Type == Common::PendingGameEventType::Requirements) {
      HelperExtension::SetVisible(*pendingRequirementsGroup, true);
      HelperExtension::SetText(pendingRequirementsTextLabel,
                               entry.description != nullptr ? RequirementText(*entry.description) : std::string());
    } else if (pending != nullptr) {
      Shared::Log::e("MetaEventsWindow.ForceSelectEvent() Unexpected pendingEvent.Type={0}", int32_t(pending->Type));
    }
    // Both bars belong to held events. The points are released as well, so they drop their
    // pointers to the former event's rewards.
    HelperExtension::SetVisible(topProgressBarButton->element(), false);
    HelperExtension::SetVisible(*progressBarGroup, false);
    for (auto& e : progressBarElements) e->OnRelease();
  }
  // The updater is needed only while one of the times is set. The direct call fills the label
  // without waiting for the updater's first turn.
  if (_selectedEventExpirationTimeSeconds > 0 || _selectedEventStartTimeSeconds > 0) {
    UIUpdater::Add(this);
    UIUpdate();
  } else {
    UIUpdater::Remove(this);
  }
  if (resetLeftScroll) {
    eventsScroll->RefillCells(0, true);
  } else {
    // Rebinding the visible cells is enough to move the frame to the chosen event, and the list
    // stays where the player left it. A list without cells is filled instead.
    eventsScroll->RefreshVisible(false);
    if (mProvider.Data().empty()) eventsScroll->RefillCells(0, false);
  }
  // The same item id goes to each widget, whatever the event's kind. The battle-pass widget, for
  // one, hides itself when the item is not a pass.
  if (active) {
    halloweenMetaEventWidget->Refresh(entry.clientData->ItemId, resetRightScroll);
    coopMetaEventWidget->Refresh(entry.clientData->ItemId, resetRightScroll);
    storeMetaEventWidget->Refresh(entry.clientData->ItemId);
    battlePassMetaEventWidget->Refresh(entry.clientData->ItemId, resetRightScroll);
    if (questsMetaEventWidget != nullptr) questsMetaEventWidget->Refresh(entry.clientData->ItemId, resetRightScroll);
  } else {
    // A pending event has no item to show, so the widgets let go of the former one.
    halloweenMetaEventWidget->Hide();
    battlePassMetaEventWidget->Hide();
    coopMetaEventWidget->OnWindowRelease();
    storeMetaEventWidget->OnWindowRelease();
    if (questsMetaEventWidget != nullptr) questsMetaEventWidget->OnWindowRelease();
  }
}

// Fills the bottom bar for a coop event. Other kinds leave k at 0, which hides the bar and
// releases all its points. k counts the points bound and not the rewards passed, so a null reward
// takes up no point.
void MetaEventsWindow::RefreshProgressBar(const Common::GameEventClientItem& item) {
  size_t k = 0;
  const auto* coop = dynamic_cast<const Common::CoopGameEventClientItem*>(&item);
  const auto* coopData = coop != nullptr && coop->coopGameEventDescription != nullptr ? coop->coopGameEventDescription->CoopData
                                                                                      : nullptr;
  if (coopData != nullptr) {
    ArvMeta::PlayerInventory* inventory = EventsInventory();
    const int32_t stars =
        inventory != nullptr ? ArvMeta::CurrenciesExtensions::GetCurrentCount(inventory->Currencies, coopData->StarItem) : 0;
    // The highest threshold is the full length of the bar. It is taken over all rewards, including
    // those for which there is no point left.
    int32_t max = 0;
    for (const auto& reward : coopData->MapRewards) {
      if (reward != nullptr) max = std::max(max, reward->MinStars);
    }
    const auto* star = EventsItemDescription(coopData->StarItem);
    const std::string icon = star != nullptr ? star->Icon().value_or(std::string()) : std::string();
    // The label is clamped while bottomProgress is not: 150 stars with a maximum of 120 read
    // 120/120, the ratio is 1.25 and SetFill cuts it to 1. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    HelperExtension::SetText(progressBarLabel, std::to_string(std::clamp(stars, 0, std::max(max, 0))) + "/" + std::to_string(max));
    bottomProgress = max != 0 ? static_cast<float>(stars) / static_cast<float>(max) : 0.0f;
    SetFill(progressBarFill, bottomProgress);
    WindowResourceHelperExtensions::LoadSprite(*progressBarResourceIconImage, icon);
    for (const auto& reward : coopData->MapRewards) {
      if (k >= progressBarElements.size()) break;
      if (reward == nullptr) continue;
      progressBarElements[k]->OnRetain();
      progressBarElements[k]->Init(*coop, *reward, icon, stars, max);
      ++k;
    }
  }
  HelperExtension::SetVisible(*progressBarGroup, k > 0);
  // Points past the last bound one may still carry tiers of an event shown earlier.
  for (size_t i = k; i < progressBarElements.size(); ++i) progressBarElements[i]->OnRelease();
}

// A battle-pass event fills the bar with its own progress, a Halloween event with that of the pass
// linked to it, provided the player holds that event. In the other cases the button is hidden and
// its image loads are dropped.
void MetaEventsWindow::RefreshTopProgressBar(const Common::GameEventClientItem& item) {
  const PassItem* pass = nullptr;
  if (item.ItemDescType() == BATTLE_PASS_EVENT_TYPE) {
    pass = dynamic_cast<const PassItem*>(&item);
  } else if (const auto* halloween = dynamic_cast<const Yal::HalloweenGameEventDescription*>(item.gameEventDescription)) {
    const int16_t linked = halloween->TypedData != nullptr ? halloween->TypedData->BattlePassEventDescId : int16_t(-1);
    if (ArvMeta::PlayerInventory* inventory = EventsInventory()) {
      for (const auto& [id, other] : inventory->GameEvents) {
        if (other != nullptr && other->DescId == linked) {
          // Only a battle-pass event item can fill the bar.
          pass = dynamic_cast<const PassItem*>(other);
          break;
        }
      }
    }
  }
  // RefreshTopProgressBarForBattlePass follows the description and its data with no check of its
  // own, so this test is its precondition.
  if (pass != nullptr && PassData(*pass) != nullptr) {
    RefreshTopProgressBarForBattlePass(*pass);
    HelperExtension::SetVisible(topProgressBarButton->element(), true);
    return;
  }
  HelperExtension::SetVisible(topProgressBarButton->element(), false);
  WindowResourceHelperExtensions::CancelLoading(*topProgressBarRewardIcon);
  WindowResourceHelperExtensions::CancelLoading(*topProgressBarResourceImage);
}

// Shows the stretch from the milestone before m up to m. With milestones at 10 and 25, m = 1 and
// 18 stars, span is 15 and diff is -7, so the bar reads 8/15.
void MetaEventsWindow::RefreshTopProgressBarForBattlePass(const PassItem& item) {
  const auto& description = *item.battlePassGameEventDescription;
  const auto* data = PassData(item);
  int32_t unused = 0;
  const int32_t m = PassRules::GetCurrentMilestoneAndScore(description, unused);
  const int32_t stars = PassRules::GetStarCount(description);
  const int32_t atM = PassRules::GetMilestoneScore(description, m);
  const int32_t span = atM - (m > 0 ? PassRules::GetMilestoneScore(description, m - 1) : 0);
  const int32_t diff = stars - atM;
  if (data->BattlePassVisual != nullptr) {
    HelperExtension::SetText(topProgressBarTitleLabel, HelperExtension::Localize(data->BattlePassVisual->LevelTitle));
  }
  if (const auto* star = EventsItemDescription(data->StarItemDescId)) {
    WindowResourceHelperExtensions::LoadSprite(*topProgressBarResourceImage, ArvMeta::ItemsExtensions::GetSmallIconSpritePath(*star));
  }
  // span + diff is the number of stars gained since the milestone before m. A span below 1 counts
  // as full, which also avoids dividing by zero.
  topProgress = span < 1 ? 1.0f : static_cast<float>(span + diff) / static_cast<float>(span);
  SetFill(topProgressBarFill, topProgress);
  // Stars beyond milestone m would overshoot: in a span of 15 that begins at 10, 30 stars make 20,
  // which is cut to 15/15. The lower bound keeps the label from going below 0.
  const int32_t value = std::clamp(span + diff, 0, std::max(span, 0));
  HelperExtension::SetText(topProgressBarValueLabel, std::to_string(value) + "/" + std::to_string(span));
  const bool held = PassRules::HasBattlePass(item);
  if (data->BattlePassVisual != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*topProgressBarRewardIcon,
                                               held ? data->BattlePassVisual->PaidPassIcon : data->BattlePassVisual->FreePassIcon);
  }
  // Counts the milestones completed: m of them lie behind, and one more is added when the span is
  // full. At m = 1 the label shows 1 for 8/15 and 2 for 15/15; a count of 0 is left blank.
  const int32_t count = m + (value >= span ? 1 : 0);
  HelperExtension::SetText(topProgressBarRewardCount, count < 1 ? std::string() : std::to_string(count));
}

// Both fields are points in time, with 0 for unused. ForceSelectEvent sets at most one of them, so
// just the countdown on show is written.
void MetaEventsWindow::UIUpdate() {
  if (_selectedEventExpirationTimeSeconds > 0) EventsTimerText(timerValueLabel, _selectedEventExpirationTimeSeconds);
  if (_selectedEventStartTimeSeconds > 0) EventsTimerText(pendingTimerValueLabel, _selectedEventStartTimeSeconds);
}

// Takes the first entry with the id and falls back to the top of the list when none has it. Active
// events sort first, so one wins over a pending event with the same id. Both scrolls are reset, as
// the chosen event may be far from what the player was looking at.
void MetaEventsWindow::TrySelectEventByDescriptionId(int16_t id) {
  // A selection that arrives once the list is gone (the window closed) is
  // ignored.
  if (_eventsData.empty()) return;
  for (const auto& entry : _eventsData) {
    if (entry.description != nullptr && entry.description->Id == id) {
      const MetaEventScrollItemData copy = entry;
      ForceSelectEvent(copy, true, true);
      return;
    }
  }
  const MetaEventScrollItemData first = _eventsData.front();
  ForceSelectEvent(first, true, true);
}

// The search starts at 1 because entry 0 is the fallback anyway. Pending entries are passed over,
// as they have no item id to compare.
void MetaEventsWindow::TrySelectEventByItemId(ItemID id) {
  if (_eventsData.empty()) return;
  for (size_t i = 1; i < _eventsData.size(); ++i) {
    const auto& entry = _eventsData[i];
    if (entry.hasEvent && entry.clientData != nullptr && entry.clientData->ItemId == id) {
      const MetaEventScrollItemData copy = entry;
      ForceSelectEvent(copy, true, true);
      return;
    }
  }
  const MetaEventScrollItemData first = _eventsData.front();
  ForceSelectEvent(first, true, true);
}

// A click on the event already selected is ignored, so its widget keeps its scroll position. The
// copy is needed because eventData may be the clicked cell's own entry, which the refresh of the
// left list overwrites.
void MetaEventsWindow::TrySelectEvent(const MetaEventScrollItemData& eventData) {
  if (eventData.description == nullptr || eventData.description->Id == _selectedEventDescriptionId) return;
  const MetaEventScrollItemData copy = eventData;
  ForceSelectEvent(copy, false, true);
}

// Gives the first match in the window's order, so an active event comes before a pending one with
// the same id; -1 means the id is not listed.
int32_t MetaEventsWindow::IndexOfEvent(int16_t descriptionId) const {
  for (size_t i = 0; i < _eventsData.size(); ++i) {
    if (_eventsData[i].description != nullptr && _eventsData[i].description->Id == descriptionId) return int32_t(i);
  }
  return -1;
}

// Null also for an event that is merely announced: it is in the list but has no item yet.
const Common::GameEventClientItem* MetaEventsWindow::TryGetEventItem(int16_t descriptionId) const {
  const int32_t i = IndexOfEvent(descriptionId);
  if (i < 0 || !_eventsData[size_t(i)].hasEvent) return nullptr;
  return _eventsData[size_t(i)].clientData;
}

// The entry is looked up by id at the click, so it does not matter if the list was rebuilt since
// the selection. The place is chosen anew as well, because what is available may have changed
// since the button was shown.
void MetaEventsWindow::OnShopClick() {
  const int32_t i = IndexOfEvent(_selectedEventDescriptionId);
  const auto* visual = i >= 0 ? VisualOf(_eventsData[size_t(i)].description) : nullptr;
  if (visual == nullptr) return;
  const auto* target = ArvMeta::WhereToFindItemExtensions::GetFirstAvailable(&visual->ShopButtonGoTo);
  if (target != nullptr) ArvMeta::WhereToFindItemExtensions::TryToOpen(*target);
}

// Works for active and pending events alike, since the texts come from the description and not
// from an item.
void MetaEventsWindow::OnEventInfoClick() {
  const int32_t i = IndexOfEvent(_selectedEventDescriptionId);
  const auto* visual = i >= 0 ? VisualOf(_eventsData[size_t(i)].description) : nullptr;
  if (visual == nullptr) return;
  BasePopupWindow::ShowAlert(HelperExtension::Localize(visual->InfoTitle), HelperExtension::Localize(visual->InfoText),
                             HelperExtension::Localize("button/ok"));
}

// On a Halloween event the bar shows the linked pass, so the click selects that pass's event; on a
// battle pass it leads to the shop. If the linked event is not listed, the fallback of
// TrySelectEventByDescriptionId selects the first entry.
void MetaEventsWindow::OnTopProgressBarClick() {
  const int32_t i = IndexOfEvent(_selectedEventDescriptionId);
  if (i < 0) return;
  const auto* description = _eventsData[size_t(i)].description;
  if (const auto* halloween = dynamic_cast<const Yal::HalloweenGameEventDescription*>(description)) {
    if (halloween->TypedData != nullptr) TrySelectEventByDescriptionId(halloween->TypedData->BattlePassEventDescId);
  } else if (dynamic_cast<const Yal::BattlePassGameEventDescription*>(description) != nullptr) {
    OnShopClick();
  }
}

}  // namespace Client::UI
