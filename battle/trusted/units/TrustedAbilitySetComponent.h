/*
 * Keeps three pieces of per-unit ability state, each behind an interface that other code calls.
 * The first component stores cooldown reduction and a lock flag; the ability set holds a pointer
 * to that component's interface and a subscription id for it, so cooldown changes can be pushed
 * instead of polled. The weapon slot component works through pointers to the unit data and a
 * shared selected-slot component. Objects come from static Construct functions, receive their
 * collaborators as raw pointers, and have a DeInit for teardown. Until those pointers are set they
 * are null, so construction has to come before any other call.
 */
#pragma once

// The trusted side of a unit's abilities: the cooldown reduction and cast
// lock (ability component), which weapon slot is selected, and the ability
// set over the replicated slots with what only the trusted side decides:
// the cooldown factor, the upgrade progression of a hero's three upgradable
// slots, the running count of each slot and the autostart of passives.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/common/entities/Components.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/RpgParamHolders.h"
#include "core/LocalEvent.h"
#include "core/collections/HashDictionary.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

// A forward declaration is enough because this header only passes the factory by reference.
class IWrappersFactoryTrusted;

// One object serves as component, ability interface, parameter provider and progress client.
// Modifiers enter through the parameter holder, while readers see the separate float
// mCooldownReduction, so the two have to be kept in step.
class TrustedUnitAbilityComponent final : public Common::BaseComponent<IUnitImpl>,
                                          public ITrustedUnitAbility,
                                          public ITrustedUnitParamsProvider,
                                          public IProgressClient {
 public:
  static constexpr float MAX_COOLDOWN_REDUCTION = 0.5f;

  TrustedUnitAbilityComponent();
  static TrustedUnitAbilityComponent* Construct(IUnitImpl* owner);

  // Stores the value under the impact's id, so different impacts stay apart. This line does not
  // assign mCooldownReduction, the number that CooldownReduction() returns.
  void SetCooldownReductionModifier(ID<LogicImpact> impactId, float value) override {
    mCooldownReductionParam.SetValue(impactId, value, false);
  }
  float CooldownReduction() const override { return mCooldownReduction; }
  // The returned id is the only handle for RemoveCooldownReductionNotifier, so the caller must
  // keep it. A handler that captures an object has to be removed before that object goes away.
  uint64_t AddCooldownReductionNotifier(std::function<void()> handler) override {
    return CooldownReductionNotifier.Add(std::move(handler));
  }
  void RemoveCooldownReductionNotifier(uint64_t subscription) override {
    CooldownReductionNotifier.Remove(subscription);
  }
  bool IsLocked() const override { return mLocked; }
  // A plain flag, not a counter: after two Lock(true) calls, a single Lock(false) unlocks.
  // Independent lockers would therefore overwrite each other.
  void Lock(bool locked) override { mLocked = locked; }

  void FillParameters(UnitParameterList& list) override { mCooldownReductionParam.FillParameters(list); }
  // The base is the buffs' cooldown reduction.
  void UpdateProgress(const ITrustedUnitProgress& progress) override;
  void DeInit() override;

  // Carries no argument, so a handler has to read CooldownReduction() itself to learn the new
  // value.
  LocalEvent<> CooldownReductionNotifier;

 private:
  void UpdateCooldownReduction(float newVal);

  RpgParamHolderSingle mCooldownReductionParam;
  float mCooldownReduction = 0.0f;
  bool mLocked = false;
};

// Of the three selection calls, only SelectSecondarySlot returns a result; the others give the
// caller nothing to check.
class ITrustedUnitSelectedActiveSlotComponent {
 public:
  virtual ~ITrustedUnitSelectedActiveSlotComponent() = default;
  virtual void SelectNextActiveSlot() = 0;
  virtual void SelectPrimarySlot() = 0;
  virtual bool SelectSecondarySlot() = 0;
  virtual void SetMainWeaponId(int32_t weaponId) = 0;
  virtual void SetSecondWeaponId(int32_t weaponId) = 0;
  virtual void SetSecondarySlotAvalible(bool isAvalible) = 0;
};

