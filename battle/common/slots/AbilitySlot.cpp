/*
 * Drives one ability slot through time: its cooldown, the combo of items inside it, limited casts
 * with clip reloads, and the points that win spent casts back. Casts and outside effects change
 * the state through small setters, and Tick moves it forward. The setters return change bits; a
 * compound step calls them with notify off, merges the bits and reports them together through
 * NotifyChangeAbility. A zero Time stands for no cooldown, no reload or no timer running. Init has
 * to fill the slot before use, and Clear hands its static data and items to Collectable::Free.
 */
#include "battle/common/slots/AbilitySlot.h"

#include <algorithm>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"

namespace Shared::Battle::Common {

using S = AbilitySlotChangeState;

// --- AbilitySlotItem ----------------------------------------------------------------

AbilitySlotItem* AbilitySlotItem::Construct(const SlotItemStaticData* itemData, const Battle::IActiveRunes* activeRunes) {
  AbilitySlotItem* item = Shared::ObjectPool<AbilitySlotItem>::Allocate();
  item->mSlotItemData = itemData;
  // Kept for later level changes, so the runes have to stay alive until Collect drops the pointer.
  item->mActiveRunes = activeRunes;
  item->mSlotLevel = 0;
  const int32_t abilityId = item->AbilityId();
  // A negative id leaves the item without ability data, which UpdateSlotLevelParameters allows
  // for. Level 0 matches mSlotLevel, so the early return there holds from the start.
  if (abilityId >= 0) item->mAbilityData = GetAbilityHelper::GetAbilityData(abilityId, activeRunes, 0);
  return item;
}

std::string AbilitySlotItem::AbilityName() const {
  // Looked up on the first call and cached. Collect resets it, so a reused item doesn't answer
  // with its former ability's name.
  if (!mAbilityName.has_value()) mAbilityName = ResourceFactory::Instance().GetAbilityName(AbilityId());
  return *mAbilityName;
}

void AbilitySlotItem::UpdateSlotLevelParameters(int32_t level) {
  if (mSlotLevel == level) return;
  mSlotLevel = level;
  if (mAbilityData != nullptr) mAbilityData->UpdateSlotLevelParameters(mActiveRunes, level);
}

void AbilitySlotItem::Collect() {
  mSlotItemData = nullptr;
  mActiveRunes = nullptr;
  mAbilityName.reset();
  mSlotLevel = 0;
  mAbilityData.reset();
}

// --- AbilitySlot: life cycle ------------------------------------------------------------

AbilitySlot* AbilitySlot::Construct(SlotStaticData* slotData, const Battle::IActiveRunes* activeRunes, bool bLog) {
  AbilitySlot* slot = Shared::ObjectPool<AbilitySlot>::Allocate();
  // A slot taken from the pool must not keep another unit's upgrade flag.
  slot->mHasSlotUpgrade = false;
  slot->Init(slotData, activeRunes, bLog);
  return slot;
}

void AbilitySlot::Init(SlotStaticData* slotData, const Battle::IActiveRunes* activeRunes, bool) {
  // The slot takes over slotData: a later Clear passes it to Free, as this one does with the
  // record held so far. Subscribers stay, since only a Clear with true removes them.
  Clear(false);
  mSlotData = slotData;
  mActiveRunes = activeRunes;
  if (mSlotData == nullptr) return;
  const SlotStaticData& data = *mSlotData;
  // Limit 6 and round 2 give clips of 2 out of 6 casts; limit 6 and round 0 give one clip of 6;
  // limit 0 and round 2 give endless casts in clips of 2; both 0 switch cast limits off.
  mCastsInClip = data.CastsInRound != 0 ? data.CastsInRound : data.CastCountLimit;
  mIsEndlessCasts = data.CastCountLimit == 0 && data.CastsInRound != 0;
  mUseCastLimits = data.CastCountLimit != 0 || data.CastsInRound != 0;
  mPrevStateCanCast = false;
  mCastCountLimit = data.CastCountLimit;
  if (mUseCastLimits) {
    // Has to come before ReloadClip, which fills the clip with no more than the available casts.
    mAvailableCastCount = mCastCountLimit;
    ReloadClip(false);
  }
  mSlotItems.reserve(data.SlotItems.size());
  // The order of the entries matters: mActiveItemId is an index into this list, and a combo walks
  // along it.
  for (const SlotItemStaticData* entry : data.SlotItems) mSlotItems.push_back(AbilitySlotItem::Construct(entry, activeRunes));
  mChanged = false;
  mChangeState = S::NothingHappens;
}

// Leaves mHasSlotUpgrade as it is, so a caller that reuses a slot has to reset the flag itself, as
// Construct does.
void AbilitySlot::Clear(bool clearNotifiers) {
  Shared::Collectable::Free(mSlotData);
  for (AbilitySlotItem*& item : mSlotItems) Shared::Collectable::Free(item);
  mSlotItems.clear();
  mActiveItemId = 0;
  mCastReadiness = Time::Zero();
  mLastCastLockTime = Time::Zero();
  mActivationTimeLimit = Time::Zero();
  mAvailableCastCount = 0;
  mAvailableCastInClipCount = 0;
  mSlotLevel = 0;
  mCastCountLimit = 0;
  mCastsInClip = 0;
  mIsEndlessCasts = false;
  mUseCastLimits = false;
  mClipReloadComplete = Time::Zero();
  mIsBackgroundReloading = false;
  mStartTimeToBackgroundClipReload = Time::Zero();
  mLastRechargeTime = 0.0;
  mRechargeClockStarted = false;
  mRechargeProgressPoints = 0.0f;
  // The neutral factor: it multiplies cooldowns and reload times and divides the recharge speed.
  mCooldownModificator = 1.0f;
  mPrevStateCanCast = false;
  mActiveRunes = nullptr;
  mLog = false;
  mChanged = false;
  mChangeState = S::NothingHappens;
  if (clearNotifiers) OnActiveAbilityChanged.Clear();
}

// --- Reads -----------------------------------------------------------------------------------

const AbilitySlotItem* AbilitySlot::ActiveSlot() const {
  // The id can come unchecked from a received state, so an index outside the list gives null here,
  // and the reads below turn that into -1 or an empty string.
  const int32_t index = int32_t(ActiveItemId().mId);
  return index >= 0 && index < ItemsCount() ? mSlotItems[size_t(index)] : nullptr;
}

int32_t AbilitySlot::AbilityId() const {
  const AbilitySlotItem* item = ActiveSlot();
  return item != nullptr ? item->AbilityId() : -1;
}

std::string AbilitySlot::AbilityName() const {
  const AbilitySlotItem* item = ActiveSlot();
  return item != nullptr ? item->AbilityName() : std::string();
}

std::string AbilitySlot::NameLocalizeTag() const {
  const AbilitySlotItem* item = ActiveSlot();
  return item != nullptr ? item->NameLocalizeTag() : std::string();
}

std::string AbilitySlot::DescLocalizeTag() const {
  const AbilitySlotItem* item = ActiveSlot();
  return item != nullptr ? item->DescLocalizeTag() : std::string();
}

Time AbilitySlot::TimeReadyToUse() const {
  // A background reload doesn't stop casting, so its end is left out. With the cooldown ending at
  // 5 s and the reload at 8 s, the slot is ready at 8 s, or at 5 s if the reload runs in the
  // background.
  if (mUseCastLimits && !mIsBackgroundReloading) return Time::Max(mCastReadiness, mClipReloadComplete);
  return Time::Max(mCastReadiness, Time::Zero());
}

float AbilitySlot::RechargeProgress() const {
  const uint8_t points = RechargePoints();
  // Guards the division for slots that have no recharge points. Otherwise 30 points of 120 give
  // 0.25.
  if (points == 0 || mRechargeProgressPoints == 0.0f) return 0.0f;
  return mRechargeProgressPoints / float(points);
}

bool AbilitySlot::CanCast(Time time) const {
  // A negative slot level blocks casting, as does a missing active item through the id -1. A
  // background reload lets casts through, but only while the clip still holds one.
  return AbilityId() >= 0 && mSlotLevel >= 0 && time >= mCastReadiness &&
         (!mUseCastLimits || mAvailableCastInClipCount > 0) && (mClipReloadComplete.IsZero() || mIsBackgroundReloading);
}

// On duplicates the first match wins. The index is written in both outcomes, -1 when nothing
// matches.
bool AbilitySlot::ContainsAbility(int32_t abilityId, int32_t& index) const {
  for (size_t i = 0; i < mSlotItems.size(); ++i) {
    if (mSlotItems[i]->AbilityId() == abilityId) {
      index = int32_t(i);
      return true;
    }
  }
  index = -1;
  return false;
}

SlotState AbilitySlot::GetSlotState() const {
  return SlotState(SlotType(), SlotTypeId(), ActiveItemId(), mCastReadiness, mLastCastLockTime, mHasSlotUpgrade,
                   RechargeProgress(), mSlotLevel, mAvailableCastCount, mAvailableCastInClipCount, mClipReloadComplete,
                   mIsBackgroundReloading);
}

// --- Notification -------------------------------------------------------------------------

void AbilitySlot::NotifyChangeAbility(AbilitySlotChangeState state) {
  const AbilitySlotChangeState previous = mChangeState;
  mChangeState = state;
  // Set before the comparison below: a mask equal to the last one raises no event, but the slot
  // still counts as changed.
  if (!IsNothing(state)) mChanged = true;
  if (state == previous) return;
  if (mLog) LogState(state);
  OnActiveAbilityChanged.Invoke(SlotType(), SlotTypeId(), state);
}

void AbilitySlot::LogState(AbilitySlotChangeState state) const {
  Log::i("{0}", int32_t(state));
  // The placeholders go by argument position, not by reading order: {19} near the front is the
  // lock time, the last argument. Add new values at the end, or the numbers shift.
  Log::e("Slot state [{0}.{1}.{2}] - {19}, {3}, {18}, Cast count: {4}/{5}, Cast in clip count: {9}/{10}, Charge: "
         "{6}% ({7}/{8}), isReloading [{11} - {12}, IsBackground - {15}], UseCastLimits - {13}, IsEndlessCasts - "
         "{14}, WaitBackReload - [{16} - {17}]",
         int32_t(SlotType()), int32_t(SlotTypeId().mId), int32_t(ActiveItemId().mId), mCastReadiness.ToString(),
         mAvailableCastCount, mCastCountLimit, RechargeProgress(), mRechargeProgressPoints, int32_t(RechargePoints()),
         mAvailableCastInClipCount, mCastsInClip, IsClipReloading(), mClipReloadComplete.ToString(), mUseCastLimits,
         mIsEndlessCasts, mIsBackgroundReloading, !mStartTimeToBackgroundClipReload.IsZero(),
         mStartTimeToBackgroundClipReload.ToString(), mActivationTimeLimit.ToString(), mLastCastLockTime.ToString());
}

// --- Cast readiness and combo ---------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::SetCastReadiness(Time time, bool notify) {
  if (time == mCastReadiness) return S::NothingHappens;
  // With no cooldown left there is no lock to date, so its start goes too. A caller that wants to
  // keep a lock time has to write it after this call.
  if (time.IsZero()) mLastCastLockTime = Time::Zero();
  mCastReadiness = time;
  if (notify) NotifyChangeAbility(S::CastReadiness);
  return S::CastReadiness;
}

