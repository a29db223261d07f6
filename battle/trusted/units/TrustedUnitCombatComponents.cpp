/*
 * Turns hits, heals, kills and revives into changes of a unit's health, and scales the damage a
 * unit deals. A hit runs through the caster's OutgoingDamage, then the target's IncomingDamage,
 * then the shields, and what is left reaches the core as a health change, which a correction step
 * then brings back within bounds. Changes go through an optional wrapper, so a peer that does not
 * own the unit asks its owner instead of changing the health itself. Stats are floats cached from
 * parameter holders, which refresh them through callbacks set up in the constructors.
 */
#include "battle/trusted/units/TrustedUnitCombatComponents.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "core/Numeric.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;

namespace {
// A NaN falls to the low bound, so stored values stay in their range.
float ClampStat(float v, float lo, float hi) {
  // Written as a negated comparison on purpose: with v < lo a NaN would fail both tests and be
  // returned as it is.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}
// The comparison is false for NaN too, so NaN gives 0 here as well.
float NonNegative(float v) { return v >= 0.0f ? v : 0.0f; }

// The ceiling of an amount as a non-negative int: NaN and negatives give 0,
// what does not fit gives the largest int.
int32_t CeilToHealth(float v) {
  if (!(v > 0.0f)) return 0;
  // Rounding up means that any positive amount costs at least one point: 0.2 becomes 1 and 12.1
  // becomes 13. The work is done in double because a float cannot hold 2147483647 exactly, which
  // would blur the range test below.
  const double c = std::ceil(double(v));
  return c >= 2147483647.0 ? INT32_MAX : Numeric::TruncToInt32(c);
}

// True when the two share a bit, so a combined mode matches each of its parts, unlike the == tests
// used elsewhere in this file.
bool HasHpMode(ChangeHPMode mode, ChangeHPMode bit) { return (uint8_t(mode) & uint8_t(bit)) != 0; }
}  // namespace

// --- defense -------------------------------------------------------------------------------

TrustedUnitDefenseComponent::TrustedUnitDefenseComponent()
    : mMaxHealthModifier([this](float v) { UpdateMaxHealthModifier(v); }),
      mHealthRegenerationModifier([this](float v) { mHealthRegeneration = ClampStat(v, 0.0f, 100.0f); }),
      mArmorModifier([this](float v) { mArmor = ClampStat(v, 0.0f, 0.99f); }),
      mMagicResistanceModifier([this](float v) { mMagicResistance = NonNegative(v); }),
      mLifeStealModifier([this](float v) { mLifeSteal = ClampStat(v, 0.0f, 1.0f); }, ParamUseMode::FirstUse, true),
      mSpellVampModifier([this](float v) { mSpellVamp = NonNegative(v); }, ParamUseMode::FirstUse, true),
      mTenacityModifier([this](float v) { mTenacity = ClampStat(v, 0.0f, 0.5f); }, ParamUseMode::FirstUse, true),
      mIncomingDamageModifier(true),
      mCauseHistory(DeltaTime::FromMiliseconds(10000)) {}

TrustedUnitDefenseComponent* TrustedUnitDefenseComponent::Construct(IUnitImpl* ownerUnit,
                                                                    UnitHealthComponent* unitHealth,
                                                                    IUnitLogicSet* logicSet,
                                                                    const Battle::IUnitParams* unitParams,
                                                                    IServerWorld* world,
                                                                    IWrappersFactoryTrusted& wrappersFactory) {
  TrustedUnitDefenseComponent* component = ObjectPool<TrustedUnitDefenseComponent>::Allocate();
  component->Init(ownerUnit, unitHealth, logicSet, unitParams, world, wrappersFactory);
  return component;
}

// Must run before any other use, and DeInit must undo it before the component is used again. The
// base is set up first, then the shields, the wrapper and last the subscription, whose callback
// relies on the rest.
void TrustedUnitDefenseComponent::Init(IUnitImpl* ownerUnit, UnitHealthComponent* unitHealth, IUnitLogicSet* logicSet,
                                       const Battle::IUnitParams* unitParams, IServerWorld* world,
                                       IWrappersFactoryTrusted& wrappersFactory) {
  ComponentWrapper::Init(unitHealth != nullptr ? unitHealth->GetOwner() : nullptr, unitHealth);
  mOwnerUnit = ownerUnit;
  mWorld = world;
  mShieldHolder.Init(unitHealth, logicSet, wrappersFactory);
  mUnitParams = unitParams;
  // TryWrap may hand back this very component. That case is stored as null, which lets
  // HealthWrapper() fall back to *this and keeps the delete in DeInit from freeing the component
  // itself.
  mHealthHolderWrapper = wrappersFactory.TryWrap(static_cast<IHealthModifier*>(this));
  // Unwrapped, the component's own changes stay direct calls.
  if (mHealthHolderWrapper == static_cast<IHealthModifier*>(this)) mHealthHolderWrapper = nullptr;
  mSyncContext = wrappersFactory.GetContext();
  // Without a sync context there are no frames to wait for, so ProcessPostSyncCorrect is not
  // hooked up and the correction after each change does the work.
  if (mSyncContext != nullptr) {
    mBufferAppliedSubscription = mSyncContext->SubscribeBufferApplied([this] { ProcessPostSyncCorrect(); });
  }
}

// With no world or no owner unit there is nobody to ask, so the component counts as free to change
// its health.
bool TrustedUnitDefenseComponent::CanModifyOwner() const {
  if (mWorld == nullptr || mOwnerUnit == nullptr) return true;
  // Only the unit's owner changes its health; the others replay it.
  return mWorld->IsObjectOwner(mOwnerUnit->Role());
}

// Pure damage skips resistances and modifiers alike. For the rest the resistance comes first and
// the modifiers work on its result, with negative outcomes cut to 0.
float TrustedUnitDefenseComponent::IncomingDamage(IUnitImpl* caster, bool isAttack, bool isCritical,
                                                  ChangeHPType changeType, ChangeHPMode changeMode,
                                                  float outcomingDamage) const {
  if (changeMode == ChangeHPMode::Pure) return outcomingDamage;
  float damage = outcomingDamage;
  // A mode with both bits set is treated as magical only, and armor plays no part in it.
  if (HasHpMode(changeMode, ChangeHPMode::Magical)) {
    const ITrustedUnitAttack* attack = caster != nullptr ? caster->TrustedUnitAttack() : nullptr;
    const float pen = attack != nullptr ? attack->MagicPenetration() : 0.0f;
    const float res = mMagicResistance;
    // Both branches give 1 when penetration equals resistance, and both divisors are at least 100,
    // so there is no division by zero. Resistance 100 against penetration 0 gives 100 / 200 = 0.5;
    // penetration 100 against resistance 0 gives 2 - 100 / 200 = 1.5, and the factor stays below 2
    // however large the penetration.
    const float factor = pen > res ? 2.0f - 100.0f / (pen + (100.0f - res)) : 100.0f / (res + 100.0f - pen);
    damage = factor * damage;
  } else if (HasHpMode(changeMode, ChangeHPMode::Physical)) {
    // Armor is capped at 0.99, so about a hundredth of a physical hit gets through: 1000 leaves
    // about 10.
    damage = (1.0f - mArmor) * damage;
  }
  IRandomShared* random = mWorld != nullptr ? mWorld->Random() : nullptr;
  return std::max(0.0f,
                  mIncomingDamageModifier.Calculate(random, damage, caster, isAttack, isCritical, changeType, changeMode));
}

// Shorthand for a hit with no slot or ability to name: only the caster's id goes into the source,
// and the other fields keep their defaults.
int32_t TrustedUnitDefenseComponent::ApplyDamage(const CausePtr& cause, IUnitImpl* caster, bool isAttack,
                                                 bool isCritical, ChangeHPType changeType, ChangeHPMode changeMode,
                                                 float incomingDamage, bool& catchedLetalDamage, bool& absorbByShield,
                                                 float& deltaDamage) {
  HitSource source;
  if (caster != nullptr) source.AffectorId = caster->Id();
  return ApplyDamageBy(source, cause, caster, isAttack, isCritical, changeType, changeMode, incomingDamage,
                       catchedLetalDamage, absorbByShield, deltaDamage);
}

// Returns the whole effect of the hit as a number of zero or less, shields included, while
// deltaDamage holds only the health lost, as a positive number. With 50 damage and 20 absorbed by
// shields, a healthy unit returns -50 and sets deltaDamage to 30.
int32_t TrustedUnitDefenseComponent::ApplyDamageBy(const HitSource& source, const CausePtr& cause, IUnitImpl* caster,
                                                   bool isAttack, bool isCritical, ChangeHPType changeType,
                                                   ChangeHPMode changeMode, float incomingDamage,
                                                   bool& catchedLetalDamage, bool& absorbByShield,
                                                   float& deltaDamage) {
  catchedLetalDamage = false;
  absorbByShield = false;
  deltaDamage = 0.0f;
  if (mCore == nullptr) return 0;
  // An invulnerable unit can still be hurt by itself, since only other casters are turned away.
  if (mUnitParams != nullptr && mUnitParams->Invulnerable() && caster != mOwnerUnit) return 0;
  int32_t damage = CeilToHealth(IncomingDamage(caster, isAttack, isCritical, changeType, changeMode, incomingDamage));
  if (AsksOwner()) {
    // The owner breaks the shields and takes the health; this copy only
    // tells what the hit comes to, for the events and numbers of the hit.
    if (damage <= 0 || !mCore->IsAlive()) return 0;
    // Health can stand below zero until it is corrected, hence the floors at 0. For damage 50,
    // shield 20 and health 25: absorbed is 20, lost is min(30, 25) = 25, and the result is -45.
    const int32_t absorbed = std::min(std::max(mCore->Shield(), 0), damage);
    const int32_t lost = std::min(damage - absorbed, std::max(mCore->Health(), 0));
    const EntityId target = mOwnerUnit != nullptr ? mOwnerUnit->Id() : EntityId::Invalid;
    // The full damage is sent, not the part left after this copy's shields, because the owner
    // breaks its own shields. The event built here goes along as the credit, and the receiver is
    // responsible for releasing it.
    HealthWrapper().RequestDamage(cause, damage, Generation(),
                                  Events::LethalDamageEvent::Construct(target, source.AffectorId, source.SlotType,
                                                                       source.SlotTypeId, source.AbilityId,
                                                                       source.Status));
    absorbByShield = absorbed != 0;
    mTotalDamage = Numeric::WrapSub(mTotalDamage, lost);
    deltaDamage = float(lost);
    return -lost - absorbed;
  }
  // The call lowers damage by what the shields took, so the line after next passes on only the
  // remainder.
  const int32_t absorbed = mShieldHolder.TryToBreakShields(damage);
  absorbByShield = absorbed != 0;
  const int32_t change = ChangeHpInternal(cause, -damage, catchedLetalDamage);
  mTotalDamage = Numeric::WrapAdd(mTotalDamage, change);
  deltaDamage = -float(change);
  return Numeric::WrapSub(change, absorbed);
}

// Takes ownership of credit on every path: it is either kept in mPendingCredit or released on
// return. Health is not corrected here, so it may stay below 1 until ProcessPostSyncCorrect runs.
void TrustedUnitDefenseComponent::RequestDamage(const CausePtr& cause, int32_t damage, int32_t generation,
                                                Events::LogicEvent* credit) {
  // Holds a reference to the pointer, not a copy, so setting credit to null further down hands the
  // event over and stops the release.
  struct Drop {
    Events::LogicEvent*& credit;
    ~Drop() {
      if (credit != nullptr) credit->Release();
    }
  } drop{credit};
  if (mCore == nullptr || !mCore->IsAlive() || damage <= 0) return;
  // A hit of another peer on a unit this peer does not own (its owner
  // passed meanwhile) is not this peer's to take.
  if (AsksOwner()) return;
  // With no credit the striker is unknown, and an invulnerable unit then refuses the hit like one
  // from a stranger.
  const EntityId striker = credit != nullptr ? credit->AffectorId() : EntityId::Invalid;
  if (mUnitParams != nullptr && mUnitParams->Invulnerable() &&
      (mOwnerUnit == nullptr || striker != mOwnerUnit->Id())) {
    return;
  }
  int32_t left = damage;
  mShieldHolder.TryToBreakShields(left);
  if (left <= 0) return;
  const int32_t before = mCore->Health();
  // Passes on the generation that came with the request rather than the current one, so the core
  // sees which life of the unit the hit was meant for.
  HealthWrapper().ChangeHp(cause, -left, generation);
  // Measured from the core instead of taken from left, because ChangeHp applies less, or nothing,
  // when the cause was already counted.
  mTotalDamage = Numeric::WrapAdd(mTotalDamage, Numeric::WrapSub(mCore->Health(), before));
  // The first hit that took the health to zero is the lethal one.
  if (before >= 1 && mCore->Health() < 1 && mPendingCredit == nullptr) {
    mPendingCredit = credit;
    credit = nullptr;
  }
}

void TrustedUnitDefenseComponent::DropCredit() {
  if (mPendingCredit != nullptr) mPendingCredit->Release();
  mPendingCredit = nullptr;
}

// Returns the health gained. Negative and NaN amounts are logged and treated as 0, and a dead unit
// is not healed. With canModify false the heal amplifiers and reductions are left out.
int32_t TrustedUnitDefenseComponent::Heal(const CausePtr& cause, float delta, bool canModify) {
  if (delta == 0.0f) return 0;
  if (!(delta >= 0.0f)) {
    Log::e("Heal delta should be positive value. Current value: {0}", delta);
    delta = 0.0f;
  }
  if (mCore == nullptr || !mCore->IsAlive()) return 0;
  if (canModify) delta = std::max(0.0f, mHealModifier.Calculate(delta));
  bool catched = false;
  const int32_t result = ChangeHpInternal(cause, CeilToHealth(delta), catched);
  mTotalHeal = Numeric::WrapAdd(mTotalHeal, result);
  return result;
}

// Damage over time steals nothing. The modes are compared whole, so a combined mode steals nothing
// either, and a physical hit counts only when it is an attack. Life steal 0.25 on 50 damage gives
// 12.5, which Heal rounds up to 13.
int32_t TrustedUnitDefenseComponent::HealByStealingHP(const CausePtr& cause, float incomingDamage,
                                                      ChangeHPMode changeMode, ChangeHPType changeType,
                                                      bool isAttack) {
  if ((uint8_t(changeType) & uint8_t(ChangeHPType::Dot)) != 0) return 0;
  float delta = 0.0f;
  if (changeMode == ChangeHPMode::Physical && isAttack) {
    delta = mLifeSteal * incomingDamage;
  } else if (changeMode == ChangeHPMode::Magical) {
    delta = mSpellVamp * incomingDamage;
  }
  // The heal modifiers are skipped, so stolen health depends only on the stat and the damage.
  return Heal(cause, delta, false);
}

// The common path for local damage, heals and plain changes: apply through the wrapper or
// directly, correct at once, then report what it came to. A zero change returns early and runs no
// correction.
int32_t TrustedUnitDefenseComponent::ChangeHpInternal(const CausePtr& cause, int32_t hpChange,
                                                      bool& catchedLetalDamage) {
  catchedLetalDamage = false;
  if (hpChange == 0 || mCore == nullptr) return 0;
  const int32_t before = mCore->Health();
  if (mHealthHolderWrapper != nullptr) {
    mHealthHolderWrapper->ChangeHp(cause, hpChange, Generation());
  } else {
    ChangeHp(cause, hpChange, Generation());
  }
  ProcessPostCorrect(catchedLetalDamage);
  if (mHealthHolderWrapper != nullptr && !CanModifyOwner()) {
    // Asked of the owner, not made here: what it comes to as this copy
    // tells, for the events and numbers of the hit.
    const int64_t room = hpChange < 0 ? -int64_t(std::max(before, 0)) : int64_t(mCore->MaxHealth()) - before;
    return int32_t(hpChange < 0 ? std::max<int64_t>(hpChange, room) : std::min<int64_t>(hpChange, std::max<int64_t>(room, 0)));
  }
  // Taken after the correction, so a heal past the maximum or a caught lethal hit reports the real
  // difference, not the amount asked for.
  return Numeric::WrapSub(mCore->Health(), before);
}

// Passes no cause, so the change is never matched against earlier ones and repeated calls add up.
int32_t TrustedUnitDefenseComponent::ChangeHp(int32_t hpChange) {
  bool catched = false;
  return ChangeHpInternal(nullptr, hpChange, catched);
}

// The change itself, made on the core without correction; callers correct afterwards. A change
// with a cause is applied only as far as it exceeds what that cause already did, which lets the
// local result and a peer's arrive in either order.
void TrustedUnitDefenseComponent::ChangeHp(const CausePtr& cause, int32_t hpDelta, int32_t generation) {
  if (mCore == nullptr) return;
  if (cause) {
    const Time now = mWorld != nullptr ? mWorld->TickEnd() : Time::Zero();
    mCauseHistory.ClumpsOldCauses(now);
    const std::optional<int32_t> prior = mCauseHistory.AddIfAbsenceCause(cause, hpDelta, now);
    if (prior.has_value()) {
      const int32_t first = *prior;
      // If -30 was applied and -50 arrives, the history is raised to -50 and only -20 goes to the
      // core. If -20 arrives instead, it is already covered and dropped. A heal and a damage under
      // one cause cannot be reconciled, so the first one stands.
      if (first >= 0 && hpDelta >= 0) {
        if (first >= hpDelta) return;
      } else if (first < 0 && hpDelta < 0) {
        if (first <= hpDelta) return;
      } else {
        Log::e("Heal-Dmg p2p sync collision!");
        return;
      }
      // Only the excess over what was applied counts, and the larger delta
      // is what a later delivery is measured against.
      mCauseHistory.UpdateData(cause, hpDelta);
      hpDelta = Numeric::WrapSub(hpDelta, first);
    }
  }
  mCore->ChangeHp(hpDelta, generation);
}

void TrustedUnitDefenseComponent::ProcessPostCorrect() {
  bool catched = false;
  ProcessPostCorrect(catched);
}

// Does nothing unless the core was marked as changed. The mark is set again after the correction,
// so whoever looks at it next still learns of the change.
void TrustedUnitDefenseComponent::ProcessPostCorrect(bool& catchedLethalDamage) {
  catchedLethalDamage = false;
  if (mCore == nullptr || !mCore->ExtractIsChanged()) return;
  CorrectHealth(catchedLethalDamage);
  mCore->SetChanged();
}

// Brings a living unit's health back into range. Below 1 the unit dies, or is held at 1 if its
// parameters catch lethal damage; above the maximum the excess is taken off.
void TrustedUnitDefenseComponent::CorrectHealth(bool& catchedLethalDamage) {
  catchedLethalDamage = false;
  if (mCore == nullptr || !mCore->IsAlive()) return;
  const int32_t health = mCore->Health();
  if (health < 1) {
    if (mUnitParams != nullptr && mUnitParams->CatchLetalDamage()) {
      // The clump is passed as a new total, so the missing points are added to the present one: at
      // health -4 it grows by 5. The sum is 64-bit because 1 - health can overflow an int.
      HealthWrapper().ClumpDmg(mCore->GetDmgClump() + (1 - int64_t(health)), Generation());
      catchedLethalDamage = true;
    } else {
      HealthWrapper().Kill(Generation());
    }
  } else if (health > mCore->MaxHealth()) {
    // Also a running total: health 115 of 100 with a clump of 5 sends 20.
    HealthWrapper().ClumpHeal(mCore->GetHealClump() + (int64_t(health) - mCore->MaxHealth()), Generation());
  }
}

// Runs as the callback of the maximum-health holder. Raising the maximum leaves health alone;
// lowering it below the current health trims the excess at once, without waiting for a change
// mark.
void TrustedUnitDefenseComponent::UpdateMaxHealthModifier(float maxHealth) {
  if (mCore == nullptr) return;
  const int32_t m = CeilToHealth(maxHealth);
  if (m == mCore->MaxHealth()) return;
  mCore->SetMaxHealth(m);
  bool catched = false;
  CorrectHealth(catched);
}

// Fills health up to the maximum; the maximum itself is not touched.
void TrustedUnitDefenseComponent::SetMaxHealth() {
  if (mCore == nullptr) return;
  ChangeHp(Numeric::WrapSub(mCore->MaxHealth(), mCore->Health()));
}

void TrustedUnitDefenseComponent::UpdateProgress(const ITrustedUnitProgress& progress) {
  if (mCore == nullptr) return;
  // Must be read before the holders get their new base values, because the maximum may change
  // there and the old share would be lost.
  const float coeff = mCore->HealthCoeff();
  mHealthRegenerationModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::HealthRegeneration), false);
  mLifeStealModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::LifeSteal), false);
  mSpellVampModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::SpellVamp), false);
  mTenacityModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::Tenacity), false);
  mMaxHealthModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::MaxHealth), false);
  mArmorModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::Armor), false);
  mMagicResistanceModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::MagicResistance), false);
  // Keeps the share of health across the new maximum: with coefficient 0.5 and a maximum going
  // from 100 to 200, the target is 100. Peers that do not own the unit leave its health alone.
  if (CanModifyOwner() && mCore->IsAlive()) {
    const int32_t target = CeilToHealth(coeff * float(mCore->MaxHealth()));
    ChangeHp(Numeric::WrapSub(target, mCore->Health()));
  }
}

