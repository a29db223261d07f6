/*
 * Builds the windows that show the player rewards and opens them through the window manager.
 * RewardScreens fetches a window, calls its Init to store the data, then hands it to ProcessOpen,
 * so a window has its rewards before it is shown. The lists pull from the window's own vector
 * through count and refresh callbacks, which means changing the vector shows nothing until the
 * cells are refilled. Windows are reused, so Init must overwrite what the last use left, and
 * OnRelease returns cells and pooled views before it runs the caller's continuation.
 */
#include "client/ui/rewards/RewardWindows.h"

#include "client/ui/framework/LayoutBinder.h"
#include "client/ui/framework/LayoutWidgets.h"
#include "client/ui/framework/WindowLayouts.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/IWithLevelExtensions.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Tooltips.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "meta/database/Drops.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"
#include "meta/items/HeroDescriptions.h"
#include "meta/items/ItemLevels.h"

namespace Client::UI {

using ArvMeta::ItemsExtensions;
using ArvMeta::ItemWithCountExtensions;
using ArvMeta::ItemWithCountNanoPoolObjectExtensions;
using Shared::ArvMeta::ItemIdWithCount;
using Shared::CommonData::ItemType;
namespace Yal = Shared::CommonData::Yal;

namespace {

// A currency at or above its current maximum.
bool AtLimit(const Shared::CommonData::ItemBaseDescription* d) {
  // The cast gives null both for a null description and for one that is not a currency, so neither
  // counts as limited. For a currency, 500 held of 500 is true and 499 of 500 is false.
  const auto* currency = dynamic_cast<const Yal::CurrencyItemDescription*>(d);
  if (currency == nullptr) return false;
  int32_t current = 0;
  int32_t max = 0;
  ArvMeta::CurrenciesExtensions::GetCurrentCounts(*currency, current, max);
  return current >= max;
}

// Count text colour for rewards that AtLimit accepts; RefreshCell uses white for the rest.
constexpr Color LIMIT_COLOR = FromPacked(0xFF5662FFu);

// Returns 0 for anything that is not equipment or has no equipment description. RewardsWindow
// tests only for 4 and 5, so 0 falls through to the plain animation.
int16_t RarityOf(const ArvMeta::Inventory::Item& item) {
  if (!item.isEquipment) return 0;
  const auto* equipment = dynamic_cast<const ArvMeta::Inventory::BaseEquipmentItemClient*>(&item);
  if (equipment == nullptr) return 0;
  const auto* d = dynamic_cast<const Yal::EquipmentItemDescription*>(equipment->itemDescription);
  return d != nullptr ? d->EquipmentRarityDescId : int16_t(0);
}

// Callers check the result for null before they read from it.
ArvMeta::PlayerInventory* RewardWindowsInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

// The views are raw pointers taken with Retain, so each must go back exactly once. Clearing the
// vector afterwards makes a second call harmless, which lets both OnRelease and a destructor call
// this.
void ReleaseAll(std::vector<ArvMeta::ItemWithCountNanoPoolObject*>& views) {
  for (auto* v : views) ArvMeta::ItemWithCountNanoPoolObject::Release(v);
  views.clear();
}

}  // namespace

// ---- RewardList

RewardList::RewardList(ArvBaseWindow& window, UIElement& parent, const std::string& name, Vec2 anchor, Vec2 size)
    : mPool([this] {
        // The factory reads scroll when it runs, not when it is captured, so no cell may be
        // requested before the constructor body has set scroll.
        UIElement& content = scroll->content();
        auto cell = std::make_unique<RewardElement>(content, "reward" + std::to_string(mMade++));
        // The flag is read once, as the cell is made. Set animatedCells before the first fill,
        // because cells already in the pool do not gain the states later.
        if (animatedCells) cell->AddAnimationStates();
        return cell;
      }),
      mProvider(this) {
  scroll = &UITemplates::HorizontalList(window, parent, name, anchor, size, 12.0f);
  scroll->dataProvider = &mProvider;
  // Kept as the upper bound for Refill, which overwrites the viewport's own width and so could not
  // recover it from there.
  mWidth = size.x;
}

// Sizes the viewport to the cells, capped at the original width, and then fills it. If cells were
// 150 wide with a spacing of 12, three rewards would need 3 * 150 + 2 * 12 = 474 and a 1000 wide
// list would shrink to 474; ten would need 1608 and stay at 1000.
void RewardList::Refill() {
  if (mWidth > 0.0f) {
    // An empty list is measured as one cell, since n = 0 would count a negative number of gaps.
    const int32_t n = std::max(GetCount(), 1);
    const float cells = float(n) * RewardElement::SIZE.x + float(n - 1) * scroll->content().layoutGroup.spacing;
    scroll->viewRect().sizeDelta.x = std::min(mWidth, cells);
  }
  // Runs after the resize so that the cells are laid out against the new width.
  scroll->RefillCells(0, true);
}

RewardList::RewardList(ArvBaseWindow&, LayoutBinder& layout, const std::string& path)
    : mPool([this] {
        UIElement& content = scroll->content();
        auto cell = std::make_unique<RewardElement>(content, "reward" + std::to_string(mMade++));
        if (animatedCells) cell->AddAnimationStates();
        return cell;
      }),
      mProvider(this) {
  // mWidth keeps its 0 here, so Refill leaves the width given by the layout alone.
  scroll = &layout.HorizontalList(path);
  scroll->dataProvider = &mProvider;
}

// The scroll provider asks for cells through this; they come from mPool and go back to it through
// Release.
RewardElement* RewardList::Retain() { return mPool.Retain(); }

// ---- RewardsPopup

RewardsPopup::RewardsPopup() : ArvBaseWindow("RewardsPopup") {
  // The widgets are built once per window, while texts, rewards and button visibility are set
  // again for each use. The close, video and simple buttons share the same height on the panel,
  // and SetButtons decides which of them show.
  UIElement& panel = UITemplates::Panel(root(), Vec2{1100.0f, 700.0f}, UIColors::darkBlue);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.1f}, Vec2{1000.0f, 60.0f}, 40);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.22f}, Vec2{1000.0f, 80.0f}, 28);
  rewardsScroll = &Own<RewardList>(*this, panel, "rewards", Vec2{0.5f, 0.5f}, Vec2{1000.0f, 180.0f});
  // Both callbacks read _rewards when they are called, so Init can replace the contents without
  // touching the list.
  rewardsScroll->count = [this] { return static_cast<int32_t>(_rewards.size()); };
  rewardsScroll->refresh = [this](RewardElement& cell, int32_t index) { RefreshCell(cell, index); };
  closeButtons.push_back(&UITemplates::Button(*this, panel, "close", Vec2{0.5f, 0.85f}, UIColors::buttonGreen));
  // The group is an invisible stretched parent, so hiding it hides the button inside; the same
  // holds for the simple group below.
  UIElement& video = panel.AddChild("video");
  video.SetStretch();
  videoGroups.push_back(&video);
  showRewardedVideoButton = &UITemplates::Button(*this, video, "watch", Vec2{0.75f, 0.85f}, UIColors::buttonGreen);
  simpleButtonGroup = &panel.AddChild("simple");
  simpleButtonGroup->SetStretch();
  simpleButtonButton = &UITemplates::Button(*this, *simpleButtonGroup, "button", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
  UITemplates::AddPopupStates(*this, panel);
}

