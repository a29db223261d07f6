/*
 * Defines two query interfaces and the pooled item and slot classes that implement them. A slot
 * keeps its items in a vector with an index to the active one. Questions about the ability, such
 * as IsAttack, go through that index to the item's ability data, while readiness, cast counts and
 * clip state come from the slot's own fields and the fixed settings from its static data. Checks
 * such as CanCastByCountLimit and CanRecharge are worked out from those fields at each call, so no
 * derived flag needs refreshing after an operation. Most inline getters have a fallback for
 * missing data, which lets an empty slot be queried.
 */
#pragma once

// One place in a unit's ability set: its items (the abilities of its combo)
// and the whole timing state of the place (cast readiness, combo window,
// cast counts with a clip to reload, charges that refill over time). The
// slot never reads a clock: every operation gets the logic time from its
// caller. Every changing operation returns the flags of what it changed
// and may notify a listener.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/slots/AbilityData.h"
#include "battle/common/slots/SlotState.h"
#include "battle/common/slots/SlotStaticData.h"
#include "core/LocalEvent.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"

namespace Shared::Battle {
class IActiveRunes;
}

namespace Shared::Battle::Common {

class IAbilitySlotItemInfo {
 public:
  virtual ~IAbilitySlotItemInfo() = default;
  virtual int32_t AbilityId() const = 0;
  virtual int32_t SlotLevel() const = 0;
  virtual std::string AbilityName() const = 0;
  virtual DeltaTime Cooldown() const = 0;
  virtual bool IsDynamicCooldown() const = 0;
  virtual const ITargetSelectorData* TargetSelector() const = 0;
  virtual DeltaTime ActiveTimeout() const = 0;
  virtual const IAbilityData* AbilityData() const = 0;
  virtual std::string NameLocalizeTag() const = 0;
  virtual std::string DescLocalizeTag() const = 0;
  virtual std::string BattleDescLocalizeTag() const = 0;
  virtual std::string AbilityIcon() const = 0;
};

// What outside code may ask of a slot without being able to change its timing. The only members
// here that are not const are the two that manage listeners. ChangedEvent carries the slot type,
// the slot id and the change flags but no slot pointer, so a listener that needs more must find
// the slot by itself.
class IAbilitySlotInfo {
 public:
  using ChangedEvent = LocalEvent<AbilitySlotType, AbilitySlotId, AbilitySlotChangeState>;

  virtual ~IAbilitySlotInfo() = default;
  virtual AbilitySlotType SlotType() const = 0;
  virtual AbilitySlotId SlotTypeId() const = 0;
  virtual int32_t SlotLevel() const = 0;
  virtual bool IsLocked() const = 0;
  virtual bool HasSlotUpgrade() const = 0;
  virtual AbilitySlotId UpgradeSynonymId() const = 0;
  virtual AbilitySlotId ActiveItemId() const = 0;
  virtual int32_t AbilityId() const = 0;
  virtual std::string AbilityName() const = 0;
  virtual bool IsPublic() const = 0;
  virtual bool IsRemoveOnDeath() const = 0;
  virtual Time CastReadiness() const = 0;
  virtual Time ClipReloadComplete() const = 0;
  virtual Time TimeReadyToUse() const = 0;
  virtual Time LastCastLockTime() const = 0;
  virtual bool UseCastLimits() const = 0;
  virtual bool IsEndlessCasts() const = 0;
  virtual bool CanCastByCountLimit() const = 0;
  virtual int32_t CastCountLimit() const = 0;
  virtual int32_t CastsInClip() const = 0;
  virtual DeltaTime ClipReloadCooldown() const = 0;
  virtual int32_t AvailableCastCount() const = 0;
  virtual int32_t AvailableCastInClipCount() const = 0;
  virtual bool IsRemoveOnCastLimit() const = 0;
  virtual bool CanRemoveByCastCountLimit() const = 0;
  virtual bool IsAutoConsumeCast() const = 0;
  virtual bool IsClipReloading() const = 0;
  virtual bool IsBackgroundReloading() const = 0;
  virtual DeltaTime StartBackgroundReloadOffset() const = 0;
  virtual uint8_t RechargePoints() const = 0;
  virtual uint8_t RechargePointsPerSec() const = 0;
  virtual bool CanRecharge() const = 0;
  virtual float RechargeProgress() const = 0;
  virtual bool Recharging() const = 0;
  virtual float RechargeProgressPoints() const = 0;
  virtual bool ModifyClipCount() const = 0;
  virtual DeltaTime CastCooldown() const = 0;
  virtual bool IsDynamicCooldown() const = 0;
  virtual bool IsAttack() const = 0;
  virtual bool IsLastInCombo() const = 0;
  virtual bool IsSelfMove() const = 0;
  virtual bool CanIgnoreSelfMoveRestriction() const = 0;
  virtual bool IsPassive() const = 0;
  virtual bool IsForceCast() const = 0;
  virtual bool IsNotIgnoreUntargetable() const = 0;
  virtual bool IsNotInterrupt() const = 0;
  virtual const ITargetSelectorData* TargetSelector() const = 0;
  virtual std::string AnimationName() const = 0;
  virtual bool CanCast(Time time) const = 0;
  virtual float CooldownModificator() const = 0;
  virtual int32_t ItemsCount() const = 0;
  virtual const IAbilitySlotItemInfo* GetItem(int32_t id) const = 0;
  virtual DeltaTime GlobalCooldown() const = 0;
  virtual std::string NameLocalizeTag() const = 0;
  virtual std::string DescLocalizeTag() const = 0;
  virtual bool ContainsAbility(int32_t abilityId, int32_t& index) const = 0;
  // Keep the returned subscription: it is what UnsubscribeOnActiveAbilityChanged takes to remove
  // the handler.
  virtual ChangedEvent::Subscription SubscribeOnActiveAbilityChanged(ChangedEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnActiveAbilityChanged(ChangedEvent::Subscription subscription) = 0;
};

// One ability of the combo. It joins static item data, held by plain pointer, with ability data
// that it owns. An item with a negative ability id has static data but no ability data, so the
// getters based on the latter return zero, false, null or an empty string.
class AbilitySlotItem final : public Shared::Collectable, public IAbilitySlotItemInfo {
 public:
  AbilitySlotItem() = default;

