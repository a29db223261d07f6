#pragma once

// The battle view's camera: puts the scene's rig in place, runs a state
// machine once per frame (hero follow, fixed points, cinematic moves and the
// returns to the hero), follows the hero through the smart camera (safe
// rectangle with side switches, or the level's rail) and plays shakes by
// priority. It never moves the camera itself: it writes the rig's inputs and
// the rig places the camera late in the frame. The scene plane is x right,
// y up; points handed to the camera have z = 0. Without the rig template
// every operation does nothing.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "battle/common/descriptions/MapData.h"
#include "client/app/loop/CameraControl.h"
#include "client/ui/battle/LevelDataStorage.h"
#include "client/ui/battle/SmartCameraSettings.h"
#include "core/Event.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneNode.h"

namespace Client::Battle::View {

using Platform::Engine::Vector2;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;

// The id of the visual object that started a shake.
using ShakeId = int32_t;
constexpr ShakeId INVALID_SHAKE_ID = std::numeric_limits<int32_t>::min();

// The rig made from the template: the scene camera, the orbit that places it,
// the safe rectangle's anchor and the settings the smart camera reads.
class CameraRig {
 public:
  explicit CameraRig(const CameraRigAsset& asset);
  CameraRig(const CameraRig&) = delete;
  CameraRig& operator=(const CameraRig&) = delete;

  Client::CameraRecord camera;
  Client::CameraControl2 control;
  // The player's zoom limits and step (the template's).
  float zoomMin = 0.5f;
  float zoomMax = 2.0f;
  float zoomStep = 1.15f;
  Vector3 rectPosition;
  const LevelDataStorage* levelDataStorage = nullptr;
  SmartCameraSettings ownSettings;
  SmartCameraShakeSettings shakeSettings;

  // The level's settings when it has them, else the rig's.
  const SmartCameraSettings& Smart() const;
  // The width of the field the camera sees at the target distance.
  float VisibleWidth() const { return control.CameraBoundsSize().x; }
  // The same without the player's zoom.
  float UnzoomedVisibleWidth() const { return control.Zoom > 0.0f ? VisibleWidth() / control.Zoom : VisibleWidth(); }
};

class CameraModule2;

class SmartCamera {
 public:
  enum class CameraRailSample : uint8_t { Current = 0, Start = 1, End = 2 };

  SmartCamera(CameraRig& rig, CameraModule2& module);

  // The map progress window reads it.
  int32_t currentRailIndex = 0;

  void SetSmartCameraTarget(const SceneNode* unit);
  void UpdateSmartCamera();
  void ForceSmartCameraSegment(int32_t segment);
  // Null for an index outside the rail.
  const CameraRailSegment* GetRailSegment(int32_t index) const;
  int32_t GetNextRailIndex(bool next) const;

  CameraBehaviour Behaviour() const { return _smartCameraBehaviour; }
  bool IsLeft() const { return _smartCameraLeft; }
  bool IsInTransition() const { return _smartCameraIsInTransition; }
  float CurrentTransitionTime() const { return _currentTransitionTime; }
  float LastPositionX() const { return _lastPositionX; }
  CameraModule2& Module() const { return *_cameraModule; }

 private:
  bool Inside(Vector3 hero) const;
  void ClipAnchor(Vector3 hero);
  void CheckSideSwitch(Vector3 hero);
  void TransitionUpdate();
  void RailUpdate();
  Vector3 RailPosition();
  bool ChangeRailSegment(bool next);
  int32_t RailCount() const;
  void FollowAim(Vector3 aim);

  CameraRig* _cameraControl;
  CameraModule2* _cameraModule;
  const SceneNode* _controlledUnit = nullptr;
  CameraBehaviour _smartCameraBehaviour = CameraBehaviour::Transition;
  bool _smartCameraLeft = true;
  bool _smartCameraIsInTransition = false;
  float _currentTransitionTime = 0.0f;
  float _lastPositionX = 0.0f;
};

class SmartCameraShake {
 public:
  explicit SmartCameraShake(CameraRig& rig);
  void PlayCameraShake(int32_t priority, ShakeId id);
  void StopCameraShake(ShakeId id);
  void ResetCameraShake();
  void Update();

