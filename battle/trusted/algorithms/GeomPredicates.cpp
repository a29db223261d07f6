/*
 * Turns a shape placed along a trajectory into a list of the units inside it. A shape is rebuilt
 * for every enumeration from the trajectory's present position and direction, the offset and
 * rotation fixed at init, and sizes that may grow with the owner's age. Enumeration then yields
 * two geometries, a coarse circle enlarged by the largest unit body and the exact shape, and hands
 * both to the world's geometry manager. On the way it refreshes an optional logic record, which
 * must have been created beforehand through CreateLogicInformer. The collision variant also
 * shortens its rectangle at the first obstacle and can move another trajectory to match. Nodes are
 * reset by Collect, and the last function registers their kinds with the factory.
 */
#include "battle/trusted/algorithms/GeomPredicates.h"

#include <cmath>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/common/movement/MovementUtils.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/RuneParameters.h"
#include "core/TypeName.h"
#include "core/pools/Collectable.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted::Predicates::GeomPredicates {

// Takes units straight from the world's selector by class mask, with no shape, anchor or logic
// record involved. Found units are appended, so whatever the caller already had in the list stays.
void TrueGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr) return;
  Common::SelectionResult<IUnitImpl*>* selected =
      world->Selector().SelectUnits(Common::UnitClassValue::UnitMask, excludeCorpse);
  for (IUnitImpl* unit : *selected) units.push_back(unit);
  // The result goes back to its pool once its pointers are copied; nothing may read it after this
  // line.
  Shared::Collectable::Free(selected);
}

// --- Selection -------------------------------------------------------------------------------

namespace {

using TrustedGeometry = Common::GeometryManager<IUnitImpl, IDispatchImpl>;

// Gives null when the world's manager is absent or is not the instantiation for these unit and
// dispatch types, so callers have to test the result.
TrustedGeometry* GeometryOf(IServerWorld& world) { return dynamic_cast<TrustedGeometry*>(world.GeometryManager()); }

// The largest unit body: the broad phase grows every region by it.
float MaxUnitSize(IServerWorld* world) {
  // Without a geometry manager the margin is 0, and the coarse region is then just as large as the
  // shape itself.
  TrustedGeometry* geometry = world != nullptr ? GeometryOf(*world) : nullptr;
  return geometry != nullptr ? geometry->MaxUnitSize() : 0.0f;
}

// The units of the area through the world's geometry manager, in the
// order it yields them; a world without one has nobody to select.
template <class Managed>
void Select(IServerWorld& world, std::vector<IUnitImpl*>& units, Managed&& managed) {
  // The callback picks the SelectUnitsInRegion overload for its shape and runs at most once. It
  // gets a reference because the null case has already returned, and the result it hands over is
  // freed here, so the callback must not keep it.
  TrustedGeometry* geometry = GeometryOf(world);
  if (geometry == nullptr) return;
  Common::SelectionResult<IUnitImpl*>* selected = managed(*geometry);
  for (IUnitImpl* unit : *selected) units.push_back(unit);
  Shared::Collectable::Free(selected);
}

// Static data gives angles in degrees while the rotation helpers take radians: 90 becomes about
// 1.5708.
float Radians(float degrees) { return degrees * Geom2d::Rotation::Grad2Rad; }

}  // namespace

// --- TrajectoryGeomPredicate -----------------------------------------------------------------

void TrajectoryGeomPredicate::InitTrajectory(const Common::TrajectoryGeomPredicateSData* staticData,
                                             IFatAlgorithmContextProvider& contextProvider) {
  // The context is bound before the null test because Context() is read right after it. Null
  // static data is accepted here, so the InitConstruct methods that call this one test it again
  // before reading their own fields.
  BindContext(contextProvider);
  FatAlgorithmContext* context = Context();
  if (staticData == nullptr || context == nullptr) return;
  mTrajectoryProvider = context->GetDData<ITrajectoryProvider>(staticData->TrajectoryProviderId);
  // The offset is evaluated once, here, and stays in the shape's own frame; later enumerations
  // turn it by the direction of that moment.
  mOffset = Geom2d::Vector(RuneParameterTrusted::Evaluate(staticData->Dx, contextProvider, 0),
                           RuneParameterTrusted::Evaluate(staticData->Dy, contextProvider, 0));
  mFlipMirror = staticData->FlipMirror;
}