// Brings a dead unit back with a share of its maximum, or sets a living one to that share if this
// peer owns it. The damage and heal totals restart only on a real revival.
void TrustedUnitDefenseComponent::Revive(float healthCoeff) {
  if (mCore == nullptr) return;
  const int32_t maxHealth = mCore->MaxHealth();
  const int32_t share = Numeric::TruncToInt32(double(maxHealth) * double(healthCoeff));
  // At least 1, so a tiny or zero coefficient still gives a living unit, and at most the maximum.
  // For a maximum of 200, 0.25 gives 50 and 0 gives 1.
  const int32_t start = std::min(maxHealth, std::max(1, share));
  if (mCore->IsAlive()) {
    if (CanModifyOwner()) ChangeHp(Numeric::WrapSub(start, mCore->Health()));
    return;
  }
  mTotalDamage = 0;
  mTotalHeal = 0;
  HealthWrapper().Revive(start, Generation());
  ProcessPostCorrect();
}

void TrustedUnitDefenseComponent::Kill() {
  if (mCore == nullptr) return;
  HealthWrapper().Kill(Generation());
  ProcessPostCorrect();
}

// Settles the hits requested during the frames and decides which event tells of them. The credit
// leaves mPendingCredit first, and each path then raises or releases it once.
void TrustedUnitDefenseComponent::ProcessPostSyncCorrect() {
  if (mCore == nullptr) return;
  // Read before the correction so that a death made by it can be told from one that was already
  // there, for which no killing event is raised.
  const bool wasAlive = mCore->IsAlive();
  bool catched = false;
  ProcessPostCorrect(catched);
  Events::LogicEvent* credit = std::exchange(mPendingCredit, nullptr);
  if (mWorld == nullptr || mOwnerUnit == nullptr) {
    if (credit != nullptr) credit->Release();
    return;
  }
  IEventManager& events = mWorld->EventManagerSyncP2p();
  // Raising hands the event over, so this path returns without releasing it.
  if (catched && credit != nullptr) {
    // A striker's hit the unit survived by catching it: the striker's event.
    events.RiseEvent(credit);
    return;
  }
  const bool killed = wasAlive && !mCore->IsAlive();
  const EntityId id = mOwnerUnit->Id();
  if (killed) {
    // Killed by a striker's hit: the striker's kill; by a change of the
    // owner's own replayed from nowhere else, the unit's own.
    const bool credited = credit != nullptr && credit->AffectorId().IsValid() &&
                          mWorld->FindUnitImpl(credit->AffectorId()) != nullptr;
    events.RiseEvent(Events::KillingEvent::Construct(
        id, credited ? credit->AffectorId() : id, credited ? credit->SlotType() : AbilitySlotType::Invalid,
        credited ? credit->SlotTypeId() : AbilitySlotId::Invalid, credited ? credit->AbilityId() : -1,
        credited ? credit->Status() : nullptr, true, mOwnerUnit->P2PSyncInfo().ExistenceCause));
  }
  // Released only after the killing event was built, since that event takes its striker, slot and
  // ability from the credit.
  if (credit != nullptr) credit->Release();
}