// Covers a window destroyed while it still holds views. After a normal OnRelease the vector is
// already empty and nothing happens.
RewardsPopup::~RewardsPopup() { ReleaseAll(_rewards); }

// Returns a reference to a single handler shared by all popups, so assigning to the result
// installs it.
std::function<void(const Client::Hooks::RewardedVideoContext&, std::function<void()>)>& RewardsPopup::RewardedVideo() {
  static std::function<void(const Client::Hooks::RewardedVideoContext&, std::function<void()>)> show;
  return show;
}

void RewardsPopup::Awake() {
  ArvBaseWindow::Awake();
  for (ArvButton* b : closeButtons) b->onClick = [this] { OnCloseClick(); };
  // The handler is looked up at click time, so it can be installed after the window was made.
  // Closing is passed on as its continuation: the popup stays open until the handler calls it.
  showRewardedVideoButton->onClick = [this] {
    auto& show = RewardedVideo();
    if (show) show(_rewardVideoContext, [this] { OnCloseClick(); });
  };
  // _onSubmit must run before the close, because OnRelease drops it. It belongs to this button
  // alone, whereas _closeCallback runs on release whichever button closed the popup.
  simpleButtonButton->onClick = [this] {
    if (_onSubmit) _onSubmit();
    OnCloseClick();
  };
}

namespace {

// One drop shows as its tooltip, more as the popup; false when there is none.
template <class Drop, class ShowOne>
bool OpenWithDrops(const std::string& title, const std::string& text, const std::vector<const Drop*>* drops,
                   ShowOne showOne) {
  // The result says whether there were drops, not whether something opened: a single null entry,
  // or a popup that cannot be fetched, still returns true.
  if (drops == nullptr || drops->empty()) return false;
  if (drops->size() == 1) {
    if (drops->front() != nullptr) showOne(*drops->front());
    return true;
  }
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* w = m != nullptr ? m->Get<RewardsPopup>(WindowList::RewardsPopup) : nullptr;
  if (w == nullptr) return true;
  // Init comes before ProcessOpen because OnShow fills the list from what Init stored.
  w->Init(title, text, *drops);
  m->ProcessOpen(w);
  return true;
}

}  // namespace

bool RewardsPopup::OpenWithFakeDrop(const std::string& title, const std::string& text,
                                    const std::vector<const Yal::FakeDrop*>* fakeDrops) {
  return OpenWithDrops(title, text, fakeDrops, [](const Yal::FakeDrop& d) { BaseTooltipWindow::ShowFakeDrop(d); });
}

bool RewardsPopup::OpenWithDropItems(const std::string& title, const std::string& text,
                                     const std::vector<const Yal::DropItem*>* dropItems) {
  return OpenWithDrops(title, text, dropItems, [](const Yal::DropItem& d) { BaseTooltipWindow::ShowDropItem(d); });
}

// The Init variants end up here, since a reused popup would otherwise keep the buttons of its
// previous use.
void RewardsPopup::SetButtons(bool close, bool video, bool simple) {
  for (ArvButton* b : closeButtons) HelperExtension::SetVisible(b->element(), close);
  for (UIElement* g : videoGroups) HelperExtension::SetVisible(*g, video);
  HelperExtension::SetVisible(*simpleButtonGroup, simple);
}

// Each non-null drop gets a cell, with no visibility check. The view stores the pointer itself, so
// the drops must outlive their views, that is, until ClearReward.
void RewardsPopup::Init(const std::string& title, const std::string& text, const std::vector<const Yal::FakeDrop*>& fakeDrops) {
  HelperExtension::SetText(titleLabel, title);
  HelperExtension::SetText(textLabel, text);
  ClearReward();
  for (const Yal::FakeDrop* f : fakeDrops) {
    if (f == nullptr) continue;
    View* v = View::Retain();
    v->fakeDrop = f;
    _rewards.push_back(v);
  }
  SetButtons(true, false, false);
}