AbilitySlotChangeState AbilitySlot::SetActiveItem(int32_t id, bool notify) {
  // Cleared even when the item stays the same, so that Tick works out the combo window afresh from
  // the new readiness instead of using an old limit.
  mActivationTimeLimit = Time::Zero();
  if (id == mActiveItemId) return S::NothingHappens;
  mActiveItemId = id;
  if (notify) NotifyChangeAbility(S::ActiveItem);
  return S::ActiveItem;
}

DeltaTime AbilitySlot::ApplyBlockedCooldown(DeltaTime cooldown) const {
  // Passive slots keep their full cooldown; for the others BlockedCooldown is the upper bound.
  if (SlotType() == AbilitySlotType::Passive) return cooldown;
  return cooldown > BlockedCooldown ? BlockedCooldown : cooldown;
}

AbilitySlotChangeState AbilitySlot::StartCastCooldown(Time time, DeltaTime cooldown, bool blockCooldown) {
  // Only the last combo item carries the global cooldown, so this is asked before SetActiveItem
  // moves on. With 2 s, a global 6 s and a factor of 0.5, the last item locks the slot for 4 s and
  // an earlier one for 1 s.
  if (IsLast()) cooldown += GlobalCooldown();
  cooldown = cooldown * mCooldownModificator;
  if (blockCooldown) cooldown = ApplyBlockedCooldown(cooldown);
  mLastCastLockTime = time;
  AbilitySlotChangeState state = SetCastReadiness(time + cooldown, false);
  state |= SetActiveItem(NextItem(), false);
  // A cast breaks off a running reload and the wait for a background one. This has to precede
  // ConsumeCastsCount, which may start a new reload when the clip runs empty; the other way round,
  // that reload would be wiped.
  if (mUseCastLimits) state |= ClearClipReloadState(false);
  if (IsAutoConsumeCast()) state |= ConsumeCastsCount(mLastCastLockTime, 1, false);
  if (!IsNothing(state)) NotifyChangeAbility(state);
  return state;
}