  // Level 0; ability data for an ability id that is not negative.
  static AbilitySlotItem* Construct(const SlotItemStaticData* itemData, const Battle::IActiveRunes* activeRunes);

  // -1 stands for an item without static data. Construct builds no ability data for a negative id,
  // so such an item has nothing to cast.
  int32_t AbilityId() const override { return mSlotItemData != nullptr ? mSlotItemData->AbilityId : -1; }
  int32_t SlotLevel() const override { return mSlotLevel; }
  // Cached on first use.
  std::string AbilityName() const override;
  DeltaTime Cooldown() const override { return mAbilityData ? mAbilityData->Cooldown() : DeltaTime::Zero(); }
  bool IsDynamicCooldown() const override { return mAbilityData && mAbilityData->IsDynamicCooldown(); }
  const ITargetSelectorData* TargetSelector() const override {
    return mAbilityData ? mAbilityData->TargetSelectorData() : nullptr;
  }
  // Read from the static item data and not from the ability data, so it keeps its value for an
  // item whose ability data was never built.
  DeltaTime ActiveTimeout() const override {
    return mSlotItemData != nullptr ? mSlotItemData->ActiveTimeout : DeltaTime::Zero();
  }
  // The item keeps ownership. Do not hold this pointer across UpdateSlotLevelParameters, which may
  // replace the object behind it.
  const IAbilityData* AbilityData() const override { return mAbilityData.get(); }
  std::string NameLocalizeTag() const override { return mAbilityData ? mAbilityData->NameLocalizeTag() : std::string(); }
  std::string DescLocalizeTag() const override { return mAbilityData ? mAbilityData->DescLocalizeTag() : std::string(); }
  std::string BattleDescLocalizeTag() const override {
    return mAbilityData ? mAbilityData->BattleDescLocalizeTag() : std::string();
  }
  std::string AbilityIcon() const override {
    return mSlotItemData != nullptr ? mSlotItemData->AbilityIcon : std::string();
  }

  // Rebuilds the ability data for a level other than the stored one.
  void UpdateSlotLevelParameters(int32_t level);

 protected:
  void Collect() override;

