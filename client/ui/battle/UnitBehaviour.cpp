/*
 * Shows one battle unit: its skeleton, anchors, weapon, health widget and effects are built from a
 * template and then fed with the battle's state. Setup reads the template, OnLoad looks up the
 * effect pools, Init ties the view to a unit, and OnRetain and OnRelease enclose each use. Update
 * places the unit first, then drives the controller, the hit flash and the widget, and ticks the
 * skeleton before nodes follow its bones. Death ends in a callback that can release the view in
 * the middle of a call. A separate manager at the end holds the single pooled target indicator.
 */
#include "client/ui/battle/UnitBehaviour.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/UnitAnimationStateComponent.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/ViewAssets.h"
#include "client/ui/framework/ArvSound.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/MacroPool.h"
#include "log/Log.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using Platform::Scene::SceneTemplate;
using Platform::Scene::TemplateComponent;
using Platform::Scene::TemplateNode;

namespace {

float Number(const TemplateComponent& c, std::string_view key, float fallback) {
  const std::string* text = c.Find(key);
  if (text == nullptr) return fallback;
  char* end = nullptr;
  const float v = std::strtof(text->c_str(), &end);
  // Text after the number is ignored, so "2.5x" gives 2.5. Empty text, words, infinity and NaN
  // give the fallback.
  return end != text->c_str() && std::isfinite(v) ? v : fallback;
}

std::string Text(const TemplateComponent& c, std::string_view key) {
  const std::string* text = c.Find(key);
  return text != nullptr ? *text : std::string();
}

uint8_t ColorByte(float unit) {
  // Clamped before scaling, then rounded: 1.2 gives 255 and 0.15 gives 38. A NaN ends up as 0,
  // because fmax returns its other argument.
  const float v = std::fmin(1.0f, std::fmax(0.0f, unit)) * 255.0f;
  return static_cast<uint8_t>(v + 0.5f);
}

// Calls `f(templateNode, instanceNode)` over the two trees, which the
// instance was made of in the same order.
template <class F>
void WalkTogether(const TemplateNode& t, SceneNode& n, F&& f) {
  f(t, n);
  // Nodes are paired by position alone, so children may be added to an instance only behind those
  // of its template. Surplus children on either side are skipped.
  const size_t count = std::min(t.children.size(), n.children().size());
  for (size_t i = 0; i < count; ++i) WalkTogether(t.children[i], *n.children()[i], f);
}

Vector3 Vec3(Geom2d::Vector v, float z) { return Vector3(v.x, v.y, z); }

}  // namespace

// --- Weapon ---------------------------------------------------------------------------

void WeaponBehaviour::Setup(const SceneTemplate& t, Platform::Scene::SceneRenderers& renderers) {
  mRenderers.clear();
  renderers.CollectTree(node(), mRenderers);
  // A weapon without a marked muzzle uses its own node; if several are marked, the last one
  // visited wins.
  mMuzzle = &node();
  WalkTogether(t.root, node(), [this](const TemplateNode& tn, SceneNode& n) {
    for (const TemplateComponent& c : tn.components) {
      if (c.type == "WeaponMuzzle") mMuzzle = &n;
    }
  });
}

void WeaponBehaviour::SetVisible(bool value) {
  for (SceneRenderer* r : mRenderers) r->enabled = value;
}

// --- Unit behaviour -------------------------------------------------------------------

UnitBehaviour::~UnitBehaviour() {
  // The skeleton's controller points into the skeleton.
  mSpineController.reset();
}

// Has to come before Setup, which decides by it whether the rig or the template's own clips drive
// the skeleton.
void UnitBehaviour::SetRig(const RigBinding* rig, const Platform::Scene::ViewArt&) { mRig = rig; }