// Unlike StartCastCooldown, this returns to the first item, adds no global cooldown of its own and
// leaves cast counts and reloads alone.
AbilitySlotChangeState AbilitySlot::ResetAbilityToCooldown(Time time, DeltaTime cooldown, bool blockCooldown,
                                                          bool notify) {
  cooldown = cooldown * mCooldownModificator;
  if (blockCooldown) cooldown = ApplyBlockedCooldown(cooldown);
  mLastCastLockTime = time;
  const AbilitySlotChangeState state = SetCastReadiness(time + cooldown, false) | SetActiveItem(0, false);
  if (notify && !IsNothing(state)) NotifyChangeAbility(state);
  return state;
}

AbilitySlotChangeState AbilitySlot::ResetAbilityToGlobalCooldown(Time time, bool blockCooldown, bool notify) {
  return ResetAbilityToCooldown(time, GlobalCooldown(), blockCooldown, notify);
}

// --- Levels ------------------------------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::SetSlotLevel(int32_t level, bool notify) {
  if (level == mSlotLevel) return S::NothingHappens;
  // Stored first, because UpdateSlotLevelParameters hands mSlotLevel to the items.
  mSlotLevel = level;
  UpdateSlotLevelParameters();
  if (notify) NotifyChangeAbility(S::SlotLevel);
  return S::SlotLevel;
}

