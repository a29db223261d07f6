/*
 * Keeps a unit's ability slots in one map per slot type and carries the public ones to a receiving
 * copy. Changes go to the slot itself, which reports whether anything happened; the component then
 * marks itself changed, and Tick sends the state of changed slots. A receiver rebuilds slots from
 * events in ApplyEvent, or takes a whole state in ReadWriteFull. The maps own the slots, while the
 * public list and the id lists only mirror them, so whoever changes a map must bring both up to
 * date. A second, small component holds the ids of a unit's selection.
 */
#include "battle/common/units/AbilitySetComponents.h"

#include <algorithm>
#include <string>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/entities/IWorld.h"
#include "core/Exceptions.h"
#include "core/diag/Diagnostics.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

using S = AbilitySlotChangeState;

namespace {
// Must be asked before TypeIndex: the result of TypeIndex goes straight into the slot arrays, and
// a type out of range would reach outside them.
bool IsValidType(AbilitySlotType slotType) {
  return slotType >= AbilitySlotType::Active && slotType <= AbilitySlotType::Special;
}
// Type value 1 maps to index 0, and TypeAt(0) gives 1 back. A type value of 0 would wrap round to
// the largest size_t.
size_t TypeIndex(AbilitySlotType slotType) { return size_t(slotType) - 1; }
AbilitySlotType TypeAt(size_t index) { return AbilitySlotType(index + 1); }
}  // namespace

// --- AbilitySetStateData ---------------------------------------------------------------

void AbilitySetStateData::Serialize(Serializer::IBinarySerializer& serializer) {
  if (serializer.isReader()) {
    // Drops what the object held, because the lists below are filled by appending.
    Dispose();
    uint8_t staticCount = 0;
    uint8_t stateCount = 0;
    serializer.Add(staticCount);
    serializer.Add(stateCount);
    SlotsStaticData.reserve(staticCount);
    StateData.reserve(stateCount);
    SlotStaticData::Deserialize(serializer, staticCount, SlotsStaticData);
    SlotState::Deserialize(serializer, stateCount, StateData);
    return;
  }
  // Checked before the first byte is written, so a refused state leaves nothing half written.
  // Without it the cast to one byte would turn 256 slots into a count of 0, and a reader would
  // take the slots that follow for something else.
  if (SlotsStaticData.size() > size_t(MAX_ENTRIES) || StateData.size() > size_t(MAX_ENTRIES)) {
    Log::e("An ability set state of {0} slots and {1} slot states does not fit its one-byte counts",
           int32_t(SlotsStaticData.size()), int32_t(StateData.size()));
    throw InvalidDataException("An ability set state of " + std::to_string(SlotsStaticData.size()) + " slots and " +
                               std::to_string(StateData.size()) + " slot states is more than 255 of a kind");
  }
  uint8_t staticCount = uint8_t(SlotsStaticData.size());
  uint8_t stateCount = uint8_t(StateData.size());
  serializer.Field("slot counts");
  serializer.Add(staticCount);
  serializer.Add(stateCount);
  serializer.Field("slots");
  SlotStaticData::Serialize(serializer, SlotsStaticData, staticCount);
  // Each slot state names its own fields.
  SlotState::Serialize(serializer, StateData, stateCount);
}

void AbilitySetStateData::Dispose() {
  // Gives back the reference held for each slot's static data; ReadWriteFull takes one per slot
  // when it writes.
  for (SlotStaticData*& data : SlotsStaticData) Shared::Collectable::Free(data);
  SlotsStaticData.clear();
  StateData.clear();
  RemovedSlots.clear();
}

// --- Life cycle ---------------------------------------------------------------------------------

AbilitySetComponent* AbilitySetComponent::Construct(IUnitData* owner, Battle::IActiveRunes* activeRunes,
                                                    const Battle::IWorld& world) {
  AbilitySetComponent* component = Shared::ObjectPool<AbilitySetComponent>::Allocate();
  component->Init(owner, activeRunes, world);
  return component;
}

void AbilitySetComponent::Init(IUnitData* owner, Battle::IActiveRunes* activeRunes, const Battle::IWorld& world) {
  SetOwner(owner);
  for (auto& map : mSlots) {
    // The maps are made on the first use of a pooled component and kept after that; DeInit just
    // empties them.
    if (map == nullptr) map = std::make_unique<SlotMap>();
  }
  for (auto& ids : mSlotIds) ids.clear();
  mWorld = &world;
  mActiveRunes = activeRunes;
  mSerializable = owner != nullptr && owner->ClassType().Matches(UnitClassType::Hero, false);
  const Descriptions* descriptions = world.Descriptions();
  if (owner != nullptr && descriptions != nullptr) {
    // An unknown description, like a missing owner, leaves the cast anchors unset.
    if (const UnitDescription* description = descriptions->FindUnitDescription(owner->DescriptionId())) {
      mCastAnchors = description->CastAnchors();
    }
  }
}

void AbilitySetComponent::DeInit() {
  mAttackSpeed = 0.0f;
  mCooldownReduction = 0.0f;
  mCooldownBlocked = false;
  mSerializable = false;
  mWorld = nullptr;
  mActiveRunes = nullptr;
  // This list points to slots the maps own, so it is emptied before the loop below frees them.
  mSerializableSlots.clear();
  mSynonims.clear();
  mHasSynonims = false;
  mFullStateSlots.clear();
  mFullStateSynonims.clear();
  // Handlers of the previous owner must not hear of changes in the next life of the pooled
  // component.
  OnAbilitySetChanged.Clear();
  OnAbilitySlotActivated.Clear();
  mCastAnchors = nullptr;
  for (auto& map : mSlots) {
    if (map == nullptr) continue;
    for (auto& entry : *map) Shared::Collectable::Free(entry.second);
    // Kept empty for the next life of the pooled component.
    map->Clear();
  }
  for (auto& ids : mSlotIds) ids.clear();
  // Serial ids start at 1, since 0 serves as the mark for no serial id when a slot is removed.
  NextSlotId = 1;
  // A slot whose item events had not all arrived is held here and in no map, so it is freed
  // separately.
  Shared::Collectable::Free(mTempSlot);
  mTempSlotItemIndex = 0;
  EventBasedChangeableComponent::DeInit();
}

// --- Look-ups -------------------------------------------------------------------------------------------

Time AbilitySetComponent::Now() const { return mWorld != nullptr ? mWorld->TickStart() : Time::Zero(); }

void AbilitySetComponent::AssertWrongType(AbilitySlotType slotType) const {
  const IUnitData* owner = GetOwner();
  DBG::Diagnostics::Assert(false, "Wrong ability slot type {0} from [id={1}, descId={2}]", int32_t(slotType),
                           owner != nullptr ? owner->Id().mId : -1,
                           owner != nullptr ? int32_t(owner->DescriptionId()) : -1);
}

