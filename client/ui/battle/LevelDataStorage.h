#pragma once

// The level's settings object in the mission scene: the smart camera's
// settings and rail, the scene animations the battle script starts and
// stops, the culling of decorative animations the camera does not see, the
// level's foliage, and the event through which level objects ask for a
// camera shake.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "client/app/loop/CameraControl.h"
#include "client/ui/battle/SmartCameraSettings.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/UITime.h"
#include "core/Event.h"
#include "platform/scene/SceneNode.h"
#include "platform/scene/VisibilitySpheres.h"

namespace Client::Battle::View {

class CameraModule2;
class InteractiveFoliage;

// A decorative animation that plays only while the camera sees it.
struct AnimationMachineCulling {
  Client::UI::AnimationMachine* animationMachine = nullptr;
  // Where it stands (its world position is the sphere's centre).
  const Platform::Scene::SceneNode* transform = nullptr;
  float radius = 1.0f;
  int32_t stateTag = Client::UI::AnimationMachineStateTag::Default;
};

struct LevelDataStorage : public Client::UI::IUIUpdate {
  LevelDataStorage() = default;
  LevelDataStorage(const LevelDataStorage&) = delete;
  LevelDataStorage& operator=(const LevelDataStorage&) = delete;
  // The visibility group goes with it.
  ~LevelDataStorage() override;

  // (priority, start): level objects ask for a shake. It is the one event
  // the animation presets of level objects raise.
  static Shared::Event<int32_t, bool>& OnExternalCameraShake();
  // Starts and stops `camera`'s shake of that priority (the priority is the
  // shake's id) on every request; the caller removes the subscription.
  static Shared::Event<int32_t, bool>::Subscription SubscribeCameraShake(CameraModule2& camera);

  // The rig's own settings apply when the level has none.
  std::optional<SmartCameraSettings> smartCameraSettings;
  CameraBehaviour cameraBehaviour = CameraBehaviour::Transition;
  float railCameraBackwardDistance = 3.0f;
  std::vector<CameraRailSegment> cameraRailSegments;
  InteractiveFoliage* interactiveFoliage = nullptr;
  // By index; a slot may be empty.
  std::vector<Client::UI::AnimationMachine*> animationMachines;
  std::vector<AnimationMachineCulling> cullingGroups;
  std::unique_ptr<Platform::Scene::VisibilitySpheres> cullingGroup;

  // The first rail point, or (0, 0) without a rail.
  Platform::Engine::Vector2 CameraInitialPosition() const {
    return cameraRailSegments.empty() ? Platform::Engine::Vector2() : cameraRailSegments.front().pos;
  }
  // Once, and only with culling entries: a visibility group for `camera`
  // (which must outlive the storage or be set again) with one sphere per
  // entry; from then on it is tested every frame.
  void OnCameraSet(const Client::CameraRecord& camera);
  // Plays or stops one of the level's machines (the storage itself stays as it is).
  void ManageSceneAnimation(int32_t index, bool play, int32_t stateTag) const;
  // The visibility test of one frame.
  void UIUpdate() override;

 private:
  void OnCullingStateChanged(int32_t index, bool visible);

  const Client::CameraRecord* mCamera = nullptr;
  // The camera's pose as a scene object, for the visibility test.
  std::unique_ptr<Platform::Scene::SceneNode> mCameraNode;
  bool mCameraSet = false;
  bool mUpdating = false;
};

}  // namespace Client::Battle::View
