#pragma once

// The values that damage and kill-reward modifiers carry, with their
// conditions: a damage modifier counts for a hit only when its condition
// data accepts the hit (mode, critical, attack or spell, change type, the
// other party) and, for a chance below 1, a draw from the battle's seeded
// generator passes; a kill modifier counts for a killed unit of its class.

#include <cstdint>

#include "battle/common/abilitydata/RecordEnums.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/data/EntityIds.h"
#include "battle/common/descriptions/UnitClass.h"
#include "battle/trusted/units/UnitParameter.h"

namespace Shared::Battle::Common {
class IRandomShared;
}

namespace Shared::Battle::Trusted {

// One damage modifier entry; owned by its logic impact, referred to by the
// holders' lists.
class DamageModifyData {
 public:
  void InitConstruct(Common::EntityId casterId, float value, const Common::DamageModifyParams* modifyParams) {
    mCasterId = casterId;
    mValue = value;
    mModifyParams = modifyParams;
  }
  void Clear() {
    mCasterId = Common::EntityId::Invalid;
    mValue = 0.0f;
    mModifyParams = nullptr;
  }
  DamageModifyData* SetValue(float value) {
    mValue = value;
    return this;
  }

  Common::EntityId CasterId() const { return mCasterId; }
  void SetCasterId(Common::EntityId id) { mCasterId = id; }
  float Value() const { return mValue; }
  const Common::DamageModifyParams* ModifyParams() const { return mModifyParams; }
  void SetModifyParams(const Common::DamageModifyParams* params) { mModifyParams = params; }
  bool IsValid() const { return mModifyParams != nullptr; }

  // An invalid entry logs "DamageModifyData: Try use invalid object" and
  // takes nothing.
  bool IsAcceptedAffection(bool isAttack, bool isCritical, Common::ChangeHPType changeType,
                           Common::ChangeHPMode changeMode) const;
  static bool CompareValue(Common::TriggerCheckFlag flag, bool val);
  bool CheckConditions(Common::EntityId actorId, bool isAttack, bool isCritical, Common::ChangeHPType changeType,
                       bool isIncoming, Common::ChangeHPMode changeMode, Common::UnitClassValue actorClass) const;
  // Draws only for an entry whose conditions passed and whose chance is
  // below 1, so every peer draws the same numbers.
  bool GetDamageModifyValue(Common::IRandomShared* random, Common::EntityId actorId, bool isAttack, bool isCritical,
                            Common::ChangeHPType changeType, bool isIncoming, Common::ChangeHPMode changeMode,
                            Common::UnitClassValue actorClass, float& value) const;

  // Sum over the active entries that pass; 0 when none does.
  static float GetAbsoluteDamageModification(Common::IRandomShared* random, Common::EntityId actorId, bool isAttack,
                                             bool isCritical, Common::ChangeHPType changeType,
                                             Common::UnitClassValue actorClass, bool isIncoming,
                                             Common::ChangeHPMode changeMode,
                                             const IUnitParameterCmttv<DamageModifyData*>& parameter);
  // Product from 1 (mult) or sum from 0 over the active entries that pass.
  static float GetRelativeDamageModification(Common::IRandomShared* random, Common::EntityId actorId, bool isAttack,
                                             bool isCritical, Common::ChangeHPType changeType,
                                             Common::UnitClassValue actorClass, bool isIncoming,
                                             Common::ChangeHPMode changeMode,
                                             const IUnitParameterCmttv<DamageModifyData*>& parameter, bool mult);
  // The same folds over a list the caller owns, walked without virtual calls.
  static float GetAbsoluteDamageModification(Common::IRandomShared* random, Common::EntityId actorId, bool isAttack,
                                             bool isCritical, Common::ChangeHPType changeType,
                                             Common::UnitClassValue actorClass, bool isIncoming,
                                             Common::ChangeHPMode changeMode,
                                             const UnitParameter<DamageModifyData*>& parameter);
  static float GetRelativeDamageModification(Common::IRandomShared* random, Common::EntityId actorId, bool isAttack,
                                             bool isCritical, Common::ChangeHPType changeType,
                                             Common::UnitClassValue actorClass, bool isIncoming,
                                             Common::ChangeHPMode changeMode,
                                             const UnitParameter<DamageModifyData*>& parameter, bool mult);

 private:
  bool TakeValue(Common::IRandomShared* random, Common::EntityId actorId, bool isAttack, bool isCritical,
                 Common::ChangeHPType changeType, bool isIncoming, Common::ChangeHPMode changeMode,
                 Common::UnitClassValue actorClass, float& value) const;
  template <class Each>
  static float FoldAbsolute(const Each& each, Common::IRandomShared* random, Common::EntityId actorId,
                            bool isAttack, bool isCritical, Common::ChangeHPType changeType,
                            Common::UnitClassValue actorClass, bool isIncoming, Common::ChangeHPMode changeMode);
  template <class Each>
  static float FoldRelative(const Each& each, Common::IRandomShared* random, Common::EntityId actorId,
                            bool isAttack, bool isCritical, Common::ChangeHPType changeType,
                            Common::UnitClassValue actorClass, bool isIncoming, Common::ChangeHPMode changeMode,
                            bool mult);

  Common::EntityId mCasterId = Common::EntityId::Invalid;
  float mValue = 0.0f;
  const Common::DamageModifyParams* mModifyParams = nullptr;
};

// One kill reward modifier: a value for killed units of a class.
class ModifyValueByUnitClassData {
 public:
  void InitConstruct(float value, Common::UnitClassValue classMask) {
    mValue = value;
    mClassMask = classMask;
  }
  void Clear() {
    mValue = 0.0f;
    mClassMask = Common::UnitClassValue::Unknown;
  }
  ModifyValueByUnitClassData* SetValue(float value) {
    mValue = value;
    return this;
  }
  float Value() const { return mValue; }
  Common::UnitClassValue ClassMask() const { return mClassMask; }
  void SetClassMask(Common::UnitClassValue mask) { mClassMask = mask; }

  // Passes for an empty mask or a shared class bit.
  bool GetValue(Common::UnitClassValue targetClass, float& value) const;
  // 0 without entries, else the sum of the passing active entries.
  static float GetValue(Common::UnitClassValue targetClass,
                        const IUnitParameterCmttv<ModifyValueByUnitClassData*>& parameter);

 private:
  float mValue = 0.0f;
  Common::UnitClassValue mClassMask = Common::UnitClassValue::Unknown;
};

}  // namespace Shared::Battle::Trusted
