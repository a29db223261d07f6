/*
 * Drives the battle camera: each frame it works out which point the view should aim at and hands
 * that point to the rig. A module owns one rig, plus a smart camera that follows the hero and a
 * shake that offsets the view vertically. Update plays the shake and then acts on the current
 * state, which is shared by the whole class, while LateUpdate turns the rig's values into the
 * final camera. The smart camera keeps a rectangle around the hero and eases the rig's
 * playerPosition towards a point beside it or on a rail. Scripted moves, map following and player
 * panning write TargetPosition instead, and followPlayer is switched along with them. The smart
 * camera and the shake hold pointers to the rig, so they have to be destroyed before it.
 */
#include "client/ui/battle/BattleCamera.h"

#include <algorithm>
#include <cmath>

#include "client/app/director/Director.h"
#include "log/Log.h"
#include "platform/loop/EngineLoop.h"
#include "platform/scene/SceneCamera.h"

namespace Client::Battle::View {

namespace {
// Does not clamp t, so a value past 1 runs beyond b. FollowAim and Progress therefore cap what
// they work out before it gets here.
Vector3 CamLerp(Vector3 a, Vector3 b, float t) {
  return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
float CamLerpF(float a, float b, float t) { return a + (b - a) * t; }
double CamNow() { return Platform::Loop::Loop().Time(); }
float CamFrameTime() { return static_cast<float>(Platform::Loop::Loop().DeltaTime()); }
// The loop keeps no smoothed frame time of its own: the frame time serves.
float CamSmoothFrameTime() { return CamFrameTime(); }
}  // namespace

// --- Rig ----------------------------------------------------------------------

CameraRig::CameraRig(const CameraRigAsset& asset)
    : camera(), control(&camera), ownSettings(asset.smartCameraSettings), shakeSettings(asset.shakeSettings) {
  // The control was built on the address of this rig's own camera record, so a rig has to stay
  // where it was created.
  camera.ScreenWidth = asset.screenWidth;
  camera.ScreenHeight = asset.screenHeight;
  // Limits that make no sense keep the camera at the map's distance.
  const bool sane = std::isfinite(asset.zoomMin) && std::isfinite(asset.zoomMax) && asset.zoomMin > 0.0f &&
                    asset.zoomMin <= asset.zoomMax;
  // ZoomBy hands both limits to std::clamp, which needs them finite and in order. Falling back to
  // 1 and 1 pins the zoom factor at 1.
  zoomMin = sane ? asset.zoomMin : 1.0f;
  zoomMax = sane ? asset.zoomMax : 1.0f;
  // The step is a ratio per zoom step, so 1 means that Zoom changes nothing. NaN, infinity and
  // anything not above 1 all end up there.
  zoomStep = std::isfinite(asset.zoomStep) && asset.zoomStep > 1.0f ? asset.zoomStep : 1.0f;
}

// Settings of the level replace the rig's own as a whole; the two are not mixed field by field.
// The choice is made anew on each call, and the reference points into the level storage or the
// rig, so it lasts no longer than they do.
const SmartCameraSettings& CameraRig::Smart() const {
  if (levelDataStorage != nullptr && levelDataStorage->smartCameraSettings) return *levelDataStorage->smartCameraSettings;
  return ownSettings;
}

// --- Smart camera ---------------------------------------------------------------

SmartCamera::SmartCamera(CameraRig& rig, CameraModule2& module) : _cameraControl(&rig), _cameraModule(&module) {}

int32_t SmartCamera::RailCount() const {
  const LevelDataStorage* level = _cameraControl->levelDataStorage;
  return level != nullptr ? static_cast<int32_t>(level->cameraRailSegments.size()) : 0;
}

// Returns null for an index off the rail and also without a level, since RailCount is 0 then. A
// non-null result therefore proves that levelDataStorage is set, which RailPosition relies on.
const CameraRailSegment* SmartCamera::GetRailSegment(int32_t index) const {
  if (index < 0 || index >= RailCount()) return nullptr;
  return &_cameraControl->levelDataStorage->cameraRailSegments[static_cast<size_t>(index)];
}

// Also restarts the backward limit of RailPosition at this segment's x, so the furthest point
// reached earlier no longer holds the camera. An index off the rail is stored as it is, and the
// camera then aims straight at the rectangle.
void SmartCamera::ForceSmartCameraSegment(int32_t segment) {
  currentRailIndex = segment;
  if (const CameraRailSegment* s = GetRailSegment(segment)) _lastPositionX = s->pos.x;
}

// Tells where ChangeRailSegment would go without moving there. "Next" means along the side
// currently faced: with _smartCameraLeft set it raises the index, otherwise it lowers it.
int32_t SmartCamera::GetNextRailIndex(bool next) const {
  const int32_t moved = currentRailIndex + (next == _smartCameraLeft ? 1 : -1);
  return std::clamp(moved, 0, std::max(0, RailCount() - 2));
}

// The index stops at count - 2 so that the point after it still exists: with 5 points it runs from
// 0 to 3, and 3 pairs with point 4. The inner max keeps the clamp range valid for a rail of no
// points or one. Returns false when the clamp held the move back.
bool SmartCamera::ChangeRailSegment(bool next) {
  const int32_t moved = currentRailIndex + (next == _smartCameraLeft ? 1 : -1);
  currentRailIndex = std::clamp(moved, 0, std::max(0, RailCount() - 2));
  return currentRailIndex == moved;
}

void SmartCamera::SetSmartCameraTarget(const SceneNode* unit) {
  // Replacing one unit by another keeps the rectangle, side and running transition, so the view
  // glides over to the new unit. The full setup below runs just when there was no unit before.
  if (_controlledUnit != nullptr) {
    _controlledUnit = unit;
    return;
  }
  _controlledUnit = unit;
  const LevelDataStorage* level = _cameraControl->levelDataStorage;
  _smartCameraBehaviour = level != nullptr ? level->cameraBehaviour : CameraBehaviour::Transition;
  _smartCameraLeft = true;
  _currentTransitionTime = 0.0f;
  _smartCameraIsInTransition = false;
  if (unit == nullptr) return;
  // The rectangle's anchor is the middle of its bottom edge, so the unit starts on that edge,
  // centred, and Inside holds from the first frame.
  _cameraControl->rectPosition = unit->position();
  if (_smartCameraBehaviour == CameraBehaviour::Rail) {
    const int32_t count = RailCount();
    if (count > 0) {
      // Starts the furthest x at the end of the rail where the walk begins, so the backward limit
      // has a base before the first update.
      _lastPositionX = GetRailSegment(_smartCameraLeft ? 0 : count - 1)->pos.x;
    }
  }
  UpdateSmartCamera();
}

void SmartCamera::UpdateSmartCamera() {
  if (_controlledUnit == nullptr) return;
  if (_smartCameraBehaviour == CameraBehaviour::Rail) {
    RailUpdate();
  } else {
    TransitionUpdate();
  }
}

// The rectangle spans half its width to each side of the anchor and its full height upwards. Edges
// count as inside, so a hero resting on one does not start a side switch or move the anchor.
bool SmartCamera::Inside(Vector3 hero) const {
  const SmartCameraSettings& s = _cameraControl->Smart();
  const Vector3 r = _cameraControl->rectPosition;
  const float left = r.x - s.rectWidth / 2, right = r.x + s.rectWidth / 2;
  const float top = r.y + s.rectHeight, bottom = r.y;
  return left <= hero.x && hero.x <= right && bottom <= hero.y && hero.y <= top;
}

// Drags the rectangle by just as much as the hero sticks out, which leaves him on the edge he
// crossed. With the anchor at x 10 and a width of 4 the right edge is 12; a hero at 13 moves the
// anchor to 11. Movement inside the rectangle leaves the aim still.
void SmartCamera::ClipAnchor(Vector3 hero) {
  const SmartCameraSettings& s = _cameraControl->Smart();
  const Vector3 r = _cameraControl->rectPosition;
  const float left = r.x - s.rectWidth / 2, right = r.x + s.rectWidth / 2;
  const float top = r.y + s.rectHeight, bottom = r.y;
  float x = r.x, y = r.y;
  if (hero.x > right) x += hero.x - right;
  if (hero.x < left) x -= left - hero.x;
  if (hero.y > top) y += hero.y - top;
  if (hero.y < bottom) y -= bottom - hero.y;
  _cameraControl->rectPosition = Vector3(x, y, 0.0f);
}

// A switch happens when the hero leaves by the edge opposite to the side the camera looks towards:
// by the left edge while the offset is positive, by the right edge while it is negative. Leaving
// by the other edge just drags the rectangle along.
void SmartCamera::CheckSideSwitch(Vector3 hero) {
  const SmartCameraSettings& s = _cameraControl->Smart();
  const Vector3 r = _cameraControl->rectPosition;
  const float left = r.x - s.rectWidth / 2, right = r.x + s.rectWidth / 2;
  const bool switches = _smartCameraLeft ? hero.x <= left : hero.x >= right;
  if (!switches) return;
  _smartCameraLeft = !_smartCameraLeft;
  // A switch already under way turns back from where its offset is.
  if (_currentTransitionTime != 0.0f) _currentTransitionTime = s.transitionTime - _currentTransitionTime;
  _smartCameraIsInTransition = true;
}

// Covers a share of the remaining gap per frame: a coefficient of 5 and a frame of 0.02 s close a
// tenth of it. The cap at 1 matters on long frames, where a frame of 0.5 s would give 2.5 and
// throw the camera past the aim.
void SmartCamera::FollowAim(Vector3 aim) {
  const SmartCameraSettings& s = _cameraControl->Smart();
  const float k = std::min(1.0f, CamSmoothFrameTime() * s.cameraLerpCoeff);
  Client::CameraControl2& rig = _cameraControl->control;
  rig.playerPosition = CamLerp(rig.playerPosition, aim, k);
}

void SmartCamera::TransitionUpdate() {
  const SmartCameraSettings& s = _cameraControl->Smart();
  const Vector3 hero = _controlledUnit->position();
  if (!Inside(hero)) {
    // The side check has to see the rectangle before ClipAnchor moves it; afterwards the hero sits
    // right on the edge and rounding would decide. Without a positive transition time the camera
    // keeps its side.
    if (s.transitionTime > 0.0f) CheckSideSwitch(hero);
    ClipAnchor(hero);
  }
  if (_smartCameraIsInTransition) {
    _currentTransitionTime += CamFrameTime();
    if (_currentTransitionTime >= s.transitionTime) {
      _currentTransitionTime = 0.0f;
      _smartCameraIsInTransition = false;
    }
  }
  float xOffset;
  if (_smartCameraIsInTransition && s.transitionTime > 0.0f) {
    const float c = s.cameraTransitionCurve.Evaluate(_currentTransitionTime / s.transitionTime);
    // The curve blends from the old side to the new one, and the opposite direction mirrors it.
    // With xOffset 3 and a curve value of 0.75 the offset is 1.5 when turning to the positive side
    // and -1.5 when turning to the negative one.
    xOffset = CamLerpF(-s.xOffset, s.xOffset, _smartCameraLeft ? c : 1.0f - c);
  } else {
    xOffset = _smartCameraLeft ? s.xOffset : -s.xOffset;
  }
  const Vector3 r = _cameraControl->rectPosition;
  FollowAim(Vector3(r.x + xOffset, r.y + s.yOffset, 0.0f));
}

void SmartCamera::RailUpdate() {
  const Vector3 hero = _controlledUnit->position();
  if (!Inside(hero)) ClipAnchor(hero);
  FollowAim(RailPosition());
}

// Projects the rectangle's aim point onto the current rail segment and returns the point to
// follow. It also changes state: it may advance the furthest x and the rail index, so it should
// run once per update.
Vector3 SmartCamera::RailPosition() {
  const SmartCameraSettings& s = _cameraControl->Smart();
  const Vector3 r = _cameraControl->rectPosition;
  const Vector3 p(r.x + (_smartCameraLeft ? s.xOffset : -s.xOffset), r.y + s.yOffset, 0.0f);
  const CameraRailSegment* start = GetRailSegment(currentRailIndex);
  const CameraRailSegment* end = GetRailSegment(currentRailIndex + (_smartCameraLeft ? 1 : -1));
  // A level without a rail (or an index off it) aims straight at the rectangle.
  if (start == nullptr || end == nullptr) return p;
  const bool vertical = start->vertical;
  // A segment is measured along one axis, y when its start is marked vertical and x otherwise. The
  // other coordinate comes from the rail alone, so the hero's jumps on a horizontal segment do not
  // move the camera up and down beyond the rail's own slope.
  auto axis = [vertical](float x, float y) { return vertical ? y : x; };
  const float ap = axis(p.x, p.y), as = axis(start->pos.x, start->pos.y), ae = axis(end->pos.x, end->pos.y);
  Vector3 result;
  CameraRailSample sample;
  // Taking min and max lets a segment run in either direction along the axis.
  if (std::min(as, ae) <= ap && ap <= std::max(as, ae)) {
    sample = CameraRailSample::Current;
    if (ae == as) {
      // No extent along the axis: the segment counts as its start point
      // (the fraction would divide by zero).
      result = Vector3(start->pos.x, start->pos.y, 0.0f);
    } else {
      // For a segment from (0, 0) to (10, 4) and an aim at x 2.5 the fraction is 0.25, which gives
      // the point (2.5, 1).
      const float f = std::fabs(ap - as) / std::fabs(ae - as);
      result = Vector3(CamLerpF(start->pos.x, end->pos.x, f), CamLerpF(start->pos.y, end->pos.y, f), 0.0f);
    }
  } else if (std::fabs(as - ap) < std::fabs(ae - ap)) {
    sample = CameraRailSample::Start;
    result = Vector3(start->pos.x, start->pos.y, 0.0f);
  } else {
    sample = CameraRailSample::End;
    result = Vector3(end->pos.x, end->pos.y, 0.0f);
  }
  const float backward = _cameraControl->levelDataStorage->railCameraBackwardDistance;
  if (!vertical && backward > 0.0f) {
    // Remembers the furthest x reached and lets the camera fall back from it by no more than the
    // given distance. With a furthest x of 50 and a distance of 8, a result at 40 is held at 42.
    // Returning here also leaves the rail index alone, so the segment does not change while the
    // limit holds the camera.
    _lastPositionX = std::max(_lastPositionX, result.x);
    if (result.x <= _lastPositionX - backward) return Vector3(_lastPositionX - backward, result.y, 0.0f);
  }
  if (sample == CameraRailSample::End) ChangeRailSegment(true);
  if (sample == CameraRailSample::Start) ChangeRailSegment(false);
  return result;
}

// --- Shake ---------------------------------------------------------------------

SmartCameraShake::SmartCameraShake(CameraRig& rig) : _cameraControl(&rig) { ResetCameraShake(); }

// A running shake yields to a strictly higher priority alone, so a repeated request of equal
// priority does not restart it. The priority also picks the pattern: the first preset with the
// same number is played. The preset is kept as a pointer into the rig's list, which must not
// change while a shake runs.
void SmartCameraShake::PlayCameraShake(int32_t priority, ShakeId id) {
  if (_isPlaying && _currentPriority >= priority) return;
  ResetCameraShake();
  for (const auto& preset : _cameraControl->shakeSettings.shakePattern) {
    if (preset.priority != priority) continue;
    _currentPreset = &preset;
    _currentPriority = priority;
    _currentId = id;
    _isPlaying = true;
    return;
  }
}

// The id has to match, so a caller whose shake was already replaced by a stronger one cannot stop
// the newer shake.
void SmartCameraShake::StopCameraShake(ShakeId id) {
  if (_isPlaying && _currentId == id) ResetCameraShake();
}

void SmartCameraShake::ResetCameraShake() {
  _isPlaying = false;
  _currentPriority = -1;
  _currentTime = 0.0f;
  _currentId = INVALID_SHAKE_ID;
  _currentPreset = nullptr;
  // Update stops writing the offset once nothing plays, so without this the view would stay
  // shifted by the last shake value.
  _cameraControl->control.shakeOffset.y = 0.0f;
}

void SmartCameraShake::Update() {
  if (!_isPlaying || _currentPreset == nullptr) return;
  // A preset of no length holds its first value rather than dividing by zero.
  if (_currentPreset->lenght > 0.0f) {
    // Time is kept as a fraction of the preset's length, the range handed to the curve. With a
    // length of 0.5 s a frame of 0.1 s adds 0.2. Past the end just the fraction is kept, 1.1
    // becoming 0.1, so the shake loops until it is stopped or replaced.
    _currentTime += CamFrameTime() / _currentPreset->lenght;
    if (_currentTime >= 1.0f) _currentTime -= std::floor(_currentTime);
  }
  _cameraControl->control.shakeOffset.y = _currentPreset->multiplier * _currentPreset->animationCurve.Evaluate(_currentTime);
}

// --- Module --------------------------------------------------------------------

Client::CameraRecord* CameraModule2::sCamera = nullptr;
SmartCamera* CameraModule2::sSmartCamera = nullptr;
CameraModule2::CameraState CameraModule2::sState = CameraModule2::CameraState::Init;
// The module whose rig is in use. It lets a new module take the rig away from the former one,
// whichever of them is destroyed first.
CameraModule2* CameraModule2::sRigOwner = nullptr;

CameraModule2::CameraModule2(const Client::CameraSettings& cameraSettings, const LevelDataStorage* storage,
                             const RigLoader& loadRig) {
  // The former owner gives up its rig before a new one is loaded, so two rigs never run side by
  // side and its Update is no longer scheduled. This happens even if the load below fails.
  if (sRigOwner != nullptr) sRigOwner->DropRig();
  std::unique_ptr<CameraRigAsset> asset = loadRig ? loadRig(CAMERA_PREFAB) : nullptr;
  // Without a prefab the module stays alive with no rig and nothing registered. That is why the
  // public calls test cameraControl, or the shake pointer, before doing anything.
  if (!asset) {
    Shared::Log::e("Camera prefab is not found!");
    return;
  }
  cameraControl = std::make_unique<CameraRig>(*asset);
  sRigOwner = this;
  battleCameraSettings = cameraSettings;
  cameraControl->control.Settings = cameraSettings;
  cameraControl->levelDataStorage = storage;
  mSmartCamera = std::make_unique<SmartCamera>(*cameraControl, *this);
  _smartCameraShake = std::make_unique<SmartCameraShake>(*cameraControl);
  sCamera = &cameraControl->camera;
  sSmartCamera = mSmartCamera.get();
  Core::Director& director = Core::Director::Instance();
  // Both registrations refer to this object, so Destroy has to undo them before it goes away. The
  // two flags record what was really registered.
  director.StateScheduler().ScheduleUpdate(Core::ScheduleAction::Bind(this, "Update", &CameraModule2::Update), 0.0);
  mRegistered = true;
  mFocusSubscription = director.OnApplicationFocusChanged().Add([this](bool focused) { OnFocus(focused); });
  mFocusSubscribed = true;
}

CameraModule2::~CameraModule2() {
  Destroy();
  if (sRigOwner == this) sRigOwner = nullptr;
}

void CameraModule2::Destroy() {
  // The shared pointers are cleared just when they lead to this module's rig. A module destroyed
  // after a newer one took over must not wipe the newer one's camera.
  if (sCamera != nullptr && cameraControl != nullptr && sCamera == &cameraControl->camera) {
    sCamera = nullptr;
    sSmartCamera = nullptr;
  }
  // When the director is already gone there is nothing left to unregister from, so the flags are
  // simply dropped. Cleared flags also make a second call, such as the destructor's after DropRig,
  // do nothing.
  if (!Core::Director::Exists()) {
    mRegistered = false;
    mFocusSubscribed = false;
    return;
  }
  Core::Director& director = Core::Director::Instance();
  if (mRegistered) {
    director.StateScheduler().Unschedule(Core::ScheduleAction::Bind(this, "Update", &CameraModule2::Update), false);
    mRegistered = false;
  }
  if (mFocusSubscribed) {
    director.OnApplicationFocusChanged().Remove(mFocusSubscription);
    mFocusSubscribed = false;
  }
}

// Unregisters first, so no Update can arrive halfway, and then frees the smart camera and the
// shake before the rig they point to.
void CameraModule2::DropRig() {
  Destroy();
  mSmartCamera.reset();
  _smartCameraShake.reset();
  cameraControl.reset();
  if (sRigOwner == this) sRigOwner = nullptr;
}

Vector3 CameraModule2::CurrentPoint() const {
  return cameraControl != nullptr ? cameraControl->control.Position() : Vector3();
}

void CameraModule2::EnterState(CameraState state) {
  if (sState != state) sState = state;
}

// Needs a rig; the callers test for one. Clearing followPlayer together with the write hands the
// view from the hero to the target, and EnterPlayer is what hands it back.
void CameraModule2::SetTarget(Vector3 p) {
  cameraControl->control.TargetPosition = p;
  cameraControl->control.followPlayer = false;
}

void CameraModule2::EnterPlayer() {
  mPlayerLooks = false;
  cameraControl->control.followPlayer = true;
  EnterState(CameraState::Player);
}

void CameraModule2::EnterPosition(Vector3 p) {
  SetTarget(p);
  EnterState(CameraState::Position);
}

// Does not touch the target: Update walks it to this point at MAP_SPEED, so a new point may be
// given at any time without a jump.
void CameraModule2::EnterFollowPosition(Vector3 p) {
  followPosition = p;
  EnterState(CameraState::FollowPosition);
}

void CameraModule2::EnterPositionToPlayerAnimation(float duration) {
  animationDuration = duration;
  animationStartTime = CamNow();
  positionToPlayerAnimationStartPosition = CurrentPoint();
  EnterState(CameraState::PositionToPlayerAnimation);
}

void CameraModule2::EnterPositionToPositionAnimation(Vector3 start, Vector3 end, float duration) {
  animationDuration = duration;
  animationStartTime = CamNow();
  positionToPositionAnimationStartPosition = start;
  positionToPositionAnimationEndPosition = end;
  EnterState(CameraState::PositionToPositionAnimation);
}

void CameraModule2::EnterPositionToFollowPositionAnimation(Vector3 p) {
  // A new point during the animation replaces just the destination. Restarting the clock on each
  // call would keep a steady stream of points from ever finishing it.
  if (sState != CameraState::PositionToFollowPositionAnimation) {
    animationStartTime = CamNow();
    positionToFollowPositionStartPosition = CurrentPoint();
    animationDuration = 0.2f;
  }
  followPosition = p;
  EnterState(CameraState::PositionToFollowPositionAnimation);
}

void CameraModule2::EnterCinematicPositionToCinematicPositionAnimation(
    Vector3 fromPosition, Client::CameraSettings fromSettings, Vector3 toPosition, Client::CameraSettings toSettings,
    float moveDuration, bool returnToPlayer, float stayDuration, float returnDuration) {
  fromCinematicPosition = fromPosition;
  fromCinematicSettings = fromSettings;
  toCinematicPosition = toPosition;
  toCinematicSettings = toSettings;
  cinematicMoveDuration = moveDuration;
  cinematicReturnToPlayer = returnToPlayer;
  cinematicStayDuration = stayDuration;
  cinematicReturnToPlayerDuration = returnDuration;
  animationDuration = moveDuration;
  animationStartTime = CamNow();
  EnterState(CameraState::CinematicPositionToCinematicPositionAnimation);
}

void CameraModule2::EnterStayInCinematicPosition(bool returnToPlayer, float stayDuration, float returnDuration) {
  cinematicReturnToPlayer = returnToPlayer;
  cinematicStayDuration = stayDuration;
  cinematicReturnToPlayerDuration = returnDuration;
  animationStartTime = CamNow();
  EnterState(CameraState::StayInCinematicPosition);
}

void CameraModule2::EnterWaitReturnFromCinematicPosition() { EnterState(CameraState::WaitReturnFromCinematicPosition); }

void CameraModule2::EnterCinematicPositionToPlayerAnimation(float duration) {
  // Brings playerPosition up to date before it is copied as the destination below; the smart
  // camera does not run in the cinematic states before this one.
  mSmartCamera->UpdateSmartCamera();
  cinematicReturnToPlayerDuration = duration;
  animationDuration = duration;
  toCinematicPositionInner = cameraControl->control.playerPosition;
  animationStartTime = CamNow();
  fromCinematicPosition = CurrentPoint();
  fromCinematicSettings = cameraControl->control.Settings;
  EnterState(CameraState::CinematicPositionToPlayerAnimation);
}

// Share of the running animation that has passed, from 0 to 1: started at 10 s with a duration of
// 2 s, it is 0.25 at 10.5 s. Without a positive duration the flag decides: true finishes at once,
// false stays at 0 until the clock has moved past the start.
float CameraModule2::Progress(bool zeroIsDone) const {
  if (animationDuration <= 0.0f) return zeroIsDone ? 1.0f : (CamNow() > animationStartTime ? 1.0f : 0.0f);
  const double k = (CamNow() - animationStartTime) / static_cast<double>(animationDuration);
  return static_cast<float>(std::clamp(k, 0.0, 1.0));
}

void CameraModule2::Update() {
  if (cameraControl == nullptr) return;
  _smartCameraShake->Update();
  Client::CameraControl2& rig = cameraControl->control;
  switch (sState) {
    case CameraState::Player:
      mSmartCamera->UpdateSmartCamera();
      break;
    case CameraState::FollowPosition: {
      Vector3 d(followPosition.x - rig.TargetPosition.x, followPosition.y - rig.TargetPosition.y,
                followPosition.z - rig.TargetPosition.z);
      const float length = d.Magnitude();
      if (length == 0.0f) break;
      // Longest step for this frame. A gap of (3, 4) has length 5, so with a limit of 1 the step
      // is (0.6, 0.8). A gap within the limit is taken whole, which lands on the point exactly
      // instead of circling it.
      const float limit = MAP_SPEED * CamFrameTime();
      if (length > limit) d = Vector3(d.x / length * limit, d.y / length * limit, d.z / length * limit);
      SetTarget(Vector3(rig.TargetPosition.x + d.x, rig.TargetPosition.y + d.y, rig.TargetPosition.z + d.z));
      break;
    }
    case CameraState::PositionToPlayerAnimation: {
      const float k = Progress(false);
      // Smoothstep easing, with no speed at either end: k 0.25 gives about 0.156, 0.5 gives 0.5
      // and 1 gives 1. The other animations use the same formula.
      const float s = 3 * k * k - 2 * k * k * k;
      // The hero keeps moving during the animation, so the end point is refreshed each frame
      // before it is used.
      mSmartCamera->UpdateSmartCamera();
      SetTarget(CamLerp(positionToPlayerAnimationStartPosition, rig.playerPosition, s));
      // Has to come after SetTarget, which clears followPlayer; entering the Player state first
      // would be undone right away.
      if (k >= 1.0f) EnterPlayer();
      break;
    }
    case CameraState::PositionToPositionAnimation: {
      const float k = Progress(false);
      const float s = 3 * k * k - 2 * k * k * k;
      SetTarget(CamLerp(positionToPositionAnimationStartPosition, positionToPositionAnimationEndPosition, s));
      if (k >= 1.0f) EnterPosition(positionToPositionAnimationEndPosition);
      break;
    }
    case CameraState::PositionToFollowPositionAnimation: {
      const float k = Progress(false);
      const float s = 3 * k * k - 2 * k * k * k;
      SetTarget(CamLerp(positionToFollowPositionStartPosition, followPosition, s));
      if (k >= 1.0f) EnterFollowPosition(followPosition);
      break;
    }
    case CameraState::CinematicPositionToCinematicPositionAnimation: {
      const float k = Progress(true);
      const float s = 3 * k * k - 2 * k * k * k;
      rig.Settings = Client::CameraSettings::Lerp(fromCinematicSettings, toCinematicSettings, s);
      SetTarget(CamLerp(fromCinematicPosition, toCinematicPosition, s));
      if (k >= 1.0f) {
        EnterStayInCinematicPosition(cinematicReturnToPlayer, cinematicStayDuration, cinematicReturnToPlayerDuration);
      }
      break;
    }
    case CameraState::StayInCinematicPosition:
      // The start time was set again on entering this state, so it measures the stay and not the
      // move before it. Without an automatic return the camera then waits until ReturnToPlayer or
      // another cinematic move is called.
      if (CamNow() - animationStartTime > static_cast<double>(cinematicStayDuration)) {
        if (cinematicReturnToPlayer) {
          EnterCinematicPositionToPlayerAnimation(cinematicReturnToPlayerDuration);
        } else {
          EnterWaitReturnFromCinematicPosition();
        }
      }
      break;
    case CameraState::CinematicPositionToPlayerAnimation: {
      const float k = Progress(true);
      const float s = 3 * k * k - 2 * k * k * k;
      mSmartCamera->UpdateSmartCamera();
      // The destination itself is drawn towards the hero, more strongly as s grows. At s = 1 it
      // equals playerPosition, so the change to the Player state shows no jump even if the hero
      // ran on meanwhile.
      toCinematicPositionInner = CamLerp(toCinematicPositionInner, rig.playerPosition, s);
      rig.Settings = Client::CameraSettings::Lerp(fromCinematicSettings, battleCameraSettings, s);
      SetTarget(CamLerp(fromCinematicPosition, toCinematicPositionInner, s));
      if (k >= 1.0f) EnterPlayer();
      break;
    }
    case CameraState::Position:
      // While the player looks away the follow point goes on with the hero.
      if (mPlayerLooks && controlledUnit != nullptr) mSmartCamera->UpdateSmartCamera();
      break;
    case CameraState::Init:
    case CameraState::WaitReturnFromCinematicPosition:
      break;
  }
}

// The constructor schedules Update but not this, so it needs its own call per frame, after Update
// has moved the rig.
void CameraModule2::LateUpdate() {
  if (cameraControl != nullptr) cameraControl->control.UpdateCamera();
}

void CameraModule2::SetPlayerTransform(const SceneNode* unit) {
  if (cameraControl == nullptr) return;
  controlledUnit = unit;
  if (unit != nullptr) mSmartCamera->SetSmartCameraTarget(unit);
  // Entering the state again sets followPlayer and drops a view the player had chosen.
  if (sState == CameraState::Player) EnterPlayer();
}

void CameraModule2::SetInitialPosition(Vector3 pos) {
  if (cameraControl == nullptr) return;
  // Sets the follow point as well, so a later move to the hero eases on from this place and not
  // from wherever the point was before.
  cameraControl->control.playerPosition = pos;
  EnterPosition(pos);
}

// Ignored in the Player state, during cinematics and while another timed move runs, except the
// short one towards a follow position. From Init the duration is not used, and the hero is
// followed at once.
void CameraModule2::MoveToPlayer(float duration) {
  if (cameraControl == nullptr || controlledUnit == nullptr) return;
  switch (sState) {
    case CameraState::Position:
    case CameraState::FollowPosition:
    case CameraState::PositionToFollowPositionAnimation:
      if (duration == 0.0f) {
        EnterPlayer();
      } else {
        EnterPositionToPlayerAnimation(duration);
      }
      break;
    case CameraState::Init:
      EnterPlayer();
      break;
    default:
      break;
  }
}

void CameraModule2::MoveToCinematicPositionWaitAndReturnToPlayer(Vector2 position, float distance, float moveDuration,
                                                                 bool returnToPlayer, float stayDuration,
                                                                 float returnDuration) {
  if (cameraControl == nullptr) return;
  // A cinematic may interrupt another one, since the new move starts from the current point and
  // settings. It is dropped before the first position is set and during a timed move back to the
  // player or between two positions.
  switch (sState) {
    case CameraState::Player:
    case CameraState::Position:
    case CameraState::FollowPosition:
    case CameraState::PositionToFollowPositionAnimation:
    case CameraState::CinematicPositionToCinematicPositionAnimation:
    case CameraState::StayInCinematicPosition:
    case CameraState::WaitReturnFromCinematicPosition:
      break;
    default:
      return;
  }
  mPlayerLooks = false;
  const Client::CameraSettings current = cameraControl->control.Settings;
  // Just the distance differs from the present settings, so the blend leaves the others as they
  // are.
  Client::CameraSettings to = current;
  to.Distance = distance;
  EnterCinematicPositionToCinematicPositionAnimation(CurrentPoint(), current, Vector3(position.x, position.y, 0.0f),
                                                     to, moveDuration, returnToPlayer, stayDuration, returnDuration);
}

void CameraModule2::ReturnToPlayer(float duration) {
  if (cameraControl == nullptr || controlledUnit == nullptr) return;
  // During the stay this cuts the remaining time short, and during the move it turns back from the
  // point reached so far.
  if (sState == CameraState::CinematicPositionToCinematicPositionAnimation ||
      sState == CameraState::StayInCinematicPosition || sState == CameraState::WaitReturnFromCinematicPosition) {
    EnterCinematicPositionToPlayerAnimation(duration);
  }
}

void CameraModule2::PlayAnimationClip(std::string_view, bool, float, float, float) {}

// Takes the point the camera shows now as a fixed position, which ends whichever animation or
// following was running.
void CameraModule2::Freeze() {
  if (cameraControl == nullptr) return;
  EnterPosition(CurrentPoint());
}

void CameraModule2::PlayCameraShake(int32_t priority, ShakeId id) {
  if (_smartCameraShake) _smartCameraShake->PlayCameraShake(priority, id);
}

void CameraModule2::StopCameraShake(ShakeId id) {
  if (_smartCameraShake) _smartCameraShake->StopCameraShake(id);
}

void CameraModule2::ResetCameraShake() {
  if (_smartCameraShake) _smartCameraShake->ResetCameraShake();
}

CameraModule2::UserVisibilityType CameraModule2::UserVisibility() const {
  if (cameraControl == nullptr || controlledUnit == nullptr) return UserVisibilityType::Visible;
  // The hero's moves may not hang on where the player looks: a camera the
  // player moved or zoomed tells as the camera following the hero unzoomed
  // would (the smart camera goes on following while the player looks).
  const float x = controlledUnit->position().x;
  const float cameraX = mPlayerLooks ? cameraControl->control.playerPosition.x : CurrentPoint().x;
  const float w = cameraControl->UnzoomedVisibleWidth();
  const float culling = cameraControl->Smart().UnitCullingWidth;
  // The margin is taken off the visible width, so the hero counts as outside shortly before he
  // reaches the edge. With the camera at 50, a width of 20 and a margin of 1 he is visible from 41
  // to 59. The left side is tested first and wins if the margins overlap.
  if (x - culling < cameraX - w / 2) return UserVisibilityType::OutsideLeft;
  if (x + culling > cameraX + w / 2) return UserVisibilityType::OutsideRight;
  return UserVisibilityType::Visible;
}

// Casts a ray through each screen corner onto the plane y = 0 and returns the box around the four
// hits in x and z. The rectangle starts at the smallest x and the largest z. A throwaway camera is
// built from the record, so the live one is not touched.
Platform::Render::Rect CameraModule2::CameraProjection() const {
  if (cameraControl == nullptr) return Platform::Render::Rect{};
  const Client::CameraRecord& record = cameraControl->camera;
  SceneNode node("Camera");
  node.localPosition = record.Position;
  node.localRotation = record.Rotation;
  Platform::Scene::SceneCamera cam(node);
  cam.orthographic = false;
  cam.fieldOfView = record.FieldOfView;
  cam.pixelWidth = static_cast<int32_t>(record.ScreenWidth);
  cam.pixelHeight = static_cast<int32_t>(record.ScreenHeight);
  float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
  const float w = static_cast<float>(cam.pixelWidth), h = static_cast<float>(cam.pixelHeight);
  for (const Vector3 corner : {Vector3(0, 0, 0), Vector3(w, 0, 0), Vector3(0, h, 0), Vector3(w, h, 0)}) {
    const Platform::Scene::Ray ray = cam.ScreenPointToRay(corner);
    // Solves origin.y + distance * direction.y = 0: from a height of 10 with a direction y of -0.5
    // the distance is 20. A ray parallel to the plane never meets it and gets infinity.
    const float distance =
        ray.direction.y != 0.0f ? -ray.origin.y / ray.direction.y : std::numeric_limits<float>::infinity();
    const Vector3 p = ray.GetPoint(distance);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  return Platform::Render::Rect{minX, maxZ, maxX - minX, maxZ - minZ};
}

// Steps multiply instead of adding, so zooming in and out by the same number cancels out unless a
// limit was hit. With a zoomStep of 1.25, two steps in give a factor of 0.64.
void CameraModule2::Zoom(float steps) {
  if (cameraControl == nullptr || !std::isfinite(steps) || steps == 0.0f) return;
  // Nearer is a smaller distance.
  ZoomBy(std::pow(cameraControl->zoomStep, -steps));
}

void CameraModule2::ZoomBy(float factor) {
  if (cameraControl == nullptr || !std::isfinite(factor) || factor <= 0.0f) return;
  float& zoom = cameraControl->control.Zoom;
  const float next = zoom * factor;
  // A product that overflows keeps the present zoom. The clamp relies on the ordered limits set up
  // by the rig: at zoom 1 a factor of 0.64 with a minimum of 0.7 ends at 0.7.
  zoom = std::clamp(std::isfinite(next) ? next : zoom, cameraControl->zoomMin, cameraControl->zoomMax);
}

void CameraModule2::SetLevelBounds(Vector2 min, Vector2 max) {
  // Bounds that are not finite or are swapped switch the limit off, and Pan then moves freely. The
  // order matters because Pan passes them to std::clamp.
  mHasBounds = std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) && std::isfinite(max.y) &&
               min.x <= max.x && min.y <= max.y;
  mBoundsMin = min;
  mBoundsMax = max;
}

float CameraModule2::UnitsPerPixel(float screenHeight) const {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // heights.
  if (cameraControl == nullptr || !(screenHeight > 0.0f)) return 0.0f;
  return cameraControl->control.CameraBoundsSize().y / screenHeight;
}

// Finds the smallest upright box around the colliders it recognises. If it returns false, min and
// max keep the caller's values, so the result has to be tested before they are used.
bool CameraModule2::LevelExtent(const Shared::Battle::Common::IMapData& map, Vector2& min, Vector2& max) {
  namespace Common = Shared::Battle::Common;
  const Common::CollisionData* collisions = map.Collisions();
  if (collisions == nullptr) return false;
  bool any = false;
  auto take = [&](Geom2d::Vector p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!any) {
      // The first usable point sets both corners; starting from zero would pull the origin into
      // every level's box.
      min = max = Vector2(p.x, p.y);
      any = true;
      return;
    }
    min = Vector2(std::min(min.x, p.x), std::min(min.y, p.y));
    max = Vector2(std::max(max.x, p.x), std::max(max.y, p.y));
  };
  for (const auto& collider : collisions->Colliders) {
    if (collider == nullptr) continue;
    if (const auto* box = dynamic_cast<const Common::BoxColliderDef*>(collider.get())) {
      const Geom2d::Vector h(box->Size.x * 0.5f, box->Size.y * 0.5f);
      for (const Geom2d::Vector corner : {Geom2d::Vector(-h.x, -h.y), Geom2d::Vector(h.x, -h.y),
                                          Geom2d::Vector(-h.x, h.y), Geom2d::Vector(h.x, h.y)}) {
        // All four corners are transformed, because on a turned box any of them may be the
        // outermost.
        take(box->TransformPoint(box->Offset + corner));
      }
    } else if (const auto* circle = dynamic_cast<const Common::CircleColliderDef*>(collider.get())) {
      const Geom2d::Vector c = circle->TransformPoint(circle->Offset);
      // The larger scale is used for both axes, so an unevenly scaled circle is covered in full:
      // radius 2 with scale (1, -3) counts as 6.
      const float r = circle->Radius * std::max(std::fabs(circle->Scale.x), std::fabs(circle->Scale.y));
      take(c - Geom2d::Vector(r, r));
      take(c + Geom2d::Vector(r, r));
    } else if (const auto* edge = dynamic_cast<const Common::EdgeColliderDef*>(collider.get())) {
      for (const Geom2d::Vector& p : edge->Points) take(edge->TransformPoint(p));
    } else if (const auto* polygon = dynamic_cast<const Common::PolygonColliderDef*>(collider.get())) {
      for (const auto& outline : polygon->Polygons) {
        for (const Geom2d::Vector& p : outline.Points) take(polygon->TransformPoint(p));
      }
    }
  }
  return any;
}

void CameraModule2::Pan(Vector2 delta) {
  if (cameraControl == nullptr || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
  switch (sState) {
    case CameraState::Init:
    case CameraState::CinematicPositionToCinematicPositionAnimation:
    case CameraState::StayInCinematicPosition:
    case CameraState::WaitReturnFromCinematicPosition:
    case CameraState::CinematicPositionToPlayerAnimation:
      // The battle's own camera moves first.
      return;
    default:
      break;
  }
  // Starts from what is shown now, not from the last target, so a drag that breaks into following
  // or an animation goes on without a jump.
  Vector3 p = CurrentPoint();
  p.x += delta.x;
  p.y += delta.y;
  if (mHasBounds) {
    p.x = std::clamp(p.x, mBoundsMin.x, mBoundsMax.x);
    p.y = std::clamp(p.y, mBoundsMin.y, mBoundsMax.y);
  }
  p.z = 0.0f;
  // EnterPosition leaves this flag alone. It keeps the smart camera running in the Position state
  // and lets FollowHero work, until EnterPlayer or a cinematic clears it.
  mPlayerLooks = true;
  EnterPosition(p);
}

// Returns just from a view the player chose; a position set by other code has no such flag and
// stays. The flag holds until the animation ends, so UserVisibility goes on measuring from the
// follow point on the way back.
void CameraModule2::FollowHero() {
  if (cameraControl == nullptr || !mPlayerLooks) return;
  if (sState == CameraState::Position) MoveToPlayer(FOLLOW_AGAIN_SECONDS);
}

void CameraModule2::OnFocus(bool focused) {
  if (!focused) return;
  // On regaining focus, a camera that was following a position jumps straight back to the hero,
  // since a duration of 0 skips the animation. Other states carry on as they were.
  if (sState == CameraState::FollowPosition || sState == CameraState::PositionToFollowPositionAnimation) {
    MoveToPlayer(0.0f);
  }
}

}  // namespace Client::Battle::View