// Gives null for a type out of range after asserting, so callers test the result before using the
// map.
AbilitySetComponent::SlotMap* AbilitySetComponent::CheckedMap(AbilitySlotType slotType) const {
  if (!IsValidType(slotType)) {
    AssertWrongType(slotType);
    return nullptr;
  }
  return mSlots[TypeIndex(slotType)].get();
}

const IAbilitySet::SlotIds* AbilitySetComponent::GetSlotTypeIds(AbilitySlotType slotType) const {
  if (!IsValidType(slotType)) {
    AssertWrongType(slotType);
    return nullptr;
  }
  return &mSlotIds[TypeIndex(slotType)];
}

// With useSynonyms a replacement still running redirects the look-up. If slot 2 is replaced by
// slot 5 until time 10, asking for 2 gives slot 5 at time 9 and slot 2 again at time 10, because
// the comparison is strict. The changing methods below pass false, so that they work on the slot
// that was named. Gives null for an unknown id.
AbilitySlot* AbilitySetComponent::GetAbilitySlot(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                 bool useSynonyms) const {
  SlotMap* map = CheckedMap(slotType);
  if (map == nullptr) return nullptr;
  if (useSynonyms && mHasSynonims) {
    const Time now = Now();
    for (const SlotSynonim& synonim : mSynonims) {
      if (synonim.SlotType == slotType && synonim.SlotTypeId == slotTypeId) {
        if (synonim.ReplaceTillTime > now) slotTypeId = synonim.SynonimSlotTypeId;
        // A replaced slot has one entry at most, since ReplaceSlotInternal and the full state
        // overwrite an existing one; the search can stop here even when the entry has run out.
        break;
      }
    }
  }
  AbilitySlot* slot = nullptr;
  map->TryGetValue(slotTypeId, slot);
  return slot;
}

// Does not look at the clock: an entry that has run out is still returned, and the caller compares
// tillTime itself. Without an entry the slot stands for itself and the time is zero.
AbilitySlotId AbilitySetComponent::GetSynonimSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                  Time& tillTime) const {
  for (const SlotSynonim& synonim : mSynonims) {
    if (synonim.SlotType == slotType && synonim.SlotTypeId == slotTypeId) {
      tillTime = synonim.ReplaceTillTime;
      return synonim.SynonimSlotTypeId;
    }
  }
  tillTime = Time::Zero();
  return slotTypeId;
}

IAbilitySlotInfo* AbilitySetComponent::FindAbilitySlot(int32_t abilityId) const {
  int32_t index = -1;
  for (const auto& map : mSlots) {
    if (map == nullptr) continue;
    for (const auto& entry : *map) {
      // The index is filled by the call and not needed here; the first slot holding the ability
      // wins, in the order of the slot types.
      if (entry.second->ContainsAbility(abilityId, index)) return entry.second;
    }
  }
  return nullptr;
}

int32_t AbilitySetComponent::SlotsCount() const {
  int32_t count = 0;
  for (const auto& map : mSlots) count += map != nullptr ? map->Count() : 0;
  return count;
}

// --- Adding and setting slots ----------------------------------------------------------------------

void AbilitySetComponent::SetSetChanged() {
  // For changes in which slots or replacements the set has. Changes to the state inside a slot
  // call SetChanged alone and do not raise this event.
  SetChanged();
  OnAbilitySetChanged.Invoke();
}

// On success the new slot takes over the caller's reference to the static data. On null, for a
// wrong type or an id already in use, the reference stays with the caller, who must release it.
AbilitySlot* AbilitySetComponent::AddSlotInternal(SlotStaticData* slot, bool fixSlotsIds) {
  SlotMap* map = CheckedMap(slot->SlotType);
  if (map == nullptr) return nullptr;
  if (map->ContainsKey(slot->SlotTypeId)) {
    Log::e("Duplicate slot id {0}, slot type {1}", int32_t(slot->SlotTypeId.mId), int32_t(slot->SlotType));
    return nullptr;
  }
  AbilitySlot* abilitySlot = AbilitySlot::Construct(slot, mActiveRunes);
  map->Add(slot->SlotTypeId, abilitySlot);
  // Callers that add several slots pass false and rebuild the id lists once at the end.
  if (fixSlotsIds) FixSlotsIds();
  if (abilitySlot->IsPublic()) mSerializableSlots.push_back(abilitySlot);
  return abilitySlot;
}

// Rebuilds the lists that GetSlotTypeIds hands out. The list objects stay the same, so a pointer
// obtained earlier remains usable but shows the new content; do not change the set while walking
// one.
void AbilitySetComponent::FixSlotsIds() {
  for (size_t i = 0; i < mSlots.size(); ++i) {
    SlotIds& ids = mSlotIds[i];
    ids.clear();
    if (mSlots[i] == nullptr) continue;
    for (const auto& entry : *mSlots[i]) ids.push_back(entry.first);
  }
}

// Factor applied to a slot's cooldown. An attack with attack speed 2 gets 1 / 2 = 0.5; another
// active slot with a reduction of 0.3 gets 0.7. A reduction of 1.2 would give -0.2 and is held at
// 0, so a cooldown cannot turn negative. Slots of other types keep 1.
float AbilitySetComponent::CooldownModificator(const AbilitySlot& slot) const {
  if (slot.SlotType() != AbilitySlotType::Active) return 1.0f;
  float factor;
  if (slot.IsAttack()) {
    // An attack speed that was never set (or is not positive) leaves the cooldown as it is.
    factor = mAttackSpeed > 0.0f ? 1.0f / mAttackSpeed : 1.0f;
  } else {
    factor = 1.0f - mCooldownReduction;
  }
  return factor > 0.0f ? factor : 0.0f;
}

// One more than the largest passive id in the map: with ids 0, 1 and 4 the next is 5, so gaps are
// not filled.
AbilitySlotId AbilitySetComponent::NextPassiveId() const {
  int32_t largest = AbilitySlotId::Invalid.mId;
  for (const auto& entry : *mSlots[TypeIndex(AbilitySlotType::Passive)]) largest = std::max(largest, int32_t(entry.first.mId));
  return AbilitySlotId(int8_t(uint8_t(uint32_t(largest + 1))));
}

