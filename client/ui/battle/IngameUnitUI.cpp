/*
 * Draws the health widgets that follow the units of a battle and the damage numbers that rise over
 * them. Create() picks a template from the unit's class and role, takes a widget from that
 * template's pool, and the widget is then driven through SetHpProgress(), UpdateHealthHit() and
 * PlaceAt() until it is released. Damage numbers come from a fixed ring built in the constructor;
 * once started, each one animates itself through the UI updater and ends by itself. World
 * positions become canvas positions through the one shared BattleCamera() and ToWrapper(), so
 * without a camera unit widgets are not moved and numbers end at their first update.
 */
#include "client/ui/battle/IngameUnitUI.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/common/units/IUnit.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/framework/UIScreen.h"
#include "client/ui/framework/ValueWidgets.h"
#include "client/ui/framework/WindowLayouts.h"
#include "platform/scene/SceneCamera.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using Platform::Engine::Vector3;
using UI::UIElement;
using UI::Vec2;
using UI::WindowLayouts;

namespace {

bool Matches(const Shared::Battle::IUnit& unit, Common::UnitClassType type) {
  return unit.ClassType().Matches(type, false);
}

// A maximum of 0 or less gives an empty bar instead of a division by zero.
float Share(float part, float whole) { return whole > 0.0f ? part / whole : 0.0f; }

void Bar(UIElement* image, float value) {
  if (image != nullptr) UI::ArvProgressBarWidget::SetProgress(*image, std::clamp(value, 0.0f, 1.0f));
}

// An element without a canvas group cannot be faded out, so it counts as shown; a null one does
// not.
bool GroupShown(const UIElement* group) {
  return group != nullptr && (!group->hasCanvasGroup || group->canvasGroup.alpha > 0.0f);
}

// The name serves both as the layout to build and as the name of the child element that holds it.
const char* LayoutOf(IngameUnitUI::Template t) {
  switch (t) {
    case IngameUnitUI::Template::Hero: return "HeroWidget";
    case IngameUnitUI::Template::Ally: return "AllyWidget";
    case IngameUnitUI::Template::AllySummon: return "AllySummonWidget";
    case IngameUnitUI::Template::Enemy: return "EnemyWidget";
    case IngameUnitUI::Template::Boss: return "BossWidget";
    case IngameUnitUI::Template::Unit: break;
  }
  return "UnitWidget";
}

// Writes a whole number without leaving the string's buffer.
void AppendInt(std::string& out, int32_t v) {
  char digits[12];
  // Digits come out lowest first and are copied backwards: 120 is stored as 0, 2, 1 and written as
  // "120". The do loop lets 0 print one digit. The value must not be negative; the callers pass 0
  // or more.
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (k > 0) out.push_back(digits[--k]);
}

}  // namespace

// --- ArvHealthBar ---

void ArvHealthBar::Reset() { health = hit = maxHealth = shield = maxShield = 0; }

// The hit image reaches past the health image by the trail of health just lost. With health 60,
// hit 25 and a maximum of 100 it is filled to 0.85 and the health image to 0.6.
void ArvHealthBar::UpdateData() {
  const float max = static_cast<float>(maxHealth);
  if (hitImage != nullptr) {
    // The trail may not reach past the bar's end: health 90 and hit 25 of 100 cut the trail to 10,
    // and the cut value is kept in the field. 64-bit sums keep the difference from overflowing,
    // and health over the maximum leaves no trail.
    const int64_t room = int64_t(maxHealth) - int64_t(health);
    hit = static_cast<int32_t>(std::clamp<int64_t>(hit, 0, std::max<int64_t>(room, 0)));
    Bar(hitImage, Share(static_cast<float>(int64_t(health) + hit), max));
  }
  Bar(healthImage, Share(static_cast<float>(health), max));
  // The shield group is dereferenced below, so _hasShield has to mean that it exists.
  if (!_hasShield) return;
  const bool show = shield >= 1;
  if (show) Bar(shieldBarImage, Share(static_cast<float>(shield), static_cast<float>(maxShield)));
  // The group is touched only when the shield appears or runs out. An empty shield keeps its last
  // fill, since the group is hidden anyway.
  if (show != mShieldShown) {
    mShieldShown = show;
    SetGroupVisible(*shieldBarCanvasGroup, show);
  }
}

