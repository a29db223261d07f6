#pragma once

// The scene object of one shown unit: a pooled copy of the unit's skin
// template with its skeleton, anchors, optional weapon and health widget.
// Each frame it samples the unit's interpolated (or predicted) position,
// turns and mirrors the unit, drives the skeletal animation controller and
// runs the hit flash. Also the weapon component and the target indicator
// that marks the player's target.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/units/IUnit.h"
#include "client/ui/battle/AnchorsManager.h"
#include "client/ui/battle/BattleViewTypes.h"
#include "client/ui/battle/SpineController.h"
#include "client/ui/battle/ViewObject.h"
#include "client/app/loop/ClientHelpers.h"
#include "platform/scene/SceneTemplate.h"

namespace Shared::Battle::Common {
class IAbilitySlotInfo;
class IUnitAnimationStateComponent;
}  // namespace Shared::Battle::Common
namespace Client::Battle::Untrusted {
class IInterpolatedPosition;
}
namespace Client::UI {
class MacroPool;
class ArvSoundBasePreset;
}  // namespace Client::UI

namespace Platform::Scene {
class ViewArt;
}

namespace Client::Battle::View {

struct RigBinding;

using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;
using Platform::Scene::SceneRenderer;

enum class Direction : uint8_t { Left = 0, Right = 1 };

// The battle's sounds by name (a sound bank's), played at a point of the
// world; the view's run installs one when it has an audio output.
class IBattleSounds {
 public:
  virtual ~IBattleSounds() = default;
  virtual void Play(std::string_view sound, Vector3 at) = 0;
};

// The unit's health bar of the in-battle unit UI window.
class IUnitHealthWidget {
 public:
  virtual ~IUnitHealthWidget() = default;
  virtual void SetHpProgress(int32_t health, int32_t maxHealth, int32_t shield, int32_t maxShield) = 0;
  // The amount of a hit the bar still runs down (0 when none).
  virtual float PendingHit() const = 0;
  virtual void AdvancePendingHit(float deltaTime) = 0;
  // Over the world point, as the scene camera shows it.
  virtual void PlaceAt(Vector3 worldPosition) = 0;
  virtual void Hide() = 0;
  // Drawn after the other widgets of its window.
  virtual void Raise() {}
  // The unit's name shown with the bar.
  virtual void SetName(std::string_view name) { (void)name; }
};

// The in-battle unit UI window (window id 5) as the unit behaviours use it;
// the window that implements it is looked up among the open windows.
class IUnitUIWindow {
 public:
  virtual ~IUnitUIWindow() = default;
  // Null when the window shows no widget for the unit.
  virtual IUnitHealthWidget* CreateWidget(const Shared::Battle::IUnit& unit, UnitRole role) = 0;
  virtual void ReleaseWidget(IUnitHealthWidget* widget) = 0;
  virtual void SpawnDamage(Vector3 worldPosition, int32_t damage, bool isCritical, bool isIncoming) = 0;
};

// Spawns the effects that animation events name (the effects' own manager
// implements it).
class IEventFxManager {
 public:
  virtual ~IEventFxManager() = default;
  virtual void Spawn(int32_t id, float parameter) = 0;
  // Ends every effect it spawned.
  virtual void Clear() = 0;
};

// A weapon object: its renderers and the node its shots leave from.
class WeaponBehaviour : public ViewObject {
 public:
  WeaponBehaviour() : ViewObject("Weapon") {}
  // Reads the template: every renderer is the weapon's; the node marked
  // WeaponMuzzle is the muzzle (the root without one).
  void Setup(const Platform::Scene::SceneTemplate& t, Platform::Scene::SceneRenderers& renderers);
  void SetVisible(bool value);
  SceneNode* weaponMuzzle() const { return mMuzzle; }
  const std::vector<SceneRenderer*>& weaponRenderer() const { return mRenderers; }