// The provider is asked anew at each call, so a moving or replaced trajectory is followed. Without
// a provider or trajectory the answer is the world origin, which is a usable value and not an
// error signal; the enumerators test HasAnchor() first.
Geom2d::Vector TrajectoryGeomPredicate::Position() {
  ITrajectory* trajectory = mTrajectoryProvider != nullptr ? mTrajectoryProvider->Trajectory() : nullptr;
  return trajectory != nullptr ? trajectory->Position() : Geom2d::Vector::Zero;
}

Geom2d::Vector TrajectoryGeomPredicate::Direction() {
  ITrajectory* trajectory = mTrajectoryProvider != nullptr ? mTrajectoryProvider->Trajectory() : nullptr;
  const Geom2d::Vector tangent = trajectory != nullptr ? trajectory->Tangent() : Geom2d::Vector::Zero;
  // A vanishing tangent, as with a missing trajectory, has no direction to normalise. The positive
  // x axis stands in, so callers can count on a unit vector.
  if (tangent.NearZero()) return Geom2d::Vector(1.0f, 0.0f);
  return tangent.Normalized();
}

// Mirroring reverses the sense of the turn: an angle of 0.5 is applied as -0.5 when needFlip is
// set. A zero angle returns dir untouched.
Geom2d::Vector TrajectoryGeomPredicate::RotateDir(float angle, Geom2d::Vector dir, bool needFlip) {
  if (angle == 0.0f) return dir;
  return dir.RotateRadians(needFlip ? -angle : angle);
}

// Reads the offset in a frame whose x axis is dir. With dir (0, 1) the turn is a quarter circle,
// so offset (2, 0) becomes (0, 2), two units ahead.
Geom2d::Vector TrajectoryGeomPredicate::ProcessOffset(Geom2d::Vector offset, Geom2d::Vector dir, bool needFlip) {
  if (offset.NearZero()) return offset;
  // Mirrored before the turn, so the flip is across the shape's own direction. Done after the turn
  // it would be across the world's x axis.
  if (needFlip) offset.y = -offset.y;
  return offset.RotateRadians(std::atan2(dir.y, dir.x));
}

// Mirrors without turning, for the rectangles: their builder receives the direction and the offset
// as separate arguments, and turning here as well would mix the two.
Geom2d::Vector TrajectoryGeomPredicate::ProcessOffset(Geom2d::Vector offset, bool needFlip) {
  if (needFlip && !offset.NearZero()) offset.y = -offset.y;
  return offset;
}

// An evolving size is computed from the age of the algorithm that owns the context, so two calls
// at different ages may differ. With value 2, velocity 3 and acceleration 1, age 2 gives 2 + 6 + 2
// = 10. Without an owner the age is zero, which leaves the starting value.
float TrajectoryGeomPredicate::SizeOf(const ValueEvolution& size) const {
  if (!size.EvolutionMode()) return size.Value();
  FatAlgorithmContext* context = Context();
  FatAlgorithm* owner = context != nullptr ? context->GetOwner() : nullptr;
  return size.CalcValue(owner != nullptr ? owner->Age() : DeltaTime::Zero());
}