// --- IngameUnitUIWidget ---

IngameUnitUIWidget::IngameUnitUIWidget(UIElement& element) : mElement(&element) {
  canvasGroup = &element;
  element.AddCanvasGroup();
  // Anchored to the corner, so that anchoredPosition takes the coordinates ToWrapper() returns.
  element.anchorMin = element.anchorMax = Vec2{0.0f, 0.0f};
  reloadCanvasGroup = element.Find("reload");
  reloadProgress = element.Find("reload/progress");
  lowAmmo = element.Find("lowAmmo");
  arvHealthBar.hitImage = element.Find("bar/hit");
  arvHealthBar.healthImage = element.Find("bar/health");
  arvHealthBar.shieldBarCanvasGroup = element.Find("shield");
  arvHealthBar.shieldBarImage = element.Find("shield/fill");
  arvHealthBar.Awake();
  nameLabel = element.Find("name");
}

void IngameUnitUIWidget::SetName(std::string_view name) {
  if (nameLabel != nullptr) nameLabel->text.assign(name);
}

IngameUnitUIWidget::~IngameUnitUIWidget() = default;

bool IngameUnitUIWidget::IsVisible() const { return mVisible; }

// The early return relies on mVisible matching the canvas group, so code that sets one directly
// must set the other too.
void IngameUnitUIWidget::SetVisible(bool visible) {
  if (visible == mVisible) return;
  mVisible = visible;
  SetGroupVisible(*canvasGroup, visible);
}

// A pooled widget still carries its last unit's state, so everything is reset here. It starts
// hidden and is first shown by UpdatePosition() once it has a place on the screen.
void IngameUnitUIWidget::OnRetain() {
  mElement->activeSelf = true;
  SetVisible(false);
  // Until SetHpProgress() reports a loss, a widget that is not a hero's counts as full, and
  // UpdatePosition() leaves it hidden.
  _isFullHealth = true;
  _hitHealthSpeed = 0.0f;
  _hitWaitingTime = 0.0f;
  mHitFraction = 0.0f;
  // A count that does not occur in play, so that the first SetAmmo() is not taken for a repeat.
  _lastAmmo = INT32_MIN;
  arvHealthBar.Reset();
  arvHealthBar.UpdateData();
  if (reloadCanvasGroup != nullptr) SetGroupVisible(*reloadCanvasGroup, false);
  if (reloadProgress != nullptr && reloadProgress->circle) reloadProgress->circle->SetFillAmount(0.0f);
  if (lowAmmo != nullptr) SetGroupVisible(*lowAmmo, false);
}

// With pool and wrapperRect cleared, a second Release() does nothing and UpdatePosition() returns
// early, until Create() sets both again.
void IngameUnitUIWidget::OnRelease() {
  SetVisible(false);
  mElement->activeSelf = false;
  pool = nullptr;
  wrapperRect = nullptr;
}

void IngameUnitUIWidget::Release() {
  if (pool != nullptr) pool->Release(this);
}

void IngameUnitUIWidget::Init(const Shared::Battle::IUnit& unit, UnitRole unitRole) {
  // The hero flag decides on the hit trail, on showing at full health and, together with the
  // Player role, on the reload circle and the ammo sign.
  _isHero = Matches(unit, Common::UnitClassType::Hero);
  _unitRole = unitRole;
}