// Sets the title and leaves the rest to the overload without one, so drops not visible as rewards
// are left out.
void RewardsPopup::Init(const std::string& title, const std::string& text, const std::vector<const Yal::DropItem*>& dropItems) {
  HelperExtension::SetText(titleLabel, title);
  Init(text, dropItems, false);
}

void RewardsPopup::Init(const Arv::StringBuilder& title, const std::string& text,
                        const std::vector<const Yal::DropItem*>& dropItems, bool colorLimitReward) {
  HelperExtension::SetText(titleLabel, title.ToString());
  Init(text, dropItems, colorLimitReward);
}

// Shared by the drop-item variants. It leaves the title alone, so callers set that themselves, and
// it ends with only the close buttons showing; a variant that wants other buttons must change them
// after this call.
void RewardsPopup::Init(const std::string& text, const std::vector<const Yal::DropItem*>& dropItems, bool colorLimitReward) {
  HelperExtension::SetText(textLabel, text);
  ClearReward();
  _rewards.reserve(dropItems.size());
  for (const Yal::DropItem* drop : dropItems) {
    if (drop == nullptr) continue;
    View* v = View::Retain();
    // The visibility call also fills the view, and nothing else here does, so it must stay on the
    // left of the ||. With the operands swapped, a true colorLimitReward would skip the call and
    // leave the view unfilled. When the flag is set, drops reported as not visible are kept too.
    if (ItemWithCountExtensions::IsVisibleAsReward(*drop, *v, true) || colorLimitReward) {
      _rewards.push_back(v);
    } else {
      // A rejected view was already taken from the pool, so it has to go back here; ClearReward
      // only sees those in _rewards.
      View::Release(v);
    }
  }
  SetButtons(true, false, false);
}

void RewardsPopup::InitWithRewardedVideo(const std::string& title, const std::string& text,
                                         const std::vector<const Yal::DropItem*>& dropItems,
                                         const Client::Hooks::RewardedVideoContext& context) {
  // Stored as a member because it is needed later, when the player clicks the video button.
  _rewardVideoContext = context;
  HelperExtension::SetText(titleLabel, title);
  Init(text, dropItems, false);
  // Must follow Init, which hides the video groups. The close buttons stay visible, so the player
  // can take the reward without the video.
  for (UIElement* g : videoGroups) HelperExtension::SetVisible(*g, true);
}

void RewardsPopup::InitWithSimpleButton(const std::string& title, const std::string& text,
                                        const std::vector<ItemIdWithCount>& items, std::function<void()> callback) {
  HelperExtension::SetText(titleLabel, title);
  HelperExtension::SetText(textLabel, text);
  ClearReward();
  for (const ItemIdWithCount& pair : items) {
    const ArvMeta::Inventory::Item* item = nullptr;
    // Checked before a view is taken, so a skipped item has nothing to return to the pool.
    if (!ItemWithCountExtensions::IsVisibleAsReward(pair, item)) continue;
    View* v = View::Retain();
    ItemWithCountNanoPoolObjectExtensions::InitByItemIdWithCount(*v, pair);
    _rewards.push_back(v);
  }
  SetButtons(false, false, true);
  // Runs from OnRelease, not from the click, so it also runs when the popup is closed some other
  // way.
  _closeCallback = std::move(callback);
}

void RewardsPopup::InitWithSimpleButton(const std::string& title, const std::string& text,
                                        const std::vector<const Yal::DropItem*>& dropItems,
                                        std::function<void()> callback) {
  HelperExtension::SetText(titleLabel, title);
  Init(text, dropItems, false);
  // Replaces the close-button setup that Init has just made, leaving the simple button as the only
  // one.
  SetButtons(false, false, true);
  _closeCallback = std::move(callback);
}

// Unlike the other drop-item variants, this one does not filter by visibility: each non-null drop
// becomes a cell. Both buttons show, and the action runs only for the simple one; the close button
// just closes.
void RewardsPopup::InitWithFadeDropItems(const std::string& title, const std::string& text,
                                         const std::vector<const Yal::DropItem*>& dropItems,
                                         std::function<void()> onSubmitAction) {
  _onSubmit = std::move(onSubmitAction);
  HelperExtension::SetText(titleLabel, title);
  HelperExtension::SetText(textLabel, text);
  ClearReward();
  for (const Yal::DropItem* drop : dropItems) {
    if (drop == nullptr) continue;
    View* v = View::Retain();
    ItemWithCountNanoPoolObjectExtensions::InitByDropItem(*v, *drop);
    _rewards.push_back(v);
  }
  SetButtons(true, false, true);
}

void RewardsPopup::ClearReward() { ReleaseAll(_rewards); }

// Called by the list for each cell it fills. An index outside _rewards leaves the cell untouched.
void RewardsPopup::RefreshCell(RewardElement& cell, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _rewards.size()) return;
  const View& v = *_rewards[static_cast<size_t>(index)];
  cell.Init(v);
  // Written for both outcomes, since a reused cell may still carry the limit colour from another
  // reward.
  cell.count->textColor = AtLimit(v.itemDescription) ? LIMIT_COLOR : UIColors::white;
}

// Captions are looked up on each retain rather than once in the constructor, so a reused popup
// follows the current localization.
void RewardsPopup::OnRetain() {
  ArvBaseWindow::OnRetain();
  showRewardedVideoButton->SetCaption(HelperExtension::Localize("button/rewarded_video_increase_reward"));
  simpleButtonButton->SetCaption(HelperExtension::Localize("button/get_reward"));
  for (ArvButton* b : closeButtons) b->SetCaption(HelperExtension::Localize("button/ok"));
}

void RewardsPopup::OnShow() {
  ArvBaseWindow::OnShow();
  // Init only stores the views; this is where they reach the cells.
  rewardsScroll->Refill();
}