void TrajectoryGeomPredicate::CreateLogicInformer(ID<IAlgorithmId> ownerId) {
  // An earlier record is let go first, so a repeated call never holds two. If the world or context
  // is then missing, the predicate simply stays without a record.
  CLearLogicInformer();
  IServerWorld* world = World();
  FatAlgorithmContext* context = Context();
  if (world == nullptr || context == nullptr) return;
  // BindLogic is answered by the concrete shape, which asks the collector for its own kind of
  // record, stores it as mLogic and returns it for the base to hold as mLogicRecord. Both pointers
  // name the same record and have to be cleared together.
  mLogicRecord = BindLogic(&world->LogicInfoCollector(), LogicInfoId(ownerId.mId));
  if (mLogicRecord != nullptr) mLogicRecord->SetContext(*context);
}

void TrajectoryGeomPredicate::CLearLogicInformer() {
  if (mLogicRecord == nullptr) return;
  // The local copy lets both members be cleared before the record is told it may die: mLogicRecord
  // here, and the shape's mLogic through BindLogic with a null collector. After ReadyToDie no
  // member of this node still points at the record.
  ITrustedLogicGeometry* logic = mLogicRecord;
  mLogicRecord = nullptr;
  (void)BindLogic(nullptr, LogicInfoId::Invalid);
  logic->ReadyToDie();
}

// The return value tells the enumerators whether a record exists, so they skip passing on the
// shape when there is none. The origin is the trajectory's bare position and direction, without
// the offset or rotation.
bool TrajectoryGeomPredicate::UpdateLogicOrigin() {
  if (mLogicRecord == nullptr) return false;
  mLogicRecord->UpdateOrigin(Position(), Direction());
  return true;
}

void TrajectoryGeomPredicate::Collect() {
  // Goes first, while the record pointers are still set; clearing them beforehand would leave the
  // record without its ReadyToDie call.
  CLearLogicInformer();
  BaseGeomPredicate::Collect();
  mTrajectoryProvider = nullptr;
  mOffset = Geom2d::Vector::Zero;
  mFlipMirror = false;
}

// --- Circles and rings -----------------------------------------------------------------------

void CircleGeomPredicate::InitConstruct(std::shared_ptr<const Common::CircleGeomPredicateSData> staticData,
                                        IFatAlgorithmContextProvider& contextProvider) {
  InitTrajectory(staticData.get(), contextProvider);
  if (staticData != nullptr) mRadius.InitConstruct(staticData->Radius.get(), contextProvider);
}

// Produces two circles with one centre: the exact one through the parameter and the enlarged one
// as the return value. With radius 3 and a largest unit of 1, the exact circle has radius 3 and
// the region 4, so a unit whose centre lies outside but whose body reaches in is still a
// candidate.
Geom2d::Circle CircleGeomPredicate::CalcGeometry(Geom2d::Circle& circle) {
  const Geom2d::Vector centre = Position() + ProcessOffset(mOffset, Direction(), Flip());
  const float radius = GetRadius();
  circle = Geom2d::Circle(centre, radius);
  return Geom2d::Circle(centre, radius + MaxUnitSize(World()));
}

void CircleGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  // Without an anchor nothing is selected and the logic record is not touched; otherwise the shape
  // would be built around the fallback position at the world origin.
  if (world == nullptr || !HasAnchor()) return;
  Geom2d::Circle circle;
  const Geom2d::Circle region = CalcGeometry(circle);
  if (UpdateLogicOrigin() && mLogic != nullptr) mLogic->Update(circle);
  // The region narrows the candidates cheaply and the circle decides, so swapping the two
  // arguments would admit units beyond the real radius.
  Select(*world, units, [&](TrustedGeometry& g) { return g.SelectUnitsInRegion(region, circle, excludeCorpse); });
}

// A null collector is the request to forget the record; it clears mLogic and returns null.
ITrustedLogicGeometry* CircleGeomPredicate::BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) {
  mLogic = collector != nullptr ? collector->GetCircleGeometry(ownerId) : nullptr;
  return mLogic;
}

void CircleGeomPredicate::Collect() {
  // The base runs first because it releases the record through BindLogic; the fields below are
  // plain values by then.
  TrajectoryGeomPredicate::Collect();
  mRadius.Collect();
  mLogic = nullptr;
}

