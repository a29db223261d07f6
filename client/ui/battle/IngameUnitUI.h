#pragma once

// The in-battle unit UI layer (window id 5): the overhead widgets of the
// shown units (health with shield and a draining hit trail; for the
// player's hero a reload ring and a low-ammunition mark; the boss's
// multi-bar display), pooled per template, and a ring of eight floating
// damage numbers. The unit behaviours create, place and feed the widgets;
// the HUD module feeds the player's reload and clip.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/ui/battle/BattleViewTypes.h"
#include "client/ui/battle/HudModuleHooks.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/UITime.h"
#include "platform/engine/Curves.h"
#include "platform/engine/EngineMath.h"

namespace Platform::Scene {
class SceneCamera;
}
namespace Shared::Battle {
class IUnit;
}

namespace Client::Battle::View {

// The bars of a widget: a trail, the health and the shield, by the right
// edge of each bar's rectangle.
class ArvHealthBar {
 public:
  UI::UIElement* hitImage = nullptr;
  UI::UIElement* healthImage = nullptr;
  UI::UIElement* shieldBarCanvasGroup = nullptr;
  UI::UIElement* shieldBarImage = nullptr;
  int32_t health = 0;
  int32_t hit = 0;
  int32_t maxHealth = 0;
  int32_t shield = 0;
  int32_t maxShield = 0;

  void Awake() { _hasShield = shieldBarCanvasGroup != nullptr; }
  void Reset();
  void UpdateData();
  bool ShieldShown() const { return mShieldShown; }

 private:
  bool _hasShield = false;
  bool mShieldShown = true;
};

class IngameUnitUIWidget : public UI::MicroPoolObject, public IHudUnitWidget, public IUnitHealthWidget {
 public:
  static constexpr float HIT_WAITING_TIME = 0.25f;
  static constexpr float HIT_SEQUENCE_WAITING_TIME = 0.18f;
  static constexpr float HIT_MAX_ANIMATION_TIME = 2.0f;
  static constexpr float HIT_MIN_ANIMATION_TIME = 0.15f;
  // The height of a widget with its name over its bar (canvas units): a
  // widget that would cover another one's stands this much above it.
  static constexpr float STACK_ROW = 46.0f;
  // Room beside the bar for a name wider than it, at the screen's edges.
  static constexpr float NAME_MARGIN = 30.0f;

  explicit IngameUnitUIWidget(UI::UIElement& element);
  ~IngameUnitUIWidget() override;

  UI::MicroPool<IngameUnitUIWidget>* pool = nullptr;
  UI::UIElement* canvasGroup = nullptr;
  bool updatePosition = true;
  UI::UIElement* reloadCanvasGroup = nullptr;
  UI::UIElement* reloadProgress = nullptr;
  UI::UIElement* lowAmmo = nullptr;
  ArvHealthBar arvHealthBar;
  UI::UIElement* wrapperRect = nullptr;
  // The unit's name over its bar (none in templates without it).
  UI::UIElement* nameLabel = nullptr;

  void OnRetain() override;
  void OnRelease() override;
  virtual void Init(const Shared::Battle::IUnit& unit, UnitRole unitRole);
  void SetHpProgress(int32_t currentHp, int32_t maxHp, int32_t shield, int32_t maxShield) override;
  virtual void SetVisible(bool visible);
  // --- IUnitHealthWidget (the unit behaviour's calls) ---
  float PendingHit() const override { return static_cast<float>(arvHealthBar.hit); }
  void AdvancePendingHit(float deltaTime) override { UpdateHealthHit(deltaTime); }
  // Through the battle camera.
  void PlaceAt(Platform::Engine::Vector3 worldPosition) override;
  void Hide() override { SetVisible(false); }
  void Raise() override { mElement->SetAsLastSibling(); }
  void SetName(std::string_view name) override;
  void Release();
  void SetReload(float progress) override;
  void SetAmmo(int32_t current, int32_t total) override;
  void UpdateHealthHit(float deltaTime);
  void UpdatePosition(Platform::Engine::Vector3 uiAnchor, const Platform::Scene::SceneCamera* mainCamera);