// Appends to the renderer, animation set and anchor lists without clearing them, so it is meant to
// run once per instance.
void UnitBehaviour::Setup(const SceneTemplate& t, Platform::Scene::SceneRenderers& renderers) {
  mSceneRenderers = &renderers;
  mAnchors = std::make_unique<AnchorsManager>(node());
  std::vector<Platform::Scene::SkeletonClip> clips;
  // Nodes that follow a bone, by the bone's name (found once the skeleton is known).
  std::vector<std::pair<BoneFollower, std::string>> following;
  auto follow = [&](const TemplateComponent& c, SceneNode& n, bool local) {
    const std::string* bone = c.Find("bone");
    // A node that names no bone simply keeps its place in the tree.
    if (bone == nullptr) return;
    BoneFollower f;
    f.node = &n;
    f.x = Number(c, "offsetX", 0.0f);
    f.y = Number(c, "offsetY", 0.0f);
    f.local = local;
    following.emplace_back(f, *bone);
  };
  WalkTogether(t.root, node(), [&](const TemplateNode& tn, SceneNode& n) {
    for (const TemplateComponent& c : tn.components) {
      if (c.type == "UnitBehaviour") {
        rotateByLogic = Number(c, "rotateByLogic", 0.0f) != 0.0f;
        flashColor = Platform::Render::Color::Rgba(
            ColorByte(Number(c, "flashR", 0.15f)), ColorByte(Number(c, "flashG", 0.15f)),
            ColorByte(Number(c, "flashB", 0.15f)), ColorByte(Number(c, "flashA", 0.0f)));
        deathEffectAnchor = static_cast<AnchorType>(static_cast<int32_t>(Number(c, "deathEffectAnchor", 4.0f)));
        initialFlip = Number(c, "initialFlip", 0.0f) != 0.0f;
        deathFxPrefabPath = Text(c, "deathFxPrefabPath");
        jumpFxPrefabPath = Text(c, "jumpFxPrefabPath");
        jumpAirFxPrefabPath = Text(c, "jumpAirFxPrefabPath");
      } else if (c.type == "Skeleton") {
        mSkeletonNode = &n;
      } else if (c.type == "SkeletonClip") {
        Platform::Scene::SkeletonClip clip;
        clip.name = Text(c, "name");
        clip.duration = std::fmax(0.0f, Number(c, "duration", 0.0f));
        // A clip carries at most one event, and only when the template gives its number.
        if (c.Find("eventInt") != nullptr) {
          clip.events.push_back({Text(c, "eventName"), Number(c, "eventTime", 0.0f),
                                 static_cast<int32_t>(Number(c, "eventInt", 0.0f)), Number(c, "eventFloat", 0.0f)});
        }
        // Sets find their clips by name, so a nameless clip could not be reached.
        if (!clip.name.empty()) clips.push_back(std::move(clip));
      } else if (c.type == "SpineAnimationCache") {
        SpineAnimationCache set;
        set.name = Text(c, "name");
        set.loop = Number(c, "loop", 0.0f) != 0.0f;
        // The names are split at white space, so "idle run" is two clips and a clip's name cannot
        // contain a space.
        std::istringstream words(Text(c, "animations"));
        for (std::string w; words >> w;) set.rawNames.push_back(w);
        spineAnimationCache.push_back(std::move(set));
      } else if (c.type == "Anchor") {
        mAnchors->AddAnchor(static_cast<AnchorType>(static_cast<int32_t>(Number(c, "type", -1.0f))), n);
        follow(c, n, false);
      } else if (c.type == "WeaponAnchor") {
        weaponAnchor = &n;
        follow(c, n, true);
      }
    }
  });
  if (mSkeletonNode != nullptr && mRig != nullptr && mRig->skeleton != nullptr) {
    // Posed and drawn by the rig: the skeleton node's shape becomes the
    // rig's slots.
    mSkeletonAnimation = std::make_unique<Platform::Scene::SkeletonAnimation>(*mRig->skeleton);
    mSkeletonAnimation->SetSkin(mRig->skin);
    std::vector<SceneRenderer*> own;
    renderers.CollectTree(*mSkeletonNode, own);
    // Only the first shape under the skeleton node turns into the rig's drawing; others there stay
    // shapes.
    for (SceneRenderer* r : own) {
      if (r->kind != SceneRenderer::Kind::Shape) continue;
      r->kind = SceneRenderer::Kind::Skeleton;
      r->skeleton = mSkeletonAnimation.get();
      r->slotSprites = &mRig->slotSprites;
      break;
    }
    for (auto& [f, bone] : following) {
      f.bone = mRig->skeleton->FindBone(bone);
      // A bone the rig lacks leaves its node where the template put it.
      if (f.bone >= 0) mFollowers.push_back(f);
    }
  } else if (mSkeletonNode != nullptr) {
    // A rig without a skeleton counts as none. The template's clips then supply names, durations
    // and events, and no node follows a bone.
    mRig = nullptr;
    mSkeletonData = std::make_unique<Platform::Scene::SkeletonData>(std::move(clips));
    mSkeletonAnimation = std::make_unique<Platform::Scene::SkeletonAnimation>(*mSkeletonData);
  }
  // Collected before a weapon is attached, which is why flashing and hiding address the weapon's
  // renderers separately.
  renderers.CollectTree(node(), flashMeshRenderers);
  cachedRenderers = flashMeshRenderers;
  mAnchors->Awake();
  std::vector<SceneNode*> nodes;
  mAnchors->GetAnchorTransforms(nodes);
  for (int32_t type = 0; type < static_cast<int32_t>(ANCHOR_TYPE_COUNT); ++type) {
    if (mAnchors->HasAnchor(static_cast<AnchorType>(type))) {
      mAnchorPairs.push_back({static_cast<AnchorType>(type), &mAnchors->GetAnchor(static_cast<AnchorType>(type))});
    }
  }
}

