#pragma once

// A unit's ability set (unit component 11): its ability slots grouped by
// slot type, and everything done to them as a set: building them from the
// unit description, adding, replacing and removing slots, cooldowns, casts,
// clips and charges, temporary slot replacements, and the tick of all
// slots. On the trusted side it runs as master and turns its changes into
// the slot events (tags 12 to 16); on clients it is rebuilt from those
// events and from its full state. Only heroes replicate it, and only their
// public slots. And the selected active slot and weapon (unit component 14).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/entities/Components.h"
#include "battle/common/events/ComponentEvents.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/slots/SlotState.h"
#include "battle/common/slots/SlotStaticData.h"
#include "battle/common/units/IUnit.h"
#include "core/LocalEvent.h"
#include "core/collections/HashDictionary.h"
#include "core/pools/ObjectPool.h"

namespace Shared::Battle {

class IActiveRunes;

class IAbilitySet {
 public:
  using SetChangedEvent = LocalEvent<>;
  using SlotIds = std::vector<Common::AbilitySlotId>;

  virtual ~IAbilitySet() = default;
  // The slot type ids of that type as of the last key refresh; none for a
  // refused type.
  virtual const SlotIds* GetSlotTypeIds(Common::AbilitySlotType slotType) const = 0;
  // Following replacements.
  virtual Common::IAbilitySlotInfo* GetSlotInfo(Common::AbilitySlotType slotType,
                                                Common::AbilitySlotId slotTypeId) const = 0;
  virtual Common::IAbilitySlotInfo* GetSlotInfo(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                                bool useSynonyms) const = 0;
  // The replacement id recorded for the slot and its end time, passed or not;
  // the id itself and zero without one.
  virtual Common::AbilitySlotId GetSynonimSlot(Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                               Time& tillTime) const = 0;
  virtual Common::IAbilitySlotInfo* FindAbilitySlot(int32_t abilityId) const = 0;
  virtual const Common::IAbilityCastAnchorsSet* CastAnchors() const = 0;
  virtual SetChangedEvent::Subscription SubscribeOnAbilitySetChanged(SetChangedEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnAbilitySetChanged(SetChangedEvent::Subscription subscription) = 0;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

// The two calls that peer battles record and replay: they depend only on
// their arguments and the set's state.
class IAbilitySetComponentP2p {
 public:
  virtual ~IAbilitySetComponentP2p() = default;
  virtual bool ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId, AbilitySlotId toSlotTypeId,
                           Time tillTime) = 0;
  virtual void ResetSlotsReplacement() = 0;
};

class IAbilitySetComponent : public virtual Battle::IAbilitySet {};

// The set's full state. Holds one reference to every static data entry;
// Dispose (also run by the destructor) gives them back.
class AbilitySetStateData {
 public:
  static constexpr int32_t MAX_ENTRIES = 255;

  AbilitySetStateData() = default;
  AbilitySetStateData(const AbilitySetStateData&) = delete;
  AbilitySetStateData& operator=(const AbilitySetStateData&) = delete;
  ~AbilitySetStateData() { Dispose(); }

  std::vector<SlotStaticData*> SlotsStaticData;
  std::vector<SlotState> StateData;
  std::vector<int16_t> RemovedSlots;

  // Counts, static data, states. Writing more than 255 entries of a kind
  // logs an error and raises Shared::InvalidDataException before anything
  // is written: one-byte counts cannot carry them.
  void Serialize(Serializer::IBinarySerializer& serializer);
  void Dispose();
};

class AbilitySetComponent final : public EventBasedChangeableComponent<IAbilitySetComponent, IUnitData>,
                                  public IAbilitySetComponentP2p {
 public:
  using SlotMap = Shared::HashDictionary<AbilitySlotId, AbilitySlot*>;
  using SlotActivatedEvent = LocalEvent<IAbilitySlotInfo*>;
  using SlotProcessor = std::function<AbilitySlotChangeState(AbilitySlot&)>;
  static constexpr int32_t SLOT_TYPES = 5;

  AbilitySetComponent() = default;
  static AbilitySetComponent* Construct(IUnitData* owner, Battle::IActiveRunes* activeRunes, const Battle::IWorld& world);
  void Init(IUnitData* owner, Battle::IActiveRunes* activeRunes, const Battle::IWorld& world);
  void DeInit() override;

  // --- IAbilitySet ---
  const SlotIds* GetSlotTypeIds(AbilitySlotType slotType) const override;
  IAbilitySlotInfo* GetSlotInfo(AbilitySlotType slotType, AbilitySlotId slotTypeId) const override {
    return GetAbilitySlot(slotType, slotTypeId, true);
  }
  IAbilitySlotInfo* GetSlotInfo(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool useSynonyms) const override {
    return GetAbilitySlot(slotType, slotTypeId, useSynonyms);
  }
  AbilitySlotId GetSynonimSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId, Time& tillTime) const override;
  IAbilitySlotInfo* FindAbilitySlot(int32_t abilityId) const override;
  const IAbilityCastAnchorsSet* CastAnchors() const override { return mCastAnchors; }
  SetChangedEvent::Subscription SubscribeOnAbilitySetChanged(SetChangedEvent::Handler handler) override {
    return OnAbilitySetChanged.Add(std::move(handler));
  }
  bool UnsubscribeOnAbilitySetChanged(SetChangedEvent::Subscription subscription) override {
    return OnAbilitySetChanged.Remove(subscription);
  }