// Which of a hero's two weapon slots is selected, and its weapon item.
class TrustedUnitSelectedActiveSlotComponent final : public Common::BaseComponent<Common::IUnitData>,
                                                     public ITrustedUnitSelectedActiveSlotComponent {
 public:
  static constexpr Common::AbilitySlotId MAIN_WEAPON_SLOT_ID = Common::AbilitySlotId(0);
  // The number 1 is also FIRST_UPGRADE_SLOT_ID in the ability set. An id alone does not name a
  // slot there: its methods take an AbilitySlotType beside it.
  static constexpr Common::AbilitySlotId SECONDARY_WEAPON_SLOT_ID = Common::AbilitySlotId(1);
  static constexpr Common::AbilitySlotId SPECIAL_WEAPON_SLOT_ID = Common::AbilitySlotId(5);

  // Leaves both pointers null; Init takes the objects that selection works on.
  TrustedUnitSelectedActiveSlotComponent() = default;
  static TrustedUnitSelectedActiveSlotComponent* Construct(Common::UnitData* trustedUnitImpl,
                                                           Common::UnitSelectedActiveSlotComponent* selected);
  void Init(Common::UnitData* trustedUnitImpl, Common::UnitSelectedActiveSlotComponent* selected);

  void SelectNextActiveSlot() override;
  void SelectPrimarySlot() override;
  bool SelectSecondarySlot() override;
  void SetMainWeaponId(int32_t weaponId) override;
  void SetSecondWeaponId(int32_t weaponId) override;
  // Changes only the flag. Clearing it while the secondary slot is selected does not move the
  // selection back in this call.
  void SetSecondarySlotAvalible(bool isAvalible) override { mIsSecondaySlotAvalible = isAvalible; }
  bool IsSecondarySlotAvalible() const { return mIsSecondaySlotAvalible; }
  void DeInit() override;

 private:
  bool MainSelected() const;
  void SelectMain();
  void SelectSecondary();

  Common::UnitData* mTrustedUnitImpl = nullptr;
  Common::UnitSelectedActiveSlotComponent* mSelectedActiveSlotComponent = nullptr;
  bool mIsSecondaySlotAvalible = false;
  // The two weapon ids are held separately, so the id of the unselected slot is not lost on a
  // switch. Both start at 0.
  int32_t mMainWeaponId = 0;
  int32_t mSecondaryWeaponId = 0;
};