// Falls back to the unit's own pose for a type out of range. Otherwise the reference is to one
// slot per type, set to the present anchor node on each call.
const Utils::IPoseSource& UnitBehaviour::AnchorPose(AnchorType type) {
  const int32_t v = static_cast<int32_t>(type);
  if (v < 0 || static_cast<size_t>(v) >= ANCHOR_TYPE_COUNT || mAnchors == nullptr) return *this;
  NodePose& pose = mAnchorPoses[static_cast<size_t>(v)];
  pose.Set(&mAnchors->GetAnchor(type));
  return pose;
}

void UnitBehaviour::OnLoad(bool /*async*/) {
  if (mLoaded) return;
  mLoaded = true;
  if (mPool == nullptr) mPool = &Client::UI::MacroPool::instance();
  for (auto [path, id] : {std::pair{&deathFxPrefabPath, &deathPoolId}, std::pair{&jumpFxPrefabPath, &jumpPoolId},
                          std::pair{&jumpAirFxPrefabPath, &jumpAirPoolId}}) {
    *id = path->empty() ? -1 : mPool->GetPoolId(*path);
  }
}

void UnitBehaviour::Init(Shared::Battle::IUnit& unit, Common::EntityId debugID, Common::PlayerRole debugRole,
                         const Common::AnimationNameTable& animationResolveMap) {
  ID = debugID;
  DebugRole = debugRole;
  _unit = &unit;
  _ingameUnitUI = nullptr;
  // Destroyable objects get no unit window, and therefore neither a widget nor damage numbers.
  if (!unit.ClassType().Matches(Common::UnitClassType::Destroyable, false)) {
    if (Client::UI::ArvWindowManager* windows = Client::UI::ArvWindowManager::Instance()) {
      _ingameUnitUI = windows->SearchWindow<IUnitUIWindow>(UNIT_UI_WINDOW_ID);
    }
  }
  // Built once per instance: a later Init keeps the controller together with the name table it was
  // made with, and OnRetain brings it back to its starting state.
  if (mSkeletonAnimation != nullptr && mSpineController == nullptr) {
    mSpineController = std::make_unique<SpineController>(
        *mSkeletonAnimation, animationResolveMap, spineAnimationCache, [this] { OnDeathFinished(); },
        [this](bool flying) { OnJumpStart(flying); },
        [this](int32_t id, float parameter) { OnAnimationEvent(id, parameter); });
  }
}

void UnitBehaviour::OnRetain() {
  mDying = false;
  node().SetActive(true);
  if (mSpineController != nullptr) mSpineController->Init();
  if (_currentWeaponBehaviour != nullptr) _currentWeaponBehaviour->SetVisible(true);
  // Forces the next SetVisible to act even if the remembered value is already true.
  mVisibleApplied = false;
  SetVisible(true);
}

void UnitBehaviour::OnRelease() {
  if (mSpineController != nullptr) mSpineController->Reset();
  _lastHealth = _lastShield = _maxShield = 0;
  _selectedAbilityId = -1;
  _lastAbilityId = -1;
  _selectedSlotId = Common::AbilitySlotId::Invalid;
  _currentHitEffectFrame = 0;
  // A release in the middle of a hit flash would otherwise leave the tint on for the next use.
  for (SceneRenderer* r : flashMeshRenderers) r->SetColor(SceneRenderer::COLOR_ADD, NEUTRAL_COLOR);
  mIsCustomAnimationSet = false;
  mCustomAnimationName.clear();
  // Has to run while _ingameUnitUI still names the window the widget came from.
  ReleaseWidget();
  mPredictHistory.reset();
  mInterpolatedTransform = nullptr;
  mPositionInitialized = false;
  for (SceneNode* m : mMarkers) {
    if (m != nullptr) m->SetActive(false);
  }
  _unit = nullptr;
  mDying = false;
  SetVisible(false);
  node().SetActive(false);
  TakeOutOfScene();
  // Comes last, so the listener sees a view that is cleared and out of the scene.
  if (onReleased) onReleased(*this);
}

void UnitBehaviour::ReleaseWidget() {
  if (ingameUnitUIWidget != nullptr && _ingameUnitUI != nullptr) _ingameUnitUI->ReleaseWidget(ingameUnitUIWidget);
  ingameUnitUIWidget = nullptr;
}

