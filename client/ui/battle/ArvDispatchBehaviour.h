#pragma once

// The drawn object of one dispatch (a projectile, a beam head): every frame
// it takes the dispatch's interpolated position and blends in the caster's
// anchor offset at the start and the target's at the end by the dispatch's
// progress, turns along the flight and mirrors itself when the flight turns
// left, carrying its effect. `BaseDispatchMoveController` with its straight
// form `DispatchMoveLine` is the same rule as a plain object, with the small
// polynomial helpers of curved paths.

#include <cstdint>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/entities/IWorld.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/ui/battle/AnchorUnitTransformLike.h"
#include "client/ui/battle/ArvFxBehaviour.h"
#include "client/ui/battle/ViewObject.h"
#include "client/ui/framework/UITime.h"

namespace Client::Battle::View {

using Client::Battle::Untrusted::IUntrustedDispatch;
using Utils::AnchorUnitTransformLike;

// The offset of the drawn object from the logical position at one end: the
// anchor's position minus the uncorrected unit position, plus the local
// offset turned by the anchor's rotation.
Vector3 DispatchDeviation(const AnchorUnitTransformLike& end, Geom3d::Vector3 localPosition);

// Where the drawn object is: the deviation blended from start to end by the
// dispatch's progress (clamped to 0..1) plus its interpolated 2D position;
// its rotation is the flight direction about z. `direction` is that
// direction.
void DispatchPlacement(IUntrustedDispatch& dispatch, Vector3 startDeviation, Vector3 endDeviation,
                       Vector3& realPosition, Quaternion& rotation, Geom2d::Rotation& direction);

class ArvDispatchBehaviour : public ViewObject, public Client::UI::IUIUpdate {
 public:
  ArvDispatchBehaviour() : ViewObject("Dispatch") {}
  ~ArvDispatchBehaviour() override;

  void Init(int32_t fxPoolId, IUntrustedDispatch* dispatch, const Shared::Battle::IWorldView* world,
            const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to);
  // Re-anchors both ends.
  void Init(const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to);

  // The scene-object pool its effect comes from (the context's unless set).
  void SetEffectPool(Client::UI::MacroPool* pool) { mFxPool = pool; }
  void OnRetain() override;
  void OnRelease() override;
  // Late in the frame, after the units moved.
  void UIUpdate() override;

  void UpdateTransform(bool firstInit);
  void TryFlip(bool firstInit, const Geom2d::Rotation& direction);

  int32_t PoolId() const { return _poolId; }
  IUntrustedDispatch* Dispatch() const { return _dispatch; }
  bool IsFlipped() const { return _lastFlip; }
  bool IsSpawned() const { return _isSpawmed; }
  bool IsFixedOrigin() const { return _isFixedOrigin; }
  bool IsFixedDestination() const { return _isFixedDestination; }
  Vector3 StartDeviation() const { return _startDeviantVector; }
  Vector3 EndDeviation() const { return _endDeviantVector; }
  // The carried effect while it is still the one taken.
  ArvFxBehaviour* SpawnedFx() const { return _spawnedFx.get(); }
  // How many times an end's deviation was worked out.
  uint32_t DeviationUpdates() const { return mDeviationUpdates; }

 private:
  void Move(Vector3& realPosition, Quaternion& rotation, Geom2d::Rotation& direction);
  Vector3 LocalScale() const;

  IUntrustedDispatch* _dispatch = nullptr;
  const Shared::Battle::IWorldView* _world = nullptr;
  const Shared::Battle::Common::IDispatchResData* _dispResourceData = nullptr;
  AnchorUnitTransformLike from;
  AnchorUnitTransformLike to;
  Vector3 _startDeviantVector;
  Vector3 _endDeviantVector;
  bool _isFixedOrigin = false;
  bool _isFixedDestination = false;
  int32_t _poolId = -1;
  FxHandle _spawnedFx;
  bool _isSpawmed = false;
  bool _lastFlip = false;
  bool mUpdating = false;
  uint32_t mDeviationUpdates = 0;
  Client::UI::MacroPool* mFxPool = nullptr;
};

class BaseDispatchMoveController {
 public:
  explicit BaseDispatchMoveController(IUntrustedDispatch& dispatch);
  virtual ~BaseDispatchMoveController() = default;

  void Init(const AnchorUnitTransformLike& source, const AnchorUnitTransformLike& target);
  Vector3 StartDeviation();
  Vector3 EndDeviation();
  virtual void MoveDispatch(Vector3& realPosition, Quaternion& rotation) = 0;

  // (x, y, z) is x t² + y t + z.
  static Vector3 LinearFunctionExpr01(float value0, float value1) { return Vector3(0.0f, value1 - value0, value0); }
  static float EvaluateExpr(Vector3 abc, float t) { return abc.z + (abc.y + abc.x * t) * t; }
  static float EvaluateDerivativeExpr(Vector3 abc, float t) { return abc.y + 2.0f * abc.x * t; }

  uint32_t DeviationUpdates() const { return mDeviationUpdates; }

 protected:
  void UpdateDeviations();

  Utils::TransformLike _sourceTransform;
  Utils::TransformLike _sourceUncorrectedTransform;
  Utils::TransformLike _sourceAnchorTransform;
  Utils::TransformLike _targetTransform;
  Utils::TransformLike _targetUncorrectedTransform;
  Utils::TransformLike _targetAnchorTransform;
  IUntrustedDispatch* _dispatchData;
  const Shared::Battle::Common::IDispatchResData* _resData;
  Vector3 _startDeviantVector;
  Vector3 _endDeviantVector;
  bool _isFixedOrigin = false;
  bool _isFixedDestination = false;
  uint32_t mDeviationUpdates = 0;

 private:
  AnchorUnitTransformLike Source() const;
  AnchorUnitTransformLike Target() const;
};

class DispatchMoveLine final : public BaseDispatchMoveController {
 public:
  using BaseDispatchMoveController::BaseDispatchMoveController;
  void MoveDispatch(Vector3& realPosition, Quaternion& rotation) override;
};

}  // namespace Client::Battle::View
