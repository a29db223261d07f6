#pragma once

// Impact nodes that move units without their will while they run: a
// singularity pulls towards or pushes away from a moving point, a wind
// drives in one direction, a rotation turns the unit along a trajectory's
// tangent. The two force nodes hand the unit a force inside a force logic
// impact; the unit's speed component adds every active force's
// displacement at each movement step.

#include <cmath>
#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/geometry/Vector.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/Impact.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

// A pull towards a trajectory's position (velocity above 0) or a push away
// from it (otherwise), at |velocity| units per second. Both rest at the
// border: an attractor stops pulling inside it, a repeller pushing beyond.
class PositionForce final : public Shared::MultyRefCollectable, public ForceImpact::IReleasableForce {
 public:
  // Holds a reference on the trajectory.
  void InitConstruct(ITrajectory* trajectory, float velocity, float border);
  Geom2d::Vector Delta(IServerWorld& world, DeltaTime deltaTime, Geom2d::Vector position) override;
  void Release() override { Shared::MultyRefCollectable::Release(); }
  float MaxSpeed() const override { return std::fabs(mVelocity); }
  ForceImpact::FieldKind Kind() const override {
    return IsAttractor() ? ForceImpact::FieldKind::Attract : ForceImpact::FieldKind::Repel;
  }
  float Border() const override { return mBorder; }

  ITrajectory* Trajectory() const { return mTrajectory; }
  float Velocity() const { return mVelocity; }
  float AttractionBorder() const { return mBorder; }
  bool IsAttractor() const { return mVelocity > 0.0f; }

 protected:
  void Collect() override;

 private:
  ITrajectory* mTrajectory = nullptr;
  float mVelocity = 0.0f;
  float mBorder = 0.0f;
};

// The same displacement everywhere.
class DirectionForce final : public Shared::MultyRefCollectable, public ForceImpact::IReleasableForce {
 public:
  // Direction in degrees, velocity in units per second.
  void InitConstruct(int16_t direction, float velocity);
  Geom2d::Vector Delta(IServerWorld& world, DeltaTime deltaTime, Geom2d::Vector position) override;
  void Release() override { Shared::MultyRefCollectable::Release(); }
  float MaxSpeed() const override { return mVelocity.Magnitude(); }
  ForceImpact::FieldKind Kind() const override { return ForceImpact::FieldKind::Push; }
  float Border() const override { return 0.0f; }
  Geom2d::Vector Velocity() const { return mVelocity; }

 protected:
  void Collect() override;

 private:
  Geom2d::Vector mVelocity;
};

// On a unit another peer owns, the force logic impact is asked of the
// owner, and each update asks the owner to move the unit by what the force
// does to it in a tick: a wind's push itself, a singularity's centre, from
// which the owner works out the pull or push.
class ForceField : public ContinuousImpact {
 public:
  bool Start(Time time, DeltaTime lifeTime) override;
  bool Update() override;
  // A new force logic impact holding a new force.
  virtual LogicImpact* GetImpact(Time time, DeltaTime lifeTime) = 0;

 protected:
  ForceField() = default;
};

class PositionForceField : public ForceField {
 public:
  ITrajectory* Trajectory() const { return mTrajectory; }

 protected:
  PositionForceField() = default;
  // The trajectory of the context's provider, with a reference of its own.
  void InitTrajectory(int32_t trajectoryProviderId);
  void Collect() override;

  ITrajectory* mTrajectory = nullptr;
};

class DirectionForceField : public ForceField {
 protected:
  DirectionForceField() = default;
};

class Singularity final : public PositionForceField {
 public:
  void InitConstruct(std::shared_ptr<const Common::PositionForceFieldSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  LogicImpact* GetImpact(Time time, DeltaTime lifeTime) override;

 protected:
  void Collect() override;

 private:
  float mVelocity = 0.0f;
  float mBorder = 0.0f;
};

class Wind final : public DirectionForceField {
 public:
  void InitConstruct(std::shared_ptr<const Common::DirectionForceFieldSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  LogicImpact* GetImpact(Time time, DeltaTime lifeTime) override;

 protected:
  void Collect() override;

 private:
  int16_t mDirection = 0;
  float mVelocity = 0.0f;
};

// Turns the unit along its trajectory at each update, in new cycles too.
// Another peer's unit is turned by its owner, asked for this impact's status.
class Rotate final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::RotateSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool AlwaysStartNewCicle() const override { return true; }
  bool Start(Time time, DeltaTime lifeTime) override;
  bool Update() override;

 protected:
  void Collect() override;

 private:
  void RotateTo();
  // The id of this impact's status among the set's; invalid when not held.
  StatusId HeldStatusId(IUnitLogicSet& set) const;

  ITrajectory* mTrajectory = nullptr;
};

}  // namespace Shared::Battle::Trusted