void AbilitySlot::UpdateSlotLevelParameters() {
  for (AbilitySlotItem* item : mSlotItems) item->UpdateSlotLevelParameters(mSlotLevel);
}

AbilitySlotChangeState AbilitySlot::SetUpgradeFlag(bool upgradeFlag, bool notify) {
  if (upgradeFlag == mHasSlotUpgrade) return S::NothingHappens;
  mHasSlotUpgrade = upgradeFlag;
  if (notify) NotifyChangeAbility(S::HasUpgrade);
  return S::HasUpgrade;
}

// Writes the field and returns the given bit only on a real change, so callers can merge results
// without comparing values themselves.
AbilitySlotChangeState AbilitySlot::SetValue(int32_t& field, int32_t value, AbilitySlotChangeState state, bool notify) {
  if (field == value) return S::NothingHappens;
  field = value;
  if (notify) NotifyChangeAbility(state);
  return state;
}

// --- Cast counts -----------------------------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::DropPointsAtLimit() {
  // A full slot gathers no points, so the next charge starts from zero once a cast is spent: 3 of
  // 3 casts with 40 points becomes 3 of 3 with 0.
  if (mAvailableCastCount == mCastCountLimit && mRechargeProgressPoints > 0.0f) {
    mRechargeProgressPoints = 0.0f;
    return S::RechargePoints;
  }
  return S::NothingHappens;
}

// Moves only the limit: a higher one grants no casts, and the available count isn't trimmed to a
// lower one.
AbilitySlotChangeState AbilitySlot::SetCastCountLimit(int32_t count, bool notify) {
  AbilitySlotChangeState state = SetValue(mCastCountLimit, count, S::CastsCountLimit, notify);
  state |= DropPointsAtLimit();
  return state;
}

// A plain write, with no range check and no effect on the clip; the overload with isDelta keeps
// both in step.
AbilitySlotChangeState AbilitySlot::SetAvailableCastCount(int32_t count, bool notify) {
  return SetValue(mAvailableCastCount, count, S::AvailableCastsCount, notify);
}

AbilitySlotChangeState AbilitySlot::SetAvailableCastsInClipCount(int32_t count, bool notify) {
  return SetValue(mAvailableCastInClipCount, count, S::AvailableClipCastsCount, notify);
}

AbilitySlotChangeState AbilitySlot::SetAvailableCastCount(int32_t count, bool isDelta, bool canIncreaseLimit,
                                                         bool notify) {
  if (!mUseCastLimits || mIsEndlessCasts) return S::NothingHappens;
  AbilitySlotChangeState state = S::NothingHappens;
  if (isDelta) count = Numeric::WrapAdd(count, mAvailableCastCount);
  // A delta larger than what is left stops at zero: 2 casts and a delta of -5 give 0.
  count = std::max(count, 0);
  if (canIncreaseLimit) {
    // With 3 of 3 casts and a delta of 2, this branch ends at 5 of 5; without canIncreaseLimit the
    // count is cut back to 3.
    if (count > mCastCountLimit) {
      mCastCountLimit = count;
      state |= S::CastsCountLimit;
      if (count == mAvailableCastCount && mRechargeProgressPoints > 0.0f) {
        mRechargeProgressPoints = 0.0f;
        state |= S::RechargePoints;
      }
    }
  } else {
    count = std::min(count, mCastCountLimit);
  }
  int32_t d = 0;
  if (count != mAvailableCastCount) {
    d = count - mAvailableCastCount;
    mAvailableCastCount = count;
    state |= S::AvailableCastsCount;
  }
  int32_t clip = mAvailableCastInClipCount;
  // Outside endless mode the clip may not hold more than the casts left; ConsumeCastsCount relies
  // on that.
  if (mAvailableCastCount < clip) {
    clip = mAvailableCastCount;
  } else if (ModifyClipCount()) {
    // The clip moves by the same difference as the total. With a clip size of 4, 1 in the clip and
    // a total going from 5 to 7, the clip becomes 3. The inner max keeps the upper bound from
    // falling below 0, since std::clamp needs ordered bounds.
    clip = std::clamp(clip + d, 0, std::max(mCastsInClip, 0));
  }
  if (clip != mAvailableCastInClipCount) {
    mAvailableCastInClipCount = clip;
    state |= S::AvailableClipCastsCount;
  }
  state |= DropPointsAtLimit();
  if (notify && !IsNothing(state)) NotifyChangeAbility(state);
  return state;
}