// Builds the static data and puts it into an existing slot or a new one. It does not raise the
// set-changed event itself, which lets FillUnitData and AppendSlots add many slots and raise it
// once. Data without a filled item is refused before a serial id is drawn.
bool AbilitySetComponent::SetSlotAbility(const IAbilitySlotData& slotData, AbilitySlotId overridedSlotTypeId,
                                         bool tryReinit, bool fixSlotIds, bool overridePassiveId) {
  if (slotData.NotEmptySlotItemsCount() == 0) return false;
  if (slotData.GetSlotType() == AbilitySlotType::Passive && overridePassiveId) overridedSlotTypeId = NextPassiveId();
  SlotStaticData* data = SlotStaticData::Construct(GetNextUniqSlotId(), slotData, overridedSlotTypeId);
  const AbilitySlotType type = data->SlotType;
  const AbilitySlotId id = data->SlotTypeId;
  // With tryReinit a slot already at this id is re-initialised in place, so pointers to it stay
  // valid. Without it an id in use is refused by AddSlotInternal and the earlier slot stays.
  AbilitySlot* slot = tryReinit ? GetAbilitySlot(type, id, false) : nullptr;
  if (slot != nullptr) {
    slot->Init(data, mActiveRunes);
  } else {
    slot = AddSlotInternal(data, fixSlotIds);
    if (slot == nullptr) {
      // The data was not taken over by a slot, so the reference from Construct is given back.
      data->Release();
      return false;
    }
  }
  if (slotData.GetZeroChargesAtStart()) SetAvailableCastCount(type, id, 0, false, false);
  UpdateCooldownModificator(*slot);
  AddCreateSlotEvent(*slot);
  return true;
}

bool AbilitySetComponent::SetSlotAbility(const IAbilitySlotData& slotData, AbilitySlotId overridedSlotTypeId) {
  const bool set = SetSlotAbility(slotData, overridedSlotTypeId, true, true, false);
  if (set) SetSetChanged();
  return set;
}

void AbilitySetComponent::FillUnitData() {
  const IUnitData* owner = GetOwner();
  const Descriptions* descriptions = mWorld != nullptr ? mWorld->Descriptions() : nullptr;
  if (owner == nullptr || descriptions == nullptr) return;
  const UnitDescription* description = descriptions->FindUnitDescription(owner->DescriptionId());
  const AbilitySetData* abilities = description != nullptr ? description->Abilities() : nullptr;
  if (abilities == nullptr) return;
  for (const auto& slot : abilities->Slots) {
    // Ids must be unique within the description: a second slot with the same type and id is logged
    // and left out.
    if (slot != nullptr) SetSlotAbility(*slot, AbilitySlotId::Invalid, false, false, false);
  }
  FixSlotsIds();
  SetSetChanged();
}

void AbilitySetComponent::AppendSlots(const std::vector<std::pair<const IAbilitySlotData*, AbilitySlotId>>& slots,
                                      bool overridePassiveId) {
  for (const auto& [data, id] : slots) {
    // NextPassiveId reads the map and not the id lists, so passives added earlier in this loop are
    // counted although FixSlotsIds has not run yet.
    if (data != nullptr) SetSlotAbility(*data, id, false, false, overridePassiveId);
  }
  FixSlotsIds();
  SetSetChanged();
}

bool AbilitySetComponent::SetSlotAbility(int32_t abilityId, AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                         bool removeOnDeath, uint16_t castCountLimit, uint8_t castsInRound,
                                         DeltaTime clipReloadCooldown, DeltaTime startBackgroundReloadOffset,
                                         bool isAutoClipReload, bool removeOnCastLimit, bool isAutoConsumeCast,
                                         uint8_t rechargePoints, uint8_t rechargePointsPerSec, bool modifyClipCount) {
  // Refused before any static data is made, so that nothing needs to be released.
  if (!IsValidType(slotType) || abilityId < 0) return false;
  if (slotType == AbilitySlotType::Passive) {
    // A passive ability can be in the set once; adding it again changes nothing and returns false.
    for (const auto& entry : *mSlots[TypeIndex(slotType)]) {
      if (entry.second->AbilityId() == abilityId) return false;
    }
    // The id passed in is ignored for passives, which get a fresh one and therefore also a new
    // slot below.
    slotTypeId = NextPassiveId();
  }
  if (!slotTypeId.IsValid()) return false;
  SlotStaticData* data = SlotStaticData::ConstructSimple(
      GetNextUniqSlotId(), abilityId, slotType, slotTypeId, removeOnDeath, castCountLimit, castsInRound,
      clipReloadCooldown, startBackgroundReloadOffset, isAutoClipReload, removeOnCastLimit, isAutoConsumeCast,
      rechargePoints, rechargePointsPerSec, modifyClipCount);
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  if (slot != nullptr) {
    // Replacing the ability of an occupied slot keeps the slot object and its place in the map and
    // in the public list.
    slot->Init(data, mActiveRunes);
  } else {
    slot = AddSlotInternal(data, true);
    if (slot == nullptr) {
      data->Release();
      return false;
    }
  }
  UpdateCooldownModificator(*slot);
  SetSetChanged();
  AddCreateSlotEvent(*slot);
  return true;
}

// --- Events out ------------------------------------------------------------------------------------------

void AbilitySetComponent::AddCreateSlotEvent(const AbilitySlot& slot) {
  // A slot that is not public is not announced to the receiver.
  if (!CanSend() || !slot.IsPublic() || slot.SlotData() == nullptr) return;
  const SlotStaticData& data = *slot.SlotData();
  SendEvent(EventUnion::ConstructAbilitySlotConstruct(data.ToConstructEvent()));
  // One event per item place, in order. An empty place is sent too, with ability id -1, because
  // the receiver counts the item events and adds the slot once the last place has its own.
  for (const SlotItemStaticData* item : data.SlotItems) {
    ComponentEvents::AbilitySlotItemConstructEvent evt;
    evt.AbilityId = item != nullptr ? item->AbilityId : -1;
    evt.ActiveTimeout = item != nullptr ? item->ActiveTimeout : DeltaTime::Zero();
    SendEvent(EventUnion::ConstructAbilitySlotItemConstruct(evt));
  }
}

void AbilitySetComponent::AddSlotStateEvent(const AbilitySlot& slot) {
  if (!CanSend() || !slot.IsPublic()) return;
  ComponentEvents::AbilitySlotStateEvent evt;
  evt.LastCastLockTime = slot.LastCastLockTime();
  evt.CastReadiness = slot.CastReadiness();
  evt.ClipReloadComplete = slot.ClipReloadComplete();
  // Going through unsigned keeps the low 16 bits, so a count of -1 travels as 65535; the clip
  // count below is cut to 8 bits in the same way.
  evt.CastCount = uint16_t(uint32_t(slot.AvailableCastCount()));
  evt.SlotType = slot.SlotType();
  evt.SlotTypeId = slot.SlotTypeId();
  evt.ActiveItemId = slot.ActiveItemId();
  evt.CastClipCount = uint8_t(uint32_t(slot.AvailableCastInClipCount()));
  evt.SetSlotLevel(slot.SlotLevel());
  // The same byte as the slot's snapshot, so that both sides' states agree.
  evt.mRechargeProgressRaw = SlotState::RawProgress(slot.RechargeProgress());
  using E = ComponentEvents::AbilitySlotStateEvent;
  evt.SetFlag(E::HAS_LEVEL_UP_FLAG, slot.HasSlotUpgrade());
  evt.SetFlag(E::IS_BACKGROUND_RELOADING_FLAG, slot.IsBackgroundReloading());
  SendEvent(EventUnion::ConstructAbilitySlotState(evt));
}

