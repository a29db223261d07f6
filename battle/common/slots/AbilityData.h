#pragma once

// The run-time view of one ability at one slot level (AbilityData), built
// from the ability's resource record and its owner's runes, and the look-up
// of abilities by id, name and slot through the thread's resource factory
// (GetAbilityHelper).

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/slots/ITargetSelectorData.h"
#include "core/time/Time.h"

namespace Shared::Battle::Common {

class IAbilityData {
 public:
  virtual ~IAbilityData() = default;
  virtual DeltaTime Cooldown() const = 0;
  virtual bool IsDynamicCooldown() const = 0;
  virtual bool IsAttack() const = 0;
  virtual bool IsLastInCombo() const = 0;
  virtual bool IsSelfMove() const = 0;
  virtual bool CanIgnoreSelfMoveRestriction() const = 0;
  virtual bool IsPassive() const = 0;
  virtual bool IsForceCast() const = 0;
  virtual bool IsSetForceCastState() const = 0;
  virtual bool IsAlwaysAlive() const = 0;
  virtual bool IsNotIgnoreUntargetable() const = 0;
  virtual bool IsNotInterrupt() const = 0;
  virtual int32_t SlotLevel() const = 0;
  virtual const ITargetSelectorData* TargetSelectorData() const = 0;
  virtual std::string AnimationName() const = 0;
  virtual void UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) = 0;
  virtual std::string NameLocalizeTag() const = 0;
  virtual std::string DescLocalizeTag() const = 0;
  virtual std::string BattleDescLocalizeTag() const = 0;
};

class AbilityData final : public IAbilityData {
 public:
  // `resData` must be present; its share is kept.
  AbilityData(std::shared_ptr<const AbilityResData> resData, const Battle::IActiveRunes* activeRunes,
              int32_t slotLevel);

  DeltaTime Cooldown() const override { return mCooldown; }
  bool IsDynamicCooldown() const override { return mAbilityResData->IsDynamicCooldown(); }
  bool IsAttack() const override { return mAbilityResData->IsAttack(); }
  bool IsLastInCombo() const override { return mAbilityResData->IsLastInCombo(); }
  bool IsSelfMove() const override { return mAbilityResData->IsSelfMove(); }
  bool CanIgnoreSelfMoveRestriction() const override { return mCanIgnoreSelfMoveRestriction; }
  bool IsPassive() const override { return mAbilityResData->IsPassive(); }
  bool IsForceCast() const override { return mAbilityResData->IsForceCast(); }
  bool IsSetForceCastState() const override { return mAbilityResData->IsSetForceCastState(); }
  bool IsAlwaysAlive() const override { return mAbilityResData->IsAlwaysAlive(); }
  bool IsNotIgnoreUntargetable() const override { return mAbilityResData->IsNotIgnoreUntargetable(); }
  bool IsNotInterrupt() const override { return mAbilityResData->IsNotInterrupt(); }
  int32_t SlotLevel() const override { return mSlotLevel; }
  const ITargetSelectorData* TargetSelectorData() const override { return mTargetSelectorData.get(); }
  std::string AnimationName() const override { return mAbilityResData->AnimationName.value_or(std::string()); }
  // Nothing at the current level, whatever the runes.
  void UpdateSlotLevelParameters(const Battle::IActiveRunes* activeRunes, int32_t slotLevel) override;
  std::string NameLocalizeTag() const override { return mAbilityResData->NameLocalizeTag.value_or(std::string()); }
  std::string DescLocalizeTag() const override { return mAbilityResData->DescLocalizeTag.value_or(std::string()); }
  std::string BattleDescLocalizeTag() const override {
    return mAbilityResData->BattleDescLocalizeTag.value_or(std::string());
  }
  AbilityCastAnchor CastAnchor() const { return mAbilityResData->CastAnchor; }

 private:
  DeltaTime mCooldown;
  int32_t mSlotLevel = 0;
  std::unique_ptr<ITargetSelectorData> mTargetSelectorData;
  std::shared_ptr<const AbilityResData> mAbilityResData;
  bool mCanIgnoreSelfMoveRestriction = false;
};

struct AbilityInfoData {
  std::string NameTag;
  std::string DescriptionTag;
  std::string BattleDescriptionTag;
};

class GetAbilityHelper {
 public:
  // The id of the name (-1 when unknown); whether it is 0 or more.
  static bool CheckAbility(const std::string& name, int32_t& abilityId);
  static std::shared_ptr<const AbilityResData> GetAbilityResData(int32_t abilId);
  static std::shared_ptr<const AbilityResData> GetAbilityResData(int32_t abilId, std::string& name);
  // Null when the ability has no resource record.
  static std::unique_ptr<AbilityData> GetAbilityData(int32_t abilId, const Battle::IActiveRunes* activeRunes,
                                                     int32_t slotLevel);
  static std::unique_ptr<AbilityData> GetAbilityData(const std::string& name, int32_t& abilId,
                                                     const Battle::IActiveRunes* activeRunes, int32_t slotLevel);
  // The ability of the slot's first item; `cooldown` in seconds (the global
  // cooldown for active slot 3 when it has one).
  static std::unique_ptr<AbilityData> GetAbilityData(const IAbilitySlotData& slot, double& cooldown,
                                                     const Battle::IActiveRunes* activeRunes, int32_t slotLevel);
  static void GetAbilityInfo(const IAbilityShortData* shortData, AbilityInfoData& shortDesc);
};

}  // namespace Shared::Battle::Common