void CircleSectorGeomPredicate::InitConstruct(std::shared_ptr<const Common::CircleSectorGeomPredicateSData> staticData,
                                              IFatAlgorithmContextProvider& contextProvider) {
  CircleGeomPredicate::InitConstruct(staticData, contextProvider);
  if (staticData == nullptr) return;
  mAngle = Radians(RuneParameterTrusted::Evaluate(staticData->Angle, contextProvider, 0));
  mRotation = Radians(RuneParameterTrusted::Evaluate(staticData->Rotation, contextProvider, 0));
}

// The rotation is applied to the direction before the offset is, so the apex swings round with the
// sector. Facing (1, 0) with rotation 90 degrees and offset (2, 0), the apex lies 2 units along
// (0, 1); flipped, it lies 2 units along (0, -1).
Geom2d::Circle CircleSectorGeomPredicate::CalcSector(Geom2d::CircleSector& sector) {
  const bool flip = Flip();
  const Geom2d::Vector dir = RotateDir(mRotation, Direction(), flip);
  const Geom2d::Vector apex = Position() + ProcessOffset(mOffset, dir, flip);
  const float radius = GetRadius();
  sector = Geom2d::CircleSector(apex, radius, dir, mAngle);
  // The region ignores the angle and covers the full circle about the apex, which contains a
  // sector of any opening.
  return Geom2d::Circle(apex, radius + MaxUnitSize(World()));
}

void CircleSectorGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr || !HasAnchor()) return;
  Geom2d::CircleSector sector;
  const Geom2d::Circle region = CalcSector(sector);
  if (UpdateLogicOrigin() && mLogic != nullptr) mLogic->Update(sector);
  Select(*world, units, [&](TrustedGeometry& g) { return g.SelectUnitsInRegion(region, sector, excludeCorpse); });
}

ITrustedLogicGeometry* CircleSectorGeomPredicate::BindLogic(ITrustedLogicInfoCollector* collector,
                                                            LogicInfoId ownerId) {
  mLogic = collector != nullptr ? collector->GetCircleSectorGeometry(ownerId) : nullptr;
  return mLogic;
}

void CircleSectorGeomPredicate::Collect() {
  CircleGeomPredicate::Collect();
  mAngle = 0.0f;
  mRotation = 0.0f;
  mLogic = nullptr;
}

void TorusSectorGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr || !HasAnchor()) return;
  Geom2d::CircleSector outer;
  const Geom2d::Circle region = CalcSector(outer);
  const float innerRadius = GetRadiusMin();
  // The hole is a full circle about the sector's apex, not a second sector. Taking the centre from
  // the finished sector keeps offset, rotation and flip the same for both.
  const Geom2d::Circle inner(outer.Position(), innerRadius);
  if (UpdateLogicOrigin() && mLogic != nullptr) mLogic->Update(outer, innerRadius);
  Select(*world, units,
         [&](TrustedGeometry& g) { return g.SelectUnitsInRegion(region, inner, outer, excludeCorpse); });
}

ITrustedLogicGeometry* TorusSectorGeomPredicate::BindLogic(ITrustedLogicInfoCollector* collector,
                                                           LogicInfoId ownerId) {
  mLogic = collector != nullptr ? collector->GetTorusSectorGeometry(ownerId) : nullptr;
  return mLogic;
}

void TorusGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr || !HasAnchor()) return;
  Geom2d::Circle outer;
  const Geom2d::Circle region = CalcGeometry(outer);
  const float innerRadius = GetRadiusMin();
  // The centre is read back from the outer circle, which already includes the offset, so the ring
  // stays concentric.
  const Geom2d::Circle inner(Geom2d::Vector(outer.x, outer.y), innerRadius);
  if (UpdateLogicOrigin() && mLogic != nullptr) mLogic->Update(outer, innerRadius);
  Select(*world, units,
         [&](TrustedGeometry& g) { return g.SelectUnitsInRegion(region, inner, outer, excludeCorpse); });
}