void TrustedUnitDefenseComponent::FillParameters(UnitParameterList& list) {
  mMaxHealthModifier.FillParameters(list);
  mHealthRegenerationModifier.FillParameters(list);
  mShieldHolder.FillParameters(list);
  mArmorModifier.FillParameters(list);
  mMagicResistanceModifier.FillParameters(list);
  mLifeStealModifier.FillParameters(list);
  mSpellVampModifier.FillParameters(list);
  mTenacityModifier.FillParameters(list);
  mHealModifier.FillParameters(list);
  mIncomingDamageModifier.FillParameters(list);
}

// Empties the component for its next Init. The base is taken down last, because the steps before
// it may still reach the core.
void TrustedUnitDefenseComponent::DeInit() {
  // The subscribed callback captures this, so it has to go before the rest is torn down.
  if (mSyncContext != nullptr && mBufferAppliedSubscription != 0) {
    mSyncContext->UnsubscribeBufferApplied(mBufferAppliedSubscription);
  }
  mBufferAppliedSubscription = 0;
  mSyncContext = nullptr;
  DropCredit();
  mCauseHistory.Clear();
  mUnitParams = nullptr;
  mMaxHealthModifier.Clear();
  mHealthRegenerationModifier.Clear();
  mArmorModifier.Clear();
  mMagicResistanceModifier.Clear();
  mLifeStealModifier.Clear();
  mSpellVampModifier.Clear();
  mTenacityModifier.Clear();
  mHealModifier.Clear();
  mIncomingDamageModifier.Clear();
  mShieldHolder.Clear();
  mTotalDamage = 0;
  mTotalHeal = 0;
  // Set after the holders are cleared, so these end at zero whatever the holders' callbacks stored
  // meanwhile.
  mHealthRegeneration = mArmor = mMagicResistance = mLifeSteal = mSpellVamp = mTenacity = 0.0f;
  mOwnerUnit = nullptr;
  mWorld = nullptr;
  // A peer world's recording wrapper is the component's own.
  delete mHealthHolderWrapper;
  mHealthHolderWrapper = nullptr;
  ComponentWrapper::DeInit();
}

