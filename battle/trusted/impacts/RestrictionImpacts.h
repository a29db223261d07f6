#pragma once

// The logic impacts that take abilities away from a unit or change what it
// is: initial restrictions, crowd control, protection states, death and
// revival, a custom animation, the casting state, a polymorph, a force and
// the instant end of a unit. Each pushes its entries into the target's
// parameters under its own id when admitted; the replicated ones append
// their fields to the base's wire form.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class IServerWorld;

// A logic impact of the kinds below with their common helpers.
class RestrictionBase : public LogicImpact {
 protected:
  ITrustedUnitParams* Params() const;
  // time + lifeTime, saturating at the infinite time.
  static Time TillOf(Time time, DeltaTime lifeTime) { return Time::CropInfinity(time, lifeTime); }
};

class InitRestrictionsImpact : public RestrictionBase {
 public:
  InitRestrictionsImpact();
  static InitRestrictionsImpact* Construct(EntityId casterId, ITrustedUnit* target,
                                           const Common::IInitRestrictions* data, Time time, DeltaTime lifeTime,
                                           ILogicImpactOwner* owner);
  Time TillTime() const { return mTillTime; }
  const Common::InitRestrictions& Restrictions() const { return *mRestrictions; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                         const Common::IInitRestrictions* data, Time time, DeltaTime lifeTime,
                         ILogicImpactOwner* owner);
  void ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                         const Common::IInitRestrictions* data, Time tillTime, ILogicImpactOwner* owner);
  void ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                         const Common::IInitRestrictions* data, ILogicImpactOwner* owner);
  void Collect() override;

 private:
  std::unique_ptr<Common::InitRestrictions> mRestrictions;
  Time mTillTime = Time::Zero();
};

class CustomAnimImpact : public RestrictionBase {
 public:
  static CustomAnimImpact* Construct(EntityId casterId, ITrustedUnit* target, uint8_t anim, bool isAttack,
                                     ILogicImpactOwner* owner);
  uint8_t Animation() const { return mAnimation; }
  bool IsAttack() const { return mIsAttack; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target, uint8_t anim, bool isAttack,
                         ILogicImpactOwner* owner);
  // The animation entry alone, into the target's parameters.
  void ApplyAnimation(ITrustedUnitParams* params);
  void Collect() override;

 private:
  uint8_t mAnimation = 0;
  bool mIsAttack = false;
};

class TotalRestrictionImpact : public CustomAnimImpact {
 public:
  static TotalRestrictionImpact* Construct(ImpactType type, EntityId casterId, ITrustedUnit* target, Time time,
                                           DeltaTime lifeTime, uint8_t animation, bool restrictForceMoving,
                                           ILogicImpactOwner* owner);
  Time TillTime() const { return mTillTime; }
  bool RestrictsForceMoving() const { return mRestrictForceMoving; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target, Time tillTime,
                         uint8_t animation, bool restrictForceMoving, ILogicImpactOwner* owner);
  // Animation, moving, rotating, forced moving, casting and attacking.
  void ApplyTotal();
  void Collect() override;

 private:
  Time mTillTime = Time::Zero();
  bool mRestrictForceMoving = false;
};

class DeathImpact final : public TotalRestrictionImpact {
 public:
  static DeathImpact* Construct(IUnitImpl* target, uint8_t animId, bool log, ILogicImpactOwner* owner);
  void Apply() override;
};

class ReviveImpact final : public TotalRestrictionImpact {
 public:
  static ReviveImpact* Construct(IUnitImpl* target, Time time, DeltaTime reviveTime, ILogicImpactOwner* owner);
  void Apply() override;
};

// Hide, stasis and spawn protection restrict with time 0: the unit's times
// stay those of its other restrictions.
class HideImpact final : public TotalRestrictionImpact {
 public:
  static HideImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                               ILogicImpactOwner* owner);
  void Apply() override;
};

class StasisImpact final : public TotalRestrictionImpact {
 public:
  static StasisImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                 ILogicImpactOwner* owner);
  void Apply() override;
};

class SpawnProtectionImpact final : public TotalRestrictionImpact {
 public:
  static SpawnProtectionImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                          ILogicImpactOwner* owner);
  // A unit under spawn protection rejects terminate logic impacts.
  std::span<const int32_t> RulesOverrides() const override;
  bool NeedCheckRejectRules() const override { return mDispellImmunity; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  bool mDispellImmunity = false;
};

// Carries the speed its move goes at most (set by its maker from the
// path), which bounds on the unit's owner the moves another peer asks for it.
class ForceMovementImpact : public TotalRestrictionImpact {
 public:
  static ForceMovementImpact* Construct(ImpactType type, EntityId casterId, ITrustedUnit* target, Time time,
                                        DeltaTime lifeTime, uint8_t animation, ILogicImpactOwner* owner);
  // Map units a second (AskedMoveBound::SetSpeed); MAX_SPEED until set.
  void SetMoveSpeed(float speed) { mMoveBound.SetSpeed(speed); }
  float MoveSpeed() const { return mMoveBound.Speed(); }
  AskedMoveBound* AskedMoves() override { return &mMoveBound; }
  // Then the speed.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Refused (no target) with a speed that is not finite or past MAX_SPEED.
  bool ConstructPostDeserialize(IServerWorld& world) override;

 protected:
  void Collect() override;

 private:
  AskedMoveBound mMoveBound;
};