// Switches the source of the unit's position. Handing over the same interpolator again does
// nothing once the unit has been placed.
void UnitBehaviour::SetInterpolator(Untrusted::IInterpolatedPosition* interpolator) {
  bool changed = false;
  if (interpolator != mInterpolatedTransform) {
    changed = true;
    mInterpolatedTransform = interpolator;
    mVisualizePrediction = visualizePrediction && visualizePrediction();
    const bool predicted = interpolator != nullptr && interpolator->HasPrediction();
    if (predicted) {
      // Only a predicted unit keeps a history; GetInterpolatedAnchorData reads the live nodes for
      // the others.
      mPredictHistory = std::make_unique<PredictionHistory>(node(), mAnchorPairs);
    } else {
      mPredictHistory.reset();
    }
    if (mVisualizePrediction) {
      static constexpr const char* NAMES[3] = {"FuturePosition", "UncorrectedPosition", "ServerPosition"};
      static constexpr Platform::Render::Color COLORS[3] = {
          {0, 255, 0, 255}, {255, 235, 4, 255}, {255, 0, 0, 255}};
      for (size_t i = 0; i < mMarkers.size(); ++i) {
        // The markers are created with the first predicted interpolator and afterwards only
        // switched on and off.
        if (predicted && mMarkers[i] == nullptr && mSceneRenderers != nullptr) {
          // A sphere with a smaller one ahead of it, drawn over everything.
          SceneNode& marker = node().AddChild(NAMES[i]);
          marker.localScale = Vector3(0.3f, 0.3f, 0.3f);
          SceneNode& tip = marker.AddChild("Tip");
          tip.localScale = Vector3(0.4f, 0.4f, 0.4f);
          tip.localPosition = Vector3(0.0f, 0.0f, 1.0f);
          for (SceneNode* n : {&marker, &tip}) {
            SceneRenderer& r = mSceneRenderers->Add(*n);
            r.kind = SceneRenderer::Kind::Shape;
            r.asset = "sphere";
            r.color = COLORS[i];
            r.sortingOrder = 4000;
          }
          mMarkers[i] = &marker;
        }
        if (mMarkers[i] != nullptr) mMarkers[i]->SetActive(predicted);
      }
    } else {
      for (SceneNode* m : mMarkers) {
        if (m != nullptr) m->SetActive(false);
      }
    }
  }
  // Places the unit at once, so it does not stand at its old position until the next Update.
  if (changed || !mPositionInitialized) {
    mPositionInitialized = true;
    PositionStep();
  }
}

void UnitBehaviour::PositionStep() {
  if (mInterpolatedTransform == nullptr) return;
  Geom2d::Vector nice;
  Geom2d::Rotation rotation;
  mInterpolatedTransform->GetNicePosition(nice, rotation);
  SceneNode& n = node();
  // The battle is flat: x and y come from the interpolator and the node keeps its own depth.
  n.localPosition = Vec3(nice, n.localPosition.z);
  UpdateDirection(rotation);
  if (mVisualizePrediction && mInterpolatedTransform->HasPrediction()) UpdateMarkers();
}

void UnitBehaviour::UpdateMarkers() {
  Geom2d::Vector p[3];
  Geom2d::Rotation r[3];
  // The three are fetched in the order in which SetInterpolator names and colours the markers:
  // future, uncorrected, server.
  mInterpolatedTransform->GetFuturePosition(p[0], r[0]);
  mInterpolatedTransform->GetUncorrectedPosition(p[1], r[1]);
  mInterpolatedTransform->GetLastDecodedApprovedPosition(p[2], r[2]);
  for (size_t i = 0; i < mMarkers.size(); ++i) {
    if (mMarkers[i] == nullptr) continue;
    mMarkers[i]->SetPosition(Vec3(p[i], 0.0f));
    // Pointed along its direction (+z of the marker turned onto the plane).
    mMarkers[i]->SetRotation(Quaternion::Euler(0.0f, 0.0f, r[i].AngleDegrees()) * Quaternion::Euler(0.0f, 90.0f, 0.0f));
  }
}

void UnitBehaviour::UpdateDirection(Geom2d::Rotation rotation) {
  // A quarter turn's cosine comes out a few 1e-8 below zero in floats: a
  // unit facing straight up or down still faces right.
  constexpr float QUARTER_TURN_COSINE = 1e-6f;
  // At 90 degrees the cosine can come out near -4e-8, which still counts as right; at 180 it is -1
  // and counts as left.
  const bool right = rotation.Direction().x >= -QUARTER_TURN_COSINE;
  mCurrentDirection = right ? Direction::Right : Direction::Left;
  mLastRotation = rotation;
  if (mSkeletonAnimation != nullptr) {
    // initialFlip marks art drawn facing the other way: without it the skeleton is mirrored when
    // facing left, with it when facing right.
    mSkeletonAnimation->flipX = (!initialFlip) != right;
    if (mSkeletonNode != nullptr) {
      // The sign is set from the absolute value, so repeated calls do not toggle the mirroring.
      const float x = std::fabs(mSkeletonNode->localScale.x);
      mSkeletonNode->localScale.x = mSkeletonAnimation->flipX ? -x : x;
    }
  }
}