  UI::UIElement& element() { return *mElement; }
  bool IsVisible() const;
  bool IsHero() const { return _isHero; }
  float HitSpeed() const { return _hitHealthSpeed; }
  float HitWaiting() const { return _hitWaitingTime; }
  // Plays when the reload ring appears (none: silent).
  std::function<void(UI::Vec2 at)> reloadSound;

 protected:
  UI::UIElement* mElement;
  bool _isHero = false;
  UnitRole _unitRole = UnitRole::Enemy;
  float _hitHealthSpeed = 0.0f;
  float _hitWaitingTime = 0.0f;
  int32_t _lastAmmo = INT32_MIN;
  bool _isFullHealth = true;
  bool mVisible = true;
  float mHitFraction = 0.0f;
};

class IngameBossUIWidget final : public IngameUnitUIWidget {
 public:
  static constexpr int32_t HEALTH_BAR_COUNT = 10;
  struct ColorPair {
    UI::Color progressBarColor;
    UI::Color backColor;
  };

  explicit IngameBossUIWidget(UI::UIElement& element);
  UI::AnimationMachine* animationMachine = nullptr;
  UI::UIElement* progressBarImage = nullptr;
  UI::UIElement* progressBarBackQuad = nullptr;
  UI::UIElement* counterPrefixLabel = nullptr;
  UI::UIElement* counterLabel = nullptr;
  float progressBarMinValue = 0.03f;
  std::vector<ColorPair> colors;

  void OnRetain() override;
  void OnRelease() override;
  void Init(const Shared::Battle::IUnit& unit, UnitRole unitRole) override;
  void SetHpProgress(int32_t currentHp, int32_t maxHp, int32_t shield, int32_t maxShield) override;
  void SetVisible(bool) override {}
  void PlaceAt(Platform::Engine::Vector3 worldPosition) override;
  int32_t Index() const { return _previousIndex; }
  float Fill() const { return mFill; }

 private:
  int32_t _totalBarCount = HEALTH_BAR_COUNT;
  int32_t _previousIndex = -1;
  float mFill = 1.0f;
};

// How a damage number moves, grows and fades.
struct IngameDamageConfig {
  float duration = 1.0f;
  Platform::Engine::Gradient color;
  Platform::Engine::Gradient selfColor;
  // Read at seconds, not at the share of the duration.
  Platform::Engine::AnimationCurve scaleCurve = Platform::Engine::AnimationCurve::Constant(1.0f);
  // A small sideways drift only: numbers side by side keep their columns.
  float xDistanceMin = -10.0f, xDistanceMax = 10.0f;
  float xOffsetMin = -5.0f, xOffsetMax = 5.0f;
  Platform::Engine::AnimationCurve yMoveCurve = Platform::Engine::AnimationCurve::Constant(0.0f);
};

class IngameDamageWidget final : public UI::MicroPoolObject, public UI::IUIUpdate {
 public:
  // Canvas units above its unit's anchor a number starts: clear of the
  // bar and the name over the unit, a critical at its largest too (it may
  // stand beside the first number, not over it).
  static constexpr float START_LIFT = 72.0f;

  explicit IngameDamageWidget(UI::UIElement& text);
  ~IngameDamageWidget() override;
  const IngameDamageConfig* baseConfig = nullptr;
  const IngameDamageConfig* critConfig = nullptr;
  UI::UIElement* text;
  const IngameDamageConfig* currentConfig = nullptr;

  void OnRetain() override;
  void OnRelease() override;
  void Initialize(const std::string& builder, Platform::Engine::Vector3 startPosition, UI::UIElement* wrapperRect,
                  bool isCritical, bool isSelf, float scaleMultiplier, std::minstd_rand& random);
  // Its place among the others begun at the same place: canvas units up
  // and sideways, and the slot it holds; set right after Initialize.
  void SetStack(float lift, float shift = 0.0f, int32_t slot = 0) {
    mStack = lift;
    mShift = shift;
    mSlot = slot;
  }
  float Stack() const { return mStack; }
  int32_t Slot() const { return mSlot; }
  // Canvas units above its start now: its stack and its rise so far.
  float Lift() const;
  float StartTime() const { return _startTime; }
  Platform::Engine::Vector3 StartPosition() const { return _startPosition; }
  // Where it is drawn now (canvas units), for checks.
  UI::Vec2 Placed() const { return text->anchoredPosition; }
  void OnFinish();
  void UIUpdate() override;
  bool Running() const { return mRunning; }
  float ScaleMultiplier() const { return _scaleMultiplier; }
  bool IsSelf() const { return _isSelf; }

