/*
 * Moves and turns units through force fields and rotations. A field's Start has its subclass build
 * a force from values fixed at construction and wraps it in a logic impact; Update then asks the
 * unit's set for a move on each tick while that impact is marked as requested. A rotation makes no
 * logic impact: it turns the unit directly or asks its owner to. Trajectories are shared by
 * reference, so each holder takes its own and gives it back when collected.
 */
#include "battle/trusted/impacts/ForceImpacts.h"

#include <cmath>
#include <utility>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle::Trusted {

using Geom2d::Vector;

namespace {

// The trajectory of the context's provider with a reference of the
// caller's own, or none.
ITrajectory* TrajectoryOf(Impact& impact, int32_t trajectoryProviderId) {
  // Reads the impact's context, so the impact's InitConstruct must have run before this is called.
  FatAlgorithmContext* context = impact.Context();
  ITrajectoryProvider* provider =
      context != nullptr ? context->GetDData<ITrajectoryProvider>(trajectoryProviderId) : nullptr;
  ITrajectory* trajectory = nullptr;
  Shared::Collectable::Set(trajectory, provider != nullptr ? provider->Trajectory() : nullptr);
  return trajectory;
}

void Drop(ITrajectory*& trajectory) { Shared::Collectable::Free(trajectory); }

}  // namespace

// --- forces ----------------------------------------------------------------------------------

void PositionForce::InitConstruct(ITrajectory* trajectory, float velocity, float border) {
  // The new trajectory is taken before the old one is let go, so passing the same one again cannot
  // lose its last reference in between.
  ITrajectory* previous = mTrajectory;
  Shared::Collectable::Set(mTrajectory, trajectory);
  Drop(previous);
  mVelocity = velocity;
  // Only the size of the border counts: -3 and 3 give the same field.
  mBorder = std::fabs(border);
}

Vector PositionForce::Delta(IServerWorld& world, DeltaTime deltaTime, Vector position) {
  // Without its centre the force has nowhere to pull to.
  if (mTrajectory == nullptr) return Vector::Zero;
  // Points from the centre to the unit: a unit at (5, 2) and a centre at (2, 2) give (3, 0) and a
  // distance of 3.
  Vector d = position - mTrajectory->Position();
  const float m = d.Magnitude();
  const bool attractor = IsAttractor();
  // So close to the centre there is no usable direction. An attractor has already brought the unit
  // home, while any other force needs a direction made up for it.
  if (m < 0.00001f) {
    if (attractor) return Vector::Zero;
    // A unit right at the centre is pushed a random way (x drawn first).
    Common::IRandomShared* random = world.Random();
    if (random != nullptr) {
      const float x = static_cast<float>(random->NextDouble());
      const float y = static_cast<float>(random->NextDouble());
      d = d + Vector(x, y);
    }
  }
  // The distance passed is the one measured before any random nudge, so Step still sees the unit
  // as being at the centre. Without a random source d also stays as it was.
  return ForceFieldShape::Step(d, m, mVelocity, mBorder, static_cast<float>(deltaTime.Seconds()));
}

void PositionForce::Collect() {
  Drop(mTrajectory);
  mVelocity = 0.0f;
  mBorder = 0.0f;
}

void DirectionForce::InitConstruct(int16_t direction, float velocity) {
  // Turned into a vector once, so that each Delta is a single multiplication.
  mVelocity = Vector::FromRadiansAngle(Geom2d::Rotation::ToRadians(static_cast<float>(direction))) * velocity;
}

Vector DirectionForce::Delta(IServerWorld& world, DeltaTime deltaTime, Vector position) {
  (void)world;
  (void)position;
  // The same push wherever the unit stands: a velocity of (4, 0) over a tick of 0.05 s moves it by
  // (0.2, 0).
  return mVelocity * static_cast<float>(deltaTime.Seconds());
}

void DirectionForce::Collect() {
  mVelocity = Vector::Zero;
}

// --- fields ----------------------------------------------------------------------------------

bool ForceField::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // The subclass supplies the impact, so each start works with a force of its own.
  TryApplyLogicImpact(GetImpact(time, lifeTime));
  return true;
}

bool ForceField::Update() {
  IServerWorld* world = World();
  IUnitImpl* target = Target();
  auto* impact = dynamic_cast<ForceImpact*>(CurrentLogicImpact());
  // Anything missing here, or an impact not marked as requested, means no work this tick. The
  // answer is still true, so the field is tried again at the next update.
  if (world == nullptr || target == nullptr || impact == nullptr || !impact->IsRequested() ||
      impact->Force() == nullptr || target->LogicSet() == nullptr) {
    return true;
  }
  const IUnitParams* params = target->UnitParams();
  // A unit that may not be moved by force is skipped for this tick only; one without parameters
  // counts as movable.
  if (params != nullptr && !params->CanForceMove()) return true;
  if (impact->Kind() != ForceImpact::FieldKind::Push) {
    // A centred force names its centre of this tick; the owner works out
    // the move from where it has the unit, which this peer's copy is a
    // round trip behind, so that the unit stops at the border.
    auto* centred = dynamic_cast<PositionForce*>(impact->Force());
    ITrajectory* centre = centred != nullptr ? centred->Trajectory() : nullptr;
    if (centre == nullptr) return true;
    const Vector at = centre->Position();
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return true;
    // The vector sent here is a point on the map, while the push below sends a displacement. The
    // two must not be swapped.
    target->LogicSet()->AskForceMove(impact->Id(), DeltaTime::Zero(), at, Common::UnitMoveType::DashPushPull, true,
                                     0.0f);
    return true;
  }
  // The force is scaled by the length of the world's tick, so the push covers exactly one tick.
  const DeltaTime tick = world->TickEnd() - world->TickStart();
  const Vector current = target->Position();
  const Vector delta = impact->Force()->Delta(*world, tick, current);
  // A value that is not finite must not reach the owner's position, and a push of almost nothing
  // is not worth asking for.
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || delta.NearZero()) return true;
  // The push itself, which the owner makes from where it has the unit; of
  // no duration, so that the unit still walks its tick, the force adding to
  // it as it does on a unit of this peer.
  target->LogicSet()->AskForceMove(impact->Id(), DeltaTime::Zero(), delta, Common::UnitMoveType::DashPushPull, true,
                                   0.0f);
  return true;
}