 private:
  std::vector<SceneRenderer*> mRenderers;
  SceneNode* mMuzzle = nullptr;
};

// A scene node's world pose as a pose source.
class NodePose final : public Utils::IPoseSource {
 public:
  explicit NodePose(const SceneNode* node = nullptr) : mNode(node) {}
  void Set(const SceneNode* node) { mNode = node; }
  Vector3 Position() const override { return mNode != nullptr ? mNode->position() : Vector3(); }
  Quaternion Rotation() const override { return mNode != nullptr ? mNode->rotation() : Quaternion::identity(); }

 private:
  const SceneNode* mNode;
};

// Its pose source is the unit's own (local) placement.
class UnitBehaviour : public ViewObject, public Utils::IPoseSource {
 public:
  static constexpr int32_t HIT_ANIMATION_FRAME_LENGTH = 4;
  static constexpr int32_t UNIT_UI_WINDOW_ID = 5;
  static constexpr Platform::Render::Color NEUTRAL_COLOR{0, 0, 0, 0};

  UnitBehaviour() : ViewObject("Unit") {}
  ~UnitBehaviour() override;

  // The rig of the view art the skeleton is posed and drawn by (null: the
  // template's own clips and its body); before Setup.
  void SetRig(const RigBinding* rig, const Platform::Scene::ViewArt& art);
  // Reads the skin template the instance was made of: skeleton, animation
  // sets, anchors, weapon anchor and the behaviour's settings.
  void Setup(const Platform::Scene::SceneTemplate& t, Platform::Scene::SceneRenderers& renderers);
  // Whether the unit is drawn by a rig (else as a plain body).
  bool Rigged() const { return mRig != nullptr && mSkeletonAnimation != nullptr; }
  // The node the skeleton is drawn on (null without a skeleton).
  SceneNode* SkeletonNode() const { return mSkeletonNode; }

  void OnRetain() override;
  void OnRelease() override;
  void OnLoad(bool async) override;

  // The pool the behaviour returns itself to when its death ends, and the
  // one its effects come from.
  void SetPool(Client::UI::MacroPool* pool) { mPool = pool; }
  // Where weapon templates come from (path to a fresh weapon object; null
  // when there is none).
  using WeaponLoader = std::function<std::unique_ptr<WeaponBehaviour>(const std::string& path)>;
  void SetWeaponLoader(WeaponLoader loader) { mWeaponLoader = std::move(loader); }

  void Init(Shared::Battle::IUnit& unit, Shared::Battle::Common::EntityId debugID,
            Shared::Battle::Common::PlayerRole debugRole,
            const Shared::Battle::Common::AnimationNameTable& animationResolveMap);
  void SetInterpolator(Untrusted::IInterpolatedPosition* interpolator);
  void SetHP(Shared::Battle::IUnit& unit, int32_t currentHP, int32_t maxHP, int32_t shield);
  void SetAnimation(const Shared::Battle::Common::IUnitAnimationStateComponent& component);
  // A cast the battle began at `start`: the animation set of that id as a
  // shot over the unit's movement (once per start time).
  void PlayCast(uint8_t animationId, Shared::Time start);
  // Which way the unit faces, for effects turned with it (1 right, -1 left).
  float FacingSign() const { return mCurrentDirection == Direction::Right ? 1.0f : -1.0f; }
  void UpdateDirection(Geom2d::Rotation rotation);
  bool Visible() const { return mVisible; }
  void SetVisible(bool value);
  void SetFreeze(bool value);
  // The widget for the unit's side, showing `name`.
  void CreateUnitUI(UnitRole role, std::string_view name = {});
  void RefreshSelectedActiveSlot(const Shared::Battle::Common::IAbilitySlotInfo* slotInfo, bool store,
                                 Shared::Battle::Common::AbilitySlotId selectedSlotId, const std::string& path);
  void RefreshAbilityAnimation(const Shared::Battle::Common::IAbilitySlotInfo* slotInfo);
  Shared::Battle::Common::AbilitySlotId GetSelectedActiveSlot() const { return _selectedSlotId; }
  void FlyOffHPChange(int32_t damage, bool isCritical, int32_t targetTeamLevel, bool isIncomDamage,
                      SceneNode* parentTransform);
  void OnDeath();
  Quaternion GetInterpolatedRotation() const;
  void GetInterpolatedAnchorData(AnchorType anchorType, Vector3& p, Quaternion& r);
  Vector3 Position() const override { return node().localPosition; }
  Quaternion Rotation() const override { return node().localRotation; }
  // The live anchor node's world pose (the unit's own node for a missing
  // anchor), good while the behaviour lives.
  const Utils::IPoseSource& AnchorPose(AnchorType type);