void UnitBehaviour::Update(float deltaTime) {
  if (!InScene()) return;
  PositionStep();
  // Runs before the skeleton's tick below, so new clips and alphas take effect in this frame's
  // pose.
  if (mSpineController != nullptr) mSpineController->UpdateController(mLastRotation.AngleDegrees());
  // The death callback may have sent the behaviour back to its pool.
  if (!InScene()) return;
  if (rotateByLogic) node().localRotation = Quaternion::Euler(0.0f, 0.0f, mLastRotation.AngleDegrees());
  if (ingameUnitUIWidget != nullptr && ingameUnitUIWidget->PendingHit() > 0.0f) {
    ingameUnitUIWidget->AdvancePendingHit(deltaTime);
  }
  HitStep();
  if (mVisible && ingameUnitUIWidget != nullptr) {
    ingameUnitUIWidget->PlaceAt(mAnchors->GetAnchor(AnchorType::UI).position());
  }
  if (mPredictHistory != nullptr && mInterpolatedTransform != nullptr) {
    // Recorded after the unit has been moved and turned, so the history holds this frame's
    // placement.
    mPredictHistory->Push(node(), mAnchorPairs, mInterpolatedTransform->PredictedVisualTicks());
  }
  if (mSkeletonAnimation != nullptr) mSkeletonAnimation->Tick(deltaTime);
  // Reads the pose, and therefore follows the tick.
  FollowBones();
}

void UnitBehaviour::PlaceWidget() {
  if (mVisible && ingameUnitUIWidget != nullptr && mAnchors != nullptr) {
    ingameUnitUIWidget->PlaceAt(mAnchors->GetAnchor(AnchorType::UI).position());
  }
}

void UnitBehaviour::RaiseWidget() {
  if (ingameUnitUIWidget != nullptr) ingameUnitUIWidget->Raise();
}

void UnitBehaviour::FollowBones() {
  if (mFollowers.empty() || mSkeletonAnimation == nullptr || mSkeletonNode == nullptr) return;
  const Platform::Scene::SkeletonPose& pose = mSkeletonAnimation->Pose();
  for (const BoneFollower& f : mFollowers) {
    if (f.bone < 0 || static_cast<size_t>(f.bone) >= pose.world.size()) continue;
    const Platform::Scene::Affine2& m = pose.world[static_cast<size_t>(f.bone)];
    float x = 0.0f, y = 0.0f;
    m.Map(f.x, f.y, x, y);
    // A local follower takes the bone's place and turn as its own local transform, so its parent
    // has to share the skeleton's space. The others get a world position only, through the
    // skeleton node and its mirroring, and keep their rotation.
    if (f.local) {
      f.node->localPosition = Vector3(x, y, f.node->localPosition.z);
      // The angle of the bone's x axis, turned from radians into degrees.
      f.node->localRotation = Quaternion::Euler(0.0f, 0.0f, std::atan2(m.c, m.a) * 57.29577951f);
    } else {
      f.node->SetPosition(mSkeletonNode->TransformPoint(Vector3(x, y, 0.0f)));
    }
  }
}

void UnitBehaviour::SetHP(Shared::Battle::IUnit& /*unit*/, int32_t currentHP, int32_t maxHP, int32_t shield) {
  // Falling from 100 to 80 is a hit; healing is not. After a release _lastHealth is 0, so the
  // first value of a new unit does not flash.
  if (currentHP < maxHP && currentHP < _lastHealth) StartHit();
  // The largest shield since there was last none: 50, 30, 70 give 50, 50, 70, and a shield of 0
  // starts over.
  _maxShield = shield >= 1 ? std::max(_maxShield, shield) : 0;
  if ((currentHP != _lastHealth || shield != _lastShield) && ingameUnitUIWidget != nullptr) {
    ingameUnitUIWidget->SetHpProgress(currentHP, maxHP, shield, _maxShield);
  }
  _lastHealth = currentHP;
  _lastShield = shield;
}

void UnitBehaviour::StartHit() {
  // Hits during a running flash are swallowed whole, flinch and sound included, so rapid damage
  // does not pile up.
  if (_currentHitEffectFrame > 0) return;
  _currentHitEffectFrame = HIT_ANIMATION_FRAME_LENGTH;
  if (mSpineController != nullptr) mSpineController->PlayHit();
  if (onHitSound != nullptr) {
    if (Client::UI::ArvSound* sound = Client::UI::ArvSound::Instance()) {
      const Vector3 at = node().position();
      sound->PlayTrack(*onHitSound, Platform::Render::Vec2{at.x, at.y});
    }
  }
}

