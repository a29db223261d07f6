/*
 * Runs three windows for battles shared with another player. The damage window adds health
 * decreases to two running totals and shows them as shares, the countdown restarts on each show
 * and closes itself at zero, and the arena window strikes heroes off two queues and scores them
 * for the other side. Constructors bind the layout's elements; after a failed build the pointers
 * stay null, so much of the later code checks them. In the arena window Awake must run before
 * Init, because it makes the pools Init draws from. OnRelease clears totals, rows and queues so
 * that a reused window starts empty.
 */
#include "client/ui/battle/IngameSyncPveDamageWindow.h"

#include <cmath>

#include "battle/common/units/IUnit.h"
#include "client/ui/battle/WindowParts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::Battle::View {

using namespace Client::UI;

namespace {
// Both rows have the same child names under different prefixes, so one function binds either.
// Without a fill element damageProgress stays null and ShowPercent writes only the text.
void BindRow(ArvBaseWindow& window, UIElement& root, const std::string& row,
             IngameSyncPveDamageWindow::PlayerInfoWrapper& w) {
  w.playerIcon = WindowLayouts::Bind(root, row + "/icon");
  w.playerNick = WindowLayouts::Bind(root, row + "/nick");
  w.playerDamageTitleLabel = WindowLayouts::Bind(root, row + "/title");
  w.damagePercentLabel = WindowLayouts::Bind(root, row + "/percent");
  if (UIElement* fill = WindowLayouts::Bind(root, row + "/bar/fill")) {
    w.damageProgress = &window.Own<ArvProgressBarWidget>(fill);
    w.damageProgress->threshold = 0.0f;
  }
}
// A portrait still loading could otherwise land on the icon after the row has been given up.
void ClearRow(IngameSyncPveDamageWindow::PlayerInfoWrapper& w) {
  HelperExtension::Clear(w.playerNick);
  if (w.playerIcon != nullptr) {
    if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) res->CancelLoading(*w.playerIcon);
  }
}
// A null player leaves the row as it is. The nick is set even for a player without heroes; the
// portrait is that of the first hero in the list.
void InitRow(IngameSyncPveDamageWindow::PlayerInfoWrapper& w, const PlayerData* player) {
  if (player == nullptr) return;
  HelperExtension::SetText(w.playerNick, player->Name().value_or(std::string()));
  if (player->Heroes().empty() || player->Heroes().front() == nullptr || w.playerIcon == nullptr) return;
  const PlayerHero& hero = *player->Heroes().front();
  if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) {
    res->LoadSprite(*w.playerIcon, HeroSmallIcon(hero.HeroId(), hero.SkinId()));
  }
}
}  // namespace

// The bar takes a fraction and the label a whole number: 75 fills the bar to 0.75 and reads 75%.
void IngameSyncPveDamageWindow::PlayerInfoWrapper::ShowPercent(int32_t percent) {
  if (damageProgress != nullptr) damageProgress->SetProgressValue(static_cast<float>(percent) / 100.0f);
  HelperExtension::SetText(damagePercentLabel, std::to_string(percent) + "%");
}

IngameSyncPveDamageWindow::IngameSyncPveDamageWindow() : ArvBaseWindow("IngameSyncPveDamageWindow") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameSyncPveDamageWindow", *this)) return;
  UIElement& r = root();
  itemsRoot = WindowLayouts::Bind(r, "items");
  contentCanvasGroup = WindowLayouts::Bind(r, "items/content");
  arrowIconTransform = WindowLayouts::Bind(r, "items/fold/arrow");
  if (UIElement* fold = WindowLayouts::Bind(r, "items/fold")) proxy = &Own<UIClickProxy>(*fold);
  BindRow(*this, r, "items/content/player", playerWrapper);
  BindRow(*this, r, "items/content/ally", allyWrapper);
}

void IngameSyncPveDamageWindow::Awake() {
  ArvBaseWindow::Awake();
  const std::string title = HelperExtension::Localize("window/sync_pve_damage_title");
  HelperExtension::SetText(playerWrapper.playerDamageTitleLabel, title);
  HelperExtension::SetText(allyWrapper.playerDamageTitleLabel, title);
  if (proxy != nullptr) proxy->onClick = [this] { Toggle(); };
}

void IngameSyncPveDamageWindow::OnShow() {
  ArvBaseWindow::OnShow();
  ApplyState();
}

// Both rows start at 0 rather than at 0 and 100, as there is no share to split before damage is
// counted.
void IngameSyncPveDamageWindow::OnRetain() {
  ArvBaseWindow::OnRetain();
  playerWrapper.ShowPercent(0);
  allyWrapper.ShowPercent(0);
}

void IngameSyncPveDamageWindow::InitWithHeroes(const PlayerData* hero, const PlayerData* ally) {
  InitRow(playerWrapper, hero);
  InitRow(allyWrapper, ally);
}

