/*
 * Builds a level from its template and runs its moving plants and beams. Load instantiates the
 * template under the parent, then Read walks template and instance side by side, turning component
 * records into settings, animation machines, foliage and lasers that point at the instance's
 * nodes. Foliage starts after that walk, because starting it moves plants to another parent.
 * Plants are updated only while a target is set, whereas a laser is updated for its whole life.
 * The destructor drops these objects before the nodes they point at.
 */
#include "client/ui/battle/LevelScene.h"

#include <cmath>

#include "client/ui/battle/ViewAssets.h"
#include "log/Log.h"
#include "platform/engine/Curves.h"

namespace Client::Battle::View {

using Platform::Engine::Quaternion;
using Platform::Engine::Vector2;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;
using Platform::Scene::TemplateComponent;
using Platform::Scene::TemplateNode;

namespace {
// More scene animations than a level addresses: a damaged index.
constexpr int32_t MAX_SCENE_ANIMATIONS = 1024;

int32_t LevelInt(const TemplateComponent& c, std::string_view key, int32_t fallback) {
  const float v = ViewNumber(c, key, static_cast<float>(fallback));
  // The limits lie inside the int32_t range, where the cast is defined; a NaN fails both
  // comparisons and gives the fallback. The fraction is cut off, so 1.9 reads as 1.
  return v > -2.0e9f && v < 2.0e9f ? static_cast<int32_t>(v) : fallback;
}
}  // namespace

// --- InteractiveFoliage ------------------------------------------------------------

InteractiveFoliage::~InteractiveFoliage() {
  if (mUpdating) Client::UI::UIUpdater::Remove(this);
}

void InteractiveFoliage::Start(SceneNode& root) {
  mSprites.clear();
  for (SceneNode* plant : spriteRenderers) {
    if (plant == nullptr) continue;
    // Plants already under the root, or without a parent, stay where they are. The position and
    // rotation read below are world values, so they hold after the move.
    if (plant->parent() != nullptr && plant->parent() != &root) plant->SetParent(root, true);
    Sprite s;
    s.transform = plant;
    const Vector3 p = plant->position();
    s.position = Vector2(p.x, p.y);
    s.initialRotation = plant->rotation();
    s.currentRotation = s.initialRotation;
    // The UI's generator: the battle's stays untouched.
    s.amplitude = Platform::Engine::Random::Range(0.0f, AmplitudeRotationRange);
    s.speed = Platform::Engine::Random::Range(speedRotationRange.x, speedRotationRange.y);
    s.swingLength = Platform::Engine::Random::Range(lifetimeRange.x, lifetimeRange.y);
    mSprites.push_back(s);
  }
}

// Registers for updates only while there is both a target and a plant, so Start has to run first:
// with no sprites yet, the target is stored but nothing swings. Taking the target's x here keeps
// its distance from the previous target from counting as a step in the first frame.
void InteractiveFoliage::SetTarget(const SceneNode* value) {
  target = value;
  if (target != nullptr) interactingObjectLastPosX = target->position().x;
  const bool run = target != nullptr && !mSprites.empty();
  if (run && !mUpdating) {
    Client::UI::UIUpdater::Add(this);
    mUpdating = true;
  } else if (!run && mUpdating) {
    Client::UI::UIUpdater::Remove(this);
    mUpdating = false;
  }
}

void InteractiveFoliage::Swing(float deltaTime) {
  if (target == nullptr || mSprites.empty()) return;
  const Vector3 at = target->position();
  const float moved = at.x - interactingObjectLastPosX;
  // With a tolerance of 0.1, a step of 0.05 gives 0 and starts no swing, 0.25 gives 1 and -0.25
  // gives -1.
  const float direction = std::fabs(moved) > movementTolerance ? (moved > 0.0f ? 1.0f : -1.0f) : 0.0f;
  for (Sprite& s : mSprites) {
    // A plant in mid-swing is not restarted; it can be hit again once its time has run out.
    if (direction == 0.0f || s.timeLeft > 0.0f) continue;
    if (std::fabs(at.x - s.position.x) <= collisionDistance && std::fabs(at.y - s.position.y) <= collisionDistance) {
      s.timeLeft = s.swingLength;
      // Plants bend away from the way the hero walks.
      s.speed = -(std::fabs(s.speed) * direction);
    }
  }
  for (Sprite& s : mSprites) {
    if (s.timeLeft <= 0.0f) continue;
    const float elapsed = s.swingLength - s.timeLeft;
    // The remaining time damps the swing. With length 1.2, speed -3, amplitude 20 and 0.8 s left,
    // elapsed is 0.4 and the angle is sin(-1.2) * 20 * 0.8, about -14.9 degrees.
    const float angle = std::sin(elapsed * s.speed) * s.amplitude * s.timeLeft;
    // The angle is applied to the resting rotation, not to the last one, so frames do not add up.
    s.currentRotation = s.initialRotation * Quaternion::AngleAxis(angle, rotVector);
    s.timeLeft -= deltaTime;
    // A finished swing leaves the plant upright, not at its last small angle.
    if (s.timeLeft <= 0.0f) s.currentRotation = s.initialRotation;
    s.transform->SetRotation(s.currentRotation);
  }
  // Stored even when no plant was hit, so the next frame measures its own step alone.
  interactingObjectLastPosX = at.x;
}

// --- LaserScaler -------------------------------------------------------------------

LaserScaler::LaserScaler(SceneNode& beam) : mBeam(&beam) { Client::UI::UIUpdater::Add(this); }

LaserScaler::~LaserScaler() { Client::UI::UIUpdater::Remove(this); }

void LaserScaler::LateUpdate() {
  // A beam of no height cannot be stretched to anything.
  if (!(height > 0.0f)) return;
  // The scale is the distance from the beam's y to the target height, in beam heights: at y 5.5
  // with collisionHeight 1.5 and height 2 it is 4 / 2 = 2. The absolute value lets the beam start
  // on either side of that height.
  mBeam->localScale = Vector3(1.0f, std::fabs(collisionHeight - mBeam->position().y) / height, 1.0f);
}

// --- LevelScene --------------------------------------------------------------------

LevelScene::~LevelScene() {
  // Lasers and foliage go first: their destructors take them off the updater, and they hold
  // pointers to nodes of the instance destroyed below.
  mLasers.clear();
  mFoliage.reset();
  if (mRoot == nullptr) return;
  if (mRenderers != nullptr) mRenderers->RemoveTree(*mRoot);
  // Detach hands ownership back from the parent, and the local pointer destroys the instance at
  // the end of this scope, after its renderers have been taken out.
  std::unique_ptr<SceneNode> instance = mRoot->Detach(false);
  mRoot = nullptr;
}

std::unique_ptr<LevelScene> LevelScene::Load(const Platform::Scene::SceneTemplateLibrary& library, std::string_view path,
                                             SceneNode& parent, Platform::Scene::SceneRenderers& renderers) {
  const Platform::Scene::SceneTemplate* t = library.Find(path);
  if (t == nullptr) {
    Shared::Log::e("Level scene {0} is not found", std::string(path));
    return nullptr;
  }
  std::unique_ptr<LevelScene> scene(new LevelScene());
  scene->mRenderers = &renderers;
  scene->mRoot = &parent.Adopt(t->Instantiate(renderers));
  scene->Read(t->root, *scene->mRoot);
  // Start must wait until Read has finished, since Read pairs children by position and moving
  // plants in between would shift those positions.
  if (scene->mFoliage != nullptr) {
    scene->mFoliage->Start(*scene->mRoot);
    scene->mStorage.interactiveFoliage = scene->mFoliage.get();
  }
  return scene;
}

void LevelScene::Read(const TemplateNode& t, SceneNode& node) {
  Client::UI::AnimationMachine* machine = nullptr;
  {
    auto made = std::make_unique<Client::UI::AnimationMachine>();
    ReadAnimationStates(t, *made);
    // A node without animation states gets no machine, and its components below then store null.
    // The machines are held by pointer, so the raw pointers stay valid when the vector grows.
    if (!made->states.empty()) {
      machine = made.get();
      mMachines.push_back(std::move(made));
    }
  }
  LevelDataStorage& s = mStorage;
  for (const TemplateComponent& c : t.components) {
    if (c.type == "LevelDataStorage") {
      s.cameraBehaviour = LevelInt(c, "cameraBehaviour", 0) == 1 ? CameraBehaviour::Rail : CameraBehaviour::Transition;
      s.railCameraBackwardDistance = ViewNumber(c, "railCameraBackwardDistance", s.railCameraBackwardDistance);
    } else if (c.type == "SmartCameraSettings") {
      SmartCameraSettings settings;
      settings.yOffset = ViewNumber(c, "yOffset", settings.yOffset);
      settings.xOffset = ViewNumber(c, "xOffset", settings.xOffset);
      settings.rectWidth = ViewNumber(c, "rectWidth", settings.rectWidth);
      settings.rectHeight = ViewNumber(c, "rectHeight", settings.rectHeight);
      settings.transitionTime = ViewNumber(c, "transitionTime", settings.transitionTime);
      settings.cameraLerpCoeff = ViewNumber(c, "cameraLerpCoeff", settings.cameraLerpCoeff);
      settings.UnitCullingWidth = ViewNumber(c, "UnitCullingWidth", settings.UnitCullingWidth);
      // Keys the template leaves out keep the struct's defaults. If several nodes carry this
      // component, the last one visited wins.
      s.smartCameraSettings = settings;
    } else if (c.type == "CameraRailSegment") {
      // Segments keep the order of the walk, parents before children, and the first one gives the
      // camera's initial position.
      s.cameraRailSegments.push_back(
          CameraRailSegment{Vector2(ViewNumber(c, "x", 0.0f), ViewNumber(c, "y", 0.0f)), ViewNumber(c, "vertical", 0.0f) != 0.0f});
    } else if (c.type == "SceneAnimation") {
      const int32_t index = LevelInt(c, "index", -1);
      // A missing index reads as -1 and is rejected here too; the upper limit keeps a damaged
      // value from causing a huge resize.
      if (index < 0 || index >= MAX_SCENE_ANIMATIONS) {
        Shared::Log::e("Level scene animation index {0} of {1} is out of range", index, std::string(node.Name()));
        continue;
      }
      // Gaps are filled with null: index 4 on an empty list makes five slots, of which 0 to 3 stay
      // empty until their own components are read.
      if (s.animationMachines.size() <= static_cast<size_t>(index)) s.animationMachines.resize(static_cast<size_t>(index) + 1);
      s.animationMachines[static_cast<size_t>(index)] = machine;
    } else if (c.type == "AnimationMachineCulling") {
      AnimationMachineCulling entry;
      entry.animationMachine = machine;
      entry.transform = &node;
      entry.radius = ViewNumber(c, "radius", entry.radius);
      entry.stateTag = LevelInt(c, "stateTag", entry.stateTag);
      s.cullingGroups.push_back(entry);
    } else if (c.type == "InteractiveFoliage") {
      if (mFoliage != nullptr) {
        Shared::Log::e("A second foliage of the level ({0}) is left out", std::string(node.Name()));
        continue;
      }
      mFoliage = std::make_unique<InteractiveFoliage>();
      InteractiveFoliage& f = *mFoliage;
      f.speedRotationRange = Vector2(ViewNumber(c, "speedRotationMin", f.speedRotationRange.x),
                                     ViewNumber(c, "speedRotationMax", f.speedRotationRange.y));
      f.AmplitudeRotationRange = ViewNumber(c, "AmplitudeRotationRange", f.AmplitudeRotationRange);
      f.lifetimeRange = Vector2(ViewNumber(c, "lifetimeMin", f.lifetimeRange.x), ViewNumber(c, "lifetimeMax", f.lifetimeRange.y));
      f.collisionDistance = ViewNumber(c, "collisionDistance", f.collisionDistance);
      f.movementTolerance = ViewNumber(c, "movementTolerance", f.movementTolerance);
      // Only direct children become plants; deeper nodes move along with them.
      for (const auto& child : node.children()) f.spriteRenderers.push_back(child.get());
    } else if (c.type == "LaserScaler") {
      auto laser = std::make_unique<LaserScaler>(node);
      laser->height = ViewNumber(c, "height", laser->height);
      laser->collisionHeight = ViewNumber(c, "collisionHeight", laser->collisionHeight);
      mLasers.push_back(std::move(laser));
    }
  }
  // The instance has the template's children in order.
  const size_t n = std::min(t.children.size(), node.children().size());
  for (size_t i = 0; i < n; ++i) Read(t.children[i], *node.children()[i]);
}

}  // namespace Client::Battle::View
