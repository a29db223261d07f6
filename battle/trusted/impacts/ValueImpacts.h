#pragma once

// Impact nodes that change numbers. The continuous ones keep a modifier
// logic impact on their target while they run: its value comes from a
// formula evaluated at each start, scaled by the status's stacks and
// scaled again, without a new evaluation, when the stack count changes.
// The instantaneous ones change a value once: a resource, a variable of
// the ability's context, the unit's equipment.

#include <cstdint>
#include <memory>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/impacts/Impact.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class ExpressionCalculator;
class VariableModifier;

// --- continuous modifiers ------------------------------------------------------------------

class DamageModify : public ContinuousImpact {
 public:
  using SData = std::shared_ptr<const Common::DamageModifySData>;
  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                     IStatusInfo* status, IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  void ActualizeStack() override;
  bool Start(Time time, DeltaTime lifeTime) override;
  // The absolute value by default.
  virtual float CropValue(float value);
  virtual LogicImpact* GetDamageModifyImpact(float value) = 0;
  float Value() const { return mValue; }

 protected:
  DamageModify() = default;
  void Collect() override;
  void ApplyImpact();

  SData mSData;
  ExpressionCalculator* mExpression = nullptr;
  float mValue = 0.0f;
};

class DamageAmplify final : public DamageModify {
 public:
  LogicImpact* GetDamageModifyImpact(float value) override;
};

// A percentage is cropped to 100.
class DamageReduce final : public DamageModify {
 public:
  float CropValue(float value) override;
  LogicImpact* GetDamageModifyImpact(float value) override;
};

class HealModify : public ContinuousImpact {
 public:
  using SData = std::shared_ptr<const Common::HealModifySData>;
  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                     IStatusInfo* status, IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  void ActualizeStack() override;
  bool Start(Time time, DeltaTime lifeTime) override;
  virtual float CropValue(float value);
  virtual LogicImpact* GetHealModifyImpact(float value) = 0;
  float Value() const { return mValue; }

 protected:
  HealModify() = default;
  void Collect() override;
  void ApplyImpact();

  SData mSData;
  ExpressionCalculator* mExpression = nullptr;
  float mValue = 0.0f;
};

class HealAmplify final : public HealModify {
 public:
  LogicImpact* GetHealModifyImpact(float value) override;
};

// A percentage is cropped to 90: a heal is never cut away whole.
class HealReduce final : public HealModify {
 public:
  float CropValue(float value) override;
  LogicImpact* GetHealModifyImpact(float value) override;
};

class ModifyValueContinuous : public ContinuousImpact {
 public:
  using SData = std::shared_ptr<const Common::ModifyValueContinuousSData>;
  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                     IStatusInfo* status, IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  void ActualizeStack() override;
  bool Start(Time time, DeltaTime lifeTime) override;
  virtual LogicImpact* CreateImpact(float value) = 0;
  // The record as T; none without one; a record of another type fails
  // (std::bad_cast).
  template <class T>
  const T* GetSData() const {
    return mSData != nullptr ? &dynamic_cast<const T&>(*mSData) : nullptr;
  }
  float Value() const { return mValue; }

 protected:
  ModifyValueContinuous() = default;
  void Collect() override;
  void ApplyImpact();

  SData mSData;
  ExpressionCalculator* mExpression = nullptr;
  float mValue = 0.0f;
};

// For kills of the record's unit classes.
class ModifyValueByUnitClass : public ModifyValueContinuous {
 public:
  LogicImpact* CreateImpact(float value) override;
  virtual LogicImpact* CreateImpact(float value, Common::UnitClassValue mask) = 0;

 protected:
  ModifyValueByUnitClass() = default;
};

class KillExperienceModify final : public ModifyValueByUnitClass {
 public:
  using ModifyValueByUnitClass::CreateImpact;
  LogicImpact* CreateImpact(float value, Common::UnitClassValue mask) override;
};

class KillGoldModify final : public ModifyValueByUnitClass {
 public:
  using ModifyValueByUnitClass::CreateImpact;
  LogicImpact* CreateImpact(float value, Common::UnitClassValue mask) override;
};

// The node that modifies one RPG parameter, and the router that takes a
// parameter modifier to the component owning the parameter.
class RpgParameterModifier final : public ContinuousImpact {
 public:
  using SData = std::shared_ptr<const Common::RpgParameterModifierSData>;
  static void Apply(ITrustedUnit* target, ID<LogicImpact> id, EntityId casterId, Common::RpgParameter rpgParameter,
                    float value, bool isPercent);

  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                     IStatusInfo* status, IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  void ActualizeStack() override;
  bool Start(Time time, DeltaTime lifeTime) override;
  float Value() const { return mValue; }

 protected:
  void Collect() override;

 private:
  void ApplyImpact();

  SData mSData;
  ExpressionCalculator* mExpression = nullptr;
  float mValue = 0.0f;
};

// --- instantaneous changes -------------------------------------------------------------------

class SetValueInstantaneous : public InstantaneousImpact {
 public:
  using SData = std::shared_ptr<const Common::SetValueInstantaneousSData>;
  void InitConstruct(SData staticData, IFatAlgorithmContextProvider& fatAlgorithmContextProvider,
                     IStatusInfo* status, IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;
  virtual bool ApplyValue(float value) = 0;
  template <class T>
  const T* GetSData() const {
    return mSData != nullptr ? &dynamic_cast<const T&>(*mSData) : nullptr;
  }

 protected:
  SetValueInstantaneous() = default;
  void Collect() override;

  SData mSData;
  ExpressionCalculator* mExpression = nullptr;
};

// Adds the value, truncated toward zero, to a resource of the target.
class ChangeResource final : public SetValueInstantaneous {
 public:
  bool ApplyValue(float value) override;
};

// Changes a variable of the ability's context; acts on unaffectable units
// too.
class VariableModifierImpact final : public InstantaneousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::VariableModifierImpactSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::VariableModifierImpactSData> mSData;
  VariableModifier* mVariableModifier = nullptr;
};

class AddItem final : public InstantaneousImpact {
 public:
  void InitConstruct(std::shared_ptr<const Common::AddItemSData> staticData,
                     IFatAlgorithmContextProvider& fatAlgorithmContextProvider, IStatusInfo* status,
                     IUnitProviderDData* affectorProvider, IUnitProviderDData* targetProvider);
  bool Apply(Time time) override;

 protected:
  void Collect() override;

 private:
  std::shared_ptr<const Common::AddItemSData> mSData;
};

}  // namespace Shared::Battle::Trusted
