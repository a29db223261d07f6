#pragma once

// An ability set over fake slots of the test's own kind, found by type and
// id, with temporary replacements as the set records them: (type, from)
// reads as (type, to) until its end. Counts its slot look-ups.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/common/units/AbilitySetComponents.h"

namespace Testing::Battle {

// `Slot` is an IAbilitySlotInfo with public `Type`, `Id` and `Ability`,
// made from its type, id and what `Add` passes on.
template <class Slot>
class FakeSlotSet : public Shared::Battle::IAbilitySet {
 public:
  using AbilitySlotType = Shared::Battle::Common::AbilitySlotType;
  using AbilitySlotId = Shared::Battle::Common::AbilitySlotId;
  using IAbilitySlotInfo = Shared::Battle::Common::IAbilitySlotInfo;

  template <class... Args>
  Slot* Add(AbilitySlotType type, int8_t id, Args&&... args) {
    mSlots.push_back(std::make_unique<Slot>(type, AbilitySlotId(id), std::forward<Args>(args)...));
    return mSlots.back().get();
  }
  void Replace(AbilitySlotType type, int8_t from, int8_t to, Shared::Time till) {
    mSynonyms[{uint8_t(type), from}] = {to, till};
  }
  void ClearReplacements() { mSynonyms.clear(); }

  const SlotIds* GetSlotTypeIds(AbilitySlotType) const override { return nullptr; }
  IAbilitySlotInfo* GetSlotInfo(AbilitySlotType slotType, AbilitySlotId slotTypeId) const override {
    return GetSlotInfo(slotType, slotTypeId, true);
  }
  IAbilitySlotInfo* GetSlotInfo(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool useSynonyms) const override {
    ++Lookups;
    if (useSynonyms) {
      auto it = mSynonyms.find({uint8_t(slotType), slotTypeId.mId});
      if (it != mSynonyms.end()) slotTypeId = AbilitySlotId(it->second.first);
    }
    for (const auto& slot : mSlots) {
      if (slot->Type == slotType && slot->Id == slotTypeId) return slot.get();
    }
    return nullptr;
  }
  AbilitySlotId GetSynonimSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId,
                               Shared::Time& tillTime) const override {
    auto it = mSynonyms.find({uint8_t(slotType), slotTypeId.mId});
    if (it == mSynonyms.end()) {
      tillTime = Shared::Time();
      return slotTypeId;
    }
    tillTime = it->second.second;
    return AbilitySlotId(it->second.first);
  }
  IAbilitySlotInfo* FindAbilitySlot(int32_t abilityId) const override {
    for (const auto& slot : mSlots) {
      if (slot->Ability == abilityId) return slot.get();
    }
    return nullptr;
  }
  const Shared::Battle::Common::IAbilityCastAnchorsSet* CastAnchors() const override { return nullptr; }
  SetChangedEvent::Subscription SubscribeOnAbilitySetChanged(SetChangedEvent::Handler handler) override {
    return mChanged.Add(std::move(handler));
  }
  bool UnsubscribeOnAbilitySetChanged(SetChangedEvent::Subscription subscription) override {
    return mChanged.Remove(subscription);
  }

  mutable int32_t Lookups = 0;

 private:
  std::vector<std::unique_ptr<Slot>> mSlots;
  std::map<std::pair<uint8_t, int8_t>, std::pair<int8_t, Shared::Time>> mSynonyms;
  SetChangedEvent mChanged;
};

}  // namespace Testing::Battle
