/*
 * Fills and closes the windows that show a battle's outcome. A window binds its elements and
 * buttons in its constructor, sets its fixed captions in OnShow and takes the result and a
 * callback in Initialize, which also starts the win or lose animation. Closing goes through the
 * window manager or OnCloseClick, and OnRelease then hands control back by calling the stored
 * callback. The general and arena windows share one nested widget whose buttons queue a lobby
 * screen and then run the close action added in Awake. Windows and quest lines are reused, so what
 * one battle set has to be reset or overwritten for the next.
 */
#include "client/ui/battle/AfterBattleWindows.h"

#include <algorithm>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/battle/TowerStage.h"
#include "client/ui/battle/WindowParts.h"
#include "client/ui/battle/WindowTexts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "meta/missions/TowerMissionDescriptions.h"

namespace Client::Battle::View {

using namespace Client::UI;
using Shared::Battle::Common::MissionType;
using Shared::Battle::Trusted::PVEQuestState;
using Shared::Battle::Trusted::QuestInfo;

namespace {
// Used for a caption and its shadow copy, which must carry the same string.
void SetAll(const std::vector<UIElement*>& labels, const std::string& text) {
  for (UIElement* l : labels) HelperExtension::SetText(l, text);
}
void PlayResult(ArvBaseWindow& w, bool win) {
  if (w.animationMachine) {
    w.animationMachine->PlayByTag(win ? AnimationMachineStateTag::Win : AnimationMachineStateTag::Lose);
  }
}
}  // namespace

// The children must exist before this runs: they are looked up once and kept, and either may be
// missing.
QuestItem::QuestItem(UIElement& element) : mElement(&element) {
  progressLabel = element.Find("text");
  icon = element.Find("icon");
}

// `done` comes from the caller and not from quest.State, because a won daily mission counts all
// its quests as done.
void QuestItem::Initialize(const QuestInfo& quest, bool done) {
  std::string text = HelperExtension::Localize(quest.ProgressInfo);
  // A quest shown failed never reads complete: its counter may have run on
  // after the fail (a win counted for "win with every hero standing").
  const int32_t current = done ? quest.CurrValue : std::min(quest.CurrValue, std::max(0, quest.MaxValue - 1));
  // With MaxValue 5 and CurrValue 7, a failed quest shows 4 of 5 and a done one shows 7 of 5. With
  // MaxValue 0 the inner max keeps the failed value from going to -1.
  text = WindowTexts::Format(WindowTexts::Format(std::move(text), 0, current), 1, quest.MaxValue);
  HelperExtension::SetText(progressLabel, text);
  if (progressLabel != nullptr) progressLabel->textColor = done ? doneColor : failColor;
  if (icon != nullptr) HelperExtension::SetColorWithTest(*icon, done ? doneColor : failColor);
}

// A reused line still sits at its old place among the wrapper's children. Moving it to the end
// makes the lines follow the order in which they were retained, which is the quest order.
void QuestItem::OnRetain() {
  mElement->activeSelf = true;
  mElement->ignoreLayout = false;
  mElement->SetAsLastSibling();
}

// The element stays a child of the wrapper while pooled, so it is hidden and also taken out of the
// layout; otherwise it could still claim room among the shown lines.
void QuestItem::OnRelease() {
  mElement->activeSelf = false;
  mElement->ignoreLayout = true;
  HelperExtension::Clear(progressLabel);
}

WhereToBecomeStrongerWidget::WhereToBecomeStrongerWidget(ArvBaseWindow& window, UIElement& root) {
  heroesButton = WindowParts::ButtonAt(window, root, "heroes");
  weaponsButton = WindowParts::ButtonAt(window, root, "weapons");
  craftButton = WindowParts::ButtonAt(window, root, "craft");
  defeatTitleLabel = WindowLayouts::Bind(root, "title");
  // The same "craft" element is kept a second time as a plain element, so that OnWindowRetain can
  // hide the whole cell and not just disable its button.
  craftCell = root.Find("craft");
  Bind(heroesButton, WindowList::CharacterSelectWindow);
  Bind(weaponsButton, WindowList::EquipmentWindow);
  Bind(craftButton, WindowList::CraftHeroSelection);
}

// The handler captures `this`, so the widget has to live as long as its buttons can be clicked.
// While a tutorial runs, or without loop data, no screen is queued, but the added actions still
// run and the window still closes.
void WhereToBecomeStrongerWidget::Bind(ArvButton* button, int32_t screen) {
  if (button == nullptr) return;
  button->onClick = [this, screen] {
    if (!UIWindowStack::Instance().IsTutorialRunning()) {
      if (auto* data = Client::CoreLoop::CoreLoopData::Current()) {
        // The queued call holds only the screen number, so it needs nothing from this widget when
        // it runs later, after the window has closed.
        data->EnqueueLobbyStart([screen] { UIWindowStack::Instance().OpenExclusive(screen); });
      }
    }
    // Copied: an action may close the window and clear the list.
    std::vector<std::function<void()>> actions = mActions;
    for (auto& a : actions) a();
  };
}

// Actions run in the order added and are not removed here, so a window adds its own once, in
// Awake, and not each time it is shown.
void WhereToBecomeStrongerWidget::AddClickAction(const std::function<void()>& action) { mActions.push_back(action); }

void WhereToBecomeStrongerWidget::SetButtonsEnabled(bool enabled) {
  for (ArvButton* b : {heroesButton, weaponsButton, craftButton}) {
    if (b != nullptr) b->SetEnable(enabled);
  }
}

// The arena window writes another title to the same label in its OnShow, so the later of the two
// calls decides what is read.
void WhereToBecomeStrongerWidget::OnWindowRetain() {
  WindowParts::Localized(defeatTitleLabel, "window/become_stronger");
  if (heroesButton != nullptr) heroesButton->SetCaption(HelperExtension::Localize("window/upgrade_heroes"));
  if (weaponsButton != nullptr) weaponsButton->SetCaption(HelperExtension::Localize("window/upgrade_weapons"));
  if (craftButton != nullptr) craftButton->SetCaption(HelperExtension::Localize("window/craft_equipment"));
  const auto* data = Client::CoreLoop::CoreLoopData::Current();
  const auto* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  // Decided again on each retain, since the inventory can change between battles. Without loop
  // data or an inventory the cell is hidden.
  if (craftCell != nullptr) craftCell->activeSelf = inventory != nullptr && inventory->CraftBuildingItem != nullptr;
}

AfterBattleWindow::AfterBattleWindow() : ArvBaseWindow("AfterBattleWindow") {
  // The layout has to be built first: the lookups below search the tree under root().
  WindowParts::Build(*this, "AfterBattleWindow");
  UIElement& r = root();
  winCanvasGroup = WindowLayouts::Bind(r, "panel/win");
  looseCanvasGroup = WindowLayouts::Bind(r, "panel/lose");
  for (const char* p : {"panel/win/label", "panel/win/shadow"}) {
    if (UIElement* e = WindowLayouts::Bind(r, p)) winLabels.push_back(e);
  }
  for (const char* p : {"panel/lose/label", "panel/lose/shadow"}) {
    if (UIElement* e = WindowLayouts::Bind(r, p)) loseLabels.push_back(e);
  }
  victoryTitleLabel = WindowLayouts::Bind(r, "panel/title");
  questWrapper = WindowLayouts::Bind(r, "panel/win/quests");
  defeatCauseLabel = WindowLayouts::Bind(r, "panel/lose/cause");
  if (UIElement* w = WindowLayouts::Bind(r, "panel/lose/stronger")) {
    whereToBecomeStrongerWidget = &AddWidget<WhereToBecomeStrongerWidget>(*this, *w);
  }
  continueButton = WindowParts::ButtonAt(*this, r, "panel/continue");
  starsRow = WindowLayouts::Bind(r, "panel/stars");
  starsLabel = WindowLayouts::Bind(r, "panel/starsLabel");
  // The layout decides how many star images exist, and ShowStars can light no more than these. The
  // pointers are borrowed from the row's children, so a non-empty starImages also means that
  // starsRow is not null.
  if (starsRow != nullptr) {
    for (const auto& star : starsRow->children()) starImages.push_back(star.get());
  }
}

AfterBattleWindow::~AfterBattleWindow() = default;

void AfterBattleWindow::Awake() {
  ArvBaseWindow::Awake();
  // Makes a new quest line when the pool asks for one. Without a wrapper it returns null, which
  // ends the loop in Initialize.
  _pool = std::make_unique<MicroPool<QuestItem>>([this]() -> std::unique_ptr<QuestItem> {
    if (questWrapper == nullptr) return nullptr;
    // The counter runs for the window's whole life and not per battle, so a new line never takes
    // the name of a pooled one still under the wrapper.
    UIElement& line = questWrapper->AddChild("quest" + std::to_string(mMade++));
    WindowLayouts::BuildRow("AfterBattleWindow", "panel/win/quests", line);
    return std::make_unique<QuestItem>(line);
  });
  // The continue button and the three widget buttons share this action, so they all leave through
  // OnCloseClick.
  auto close = [this] { OnCloseClick(); };
  if (whereToBecomeStrongerWidget != nullptr) whereToBecomeStrongerWidget->AddClickAction(close);
  if (continueButton != nullptr) continueButton->onClick = close;
}

void AfterBattleWindow::OnShow() {
  WindowParts::Localized(victoryTitleLabel, "window/mission_progress");
  if (continueButton != nullptr) continueButton->SetCaption(HelperExtension::Localize("button/continue"));
  ArvBaseWindow::OnShow();
}

// Expects Awake to have made the pool and OnRelease to have taken back the earlier lines: new
// lines are appended to _spawnedElements, and a callback still stored is replaced without being
// called.
void AfterBattleWindow::Initialize(const std::vector<QuestInfo>* quests, MissionType missionType,
                                   PlayerResultType result, std::function<void()> callback) {
  const bool win = result == PlayerResultType::Win;
  if (win) {
    SetAll(winLabels, HelperExtension::Localize("window/after_battle_win"));
  } else {
    SetAll(loseLabels, HelperExtension::Localize("window/after_battle_lose"));
    if (result == PlayerResultType::DefeatHeroDeath) WindowParts::Localized(defeatCauseLabel, "defeat/you_died");
    else if (result == PlayerResultType::DefeatTimeout) WindowParts::Localized(defeatCauseLabel, "defeat/timeout");
    else HelperExtension::Clear(defeatCauseLabel);
  }
  // Both groups are set on each call, because the previous battle may have left the other one
  // visible.
  if (winCanvasGroup != nullptr) HelperExtension::SetVisible(*winCanvasGroup, win);
  if (looseCanvasGroup != nullptr) HelperExtension::SetVisible(*looseCanvasGroup, !win);
  _win = win;
  _onContinueAfterBattleResults = std::move(callback);
  if (win && quests != nullptr && _pool) {
    for (const QuestInfo& q : *quests) {
      QuestItem* line = _pool->Retain();
      if (line == nullptr) break;
      // ShowStars uses the same test for lit stars. Change both together, or a line's colour and
      // its stars will disagree.
      line->Initialize(q, missionType == MissionType::DailyPVE || q.State == PVEQuestState::Done);
      _spawnedElements.push_back(line);
    }
    // One rebuild after the loop places all the lines at once.
    if (questWrapper != nullptr) questWrapper->RebuildLayout();
  }
  // The title heads the quest lines: over none (a loss, a battle without
  // quests) it would stand alone over an empty panel.
  if (victoryTitleLabel != nullptr) HelperExtension::SetVisible(*victoryTitleLabel, !_spawnedElements.empty());
  // The quests are passed on a loss too, so that the row can show what could have been earned, all
  // unlit.
  ShowStars(quests, missionType, win);
  PlayResult(*this, win);
}

// A star per star of every quest, lit for the quests done on a win (a lost
// battle earns none); the row is as wide as the stars it shows, so that it
// stays centred.
void AfterBattleWindow::ShowStars(const std::vector<QuestInfo>* quests, MissionType missionType, bool win) {
  mEarnedStars = 0;
  mTotalStars = 0;
  if (quests != nullptr) {
    for (const QuestInfo& q : *quests) {
      // Values outside 0 to 5 are cut: -1 counts as 0 and 9 as 5, so a negative value cannot lower
      // the total.
      const int32_t stars = std::clamp(q.Stars, 0, 5);
      mTotalStars += stars;
      if (win && (missionType == MissionType::DailyPVE || q.State == PVEQuestState::Done)) mEarnedStars += stars;
    }
  }
  // Only the images are capped; the label keeps the full numbers. Quests of 2, 2 and 1 stars with
  // the first two done give 4 earned of 5. Five images show four lit and one dimmed, while three
  // images show three lit and the label still says 4 and 5.
  const int32_t shown = std::min<int32_t>(mTotalStars, static_cast<int32_t>(starImages.size()));
  float width = 0.0f;
  for (int32_t i = 0; i < static_cast<int32_t>(starImages.size()); ++i) {
    UIElement& star = *starImages[size_t(i)];
    star.activeSelf = i < shown;
    if (i >= shown) continue;
    star.color = i < mEarnedStars ? earnedStarColor : missingStarColor;
    // The gap is added before each star but the first. Three stars 40 wide with a spacing of 5
    // give 40 + 45 + 45 = 130.
    width += star.sizeDelta.x + (i > 0 ? starsRow->layoutGroup.spacing : 0.0f);
  }
  if (starsRow != nullptr) {
    starsRow->activeSelf = shown > 0;
    // The width is set before the rebuild, which has to place the stars within the new size.
    starsRow->sizeDelta.x = width;
    starsRow->RebuildLayout();
  }
  if (mTotalStars > 0) {
    HelperExtension::SetText(starsLabel, WindowTexts::Format(WindowTexts::Format(HelperExtension::Localize("window/stars"), 0, mEarnedStars), 1, mTotalStars));
  } else {
    HelperExtension::Clear(starsLabel);
  }
}

// Index 0 is the first quest's line, and an index past the end gives null. The line goes back to
// the pool in OnRelease, so don't keep the pointer beyond that.
QuestItem* AfterBattleWindow::QuestLine(size_t i) { return i < _spawnedElements.size() ? _spawnedElements[i] : nullptr; }

// Asks the manager directly instead of going through OnCloseClick. The callback stays stored until
// OnRelease.
void AfterBattleWindow::ForceClose() {
  if (windowManager != nullptr) windowManager->Close(this, false);
}

void AfterBattleWindow::OnRelease() {
  // The callback is moved out and the member emptied before the call, so a callback that leads
  // back here cannot run twice. It runs before the lines are returned, so it can still read them,
  // unlike in the other two windows, where the base is released first.
  std::function<void()> callback = std::move(_onContinueAfterBattleResults);
  _onContinueAfterBattleResults = nullptr;
  if (callback) callback();
  while (!_spawnedElements.empty()) {
    QuestItem* line = _spawnedElements.back();
    _spawnedElements.pop_back();
    // The pool exists whenever there is a line to return, since lines come only from its Retain.
    _pool->Release(line);
  }
  ArvBaseWindow::OnRelease();
}

AfterBattleTowerWindow::AfterBattleTowerWindow() : ArvBaseWindow("AfterBattleTowerWindow") {
  WindowParts::Build(*this, "AfterBattleTowerWindow");
  UIElement& r = root();
  winLabel = WindowLayouts::Bind(r, "win/label");
  winLabelClone = WindowLayouts::Bind(r, "win/shadow");
  winStageLabel = WindowLayouts::Bind(r, "win/stage");
  loseLabel = WindowLayouts::Bind(r, "lose/label");
  loseLabelClone = WindowLayouts::Bind(r, "lose/shadow");
  loseStageLabel = WindowLayouts::Bind(r, "lose/stage");
  checkpointCanvasGroup = WindowLayouts::Bind(r, "checkpoint");
  checkpointLabel = WindowLayouts::Bind(r, "checkpoint/label");
  currentStageLabel = WindowLayouts::Bind(r, "current");
}

// The updater must not keep a pointer to a destroyed window, whichever way it went.
AfterBattleTowerWindow::~AfterBattleTowerWindow() { UIUpdater::Remove(this); }

// The result is not passed here, so the labels of both outcomes are filled; Initialize passes the
// outcome to the animation.
void AfterBattleTowerWindow::OnShow() {
  ArvBaseWindow::OnShow();
  const std::string win = HelperExtension::Localize("window/tower_win");
  const std::string lose = HelperExtension::Localize("window/tower_lose");
  HelperExtension::SetText(winLabel, win);
  HelperExtension::SetText(winLabelClone, win);
  WindowParts::Localized(checkpointLabel, "window/tower_checkpoint");
  HelperExtension::SetText(loseLabel, lose);
  HelperExtension::SetText(loseLabelClone, lose);
  WindowParts::Localized(currentStageLabel, "window/tower_current_stage");
}

void AfterBattleTowerWindow::Initialize(PlayerResultType result, int64_t, std::function<void()> callback) {
  PlayResult(*this, result == PlayerResultType::Win);
  // Registering and storing the callback come before the early return below, so the window still
  // counts down and continues when there is no current tower stage.
  UIUpdater::Add(this);
  _onFinish = std::move(callback);
  int32_t index = -1;
  const Shared::CommonData::Yal::TowerMissionDescription* mission = nullptr;
  if (!TowerStage::Current(index, mission)) return;
  // The index counts from zero: index 0 is shown as stage 1.
  const std::string stage = WindowTexts::Format(HelperExtension::Localize("window/stage_with_number"), 0, index + 1);
  HelperExtension::SetText(winStageLabel, stage);
  HelperExtension::SetText(loseStageLabel, stage);
  if (checkpointCanvasGroup != nullptr) HelperExtension::SetVisible(*checkpointCanvasGroup, mission->Checkpoint());
}

void AfterBattleTowerWindow::UIUpdate() {
  // Real time: the window closes also while the game's time scale is 0.
  _currentDelay += UITime::unscaledDeltaTime();
  // The comparison is strict: with a hideDelay of 5, a sum of exactly 5.0 keeps the window open
  // and the next frame closes it.
  if (!(_currentDelay > hideDelay)) return;
  // Removed before closing, so that later frames don't ask again; mIsClosing covers a close
  // already under way.
  UIUpdater::Remove(this);
  if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
}

void AfterBattleTowerWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  // Needed as well as the removal in UIUpdate, for a window released before its delay ran out.
  // Resetting the delay gives the next use its full time.
  UIUpdater::Remove(this);
  _currentDelay = 0.0f;
  std::function<void()> callback = std::move(_onFinish);
  _onFinish = nullptr;
  // Runs last, when the timer and the stored callback are already reset, so it may start the next
  // use of this window.
  if (callback) callback();
}