void PositionForceField::InitTrajectory(int32_t trajectoryProviderId) {
  Drop(mTrajectory);
  mTrajectory = TrajectoryOf(*this, trajectoryProviderId);
}

void PositionForceField::Collect() {
  ForceField::Collect();
  Drop(mTrajectory);
}

void Singularity::InitConstruct(std::shared_ptr<const Common::PositionForceFieldSData> staticData,
                                IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                                IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  if (staticData == nullptr) return;
  // Has to follow the base InitConstruct, which provides the context the trajectory is looked up
  // in.
  InitTrajectory(staticData->TrajectoryProviderId);
  // Rune parameters are evaluated once, here; later starts reuse the stored speed and border.
  mVelocity = RuneParameterTrusted::Evaluate(staticData->Velocity, fatAlgorithmContextProvider, 0);
  mBorder = RuneParameterTrusted::Evaluate(staticData->Border, fatAlgorithmContextProvider, 0);
}

LogicImpact* Singularity::GetImpact(Time time, DeltaTime lifeTime) {
  (void)time;
  (void)lifeTime;
  PositionForce* force = Shared::ObjectPool<PositionForce>::Allocate();
  // The force takes its own reference to the trajectory, so it keeps its centre even after this
  // node drops its own.
  force->InitConstruct(mTrajectory, mVelocity, mBorder);
  return ForceImpact::Construct(AffectorId(), Target(), force, this);
}

void Singularity::Collect() {
  PositionForceField::Collect();
  mVelocity = 0.0f;
  mBorder = 0.0f;
}

void Wind::InitConstruct(std::shared_ptr<const Common::DirectionForceFieldSData> staticData,
                         IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                         IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  if (staticData == nullptr) return;
  // Narrowed to 16 bits, wrapping as the stored form does.
  mDirection = static_cast<int16_t>(RuneParameterTrusted::Evaluate(staticData->Direction, fatAlgorithmContextProvider, 0));
  mVelocity = RuneParameterTrusted::Evaluate(staticData->Velocity, fatAlgorithmContextProvider, 0);
}

LogicImpact* Wind::GetImpact(Time time, DeltaTime lifeTime) {
  (void)time;
  (void)lifeTime;
  DirectionForce* force = Shared::ObjectPool<DirectionForce>::Allocate();
  force->InitConstruct(mDirection, mVelocity);
  return ForceImpact::Construct(AffectorId(), Target(), force, this);
}

void Wind::Collect() {
  DirectionForceField::Collect();
  mDirection = 0;
  mVelocity = 0.0f;
}

// --- rotation --------------------------------------------------------------------------------

void Rotate::InitConstruct(std::shared_ptr<const Common::RotateSData> staticData,
                           IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                           IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
  Impact::InitConstruct(fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  // Without data or a trajectory the node still starts, but RotateTo then does nothing.
  if (staticData != nullptr) mTrajectory = TrajectoryOf(*this, staticData->TrajectoryProviderId);
}

bool Rotate::Start(Time time, DeltaTime lifeTime) {
  if (!ContinuousImpact::Start(time, lifeTime)) return false;
  // Turns the unit at once instead of leaving it in its old direction until the first update.
  RotateTo();
  return true;
}

bool Rotate::Update() {
  RotateTo();
  return true;
}

void Rotate::RotateTo() {
  IUnitImpl* target = Target();
  if (mTrajectory == nullptr || target == nullptr) return;
  const Vector tangent = mTrajectory->Tangent();
  // A standing trajectory has no direction to turn to.
  if (tangent.NearZero()) return;
  const Geom2d::Rotation rotation(tangent);
  IServerWorld* world = World();
  IUnitLogicSet* set = target->LogicSet();
  // Only a world that restricts modification and does not own the unit takes this path; without a
  // world the unit is turned directly.
  if (world != nullptr && set != nullptr && world->RestrictsModification() && !world->IsObjectOwner(target->Role())) {
    // Another peer's unit: its owner turns it for every peer, for this
    // impact's status as the unit holds it.
    const StatusId status = HeldStatusId(*set);
    // When the unit does not hold this status, nothing is sent and the unit is not turned locally
    // either; the next update looks again.
    if (status.IsValid()) set->AskForceRotate(status, rotation.Angle());
    return;
  }
  target->Rotate(rotation);
}

StatusId Rotate::HeldStatusId(IUnitLogicSet& set) const {
  IStatusInfo* info = Status();
  if (info == nullptr) return StatusId::Invalid;
  IStatusControl* control = set.GetStatus(info->AlgorithmId(), AffectorId());
  // The lookup goes by algorithm and affector, which another instance of the same status could
  // also match. Comparing the info pointers makes sure the id belongs to this node's own status.
  return control != nullptr && control->Info() == info ? control->GetStatusId() : StatusId::Invalid;
}

void Rotate::Collect() {
  ContinuousImpact::Collect();
  Drop(mTrajectory);
}

}  // namespace Shared::Battle::Trusted