// --- attack --------------------------------------------------------------------------------

TrustedUnitAttackComponent::TrustedUnitAttackComponent()
    : mAbilityPowerModifier([this](float v) { mAbilityPower = NonNegative(v); }),
      mAttackDamageModifier([this](float v) { mAttackDamage = NonNegative(v); }),
      mMagicPenetrationModifier([this](float v) { mMagicPenetration = NonNegative(v); }),
      mArmorPenetrationModifier([this](float v) { mArmorPenetration = NonNegative(v); }),
      mCriticalStrikeChanceModifier([this](float v) { mCriticalStrikeChance = NonNegative(v); },
                                    ParamUseMode::FirstUse, true),
      mCriticalStrikeDamageModifier([this](float v) { mCriticalStrikeDamage = NonNegative(v); },
                                    ParamUseMode::FirstUse, true),
      mOutgoingDamageModifier(false) {}

TrustedUnitAttackComponent* TrustedUnitAttackComponent::Construct(IUnitImpl* owner, IServerWorld* world) {
  TrustedUnitAttackComponent* component = ObjectPool<TrustedUnitAttackComponent>::Allocate();
  component->Init(owner, world);
  return component;
}

// The world serves only as the source of random numbers here and may be null.
void TrustedUnitAttackComponent::Init(IUnitImpl* owner, IServerWorld* world) {
  SetOwner(owner);
  mWorld = world;
}