  // --- IAbilitySetComponentP2p ---
  bool ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId, AbilitySlotId toSlotTypeId,
                   Time tillTime) override;
  void ResetSlotsReplacement() override;

  // Only heroes replicate their ability set.
  bool LockSerialization() const override { return !mSerializable; }
  bool Serializable() const { return mSerializable; }
  Battle::IActiveRunes* ActiveRunes() const { return mActiveRunes; }
  bool CooldownBlocked() const { return mCooldownBlocked; }
  void SetCooldownBlocked(bool bFlag) { mCooldownBlocked = bFlag; }
  int16_t GetNextUniqSlotId() { return NextSlotId++; }
  SlotActivatedEvent::Subscription SubscribeOnAbilitySlotActivated(SlotActivatedEvent::Handler handler) {
    return OnAbilitySlotActivated.Add(std::move(handler));
  }
  bool UnsubscribeOnAbilitySlotActivated(SlotActivatedEvent::Subscription subscription) {
    return OnAbilitySlotActivated.Remove(subscription);
  }

  // The slot itself, without following replacements unless asked.
  AbilitySlot* GetAbilitySlot(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool useSynonyms) const;

  void FillUnitData();
  void AppendSlots(const std::vector<std::pair<const IAbilitySlotData*, AbilitySlotId>>& slots, bool overridePassiveId);
  bool SetSlotAbility(const IAbilitySlotData& slotData, AbilitySlotId overridedSlotTypeId);
  // False when the slot could not be set.
  bool SetSlotAbility(int32_t abilityId, AbilitySlotType slotType, AbilitySlotId slotTypeId, bool removeOnDeath,
                      uint16_t castCountLimit, uint8_t castsInRound, DeltaTime clipReloadCooldown,
                      DeltaTime startBackgroundReloadOffset, bool isAutoClipReload, bool removeOnCastLimit,
                      bool isAutoConsumeCast, uint8_t rechargePoints, uint8_t rechargePointsPerSec,
                      bool modifyClipCount);
  void Tick();
  void StartSlotCast(AbilitySlotType slotType, AbilitySlotId slotTypeId, Time time, DeltaTime cooldown);
  bool RemoveSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool lockChanges);
  // By serial id, for received state; sends nothing.
  bool RemoveSlot(int16_t id, bool lockChanges);
  void ReduceCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds, float reducement, bool isPercent,
                      bool reduceReloadTimers);
  void ReduceCooldownToZero(AbilitySlotType slotType, const SlotIds& slotTypeIds, bool dropCombo,
                            bool reduceReloadTimers);
  void ResetAbilityToGlobalCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds);
  void ResetAbilityToCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds, DeltaTime cooldown);
  bool GetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t& castsTotal,
                             int32_t& castsInClip) const;
  bool ConsumeCastsCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count);
  bool SetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count, bool isDelta,
                             bool canIncreaseLimit);
  bool StartReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool isBackground);
  bool CancelReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool backgroundOnly);
  bool ChangeSlotChargeProgress(AbilitySlotType slotType, AbilitySlotId slotTypeId, float delta);
  void SetCooldownReductionParams(float attackSpeed, float cooldownReduction);
  void UpdateSlotsCooldownModificator();
  // The first active slot is never locked.
  bool SetSlotLevel(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t level);
  bool SetHasSlotUpgrade(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool hasUpgrade);
  bool IsUpgradeSynonym(AbilitySlotType slotType, AbilitySlotId slotTypeId) const;
  void ClearSlotsOnDeath();
  // False without ids or processor, or at the first missing slot; else
  // whether a public slot changed.
  bool ProcessSlots(AbilitySlotType slotType, const SlotIds* slotTypeIds, const SlotProcessor& slotProcessor);
  // 1 for other than active slots; 1 / attack speed for attacks (1 while the
  // speed is not positive), 1 - reduction for the others; never below 0.
  float CooldownModificator(const AbilitySlot& slot) const;

  // Every public slot and every replacement.
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;

  // The public slots' snapshots in list order, then the replacements'.
  std::vector<SlotState> SerializableStates() const;
  // The same, appended to `states`.
  void AppendSerializableStates(std::vector<SlotState>& states) const;
  int32_t SlotsCount() const;

  SetChangedEvent OnAbilitySetChanged;
  SlotActivatedEvent OnAbilitySlotActivated;

 private:
  SlotMap* CheckedMap(AbilitySlotType slotType) const;
  void AssertWrongType(AbilitySlotType slotType) const;
  AbilitySlot* AddSlotInternal(SlotStaticData* slot, bool fixSlotsIds);
  void FixSlotsIds();
  bool SetSlotAbility(const IAbilitySlotData& slotData, AbilitySlotId overridedSlotTypeId, bool tryReinit,
                      bool fixSlotIds, bool overridePassiveId);
  AbilitySlotId NextPassiveId() const;
  void UpdateCooldownModificator(AbilitySlot& slot) { slot.SetCooldownModificator(CooldownModificator(slot)); }
  void AddCreateSlotEvent(const AbilitySlot& slot);
  void AddSlotStateEvent(const AbilitySlot& slot);
  bool CanSend() const { return IsMaster() && mSerializable; }
  bool RemoveSlotInternal(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool lockChanges, int16_t& serializedId);
  void ForceClearSynonim(AbilitySlotType slotType, AbilitySlotId slotTypeId);
  bool CheckNeedRemoveAndSetChanged(AbilitySlot& slot);
  SlotSynonim& ReplaceSlotInternal(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId, AbilitySlotId toSlotTypeId,
                                   Time tillTime);
  bool TryAddSlot(SlotStaticData* slotData, bool fixSlotsIds);
  void SetSetChanged();
  void ApplyStates(const std::vector<SlotState>& states);
  bool AcceptsFullStateEntry(const SlotStaticData& entry) const;
  // True when the public slots or their order changed.
  bool TakeFullStateSlots(AbilitySetStateData& data);
  // True when the replacements changed.
  bool TakeFullStateSynonims(const AbilitySetStateData& data);
  Time Now() const;

  const Battle::IWorld* mWorld = nullptr;
  Battle::IActiveRunes* mActiveRunes = nullptr;
  bool mSerializable = false;
  float mAttackSpeed = 0.0f;
  float mCooldownReduction = 0.0f;
  std::vector<AbilitySlot*> mSerializableSlots;
  std::vector<SlotSynonim> mSynonims;
  bool mHasSynonims = false;
  std::array<std::unique_ptr<SlotMap>, SLOT_TYPES> mSlots;
  std::array<SlotIds, SLOT_TYPES> mSlotIds;
  int16_t NextSlotId = 1;
  bool mCooldownBlocked = false;
  const IAbilityCastAnchorsSet* mCastAnchors = nullptr;
  SlotStaticData* mTempSlot = nullptr;
  int32_t mTempSlotItemIndex = 0;
  // Scratch of a full-state read, kept for its capacity.
  std::vector<AbilitySlot*> mFullStateSlots;
  std::vector<SlotSynonim> mFullStateSynonims;
  // What a full-state write puts out, emptied after each write and kept
  // for its capacity.
  AbilitySetStateData mWriteState;
};