// The callback is moved out first and called last. It may open this same popup again, and the Init
// of that opening would be wiped if the cleanup ran after it.
void RewardsPopup::OnRelease() {
  std::function<void()> callback = std::move(_closeCallback);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly to keep an
  // old callback from running again.
  _closeCallback = nullptr;
  _onSubmit = nullptr;
  // Cells go before the views they were filled from, so that no live cell refers to a view already
  // back in the pool.
  rewardsScroll->scroll->ClearCells();
  ClearReward();
  ArvBaseWindow::OnRelease();
  if (callback) callback();
}

// ---- RewardScrollWidget

RewardScrollWidget::RewardScrollWidget(ArvBaseWindow& window, UIElement& parent, Vec2 anchor, Vec2 size) {
  // The window owns the list; this widget keeps a plain pointer and supplies the data.
  rewardScroll = &window.Own<RewardList>(window, parent, "rewards", anchor, size);
  rewardScroll->count = [this] { return static_cast<int32_t>(_rewards.size()); };
  rewardScroll->refresh = [this](RewardElement& cell, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < _rewards.size()) cell.Init(*_rewards[static_cast<size_t>(index)]);
  };
}

RewardScrollWidget::~RewardScrollWidget() { ReleaseViews(); }

void RewardScrollWidget::ReleaseViews() { ReleaseAll(_rewards); }

// Refills at once instead of waiting for the window to show, so it can be called while the window
// is open. Null drops are skipped, and the stored pointers must stay valid as long as the views
// hold them.
void RewardScrollWidget::Init(const std::vector<const Yal::FakeDrop*>& fakeDrops, bool enabled) {
  ReleaseViews();
  for (const Yal::FakeDrop* f : fakeDrops) {
    if (f == nullptr) continue;
    View* v = View::Retain();
    v->fakeDrop = f;
    _rewards.push_back(v);
  }
  // Calls the scroll directly, not RewardList::Refill, so the row keeps its full width however few
  // rewards there are.
  rewardScroll->scroll->RefillCells(0, true);
  rewardScroll->scroll->viewRect().raycastTarget = enabled;
  // Turning off the raycast target only blocks new drags; a scroll already in motion has to be
  // stopped separately.
  if (!enabled) rewardScroll->scroll->StopMovement();
}

void RewardScrollWidget::OnWindowShow() { rewardScroll->scroll->RefillCells(0, true); }

// Only the cells are given back. The views stay in _rewards until the next Init or the destructor,
// so OnWindowShow can fill the row again without new data.
void RewardScrollWidget::OnWindowRelease() { rewardScroll->scroll->ClearCells(); }

// ---- RewardsWindow

RewardsWindow::RewardsWindow(std::string rootName) : ArvBaseWindow(std::move(rootName)) {
  root().hasImage = true;
  root().color = UIColors::darkB;
  root().raycastTarget = true;
  mPanel = &root().AddChild("panel");
  mPanel->SetStretch();
  title = &UITemplates::Label(*mPanel, "title", Vec2{0.5f, 0.12f}, Vec2{1200.0f, 80.0f}, 48);
  scroll = &Own<RewardList>(*this, *mPanel, "rewards", Vec2{0.5f, 0.45f}, Vec2{1500.0f, 200.0f});
  // Set before anything can fill the list, because cells receive their animation states only when
  // they are made.
  scroll->animatedCells = true;
  scroll->count = [this] { return static_cast<int32_t>(_rewards.size()); };
  scroll->refresh = [this](RewardElement& cell, int32_t index) { RefreshCell(cell, index); };
  onSubmit = &UITemplates::Button(*this, *mPanel, "collect", Vec2{0.5f, 0.88f}, UIColors::buttonGreen);
}

void RewardsWindow::Awake() {
  ArvBaseWindow::Awake();
  // The button only closes; the action given to Init runs from OnRelease.
  onSubmit->onClick = [this] { OnCloseClick(); };
}

std::string RewardsWindow::GetTitle() { return HelperExtension::Localize("window/rewards"); }

// Stores the visible rewards and fills the list straight away, while the window is usually not yet
// shown.
void RewardsWindow::Init(const std::vector<ItemIdWithCount>& rewards, std::function<void()> onSubmitAction) {
  _rewards.clear();
  for (const ItemIdWithCount& pair : rewards) {
    const ArvMeta::Inventory::Item* item = nullptr;
    if (ItemWithCountExtensions::IsVisibleAsReward(pair, item)) _rewards.push_back(pair);
  }
  _onSubmit = std::move(onSubmitAction);
  // The flag is true only during this refill, so the cells filled here play their entrance. Cells
  // filled later, for example by scrolling, find it false and are put straight into their shown
  // state.
  _playAnimation = true;
  scroll->Refill();
  _playAnimation = false;
}