// Rolls for a critical hit, then applies the outgoing modifiers, which are told whether the hit
// was critical. Pure damage is returned as given and is never critical.
float TrustedUnitAttackComponent::OutgoingDamage(IUnitImpl* target, float baseDamage, bool isAttack,
                                                 ChangeHPType changeType, ChangeHPMode changeMode,
                                                 bool allowCriticalHit, bool& isCritical) {
  isCritical = false;
  if (changeMode == ChangeHPMode::Pure) return baseDamage;
  float damage = baseDamage;
  IRandomShared* random = mWorld != nullptr ? mWorld->Random() : nullptr;
  // The roll comes last, so a random number is drawn only for a hit that can be critical. Drawing
  // it in more cases, or after the modifiers, would shift the numbers that later users of the same
  // generator get.
  if (changeMode == ChangeHPMode::Physical && (isAttack || allowCriticalHit) && mCriticalStrikeChance > 0.0f &&
      mCriticalStrikeDamage > 0.0f && random != nullptr) {
    if (random->NextDouble() < double(mCriticalStrikeChance)) {
      isCritical = true;
      damage = (mCriticalStrikeDamage + 1.0f) * baseDamage;
    }
  }
  return std::max(0.0f,
                  mOutgoingDamageModifier.Calculate(random, damage, target, isAttack, isCritical, changeType, changeMode));
}

