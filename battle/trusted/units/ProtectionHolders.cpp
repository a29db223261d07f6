/*
 * Turns incoming damage into shield losses, and incoming statuses into a yes or no, for one unit.
 * A hit walks the shield list, writes the reduced amounts back, refreshes the sum shown by the
 * health component, and only then asks the logic set to remove the impacts behind emptied shields.
 * A status is tested against the immunity entries, and the first match refuses it and may spend
 * one of its blocks. Both holders need Init before use, since the logic set they receive there is
 * how a spent entry ends its impact.
 */
#include "battle/trusted/units/ProtectionHolders.h"

#include <cmath>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/units/LogicSet.h"
#include "core/Numeric.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using namespace Common;

namespace {
// Ceiling of a non-negative amount as an int; NaN and negatives give 0.
int32_t CeilAmount(float amount) {
  if (!(amount > 0.0f)) return 0;
  return Numeric::TruncToInt32(std::ceil(double(amount)));
}
}  // namespace

// --- shields -------------------------------------------------------------------------------

RpgParamShieldHolder::RpgParamShieldHolder() = default;

// The stored total moves only on a real difference, but the health component is told on every
// call, so a forced update reaches it even when the sum is unchanged.
void RpgParamShieldHolder::ParameterChanged(float total) {
  if (!ParamDetail::Equal(total, mTotal)) mTotal = total;
  // An additive holder's value over its base, which is zero here. The
  // values kept as equal (a NaN, either zero) all show as 0, so the shown
  // ceiling is the new total's.
  if (mCore != nullptr) mCore->SetShield(CeilAmount(total));
}

void RpgParamShieldHolder::Init(UnitHealthComponent* core, IUnitLogicSet* logicSet,
                                IWrappersFactoryTrusted& wrappersFactory) {
  mCore = core;
  mLogicSet = logicSet;
  // Null for any other implementation of the interface; RemoveUsedUp then takes the ordinary
  // RemoveImpact path.
  mSet = dynamic_cast<LogicSet*>(logicSet);
  mSelfWrapper = wrappersFactory.TryWrap(static_cast<IModifyAbleParam*>(this));
  // A factory that returns this same object has wrapped nothing. It must be stored as null,
  // because Clear deletes mSelfWrapper and would otherwise delete the holder itself.
  if (mSelfWrapper == static_cast<IModifyAbleParam*>(this)) mSelfWrapper = nullptr;
}

void RpgParamShieldHolder::UpdateShieldModifier(float total) {
  if (mCore != nullptr) mCore->SetShield(CeilAmount(total));
}

// With shields of 30 and 50 and a hit of 60, the first gives 30 and is used up, the second drops
// to 20, totalDamage becomes 0 and 60 is returned.
int32_t RpgParamShieldHolder::TryToBreakShields(int32_t& totalDamage) {
  ShieldList& list = mShields;
  if (!list.HasValues() || totalDamage <= 0) return 0;
  float remaining = float(totalDamage);
  float absorbed = 0.0f;
  mUsedUp.clear();
  std::vector<ImpactValue<float>>& items = list.Items();
  for (size_t i = 0, n = items.size(); i < n; ++i) {
    ImpactValue<float>& entry = items[i];
    if (entry.Suppressed) continue;
    // A shield of no amount (or a broken NaN) holds nothing and is used up.
    const float amount = entry.Value() > 0.0f ? entry.Value() : 0.0f;
    // Strictly greater, so a shield exactly equal to the remaining damage goes to the used-up
    // branch below rather than staying in the list at zero.
    if (amount - remaining > 0.0f) {
      absorbed += remaining;
      if (mSelfWrapper != nullptr) {
        mSelfWrapper->Modify(entry.Id(), amount - remaining);
      } else {
        // Modify's own change: every unsuppressed entry of that id, used up
        // ones too; its refold and forced hand-over are the ones below.
        const ImpactId id = entry.Id();
        for (size_t j = 0; j < n; ++j) {
          if (!items[j].Suppressed && items[j].Id() == id) items[j].Modify(amount - remaining);
        }
      }
      remaining = 0.0f;
      break;
    }
    absorbed += amount;
    entry.Modify(0.0f);
    // Only the id is noted here, because removing the impact now would change the list under this
    // loop.
    mUsedUp.push_back(entry.Id());
    remaining -= amount;
  }
  list.UpdateValue(true);
  // Rounded up in the unit's favour: a shield of 10.4 against a hit of 20 absorbs 11 and leaves 9.
  int32_t result = CeilAmount(absorbed);
  // The ceiling never takes more than the hit brought. An absorbed amount
  // past the integer range truncates to the minimum, as on every peer, and
  // the subtraction wraps as theirs does.
  if (result > totalDamage) result = totalDamage;
  totalDamage = Numeric::WrapSub(totalDamage, result);
  for (size_t i = 0; i < mUsedUp.size(); ++i) RemoveUsedUp(mUsedUp[i]);
  mUsedUp.clear();
  return result;
}

void RpgParamShieldHolder::RemoveUsedUp(ID<LogicImpact> impactId) {
  if (mSet != nullptr) {
    mSet->RemoveShieldImpact(impactId, mShields, mShields.WatchIndex());
  } else if (mLogicSet != nullptr) {
    mLogicSet->RemoveImpact(impactId);
  }
}

// Sets the new amount on each unsuppressed entry of the impact and refolds the sum once at the
// end; an id with no such entry changes nothing.
void RpgParamShieldHolder::Modify(ID<LogicImpact> impactId, float value) {
  ShieldList& list = mShields;
  if (!list.HasValues()) return;
  bool changed = false;
  for (ImpactValue<float>& entry : list.Items()) {
    if (entry.Suppressed || entry.Id() != impactId) continue;
    entry.Modify(value);
    changed = true;
  }
  if (changed) list.UpdateValue(true);
}