 private:
  const SlotItemStaticData* mSlotItemData = nullptr;
  const Battle::IActiveRunes* mActiveRunes = nullptr;
  // Mutable because the const AbilityName fills it. The optional tells a name not yet read from
  // one that was read and is empty.
  mutable std::optional<std::string> mAbilityName;
  // The level that UpdateSlotLevelParameters compares with its argument: an equal level leaves the
  // ability data as they are.
  int32_t mSlotLevel = 0;
  std::unique_ptr<IAbilityData> mAbilityData;
};

// The changeable slot behind IAbilitySlotInfo. Code that only reads should hold the interface,
// since the operations below are reachable only through this class. Objects come from a pool, so a
// field added here also has to be reset in Clear, or its old value can show up in the slot's next
// use.
class AbilitySlot final : public Shared::Collectable, public IAbilitySlotInfo {
 public:
  static constexpr DeltaTime BlockedCooldown = DeltaTime(500);
  // The largest int32_t, so adding even 1 to it overflows. Compare against it before doing
  // arithmetic on a level.
  static constexpr int32_t MAX_LEVEL = 2147483647;

  AbilitySlot() = default;

  // A slot from the pool, without an upgrade flag, initialised; it takes
  // over the caller's reference to `slotData`.
  static AbilitySlot* Construct(SlotStaticData* slotData, const Battle::IActiveRunes* activeRunes, bool bLog = false);
  // New static data for a live slot: timing state, items and level are
  // cleared, the upgrade flag and the listeners kept.
  void Init(SlotStaticData* slotData, const Battle::IActiveRunes* activeRunes, bool bLog = false);
  void SetLog(bool bLog) { mLog = bLog; }
  const SlotStaticData* SlotData() const { return mSlotData; }
  SlotState GetSlotState() const;
  bool WasChanged() const { return mChanged; }
  // Resets the flag and the recorded change state together, so that WasChanged and the stored
  // flags do not contradict each other.
  void ClearChanged() {
    mChanged = false;
    mChangeState = AbilitySlotChangeState::NothingHappens;
  }
  // A plain store: unlike the operations below it returns no flags, calls no listener and leaves a
  // cast readiness that is already set where it is.
  void SetCooldownModificator(float modificator) { mCooldownModificator = modificator; }

