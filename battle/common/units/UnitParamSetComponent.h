/*
 * Keeps the state as one bit word, a cast type and plain times, and answers every query from them
 * without caching a result. Flag setters all go through SetBit and four of the time setters
 * through SetTimer, which is where changes are detected. Flag queries and time queries are
 * independent of each other: CanCast ignores the time limits and CanCastByTime ignores the flags,
 * so a caller that needs both answers has to ask both.
 */
#pragma once

// What a unit may do right now: a word of restriction flags, the kind of
// cast it is performing and five time limits. The trusted side writes the
// results of its modifiers here (each change sends the whole set as one
// UnitParamSet event); clients read the same values.

#include <cstdint>

#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/units/IUnit.h"
#include "core/pools/ObjectPool.h"
#include "core/storage/CFlags.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {
class BattleTopology;
}

namespace Shared::Battle {

// Read-only view of the state: it has no setters, so code that holds only this interface can query
// a unit's restrictions but not change them.
class IUnitParams {
 public:
  virtual ~IUnitParams() = default;
  virtual uint32_t UnitFlags() const = 0;
  virtual bool NoSelfMove() const = 0;
  virtual bool NoSelfRotate() const = 0;
  virtual bool NoForceMove() const = 0;
  virtual bool NoAttack() const = 0;
  virtual bool NoCast() const = 0;
  virtual bool Untargetable() const = 0;
  virtual bool Unaffectable() const = 0;
  virtual bool Invulnerable() const = 0;
  virtual bool Freeze() const = 0;
  virtual bool Hidden() const = 0;
  virtual bool CatchLetalDamage() const = 0;
  virtual bool InTheSky() const = 0;
  virtual bool InTheSkyVisual() const = 0;
  virtual bool Silence() const = 0;
  virtual bool Disarm() const = 0;
  virtual bool Uncontrollable() const = 0;
  virtual Common::AbilityCastType CastingType() const = 0;
  virtual bool Casting() const = 0;
  virtual bool CanSelfMove() const = 0;
  virtual bool CanSelfRotate() const = 0;
  virtual bool CanForceMove() const = 0;
  virtual bool IsVisible(Common::PlayerRole role) const = 0;
  virtual Time SelfMoveReadiness() const = 0;
  virtual Time CastingTillTime() const = 0;
  virtual Time NoCastTillTime() const = 0;
  virtual Time NoAttackTillTime() const = 0;
  virtual Time InTheSkyTillTime() const = 0;
  virtual bool CanAttackByTime(Time time) const = 0;
  virtual bool CanCastByTime(Time time) const = 0;
  virtual bool CanMoveByTime(Time time) const = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

// Adds nothing of its own; it is the interface argument for the component base. Virtual
// inheritance keeps a single IUnitParams subobject if a class also gets that interface by another
// path.
class IUnitParamSetComponent : public virtual Battle::IUnitParams {};

class UnitParamSetComponent final : public EventBasedChangeableComponent<IUnitParamSetComponent, IUnitData> {
 public:
  // Bit numbers of the flag word.
  enum Bit : uint8_t {
    // These are bit positions, not masks: NO_CAST (2) and NO_ATTACK (3) together make the word 4 +
    // 8 = 12. The word is sent and serialized as it is, so both ends must agree on the numbering,
    // and a renumbered bit would be read as a different restriction.
    NO_SELF_MOVE = 0,
    NO_SELF_ROTATE = 1,
    NO_CAST = 2,
    NO_ATTACK = 3,
    UNTARGETABLE = 4,
    UNAFFECTABLE = 5,
    INVULNERABLE = 6,
    FREEZE = 7,
    // Set: the unit is shown (Hidden reads the bit inverted).
    SHOWN = 8,
    CATCH_LETAL_DAMAGE = 9,
    NO_FORCE_MOVE = 10,
    UNCONTROLLABLE = 11,
    SILENCE = 12,
    DISARM = 13,
    // SetToTheSky drives this bit only; the visual one below has its own setter and can differ
    // from it.
    IN_THE_SKY = 14,
    IN_THE_SKY_VISUAL = 15,
  };

  UnitParamSetComponent() = default;

  static UnitParamSetComponent* Construct(IUnitData* owner, UnitClassValue ownerClassType, const BattleTopology* topology);
  void Init(IUnitData* owner, UnitClassValue ownerClassType, const BattleTopology* topology);