// --- Tick and casts -------------------------------------------------------------------------------------------

void AbilitySetComponent::Tick() {
  // Read once, so that all slots advance to the same moment.
  const Time t = Now();
  bool publicChanged = false;
  for (size_t i = 0; i < mSlots.size(); ++i) {
    SlotMap* map = mSlots[i].get();
    if (map == nullptr) continue;
    for (auto it = map->begin(); it != map->end(); ++it) {
      AbilitySlot* slot = it->second;
      const AbilitySlotId key = it->first;
      bool activated = false;
      const AbilitySlotChangeState state = slot->Tick(t, mCooldownBlocked, activated);
      if (activated) {
        OnAbilitySlotActivated.Invoke(slot);
        // A handler may have removed the slot.
        AbilitySlot* still = nullptr;
        if (!map->TryGetValue(key, still) || still != slot) continue;
      }
      // A change in a slot that is not public does not mark the component.
      if (slot->IsPublic() && !IsNothing(state)) publicChanged = true;
      // Slot states are sent from this place alone. Changes a slot has gathered since its last
      // tick therefore leave together in one event, and clearing the flag keeps the same state
      // from being sent again next tick.
      if (slot->WasChanged()) {
        AddSlotStateEvent(*slot);
        slot->ClearChanged();
      }
    }
  }
  if (publicChanged) SetChanged();
}

void AbilitySetComponent::StartSlotCast(AbilitySlotType slotType, AbilitySlotId slotTypeId, Time time,
                                        DeltaTime cooldown) {
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  if (slot == nullptr) return;
  // The slot refused the cast or nothing about it changed, so neither the cast limit nor the
  // component needs attention.
  if (IsNothing(slot->StartCastCooldown(time, cooldown, mCooldownBlocked))) return;
  // Frees the slot when its limit is used up; the pointer must not be used after this call.
  if (slot->CanRemoveByCastCountLimit()) RemoveSlot(slotType, slotTypeId, false);
  SetChanged();
}

// Returns true when the slot was removed, and the caller's reference is dead from then on.
bool AbilitySetComponent::CheckNeedRemoveAndSetChanged(AbilitySlot& slot) {
  if (!slot.CanRemoveByCastCountLimit()) return false;
  RemoveSlot(slot.SlotType(), slot.SlotTypeId(), false);
  return true;
}

// --- Removal ---------------------------------------------------------------------------------------------------

void AbilitySetComponent::ForceClearSynonim(AbilitySlotType slotType, AbilitySlotId slotTypeId) {
  for (SlotSynonim& synonim : mSynonims) {
    // Entries are reset in place and not erased, so the list keeps its length and order.
    if (synonim.HasSynonim(slotType, slotTypeId)) synonim.Reset();
  }
}

// Takes a slot out of everything that refers to it and releases it, without sending an event. With
// lockChanges the caller must itself call FixSlotsIds and SetSetChanged when it is done.
// serializedId stays 0 for a slot that is missing or not public.
bool AbilitySetComponent::RemoveSlotInternal(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool lockChanges,
                                             int16_t& serializedId) {
  serializedId = 0;
  SlotMap* map = CheckedMap(slotType);
  AbilitySlot* slot = nullptr;
  if (map == nullptr || !map->TryGetValue(slotTypeId, slot)) return false;
  if (slot->IsPublic()) {
    serializedId = slot->SlotData() != nullptr ? slot->SlotData()->Id : int16_t(0);
    // The public list does not own its slots; an entry left behind would point to a released slot
    // the next time the state is written.
    auto it = std::find(mSerializableSlots.begin(), mSerializableSlots.end(), slot);
    if (it != mSerializableSlots.end()) mSerializableSlots.erase(it);
  }
  ForceClearSynonim(slotType, slotTypeId);
  map->Remove(slotTypeId);
  slot->Release();
  if (!lockChanges) {
    FixSlotsIds();
    SetSetChanged();
  }
  return true;
}

bool AbilitySetComponent::RemoveSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool lockChanges) {
  int16_t serializedId = 0;
  if (!RemoveSlotInternal(slotType, slotTypeId, lockChanges, serializedId)) return false;
  // Serial ids begin at 1, so the 0 of a slot that is not public stops the event here: the
  // receiver was not told of such a slot.
  if (CanSend() && serializedId >= 1) {
    ComponentEvents::AbilitySlotRemoveEvent evt;
    evt.Id = serializedId;
    SendEvent(EventUnion::ConstructAbilitySlotRemove(evt));
  }
  return true;
}

// Finds the slot by its serial id, the way a remove event names it. Unlike the overload above it
// sends no event, so applying a received removal does not produce another.
bool AbilitySetComponent::RemoveSlot(int16_t id, bool lockChanges) {
  for (size_t i = 0; i < mSlots.size(); ++i) {
    if (mSlots[i] == nullptr) continue;
    for (const auto& entry : *mSlots[i]) {
      const SlotStaticData* data = entry.second->SlotData();
      if (data != nullptr && data->Id == id) {
        int16_t serializedId = 0;
        // Returns at once, because the removal changes the map this loop is walking.
        return RemoveSlotInternal(TypeAt(i), entry.first, lockChanges, serializedId);
      }
    }
  }
  return false;
}

void AbilitySetComponent::ClearSlotsOnDeath() {
  // Collected first and removed afterwards, since RemoveSlot changes the maps being walked.
  std::vector<std::pair<AbilitySlotType, AbilitySlotId>> doomed;
  for (size_t i = 0; i < mSlots.size(); ++i) {
    if (mSlots[i] == nullptr) continue;
    for (const auto& entry : *mSlots[i]) {
      if (entry.second->IsRemoveOnDeath()) doomed.emplace_back(TypeAt(i), entry.first);
    }
  }
  if (doomed.empty()) return;
  // Locked, so that three removed slots still lead to one rebuild of the id lists and one
  // set-changed event; the remove events go out one by one.
  for (const auto& [type, id] : doomed) RemoveSlot(type, id, true);
  FixSlotsIds();
  SetSetChanged();
}

// --- Several slots ------------------------------------------------------------------------------------------------

bool AbilitySetComponent::ProcessSlots(AbilitySlotType slotType, const SlotIds* slotTypeIds,
                                       const SlotProcessor& slotProcessor) {
  if (slotTypeIds == nullptr || !slotProcessor) return false;
  bool changed = false;
  for (const AbilitySlotId id : *slotTypeIds) {
    AbilitySlot* slot = GetAbilitySlot(slotType, id, false);
    if (slot == nullptr) return false;
    // Slots that are not public are processed too, but do not count as a change.
    if (!IsNothing(slotProcessor(*slot)) && slot->IsPublic()) changed = true;
  }
  return changed;
}

