/*
 * Places the drawn object of a dispatch by adding a blended anchor offset to its logical 2D
 * position. The pooled scene object and the plain move controller share the same two steps:
 * DispatchDeviation gives the offset of each end, then DispatchPlacement blends them. An end
 * reported as fixed keeps the offset from Init, while a moving one is worked out again before each
 * placement. The scene object listens for updates from OnRetain until OnRelease, and takes its
 * effect on the first update that finds a dispatch.
 */
#include "client/ui/battle/ArvDispatchBehaviour.h"

#include "client/battle/world/InterpolatedPosition.h"

namespace Client::Battle::View {

using Client::UI::UIUpdater;

// With the anchor at (3, 2, 1), the uncorrected unit at (3, 2, 0) and a local offset (1, 0, 0)
// turned 90 degrees about z into (0, 1, 0), the result is (0, 0, 1) + (0, 1, 0) = (0, 1, 1).
Vector3 DispatchDeviation(const AnchorUnitTransformLike& end, Geom3d::Vector3 localPosition) {
  const Vector3 offset = end.AnchorTransform.Rotation().Rotate(Vector3(localPosition.x, localPosition.y, localPosition.z));
  return ViewMath::Add(ViewMath::Sub(end.AnchorTransform.Position(), end.UnitUncorrectedTransform.Position()), offset);
}

void DispatchPlacement(IUntrustedDispatch& dispatch, Vector3 startDeviation, Vector3 endDeviation,
                       Vector3& realPosition, Quaternion& rotation, Geom2d::Rotation& direction) {
  const float progress = dispatch.Progress();
  Geom2d::Vector position;
  if (const Client::Battle::Untrusted::IInterpolatedPosition* at = dispatch.Interpolation()) {
    at->GetNicePosition(position, direction);
  } else {
    // Not interpolated (yet): where the entity itself is.
    dispatch.GetPositionDirection(position, direction);
  }
  // The logical position has no height, so z comes from the deviations alone. With deviations (0,
  // 0, 2) and (0, 0, 1), progress 0.5 and position (10, 4), the object stands at (10, 4, 1.5).
  realPosition = ViewMath::Add(ViewMath::Lerp(startDeviation, endDeviation, progress), Vector3(position.x, position.y, 0.0f));
  rotation = Quaternion::AngleAxis(direction.AngleDegrees(), Vector3::forward());
}

// --- ArvDispatchBehaviour ----------------------------------------------------------

ArvDispatchBehaviour::~ArvDispatchBehaviour() {
  // The updater holds a plain pointer to this object, which would dangle if it stayed registered.
  if (mUpdating) UIUpdater::Remove(this);
}

// The resource data must be set before the inner Init, which reads the local offsets and the scale
// from it. Clearing _lastFlip matches the unmirrored scale set there, so the first TryFlip acts
// just when the flight points left.
void ArvDispatchBehaviour::Init(int32_t fxPoolId, IUntrustedDispatch* dispatch, const Shared::Battle::IWorldView* world,
                                const AnchorUnitTransformLike& fromEnd, const AnchorUnitTransformLike& toEnd) {
  _poolId = fxPoolId;
  _dispatch = dispatch;
  _dispResourceData = dispatch != nullptr ? dispatch->EffectData() : nullptr;
  _world = world;
  _lastFlip = false;
  Init(fromEnd, toEnd);
}

Vector3 ArvDispatchBehaviour::LocalScale() const {
  if (_dispResourceData == nullptr) return Vector3(1.0f, 1.0f, 1.0f);
  const Geom3d::Vector3 s = _dispResourceData->GetLocalScale();
  return Vector3(s.x, s.y, s.z);
}

void ArvDispatchBehaviour::Init(const AnchorUnitTransformLike& fromEnd, const AnchorUnitTransformLike& toEnd) {
  from = fromEnd;
  to = toEnd;
  _isFixedOrigin = from.IsFixed();
  _isFixedDestination = to.IsFixed();
  const Geom3d::Vector3 none;
  _startDeviantVector = DispatchDeviation(from, _dispResourceData != nullptr ? _dispResourceData->GetFromLocalPosition() : none);
  _endDeviantVector = DispatchDeviation(to, _dispResourceData != nullptr ? _dispResourceData->GetToLocalPosition() : none);
  mDeviationUpdates += 2;
  // Set before UpdateTransform, because TryFlip may replace this scale with a mirrored one.
  node().localScale = LocalScale();
  if (_dispatch != nullptr) UpdateTransform(true);
}

void ArvDispatchBehaviour::OnRetain() {
  node().SetActive(true);
  if (!mUpdating) {
    UIUpdater::Add(this);
    mUpdating = true;
  }
}

void ArvDispatchBehaviour::OnRelease() {
  if (mUpdating) {
    UIUpdater::Remove(this);
    mUpdating = false;
  }
  node().localRotation = Quaternion::identity();
  _isFixedOrigin = false;
  _isFixedDestination = false;
  _isSpawmed = false;
  _lastFlip = false;
  _dispResourceData = nullptr;
  _dispatch = nullptr;
  _world = nullptr;
  from = AnchorUnitTransformLike();
  to = AnchorUnitTransformLike();
  _startDeviantVector = Vector3();
  _endDeviantVector = Vector3();
  _poolId = -1;
  // The effect is let go rather than cut off: with a despawn delay it stays in the scene without a
  // target and returns to its pool by itself. The handle gives null if the effect is no longer the
  // one taken.
  if (ArvFxBehaviour* fx = _spawnedFx.get()) fx->ManageRelease();
  _spawnedFx = FxHandle();
  node().SetActive(false);
  TakeOutOfScene();
}

void ArvDispatchBehaviour::UIUpdate() {
  if (_dispatch == nullptr) return;
  if (!_isSpawmed) {
    // Set before the pool is asked, so a missing effect is not asked for again on every later
    // frame.
    _isSpawmed = true;
    Client::UI::MacroPool& pool = mFxPool != nullptr ? *mFxPool : FxSpawnContext::Current().Pool();
    ArvFxBehaviour* fx = _poolId >= 0 ? pool.Get<ArvFxBehaviour>(_poolId) : nullptr;
    if (fx != nullptr) {
      fx->SetPool(&pool);
      // Scale and target are given before OnRetain, which shows the effect and plays its sound at
      // the node's position. The scale is followed afterwards just for flipping dispatches, since
      // theirs can change in flight; for the others this copy serves as the starting scale.
      fx->node().localScale = node().localScale;
      const bool flip = _dispResourceData != nullptr && _dispResourceData->GetFlipOrientation();
      fx->Init(&node(), true, true, flip);
      fx->OnRetain();
      _spawnedFx = FxHandle(fx);
    }
  }
  UpdateTransform(false);
}

// Refreshes the offset of each end that can still move, then places the object. Needs a dispatch
// that is not null, which UpdateTransform checks before calling.
void ArvDispatchBehaviour::Move(Vector3& realPosition, Quaternion& rotation, Geom2d::Rotation& direction) {
  const Geom3d::Vector3 none;
  if (!_isFixedOrigin) {
    _startDeviantVector = DispatchDeviation(from, _dispResourceData != nullptr ? _dispResourceData->GetFromLocalPosition() : none);
    ++mDeviationUpdates;
  }
  if (!_isFixedDestination) {
    _endDeviantVector = DispatchDeviation(to, _dispResourceData != nullptr ? _dispResourceData->GetToLocalPosition() : none);
    ++mDeviationUpdates;
  }
  DispatchPlacement(*_dispatch, _startDeviantVector, _endDeviantVector, realPosition, rotation, direction);
}

// The direction is handed on to TryFlip even when rotation is ignored, since such an object may
// still have to face left at the start.
void ArvDispatchBehaviour::UpdateTransform(bool firstInit) {
  if (_dispatch == nullptr) return;
  Vector3 at;
  Quaternion rotation;
  Geom2d::Rotation direction;
  Move(at, rotation, direction);
  const bool ignoreRotation = _dispResourceData != nullptr && _dispResourceData->GetIgnoreRotation();
  if (!ignoreRotation) node().localRotation = rotation;
  node().localPosition = at;
  if (_dispResourceData != nullptr && _dispResourceData->GetFlipOrientation()) TryFlip(firstInit, direction);
}

void ArvDispatchBehaviour::TryFlip(bool firstInit, const Geom2d::Rotation& direction) {
  const bool ignoreRotation = _dispResourceData != nullptr && _dispResourceData->GetIgnoreRotation();
  // An object that ignores rotation picks its side once, at Init, and keeps it even if the flight
  // later turns.
  if (ignoreRotation && !firstInit) return;
  const bool left = !direction.OrientationRightLeft();
  if (_lastFlip == left) return;
  _lastFlip = left;
  // Starts from the resource scale and not from the node's current one, so mirrors do not pile up.
  // For a scale of (2, 2, 1) facing left, a rotated object gets (2, -2, 1) and an unrotated one
  // (-2, 2, 1); turning right again gives (2, 2, 1).
  Vector3 scale = LocalScale();
  if (left) {
    // A rotated object that turned about 180 degrees is upside down: a
    // vertical mirror sets it upright; an unrotated one mirrors sideways.
    if (ignoreRotation) {
      scale.x = -scale.x;
    } else {
      scale.y = -scale.y;
    }
  }
  node().localScale = scale;
}

// --- BaseDispatchMoveController ----------------------------------------------------

BaseDispatchMoveController::BaseDispatchMoveController(IUntrustedDispatch& dispatch)
    : _dispatchData(&dispatch), _resData(dispatch.EffectData()) {}

// The order is anchor, unit, uncorrected unit. All three have the same type, so a swap would still
// compile and give wrong offsets.
AnchorUnitTransformLike BaseDispatchMoveController::Source() const {
  return AnchorUnitTransformLike{_sourceAnchorTransform, _sourceTransform, _sourceUncorrectedTransform};
}

AnchorUnitTransformLike BaseDispatchMoveController::Target() const {
  return AnchorUnitTransformLike{_targetAnchorTransform, _targetTransform, _targetUncorrectedTransform};
}

void BaseDispatchMoveController::Init(const AnchorUnitTransformLike& source, const AnchorUnitTransformLike& target) {
  _sourceTransform = source.UnitTransform;
  _sourceUncorrectedTransform = source.UnitUncorrectedTransform;
  _sourceAnchorTransform = source.AnchorTransform;
  _targetTransform = target.UnitTransform;
  _targetUncorrectedTransform = target.UnitUncorrectedTransform;
  _targetAnchorTransform = target.AnchorTransform;
  _isFixedOrigin = source.IsFixed();
  _isFixedDestination = target.IsFixed();
  const Geom3d::Vector3 none;
  _startDeviantVector = DispatchDeviation(source, _resData != nullptr ? _resData->GetFromLocalPosition() : none);
  _endDeviantVector = DispatchDeviation(target, _resData != nullptr ? _resData->GetToLocalPosition() : none);
  mDeviationUpdates += 2;
}

// Not a plain getter: for a moving end each call works the offset out again, stores it and raises
// the counter. A fixed end returns the value stored by Init.
Vector3 BaseDispatchMoveController::StartDeviation() {
  if (!_isFixedOrigin) {
    _startDeviantVector = DispatchDeviation(Source(), _resData != nullptr ? _resData->GetFromLocalPosition() : Geom3d::Vector3());
    ++mDeviationUpdates;
  }
  return _startDeviantVector;
}

Vector3 BaseDispatchMoveController::EndDeviation() {
  if (!_isFixedDestination) {
    _endDeviantVector = DispatchDeviation(Target(), _resData != nullptr ? _resData->GetToLocalPosition() : Geom3d::Vector3());
    ++mDeviationUpdates;
  }
  return _endDeviantVector;
}

// Called for the stored fields, so the returned values are dropped.
void BaseDispatchMoveController::UpdateDeviations() {
  StartDeviation();
  EndDeviation();
}

// The dispatch was bound by reference in the constructor and must outlive this controller. The
// direction is needed just for the shared placement call and is not passed on.
void DispatchMoveLine::MoveDispatch(Vector3& realPosition, Quaternion& rotation) {
  UpdateDeviations();
  Geom2d::Rotation direction;
  DispatchPlacement(*_dispatchData, _startDeviantVector, _endDeviantVector, realPosition, rotation, direction);
}

}  // namespace Client::Battle::View