AbilitySlotChangeState AbilitySlot::CheckRecharge() { return DropPointsAtLimit(); }

AbilitySlotChangeState AbilitySlot::ConsumeCastsCount(Time time, int32_t count, bool notify) {
  if (!mUseCastLimits || count < 1 || mAvailableCastInClipCount < 1) return S::NothingHappens;
  // A request is met only as far as the clip goes: asking for 3 with 2 in the clip consumes 2.
  const int32_t n = std::min(count, mAvailableCastInClipCount);
  AbilitySlotChangeState state = S::NothingHappens;
  if (mIsEndlessCasts) {
    // Endless slots have no total to draw from, so just the clip shrinks.
    mAvailableCastInClipCount -= n;
    state |= S::AvailableClipCastsCount;
  } else if (mAvailableCastCount < n) {
    // The total has fallen below what the clip offers, so the two counts disagree; this is logged
    // and neither is changed.
    Log::e("Unbelievable!!! Consume slot casts trouble: [{0}, {1}], AvailableCastCount: {2}, "
           "AvailableCastInClipCount: {3}, ConsumeCount: {4}",
           int32_t(SlotType()), int32_t(SlotTypeId().mId), mAvailableCastCount, mAvailableCastInClipCount, count);
  } else {
    mAvailableCastCount -= n;
    mAvailableCastInClipCount -= n;
    state |= S::AvailableCastsCount | S::AvailableClipCastsCount;
  }
  // A foreground reload, since nothing is left in the clip to cast meanwhile. StartReloadSlotClip
  // refuses it when the total is used up too. It does its own notifying, whatever notify says
  // here.
  if (mAvailableCastInClipCount == 0 && mSlotData->IsAutoClipReload) state |= StartReloadSlotClip(time, false, true);
  if (notify && !IsNothing(state)) NotifyChangeAbility(state);
  return state;
}

// --- Clip reload ---------------------------------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::ReloadClip(bool notify) {
  // The last clip may be a partial one: a clip size of 4 with 3 casts left gives 3.
  const int32_t clip = mIsEndlessCasts ? mCastsInClip : std::min(mCastsInClip, mAvailableCastCount);
  AbilitySlotChangeState state = SetValue(mAvailableCastInClipCount, clip, S::AvailableClipCastsCount, false);
  // Without this the finished reload time would stay set, and CanCast would go on refusing.
  state |= ClearClipReloadState(false);
  if (notify) NotifyChangeAbility(state);
  return state;
}

AbilitySlotChangeState AbilitySlot::SetReloadClipCompleteTime(Time time, bool isBackground, bool dropBackgroundTime,
                                                             bool notify) {
  bool changed = false;
  if (time != mClipReloadComplete) {
    mClipReloadComplete = time;
    changed = true;
  }
  if (isBackground != mIsBackgroundReloading) {
    mIsBackgroundReloading = isBackground;
    changed = true;
  }
  // The waiting time for a background reload shares the ReloadClip bit. Callers that only shift
  // the end of a running reload pass false and leave it alone.
  if (dropBackgroundTime && !mStartTimeToBackgroundClipReload.IsZero()) {
    mStartTimeToBackgroundClipReload = Time::Zero();
    changed = true;
  }
  if (!changed) return S::NothingHappens;
  if (notify) NotifyChangeAbility(S::ReloadClip);
  return S::ReloadClip;
}

AbilitySlotChangeState AbilitySlot::ClearClipReloadState(bool notify) {
  return SetReloadClipCompleteTime(Time::Zero(), false, true, notify);
}

