/*
 * Builds pooled battle events and moves the ones that cross between peers through a binary
 * serializer. The factories take an object from the pool and fill it, relying on its fields being
 * at their defaults already. The Serialize overrides run base first and use one field sequence for
 * reading and writing, so reordering a line changes the format for both ends. The Collect
 * overrides run the other way, own fields first and the base last. The status pointer and its
 * plain flag are shared by SetLogic, Collect and Serialize, which together keep the event's single
 * claim on the status balanced.
 */
#include "battle/trusted/events/BattleEvents.h"

#include "battle/trusted/events/EventManager.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Trusted::Events {

using Serializer::Extensions::IdTypesExtensions;

// The same two calls serve reader and writer. This level has no failure of its own to report; the
// bool lets derived overrides chain on it.
bool BaseEvent::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, mTargetId);
  IdTypesExtensions::AddId(dst, mAffectorId);
  return true;
}

// Expects an event fresh from the pool: an earlier status would be overwritten here without being
// given up. The status may be null.
void LogicEvent::SetLogic(EntityId targetId, EntityId affectorId, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                          int32_t abilityId, IStatusInfo* status) {
  SetIds(targetId, affectorId);
  mSlotType = slotType;
  mSlotTypeId = slotTypeId;
  mAbilityId = abilityId;
  mStatus = status;
  // A status handed in locally is counted by references, so Collect must release it rather than
  // delete it.
  mStatusIsPlain = false;
  // The event takes its own reference and leaves the caller's alone; Collect, or a read that
  // replaces the status, gives it back.
  if (status != nullptr) status->AddRef();
}

// Ends the event's claim on its status in the way the flag prescribes, then restores the defaults.
// Pointer and flag are cleared together, so the next use of the pooled object cannot give up the
// same status twice.
void LogicEvent::Collect() {
  if (mStatus != nullptr) {
    if (mStatusIsPlain) {
      delete mStatus;
    } else {
      mStatus->Release();
    }
  }
  mStatus = nullptr;
  mStatusIsPlain = false;
  mAbilityId = -1;
  mSlotType = AbilitySlotType::Invalid;
  mSlotTypeId = AbilitySlotId::Invalid;
  BaseEvent::Collect();
}

// Returns false as soon as the base part or the status fails. On a failed read the ids and ability
// id may already be overwritten, while the old status is still held.
bool LogicEvent::Serialize(Serializer::IBinarySerializer& dst) {
  if (!BaseEvent::Serialize(dst)) return false;
  dst.Add(mAbilityId);
  if (dst.isReader()) {
    Serializer::ModelRef<IStatusInfo> read;
    if (!dst.Add(read)) return false;
    // The old status is given up only after the new one was read in full, so a failure above
    // leaves a valid pointer for Collect.
    if (mStatus != nullptr) {
      if (mStatusIsPlain) {
        delete mStatus;
      } else {
        mStatus->Release();
      }
    }
    Shared::IReleasable* pooled = nullptr;
    mStatus = read.Detach(pooled);
    // No status gives false. A status with a pool behind it also gives false and is later
    // released; a status without one gives true and is later deleted.
    mStatusIsPlain = mStatus != nullptr && pooled == nullptr;
  } else {
    // The writer only lends the status: one reference more for the holder.
    Serializer::ModelRef<IStatusInfo> lent;
    if (mStatus != nullptr) {
      mStatus->AddRef();
      lent = Serializer::ModelRef<IStatusInfo>::FromPool(mStatus);
    }
    if (!dst.Add(lent)) return false;
  }
  // Add works on a variable in both directions, so the enum passes through a local. When writing,
  // the assignment back changes nothing for values that fit; when reading, only the low 8 bits
  // count, so 259 would become slot type 3.
  int32_t slotType = int32_t(mSlotType);
  dst.Add(slotType);
  mSlotType = AbilitySlotType(uint8_t(slotType));
  int8_t slotId = mSlotTypeId.SerializeTo();
  dst.Add(slotId);
  mSlotTypeId = AbilitySlotId(slotId);
  return true;
}

CreationEvent* CreationEvent::Construct(EntityId targetId, EntityId affectorId, int16_t generation) {
  CreationEvent* evt = ObjectPool<CreationEvent>::Allocate();
  evt->SetIds(targetId, affectorId);
  evt->Generation = generation;
  return evt;
}