// Wraps the common ability set and adds state of its own: running counts, upgrade levels and
// subscriptions. Slot types and ids are passed as pairs through nearly the whole interface.
class TrustedAbilitySetComponent final
    : public Common::ComponentWrapper<Common::AbilitySetComponent, Common::IUnitData>,
      public ITrustedAbilitySet,
      public ITrustedUnitParamsProvider,
      public IProgressClient {
 public:
  using AbilitySlotId = Common::AbilitySlotId;
  using AbilitySlotType = Common::AbilitySlotType;
  using SlotIds = Common::AbilitySetComponent::SlotIds;

  // The range is inclusive: ids 1, 2 and 3. AUTO_UPRADE_SLOTS_ORDER lists each of them once, and
  // mSlotUpgradeAvailable also has three entries, so widening the range means changing both.
  static constexpr AbilitySlotId FIRST_UPGRADE_SLOT_ID = AbilitySlotId(1);
  static constexpr AbilitySlotId LAST_UPGRADE_SLOT_ID = AbilitySlotId(3);
  static constexpr std::array<AbilitySlotId, 3> AUTO_UPRADE_SLOTS_ORDER = {AbilitySlotId(3), AbilitySlotId(1),
                                                                           AbilitySlotId(2)};
  static constexpr int32_t AUTO_UPGRADES_IN_ROW = 1;
  static constexpr int32_t MANUAL_UPGRADES_IN_ROW = 3;
  // Sizes mWorkingAbilities, which holds one list per index. A further slot type needs a larger
  // value here, or its index would fall outside the array.
  static constexpr int32_t SLOT_TYPES = 5;

  // Upgrade state of one slot, kept in a pooled object. Since instances are reused, whatever is
  // added here must also be reset in Clear or Collect, or it leaks into the next slot.
  class SlotUpgradeState final : public Shared::Collectable {
   public:
    static SlotUpgradeState* Construct(AbilitySlotId slotId);
    // Both -1 and 0 lead to 1, and 1 leads to 2. There is no upper bound here, so the level limit
    // must be checked before the call.
    void LevelUp() { Level = (Level > 0 ? Level : 0) + 1; }
    // Keeps SlotId, so the state still belongs to its slot and can be levelled again. Collect
    // drops the id too.
    void Clear() {
      CanUpgrade = false;
      UpgradeLocked = false;
      Level = -1;
    }

    AbilitySlotId SlotId = AbilitySlotId::Invalid;
    bool CanUpgrade = false;
    bool UpgradeLocked = false;
    int32_t Level = -1;

   protected:
    void Collect() override {
      Clear();
      SlotId = AbilitySlotId::Invalid;
    }
  };

  TrustedAbilitySetComponent();
  static TrustedAbilitySetComponent* Construct(IUnitImpl* unit, Common::AbilitySetComponent* abilitySetComponent,
                                               ITrustedUnitSpeed* speedData, ITrustedUnitAbility* abilityData,
                                               IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory);
  // No field of this class keeps the factory, so it is at hand only during this call.
  void Init(IUnitImpl* unit, Common::AbilitySetComponent* abilitySetComponent, ITrustedUnitSpeed* speedData,
            ITrustedUnitAbility* abilityData, IServerWorld* world, IWrappersFactoryTrusted& wrappersFactory);

  // ITrustedAbilitySet
  void AutostartPassiveByCooldown(CommandWriter& commandSet) override;
  // startTime is a point in time, while coolDown is a length; the two types are not
  // interchangeable.
  void StartSlotCast(AbilitySlotType slotType, AbilitySlotId slotTypeId, Time startTime, DeltaTime coolDown) override;
  void StartAbilityWork(AbilitySlotType slotType, AbilitySlotId slotTypeId) override;
  void CompleteAbility(AbilitySlotType slotType, AbilitySlotId slotTypeId) override;
  void ReduceCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds, float reducement, bool isPercent,
                      bool reduceReloadTimers) override;
  void ReduceCooldownToZero(AbilitySlotType slotType, const SlotIds& slotTypeIds, bool dropCombo,
                            bool reduceReloadTimers) override;
  void ResetAbilityToGlobalCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds) override;
  void ResetAbilityToCooldown(AbilitySlotType slotType, const SlotIds& slotTypeIds, DeltaTime cooldown) override;
  bool ReplaceSlot(AbilitySlotType slotType, AbilitySlotId fromSlotTypeId, AbilitySlotId toSlotTypeId,
                   Time tillTime) override;
  void ResetSlotsReplacement() override;
  bool SetSlotAbility(const Common::IAbilitySlotData& slotData, AbilitySlotId overridedSlotTypeId) override;
  // slotTypeId is a non-const reference: pass a variable and read it again afterwards, as the call
  // may change it.
  bool SetSlotAbility(int32_t abilityId, AbilitySlotType slotType, AbilitySlotId& slotTypeId) override;
  bool SetSlotAbility(int32_t abilityId, AbilitySlotType slotType, AbilitySlotId& slotTypeId, bool removeOnDeath,
                      uint16_t castCountLimit, uint8_t castsInRound, DeltaTime clipReloadCooldown,
                      DeltaTime startBackgroundReloadOffset, bool isAutoClipReload, bool removeOnCastLimit,
                      bool isAutoConsumeCast, uint8_t rechargePoints, uint8_t rechargePointsPerSec,
                      bool modifyClipCount) override;
  bool RemoveSlot(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool terminateWorking) override;
  bool GetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t& castsTotal,
                             int32_t& castsInClip) override;
  bool ConsumeCastsCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count) override;
  bool SetAvailableCastCount(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t count, bool isDelta,
                             bool canIncreaseLimit) override;
  void ChangeSlotChargeProgress(AbilitySlotType slotType, AbilitySlotId slotTypeId, float delta) override;
  bool StartReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool isBackground) override;
  bool CancelReloadSlotClip(AbilitySlotType slotType, AbilitySlotId slotTypeId, bool backgroundOnly) override;
  void ToggleBlockCooldown() override;
  bool CanUpgradeSlots() const override { return mCanUpgradeSlots; }
  // Needs both flags: with mCanUpgradeSlots false the answer is false even if mHasAnyUpgrades is
  // still true.
  bool HasAvailableUpgrades() const override { return mCanUpgradeSlots && mHasAnyUpgrades; }
  bool IsSlotUpgradable(AbilitySlotType slotType, AbilitySlotId slotTypeId) const override;
  bool TryUpgradeAbilitySlot(AbilitySlotType slotType, AbilitySlotId slotTypeId) override;
  bool SetSlotLevel(AbilitySlotType slotType, AbilitySlotId slotTypeId, int32_t level) override;
  bool AutoUpgrade() override;
  void AppendSlots(const std::vector<std::pair<const Common::IAbilitySlotData*, AbilitySlotId>>& additionalSlots,
                   bool overridePassiveId) override;

  void Tick();
  void ClearSlotsOnDeath();
  void UpdateProgress(const ITrustedUnitProgress& progress) override;
  // Deliberately empty: the provider interface requires it, but this component adds no parameters
  // to the list.
  void FillParameters(UnitParameterList&) override {}
  void DeInit() override;

  // For tests and the unit-info request.
  int32_t Level() const { return mLevel; }
  // Refers to the live vector, so copy it if it must outlast later changes.
  const std::vector<AbilitySlotId>& UpgradeHistory() const { return mUpgradeHistory; }
  const SlotUpgradeState* UpgradeState(AbilitySlotId slotId) const;
  // The running count of the slot; 0 when none ran.
  int32_t WorkingCount(AbilitySlotType slotType, AbilitySlotId slotTypeId) const;

 private:
  using WorkingList = std::vector<std::pair<AbilitySlotId, int32_t>>;

  // A peer's copy of a hero it does not own: the slots no state carries.
  void TickUnsharedSlots();
  void UpdateCooldownReductionParam();
  void OnAbilitySlotActivated(Common::IAbilitySlotInfo* slot);
  void InitSlotLevels();
  void DropSlotLevels();
  bool IsMaxLevel(AbilitySlotId slotId, int32_t slotLevel) const;
  bool CanUpgradeSlot(const SlotUpgradeState& state) const;
  // Each history entry stands for one spent upgrade: level 4 with three entries leaves one. The
  // cast matters, because mLevel starts at -1: signed, 0 < -1 is false, whereas an unsigned
  // comparison would turn -1 into a huge number and report upgrades.
  bool HasUnusedUpgrades() const { return int32_t(mUpgradeHistory.size()) < mLevel; }
  AbilitySlotId GetLastSlotUpgrade(int32_t& inRowCount) const;
  void CheckUpgradeSlotsState(int32_t upgradesInRow);
  bool TryUpgradeAbilitySlotInternal(AbilitySlotType slotType, AbilitySlotId slotTypeId);
  // Const, yet hands out a modifiable list, which is why mWorkingAbilities is mutable.
  WorkingList* WorkingFor(AbilitySlotType slotType) const;

  std::vector<int32_t> mSlotLevelLimit;
  // Indexes run from 0 to 2 while upgradable ids run from 1 to 3, so an id cannot serve directly
  // as an index: 3 would be past the end.
  std::array<std::vector<int32_t>, 3> mSlotUpgradeAvailable;
  // Pairs a slot id with a count, not a flag, so overlapping runs of one slot can be told from a
  // single run.
  mutable std::array<WorkingList, SLOT_TYPES> mWorkingAbilities;
  IUnitImpl* mUnit = nullptr;
  ITrustedUnitAbility* mAbilityData = nullptr;
  ITrustedUnitSpeed* mSpeedData = nullptr;
  IServerWorld* mWorld = nullptr;
  int32_t mLevel = -1;
  bool mCanUpgradeSlots = false;
  bool mHasAnyUpgrades = false;
  // Its size is compared with mLevel, so an upgrade recorded twice would use up two levels.
  std::vector<AbilitySlotId> mUpgradeHistory;
  // Holds raw pointers to pooled states; erasing an entry does not by itself return the object to
  // its pool.
  HashDictionary<AbilitySlotId, SlotUpgradeState*> mSlotLevelStates;
  Common::IAbilitySetComponentP2p* mCoreWrapper = nullptr;
  uint64_t mCooldownSubscription = 0;
  uint64_t mAttackSpeedSubscription = 0;
  Common::AbilitySetComponent::SlotActivatedEvent::Subscription mSlotActivatedSubscription = 0;
  // Kept apart from the subscription ids, whose 0 is merely their initial value.
  bool mSubscribed = false;
};

}  // namespace Shared::Battle::Trusted