// Counts frames, not seconds. A count of 3 gives two frames of flashColor and a third that puts
// the neutral colour back.
void UnitBehaviour::HitStep() {
  if (_currentHitEffectFrame <= 0) return;
  --_currentHitEffectFrame;
  const Platform::Render::Color c = _currentHitEffectFrame == 0 ? NEUTRAL_COLOR : flashColor;
  for (SceneRenderer* r : flashMeshRenderers) r->SetColor(SceneRenderer::COLOR_ADD, c);
  if (_currentWeaponBehaviour != nullptr) {
    for (SceneRenderer* r : _currentWeaponBehaviour->weaponRenderer()) r->SetColor(SceneRenderer::COLOR_ADD, c);
  }
}

void UnitBehaviour::PlayCast(uint8_t animationId, Shared::Time start) {
  // Ids below the first shot are no casts, and a dying unit must not have a shot laid over its
  // death.
  if (mSpineController == nullptr || mDying || animationId < SpineController::FIRST_SHOT_ID) return;
  // Uses the move flags of the last SetAnimation. A later state with the same start time is
  // recognised as this very shot and does not play it twice.
  mSpineController->PlayAnimationByKey(animationId, 1.0f, start, mMoveFlags);
}

// Takes over the battle's animation state. The stun goes first, because PlayAnimationByKey below
// holds back movement and shots while it lasts.
void UnitBehaviour::SetAnimation(const Common::IUnitAnimationStateComponent& component) {
  if (mSpineController == nullptr) return;
  mMoveFlags = component.MoveFlags();
  // The battle holds a stunned unit in its stun's strong animation.
  mSpineController->SetStunned(component.CurrAnimState() == Common::AnimState::StrongAnim &&
                               component.AnimationId() == SpineController::STUN_ID);
  if (component.CurrAnimState() == Common::AnimState::CustomAnim) {
    mIsCustomAnimationSet = true;
    const std::string name = component.AnimationName();
    // The state can arrive repeatedly; only a change of name starts the animation, so a running
    // one is not restarted.
    if (name != mCustomAnimationName) {
      mCustomAnimationName = name;
      mSpineController->PlayAnimationByName(name, component.IsLoop());
    }
    return;
  }
  // On leaving a custom animation its tracks are emptied and the weapon pose is set up again.
  // Clearing the name lets the same animation play next time.
  if (mIsCustomAnimationSet) {
    mIsCustomAnimationSet = false;
    mCustomAnimationName.clear();
    mSpineController->DisableAimLayers(false);
    mSpineController->SetupCurrentAttackAnimations();
  }
  if (component.CurrAnimState() == Common::AnimState::TmpCustomIdle) {
    mSpineController->PlayInterruptibleAnimation(0, component.AnimationName());
  } else {
    mSpineController->PlayAnimationByKey(component.AnimationId(), component.Speed(),
                                         component.StrongAnimationStartTime(), component.MoveFlags());
  }
}

void UnitBehaviour::SetVisible(bool value) {
  // Skips repeated values, except for the first call after OnRetain.
  if (mVisibleApplied && value == mVisible) return;
  mVisible = value;
  mVisibleApplied = true;
  ApplyVisible();
}

void UnitBehaviour::ApplyVisible() {
  for (SceneRenderer* r : cachedRenderers) r->enabled = mVisible;
  if (_currentWeaponBehaviour != nullptr) _currentWeaponBehaviour->SetVisible(mVisible);
  if (!mVisible) {
    // Only hidden, not given back; Update places the widget again while the unit is visible.
    if (ingameUnitUIWidget != nullptr) ingameUnitUIWidget->Hide();
    if (eventFxManager != nullptr) eventFxManager->Clear();
  }
}

void UnitBehaviour::SetFreeze(bool value) {
  if (mSpineController != nullptr) mSpineController->Freeze(value);
}

void UnitBehaviour::CreateUnitUI(UnitRole role, std::string_view name) {
  // Asks for no second widget while one is held. Without a window, as for destroyable objects,
  // there is none at all.
  if (mAnchors == nullptr || ingameUnitUIWidget != nullptr || _ingameUnitUI == nullptr || _unit == nullptr) return;
  ingameUnitUIWidget = _ingameUnitUI->CreateWidget(*_unit, role);
  if (ingameUnitUIWidget == nullptr) return;
  ingameUnitUIWidget->SetName(name);
  ingameUnitUIWidget->PlaceAt(mAnchors->GetAnchor(AnchorType::UI).position());
}