AfterBattleAsyncPvpWindow::AfterBattleAsyncPvpWindow() : ArvBaseWindow("AfterBattleAsyncPvp") {
  WindowParts::Build(*this, "AfterBattleAsyncPvp");
  UIElement& r = root();
  winLabel = WindowLayouts::Bind(r, "panel/win/label");
  winLabelClone = WindowLayouts::Bind(r, "panel/win/shadow");
  loseLabel = WindowLayouts::Bind(r, "panel/lose/label");
  loseLabelClone = WindowLayouts::Bind(r, "panel/lose/shadow");
  // Bound beside the win and lose elements and not below either, so it does not belong to defeats
  // alone; Initialize disables its buttons on a win.
  if (UIElement* w = WindowLayouts::Bind(r, "panel/stronger")) {
    whereToBecomeStrongerWidget = &AddWidget<WhereToBecomeStrongerWidget>(*this, *w);
  }
  closeButton = WindowParts::ButtonAt(*this, r, "panel/close");
}

void AfterBattleAsyncPvpWindow::Awake() {
  ArvBaseWindow::Awake();
  auto close = [this] { OnCloseClick(); };
  if (whereToBecomeStrongerWidget != nullptr) whereToBecomeStrongerWidget->AddClickAction(close);
  if (closeButton != nullptr) closeButton->onClick = close;
}

