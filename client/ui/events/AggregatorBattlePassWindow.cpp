/*
 * Builds and runs the battle pass screen: a status strip, a scrolling list of milestones and one
 * pinned milestone below it. Init fills everything from the current building, its pass description
 * and the player's pass data; it runs on show and again when an inventory update concerns the
 * building. The list gets its cells filled through Refresh, while the pinned cell stands outside
 * the list and has its Awake, OnRetain and OnRelease forwarded by hand. Init also registers the
 * window with UIUpdater, which drives the countdown until the time runs out or the window hides.
 */
#include "client/ui/events/AggregatorWindows.h"
#include "client/ui/events/AggregatorWindowsSupport.h"

namespace Client::UI {

using namespace AggregatorWindowsSupport;

// ---- AggregatorBattlePassWindow

namespace {

// Null without a current building. Callers look the description up on every use and test it, so no
// pointer to it is kept between calls.
const Yal::BattlePassComponentDescription* BpDescription() {
  const AggregatorRules::Item* item = AggBuilding();
  return item != nullptr ? AggPass(*item) : nullptr;
}

const Common::BattlePassClientComponent* BpData() {
  const AggregatorRules::Item* item = AggBuilding();
  return item != nullptr ? item->BattlePass.get() : nullptr;
}

}  // namespace

AggregatorBattlePassWindow::AggregatorBattlePassWindow() : ArvBaseWindow("AggregatorBattlePassWindow") {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  headerLabel = &UITemplates::Label(root(), "header", Vec2{0.5f, 0.05f}, Vec2{900.0f, 60.0f}, 36);
  UIElement& top = root().AddChild("top");
  top.SetFixed(Vec2{0.5f, 0.16f}, Vec2{1700.0f, 140.0f});
  currentBattlePassMilestoneBackMesh =
      &UITemplates::Quiet(UITemplates::Image(top, "milestoneBack", Vec2{0.05f, 0.5f}, Vec2{110.0f, 110.0f}, UIColors::white));
  currentBattlePassMilestoneIndexLabel =
      &UITemplates::Quiet(UITemplates::Label(top, "milestone", Vec2{0.05f, 0.5f}, Vec2{110.0f, 60.0f}, 36));
  battlePassStatusLabel = &UITemplates::Label(top, "status", Vec2{0.2f, 0.25f}, Vec2{300.0f, 40.0f}, 24);
  battlePassStarItemImage = &UITemplates::Quiet(UITemplates::Image(top, "star", Vec2{0.13f, 0.7f}, Vec2{40.0f, 40.0f}, UIColors::white));
  battlePassProgressBar = &UITemplates::Quiet(UITemplates::Image(top, "bar", Vec2{0.25f, 0.7f}, Vec2{300.0f, 18.0f}, UIColors::yellow));
  battlePassProgressBarLabel = &UITemplates::Label(top, "progress", Vec2{0.25f, 0.7f}, Vec2{300.0f, 36.0f}, 22);
  freePassIconImage = &UITemplates::Quiet(UITemplates::Image(top, "freeIcon", Vec2{0.45f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  freePassLabel = &UITemplates::Label(top, "free", Vec2{0.52f, 0.5f}, Vec2{200.0f, 40.0f}, 24);
  paidPassIconImage = &UITemplates::Quiet(UITemplates::Image(top, "paidIcon", Vec2{0.65f, 0.5f}, Vec2{80.0f, 80.0f}, UIColors::white));
  paidPassLabel = &UITemplates::Label(top, "paid", Vec2{0.72f, 0.5f}, Vec2{200.0f, 40.0f}, 24);
  timerLabel = &UITemplates::Label(top, "timer", Vec2{0.9f, 0.25f}, Vec2{320.0f, 40.0f}, 22);
  buyBattlePassButton = &UITemplates::Button(*this, top, "buy", Vec2{0.9f, 0.7f}, UIColors::buttonGreen);
  scroll = &UITemplates::VerticalList(*this, root(), "milestones", Vec2{0.5f, 0.55f}, Vec2{920.0f, 600.0f}, 6.0f);
  UIElement& pinned = root().AddChild("pinned");
  pinned.SetFixed(Vec2{0.5f, 0.91f}, Vec2{900.0f, 200.0f});
  pinnedScrollItem = &Own<BattlePassMetaEventScrollItem>(pinned, "pinnedCell");
}

// UIUpdater was given a bare pointer to this window, so the registration must not outlive it.
AggregatorBattlePassWindow::~AggregatorBattlePassWindow() { UIUpdater::Remove(this); }

void AggregatorBattlePassWindow::Awake() {
  ArvBaseWindow::Awake();
  // The counter lives in the mutable lambda: cells are named milestone0, milestone1 and so on in
  // the order they are made, not by the milestone they show.
  mCells = &ArvAbstractScrollInitializer<BattlePassMetaEventScrollItem>::OnAwake(
      *this, this, *scroll, [this, made = 0]() mutable {
        return std::make_unique<BattlePassMetaEventScrollItem>(scroll->content(), "milestone" + std::to_string(made++));
      });
  pinnedScrollItem->Awake();
  // The description is resolved at the click, not captured here, so the button follows whichever
  // building is current then.
  buyBattlePassButton->onClick = [] {
    if (const auto* description = BpDescription()) ArvMeta::BattlePassExtensions::OpenShop(*description);
  };
}

void AggregatorBattlePassWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  pinnedScrollItem->OnRetain();
  _timerText = AggL("aggregator/battle_pass_season_timer");
}

void AggregatorBattlePassWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = AggInventory();
  // Passing false refreshes the visible cells without the refill that Init(true) does, so an
  // update does not jump the list to another milestone.
  mEvents.Hold(inventory, [this](const std::vector<ArvMeta::UpdatedItem>& items) {
    if (!IsBuildingUpdate(items)) return;
    Init(false);
    if (ArvMeta::PlayerInventory* inv = AggInventory()) inv->ShowAggregatorNewSeasonIfNeed();
  });
  Init(true);
  if (inventory != nullptr) inventory->ShowAggregatorNewSeasonIfNeed();
}

void AggregatorBattlePassWindow::Init(bool resetScroll) {
  HelperExtension::SetText(headerLabel, AggL("aggregator/battle_pass_header"));
  const AggregatorRules::Item* item = AggBuilding();
  const auto* description = BpDescription();
  const auto* data = BpData();
  // Only the header is set by now; without a building or a pass the other elements keep what they
  // had and no countdown is started here.
  if (item == nullptr || description == nullptr) return;
  _refreshTime = item->NextBattlePassResetTime;
  mTimer = TimerLabel(timerLabel);
  // Registered before the first UIUpdate on purpose: that call removes the window again when the
  // time is already up. The other way round, an expired countdown would stay registered.
  UIUpdater::Add(this);
  UIUpdate();
  const auto* star = ArvMeta::BattlePassExtensions::GetStarItemDescription(*description);
  if (star != nullptr && star->Icon()) {
    WindowResourceHelperExtensions::LoadSprite(*battlePassStarItemImage, *star->Icon());
  } else {
    WindowResourceHelperExtensions::CancelLoading(*battlePassStarItemImage);
  }
  const bool held = ArvMeta::BattlePassExtensions::HasBattlePass(*description);
  const auto* visual = description->Visual.get();
  HelperExtension::SetText(battlePassStatusLabel,
                           visual != nullptr ? AggL(held ? visual->PaidPassTitle : visual->FreePassTitle) : std::string());
  WindowResourceHelperExtensions::LoadMesh(*currentBattlePassMilestoneBackMesh,
                                           held ? paidPassMilestoneBackMesh : freePassMilestoneBackMesh);
  const ArvMeta::BattlePassProgress progress = ArvMeta::BattlePassExtensions::GetProgress(*description);
  HelperExtension::SetText(currentBattlePassMilestoneIndexLabel, std::to_string(progress.Level()));
  HelperExtension::SetText(battlePassProgressBarLabel, std::to_string(progress.SegmentValue()) + "/" +
                                                           std::to_string(progress.SegmentLength()));
  // The filled share of the current segment: 30 of 120 gives 0.25. A zero-length segment counts as
  // full, which also avoids dividing by zero.
  battlePassFill = progress.SegmentLength() > 0
                       ? std::clamp(float(progress.SegmentValue()) / float(progress.SegmentLength()), 0.0f, 1.0f)
                       : 1.0f;
  battlePassProgressBar->localScale = Vec2{battlePassFill, 1.0f};
  if (visual != nullptr) {
    WindowResourceHelperExtensions::LoadSprite(*freePassIconImage, visual->FreePassIcon);
    HelperExtension::SetText(freePassLabel, AggL(visual->FreePassTitle));
    WindowResourceHelperExtensions::LoadSprite(*paidPassIconImage, visual->PaidPassIcon);
    HelperExtension::SetText(paidPassLabel, AggL(visual->PaidPassTitle));
  }
  // Offered only while the segment is unfinished, so a full or zero-length segment hides the
  // button. The caption depends on whether the pass is held.
  buyBattlePassButton->SetVisible(progress.SegmentValue() < progress.SegmentLength());
  buyBattlePassButton->SetCaption(AggL(held ? "button/aggregator_pass_exp_buy" : "button/aggregator_pass_buy"));
  const int32_t count = int32_t(description->Milestones.size());
  if (!resetScroll) {
    scroll->RefreshVisible(false);
  } else {
    // The lowest reached milestone still holding a reward to take, looking
    // down from the highest reached one.
    const int32_t stars = ArvMeta::BattlePassExtensions::GetStarCount(*description);
    // Index of the highest reached milestone, -1 for none. The break relies on StarsCount rising
    // along the list: thresholds 0, 10, 20, 30 with 25 stars give 2. A null entry ends the search
    // too.
    int32_t h = -1;
    for (int32_t i = 0; i < count; ++i) {
      const auto* m = description->Milestones[size_t(i)].get();
      if (m == nullptr || m->StarsCount > stars) break;
      h = i;
    }
    // Stays at h when nothing is left to take. With h = 2 and only milestone 1 uncollected, target
    // becomes 1.
    int32_t target = h;
    for (int32_t i = h; i >= 0; --i) {
      const auto* m = description->Milestones[size_t(i)].get();
      if (m == nullptr) continue;
      // Missing player data counts as nothing collected. The free side needs a reward with items;
      // the paid side counts only while the pass is held.
      const bool freeLeft = m->Reward != nullptr && m->Reward->HasItems() &&
                            (data == nullptr || !ArvMeta::BattlePassExtensions::IsFreeCollected(*data, i));
      const bool paidLeft = held && (data == nullptr || !ArvMeta::BattlePassExtensions::IsPaidCollected(*data, i));
      if (freeLeft || paidLeft) {
        target = i;
        break;
      }
    }
    // One row above the target, so the target has its predecessor in view: target 3 gives 2.
    // Targets 0 and -1 both give -1, which refills from cell 0 with the second argument false.
    mScrolledTo = target - 1 >= 0 ? target - 1 : -1;
    scroll->RefillCells(std::max(mScrolledTo, 0), mScrolledTo >= 0);
  }
  // The pinned cell: the next major milestone, else the last one.
  int32_t pinned = count - 1;
  // The clamp covers a negative next index. A next index past the end skips the loop and leaves
  // the last milestone; an empty list leaves -1, which the check below rejects.
  for (int32_t i = std::max(progress.nextMilestoneIndex, 0); i < count; ++i) {
    const auto* m = description->Milestones[size_t(i)].get();
    if (m != nullptr && m->IsMajor) {
      pinned = i;
      break;
    }
  }
  if (data != nullptr && pinned >= 0) pinnedScrollItem->InitStage(*data, pinned, false, false, false);
}

const std::vector<BattlePassMetaEventScrollItem*>& AggregatorBattlePassWindow::Cells() const {
  return mCells->provider().Data();
}

int32_t AggregatorBattlePassWindow::GetCount() {
  const auto* description = BpDescription();
  return description != nullptr ? int32_t(description->Milestones.size()) : 0;
}

void AggregatorBattlePassWindow::Refresh(BattlePassMetaEventScrollItem& item, int32_t index) {
  // Without player data the cell is left as it was.
  if (const auto* data = BpData()) item.InitStage(*data, index);
}

void AggregatorBattlePassWindow::UIUpdate() {
  const Shared::SystemTimeSpan left = AggRemainingTo(_refreshTime);
  // The text is rebuilt only when the timer asks for it. The builder is borrowed from a pool and
  // goes back after its string has been handed over.
  if (mTimer.IsNeedToUpdate(left, true)) {
    Arv::StringBuilder* b = Arv::StringBuildersPool::Retain();
    b->Append(_timerText);
    b->Append(' ');
    Arv::StringBuilderExtensions::Append(*b, left, true);
    mTimer.SetTextWithoutTest(b->ToString(), left);
    Arv::StringBuildersPool::Release(b);
  }
  if (left <= Shared::SystemTimeSpan::Zero()) UIUpdater::Remove(this);
}

void AggregatorBattlePassWindow::OnHide() {
  // Undoes what OnShow and Init set up; the next OnShow subscribes and registers again.
  UIUpdater::Remove(this);
  mEvents.Drop();
  ArvBaseWindow::OnHide();
}

void AggregatorBattlePassWindow::OnRelease() {
  // Icons still loading are cancelled before the base class releases the window, so a late sprite
  // does not land on a released element.
  for (UIElement* e : {freePassIconImage, paidPassIconImage, battlePassStarItemImage}) {
    WindowResourceHelperExtensions::CancelLoading(*e);
  }
  scroll->ClearCells();
  pinnedScrollItem->OnRelease();
  mScrolledTo = -1;
  ArvBaseWindow::OnRelease();
}

}  // namespace Client::UI