ITrustedLogicGeometry* TorusGeomPredicate::BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) {
  mLogic = collector != nullptr ? collector->GetTorusGeometry(ownerId) : nullptr;
  return mLogic;
}

// --- Rectangles ------------------------------------------------------------------------------

void RectGeomPredicate::InitConstruct(std::shared_ptr<const Common::RectGeomPredicateSData> staticData,
                                      IFatAlgorithmContextProvider& contextProvider) {
  InitTrajectory(staticData.get(), contextProvider);
  if (staticData == nullptr) return;
  mWidth.InitConstruct(staticData->Width.get(), contextProvider);
  mHeight.InitConstruct(staticData->Height.get(), contextProvider);
  mRotation = Radians(RuneParameterTrusted::Evaluate(staticData->Rotation, contextProvider, 0));
}

// Width runs along dir and height across it. The direction, already rotated and mirrored, is also
// handed back, because the hollow rectangle needs it for its inner shape. It has unit length,
// since Direction() is normalised and turning keeps the length.
Geom2d::Quad RectGeomPredicate::CalcGeometryInternal(Geom2d::Vector& dir) {
  const bool flip = Flip();
  dir = RotateDir(mRotation, Direction(), flip);
  const Geom2d::Vector offset = ProcessOffset(mOffset, flip);
  return Geom2d::Quad::RectWithOffset(Position(), GetWidth(), GetHeight(), dir, offset, true);
}

// Half the sum of the box's sides is never less than half its diagonal, so the circle covers the
// quad without a square root. A 6 by 8 box gives 7, where the half diagonal is 5; a largest unit
// of 1 makes the region 8.
Geom2d::Circle RectGeomPredicate::RegionOf(const Geom2d::Quad& quad, float maxUnitSize) {
  const Geom2d::Rect box = quad.BBox();
  return Geom2d::Circle(box.Center(), (box.Width() + box.Height()) * 0.5f + maxUnitSize);
}

Geom2d::Circle RectGeomPredicate::CalcGeometry(Geom2d::Quad& quad, Geom2d::Vector& dir) {
  // The region is taken from the finished quad and not from the configured sizes, so it fits
  // whatever offset, rotation and size went into it.
  quad = CalcGeometryInternal(dir);
  return RegionOf(quad, MaxUnitSize(World()));
}

void RectGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr || !HasAnchor()) return;
  Geom2d::Quad quad;
  Geom2d::Vector dir;
  const Geom2d::Circle region = CalcGeometry(quad, dir);
  if (UpdateLogicOrigin() && mLogic != nullptr) mLogic->Update(quad);
  Select(*world, units, [&](TrustedGeometry& g) { return g.SelectUnitsInRegion(region, quad, excludeCorpse); });
}

ITrustedLogicGeometry* RectGeomPredicate::BindLogic(ITrustedLogicInfoCollector* collector, LogicInfoId ownerId) {
  mLogic = collector != nullptr ? collector->GetRectGeometry(ownerId) : nullptr;
  return mLogic;
}

void RectGeomPredicate::Collect() {
  TrajectoryGeomPredicate::Collect();
  mWidth.Collect();
  mHeight.Collect();
  mRotation = 0.0f;
  mLogic = nullptr;
}

void HollowRectGeomPredicate::InitConstruct(std::shared_ptr<const Common::HollowRectGeomPredicateSData> staticData,
                                            IFatAlgorithmContextProvider& contextProvider) {
  RectGeomPredicate::InitConstruct(staticData, contextProvider);
  if (staticData == nullptr) return;
  mWidthMin.InitConstruct(staticData->WidthMin.get(), contextProvider);
  mHeightMin.InitConstruct(staticData->HeightMin.get(), contextProvider);
}