// Fills one cell and picks its animation from the item's rarity: 4 and 5 have their own tags, and
// other values use the plain one.
void RewardsWindow::RefreshCell(RewardElement& cell, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= _rewards.size()) return;
  const ItemIdWithCount& pair = _rewards[static_cast<size_t>(index)];
  const ArvMeta::Inventory::Item* item = ItemWithCountExtensions::GetItem(pair);
  if (item == nullptr) return;
  cell.Init(*item, pair.Count);
  const int16_t rarity = RarityOf(*item);
  AnimationMachine* m = cell.animationMachine;
  if (_playAnimation) {
    if (m != nullptr) {
      const int32_t tag = rarity == 4   ? RewardElement::Tags::AppearRarity4
                          : rarity == 5 ? RewardElement::Tags::AppearRarity5
                                        : RewardElement::Tags::Appear;
      // The delay grows with the index and makes the row appear in sequence: with 0.05, cell 0
      // starts at once and cell 3 after 0.15.
      m->PlayByTag(tag, cellAnimationDelay * static_cast<float>(index));
    }
  } else {
    // No entrance is wanted here, so the appear and shown states are both requested and then
    // sampled, which leaves the cell settled instead of animating while the player scrolls.
    if (m == nullptr) return;
    m->PlayByTag(RewardElement::Tags::Appear);
    m->PlayByTag(rarity == 4   ? RewardElement::Tags::ShownRarity4
                 : rarity == 5 ? RewardElement::Tags::ShownRarity5
                               : RewardElement::Tags::Shown);
    m->SampleState(1.0f);
  }
  // Init fills the cells before the window opens. Pausing holds the entrance at its start until
  // OnShow resumes it; otherwise it could play unseen.
  if (m != nullptr && !IsShown()) m->Pause();
}

void RewardsWindow::OnShow() {
  HelperExtension::SetText(title, GetTitle());
  onSubmit->SetCaption(HelperExtension::Localize("button/collect"));
  ArvBaseWindow::OnShow();
  // Releases the animations that RefreshCell or OnHide paused.
  for (RewardElement* cell : scroll->Cells()) {
    if (cell->animationMachine != nullptr) cell->animationMachine->Resume();
  }
  // Announcements opened before the rewards go just above them.
  ArvWindowManager* m = windowManager;
  if (m == nullptr) return;
  // The slot directly above this window. If the rewards are at index 3, target is 4: an
  // announcement at 1 is moved with SwapIndex(1, 4), while one at 6 is already above and stays.
  const int32_t target = m->GetWindowIndex(this) + 1;
  for (int32_t id : {WindowList::NewHeroGrade, WindowList::NewWeaponWindow, WindowList::NewHeroWindow,
                     WindowList::NewHeroSkin}) {
    ArvBaseWindow* w = m->SearchWindow(id);
    if (w == nullptr) continue;
    const int32_t index = m->GetWindowIndex(w);
    if (index >= 0 && index < target) m->SwapIndex(index, target);
  }
}

// Stops the cell animations while the window is hidden, so they continue from the same point at
// the next OnShow.
void RewardsWindow::OnHide() {
  for (RewardElement* cell : scroll->Cells()) {
    if (cell->animationMachine != nullptr) cell->animationMachine->Pause();
  }
  ArvBaseWindow::OnHide();
}

// Follows the same order as the popup: the action is taken out first and runs last, because it may
// open this window again and its new rewards must not be cleared by this cleanup.
void RewardsWindow::OnRelease() {
  _rewards.clear();
  scroll->scroll->ClearCells();
  std::function<void()> action = std::move(_onSubmit);
  _onSubmit = nullptr;
  ArvBaseWindow::OnRelease();
  if (action) action();
}

// ---- UnlockScrollItem and AccountLevelupWindow

UnlockScrollItem::UnlockScrollItem(UIElement& parent, const std::string& name) {
  element = &parent.AddChild(name);
  element->sizeDelta = Vec2{500.0f, 70.0f};
  iconImage = &UITemplates::Image(*element, "icon", Vec2{0.08f, 0.5f}, Vec2{60.0f, 60.0f}, UIColors::white);
  iconImage->sprite.clear();
  textLabel = &UITemplates::Label(*element, "text", Vec2{0.6f, 0.5f}, Vec2{420.0f, 60.0f}, 26);
  HelperExtension::SetVisible(*element, false);
  element->ignoreLayout = true;
}

void UnlockScrollItem::Init(const Yal::ItemLevelUnlock& unlock) {
  WindowResourceHelperExtensions::LoadSprite(*iconImage, ItemsExtensions::GetIconSpritePath(unlock, 0).value_or(""));
  HelperExtension::SetText(textLabel, ItemsExtensions::TryGetText(unlock, 0));
}

// Undoes the hidden state. Moving the row to the end makes the visual order follow the order of
// retaining; a reused row would otherwise reappear at its old position.
void UnlockScrollItem::OnRetain() {
  element->ignoreLayout = false;
  HelperExtension::SetVisible(*element, true);
  element->SetAsLastSibling();
}

void UnlockScrollItem::OnRelease() {
  // Cancels a pending icon load, so that a late sprite does not land on a row already reused for
  // another unlock.
  WindowResourceHelperExtensions::CancelLoading(*iconImage);
  HelperExtension::SetVisible(*element, false);
  element->ignoreLayout = true;
}

// The pool's factory uses unlockScrollItemRoot, which is set in the body, and mMade, which is
// declared after the pool. It must therefore not run before construction has finished.
AccountLevelupWindow::AccountLevelupWindow()
    : RewardsWindow("AccountLevelUpWindow"),
      _unlockScrollItemPool([this] { return std::make_unique<UnlockScrollItem>(*unlockScrollItemRoot, "unlock" + std::to_string(mMade++)); }) {
  levelLabel = &UITemplates::Label(*mPanel, "level", Vec2{0.5f, 0.22f}, Vec2{400.0f, 80.0f}, 64);
  rewardsTitleLabel = &UITemplates::Label(*mPanel, "rewardsTitle", Vec2{0.5f, 0.3f}, Vec2{800.0f, 50.0f}, 32);
  // Holds the title and the rows together, so OnShow can hide the whole section when the level
  // unlocks nothing.
  unlockGroup = &mPanel->AddChild("unlocks");
  unlockGroup->SetFixed(Vec2{0.5f, 0.7f}, Vec2{1200.0f, 200.0f});
  unlockTitleLabel = &UITemplates::Label(*unlockGroup, "title", Vec2{0.5f, 0.1f}, Vec2{800.0f, 50.0f}, 32);
  unlockScrollItemRoot = &unlockGroup->AddChild("list");
  unlockScrollItemRoot->SetFixed(Vec2{0.5f, 0.6f}, Vec2{1200.0f, 140.0f});
  unlockScrollItemRoot->layoutGroup.kind = UIElement::LayoutGroup::Kind::Vertical;
  unlockScrollItemRoot->layoutGroup.spacing = 6.0f;
}