// With store it remembers the slot and swaps the weapon. In either case a changed ability selects
// the set the controller returns to after other shots.
void UnitBehaviour::RefreshSelectedActiveSlot(const Common::IAbilitySlotInfo* slotInfo, bool store,
                                              Common::AbilitySlotId selectedSlotId, const std::string& path) {
  if (store) {
    // An explicitly given slot wins over the one in slotInfo; with neither, the old one stays.
    if (selectedSlotId.IsValid()) {
      _selectedSlotId = selectedSlotId;
    } else if (slotInfo != nullptr) {
      _selectedSlotId = slotInfo->SlotTypeId();
    }
    if (!path.empty() && mWeaponLoader) {
      std::unique_ptr<WeaponBehaviour> weapon = mWeaponLoader(path);
      // The weapon in hand is kept when the path is empty or the loader returns nothing.
      if (weapon != nullptr) SwapWeapon(std::move(weapon));
    }
  }
  if (mSpineController != nullptr && slotInfo != nullptr && slotInfo->AbilityId() != _selectedAbilityId) {
    mSpineController->SetAttackCache(mSpineController->GetAnimationId(slotInfo->AnimationName()), true);
    _selectedAbilityId = slotInfo->AbilityId();
  }
}

void UnitBehaviour::RefreshAbilityAnimation(const Common::IAbilitySlotInfo* slotInfo) {
  if (mSpineController == nullptr) return;
  if (slotInfo == nullptr) {
    // Forgetting the ability lets the same one be applied again after a gap.
    _lastAbilityId = -1;
    return;
  }
  if (slotInfo->AbilityId() == _lastAbilityId) return;
  // Not stored: once its shot ends, the controller goes back to the selected ability's set.
  mSpineController->SetAttackCache(mSpineController->GetAnimationId(slotInfo->AnimationName()), false);
  _lastAbilityId = slotInfo->AbilityId();
}

void UnitBehaviour::SwapWeapon(std::unique_ptr<WeaponBehaviour> weapon) {
  // A unit without a weapon anchor shows no weapon; the one passed in is destroyed on return.
  if (weaponAnchor == nullptr) return;
  if (_currentWeaponBehaviour != nullptr) {
    // Out of the unit's tree first: its nodes go with the component.
    _currentWeaponBehaviour->TakeOutOfScene();
    _currentWeaponBehaviour.reset();
  }
  _currentWeaponBehaviour = std::move(weapon);
  _currentWeaponBehaviour->PlaceUnder(*weaponAnchor, false);
  SceneNode& n = _currentWeaponBehaviour->node();
  n.SetActive(true);
  // Drops any transform from the weapon's template, so it sits exactly on the anchor.
  n.localPosition = Vector3(0.0f, 0.0f, 0.0f);
  n.localRotation = Quaternion::identity();
  n.localScale = Vector3(1.0f, 1.0f, 1.0f);
  // From here on the Cast anchor is the weapon's muzzle, so effects that use it follow the weapon.
  if (SceneNode* muzzle = _currentWeaponBehaviour->weaponMuzzle()) mAnchors->SetAnchor(AnchorType::Cast, *muzzle);
  _currentWeaponBehaviour->SetVisible(mVisible);
}

void UnitBehaviour::FlyOffHPChange(int32_t damage, bool isCritical, int32_t /*targetTeamLevel*/, bool isIncomDamage,
                                   SceneNode* /*parentTransform*/) {
  if (_ingameUnitUI == nullptr || mAnchors == nullptr) return;
  // The number is shown without its sign: -40 and 40 both read 40, and the flags tell the cases
  // apart.
  _ingameUnitUI->SpawnDamage(mAnchors->GetAnchor(AnchorType::UI).position(), std::abs(damage), isCritical,
                             isIncomDamage);
}

void UnitBehaviour::OnDeath() {
  ReleaseWidget();
  mPredictHistory.reset();
  // With no interpolator PositionStep does nothing, so the body stays where it died.
  mInterpolatedTransform = nullptr;
  mDying = true;
  if (deathPoolId >= 0 && mAnchors != nullptr && mAnchors->HasAnchor(deathEffectAnchor)) {
    SceneNode& anchor = mAnchors->GetAnchor(deathEffectAnchor);
    SpawnEffect(deathPoolId, anchor.position(), anchor.lossyScale());
  }
  if (mSpineController != nullptr && _unit != nullptr) {
    // May report the end before it returns, when the unit has no death clip, so nothing may touch
    // the unit's state after it.
    mSpineController->ManageDeath(_unit->AnimationId());
  } else {
    OnDeathFinished();
  }
}

void UnitBehaviour::OnDeathFinished() {
  if (eventFxManager != nullptr) eventFxManager->Clear();
  // In the scene, the pool takes the view back; without a pool, or already taken out, it is
  // cleaned up directly.
  if (mPool != nullptr && InScene()) {
    mPool->Release(this);
  } else {
    OnRelease();
  }
}

void UnitBehaviour::OnJumpStart(bool wasFlying) {
  SpawnEffect(wasFlying ? jumpAirPoolId : jumpPoolId, node().position(), Vector3(1.0f, 1.0f, 1.0f));
  if (sounds != nullptr) sounds->Play("jump", node().position());
}