class IUnitSelectedActiveSlotComponent {
 public:
  virtual ~IUnitSelectedActiveSlotComponent() = default;
  virtual AbilitySlotId SlotTypeId() const = 0;
  virtual AbilitySlotId StoredSlotTypeId() const = 0;
  virtual int32_t SelectedWeaponId() const = 0;
};

class UnitSelectedActiveSlotComponent final
    : public EventBasedChangeableComponent<IUnitSelectedActiveSlotComponent, IUnitData> {
 public:
  UnitSelectedActiveSlotComponent() = default;
  static UnitSelectedActiveSlotComponent* Construct(IUnitData* owner);
  // Slot 0, stored slot 1.
  void Init(IUnitData* owner);

  AbilitySlotId SlotTypeId() const override { return mData.SlotTypeId; }
  AbilitySlotId StoredSlotTypeId() const override { return mData.StoredSlotTypeId; }
  int32_t SelectedWeaponId() const override { return mData.SelectedWeaponId; }
  // Every call sends one event, changed or not.
  void SetSlotTypeId(AbilitySlotId id);
  void SetStoredSlotTypeId(AbilitySlotId id);
  void SetSelectedWeaponId(int32_t id);

  void CollectEvents() override;
  void ReadWriteFull(Serializer::IBinarySerializer& serializer) override;
  bool ApplyEvent(EventUnion& evt) override;
  void DeInit() override;

 private:
  ComponentEvents::UnitSelectedActiveSlotEvent mData;
};

}  // namespace Shared::Battle::Common