  bool IsPlaying() const { return _isPlaying; }
  int32_t CurrentPriority() const { return _currentPriority; }
  ShakeId CurrentId() const { return _currentId; }
  float Phase() const { return _currentTime; }

 private:
  CameraRig* _cameraControl;
  int32_t _currentPriority = -1;
  ShakeId _currentId = INVALID_SHAKE_ID;
  bool _isPlaying = false;
  float _currentTime = 0.0f;
  const SmartCameraShakeSettings::ShakePreset* _currentPreset = nullptr;
};

class CameraModule2 {
 public:
  static constexpr std::string_view CAMERA_PREFAB = "Assets/_DATA/Prefabs/Camera/GameCamera.prefab";
  static constexpr float MAP_SPEED = 50.0f;
  // How long the way back to the hero takes after the player looked away.
  static constexpr float FOLLOW_AGAIN_SECONDS = 0.25f;

  enum class CameraState : int32_t {
    Init = 0,
    Player = 1,
    Position = 2,
    FollowPosition = 3,
    PositionToPlayerAnimation = 4,
    PositionToPositionAnimation = 5,
    PositionToFollowPositionAnimation = 6,
    CinematicPositionToCinematicPositionAnimation = 7,
    StayInCinematicPosition = 8,
    WaitReturnFromCinematicPosition = 9,
    CinematicPositionToPlayerAnimation = 10,
  };
  enum class UserVisibilityType : int32_t { Visible = 0, OutsideLeft = 1, OutsideRight = 2 };

  // The rig template by asset path; null when there is none.
  using RigLoader = std::function<std::unique_ptr<CameraRigAsset>(std::string_view path)>;

  // Registers its per-frame update on the director's per-state scheduler.
  CameraModule2(const Client::CameraSettings& cameraSettings, const LevelDataStorage* storage,
                const RigLoader& loadRig);
  ~CameraModule2();
  CameraModule2(const CameraModule2&) = delete;
  CameraModule2& operator=(const CameraModule2&) = delete;

  void Destroy();

  // Class-wide: the current battle's camera and smart camera (null without
  // a rig), and the state, which outlives the module.
  static Client::CameraRecord* Camera() { return sCamera; }
  static SmartCamera* GetSmartCamera() { return sSmartCamera; }
  static CameraState State() { return sState; }
  static void SetState(CameraState state) { sState = state; }

  const SceneNode* PlayerTransform() const { return controlledUnit; }
  void SetPlayerTransform(const SceneNode* unit);
  void SetInitialPosition(Vector3 pos);
  void MoveToPlayer(float duration);
  void MoveToCinematicPositionWaitAndReturnToPlayer(Vector2 position, float distance, float moveDuration,
                                                    bool returnToPlayer, float stayDuration, float returnDuration);
  void ReturnToPlayer(float duration);
  // Clips are not played in battle.
  void PlayAnimationClip(std::string_view clipPath, bool returnToPlayer, float stayDuration, float returnDuration,
                         float curtainsOpenDelay);
  void Freeze();
  void PlayCameraShake(int32_t priority, ShakeId id);
  void StopCameraShake(ShakeId id);
  void ResetCameraShake();
  UserVisibilityType UserVisibility() const;
  // Where the camera's screen corners meet the plane y = 0: x from the
  // smallest to the largest x, the second coordinate from the largest z
  // down (w and h the extents).
  Platform::Render::Rect CameraProjection() const;