AbilitySlotChangeState AbilitySlot::StartReloadSlotClip(Time time, bool isBackground, bool notify) {
  if (!mUseCastLimits || IsClipReloading()) return S::NothingHappens;
  if (!mIsEndlessCasts && mAvailableCastCount < 1) return S::NothingHappens;
  // A foreground reload has to wait for an empty clip, while a background one may top it up: at 1
  // of 4 only the latter starts.
  if (!isBackground && mAvailableCastInClipCount > 0) return S::NothingHappens;
  const DeltaTime reload = ClipReloadCooldown();
  // With no reload time the clip is filled at once, without passing through a reloading state.
  if (reload.IsZero()) return ReloadClip(notify);
  return SetReloadClipCompleteTime(time + reload * mCooldownModificator, isBackground, true, notify);
}

AbilitySlotChangeState AbilitySlot::TryStartBackgroundClipReload(Time time) {
  if (!mUseCastLimits || IsClipReloading()) return S::NothingHappens;
  const DeltaTime offset = StartBackgroundReloadOffset();
  if (offset.IsZero()) return S::NothingHappens;
  // Works in two stages over several ticks. The first call that finds the slot idle sets the start
  // time, and a later call begins the reload. With an offset of 2 s, set at 10 s, it begins on the
  // first call at or after 12 s.
  if (mStartTimeToBackgroundClipReload.IsZero()) {
    // Waits only if a reload would gain something: the clip has room and the total holds casts
    // beyond those in it. A new cast clears the wait through ClearClipReloadState.
    if (mCastReadiness.IsZero() && mAvailableCastInClipCount < mCastsInClip &&
        (mIsEndlessCasts || mAvailableCastInClipCount < mAvailableCastCount)) {
      mStartTimeToBackgroundClipReload = time + offset;
    }
    return S::NothingHappens;
  }
  if (time >= mStartTimeToBackgroundClipReload) {
    mStartTimeToBackgroundClipReload = Time::Zero();
    return StartReloadSlotClip(time, true, false);
  }
  return S::NothingHappens;
}

AbilitySlotChangeState AbilitySlot::TickReloadClip(Time time, bool forceReload, bool notify) {
  if (!IsClipReloading()) return S::NothingHappens;
  // Moves the end to now, so the test below succeeds and the normal completion path runs.
  if (forceReload) mClipReloadComplete = time;
  if (time >= mClipReloadComplete) return ReloadClip(notify);
  return S::NothingHappens;
}

AbilitySlotChangeState AbilitySlot::CancelReloadSlotClip(bool backgroundOnly, bool notify) {
  // Cancelling leaves the clip count as it was. With backgroundOnly set, a foreground reload runs
  // on.
  if (mUseCastLimits && IsClipReloading() && (!backgroundOnly || mIsBackgroundReloading)) {
    return ClearClipReloadState(notify);
  }
  return S::NothingHappens;
}

// --- Recharge ----------------------------------------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::TickRecharge(Time time) {
  const double s = double(time.MilliSeconds()) / 1000.0;
  AbilitySlotChangeState state = S::NothingHappens;
  if (!mRechargeClockStarted) {
    // The first call only starts the clock; measuring from 0 would credit all the time before the
    // slot existed.
    mRechargeClockStarted = true;
  } else if (CanRecharge() && RechargePointsPerSec() != 0) {
    // 10 points per second over 0.5 s with a factor of 2 give 2.5 points.
    const double delta = (s - mLastRechargeTime) * double(RechargePointsPerSec()) / double(mCooldownModificator);
    state = ChangeChargeProgress(float(delta), true);
  }
  // Also moved while the slot can't recharge, so time spent full isn't paid out as points later.
  mLastRechargeTime = s;
  return state;
}

AbilitySlotChangeState AbilitySlot::ChangeChargeProgress(float delta, bool notify) {
  // A NaN (a zero factor over no time) gathers nothing.
  if (!CanRecharge() || delta != delta) return S::NothingHappens;
  AbilitySlotChangeState state = SetChargeProgress(mRechargeProgressPoints + delta, notify);
  if (!IsNothing(state)) state |= CheckSlotCharge(notify);
  return state;
}

AbilitySlotChangeState AbilitySlot::SetChargeProgress(float progress, bool notify) {
  if (!CanRecharge()) return S::NothingHappens;
  // Written so that a negative value and a NaN both end up as 0.
  const float value = progress > 0.0f ? progress : 0.0f;
  if (value == mRechargeProgressPoints) return S::NothingHappens;
  mRechargeProgressPoints = value;
  if (notify) NotifyChangeAbility(S::RechargePoints);
  return S::RechargePoints;
}