  // The per-frame step.
  void Update(float deltaTime);
  // The widget over the UI anchor through this frame's camera.
  void PlaceWidget();
  // The widget drawn after every other widget placed so far.
  void RaiseWidget();

  IEventFxManager* eventFxManager = nullptr;
  // Where the unit's own sounds go (its jumps); none: silent.
  IBattleSounds* sounds = nullptr;
  // Prediction markers for a predicted unit (the configuration's
  // predictionVisualize), read when the position source changes.
  std::function<bool()> visualizePrediction;
  // The three markers (future, uncorrected, server), once made.
  SceneNode* PredictionMarker(int32_t index) const { return mMarkers[static_cast<size_t>(index)]; }
  // Set when the behaviour went back to its pool (after its death, too).
  std::function<void(UnitBehaviour&)> onReleased;

  AnchorsManager& anchorsManager() { return *mAnchors; }
  SpineController* spineController() { return mSpineController.get(); }
  Platform::Scene::SkeletonAnimation* spine() { return mSkeletonAnimation.get(); }
  Direction currentDirection() const { return mCurrentDirection; }
  bool IsDying() const { return mDying; }
  Shared::Battle::IUnit* unit() const { return _unit; }
  Shared::Battle::Common::EntityId ID = Shared::Battle::Common::EntityId::Invalid;
  Shared::Battle::Common::PlayerRole DebugRole;
  const PredictionHistory* History() const { return mPredictHistory.get(); }
  WeaponBehaviour* CurrentWeapon() const { return _currentWeaponBehaviour.get(); }
  int32_t HitFramesLeft() const { return _currentHitEffectFrame; }
  int32_t MaxShield() const { return _maxShield; }
  IUnitHealthWidget* Widget() const { return ingameUnitUIWidget; }

  // Template settings.
  bool rotateByLogic = false;
  Platform::Render::Color flashColor = Platform::Render::Color::Rgba(38, 38, 38, 0);
  AnchorType deathEffectAnchor = AnchorType::Body;
  bool initialFlip = false;
  std::string deathFxPrefabPath, jumpFxPrefabPath, jumpAirFxPrefabPath;
  int32_t deathPoolId = -1, jumpPoolId = -1, jumpAirPoolId = -1;
  // Played at the unit on a hit; none plays nothing.
  std::shared_ptr<Client::UI::ArvSoundBasePreset> onHitSound;

 private:
  void PositionStep();
  void HitStep();
  void StartHit();
  void OnDeathFinished();
  void OnJumpStart(bool wasFlying);
  void OnAnimationEvent(int32_t id, float parameter);
  void SpawnEffect(int32_t effectPool, Vector3 where, Vector3 scale);
  void SwapWeapon(std::unique_ptr<WeaponBehaviour> weapon);
  void ApplyVisible();
  void ReleaseWidget();