  // The player's own looks at the battle, which never reach it: zoom by
  // wheel steps (positive nearer) or by a pinch's factor (below 1 nearer)
  // between the rig's limits; a pan by a delta in the scene plane, which
  // leaves the hero and keeps the view's centre inside the level; and back
  // to following the hero. A pan during a scripted camera move is ignored.
  void Zoom(float steps);
  void ZoomBy(float factor);
  void Pan(Vector2 delta);
  void FollowHero();
  float ZoomFactor() const { return cameraControl != nullptr ? cameraControl->control.Zoom : 1.0f; }
  // Whether the player moved the camera away from the hero.
  bool PlayerLooks() const { return mPlayerLooks; }
  // The level's extent in the scene plane (the pan stays inside it); an
  // empty box lets the pan go anywhere.
  void SetLevelBounds(Vector2 min, Vector2 max);
  // Scene units per screen pixel at the camera's distance, for a picture
  // `screenHeight` pixels high (the field of view is vertical).
  float UnitsPerPixel(float screenHeight) const;
  // The box around every collider of the map (false without any).
  static bool LevelExtent(const Shared::Battle::Common::IMapData& map, Vector2& min, Vector2& max);
  // The module that owns the current battle's rig, if any.
  static CameraModule2* Current() { return sRigOwner; }

  // The per-frame step (the scheduler calls it).
  void Update();
  // Late in the frame, after everything that moves: the rig places the camera.
  void LateUpdate();

  bool HasRig() const { return cameraControl != nullptr; }
  CameraRig* Rig() { return cameraControl.get(); }
  const SmartCameraShake* Shake() const { return _smartCameraShake.get(); }
  const Client::CameraSettings& BattleCameraSettings() const { return battleCameraSettings; }
  // The rig's point now: the hero-follow point while following, else the fixed one.
  Vector3 CurrentPoint() const;

 private:
  friend class SmartCamera;
  void EnterState(CameraState state);
  void EnterPlayer();
  void EnterPosition(Vector3 p);
  void EnterFollowPosition(Vector3 p);
  void EnterPositionToPlayerAnimation(float duration);
  void EnterPositionToPositionAnimation(Vector3 start, Vector3 end, float duration);
  void EnterPositionToFollowPositionAnimation(Vector3 p);
  void EnterCinematicPositionToCinematicPositionAnimation(Vector3 fromPosition, Client::CameraSettings fromSettings,
                                                          Vector3 toPosition, Client::CameraSettings toSettings,
                                                          float moveDuration, bool returnToPlayer, float stayDuration,
                                                          float returnDuration);
  void EnterStayInCinematicPosition(bool returnToPlayer, float stayDuration, float returnDuration);
  void EnterWaitReturnFromCinematicPosition();
  void EnterCinematicPositionToPlayerAnimation(float duration);
  float Progress(bool zeroIsDone) const;
  void SetTarget(Vector3 p);
  void OnFocus(bool focused);
  void DropRig();

  static Client::CameraRecord* sCamera;
  static SmartCamera* sSmartCamera;
  static CameraState sState;
  static CameraModule2* sRigOwner;

  const SceneNode* controlledUnit = nullptr;
  std::unique_ptr<SmartCameraShake> _smartCameraShake;
  std::unique_ptr<CameraRig> cameraControl;
  std::unique_ptr<SmartCamera> mSmartCamera;
  Client::CameraSettings battleCameraSettings;
  double animationStartTime = 0.0;
  float animationDuration = 0.0f;
  Vector3 followPosition;
  Vector3 positionToFollowPositionStartPosition;
  Vector3 positionToPlayerAnimationStartPosition;
  Vector3 positionToPositionAnimationStartPosition;
  Vector3 positionToPositionAnimationEndPosition;
  Vector3 fromCinematicPosition;
  Client::CameraSettings fromCinematicSettings;
  Vector3 toCinematicPosition;
  Client::CameraSettings toCinematicSettings;
  float cinematicMoveDuration = 0.0f;
  float cinematicStayDuration = 0.0f;
  bool cinematicReturnToPlayer = false;
  float cinematicReturnToPlayerDuration = 0.0f;
  Vector3 toCinematicPositionInner;
  bool mRegistered = false;
  bool mPlayerLooks = false;
  Vector2 mBoundsMin;
  Vector2 mBoundsMax;
  bool mHasBounds = false;
  Shared::Event<bool>::Subscription mFocusSubscription{};
  bool mFocusSubscribed = false;
};

}  // namespace Client::Battle::View