void AbilitySetComponent::ReduceCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds, float reducement,
                                         bool isPercent, bool reduceReloadTimers) {
  const Time now = Now();
  // The slot does the arithmetic; one value of now is shared, so all listed slots are reduced from
  // the same moment.
  if (ProcessSlots(slotType, &slotTypeIds, [&](AbilitySlot& slot) {
        return slot.ReduceTimers(now, reducement, isPercent, reduceReloadTimers);
      })) {
    SetChanged();
  }
}

void AbilitySetComponent::ReduceCooldownToZero(AbilitySlotType slotType, const SlotIds& slotTypeIds, bool dropCombo,
                                               bool reduceReloadTimers) {
  const Time now = Now();
  if (ProcessSlots(slotType, &slotTypeIds, [&](AbilitySlot& slot) {
        return slot.ReduceTimersToZero(now, dropCombo, reduceReloadTimers);
      })) {
    SetChanged();
  }
}

void AbilitySetComponent::ResetAbilityToGlobalCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds) {
  const Time now = Now();
  if (ProcessSlots(slotType, &slotTypeIds, [&](AbilitySlot& slot) {
        return slot.ResetAbilityToGlobalCooldown(now, mCooldownBlocked, true);
      })) {
    SetChanged();
  }
}

void AbilitySetComponent::ResetAbilityToCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds,
                                                 DeltaTime cooldown) {
  const Time now = Now();
  if (ProcessSlots(slotType, &slotTypeIds, [&](AbilitySlot& slot) {
        return slot.ResetAbilityToCooldown(now, cooldown, mCooldownBlocked, true);
      })) {
    SetChanged();
  }
}

// --- Counts, clips, charges -----------------------------------------------------------------------------------------

bool AbilitySetComponent::GetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                                int32_t& castsTotal, int32_t& castsInClip) const {
  // A missing slot gives 0 for both counts and the result false, which sets it apart from a slot
  // that has simply run out of casts.
  const AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  castsTotal = slot != nullptr ? slot->AvailableCastCount() : 0;
  castsInClip = slot != nullptr ? slot->AvailableCastInClipCount() : 0;
  return slot != nullptr;
}

bool AbilitySetComponent::ConsumeCastsCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count) {
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  if (slot == nullptr || IsNothing(slot->ConsumeCastsCount(Now(), count, true))) return false;
  // May free the slot when its cast limit is reached. The result is still true, because the casts
  // were consumed.
  CheckNeedRemoveAndSetChanged(*slot);
  return true;
}

bool AbilitySetComponent::SetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count,
                                                bool isDelta, bool canIncreaseLimit) {
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  if (slot == nullptr || IsNothing(slot->SetAvailableCastCount(count, isDelta, canIncreaseLimit, true))) return false;
  CheckNeedRemoveAndSetChanged(*slot);
  return true;
}

bool AbilitySetComponent::StartReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool isBackground) {
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  // A missing slot and a reload that changes nothing both give false, and the component is then
  // left unmarked.
  if (slot == nullptr || IsNothing(slot->StartReloadSlotClip(Now(), isBackground, true))) return false;
  SetChanged();
  return true;
}

bool AbilitySetComponent::CancelReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                                               bool backgroundOnly) {
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  if (slot == nullptr || IsNothing(slot->CancelReloadSlotClip(backgroundOnly, true))) return false;
  SetChanged();
  return true;
}

bool AbilitySetComponent::ChangeSlotChargeProgress(AbilitySlotType slotType, AbilitySlotId slotTypeId, float delta) {
  AbilitySlot* slot = GetAbilitySlot(slotType, slotTypeId, false);
  if (slot == nullptr || IsNothing(slot->ChangeChargeProgress(delta, true))) return false;
  SetChanged();
  return true;
}

void AbilitySetComponent::SetCooldownReductionParams(float attackSpeed, float cooldownReduction) {
  // Both values are stored before the update, which reads them through CooldownModificator.
  mAttackSpeed = attackSpeed;
  mCooldownReduction = cooldownReduction;
  UpdateSlotsCooldownModificator();
}

void AbilitySetComponent::UpdateSlotsCooldownModificator() {
  // Other types have a fixed factor of 1, so new parameters cannot affect them.
  SlotMap* map = mSlots[TypeIndex(AbilitySlotType::Active)].get();
  if (map == nullptr) return;
  for (auto& entry : *map) UpdateCooldownModificator(*entry.second);
}

// --- Levels --------------------------------------------------------------------------------------------------------------

bool AbilitySetComponent::SetSlotLevel(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t level) {
  if (!slotTypeId.IsValid()) return false;
  SlotMap* map = CheckedMap(slotType);
  if (map == nullptr) return false;
  bool changed = false;
  for (auto& entry : *map) {
    AbilitySlot& slot = *entry.second;
    // More than one slot can match, so the whole map is walked. If slot 3 names slot 1 as its
    // upgrade synonym, a level set for slot 1 is also given to slot 3.
    if (slot.SlotTypeId() != slotTypeId && slot.UpgradeSynonymId() != slotTypeId) continue;
    // The active slot with id 0 does not go below level 0: a level of -1 becomes 0 there, while
    // any other slot receives -1. The test uses the slot's own id, not the one asked for.
    const bool firstActive = slotType == AbilitySlotType::Active && slot.SlotTypeId().mId == 0;
    const int32_t value = firstActive && level < 0 ? 0 : level;
    if (!IsNothing(slot.SetSlotLevel(value, true))) changed = true;
  }
  return changed;
}

bool AbilitySetComponent::SetHasSlotUpgrade(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool hasUpgrade) {
  if (!slotTypeId.IsValid()) return false;
  SlotMap* map = CheckedMap(slotType);
  if (map == nullptr) return false;
  bool changed = false;
  for (auto& entry : *map) {
    AbilitySlot& slot = *entry.second;
    // The same matching as for levels, so a slot and those that name it as upgrade synonym show
    // the flag together.
    if (slot.SlotTypeId() != slotTypeId && slot.UpgradeSynonymId() != slotTypeId) continue;
    if (!IsNothing(slot.SetUpgradeFlag(hasUpgrade, true))) changed = true;
  }
  return changed;
}

bool AbilitySetComponent::IsUpgradeSynonym(AbilitySlotType slotType, AbilitySlotId slotTypeId) const {
  SlotMap* map = CheckedMap(slotType);
  if (map == nullptr) return false;
  for (const auto& entry : *map) {
    if (entry.second->UpgradeSynonymId() == slotTypeId) return true;
  }
  return false;
}

// --- Replacements -----------------------------------------------------------------------------------------------------------