void HollowRectGeomPredicate::EnumerateUnits(bool excludeCorpse, std::vector<IUnitImpl*>& units) {
  IServerWorld* world = World();
  if (world == nullptr || !HasAnchor()) return;
  Geom2d::Quad outer;
  Geom2d::Vector dir;
  const Geom2d::Circle region = CalcGeometry(outer, dir);
  // The region's centre is the middle of the outer rectangle's bounding box and therefore of the
  // rectangle itself, with the offset already applied. Reusing it with the same dir keeps the hole
  // centred and parallel; adding the offset again would shift it.
  const Geom2d::Quad inner = Geom2d::Quad::Rect(Geom2d::Vector(region.x, region.y), SizeOf(mWidthMin),
                                                SizeOf(mHeightMin), dir, true);
  if (UpdateLogicOrigin() && mLogic != nullptr) mLogic->Update(outer, inner);
  Select(*world, units,
         [&](TrustedGeometry& g) { return g.SelectUnitsInRegion(region, inner, outer, excludeCorpse); });
}

ITrustedLogicGeometry* HollowRectGeomPredicate::BindLogic(ITrustedLogicInfoCollector* collector,
                                                          LogicInfoId ownerId) {
  mLogic = collector != nullptr ? collector->GetHollowRectGeometry(ownerId) : nullptr;
  return mLogic;
}

void HollowRectGeomPredicate::Collect() {
  RectGeomPredicate::Collect();
  mWidthMin.Collect();
  mHeightMin.Collect();
  mLogic = nullptr;
}

void RectGeomCollisionsPredicate::InitConstruct(
    std::shared_ptr<const Common::RectGeomCollisionsPredicateSData> staticData,
    IFatAlgorithmContextProvider& contextProvider) {
  RectGeomPredicate::InitConstruct(staticData, contextProvider);
  FatAlgorithmContext* context = Context();
  IServerWorld* world = World();
  if (staticData == nullptr || context == nullptr || world == nullptr) return;
  // The caster's team selects what the ray collides with. It is read once, at init, so the mask
  // stays as it is even if the caster goes away later. Without a caster unit or a topology the
  // mask is made for the Unknown team.
  IUnitProviderDData* caster = context->Caster();
  IUnitImpl* casterUnit = caster != nullptr ? caster->Unit() : nullptr;
  const Common::Team team = casterUnit != nullptr && world->Topology() != nullptr
                                ? Common::TeamExt::GetTeamId(*world->Topology(), casterUnit->Role())
                                : Common::Team::Unknown;
  mCollisionMask = Common::MovementUtils::CollisionMaskFromTeamID(team, false);
  // A negative id means no trajectory is to be managed. The mask is already set at this point, so
  // the rectangle is still cut at obstacles.
  if (staticData->ManagedTrajectoryProviderId < 0) return;
  ITrajectoryProvider* source = context->GetDData<ITrajectoryProvider>(staticData->ManagedTrajectoryProviderId);
  // Management needs the concrete Trajectory class; a provider that yields nothing or another kind
  // ends the setup quietly, with the cut still working.
  auto* trajectory = source != nullptr ? dynamic_cast<Trajectory*>(source->Trajectory()) : nullptr;
  if (trajectory == nullptr) return;
  auto* owner = dynamic_cast<TDispatch*>(context->GetOwner());
  if (owner == nullptr) {
    // Only a target dispatch moves along a trajectory placed from outside;
    // another owner keeps the rectangle cut and manages nothing.
    if (FatAlgorithm* other = context->GetOwner()) {
      other->ContextInfo("RectGeomCollisionsPredicate manages a trajectory only for a target dispatch", true);
    } else {
      Log::e("RectGeomCollisionsPredicate manages a trajectory only for a target dispatch");
    }
    return;
  }
  // The pointer is kept, and passed to the owner below, even when the trajectory refuses a new
  // placement. In that case mCanChangePlacement stays false and keeps the geometry step from
  // moving it.
  mManagedTrajectory = trajectory;
  mCanChangePlacement = trajectory->CanChangePlacement();
  if (!mCanChangePlacement) {
    owner->ContextInfo("Trajectory " + Shared::TypeFullNameOf(typeid(*trajectory)) + " can't be managed by predicate",
                       false);
  }
  owner->SetMutableTrajectoty(trajectory);
}

