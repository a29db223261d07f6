/*
 * Carries an impact through its states: constructed here or re-linked after reading, then
 * activated or marked as requested, then terminated and collected for reuse. The state guards the
 * end of that path, since a terminated or collected impact refuses to terminate again. Next to it
 * stand the bound on moves asked by another peer and the step of a centred force field.
 */
#include "battle/trusted/entities/LogicImpact.h"

#include <algorithm>
#include <cmath>

#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Trusted {

using Common::EntityId;

bool AskedMoveBound::Take(float distance, Time tickEnd, DeltaTime tick) {
  // NaN has to go first: it would compare false in both limit checks below, pass, and spoil the
  // running total.
  if (!std::isfinite(distance) || distance < 0.0f || tick < DeltaTime::Zero()) return false;
  const double speed = mSpeed;
  const double step = speed * tick.Seconds();
  // Widened to 64 bits before subtracting, so the difference of two times cannot overflow.
  const double since = double(int64_t(tickEnd.MilliSeconds()) - int64_t(mTakenAt.MilliSeconds())) / 1000.0;
  const double total = speed * (std::max(since, 0.0) + tick.Seconds());
  const double d = distance;
  // At speed 100 and a tick of 0.05 s, a step is 5 units and up to 5.006 passes. A first move
  // ending 0.05 s after the start has a total of 100 * (0.05 + 0.05) = 10, the spare tick
  // included. A refused move adds nothing to mTravelled.
  if (d > step * (1.0 + RELATIVE_SLACK) + ABSOLUTE_SLACK) return false;
  if (mTravelled + d > total * (1.0 + RELATIVE_SLACK) + ABSOLUTE_SLACK) return false;
  mTravelled += d;
  return true;
}

Geom2d::Vector ForceFieldShape::Step(Geom2d::Vector offset, float distance, float velocity, float border,
                                     float seconds) {
  const Geom2d::Vector n = offset.Normalized();
  if (velocity > 0.0f) {
    if (border > 0.0f && distance < border) return Geom2d::Vector::Zero;
  } else if (border > 0.0f && distance > border) {
    return Geom2d::Vector::Zero;
  }
  // What is left to the border, for both kinds: an attractor pulled to
  // its border stays there instead of crossing the centre.
  const Geom2d::Vector left = offset - n * border;
  Geom2d::Vector step = n * (-velocity) * seconds;
  // Cuts the step at the border. With offset (10, 0), border 4 and a pull of 10 units, left is (6,
  // 0) and the step becomes (-6, 0). For a repeller at (2, 0), left is (-2, 0) and a push of 5
  // becomes (2, 0); both end at distance 4.
  if (left.Magnitude() < step.Magnitude()) step = -left;
  return step;
}

void LogicImpact::ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                                    ILogicImpactOwner* owner) {
  mCasterId = casterId;
  mType = type;
  mTargetId = target != nullptr ? target->TrustedUnitId() : EntityId::Invalid;
  mState = LogicImpactState::Constructed;
  mTarget = target;
  mImpactOwner = owner;
}

// Setting Constructed makes a received impact pass CanActivate. It has no owner here, so Terminate
// will skip the callback.
bool LogicImpact::ConstructPostDeserialize(IServerWorld& world) {
  if (mTarget != nullptr || !mTargetId.IsValid()) return false;
  mState = LogicImpactState::Constructed;
  IUnitImpl* unit = world.FindUnitImpl(mTargetId);
  mTarget = unit;
  mImpactOwner = nullptr;
  return true;
}

// One path serves both directions: the locals go out when writing and are filled by Add when
// reading. The order of the Add calls is the wire format; the impact's id and state are not part
// of it.
bool LogicImpact::Serialize(Serializer::IBinarySerializer& dst) {
  int32_t caster = mCasterId.SerializeTo();
  int32_t target = mTargetId.SerializeTo();
  int32_t type = int32_t(mType);
  dst.Add(caster);
  dst.Add(target);
  dst.Add(type);
  if (dst.isReader()) {
    mCasterId = EntityId(caster);
    mTargetId = EntityId(target);
    mType = ImpactType(type);
  }
  return true;
}

void LogicImpact::Activate(ID<LogicImpact> id) {
  mId = id;
  // The id must be set by now, as kinds register their parameter entries under it.
  Apply();
  mState = LogicImpactState::Activated;
}

void LogicImpact::MarkRequested(ID<LogicImpact> id) {
  mId = id;
  mState = LogicImpactState::Requested;
}

void LogicImpact::Terminate() {
  if (IsTerminated()) {
    Log::e("Try terminate destroyed impact: state {0}, {1}", std::string(StateName(mState)), ToString());
    return;
  }
  // Also runs for a requested impact, whose Apply was never called here, so a kind's Clear has to
  // cope with that.
  Clear();
  mState = LogicImpactState::Terminated;
  // The state is already Terminated, so a Terminate from inside the callback stops at the guard.
  // Release comes last because Collect wipes the ids, type and links the owner may still read.
  if (mImpactOwner != nullptr) mImpactOwner->ImpactTerminated(this);
  Release();
}

InteractionRule LogicImpact::CanApplyRule(ImpactType firstType) const {
  const std::span<const int32_t> overrides = RulesOverrides();
  if (overrides.empty() || !NeedCheckRejectRules()) return InteractionRule::Apply;
  return std::find(overrides.begin(), overrides.end(), int32_t(firstType)) != overrides.end()
             ? InteractionRule::ApplyAndRejectPrimary
             : InteractionRule::Apply;
}

std::string LogicImpact::ToString() const {
  return "[Id = " + std::to_string(mId.SerializeTo()) + ", Type = " + std::to_string(int32_t(mType)) +
         ", CasterId = " + std::to_string(mCasterId.SerializeTo()) +
         ", TargetId = " + std::to_string(mTargetId.SerializeTo()) + "]";
}

const char* LogicImpact::StateName(LogicImpactState state) {
  switch (state) {
    case LogicImpactState::Constructed:
      return "Constructed";
    case LogicImpactState::Activated:
      return "Activated";
    case LogicImpactState::Terminated:
      return "Terminated";
    case LogicImpactState::Collected:
      return "Collected";
    case LogicImpactState::Requested:
      return "Requested";
  }
  // Reached only by a value outside the enum.
  return "Unknown";
}

void LogicImpact::Collect() {
  mType = ImpactType::MAX;
  mId = ID<LogicImpact>::Invalid;
  mCasterId = EntityId::Invalid;
  mTargetId = EntityId::Invalid;
  mState = LogicImpactState::Collected;
  mTarget = nullptr;
  mImpactOwner = nullptr;
}

}  // namespace Shared::Battle::Trusted
