#pragma once

// The logic impacts that change numbers rather than permissions (damage
// dealt or taken, heals received, RPG parameters, kill rewards) and the
// protections (shield, lethal-damage catching, immunities). Each pushes its
// entry into the component that owns the value, under its own id.

#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <vector>

#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/trusted/entities/LogicImpact.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/units/DamageModifyData.h"

namespace Shared::Battle::Trusted {

class DamageModifyImpact : public LogicImpact {
 public:
  Common::InfluenceType Influence() const { return mInfluence; }
  bool Relative() const { return mRelative; }
  // The given value (what travels to peers).
  float ModValue() const { return mModValue; }
  Common::AlgorithmID AlgorithmId() const { return mAlgorithmId; }
  DamageModifyData* Value() { return &mValue; }
  // The parameters come again from the static data of the algorithm id.
  bool ConstructPostDeserialize(IServerWorld& world) override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void ConstructInternal(ImpactType impactType, EntityId casterId, ITrustedUnit* target, ILogicImpactOwner* owner,
                         Common::AlgorithmID algorithmId, Common::InfluenceType influence,
                         const Common::DamageModifyParams* modifierParams, float value, bool isRelative);
  void Collect() override;

 private:
  Common::InfluenceType mInfluence = Common::InfluenceType::Incoming;
  bool mRelative = false;
  float mModValue = 0.0f;
  Common::AlgorithmID mAlgorithmId = Common::AlgorithmID::Invalid;
  DamageModifyData mValue;
  // Keeps the record of the parameters alive while they are referred to.
  std::shared_ptr<const Common::DamageModifySData> mRecord;
};

class DamageAmplifyImpact final : public DamageModifyImpact {
 public:
  static DamageAmplifyImpact* Construct(EntityId casterId, ITrustedUnit* target, Common::AlgorithmID algorithmId,
                                        Common::InfluenceType influence,
                                        const Common::DamageModifyParams* modifierParams, float value,
                                        bool isRelative, ILogicImpactOwner* owner);
  void Apply() override;
};

class DamageReduceImpact final : public DamageModifyImpact {
 public:
  static DamageReduceImpact* Construct(EntityId casterId, ITrustedUnit* target, Common::AlgorithmID algorithmId,
                                       Common::InfluenceType influence,
                                       const Common::DamageModifyParams* modifierParams, float value,
                                       bool isRelative, ILogicImpactOwner* owner);
  void Apply() override;
};

// Heal amplifier and reduction: an absolute value and its relative flag.
class HealModifyImpact : public LogicImpact {
 public:
  bool Relative() const { return mRelative; }
  float Value() const { return mValue; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void ConstructHeal(ImpactType type, EntityId casterId, ITrustedUnit* target, float value, bool isRelative,
                     ILogicImpactOwner* owner);
  void Collect() override;

 private:
  bool mRelative = false;
  float mValue = 0.0f;
};

class HealAmplifyImpact final : public HealModifyImpact {
 public:
  static HealAmplifyImpact* Construct(EntityId casterId, ITrustedUnit* target, float value, bool isRelative,
                                      ILogicImpactOwner* owner);
  void Apply() override;
};

class HealReduceImpact final : public HealModifyImpact {
 public:
  static HealReduceImpact* Construct(EntityId casterId, ITrustedUnit* target, float value, bool isRelative,
                                     ILogicImpactOwner* owner);
  void Apply() override;
};

class ShieldImpact final : public LogicImpact {
 public:
  static ShieldImpact* Construct(EntityId casterId, ITrustedUnit* target, float value, ILogicImpactOwner* owner);
  float Value() const { return mValue; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  float mValue = 0.0f;
};

class CatchLethalDamageImpact final : public LogicImpact {
 public:
  static CatchLethalDamageImpact* Construct(EntityId casterId, ITrustedUnit* target, ILogicImpactOwner* owner);
  void Apply() override;
};

class ImmunityImpact final : public LogicImpact {
 public:
  static ImmunityImpact* Construct(EntityId casterId, ITrustedUnit* target, std::span<const int32_t> overrides,
                                   bool dispell, ILogicImpactOwner* owner);
  std::span<const int32_t> RulesOverrides() const override { return mRulesOverrides; }
  bool NeedCheckRejectRules() const override { return mDispellImmunity; }
  // Its whole effect comes from the rules.
  void Apply() override {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Refused (no target) with more overrides than impact types or one that
  // is none.
  bool ConstructPostDeserialize(IServerWorld& world) override;

 protected:
  void Collect() override;

 private:
  std::vector<int32_t> mRulesOverrides;
  bool mDispellImmunity = false;
};

class StatusImmunityImpact final : public LogicImpact {
 public:
  // Holds a reference on the status info while it lives.
  static StatusImmunityImpact* Construct(IStatusInfo* status, EntityId casterId, ITrustedUnit* target,
                                         const Common::StatusCheckParamsData* immunityParams, bool dispell,
                                         int32_t blockLimit, ILogicImpactOwner* owner);
  void Apply() override;
  // The immunity's filter travels whole; so does the id of the status that
  // holds it (spared by the dispel) as its maker's unit knows it.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Refused (no target) with a filter of no known state or more names
  // than MAX_READ_NAMES.
  bool ConstructPostDeserialize(IServerWorld& world) override;
  static constexpr size_t MAX_READ_NAMES = 1024;

 protected:
  void Collect() override;

 private:
  StatusId HolderStatusId() const;

  const Common::StatusCheckParamsData* mImmunityParams = nullptr;
  bool mDispell = false;
  int32_t mBlockLimit = 0;
  IStatusInfo* mStatus = nullptr;
  // A read impact's own filter and holder.
  std::optional<Common::StatusCheckParamsData> mReadParams;
  StatusId mReadHolder = StatusId::Invalid;
};

class ModifyValueByUnitClassImpact : public LogicImpact {
 public:
  ModifyValueByUnitClassData* Value() { return &mValue; }

 protected:
  void ConstructInternal(ImpactType type, EntityId casterId, ITrustedUnit* target,
                         Common::UnitClassValue modifyClassMask, float value, ILogicImpactOwner* owner);
  // The target's resource of the kind, or an error naming the unit.
  template <class TResource>
  void ApplyTo(const char* missingText);
  void Collect() override;

 private:
  ModifyValueByUnitClassData mValue;
};

class KillExperienceModifyImpact final : public ModifyValueByUnitClassImpact {
 public:
  static KillExperienceModifyImpact* Construct(EntityId casterId, ITrustedUnit* target,
                                               Common::UnitClassValue modifyClassMask, float value,
                                               ILogicImpactOwner* owner);
  void Apply() override;
};

class KillGoldModifyImpact final : public ModifyValueByUnitClassImpact {
 public:
  static KillGoldModifyImpact* Construct(EntityId casterId, ITrustedUnit* target,
                                         Common::UnitClassValue modifyClassMask, float value,
                                         ILogicImpactOwner* owner);
  void Apply() override;
};


class RpgParameterModifierImpact final : public LogicImpact {
 public:
  static RpgParameterModifierImpact* Construct(EntityId casterId, ITrustedUnit* target,
                                               Common::RpgParameter rpgParameter, float value, bool isPercent,
                                               ILogicImpactOwner* owner);
  float Value() const { return mValue; }
  // The parameter modified (named apart from its type).
  Common::RpgParameter GetRpgParameter() const { return mRpgParameter; }
  void Apply() override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  void Collect() override;

 private:
  float mValue = 0.0f;
  Common::RpgParameter mRpgParameter = Common::RpgParameter::MAX;
  bool mIsPercent = false;
};

}  // namespace Shared::Battle::Trusted