SlotSynonim& AbilitySetComponent::ReplaceSlotInternal(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId,
                                                      AbilitySlotId toSlotTypeId, Time tillTime) {
  SlotSynonim* found = nullptr;
  for (SlotSynonim& synonim : mSynonims) {
    // toSlotTypeId is the slot being replaced and fromSlotTypeId the one that takes its place:
    // from 5 to 2 makes a look-up of slot 2 give slot 5. An existing entry for the replaced slot
    // is overwritten, which keeps one entry per slot.
    if (synonim.SlotType == slotType && synonim.SlotTypeId == toSlotTypeId) {
      synonim.ReplaceTo(fromSlotTypeId, tillTime);
      found = &synonim;
      break;
    }
  }
  if (found == nullptr) {
    // Growing the list may move its entries, so the returned reference is good until the list
    // changes again.
    mSynonims.emplace_back(slotType, toSlotTypeId, fromSlotTypeId, tillTime);
    mHasSynonims = true;
    found = &mSynonims.back();
  }
  // Replacements received in events come through here as well; the test keeps a wrong type away
  // from the assert in GetAbilitySlot.
  if (IsValidType(slotType)) {
    if (AbilitySlot* slot = GetAbilitySlot(slotType, toSlotTypeId, false)) slot->NotifySynonim();
  }
  SetSetChanged();
  return *found;
}

bool AbilitySetComponent::ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId,
                                      AbilitySlotId toSlotTypeId, Time tillTime) {
  const SlotSynonim& synonim = ReplaceSlotInternal(slotType, fromSlotTypeId, toSlotTypeId, tillTime);
  if (CanSend()) {
    ComponentEvents::AbilitySlotSynonimEvent evt;
    evt.SlotType = synonim.SlotType;
    evt.SlotTypeId = synonim.SlotTypeId;
    evt.SynonimSlotTypeId = synonim.SynonimSlotTypeId;
    evt.ReplaceTillTime = synonim.ReplaceTillTime;
    SendEvent(EventUnion::ConstructAbilitySlotSynonim(evt));
  }
  return true;
}

void AbilitySetComponent::ResetSlotsReplacement() {
  bool changed = false;
  for (SlotSynonim& synonim : mSynonims) {
    // Entries for which Reset reports no change are passed over, and their slots are not notified.
    if (!synonim.Reset()) continue;
    changed = true;
    if (IsValidType(synonim.SlotType)) {
      if (AbilitySlot* slot = GetAbilitySlot(synonim.SlotType, synonim.SlotTypeId, false)) slot->NotifySynonim();
    }
  }
  if (changed) SetChanged();
}

// --- Received events and state ----------------------------------------------------------------------------------------------

bool AbilitySetComponent::TryAddSlot(SlotStaticData* slotData, bool fixSlotsIds) {
  if (slotData->ItemsCount() == 0) {
    Log::e("Slot {0} of type {1} without items refused", int32_t(slotData->SlotTypeId.mId), int32_t(slotData->SlotType));
    return false;
  }
  AbilitySlot* slot = GetAbilitySlot(slotData->SlotType, slotData->SlotTypeId, false);
  if (slot != nullptr) {
    // The same serial id means this slot is already here, for instance from a full state, so its
    // construct events change nothing.
    if (slot->SlotData() != nullptr && slot->SlotData()->Id == slotData->Id) return false;
    // The caller keeps its own reference and frees it later, so the slot needs one of its own
    // before Init takes the data over.
    slotData->AddRef();
    slot->Init(slotData, mActiveRunes);
    return true;
  }
  slotData->AddRef();
  if (AddSlotInternal(slotData, fixSlotsIds) == nullptr) {
    // Gives back the reference just taken; the caller's is untouched.
    slotData->Release();
    return false;
  }
  return true;
}

// True means that the event is of a kind this component handles, even when its content was
// ignored. A slot arrives in pieces: a construct event opens mTempSlot, and each item event fills
// the next place. With two items the index goes 0, 1, 2, and on reaching 2 the slot enters the
// set. Until then look-ups do not find it.
bool AbilitySetComponent::ApplyEvent(EventUnion& evt) {
  switch (evt.Type()) {
    case EventUnion::EventUnionType::AbilitySlotConstruct:
      // A new construct event discards a slot whose items did not all arrive.
      Shared::Collectable::Free(mTempSlot);
      mTempSlot = SlotStaticData::Construct(evt.AbilitySlotConstruct());
      mTempSlotItemIndex = 0;
      return true;
    case EventUnion::EventUnionType::AbilitySlotItemConstruct: {
      // An item event with no slot open, such as one that follows a finished slot, is dropped.
      if (mTempSlot == nullptr || mTempSlotItemIndex >= mTempSlot->ItemsCount()) return true;
      SlotItemStaticData*& place = mTempSlot->SlotItems[size_t(mTempSlotItemIndex)];
      Shared::Collectable::Free(place);
      place = SlotItemStaticData::Construct(evt.AbilitySlotItemConstruct());
      ++mTempSlotItemIndex;
      if (mTempSlotItemIndex == mTempSlot->ItemsCount()) {
        if (TryAddSlot(mTempSlot, true)) SetSetChanged();
        // The set holds its own reference if it took the slot, so this one is given back whether
        // the slot was accepted or refused.
        Shared::Collectable::Free(mTempSlot);
        mTempSlotItemIndex = 0;
      }
      return true;
    }
    case EventUnion::EventUnionType::AbilitySlotState: {
      const ComponentEvents::AbilitySlotStateEvent& state = evt.AbilitySlotState();
      if (!IsValidType(state.SlotType)) {
        AssertWrongType(state.SlotType);
        return true;
      }
      if (AbilitySlot* slot = GetAbilitySlot(state.SlotType, state.SlotTypeId, false)) {
        // The progress travels as a share of the slot's recharge points and is turned back into
        // points with the local slot's value, so the slot must have its static data before its
        // state is applied.
        slot->ForceSetFullSlotState(state.LastCastLockTime, state.CastReadiness, state.ActiveItemId, state.CastCount,
                                    state.CastClipCount, state.RechargeProgressPoints(float(slot->RechargePoints())),
                                    state.SlotLevel(), state.HasLevelUp(), state.ClipReloadComplete,
                                    state.IsBackgroundReloading(), true);
      }
      return true;
    }
    case EventUnion::EventUnionType::AbilitySlotRemove:
      RemoveSlot(evt.AbilitySlotRemove().Id, false);
      return true;
    case EventUnion::EventUnionType::AbilitySlotSynonim: {
      const ComponentEvents::AbilitySlotSynonimEvent& synonim = evt.AbilitySlotSynonim();
      // The event names the replaced slot first, while this call expects the replacing slot first;
      // swapping the two would reverse the replacement.
      ReplaceSlotInternal(synonim.SlotType, synonim.SynonimSlotTypeId, synonim.SlotTypeId, synonim.ReplaceTillTime);
      return true;
    }
    default:
      return false;
  }
}