// The three trailing flags are all bool, so swapped arguments compile silently. Their order here
// is damage, critical, shield, while Serialize writes damage, shield, critical.
ChangeHPEvent* ChangeHPEvent::Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                        AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status,
                                        int32_t changeHP, ChangeHPType changeType, ChangeHPMode changeMode,
                                        bool isDamage, bool isCritical, bool absorbByShield) {
  ChangeHPEvent* evt = ObjectPool<ChangeHPEvent>::Allocate();
  evt->SetLogic(targetId, affectorId, slotType, slotTypeId, abilityId, status);
  evt->mChangeHP = changeHP;
  evt->mChangeType = changeType;
  evt->mChangeMode = changeMode;
  evt->mIsDamage = isDamage;
  evt->mIsCritical = isCritical;
  evt->mIsAbsorbByShield = absorbByShield;
  return evt;
}

// Inside this class `this` is a ChangeHPEvent pointer, so the manager is called with the concrete
// type. That is why the same line stands in each logic event instead of once in LogicEvent, where
// the type would be lost.
void ChangeHPEvent::Rise(EventManager& eventManager) { eventManager.Rise(this); }

bool ChangeHPEvent::Serialize(Serializer::IBinarySerializer& dst) {
  if (!LogicEvent::Serialize(dst)) return false;
  dst.Add(mChangeHP);
  dst.Add(mIsDamage);
  dst.Add(mIsAbsorbByShield);
  dst.Add(mIsCritical);
  // Both enums travel as one byte each, so their values must stay within 0 to 255; 300 would
  // arrive as 44.
  uint8_t changeType = uint8_t(mChangeType);
  uint8_t changeMode = uint8_t(mChangeMode);
  dst.Add(changeType);
  dst.Add(changeMode);
  mChangeType = ChangeHPType(changeType);
  mChangeMode = ChangeHPMode(changeMode);
  return true;
}

void ChangeHPEvent::Collect() {
  mChangeHP = 0;
  mIsDamage = false;
  mIsAbsorbByShield = false;
  mIsCritical = false;
  mChangeType = ChangeHPType::None;
  mChangeMode = ChangeHPMode::None;
  LogicEvent::Collect();
}

// The cause is taken by value and moved in, so the event shares ownership with whoever else holds
// it.
KillingEvent* KillingEvent::Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                      AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status,
                                      bool isWorldOwnerInitiated, CausePtr cause) {
  KillingEvent* evt = ObjectPool<KillingEvent>::Allocate();
  evt->SetLogic(targetId, affectorId, slotType, slotTypeId, abilityId, status);
  evt->mIsWorldOwnerInitiated = isWorldOwnerInitiated;
  evt->mCause = std::move(cause);
  evt->mIsFake = false;
  return evt;
}

// Carries no ability: the slot is invalid, the ability id is -1 and the status is null. The owner
// flag is fixed to true here, but does not survive a trip to a peer.
KillingEvent* KillingEvent::ConstructFake(EntityId targetId, EntityId affectorId, CausePtr cause) {
  KillingEvent* evt = ObjectPool<KillingEvent>::Allocate();
  evt->SetLogic(targetId, affectorId, AbilitySlotType::Invalid, AbilitySlotId::Invalid, -1, nullptr);
  evt->mIsWorldOwnerInitiated = true;
  evt->mCause = std::move(cause);
  evt->mIsFake = true;
  return evt;
}

void KillingEvent::Rise(EventManager& eventManager) { eventManager.Rise(this); }

// The fake flag precedes the cause in both directions. The two branches differ because a reader
// gains a new cause while a writer must keep the one it has.
bool KillingEvent::Serialize(Serializer::IBinarySerializer& dst) {
  if (!LogicEvent::Serialize(dst)) return false;
  dst.Add(mIsFake);
  if (dst.isReader()) {
    std::unique_ptr<Common::ICause> read;
    if (!dst.Add(read)) return false;
    // The cause just read belongs to this event alone at first; copies of the pointer share it
    // from then on.
    mCause = CausePtr(std::move(read));
    mIsWorldOwnerInitiated = false;
    return true;
  }
  // A plain holder around the shared cause, given up unread.
  std::unique_ptr<Common::ICause> lent(const_cast<Common::ICause*>(mCause.get()));
  // The result is kept in a local because the holder must let go of the cause before returning, on
  // success and failure alike. Otherwise it would delete an object that the shared pointer still
  // owns.
  const bool ok = dst.Add(lent);
  (void)lent.release();
  return ok;
}

void KillingEvent::Collect() {
  mIsFake = false;
  // Drops only this event's share; the cause lives on while another holder has it.
  mCause.reset();
  mIsWorldOwnerInitiated = false;
  LogicEvent::Collect();
}

LethalDamageEvent* LethalDamageEvent::Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                                AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status) {
  LethalDamageEvent* evt = ObjectPool<LethalDamageEvent>::Allocate();
  evt->SetLogic(targetId, affectorId, slotType, slotTypeId, abilityId, status);
  return evt;
}

void LethalDamageEvent::Rise(EventManager& eventManager) { eventManager.Rise(this); }

