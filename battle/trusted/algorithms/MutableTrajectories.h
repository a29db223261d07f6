#pragma once

// Trajectories that integrate their motion once per logic tick and keep it
// between ticks: a chase of a (possibly moving) target with a speed and an
// acceleration, a ballistic arc that may hit the level, and a curve drawn
// by formulas around another trajectory. The first read
// of a tick (a position, the tangent, the completion) advances the motion by
// the time since the last update; later reads of the same tick only read.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/descriptions/CollisionMask.h"
#include "battle/trusted/algorithms/Trajectories.h"

namespace Shared::Battle::Trusted {

using Common::CollisionMask;
using Common::CollisionMode;

class MutableTrajectory : public Trajectory {
 public:
  Vector Position() override;
  Vector PositionTickEnd() override;
  Vector StartPosition() override;
  Vector EndPosition() override;
  float CurProgress() override { return 0.0f; }
  float CurProgressTickEnd() override { return 0.0f; }
  Vector Tangent() override;
  bool CanChangePlacement() const override { return false; }
  bool IsComplete() override;
  // The base's fields, then the motion state.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  bool IsStarted() const { return mIsStarted; }

 protected:
  MutableTrajectory() = default;
  void Collect() override;

  // Takes the start state while the life has not begun; whether it did.
  virtual bool InitStarted();
  virtual void CalcTangent() = 0;
  virtual void CalcPosition(DeltaTime age, DeltaTime dt, DeltaTime dtEndTick) = 0;
  // Advances the motion when this tick has not yet.
  void Update();
  void CheckComplete();

  Time mUpdateTime = Time::SecondInPast();
  Vector mStartPos;
  Vector mEndPos;
  Vector mPosition;
  Vector mPositionTickEnd;
  Vector mTangent = Vector::Abscissa;
  bool mIsStarted = false;
  bool mIsComplete = false;
  DeltaTime mLastAge;
};

// Chases its end target at a speed that grows by its acceleration; ends on
// arrival (unless told to go on at the start speed) or after a distance.
class MoveToTargetTrajectory final : public MutableTrajectory {
 public:
  MoveToTargetTrajectory() = default;
  static MoveToTargetTrajectory* Construct();

  // velocity and acceleration are divided by the time scale (once and
  // squared), so that a stretched battle clock slows the chase.
  void InitConstruct(IServerWorld& world, const UniversalTarget& from, const UniversalTarget& to,
                     DeltaTime lifeTime, DeltaTime startOffset, float maxDistance, float velocity,
                     float acceleration, bool dontCompleteWhenArrivedToTarget);
  // The follow trajectories stand in for the targets' positions (either may be null).
  void InitConstruct(IServerWorld& world, const UniversalTarget& from, ITrajectory* fromTraj,
                     const UniversalTarget& to, ITrajectory* toTraj, DeltaTime lifeTime, DeltaTime startOffset,
                     float maxDistance, float velocity, float acceleration, bool dontCompleteWhenArrivedToTarget);
  // A fresh chase with the other's parameters: it starts unstarted, at the
  // start speed, with nothing travelled.
  void InitConstruct(MoveToTargetTrajectory& other);
  using Trajectory::InitConstruct;

  Vector FromPosition() override;
  Vector ToPosition() override;
  // Its own speed at its fastest over what is left of its life, however its
  // target moves.
  double SpeedBound(double tick) override;
  Trajectory* Clone() override;
  // The base's fields, the follow trajectories, the six numbers; the
  // arrival flag is not sent.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void InitPostDeserialize(const Battle::IWorldView& world, DeltaTime interpolationBuffer) override;

  // The displacement over t seconds at the current speed.
  float GetOffset(float t) const;

  float MaxDistance() const { return mMaxDistance; }
  float Velocity() const { return mVelocity; }
  float Acceleration() const { return mAcceleration; }
  float CurrVelocity() const { return mCurrVelocity; }
  float Distance() const { return mDistance; }
  float DistanceTickEnd() const { return mDistanceTickEnd; }
  bool DontCompleteWhenArrivedToTarget() const { return mDontCompleteWhenArrivedToTarget; }

 protected:
  void Collect() override;
  void CalcTangent() override;
  void CalcPosition(DeltaTime age, DeltaTime dt, DeltaTime dtEndTick) override;

 private:
  // One step of t seconds from pos toward the aim point; whether it arrived.
  bool Step(Vector& pos, float t, float& distance) const;

  ITrajectory* mFromTrajectory = nullptr;
  ITrajectory* mToTrajectory = nullptr;
  float mMaxDistance = 0.0f;
  float mVelocity = 0.0f;
  float mAcceleration = 0.0f;
  float mCurrVelocity = 0.0f;
  float mDistance = 0.0f;
  float mDistanceTickEnd = 0.0f;
  bool mDontCompleteWhenArrivedToTarget = false;
};

// A ballistic arc: launched at an angle (with a speed that may be computed
// to reach the end point), pulled by a signed vertical acceleration, limited
// in speed, colliding with the level by mode; a fixed target lands on the
// end point when the life ends. An arc that ended on the level has failed.
class ParabolicTrajectory final : public MutableTrajectory {
 public:
  ParabolicTrajectory() = default;
  static ParabolicTrajectory* Construct();