  // --- IAbilitySlotInfo ---
  AbilitySlotType SlotType() const override { return mSlotData ? mSlotData->SlotType : AbilitySlotType::Invalid; }
  AbilitySlotId SlotTypeId() const override { return mSlotData ? mSlotData->SlotTypeId : AbilitySlotId::Invalid; }
  int32_t SlotLevel() const override { return mSlotLevel; }
  // The sign of the level carries the lock: -1 is locked, while 0, the default, is an unlocked
  // slot at its lowest level.
  bool IsLocked() const override { return mSlotLevel < 0; }
  bool HasSlotUpgrade() const override { return mHasSlotUpgrade; }
  AbilitySlotId UpgradeSynonymId() const override {
    return mSlotData ? mSlotData->UpgradeSynonymId : AbilitySlotId::Invalid;
  }
  // Keeps the low eight bits of the index and reads them as a signed number. Indices 0 to 127 come
  // through unchanged and so does -1 (0xFFFFFFFF becomes 0xFF, then -1), but 200 would become -56.
  // Use the int32_t index inside the class, not this value.
  AbilitySlotId ActiveItemId() const override { return AbilitySlotId(int8_t(uint8_t(uint32_t(mActiveItemId)))); }
  int32_t AbilityId() const override;
  std::string AbilityName() const override;
  bool IsPublic() const override {
    return SlotType() == AbilitySlotType::Active || SlotType() == AbilitySlotType::SummonersPower;
  }
  bool IsRemoveOnDeath() const override { return mSlotData && mSlotData->RemoveOnDeath; }
  Time CastReadiness() const override { return mCastReadiness; }
  Time ClipReloadComplete() const override { return mClipReloadComplete; }
  Time TimeReadyToUse() const override;
  Time LastCastLockTime() const override { return mLastCastLockTime; }
  bool UseCastLimits() const override { return mUseCastLimits; }
  bool IsEndlessCasts() const override { return mIsEndlessCasts; }
  // Looks at the clip alone. A slot with 5 casts left in total but 0 in the clip answers false
  // until the clip is filled. Without cast limits the counts are ignored.
  bool CanCastByCountLimit() const override { return !mUseCastLimits || mAvailableCastInClipCount > 0; }
  int32_t CastCountLimit() const override { return mCastCountLimit; }
  int32_t CastsInClip() const override { return mCastsInClip; }
  DeltaTime ClipReloadCooldown() const override { return mSlotData ? mSlotData->ClipReloadCooldown : DeltaTime(); }
  int32_t AvailableCastCount() const override { return mAvailableCastCount; }
  int32_t AvailableCastInClipCount() const override { return mAvailableCastInClipCount; }
  bool IsRemoveOnCastLimit() const override { return mSlotData && mSlotData->RemoveOnCastLimit; }
  // Uses the total count and not the clip: an empty clip with casts still in reserve must not
  // remove the slot. The static data must also ask for removal, and a slot without cast limits
  // never qualifies.
  bool CanRemoveByCastCountLimit() const override {
    return mUseCastLimits && IsRemoveOnCastLimit() && mAvailableCastCount < 1;
  }
  bool IsAutoConsumeCast() const override { return mSlotData && mSlotData->IsAutoConsumeCast; }
  // A zero time means that no reload is running. The answer does not depend on the current time: a
  // completion time that has already passed still counts as reloading until the field is set back
  // to zero.
  bool IsClipReloading() const override { return !mClipReloadComplete.IsZero(); }
  bool IsBackgroundReloading() const override { return mIsBackgroundReloading; }
  DeltaTime StartBackgroundReloadOffset() const override {
    return mSlotData ? mSlotData->StartBackgroundReloadOffset : DeltaTime();
  }
  // The fallback of 0 also switches recharging off, because CanRecharge requires a value other
  // than 0.
  uint8_t RechargePoints() const override { return mSlotData ? mSlotData->RechargePoints : uint8_t(0); }
  uint8_t RechargePointsPerSec() const override { return mSlotData ? mSlotData->RechargePointsPerSec : uint8_t(0); }
  // Stops at the limit: with a limit of 3, a slot with 2 casts can recharge and one with 3 cannot.
  // It compares the total count, so casts missing only from the clip do not start a recharge.
  bool CanRecharge() const override {
    return mUseCastLimits && RechargePoints() != 0 && mAvailableCastCount < mCastCountLimit;
  }
  float RechargeProgress() const override;
  // True only once some progress is stored. A slot that can recharge but stands at exactly 0
  // points gives false here and true from CanRecharge.
  bool Recharging() const override { return mRechargeProgressPoints > 0.0f; }
  float RechargeProgressPoints() const override { return mRechargeProgressPoints; }
  bool ModifyClipCount() const override { return mSlotData && mSlotData->ModifyClipCount; }
  // The full length of the current cooldown, not the time left. Locked at 1000 and ready at 4000
  // gives 3000, whatever the time is now. If readiness lies before the last lock, the negative
  // difference is raised to zero.
  DeltaTime CastCooldown() const override { return DeltaTime::Max(DeltaTime::Zero(), mCastReadiness - mLastCastLockTime); }
  // This and the following getters ask the active item, so their answers can change whenever the
  // combo moves to another item. Active is tested first because it is null for an index out of
  // range and for an item without ability data.
  bool IsDynamicCooldown() const override { return Active() && Active()->IsDynamicCooldown(); }
  bool IsAttack() const override { return Active() && Active()->IsAttack(); }
  bool IsLastInCombo() const override { return Active() && Active()->IsLastInCombo(); }
  bool IsSelfMove() const override { return Active() && Active()->IsSelfMove(); }
  bool CanIgnoreSelfMoveRestriction() const override { return Active() && Active()->CanIgnoreSelfMoveRestriction(); }
  bool IsPassive() const override { return Active() && Active()->IsPassive(); }
  bool IsForceCast() const override { return Active() && Active()->IsForceCast(); }
  bool IsNotIgnoreUntargetable() const override { return Active() && Active()->IsNotIgnoreUntargetable(); }
  bool IsNotInterrupt() const override { return Active() && Active()->IsNotInterrupt(); }
  const ITargetSelectorData* TargetSelector() const override { return Active() ? Active()->TargetSelectorData() : nullptr; }
  std::string AnimationName() const override { return Active() ? Active()->AnimationName() : std::string(); }
  bool CanCast(Time time) const override;
  float CooldownModificator() const override { return mCooldownModificator; }
  int32_t ItemsCount() const override { return int32_t(mSlotItems.size()); }
  // Gives null for a negative or too large id, so a caller may probe an index without checking
  // ItemsCount first.
  const IAbilitySlotItemInfo* GetItem(int32_t id) const override {
    return id >= 0 && id < ItemsCount() ? mSlotItems[size_t(id)] : nullptr;
  }
  DeltaTime GlobalCooldown() const override { return mSlotData ? mSlotData->GlobalCooldown : DeltaTime(); }
  std::string NameLocalizeTag() const override;
  std::string DescLocalizeTag() const override;
  bool ContainsAbility(int32_t abilityId, int32_t& index) const override;
  ChangedEvent::Subscription SubscribeOnActiveAbilityChanged(ChangedEvent::Handler handler) override {
    return OnActiveAbilityChanged.Add(std::move(handler));
  }
  bool UnsubscribeOnActiveAbilityChanged(ChangedEvent::Subscription subscription) override {
    return OnActiveAbilityChanged.Remove(subscription);
  }

