/*
 * Declares the two components that hold a unit's combat stats and apply them to hits. Effects set
 * modifiers under an impact id, the holders work out each stat and push it through a callback into
 * a cached float, and the hit methods read those floats. UpdateProgress supplies the base values
 * by the same route. Both components come from a pool: Construct calls Init, and DeInit must empty
 * them again.
 */
#pragma once

// The trusted side of a unit's health and of its offence. The defense turns
// a hit into a health change through resistances, damage modifiers and
// shields, heals, kills and revives, keeps health between 1 and the
// maximum where the rules say so, and makes a change applied twice under
// one cause (own simulation and a peer's frame) count once. The attack
// scales an ability's damage by critical hits and outgoing modifiers. Both
// keep their RPG values in parameter holders; per-hit paths allocate
// nothing.

#include <cstdint>

#include "battle/common/entities/Components.h"
#include "battle/common/sync/CauseHistory.h"
#include "battle/common/units/UnitHealthComponent.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/ProtectionHolders.h"
#include "battle/trusted/units/RpgParamHolders.h"

namespace Shared::Battle {
class IUnitParams;
}

namespace Shared::Battle::Trusted {

class IServerWorld;

// Is its own IHealthModifier: the overrides here act on the core directly, while a wrapper, if
// there is one, stands in front of them. Code that changes health must choose through
// HealthWrapper(), or ChangeHpInternal for corrected changes, because a direct call to an override
// bypasses the wrapper.
class TrustedUnitDefenseComponent final
    : public Common::ComponentWrapper<Common::UnitHealthComponent, Common::IUnitData>,
      public ITrustedUnitDefense,
      public ITrustedUnitParamsProvider,
      public IProgressClient,
      public IHealthModifier {
 public:
  // The holders' callbacks capture this, so the object must stay at its address and must not be
  // copied.
  TrustedUnitDefenseComponent();
  static TrustedUnitDefenseComponent* Construct(IUnitImpl* ownerUnit, Common::UnitHealthComponent* unitHealth,
                                                IUnitLogicSet* logicSet, const Battle::IUnitParams* unitParams,
                                                IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory);
  // Of the pointers passed in, unitHealth, unitParams and world may be null; the methods then
  // return neutral results or skip the matching rule.
  void Init(IUnitImpl* ownerUnit, Common::UnitHealthComponent* unitHealth, IUnitLogicSet* logicSet,
            const Battle::IUnitParams* unitParams, IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory);

  // ITrustedUnitDefense
  int32_t ApplyDamage(const CausePtr& cause, IUnitImpl* caster, bool isAttack, bool isCritical,
                      Common::ChangeHPType changeType, Common::ChangeHPMode changeMode, float incomingDamage,
                      bool& catchedLetalDamage, bool& absorbByShield, float& deltaDamage) override;
  // On a peer that does not own the unit the hit is asked of the owner
  // (shields and health change there), and what it comes to is told from
  // this copy.
  int32_t ApplyDamageBy(const HitSource& source, const CausePtr& cause, IUnitImpl* caster, bool isAttack,
                        bool isCritical, Common::ChangeHPType changeType, Common::ChangeHPMode changeMode,
                        float incomingDamage, bool& catchedLetalDamage, bool& absorbByShield,
                        float& deltaDamage) override;
  int32_t Heal(const CausePtr& cause, float delta, bool canModify) override;
  int32_t HealByStealingHP(const CausePtr& cause, float incomingDamage, Common::ChangeHPMode changeMode,
                           Common::ChangeHPType changeType, bool isAttack) override;
  // The setters only hand the value to a holder under the impact id. The stat that results is
  // stored, and limited to its range, by the callbacks set up in the constructor.
  void SetMaxHealthModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mMaxHealthModifier.SetValue(impactId, value, isRelative);
  }
  void AddShield(ID<LogicImpact> impactId, float value) override { mShieldHolder.AddShield(impactId, value); }
  void SetHealthRegenerationModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mHealthRegenerationModifier.SetValue(impactId, value, isRelative);
  }
  void SetArmorModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mArmorModifier.SetValue(impactId, value, isRelative);
  }
  void SetMagicResistanceModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mMagicResistanceModifier.SetValue(impactId, value, isRelative);
  }
  // Amplifier and reduction share one holder, and the last argument tells them apart: true here,
  // false for the reduction. The heal pair below works the same way.
  void SetIncomingDamageAmplifier(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) override {
    mIncomingDamageModifier.SetValue(impactId, value, isRelative, true);
  }
  void SetIncomingDamageReduction(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) override {
    mIncomingDamageModifier.SetValue(impactId, value, isRelative, false);
  }
  void SetHealAmplifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mHealModifier.SetValue(impactId, value, isRelative, true);
  }
  void SetHealReduction(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mHealModifier.SetValue(impactId, value, isRelative, false);
  }
  // The entity id is ignored in this setter and the next two; the impact id is the only key passed
  // on.
  void SetLifeStealModifier(ID<LogicImpact> impactId, float value, Common::EntityId) override {
    mLifeStealModifier.SetValue(impactId, value, false);
  }
  void SetSpellVampModifier(ID<LogicImpact> impactId, float value, Common::EntityId) override {
    mSpellVampModifier.SetValue(impactId, value, false);
  }
  void SetTenacityModifier(ID<LogicImpact> impactId, float value, Common::EntityId) override {
    mTenacityModifier.SetValue(impactId, value, false);
  }
  float HealthRegeneration() const override { return mHealthRegeneration; }
  float Armor() const override { return mArmor; }
  float MagicResistance() const override { return mMagicResistance; }
  float LifeSteal() const override { return mLifeSteal; }
  float SpellVamp() const override { return mSpellVamp; }
  // Health, maximum, shield and coefficient live in the core, not here, and read as 0 when there
  // is no core.
  int32_t Health() const override { return mCore != nullptr ? mCore->Health() : 0; }
  int32_t MaxHealth() const override { return mCore != nullptr ? mCore->MaxHealth() : 0; }
  int32_t Shield() const override { return mCore != nullptr ? mCore->Shield() : 0; }
  float Tenacity() const override { return mTenacity; }
  float MaxHealthBase() const override { return mMaxHealthModifier.Base(); }
  float HealthCoeff() const override { return mCore != nullptr ? mCore->HealthCoeff() : 0.0f; }
  int32_t TotalDamage() const override { return mTotalDamage; }
  int32_t TotalHeal() const override { return mTotalHeal; }

  // IHealthModifier
  void ChangeHp(const CausePtr& cause, int32_t hpDelta, int32_t generation) override;
  // These four pass straight to the core and need one to be set; callers test mCore first. The
  // clump values are new totals, not increments.
  void ClumpHeal(int64_t hpClump, int32_t generation) override { mCore->ClumpHeal(hpClump, generation); }
  void ClumpDmg(int64_t hpClump, int32_t generation) override { mCore->ClumpDmg(hpClump, generation); }
  void Kill(int32_t generation) override { mCore->Kill(generation); }
  void Revive(int32_t startHealth, int32_t generation) override { mCore->Revive(startHealth, generation); }
  // The owner's side of a striker's hit: the shields break and the health
  // changes as the owner's own, and the striker is kept for the hit's
  // lethal-damage or killing event once the frames are applied.
  void RequestDamage(const CausePtr& cause, int32_t damage, int32_t generation, Events::LogicEvent* credit) override;

  void FillParameters(UnitParameterList& list) override;
  void UpdateProgress(const ITrustedUnitProgress& progress) override;

  // The damage after resistances and incoming modifiers, before shields.
  float IncomingDamage(IUnitImpl* caster, bool isAttack, bool isCritical, Common::ChangeHPType changeType,
                       Common::ChangeHPMode changeMode, float outcomingDamage) const;
  // Takes a share of the maximum, unlike the two-argument overload, which takes points of health
  // and a generation.
  void Revive(float healthCoeff);
  void Kill();
  void SetMaxHealth();
  // Returns the change that was really made, which can be smaller than asked for once health is
  // corrected.
  int32_t ChangeHp(int32_t hpChange);
  void ProcessPostCorrect();
  // After the peers' frames were applied: correct, and raise the killing
  // event of a unit the frames killed.
  void ProcessPostSyncCorrect();

  void DeInit() override;

 private:
  int32_t ChangeHpInternal(const CausePtr& cause, int32_t hpChange, bool& catchedLetalDamage);
  // Sets the flag when lethal damage was caught and the unit lives on; the public overload throws
  // that answer away.
  void ProcessPostCorrect(bool& catchedLethalDamage);
  void CorrectHealth(bool& catchedLethalDamage);
  void UpdateMaxHealthModifier(float maxHealth);
  bool CanModifyOwner() const;
  // Whether this peer asks the owner for the unit's changes of health.
  bool AsksOwner() const { return mHealthHolderWrapper != nullptr && !CanModifyOwner(); }
  void DropCredit();
  // Reads the core without a test, so it may be called only where mCore is known to be set.
  int32_t Generation() const { return mCore->GetGeneration(); }
  // The one place that picks between recorded and direct changes. The reference is good until
  // DeInit, which deletes the wrapper.
  IHealthModifier& HealthWrapper() { return mHealthHolderWrapper != nullptr ? *mHealthHolderWrapper : *this; }

  // Not owned. When null, the unit is neither invulnerable nor able to catch lethal damage.
  const Battle::IUnitParams* mUnitParams = nullptr;
  RpgParamHolderComplex mMaxHealthModifier;
  RpgParamHolderComplex mHealthRegenerationModifier;
  RpgParamHolderComplex mArmorModifier;
  RpgParamHolderComplex mMagicResistanceModifier;
  RpgParamHolderSingle mLifeStealModifier;
  RpgParamHolderSingle mSpellVampModifier;
  RpgParamHolderSingle mTenacityModifier;
  RpgParamHolderAmplifierReducer mHealModifier;
  RpgParamHolderDamageModify mIncomingDamageModifier;
  RpgParamShieldHolder mShieldHolder;
  // Kept between 0 and 100 by its holder's callback.
  float mHealthRegeneration = 0.0f;
  // The fraction of physical damage taken away, from 0 to 0.99, so it never blocks a hit entirely.
  float mArmor = 0.0f;
  // Zero or more with no upper limit; it works against the caster's penetration on a scale where
  // 100 points halve the damage.
  float mMagicResistance = 0.0f;
  // The fraction of an attack's damage returned as health, from 0 to 1.
  float mLifeSteal = 0.0f;
  // Like life steal but for magical damage, and with no upper limit, so a value of 1.5 heals more
  // than the hit dealt.
  float mSpellVamp = 0.0f;
  // Kept between 0 and 0.5.
  float mTenacity = 0.0f;
  IUnitImpl* mOwnerUnit = nullptr;
  IServerWorld* mWorld = nullptr;
  // Owned and deleted in DeInit. Null means that changes are made directly; it never points to
  // this component, as Init turns that case into null.
  IHealthModifier* mHealthHolderWrapper = nullptr;
  Common::UnitSyncContext* mSyncContext = nullptr;
  // Zero means that there is no subscription to cancel.
  uint64_t mBufferAppliedSubscription = 0;
  // The lethal-damage event of the striker whose requested hit took the
  // unit's health to zero, until the frames' correction raises it or the
  // killing event made from it.
  Events::LogicEvent* mPendingCredit = nullptr;
  // The sum of health changes caused by hits, so it runs downwards: losses of 30 and 20 make -50.
  // What shields absorb is not counted, and the sum wraps on overflow instead of being undefined.
  int32_t mTotalDamage = 0;
  // Health really gained by heals, as a positive sum. Both totals restart on a revival and in
  // DeInit.
  int32_t mTotalHeal = 0;
  // Remembers, for each cause, the largest change applied so far, so that a second delivery adds
  // only the excess. Changes without a cause do not enter it.
  Common::CauseHistory<int32_t> mCauseHistory;
};