// Adds one decrease to the chosen side and redraws both rows. A player's -30 followed by an ally's
// -10 gives totals of 30 and 10, a sum of 40, and so 75 for the player and 25 for the ally.
void IngameSyncPveDamageWindow::AddDamage(int32_t value, bool allyDamage, int32_t& damagePercentInt) {
  // Totals wrap rather than overflow (they only grow in a battle).
  int32_t& total = allyDamage ? _totalDamageAlly : _totalDamage;
  // Subtracting a negative value raises the total. The unsigned arithmetic is needed because
  // signed overflow is undefined in C++.
  total = static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(value));
  const double sum = static_cast<double>(_totalDamage) + static_cast<double>(_totalDamageAlly);
  // Guards the division below. damagePercentInt is left as the caller had it.
  if (sum < 1.0) {
    playerWrapper.ShowPercent(0);
    allyWrapper.ShowPercent(0);
    return;
  }
  const float share = static_cast<float>(_totalDamage) / static_cast<float>(sum) * 100.0f;
  // The cast drops the fraction: 1 of 3 is 33.3, shown as 33, and the ally row takes the remaining
  // 67. The clamp covers a wrapped total that pushes the share out of range.
  const int32_t percent = std::isfinite(share) ? std::clamp(static_cast<int32_t>(share), 0, 100) : 0;
  damagePercentInt = percent;
  playerWrapper.ShowPercent(percent);
  allyWrapper.ShowPercent(100 - percent);
}

void IngameSyncPveDamageWindow::Toggle() {
  _isShowed = !_isShowed;
  ApplyState();
}

// sizes holds two widths, not a width and a height: x is the folded one and y the open one. A
// scale of -1 mirrors the arrow.
void IngameSyncPveDamageWindow::ApplyState() {
  if (arrowIconTransform != nullptr) arrowIconTransform->localScale = Vec2{_isShowed ? 1.0f : -1.0f, 1.0f};
  if (itemsRoot != nullptr) WindowParts::SetWidth(*itemsRoot, _isShowed ? sizes.y : sizes.x);
  if (contentCanvasGroup != nullptr) HelperExtension::SetVisible(*contentCanvasGroup, _isShowed);
}

void IngameSyncPveDamageWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  _totalDamage = 0;
  _totalDamageAlly = 0;
  // Toggle restores the arrow, width and content together with the flag, so the next use begins
  // unfolded.
  if (!_isShowed) Toggle();
  ClearRow(playerWrapper);
  ClearRow(allyWrapper);
}

IngameCoopCountdown::IngameCoopCountdown() : ArvBaseWindow("IngameCoopCountdown") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameCoopCountdown", *this)) return;
  secondsLabel = WindowLayouts::Bind(root(), "seconds");
}

// Keeps the updater from calling a destroyed window.
IngameCoopCountdown::~IngameCoopCountdown() { UIUpdater::Remove(this); }

void IngameCoopCountdown::OnShow() {
  ArvBaseWindow::OnShow();
  _remainingSeconds = defaultRemainingSeconds;
  UIUpdater::Add(this);
}

void IngameCoopCountdown::OnHide() {
  UIUpdater::Remove(this);
  if (animationMachine) animationMachine->Stop();
  ArvBaseWindow::OnHide();
}

void IngameCoopCountdown::UIUpdate() {
  const float before = _remainingSeconds;
  // The engine's frame time, not the battle's.
  _remainingSeconds -= UITime::deltaTime();
  // Label and animation change only when a whole second is crossed. From 10.0 to 9.98 the floor
  // goes from 10 to 9 and the label shows the ceiling, 10; from 9.01 to 8.99 it shows 9. Landing
  // exactly on 0.0 changes no floor, so the end waits until the time drops below zero.
  if (std::floor(before) == std::floor(_remainingSeconds)) return;
  if (_remainingSeconds > 0.0f) {
    if (animationMachine) animationMachine->PlayByTag(AnimationMachineStateTag::OnSelect);
    HelperExtension::SetText(secondsLabel, std::to_string(static_cast<int32_t>(std::ceil(_remainingSeconds))));
    return;
  }
  // Updates stop before the close, so the end is handled once even if closing takes several
  // frames.
  UIUpdater::Remove(this);
  if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
}

IngameAsyncPVPWindow::IngameAsyncPVPWindow() : ArvBaseWindow("IngameAsyncPVPWindow") {
  WindowLayouts::LoadBuiltin();
  if (!WindowLayouts::Build("IngameAsyncPVPWindow", *this)) return;
  UIElement& r = root();
  playerName1 = WindowLayouts::Bind(r, "ally/name");
  playerScore1 = WindowLayouts::Bind(r, "ally/score");
  playerItemRoot1 = WindowLayouts::Bind(r, "ally/heroes");
  playerName2 = WindowLayouts::Bind(r, "enemy/name");
  playerScore2 = WindowLayouts::Bind(r, "enemy/score");
  playerItemRoot2 = WindowLayouts::Bind(r, "enemy/heroes");
}