// RewardsWindow::OnShow calls this virtual method, which is how the inherited title label gets the
// level-up text.
std::string AccountLevelupWindow::GetTitle() { return HelperExtension::Localize("window/level_up"); }

// The level and its unlocks come from the player's inventory at the time of showing, not from
// Init. Without an inventory or account, the level text is empty and the unlock section is hidden.
void AccountLevelupWindow::OnShow() {
  RewardsWindow::OnShow();
  ArvMeta::PlayerInventory* inventory = RewardWindowsInventory();
  const ArvMeta::Inventory::AccountClientItem* account = inventory != nullptr ? inventory->AccountClientItem : nullptr;
  HelperExtension::SetText(levelLabel, account != nullptr ? std::to_string(account->Level()) : std::string());
  HelperExtension::SetText(rewardsTitleLabel, HelperExtension::Localize("window/rewards"));
  HelperExtension::SetText(unlockTitleLabel, HelperExtension::Localize("window/unlocks"));
  const Yal::ItemLevel* level = nullptr;
  if (account != nullptr) {
    // A description without levels fails the cast and leaves level null, which is treated like a
    // level with no unlocks.
    if (const auto* levels = dynamic_cast<const Yal::IWithLevels*>(account->itemDescription)) {
      level = ArvMeta::IWithLevelExtensions::GetCurrentLevelData(*account, *levels);
    }
  }
  const bool any = level != nullptr && !level->Unlocks.empty();
  HelperExtension::SetVisible(*unlockGroup, any);
  if (!any) return;
  for (const auto& unlock : level->Unlocks) {
    if (unlock == nullptr) continue;
    UnlockScrollItem* item = _unlockScrollItemPool.Retain();
    if (item == nullptr) continue;
    // Recorded so that OnHide can return the row. Rows are taken on each show, so without that
    // return a second show would list the unlocks twice.
    _unlockScrollItems.push_back(item);
    item->Init(*unlock);
  }
}

// Returns the rows taken in OnShow and leaves the vector empty for the next show.
void AccountLevelupWindow::OnHide() {
  while (!_unlockScrollItems.empty()) {
    UnlockScrollItem* item = _unlockScrollItems.back();
    _unlockScrollItems.pop_back();
    _unlockScrollItemPool.Release(item);
  }
  RewardsWindow::OnHide();
}

// ---- ReplacedRewardWindow

ReplacedRewardWindow::ReplacedRewardWindow() : ArvBaseWindow("ReplacedRewardsWindow") {
  UIElement& panel = UITemplates::Panel(root(), Vec2{1000.0f, 640.0f}, UIColors::darkBlue);
  titleLabel = &UITemplates::Label(panel, "title", Vec2{0.5f, 0.1f}, Vec2{900.0f, 60.0f}, 40);
  textLabel = &UITemplates::Label(panel, "text", Vec2{0.5f, 0.22f}, Vec2{900.0f, 80.0f}, 28);
  // mElements owns the elements, and the returned raw pointers stay valid when the vector grows,
  // since only the unique_ptrs move. The animation states are required: Init uses animationMachine
  // without a null check.
  auto make = [&](const char* name, float x) {
    mElements.push_back(std::make_unique<RewardElement>(panel, name));
    RewardElement& e = *mElements.back();
    e.RectTransform().SetFixed(Vec2{x, 0.5f}, RewardElement::SIZE);
    e.AddAnimationStates();
    return &e;
  };
  heroRewardElement = make("hero", 0.2f);
  replacedRewardElement = make("replaced", 0.5f);
  resultRewardElement = make("result", 0.8f);
  closeButton = &UITemplates::Button(*this, panel, "continue", Vec2{0.5f, 0.85f}, UIColors::buttonGreen);
  closeButton->onClick = [this] { OnCloseClick(); };
  UITemplates::AddPopupStates(*this, panel);
}

// Releases the elements still in use. The members are destroyed after this body, so the pointers
// are still valid here.
ReplacedRewardWindow::~ReplacedRewardWindow() {
  Release(*heroRewardElement, mHeroRetained);
  Release(*replacedRewardElement, mReplacedRetained);
  Release(*resultRewardElement, mResultRetained);
}

// The flag keeps OnRetain and OnRelease paired: Init can run twice without a release between, and
// the second call then only refills the element.
void ReplacedRewardWindow::Retain(RewardElement& element, bool& retained) {
  if (retained) return;
  element.OnRetain();
  retained = true;
}

// Does nothing for an element not in use, so Init, OnRelease and the destructor can all call it
// freely.
void ReplacedRewardWindow::Release(RewardElement& element, bool& retained) {
  if (!retained) return;
  element.OnRelease();
  retained = false;
}