// Knows nothing of the target's defenses: it produces the damage that leaves the caster, and the
// target's component reads MagicPenetration() from here when the hit lands.
class TrustedUnitAttackComponent final : public Common::BaseComponent<IUnitImpl>,
                                         public ITrustedUnitAttack,
                                         public ITrustedUnitParamsProvider,
                                         public IProgressClient {
 public:
  TrustedUnitAttackComponent();
  static TrustedUnitAttackComponent* Construct(IUnitImpl* owner, IServerWorld* world);
  void Init(IUnitImpl* owner, IServerWorld* world);

  // Gives the same value as AbilityPowerBase() below: the holder's base, whereas AbilityPower()
  // returns the cached result. The attack damage getters are paired in the same way.
  float GetAbilityPowerBase() const override { return mAbilityPowerModifier.Base(); }
  void SetAbilityPowerModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mAbilityPowerModifier.SetValue(impactId, value, isRelative);
  }
  float GetAttackDamageBase() const override { return mAttackDamageModifier.Base(); }
  void SetAttackDamageModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mAttackDamageModifier.SetValue(impactId, value, isRelative);
  }
  void SetMagicPenetrationModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mMagicPenetrationModifier.SetValue(impactId, value, isRelative);
  }
  void SetArmorPenetrationModifier(ID<LogicImpact> impactId, float value, bool isRelative) override {
    mArmorPenetrationModifier.SetValue(impactId, value, isRelative);
  }
  void SetCriticalStrikeChanceModifier(ID<LogicImpact> impactId, float value) override {
    mCriticalStrikeChanceModifier.SetValue(impactId, value, false);
  }
  void SetCriticalStrikeDamageModifier(ID<LogicImpact> impactId, float value) override {
    mCriticalStrikeDamageModifier.SetValue(impactId, value, false);
  }
  // One holder serves both directions, with true marking an amplifier and false a reduction.
  void SetOutgoingDamageAmplifier(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) override {
    mOutgoingDamageModifier.SetValue(impactId, value, isRelative, true);
  }
  void SetOutgoingDamageReduction(ID<LogicImpact> impactId, DamageModifyData* value, bool isRelative) override {
    mOutgoingDamageModifier.SetValue(impactId, value, isRelative, false);
  }
  float AbilityPower() const override { return mAbilityPower; }
  float AttackDamage() const override { return mAttackDamage; }
  float MagicPenetration() const override { return mMagicPenetration; }
  float ArmorPenetration() const override { return mArmorPenetration; }
  float CriticalStrikeChance() const override { return mCriticalStrikeChance; }
  float CriticalStrikeDamage() const override { return mCriticalStrikeDamage; }
  float AbilityPowerBase() const override { return mAbilityPowerModifier.Base(); }
  float AttackDamageBase() const override { return mAttackDamageModifier.Base(); }
  // isCritical is purely an output: it is reset on entry, whatever the caller put in it.
  float OutgoingDamage(IUnitImpl* target, float baseDamage, bool isAttack, Common::ChangeHPType changeType,
                       Common::ChangeHPMode changeMode, bool allowCriticalHit, bool& isCritical) override;

  void FillParameters(UnitParameterList& list) override;
  void UpdateProgress(const ITrustedUnitProgress& progress) override;
  void DeInit() override;

 private:
  RpgParamHolderComplex mAbilityPowerModifier;
  RpgParamHolderComplex mAttackDamageModifier;
  RpgParamHolderComplex mMagicPenetrationModifier;
  RpgParamHolderComplex mArmorPenetrationModifier;
  RpgParamHolderSingle mCriticalStrikeChanceModifier;
  RpgParamHolderSingle mCriticalStrikeDamageModifier;
  RpgParamHolderDamageModify mOutgoingDamageModifier;
  // The cached stats are all zero or more, since the callbacks turn negatives and NaN into 0, and
  // none has an upper limit.
  float mAbilityPower = 0.0f;
  float mAttackDamage = 0.0f;
  float mMagicPenetration = 0.0f;
  float mArmorPenetration = 0.0f;
  // Compared with a random number, so 0.25 makes about one eligible hit in four critical; at 0
  // nothing is rolled.
  float mCriticalStrikeChance = 0.0f;
  // The bonus on top of the normal damage, not the whole factor: 0.5 turns 100 into 150. At 0
  // critical hits are off, whatever the chance.
  float mCriticalStrikeDamage = 0.0f;
  // Not owned. Without it there is no random source, so no hit is critical and the modifiers
  // receive a null generator.
  IServerWorld* mWorld = nullptr;
};

}  // namespace Shared::Battle::Trusted