// Stores the points as given: no check that the slot can recharge, no lower bound and no
// conversion into casts.
AbilitySlotChangeState AbilitySlot::SetRechargeProgress(float points, bool notify) {
  if (points == mRechargeProgressPoints) return S::NothingHappens;
  mRechargeProgressPoints = points;
  if (notify) NotifyChangeAbility(S::RechargePoints);
  return S::RechargePoints;
}

AbilitySlotChangeState AbilitySlot::CheckSlotCharge(bool notify) {
  if (!CanRecharge()) return S::NothingHappens;
  const float perCharge = float(RechargePoints());
  AbilitySlotChangeState state = S::NothingHappens;
  // Each pass adds a cast; at the limit the points drop and the loop ends.
  while (mRechargeProgressPoints >= perCharge && CanRecharge()) {
    // At 100 points a cast, 250 points with 2 of 5 casts become 4 casts and 50 points. With 2 of 3
    // casts the first pass fills the slot and the rest is lost.
    mRechargeProgressPoints -= perCharge;
    state |= S::RechargePoints | SetAvailableCastCount(1, true, false, false);
  }
  if (notify && !IsNothing(state)) NotifyChangeAbility(state);
  return state;
}

AbilitySlotChangeState AbilitySlot::ReduceChargeClipTime(float reducement, bool isPercent, bool notify) {
  if (!CanRecharge()) return S::NothingHappens;
  const float perCharge = float(RechargePoints());
  if (isPercent) {
    // The percentage applies to all points missing up to the cast limit, not just to the current
    // charge. With 1 of 3 casts, 100 points a cast and 50 gathered, 150 are missing; 50 percent
    // adds 75, and the 125 turn into one cast and 25 points.
    const float missing = float(mCastCountLimit - mAvailableCastCount) * perCharge - mRechargeProgressPoints;
    mRechargeProgressPoints += missing * reducement / 100.0f;
  } else {
    // Seconds become points at the rate TickRecharge uses: 4 s at 10 points per second with a
    // factor of 2 add 20.
    mRechargeProgressPoints += float(RechargePointsPerSec()) * reducement / mCooldownModificator;
  }
  return CheckSlotCharge(notify) | S::RechargePoints;
}

// --- Timer reduction ----------------------------------------------------------------------------------------------

Time AbilitySlot::GetReducedCooldown(Time readinesTime, Time currentTime, float reducement, bool isPercent) {
  const DeltaTime remaining = readinesTime - currentTime;
  const DeltaTime cut = isPercent ? remaining * (reducement / 100.0f) : DeltaTime::FromSeconds(double(reducement));
  // With 10 s remaining, a cut of 30 percent or of 3 s leaves 7 s. A cut of 12 s stops at the
  // current time and doesn't reach into the past.
  return currentTime + DeltaTime::Max(DeltaTime::Zero(), remaining - cut);
}

AbilitySlotChangeState AbilitySlot::ReduceCooldown(Time currentTime, float reducement, bool isPercent) {
  // A cooldown that is already over, a zero one included, isn't pulled forward to the current
  // time.
  if (mCastReadiness < currentTime) return S::NothingHappens;
  return SetCastReadiness(GetReducedCooldown(mCastReadiness, currentTime, reducement, isPercent), true);
}

AbilitySlotChangeState AbilitySlot::ReduceReloadClipTime(Time currentTime, float reducement, bool isPercent,
                                                        bool notify) {
  if (!mUseCastLimits || !IsClipReloading()) return S::NothingHappens;
  // Keeps the kind of reload, so a background one goes on allowing casts.
  return SetReloadClipCompleteTime(GetReducedCooldown(mClipReloadComplete, currentTime, reducement, isPercent),
                                   mIsBackgroundReloading, false, notify);
}

AbilitySlotChangeState AbilitySlot::ReduceTimers(Time currentTime, float reducement, bool isPercent,
                                                bool reduceReloadTimers) {
  // Phrased this way, the test turns away a NaN along with zero and negative values.
  if (!(reducement > 0.0f)) return S::NothingHappens;
  AbilitySlotChangeState state = ReduceCooldown(currentTime, reducement, isPercent);
  if (reduceReloadTimers) {
    // Recharge and reload changes don't notify here; their bits reach the caller in the returned
    // mask.
    state |= ReduceChargeClipTime(reducement, isPercent, false);
    state |= ReduceReloadClipTime(currentTime, reducement, isPercent, false);
  }
  return state;
}

