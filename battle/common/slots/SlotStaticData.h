#pragma once

// The static description of one ability slot as the ability set uses it at
// run time (SlotStaticData, shared by reference count between the slot and
// the full state that carries it), one of its items (SlotItemStaticData)
// and a temporary replacement of one slot id by another (SlotSynonim), with
// the compact form a slot entry has inside the set's full state.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/events/AbilitySlotEvents.h"
#include "battle/common/slots/SlotState.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {



class SlotItemStaticData final : public Shared::Collectable {
 public:
  SlotItemStaticData() = default;

  // Negative: an empty item.
  int32_t AbilityId = -1;
  DeltaTime ActiveTimeout;
  std::string AbilityIcon;

  static SlotItemStaticData* Construct(int32_t abilityId, DeltaTime activeTimeout, std::string abilityIcon);
  static SlotItemStaticData* Construct(const AbilitySlotItemData& data);
  // Ability id and timeout; no icon.
  static SlotItemStaticData* Construct(const ComponentEvents::AbilitySlotItemConstructEvent& data);

  // The items part of a slot entry: 15 bits of ability id and a timeout
  // flag, then the timeout when flagged. Reading fills `data` from index 0,
  // building the entries it lacks.
  static void Serialize(Serializer::IBinarySerializer& serializer, const std::vector<SlotItemStaticData*>& data,
                        int32_t count);
  static void Deserialize(Serializer::IBinarySerializer& serializer, std::vector<SlotItemStaticData*>& data,
                          int32_t count);

 protected:
  void Collect() override;
};

class SlotStaticData final : public Shared::MultyRefCollectable {
 public:
  SlotStaticData() = default;

  // Serial id of the slot within its ability set.
  int16_t Id = 0;
  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  AbilitySlotId SlotTypeId = AbilitySlotId::Invalid;
  DeltaTime GlobalCooldown;
  // Owned; in combo order.
  std::vector<SlotItemStaticData*> SlotItems;
  bool RemoveOnDeath = false;
  bool RemoveOnCastLimit = false;
  uint16_t CastCountLimit = 0;
  uint8_t CastsInRound = 0;
  DeltaTime ClipReloadCooldown;
  DeltaTime StartBackgroundReloadOffset;
  bool IsAutoClipReload = false;
  bool IsAutoConsumeCast = false;
  bool ModifyClipCount = false;
  uint8_t RechargePoints = 0;
  uint8_t RechargePointsPerSec = 0;
  AbilitySlotId UpgradeSynonymId = AbilitySlotId::Invalid;

  bool IsRechargable() const { return RechargePoints != 0; }
  int32_t ItemsCount() const { return int32_t(SlotItems.size()); }

  // Stores every value; with itemsCount > 0 the items are that many empty
  // places (null) that the caller fills.
  void Init(int16_t id, AbilitySlotType slotType, AbilitySlotId slotTypeId, DeltaTime globalCooldown,
            int32_t itemsCount, bool removeOnDeath, uint16_t castCountLimit, uint8_t castsInRound,
            DeltaTime clipReloadCooldown, DeltaTime startBackgroundReloadOffset, bool isAutoClipReload,
            bool removeOnCastLimit, bool isAutoConsumeCast, uint8_t rechargePoints, uint8_t rechargePointsPerSec,
            bool modifyClipCount, AbilitySlotId upgradeSynonymId);
  // Room for the event's item count, filled later by item events.
  void Init(const ComponentEvents::AbilitySlotConstructEvent& data);

  // From the unit description; the override id when valid, else the data's.
  static SlotStaticData* Construct(int16_t id, const IAbilitySlotData& data, AbilitySlotId overridedSlotTypeId);
  static SlotStaticData* Construct(const ComponentEvents::AbilitySlotConstructEvent& data);
  // One item, no global cooldown, no upgrade id.
  static SlotStaticData* ConstructSimple(int16_t id, int32_t abilityId, AbilitySlotType slotType,
                                         AbilitySlotId slotTypeId, bool removeOnDeath, uint16_t castCountLimit,
                                         uint8_t castsInRound, DeltaTime clipReloadCooldown,
                                         DeltaTime startBackgroundReloadOffset, bool isAutoClipReload,
                                         bool removeOnCastLimit, bool isAutoConsumeCast, uint8_t rechargePoints,
                                         uint8_t rechargePointsPerSec, bool modifyClipCount);

  // The construct event announcing this slot (item count in 8 bits).
  ComponentEvents::AbilitySlotConstructEvent ToConstructEvent() const;

  // One entry of the full state. Slot ids and the item count travel in 6
  // bits, ability ids in 15; values beyond those widths are logged.
  void Serialize(Serializer::IBinarySerializer& serializer) const;
  // Runs Init with the read values, then reads the items.
  void Deserialize(Serializer::IBinarySerializer& serializer);
  static void Serialize(Serializer::IBinarySerializer& serializer, const std::vector<SlotStaticData*>& data,
                        int32_t count);
  // Appends `count` new entries (each holding one reference) to `out`.
  static void Deserialize(Serializer::IBinarySerializer& serializer, int32_t count, std::vector<SlotStaticData*>& out);

 protected:
  void Collect() override;

 private:
  void ReleaseItems();
};

class SlotSynonim {
 public:
  SlotSynonim() = default;
  SlotSynonim(AbilitySlotType slotType, AbilitySlotId slotTypeId, AbilitySlotId fromSlotTypeId, Time tillTime)
      : SlotType(slotType), SlotTypeId(slotTypeId), SynonimSlotTypeId(fromSlotTypeId), ReplaceTillTime(tillTime) {}

  AbilitySlotType SlotType = AbilitySlotType::Invalid;
  // The id that is replaced.
  AbilitySlotId SlotTypeId;
  // The id it is replaced by.
  AbilitySlotId SynonimSlotTypeId;
  // Zero once the replacement has ended.
  Time ReplaceTillTime;
  bool Notify = false;

  void ReplaceTo(AbilitySlotId fromSlotTypeId, Time tillTime) {
    SynonimSlotTypeId = fromSlotTypeId;
    ReplaceTillTime = tillTime;
  }
  bool HasSynonim(AbilitySlotType slotType, AbilitySlotId slotTypeId) const {
    return SlotType == slotType && SynonimSlotTypeId == slotTypeId;
  }
  // True when it had not ended yet.
  bool Reset() {
    if (ReplaceTillTime.IsZero()) return false;
    ReplaceTillTime = Time::Zero();
    return true;
  }
  SlotState GetSerializedData() const;
};

}  // namespace Shared::Battle::Common