 private:
  Platform::Engine::Vector3 _startPosition;
  UI::UIElement* _wrapperRect = nullptr;
  float _startTime = 0.0f;
  UI::Vec2 _position;
  float _xSpeed = 0.0f;
  float _xOffset = 0.0f;
  const Platform::Scene::SceneCamera* _mainCamera = nullptr;
  bool _isSelf = false;
  float _scaleMultiplier = 1.0f;
  bool mRunning = false;
  float mStack = 0.0f;
  float mShift = 0.0f;
  int32_t mSlot = 0;
};

class IngameUnitUI final : public UI::ArvBaseWindow, public IUnitUIWindow {
 public:
  static constexpr int32_t MAX_DAMAGE_WIDGETS = 8;
  // Numbers running at points this close (canvas units) take places of
  // their own near the unit: three columns side by side, then a second
  // row over them (a critical at its largest is a row high), the oldest's
  // place when all are held. All rise alike, so the gaps hold, and a burst
  // stays within two rows of its unit instead of climbing the screen.
  static constexpr float STACK_DISTANCE = 90.0f;
  static constexpr float STACK_ROW = 66.0f;
  static constexpr float STACK_COLUMN = 120.0f;
  static constexpr int32_t STACK_SLOTS = 6;
  enum class Template : int32_t { Unit = 0, Hero = 1, Ally = 2, AllySummon = 3, Enemy = 4, Boss = 5 };

  IngameUnitUI();
  ~IngameUnitUI() override;

  UI::UIElement* widgetWrapper = nullptr;
  UI::UIElement* damageWidetsWrapper = nullptr;

  // The battle camera the widgets and numbers project through (the view
  // sets it); none: numbers finish at once and widgets stay put.
  static const Platform::Scene::SceneCamera*& BattleCamera();

  IngameUnitUIWidget* Create(const Shared::Battle::IUnit& unit, UnitRole unitRole);
  static Template TemplateOf(const Shared::Battle::IUnit& unit, UnitRole unitRole);
  void SpawnDamageWidget(Platform::Engine::Vector3 pos, int32_t damage, bool isCritical, bool isSelf);

  // --- IUnitUIWindow (the unit behaviours' calls) ---
  IUnitHealthWidget* CreateWidget(const Shared::Battle::IUnit& unit, UnitRole role) override { return Create(unit, role); }
  void ReleaseWidget(IUnitHealthWidget* widget) override;
  void SpawnDamage(Platform::Engine::Vector3 worldPosition, int32_t damage, bool isCritical, bool isIncoming) override {
    SpawnDamageWidget(worldPosition, damage, isCritical, isIncoming);
  }

  const std::array<IngameDamageWidget*, MAX_DAMAGE_WIDGETS>& Damages() const { return _damages; }
  int32_t LastIndex() const { return _lastIndex; }
  size_t Pools() const { return _poolHolder.size(); }
  // Where a viewport point lies on the wrapper (y down).
  static UI::Vec2 ToWrapper(const UI::UIElement& wrapper, Platform::Engine::Vector3 viewport);

 private:
  std::map<int32_t, std::unique_ptr<UI::MicroPool<IngameUnitUIWidget>>> _poolHolder;
  std::array<IngameDamageWidget*, MAX_DAMAGE_WIDGETS> _damages{};
  std::vector<std::unique_ptr<IngameDamageWidget>> mDamageOwned;
  int32_t _lastIndex = 0;
  std::string arvStringBuilder;
  IngameDamageConfig mBase;
  IngameDamageConfig mCrit;
  // View randomness of its own: the battle's generator is never touched.
  std::minstd_rand mRandom{20240117u};
};

}  // namespace Client::Battle::View