// Fills three independent places: the hero, the replaced item and the result. A place without an
// item is released, which also clears what an earlier use showed. Entrances are staggered by the
// delay, so with 0.05 they start at 0, 0.05 and 0.1.
void ReplacedRewardWindow::Init(const std::string& title, const std::string& text, const ItemIdWithCount& replaced,
                                const std::vector<ItemIdWithCount>* result) {
  const ArvMeta::Inventory::Item* replacedItem = ItemWithCountExtensions::GetItem(replaced);
  const ArvMeta::Inventory::HeroItem* hero = nullptr;
  // The hero appears only if the replaced item is a shard and the player's Heroes contain the hero
  // that shard belongs to; any other case leaves hero null.
  if (replacedItem != nullptr && replacedItem->itemDescription != nullptr &&
      replacedItem->itemDescription->ItemDescType() == ItemType::HeroShardId) {
    const auto* shard = dynamic_cast<const Yal::HeroShardItemDescription*>(replacedItem->itemDescription);
    ArvMeta::PlayerInventory* inventory = RewardWindowsInventory();
    if (shard != nullptr && inventory != nullptr) {
      hero = ItemsExtensions::TryGetFirstItem(inventory->Heroes, shard->HeroItemDescId);
    }
  }
  if (hero != nullptr) {
    Retain(*heroRewardElement, mHeroRetained);
    heroRewardElement->Init(*hero, 0);
    heroRewardElement->animationMachine->PlayByTag(RewardElement::Tags::Appear);
  } else {
    Release(*heroRewardElement, mHeroRetained);
  }
  HelperExtension::SetText(titleLabel, title);
  HelperExtension::SetText(textLabel, text);
  if (replacedItem != nullptr) {
    Retain(*replacedRewardElement, mReplacedRetained);
    replacedRewardElement->Init(*replacedItem, replaced.Count);
    replacedRewardElement->animationMachine->PlayByTag(RewardElement::Tags::Appear, cellAnimationDelay);
  } else {
    Release(*replacedRewardElement, mReplacedRetained);
  }
  // Only the first entry of result is shown. A null or empty list gives no result item, and the &&
  // order keeps front() from being called on either.
  const ArvMeta::Inventory::Item* resultItem =
      result != nullptr && !result->empty() ? ItemWithCountExtensions::GetItem(result->front()) : nullptr;
  if (resultItem != nullptr) {
    Retain(*resultRewardElement, mResultRetained);
    resultRewardElement->Init(*resultItem, result->front().Count);
    resultRewardElement->animationMachine->PlayByTag(RewardElement::Tags::Appear, 2.0f * cellAnimationDelay);
  } else {
    Release(*resultRewardElement, mResultRetained);
  }
}

void ReplacedRewardWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  closeButton->SetCaption(HelperExtension::Localize("button/continue"));
}

// Clears the flags as well, so the next Init retains the elements afresh and a later destructor
// has nothing to release.
void ReplacedRewardWindow::OnRelease() {
  Release(*heroRewardElement, mHeroRetained);
  Release(*replacedRewardElement, mReplacedRetained);
  Release(*resultRewardElement, mResultRetained);
  ArvBaseWindow::OnRelease();
}

// ---- DialogWithRewardAndPriceWindow

DialogWithRewardAndPriceWindow::DialogWithRewardAndPriceWindow() : DialogWithPriceWindow("DialogWithRewardAndPrice") {
  UIElement* panel = root().Find("panel");
  UIElement& parent = panel != nullptr ? *panel : root();
  resourcesScroll = &Own<RewardList>(*this, parent, "rewards", Vec2{0.5f, 0.62f}, Vec2{800.0f, 170.0f});
  resourcesScroll->count = [this] { return static_cast<int32_t>(_scrollElements.size()); };
  resourcesScroll->refresh = [this](RewardElement& cell, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < _scrollElements.size()) {
      cell.Init(*_scrollElements[static_cast<size_t>(index)]);
    }
  };
}

DialogWithRewardAndPriceWindow::~DialogWithRewardAndPriceWindow() { ReleaseAll(_scrollElements); }

// An unknown id is logged and skipped, so the dialog simply has one entry fewer.
void DialogWithRewardAndPriceWindow::AddItemWithCount(int16_t itemDescriptionId, int32_t count) {
  const Shared::CommonData::ItemBaseDescription* d = ItemsExtensions::TryGetDescription(itemDescriptionId);
  if (d == nullptr) {
    Shared::Log::e("DialogWithRewardAndPriceWindow.AddItemWithCount(itemDescriptionId={0}, count={1}) "
                   "itemDescriptionId not found!",
                   itemDescriptionId, count);
    return;
  }
  AddItemWithCount(*d, count);
}

// Only appends: the list is not refilled until OnShow, and entries add up until OnRelease clears
// them. Add the items after fetching the dialog and before it is shown.
void DialogWithRewardAndPriceWindow::AddItemWithCount(const Shared::CommonData::ItemBaseDescription& itemDescription,
                                                      int32_t count) {
  View* v = View::Retain();
  ItemWithCountNanoPoolObjectExtensions::InitByItemDescription(*v, &itemDescription, count);
  _scrollElements.push_back(v);
}

void DialogWithRewardAndPriceWindow::OnShow() {
  DialogWithPriceWindow::OnShow();
  // Sorting waits until the items have been added, and comes before the refill because cells look
  // up their entry by index. The stable sort keeps equal entries in the order they were added.
  std::stable_sort(_scrollElements.begin(), _scrollElements.end(), ArvMeta::ItemWithCountNanoPoolObjectComparer{});
  resourcesScroll->scroll->RefillCells(0, true);
}

void DialogWithRewardAndPriceWindow::OnRelease() {
  // Same order as in the popup: cells first, then the views behind them.
  resourcesScroll->scroll->ClearCells();
  ReleaseAll(_scrollElements);
  DialogWithPriceWindow::OnRelease();
}

// ---- RewardScreens