  // The collision masks come from the team of the caster's role.
  void InitConstruct(IServerWorld& world, PlayerRole casterRole, const UniversalTarget& from,
                     const UniversalTarget& to, DeltaTime lifeTime, DeltaTime startOffset, float angle, float power,
                     bool adjustPower, bool startPowerLimit, bool noAdjustPowerLimit, bool fixTarget,
                     float acceleration, float speedLimit, CollisionMode mode, bool isUnit);
  // The other's launch parameters and masks; velocity and collision start afresh.
  void InitConstruct(ParabolicTrajectory& other);
  using Trajectory::InitConstruct;

  Trajectory* Clone() override;
  bool IsFailed() override;
  // Its speed limit, or with a fixed target its launch speed grown by the
  // acceleration over its life and the landing on the end point; twice
  // that where the level's collision may set it back past its step.
  double SpeedBound(double tick) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  Vector GetOffset(float t) const;

  Vector VelocityVector() const { return mVelocity; }
  float Power() const { return mPower; }
  CollisionMask CollisionTeamIDExcluded() const { return mCollisionTeamIDExcluded; }
  CollisionMask CollisionTeamIDIncluded() const { return mCollisionTeamIDIncluded; }
  bool HasCollision() const { return mHasCollision; }

 protected:
  void Collect() override;
  bool InitStarted() override;
  void CalcTangent() override;
  void CalcPosition(DeltaTime age, DeltaTime dt, DeltaTime dtEndTick) override;

 private:
  void CalcPower();
  void SetAjustedPower(float newPower, bool adjusted);
  void CropVelocity();
  // One step of t seconds from pos; whether it ends the motion, and in
  // `collided` whether the level stopped it.
  bool Step(Vector& pos, float t, bool& collided);

  bool mHasCollision = false;
  Vector mVelocity;
  CollisionMode mMode = CollisionMode::AllDirections;
  CollisionMask mCollisionTeamIDExcluded = CollisionMask::None;
  CollisionMask mCollisionTeamIDIncluded = CollisionMask::None;
  float mAngle = 0.0f;
  float mPower = 0.0f;
  bool mAdjustPower = false;
  bool mStartPowerLimit = false;
  bool mNoAdjustPowerLimit = false;
  bool mFixTarget = false;
  float mAcceleration = 0.0f;
  float mSpeedLimit = 0.0f;
  float mSpeedLimit2 = 0.0f;
};

class FatAlgorithmContext;
class FloatValueEvaluator;
class FunctionParamsContextHolder;

// A curve drawn by formulas of its own time around a root trajectory: two
// coordinates (x and y, or radius and angle) turned with the root's
// direction unless self-oriented, and a turn of the tangent. It is never
// sent to peers and is shared rather than copied; it ends when the context
// that owns its formulas is collected.
class ParametricTrajectory final : public MutableTrajectory {
 public:
  ParametricTrajectory() = default;
  static ParametricTrajectory* Construct();

  // Takes a reference of its own to the root.
  void InitConstruct(FatAlgorithmContext& context, const UniversalTarget& from, const UniversalTarget& to,
                     ITrajectory* rootTraj, DeltaTime lifeTime, DeltaTime startOffset, bool selfOrientation,
                     bool holdRootRotation, bool isPolarCoordSystem, const Common::FloatValueEvaluatorSData* firstParam,
                     const Common::FloatValueEvaluatorSData* secondParam,
                     const Common::FloatValueEvaluatorSData* rotParam,
                     const Common::FunctionParamsContextHolderSData* functionParamsData);
  // A curve is shared through Clone, never copied: raises std::logic_error.
  void InitConstruct(ParametricTrajectory& other);
  using Trajectory::InitConstruct;

  // Itself with one more reference.
  Trajectory* Clone() override;
  bool IsDeterministic() const override { return false; }
  // Never sent: writes nothing and answers false.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  Vector FromPosition() override;
  Vector ToPosition() override;

  ITrajectory* RootTrajectory() const { return mRootTrajectory; }
  Vector VelocityVector() const { return mVelocity; }

 protected:
  void Collect() override;
  void CalcTangent() override;
  void CalcPosition(DeltaTime age, DeltaTime dt, DeltaTime dtEndTick) override;

 private:
  void CalcPositionRotation(Vector& pos, float& rotation, float time, bool tickEnd);
  // The owning context goes: the curve ends, its formulas go with it.
  void DestroyOwnerContext();
  void ReleaseFormulas();

  ITrajectory* mRootTrajectory = nullptr;
  bool mSelfOrientation = false;
  bool mHoldRootRotation = false;
  bool mIsPolarCoordSystem = false;
  FloatValueEvaluator* mFirst_Evaluator = nullptr;
  FloatValueEvaluator* mSecond_Evaluator = nullptr;
  FloatValueEvaluator* mRot_Evaluator = nullptr;
  FunctionParamsContextHolder* mFunctionParamsHolder = nullptr;
  Vector mVelocity;
  // Lives while this construction does: the context's collection reaches
  // the curve only through it.
  std::shared_ptr<bool> mAlive;
};

namespace TrajectoryWire {
// Fills the peer model table's rows of the life provider and the four
// kinds peers send (73 to 77). Registering twice changes nothing.
void RegisterSyncModels();
}  // namespace TrajectoryWire

}  // namespace Shared::Battle::Trusted