class JumpImpact final : public ForceMovementImpact {
 public:
  static JumpImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                               uint8_t animation, ILogicImpactOwner* owner);
  void Apply() override;
};

class KnockImpact final : public ForceMovementImpact {
 public:
  static KnockImpact* Construct(ImpactType type, EntityId casterId, ITrustedUnit* target, Time time,
                                DeltaTime lifeTime, ILogicImpactOwner* owner);
  void Apply() override;
};

class RootImpact final : public RestrictionBase {
 public:
  static RootImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                               ILogicImpactOwner* owner);
  Time MoveReadiness() const { return mMoveReadiness; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  Time mMoveReadiness = Time::Zero();
};

// Silence and disarm share their form: the till time.
class TimedRestrictionImpact : public RestrictionBase {
 public:
  Time TillTime() const { return mTillTime; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void ConstructTimed(ImpactType type, EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                      ILogicImpactOwner* owner);
  void Collect() override;

 private:
  Time mTillTime = Time::Zero();
};

class SilenceImpact final : public TimedRestrictionImpact {
 public:
  static SilenceImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                  ILogicImpactOwner* owner);
  void Apply() override;
};

class DisarmImpact final : public TimedRestrictionImpact {
 public:
  static DisarmImpact* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                 ILogicImpactOwner* owner);
  void Apply() override;
};

// One flag entry each; no fields of their own.
template <ImpactType TType>
class FlagImpact : public RestrictionBase {
 public:
  static FlagImpact* Construct(EntityId casterId, ITrustedUnit* target, ILogicImpactOwner* owner);
  void Apply() override;
};

using InvisibilityImpact = FlagImpact<ImpactType::Invisibility>;
using InvulnerabilityImpact = FlagImpact<ImpactType::Invulnerability>;
using UnaffectableImpact = FlagImpact<ImpactType::Unaffectable>;
using UncontrollableImpact = FlagImpact<ImpactType::Uncontrollable>;
using UntargetableImpact = FlagImpact<ImpactType::Untargetable>;

class TerminateImpact final : public RestrictionBase {
 public:
  static TerminateImpact* Construct(EntityId casterId, ITrustedUnit* target, uint8_t deathAnim,
                                    const std::string& signal, ILogicImpactOwner* owner);
  void Apply() override;

 protected:
  void Collect() override;

 private:
  uint8_t mDeathAnimationId = 0;
  std::string mSignal;
};

class PolymorphImpact final : public InitRestrictionsImpact {
 public:
  static PolymorphImpact* Construct(IServerWorld* world, EntityId casterId, ITrustedUnit* target,
                                    std::shared_ptr<const Common::PolymorphSData> data, Time time,
                                    DeltaTime lifeTime, ILogicImpactOwner* owner);
  const Common::PolymorphSData* Data() const { return mData.get(); }
  bool ConstructPostDeserialize(IServerWorld& world) override;
  void Apply() override;
  // The unit goes back to its own shape, or to the shape of the newest
  // polymorph still on it.
  void Clear() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  IServerWorld* mWorld = nullptr;
  std::shared_ptr<const Common::PolymorphSData> mData;
};

class AbilityCast final : public RestrictionBase {
 public:
  static AbilityCast* Construct(EntityId casterId, ITrustedUnit* target, Time time, DeltaTime lifeTime,
                                bool channeling, bool canMove, bool canRotate, ILogicImpactOwner* owner);
  Time TillTime() const { return mTillTime; }
  Common::AbilityCastType CastType() const { return mCastType; }
  void Apply() override;
  void Clear() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  Time mTillTime = Time::Zero();
  Common::AbilityCastType mCastType = Common::AbilityCastType::None;
  bool mCanMove = false;
  bool mCanRotate = false;
};

// Owns its force.
class ForceImpact final : public RestrictionBase {
 public:
  using FieldKind = ForceFieldShape::Kind;
  // The force contract with its release.
  class IReleasableForce : public IForce {
   public:
    virtual void Release() = 0;
    // The most it moves a unit, in map units a second.
    virtual float MaxSpeed() const = 0;
    virtual FieldKind Kind() const = 0;
    // Where an attractor stops pulling or a repeller pushing, from its centre.
    virtual float Border() const = 0;
  };
  static ForceImpact* Construct(EntityId casterId, ITrustedUnit* target, IReleasableForce* force,
                                ILogicImpactOwner* owner);
  // Null for one read from a peer: on another peer's unit the force's
  // moves are asked of the owner one by one (ILogicImpactSet::ForceMove),
  // bounded by the force's speed, which travels.
  IReleasableForce* Force() const { return mForce; }
  FieldKind Kind() const { return mShape.kind; }
  float Border() const { return mShape.border; }
  void Apply() override;
  AskedMoveBound* AskedMoves() override { return &mMoveBound; }
  const ForceFieldShape* AskedForceField() const override { return &mShape; }
  // Then the speed, the kind and the border.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Refused (no target) for another type, a speed not finite or past
  // AskedMoveBound::MAX_SPEED, an unknown kind or a border not finite or
  // below 0.
  bool ConstructPostDeserialize(IServerWorld& world) override;

 protected:
  void Collect() override;

 private:
  IReleasableForce* mForce = nullptr;
  AskedMoveBound mMoveBound;
  ForceFieldShape mShape;
};

}  // namespace Shared::Battle::Trusted
