#pragma once

// Instantaneous impact nodes that edit the target's ability set: cooldowns,
// slots inserted, removed and replaced for a while, cast counts, charge
// progress, clip reloads, and signals to or completion of the abilities
// running in a slot. A node chooses the slots (its data's, or the slot of
// the ability that runs it) and the numbers; the set does the rest.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/impacts/Impact.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;

// The slots a node works on.
class AbilitySlotBase : public InstantaneousImpact {
 public:
  using SlotIds = ITrustedAbilitySet::SlotIds;

  // The running ability's slot type with CurrentAbilitySlot, else the data's.
  Common::AbilitySlotType SlotType() const;
  // The running ability's slot id alone with CurrentAbilitySlot, else the
  // data's list.
  const SlotIds& SlotTypeIds() const { return mSlotTypeIds; }
  // The running ability's slot id, else the first of the data's list.
  Common::AbilitySlotId SlotTypeId() const;

 protected:
  AbilitySlotBase() = default;
  // The impact base's construction and the slot choice.
  void InitSlots(std::shared_ptr<const Common::AbilitySlotBaseSData> staticData,
                 IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                 IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  // The target's ability set, or none.
  ITrustedAbilitySet* TargetAbilitySet() const;
  void Collect() override;

 private:
  std::shared_ptr<const Common::AbilitySlotBaseSData> mSData;
  SlotIds mSlotTypeIds;
};

// Nodes whose record adds nothing to the slot choice (remove, clip
// reload, global cooldown).
class AbilitySlotPlain : public AbilitySlotBase {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySlotBaseSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider) {
    InitSlots(std::move(staticData), fatAlgorithmContextProvider, status, affectorProvider, targetProvider);
  }
};

// Nodes that take one formula value for the target.
class AbilitySlotByFormula : public AbilitySlotBase {
 protected:
  AbilitySlotByFormula() = default;
  void InitFormula(Common::CompiledFunctionId functionId);
  // False without a formula (silently) or when it fails.
  bool TryEvaluate(float& value) const;
  ExpressionCalculator* Formula() const { return mFormula; }
  void Collect() override;

 private:
  ExpressionCalculator* mFormula = nullptr;
};

class AbilityCooldownModifier final : public AbilitySlotByFormula {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilityCooldownModifierSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  bool mIsPercent = false;
  bool mToZero = false;
  bool mToZeroCombo = false;
  bool mReduceReloadTimers = false;
};

// Replaces the target's selected active slot for a while.
class AbilitySelectedSlotReplace final : public InstantaneousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySelectedSlotReplaceSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  DeltaTime ReplaceTime() const { return mReplaceTime; }
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::AbilitySelectedSlotReplaceSData> mSData;
  DeltaTime mReplaceTime;
};

class AbilitySignalAndComplete final : public AbilitySlotBase {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySignalAndCompleteSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  // Acts on unaffectable units too.
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::string mSignal;
  Common::AbilityCompleteState mCompleteState = Common::AbilityCompleteState::Ignore;
};

class AbilitySlotAvailableCastCount final : public AbilitySlotByFormula {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySlotAvailableCastCountSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::AbilitySlotAvailableCastCountSData> mSData;
};

class AbilitySlotChangeChargeProgress final : public AbilitySlotByFormula {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySlotChangeChargeProgressSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::AbilitySlotChangeChargeProgressSData> mSData;
};

class AbilitySlotConsumeCastCount final : public AbilitySlotByFormula {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySlotConsumeCastCountSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::AbilitySlotConsumeCastCountSData> mSData;
};

class AbilitySlotInsert final : public AbilitySlotBase {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySlotInsertSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::AbilitySlotInsertSData> mSData;
};

class AbilitySlotRemove final : public AbilitySlotPlain {
 public:
  bool Apply(Time time) override;
};

class AbilitySlotReplace final : public AbilitySlotBase {
 public:
  void InitConstruct(std::shared_ptr<const Common::AbilitySlotReplaceSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  DeltaTime ReplaceTime() const { return mReplaceTime; }
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  Common::AbilitySlotId mToSlotTypeId = Common::AbilitySlotId::Invalid;
  DeltaTime mReplaceTime;
};

class ReloadAbilitySlotsClip final : public AbilitySlotPlain {
 public:
  bool Apply(Time time) override;
};

class ResetAbilitySlotsReplacement final : public InstantaneousImpact {
 public:
  bool Apply(Time time) override;
};

class ResetAbilityToCooldown final : public AbilitySlotByFormula {
 public:
  void InitConstruct(std::shared_ptr<const Common::ResetAbilityToCooldownSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;
};

class ResetAbilityToGlobalCooldown final : public AbilitySlotPlain {
 public:
  bool Apply(Time time) override;
};

}  // namespace Shared::Battle::Trusted