std::vector<SlotState> AbilitySetComponent::SerializableStates() const {
  std::vector<SlotState> states;
  states.reserve(mSerializableSlots.size() + mSynonims.size());
  AppendSerializableStates(states);
  return states;
}

// Slot states come first, in the order of the public list, and replacements after them in the same
// list. IsSynonim tells them apart on reading: ApplyStates skips the replacements and
// TakeFullStateSynonims skips the slots.
void AbilitySetComponent::AppendSerializableStates(std::vector<SlotState>& states) const {
  for (const AbilitySlot* slot : mSerializableSlots) states.push_back(slot->GetSlotState());
  for (const SlotSynonim& synonim : mSynonims) states.push_back(synonim.GetSerializedData());
}

void AbilitySetComponent::ApplyStates(const std::vector<SlotState>& states) {
  for (const SlotState& state : states) {
    if (state.IsSynonim) continue;
    if (!IsValidType(state.slotType)) {
      AssertWrongType(state.slotType);
      continue;
    }
    AbilitySlot* slot = GetAbilitySlot(state.slotType, state.Id1, false);
    // A state whose slot is not in the set, perhaps because its entry was refused, has nothing to
    // apply to.
    if (slot == nullptr) continue;
    slot->ForceSetFullSlotState(state.lastCastTime, state.time, state.Id2, state.CastCount, state.CastClipCount,
                                state.RechargeProgressPoints(float(slot->RechargePoints())), state.SlotLevel,
                                state.HasLevelUp, state.ClipReloadComplete, state.IsBackgroundReloading, true);
  }
}

// Decides on one received entry before a reference is taken or the set is touched. A refused entry
// is logged and left out, and the rest of the state still applies.
bool AbilitySetComponent::AcceptsFullStateEntry(const SlotStaticData& entry) const {
  if (!IsValidType(entry.SlotType)) {
    AssertWrongType(entry.SlotType);
    return false;
  }
  if (entry.SlotType != AbilitySlotType::Active && entry.SlotType != AbilitySlotType::SummonersPower) {
    Log::e("Slot {0} of type {1} in a full state is not public, refused", int32_t(entry.SlotTypeId.mId),
           int32_t(entry.SlotType));
    return false;
  }
  if (entry.ItemsCount() == 0) {
    Log::e("Slot {0} of type {1} without items refused", int32_t(entry.SlotTypeId.mId), int32_t(entry.SlotType));
    return false;
  }
  // Compared with the entries already accepted from this state, not with the slots of the set:
  // meeting a slot the set already has is the normal case.
  for (const AbilitySlot* placed : mFullStateSlots) {
    if (placed->SlotType() == entry.SlotType && placed->SlotTypeId() == entry.SlotTypeId) {
      Log::e("Duplicate slot id {0}, slot type {1}", int32_t(entry.SlotTypeId.mId), int32_t(entry.SlotType));
      return false;
    }
  }
  return true;
}

bool AbilitySetComponent::TakeFullStateSlots(AbilitySetStateData& data) {
  // The public slots become exactly the received ones, in their order: a
  // slot kept by its serial id, one re-initialised at its place, or a new
  // one. Applying a state written by a set therefore gives that set's
  // state whatever was here before, which is what putting an entity back
  // after a refused update relies on.
  bool changed = false;
  mFullStateSlots.clear();
  for (SlotStaticData* entry : data.SlotsStaticData) {
    if (!AcceptsFullStateEntry(*entry)) continue;
    SlotMap& map = *mSlots[TypeIndex(entry->SlotType)];
    AbilitySlot* slot = nullptr;
    if (map.TryGetValue(entry->SlotTypeId, slot)) {
      // The same serial id keeps the slot untouched. If the set has serial id 4 at this place and
      // 9 arrives, the slot object stays but starts over with the new data.
      if (slot->SlotData() == nullptr || slot->SlotData()->Id != entry->Id) {
        entry->AddRef();
        slot->Init(entry, mActiveRunes);
        changed = true;
      }
    } else {
      entry->AddRef();
      slot = AbilitySlot::Construct(entry, mActiveRunes);
      map.Add(entry->SlotTypeId, slot);
      changed = true;
    }
    mFullStateSlots.push_back(slot);
  }
  // Every other public slot goes, wherever it stood.
  for (size_t i = 0; i < mSerializableSlots.size();) {
    AbilitySlot* slot = mSerializableSlots[i];
    if (std::find(mFullStateSlots.begin(), mFullStateSlots.end(), slot) != mFullStateSlots.end()) {
      // The index moves on just for slots that stay. A removal erases the current entry, so the
      // next one slides into its place: when the second of three goes, the third is found at index
      // 1.
      ++i;
      continue;
    }
    int16_t serializedId = 0;
    // Locked, because ReadWriteFull rebuilds the id lists and raises one event for the whole
    // state.
    RemoveSlotInternal(slot->SlotType(), slot->SlotTypeId(), true, serializedId);
    data.RemovedSlots.push_back(serializedId);
    changed = true;
  }
  // Compares order as well as content. Slots constructed above were not added to the public list,
  // so this assignment is what puts them there.
  if (mSerializableSlots != mFullStateSlots) {
    mSerializableSlots = mFullStateSlots;
    changed = true;
  }
  // The maps of the public types enumerate in the received order too.
  for (const AbilitySlotType type : {AbilitySlotType::Active, AbilitySlotType::SummonersPower}) {
    SlotMap& map = *mSlots[TypeIndex(type)];
    bool inOrder = true;
    auto it = map.begin();
    for (const AbilitySlot* slot : mFullStateSlots) {
      if (slot->SlotType() != type) continue;
      // Walks the map and the received slots side by side. If the map gives slots 0, 2 and the
      // state lists 2, 0, the first pair already differs and the map is rebuilt.
      if (it == map.end() || it->second != slot) {
        inOrder = false;
        break;
      }
      ++it;
    }
    if (inOrder && it == map.end()) continue;
    // Clearing the map does not release the slots, whose pointers are still held in
    // mFullStateSlots and are put back from there.
    map.Clear();
    for (AbilitySlot* slot : mFullStateSlots) {
      if (slot->SlotType() == type) map.Add(slot->SlotTypeId(), slot);
    }
    changed = true;
  }
  mFullStateSlots.clear();
  return changed;
}