// Builds the full rectangle, then casts one ray along its middle line, from the near side to the
// far side. A hit replaces the rectangle by a shorter one from the same start. With start (0, 0),
// far end (10, 0) and a hit at (4, 0), the new length is 4 and the centre (2, 0).
Geom2d::Quad RectGeomCollisionsPredicate::CalcGeometryInternal(Geom2d::Vector& dir) {
  Geom2d::Quad quad = RectGeomPredicate::CalcGeometryInternal(dir);
  const Geom2d::Vector start = quad.L1().Middle();
  Geom2d::Vector target = quad.L3().Middle();
  IServerWorld* world = World();
  Common::IMovement* movement = world != nullptr ? world->Movement() : nullptr;
  Geom2d::Vector hit;
  Geom2d::Vector normal;
  if (movement != nullptr && movement->RaycastNoSlide(mCollisionMask, start, target, hit, normal)) {
    Geom2d::Vector v = hit - start;
    float length = v.Magnitude();
    // A hit practically at the start leaves v too short to give an axis. The original direction is
    // used instead, with a length of 0.01, so the rectangle stays very thin but keeps its
    // orientation.
    if (length < 0.01f) {
      v = (target - start).Normalized() * 0.01f;
      length = 0.01f;
    }
    // The axis is v itself, normalised by the call.
    quad = Geom2d::Quad::Rect(start + v * 0.5f, length, GetHeight(), v, false);
    // The managed trajectory ends at the true hit point, even where the rectangle was given the
    // minimum length.
    target = hit;
  }
  // Computing the geometry therefore has a side effect: each calculation moves the managed
  // trajectory. It happens without a hit too, so once an obstacle is gone the trajectory gets its
  // full length back.
  if (mCanChangePlacement) ChangeManagedTrajectory(start, target);
  return quad;
}

// Both ends are converted from the trajectory's present From and To before the placement changes,
// so each new end keeps its tie to the entity the old one referred to.
void RectGeomCollisionsPredicate::ChangeManagedTrajectory(Geom2d::Vector startPos, Geom2d::Vector endPos) {
  if (mManagedTrajectory == nullptr) return;
  const UniversalTarget from = ConvertToUT(startPos, mManagedTrajectory->From());
  const UniversalTarget to = ConvertToUT(endPos, mManagedTrajectory->To());
  mManagedTrajectory->ChangePlacement(from, to);
}

UniversalTarget RectGeomCollisionsPredicate::ConvertToUT(Geom2d::Vector pos, const UniversalTarget& from) {
  IServerWorld* world = World();
  const Common::UniversalTargetType type = from.Type();
  if ((type == Common::UniversalTargetType::Entity || type == Common::UniversalTargetType::EntityOffset) &&
      world != nullptr) {
    // The offset is the plain difference of world positions: for a unit at (3, 1) and a point at
    // (5, 1) it is (2, 0). An end given as a bare entity thus becomes an entity with an offset.
    if (IUnitImpl* unit = world->FindUnitImpl(from.TargetAsEntity())) {
      return UniversalTarget::CreateEntityOffset(unit->Id(), pos - unit->Position());
    }
  }
  // Reached for other target types and when the unit can't be found. The entity id is kept beside
  // the fixed position if there was one; otherwise the position stands alone.
  if (from.HasEntity()) return UniversalTarget::CreateEntityPosition(from.TargetAsEntity(), pos);
  return UniversalTarget::CreatePosition(pos);
}

void RectGeomCollisionsPredicate::Collect() {
  RectGeomPredicate::Collect();
  // The trajectory is merely forgotten here, not freed; this node got it from a provider and holds
  // just a pointer.
  mManagedTrajectory = nullptr;
  mCanChangePlacement = false;
  mCollisionMask = Common::CollisionMask::None;
}