void UnitBehaviour::OnAnimationEvent(int32_t id, float parameter) {
  if (eventFxManager != nullptr) eventFxManager->Spawn(id, parameter);
}

void UnitBehaviour::SpawnEffect(int32_t effectPool, Vector3 where, Vector3 scale) {
  if (effectPool < 0 || mPool == nullptr) return;
  auto* effect = mPool->Retain<ViewObject>(effectPool);
  if (effect == nullptr) return;
  // Effects hang beside the unit, not under it, so they stay in place when it moves on or is
  // released. With no parent to hang under, the effect goes straight back to its pool.
  SceneNode* parent = node().parent();
  if (parent == nullptr) {
    mPool->Release(effect);
    return;
  }
  effect->PlaceUnder(*parent, false);
  effect->node().SetActive(true);
  // Set after the effect is under its parent, because a world position depends on the parent's
  // transform.
  effect->node().SetPosition(where);
  effect->node().localScale = scale;
  // Plays once: an effect of no life of its own fades out at once.
  if (auto* fx = dynamic_cast<ArvFxBehaviour*>(effect)) {
    // A life of its own means that the first motion sits on the effect's root and lasts longer
    // than 0; the negated comparison also catches NaN.
    if (fx->Motions().empty() || fx->Motions().front().node != &fx->node() || !(fx->Motions().front().life > 0.0f)) {
      fx->ManageRelease();
    }
  }
}

Quaternion UnitBehaviour::GetInterpolatedRotation() const {
  return mPredictHistory != nullptr ? mPredictHistory->Rotation() : node().localRotation;
}

// Prefers the recorded history for a predicted unit and falls back to the live anchor, or to the
// unit's node before Setup has made the anchors.
void UnitBehaviour::GetInterpolatedAnchorData(AnchorType anchorType, Vector3& p, Quaternion& r) {
  AnchorInfo info;
  if (mPredictHistory != nullptr && mPredictHistory->TryGetAnchor(anchorType, info)) {
    p = info.p;
    r = info.r;
    return;
  }
  SceneNode& anchor = mAnchors != nullptr ? mAnchors->GetAnchor(anchorType) : node();
  p = anchor.position();
  r = anchor.rotation();
}

// --- Target indicator -----------------------------------------------------------------

TargetSelectorManager::TargetSelectorManager(IUnitAnchorProvider& provider, Client::UI::MacroPool& pool)
    : unitAnchorProvider(&provider), mPool(&pool) {
  attackTargetPoolId = pool.GetPoolId(std::string(TARGET_INDICATOR_PREFAB));
}

TargetSelectorManager::~TargetSelectorManager() { OnBattleExit(); }

// Puts the one indicator on a living unit other than the caster. It is taken from the pool on
// first need and then moved from target to target.
void TargetSelectorManager::ShowTargetIndicator(const Shared::Battle::IUnit* targetUnit, DecalType type) {
  if (targetUnit == nullptr || !targetUnit->IsAlive() || targetUnit->Id() == CasterID) return;
  if (attackTargetDecal == nullptr) {
    if (attackTargetPoolId < 0) return;
    Client::UI::MacroPoolObject* object = mPool->Get<Client::UI::MacroPoolObject>(attackTargetPoolId);
    if (object == nullptr) return;
    attackTargetDecal = dynamic_cast<ITargetIndicatorDecal*>(object);
    if (attackTargetDecal == nullptr) {
      // An object of another kind goes straight back, otherwise nothing would hold it any more.
      mPool->Release(object);
      return;
    }
    // Both pointers name the same object, one for showing it and one for giving it back, and must
    // be set and cleared together.
    mHeldObject = object;
  }
  SceneNode* anchor = unitAnchorProvider->AnchorForUnit(targetUnit->Id(), attackTargetDecal->DecalAnchor());
  if (anchor == nullptr) return;
  attackTargetDecal->Init(type);
  attackTargetDecal->Show(*anchor);
  // Called after Init and Show, so the object already has its type and anchor; this happens on
  // each change of target too.
  mHeldObject->OnRetain();
}

void TargetSelectorManager::HideTargetIndicator(DecalType /*type*/) { OnBattleExit(); }

void TargetSelectorManager::OnBattleExit() {
  // Makes a second call harmless: hiding, leaving the battle and the destructor all end here.
  if (mHeldObject == nullptr) return;
  Client::UI::MacroPoolObject* object = mHeldObject;
  // Cleared before the release, so a call that comes back in during it finds nothing held.
  attackTargetDecal = nullptr;
  mHeldObject = nullptr;
  mPool->Release(object);
}

}  // namespace Client::Battle::View
