#pragma once

// The mission scene's components the battle view drives: the level's
// settings object (`LevelDataStorage`), plants that swing when the hero
// walks through them (`InteractiveFoliage`) and vertical beams stretched to
// reach a fixed height (`LaserScaler`); and the level scene itself, made
// from its template with those components read off its nodes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/battle/LevelDataStorage.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/UITime.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/SceneNode.h"
#include "platform/scene/SceneTemplate.h"

namespace Client::Battle::View {

class InteractiveFoliage : public Client::UI::IUIUpdate {
 public:
  InteractiveFoliage() = default;
  InteractiveFoliage(const InteractiveFoliage&) = delete;
  InteractiveFoliage& operator=(const InteractiveFoliage&) = delete;
  ~InteractiveFoliage() override;

  // The plants (template).
  std::vector<Platform::Scene::SceneNode*> spriteRenderers;
  // Radians per second.
  Platform::Engine::Vector2 speedRotationRange{3.0f, 4.0f};
  // Degrees.
  float AmplitudeRotationRange = 38.0f;
  // Seconds of one swing.
  Platform::Engine::Vector2 lifetimeRange{0.9f, 1.5f};
  float collisionDistance = 1.0f;
  // Horizontal movement per frame below which the hero stands.
  float movementTolerance = 0.1f;
  Platform::Engine::Vector3 rotVector{0.0f, 0.0f, 1.0f};

  struct Sprite {
    Platform::Scene::SceneNode* transform = nullptr;
    Platform::Engine::Vector2 position;
    Platform::Engine::Quaternion initialRotation;
    Platform::Engine::Quaternion currentRotation;
    float amplitude = 0.0f;
    float speed = 0.0f;
    float swingLength = 0.0f;
    float timeLeft = 0.0f;
  };

  // At scene start: each plant moves from its parent to `root` keeping its
  // world placement and draws its swing from the UI's own generator.
  void Start(Platform::Scene::SceneNode& root);
  const Platform::Scene::SceneNode* Target() const { return target; }
  void SetTarget(const Platform::Scene::SceneNode* value);
  // One frame of `deltaTime` seconds.
  void Swing(float deltaTime);
  void UIUpdate() override { Swing(Client::UI::UITime::deltaTime()); }

  const std::vector<Sprite>& Sprites() const { return mSprites; }
  int32_t spriteCount() const { return static_cast<int32_t>(mSprites.size()); }

 private:
  std::vector<Sprite> mSprites;
  const Platform::Scene::SceneNode* target = nullptr;
  float interactingObjectLastPosX = 0.0f;
  bool mUpdating = false;
};

class LaserScaler : public Client::UI::IUIUpdate {
 public:
  explicit LaserScaler(Platform::Scene::SceneNode& beam);
  LaserScaler(const LaserScaler&) = delete;
  LaserScaler& operator=(const LaserScaler&) = delete;
  ~LaserScaler() override;

  // The beam's unscaled height, and the world height it must reach.
  float height = 1.0f;
  float collisionHeight = 1.5f;

  // Late in the frame.
  void LateUpdate();
  void UIUpdate() override { LateUpdate(); }

 private:
  Platform::Scene::SceneNode* mBeam;
};

// A mission's level scene: the template's instance under a parent (which
// must outlive it), with the components its nodes carry. The parent's tree
// holds the instance; the scene owns the components and takes its instance
// out again when it goes.
class LevelScene {
 public:
  LevelScene(const LevelScene&) = delete;
  LevelScene& operator=(const LevelScene&) = delete;
  ~LevelScene();

  // Null when the library has no template of that path (logged).
  static std::unique_ptr<LevelScene> Load(const Platform::Scene::SceneTemplateLibrary& library, std::string_view path,
                                          Platform::Scene::SceneNode& parent,
                                          Platform::Scene::SceneRenderers& renderers);

  Platform::Scene::SceneNode& Root() { return *mRoot; }
  LevelDataStorage& Storage() { return mStorage; }
  InteractiveFoliage* Foliage() { return mFoliage.get(); }
  const std::vector<std::unique_ptr<LaserScaler>>& Lasers() const { return mLasers; }

 private:
  LevelScene() = default;
  void Read(const Platform::Scene::TemplateNode& t, Platform::Scene::SceneNode& node);

  Platform::Scene::SceneNode* mRoot = nullptr;
  Platform::Scene::SceneRenderers* mRenderers = nullptr;
  std::vector<std::unique_ptr<Client::UI::AnimationMachine>> mMachines;
  std::unique_ptr<InteractiveFoliage> mFoliage;
  std::vector<std::unique_ptr<LaserScaler>> mLasers;
  // Declared last, so it goes first: its visibility group never outlives
  // the machines it plays.
  LevelDataStorage mStorage;
};

}  // namespace Client::Battle::View