void IngameUnitUIWidget::SetReload(float progress) {
  if (!_isHero || _unitRole != UnitRole::Player || reloadProgress == nullptr || !reloadProgress->circle) return;
  // NaN or infinity would spoil the comparison below and the fill, so it counts as no reload.
  if (!std::isfinite(progress)) progress = 0.0f;
  // The limit is the smallest positive float, so only an exactly equal value is skipped.
  if (std::fabs(progress - reloadProgress->circle->FillAmount()) < FLT_TRUE_MIN) return;
  reloadProgress->circle->SetFillAmount(progress);
  if (reloadCanvasGroup == nullptr) return;
  const bool shown = GroupShown(reloadCanvasGroup);
  if (shown && !(progress > 0.0f)) {
    SetGroupVisible(*reloadCanvasGroup, false);
  } else if (!shown && progress > 0.0f) {
    SetGroupVisible(*reloadCanvasGroup, true);
    // Heard only when the circle goes from hidden to shown, so once per reload and not at each
    // step of progress. The place handed over is the widget's centre.
    if (reloadSound) {
      const UI::Rect r = mElement->WorldRect();
      reloadSound(Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    }
  }
}

void IngameUnitUIWidget::SetAmmo(int32_t current, int32_t total) {
  if (!_isHero || _unitRole != UnitRole::Player || current == _lastAmmo) return;
  if (lowAmmo != nullptr) {
    // Shown below 30 percent: 8 of 30 shows the sign, 10 of 30 hides it. The division is done in
    // floats, so a total of 0 does not trap; with a count of 0 or more it gives NaN or infinity,
    // and neither is below the limit.
    SetGroupVisible(*lowAmmo, static_cast<float>(current) / static_cast<float>(total) < 0.3f);
  }
  _lastAmmo = current;
}

// For a hero, lost health stays visible as a trail that UpdateHealthHit() drains later; for other
// units the bar drops at once.
void IngameUnitUIWidget::SetHpProgress(int32_t currentHp, int32_t maxHp, int32_t shield, int32_t maxShield) {
  ArvHealthBar& bar = arvHealthBar;
  int32_t trail = 0;
  if (_isHero) {
    // The new trail is the health lost now plus what is left of the old trail. From health 80 with
    // trail 10 down to 60 it becomes 30; healing from 60 to 80 gives -10, so 0. The first call
    // after a reset starts from health 0 and so leaves no trail.
    const int64_t b = std::max<int64_t>(0, int64_t(bar.health) - currentHp + bar.hit);
    const float length = static_cast<float>(b);
    const float c = static_cast<float>(bar.maxHealth) * 0.5f;
    // The normal pace is half the maximum health per second. A trail too short to last
    // HIT_MIN_ANIMATION_TIME at that pace is slowed to take exactly that time.
    _hitHealthSpeed = c > 0.0f && length / c < HIT_MIN_ANIMATION_TIME ? length / HIT_MIN_ANIMATION_TIME : c;
    if (b == 0) {
      _hitWaitingTime = 0.0f;
    } else if (bar.hit < 1) {
      _hitWaitingTime = HIT_WAITING_TIME;
    } else {
      // While a trail stands, a further call lifts the wait to at least the sequence time and
      // never shortens it. This holds for a call with unchanged health too.
      _hitWaitingTime = std::max(_hitWaitingTime, HIT_SEQUENCE_WAITING_TIME);
    }
    trail = static_cast<int32_t>(std::min<int64_t>(b, INT32_MAX));
    mHitFraction = 0.0f;
  }
  // The fields change only now, because the trail and its speed are worked out from the previous
  // values.
  bar.health = currentHp;
  bar.hit = trail;
  bar.maxHealth = maxHp;
  bar.shield = shield;
  bar.maxShield = maxShield;
  _isFullHealth = currentHp == maxHp;
  bar.UpdateData();
}

void IngameUnitUIWidget::UpdateHealthHit(float deltaTime) {
  ArvHealthBar& bar = arvHealthBar;
  // The negated test also turns away a NaN frame time.
  if (bar.hit < 1 || !(deltaTime > 0.0f)) return;
  if (_hitWaitingTime > 0.0f) {
    _hitWaitingTime -= deltaTime;
    // The frame that uses up the wait does not drain yet; draining starts with the next one.
    return;
  }
  // The fraction of a hit point carries to the next frame, so that a small
  // bar drains at any frame rate.
  mHitFraction += _hitHealthSpeed * deltaTime;
  const float whole = std::floor(mHitFraction);
  // With 0.7 carried over and 1.0 added, the trail loses 1 and 0.7 stays for the next frame.
  mHitFraction -= whole;
  bar.hit -= static_cast<int32_t>(std::min(whole, static_cast<float>(bar.hit)));
  // The last point is dropped at once, which ends the trail and clears its speed.
  if (bar.hit <= 1) {
    bar.hit = 0;
    _hitHealthSpeed = 0.0f;
    mHitFraction = 0.0f;
  }
  bar.UpdateData();
}

void IngameUnitUIWidget::UpdatePosition(Vector3 uiAnchor, const Platform::Scene::SceneCamera* mainCamera) {
  if (!updatePosition || mainCamera == nullptr || wrapperRect == nullptr) return;
  if (!_isHero && _isFullHealth) return;
  const Vector3 vp = mainCamera->WorldToViewportPoint(uiAnchor);
  const bool visible = vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f;
  SetVisible(visible);
  if (!visible) return;
  Vec2 at = IngameUnitUI::ToWrapper(*wrapperRect, vp);
  // A unit at the screen's edge keeps its name and bar on the screen.
  const float edge = 0.5f * mElement->sizeDelta.x + NAME_MARGIN;
  const float across = wrapperRect->WorldRect().w;
  // Clamping needs a lower limit no greater than the upper, so a wrapper narrower than two edges
  // is left alone. With an edge of 70 and a width of 1000, x stays within 70 to 930.
  if (across > 2.0f * edge) at.x = std::clamp(at.x, edge, across - edge);
  // Units standing together would draw their names over each other: this
  // one goes a row above any shown widget it would cover (the others keep
  // their places, so the order of placing settles it frame after frame).
  const float width = mElement->sizeDelta.x;
  const auto& siblings = wrapperRect->children();
  // A move up can land on another widget, so the siblings are gone through again until nothing
  // moves. With a row of 20, y 300 near a widget at 290 goes to 270, and one at 275 then pushes it
  // to 255. Limiting the passes to the number of siblings makes the search end in any case.
  for (size_t pass = 0; pass < siblings.size(); ++pass) {
    bool moved = false;
    for (const auto& child : siblings) {
      const UIElement* other = child.get();
      // Released widgets stay in the wrapper as inactive children and must not hold a place.
      if (other == mElement || !other->activeSelf || !GroupShown(other)) continue;
      // Placed the same way (the boss bar stands apart, on its own anchor).
      if (other->anchorMin.x != mElement->anchorMin.x || other->anchorMin.y != mElement->anchorMin.y) continue;
      // Two widgets clash when their centres are nearer than half their widths together: 100 and
      // 60 wide, nearer than 80.
      const float apart = 0.5f * (width + other->sizeDelta.x);
      if (std::fabs(other->anchoredPosition.x - at.x) >= apart) continue;
      if (std::fabs(other->anchoredPosition.y - at.y) >= STACK_ROW) continue;
      // The canvas runs downwards, so subtracting moves up. A distance of exactly one row counts
      // as clear.
      at.y = other->anchoredPosition.y - STACK_ROW;
      moved = true;
    }
    if (!moved) break;
  }
  mElement->anchoredPosition = at;
}

void IngameUnitUIWidget::PlaceAt(Vector3 worldPosition) { UpdatePosition(worldPosition, IngameUnitUI::BattleCamera()); }

// --- IngameBossUIWidget ---

IngameBossUIWidget::IngameBossUIWidget(UIElement& element) : IngameUnitUIWidget(element) {
  // The bar hangs from the middle of the edge, so PlaceAt() only has to supply a sideways offset.
  // The different anchor also keeps unit widgets from stacking around it.
  element.anchorMin = element.anchorMax = Vec2{0.5f, 0.0f};
  progressBarImage = element.Find("bar/fill");
  progressBarBackQuad = element.Find("bar");
  counterPrefixLabel = element.Find("prefix");
  counterLabel = element.Find("counter");
  // The first pair is for the last bar. Each further pair's back colour is the bar colour of the
  // pair before it, so a bar that empties uncovers the colour of the next one.
  colors = {{UI::Color{192, 57, 43, 255}, UI::Color{60, 20, 20, 255}},
            {UI::Color{230, 126, 34, 255}, UI::Color{192, 57, 43, 255}},
            {UI::Color{241, 196, 15, 255}, UI::Color{230, 126, 34, 255}}};
}

void IngameBossUIWidget::OnRetain() {
  IngameUnitUIWidget::OnRetain();
  // Shown at once and at full health, unlike a unit's widget: the boss's PlaceAt() never changes
  // visibility, so nothing later would show it.
  mVisible = true;
  SetGroupVisible(*canvasGroup, true);
}

void IngameBossUIWidget::OnRelease() {
  pool = nullptr;
  wrapperRect = nullptr;
  mVisible = false;
  SetGroupVisible(*canvasGroup, false);
  mElement->activeSelf = false;
}

// Top centre of the safe area, whatever the unit does: the bar stays clear
// of a screen's notches as the timer above it does.
void IngameBossUIWidget::PlaceAt(Platform::Engine::Vector3) {
  if (wrapperRect == nullptr) return;
  const float w = static_cast<float>(UI::UIScreen::width());
  const Platform::Render::Rect safe = UI::UIScreen::safeArea();
  // On a screen 2000 wide with a safe area from 100 to 2000, the centre is 0.525, which moves the
  // bar by 0.025 of the wrapper's width. With no size known it stays in the middle.
  const float centre = w > 0.0f && safe.w > 0.0f ? (safe.x + safe.w * 0.5f) / w : 0.5f;
  mElement->anchoredPosition.x = (centre - 0.5f) * wrapperRect->WorldRect().w;
}

void IngameBossUIWidget::Init(const Shared::Battle::IUnit& unit, UnitRole unitRole) {
  IngameUnitUIWidget::Init(unit, unitRole);
  _totalBarCount = HEALTH_BAR_COUNT;
  mFill = 1.0f;
  Bar(progressBarImage, 1.0f);
  // No bar has this index, so the first SetHpProgress() sets the colours and the counter.
  _previousIndex = -1;
  if (animationMachine != nullptr && animationMachine->HasState(UI::AnimationMachineStateTag::OnEnabled)) {
    animationMachine->PlayByTag(UI::AnimationMachineStateTag::OnEnabled);
  }
}

// Health is shown as several bars emptied one after the other. With 4 bars, 550 of 1000 gives 2.2:
// index 2, a fill of 0.2 and a counter of 3. The shield values are not used.
void IngameBossUIWidget::SetHpProgress(int32_t currentHp, int32_t maxHp, int32_t, int32_t) {
  int32_t index = _totalBarCount - 1;
  float fill = 1.0f;
  if (currentHp != maxHp) {
    // A maximum of 0 or less has no bars left to show.
    const float a = maxHp > 0 ? static_cast<float>(int64_t(currentHp) * _totalBarCount) / static_cast<float>(maxHp) : 0.0f;
    const float whole = std::floor(a);
    index = static_cast<int32_t>(std::clamp(whole, 0.0f, static_cast<float>(_totalBarCount - 1)));
    // At an exact border, such as 500 of 1000 with 4 bars, the fill would be 0; it is raised to
    // progressBarMinValue so that the current bar does not look gone.
    fill = std::clamp(a - static_cast<float>(index), progressBarMinValue, 1.0f);
  }
  mFill = fill;
  Bar(progressBarImage, fill);
  if (index == _previousIndex) return;
  _previousIndex = index;
  if (colors.size() >= 2) {
    // Index 0 keeps the first pair to itself and the others take turns: with three pairs, indices
    // 1, 2, 3, 4 use pairs 1, 2, 1, 2. A single pair would make the divisor 0, hence the size
    // check.
    const size_t pair = index == 0 ? 0 : 1 + size_t(index - 1) % (colors.size() - 1);
    const ColorPair& c = colors[pair];
    if (progressBarImage != nullptr) progressBarImage->color = c.progressBarColor;
    if (counterLabel != nullptr) counterLabel->textColor = c.progressBarColor;
    if (counterPrefixLabel != nullptr) counterPrefixLabel->textColor = c.progressBarColor;
    if (progressBarBackQuad != nullptr) progressBarBackQuad->color = c.backColor;
  }
  if (counterLabel != nullptr) {
    counterLabel->text.clear();
    AppendInt(counterLabel->text, index + 1);
  }
  // Played only when no state is current, so it does not replace one such as that started in
  // Init().
  if (animationMachine != nullptr && animationMachine->CurrentState() == nullptr && animationMachine->HasState(2)) {
    animationMachine->PlayByTag(2);
  }
}

// --- IngameDamageWidget ---

IngameDamageWidget::IngameDamageWidget(UIElement& label) : text(&label) {}

// The updater was given this pointer, so a number destroyed while running has to be taken out.
IngameDamageWidget::~IngameDamageWidget() { UI::UIUpdater::Remove(this); }

void IngameDamageWidget::OnRetain() {
  text->activeSelf = true;
  text->enabledGraphic = true;
}

void IngameDamageWidget::OnRelease() {
  text->enabledGraphic = false;
  text->activeSelf = false;
}

void IngameDamageWidget::Initialize(const std::string& builder, Vector3 startPosition, UIElement* wrapperRect,
                                    bool isCritical, bool isSelf, float scaleMultiplier, std::minstd_rand& random) {
  mRunning = true;
  UI::UIUpdater::Add(this);
  // Points into the owning window's settings and does not copy them, so they must outlive the
  // number.
  currentConfig = isCritical ? critConfig : baseConfig;
  _startPosition = startPosition;
  _wrapperRect = wrapperRect;
  _mainCamera = IngameUnitUI::BattleCamera();
  _startTime = UI::UITime::time();
  const IngameDamageConfig& c = *currentConfig;
  auto uniform = [&random](float lo, float hi) {
    // Maps the generator's whole range onto 0 to 1, both ends included.
    const float k = static_cast<float>(random() - std::minstd_rand::min()) /
                    static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
    return lo + (hi - lo) * k;
  };
  _xSpeed = uniform(c.xDistanceMin, c.xDistanceMax);
  _xOffset = uniform(c.xOffsetMin, c.xOffsetMax);
  text->text.assign(builder);
  // Invisible until the first UIUpdate() sets place, scale and colour; otherwise it could flash
  // where the last number ended.
  text->textColor.a = 0;
  _isSelf = isSelf;
  _scaleMultiplier = scaleMultiplier;
}

// How far the number now stands above its start point, by the same sum UIUpdate() draws.
// START_LIFT is left out because it is the same for each number. SpawnDamageWidget() uses it to
// place a new number over a risen one.
float IngameDamageWidget::Lift() const {
  if (!mRunning || currentConfig == nullptr) return mStack;
  const IngameDamageConfig& c = *currentConfig;
  const float t = UI::UITime::time() - _startTime;
  return mStack + c.yMoveCurve.Evaluate(c.duration > 0.0f ? t / c.duration : 2.0f);
}

void IngameDamageWidget::OnFinish() {
  mRunning = false;
  UI::UIUpdater::Remove(this);
  _mainCamera = nullptr;
  OnRelease();
}

void IngameDamageWidget::UIUpdate() {
  if (!mRunning) return;
  // Without a camera or a wrapper the number cannot be placed, so it ends instead of staying
  // frozen on the screen.
  if (_mainCamera == nullptr || currentConfig == nullptr || _wrapperRect == nullptr) {
    OnFinish();
    return;
  }
  const IngameDamageConfig& c = *currentConfig;
  const float t = UI::UITime::time() - _startTime;
  // A duration of 0 or less counts as past the end, so the number finishes in this update.
  const float u = c.duration > 0.0f ? t / c.duration : 2.0f;
  // The scale curve is read in seconds, while colour and rise are read by the share of the
  // duration that has passed.
  const float scale = c.scaleCurve.Evaluate(t) * _scaleMultiplier;
  text->localScale = Vec2{scale, scale};
  text->textColor = (_isSelf ? c.selfColor : c.color).Evaluate(u);
  _position = Vec2{_xOffset + t * _xSpeed, c.yMoveCurve.Evaluate(u)};
  // The start point is projected anew at each update, so the number keeps its place in the world
  // when the camera moves.
  const Vec2 at = IngameUnitUI::ToWrapper(*_wrapperRect, _mainCamera->WorldToViewportPoint(_startPosition));
  // The offset runs up the screen, the canvas down.
  text->anchoredPosition = Vec2{at.x + mShift + _position.x, at.y - START_LIFT - _position.y - mStack};
  if (u > 1.0f) OnFinish();
}

// --- IngameUnitUI ---

const Platform::Scene::SceneCamera*& IngameUnitUI::BattleCamera() {
  // One pointer shared by all widgets and numbers; the reference returned lets callers set it as
  // well as read it. It is null until set.
  static const Platform::Scene::SceneCamera* camera = nullptr;
  return camera;
}

Vec2 IngameUnitUI::ToWrapper(const UIElement& wrapper, Vector3 viewport) {
  const UI::Rect r = wrapper.WorldRect();
  // The viewport runs upwards and the canvas downwards, so y is turned over: in a wrapper of 1000
  // by 500, (0.25, 0.8) becomes (250, 100).
  return Vec2{viewport.x * r.w, (1.0f - viewport.y) * r.h};
}

IngameUnitUI::IngameUnitUI() : ArvBaseWindow("IngameUnitUI") {
  raycaster = false;
  arvStringBuilder.reserve(16);
  // A name that is not found leaves the setting's default in place.
  auto curve = [](const char* name, Platform::Engine::AnimationCurve& out) {
    if (const auto* c = WindowLayouts::Curve(name)) out = *c;
  };
  auto gradient = [](const char* name, Platform::Engine::Gradient& out) {
    if (const auto* g = WindowLayouts::GradientOf(name)) out = *g;
  };
  // The curves, gradients and layouts below are looked up by name, so they have to be loaded
  // first.
  WindowLayouts::LoadBuiltin();
  curve("DamageScale", mBase.scaleCurve);
  curve("DamageRise", mBase.yMoveCurve);
  gradient("DamageFade", mBase.color);
  gradient("DamageSelfFade", mBase.selfColor);
  // Copied once the base is complete: critical hits keep its rise and self colour and replace only
  // scale, colour and duration.
  mCrit = mBase;
  curve("DamageCritScale", mCrit.scaleCurve);
  gradient("DamageCritFade", mCrit.color);
  mCrit.duration = 1.2f;
  if (!WindowLayouts::Build("IngameUnitUI", *this)) return;
  widgetWrapper = WindowLayouts::Bind(root(), "widgets");
  damageWidetsWrapper = WindowLayouts::Bind(root(), "damages");
  if (damageWidetsWrapper == nullptr) return;
  // All numbers are built up front, so SpawnDamageWidget() finds no null entry in the ring once
  // the wrapper exists.
  for (int32_t i = 0; i < MAX_DAMAGE_WIDGETS; ++i) {
    UIElement& e = damageWidetsWrapper->AddChild("damage" + std::to_string(i));
    WindowLayouts::Build("DamageNumber", e);
    e.anchorMin = e.anchorMax = Vec2{0.0f, 0.0f};
    mDamageOwned.push_back(std::make_unique<IngameDamageWidget>(e));
    IngameDamageWidget* d = mDamageOwned.back().get();
    d->baseConfig = &mBase;
    d->critConfig = &mCrit;
    d->OnRelease();
    _damages[size_t(i)] = d;
  }
}

IngameUnitUI::~IngameUnitUI() = default;

// The order of the tests decides: a hero is never shown as a summon or boss, and a player's summon
// that is also a boss gets the summon's widget.
IngameUnitUI::Template IngameUnitUI::TemplateOf(const Shared::Battle::IUnit& unit, UnitRole unitRole) {
  if (Matches(unit, Common::UnitClassType::Hero)) {
    switch (unitRole) {
      case UnitRole::Player: return Template::Hero;
      case UnitRole::Ally: return Template::Ally;
      case UnitRole::Enemy: return Template::Enemy;
    }
    return Template::Unit;
  }
  if (unitRole == UnitRole::Player && Matches(unit, Common::UnitClassType::Summoned)) return Template::AllySummon;
  if (Matches(unit, Common::UnitClassType::Boss)) return Template::Boss;
  return Template::Unit;
}

IngameUnitUIWidget* IngameUnitUI::Create(const Shared::Battle::IUnit& unit, UnitRole unitRole) {
  if (widgetWrapper == nullptr) return nullptr;
  const Template t = TemplateOf(unit, unitRole);
  auto& pool = _poolHolder[static_cast<int32_t>(t)];
  if (!pool) {
    UIElement* parent = widgetWrapper;
    // The pool keeps this function and calls it long after Create() has returned, so parent and
    // template are captured by value.
    pool = std::make_unique<UI::MicroPool<IngameUnitUIWidget>>([parent, t]() -> std::unique_ptr<IngameUnitUIWidget> {
      UIElement& e = parent->AddChild(LayoutOf(t));
      if (!WindowLayouts::Build(LayoutOf(t), e)) return nullptr;
      if (t == Template::Boss) return std::make_unique<IngameBossUIWidget>(e);
      return std::make_unique<IngameUnitUIWidget>(e);
    });
  }
  IngameUnitUIWidget* w = pool->Retain();
  if (w == nullptr) return nullptr;
  // OnRelease() clears both on a reused widget, so they are set again each time.
  w->wrapperRect = widgetWrapper;
  w->pool = pool.get();
  w->Init(unit, unitRole);
  return w;
}

void IngameUnitUI::ReleaseWidget(IUnitHealthWidget* widget) {
  // The cast gives null for a null pointer or another kind of widget, and both are ignored.
  if (auto* w = dynamic_cast<IngameUnitUIWidget*>(widget)) w->Release();
}

void IngameUnitUI::SpawnDamageWidget(Vector3 pos, int32_t damage, bool isCritical, bool isSelf) {
  if (damageWidetsWrapper == nullptr) return;
  // The ring is used in turn, so when all numbers are busy the one started longest ago is cut off
  // and reused.
  if (_lastIndex > MAX_DAMAGE_WIDGETS - 1) _lastIndex = 0;
  const int32_t amount = std::clamp(damage, 0, 999999);
  float multiplier = 1.0f;
  arvStringBuilder.clear();
  // 9999 is written in full, 12750 as "12K", rounded down and drawn a tenth larger. The cap of
  // 999999 keeps the text to four characters.
  if (amount < 10000) {
    AppendInt(arvStringBuilder, amount);
  } else {
    AppendInt(arvStringBuilder, amount / 1000);
    arvStringBuilder.push_back('K');
    multiplier = 1.1f;
  }
  IngameDamageWidget* d = _damages[size_t(_lastIndex)];
  // The first place (middle, left, right; then the row over them) that no
  // number running close by holds; all held: the oldest one's.
  std::array<bool, STACK_SLOTS> held{};
  int32_t oldestSlot = 0;
  float oldestStart = 0.0f;
  bool any = false;
  const Platform::Scene::SceneCamera* camera = BattleCamera();
  const Vec2 here = camera != nullptr ? ToWrapper(*widgetWrapper, camera->WorldToViewportPoint(pos)) : Vec2{};
  for (const IngameDamageWidget* other : _damages) {
    // The number about to be restarted does not hold a place against itself.
    if (other == d || !other->Running() || camera == nullptr) continue;
    const Vec2 there = ToWrapper(*widgetWrapper, camera->WorldToViewportPoint(other->StartPosition()));
    // Nearness is judged between start points as seen on the screen now, not between the risen
    // numbers.
    if (std::fabs(there.x - here.x) > STACK_DISTANCE || std::fabs(there.y - here.y) > STACK_DISTANCE) continue;
    const int32_t slot = std::clamp(other->Slot(), 0, STACK_SLOTS - 1);
    held[size_t(slot)] = true;
    if (!any || other->StartTime() < oldestStart) {
      oldestStart = other->StartTime();
      oldestSlot = slot;
      any = true;
    }
  }
  // Stays in force only when no place is free. With no neighbours it is 0, which is then free as
  // well.
  int32_t slot = oldestSlot;
  for (int32_t i = 0; i < STACK_SLOTS; ++i) {
    if (!held[size_t(i)]) {
      slot = i;
      break;
    }
  }
  // The place's remainder by 3 gives the column and its quotient the row: place 4 is left, one row
  // up.
  static constexpr float COLUMNS[3] = {0.0f, -1.0f, 1.0f};
  // A number of the upper row also stands a row over the risen ones below
  // it in its column.
  float lift = float(slot / 3) * STACK_ROW;
  for (const IngameDamageWidget* other : _damages) {
    if (slot < 3 || other == d || !other->Running() || camera == nullptr) continue;
    if (other->Slot() % 3 != slot % 3 || other->Slot() >= slot) continue;
    const Vec2 there = ToWrapper(*widgetWrapper, camera->WorldToViewportPoint(other->StartPosition()));
    if (std::fabs(there.x - here.x) > STACK_DISTANCE || std::fabs(there.y - here.y) > STACK_DISTANCE) continue;
    // The other number's height is first converted to this one's start point. One that has risen
    // 30 from a start 10 lower on the screen stands 20 above here, so with a row of 20 the lift
    // becomes 40.
    lift = std::max(lift, other->Lift() + (here.y - there.y) + STACK_ROW);
  }
  const float shift = COLUMNS[slot % 3] * STACK_COLUMN;
  d->OnRetain();
  d->Initialize(arvStringBuilder, pos, widgetWrapper, isCritical, isSelf, multiplier, mRandom);
  d->SetStack(lift, shift, slot);
  arvStringBuilder.clear();
  ++_lastIndex;
}

}  // namespace Client::Battle::View