  uint32_t UnitFlags() const override { return mUnitFlags.Flags(); }
  bool NoSelfMove() const override { return IsBit(NO_SELF_MOVE); }
  bool NoSelfRotate() const override { return IsBit(NO_SELF_ROTATE); }
  bool NoForceMove() const override { return IsBit(NO_FORCE_MOVE); }
  bool NoAttack() const override { return IsBit(NO_ATTACK); }
  bool NoCast() const override { return IsBit(NO_CAST); }
  bool Untargetable() const override { return IsBit(UNTARGETABLE); }
  bool Unaffectable() const override { return IsBit(UNAFFECTABLE); }
  bool Invulnerable() const override { return IsBit(INVULNERABLE); }
  bool Freeze() const override { return IsBit(FREEZE); }
  // A word of 0 therefore means hidden, not unrestricted: a unit has to get its SHOWN bit before
  // ordinary roles can see it.
  bool Hidden() const override { return !IsBit(SHOWN); }
  bool CatchLetalDamage() const override { return IsBit(CATCH_LETAL_DAMAGE); }
  bool InTheSky() const override { return IsBit(IN_THE_SKY); }
  bool InTheSkyVisual() const override { return IsBit(IN_THE_SKY_VISUAL); }
  bool Silence() const override { return IsBit(SILENCE); }
  bool Disarm() const override { return IsBit(DISARM); }
  bool Uncontrollable() const override { return IsBit(UNCONTROLLABLE); }
  AbilityCastType CastingType() const override { return mCastingType; }
  // Depends on the cast type alone. A passed mCastingTillTime does not end the cast here.
  bool Casting() const override { return mCastingType != AbilityCastType::None; }
  bool CanSelfMove() const override { return !NoSelfMove(); }
  bool CanSelfRotate() const override { return !NoSelfRotate(); }
  bool CanForceMove() const override { return !NoForceMove(); }
  // A cast in progress blocks a new cast, and likewise an attack in CanAttack. SILENCE and DISARM
  // are not consulted by these two; they have their own getters.
  bool CanCast() const { return !NoCast() && mCastingType == AbilityCastType::None; }
  bool CanAttack() const { return !NoAttack() && mCastingType == AbilityCastType::None; }
  // The God team's first role sees everything; others see what is not hidden.
  bool IsVisible(PlayerRole role) const override;
  // Untargetable is tested for every role, so even the role that sees hidden units cannot target
  // such a unit.
  bool CanBeTargetFor(PlayerRole role) const { return !Untargetable() && IsVisible(role); }
  Time SelfMoveReadiness() const override { return mSelfMoveReadiness; }
  Time CastingTillTime() const override { return mCastingTillTime; }
  Time NoCastTillTime() const override { return mNoCastTillTime; }
  Time NoAttackTillTime() const override { return mNoAttackTillTime; }
  Time InTheSkyTillTime() const override { return mInTheSkyTillTime; }
  // The limit itself is already allowed: with a limit of 10, time 9 gives false and time 10 gives
  // true. The three checks below use the same inclusive comparison.
  bool CanAttackByTime(Time time) const override { return time >= mNoAttackTillTime; }
  bool CanCastByTime(Time time) const override { return time >= mNoCastTillTime; }
  bool CanMoveByTime(Time time) const override { return time >= mSelfMoveReadiness; }
  // Only reports that the cast time is over. Leaving cast mode takes a separate
  // SetCastingType(AbilityCastType::None).
  bool ReleaseCastModeByTime(Time time) const { return time >= mCastingTillTime; }

  // Each changes only a value that differs; a changed flag, cast type or
  // sky time sends the set at once.
  void SetNoSelfMove(bool v) { SetBit(NO_SELF_MOVE, v); }
  void SetNoSelfRotate(bool v) { SetBit(NO_SELF_ROTATE, v); }
  void SetNoForceMove(bool v) { SetBit(NO_FORCE_MOVE, v); }
  void SetNoAttack(bool v) { SetBit(NO_ATTACK, v); }
  void SetNoCast(bool v) { SetBit(NO_CAST, v); }
  void SetUntargetable(bool v) { SetBit(UNTARGETABLE, v); }
  void SetUnaffectable(bool v) { SetBit(UNAFFECTABLE, v); }
  void SetInvulnerable(bool v) { SetBit(INVULNERABLE, v); }
  void SetFreeze(bool v) { SetBit(FREEZE, v); }
  // Inverted to match Hidden: hiding a shown unit clears bit 8, which lowers the word by 256.
  void SetHidden(bool v) { SetBit(SHOWN, !v); }
  void SetCatchLetalDamage(bool v) { SetBit(CATCH_LETAL_DAMAGE, v); }
  void SetInTheSky(bool v) { SetBit(IN_THE_SKY, v); }
  void SetInTheSkyVisual(bool v) { SetBit(IN_THE_SKY_VISUAL, v); }
  void SetSilence(bool v) { SetBit(SILENCE, v); }
  void SetDisarm(bool v) { SetBit(DISARM, v); }
  void SetUncontrollable(bool v) { SetBit(UNCONTROLLABLE, v); }
  void SetCastingType(AbilityCastType type);
  void SetInTheSkyTillTime(Time time);
  // These four are sent only for heroes; for other units a change only marks
  // the component changed.
  void SetSelfMoveReadiness(Time time) { SetTimer(mSelfMoveReadiness, time); }
  void SetNoCastTillTime(Time time) { SetTimer(mNoCastTillTime, time); }
  void SetNoAttackTillTime(Time time) { SetTimer(mNoAttackTillTime, time); }
  void SetCastingTillTime(Time time) { SetTimer(mCastingTillTime, time); }
  // In the sky exactly when the time is not zero, until that time.
  void SetToTheSky(Time tillTime);

  // A snapshot by value of the flags, the cast type and all five times; later setter calls do not
  // alter it.
  ComponentEvents::UnitParamSetChangeEvents ToEvent() const;

  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void CollectEvents() override;
  void DeInit() override;

 private:
  bool IsBit(uint8_t bit) const { return Shared::CFlags::IsBit(mUnitFlags.Flags(), bit); }
  void SetBit(uint8_t bit, bool value);
  void SetTimer(Time& field, Time value);
  // Overwrites the whole set, including values the sender did not change.
  void Apply(const ComponentEvents::UnitParamSetChangeEvents& values);

  Shared::CFlags mUnitFlags;
  AbilityCastType mCastingType = AbilityCastType::None;
  // Compared only by ReleaseCastModeByTime, and set separately from mCastingType.
  Time mCastingTillTime;
  Time mSelfMoveReadiness;
  Time mNoCastTillTime;
  Time mNoAttackTillTime;
  // Nothing in this class compares it with the current time, so IN_THE_SKY stays set until a
  // setter or an applied event clears it.
  Time mInTheSkyTillTime;
  // True for a hero owner. It selects between an event and a plain changed mark in SetTimer.
  bool mNeedSerializeTimers = false;
  // Not owned and may be null. It is read on each IsVisible call, so it has to stay alive from
  // Init until DeInit drops it.
  const BattleTopology* mTopology = nullptr;
};

}  // namespace Shared::Battle::Common
