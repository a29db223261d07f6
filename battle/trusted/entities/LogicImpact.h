#pragma once

// The lasting mark an effect leaves on one unit. A pooled object that the
// target's logic set admits under the interaction rules, activates (the
// kind pushes its entries into the unit's parameters under its id) and
// finally terminates, telling its owner and going back to its pool. The
// kinds come with the statuses and impacts; they derive from this base.

#include <cstdint>
#include <span>
#include <string>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/geometry/Vector.h"
#include "battle/trusted/entities/ImpactRules.h"
#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Battle::Trusted {

class ILogicImpactOwner;
class IServerWorld;
class ITrustedUnit;

// How far the moves another peer asks for one movement impact of a unit
// may take it on the unit's owner: each move at most the impact's speed
// for one tick, all of them together at most that speed over the time
// since the owner took the impact and one tick more (the move asked with
// it). The slack covers the float path of the asker's trajectory.
class AskedMoveBound {
 public:
  // The most any impact moves a unit, in map units a second: 50 units a
  // tick, past any blink.
  static constexpr float MAX_SPEED = 1000.0f;
  static constexpr double RELATIVE_SLACK = 1e-3;
  static constexpr double ABSOLUTE_SLACK = 1e-3;

  // A maker's speed: NaN counts as none, anything past MAX_SPEED (an
  // unbounded trajectory) as MAX_SPEED.
  void SetSpeed(float speed) { mSpeed = !(speed > 0.0f) ? 0.0f : speed < MAX_SPEED ? speed : MAX_SPEED; }
  // As read from a peer, judged by IsValid.
  void SetReadSpeed(float speed) { mSpeed = speed; }
  float Speed() const { return mSpeed; }
  bool IsValid() const { return mSpeed >= 0.0f && mSpeed <= MAX_SPEED; }
  // The owner took the impact in the tick that starts at `time`.
  void Start(Time time) {
    mTakenAt = time;
    mTravelled = 0.0;
  }
  // Whether a move of `distance` ending the tick [tickEnd - tick, tickEnd]
  // fits; a move that fits is counted.
  bool Take(float distance, Time tickEnd, DeltaTime tick);
  // True the first time only: the refusal is logged once per impact.
  bool FirstRefusal() {
    const bool first = !mRefused;
    mRefused = true;
    return first;
  }
  void Reset() { *this = AskedMoveBound(); }

 private:
  float mSpeed = MAX_SPEED;
  Time mTakenAt = Time::Zero();
  double mTravelled = 0.0;
  bool mRefused = false;
};

// What a force field does to a unit, as its impact tells the owner of
// another peer's unit: a push the asker gives whole, or a pull towards or
// push away from a centre the asker names, which the owner works out from
// where it has the unit, so that it stops where the force would.
struct ForceFieldShape {
  enum class Kind : uint8_t { Push = 0, Attract = 1, Repel = 2 };
  Kind kind = Kind::Push;
  // Where an attractor stops pulling or a repeller pushing, from its centre.
  float border = 0.0f;

  // A centred force's move in `seconds` of a unit `offset` from its centre,
  // `distance` away (a unit right at the centre has its offset drawn but
  // its distance 0): towards the centre at `velocity` (away below 0), never
  // past the border.
  static Geom2d::Vector Step(Geom2d::Vector offset, float distance, float velocity, float border, float seconds);
};

class LogicImpact : public Shared::Collectable, public Serializer::IDataStruct {
 public:
  // Requested: asked of the owner of a unit this peer does not own, which
  // puts it on its unit (and every peer's copy) itself; never applied here.
  enum class LogicImpactState : uint8_t { Constructed = 0, Activated = 1, Terminated = 2, Collected = 3, Requested = 4 };

  ID<LogicImpact> Id() const { return mId; }
  Common::EntityId CasterId() const { return mCasterId; }
  ImpactType Type() const { return mType; }
  Common::EntityId TargetId() const { return mTargetId; }
  ITrustedUnit* Target() const { return mTarget; }
  ILogicImpactOwner* ImpactOwner() const { return mImpactOwner; }
  LogicImpactState State() const { return mState; }
  bool CanActivate() const { return mState == LogicImpactState::Constructed; }
  bool IsActive() const { return mState == LogicImpactState::Activated; }
  bool IsRequested() const { return mState == LogicImpactState::Requested; }
  // Acting on its unit here or through the unit's owner: its maker ends it
  // through the set.
  bool IsInForce() const { return IsActive() || IsRequested(); }
  bool IsTerminated() const { return mState == LogicImpactState::Terminated || mState == LogicImpactState::Collected; }

  // The types this impact rejects while it is on the unit (empty: none).
  virtual std::span<const int32_t> RulesOverrides() const { return {}; }
  virtual bool NeedCheckRejectRules() const { return false; }
  // Re-links an impact received from a peer: false when it was built here
  // (its target is set) or names no target. The logic set calls it only
  // for an impact without a target.
  virtual bool ConstructPostDeserialize(IServerWorld& world);
  virtual void Apply() = 0;
  // Undoes what the parameters do not undo by themselves.
  virtual void Clear() {}
  // A movement impact's bound on the moves asked for it; none for the
  // other kinds, for which no move is taken.
  virtual AskedMoveBound* AskedMoves() { return nullptr; }
  // A force field's shape, which tells how its asked moves read; none for
  // the other kinds.
  virtual const ForceFieldShape* AskedForceField() const { return nullptr; }
  // Caster id, target id and type; the kinds append their fields.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // Stores the id and applies; the state becomes Activated after Apply.
  void Activate(ID<LogicImpact> id);
  // Stores the id without applying: the unit's owner was asked to.
  void MarkRequested(ID<LogicImpact> id);
  // Once: clears, tells the owner and goes back to the pool; a second call
  // logs "Try terminate destroyed impact: state {0}, {1}".
  void Terminate();
  // ApplyAndRejectPrimary for a present type this impact dispels, else Apply.
  InteractionRule CanApplyRule(ImpactType firstType) const;

  std::string ToString() const;
  static const char* StateName(LogicImpactState state);

 protected:
  LogicImpact() = default;
  void ConstructInternal(ImpactType type, Common::EntityId casterId, ITrustedUnit* target, ILogicImpactOwner* owner);
  void Collect() override;

 private:
  ID<LogicImpact> mId = ID<LogicImpact>::Invalid;
  Common::EntityId mCasterId = Common::EntityId::Invalid;
  ImpactType mType = ImpactType::MAX;
  Common::EntityId mTargetId = Common::EntityId::Invalid;
  ITrustedUnit* mTarget = nullptr;
  LogicImpactState mState = LogicImpactState::Collected;
  ILogicImpactOwner* mImpactOwner = nullptr;
};

}  // namespace Shared::Battle::Trusted