  // The active item; none when the index is out of the items.
  const AbilitySlotItem* ActiveSlot() const;
  // The test for items matters because the index is 0 in an empty slot too.
  bool IsFirst() const { return mActiveItemId == 0 && !mSlotItems.empty(); }
  // Compares the size with index plus one: with 3 items, index 2 is the last. In a slot with one
  // item both IsFirst and IsLast hold.
  bool IsLast() const { return !mSlotItems.empty() && int32_t(mSlotItems.size()) == mActiveItemId + 1; }
  bool IsSingle() const { return mActiveItemId == 0 && mSlotItems.size() == 1; }

  // --- Operations (each returns what it changed) ---
  AbilitySlotChangeState StartCastCooldown(Time time, DeltaTime cooldown, bool blockCooldown);
  // With notify false the listeners are not called, but the flags still come back. A caller that
  // groups several operations can join the returned flags and report them once through
  // NotifyChangeAbility.
  AbilitySlotChangeState ResetAbilityToCooldown(Time time, DeltaTime cooldown, bool blockCooldown, bool notify);
  AbilitySlotChangeState ResetAbilityToGlobalCooldown(Time time, bool blockCooldown, bool notify);
  AbilitySlotChangeState SetCastReadiness(Time time, bool notify);
  AbilitySlotChangeState SetActiveItem(int32_t id, bool notify);
  AbilitySlotChangeState SetSlotLevel(int32_t level, bool notify);
  AbilitySlotChangeState SetUpgradeFlag(bool upgradeFlag, bool notify);
  // Takes the field by reference together with the flag that stands for it, so the two must be
  // passed as a matching pair; the compiler cannot detect a wrong pairing of two int32_t fields.
  AbilitySlotChangeState SetValue(int32_t& field, int32_t value, AbilitySlotChangeState state, bool notify);
  AbilitySlotChangeState SetCastCountLimit(int32_t count, bool notify);
  // Unchecked.
  AbilitySlotChangeState SetAvailableCastCount(int32_t count, bool notify);
  AbilitySlotChangeState SetAvailableCastsInClipCount(int32_t count, bool notify);
  // Not interchangeable with the two-argument overload above, which is the unchecked one. Neither
  // has default arguments, so the number of arguments alone decides which is called. With isDelta
  // the count is a change and not a new total.
  AbilitySlotChangeState SetAvailableCastCount(int32_t count, bool isDelta, bool canIncreaseLimit, bool notify);
  AbilitySlotChangeState CheckRecharge();
  AbilitySlotChangeState ConsumeCastsCount(Time time, int32_t count, bool notify);
  AbilitySlotChangeState ReloadClip(bool notify);
  AbilitySlotChangeState StartReloadSlotClip(Time time, bool isBackground, bool notify);
  AbilitySlotChangeState TryStartBackgroundClipReload(Time time);
  AbilitySlotChangeState SetReloadClipCompleteTime(Time time, bool isBackground, bool dropBackgroundTime, bool notify);
  AbilitySlotChangeState ClearClipReloadState(bool notify);
  AbilitySlotChangeState CancelReloadSlotClip(bool backgroundOnly, bool notify);
  AbilitySlotChangeState TickReloadClip(Time time, bool forceReload, bool notify);
  AbilitySlotChangeState ChangeChargeProgress(float delta, bool notify);
  AbilitySlotChangeState SetChargeProgress(float progress, bool notify);
  AbilitySlotChangeState SetRechargeProgress(float points, bool notify);
  // The union of every charge completed in the call.
  AbilitySlotChangeState CheckSlotCharge(bool notify);
  AbilitySlotChangeState ReduceChargeClipTime(float reducement, bool isPercent, bool notify);
  AbilitySlotChangeState ReduceReloadClipTime(Time currentTime, float reducement, bool isPercent, bool notify);
  // Static, so it sees no slot state: the readiness and the current time must both come from the
  // caller and be on the same logic clock.
  static Time GetReducedCooldown(Time readinesTime, Time currentTime, float reducement, bool isPercent);
  AbilitySlotChangeState ReduceCooldown(Time currentTime, float reducement, bool isPercent);
  AbilitySlotChangeState ReduceTimers(Time currentTime, float reducement, bool isPercent, bool reduceReloadTimers);
  AbilitySlotChangeState ReduceTimersToZero(Time currentTime, bool dropCombo, bool reduceReloadTimers);
  // The result reports changes as the other operations do; activation comes back separately
  // through the reference, so the caller must supply a variable for it.
  AbilitySlotChangeState Tick(Time time, bool blockCooldown, bool& activated);
  AbilitySlotChangeState TickRecharge(Time time);
  // Takes a whole state at once. Several neighbouring parameters share a type, the two leading
  // times and the two cast counts among them, so swapped arguments compile without complaint;
  // check the order at each call.
  AbilitySlotChangeState ForceSetFullSlotState(Time lastCastLockTime, Time castReadiness, AbilitySlotId activeItemId,
                                               int32_t availCastCount, int32_t availClipCastCount,
                                               float rechargeProgress, int32_t level, bool hasUpgrade,
                                               Time clipReloadComplete, bool isBackgroundReloading, bool notify);
  // Sends the Synonim flag on its own; no count or time is changed here.
  void NotifySynonim() { NotifyChangeAbility(AbilitySlotChangeState::Synonim); }
  void UpdateSlotLevelParameters();
  void NotifyChangeAbility(AbilitySlotChangeState state);