  Direction mCurrentDirection = Direction::Right;
  uint8_t mMoveFlags = 0;
  IUnitHealthWidget* ingameUnitUIWidget = nullptr;
  IUnitUIWindow* _ingameUnitUI = nullptr;
  std::unique_ptr<SpineController> mSpineController;
  std::vector<SpineAnimationCache> spineAnimationCache;
  std::vector<SceneRenderer*> flashMeshRenderers;
  std::vector<SceneRenderer*> cachedRenderers;
  std::unique_ptr<Platform::Scene::SkeletonData> mSkeletonData;
  std::unique_ptr<Platform::Scene::SkeletonAnimation> mSkeletonAnimation;
  SceneNode* mSkeletonNode = nullptr;
  std::unique_ptr<AnchorsManager> mAnchors;
  SceneNode* weaponAnchor = nullptr;
  bool mVisible = false;
  bool mVisibleApplied = false;
  Untrusted::IInterpolatedPosition* mInterpolatedTransform = nullptr;
  bool mPositionInitialized = false;
  Geom2d::Rotation mLastRotation;
  Shared::Battle::Common::AbilitySlotId _selectedSlotId = Shared::Battle::Common::AbilitySlotId::Invalid;
  int32_t _selectedAbilityId = -1;
  int32_t _lastAbilityId = -1;
  int32_t _lastHealth = 0, _lastShield = 0, _maxShield = 0;
  Shared::Battle::IUnit* _unit = nullptr;
  bool mIsCustomAnimationSet = false;
  std::string mCustomAnimationName;
  std::unique_ptr<WeaponBehaviour> _currentWeaponBehaviour;
  std::unique_ptr<PredictionHistory> mPredictHistory;
  std::vector<AnchorPair> mAnchorPairs;
  int32_t _currentHitEffectFrame = 0;
  bool mDying = false;
  Client::UI::MacroPool* mPool = nullptr;
  WeaponLoader mWeaponLoader;
  std::array<NodePose, ANCHOR_TYPE_COUNT> mAnchorPoses;
  Platform::Scene::SceneRenderers* mSceneRenderers = nullptr;
  bool mVisualizePrediction = false;
  std::array<SceneNode*, 3> mMarkers{};
  void UpdateMarkers();
  // Nodes that follow a bone of the rig: anchors and the weapon's anchor.
  void FollowBones();
  bool mLoaded = false;
  const RigBinding* mRig = nullptr;
  struct BoneFollower {
    SceneNode* node = nullptr;
    int32_t bone = -1;
    float x = 0.0f, y = 0.0f;
    // Turned with the bone, in the skeleton's space (the weapon's anchor);
    // else placed in the world where the bone is.
    bool local = false;
  };
  std::vector<BoneFollower> mFollowers;
};


// Who answers anchor questions (the units module).
class IUnitAnchorProvider {
 public:
  virtual ~IUnitAnchorProvider() = default;
  virtual SceneNode* AnchorForUnit(Shared::Battle::Common::EntityId unitID, AnchorType anchorType) = 0;
};

// Marks the player's attack target.
class TargetSelectorManager {
 public:
  static constexpr std::string_view TARGET_INDICATOR_PREFAB = "Assets/_DATA/Decals/TargetSelectors/TargetIndicator.prefab";

  TargetSelectorManager(IUnitAnchorProvider& unitAnchorProvider, Client::UI::MacroPool& pool);
  ~TargetSelectorManager();
  TargetSelectorManager(const TargetSelectorManager&) = delete;
  TargetSelectorManager& operator=(const TargetSelectorManager&) = delete;

  void ShowTargetIndicator(const Shared::Battle::IUnit* targetUnit, DecalType type);
  void HideTargetIndicator(DecalType type);
  void OnBattleExit();

  Shared::Battle::Common::EntityId CasterID = Shared::Battle::Common::EntityId::Invalid;
  ITargetIndicatorDecal* Shown() const { return attackTargetDecal; }

 private:
  IUnitAnchorProvider* unitAnchorProvider;
  Client::UI::MacroPool* mPool;
  int32_t attackTargetPoolId = -1;
  ITargetIndicatorDecal* attackTargetDecal = nullptr;
  Client::UI::MacroPoolObject* mHeldObject = nullptr;
};

}  // namespace Client::Battle::View