void RpgParamShieldHolder::Clear() {
  mShields.Clear();
  mTotal = 0.0f;
  mLogicSet = nullptr;
  mSet = nullptr;
  // A peer world's recording wrapper is the holder's own.
  delete mSelfWrapper;
  mSelfWrapper = nullptr;
  mCore = nullptr;
}

// --- status immunities ---------------------------------------------------------------------

StatusImmunityHolder::StatusImmunityHolder() : mImmunityParams({}, nullptr, ParamUseMode::FirstUse, true) {}

StatusImmunityHolder* StatusImmunityHolder::Construct(IUnitLogicSet* logicSet, IUnitImpl* owner,
                                                      IServerWorld* world) {
  StatusImmunityHolder* holder = ObjectPool<StatusImmunityHolder>::Allocate();
  holder->Init(logicSet, owner, world);
  return holder;
}

void StatusImmunityHolder::Init(IUnitLogicSet* logicSet, IUnitImpl* owner, IServerWorld* world) {
  mLogicSet = logicSet;
  mOwner = owner;
  mWorld = world;
  // Registers the immunity list with the logic set, so that entries leave when their impact does.
  if (mLogicSet != nullptr) mLogicSet->AddUnitParamsFromProvider(*this);
}

void StatusImmunityHolder::SetStatusImmunity(ID<LogicImpact> impactId, const StatusCheckParamsData* immunityParams,
                                             int32_t blockCount) {
  mImmunityParams.Push(impactId, immunityParams);
  // The immunity is already in force here; without a stored count it never runs out.
  if (blockCount <= 0) return;
  if (!mHasBlockCounts) {
    mHasBlockCounts = true;
    // Subscribed once, at the first counted immunity, so counts are dropped together with their
    // entries.
    mImmunityParams.SubscribeOnRemoving([this](ID<LogicImpact> id) { RemoveBlockCounts(id); });
  }
  if (!mImpactBlockCounts.TryAdd(impactId, blockCount)) {
    Log::e("Status immunity {0} already has a block count; the first one is kept", impactId.SerializeTo());
  }
}

// Only the first matching immunity pays for the block, even if others would match too.
bool StatusImmunityHolder::CanApplyStatus(PlayerRole casterRole, const BaseStatusSData& statusData) {
  if (!mImmunityParams.HasValues() || statusData.IsIgnoreStatusImmunity()) return true;
  ID<LogicImpact> blocker = ID<LogicImpact>::Invalid;
  bool exhausted = false;
  for (ImpactValue<const StatusCheckParamsData*>& entry : mImmunityParams.ValuesRaw()) {
    const StatusCheckParamsData* params = entry.Value();
    if (params == nullptr || !IsImmune(casterRole, statusData, *params)) continue;
    blocker = entry.Id();
    exhausted = TryDecreaseBlockCounts(blocker);
    break;
  }
  // Done after the loop because the removal takes entries out of the list being walked. The status
  // that spends the last block is still refused, as blocker stays valid.
  if (exhausted && mLogicSet != nullptr) mLogicSet->RemoveImpact(blocker);
  return !blocker.IsValid();
}

// State first limits which casters the immunity concerns, by their relation to the owner. Then one
// matching name or one shared tag bit is enough, and an immunity with neither names nor tags
// covers every status that got this far.
bool StatusImmunityHolder::IsImmune(PlayerRole casterRole, const BaseStatusSData& statusData,
                                    const StatusCheckParamsData& immunity) const {
  const bool unfiltered = !immunity.HasNames() && !immunity.HasTags();
  const PlayerRole ownerRole = mOwner != nullptr ? mOwner->Role() : PlayerRole::InvalidRole;
  switch (immunity.State) {
    case StatusState::All:
      break;
    case StatusState::Positive:
      if (!BattleTopology::IsAlly(casterRole, ownerRole)) return false;
      if (unfiltered) return true;
      break;
    case StatusState::Negative:
      if (!BattleTopology::IsEnemy(casterRole, ownerRole)) return false;
      break;
    default:
      return false;
  }
  if (unfiltered) return true;
  return immunity.HasName(statusData.NameId) || (statusData.Flags & immunity.Tags) != 0;
}

// True when this block was the last: a count of 2 goes to 1 and gives false, then to 0 and gives
// true. Immunities without a count always give false.
bool StatusImmunityHolder::TryDecreaseBlockCounts(ID<LogicImpact> impactId) {
  if (!mHasBlockCounts) return false;
  int32_t* count = mImpactBlockCounts.TryGet(impactId);
  if (count == nullptr) return false;
  *count -= 1;
  return *count < 1;
}

void StatusImmunityHolder::RemoveBlockCounts(ID<LogicImpact> impactId) { mImpactBlockCounts.Remove(impactId); }

// Zero also stands for an immunity that blocks without limit, so it does not mean the impact has
// no immunity.
int32_t StatusImmunityHolder::BlockCount(ID<LogicImpact> impactId) const {
  const int32_t* count = mImpactBlockCounts.TryGet(impactId);
  return count != nullptr ? *count : 0;
}

void StatusImmunityHolder::Collect() {
  mImmunityParams.Clear();
  mImpactBlockCounts.Clear();
  // Lets the next use of this pooled object subscribe again at its first counted immunity.
  mHasBlockCounts = false;
  mOwner = nullptr;
  mWorld = nullptr;
  mLogicSet = nullptr;
}

}  // namespace Shared::Battle::Trusted