  // The two interface methods add to and remove from this same event, so a handler added here
  // directly can also be removed through the interface.
  ChangedEvent OnActiveAbilityChanged;

 protected:
  // Drops the listeners as well, unlike Init. Otherwise handlers subscribed to this use of the
  // object would be called for whatever slot the pool makes of it next.
  void Collect() override { Clear(true); }

 private:
  // Folds two cases into one null: no active item, and an active item without ability data. The
  // ability getters above rely on this and test only once.
  const IAbilityData* Active() const {
    const AbilitySlotItem* item = ActiveSlot();
    return item != nullptr ? item->AbilityData() : nullptr;
  }
  void Clear(bool clearNotifiers);
  DeltaTime ApplyBlockedCooldown(DeltaTime cooldown) const;
  // Steps through the combo and wraps round: with 3 items the index goes 0, 1, 2 and back to 0,
  // and a single item stays at 0. With no items neither test holds and index 0 gives 1, so the
  // result is only meaningful for a slot that has items.
  int32_t NextItem() const { return IsSingle() || IsLast() ? 0 : mActiveItemId + 1; }
  AbilitySlotChangeState DropPointsAtLimit();
  void LogState(AbilitySlotChangeState state) const;

  std::vector<AbilitySlotItem*> mSlotItems;
  // Index into mSlotItems. It may lie outside the vector, in which case ActiveSlot gives none and
  // the ability getters fall back.
  int32_t mActiveItemId = 0;
  Time mCastReadiness;
  // CastCooldown subtracts this from mCastReadiness. Moving one of the two without the other
  // changes the cooldown length that is reported.
  Time mLastCastLockTime;
  Time mActivationTimeLimit;
  // Casts left in total, the count that CanRecharge and CanRemoveByCastCountLimit test. The clip
  // count below decides whether a cast is possible now.
  int32_t mAvailableCastCount = 0;
  int32_t mAvailableCastInClipCount = 0;
  SlotStaticData* mSlotData = nullptr;
  int32_t mSlotLevel = 0;
  bool mHasSlotUpgrade = false;
  int32_t mCastCountLimit = 0;
  int32_t mCastsInClip = 0;
  bool mIsEndlessCasts = false;
  // The master switch for the counts: while it is false, CanCastByCountLimit is true and both
  // CanRecharge and CanRemoveByCastCountLimit are false, whatever the counts hold.
  bool mUseCastLimits = false;
  // Zero is reserved for "no reload", so a running reload needs a completion time other than zero.
  Time mClipReloadComplete;
  bool mIsBackgroundReloading = false;
  Time mStartTimeToBackgroundClipReload;
  double mLastRechargeTime = 0.0;
  // The recharge clock starts at the slot's first tick, so a slot made late
  // in a battle gains nothing for the time before it existed.
  bool mRechargeClockStarted = false;
  float mRechargeProgressPoints = 0.0f;
  float mCooldownModificator = 1.0f;
  bool mPrevStateCanCast = false;
  const Battle::IActiveRunes* mActiveRunes = nullptr;
  bool mLog = false;
  bool mChanged = false;
  AbilitySlotChangeState mChangeState = AbilitySlotChangeState::NothingHappens;
};

}  // namespace Shared::Battle::Common
