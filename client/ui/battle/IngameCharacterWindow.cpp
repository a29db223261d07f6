/*
 * Fills a row with pooled portraits, one per hero, and keeps their health, selection, death and
 * cooldown marks current. The marks are themselves the state: an item counts as selected, dead or
 * cooling down while that element's canvas group has an alpha above zero. Init fills _spawnedItems
 * and _units in step, so one index serves both and is also what the select action receives. Taps
 * and the gamepad cycle end in OnSelect(item), which only asks for a switch; the selected mark
 * moves when UpdateSelectedHero is called.
 */
#include "client/ui/battle/IngameCharacterWindow.h"

#include <cmath>

#include "battle/common/descriptions/PlayerData.h"
#include "client/ui/framework/ArvWindowResourceHelper.h"
#include "client/ui/framework/WindowLayouts.h"

namespace Client::Battle::View {

using UI::UIElement;
using UI::WindowLayouts;

// --- IngameCharacterItem ---

IngameCharacterItem::IngameCharacterItem(UIElement& element) : mElement(&element) {
  canvasGroup = &element;
  element.AddCanvasGroup();
  character = element.Find("character");
  selected = element.Find("selected");
  disabled = element.Find("disabled");
  cooldown = element.Find("cooldown");
  cooldownLabel = element.Find("cooldown/label");
  progressBar = std::make_unique<UI::ArvProgressBarWidget>(element.Find("health/fill"));
  element.raycastTarget = true;
  mClick = std::make_unique<UI::UIClickProxy>(element);
  // _window is null while the item lies in the pool, so a tap arriving then does nothing.
  mClick->onClick = [this] {
    if (_window != nullptr) _window->OnSelect(this);
  };
}

// CoolDown registers this object with the updater by raw pointer, so it has to come off before it
// is destroyed.
IngameCharacterItem::~IngameCharacterItem() { UI::UIUpdater::Remove(this); }

void IngameCharacterItem::Mark(UIElement* mark, bool show) {
  if (mark != nullptr) SetGroupVisible(*mark, show);
}

bool IngameCharacterItem::Shown(const UIElement* mark) {
  return mark != nullptr && mark->hasCanvasGroup && mark->canvasGroup.alpha > 0.0f;
}

// Fractions are cut off: 9.98 shows 9, and the last second shows 0. Digits come out lowest first,
// so 10 yields '0', '1' and is copied back in reverse; the do-while lets 0 still write one digit.
void IngameCharacterItem::WriteSeconds() {
  if (cooldownLabel == nullptr) return;
  const int32_t whole = _currentTimer > 0.0f ? static_cast<int32_t>(_currentTimer) : 0;
  char buf[12];
  int n = 0;
  int32_t v = whole;
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (k > 0) buf[n++] = digits[--k];
  cooldownLabel->text.assign(buf, static_cast<size_t>(n));
}

void IngameCharacterItem::CoolDown(float seconds) {
  // NaN and infinity clear the cooldown too. UpdateSelectedHero and UpdateDeadHero pass 0.0f to
  // end a running one.
  if (!std::isfinite(seconds) || seconds <= 0.0f) {
    // No time left: the cooldown is cleared at once.
    _currentTimer = 0.0f;
    mUpdating = false;
    UI::UIUpdater::Remove(this);
    Mark(cooldown, false);
    return;
  }
  mUpdating = true;
  UI::UIUpdater::Add(this);
  _currentTimer = seconds;
  WriteSeconds();
  Mark(cooldown, true);
}

void IngameCharacterItem::UIUpdate() {
  if (!mUpdating) return;
  // Real time: the switch cooldown runs on while the battle is frozen.
  _currentTimer -= UI::UITime::unscaledDeltaTime();
  WriteSeconds();
  if (_currentTimer <= 0.0f) {
    Mark(cooldown, false);
    mUpdating = false;
    UI::UIUpdater::Remove(this);
  }
}

void IngameCharacterItem::OnRetain() {
  mElement->ignoreLayout = false;
  mUpdating = false;
  UI::UIUpdater::Remove(this);
  mElement->activeSelf = true;
  SetGroupVisible(*mElement, true);
  Mark(selected, false);
  Mark(disabled, false);
  Mark(cooldown, false);
}

void IngameCharacterItem::OnRelease() {
  if (character != nullptr) UI::WindowResourceHelperExtensions::CancelLoading(*character);
  mElement->ignoreLayout = true;
  mUpdating = false;
  UI::UIUpdater::Remove(this);
  _window = nullptr;
  index = 0;
  _currentTimer = 0.0f;
  SetGroupVisible(*mElement, false);
  mElement->activeSelf = false;
  Mark(selected, false);
  Mark(disabled, false);
  Mark(cooldown, false);
}

// --- IngameCharacterWindow ---

IngameCharacterWindow::IconLookup& IngameCharacterWindow::Icons() {
  static IconLookup lookup;
  return lookup;
}

IngameCharacterWindow::IngameCharacterWindow() : ArvBaseWindow("IngameCharacterWindow") {
  WindowLayouts::LoadBuiltin();
  // If the layout or its row element is missing, mPool stays empty, and Init then stores the
  // action but spawns nothing.
  if (!WindowLayouts::Build("IngameCharacterWindow", *this)) return;
  UIElement& r = root();
  wrapper = WindowLayouts::Bind(r, "wrapper");
  parent = WindowLayouts::Bind(r, "wrapper/row");
  hightlight = wrapper;
  if (wrapper != nullptr) wrapper->AddCanvasGroup();
  if (parent == nullptr) return;
  UIElement* rowParent = parent;
  mPool = std::make_unique<UI::MicroPool<IngameCharacterItem>>([rowParent]() -> std::unique_ptr<IngameCharacterItem> {
    UIElement& e = rowParent->AddChild("hero");
    if (!WindowLayouts::Build("IngameCharacterItem", e)) return nullptr;
    return std::make_unique<IngameCharacterItem>(e);
  });
}

IngameCharacterWindow::~IngameCharacterWindow() = default;

void IngameCharacterWindow::Init(const std::vector<const Shared::Battle::Common::PlayerHero*>& data,
                                 std::function<void(int32_t)> selectAction, int32_t missionType) {
  _selectHeroAction = std::move(selectAction);
  if (!mPool) return;
  for (const Shared::Battle::Common::PlayerHero* hero : data) {
    if (hero == nullptr) continue;
    IngameCharacterItem* item = mPool->Retain();
    if (item == nullptr) break;
    // The index counts portraits, not positions in data: for {A, null, B}, A gets 0 and B gets 1.
    item->index = static_cast<int32_t>(_spawnedItems.size());
    item->SetWindow(this);
    if (item->progressBar && item->progressBar->target != nullptr) item->progressBar->SetProgressValue(1.0f);
    // The pool may hand items back in another order than they stand in the row; moving each one
    // last restores the order of data.
    item->canvasGroup->SetAsLastSibling();
    if (Icons() && item->character != nullptr) {
      const std::string icon = Icons()(*hero, missionType);
      if (!icon.empty()) UI::WindowResourceHelperExtensions::LoadSprite(*item->character, icon);
    }
    _spawnedItems.push_back(item);
    _units.push_back(UsesSkinIds(missionType) ? hero->SkinId() : hero->HeroId());
  }
  // The portraits side by side, the row as wide as they are (where the
  // layout puts it): its width first, then its layout, so that the first
  // battle's row lies as a later one's does.
  float width = 0.0f;
  // Spacing goes between portraits only, as width is still 0 at the first. Three of width 100 with
  // spacing 10 give 100, 210, 320.
  for (const IngameCharacterItem* item : _spawnedItems) {
    if (width > 0.0f) width += parent->layoutGroup.spacing;
    width += item->canvasGroup->sizeDelta.x;
  }
  if (wrapper != nullptr && width > 0.0f) wrapper->sizeDelta.x = width;
  parent->RebuildLayout();
}

bool IngameCharacterWindow::OnSelect(IngameCharacterItem* item) {
  // Comes before the checks, so even a refused tap ends the tutorial highlight and runs its
  // callback.
  HightlightOffElement();
  if (item == nullptr || item->IsSelected() || item->IsDead() || item->IsCoolingDown()) return false;
  if (_selectHeroAction) _selectHeroAction(item->index);
  return true;
}

void IngameCharacterWindow::OnSelect(bool next) {
  if (wrapper != nullptr && wrapper->hasCanvasGroup && wrapper->canvasGroup.alpha <= 0.0f) return;
  const int32_t count = static_cast<int32_t>(_spawnedItems.size());
  if (count < 2) return;
  int32_t at = _selectedHeroIndex;
  // Tries each other portrait once and stops at the first that OnSelect accepts. With 3 portraits,
  // index 0 and next false, it tries (0 - 1 + 3) % 3 = 2, then 1; adding count keeps the remainder
  // from going negative.
  for (int32_t tries = 0; tries < count - 1; ++tries) {
    at = next ? (at + 1) % count : (at - 1 + count) % count;
    if (OnSelect(_spawnedItems[size_t(at)])) return;
  }
}

void IngameCharacterWindow::UpdateSelectedHero(int16_t descId) {
  IngameCharacterItem* match = nullptr;
  for (size_t i = 0; i < _spawnedItems.size(); ++i) {
    IngameCharacterItem* item = _spawnedItems[i];
    // The selected marks still show the hero being left, as the last loop has not rewritten them
    // yet. If that hero is also the match, the CoolDown(0.0f) below clears what this line started.
    // An id not in _units leaves no portrait marked and _selectedHeroIndex unchanged.
    if (item->IsSelected() && !item->IsDead()) item->CoolDown(cooldownTime);
    if (_units[i] == descId && match == nullptr) {
      _selectedHeroIndex = static_cast<int32_t>(i);
      item->CoolDown(0.0f);
      match = item;
    }
  }
  for (IngameCharacterItem* item : _spawnedItems) IngameCharacterItem::Mark(item->selected, item == match);
}

IngameCharacterItem* IngameCharacterWindow::FindItem(int16_t descId) const {
  for (size_t i = 0; i < _units.size(); ++i) {
    if (_units[i] == descId) return _spawnedItems[i];
  }
  return nullptr;
}

void IngameCharacterWindow::UpdateHealth(int16_t descId, float percent) {
  IngameCharacterItem* item = FindItem(descId);
  if (item != nullptr && item->progressBar && item->progressBar->target != nullptr) {
    item->progressBar->SetProgressValue(percent);
  }
}

void IngameCharacterWindow::UpdateDeadHero(int16_t descId) {
  IngameCharacterItem* item = FindItem(descId);
  if (item == nullptr) return;
  // The selected mark is left alone here; the next UpdateSelectedHero sees the hero as dead and
  // starts no cooldown for it.
  IngameCharacterItem::Mark(item->disabled, true);
  if (item->progressBar && item->progressBar->target != nullptr) item->progressBar->SetProgressValue(0.0f);
  if (item->IsCoolingDown()) item->CoolDown(0.0f);
}

void IngameCharacterWindow::ShowElement() {
  if (wrapper != nullptr) SetGroupVisible(*wrapper, true);
}

void IngameCharacterWindow::HideElement() {
  if (wrapper != nullptr) SetGroupVisible(*wrapper, false);
}

void IngameCharacterWindow::HightlightElement(std::function<void()> onStop) {
  if (hightlight != nullptr) TutorialFinger::Show(*hightlight);
  _onStopHighLight = std::move(onStop);
}

void IngameCharacterWindow::HightlightOffElement() {
  if (!_onStopHighLight) return;
  TutorialFinger::Hide();
  // The callback is moved out and the member cleared before the call, so a callback that sets a
  // new highlight or gets back here neither loses the new one nor runs twice.
  std::function<void()> stop = std::move(_onStopHighLight);
  _onStopHighLight = nullptr;
  stop();
}

void IngameCharacterWindow::OnRelease() {
  ArvBaseWindow::OnRelease();
  // mPool needs no null check: Init adds items only when the pool exists.
  for (IngameCharacterItem* item : _spawnedItems) mPool->Release(item);
  _spawnedItems.clear();
  _units.clear();
  _selectHeroAction = nullptr;
  _onStopHighLight = nullptr;
  _selectedHeroIndex = 0;
}

}  // namespace Client::Battle::View