AbilitySlotChangeState AbilitySlot::ReduceTimersToZero(Time currentTime, bool dropCombo, bool reduceReloadTimers) {
  // The current time ends the cooldown but lets the combo window start now. Zero makes Tick count
  // the window from zero: at 100 s with a 3 s timeout it ended at 3 s, so a combo whose window
  // wasn't yet set falls back to the first item.
  AbilitySlotChangeState state = SetCastReadiness(dropCombo ? Time::Zero() : currentTime, true);
  if (reduceReloadTimers) {
    // 100 percent covers the points missing up to the cast limit, so a slot that can recharge ends
    // up full.
    state |= ReduceChargeClipTime(100.0f, true, false);
    state |= TickReloadClip(currentTime, true, false);
  }
  return state;
}

// --- Tick ----------------------------------------------------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::Tick(Time time, bool blockCooldown, bool& activated) {
  activated = false;
  AbilitySlotChangeState state = TickRecharge(time) | TickReloadClip(time, false, true);
  if (time >= mCastReadiness && !IsSingle()) {
    if (mActivationTimeLimit.IsZero()) {
      const AbilitySlotItem* item = ActiveSlot();
      // Counted from the end of the cooldown, not from this tick: ready at 10 s with a 3 s timeout
      // gives 13 s, however late the tick comes. It has to be set before the readiness is zeroed
      // further down.
      mActivationTimeLimit = mCastReadiness + (item != nullptr ? item->ActiveTimeout() : DeltaTime::Zero());
    }
    if (time >= mActivationTimeLimit) {
      mActivationTimeLimit = Time::Zero();
      // The combo window was missed: back to the first item.
      if (mActiveItemId != 0) state |= ResetAbilityToGlobalCooldown(time, blockCooldown, false);
    }
  }
  // Tested again because a missed combo may just have put the slot on its global cooldown; that
  // new readiness must not be cleared.
  if (time >= mCastReadiness) {
    state |= SetCastReadiness(Time::Zero(), false);
    // While a combo window is open the background reload holds off.
    if (mActivationTimeLimit.IsZero()) state |= TryStartBackgroundClipReload(time);
  }
  if (!IsNothing(state)) NotifyChangeAbility(state);
  const bool can = CanCast(time);
  // Reports the moment the slot becomes castable, not the condition itself: it is true on the
  // first tick that allows a cast and false on the following ones while that lasts.
  activated = can && !mPrevStateCanCast;
  mPrevStateCanCast = can;
  return state;
}

// --- Received state ----------------------------------------------------------------------------------------------------

AbilitySlotChangeState AbilitySlot::ForceSetFullSlotState(Time lastCastLockTime, Time castReadiness,
                                                         AbilitySlotId activeItemId, int32_t availCastCount,
                                                         int32_t availClipCastCount, float rechargeProgress,
                                                         int32_t level, bool hasUpgrade, Time clipReloadComplete,
                                                         bool isBackgroundReloading, bool notify) {
  // Received values are taken over without range checks. SetActiveItem also clears the combo
  // window, so the next Tick derives it from the received readiness.
  AbilitySlotChangeState state = SetCastReadiness(castReadiness, false) | SetActiveItem(activeItemId.mId, false);
  // After the readiness, which clears the lock time when it drops to zero:
  // the slot takes the lock time it was sent either way.
  mLastCastLockTime = lastCastLockTime;
  if (rechargeProgress != mRechargeProgressPoints) {
    mRechargeProgressPoints = rechargeProgress;
    state |= S::RechargePoints;
  }
  if (level != mSlotLevel) {
    mSlotLevel = level;
    UpdateSlotLevelParameters();
    state |= S::SlotLevel;
  }
  state |= SetUpgradeFlag(hasUpgrade, false);
  // The limit grows to fit the received count, so that available casts don't exceed it. Done
  // before the count is written, because the test inside compares with the old one.
  if (availCastCount > mCastCountLimit) {
    mCastCountLimit = availCastCount;
    state |= S::CastsCountLimit;
    if (availCastCount == mAvailableCastCount && mRechargeProgressPoints > 0.0f) {
      mRechargeProgressPoints = 0.0f;
      state |= S::RechargePoints;
    }
  }
  state |= SetValue(mAvailableCastCount, availCastCount, S::AvailableCastsCount, false);
  state |= SetValue(mAvailableCastInClipCount, availClipCastCount, S::AvailableClipCastsCount, false);
  // The wait for a background reload isn't among the received values, so it is dropped, and Tick
  // sets it again when the conditions hold.
  state |= SetReloadClipCompleteTime(clipReloadComplete, isBackgroundReloading, true, false);
  if (notify && !IsNothing(state)) NotifyChangeAbility(state);
  return state;
}

}  // namespace Shared::Battle::Common