void TrustedUnitAttackComponent::FillParameters(UnitParameterList& list) {
  mAbilityPowerModifier.FillParameters(list);
  mAttackDamageModifier.FillParameters(list);
  mMagicPenetrationModifier.FillParameters(list);
  mArmorPenetrationModifier.FillParameters(list);
  mCriticalStrikeChanceModifier.FillParameters(list);
  mCriticalStrikeDamageModifier.FillParameters(list);
  mOutgoingDamageModifier.FillParameters(list);
}

// Replaces only the base values; the cached stats follow through the holders' callbacks.
void TrustedUnitAttackComponent::UpdateProgress(const ITrustedUnitProgress& progress) {
  mCriticalStrikeChanceModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::CriticalStrikeChance), false);
  mCriticalStrikeDamageModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::CriticalStrikeDamage), false);
  mAbilityPowerModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::AbilityPower), false);
  mAttackDamageModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::AttackDamage), false);
  mMagicPenetrationModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::MagicPenetration), false);
  mArmorPenetrationModifier.InitBaseValue(progress.GetRPGProgressParam(RpgParameter::ArmorPenetration), false);
}

void TrustedUnitAttackComponent::DeInit() {
  mAbilityPowerModifier.Clear();
  mAttackDamageModifier.Clear();
  mMagicPenetrationModifier.Clear();
  mArmorPenetrationModifier.Clear();
  mCriticalStrikeChanceModifier.Clear();
  mCriticalStrikeDamageModifier.Clear();
  mOutgoingDamageModifier.Clear();
  // As in the defense, the cached values are zeroed after the holders so that no callback can
  // leave one behind.
  mAbilityPower = mAttackDamage = mMagicPenetration = mArmorPenetration = 0.0f;
  mCriticalStrikeChance = mCriticalStrikeDamage = 0.0f;
  mWorld = nullptr;
  BaseComponent::DeInit();
}

}  // namespace Shared::Battle::Trusted