// The caster fills both id fields, so code that reads the target gets the caster and not what the
// ability was aimed at.
CastAbilityEvent* CastAbilityEvent::Construct(EntityId affectorId, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                              int32_t abilityId) {
  CastAbilityEvent* evt = ObjectPool<CastAbilityEvent>::Allocate();
  evt->SetLogic(affectorId, affectorId, slotType, slotTypeId, abilityId, nullptr);
  return evt;
}

void CastAbilityEvent::Rise(EventManager& eventManager) { eventManager.Rise(this); }

ApplyStatusEvent* ApplyStatusEvent::Construct(EntityId targetId, EntityId affectorId, AbilitySlotType slotType,
                                              AbilitySlotId slotTypeId, int32_t abilityId, IStatusInfo* status) {
  ApplyStatusEvent* evt = ObjectPool<ApplyStatusEvent>::Allocate();
  evt->SetLogic(targetId, affectorId, slotType, slotTypeId, abilityId, status);
  return evt;
}

void ApplyStatusEvent::Rise(EventManager& eventManager) { eventManager.Rise(this); }

AbilitySlotActivateEvent* AbilitySlotActivateEvent::Construct(EntityId affectorId, AbilitySlotType slotType,
                                                              AbilitySlotId slotTypeId, int32_t abilityId) {
  AbilitySlotActivateEvent* evt = ObjectPool<AbilitySlotActivateEvent>::Allocate();
  evt->SetLogic(affectorId, affectorId, slotType, slotTypeId, abilityId, nullptr);
  return evt;
}

void AbilitySlotActivateEvent::Rise(EventManager& eventManager) { eventManager.Rise(this); }

LevelUpEvent* LevelUpEvent::Construct(EntityId affectorId, int32_t level) {
  LevelUpEvent* evt = ObjectPool<LevelUpEvent>::Allocate();
  evt->SetIds(affectorId, affectorId);
  evt->Level = level;
  return evt;
}

PingEvent* PingEvent::Construct(EntityId affectorId, Geom2d::Vector point) {
  PingEvent* evt = ObjectPool<PingEvent>::Allocate();
  evt->SetIds(affectorId, affectorId);
  evt->Point = point;
  return evt;
}

// Sets no entity ids: both stay invalid, and the voter is known by role only.
SurrenderVotingEvent* SurrenderVotingEvent::Construct(PlayerRole role, bool vote) {
  SurrenderVotingEvent* evt = ObjectPool<SurrenderVotingEvent>::Allocate();
  evt->Role = role;
  evt->Vote = vote;
  return evt;
}

PlayerConnectionEvent* PlayerConnectionEvent::Construct(PlayerRole role, bool connected) {
  PlayerConnectionEvent* evt = ObjectPool<PlayerConnectionEvent>::Allocate();
  evt->Role = role;
  evt->Connected = connected;
  return evt;
}

ActiveHeroChangeEvent* ActiveHeroChangeEvent::Construct(EntityId affectorId) {
  ActiveHeroChangeEvent* evt = ObjectPool<ActiveHeroChangeEvent>::Allocate();
  evt->SetIds(affectorId, affectorId);
  return evt;
}

WpReachedEvent* WpReachedEvent::Construct(EntityId targetId, int32_t wpIndex) {
  WpReachedEvent* evt = ObjectPool<WpReachedEvent>::Allocate();
  evt->SetIds(targetId, targetId);
  evt->WpIndex = wpIndex;
  return evt;
}

// The text is taken by value and moved, so a caller passing a temporary pays for no copy.
PveDialogEndedEvent* PveDialogEndedEvent::Construct(std::string dialogId) {
  PveDialogEndedEvent* evt = ObjectPool<PveDialogEndedEvent>::Allocate();
  evt->mText = std::move(dialogId);
  return evt;
}

PveHighlightEndedEvent* PveHighlightEndedEvent::Construct(std::string highlightId) {
  PveHighlightEndedEvent* evt = ObjectPool<PveHighlightEndedEvent>::Allocate();
  evt->mText = std::move(highlightId);
  return evt;
}

PveBattleHelpWindowHiddenEvent* PveBattleHelpWindowHiddenEvent::Construct(std::string windowId) {
  PveBattleHelpWindowHiddenEvent* evt = ObjectPool<PveBattleHelpWindowHiddenEvent>::Allocate();
  evt->mText = std::move(windowId);
  return evt;
}

PveWindowStateEvent* PveWindowStateEvent::Construct(int32_t windowID, bool isOpen, int32_t param) {
  PveWindowStateEvent* evt = ObjectPool<PveWindowStateEvent>::Allocate();
  evt->mWindowID = windowID;
  evt->mIsOpen = isOpen;
  evt->mParam = param;
  return evt;
}

}  // namespace Shared::Battle::Trusted::Events