namespace {
template <class W>
ArvWindowSettings::WindowTemplate RewardTemplate() {
  return [] { return std::unique_ptr<ArvBaseWindow>(new W()); };
}

// Borrows the pointers without taking ownership, so the result is valid only while drops is. Null
// entries are passed on; the popup's Init skips them.
std::vector<const Yal::DropItem*> DropList(const std::vector<std::unique_ptr<Yal::DropItem>>& drops) {
  std::vector<const Yal::DropItem*> out;
  out.reserve(drops.size());
  for (const auto& d : drops) out.push_back(d.get());
  return out;
}

// Returns null when there is no window manager, without logging, or when the manager cannot supply
// the window, with an error. Callers must handle null.
template <class W>
W* Prepare(int32_t id) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  W* w = m != nullptr ? m->Get<W>(id) : nullptr;
  if (w == nullptr && m != nullptr) {
    Shared::Log::e("Window {0} ({1}) cannot be opened", id, std::string(WindowList::NameOf(id)));
  }
  return w;
}

// Call it after the window's Init, so that OnShow finds the data in place.
void Open(ArvBaseWindow* w) {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->ProcessOpen(w);
}
}  // namespace

// These keys are not the root names the constructors pass: "AccountLevelupWindow" builds a window
// whose root is "AccountLevelUpWindow", and "ReplacedRewardWindow" one named
// "ReplacedRewardsWindow". Renaming one does not rename the other.
void RewardScreens::RegisterTemplates() {
  WindowTemplates::Register("RewardsPopup", RewardTemplate<RewardsPopup>());
  WindowTemplates::Register("RewardsWindow", RewardTemplate<RewardsWindow>());
  WindowTemplates::Register("AccountLevelupWindow", RewardTemplate<AccountLevelupWindow>());
  WindowTemplates::Register("ReplacedRewardWindow", RewardTemplate<ReplacedRewardWindow>());
  WindowTemplates::Register("DialogWithRewardAndPriceWindow", RewardTemplate<DialogWithRewardAndPriceWindow>());
}

// Created on first use, and shared by Install and Uninstall so that both act on the same object.
RewardScreens& RewardScreens::Instance() {
  static RewardScreens screens;
  return screens;
}

// The base name is spelled out because the static Install hides it; without it, this function
// would call itself.
void RewardScreens::Install() { Instance().WindowsOver::Install(); }
void RewardScreens::Uninstall() { Instance().WindowsOver::Uninstall(); }

// If the popup cannot be fetched, nothing opens; there is no continuation to run.
void RewardScreens::OpenRewardsPopup(const std::string& title, const std::string& text, const Yal::DropItems& drop) {
  std::vector<const Yal::DropItem*> list;
  for (const auto& d : drop.Items) list.push_back(d.get());
  if (auto* w = Prepare<RewardsPopup>(WindowList::RewardsPopup)) {
    w->Init(title, text, list);
    Open(w);
  }
}

void RewardScreens::OpenRewardsWindow(const std::vector<ItemIdWithCount>& rewards, std::function<void()> onFinish) {
  auto* w = Prepare<RewardsWindow>(WindowList::RewardsWindow);
  if (w == nullptr) {
    // A caller may be waiting for onFinish to go on, so it runs at once when the window cannot
    // open. Otherwise it is moved into the window and runs on release, so it is called by one path
    // or the other, not both.
    if (onFinish) onFinish();
    return;
  }
  w->Init(rewards, std::move(onFinish));
  Open(w);
}

void RewardScreens::OpenReplacedReward(const std::string& title, const std::string& text, const ItemIdWithCount& replaced,
                                       const std::vector<ItemIdWithCount>& replacement) {
  if (auto* w = Prepare<ReplacedRewardWindow>(WindowList::ReplacedRewardsWindow)) {
    // The address is only read during Init, so replacement need not outlive this call.
    w->Init(title, text, replaced, &replacement);
    Open(w);
  }
}

void RewardScreens::OpenRewardedVideoRewardsPopup(const std::string& title, const std::string& text,
                                                  const std::vector<std::unique_ptr<Yal::DropItem>>& rewards,
                                                  const Client::Hooks::RewardedVideoContext& context) {
  if (auto* w = Prepare<RewardsPopup>(WindowList::RewardsPopup)) {
    // The temporary pointer list lives until the call returns, which is enough because Init does
    // not keep the vector.
    w->InitWithRewardedVideo(title, text, DropList(rewards), context);
    Open(w);
  }
}

void RewardScreens::OpenAccountLevelUp(const std::vector<ItemIdWithCount>& items) {
  if (auto* w = Prepare<AccountLevelupWindow>(WindowList::AccountLevelUpWindow)) {
    // No action is passed, so nothing runs when this window is released. The items fill the
    // inherited reward list; the level number is read later, in OnShow.
    w->Init(items, nullptr);
    Open(w);
  }
}

void RewardScreens::OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                               const std::vector<ItemIdWithCount>& items, std::function<void()> callback) {
  auto* w = Prepare<RewardsPopup>(WindowList::RewardsPopup);
  if (w == nullptr) {
    // As in OpenRewardsWindow, the callback still runs when there is no popup to run it on
    // release.
    if (callback) callback();
    return;
  }
  w->InitWithSimpleButton(title, text, items, std::move(callback));
  Open(w);
}

void RewardScreens::OpenRewardsPopupWithButton(const std::string& title, const std::string& text,
                                               const std::vector<std::unique_ptr<Yal::DropItem>>& dropItems,
                                               std::function<void()> callback) {
  auto* w = Prepare<RewardsPopup>(WindowList::RewardsPopup);
  if (w == nullptr) {
    if (callback) callback();
    return;
  }
  // Drops not visible as rewards are filtered out in Init, so the popup may show fewer cells than
  // dropItems has entries.
  w->InitWithSimpleButton(title, text, DropList(dropItems), std::move(callback));
  Open(w);
}

}  // namespace Client::UI