void IngameAsyncPVPWindow::Awake() {
  ArvBaseWindow::Awake();
  auto pool = [this](UIElement* rowRoot, const char* path) {
    // mMade is shared by both pools, so element names do not repeat. A missing row yields null,
    // which Fill takes as its signal to stop.
    return std::make_unique<MicroPool<IngameTowerHeroItem>>([this, rowRoot, path]() -> std::unique_ptr<IngameTowerHeroItem> {
      if (rowRoot == nullptr) return nullptr;
      UIElement& e = rowRoot->AddChild("hero" + std::to_string(mMade++));
      WindowLayouts::BuildRow("IngameAsyncPVPWindow", path, e);
      return std::make_unique<IngameTowerHeroItem>(e);
    });
  };
  mAllyPool = pool(playerItemRoot1, "ally/heroes");
  mEnemyPool = pool(playerItemRoot2, "enemy/heroes");
}

void IngameAsyncPVPWindow::Init(const std::string& allyPlayerName, const std::string& enemyPlayerName,
                                const std::vector<const PlayerHero*>& allyHeroes,
                                const std::vector<const PlayerHero*>& enemyHeroes) {
  HelperExtension::SetText(playerName1, allyPlayerName);
  HelperExtension::SetText(playerName2, enemyPlayerName);
  HelperExtension::SetText(playerScore1, "0");
  HelperExtension::SetText(playerScore2, "0");
  _allyHeroes.clear();
  _enemyHeroes.clear();
  // Nulls are dropped so that Fill and KnockOut can dereference each entry and item i belongs to
  // hero i.
  for (const PlayerHero* h : allyHeroes) if (h != nullptr) _allyHeroes.push_back(h);
  for (const PlayerHero* h : enemyHeroes) if (h != nullptr) _enemyHeroes.push_back(h);
  Fill(_allyHeroes, *mAllyPool, mAllyItems);
  Fill(_enemyHeroes, *mEnemyPool, mEnemyItems);
}

void IngameAsyncPVPWindow::Fill(const std::vector<const PlayerHero*>& heroes, MicroPool<IngameTowerHeroItem>& pool,
                                std::vector<IngameTowerHeroItem*>& items) {
  bool livingBefore = false;
  for (size_t i = 0; i < heroes.size(); ++i) {
    IngameTowerHeroItem* item = pool.Retain();
    if (item == nullptr) break;
    const PlayerHero& hero = *heroes[i];
    if (item->character != nullptr) {
      if (ArvWindowResourceHelper* res = ArvWindowResourceHelper::Instance()) {
        res->LoadSprite(*item->character, HeroSmallIcon(hero.HeroId(), hero.SkinId()));
      }
    }
    const bool alive = hero.HealthCoeff() > 0.0f;
    item->SetSelected(i == 0 && alive);
    // Only dead heroes ahead of the first living one are disabled. With health 0, 0.5 and 0 the
    // first item is disabled and the third is not.
    item->SetDisabled(!alive && !livingBefore);
    livingBefore = livingBefore || alive;
    items.push_back(item);
  }
  if (!items.empty() && items.front()->canvasGroup->parent() != nullptr) items.front()->canvasGroup->parent()->RebuildLayout();
}

// Strikes off the queue from the front up to the first hero with the given id, then selects the
// next. For ids 5, 7 and 9 with 7 knocked out, items 0 and 1 are disabled, item 2 is selected and
// the result is 2. This is a queue position, not a tally of calls, so repeating an id gives the
// same score.
int32_t IngameAsyncPVPWindow::KnockOut(const std::vector<const PlayerHero*>& heroes,
                                       std::vector<IngameTowerHeroItem*>& items, int16_t unitDescriptionId) {
  int32_t passed = 0;
  for (size_t i = 0; i < items.size() && i < heroes.size(); ++i) {
    items[i]->SetSelected(false);
    items[i]->SetDisabled(true);
    ++passed;
    if (heroes[i]->HeroId() == unitDescriptionId) {
      if (i + 1 < items.size()) items[i + 1]->SetSelected(true);
      return passed;
    }
  }
  return passed;
}

void IngameAsyncPVPWindow::UpdateAlly(Shared::Battle::IUnit* unit) {
  if (unit != nullptr) UpdateAlly(unit->DescriptionId());
}

void IngameAsyncPVPWindow::UpdateEnemy(Shared::Battle::IUnit* unit) {
  if (unit != nullptr) UpdateEnemy(unit->DescriptionId());
}

// A fallen ally counts for the opponent, so the result goes to the enemy's score label;
// UpdateEnemy mirrors this.
void IngameAsyncPVPWindow::UpdateAlly(int16_t unitDescriptionId) {
  HelperExtension::SetText(playerScore2, std::to_string(KnockOut(_allyHeroes, mAllyItems, unitDescriptionId)));
}

void IngameAsyncPVPWindow::UpdateEnemy(int16_t unitDescriptionId) {
  HelperExtension::SetText(playerScore1, std::to_string(KnockOut(_enemyHeroes, mEnemyItems, unitDescriptionId)));
}

// Items go back to their pools before the lists are cleared, since the lists record which items
// are in use.
void IngameAsyncPVPWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  for (IngameTowerHeroItem* item : mAllyItems) mAllyPool->Release(item);
  for (IngameTowerHeroItem* item : mEnemyItems) mEnemyPool->Release(item);
  mAllyItems.clear();
  mEnemyItems.clear();
  _allyHeroes.clear();
  _enemyHeroes.clear();
}

}  // namespace Client::Battle::View