void AfterBattleAsyncPvpWindow::OnShow() {
  ArvBaseWindow::OnShow();
  // Set after the base call, to replace the general title that the widget gives itself.
  if (whereToBecomeStrongerWidget != nullptr) WindowParts::Localized(whereToBecomeStrongerWidget->defeatTitleLabel, "window/async_pvp_become_stronger");
  const std::string win = HelperExtension::Localize("window/async_pvp_win");
  const std::string lose = HelperExtension::Localize("window/async_pvp_lose");
  HelperExtension::SetText(winLabel, win);
  HelperExtension::SetText(winLabelClone, win);
  HelperExtension::SetText(loseLabel, lose);
  HelperExtension::SetText(loseLabelClone, lose);
  if (closeButton != nullptr) closeButton->SetCaption(HelperExtension::Localize("button/continue"));
}

void AfterBattleAsyncPvpWindow::Initialize(PlayerResultType result, int64_t, std::function<void()> callback) {
  const bool win = result == PlayerResultType::Win;
  PlayResult(*this, win);
  // Set both ways, because an earlier win may have left the buttons of a reused window disabled.
  if (whereToBecomeStrongerWidget != nullptr) whereToBecomeStrongerWidget->SetButtonsEnabled(!win);
  _onFinish = std::move(callback);
}

void AfterBattleAsyncPvpWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  std::function<void()> callback = std::move(_onFinish);
  _onFinish = nullptr;
  if (callback) callback();
}

}  // namespace Client::Battle::View