bool AbilitySetComponent::TakeFullStateSynonims(const AbilitySetStateData& data) {
  // The received replacements replace the set's, in their order; a later
  // entry for the same replaced slot overrides an earlier one.
  mFullStateSynonims.clear();
  for (const SlotState& state : data.StateData) {
    if (!state.IsSynonim) continue;
    SlotSynonim* found = nullptr;
    for (SlotSynonim& synonim : mFullStateSynonims) {
      if (synonim.SlotType == state.slotType && synonim.SlotTypeId == state.Id1) {
        found = &synonim;
        break;
      }
    }
    if (found != nullptr) {
      // If slot 2 is given first as replaced by 5 and later by 6, one entry remains, at the first
      // position and with 6.
      found->ReplaceTo(state.Id2, state.time);
    } else {
      mFullStateSynonims.emplace_back(state.slotType, state.Id1, state.Id2, state.time);
    }
  }
  const auto same = [](const SlotSynonim& a, const SlotSynonim& b) {
    return a.SlotType == b.SlotType && a.SlotTypeId == b.SlotTypeId && a.SynonimSlotTypeId == b.SynonimSlotTypeId &&
           a.ReplaceTillTime == b.ReplaceTillTime;
  };
  // Order counts here too. An identical list ends the work without notifying a slot or reporting a
  // change.
  if (std::equal(mSynonims.begin(), mSynonims.end(), mFullStateSynonims.begin(), mFullStateSynonims.end(), same)) {
    mFullStateSynonims.clear();
    return false;
  }
  // Slots whose replacement appeared, changed or went away are told.
  const auto notify = [this](const SlotSynonim& synonim) {
    if (!IsValidType(synonim.SlotType)) return;
    if (AbilitySlot* slot = GetAbilitySlot(synonim.SlotType, synonim.SlotTypeId, false)) slot->NotifySynonim();
  };
  const auto findIn = [](const std::vector<SlotSynonim>& list, const SlotSynonim& key) -> const SlotSynonim* {
    for (const SlotSynonim& synonim : list) {
      if (synonim.SlotType == key.SlotType && synonim.SlotTypeId == key.SlotTypeId) return &synonim;
    }
    return nullptr;
  };
  // Two passes are needed while both lists still exist: this one finds replacements that are new
  // or different, the next one those that are gone. After the swap the old entries could no longer
  // be compared.
  for (const SlotSynonim& synonim : mFullStateSynonims) {
    const SlotSynonim* old = findIn(mSynonims, synonim);
    if (old == nullptr || !same(*old, synonim)) notify(synonim);
  }
  for (const SlotSynonim& synonim : mSynonims) {
    if (findIn(mFullStateSynonims, synonim) == nullptr) notify(synonim);
  }
  // Swapping instead of copying leaves both vectors their storage for the next full state.
  mSynonims.swap(mFullStateSynonims);
  mFullStateSynonims.clear();
  mHasSynonims = !mSynonims.empty();
  return true;
}

void AbilitySetComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  if (!serializer.isReader()) {
    // Written every tick a replay records: the member's storage is reused.
    AbilitySetStateData& data = mWriteState;
    data.Dispose();
    if (!mSerializableSlots.empty() || !mSynonims.empty()) {
      for (AbilitySlot* slot : mSerializableSlots) {
        // The static data is handed out as const, but counting a reference changes it; nothing
        // else in it is altered here.
        SlotStaticData* staticData = const_cast<SlotStaticData*>(slot->SlotData());
        staticData->AddRef();
        data.SlotsStaticData.push_back(staticData);
      }
      AppendSerializableStates(data.StateData);
    }
    try {
      data.Serialize(serializer);
    } catch (...) {
      // The object is a member and outlives a failed write, so the references taken above must be
      // given back before the exception goes on.
      data.Dispose();
      throw;
    }
    data.Dispose();
    return;
  }
  AbilitySetStateData data;
  // All of it is read before anything changes: a short or bad state raises
  // and leaves the set as it was.
  data.Serialize(serializer);
  // The order matters: replacements notify slots and states are applied to slots, so the received
  // slots must be in the maps first.
  const bool slotsChanged = TakeFullStateSlots(data);
  // Done before SetSetChanged, so that its handlers already see the new id lists.
  if (slotsChanged) FixSlotsIds();
  const bool synonimsChanged = TakeFullStateSynonims(data);
  if (slotsChanged || synonimsChanged) SetSetChanged();
  ApplyStates(data.StateData);
}

// ---------------------------------------------------------------------------

UnitSelectedActiveSlotComponent* UnitSelectedActiveSlotComponent::Construct(IUnitData* owner) {
  UnitSelectedActiveSlotComponent* component = Shared::ObjectPool<UnitSelectedActiveSlotComponent>::Allocate();
  component->Init(owner);
  return component;
}

void UnitSelectedActiveSlotComponent::Init(IUnitData* owner) {
  SetOwner(owner);
  // A fresh component starts with slot 0 selected and slot 1 stored.
  mData.SlotTypeId = AbilitySlotId(0);
  mData.StoredSlotTypeId = AbilitySlotId(1);
  mData.SelectedWeaponId = 0;
}

void UnitSelectedActiveSlotComponent::SetSlotTypeId(AbilitySlotId id) {
  // The setters store the value and leave sending to CollectEvents. They do not compare with the
  // old value, so setting the same id again also schedules.
  mData.SlotTypeId = id;
  ScheduleCollectEvents();
}

void UnitSelectedActiveSlotComponent::SetStoredSlotTypeId(AbilitySlotId id) {
  mData.StoredSlotTypeId = id;
  ScheduleCollectEvents();
}

void UnitSelectedActiveSlotComponent::SetSelectedWeaponId(int32_t id) {
  mData.SelectedWeaponId = id;
  ScheduleCollectEvents();
}

void UnitSelectedActiveSlotComponent::CollectEvents() {
  EventBasedChangeableComponent::CollectEvents();
  // Carries all three ids whichever one changed, so the receiver can replace its copy whole.
  SendEvent(EventUnion::ConstructUnitSelectedActiveSlot(mData));
}

void UnitSelectedActiveSlotComponent::ReadWriteFull(Serializer::IBinarySerializer& serializer) {
  // Reading goes into a copy, so an exception halfway leaves the current ids as they were; writing
  // uses the same path and does not store the copy back.
  ComponentEvents::UnitSelectedActiveSlotEvent data = mData;
  serializer.Field("SelectedActiveSlot");
  data.Serialize(serializer);
  if (serializer.isReader()) mData = data;
}

bool UnitSelectedActiveSlotComponent::ApplyEvent(EventUnion& evt) {
  if (evt.Type() != EventUnion::EventUnionType::UnitSelectedActiveSlot) return false;
  // Stored without scheduling, so a received selection is not sent out again from here.
  mData = evt.UnitSelectedActiveSlot();
  return true;
}

void UnitSelectedActiveSlotComponent::DeInit() {
  mData = ComponentEvents::UnitSelectedActiveSlotEvent{};
  EventBasedChangeableComponent::DeInit();
}

}  // namespace Shared::Battle::Common