void RegisterGeomPredicateKinds() {
  using namespace AlgoRows;
  namespace C = Common;
  // The Evolution kinds are built from the same static data type as their plain counterparts,
  // which their makers name as a third argument. A change to such a data type thus affects two
  // registered kinds.
  AlgoFactory::Register(102, "Predicates.GeomPredicates.EvolutionCircleGeomPredicate",
                        NodeMaker<EvolutionCircleGeomPredicate, C::CircleGeomPredicateSData, CircleGeomPredicate>());
  AlgoFactory::Register(103, "Predicates.GeomPredicates.CircleGeomPredicate",
                        NodeMaker<CircleGeomPredicate, C::CircleGeomPredicateSData>());
  AlgoFactory::Register(
      104, "Predicates.GeomPredicates.EvolutionCircleSectorGeomPredicate",
      NodeMaker<EvolutionCircleSectorGeomPredicate, C::CircleSectorGeomPredicateSData, CircleSectorGeomPredicate>());
  AlgoFactory::Register(105, "Predicates.GeomPredicates.CircleSectorGeomPredicate",
                        NodeMaker<CircleSectorGeomPredicate, C::CircleSectorGeomPredicateSData>());
  AlgoFactory::Register(
      106, "Predicates.GeomPredicates.EvolutionHollowRectGeomPredicate",
      NodeMaker<EvolutionHollowRectGeomPredicate, C::HollowRectGeomPredicateSData, HollowRectGeomPredicate>());
  AlgoFactory::Register(107, "Predicates.GeomPredicates.HollowRectGeomPredicate",
                        NodeMaker<HollowRectGeomPredicate, C::HollowRectGeomPredicateSData>());
  AlgoFactory::Register(108, "Predicates.GeomPredicates.EvolutionRectGeomCollisionsPredicate",
                        NodeMaker<EvolutionRectGeomCollisionsPredicate, C::RectGeomCollisionsPredicateSData,
                                  RectGeomCollisionsPredicate>());
  AlgoFactory::Register(109, "Predicates.GeomPredicates.RectGeomCollisionsPredicate",
                        NodeMaker<RectGeomCollisionsPredicate, C::RectGeomCollisionsPredicateSData>());
  AlgoFactory::Register(110, "Predicates.GeomPredicates.EvolutionRectGeomPredicate",
                        NodeMaker<EvolutionRectGeomPredicate, C::RectGeomPredicateSData, RectGeomPredicate>());
  AlgoFactory::Register(111, "Predicates.GeomPredicates.RectGeomPredicate",
                        NodeMaker<RectGeomPredicate, C::RectGeomPredicateSData>());
  AlgoFactory::Register(112, "Predicates.GeomPredicates.EvolutionTorusGeomPredicate",
                        NodeMaker<EvolutionTorusGeomPredicate, C::TorusGeomPredicateSData, TorusGeomPredicate>());
  AlgoFactory::Register(113, "Predicates.GeomPredicates.TorusGeomPredicate",
                        NodeMaker<TorusGeomPredicate, C::TorusGeomPredicateSData>());
  AlgoFactory::Register(114, "Predicates.GeomPredicates.TrueGeomPredicate",
                        NodeMaker<TrueGeomPredicate, C::TrueGeomPredicateSData>());
  AlgoFactory::Register(
      159, "Predicates.GeomPredicates.EvolutionTorusSectorGeomPredicate",
      NodeMaker<EvolutionTorusSectorGeomPredicate, C::TorusSectorGeomPredicateSData, TorusSectorGeomPredicate>());
  AlgoFactory::Register(160, "Predicates.GeomPredicates.TorusSectorGeomPredicate",
                        NodeMaker<TorusSectorGeomPredicate, C::TorusSectorGeomPredicateSData>());
}

}  // namespace Shared::Battle::Trusted::Predicates::GeomPredicates
