/*
 * Ties scene animations to what the camera sees and to explicit requests. OnCameraSet turns the
 * culling entries into spheres and registers with the UI updater; UIUpdate then copies the camera
 * record onto a scene node and tests the spheres, and a visibility change comes back through
 * OnCullingStateChanged, which plays or stops the entry's machine. The entries must therefore be
 * filled before the camera is set and keep their order afterwards. ManageSceneAnimation works on a
 * separate list, by index.
 */
#include "client/ui/battle/LevelDataStorage.h"

#include "client/ui/battle/BattleCamera.h"
#include "client/ui/framework/AnimationPresets.h"
#include "platform/scene/SceneCamera.h"

namespace Client::Battle::View {

LevelDataStorage::~LevelDataStorage() {
  if (mUpdating) Client::UI::UIUpdater::Remove(this);
  cullingGroup.reset();
}

Shared::Event<int32_t, bool>& LevelDataStorage::OnExternalCameraShake() {
  return Client::UI::AnimationPresetCameraShake::ExternalCameraShake();
}

Shared::Event<int32_t, bool>::Subscription LevelDataStorage::SubscribeCameraShake(CameraModule2& camera) {
  return OnExternalCameraShake().Add([&camera](int32_t priority, bool start) {
    if (start) {
      camera.PlayCameraShake(priority, priority);
    } else {
      camera.StopCameraShake(priority);
    }
  });
}

void LevelDataStorage::OnCameraSet(const Client::CameraRecord& camera) {
  // Without entries the flag stays false, so a later call can still build the group; once it is
  // built, further calls change nothing.
  if (mCameraSet || cullingGroups.empty()) return;
  mCameraSet = true;
  mCamera = &camera;
  mCameraNode = std::make_unique<Platform::Scene::SceneNode>("Camera");
  cullingGroup = std::make_unique<Platform::Scene::VisibilitySpheres>();
  cullingGroup->onStateChanged = [this](int32_t index, bool visible) { OnCullingStateChanged(index, visible); };
  for (const AnimationMachineCulling& entry : cullingGroups) {
    // The centre is read once here, so a sphere does not follow a node that moves later. Adding in
    // list order makes the sphere's index the entry's index.
    const Platform::Engine::Vector3 at = entry.transform != nullptr ? entry.transform->position() : Platform::Engine::Vector3();
    cullingGroup->Add(Platform::Scene::BoundingSphere{at, entry.radius});
  }
  if (!mUpdating) {
    Client::UI::UIUpdater::Add(this);
    mUpdating = true;
  }
}

void LevelDataStorage::UIUpdate() {
  if (cullingGroup == nullptr || mCamera == nullptr) return;
  mCameraNode->localPosition = mCamera->Position;
  mCameraNode->localRotation = mCamera->Rotation;
  Platform::Scene::SceneCamera cam(*mCameraNode);
  cam.orthographic = false;
  cam.fieldOfView = mCamera->FieldOfView;
  cam.pixelWidth = static_cast<int32_t>(mCamera->ScreenWidth);
  cam.pixelHeight = static_cast<int32_t>(mCamera->ScreenHeight);
  cullingGroup->Update(cam);
}

void LevelDataStorage::OnCullingStateChanged(int32_t index, bool visible) {
  if (index < 0 || static_cast<size_t>(index) >= cullingGroups.size()) return;
  const AnimationMachineCulling& entry = cullingGroups[static_cast<size_t>(index)];
  if (entry.animationMachine == nullptr) return;
  if (visible) {
    entry.animationMachine->PlayByTag(entry.stateTag);
  } else {
    entry.animationMachine->Stop();
  }
}

void LevelDataStorage::ManageSceneAnimation(int32_t index, bool play, int32_t stateTag) const {
  if (index < 0 || static_cast<size_t>(index) >= animationMachines.size()) return;
  Client::UI::AnimationMachine* machine = animationMachines[static_cast<size_t>(index)];
  if (machine == nullptr) return;
  if (play) {
    // Tags below 2 fall back to the default state: 0 and 1 play Default, 2 is passed on as 2.
    machine->PlayByTag(stateTag < 2 ? Client::UI::AnimationMachineStateTag::Default : stateTag);
  } else {
    machine->Stop();
  }
}

}  // namespace Client::Battle::View
