/*
 * Fills the data-source nodes of an algorithm. Each InitConstruct follows ids in its static data
 * to providers in an algorithm context, takes what it needs and stores the result in the node,
 * where it can be read later. DDataCopy and TimeFromSourceDDataSource look in the parent context,
 * the others in their own. A missing link in the lookup leaves a default or partial result, in
 * several cases reported through the owner's ContextInfo. The Collect methods here drop what a
 * node held before it is reused.
 */
#include "battle/trusted/algorithms/DataSources.h"

#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/common/movement/IMovement.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "core/TypeName.h"

namespace Shared::Battle::Trusted {

void DDataCopy::InitConstruct(std::shared_ptr<const Common::DDataCopySData> staticData,
                              IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  // The stream id is looked up in the parent, not in this node's own context; without a parent
  // there is nothing to copy and the node stays empty.
  FatAlgorithmContext* parent = context != nullptr ? context->Parent() : nullptr;
  if (!staticData || parent == nullptr) return;
  IDynamicData* provider = parent->GetDData<IDynamicData>(staticData->DataStreamId);
  if (provider == nullptr) return;
  if (staticData->NeedClone) {
    // The clone is kept without AddRef, because the reference it comes with is the one Collect
    // gives back. A null clone is reported, and the node then holds nothing.
    mDataStream = provider->Clone();
    if (mDataStream == nullptr && parent->GetOwner() != nullptr) {
      parent->GetOwner()->ContextInfo(
          "Cloned DData is null for dataSource " + Shared::TypeNameOf(typeid(*provider)), true);
    }
    return;
  }
  // The provider is shared here, so the node takes a reference of its own to balance the Release
  // in Collect. A count of 1 goes to 2 and returns to 1.
  provider->AddRef();
  mDataStream = provider;
}

void DDataCopy::Collect() {
  if (mDataStream != nullptr) {
    // The field is cleared before Release, so code that runs during the release, or the next user
    // of this node, finds no stale pointer.
    IDynamicData* held = mDataStream;
    mDataStream = nullptr;
    held->Release();
  }
}

void UniversalTargetDDataSource::InitConstruct(std::shared_ptr<const Common::UniversalTargetDDataSourceSData> staticData,
                                               IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  // Without static data the index is -1, and that is also the number shown in the message below.
  const int32_t index = staticData ? staticData->UnitProviderDDataId : -1;
  IUnitProvider* provider = context != nullptr ? context->GetDData<IUnitProvider>(index) : nullptr;
  IUnitImpl* unit = provider != nullptr ? provider->Unit() : nullptr;
  if (unit != nullptr) {
    // The target is made from the unit's id, not its pointer, so the node does not depend on the
    // unit's lifetime.
    mTarget = UniversalTarget::CreateEntity(unit->Id());
    return;
  }
  if (context != nullptr && context->GetOwner() != nullptr) {
    context->GetOwner()->ContextInfo("UT: Unit is null, provider " + std::to_string(index), true);
  }
}

// --- UniversalTargetConstructorDDataSource ---------------------------------------------------

namespace {
// Tells whether an entity can be taken out of a target. Types not listed, including ones added
// later, count as holding none until they are entered here.
bool HoldsEntity(Common::UniversalTargetType type) {
  using Common::UniversalTargetType;
  switch (type) {
    case UniversalTargetType::EntityPosition:
    case UniversalTargetType::EntityDirection:
    case UniversalTargetType::EntityPositionDirection:
    case UniversalTargetType::EntityDirectionOffset:
    case UniversalTargetType::EntityOffset:
    case UniversalTargetType::Entity: return true;
    default: return false;
  }
}
}  // namespace

void UniversalTargetConstructorDDataSource::InitConstruct(
    std::shared_ptr<const Common::UniversalTargetConstructorDDataSourceSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  IServerWorld* world = context != nullptr ? context->World() : nullptr;
  if (!staticData || world == nullptr) return;
  IUniversalTargetProvider* source = context->GetDData<IUniversalTargetProvider>(staticData->UniversalTargetProviderId);
  UniversalTarget base = source != nullptr ? source->Target() : UniversalTarget();
  // A missing or invalid base target does not stop the construction; it starts from the zero
  // position.
  Geom2d::Vector position = base.IsValid() ? base.Position(*world) : Geom2d::Vector::Zero;
  Geom2d::Vector direction = Geom2d::Vector::Zero;
  // A negative id means that no trajectory is configured. The direction then stays zero and is
  // replaced by the default below.
  if (staticData->TrajectoryProviderId >= 0) {
    ITrajectoryProvider* provider = context->GetDData<ITrajectoryProvider>(staticData->TrajectoryProviderId);
    ITrajectory* trajectory = provider != nullptr ? provider->Trajectory() : nullptr;
    if (trajectory != nullptr) direction = trajectory->Tangent();
  }
  const float angle = FloatValueEvaluator::Evaluate(staticData->Angle.get(), contextProvider);
  // The direction must have unit length before the offset is applied, so that the offset is a
  // distance. From (10, 5) with tangent (0, 2), angle 0 and offset 3, the direction becomes (0, 1)
  // and the position (10, 8). A near-zero vector cannot be normalized and becomes Abscissa.
  direction = direction.NearZero() ? Geom2d::Vector::Abscissa : direction.Normalized();
  if (angle != 0.0f) direction = direction.RotateDegrees(angle);
  position = position + direction * FloatValueEvaluator::Evaluate(staticData->Offset.get(), contextProvider);
  Common::IMovement* movement = world->Movement();
  if (staticData->ProjectToGround && movement != nullptr) {
    const float distance = FloatValueEvaluator::Evaluate(staticData->ProjectDistance.get(), contextProvider);
    // The ray runs down the y axis: from (4, 10) with distance 6 it ends at (4, 4).
    const Geom2d::Vector ground = position + Geom2d::Vector(0, -distance);
    const Common::CollisionMask mask =
        staticData->IncludeSingleSide ? Common::CollisionMask::Projectiles : Common::CollisionMask::BothSides;
    Geom2d::Vector hit;
    Geom2d::Vector normal;
    // A hit places the target at the corrected contact point. Without a hit the target drops the
    // full distance, but only if that end point is passable; otherwise the position stays where it
    // was.
    if (movement->RaycastNoSlide(mask, position, ground, hit, normal)) {
      position = Common::MovementUtils::CorrectHitPosition(hit, normal, position, ground);
    } else if (movement->IsPointPassable(mask, ground)) {
      position = ground;
    }
  }
  // The entity is read from the base only after HoldsEntity has confirmed its type. In both cases
  // the target carries the position and direction computed above.
  mTarget = staticData->TryHoldUnit && HoldsEntity(base.Type())
                ? UniversalTarget::CreateEntityPositionDirection(base.TargetAsEntity(), position, direction)
                : UniversalTarget::CreatePositionDirection(position, direction);
}

// --- SpawnOwnerDDataSource ------------------------------------------------------------------

void SpawnOwnerDDataSource::InitConstruct(std::shared_ptr<const Common::SpawnOwnerDDataSourceSData> staticData,
                                          IFatAlgorithmContextProvider& contextProvider) {
  FatAlgorithmContext* context = contextProvider.DDataContext();
  // The world is kept because Unit looks the owner up again on each call.
  mWorld = context != nullptr ? context->World() : nullptr;
  IUnitProvider* provider =
      context != nullptr && staticData ? context->GetDData<IUnitProvider>(staticData->UnitProviderDDataId) : nullptr;
  IUnitImpl* unit = provider != nullptr ? provider->Unit() : nullptr;
  const ITrustedSpawnerController* spawner = unit != nullptr ? unit->TrustedSpawnerController() : nullptr;
  // The owner must be found in the world at this moment; an id that leads to no unit is treated as
  // no owner and reported.
  IUnitImpl* owner = spawner != nullptr && mWorld != nullptr ? mWorld->FindUnitImpl(spawner->SpawnOwnerId()) : nullptr;
  if (owner != nullptr) {
    mOwnerId = owner->Id();
    return;
  }
  if (context != nullptr && context->GetOwner() != nullptr) context->GetOwner()->ContextInfo("Can't find spawn owner", true);
}

IUnitImpl* SpawnOwnerDDataSource::Unit() {
  // Resolving the id on every call avoids holding a unit pointer that could outlive the unit. When
  // no owner was found, the invalid id makes this answer null.
  return mWorld != nullptr && mOwnerId.IsValid() ? mWorld->FindUnitImpl(mOwnerId) : nullptr;
}

void SpawnOwnerDDataSource::Collect() {
  mOwnerId = EntityId::Invalid;
  mWorld = nullptr;
}

// --- Times ----------------------------------------------------------------------------------

void TimeByFormulaDDataSource::InitConstruct(std::shared_ptr<const Common::TimeByFormulaDDataSourceSData> staticData,
                                             IFatAlgorithmContextProvider& contextProvider) {
  mDeltaTime = staticData ? DeltaTimeValueEvaluator::Evaluate(staticData->DeltaTime.get(), contextProvider)
                          : Shared::DeltaTime::Zero();
}

void TimeFromSourceDDataSource::InitConstruct(std::shared_ptr<const Common::TimeFromSourceDDataSourceSData> staticData,
                                              IFatAlgorithmContextProvider& contextProvider) {
  using Common::LifeTimeParam;
  // Set before any early return, so a reused node cannot show the time of its previous use.
  mDeltaTime = Shared::DeltaTime::Zero();
  FatAlgorithmContext* context = contextProvider.DDataContext();
  FatAlgorithmContext* parent = context != nullptr ? context->Parent() : nullptr;
  if (!staticData) return;
  ILifeProvider* provider = parent != nullptr ? parent->GetDData<ILifeProvider>(staticData->ProviderId) : nullptr;
  LifeTimeProvider* life = provider != nullptr ? provider->Life() : nullptr;
  // Without a life provider, or with a parameter not listed, the base time stays zero and the
  // result comes from the extra time alone. With 3 seconds to the end and 2 extra, the result is 5
  // seconds.
  if (life != nullptr) {
    switch (staticData->SourceTimeParam) {
      case LifeTimeParam::TimeToEnd: mDeltaTime = life->TimeToEnd(); break;
      case LifeTimeParam::Age: mDeltaTime = life->Age(); break;
      case LifeTimeParam::TotalLifeTime: mDeltaTime = life->LifeTime(); break;
      case LifeTimeParam::LifeTimeToEnd: mDeltaTime = life->LifeTimeToEnd(); break;
      case LifeTimeParam::TimeToStart: mDeltaTime = life->TimeToStart(); break;
      default: break;
    }
  }
  // Summed in 64 bits: an infinite life stays infinite.
  mDeltaTime = Shared::DeltaTime::CropInfinity(
      mDeltaTime, DeltaTimeValueEvaluator::Evaluate(staticData->ExtraTime.get(), contextProvider));
}

}  // namespace Shared::Battle::Trusted
